// The recurrence page's window-free rules: the choosers' mapping, the
// presets from a record and today, the shown components, the rule the
// components give with its text, the checks of OK and the preview text.

#include "dialog/recurrence_logic.h"

#include "foundation/common.h"
#include "foundation/time.h"
#include "model/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Pins the process time zone to Europe/Prague before each test, so weekday and date arithmetic in
// the presets and the preview does not depend on the machine running them.
class RecurrenceLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Prague", 1);
        // tzset makes the C library reread TZ; without it the offset read next could still be the
        // one from process start.
        tzset();
        // The application keeps its own offset, so it is set from the system's after the zone
        // change and both agree.
        TNCommon::SetTimeZoneOffset(TNCommon::SystemTimeZoneOffset());
    }
};

// Thursday 11 June 2026.
constexpr TNRecurrenceToday kToday{2026, 6, 11, 4};

// Day chooser indices 0 to 28 map to the rule values themselves, and 29 to 32 map to 96 to 99:
// index 29 gives 29 + 67 = 96 and index 32 gives 99. Each value must also map back to its index.
TEST_F(RecurrenceLogicTest, ChooserEntriesMapToRuleValuesBothWays)
{
    for (int32_t index = 0; index <= 32; ++index) {
        const int32_t value = RecurrenceDayValue(index);
        EXPECT_EQ(value, index <= 28 ? index : index + 67) << index;
        EXPECT_EQ(RecurrenceDayIndex(value), index) << index;
    }
    // Week indices 0 to 5 round-trip, and the last index stands for the rule value 99.
    for (int32_t index = 0; index <= 5; ++index)
        EXPECT_EQ(RecurrenceWeekIndex(RecurrenceWeekValue(index)), index) << index;
    EXPECT_EQ(RecurrenceWeekValue(5), 99);
    // Values no entry stands for show as unset.
    for (int32_t value : {29, 31, 95, 100, -1})
        EXPECT_EQ(RecurrenceDayIndex(value), 0) << value;
    // 7 is no week value, so it shows as the unset entry at index 0.
    EXPECT_EQ(RecurrenceWeekIndex(7), 0);
    // 33 monthly entries: the unset entry at 0, the days 1 to 28, and four entries for the values
    // 96 to 99.
    EXPECT_EQ(RecurrenceMonthlyDayEntries().size(), 33u);
    EXPECT_EQ(RecurrenceMonthlyDayEntries()[32], "Každý poslední den v měsíci");
    EXPECT_EQ(RecurrenceAnnualDayEntries()[29], "Tři dny před koncem měsíce");
    EXPECT_EQ(RecurrenceWeekEntries()[5], "Poslední");
    EXPECT_EQ(RecurrenceMonthEntries()[2], "v březnu");
}

