#pragma once

// The home page's layout, free of controls.

#include "mainwindow/pages/calendar_dates.h"

#include <cstdint>

class TNViewItem;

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

// Hour-row day boxes, the calendar's and the home page's (calendar_views.cpp):
// the hour rows of the current row height as the day box's picture, and the
// scroll box's content-height callback (as high as the rows, at least the
// frame).
void SetHourBackground(TNViewItem& daybox);
void HourContentHeight(TNViewItem* scrollbox, int32_t* width, int32_t* height);
