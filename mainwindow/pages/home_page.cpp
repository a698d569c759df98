// The home page's frame: the shown day's column, the next day's box, the
// layout of both columns, the day titles, the date buttons and the calendar
// menu. The task list and the pinned note are in home_page_lists.cpp.

#include "mainwindow/pages/home_page.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/calendar_dates.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "model/pim.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/daybox_metrics.h"
#include "view/image_table.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Builds and lays out the home page's day columns. There is a calendar column for the shown day
// and a next-day column for the day after it. Each column is a scroll box with head bars, a big
// day-number button in its left column and a day box. HomepageLayout places the calendar column on
// the left and stacks the next-day, tasks and note boxes on the right when the next-day column
// exists. CreateHomepageParts must run first so the menu button has its popup;
// CreateHomepageComponents then builds the columns and ends in ResizeHomepageComponents. The date
// buttons, the timer and the menu change calendarShownDay, clear the view cache and go through
// clickHomepage, while UpdateTodayList and UpdateHomepageDayboxes redraw titles and day boxes from
// that date.
constexpr const char* kCalendarBox = "scrollHpCalendar";
constexpr const char* kCalendarDayNum = "scrollHpCalendarDayNum";
constexpr const char* kCalendarToolbar = "scrollHpCalendarToolbar";
constexpr const char* kCalendarDaybox = "scrollHpCalendarDaybox";
constexpr const char* kNextDayBox = "scrollHpNextDay";
constexpr const char* kNextDayNum = "scrollHpNextDayDayNum";
constexpr const char* kNextDayDaybox = "scrollHpNextDayDaybox";
constexpr const char* kTasksBox = "scrollHpTasks";
constexpr const char* kNoteBox = "scrollHpNote";
// Height of the top head row and of each icon button. It is also the whole left-column height of a
// column without a second head.
constexpr int32_t kHeadHeight = 32;
// Only the calendar column has this second row, so its left column is 32 + 28 = 60 pixels high.
constexpr int32_t kSecondHeadHeight = 28;
// Each icon button is this wide. The shown-date button gets the head width minus kHeadIcons times
// this, so a 440-pixel head leaves 440 - 5*32 = 280.
constexpr int32_t kToolbarButtonWidth = 32;
// Menu, Add, Next, Home and Previous.
constexpr int32_t kHeadIcons = 5;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr plat::TColor kDayNameText = 0x646464;

// Passed to CalendarDayStep so a step such as Today can be resolved against the current moment.
int64_t NowTimestamp()
{
    TNTime now;
    now.SetNow();
    return now.Timestamp;
}

// Creates a toolbar inside parent, tied to the given scroll box. Callers place it in one of the
// scroll box's bar panels.
TNViewItem* AddBar(TfrmMainDLMR1& form, TNViewItem* scrollbox, plat::TWinControl* parent, const std::string& name)
{
    return View.CreateComponent(cmpToolbar, name.c_str(), &form, parent, 0, "", 1, -1, nullptr, scrollbox, 3);
}

// Returns nullptr when there is no bar or priToolbar gives nothing back. right is passed to
// priToolbar as 1 or 0. The caption is always set, the icon only when one is given.
TNViewItem* AddBarButton(TNViewItem* bar, const char* name, const char* caption, const char* icon, bool right)
{
    if (bar == nullptr)
        return nullptr;
    TNViewItem* prepared = View.priToolbar(bar, cmpButton, name, right ? 1 : 0);
    if (prepared == nullptr)
        return nullptr;
    prepared->ButtonTitle = TNString(caption);
    if (icon != nullptr)
        prepared->IconName = TNString(icon);
    TNViewItem* button = View.AddToolbarComponent(prepared);
    // An icon is square; a caption takes what the icons leave (the layout).
    if (button != nullptr && icon != nullptr)
        View.ResizeButton(button, 0, 0, kToolbarButtonWidth, kHeadHeight, true);
    return button;
}

// One column: a scroll box with its big day number, head bars and day box
// on the shown date (or the day after).
struct ColumnShape {
    // Component name of the scroll box. It is also the base of its bars' names, such as
    // scrollHpCalendar plus Toolbar.
    const char* scrollbox;
    const char* dayNum;
    const char* daybox;
    // True puts the day-name button on its own second row. False puts it in the top head next to
    // nothing else.
    bool secondHead;
};