// Each row stores some rule fields into a fresh record, builds the components from it and a given
// today, and checks the fields it cares about.
TEST_F(RecurrenceLogicTest, PresetsFromTheRecordAndToday)
{
    // name traces a failing row; today goes straight to RecurrencePresets.
    struct Row {
        const char* name;
        TNRecurrenceToday today;
        std::function<void(TNPIMRecord&)> stored;
        std::function<void(const TNRecurrenceComponents&)> check;
    };
    // Leaves the record as constructed, so the presets come from today and the defaults alone.
    const auto nothing = [](TNPIMRecord&) {};
    const Row rows[] = {
        {"monthly day 96", kToday, [](TNPIMRecord& r) { r.MutableRule().RepeatMonthlyDayOfMonth = 96; },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.MonthlyDay, 29); }},
        {"monthly day 97", kToday, [](TNPIMRecord& r) { r.MutableRule().RepeatMonthlyDayOfMonth = 97; },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.MonthlyDay, 30); }},
        {"monthly day 98", kToday, [](TNPIMRecord& r) { r.MutableRule().RepeatMonthlyDayOfMonth = 98; },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.MonthlyDay, 31); }},
        {"monthly day 99, annual day 99", kToday,
         [](TNPIMRecord& r) {
             // Value 99 maps to chooser index 32 for both the monthly and the annual day.
             r.MutableRule().RepeatMonthlyDayOfMonth = 99;
             r.MutableRule().RepeatAnnuallyDayInMonth1 = 99;
             // The stored month is one-based and the component is a zero-based list index, so
             // month 2 gives AnnualDayMonth 1.
             r.MutableRule().RepeatAnnuallyDayInMonth2 = 2;
         },
         [](const TNRecurrenceComponents& c) {
             EXPECT_EQ(c.MonthlyDay, 32);
             EXPECT_EQ(c.AnnualDay, 32);
             EXPECT_EQ(c.AnnualDayMonth, 1);
         }},
        {"week 99 is the last", kToday,
         [](TNPIMRecord& r) {
             // With a week stored, the weekday comes from the second field. Here 5 gives
             // MonthlyWeekday 5, and the week gets the index that shows the last-week entry.
             r.MutableRule().RepeatMonthlyDayOfWeekInMonth1 = 99;
             r.MutableRule().RepeatMonthlyDayOfWeekInMonth2 = 5;
             r.MutableRule().RepeatAnnuallyDayOfWeekInMonth1 = 99;
         },
         [](const TNRecurrenceComponents& c) {
             EXPECT_EQ(RecurrenceWeekEntries()[static_cast<size_t>(c.MonthlyWeek)], "Poslední");
             EXPECT_EQ(c.MonthlyWeekday, 5);
             // A week without a day keeps the day unset.
             EXPECT_EQ(c.MonthlyDay, 0);
             EXPECT_EQ(c.AnnualWeek, 5);
             EXPECT_EQ(c.AnnualDay, 0);
         }},
        {"weekly Tuesday and Friday", kToday,
         [](TNPIMRecord& r) {
             // Weekday fields are numbered from Monday as 1, so Day2 and Day5 land at
             // WeeklyDays[1] and WeeklyDays[4].
             r.RecurrenceFrequency = rfWeekly;
             r.MutableRule().RepeatWeeklyDay2 = 1;
             r.MutableRule().RepeatWeeklyDay5 = 1;
         },
         [](const TNRecurrenceComponents& c) {
             EXPECT_EQ(c.Frequency, rfWeekly);
             EXPECT_EQ(std::vector<bool>(c.WeeklyDays, c.WeeklyDays + 7),
                       (std::vector<bool>{false, true, false, false, true, false, false}));
         }},
        {"another frequency checks today's weekday only", kToday,
         [](TNPIMRecord& r) {
             // A stored weekday is ignored unless the frequency is weekly. kToday has weekday 4,
             // which sets WeeklyDays[3].
             r.RecurrenceFrequency = rfDaily;
             r.MutableRule().RepeatWeeklyDay2 = 1;
         },
         [](const TNRecurrenceComponents& c) {
             EXPECT_EQ(std::vector<bool>(c.WeeklyDays, c.WeeklyDays + 7),
                       (std::vector<bool>{false, false, false, true, false, false, false}));
         }},
        {"today the 30th, nothing stored",
         {2026, 4, 30, 4},
         nothing,
         [](const TNRecurrenceComponents& c) {
             // Only days 1 to 28 have plain entries, so the 30th leaves both day choosers unset.
             // The month still comes from today: April, zero-based 3.
             EXPECT_EQ(RecurrenceMonthlyDayEntries()[static_cast<size_t>(c.MonthlyDay)],
                       "Nenastaveno. Opakovat podle pravidla níže");
             EXPECT_EQ(c.AnnualDay, 0);
             EXPECT_EQ(c.AnnualDayMonth, 3);
         }},
        {"today the 12th",
         {2026, 5, 12, 2},
         nothing,
         [](const TNRecurrenceComponents& c) {
             // For the 12th on weekday 2, today fills the day, the weekday and the week chooser's
             // month: May as index 4.
             EXPECT_EQ(c.MonthlyDay, 12);
             EXPECT_EQ(c.MonthlyWeekday, 2);
             EXPECT_EQ(c.AnnualDay, 12);
             EXPECT_EQ(c.AnnualWeekday, 2);
             EXPECT_EQ(c.AnnualWeekMonth, 4);
         }},
        {"end date at 1.1.1980", kToday, [](TNPIMRecord& r) { r.MutableRule().EndDate.SetDate(1, 1, 1980); },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.EndDate, TNEditorDate::DateOnly(2026, 6, 18)); }},
        {"end date before 1980",
         {2026, 12, 28, 1},
         [](TNPIMRecord& r) { r.MutableRule().EndDate.SetDate(31, 12, 1979); },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.EndDate, TNEditorDate::DateOnly(2027, 1, 4)); }},
        {"a later end date is kept", kToday, [](TNPIMRecord& r) { r.MutableRule().EndDate.SetDate(2, 1, 1980); },
         [](const TNRecurrenceComponents& c) { EXPECT_EQ(c.EndDate, TNEditorDate::DateOnly(1980, 1, 2)); }},
        {"nothing stored", kToday, nothing,
         [](const TNRecurrenceComponents& c) {
             // Defaults with nothing stored: no repeat, range 0, count 5, every 3 hours 0 minutes,
             // interval 1 for each frequency, and today's 11th as the monthly day.
             EXPECT_EQ(c.Frequency, 0);
             EXPECT_EQ(c.Range, 0);
             EXPECT_EQ(c.Count, "5");
             EXPECT_EQ(c.HourlyHours, "3");
             EXPECT_EQ(c.HourlyMinutes, "0");
             for (const std::string* interval : {&c.Daily, &c.Weekly, &c.Monthly, &c.Annually})
                 EXPECT_EQ(*interval, "1");
             EXPECT_EQ(c.MonthlyDay, 11);
         }},
        {"stored values", kToday,
         [](TNPIMRecord& r) {
             // Stored values show as text unchanged, including 100 hours. An interval left at
             // zero, here the weekly one, shows as the default 1.
             r.RecurrenceFrequency = rfHourly;
             r.MutableRule().Range = 1;
             r.MutableRule().Count = 12;
             r.MutableRule().RepeatHourly.Hodina = 100;
             r.MutableRule().RepeatHourly.Minuta = 15;
             r.MutableRule().RepeatDaily = 4;
             r.MutableRule().RepeatAnnually = 2;
         },
         [](const TNRecurrenceComponents& c) {
             EXPECT_EQ(c.Frequency, rfHourly);
             EXPECT_EQ(c.Range, 1);
             EXPECT_EQ(c.Count, "12");
             EXPECT_EQ(c.HourlyHours, "100");
             EXPECT_EQ(c.HourlyMinutes, "15");
             EXPECT_EQ(c.Daily, "4");
             EXPECT_EQ(c.Weekly, "1");
             EXPECT_EQ(c.Annually, "2");
         }},
    };
    // A fresh record per row, so no row's stored fields reach the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TNPIMRecord record;
        row.stored(record);
        // An end date of 1.1.1980 or earlier counts as none, and the preset is today plus seven
        // days: 11 June gives 18 June, and 28 December 2026 gives 4 January 2027. 2.1.1980 is
        // kept.
        row.check(RecurrencePresets(&record, row.today));
    }
    // Without a record: the defaults, today for the end date.
    const TNRecurrenceComponents none = RecurrencePresets(nullptr, kToday);
    EXPECT_EQ(none.EndDate, TNEditorDate::DateOnly(2026, 6, 11));
    EXPECT_EQ(none.Count, "5");
    EXPECT_TRUE(none.WeeklyDays[3]);
}

