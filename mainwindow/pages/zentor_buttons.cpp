// The Zentor panel's handlers: the period buttons open a day on the home
// page or in the one-day view, a week or a month in the calendar; the day
// and event buttons; the pop-up menus of neighbouring periods; the clock
// with seconds; the number of week rows of the day strip.

#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/zentor_rules.h"
#include "model/pim.h"
#include "online/session_hooks.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/view.h"

#include <string>
#include <vector>

namespace {

// Group index shared by the four week-count radio items, so checking one of them unchecks the
// other three.
constexpr int32_t kWeeksGroup = 31;

// The current time from the local clock, fed to the period and menu builders.
int64_t NowSeconds()
{
    return TNLocalClock::Now();
}

} // namespace

// The old mode's view-by button is deactivated before the new one is activated. The mode is stored
// both in calendarViewBy and in Setup before ShowCalendarView gets the old and new modes, and
// UlozHodnotyNastaveni(true) runs last.
void TfrmMainDLMR1::clickCalendar(int32_t mode)
{
    Guarded("[TfrmMainDLMR1::clickCalendar]", [&] {
        ClickOnControlButton("btnControlCalendar");
        const int32_t old = calendarViewBy;
        calendarChangeActivationOfViewByButton(old, false);
        calendarChangeActivationOfViewByButton(mode, true);
        calendarViewBy = mode;
        Setup.SetValue("calendarViewBy", mode, TNSetupItem::kInt32);
        ShowCalendarView(old, mode);
        // A view already shown in that mode refills with its new dates.
        if (old == mode)
            UpdateActuallyShownData("clickCalendar");
        UlozHodnotyNastaveni(true);
    });
}

// Disables timerSetCalendarToToday and stores the day in calendarShownDay, then clears the first
// data set's ViewCache[0].valid flag. When the one-day daybox exists, both of its times are set to
// that day. The day then opens on the home page if that page is active, otherwise in the one-day
// calendar view.
void TfrmMainDLMR1::OpenZentorDay(const TNTime& day)
{
    timerSetCalendarToToday->SetEnabled(false);
    calendarShownDay.Copy(&day);
    calendarShownDay.NastavCas(0, 0);
    if (PIM[0] != nullptr)
        PIM[0]->ViewCache[0].valid = 0;
    if (TNViewItem* daybox = CalendarViewDaybox(View_ByDay)) {
        daybox->Times[0].Copy(&calendarShownDay);
        daybox->Times[1].Copy(&calendarShownDay);
    }
    if (gDesk != nullptr && gDesk->ActivePage() == "Homepage")
        clickHomepage();
    else
        clickCalendar(View_ByDay);
}

void TfrmMainDLMR1::OpenZentorPeriod(int32_t which)
{
    Guarded("[TfrmMainDLMR1::OpenZentorPeriod]", [&] {
        // btnESCClick runs first. ZentorPeriod then turns the period and the current time into a
        // From and To range and the kind of view to open.
        btnESCClick();
        const TNZentorPeriodShown shown = ZentorPeriod(static_cast<TNZentorPeriod>(which), NowSeconds());
        LogWrite("[TfrmMainDLMR1::OpenZentorPeriod] From = ", shown.From.ToYmdAnsiString().c_str(), false);
        switch (shown.Opens) {
        case TNZentorOpens::Day:
            OpenZentorDay(shown.From);
            return;
        case TNZentorOpens::Week:
            // Only periods whose result sets StopsReturnToToday disable the return-to-today timer;
            // for the others it keeps running.
            if (shown.StopsReturnToToday)
                timerSetCalendarToToday->SetEnabled(false);
            // The week view is created when missing, so its daybox exists and holds the new range
            // before clickCalendar shows it; the month branch follows the same order.
            if (CalendarViewDaybox(View_ByWeek) == nullptr)
                CreateCalendarView(View_ByWeek);
            if (TNViewItem* daybox = CalendarViewDaybox(View_ByWeek)) {
                daybox->Times[0].Copy(&shown.From);
                daybox->Times[1].Copy(&shown.To);
            }
            clickCalendar(View_ByWeek);
            return;
        case TNZentorOpens::Month:
            if (CalendarViewDaybox(View_ByMonth) == nullptr)
                CreateCalendarView(View_ByMonth);
            if (TNViewItem* daybox = CalendarViewDaybox(View_ByMonth))
                SetMonthViewDayboxDate(
                    daybox, static_cast<TNZentorPeriod>(which) == TNZentorPeriod::ThisMonth ? nullptr : &shown.From);
            clickCalendar(View_ByMonth);
            return;
        }
    });
}

