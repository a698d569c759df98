// The calendar page's date steps, month grid, captions, titles, layout and
// author filter test, checked against std::chrono's civil calendar.

#include "mainwindow/pages/calendar_dates.h"

#include "model/organizers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono;

// SetDate takes the day first. Hour 24 is used by tests to mean the end of that day.
TNTime Day(int y, int m, int d, uint16_t hour = 0)
{
    TNTime t;
    t.SetDate(d, m, y);
    t.NastavCas(hour, 0);
    return t;
}

year_month_day Ymd(const TNTime& t)
{
    // Maps the Rok, Mesic and Den fields onto std::chrono's civil calendar.
    return year_month_day{year{t.Rok}, month{t.Mesic}, day{t.Den}};
}

sys_days Civil(const TNTime& t)
{
    // Day count used for arithmetic such as adding or subtracting days.
    return sys_days{Ymd(t)};
}

std::string Text(const year_month_day& d)
{
    // A year-month-day text without padding, compared as strings so that failures print readable
    // dates.
    return std::to_string(int(d.year())) + "-" + std::to_string(unsigned(d.month())) + "-" +
           std::to_string(unsigned(d.day()));
}

// Fields equal to the civil day at that hour, with a timestamp that reads back.
void ExpectAt(const TNTime& t, sys_days expected, uint16_t hour, const std::string& what)
{
    EXPECT_EQ(Text(Ymd(t)), Text(year_month_day{expected})) << what;
    EXPECT_EQ(t.Hodina, hour) << what;
    TNTime again;
    again.Copy(&t);
    // A copy must carry the same timestamp as the original.
    EXPECT_EQ(again.GetTimestamp(), t.Timestamp) << what;
    // Only midnight values are read back from their timestamp; end-of-day values, at hour 24, skip
    // this check.
    if (hour == 0) {
        TNTime fromStamp;
        fromStamp.SetTimestamp(t.Timestamp);
        EXPECT_EQ(Text(Ymd(fromStamp)), Text(year_month_day{expected})) << what;
        EXPECT_EQ(fromStamp.Hodina, 0) << what;
    }
}

sys_days MondayOf(sys_days d)
{
    // chrono's weekday subtraction wraps to 0 through 6 days. For example, Sunday 30 March 2025
    // minus 6 days gives Monday 24 March.
    return d - (weekday{d} - Monday);
}

// Dates on and after both 2025 summer-time changes, a year end crossing into the next year, and a
// leap day.
const TNTime kSteps[] = {Day(2025, 3, 30),  Day(2025, 3, 31), Day(2025, 10, 26), Day(2025, 10, 27),
                         Day(2025, 12, 31), Day(2026, 1, 1),  Day(2024, 2, 29)};
// 12 March 2025 10:00 in Prague.
constexpr int64_t kNow = 1741770000;
// The civil date of kNow. Every Today step must land on this date or its week.
const sys_days kToday = sys_days{2025y / March / 12};

TEST(CalendarDates, OneDayStepsLandOnTheNeighbouringDayAtMidnight)
{
    for (const TNTime& shown : kSteps) {
        const std::string what = Text(Ymd(shown));
        // Today, Previous and Next each land on midnight, even when the neighbouring day is 23 or
        // 25 hours away.
        ExpectAt(CalendarDayStep(shown, TNCalendarStep::Today, kNow), kToday, 0, what + " today");
        ExpectAt(CalendarDayStep(shown, TNCalendarStep::Previous, kNow), Civil(shown) - days{1}, 0, what + " prev");
        ExpectAt(CalendarDayStep(shown, TNCalendarStep::Next, kNow), Civil(shown) + days{1}, 0, what + " next");
    }
}

