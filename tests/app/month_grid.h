#pragma once

// Where a day of the month view shows: the grid splits its size evenly
// among its columns and rows, the first parts a pixel larger, and lays the
// month out from Monday, on the program's own clock.
#include "foundation/local_clock.h"
#include "platform/gui/types.h"

#include <algorithm>
#include <ctime>

namespace real_program {

// The part of `size` that the n-th of `count` even parts begins at.
inline int EvenPartStart(int size, int count, int n)
{
    return n * (size / count) + std::min(n, size % count);
}

inline int EvenPartSize(int size, int count, int n)
{
    return size / count + (n < size % count ? 1 : 0);
}

struct LocalDay {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    // 0 Monday .. 6 Sunday.
    int Weekday = 0;
};

// The day of a moment on the program's own clock.
inline LocalDay LocalDayOf(std::time_t t)
{
    const std::tm local = TNLocalClock::Fields(t);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, (local.tm_wday + 6) % 7};
}

// A day of its month's grid: its row and the number of rows.
struct GridPlace {
    int Row = 0;
    int Rows = 0;
};

inline GridPlace PlaceInMonthGrid(const LocalDay& day)
{
    std::tm first{};
    first.tm_year = day.Year - 1900;
    first.tm_mon = day.Month - 1;
    first.tm_mday = 1;
    first.tm_hour = 12;
    first.tm_isdst = -1;
    std::tm last = first;
    last.tm_mon += 1;
    last.tm_mday = 0;
    std::mktime(&first);
    std::mktime(&last);
    const int leading = (first.tm_wday + 6) % 7;
    return {(leading + day.Day - 1) / 7, (leading + last.tm_mday + 6) / 7};
}

// The day's cell on the screen, in a grid that shows at `grid`.
inline plat::TRect MonthCell(const plat::TRect& grid, const LocalDay& day)
{
    const GridPlace place = PlaceInMonthGrid(day);
    const int left = grid.Left + EvenPartStart(grid.Width(), 7, day.Weekday);
    const int top = grid.Top + EvenPartStart(grid.Height(), place.Rows, place.Row);
    return {left, top, left + EvenPartSize(grid.Width(), 7, day.Weekday),
            top + EvenPartSize(grid.Height(), place.Rows, place.Row)};
}

} // namespace real_program
