// The month view's drawn background (the hour rows' is the view's), the
// home day box's size mode and the re-layout of the shown page after a
// resize.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/calendar_dates.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "view/daybox_fill.h"
#include "view/daybox_metrics.h"
#include "view/image_table.h"
#include "view/view.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The month background's colours: grid lines, day labels, the fill of cells outside the shown
// month, and the strip that marks today.
constexpr plat::TColor kLineColor = 0xEBEBEB;
constexpr plat::TColor kLabelColor = 0x7F7F7F;
constexpr plat::TColor kOtherMonthColor = 0xF7F5F3;
constexpr plat::TColor kTodayColor = 0x77CA90;

// One selectable day-box size. `mode` is the value saved and passed around, `name` and `caption`
// build its menu item, and `rowHeight` and `second` are written to ViewMetrics[1] and [2].
struct DayboxModeItem {
    int32_t mode;
    const char* name;
    const char* caption;
    int32_t rowHeight;
    int32_t second;
};

// The single list behind both the radio menu built in CreateCalendarMenus and the sizes applied in
// SetUpDayboxModeValues. A mode added here gets both.
constexpr DayboxModeItem kDayboxModes[] = {
    {2, "pmnuHPDayboxModeDynamic_small", "Dynamické (malé)", 15, 8},
    {4, "pmnuHPDayboxModeDynamic_normal", "Dynamické (normální)", 20, 10},
    {6, "pmnuHPDayboxModeDynamic_big", "Dynamické (velké)", 23, 10},
    {12, "pmnuHPDayboxModeStandard_small", "Běžné (malé)", 15, 8},
    {14, "pmnuHPDayboxModeStandard_normal", "Běžné (normální)", 20, 10},
    {16, "pmnuHPDayboxModeStandard_big", "Běžné (velké)", 23, 10},
};

// Linear lookup. It returns nullptr for any mode not in the table, including the modes IsKeptMode
// accepts.
const DayboxModeItem* FindDayboxMode(int32_t mode)
{
    for (const DayboxModeItem& item : kDayboxModes)
        if (item.mode == mode)
            return &item;
    return nullptr;
}

// Accepted without a change of size.
bool IsKeptMode(int32_t mode)
{
    return mode == 0 || mode == 8 || mode == 10 || mode == 18;
}

void Line(plat::TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

void UseViewFont(plat::TCanvas& canvas, plat::TColor color)
{
    canvas.Font.SetName(View.FontName);
    canvas.Font.SetSize(View.FontSize);
    canvas.Font.SetColor(color);
}

// Reads the clock on every call, so the month background asks once per cell.
bool IsTodayDate(int32_t day, int32_t month, int32_t year)
{
    TNTime today;
    today.SetNow();
    return today.Den == day && today.Mesic == month && today.Rok == year;
}

} // namespace