// The calendar column, whose top head holds the date buttons, so its day name needs the second
// row.
constexpr ColumnShape kCalendarColumn = {kCalendarBox, kCalendarDayNum, kCalendarDaybox, true};
// The next-day column has no buttons of its own, so its day name sits in the top head.
constexpr ColumnShape kNextDayColumn = {kNextDayBox, kNextDayNum, kNextDayDaybox, false};

// The scroll box with its heads; its day box is made by MakeColumnDaybox.
TNViewItem* MakeColumn(TfrmMainDLMR1& form, const ColumnShape& shape, plat::TPanel* desk)
{
    // Nothing else is built when the scroll box cannot be made, and callers must handle the
    // nullptr.
    TNViewItem* scrollbox =
        View.CreateComponent(cmpScrollbox, shape.scrollbox, &form, desk, 0, "", 1, -1, nullptr, nullptr, 3);
    if (scrollbox == nullptr)
        return nullptr;
    // The bar names derive from this. The resize and title code look the date button up as
    // scrollHpCalendarToolbar followed by _ShownDate.
    const std::string base = shape.scrollbox;
    TNViewItem* head = AddBar(form, scrollbox, scrollbox->TopBarPanel.Get(), base + "Toolbar");
    scrollbox->TopBarItem = head;
    scrollbox->TopBarShown = 1;
    scrollbox->TopBarHeight = kHeadHeight;
    if (shape.secondHead) {
        TNViewItem* second = AddBar(form, scrollbox, scrollbox->SecondBarPanel.Get(), base + "Toolbar2");
        scrollbox->SecondBarItem = second;
        scrollbox->SecondBarShown = 1;
        scrollbox->SecondBarHeight = kSecondHeadHeight;
        // An empty, icon-less button whose text is set later by UpdateTodayList. Both its normal
        // colour and its label font are grey.
        if (TNViewItem* name = AddBarButton(second, "DayName", "", nullptr, false)) {
            name->NormalText = kDayNameText;
            if (plat::TLabel* text = name->Label(2))
                text->Font().SetColor(kDayNameText);
        }
    } else if (TNViewItem* name = AddBarButton(head, "DayName", "", nullptr, false)) {
        name->NormalText = kDayNameText;
        if (plat::TLabel* text = name->Label(2))
            text->Font().SetColor(kDayNameText);
    }
    // The third row stays empty; laid out at once, its height is the head's.
    TNViewItem* third = AddBar(form, scrollbox, scrollbox->ThirdBarPanel.Get(), base + "Toolbar3");
    if (third != nullptr) {
        View.ResizeToolbar(third, 0, 0, 0, 0, true);
        plat::TPanel* panel = third->Panel.Get();
        // With no panel the third row gets height 0, and with no bar at all the same happens
        // below.
        scrollbox->ThirdBarHeight = panel != nullptr ? panel->Height() : 0;
    } else {
        scrollbox->ThirdBarHeight = 0;
    }
    scrollbox->ThirdBarItem = third;
    // The big day number lives in the left column panel. Its text is white both normally and on
    // hover.
    TNViewItem* dayNum = View.CreateComponent(cmpButton, shape.dayNum, &form, scrollbox->LeftColumnPanel.Get(), 0, "",
                                              1, -1, nullptr, scrollbox, 3);
    if (dayNum != nullptr) {
        dayNum->NormalText = kWhite;
        dayNum->HoverText = kWhite;
    }
    scrollbox->LeftColumnButtonItem = dayNum;
    scrollbox->LeftColumnShown = 1;
    // The left column is as wide as the day box's time column. It is as high as the head rows
    // above the body.
    scrollbox->LeftColumnWidth = DayboxMetrics().TimeColumnWidth;
    scrollbox->LeftColumnHeight = kHeadHeight + (shape.secondHead ? kSecondHeadHeight : 0);
    return scrollbox;
}

