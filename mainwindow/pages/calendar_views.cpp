// The calendar's four views: one day, work week, week and month, each a
// scroll box with title bars and one day box, built lazily, laid out by the
// page and refilled by the shown-data update.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/string.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/calendar_dates.h"
#include "mainwindow/pages/home_page.h"
#include "model/pim.h"
#include "platform/gui/image.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "view/daybox_fill.h"
#include "view/daybox_metrics.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Builds, lays out and titles the calendar's four views, numbered 1 to 4 as day, work week, week
// and month, each found by the names in kViews. CreateCalendarView builds a view once: a hidden
// scroll box, its title bars, a left column button for the hour views, one daybox and a
// content-resize hook, then its starting range. ResizeCalendarView sizes the scroll box to
// calendarContent_, lays the title buttons out in equal columns, and records the desk size so that
// an unchanged hidden view is skipped next time. UpdateCalendarView refills a shown daybox and
// rewrites the titles from its Times range.
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr plat::TColor kGrey = 0x808080;
constexpr plat::TColor kGreen = 0x77CA90;
constexpr int32_t kTitleHeight = 32;
constexpr int32_t kDayNameHeight = 28;
// Bars whose children the page lays out itself.
constexpr int32_t kDayTitleBarCode = 555;

// One view's component names, the daybox_mode given to its daybox, and the number of day columns
// in its title bars.
struct CalendarViewNames {
    const char* scrollbox;
    const char* daybox;
    int32_t dayboxMode;
    int32_t days;
};

// Indexed by view - 1: 1 day, 2 work week, 3 week, 4 month. The month's 7 counts weekday columns.
constexpr CalendarViewNames kViews[] = {
    {"scrollCalendar_Day", "scrollCalendar_DayDaybox", 14, 1},
    {"scrollCalendar_WorkWeek", "scrollCalendar_WorkWeekDaybox", 24, 5},
    {"scrollCalendar_Week", "scrollCalendar_WeekDaybox", 34, 7},
    {"scrollCalendar_Month", "scrollCalendar_MonthDaybox", 44, 7},
};

// Null for any view outside 1 to 4, which every caller checks.
const CalendarViewNames* NamesOf(int32_t view)
{
    return view >= 1 && view <= 4 ? &kViews[view - 1] : nullptr;
}

// Appends the index, e.g. DayTitle with 3 gives DayTitle3.
std::string Indexed(const std::string& base, int32_t index)
{
    return base + std::to_string(index);
}

// Packs the desk size into one number, e.g. 1280 x 720 gives 128000720; the result is unique while
// the height stays below 100000. Returns -1 without a desk.
int64_t DeskKey(const plat::TPanel* desk)
{
    return desk != nullptr ? static_cast<int64_t>(desk->Width()) * 100000 + desk->Height() : -1;
}

// A title bar inside the given panel of the scroll box, marked with kDayTitleBarCode.
TNViewItem* AddBar(TfrmMainDLMR1& form, TNViewItem* scrollbox, plat::TWinControl* parent, const std::string& name)
{
    TNViewItem* bar =
        View.CreateComponent(cmpToolbar, name.c_str(), &form, parent, 0, "", 1, -1, nullptr, scrollbox, 3);
    if (bar != nullptr)
        bar->LayoutCode = kDayTitleBarCode;
    return bar;
}

// Adds a button to bar, or returns null when the bar or the button could not be made. The update
// functions look these buttons up as bar name, underscore, button name, e.g.
// scrollCalendar_WeekToolbar_DayTitle0.
TNViewItem* AddBarButton(TNViewItem* bar, const std::string& name, const char* caption)
{
    if (bar == nullptr)
        return nullptr;
    TNViewItem* prepared = View.priToolbar(bar, cmpButton, name.c_str(), 0);
    if (prepared == nullptr)
        return nullptr;
    prepared->ButtonTitle = TNString(caption);
    return View.AddToolbarComponent(prepared);
}

} // namespace

// Copies the cached hour-rows picture into the daybox's Images[1]. Nothing changes when either
// image is missing or the cache has no graphic yet.
void SetHourBackground(TNViewItem& daybox)
{
    plat::TImage* cached = Daybox_HourRowsBackground();
    plat::TImage* picture = daybox.Images[1].Get();
    if (cached != nullptr && picture != nullptr && cached->Picture().Graphic() != nullptr)
        picture->Picture().Assign(cached->Picture());
}

