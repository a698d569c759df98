/*
 * Computes the calendar page's dates, titles and layout as plain values, with no controls touched.
 * The toolbar steps (CalendarDayStep, CalendarWeekStep, CalendarMonthStep) take the shown date and
 * `now` and return the next date or range, which the page then shows. MonthViewGrid turns a date
 * into the Monday-to-Sunday cell table that the month background is drawn from. Distances from
 * today are counted in civil day numbers from civil::DaysFromCivil, not in seconds.
 * CalendarPageLayout and FilterScrollboxBounds turn the desk size and the "calendarShowFilter"
 * value into the bounds of the content and the filter column.
 */
#include "mainwindow/pages/calendar_dates.h"

#include "foundation/civil_date.h"
#include "foundation/string.h"
#include "model/organizers.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Any moment of a day maps to that day's 00:00, so the step functions can land anywhere inside the
// target day.
TNTime AtMidnight(int64_t timestamp)
{
    TNTime day;
    day.SetTimestamp(timestamp);
    day.NastavCas(0, 0);
    return day;
}

// Copies the day and sets it to 24:00. MonthViewGrid uses this so the range's To covers the whole
// last cell.
TNTime EndOfDay(const TNTime& day)
{
    TNTime end;
    end.Copy(&day);
    end.NastavCas(24, 0);
    return end;
}

// A serial day count. Subtracting two of them gives whole days however long each day is.
int64_t DayNumber(const TNTime& day)
{
    return civil::DaysFromCivil(day.Rok, day.Mesic, day.Den);
}

std::string Genitive(int32_t month)
{
    TNString text;
    TNTime::GetMonthGenitive(month, &text);
    return std::string(text.View());
}

// Formats one string and one integer into a 128-byte buffer. Longer output is cut off by snprintf.
std::string Format(const char* format, const std::string& text, int32_t number)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, text.c_str(), number);
    return buffer;
}

} // namespace

// Modes 5 to 7 and any out-of-range value fall back to the one-day view.
int32_t CalendarViewOfMode(int32_t mode)
{
    return mode >= View_ByDay && mode <= View_ByMonth ? mode : View_ByDay;
}

const char* CalendarViewByName(int32_t mode)
{
    // Indexed by mode - 1, so the order must follow TCalendarViewBy: mode 4 gives kNames[3],
    // "View_ByMonth".
    static constexpr const char* kNames[] = {"View_ByDay",     "View_ByWorkWeek", "View_ByWeek",     "View_ByMonth",
                                             "View_ByQuartal", "View_ByYear",     "View_ByDayOfWeek"};
    return mode >= 1 && mode <= 7 ? kNames[mode - 1] : "";
}

TNTime CalendarDayStep(const TNTime& shown, TNCalendarStep step, int64_t now)
{
    TNTime from;
    from.Copy(&shown);
    // Starts from the shown day's 00:00, so the step does not depend on the time of day stored in
    // `shown`.
    from.NastavCas(0, 0);
    // Two hours past the day's bounds lands on the neighbouring day also
    // across a 23- or 25-hour day.
    switch (step) {
    case TNCalendarStep::Today:
        return AtMidnight(now);
    case TNCalendarStep::Previous:
        return AtMidnight(from.Timestamp - 7200);
    case TNCalendarStep::Next:
        break;
    }
    // 93600 s is 26 h. Past a 25-hour day that still falls 1 h into the next day, and it stays
    // inside that day even if the next day is only 23 h long.
    return AtMidnight(from.Timestamp + 93600);
}

TNDateRange CalendarWeekOf(const TNTime& day, bool workWeek)
{
    TNDateRange range;
    range.From.Copy(&day);
    range.From.NastavCas(0, 0);
    // Moves back to day 1 of the week. With DayNo 3 this calls AddDays(-2), and with DayNo 1 it
    // does not move.
    range.From.AddDays(1 - range.From.DayNo);
    range.To.Copy(&range.From);
    if (workWeek)
        range.To.SetWeekFriday();
    else
        range.To.SetWeekSunday();
    range.To.NastavCas(24, 0);
    return range;
}

