// The calendar page's frame: its toolbar, the switch between the views, the
// date steps of "Dnes", previous and next, the relative-day caption and the
// refresh of every day box.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/calendar_dates.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <cstdio>
#include <string>

namespace {

// Builds and drives the calendar page's frame: a toolbar made from one table of buttons, the
// switch between the four views, the date steps, and the refresh of every day box.
// CreateCalendarComponents is the entry point. It runs only while the toolbar is missing, builds
// it, marks the current view-by button, lays out the page and shows the current view. The buttons'
// handlers go either to StepCalendar, which moves the shown daybox's Times range and then calls
// UpdateActuallyShownData, or to ShowCalendarView, which builds the wanted view lazily and hides
// the one it leaves. The mode in calendarViewBy is the state they all read.
constexpr const char* kToolbar = "toolbarCalendar";
// Used as each button's height, and as the toolbar height when the toolbar has no panel to
// measure.
constexpr int32_t kToolbarHeight = 32;
constexpr plat::TColor kWhite = 0xFFFFFF;

// One toolbar button: its name, which also picks its handler in CreateCalendarToolbar, its
// caption, an optional icon and a fixed width.
struct ToolbarButton {
    const char* name;
    const char* caption;
    const char* icon;
    int32_t width;
    // The view-by mode of the button; 0 for the others.
    int32_t mode;
};

// The order here is the order in which buttons are added to the toolbar. A width of 0
// (FillTheRest) gives the button LayoutCode -999 in place of a fixed width. The filter button
// carries mode 1, but its name is checked before the mode, so it never gets the view-by handler.
constexpr ToolbarButton kToolbarButtons[] = {
    {"Home", "Dnes", "imgToday", 80, 0},
    {"Previous", "", "imgArrowPrevious", 32, 0},
    {"Next", "", "imgArrowNext", 32, 0},
    {"ShownDate", "", nullptr, 200, 0},
    {"View_ByDay", "Denní", nullptr, 80, View_ByDay},
    {"View_ByWorkWeek", "Pracovní týden", nullptr, 120, View_ByWorkWeek},
    {"View_ByWeek", "Týdenní", nullptr, 80, View_ByWeek},
    {"View_ByMonth", "Měsíční", nullptr, 80, View_ByMonth},
    {"calendarShowFilterMenuButton", "Filtr", nullptr, 70, 1},
    {"FillTheRest", "", nullptr, 0, 0},
};

// Names toolbar children the way they are looked up later, e.g. ShownDate gives
// toolbarCalendar_ShownDate.
std::string ToolbarItemName(const char* item)
{
    return std::string(kToolbar) + "_" + item;
}

// The current time as a timestamp, passed as the now argument to each date-step helper.
int64_t NowTimestamp()
{
    TNTime now;
    now.SetNow();
    return now.Timestamp;
}

} // namespace

// Builds the toolbar on pCalendarDesk, one button per kToolbarButtons entry. A step that yields
// null skips only that button, and the rest are still built. Handlers are hung on the button's
// title label, so a button without a label gets no handler.
void TfrmMainDLMR1::CreateCalendarToolbar()
{
    TNViewItem* toolbar =
        View.CreateComponent(cmpToolbar, kToolbar, this, pCalendarDesk, 0, "", 1, -1, nullptr, nullptr, 3);
    if (toolbar == nullptr)
        return;
    for (const ToolbarButton& shape : kToolbarButtons) {
        TNViewItem* prepared = View.priToolbar(toolbar, cmpButton, shape.name, 0);
        if (prepared == nullptr)
            continue;
        prepared->ButtonTitle = TNString(shape.caption);
        if (shape.icon != nullptr) {
            prepared->IconName = TNString(shape.icon);
            // Beside the caption: above it, both do not fit the bar's height.
            prepared->IconPosition = 3;
        }
        TNViewItem* button = View.AddToolbarComponent(prepared);
        if (button == nullptr)
            continue;
        // Value holds the view-by mode; calendarViewByMouseDown reads it back from the item the
        // sender maps to and ignores 0.
        button->Value = shape.mode;
        if (shape.width == 0)
            button->LayoutCode = -999;
        View.ResizeButton(button, 0, 0, shape.width, kToolbarHeight, true);
        plat::TLabel* control = button->TitleLabel.Get();
        if (control == nullptr)
            continue;
        // Dispatch is by name. ShownDate and FillTheRest match no name and have mode 0, so they
        // get no handler.
        const std::string name = shape.name;
        if (name == "Home")
            control->OnClick = [this](plat::TComponent*) { calendarTodayClick(); };
        else if (name == "Previous")
            control->OnClick = [this](plat::TComponent*) { calendarPreviousClick(); };
        else if (name == "Next")
            control->OnClick = [this](plat::TComponent*) { calendarNextClick(); };
        else if (name == "calendarShowFilterMenuButton")
            control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState, int x,
                                          int y) { showCalendarFilterMenuButtonMouseDown(sender, button, x, y); };
        else if (shape.mode > 0)
            control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState, int,
                                          int) { calendarViewByMouseDown(sender, button); };
    }
}

