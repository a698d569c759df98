/*
 * Runs the small steps of an online pass: the idle status, a requested account creation, the
 * queued account and login tests, the notification windows and the alert display. Most steps run
 * inside Guarded with their log tag and act only when a flag of the new-account state asks for
 * them, clearing it as they go. The notification step repositions a slot's window whenever
 * SetNotWindowScreenStamp has published a stamp that slot has not yet seen, and closes the window
 * once AlertStillShown answers false.
 */
#include "online/online_steps.h"

#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/window_calls.h"
#include "online/window_state.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>

namespace online {

namespace {

// Written into an alert's Deleted field when the service says the alert is not on display; any
// nonzero Deleted makes AlertStillShown answer false at once, with no request.
constexpr uint32_t kDeletedByService = 999;
// The key of an alert's display-status request among the back-offs.
constexpr int32_t kAlertType = 4;

// screenStamp starts at 1 and every slot stamp at 0, so the first pass that finds a slot in use
// sees 0 against 1 and repositions its window; later passes do so only after a new stamp is set.
std::atomic<uint32_t> screenStamp{1};
std::atomic<uint32_t> slotStamps[TNWindowState::kNotWindowSlots] = {};

// Whether the alert of a window on screen is still to be shown; marks it
// handled (Deleted 999, saved) when the service says so.
bool AlertStillShown(uint32_t alertId)
{
    TNPIM* pim = PIM[0];
    if (pim == nullptr)
        return false;
    uint32_t organizer = 0;
    uint32_t deleted = 0;
    {
        TNModelReadGuard lock;
        int32_t pos = pim->Alerts.GetAlertPosByID(alertId);
        // An alert no longer in the local list keeps its window open.
        if (pos < 0)
            return true;
        organizer = pim->Alerts.Items[pos]->OrganizerID;
        deleted = pim->Alerts.Items[pos]->Deleted;
    }
    if (deleted > 0)
        return false;
    // Without an answer the window stays, and the next request waits as a
    // failed upload does instead of going out at every pass.
    if (g.AlertStatusBackOff.BackingOff(kAlertType, alertId, plat::MonotonicMilliseconds()))
        return true;
    // Read before the request so that a change of sign-in while it runs can be seen below.
    uint32_t generation = g.SignInGeneration;
    bool answered = false;
    const bool shown = g.GetAlertOnDisplayStatus(alertId, organizer, g.Account().Password, g.OneShotLogin(), &answered);
    if (!answered) {
        // The back-off bound is the sync interval scaled by 1000 for the millisecond clock, never
        // below kFirstDelayMs: an interval of 60 gives 60000.
        const int64_t bound =
            std::max<int64_t>(static_cast<int64_t>(g.SyncInterval.load()) * 1000, TNUploadBackOff::kFirstDelayMs);
        g.AlertStatusBackOff.Failed(kAlertType, alertId, plat::MonotonicMilliseconds(), bound);
        return true;
    }
    g.AlertStatusBackOff.Succeeded(kAlertType, alertId);
    if (shown)
        return true;
    TNModelWriteGuard lock;
    // A sign-in that changed during the request leaves the alert alone; the position is looked up
    // again because the read lock was released.
    if (g.SignInGeneration != generation)
        return true;
    int32_t pos = pim->Alerts.GetAlertPosByID(alertId);
    if (pos >= 0) {
        pim->Alerts.Items[pos]->Deleted = kDeletedByService;
        pim->Alerts.QueueForSave(pos);
    }
    return false;
}

} // namespace

void SetNotWindowScreenStamp(uint32_t stamp)
{
    screenStamp = stamp;
}

void onlineGetIdleStatus()
{
    g.GetUserIdleStatus();
}

void onlineCreateNewAccount()
{
    Guarded("[TOnline::onlineCreateNewAccount]", [] {
        // exchange(0) both reads and clears the request, so one request makes one account.
        if (g.NewAccount.RequestPending.exchange(0) == 0)
            return;
        TNNewAccountState::Texts texts = g.NewAccount.Get();
        int32_t result = g.CreateNewAccount(texts.UserName, texts.Password, texts.UserPath);
        LogTextInt("[TOnline::onlineCreateNewAccount] result = ", result);
    });
}

void onlineProceedTests()
{
    Guarded("[TOnline::onlineProceedTests]", [] {
        TNNewAccountState& state = g.NewAccount;
        if (state.NewestVersionTest.exchange(0) != 0)
            g.GetNewestVersion();
        uint8_t pathTest = 1;
        // Only a value of exactly 1 is consumed; any other value is left as it is.
        if (state.UserPathTest.compare_exchange_strong(pathTest, 0))
            g.UsernamePathNotExists(state.Get().UserPath);
        if (state.EmailTest.exchange(0) != 0)
            g.EmailNotExists(state.Get().Email);
        // This flag is cleared only after a request has gone out, so a typed login that fails the
        // checks below is tried again on a later pass.
        if (state.PreLoginTestPending == 0)
            return;
        TNString login = state.Get().TypedLogin;
        const char* text = login.Text != nullptr ? login.Text : "";
        // Nothing is sent for a login that cannot be one; the test waits.
        if (!TNCommon::IsEmail(text) && !TNCommon::IsDigitsOnly(text) && !TNCommon::CheckLogin(text))
            return;
        int32_t result = g.UsernameExists(login);
        // Only results 1 and 2 arm the main window; any answer at all clears the pending test.
        if (result == 1 || result == 2)
            TNWindowCalls::ArmMainFromOnline(result);
        state.PreLoginTestPending = 0;
    });
}

void onlineShowNotificationWindows(int64_t)
{
    Guarded("[TOnline::onlineShowNotificationWindows]", [&] {
        bool wakeMonitor = Setup.GetBool("Settings_TurnMonitorOn");
        for (int32_t slot = 0; slot < TNWindowState::kNotWindowSlots; ++slot) {
            int64_t alertId = WindowState.NotWindowAlertID[slot];
            if (alertId < 0)
                continue;
            uint32_t stamp = screenStamp;
            if (slotStamps[slot].exchange(stamp) != stamp)
                TNWindowCalls::UpdateNotWindowPosition(slot);
            if (wakeMonitor)
                TNWindowCalls::TurnMonitorOn();
            bool shown = AlertStillShown(static_cast<uint32_t>(alertId));
            if (!shown)
                TNWindowCalls::CloseNotWindow(slot);
        }
    });
}

void onlineDisplayAlerts()
{
    // Alerts are shown only while UserLoginStatus is exactly 1.
    if (g.UserLoginStatus == 1)
        g.DisplayAlerts();
}

} // namespace online