TNDateRange CalendarWeekStep(const TNTime& from, bool workWeek, TNCalendarStep step, int64_t now)
{
    TNTime start;
    start.Copy(&from);
    start.NastavCas(0, 0);
    switch (step) {
    case TNCalendarStep::Today:
        start = AtMidnight(now);
        break;
    case TNCalendarStep::Previous:
        start.SetPreviousMonday();
        break;
    case TNCalendarStep::Next:
        start.SetNextMonday();
        break;
    }
    // Each step goes back through CalendarWeekOf. Whatever day the step lands on, the range is
    // rebuilt from that week's first day at 00:00.
    return CalendarWeekOf(start, workWeek);
}

TNMonthGrid MonthViewGrid(const TNTime& date)
{
    TNMonthGrid grid;
    grid.ShownMonth.Copy(&date);
    grid.Range.From.Copy(&date);
    grid.Range.From.SetMonthViewStart();
    grid.Range.From.NastavCas(0, 0);
    TNTime last;
    last.Copy(&date);
    last.SetMonthViewEnd();
    // The last Sunday keeps its 24:00, so its records stay inside the range.
    grid.Range.To = EndOfDay(last);
    // The number of cells is the inclusive day span from the first to the last cell. For example,
    // a span of 35 days gives 5 rows.
    const int64_t first = DayNumber(grid.Range.From);
    const int64_t days = DayNumber(last) - first + 1;
    // Cell i goes to row i / 7 and column i % 7. Cell 8 lands at Days[1][1]. Cells past the 49th
    // are not written.
    for (int64_t i = 0; i < days && i < 49; ++i) {
        const civil::Date cell = civil::CivilFromDays(first + i);
        grid.Days[i / 7][i % 7] = cell.Day;
    }
    // A range that starts on a Monday and ends on a Sunday spans a multiple of 7 days, so this
    // division leaves no remainder.
    grid.Weeks = static_cast<int32_t>(days / 7);
    return grid;
}

TNTime CalendarMonthStep(const TNTime& shownMonth, TNCalendarStep step, int64_t now)
{
    TNTime month;
    month.Copy(&shownMonth);
    switch (step) {
    case TNCalendarStep::Today:
        month.SetTimestamp(now);
        break;
    case TNCalendarStep::Previous:
        month.PreviousMonth();
        break;
    case TNCalendarStep::Next:
        month.NextMonth();
        break;
    }
    return month;
}

TNRelativeDay RelativeDayCaption(const TNTime& today, const TNTime& shown)
{
    // Civil day numbers, not seconds: midnight to midnight over a change of
    // summer time is 23 or 25 hours.
    const int64_t n = DayNumber(shown) - DayNumber(today);
    const std::string abbrev(shown.NewDayAbbrev(-1)->View());
    const auto days = static_cast<int32_t>(n);
    if (n == 0)
        return {abbrev + "\n DNES ", 0x77CA90};
    if (n == 1)
        return {abbrev + "\n ZÍTRA ", 0xDDC681};
    if (n == 2)
        return {abbrev + "\n POZÍTŘÍ ", 0xDDC681};
    // In Czech, 3 and 4 take "dny" and 5 or more take "dní". So n = 4 gives "Za 4 dny" and n = 6
    // gives "Za 6 dní".
    if (n == 3 || n == 4)
        return {Format("%s\n Za %d dny ", abbrev, days), 0xB3B3B3};
    if (n >= 5)
        return {Format("%s\n Za %d dní ", abbrev, days), 0xB3B3B3};
    if (n == -1)
        return {abbrev + "\n VČERA ", 0x000080};
    // This is reached for n of -2 or less. std::abs drops the sign, so n = -5 gives "Před 5 dny".
    return {Format("%s\n Před %d dny ", abbrev, std::abs(days)), 0x000080};
}

std::string DayViewTitle(const TNTime& today, const TNTime& shown)
{
    static const char* const kNear[] = {"Předevčírem", "Včera", "Dnes", "Zítra", "Pozítří"};
    const int64_t n = DayNumber(shown) - DayNumber(today);
    // Offsets -2 to 2 map to kNear[0] to kNear[4]. For example, n = -1 picks "Včera".
    if (n >= -2 && n <= 2)
        return kNear[n + 2];
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d. %s %04d", shown.Den, Genitive(shown.Mesic).c_str(), shown.Rok);
    return buffer;
}

