/*
 * Checks that TNPIMRecord::CreateRecurrenceArray lists the same occurrences as reference::Expand
 * for the same begin time and rule, and checks the edges around that expansion. RuleText writes a
 * reference::Rule as settings text. SetUpRecord loads the begin time and that text into a record.
 * The two Listed overloads render both lists through reference::ToText so they compare as strings.
 * Further tests cover rules out of range or without a form, the request strings of 100 entries
 * each, the bounds of SetRecurrenceArrayValues and the 29 February case of SetYearlyCopyDate.
 */
#include "model/record.h"
#include "tests/model/model_test_support.h"
#include "tests/model/recurrence_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The rule as the service writes it, built here by hand.
std::string RuleText(const reference::Rule& rule)
{
    // One buffer is reused for every fragment, so each branch below must overwrite it before it is
    // appended.
    char buffer[512];
    std::string text = "{";
    // Range always comes first. Count follows only for range 1, and EndDate_Date, as yyyy-mm-dd,
    // only for range 2, so a range 0 rule names no end.
    std::snprintf(buffer, sizeof buffer, "\"Range\":%d", rule.range);
    text += buffer;
    if (rule.range == 1) {
        std::snprintf(buffer, sizeof buffer, ",\"Count\":%d", rule.count);
        text += buffer;
    }
    if (rule.range == 2) {
        std::snprintf(buffer, sizeof buffer, ",\"EndDate_Date\":\"%04d-%02d-%02d\"", rule.endDate.year,
                      rule.endDate.month, rule.endDate.day);
        text += buffer;
    }
    switch (rule.frequency) {
    case 1:
        std::snprintf(buffer, sizeof buffer, ",\"RepeatHourly\":\"%02d:%02d:00\"", rule.hourlyHours,
                      rule.hourlyMinutes);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer, ",\"RepeatDaily\":%d", rule.step);
        break;
    case 3: {
        // n carries the running length, so each of the seven RepeatWeeklyDay keys lands after the
        // previous one. A day set in rule.weekdays writes 1 and any other day writes 0.
        int n = std::snprintf(buffer, sizeof buffer, ",\"RepeatWeekly\":%d", rule.step);
        for (int d = 1; d <= 7; ++d) {
            n += std::snprintf(buffer + n, sizeof buffer - n, ",\"RepeatWeeklyDay%d\":%d", d, rule.weekdays[d] ? 1 : 0);
        }
        break;
    }
    case 4:
        std::snprintf(buffer, sizeof buffer,
                      ",\"RepeatMonthly\":%d,\"RepeatMonthlyDayOfMonth\":%d,\"RepeatMonthlyDayOfWeekInMonth1\":%d,"
                      "\"RepeatMonthlyDayOfWeekInMonth2\":%d",
                      rule.step, rule.dayCode, rule.ordinal, rule.weekday);
        break;
    case 5:
        // With a positive dayCode, the day-in-month pair gets dayCode and month and
        // DayOfWeekInMonth3 gets 0. Otherwise the pair is 0 and month moves to DayOfWeekInMonth3.
        // For dayCode 15 and month 8 this writes 15, 8 and a trailing 0.
        std::snprintf(buffer, sizeof buffer,
                      ",\"RepeatAnnually\":%d,\"RepeatAnnuallyDayInMonth1\":%d,\"RepeatAnnuallyDayInMonth2\":%d,"
                      "\"RepeatAnnuallyDayOfWeekInMonth1\":%d,\"RepeatAnnuallyDayOfWeekInMonth2\":%d,"
                      "\"RepeatAnnuallyDayOfWeekInMonth3\":%d",
                      rule.step, rule.dayCode > 0 ? rule.dayCode : 0, rule.dayCode > 0 ? rule.month : 0, rule.ordinal,
                      rule.weekday, rule.dayCode > 0 ? 0 : rule.month);
        break;
    default:
        // Without this reset the buffer would still hold the Range or Count fragment, and the
        // append below would add it a second time.
        buffer[0] = 0;
        break;
    }
    text += buffer;
    return text + "}";
}