// The hour views (the calendar's and the home page's): as high as the hour rows, at least the frame.
void HourContentHeight(TNViewItem* scrollbox, int32_t*, int32_t* height)
{
    // The width is ignored; the height only ever grows to the picture's height and never shrinks.
    TNViewItem* daybox = scrollbox != nullptr ? scrollbox->DayboxItem : nullptr;
    plat::TImage* picture = daybox != nullptr ? daybox->Images[1].Get() : nullptr;
    if (picture == nullptr || height == nullptr)
        return;
    const int32_t group = daybox->DayboxModeGroup(-1);
    // Only mode groups 1 to 3 count here; any other group is logged and the height is left alone.
    if (group != 1 && group != 2 && group != 3) {
        LogTextInt("[ResizeWorkWeekCalendar][ERROR][DEFAULT] item->DayboxItem->DayboxModeGroup() = ", group);
        return;
    }
    *height = std::max(*height, picture->Height());
}

// Null when the view number is out of range or the view is not built.
TNViewItem* TfrmMainDLMR1::CalendarViewScrollbox(int32_t view)
{
    const CalendarViewNames* shape = NamesOf(view);
    return shape != nullptr ? View.GetComponent(shape->scrollbox) : nullptr;
}

// Also null while the scroll box is missing, even if a daybox of that name exists.
TNViewItem* TfrmMainDLMR1::CalendarViewDaybox(int32_t view)
{
    const CalendarViewNames* shape = NamesOf(view);
    return shape != nullptr && CalendarViewScrollbox(view) != nullptr ? View.GetComponent(shape->daybox) : nullptr;
}

// Builds a view once and resizes it on every call. The scroll box starts hidden, and
// ShowCalendarView shows it later. A failed scroll box or daybox creation leaves whatever was
// built so far.
void TfrmMainDLMR1::CreateCalendarView(int32_t view)
{
    Guarded("[TfrmMainDLMR1::CreateCalendarView]", [&] {
        const CalendarViewNames* shape = NamesOf(view);
        // Makes sure the page frame exists first. On the first build this shows the current view,
        // which can build the very view asked for; the check below then finds it, and only the
        // resize runs.
        CreateCalendarComponents();
        if (shape == nullptr || pCalendarDesk == nullptr)
            return;
        if (CalendarViewScrollbox(view) == nullptr) {
            TNViewItem* scrollbox = View.CreateComponent(cmpScrollbox, shape->scrollbox, this, pCalendarDesk, 0, "", 1,
                                                         -1, nullptr, nullptr, 3);
            if (scrollbox == nullptr)
                return;
            scrollbox->Panel.Get()->SetVisible(false);
            View.SetShownFlag(scrollbox, false);
            const std::string base = shape->scrollbox;
            TNViewItem* titles = AddBar(*this, scrollbox, scrollbox->TopBarPanel.Get(), base + "Toolbar");
            scrollbox->TopBarItem = titles;
            scrollbox->TopBarShown = 1;
            scrollbox->TopBarHeight = kTitleHeight;
            // The month view gets one bar of seven weekday titles and no left column. The hour
            // views get two title bars, a third bar and a left column.
            if (view == View_ByMonth) {
                for (int32_t day = 0; day < 7; ++day)
                    AddBarButton(titles, Indexed("DayTitle", day), "");
            } else {
                TNViewItem* names = AddBar(*this, scrollbox, scrollbox->SecondBarPanel.Get(), base + "Toolbar2");
                scrollbox->SecondBarItem = names;
                scrollbox->SecondBarShown = 1;
                scrollbox->SecondBarHeight = kDayNameHeight;
                // The day view has one full-width title and one day-name button; the week views
                // have one pair per day.
                if (view == View_ByDay) {
                    AddBarButton(titles, "ShownDate", "Dnes");
                    AddBarButton(names, "DayName", "");
                } else {
                    for (int32_t day = 0; day < shape->days; ++day) {
                        AddBarButton(titles, Indexed("DayTitle", day), "");
                        AddBarButton(names, Indexed("DayName", day), "");
                    }
                }
                TNViewItem* allDay = AddBar(*this, scrollbox, scrollbox->ThirdBarPanel.Get(), base + "Toolbar3");
                if (allDay != nullptr)
                    allDay->LayoutCode = 0;
                scrollbox->ThirdBarItem = allDay;
                TNViewItem* dayNum =
                    View.CreateComponent(cmpButton, (base + "DayNum").c_str(), this, scrollbox->LeftColumnPanel.Get(),
                                         0, "", 1, -1, nullptr, scrollbox, 3);
                scrollbox->LeftColumnButtonItem = dayNum;
                scrollbox->LeftColumnShown = 1;
                // The left column matches the time column in width and spans both title bars in
                // height: 32 + 28 = 60 pixels.
                scrollbox->LeftColumnWidth = DayboxMetrics().TimeColumnWidth;
                scrollbox->LeftColumnHeight = kTitleHeight + kDayNameHeight;
            }
            TNViewInner* inner = View.GetActiveInner(scrollbox);
            // The daybox lives in the scroll box's active content panel; with no inner panel it is
            // created with no parent control.
            TNViewItem* daybox = View.CreateComponent(cmpDaybox, shape->daybox, this,
                                                      inner != nullptr ? inner->ContentPanel.Get() : nullptr, 0, "", 1,
                                                      -1, nullptr, scrollbox, 3);
            if (daybox == nullptr)
                return;
            scrollbox->DayboxItem = daybox;
            daybox->daybox_mode = shape->dayboxMode;
            if (view == View_ByMonth) {
                // The month hook redraws the month background for the new content size through the
                // global frmMainDLMR1. The hour views instead only keep the content at least as
                // high as their hour rows.
                scrollbox->OnContentResize = [](TNViewItem* item, int32_t* width, int32_t* height) {
                    if (frmMainDLMR1 != nullptr && item != nullptr && width != nullptr && height != nullptr)
                        frmMainDLMR1->CreateDynamicImage_CalendarMonth("bgCalendarOneMonth", *width, item->DayboxItem,
                                                                       *height);
                };
            } else {
                SetHourBackground(*daybox);
                scrollbox->OnContentResize = HourContentHeight;
            }
            // Only a view built now starts at today: one built earlier
            // shows what the user opened since.
            SetCalendarViewRange(view);
        }
        ResizeCalendarView(view, false);
    });
}