std::string WeekRangeTitle(const TNTime& from, const TNTime& to)
{
    char buffer[128];
    // The year is shown twice only when the range crosses a year, and the month twice only when it
    // crosses a month.
    if (from.Rok != to.Rok)
        std::snprintf(buffer, sizeof buffer, "%s %04d/%s %04d", Genitive(from.Mesic).c_str(), from.Rok,
                      Genitive(to.Mesic).c_str(), to.Rok);
    else if (from.Mesic != to.Mesic)
        std::snprintf(buffer, sizeof buffer, "%s/%s %04d", Genitive(from.Mesic).c_str(), Genitive(to.Mesic).c_str(),
                      to.Rok);
    else
        std::snprintf(buffer, sizeof buffer, "%s %04d", Genitive(from.Mesic).c_str(), from.Rok);
    return buffer;
}

std::string WeekDayTitle(const TNTime& day, const TNTime& today)
{
    const bool isToday = DayNumber(day) == DayNumber(today);
    const std::string prefix = isToday ? " DNES" : "";
    char buffer[64];
    // The month is left out for days in today's month and year, so " DNES 12." is shown rather
    // than " DNES 12.3.".
    if (day.Mesic == today.Mesic && day.Rok == today.Rok)
        std::snprintf(buffer, sizeof buffer, "%s %d.", prefix.c_str(), day.Den);
    else
        std::snprintf(buffer, sizeof buffer, "%s %d.%d.", prefix.c_str(), day.Den, day.Mesic);
    return buffer;
}

std::string MonthTitle(const TNTime& month)
{
    TNString name;
    TNTime::MonthNameToStr(month.Mesic, &name);
    return Format("%s %04d", std::string(name.View()), month.Rok);
}

TNCalendarLayout CalendarPageLayout(int32_t deskWidth, int32_t deskHeight, int32_t toolbarHeight, int32_t showFilter,
                                    int32_t filterWidth)
{
    TNCalendarLayout layout;
    TNBounds& content = layout.Content;
    // The content sits under the toolbar with a 7 px gap. With a desk height of 600 and a toolbar
    // of 40, Height is 553 and Top is 47.
    content.Height = deskHeight - toolbarHeight - 7;
    content.Top = deskHeight - content.Height;
    content.Width = deskWidth;
    layout.FilterShown = showFilter >= 1;
    // For a mode above 2, the column is marked shown but its bounds are not set. Filter stays all
    // zero and the content keeps the full desk width.
    layout.FilterBoundsSet = showFilter <= 2;
    if (showFilter < 1)
        return layout;
    if (showFilter == 1) {
        layout.Filter = {0, content.Top, filterWidth, content.Height};
        content.Left = filterWidth;
        content.Width -= filterWidth;
    } else if (showFilter == 2) {
        // Right column: the filter starts filterWidth before the right edge, and the content keeps
        // Left 0 but narrows. With 800 and 200, the filter sits at 600 and the content is 600
        // wide.
        layout.Filter = {content.Width - filterWidth, content.Top, filterWidth, content.Height};
        content.Width -= filterWidth;
    }
    return layout;
}

TNBounds FilterScrollboxBounds(const TNBounds& column, int32_t showFilter)
{
    const bool inset = showFilter == 1 || showFilter == 2;
    // The 7 px gap faces the views. On the right column the box moves right by 7, and in both
    // columns it narrows by 7: a 200-wide column gives 193.
    return {showFilter == 2 ? 7 : 0, 0, column.Width - (inset ? 7 : 0), column.Height};
}

bool AuthorSelectedInFilter(const TNPIMOrganizers& organizers, uint32_t authorID, uint8_t kind)
{
    // Linear scan that returns true at the first entry of that kind and id whose Shown flag is
    // set. An empty list or an id with no entry gives false.
    for (int32_t i = 0; i < organizers.FilterListCount; ++i) {
        const auto at = static_cast<size_t>(i);
        if (organizers.FilterListKind[at] == kind && organizers.FilterListAuthorID[at] == authorID &&
            organizers.FilterListShown[at] != 0)
            return true;
    }
    return false;
}