void TfrmMainDLMR1::CreateDynamicImage_CalendarMonth(const char* name, int32_t width, TNViewItem* daybox,
                                                     int32_t height)
{
    // Draws the month view's background into a named image and copies it into the day box's second
    // picture. It stops, logging in the first two cases, when the day box, its week rows or its
    // day table are missing, or when sizing fails.
    Guarded("[TfrmMainDLMR1::CreateDynamicImage_CalendarMonth]", [&] {
        LogText("[ResizeMonthCalendar][BEGIN]");
        if (daybox == nullptr) {
            LogText("[CreateDynamicImage_CalendarMonth][ERROR] daybox_item = NULL");
            return;
        }
        const int32_t weeks = daybox->MonthRows;
        if (weeks < 1 || daybox->MonthDayTable == nullptr) {
            LogTextInt("[CreateDynamicImage_CalendarMonth][ERROR] daybox_item->shownWeeksCount = ", weeks);
            return;
        }
        // The grid is always 7 columns by `weeks` rows. A false result leaves the image undrawn
        // and untouched.
        if (!View.CalcWidthsAnsHeightsOfMonthViewCalendar(daybox, width, height, 7, weeks))
            return;
        plat::TImage* image = ImageTable.CreateBlankImage(name, width, height, kOtherMonthColor);
        if (image == nullptr)
            return;
        plat::TCanvas& canvas = image->Picture().Bitmap().Canvas();
        // The column widths, row heights and day table are read only after the sizing call above.
        const int32_t* widths = daybox->MonthColumnWidths;
        const int32_t* heights = daybox->MonthRowHeights;
        const int32_t band = DayboxMetrics().MonthHeaderHeight;
        const int32_t* days = daybox->MonthDayTable;

        // Which cells belong to the shown month: from its day 1 to the day
        // before the next month's day 1.
        int32_t month = daybox->Times[0].Mesic;
        int32_t year = daybox->Times[0].Rok;
        // The cells count as the shown month from the start only if the first cell is day 1.
        // Otherwise they begin outside it, as the tail of the month before.
        bool inShown = days[0] == 1;
        int32_t top = 0;
        for (int32_t row = 0; row < weeks; ++row) {
            int32_t left = 0;
            for (int32_t column = 0; column < 7; ++column) {
                const int32_t day = days[row * 7 + column];
                const bool first = day == 1;
                // Each day 1 after the first cell flips between inside and outside and advances
                // the month, rolling December over to January of the next year. For a grid
                // starting at day 28, cells 28 to 31 are outside, the next day 1 enters the shown
                // month, and the following day 1 leaves it.
                if (first && !(row == 0 && column == 0)) {
                    inShown = !inShown;
                    if (++month > 12) {
                        month = 1;
                        ++year;
                    }
                }
                const plat::TColor fill = inShown ? plat::clWhite : kOtherMonthColor;
                canvas.Brush.Style = plat::TBrushStyle::bsSolid;
                canvas.Brush.Color = fill;
                canvas.FillRect(plat::Bounds(left, top, widths[column], heights[row]));
                // `month` and `year` are the counters kept above, so today is found only when
                // those counters match the cell's real month.
                if (IsTodayDate(day, month, year)) {
                    canvas.Brush.Color = kTodayColor;
                    // Today is marked by a strip the height of the header band across the top of
                    // the cell, over the cell's fill.
                    canvas.FillRect(plat::Bounds(left, top, widths[column], band));
                }
                char label[16];
                // Day 1 also names its month, as "1. 3.". Other days show only the number, and a 0
                // in the table leaves the cell without a label.
                if (first)
                    std::snprintf(label, sizeof label, "%d. %d.", day, month);
                else if (day != 0)
                    std::snprintf(label, sizeof label, "%d", day);
                else
                    label[0] = '\0';
                UseViewFont(canvas, inShown ? kLabelColor : plat::clBlack);
                // A clear brush keeps the text from painting a box over the fill and the today
                // strip.
                canvas.Brush.Style = plat::TBrushStyle::bsClear;
                canvas.TextOut(left + 7, top + 1, label);
                left += widths[column];
            }
            top += heights[row];
        }

        canvas.Pen.Color = kLineColor;
        canvas.Pen.Width = 1;
        int32_t x = 0;
        // Six vertical lines, one after each column but the last. Each is drawn at x - 1, on the
        // column's last pixel.
        for (int32_t column = 0; column + 1 < 7; ++column) {
            x += widths[column];
            Line(canvas, x - 1, 0, x - 1, height);
        }
        int32_t y = 0;
        // Every row gets a line under its header band. Every row but the first also gets a line at
        // its top, so the image's top edge has no line.
        for (int32_t row = 0; row < weeks; ++row) {
            if (row > 0)
                Line(canvas, 0, y, width, y);
            Line(canvas, 0, y + band, width, y + band);
            y += heights[row];
        }
        if (plat::TImage* picture = daybox->Images[1].Get())
            picture->Picture().Assign(image->Picture());
    });
}

void TfrmMainDLMR1::SetUpDayboxModeValues(int32_t mode, bool apply)
{
    // Sets the menu check and the row metrics for a size mode. With `apply`, it also saves the
    // mode and resizes the home page's calendar day box.
    Guarded("[TfrmMainDLMR1::SetUpDayboxModeValues]", [&] {
        // A mode that is neither in the table nor kept is logged and replaced by 4.
        if (FindDayboxMode(mode) == nullptr && !IsKeptMode(mode)) {
            LogTextInt("[TfrmMainDLMR1::SetUpDayboxModeValues][ERROR] Unknown mode = ", mode);
            mode = 4;
        }
        const DayboxModeItem* sizes = FindDayboxMode(mode);
        for (const DayboxModeItem& item : kDayboxModes) {
            // Checks only the table item of the current mode. A kept mode has no item, so every
            // size item is left unchecked.
            if (plat::TMenuItem* menu = pmnuHPDayboxMode != nullptr ? pmnuHPDayboxMode->FindByName(item.name) : nullptr)
                menu->SetChecked(&item == sizes);
        }
        // Kept modes leave ViewMetrics as they are.
        if (sizes != nullptr && PIM[0] != nullptr) {
            PIM[0]->ViewMetrics[1] = sizes->rowHeight;
            PIM[0]->ViewMetrics[2] = sizes->second;
        }
        // Without `apply`, only the menu and the metrics change: nothing is saved and no day box
        // is touched.
        if (!apply)
            return;
        Setup.SetValue("homepageCalendarDayboxMode", mode, TNSetupItem::kInt32);
        TNViewItem* daybox = View.GetComponent("scrollHpCalendarDaybox");
        if (daybox == nullptr)
            return;
        daybox->daybox_mode = mode;
        // The range covers the table's 12, 14 and 16 as well as the kept 10 and 18. These modes
        // reuse the cached hour-rows background, copied only if it holds a graphic, and re-lay the
        // home page.
        if (mode >= 10 && mode <= 18) {
            plat::TImage* cached = Daybox_HourRowsBackground();
            plat::TImage* picture = daybox->Images[1].Get();
            if (cached != nullptr && picture != nullptr && cached->Picture().Graphic() != nullptr)
                picture->Picture().Assign(cached->Picture());
            Pages().ResizeHomepageComponents();
        }
        daybox->QuarterRowHeight = DayboxMetrics().RowHeight;
        if (pHpDesk != nullptr && daybox->Panel.Get() != nullptr) {
            plat::TPanel* panel = daybox->Panel.Get();
            panel->BeginUpdate();
            // The day box is resized to the home desk's full height at its panel's current
            // position, inside BeginUpdate and EndUpdate.
            View.ResizeDaybox(daybox, panel->Left(), panel->Top(), panel->Width(), pHpDesk->Height(), true, true,
                              false);
            panel->EndUpdate();
        }
    });
}