// The day box goes into the active inner's content panel. With no inner it gets a null parent.
TNViewItem* MakeColumnDaybox(TfrmMainDLMR1& form, const ColumnShape& shape, TNViewItem* scrollbox, const TNTime& day)
{
    TNViewInner* inner = View.GetActiveInner(scrollbox);
    TNViewItem* daybox =
        View.CreateComponent(cmpDaybox, shape.daybox, &form, inner != nullptr ? inner->ContentPanel.Get() : nullptr, 0,
                             "", 1, -1, nullptr, scrollbox, 3);
    if (daybox == nullptr)
        return nullptr;
    // Later resizing and refilling find the day box through this field.
    scrollbox->DayboxItem = daybox;
    // The standard modes' rows set the height; the dynamic ones lay the
    // box out themselves.
    scrollbox->OnContentResize = [](TNViewItem* item, int32_t* width, int32_t* height) {
        // The mode is read at each call, not at creation. A box switched to a dynamic mode leaves
        // width and height untouched.
        if (item != nullptr && item->DayboxItem != nullptr && item->DayboxItem->DayboxModeGroup(-1) == 1)
            HourContentHeight(item, width, height);
    };
    // Both columns read the same setting, so they always start in the same mode.
    daybox->daybox_mode = Setup.GetInt("homepageCalendarDayboxMode");
    // The standard modes draw their hour rows.
    if (daybox->DayboxModeGroup(-1) == 1) {
        SetHourBackground(*daybox);
        daybox->QuarterRowHeight = DayboxMetrics().RowHeight;
    }
    // All three time slots hold the same day. UpdateHomepageDayboxes rewrites them the same way on
    // each refill.
    for (int i = 0; i < 3; ++i)
        daybox->Times[i].Copy(&day);
    return daybox;
}

// The next-day column's date: the day after the shown one.
TNTime DayAfter(const TNTime& day)
{
    // Works on a copy, so the caller's day is left unchanged.
    TNTime next;
    next.Copy(&day);
    next.NextDay();
    return next;
}

// The column's day box at the width of its body.
void ResizeColumnDaybox(TNViewItem& scrollbox)
{
    // The height is passed as -1 and only the width follows the body. Nothing happens while either
    // the day box or the content panel is missing.
    TNViewItem* daybox = scrollbox.DayboxItem;
    TNViewInner* inner = View.GetActiveInner(&scrollbox);
    plat::TWinControl* content = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
    if (daybox != nullptr && content != nullptr)
        View.ResizeDaybox(daybox, 0, 0, content->Width(), -1, false, true, false);
}

} // namespace

// The columns and boxes start below the page strip and share the remaining height.
TNHomepageLayout HomepageLayout(int32_t deskWidth, int32_t clientHeight, int32_t stripHeight, bool nextDayColumn)
{
    TNHomepageLayout layout;
    const int32_t top = stripHeight;
    const int32_t height = clientHeight - stripHeight;
    const int32_t columns = nextDayColumn ? 2 : 1;
    // One column gets the full width because gap*1 - gap is 0. Two columns split the width minus
    // one gap, with integer division, so an odd remainder pixel is dropped.
    const int32_t width = (deskWidth - (kHomepageColumnGap * columns - kHomepageColumnGap)) / columns;
    layout.Calendar = {0, top, width, height};
    if (!nextDayColumn)
        return layout;
    const int32_t left = width + kHomepageColumnGap;
    // The second column ends where the first does, under the strip too.
    const int32_t bottom = top + height;
    layout.NextDay = {left, top, width, height / 2};
    // The tasks box and note box split the lower half with 7-pixel gaps. For a client height of
    // 700 and a strip of 40, next-day is 330 high, tasks starts at 377 and is (700-377)/2-4 = 157
    // high, and the note starts at 541 and is 159 high.
    const int32_t tasksTop = top + height / 2 + 7;
    const int32_t tasksHeight = (bottom - tasksTop) / 2 - 4;
    layout.Tasks = {left, tasksTop, width, tasksHeight};
    const int32_t noteTop = tasksTop + tasksHeight + 7;
    layout.Note = {left, noteTop, width, bottom - noteTop};
    return layout;
}

// ---------------------------------------------------------------------------
// Building and layout

