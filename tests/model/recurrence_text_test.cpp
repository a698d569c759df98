/*
 * Checks that recurrence rule fields and their JSON text in RecurrenceSettings convert both ways:
 * StringifyRecurrenceSettingsToJSON writes the text from the MutableRule fields, and
 * ParseRecurrenceSettingsFromJSON refills the fields from that text. Values flattens every rule
 * field into one string so a whole rule compares in one expectation. kRules supplies rules of each
 * frequency for the text round trip and for the save-and-load round trip. Other tests pin the
 * exact text written, both end-date keys, hourly parsing and the reset of values absent from the
 * text.
 */
#include "model/pim.h"
#include "model/record.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// All fields are printed whatever the frequency, so a value left over from another form shows up
// as a difference.
std::string Values(const TNPIMRecord& r)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "range %d count %d end %04u-%02u-%02u hourly %u:%02u daily %d weekly %d [%d%d%d%d%d%d%d] monthly %d "
                  "%d %d %d annually %d %d %d %d %d %d",
                  r.Rule().Range, r.Rule().Count, r.Rule().EndDate.Rok, r.Rule().EndDate.Mesic, r.Rule().EndDate.Den,
                  r.Rule().RepeatHourly.Hodina, r.Rule().RepeatHourly.Minuta, r.Rule().RepeatDaily,
                  r.Rule().RepeatWeekly, r.Rule().RepeatWeeklyDay1, r.Rule().RepeatWeeklyDay2,
                  r.Rule().RepeatWeeklyDay3, r.Rule().RepeatWeeklyDay4, r.Rule().RepeatWeeklyDay5,
                  r.Rule().RepeatWeeklyDay6, r.Rule().RepeatWeeklyDay7, r.Rule().RepeatMonthly,
                  r.Rule().RepeatMonthlyDayOfMonth, r.Rule().RepeatMonthlyDayOfWeekInMonth1,
                  r.Rule().RepeatMonthlyDayOfWeekInMonth2, r.Rule().RepeatAnnually, r.Rule().RepeatAnnuallyDayInMonth1,
                  r.Rule().RepeatAnnuallyDayInMonth2, r.Rule().RepeatAnnuallyDayOfWeekInMonth1,
                  r.Rule().RepeatAnnuallyDayOfWeekInMonth2, r.Rule().RepeatAnnuallyDayOfWeekInMonth3);
    return text;
}

// Each row holds a trace name, the frequency the record is given, and a setter that fills the rule
// fields before they are stringified.
struct Rule {
    const char* name;
    int frequency;
    std::function<void(TNPIMRecord&)> set;
};

// The rows cover every frequency and all three ranges: hourly with a 100-hour step, daily until an
// end date, weekly on three days, monthly by day code and by weekday, and annual by day and by
// weekday.
const Rule kRules[] = {
    {"HourlyHundredHours", rfHourly,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 1;
         r.MutableRule().Count = 5;
         r.MutableRule().RepeatHourly.Hodina = 100;
         r.MutableRule().RepeatHourly.Minuta = 30;
     }},
    {"DailyUntil", rfDaily,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 2;
         r.MutableRule().EndDate.SetDate(31, 12, 2024);
         r.MutableRule().RepeatDaily = 3;
     }},
    {"Weekly", rfWeekly,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 0;
         r.MutableRule().RepeatWeekly = 2;
         r.MutableRule().RepeatWeeklyDay1 = 1;
         r.MutableRule().RepeatWeeklyDay3 = 1;
         r.MutableRule().RepeatWeeklyDay7 = 1;
     }},
    {"MonthlyDay", rfMonthly,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 1;
         r.MutableRule().Count = 12;
         r.MutableRule().RepeatMonthly = 14;
         r.MutableRule().RepeatMonthlyDayOfMonth = 99;
     }},
    {"MonthlyWeekday", rfMonthly,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 2;
         r.MutableRule().EndDate.SetDate(29, 2, 2028);
         r.MutableRule().RepeatMonthly = 1;
         r.MutableRule().RepeatMonthlyDayOfWeekInMonth1 = 99;
         r.MutableRule().RepeatMonthlyDayOfWeekInMonth2 = 5;
     }},
    {"AnnualDay", rfAnnually,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 1;
         r.MutableRule().Count = 3;
         r.MutableRule().RepeatAnnually = 1;
         r.MutableRule().RepeatAnnuallyDayInMonth1 = 15;
         r.MutableRule().RepeatAnnuallyDayInMonth2 = 8;
     }},
    {"AnnualWeekday", rfAnnually,
     [](TNPIMRecord& r) {
         r.MutableRule().Range = 0;
         r.MutableRule().RepeatAnnually = 2;
         r.MutableRule().RepeatAnnuallyDayOfWeekInMonth1 = 2;
         r.MutableRule().RepeatAnnuallyDayOfWeekInMonth2 = 2;
         r.MutableRule().RepeatAnnuallyDayOfWeekInMonth3 = 3;
     }},
};