// Entry point of the page. It can be called again and again, since it does nothing while the
// toolbar exists or either desk is missing.
void TfrmMainDLMR1::CreateCalendarComponents()
{
    Guarded("[TfrmMainDLMR1::CreateCalendarComponents]", [&] {
        // Built whenever the toolbar is missing: the log-out deletes it.
        if (pCalendarDesk == nullptr || gDesk == nullptr || View.GetComponent(kToolbar) != nullptr)
            return;
        pCalendarDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        // From here on the toolbar exists, so the CreateCalendarComponents call that
        // CreateCalendarView makes, reached through ShowCalendarView below, returns at once
        // instead of recursing.
        CreateCalendarToolbar();
        // Highlights the button of the mode in calendarViewBy, since the new toolbar has none
        // highlighted.
        calendarChangeActivationOfViewByButton(calendarViewBy, true);
        ResizeCalendarComponents();
        // An old mode of -1 gives no old scroll box, so nothing is hidden and the same-mode early
        // return cannot fire.
        ShowCalendarView(-1, calendarViewBy);
    });
}

// Lays out the whole page from gDesk's size: the toolbar, the optional filter column, then the
// content rectangle every view uses. Each step tolerates parts not yet built, so it can run before
// any view exists.
void TfrmMainDLMR1::ResizeCalendarComponents()
{
    Guarded("[TfrmMainDLMR1::ResizeCalendarComponents]", [&] {
        if (pCalendarDesk == nullptr || gDesk == nullptr)
            return;
        pCalendarDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        int32_t toolbarHeight = 0;
        if (TNViewItem* toolbar = View.GetComponent(kToolbar)) {
            View.ResizeToolbar(toolbar, 0, 0, pCalendarDesk->Width(), kToolbarHeight, false);
            // The toolbar's real height when it has a panel; it stays 0 when there is no toolbar.
            toolbarHeight = toolbar->Panel.Get() != nullptr ? toolbar->Panel.Get()->Height() : kToolbarHeight;
        }
        const int32_t showFilter = Setup.GetInt("calendarShowFilter");
        // A Setup.Find result below 0 means the key was never stored, so the built-in
        // kCalendarFilterWidth applies.
        const int32_t filterWidth =
            Setup.Find("calendarFilterWidth") >= 0 ? Setup.GetInt("calendarFilterWidth") : kCalendarFilterWidth;
        const TNCalendarLayout layout =
            CalendarPageLayout(gDesk->Width(), gDesk->Height(), toolbarHeight, showFilter, filterWidth);
        plat::TPanel* column = calendarFilterColumn_.Get();
        // The column is touched only once the filter component exists; before that, the layout
        // result for it is dropped.
        if (column != nullptr && View.GetComponent(kCalendarFilterName) != nullptr) {
            column->SetVisible(layout.FilterShown);
            if (layout.FilterBoundsSet)
                column->SetBounds(layout.Filter.Left, layout.Filter.Top, layout.Filter.Width, layout.Filter.Height);
        }
        // Kept for ResizeCalendarView and LayOutCalendarViewTitles, which read it later instead of
        // recomputing the layout.
        calendarContent_ = {layout.Content.Left, layout.Content.Top, layout.Content.Width, layout.Content.Height};
        // Views 1 to 4 follow the scroll box table; views not yet built give null and are skipped.
        for (int32_t view = 1; view <= 4; ++view) {
            if (TNViewItem* scrollbox = CalendarViewScrollbox(view))
                View.ResizeScrollbox(scrollbox, layout.Content.Left, layout.Content.Top, layout.Content.Width,
                                     layout.Content.Height, false, 1, 0, "ResizeCalendarComponents");
        }
        ResizeCalendarComponents_Filter(false);
        // Not forced, so a view is laid out again only when it is shown or the desk size changed
        // since its last layout.
        for (int32_t view = 1; view <= 4; ++view)
            ResizeCalendarView(view, false);
        // The shown view's cards were placed for its old size (a resized
        // window, a filter column shown or closed); an unchanged size refills
        // nothing.
        for (int32_t view = 1; view <= 4; ++view)
            UpdateCalendarView(view, false);
    });
}