// SetDateTime takes day, month, second, minute, hour and year in that order, which is why the
// begin fields are passed out of their usual sequence.
void SetUpRecord(TNPIMRecord& record, const reference::Begin& begin, const reference::Rule& rule)
{
    record.ID = 4711;
    record.HasBegin = true;
    record.Begin.SetDateTime(begin.date.day, begin.date.month, begin.second, begin.minute, begin.hour, begin.date.year);
    record.RecurrenceFrequency = rule.frequency;
    record.RecurrenceSettings.Set(RuleText(rule).c_str());
}

// Each entry is rendered with the same ToText as the reference occurrences, weekday included, so a
// mismatch shows as readable dates in the failure output.
std::vector<std::string> Listed(const TNPIMRecord& record)
{
    std::vector<std::string> out;
    for (const TNRecurrenceEntry& e : record.Rule().RecurrenceArray) {
        out.push_back(reference::ToText({e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Weekday}));
    }
    return out;
}

std::vector<std::string> Listed(const std::vector<reference::Occurrence>& list)
{
    std::vector<std::string> out;
    for (const reference::Occurrence& o : list) {
        out.push_back(reference::ToText(o));
    }
    return out;
}

TEST(TNPIMRecord, ExpansionListsWhatTheReferenceLists)
{
    model_test::Environment environment;
    for (const recurrence_cases::Case& c : recurrence_cases::All()) {
        SCOPED_TRACE(c.name);
        TNPIMRecord record;
        SetUpRecord(record, c.begin, c.rule);
        // The returned count is checked against the reference length as well as the entries, since
        // the count and the array size can differ, as the request-string test shows with 999
        // against 1000.
        int32_t counted = record.CreateRecurrenceArray(false, c.rule.previewMaximum);
        std::vector<std::string> expected = Listed(reference::Expand(c.begin, c.rule));
        EXPECT_EQ(Listed(record), expected);
        EXPECT_EQ(counted, static_cast<int32_t>(expected.size()));
    }
}

// Rules over many starting days and steps, so every month length, leap day
// and change of clock meets the arithmetic somewhere.
TEST(TNPIMRecord, ExpansionAgreesWithTheReferenceOverManyStarts)
{
    model_test::Environment environment;
    int checked = 0;
    // 58 starting days, one week apart, span more than a year, so a leap February and two year
    // ends fall inside.
    for (int dayOffset = 0; dayOffset < 400; dayOffset += 7) {
        reference::Date start = reference::FromDayNumber(reference::DayNumber(2023, 12, 20) + dayOffset);
        // Hour 99 sets no time of day, as the February test below confirms through TNTime::NoTime,
        // so its minute is forced to 0. The other pairs give midnight, the small hours, late
        // evening and a nonzero second.
        for (auto [hour, second] : {std::pair{0, 0}, {2, 0}, {23, 0}, {99, 0}, {10, 45}}) {
            reference::Begin begin{start, hour, hour == 99 ? 0 : 30, second};
            std::vector<reference::Rule> rules;
            // Steps and days vary with the offset. At dayOffset 14, for example, the daily step is
            // 1 + 14 % 5 = 5 and the monthly day code is 1 + 14 % 28 = 15.
            rules.push_back(recurrence_cases::Daily(1 + dayOffset % 5, 1, 40));
            rules.push_back(recurrence_cases::Weekly(1 + dayOffset % 3, {1, 4, 7}, 1, 30));
            rules.push_back(recurrence_cases::MonthlyDay(1 + dayOffset % 4, 96 + dayOffset % 4, 20));
            rules.push_back(recurrence_cases::MonthlyDay(1, 1 + dayOffset % 28, 20));
            rules.push_back(
                recurrence_cases::MonthlyWeekday(1 + dayOffset % 2, 1 + dayOffset % 4, 1 + dayOffset % 7, 20));
            rules.push_back(recurrence_cases::MonthlyWeekday(1, 99, 7, 20));
            rules.push_back(recurrence_cases::AnnualDay(1, 99, 2, 8));
            rules.push_back(recurrence_cases::AnnualWeekday(2, 99, 7, 3, 8));
            rules.push_back(
                recurrence_cases::AnnualWeekday(1, 1 + dayOffset % 4, 1 + dayOffset % 7, 1 + dayOffset % 12, 8));
            rules.push_back(recurrence_cases::Hourly(1 + dayOffset % 30, 15, 1, 60));
            // The ending rule gets an end date nine days after the start, and RuleText writes that
            // date only when the rule's range is 2.
            reference::Rule ending = recurrence_cases::Daily(2, 2, 0);
            ending.endDate = reference::FromDayNumber(reference::DayNumber(start.year, start.month, start.day) + 9);
            rules.push_back(ending);
            for (const reference::Rule& rule : rules) {
                TNPIMRecord record;
                SetUpRecord(record, begin, rule);
                record.CreateRecurrenceArray(false, 0);
                // ASSERT_EQ stops the whole test at the first disagreement. The message carries
                // the rule text and the start so the case can be rebuilt by hand.
                ASSERT_EQ(Listed(record), Listed(reference::Expand(begin, rule)))
                    << RuleText(rule) << " from " << start.year << "-" << start.month << "-" << start.day << " "
                    << "hour " << hour << " second " << second;
                ++checked;
            }
        }
    }
    // 58 starts times 5 begin variants times 11 rules gives 3190 comparisons, so this catches the
    // loops running far fewer than intended.
    EXPECT_GT(checked, 2000);
}