// Sets a newly built view's start. The month view gets the month holding today, the day view gets
// the day in calendarShownDay, and the others get the week or work week holding today.
void TfrmMainDLMR1::SetCalendarViewRange(int32_t view)
{
    TNViewItem* daybox = CalendarViewDaybox(view);
    if (daybox == nullptr)
        return;
    if (view == View_ByMonth) {
        SetMonthViewDayboxDate(daybox, nullptr);
        return;
    }
    if (view == View_ByDay) {
        daybox->Times[0].Copy(&calendarShownDay);
        daybox->Times[1].Copy(&calendarShownDay);
        return;
    }
    TNTime now;
    now.SetNow();
    const TNDateRange week = CalendarWeekOf(now, view == View_ByWorkWeek);
    // Only the week view logs its range.
    if (view == View_ByWeek) {
        LogWrite("[CreateCalendarComponents_WeekView] ThisWeekMonday = ", week.From.ToAnsiString().c_str(), false);
        LogWrite("[CreateCalendarComponents_WeekView] ThisWeekSunday = ", week.To.ToAnsiString().c_str(), false);
    }
    daybox->Times[0].Copy(&week.From);
    daybox->Times[1].Copy(&week.To);
}

// Dropping the desk key first makes a rebuilt view lay itself out again. Without forget, the
// daybox is deleted before its scroll box.
void TfrmMainDLMR1::DestroyCalendarView(int32_t view, bool forget)
{
    Guarded("[TfrmMainDLMR1::DestroyCalendarView]", [&] {
        const CalendarViewNames* shape = NamesOf(view);
        if (shape == nullptr)
            return;
        calendarViewDeskKey_[view - 1] = -1;
        // Forgetting: the log-out deleted the components already.
        if (forget)
            return;
        View.DeleteComponent(shape->daybox, false);
        View.DeleteComponent(shape->scrollbox, false);
    });
}