// Without time the hourly entry is replaced by dashes rather than removed, so the list keeps six
// entries and each index still equals its frequency value.
TEST_F(RecurrenceLogicTest, FrequencyMentionsNoHoursForARecordWithoutTime)
{
    EXPECT_EQ(RecurrenceFrequencyEntries(true)[1], "Po hodinách");
    EXPECT_EQ(RecurrenceFrequencyEntries(false)[1], "-----------");
    EXPECT_EQ(RecurrenceFrequencyEntries(false).size(), 6u);
}

// For each frequency and range, the visible set is label8Settings plus, for any repeat, the range
// list, the range's own field and the frequency's group. Order is not part of the check, so both
// sides are sorted.
TEST_F(RecurrenceLogicTest, ShownComponentsForEachFrequencyAndRange)
{
    // Indexed by frequency; frequency 0 has no group of its own.
    const std::vector<std::string> groups[6] = {
        {},
        {"edit8RepeatHourly"},
        {"edit8RepeatDaily"},
        {"edit8RepeatWeekly", "check8WeeklyDay1", "check8WeeklyDay2", "check8WeeklyDay3", "check8WeeklyDay4",
         "check8WeeklyDay5", "check8WeeklyDay6", "check8WeeklyDay7"},
        {"edit8RepeatMonthly", "select8MonthlyDayOfMonth", "select8MonthlyDayOfWeekInMonth"},
        {"edit8RepeatAnnually", "select8AnnuallyDayInMonth", "select8AnnuallyDayOfWeekInMonth"},
    };
    for (int32_t frequency = 0; frequency <= 5; ++frequency) {
        for (int32_t range = 0; range <= 2; ++range) {
            SCOPED_TRACE(testing::Message() << "frequency " << frequency << ", range " << range);
            const TNRecurrenceShown shown = RecurrenceShownComponents(frequency, range);
            std::vector<std::string> expected{"label8Settings"};
            if (frequency != 0) {
                expected.push_back("list8Range");
                // The count field belongs to range 1 only and the end date to range 2 only; range
                // 0 adds neither.
                if (range == 1)
                    expected.push_back("edit8Count");
                if (range == 2)
                    expected.push_back("date8EndDate");
                expected.insert(expected.end(), groups[frequency].begin(), groups[frequency].end());
            }
            std::vector<std::string> visible = shown.Visible;
            std::sort(visible.begin(), visible.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(visible, expected);
            // label8Range is not among the visible names for any frequency and range.
            EXPECT_EQ(std::count(visible.begin(), visible.end(), "label8Range"), 0);
            // Every shown name must be one of the switched components, so showing the listed ones
            // and hiding the rest of that list covers the page.
            for (const std::string& name : visible) {
                const auto& all = RecurrenceSwitchedComponents();
                EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
            }
            if (frequency == 0) {
                // rfind from position 0 is a prefix check: the help text for no repeat starts with
                // this line and ends with the sentence checked below.
                EXPECT_EQ(shown.SettingsText.rfind("Zvolte možnost opakování ve sloupci Frekvence\n\nTip:\n", 0), 0u);
                EXPECT_NE(shown.SettingsText.find("\"Při nesplnění\",\n"), std::string::npos);
                const std::string last = "opakovaný záznam.";
                EXPECT_EQ(shown.SettingsText.substr(shown.SettingsText.size() - last.size()), last);
            } else {
                // Any frequency other than 0 leaves the help text empty.
                EXPECT_EQ(shown.SettingsText, "");
            }
        }
    }
}

// Value-initialised components: empty texts, zero choices and no weekday ticked, unlike
// RecurrencePresets' defaults. A row fills in only what it needs, and a text field it leaves alone
// stays empty.
TNRecurrenceComponents Cleared()
{
    return {};
}

// Each row sets components and writes them into a record that holds an older rule. It checks
// chosen fields and the exact JSON text, then reads the text back into a second record.
TEST_F(RecurrenceLogicTest, RuleFromTheComponents)
{
    struct Row {
        const char* name;
        std::function<void(TNRecurrenceComponents&)> set;
        std::function<void(const TNPIMRecord&)> fields;
        const char* text;
    };
    const Row rows[] = {
        {"weekly on Monday, count 5",
         [](TNRecurrenceComponents& c) {
             // Weekly writes all seven day flags as 0 or 1. Count appears in the text only because
             // Range is 1.
             c.Frequency = rfWeekly;
             c.Range = 1;
             c.Count = "5";
             c.Weekly = "1";
             c.WeeklyDays[0] = true;
         },
         [](const TNPIMRecord& r) {
             EXPECT_EQ(r.RecurrenceFrequency, rfWeekly);
             EXPECT_EQ(r.Rule().RepeatWeeklyDay1, 1);
             EXPECT_EQ(r.Rule().RepeatWeeklyDay2, 0);
         },
         "{\"Range\":1,\"Count\":5,\"RepeatWeekly\":1,\"RepeatWeeklyDay1\":1,\"RepeatWeeklyDay2\":0,"
         "\"RepeatWeeklyDay3\":0,\"RepeatWeeklyDay4\":0,\"RepeatWeeklyDay5\":0,\"RepeatWeeklyDay6\":0,"
         "\"RepeatWeeklyDay7\":0}"},
        {"monthly last day",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfMonthly;
             c.Monthly = "2";
             // Chooser index 32 is written as the rule value 99.
             c.MonthlyDay = 32;
         },
         [](const TNPIMRecord& r) { EXPECT_EQ(r.Rule().RepeatMonthlyDayOfMonth, 99); },
         "{\"Range\":0,\"RepeatMonthly\":2,\"RepeatMonthlyDayOfMonth\":99,\"RepeatMonthlyDayOfWeekInMonth1\":0,"
         "\"RepeatMonthlyDayOfWeekInMonth2\":0}"},
        {"yearly last week in March",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfAnnually;
             c.Annually = "1";
             // The last week (index 5) is written as 99, and the zero-based month 2 as the
             // one-based 3. With no annual day chosen, the day-month field still carries month 0 +
             // 1 = 1.
             c.AnnualWeek = 5;
             c.AnnualWeekday = 5;
             c.AnnualWeekMonth = 2;
         },
         [](const TNPIMRecord& r) {
             EXPECT_EQ(r.Rule().RepeatAnnuallyDayOfWeekInMonth1, 99);
             EXPECT_EQ(r.Rule().RepeatAnnuallyDayOfWeekInMonth3, 3);
         },
         "{\"Range\":0,\"RepeatAnnually\":1,\"RepeatAnnuallyDayInMonth1\":0,\"RepeatAnnuallyDayInMonth2\":1,"
         "\"RepeatAnnuallyDayOfWeekInMonth1\":99,\"RepeatAnnuallyDayOfWeekInMonth2\":5,"
         "\"RepeatAnnuallyDayOfWeekInMonth3\":3}"},
        {"hourly 2 h 30 min until a date",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfHourly;
             // Range 2 writes EndDate as an ISO date. The hourly interval becomes a zero-padded
             // time, so 2 h 30 min gives "02:30:00".
             c.Range = 2;
             c.EndDate = TNEditorDate::DateOnly(2026, 7, 1);
             c.HourlyHours = "2";
             c.HourlyMinutes = "30";
         },
         [](const TNPIMRecord& r) {
             EXPECT_EQ(r.Rule().RepeatHourly.Hodina, 2);
             EXPECT_EQ(r.Rule().RepeatHourly.Minuta, 30);
             EXPECT_EQ(r.Rule().EndDate.Den, 1);
             EXPECT_EQ(r.Rule().EndDate.Mesic, 7);
         },
         "{\"Range\":2,\"EndDate\":\"2026-07-01\",\"RepeatHourly\":\"02:30:00\"}"},
        {"no repeat clears everything",
         [](TNRecurrenceComponents& c) {
             // With no repeat, the range, count, intervals, day flags and master id are all reset,
             // and the text holds only the range.
             c.Frequency = rfNone;
             c.Range = 1;
             c.Count = "7";
             c.Daily = "3";
         },
         [](const TNPIMRecord& r) {
             EXPECT_EQ(r.RecurrenceFrequency, 0);
             EXPECT_EQ(r.Rule().Range, 0);
             EXPECT_EQ(r.Rule().Count, 0);
             EXPECT_EQ(r.Rule().RepeatDaily, 0);
             EXPECT_EQ(r.Rule().RepeatWeeklyDay3, 0);
             EXPECT_EQ(r.Rule().RepeatMonthlyDayOfMonth, 0);
             EXPECT_EQ(r.RecurrenceMasterID, 0u);
             // The reset end date falls back to year 2000, not to the components' date.
             EXPECT_EQ(r.Rule().EndDate.Rok, 2000);
         },
         "{\"Range\":0}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TNRecurrenceComponents c = Cleared();
        row.set(c);
        TNPIMRecord record;
        // A rule written before: every field of it goes.
        record.RecurrenceMasterID = 5;
        record.MutableRule().RepeatWeeklyDay3 = 1;
        record.MutableRule().RepeatMonthlyDayOfMonth = 4;
        WriteRecurrenceRule(record, c);
        row.fields(record);
        EXPECT_EQ(record.RecurrenceSettings.View(), row.text);

        // Read back, the text gives the same components.
        TNPIMRecord reread;
        // The copy gets only the frequency and the text, so whatever it shows after parsing comes
        // from the JSON alone.
        reread.RecurrenceFrequency = record.RecurrenceFrequency;
        reread.RecurrenceSettings.Set(record.RecurrenceSettings.Text);
        reread.ParseRecurrenceSettingsFromJSON();
        TNRecurrenceComponents back = RecurrencePresets(&reread, kToday);
        TNRecurrenceComponents expected = RecurrencePresets(&record, kToday);
        // Both sides go through RecurrencePresets with the same today, so fields the text leaves
        // out get equal defaults on both.
        EXPECT_EQ(back.Frequency, expected.Frequency);
        EXPECT_EQ(back.Range, expected.Range);
        EXPECT_EQ(back.Count, expected.Count);
        // The text carries the end date only for a rule that ends on one.
        if (c.Frequency != rfNone && c.Range == 2) {
            EXPECT_EQ(back.EndDate, expected.EndDate);
        }
        EXPECT_EQ(back.HourlyHours, expected.HourlyHours);
        EXPECT_EQ(back.HourlyMinutes, expected.HourlyMinutes);
        EXPECT_EQ(std::vector<bool>(back.WeeklyDays, back.WeeklyDays + 7),
                  std::vector<bool>(expected.WeeklyDays, expected.WeeklyDays + 7));
        EXPECT_EQ(back.MonthlyDay, expected.MonthlyDay);
        EXPECT_EQ(back.Monthly, expected.Monthly);
        EXPECT_EQ(back.AnnualWeek, expected.AnnualWeek);
        EXPECT_EQ(back.AnnualWeekMonth, expected.AnnualWeekMonth);
        // For a repeating rule the read-back also equals the components that were set, not just
        // the written record.
        if (c.Frequency != rfNone) {
            EXPECT_EQ(back.Frequency, c.Frequency);
            EXPECT_EQ(back.Range, c.Range);
        }
    }
}