void TfrmMainDLMR1::CreateHomepageComponents()
{
    // Guarded wraps the whole build. Nothing is built until both desks exist.
    Guarded("[TfrmMainDLMR1::CreateHomepageComponents]", [&] {
        if (pHpDesk == nullptr || gDesk == nullptr)
            return;
        // Built whenever the column is missing: the log-out deletes it.
        if (View.GetComponent(kCalendarBox) == nullptr) {
            // The home desk always covers the whole main desk.
            pHpDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
            // The page strip is made only once and survives rebuilds of the column.
            if (hpToolbar_.Get() == nullptr)
                hpToolbar_ = MakePageStrip(*this, pHpDesk, "pHpToolbar");
            if (TNViewItem* scrollbox = MakeColumn(*this, kCalendarColumn, pHpDesk)) {
                TNViewItem* head = scrollbox->TopBarItem;
                struct Button {
                    const char* name;
                    const char* caption;
                    const char* icon;
                    bool right;
                };
                // One captioned button sits on the left and five icon buttons sit on the right.
                // The five icons are what kHeadIcons counts when the shown-date width is computed.
                static constexpr Button kButtons[] = {
                    {"ShownDate", "Dnes", nullptr, false}, {"Menu", "", "imgMenu", true},
                    {"Add", "", "imgAdd", true},           {"Next", "", "imgArrowNext", true},
                    {"Home", "", "imgToday", true},        {"Previous", "", "imgArrowPrevious", true},
                };
                for (const Button& shape : kButtons) {
                    TNViewItem* button = AddBarButton(head, shape.name, shape.caption, shape.icon, shape.right);
                    plat::TLabel* control = button != nullptr ? button->TitleLabel.Get() : nullptr;
                    // A button without a title label gets no handlers. The shown-date button gets
                    // none in any case.
                    if (control == nullptr)
                        continue;
                    const std::string name = shape.name;
                    // The date buttons step again on the double click's
                    // second press, so a double click moves two days.
                    if (name == "Menu")
                        control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton pressed,
                                                      plat::TShiftState, int x,
                                                      int y) { btnTodayMenuMouseDown(sender, pressed, x, y); };
                    else if (name == "Add")
                        control->OnClick = [this](plat::TComponent*) { btnTodayDayboxAddClick(); };
                    else if (name == "Next")
                        control->OnClick = control->OnDblClick = [this](plat::TComponent*) { btnTodayNextClick(); };
                    else if (name == "Home")
                        control->OnClick = control->OnDblClick = [this](plat::TComponent*) { btnTodayTodayClick(); };
                    else if (name == "Previous")
                        control->OnClick = control->OnDblClick = [this](plat::TComponent*) { btnTodayPreviousClick(); };
                }
                // On failure the column is not handed to the desk. The other builders and the
                // resize still run below.
                if (MakeColumnDaybox(*this, kCalendarColumn, scrollbox, calendarShownDay) == nullptr) {
                    MB("[CreateHomepageComponents]\nscrollHpCalendar->DayboxItem = NULL", "Chyba", plat::MB_ICONERROR);
                } else {
                    View.SetDesk(scrollbox, pHpDesk, "Homepage");
                }
            }
        }
        // These run on every call, even when the calendar column already existed. The next-day
        // builder returns at once when its column is there.
        CreateHomepageComponents_Handy_Calendar();
        CreateHomepageComponents_Handy_Tasks();
        CreateHomepageComponents_Handy_Note();
        ResizeHomepageComponents();
    });
}

void TfrmMainDLMR1::CreateHomepageComponents_Handy_Calendar()
{
    Guarded("[TfrmMainDLMR1::CreateHomepageComponents_Handy_Calendar]", [&] {
        // The next-day column is built at most once while its scroll box exists.
        if (pHpDesk == nullptr || View.GetComponent(kNextDayBox) != nullptr)
            return;
        TNViewItem* scrollbox = MakeColumn(*this, kNextDayColumn, pHpDesk);
        if (scrollbox == nullptr)
            return;
        // Its day box shows the day after calendarShownDay. Without a day box the scroll box is
        // left off the desk.
        if (MakeColumnDaybox(*this, kNextDayColumn, scrollbox, DayAfter(calendarShownDay)) != nullptr)
            View.SetDesk(scrollbox, pHpDesk, "Homepage");
    });
}