// Skips when not forced, the desk size equals the one recorded at this view's last layout, and the
// view is not shown. So a shown view is always laid out again, and a hidden one only after a desk
// resize.
void TfrmMainDLMR1::ResizeCalendarView(int32_t view, bool force)
{
    Guarded("[TfrmMainDLMR1::ResizeCalendarView]", [&] {
        TNViewItem* scrollbox = CalendarViewScrollbox(view);
        TNViewItem* daybox = CalendarViewDaybox(view);
        if (scrollbox == nullptr || daybox == nullptr)
            return;
        const int64_t key = DeskKey(pCalendarDesk);
        if (!force && key == calendarViewDeskKey_[view - 1] && !View.IsShown(scrollbox))
            return;
        const CalendarContent& c = calendarContent_;
        // Sized once to place the bars and the content panel, before the daybox takes the content
        // width.
        View.ResizeScrollbox(scrollbox, c.Left, c.Top, c.Width, c.Height, true, 1, 0, "ResizeCalendarView");
        LayOutCalendarViewTitles(view);
        TNViewInner* inner = View.GetActiveInner(scrollbox);
        plat::TWinControl* content = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
        if (content != nullptr) {
            // The month daybox also takes the content height; the hour views pass -1 instead of a
            // height.
            const int32_t height = view == View_ByMonth ? content->Height() : -1;
            View.ResizeDaybox(daybox, 0, 0, content->Width(), height, true, true, false);
        }
        // Repeated after the daybox has its new size, so the scroll box is sized against the
        // resized content.
        View.ResizeScrollbox(scrollbox, c.Left, c.Top, c.Width, c.Height, true, 1, 0, "ResizeCalendarView");
        UpdateCalendarViewTitles(view);
        // Recorded last, so a layout that threw does not count as done.
        calendarViewDeskKey_[view - 1] = key;
    });
}

// Splits the width to the right of the time column (the whole width for the month) into equal day
// columns, and the last button takes the remainder. For a width of 1003 and 7 days, each column is
// 143 wide, the sixth starts at 715, and the seventh starts at 858 with a width of 145.
void TfrmMainDLMR1::LayOutCalendarViewTitles(int32_t view)
{
    const CalendarViewNames* shape = NamesOf(view);
    TNViewItem* scrollbox = CalendarViewScrollbox(view);
    if (shape == nullptr || scrollbox == nullptr)
        return;
    const int32_t left = view == View_ByMonth ? 0 : DayboxMetrics().TimeColumnWidth;
    const int32_t width = std::max(0, calendarContent_.Width - left);
    const int32_t days = view == View_ByDay ? 1 : shape->days;
    const int32_t dayWidth = days > 0 ? width / days : width;
    // The month view has no second bar, so only its top bar is laid out.
    for (TNViewItem* bar : {scrollbox->TopBarItem, scrollbox->SecondBarItem}) {
        if (bar == nullptr)
            continue;
        View.ResizeToolbar(bar, 0, 0, width, bar == scrollbox->TopBarItem ? kTitleHeight : kDayNameHeight, true);
        for (int32_t i = 0; i < bar->ChildrenCount; ++i)
            View.ResizeButton(bar->Children[i], i * dayWidth, 0, i + 1 == days ? width - i * dayWidth : dayWidth,
                              bar == scrollbox->TopBarItem ? kTitleHeight : kDayNameHeight, true);
    }
}

// Refills the daybox of a shown view, or of any built view when forced; forcing also marks the
// view shown and makes its panel visible.
void TfrmMainDLMR1::UpdateCalendarView(int32_t view, bool force)
{
    Guarded("[TfrmMainDLMR1::UpdateCalendarView]", [&] {
        TNViewItem* scrollbox = CalendarViewScrollbox(view);
        TNViewItem* daybox = CalendarViewDaybox(view);
        if (scrollbox == nullptr || daybox == nullptr || (!View.IsShown(scrollbox) && !force))
            return;
        if (view == View_ByMonth)
            LogText("[UpdateActuallyShownData_MonthView][BEGIN]");
        plat::TPanel* panel = scrollbox->Panel.Get();
        if (panel != nullptr)
            panel->BeginUpdate();
        View.UpdateDaybox(daybox, scrollbox, DayboxMetrics().RecordFontSize);
        if (panel != nullptr)
            panel->EndUpdate();
        UpdateCalendarViewTitles(view);
        if (force) {
            View.SetShownFlag(scrollbox, true);
            if (panel != nullptr)
                panel->SetVisible(true);
        }
        if (view == View_ByMonth)
            LogText("[UpdateActuallyShownData_MonthView][END]");
    });
}