TEST(TNPIMRecord, RecurrenceTextReadsBackWhatItWrote)
{
    model_test::Environment environment;
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        TNPIMRecord written;
        written.RecurrenceFrequency = rule.frequency;
        rule.set(written);
        written.StringifyRecurrenceSettingsToJSON();

        // The reading record starts fresh with the same frequency and only the written text, so
        // any field the text fails to carry shows in the comparison.
        TNPIMRecord read;
        read.RecurrenceFrequency = rule.frequency;
        read.RecurrenceSettings = written.RecurrenceSettings;
        read.ParseRecurrenceSettingsFromJSON();
        EXPECT_EQ(Values(read), Values(written)) << written.RecurrenceSettings.Text;
    }
}

TEST(TNPIMRecord, RecurrenceTextSurvivesASaveAndALoad)
{
    model_test::Environment environment;
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        model_test::DataSet set;
        TNPIMRecord& record = set.NewRecord();
        record.ID = 900;
        record.RecurrenceFrequency = rule.frequency;
        rule.set(record);
        record.StringifyRecurrenceSettingsToJSON();
        // The record is queued and written, then the set is reopened before record 900 is read
        // back through Load. The ASSERT ends the test if no stored record could be read.
        set.Queue(raftRecord, record.ID, 0);
        set.WriteQueued(record, raftRecord, record.ID);

        set.Reopen();
        TNPIMRecord loaded(&set.Pim());
        ASSERT_TRUE(set.ReadStored(raftRecord, 900, [&](plat::ByteReader& in) { return loaded.Load(in); }));
        EXPECT_EQ(Values(loaded), Values(record));
    }
}

// Weekly text writes all seven day keys, with 0 for days not set, and Count appears only with
// range 1.
TEST(TNPIMRecord, RecurrenceTextWrittenInItsServiceForm)
{
    TNPIMRecord record;
    record.RecurrenceFrequency = rfWeekly;
    record.MutableRule().Range = 1;
    record.MutableRule().Count = 5;
    record.MutableRule().RepeatWeekly = 1;
    record.MutableRule().RepeatWeeklyDay1 = 1;
    record.StringifyRecurrenceSettingsToJSON();
    EXPECT_EQ(record.RecurrenceSettings.View(),
              std::string("{\"Range\":1,\"Count\":5,\"RepeatWeekly\":1,\"RepeatWeeklyDay1\":1,\"RepeatWeeklyDay2\":0,"
                          "\"RepeatWeeklyDay3\":0,\"RepeatWeeklyDay4\":0,\"RepeatWeeklyDay5\":0,"
                          "\"RepeatWeeklyDay6\":0,\"RepeatWeeklyDay7\":0}"));

    // The weekly fields and the count from above are still set, yet daily text with range 2 holds
    // only Range, EndDate and RepeatDaily. The end date goes under EndDate, not the EndDate_Date
    // key that RuleText writes.
    record.RecurrenceFrequency = rfDaily;
    record.MutableRule().Range = 2;
    record.MutableRule().EndDate.SetDate(5, 3, 2024);
    record.MutableRule().RepeatDaily = 2;
    record.StringifyRecurrenceSettingsToJSON();
    EXPECT_EQ(record.RecurrenceSettings.View(),
              std::string("{\"Range\":2,\"EndDate\":\"2024-03-05\",\"RepeatDaily\":2}"));
}