void TfrmMainDLMR1::btnZentorTomorrowClick()
{
    // Each period button passes its TNZentorPeriod value as an int32_t, the same form the period
    // menu items use.
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::Tomorrow));
}
void TfrmMainDLMR1::btnZentorYesterdayClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::Yesterday));
}
void TfrmMainDLMR1::btnZentorBeforeYesterdayClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::BeforeYesterday));
}
void TfrmMainDLMR1::btnZentorFourWeeksAgoClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::FourWeeksAgo));
}
void TfrmMainDLMR1::btnZentorThreeWeeksAgoClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::ThreeWeeksAgo));
}
void TfrmMainDLMR1::btnZentorPreLastWeekClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::PreLastWeek));
}
void TfrmMainDLMR1::btnZentorLastWeekClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::LastWeek));
}
void TfrmMainDLMR1::btnZentorThisWeekClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::ThisWeek));
}
void TfrmMainDLMR1::btnZentorNextWeekClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::NextWeek));
}
void TfrmMainDLMR1::btnZentorInTwoWeeksClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::InTwoWeeks));
}
void TfrmMainDLMR1::btnZentorInThreeWeeksClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::InThreeWeeks));
}
void TfrmMainDLMR1::btnZentorInFourWeeksClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::InFourWeeks));
}
void TfrmMainDLMR1::btnZentorInFiveWeeksClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::InFiveWeeks));
}
void TfrmMainDLMR1::btnZentorThisMonthClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::ThisMonth));
}
void TfrmMainDLMR1::btnZentorNextMonthClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::NextMonth));
}
void TfrmMainDLMR1::btnZentorInTwoMonthsClick()
{
    OpenZentorPeriod(static_cast<int32_t>(TNZentorPeriod::InTwoMonths));
}

void TfrmMainDLMR1::btnZentorByTagDefinedMonthClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnZentorByTagDefinedMonthClick]", [&] {
        btnESCClick();
        if (sender == nullptr)
            return;
        const int64_t tag = sender->Tag();
        TNTime month;
        // The tag carries two numbers, tag / 100 and its last two decimal digits tag % 100, which
        // are passed to SetDate after 1. For example, a tag of 4711 yields 47 and 11.
        month.SetDate(1, static_cast<int32_t>(tag % 100), static_cast<int32_t>(tag / 100));
        month.NastavCas(0, 0);
        if (CalendarViewDaybox(View_ByMonth) == nullptr)
            CreateCalendarView(View_ByMonth);
        if (TNViewItem* daybox = CalendarViewDaybox(View_ByMonth))
            SetMonthViewDayboxDate(daybox, &month);
        clickCalendar(View_ByMonth);
    });
}

void TfrmMainDLMR1::btnZentorDayClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnZentorDayClick]", [&] {
        btnESCClick();
        if (sender == nullptr)
            return;
        timerSetCalendarToToday->SetEnabled(false);
        // The day button's tag is a timestamp for that day.
        const int64_t tag = sender->Tag();
        calendarShownDay.SetTimestamp(tag);
        // A day that began at 23:00 under a daylight-saving shift.
        if (calendarShownDay.Hodina == 23)
            calendarShownDay.SetTimestamp(tag + 3601);
        calendarShownDay.NastavCas(0, 0);
        if (PIM[0] != nullptr)
            PIM[0]->ViewCache[0].valid = 0;
        // On the home page the day reaches the list through calendarShownDay alone. In the
        // calendar, the one-day daybox is also set before switching.
        if (gDesk != nullptr && gDesk->ActivePage() == "Homepage") {
            clickHomepage();
        } else {
            if (TNViewItem* daybox = CalendarViewDaybox(View_ByDay)) {
                daybox->Times[0].Copy(&calendarShownDay);
                daybox->Times[1].Copy(&calendarShownDay);
            }
            clickCalendar(View_ByDay);
        }
        // If nothing rebuilt the first data set's view cache during the page switch, its valid
        // flag is still 0 and the today list is updated here. The Zentor panel is then updated in
        // either case.
        if (PIM[0] != nullptr && PIM[0]->ViewCache[0].valid == 0)
            pages_->UpdateTodayList();
        UpdateZentor(false);
    });
}

void TfrmMainDLMR1::btnZentorEventClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnZentorEventClick]", [&] {
        btnESCClick();
        // A tag of 0 or below is not taken as a record id and opens nothing.
        if (sender == nullptr || sender->Tag() <= 0)
            return;
        const auto id = static_cast<uint32_t>(sender->Tag());
        int32_t position = -1;
        // The record is looked up in data set 0 only, and the side panel opens only when it is
        // found there.
        if (GetRecordWithPos(0, id, position) != nullptr)
            pages_->OpenSideboard(id, 0, true);
    });
}

void TfrmMainDLMR1::btnZentorDayOfWeekClick()
{
    btnESCClick();
    LogText("[TfrmMainDLMR1::btnZentorDayOfWeekClick][ERROR][UNFINISHED]");
}