// Switches from oldMode to newMode. It clears the old view's shown flag, shows or builds the
// filter column per the setting, builds the new view if needed, shows and force-resizes it, stores
// the mode and refills the data. Showing the same mode again does nothing once its view exists.
void TfrmMainDLMR1::ShowCalendarView(int32_t oldMode, int32_t newMode)
{
    Guarded("[TfrmMainDLMR1::ShowCalendarView]", [&] {
        LogText("[ShowCalendarView][BEGIN]");
        const int32_t oldView = CalendarViewOfMode(oldMode);
        const int32_t newView = CalendarViewOfMode(newMode);
        // Only a positive old mode names a view to leave; the -1 from the first build skips all
        // hiding.
        TNViewItem* old = oldMode > 0 ? CalendarViewScrollbox(oldView) : nullptr;
        if (old != nullptr && oldMode == newMode)
            return;
        if (old != nullptr)
            View.SetShownFlag(old, false);
        // Any setting of 1 or more counts as shown, and the column follows the setting on every
        // switch.
        const bool filterShown = Setup.GetInt("calendarShowFilter") >= 1;
        if (plat::TPanel* column = calendarFilterColumn_.Get())
            column->SetVisible(filterShown);
        if (filterShown) {
            const bool columnBuilt = View.GetComponent(kCalendarFilterName) != nullptr;
            CreateCalendarComponents_Filter();
            // A column built only now missed the page layout of the first
            // build and would stay at 0 x 0.
            if (!columnBuilt && View.GetComponent(kCalendarFilterName) != nullptr)
                ResizeCalendarComponents();
        }
        // Views are built on first use; CreateCalendarView also resizes the view and sets its
        // starting range.
        if (CalendarViewScrollbox(newView) == nullptr)
            CreateCalendarView(newView);
        TNViewItem* shown = CalendarViewScrollbox(newView);
        if (shown != nullptr) {
            View.SetShownFlag(shown, true);
            if (shown->Panel.Get() != nullptr)
                shown->Panel.Get()->SetVisible(true);
            // Forced, so the view is laid out whatever desk size was recorded for it.
            ResizeCalendarView(newView, true);
        }
        // Stored before the update, so anything the update reads from calendarViewBy sees the new
        // mode.
        calendarViewBy = newMode;
        UpdateActuallyShownData("ShowCalendarView");
        // The view the old mode was shown as, also for the modes without a
        // view of their own, unless it is the new one.
        if (old != nullptr && oldView != newView) {
            // Hidden only after the new view is shown and filled, so the old panel stays up during
            // the switch.
            if (old->Panel.Get() != nullptr)
                old->Panel.Get()->SetVisible(false);
            View.SetShownFlag(old, false);
        }
    });
}

// Sets or clears the highlight of the button named toolbarCalendar_ plus CalendarViewByName(mode).
// Without a toolbar, or without a button of that name, nothing happens.
void TfrmMainDLMR1::calendarChangeActivationOfViewByButton(int32_t mode, bool active)
{
    Guarded("[TfrmMainDLMR1::calendarChangeActivationOfViewByButton]", [&] {
        if (View.GetComponent(kToolbar) == nullptr)
            return;
        if (TNViewItem* button = View.GetComponent(ToolbarItemName(CalendarViewByName(mode)).c_str()))
            button->SetActiveButtonColors(active);
    });
}

// Handles a press on a view-by button. btnESCClick runs for any mouse button, and only the left
// one goes on to switch the view. Clicking the active mode clears and then resets its own
// highlight, and ShowCalendarView returns early once that view exists.
void TfrmMainDLMR1::calendarViewByMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::calendarViewByMouseDown]", [&] {
        btnESCClick();
        if (button != plat::TMouseButton::mbLeft)
            return;
        TNViewItem* item = View.GetComponentByHandle(sender);
        if (item == nullptr || item->Value <= 0)
            return;
        const int32_t old = calendarViewBy;
        calendarChangeActivationOfViewByButton(old, false);
        calendarChangeActivationOfViewByButton(item->Value, true);
        calendarViewBy = item->Value;
        // Stored in Setup as a 32-bit int, alongside the member.
        Setup.SetValue("calendarViewBy", item->Value, TNSetupItem::kInt32);
        ShowCalendarView(old, item->Value);
    });
}