// Each row sets cleared components and expects a message and the component to focus; both are
// empty when OK is accepted.
TEST_F(RecurrenceLogicTest, ChecksOfOk)
{
    struct Row {
        const char* name;
        std::function<void(TNRecurrenceComponents&)> set;
        const char* text;
        const char* focus;
    };
    // A valid weekly base: interval 1 on Wednesday, index 2.
    const auto weekly = [](TNRecurrenceComponents& c) {
        c.Frequency = rfWeekly;
        c.Weekly = "1";
        c.WeeklyDays[2] = true;
    };
    const Row rows[] = {
        {"weekly without a day",
         [](TNRecurrenceComponents& c) {
             // With no weekday ticked, focus goes to the first weekday box.
             c.Frequency = rfWeekly;
             c.Weekly = "1";
         },
         "Zaškrtněte nejméně jeden den v týdnu.", "check8WeeklyDay1"},
        {"weekly on Wednesday", weekly, "", ""},
        {"monthly weekday without week",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfMonthly;
             c.Monthly = "1";
             // A monthly weekday without a week is refused, while an annual weekday alone, further
             // down, is accepted.
             c.MonthlyWeekday = 3;
         },
         "Vyberte den opakování.", "select8MonthlyDayOfMonth"},
        {"yearly weekday alone",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfAnnually;
             c.Annually = "1";
             c.AnnualWeekday = 3;
         },
         "", ""},
        {"yearly nothing chosen",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfAnnually;
             c.Annually = "1";
         },
         "Vyberte den opakování.", "select8AnnuallyDayInMonth"},
        {"daily emptied", [](TNRecurrenceComponents& c) { c.Frequency = rfDaily; },
         "Položka 'Opakovat každých X dní' musí být číslo od 1 do 999.", "edit8RepeatDaily"},
        {"weekly emptied",
         [&](TNRecurrenceComponents& c) {
             // Captured by reference so the row can start from the shared weekly setup and then
             // empty the interval.
             weekly(c);
             c.Weekly = "";
         },
         "Položka 'Opakovat každých X týdnů' musí být číslo od 1 do 999.", "edit8RepeatWeekly"},
        {"monthly emptied",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfMonthly;
             // A day is chosen so that only the interval, left empty by Cleared, is wrong.
             c.MonthlyDay = 4;
         },
         "Položka 'Opakovat každých X měsíců' musí být číslo od 1 do 999.", "edit8RepeatMonthly"},
        {"yearly 1000",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfAnnually;
             // Intervals must be 1 to 999, so 1000 is refused; the day is set so the day check
             // passes.
             c.Annually = "1000";
             c.AnnualDay = 4;
         },
         "Položka 'Opakovat každých X roků' musí být číslo od 1 do 999.", "edit8RepeatAnnually"},
        {"hourly 0:00",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfHourly;
             // Empty minutes count as zero, so 0 h with no minutes is refused.
             c.HourlyHours = "0";
             c.HourlyMinutes = "";
         },
         "Položka 'Opakovat po hodinách a minutách' musí být delší než 0 minut.", "edit8RepeatHourly"},
        {"hourly 0:01",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfHourly;
             // Empty hours with 1 minute make one minute in all, which passes.
             c.HourlyMinutes = "1";
         },
         "", ""},
        {"count emptied",
         [&](TNRecurrenceComponents& c) {
             weekly(c);
             // Range 1 with the count left empty is refused; counts run from 1 to 1000.
             c.Range = 1;
         },
         "Položka 'Počet opakování' musí být číslo od 1 do 1000.", "edit8Count"},
        {"count 1000, interval 999",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfDaily;
             // Both upper limits at once are accepted.
             c.Daily = "999";
             c.Range = 1;
             c.Count = "1000";
         },
         "", ""},
        {"count 1001",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfDaily;
             c.Daily = "1";
             c.Range = 1;
             c.Count = "1001";
         },
         "Položka 'Počet opakování' musí být číslo od 1 do 1000.", "edit8Count"},
        {"count unused without range 1",
         [](TNRecurrenceComponents& c) {
             c.Frequency = rfDaily;
             c.Daily = "1";
             // With range 2 the empty count is not looked at.
             c.Range = 2;
         },
         "", ""},
        {"no repeat checks nothing",
         [](TNRecurrenceComponents& c) {
             // With frequency 0, even an empty interval and an empty count pass.
             c.Range = 1;
             c.Daily = "";
         },
         "", ""},
    };
    for (const Row& row : rows) {
        TNRecurrenceComponents c = Cleared();
        row.set(c);
        const TNRecurrenceCheck check = CheckRecurrenceRule(c);
        EXPECT_EQ(check.Text, row.text) << row.name;
        EXPECT_EQ(check.Focus, row.focus) << row.name;
    }
}