void TfrmMainDLMR1::ResizeHomepageComponents()
{
    Guarded("[TfrmMainDLMR1::ResizeHomepageComponents]", [&] {
        if (pHpDesk == nullptr || gDesk == nullptr)
            return;
        pHpDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        // The strip's height pushes every box down. With no strip the boxes start at the top.
        int32_t strip = 0;
        if (plat::TPanel* toolbar = hpToolbar_.Get()) {
            toolbar->SetWidth(pHpDesk->ClientWidth());
            strip = toolbar->Height();
        }
        TNViewItem* calendar = View.GetComponent(kCalendarBox);
        TNViewItem* nextDay = View.GetComponent(kNextDayBox);
        const TNHomepageLayout layout =
            HomepageLayout(gDesk->Width(), pHpDesk->ClientHeight(), strip, nextDay != nullptr);
        if (calendar != nullptr) {
            const TNBounds& b = layout.Calendar;
            View.ResizeScrollbox(calendar, b.Left, b.Top, b.Width, b.Height, false, 1, 0,
                                 "TfrmMainDLMR1::ResizeHomepageComponents_A");
            ResizeColumnDaybox(*calendar);
            // The head spans the column minus its left column and is never negative. For a
            // 500-wide column with a 60-wide left column it is 440.
            const int32_t headWidth = std::max(0, b.Width - calendar->LeftColumnWidth);
            if (TNViewItem* shownDate = View.GetComponent("scrollHpCalendarToolbar_ShownDate"))
                View.ResizeButton(shownDate, 0, 0, std::max(0, headWidth - kHeadIcons * kToolbarButtonWidth),
                                  kHeadHeight, true);
            if (TNViewItem* head = calendar->TopBarItem)
                View.ResizeToolbar(head, 0, 0, headWidth, kHeadHeight, true);
        }
        // Without a next-day column the tasks and note boxes are not placed here. Only the
        // calendar column may need a refill.
        if (nextDay == nullptr) {
            RefillHomepageDayboxesAtNewSize();
            return;
        }
        const TNBounds& n = layout.NextDay;
        View.ResizeScrollbox(nextDay, n.Left, n.Top, n.Width, n.Height, false, 1, 0,
                             "TfrmMainDLMR1::ResizeHomepageComponents_B");
        ResizeColumnDaybox(*nextDay);
        if (TNViewItem* tasks = View.GetComponent(kTasksBox)) {
            const TNBounds& t = layout.Tasks;
            const bool changed = View.ResizeScrollbox(tasks, t.Left, t.Top, t.Width, t.Height, false, 1, 0,
                                                      "TfrmMainDLMR1::ResizeHomepageComponents_C");
            // The tasks list is refilled only when its bounds really changed and the home page is
            // the active page.
            if (changed && controlActive == kHomepage)
                UpdateHpTasks();
        }
        if (TNViewItem* note = View.GetComponent(kNoteBox)) {
            const TNBounds& o = layout.Note;
            View.ResizeScrollbox(note, o.Left, o.Top, o.Width, o.Height, false, 1, 0,
                                 "TfrmMainDLMR1::ResizeHomepageComponents_D");
        }
        RefillHomepageDayboxesAtNewSize();
    });
}