// Each settings text puts one value out of range, such as a zero step, 75 minutes, 169 hours, a
// step of 1000, day code 50, ordinal 5, weekday 8 or month 13. Each must list nothing, return 0
// and log exactly one error.
TEST(TNPIMRecord, RulesOutsideTheirRangesListNothingAndLogOnce)
{
    struct Case {
        const char* name;
        int frequency;
        const char* settings;
    };
    const Case cases[] = {
        {"DailyZero", 2, "{\"Range\":0,\"RepeatDaily\":0}"},
        {"DailyMissing", 2, "{\"Range\":0}"},
        {"WeeklyZero", 3, "{\"Range\":0,\"RepeatWeekly\":0,\"RepeatWeeklyDay1\":1}"},
        {"MonthlyZero", 4, "{\"Range\":0,\"RepeatMonthly\":0,\"RepeatMonthlyDayOfMonth\":5}"},
        {"AnnualZero", 5,
         "{\"Range\":0,\"RepeatAnnually\":0,\"RepeatAnnuallyDayInMonth1\":5,"
         "\"RepeatAnnuallyDayInMonth2\":5}"},
        {"HourlyZero", 1, "{\"Range\":0,\"RepeatHourly\":\"00:00:00\"}"},
        {"HourlyMinutes", 1, "{\"Range\":0,\"RepeatHourly\":\"01:75:00\"}"},
        {"HourlyAboveAWeek", 1, "{\"Range\":0,\"RepeatHourly\":\"169:00:00\"}"},
        {"StepThousand", 2, "{\"Range\":0,\"RepeatDaily\":1000}"},
        {"DayCodeFifty", 4, "{\"Range\":0,\"RepeatMonthly\":1,\"RepeatMonthlyDayOfMonth\":50}"},
        {"OrdinalFive", 4,
         "{\"Range\":0,\"RepeatMonthly\":1,\"RepeatMonthlyDayOfWeekInMonth1\":5,"
         "\"RepeatMonthlyDayOfWeekInMonth2\":2}"},
        {"WeekdayEight", 5,
         "{\"Range\":0,\"RepeatAnnually\":1,\"RepeatAnnuallyDayOfWeekInMonth1\":1,"
         "\"RepeatAnnuallyDayOfWeekInMonth2\":8,\"RepeatAnnuallyDayOfWeekInMonth3\":3}"},
        {"MonthThirteen", 5,
         "{\"Range\":0,\"RepeatAnnually\":1,\"RepeatAnnuallyDayInMonth1\":5,"
         "\"RepeatAnnuallyDayInMonth2\":13}"},
        {"WeekdayRuleMonthThirteen", 5,
         "{\"Range\":0,\"RepeatAnnually\":1,\"RepeatAnnuallyDayOfWeekInMonth1\":2,"
         "\"RepeatAnnuallyDayOfWeekInMonth2\":2,\"RepeatAnnuallyDayOfWeekInMonth3\":13}"},
    };
    model_test::Environment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case makes the expected single error a per-rule count rather
        // than a running total.
        model_test::LogCapture log;
        TNPIMRecord record;
        record.Begin.SetDateTime(10, 3, 0, 30, 8, 2024);
        record.RecurrenceFrequency = c.frequency;
        record.RecurrenceSettings.Set(c.settings);
        EXPECT_EQ(record.CreateRecurrenceArray(true, 0), 0);
        EXPECT_TRUE(record.Rule().RecurrenceArray.empty());
        EXPECT_EQ(log.CountContaining("[TNPIMRecord::CreateRecurrenceArray][ERROR] "), 1);
    }
}