// Moves the shown view's dates one step (Today, Previous or Next per the TNCalendarStep value) and
// refills the data. With no daybox for the current view nothing moves, but the update still runs.
void TfrmMainDLMR1::StepCalendar(int32_t step, const char* caller)
{
    const auto how = static_cast<TNCalendarStep>(step);
    // The timerSetCalendarToToday timer is stopped by every step, Today included.
    timerSetCalendarToToday->SetEnabled(false);
    const int64_t now = NowTimestamp();
    const int32_t view = CalendarViewOfMode(calendarViewBy);
    TNViewItem* daybox = CalendarViewDaybox(view);
    if (daybox != nullptr) {
        if (view == View_ByDay) {
            // The day view steps calendarShownDay itself and mirrors it into Times[0] and
            // Times[1], a one-day range. ViewCache[0] of the first PIM is then marked stale.
            calendarShownDay = CalendarDayStep(calendarShownDay, how, now);
            daybox->Times[0].Copy(&calendarShownDay);
            daybox->Times[1].Copy(&calendarShownDay);
            if (PIM[0] != nullptr)
                PIM[0]->ViewCache[0].valid = false;
        } else if (view == View_ByMonth) {
            // Stepped from Times[3], the shown month, because Times[0] holds the first day of the
            // grid range.
            const TNTime month = CalendarMonthStep(daybox->Times[3], how, now);
            SetMonthViewDayboxDate(daybox, &month);
        } else {
            // Work week and week both step from the range's first day; the flag tells the helper
            // which kind of range to return.
            const TNDateRange range = CalendarWeekStep(daybox->Times[0], view == View_ByWorkWeek, how, now);
            daybox->Times[0].Copy(&range.From);
            daybox->Times[1].Copy(&range.To);
        }
    }
    UpdateActuallyShownData(caller);
}

// Each click handler only wraps StepCalendar in Guarded, with its own step and caller name.
void TfrmMainDLMR1::calendarTodayClick()
{
    Guarded("[TfrmMainDLMR1::calendarTodayClick]",
            [&] { StepCalendar(static_cast<int32_t>(TNCalendarStep::Today), "calendarTodayClick"); });
}

void TfrmMainDLMR1::calendarPreviousClick()
{
    Guarded("[TfrmMainDLMR1::calendarPreviousClick]",
            [&] { StepCalendar(static_cast<int32_t>(TNCalendarStep::Previous), "calendarPreviousClick"); });
}

void TfrmMainDLMR1::calendarNextClick()
{
    Guarded("[TfrmMainDLMR1::calendarNextClick]", [&] {
        LogText("[calendarNextClick][BEGIN]");
        LogText("[calendarNextClick] Calling UpdateActuallyShownData()");
        StepCalendar(static_cast<int32_t>(TNCalendarStep::Next), "calendarNextClick");
        LogText("[calendarNextClick][END]");
    });
}

// Points the month daybox at the month of date, or of now when date is null. Times[0] and Times[1]
// take the grid range, Times[3] takes the month, and MonthDayTable takes the grid's day numbers.
void TfrmMainDLMR1::SetMonthViewDayboxDate(TNViewItem* daybox, const TNTime* date)
{
    Guarded("[TfrmMainDLMR1::SetMonthViewDayboxDate]", [&] {
        if (daybox == nullptr) {
            LogText("[SetMonthViewDayboxDate][ERROR] daybox_item = NULL");
            return;
        }
        TNTime month;
        if (date != nullptr)
            month.Copy(date);
        else
            month.SetNow();
        const TNMonthGrid grid = MonthViewGrid(month);
        daybox->Times[0].Copy(&grid.Range.From);
        daybox->Times[1].Copy(&grid.Range.To);
        // Times[3] holds the shown month.
        daybox->Times[3].Copy(&grid.ShownMonth);
        // The 49-cell table is allocated once per daybox, zeroed by calloc, and reused on every
        // later call. If allocation fails, the times are already set but the table stays absent.
        if (daybox->MonthDayTable == nullptr)
            daybox->MonthDayTable = static_cast<int32_t*>(std::calloc(49, sizeof(int32_t)));
        if (daybox->MonthDayTable == nullptr)
            return;
        // Row-major 7 x 7: cell 15 is row 2, column 1.
        for (int32_t cell = 0; cell < 49; ++cell)
            daybox->MonthDayTable[cell] = grid.Days[cell / 7][cell % 7];
        // The rows the grid uses; the table always holds all seven.
        daybox->MonthRows = grid.Weeks;
    });
}

