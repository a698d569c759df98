/*
 * Works off the UI tags that other code queues in g.uiTags, one tag per tick of timerUpdateUI.
 * timerUpdateUITimer takes a tag and its parameter while g.updatingUiTagsNow is set, then hands it
 * to DispatchUiTag. DispatchUiTag offers it in turn to six handler methods; each is a switch that
 * returns true for the tags it owns, and a tag nobody owns sets the offline tray icon. The timer
 * switches itself off before the work and back on only while tags remain. runsWorkedOff keeps the
 * count of ended online runs last seen with an empty queue.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/restart_brake.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/online_pass.h"
#include "online/update.h"
#include "platform/core/clock.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "view/view.h"

#include <string>

namespace {

// Pause in milliseconds between restoring the window and showing the deactivation message box.
constexpr int64_t kDeactivatedPauseMs = 300;
// Key under which the deactivation question is asked through AskFromLoop; Asking checks the same
// key, so a second deactivation tag does not open a second box.
constexpr const char* kDeactivatedQuestion = "account deactivated";

// The online runs whose queued tags the UI timer last found worked off
// (main thread only).
uint32_t runsWorkedOff = 0;

// The info label's colour for the sign-in texts (a TColor value).
constexpr plat::TColor kInfoTextColour = 0xFFFF00;

// Clears a busy byte on every way out.
class ByteRelease {
public:
    // Holds only a reference: the caller sets the byte to 1 before making the guard, and the
    // destructor sets it to 0 even when the guarded code throws.
    explicit ByteRelease(std::atomic<uint8_t>& byte) : byte_(byte) {}
    ~ByteRelease() { byte_ = 0; }
    ByteRelease(const ByteRelease&) = delete;
    ByteRelease& operator=(const ByteRelease&) = delete;

private:
    // A reference, so the guard must not outlive the byte; both uses guard globals.
    std::atomic<uint8_t>& byte_;
};

// Builds the loading text from g.loadingDataPos and g.loadingDataCount. With position 3 of 10 it
// ends in "3/10"; while the position is still 0, only the total, 10, is named, followed by an
// items word.
std::string LoadingCountText()
{
    const int32_t done = g.loadingDataPos;
    const int32_t total = g.loadingDataCount;
    if (done != 0)
        return "Načítám " + std::to_string(done) + "/" + std::to_string(total);
    return "Načítám " + std::to_string(total) + " položek";
}

// Empties the status-bar text panel, then lets UpdateStatusBarVersion put the version back.
void ClearStatusTextAndShowVersion()
{
    View.StatusBars[TfrmMainDLMR1::kStatusTextPanel].SetText("", "");
    g.UpdateStatusBarVersion(false);
}

// One record's home lists, or those of every record a download brought.
void RefreshHomeLists(TNPageServices& pages, uint32_t param)
{
    // The special parameter means a batch: the positions gathered in g.downloadedRecords are taken
    // in one call, tasks are refreshed once for all of them, and notes are refreshed per position.
    // The elapsed milliseconds go to g.homeListsRefresh.
    if (param == TNGlobal::kDownloadedRecordsParam) {
        const int64_t started = plat::MonotonicMilliseconds();
        const std::vector<int32_t> positions = g.downloadedRecords.Take();
        pages.OnHpTasksChange(positions);
        for (int32_t position : positions)
            pages.OnHpNoteChange(position);
        g.homeListsRefresh.Done(plat::MonotonicMilliseconds() - started);
        return;
    }
    // Otherwise the parameter is the record position itself: param 12 refreshes the task and note
    // lists for position 12 only.
    pages.OnHpTasksChange({static_cast<int32_t>(param)});
    pages.OnHpNoteChange(static_cast<int32_t>(param));
}

// A close for an update that could not start the program again would end
// it: the update then waits for the end of the run. True when it waits.
bool PutOffCloseForUpdate()
{
    // Only a close asked for by the update, while the restart brake is held (HeldFor() not
    // negative), is put off. The flags are then cleared, so this close neither exits nor counts as
    // real.
    const bool putOff = g.CloseForUpdate != 0 && TNRestartBrake::HeldFor() >= 0;
    if (putOff) {
        LogText("[timerUpdateUITimer] __uiCloseApplication: no restart now; the update waits for the end");
        g.CloseForUpdate = 0;
        c.ExitAllowed = 0;
        c.RealExit = 0;
    }
    return putOff;
}

// The close that follows runs the update and ends the program.
void WantUpdateAtClose()
{
    // Sets every flag before Close() is called: the close is marked real and for the update, the
    // exit stays disallowed, and both update requests on AutoUpdate are raised.
    g.CloseForUpdate = 1;
    g.WantUpdate = 1;
    c.RealExit = 1;
    c.ExitAllowed = 0;
    AutoUpdate.PozadavekAktualizace = 1;
    AutoUpdate.ProvestAktualizaci = 1;
}

} // namespace

void TfrmMainDLMR1::timerUpdateUITimer()
{
    // While the first PIM is saving, the tick returns before switching the timer off, so the same
    // tag is tried again on the next tick.
    TNPIM* pim = PIM[0];
    if (pim != nullptr && pim->SavingPimNow) {
        LogText("[TfrmMainDLMR1::timerUpdateUITimer][RETURN] PIM[0]->SavingPimNow = true");
        return;
    }
    LogText("[timerUpdateUITimer][BEFORE][BEGIN]");
    // The timer stops before a tag runs, so no further tick starts another tag while this handler
    // is still at work.
    timerUpdateUI->SetEnabled(false);
    int16_t tag = 0;
    uint32_t param = 0;
    {
        // updatingUiTagsNow is 1 only while the queue is read, and the block's end clears it
        // through ByteRelease. A failed Take leaves tag 0, which runs nothing.
        g.updatingUiTagsNow = 1;
        ByteRelease taken(g.updatingUiTagsNow);
        if (!g.uiTags.Take(&tag, &param))
            tag = 0;
    }
    const std::string name = uiTagToStr(tag);
    LogWrite("[timerUpdateUITimer][BEGIN] ui_tag = ", name.c_str(), false);
    // runningUiTag stays 1 for the whole dispatch. An exception from a handler is caught and
    // logged; a box shows only when that log write fails on a development build.
    if (tag != 0) {
        g.runningUiTag = 1;
        ByteRelease done(g.runningUiTag);
        try {
            DispatchUiTag(tag, param);
        } catch (...) {
            if (!LogWrite("[timerUpdateUITimer][EXCEPTION] ui_tag = ", name.c_str(), false) && App.IsDev != 0)
                MB(name.c_str(), "[timerUpdateUITimer][ERROR][EXCEPTION]", 0);
        }
    }
    // Read before the count: a run counted here had queued all its tags, so
    // an empty queue then means this thread has worked them all off.
    const uint32_t runsEnded = TOnline::RunsEnded();
    // If tags are left, the timer goes back on for the next one. With an empty queue, each new
    // runs-ended count is recorded and logged once.
    if (g.uiTags.Count() > 0) {
        LogTextInt("[timerUpdateUITimer] g.uiTagsCount = ", g.uiTags.Count());
        timerUpdateUI->SetEnabled(true);
    } else if (runsEnded != runsWorkedOff) {
        runsWorkedOff = runsEnded;
        LogTextInt("[timerUpdateUITimer][WORKED_OFF] online runs = ", static_cast<int32_t>(runsEnded));
    }
    LogText("[timerUpdateUITimer][END]");
}

// A tag is taken by the one method of its kind; a tag of no kind is
// logged and shown as offline.
void TfrmMainDLMR1::DispatchUiTag(int16_t tag, uint32_t param)
{
    // The || chain stops at the first handler that claims the tag, so the order of the six calls
    // decides which handler owns a tag.
    const bool taken = ShowConnectionState(tag) || ShowProgressText(tag) || RefreshShownData(tag) ||
                       RefreshOrganizers(tag) || RefreshHomePage(tag, param) || RunSessionRequest(tag);
    if (taken)
        return;
    // Reached only by a tag none of the six switches lists.
    LogTextInt("[timerUpdateUITimer] default ui_tag = ", tag);
    SetTrayIcon(App.TrayIconOffline);
}

bool TfrmMainDLMR1::ShowConnectionState(int16_t tag)
{
    switch (tag) {
    // Login failed while online: LogOutForTheService is handed the logout click as its action.
    case __uiOnlineButLoginFailed:
        SetTrayIcon(App.TrayIconOffline);
        g.UpdateConnectionStatusText(1, 1, 0);
        LogOutForTheService([this] { mnuUserLogoutClick(); });
        return true;
    case __uiOfflineOrDownloadError:
        SetTrayIcon(App.TrayIconOffline);
        g.UpdateConnectionStatusText(-1, 1, 1);
        RefreshMenusAndZentor();
        return true;
    case __uiOnlineAndLogged:
        SetTrayIcon(App.TrayIconNormal);
        g.UpdateConnectionStatusText(1, 1, 0);
        ClearStatusTextAndShowVersion();
        UpdateLogoutCaptions(Uzivatele.HasActiveUser());
        // exchange(0) reads and clears the start-page request in one step, so several logged-in
        // tags open the page at most once per request, and only when the startup setting is on.
        if (g.StartPageWanted.exchange(0) != 0 && Setup.GetBool("SettingsStartupDalmoraCz"))
            g.StartOpenWebPageLoggedIn(TNString(""));
        RefreshMenusAndZentor();
        UpdateHeader();
        return true;
    case __uiOnlineAndLoginNotTested:
        LogText("[timerUpdateUITimer] __uiOnlineAndLoginNotTested");
        SetTrayIcon(App.TrayIconNormal);
        g.UpdateConnectionStatusText(1, 1, 1);
        ClearStatusTextAndShowVersion();
        RefreshMenusAndZentor();
        return true;
    default:
        return false;
    }
}

// Shared tail of the connection tags: menu items first, then the header layout, then the organizer
// view.
void TfrmMainDLMR1::RefreshMenusAndZentor()
{
    UpdateMainMenuItems();
    ResizeHeaderComponents();
    pages_->UpdateZentor(1);
}

// The first six tags write to the info label; the last two write to the status bar's text panel
// instead.
bool TfrmMainDLMR1::ShowProgressText(int16_t tag)
{
    switch (tag) {
    case __uiTextLogingUser:
        ShowInfoText("Přihlašuji uživatele");
        return true;
    case __uiTextUserLogged:
        ShowInfoText("Uživatel přihlášen");
        return true;
    case __uiTextLoadingData:
        ShowInfoText("Načítám data");
        return true;
    case __uiTextLoadingDataCount:
        // The count text is built when the tag is worked off, so it shows the counters at that
        // moment, not when the tag was queued.
        ShowInfoText(LoadingCountText().c_str());
        return true;
    case __uiTextWorking:
        ShowInfoText("Pracuji");
        return true;
    case __uiTextRunningApplication:
        ShowInfoText("Spouštím aplikaci");
        return true;
    case __uiStatusText_Synchronising:
        View.StatusBars[kStatusTextPanel].SetText("Synchronizuji...", "");
        return true;
    case __uiStatusText_Empty:
        View.StatusBars[kStatusTextPanel].SetText("", "");
        return true;
    default:
        return false;
    }
}

bool TfrmMainDLMR1::RefreshShownData(int16_t tag)
{
    switch (tag) {
    case __uiUpdateShownData: {
        LogWrite("[]", "__uiUpdateShownData", false);
        // Only this full refresh is timed; its milliseconds go to g.shownDataRefresh.
        const int64_t started = plat::MonotonicMilliseconds();
        pages_->zentorGetUpcomingEvents(1);
        UpdateActuallyShownData("timerUpdateUITimer (4, __uiUpdateShownData)");
        g.shownDataRefresh.Done(plat::MonotonicMilliseconds() - started);
        return true;
    }
    case __uiUpdateShownData_NoSync:
        // The flag is set before the refresh call and is not cleared in this method.
        noSyncInUpdateActuallyShownData = true;
        pages_->zentorGetUpcomingEvents(1);
        UpdateActuallyShownData("timerUpdateUITimer (9, __uiUpdateShownData_NoSync)");
        return true;
    case __uiUpdateShownData_RefreshAllDayboxes:
        pages_->RefreshAllDayboxes("UpdateZentor(st_changed = true)");
        return true;
    case __uiUpdateZentor:
        pages_->zentorGetUpcomingEvents(1);
        pages_->UpdateZentor(0);
        return true;
    default:
        return false;
    }
}

bool TfrmMainDLMR1::RefreshOrganizers(int16_t tag)
{
    switch (tag) {
    // Refreshes the data, switches to the pages view, and then opens the organizer whose account
    // and id were left in organizerToOpenAccount and organizerToOpen.
    case __uiOpenEditedOrganizer:
        pages_->UpdateZentor(1);
        UpdateActuallyShownData("timerUpdateUITimer (10, __uiOpenEditedOrganizer)");
        controlOpenRequestedView(kPages);
        pages_->Pages_ShowCalendarOrPage(organizerToOpenAccount, organizerToOpen);
        return true;
    case __uiUpdateSubscribedOrganizers:
        // Escape first closes whatever is open; then the organizer list is cleared and rebuilt
        // from the upcoming events.
        btnESCClick();
        pages_->ClearZentorListBuilt();
        pages_->zentorGetUpcomingEvents(1);
        pages_->UpdateZentor(1);
        UpdateActuallyShownData("timerUpdateUITimer (__uiUpdateSubscribedOrganizers)");
        return true;
    case __uiUpdateSideboard:
        // The sideboard is reopened only if it exists and is visible; the tag counts as handled
        // either way.
        if (pSideboard != nullptr && pSideboard->Visible())
            pages_->ReopenSideboard();
        return true;
    default:
        return false;
    }
}

bool TfrmMainDLMR1::RefreshHomePage(int16_t tag, uint32_t param)
{
    switch (tag) {
    case __uiUpdateHpTasks:
        pages_->UpdateHpTasks();
        return true;
    case __uiUpdateHpNotesAndTasks:
        RefreshHomeLists(*pages_, param);
        return true;
    case __uiUpdateHeaderUser:
        UpdateHeaderUser();
        pages_->UpdateZentor(1);
        return true;
    default:
        return false;
    }
}

bool TfrmMainDLMR1::RunSessionRequest(int16_t tag)
{
    switch (tag) {
    case __uiCloseApplication:
        // A close put off for the update leaves the tray icon and the window as they are.
        if (PutOffCloseForUpdate())
            return true;
        SetTrayIcon(App.TrayIconOffline);
        Close();
        return true;
    case __uiRunAppUpdate:
        SetTrayIcon(App.TrayIconOffline);
        // Flags first, then Close(), so the close finds the update already requested.
        WantUpdateAtClose();
        Close();
        return true;
    case __uiFastSync:
        g.FastSync("__uiFastSync");
        return true;
    case __uiDeactivatedUser:
        DeactivatedUser();
        return true;
    default:
        return false;
    }
}

// Both ways of reading the account as deactivated need an active user.
void TfrmMainDLMR1::DeactivatedUser()
{
    TNUser user;
    if (!Uzivatele.GetActiveUser(&user))
        return;
    // The account counts as deactivated when the user is signed in and marked deactivated, or when
    // the user is deleted, signed in or not; any other state returns without a box.
    if (!((signedIn == 1 && user.Deactivated != 0) || user.Deleted != 0))
        return;
    // The tags go on being worked off beneath the box: a later pass's tag
    // finds it open and closes nothing.
    if (Asking(kDeactivatedQuestion))
        return;
    // The whole question is LogOutForTheService's action. The box shows and restores the window,
    // waits the pause, tells the user, and then logs out through the menu handler.
    LogOutForTheService([this] {
        AskFromLoop(kDeactivatedQuestion, [this] {
            ShowApplication("[timerUpdateUITimer] __uiDeactivatedUser", 5);
            RestoreApplication();
            plat::SleepMilliseconds(kDeactivatedPauseMs);
            MB("Tento uživatelský účet byl deaktivován.\nNyní budete ze Dalmora odhlášeni.\n", "Účet deaktivován", 0);
            mnuUserLogoutClick();
        });
    });
}

void TfrmMainDLMR1::ShowInfoText(const char* text)
{
    // Every progress text uses the same colour and turns the hint off.
    label9LoginTest->SetCaption(text);
    label9LoginTest->Font().SetColor(kInfoTextColour);
    label9LoginTest->SetShowHint(false);
}

void TfrmMainDLMR1::SetTrayIcon(int32_t index)
{
    // While the bell shows new items, the signed-in icon is the unread one:
    // a pass's tag must not put the plain icon back over them.
    const TNViewItem* bell = View.GetComponent("btnHeaderBell");
    // With the bell's value at 2, a request for the normal icon sets the unread icon instead; the
    // offline icon passes through unchanged.
    if (index == App.TrayIconNormal && bell != nullptr && bell->Value > 0)
        index = App.TrayIconUnread;
    trayIcon->SetIconIndex(index);
}

void TfrmMainDLMR1::UpdateLogoutCaptions(bool offered)
{
    // The caption names the login only when the logout is offered and an active user is found. The
    // popup item hides when the logout is not offered; the main menu item only changes its
    // caption.
    std::string caption = "Odhlásit uživatele";
    TNUser user;
    if (offered && Uzivatele.GetActiveUser(&user))
        caption += " " + std::string(user.Login.View());
    mnuUserLogout->SetCaption(caption);
    pmnuUserLogout->SetCaption(caption);
    pmnuUserLogout->SetVisible(offered);
}