// The begin is listed first with its own time, then each occurrence, and a line break follows
// every third entry.
TEST_F(RecurrenceLogicTest, PreviewTextBreaksAfterEveryThirdEntry)
{
    TNTime begin;
    begin.SetDate(1, 6, 2026);
    begin.NastavCas(10, 0);
    std::vector<TNRecurrenceEntry> occurrences;
    for (uint8_t day = 2; day <= 7; ++day)
        occurrences.push_back({10, 5, 2026, 6, day, static_cast<uint8_t>(day)});
    EXPECT_EQ(RecurrencePreviewText(begin, occurrences),
              " - Po 1. 6. 2026 10:00   - Út 2. 6. 2026 10:05   - St 3. 6. 2026 10:05 \n"
              " - Čt 4. 6. 2026 10:05   - Pá 5. 6. 2026 10:05   - So 6. 6. 2026 10:05 \n"
              " - Ne 7. 6. 2026 10:05 ");
    // No occurrences give an empty text, without even the begin.
    EXPECT_EQ(RecurrencePreviewText(begin, {}), "");

    // Without a time the hour 99 is never printed.
    TNTime dateOnly;
    dateOnly.SetDate(1, 6, 2026);
    dateOnly.NastavCas(TNTime::NoTime, 0);
    // The begin's missing time decides for every entry, so the occurrence at hour 7 is printed
    // without its time too.
    EXPECT_EQ(RecurrencePreviewText(dateOnly, {{7, 0, 2026, 6, 2, 2}}), " - Po 1. 6. 2026   - Út 2. 6. 2026 ");
}

} // namespace