void TfrmMainDLMR1::ResizeDayboxes()
{
    Guarded("[TfrmMainDLMR1::ResizeDayboxes]", [&] {
        // Only the page in `controlActive` is re-laid. Any other value does nothing.
        switch (controlActive) {
        case kHomepage:
            Pages().ResizeHomepageComponents();
            // Both home day boxes are resized after the home page components, each to the desk's
            // height. A box is skipped if it, its panel or the desk is missing.
            for (const char* name : {"scrollHpCalendarDaybox", "scrollHpNextDayDaybox"}) {
                TNViewItem* daybox = View.GetComponent(name);
                plat::TPanel* panel = daybox != nullptr ? daybox->Panel.Get() : nullptr;
                if (panel == nullptr || pHpDesk == nullptr)
                    continue;
                panel->BeginUpdate();
                View.ResizeDaybox(daybox, panel->Left(), panel->Top(), panel->Width(), pHpDesk->Height(), true, true,
                                  false);
                panel->EndUpdate();
            }
            break;
        case kCalendar:
            Pages().ResizeCalendarComponents();
            break;
        case kTasks:
            Pages().ResizeTasksComponents(1);
            break;
        case kNotes:
            Pages().ResizeNotesComponents();
            break;
        case kPages:
            Pages().ResizePagesComponents();
            break;
        case kSearch:
            Pages().ResizeSearchComponents();
            break;
        default:
            break;
        }
    });
}

// Builds the two calendar menus. Each group's items are radio items in group 1 of their own
// parent, so checking one item unchecks its siblings.
void TfrmMainDLMR1::CreateCalendarMenus()
{
    // The home page hangs this submenu into its calendar menu.
    pmnuHPDayboxMode = new plat::TMenuItem(this);
    pmnuHPDayboxMode->SetName("pmnuHPDayboxMode");
    pmnuHPDayboxMode->SetCaption("Zobrazení kalendáře");
    for (const DayboxModeItem& item : kDayboxModes) {
        // The mode is captured by value, so each item later applies and saves its own mode.
        const int32_t mode = item.mode;
        plat::TMenuItem* menu = AddMenuItem(this, pmnuHPDayboxMode, item.name, item.caption,
                                            [this, mode] { SetUpDayboxModeValues(mode, true); });
        menu->SetRadioItem(true);
        menu->SetGroupIndex(1);
    }

    popupCalendarFilterMenu = new plat::TPopupMenu(this);
    popupCalendarFilterMenu->SetName("popupCalendarFilterMenu");
    struct FilterItem {
        const char* name;
        const char* caption;
        void (TfrmMainDLMR1::*click)();
    };
    static constexpr FilterItem kFilterItems[] = {
        {"pmnuCalendarFilter_NoShow", "Nezobrazovat filtr kalendáře/stránky",
         &TfrmMainDLMR1::pmnuCalendarFilter_NoShowClick},
        {"pmnuCalendarFilter_ShowAsLeftColumn", "Zobrazit vlevo",
         &TfrmMainDLMR1::pmnuCalendarFilter_ShowAsLeftColumnClick},
        {"pmnuCalendarFilter_ShowAsRightColumn", "Zobrazit vpravo",
         &TfrmMainDLMR1::pmnuCalendarFilter_ShowAsRightColumnClick},
    };
    for (const FilterItem& item : kFilterItems) {
        // The member-function pointer is captured, and each click calls it on this form.
        const auto click = item.click;
        plat::TMenuItem* menu = AddMenuItem(this, popupCalendarFilterMenu->Items(), item.name, item.caption,
                                            [this, click] { (this->*click)(); });
        menu->SetRadioItem(true);
        menu->SetGroupIndex(1);
    }
}