TEST(CalendarDates, WeekStepsRunMondayToFridayOrSundayAtTheEndOfTheDay)
{
    for (const bool workWeek : {true, false}) {
        // A work week ends 4 days after Monday, on Friday; a full week ends 6 days after, on
        // Sunday. In both cases To is at hour 24 of that day.
        const days last{workWeek ? 4 : 6};
        for (const TNTime& shown : kSteps) {
            const std::string what = Text(Ymd(shown)) + (workWeek ? " work" : " week");
            const TNDateRange start = CalendarWeekOf(shown, workWeek);
            const sys_days monday = MondayOf(Civil(shown));
            ExpectAt(start.From, monday, 0, what + " of");
            ExpectAt(start.To, monday + last, 24, what + " of");

            const TNDateRange today = CalendarWeekStep(start.From, workWeek, TNCalendarStep::Today, kNow);
            ExpectAt(today.From, MondayOf(kToday), 0, what + " today");
            ExpectAt(today.To, MondayOf(kToday) + last, 24, what + " today");
            const TNDateRange previous = CalendarWeekStep(start.From, workWeek, TNCalendarStep::Previous, kNow);
            ExpectAt(previous.From, monday - days{7}, 0, what + " prev");
            ExpectAt(previous.To, monday - days{7} + last, 24, what + " prev");
            const TNDateRange next = CalendarWeekStep(start.From, workWeek, TNCalendarStep::Next, kNow);
            ExpectAt(next.From, monday + days{7}, 0, what + " next");
            ExpectAt(next.To, monday + days{7} + last, 24, what + " next");
        }
    }
}

TEST(CalendarDates, NextWorkWeekFromAnyWeekdayIsTheNextMonday)
{
    // 10 to 16 March 2025 run from Monday to Sunday. Every one of them steps to the work week of
    // 17 to 21 March.
    for (int day = 10; day <= 16; ++day) {
        const TNDateRange next = CalendarWeekStep(Day(2025, 3, day), true, TNCalendarStep::Next, kNow);
        ExpectAt(next.From, sys_days{2025y / March / 17}, 0, std::to_string(day));
        ExpectAt(next.To, sys_days{2025y / March / 21}, 24, std::to_string(day));
    }
}

TEST(CalendarDates, MonthStepsMoveTheShownMonth)
{
    for (const TNTime& shown : kSteps) {
        const year_month_day ymd = Ymd(shown);
        const year_month first = ymd.year() / ymd.month();
        const TNTime previous = CalendarMonthStep(shown, TNCalendarStep::Previous, kNow);
        EXPECT_EQ(year_month(year{previous.Rok}, month{previous.Mesic}), first - months{1}) << Text(ymd);
        const TNTime next = CalendarMonthStep(shown, TNCalendarStep::Next, kNow);
        // Stepping from December 2025 must reach January 2026, and stepping from January 2026 must
        // go back to December 2025.
        EXPECT_EQ(year_month(year{next.Rok}, month{next.Mesic}), first + months{1}) << Text(ymd);
        const TNMonthGrid grid = MonthViewGrid(next);
        EXPECT_EQ(unsigned(Ymd(grid.ShownMonth).month()), unsigned((first + months{1}).month()));
        const TNTime today = CalendarMonthStep(shown, TNCalendarStep::Today, kNow);
        // Today always gives kNow's month, March 2025, whatever month is shown.
        EXPECT_EQ(today.Mesic, 3);
        EXPECT_EQ(today.Rok, 2025);
    }
}

TEST(CalendarDates, MonthGridCoversEveryMonthOfTwentyTwentyToTwentyThirty)
{
    for (int y = 2020; y <= 2030; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            const year_month ym{year{y}, month{m}};
            const sys_days firstDay{ym / 1};
            const sys_days lastDay{ym / last};
            // The grid runs from the Monday on or before the 1st to the Sunday on or after the
            // last day of the month.
            const sys_days firstCell = MondayOf(firstDay);
            const sys_days lastCell = MondayOf(lastDay) + days{6};
            // An inclusive cell count divided by 7. For March 2024, 26 February to 31 March is 35
            // cells, which makes 5 rows.
            const int rows = static_cast<int>((lastCell - firstCell).count() + 1) / 7;
            const std::string what = std::to_string(y) + "-" + std::to_string(m);

            const TNMonthGrid grid = MonthViewGrid(Day(y, static_cast<int>(m), 15));
            ExpectAt(grid.Range.From, firstCell, 0, what);
            ExpectAt(grid.Range.To, lastCell, 24, what);
            ASSERT_EQ(grid.Weeks, rows) << what;
            EXPECT_GE(rows, 4);
            EXPECT_LE(rows, 6);
            // All 49 cells of the 7 by 7 grid are checked. Rows beyond Weeks must hold 0.
            for (int cell = 0; cell < 49; ++cell) {
                const int expected =
                    cell < rows * 7 ? static_cast<int>(unsigned(year_month_day{firstCell + days{cell}}.day())) : 0;
                ASSERT_EQ(grid.Days[cell / 7][cell % 7], expected) << what << " cell " << cell;
            }
        }
    }
    // February 2021 starts on a Monday and ends on a Sunday, so it fills exactly 4 rows.
    EXPECT_EQ(MonthViewGrid(Day(2021, 2, 1)).Weeks, 4);
    const TNMonthGrid march = MonthViewGrid(Day(2024, 3, 1));
    EXPECT_EQ(march.Weeks, 5);
    ExpectAt(march.Range.To, sys_days{2024y / March / 31}, 24, "March 2024");
}