// These rules have a valid step but no days and no day code, or with frequency 0 no repeating form
// at all. Unlike the cases above, they return 0 without logging any error.
TEST(TNPIMRecord, RulesWithoutAFormListNothingQuietly)
{
    const std::pair<int, const char*> cases[] = {
        {3, "{\"Range\":0,\"RepeatWeekly\":1}"},
        {4, "{\"Range\":0,\"RepeatMonthly\":1}"},
        {5, "{\"Range\":0,\"RepeatAnnually\":1}"},
        {0, "{\"Range\":0,\"RepeatDaily\":1}"},
    };
    model_test::Environment environment;
    for (const auto& [frequency, settings] : cases) {
        SCOPED_TRACE(settings);
        model_test::LogCapture log;
        TNPIMRecord record;
        record.Begin.SetDateTime(10, 3, 0, 30, 8, 2024);
        record.RecurrenceFrequency = frequency;
        record.RecurrenceSettings.Set(settings);
        EXPECT_EQ(record.CreateRecurrenceArray(false, 0), 0);
        EXPECT_EQ(log.CountContaining("[ERROR]"), 0);
    }
}

// Only the first Length characters of Text are counted.
int CountOf(const TNString& text, char ch)
{
    return static_cast<int>(std::count(text.Text, text.Text + text.Length, ch));
}

// Daily from 1 January 2024 at 08:30 with a count of 250. Entries start on 2 January, each ends
// with ';', and the strings hold 100, 100 and 50 of them, percent-encoded with %2D for '-' and %3A
// for ':'.
TEST(TNPIMRecord, RequestStringsHoldAHundredOccurrencesEach)
{
    model_test::Environment environment;
    TNPIMRecord record;
    record.Begin.SetDateTime(1, 1, 0, 30, 8, 2024);
    record.RecurrenceFrequency = rfDaily;
    record.RecurrenceSettings.Set("{\"Range\":1,\"Count\":250,\"RepeatDaily\":1}");
    ASSERT_EQ(record.CreateRecurrenceArray(true, 0), 250);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(record.Rule().RecurrenceDates[i].Text, 3), "&d=") << i;
        EXPECT_EQ(std::string(record.Rule().RecurrenceTimes[i].Text, 3), "&t=") << i;
        EXPECT_EQ(CountOf(record.Rule().RecurrenceDates[i], ';'), i < 2 ? 100 : 50) << i;
        EXPECT_EQ(CountOf(record.Rule().RecurrenceTimes[i], ';'), i < 2 ? 100 : 50) << i;
    }
    for (int i = 3; i < TNPIMRecord::kRequestStrings; ++i) {
        EXPECT_TRUE(record.Rule().RecurrenceDates[i].IsEmpty()) << i;
        EXPECT_TRUE(record.Rule().RecurrenceTimes[i].IsEmpty()) << i;
    }
    EXPECT_EQ(std::string(record.Rule().RecurrenceDates[0].Text).substr(0, 32), "&d=2024%2D01%2D02;2024%2D01%2D03");
    EXPECT_EQ(std::string(record.Rule().RecurrenceTimes[0].Text).substr(0, 17), "&t=08%3A30%3A00;0");
    // The third string starts 200 days after 2 January, which in the leap year 2024 is 20 July.
    EXPECT_EQ(std::string(record.Rule().RecurrenceDates[2].Text).substr(0, 18), "&d=2024%2D07%2D20;");

    // A thousand candidates fill all ten; the last is sent but not counted.
    record.RecurrenceSettings.Set("{\"Range\":0,\"RepeatDaily\":1}");
    EXPECT_EQ(record.CreateRecurrenceArray(true, 0), 999);
    EXPECT_EQ(record.Rule().RecurrenceArray.size(), 1000u);
    for (int i = 0; i < TNPIMRecord::kRequestStrings; ++i) {
        EXPECT_EQ(CountOf(record.Rule().RecurrenceDates[i], ';'), 100) << i;
        EXPECT_EQ(CountOf(record.Rule().RecurrenceTimes[i], ';'), 100) << i;
    }
    // The 1000th entry, 999 days after 2 January 2024, falls on 27 September 2026 and must still
    // sit in the tenth string.
    EXPECT_NE(std::string(record.Rule().RecurrenceDates[9].Text).find("2026%2D09%2D27;"), std::string::npos);

    // A shorter expansion after it keeps nothing of the longer one.
    record.RecurrenceSettings.Set("{\"Range\":1,\"Count\":2,\"RepeatDaily\":1}");
    ASSERT_EQ(record.CreateRecurrenceArray(true, 0), 2);
    // Every entry, the last one included, is followed by ';', which is why the semicolon counts
    // above equal the entry counts.
    EXPECT_EQ(std::string(record.Rule().RecurrenceDates[0].Text), "&d=2024%2D01%2D02;2024%2D01%2D03;");
    EXPECT_EQ(std::string(record.Rule().RecurrenceTimes[0].Text), "&t=08%3A30%3A00;08%3A30%3A00;");
    for (int i = 1; i < TNPIMRecord::kRequestStrings; ++i) {
        EXPECT_TRUE(record.Rule().RecurrenceDates[i].IsEmpty()) << i;
    }
}

