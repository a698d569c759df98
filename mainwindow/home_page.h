#pragma once

// The home page's layout, free of controls.

#include "mainwindow/calendar_dates.h"

#include <cstdint>

constexpr int32_t kHomepageColumnGap = 14;

// The bounds of the four boxes: the shown day's column, and beside it the
// next day's box over the task box over the note box. Without the next-day
// column the calendar column takes the whole width and the others stay 0.
struct TNHomepageLayout {
    TNBounds Calendar;
    TNBounds NextDay;
    TNBounds Tasks;
    TNBounds Note;
};
TNHomepageLayout HomepageLayout(int32_t deskWidth, int32_t clientHeight, int32_t stripHeight, bool nextDayColumn);