// Writes a day's number, with the caption of its relation to today, into bigButton, and its
// weekday name into dayNameButton, both in the caption's colour; either button may be null. Then
// the toolbar's ShownDate gets the month title of the day view's Times[0], whatever date was
// passed. This happens only when the toolbar, the day daybox and that button all exist.
void TfrmMainDLMR1::UpdateBigButtonAndDate(const TNTime& date, TNViewItem* bigButton, TNViewItem* dayNameButton)
{
    Guarded("[TfrmMainDLMR1::UpdateBigButtonAndDate]", [&] {
        TNTime today;
        today.SetNow();
        const TNRelativeDay relative = RelativeDayCaption(today, date);
        if (bigButton != nullptr)
            View.SetButtonTitle(bigButton, std::to_string(date.Den).c_str(), relative.Caption.c_str(), kWhite,
                                relative.Color, false, true);
        if (dayNameButton != nullptr)
            View.SetButtonTitle(dayNameButton, date.GetDayNameAnsi().c_str(), "", kWhite, relative.Color, false, true);
        TNViewItem* toolbar = View.GetComponent(kToolbar);
        TNViewItem* daybox = CalendarViewDaybox(View_ByDay);
        TNViewItem* shownDate = View.GetComponent(ToolbarItemName("ShownDate").c_str());
        if (toolbar == nullptr || daybox == nullptr || shownDate == nullptr)
            return;
        View.SetButtonTitle(shownDate, MonthTitle(daybox->Times[0]).c_str(), "", kWhite, kWhite, false, true);
    });
}

// Updates the red line of the home page's daybox and of each built calendar view, and returns the
// last one updated: the highest-numbered built view, else the home daybox, else null.
TNViewItem* TfrmMainDLMR1::UpdateAllRedlines()
{
    return Guarded("[TfrmMainDLMR1::UpdateAllRedlines]", static_cast<TNViewItem*>(nullptr), [&] {
        TNViewItem* last = nullptr;
        if (TNViewItem* home = View.GetComponent("scrollHpCalendarDaybox")) {
            View.UpdateRedline(home);
            last = home;
        }
        for (int32_t view = 1; view <= 4; ++view) {
            if (TNViewItem* daybox = CalendarViewDaybox(view)) {
                View.UpdateRedline(daybox);
                last = daybox;
            }
        }
        return last;
    });
}

// Forces every daybox to refill. SnapshotCount -1 is set on every cmpDaybox item in View, the home
// page's included, and ViewCache[1] is marked stale before the update. Nothing happens while
// View.RefreshInhibited is nonzero; a null caller is logged as RefreshAllDayboxes.
void TfrmMainDLMR1::RefreshAllDayboxes(const char* caller)
{
    Guarded("[TfrmMainDLMR1::RefreshAllDayboxes]", [&] {
        if (View.RefreshInhibited != 0)
            return;
        for (int32_t i = 0; i < View.ItemsCount; ++i) {
            TNViewItem* item = View.Items[i];
            if (item != nullptr && item->Type == cmpDaybox)
                item->SnapshotCount = -1;
        }
        if (PIM[0] != nullptr)
            PIM[0]->ViewCache[1].valid = false;
        UpdateActuallyShownData(caller != nullptr ? caller : "RefreshAllDayboxes");
    });
}

// Resets per-session page state. A key of -1 never equals the DeskKey of an existing desk, so the
// next ResizeCalendarView of each view is not skipped as unchanged. calendarFilterDeskKey_ is
// reset the same way.
void TfrmMainDLMR1::ClearCalendarPageState()
{
    for (int64_t& key : calendarViewDeskKey_)
        key = -1;
    calendarFilterDeskKey_ = -1;
    // The next account's calendar starts with every author shown, whatever
    // the last one left ticked.
    calendarFilterAllSelected = 1;
}

// Called with forget set, so each view only drops its desk key, as its components are already
// gone.
void TfrmMainDLMR1::DestroyCalendarComponents()
{
    Guarded("[TfrmMainDLMR1::DestroyCalendarComponents]", [&] {
        DestroyCalendarComponents_Filter();
        for (int32_t view = 1; view <= 4; ++view)
            DestroyCalendarView(view, true);
    });
}