TEST(CalendarDates, RelativeCaptionCountsCivilDays)
{
    struct Case {
        TNTime Today;
        TNTime Shown;
        const char* Caption;
        plat::TColor Color;
    };
    const Case cases[] = {
        {Day(2025, 3, 12), Day(2025, 3, 12), "St\n DNES ", 0x77CA90},
        {Day(2025, 3, 12), Day(2025, 3, 13), "Čt\n ZÍTRA ", 0xDDC681},
        {Day(2025, 3, 12), Day(2025, 3, 14), "Pá\n POZÍTŘÍ ", 0xDDC681},
        {Day(2025, 3, 12), Day(2025, 3, 15), "So\n Za 3 dny ", 0xB3B3B3},
        {Day(2025, 3, 12), Day(2025, 3, 16), "Ne\n Za 4 dny ", 0xB3B3B3},
        {Day(2025, 3, 12), Day(2025, 3, 17), "Po\n Za 5 dní ", 0xB3B3B3},
        {Day(2025, 3, 12), Day(2025, 3, 11), "Út\n VČERA ", 0x000080},
        {Day(2025, 3, 12), Day(2025, 3, 10), "Po\n Před 2 dny ", 0x000080},
        {Day(2025, 3, 12), Day(2025, 3, 2), "Ne\n Před 10 dny ", 0x000080},
        // Across the spring change of summer time.
        {Day(2025, 3, 29), Day(2025, 3, 31), "Po\n POZÍTŘÍ ", 0xDDC681},
        {Day(2025, 3, 30), Day(2025, 3, 31), "Po\n ZÍTRA ", 0xDDC681},
        {Day(2025, 1, 10), Day(2025, 5, 1), "Čt\n Za 111 dní ", 0xB3B3B3},
        {Day(2025, 10, 27, 10), Day(2025, 10, 26, 15), "Ne\n VČERA ", 0x000080},
    };
    for (const Case& c : cases) {
        const TNRelativeDay caption = RelativeDayCaption(c.Today, c.Shown);
        EXPECT_EQ(caption.Caption, c.Caption);
        EXPECT_EQ(caption.Color, c.Color) << c.Caption;
    }
}

TEST(CalendarDates, TitlesOfWeeksDaysAndMonths)
{
    EXPECT_EQ(WeekRangeTitle(Day(2025, 3, 10), Day(2025, 3, 16, 24)), "března 2025");
    // A week spanning two months in one year names both months with one year. A week across a year
    // end names each month with its own year.
    EXPECT_EQ(WeekRangeTitle(Day(2025, 2, 24), Day(2025, 3, 2, 24)), "února/března 2025");
    EXPECT_EQ(WeekRangeTitle(Day(2025, 12, 29), Day(2026, 1, 4, 24)), "prosince 2025/ledna 2026");
    EXPECT_EQ(WeekDayTitle(Day(2025, 3, 12), Day(2025, 3, 12, 10)), " DNES 12.");
    EXPECT_EQ(WeekDayTitle(Day(2025, 3, 13), Day(2025, 3, 12, 10)), " 13.");
    // A day in today's month is shown with the day number only. A day in another month is also
    // shown with its month number.
    EXPECT_EQ(WeekDayTitle(Day(2025, 4, 1), Day(2025, 3, 12, 10)), " 1.4.");
    EXPECT_EQ(MonthTitle(Day(2025, 3, 1)), "Březen 2025");
}