void TfrmMainDLMR1::RefillHomepageDayboxesAtNewSize()
{
    // Cards stay where the old size put them until a refill. A refill hides
    // the columns, which moves the focus: none when the size is the same,
    // nor before the first fill.
    if (controlActive != kHomepage)
        return;
    // One refill redraws both columns, so the loop stops at the first column that needs it.
    for (const ColumnShape* shape : {&kCalendarColumn, &kNextDayColumn}) {
        TNViewItem* scrollbox = View.GetComponent(shape->scrollbox);
        TNViewItem* daybox = scrollbox != nullptr ? scrollbox->DayboxItem : nullptr;
        // SnapshotFirstDay of -1 marks a day box never filled, which is the case the comment above
        // excludes.
        if (daybox != nullptr && daybox->SnapshotFirstDay != -1 && !View.FilledAtThisSize(daybox, scrollbox)) {
            UpdateHomepageDayboxes();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The shown day

void TfrmMainDLMR1::UpdateTodayList()
{
    Guarded("[TfrmMainDLMR1::UpdateTodayList]", [&] {
        TNTime today;
        today.SetNow();
        // Both days are set to midnight, so the relative caption compares dates, not times.
        today.NastavCas(0, 0);
        TNTime shown;
        shown.Copy(&calendarShownDay);
        shown.NastavCas(0, 0);
        const TNTime next = DayAfter(shown);
        const TNRelativeDay relative = RelativeDayCaption(today, shown);
        // Shows the day of the month, for example 15, with the relative caption and its colour.
        if (TNViewItem* dayNum = View.GetComponent(kCalendarDayNum))
            View.SetButtonTitle(dayNum, std::to_string(shown.Den).c_str(), relative.Caption.c_str(), kWhite,
                                relative.Color, false, true);
        if (TNViewItem* shownDate = View.GetComponent("scrollHpCalendarToolbar_ShownDate"))
            View.SetButtonTitle(shownDate, shown.GetDayNameAnsi().c_str(), "", kWhite, relative.Color, false, true);
        if (TNViewItem* nextNum = View.GetComponent(kNextDayNum)) {
            char title[64];
            // Gives the next day's abbreviation followed by its day number and a dot, for example
            // the abbreviation and 15. The buffer of 64 bytes truncates rather than overflows.
            std::snprintf(title, sizeof title, "%s %d.", std::string(next.NewDayAbbrev(-1)->View()).c_str(),
                          static_cast<int>(next.Den));
            View.SetButtonTitle(nextNum, title, "", kWhite, relative.Color, false, true);
        }
        // Marks the view cache as current. StepHomepageDay clears this flag on every step.
        if (PIM[0] != nullptr)
            PIM[0]->ViewCache[0].valid = true;
    });
}

void TfrmMainDLMR1::UpdateHomepageDayboxes()
{
    Guarded("[TfrmMainDLMR1::UpdateHomepageDayboxes]", [&] {
        const TNTime next = DayAfter(calendarShownDay);
        for (const ColumnShape* shape : {&kCalendarColumn, &kNextDayColumn}) {
            TNViewItem* scrollbox = View.GetComponent(shape->scrollbox);
            TNViewItem* daybox = scrollbox != nullptr ? scrollbox->DayboxItem : nullptr;
            if (daybox == nullptr)
                continue;
            // The calendar column takes calendarShownDay as it is, including its time. The
            // next-day column takes the day after it.
            const TNTime& day = shape == &kCalendarColumn ? calendarShownDay : next;
            for (int i = 0; i < 3; ++i)
                daybox->Times[i].Copy(&day);
            plat::TPanel* panel = scrollbox->Panel.Get();
            // The earlier visibility is remembered and restored afterwards, so a hidden column
            // stays hidden after the refill.
            const bool visible = panel != nullptr && panel->Visible();
            // Hidden while it refills, so no half-built state is painted.
            if (panel != nullptr) {
                panel->BeginUpdate();
                panel->SetVisible(false);
            }
            View.UpdateDaybox(daybox, scrollbox, DayboxMetrics().RecordFontSize);
            // The rows may have changed their height: the red line follows.
            if (shape == &kCalendarColumn)
                View.UpdateRedline(daybox);
            if (panel != nullptr) {
                panel->SetVisible(visible);
                panel->EndUpdate();
            }
        }
    });
}

void TfrmMainDLMR1::StepHomepageDay(int32_t step, const char* caller)
{
    // Any pending automatic return to today is cancelled once the user steps by hand.
    timerSetCalendarToToday->SetEnabled(false);
    // The step number is cast back to TNCalendarStep, so callers must pass one of its values.
    calendarShownDay = CalendarDayStep(calendarShownDay, static_cast<TNCalendarStep>(step), NowTimestamp());
    if (PIM[0] != nullptr)
        PIM[0]->ViewCache[0].valid = false;
    LogWrite("[StepHomepageDay] caller = ", caller, false);
    clickHomepage();
}

void TfrmMainDLMR1::btnTodayTodayClick()
{
    // The Today step goes through the same path as the arrows, so it also cancels the timer.
    Guarded("[TfrmMainDLMR1::btnTodayTodayClick]",
            [&] { StepHomepageDay(static_cast<int32_t>(TNCalendarStep::Today), "btnTodayTodayClick"); });
}

void TfrmMainDLMR1::btnTodayPreviousClick()
{
    Guarded("[TfrmMainDLMR1::btnTodayPreviousClick]",
            [&] { StepHomepageDay(static_cast<int32_t>(TNCalendarStep::Previous), "btnTodayPreviousClick"); });
}

void TfrmMainDLMR1::btnTodayNextClick()
{
    Guarded("[TfrmMainDLMR1::btnTodayNextClick]",
            [&] { StepHomepageDay(static_cast<int32_t>(TNCalendarStep::Next), "btnTodayNextClick"); });
}

void TfrmMainDLMR1::btnTodayAddClick()
{
    // Opens the record editor with no record and zero values. The head's Add button and the menu
    // use btnTodayDayboxAddClick instead.
    Guarded("[TfrmMainDLMR1::btnTodayAddClick]", [&] { EditRecord(nullptr, 0, 0, nullptr, 0, 0); });
}

void TfrmMainDLMR1::timerSetCalendarToTodayTimer()
{
    Guarded("[TfrmMainDLMR1::timerSetCalendarToTodayTimer]", [&] {
        // The timer switches itself off first, so it acts only once per enabling.
        timerSetCalendarToToday->SetEnabled(false);
        btnTodayTodayClick();
    });
}

void TfrmMainDLMR1::btnTodayMenuMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t x, int32_t y)
{
    Guarded("[TfrmMainDLMR1::btnTodayMenuMouseDown]", [&] {
        // Only the left button opens the menu, and only after CreateHomepageParts has made it.
        if (button != plat::TMouseButton::mbLeft || popupHomepageCalendarMenuButton == nullptr)
            return;
        TNViewItem* item = View.GetComponentByHandle(sender);
        plat::TPanel* panel = item != nullptr ? item->Panel.Get() : nullptr;
        if (panel == nullptr)
            return;
        // The id is taken before the popup so the button can be found again, or found missing,
        // afterwards.
        const uint32_t id = item->ComponentId;
        // The pressed point moved to the button's lower right corner.
        const plat::TPoint cursor = plat::Mouse::CursorPos();
        popupHomepageCalendarMenuButton->SetAlignment(plat::TPopupAlignment::paRight);
        // For a cursor at (800,300) pressed at (10,12) on a 32x32 button, the menu opens at
        // (822,320). Being right-aligned, it ends at the button's right edge.
        popupHomepageCalendarMenuButton->Popup(cursor.x - x + panel->Width(), cursor.y - y + panel->Height());
        // Timers run while the menu is open; the button may be gone.
        View.ButtonHoverOff(View.GetComponentById(id));
    });
}

void TfrmMainDLMR1::CreateHomepageParts()
{
    // Must run before CreateHomepageComponents, or the menu button opens nothing.
    popupHomepageCalendarMenuButton = new plat::TPopupMenu(this);
    popupHomepageCalendarMenuButton->SetName("popupHomepageCalendarMenuButton");
    popupHomepageCalendarMenuButton->SetAlignment(plat::TPopupAlignment::paRight);
    plat::TMenuItem* items = popupHomepageCalendarMenuButton->Items();
    // The first entry does the same as the head's Add button.
    AddMenuItem(this, items, "pmnuHomepageCalendarAdd", "Přidat něco do kalendáře...",
                [this] { btnTodayDayboxAddClick(); });
    AddMenuItem(this, items, "pmnuHomepageCalendarNewNote", "Nová poznámka...",
                [this] { pages_->RunCommand(TNPageCommand::btnNotesListAddClick); });
    AddMenuItem(this, items, "pmnuHomepageCalendarNewBirthday", "Nové narozeniny...",
                [this] { mnuFileAddBirthdayClick(); });
    AddMenuItem(this, items, "pmnuHomepageCalendarNewAnniversary", "Nové výročí...",
                [this] { mnuFileAddAnniversaryClick(); });
    // The day-box mode menu is added as a submenu only when it exists.
    if (pmnuHPDayboxMode != nullptr)
        items->Add(pmnuHPDayboxMode);

    // These two menus start empty.
    popupHpTasksTagsMenuButton = new plat::TPopupMenu(this);
    popupHpTasksTagsMenuButton->SetName("popupHpTasksTagsMenuButton");
    popupHpNotesListMenuButton = new plat::TPopupMenu(this);
    popupHpNotesListMenuButton->SetName("popupHpNotesListMenuButton");

    timerHpTasksAfterTagSelect = new plat::TTimer(this);
    timerHpTasksAfterTagSelect->SetName("timerHpTasksAfterTagSelect");
    timerHpTasksAfterTagSelect->SetEnabled(false);
    // It starts disabled with a 1-unit interval. Once enabled, it calls
    // timerHpTasksAfterTagSelectTimer.
    timerHpTasksAfterTagSelect->SetInterval(1);
    timerHpTasksAfterTagSelect->OnTimer = [this](plat::TComponent*) { timerHpTasksAfterTagSelectTimer(); };
}