// Rewrites one view's title texts from its current dates.
void TfrmMainDLMR1::UpdateCalendarViewTitles(int32_t view)
{
    TNViewItem* scrollbox = CalendarViewScrollbox(view);
    if (view == View_ByDay) {
        // The day view's big button and day name are found by the names CreateCalendarView gave
        // them: base plus DayNum, and base plus Toolbar2_DayName.
        UpdateBigButtonAndDate(calendarShownDay, View.GetComponent("scrollCalendar_DayDayNum"),
                               View.GetComponent("scrollCalendar_DayToolbar2_DayName"));
        if (TNViewItem* title = View.GetComponent("scrollCalendar_DayToolbar_ShownDate")) {
            TNTime today;
            today.SetNow();
            View.SetButtonTitle(title, DayViewTitle(today, calendarShownDay).c_str(), "", kWhite, kWhite, false, true);
        }
    } else if (view == View_ByMonth) {
        UpdateBigButtonAndDate_MonthView(scrollbox);
    } else {
        UpdateBigButtonAndDate_WorkWeekView_and_WeekView(scrollbox);
    }
}

// Writes the week views' titles. The toolbar's ShownDate gets the range title, the DayNum button
// gets the week number of the first day with TÝDEN below (e.g. week 12 gives 12.), and each day
// column gets its date title and weekday name.
void TfrmMainDLMR1::UpdateBigButtonAndDate_WorkWeekView_and_WeekView(TNViewItem* scrollbox)
{
    if (scrollbox == nullptr || scrollbox->DayboxItem == nullptr) {
        LogText("[UpdateBigButtonAndDate_WorkWeekView_and_WeekView][ERROR] calendar_scrollbox_component == NULL || "
                "calendar_scrollbox_component->DayboxItem == NULL");
        return;
    }
    const TNTime& from = scrollbox->DayboxItem->Times[0];
    const TNTime& to = scrollbox->DayboxItem->Times[1];
    if (TNViewItem* shownDate = View.GetComponent("toolbarCalendar_ShownDate"))
        View.SetButtonTitle(shownDate, WeekRangeTitle(from, to).c_str(), "", kWhite, kWhite, false, true);
    const std::string base = scrollbox->Name.Text;
    if (TNViewItem* dayNum = View.GetComponent((base + "DayNum").c_str()))
        View.SetButtonTitle(dayNum, (std::to_string(from.GetWeekOfYear()) + ".").c_str(), "TÝDEN", kWhite, kGrey, false,
                            true);
    TNTime today;
    today.SetNow();
    TNTime day;
    day.Copy(&from);
    // Five columns for a daybox in mode 2 and seven otherwise, walking one day at a time from
    // Times[0].
    const int32_t days = scrollbox->DayboxItem->IsDayboxMode(2) ? 5 : 7;
    for (int32_t i = 0; i < days; ++i) {
        if (TNViewItem* title = View.GetComponent(Indexed(base + "Toolbar_DayTitle", i).c_str()))
            View.SetButtonTitle(title, WeekDayTitle(day, today).c_str(), "", kWhite, kGreen, false, true);
        // The weekday alone: the title above has the date, and a full date
        // runs into the next column.
        if (TNViewItem* name = View.GetComponent(Indexed(base + "Toolbar2_DayName", i).c_str()))
            View.SetButtonTitle(name, day.NewDayName(-1)->Text, "", kWhite, kWhite, false, true);
        day.NextDay();
    }
}

// Writes the month view's titles. The toolbar's ShownDate gets the title of Times[3], the shown
// month, and the seven columns get fixed weekday names 1 to 7.
void TfrmMainDLMR1::UpdateBigButtonAndDate_MonthView(TNViewItem* scrollbox)
{
    if (scrollbox == nullptr || scrollbox->DayboxItem == nullptr) {
        LogText("[UpdateBigButtonAndDate_MonthView][ERROR] calendar_scrollbox_component == NULL || "
                "calendar_scrollbox_component->DayboxItem == NULL");
        return;
    }
    if (TNViewItem* shownDate = View.GetComponent("toolbarCalendar_ShownDate"))
        View.SetButtonTitle(shownDate, MonthTitle(scrollbox->DayboxItem->Times[3]).c_str(), "", kWhite, kWhite, false,
                            true);
    const std::string base = scrollbox->Name.Text;
    for (int32_t i = 0; i < 7; ++i) {
        if (TNViewItem* title = View.GetComponent(Indexed(base + "Toolbar_DayTitle", i).c_str()))
            View.SetButtonTitle(title, TNTime::DayName(i + 1), "", kWhite, kWhite, false, true);
    }
}