void TfrmMainDLMR1::btnZentorDayOfWeekMouseDown()
{
    btnESCClick();
    LogText("[TfrmMainDLMR1::btnZentorDayOfWeekMouseDown][ERROR][UNFINISHED]");
}

// ---------------------------------------------------------------------------
// Pop-up menus

void TfrmMainDLMR1::PopUpZentorMenu(plat::TComponent* sender, plat::TMouseButton button, const char* name,
                                    const std::vector<TNZentorMenuItem>& items)
{
    // btnESCClick runs for every mouse button, before the button check below.
    btnESCClick();
    // The left button's click opens the button's own period.
    if (button != plat::TMouseButton::mbRight || sender == nullptr)
        return;
    // The previous menu has closed and its chosen item has run.
    if (plat::TPopupMenu* previous = zentorMenu.Get())
        previous->Free();
    // The window owns the menu, and it is kept in zentorMenu so the next right click can free it.
    auto* menu = new plat::TPopupMenu(this);
    menu->SetName(name);
    zentorMenu = menu;
    for (const TNZentorMenuItem& shape : items) {
        plat::TMenuItem* item = AddMenuItem(menu, menu->Items(), shape.Name.c_str(), shape.Caption);
        item->SetTag(shape.Tag);
        item->SetChecked(shape.Checked);
        switch (shape.Kind) {
        case TNZentorMenuItem::Period: {
            const auto period = static_cast<int32_t>(shape.Which);
            // The period is captured by value, because `items` is not kept beyond this call.
            item->OnClick = [this, period](plat::TComponent*) { OpenZentorPeriod(period); };
            break;
        }
        case TNZentorMenuItem::MonthByTag:
            // The chosen menu item is the sender, so its tag, set from shape.Tag above, is what
            // the month or day handler reads.
            item->OnClick = [this](plat::TComponent* chosen) { btnZentorByTagDefinedMonthClick(chosen); };
            break;
        case TNZentorMenuItem::DayByTag:
            item->OnClick = [this](plat::TComponent* chosen) { btnZentorDayClick(chosen); };
            break;
        case TNZentorMenuItem::AddCommand: {
            static constexpr TNPageCommand kCommands[] = {
                TNPageCommand::mnuFileAddSomethingNewClick, TNPageCommand::mnuFileAddTaskClick,
                TNPageCommand::btnNotesListAddClick, TNPageCommand::mnuFileAddBirthdayClick,
                TNPageCommand::mnuFileAddAnniversaryClick};
            // shape.Command indexes kCommands, so it must be from 0 to 4. The command runs through
            // pages_, so a replaced TNPageServices sees it.
            const TNPageCommand command = kCommands[shape.Command];
            item->OnClick = [this, command](plat::TComponent*) { pages_->RunCommand(command); };
            break;
        }
        case TNZentorMenuItem::None:
            break;
        }
    }
    // The menu opens at the current cursor position, not at the button.
    const plat::TPoint at = plat::Mouse::CursorPos();
    menu->Popup(at.x, at.y);
}

void TfrmMainDLMR1::btnZentorAddMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnZentorAddMouseDown]",
            [&] { PopUpZentorMenu(sender, button, "pmnuZentorAddBtn", ZentorAddMenu()); });
}

void TfrmMainDLMR1::btnZentorWeekMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnZentorWeekMouseDown]",
            [&] { PopUpZentorMenu(sender, button, "pmnuZentorWeekBtn", ZentorWeekMenu()); });
}

void TfrmMainDLMR1::btnZentorMonthMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    // The month and day menus are built at each right click from the current time, and the day
    // menu also from calendarShownDay.
    Guarded("[TfrmMainDLMR1::btnZentorMonthMouseDown]",
            [&] { PopUpZentorMenu(sender, button, "pmnuZentorMonthBtn", ZentorMonthMenu(NowSeconds())); });
}

void TfrmMainDLMR1::btnZentorDayMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnZentorDayMouseDown]", [&] {
        PopUpZentorMenu(sender, button, "pmnuZentorDayBtn", ZentorDayMenu(NowSeconds(), calendarShownDay));
    });
}

// ---------------------------------------------------------------------------
// Week rows, the clock with seconds, the menu and timer

void TfrmMainDLMR1::mnuZentorWeeksByDaysCountClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::mnuZentorWeeksByDaysCountClick]", [&] {
        btnESCClick();
        // Choosing the count already in effect does nothing, so no sign-out follows.
        if (sender == nullptr || sender->Tag() == zentorWeeksByDaysCount)
            return;
        zentorWeeksByDaysCount = static_cast<int32_t>(sender->Tag());
        Setup.SetValue("zentorWeeksByDaysCount", zentorWeeksByDaysCount, TNSetupItem::kInt32);
        UpdateMenu_zentorWeeksByDaysCount();
        // The panel is built with the new count at the next sign-in.
        mnuUserLogoutClick();
    });
}