// After resizing to 2, only indices 0 and 1 accept a time; 2 and -1 are refused. Entry 0, never
// set, still reads year 0, and resizing to 0 empties the array.
TEST(TNPIMRecord, SetsAnEntryFromATimeInsideTheArrayOnly)
{
    model_test::Environment environment;
    TNPIMRecord record;
    ASSERT_TRUE(record.ResizeRecurrenceArray(2));
    TNTime time;
    time.SetDateTime(31, 12, 0, 59, 23, 2099);
    EXPECT_TRUE(record.SetRecurrenceArrayValues(1, time));
    EXPECT_FALSE(record.SetRecurrenceArrayValues(2, time));
    EXPECT_FALSE(record.SetRecurrenceArrayValues(-1, time));
    const TNRecurrenceEntry& e = record.Rule().RecurrenceArray[1];
    EXPECT_EQ(reference::ToText({e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Weekday}), "2099-12-31 23:59 (4)");
    EXPECT_EQ(record.Rule().RecurrenceArray[0].Year, 0);
    ASSERT_TRUE(record.ResizeRecurrenceArray(0));
    EXPECT_TRUE(record.Rule().RecurrenceArray.empty());
}

// Hour 99 gives no time of day. Copies into years without a 29 February fall back to the 28th, and
// 2100 counts as such a year since a century year must be divisible by 400 to be a leap year. 2028
// keeps the 29th, and the time stays NoTime.
TEST(TNPIMRecord, YearlyCopiesOfTheTwentyNinthOfFebruary)
{
    model_test::Environment environment;
    TNTime master;
    master.SetDateTime(29, 2, 0, 0, 99, 2024);
    const int expected[][3] = {{2025, 2, 28}, {2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}, {2100, 2, 28}};
    for (const auto& e : expected) {
        TNTime copy;
        copy.Copy(&master);
        TNPIMRecord::SetYearlyCopyDate(copy, master, e[0]);
        EXPECT_EQ(copy.Rok, e[0]);
        EXPECT_EQ(copy.Mesic, e[1]) << e[0];
        EXPECT_EQ(copy.Den, e[2]) << e[0];
        EXPECT_EQ(copy.Hodina, TNTime::NoTime);
    }
    // An ordinary date changes only in year; day, month, hour and minute carry over unchanged.
    TNTime may;
    may.SetDateTime(17, 5, 0, 45, 9, 1990);
    TNTime copy;
    copy.Copy(&may);
    TNPIMRecord::SetYearlyCopyDate(copy, may, 2031);
    EXPECT_EQ(copy.Den, 17);
    EXPECT_EQ(copy.Mesic, 5);
    EXPECT_EQ(copy.Rok, 2031);
    EXPECT_EQ(copy.Hodina, 9);
    EXPECT_EQ(copy.Minuta, 45);
}

} // namespace