TEST(TNPIMRecord, RecurrenceTextReadsEitherEndDateKey)
{
    struct Case {
        const char* text;
        int day;
    };
    // With both keys present, as in the last case with EndDate_Date second, the EndDate_Date value
    // is the one kept.
    const Case cases[] = {
        {"{\"Range\":2,\"EndDate_Date\":\"2025-03-15\"}", 15},
        {"{\"Range\":2,\"EndDate\":\"2025-03-16\"}", 16},
        {"{\"Range\":2,\"EndDate\":\"2025-03-16\",\"EndDate_Date\":\"2025-03-17\"}", 17},
    };
    for (const Case& c : cases) {
        TNPIMRecord record;
        record.RecurrenceSettings.Set(c.text);
        record.ParseRecurrenceSettingsFromJSON();
        EXPECT_EQ(record.Rule().EndDate.Den, c.day) << c.text;
        EXPECT_EQ(record.Rule().EndDate.Mesic, 3);
        EXPECT_EQ(record.Rule().EndDate.Rok, 2025);
    }
}

TEST(TNPIMRecord, HourlyStepsAreReadAsHoursAndMinutes)
{
    struct Case {
        const char* value;
        int hours;
        int minutes;
    };
    const Case cases[] = {
        {"06:00:00", 6, 0}, {"48:00:00", 48, 0},  {"100:00:00", 100, 0}, {"168:59:00", 168, 59},
        {"3:30:00", 3, 30}, {"1000:00:00", 7, 7}, {"ab:00:00", 7, 7},    {"12", 7, 7},
    };
    for (const Case& c : cases) {
        TNPIMRecord record;
        // The fields start at 7:07 so a rejected value shows as untouched. Hours up to at least
        // 168, and single-digit hours, are read, while 1000 hours, letters and a bare number
        // without minutes all leave 7:07.
        record.MutableRule().RepeatHourly.Hodina = 7;
        record.MutableRule().RepeatHourly.Minuta = 7;
        std::string text = std::string("{\"RepeatHourly\":\"") + c.value + "\"}";
        record.RecurrenceSettings.Set(text.c_str());
        record.ParseRecurrenceSettingsFromJSON();
        EXPECT_EQ(record.Rule().RepeatHourly.Hodina, c.hours) << c.value;
        EXPECT_EQ(record.Rule().RepeatHourly.Minuta, c.minutes) << c.value;
    }
}

TEST(TNPIMRecord, RecurrenceTextResetsValuesItDoesNotHold)
{
    TNPIMRecord record;
    record.RecurrenceSettings.Set("{\"Range\":2,\"EndDate\":\"2025-03-16\",\"RepeatWeekly\":2,\"RepeatWeeklyDay4\":1,"
                                  "\"RepeatMonthly\":3,\"RepeatAnnually\":4}");
    record.ParseRecurrenceSettingsFromJSON();
    record.RecurrenceSettings.Set("{\"Range\":1,\"Count\":4,\"RepeatDaily\":1}");
    record.ParseRecurrenceSettingsFromJSON();
    // The second text's Range, Count and RepeatDaily apply, and the weekly, monthly and annual
    // values and the weekday flags read 0. Hourly reads 12:00 though neither text holds it, while
    // the end date from the first text remains.
    EXPECT_EQ(Values(record), "range 1 count 4 end 2025-03-16 hourly 12:00 daily 1 weekly 0 [0000000] monthly 0 0 0 "
                              "0 annually 0 0 0 0 0 0");
}

} // namespace