TEST(CalendarDates, TheDayViewIsTitledByTheShownDay)
{
    struct Case {
        TNTime Shown;
        const char* Title;
    };
    const Case cases[] = {
        {Day(2025, 3, 10), "Předevčírem"},  {Day(2025, 3, 11), "Včera"},   {Day(2025, 3, 12), "Dnes"},
        {Day(2025, 3, 13), "Zítra"},        {Day(2025, 3, 14), "Pozítří"}, {Day(2025, 3, 9), "9. března 2025"},
        {Day(2026, 1, 2), "2. ledna 2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayViewTitle(Day(2025, 3, 12, 10), c.Shown), c.Title);
}

TEST(CalendarDates, ModesWithoutAViewShowTheOneDayView)
{
    const int32_t expected[] = {1, 1, 1, 2, 3, 4, 1, 1, 1, 1};
    for (int32_t mode = -1; mode <= 8; ++mode)
        EXPECT_EQ(CalendarViewOfMode(mode), expected[mode + 1]) << mode;
    EXPECT_STREQ(CalendarViewByName(4), "View_ByMonth");
    EXPECT_STREQ(CalendarViewByName(0), "");
}

TEST(CalendarDates, PageLayoutPlacesTheFilterColumn)
{
    struct Case {
        int32_t Show;
        TNBounds Content;
        TNBounds Filter;
        TNBounds Scrollbox;
        bool Shown;
    };
    // An 800 x 600 desk under a 32 px toolbar: the content starts at 39.
    const Case cases[] = {
        {0, {0, 39, 800, 561}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {1, {200, 39, 600, 561}, {0, 39, 200, 561}, {0, 0, 193, 561}, true},
        {2, {0, 39, 600, 561}, {600, 39, 200, 561}, {7, 0, 193, 561}, true},
    };
    for (const Case& c : cases) {
        const TNCalendarLayout layout = CalendarPageLayout(800, 600, 32, c.Show, 200);
        EXPECT_EQ(layout.Content, c.Content) << c.Show;
        EXPECT_EQ(layout.Filter, c.Filter) << c.Show;
        EXPECT_EQ(layout.FilterShown, c.Shown) << c.Show;
        if (c.Show > 0) {
            EXPECT_EQ(FilterScrollboxBounds(layout.Filter, c.Show), c.Scrollbox) << c.Show;
        }
    }
    // Mode 3 shows the filter but sets no bounds for it, and the content keeps the full width.
    const TNCalendarLayout other = CalendarPageLayout(800, 600, 32, 3, 200);
    EXPECT_TRUE(other.FilterShown);
    EXPECT_FALSE(other.FilterBoundsSet);
    EXPECT_EQ(other.Content, (TNBounds{0, 39, 800, 561}));
}

TEST(CalendarDates, AuthorFilterAnswersForAnySelectedEntryOfTheAuthor)
{
    TNPIMOrganizers organizers;
    const auto add = [&](uint8_t kind, uint32_t id, uint8_t shown) {
        const int32_t at = organizers.ResizeFilterListStruct_AddOneItem();
        ASSERT_GE(at, 0);
        organizers.FilterListKind[static_cast<size_t>(at)] = kind;
        organizers.FilterListAuthorID[static_cast<size_t>(at)] = id;
        organizers.FilterListShown[static_cast<size_t>(at)] = shown;
    };
    add(1, 10, 1);
    add(1, 11, 0);
    add(1, 12, 0);
    add(1, 12, 1);
    add(2, 13, 1);
    // Author 12 has a hidden entry and a shown one, so it counts as selected. Author 13's only
    // entry is of kind 2, so it does not count when asking about kind 1.
    EXPECT_TRUE(AuthorSelectedInFilter(organizers, 10, 1));
    EXPECT_FALSE(AuthorSelectedInFilter(organizers, 11, 1));
    EXPECT_TRUE(AuthorSelectedInFilter(organizers, 12, 1));
    EXPECT_FALSE(AuthorSelectedInFilter(organizers, 13, 1));
    EXPECT_FALSE(AuthorSelectedInFilter(organizers, 99, 1));
}

} // namespace