void TfrmMainDLMR1::UpdateMenu_zentorWeeksByDaysCount()
{
    Guarded("[TfrmMainDLMR1::UpdateMenu_zentorWeeksByDaysCount]", [&] {
        // A count outside 1 to 4 is reset to 3 even when the menu is absent, so later readers of
        // zentorWeeksByDaysCount get a value in range.
        if (zentorWeeksByDaysCount < 1 || zentorWeeksByDaysCount > 4)
            zentorWeeksByDaysCount = 3;
        if (mnuZentorWeeksByDaysCount == nullptr)
            return;
        for (int32_t i = 0; i < mnuZentorWeeksByDaysCount->Count(); ++i) {
            plat::TMenuItem* item = mnuZentorWeeksByDaysCount->Items(i);
            // Only the item whose tag equals the count is checked. With the tags 1 to 4 set in
            // CreateZentorMenusAndTimer, that is exactly one item.
            item->SetChecked(item->Tag() == zentorWeeksByDaysCount);
        }
    });
}

void TfrmMainDLMR1::ZentorTodayMouseEnter()
{
    // The seconds timer starts only when both the clock label and the clock panel exist.
    if (View.ClockLabel.Get() == nullptr || View.ClockPanel.Get() == nullptr)
        return;
    timerZentorSeconds->SetEnabled(true);
}

void TfrmMainDLMR1::ZentorTodayMouseLeave()
{
    LogText("[ZentorTodayMouseLeave][BEGIN]");
    // The timer is stopped before WriteZentorClock(false), so no later tick writes the clock with
    // true over it.
    timerZentorSeconds->SetEnabled(false);
    WriteZentorClock(false);
    LogText("[ZentorTodayMouseLeave][END]");
}

void TfrmMainDLMR1::timerZentorSecondsTimer()
{
    LogText("[timerZentorSecondsTimer][BEGIN]");
    WriteZentorClock(true);
    LogText("[timerZentorSecondsTimer][END]");
}

void TfrmMainDLMR1::CreateZentorMenusAndTimer()
{
    // The timer is created disabled with a 1000 ms interval. The Today hover handlers and the
    // seconds handler use it, so this must run before they are called.
    timerZentorSeconds = new plat::TTimer(this);
    timerZentorSeconds->SetName("timerZentorSeconds");
    timerZentorSeconds->SetEnabled(false);
    timerZentorSeconds->SetInterval(1000);
    timerZentorSeconds->OnTimer = [this](plat::TComponent*) { timerZentorSecondsTimer(); };

    plat::TMenuItem* settings = MainMenu2 != nullptr ? MainMenu2->FindByName("mnuSettings") : nullptr;
    // Without an mnuSettings item, the week-count menu is not built and mnuZentorWeeksByDaysCount
    // is left unset here. UpdateMenu_zentorWeeksByDaysCount returns early while it is null.
    if (settings == nullptr)
        return;
    mnuZentorWeeksByDaysCount =
        AddMenuItem(this, settings, "mnuZentorWeeksByDaysCount", "Počet týdnů, zobrazených po dnech");
    const char* const captions[] = {"1 týden", "2 týdny", "3 týdny", "4 týdny"};
    for (int32_t count = 1; count <= 4; ++count) {
        const std::string name = "mnuZentorWeeksByDaysCount_" + std::to_string(count);
        plat::TMenuItem* item = AddMenuItem(this, mnuZentorWeeksByDaysCount, name.c_str(), captions[count - 1]);
        item->SetTag(count);
        item->SetRadioItem(true);
        item->SetGroupIndex(kWeeksGroup);
        // Count 3 starts checked, which is the same value UpdateMenu_zentorWeeksByDaysCount falls
        // back to.
        item->SetChecked(count == 3);
        item->OnClick = [this](plat::TComponent* sender) { mnuZentorWeeksByDaysCountClick(sender); };
    }
}

void TfrmMainDLMR1::InstallZentorHooks()
{
    // Neither hook captures the window. Each reaches it through the global frmMainDLMR1 and checks
    // it for null at every call, so the hooks do nothing while no window exists.
    ViewMainHooks.ResizeZentor = [](int32_t width, int32_t height, int32_t panelHeight, int32_t panelWidth) {
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->ResizeZentor(width, height, panelHeight, panelWidth);
    };
    SessionHooks.StopZentorSeconds = [] {
        if (frmMainDLMR1 != nullptr && frmMainDLMR1->timerZentorSeconds != nullptr)
            frmMainDLMR1->timerZentorSeconds->SetEnabled(false);
    };
}

void TfrmMainDLMR1::RemoveZentorHooks()
{
    // Resets both hooks set by InstallZentorHooks.
    ViewMainHooks.ResizeZentor = nullptr;
    SessionHooks.StopZentorSeconds = nullptr;
}
