/*
 * Finds and shows due alerts, and starts the session's one-off background calls. DisplayAlerts
 * runs on its own worker (StartDisplayAlerts). It first sends pending alert answers, then takes
 * the earliest due showable alert of the first PIM and asks the service whether to show it. If the
 * service says yes, the alert is posted to the main thread, which waits for the notification timer
 * and then arms it. If the service says no, the alert is marked so it is never chosen again.
 * SignInGeneration is taken before each network call and checked afterwards, so an answer that
 * arrives after a log-out changes nothing.
 */
#include "online/global.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/hooks.h"
#include "online/session_hooks.h"
#include "online/session_worker.h"
#include "platform/core/clock.h"
#include "platform/core/main_loop.h"
#include "platform/core/thread.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Waits at most 25 ms × 10000 polls, about 250 s, for the timer; after that the alert is handed
// over even if the timer is still on.
constexpr int64_t kNotTimerPollMs = 25;
constexpr int32_t kNotTimerPolls = 10000;
// Any nonzero Deleted makes Showable reject the alert, so this value keeps it out of
// ChooseDueAlert and NextAlertDueTime.
constexpr uint32_t kDeletedByService = 999;

// Runs `task` on the main loop after `ms`.
void PostAfter(int64_t ms, std::function<void()> task)
{
    // The sleep runs on a separate worker so the main loop is never blocked; only the task itself
    // runs on the main thread.
    auto* worker = new TSessionWorker("TNotTimerWait", [ms, task = std::move(task)] {
        plat::SleepMilliseconds(ms);
        plat::PostToMainThread(task);
    });
    // If the worker cannot start, it is freed and the task never runs, so that alert's wait for
    // the timer ends there.
    if (!worker->Resume())
        delete worker;
}

// On the main thread: waits while timerNot is on, then hands the alert to it,
// unless a log-out ended its sign-in meanwhile.
void OpenAlertWhenTimerIsFree(uint32_t alertId, uint32_t generation, int32_t poll)
{
    Guarded("[g.DisplayAlerts][OpenAlert]", [&] {
        // Every delayed retry checks this again, so a log-out during the wait stops the whole
        // chain of polls.
        if (g.SignInGeneration != generation) {
            LogTextUInt("[g.DisplayAlerts][DROPPED] alert of an earlier sign-in; AlertID = ", alertId);
            return;
        }
        bool busy = SessionHooks.NotTimerEnabled != nullptr && SessionHooks.NotTimerEnabled();
        // Busy and under the limit: the same check is scheduled again with the poll count raised
        // by one.
        if (busy && poll < kNotTimerPolls) {
            PostAfter(kNotTimerPollMs,
                      [alertId, generation, poll] { OpenAlertWhenTimerIsFree(alertId, generation, poll + 1); });
            return;
        }
        // These fields are set before the timer is armed, so the timer finds them filled in.
        g.AlertDisplay.NotAlertID = alertId;
        g.AlertDisplay.NotValue = 1;
        g.AlertDisplay.Ring = 1;
        if (MainWindowHooks.ArmNotTimer != nullptr)
            MainWindowHooks.ArmNotTimer(1, 1);
    });
}

// An ID of 0 means no alert was chosen.
struct ChosenAlert {
    uint32_t ID = 0;
    uint32_t OrganizerID = 0;
};

// A desktop alert not deleted whose record exists and is not finished.
bool Showable(const TNPIM& pim, const TNPIMAlert* alert)
{
    if (alert == nullptr || alert->Type != 1 || alert->Deleted != 0)
        return false;
    // A PIM with no Records gives -1, so none of its alerts is showable.
    int32_t recordPos = pim.Records ? pim.Records->GetRecordPosByID(alert->RecordID) : -1;
    return recordPos >= 0 && pim.Records->Items[recordPos] != nullptr && pim.Records->Items[recordPos]->Finished <= 0;
}

// The due alert with the smallest time whose record exists and is not
// finished; the first of equal ones.
ChosenAlert ChooseDueAlert(TNPIM& pim, int64_t now)
{
    TNModelReadGuard lock;
    ChosenAlert chosen;
    uint32_t chosenTime = 0;
    for (int32_t i = 0; i < pim.Alerts.Count; ++i) {
        const TNPIMAlert* alert = pim.Alerts.Items[i];
        // Skips alerts not yet due and, once one is chosen, any alert whose time is not strictly
        // earlier. Example: with now = 120 and times 100, 90, 90, the second alert is chosen and
        // the third, which ties with it, is not.
        if (alert == nullptr || alert->AlertTimestamp > now || (chosen.ID != 0 && alert->AlertTimestamp >= chosenTime))
            continue;
        if (!Showable(pim, alert))
            continue;
        chosen = {alert->ID, alert->OrganizerID};
        chosenTime = alert->AlertTimestamp;
    }
    return chosen;
}

} // namespace

void TNGlobal::DisplayAlerts()
{
    Guarded("[TNGlobal::DisplayAlerts]", [&] {
        // exchange returns the old value, so a second pass that starts while one is running
        // returns at once.
        if (AlertDisplay.Busy.exchange(true))
            return;
        TNScopeExit release([&] { AlertDisplay.Busy = false; });

        int64_t now = plat::UnixSeconds();
        // At most one full pass per second of wall-clock time; a pass stopped here does not send
        // answers either.
        if (AlertDisplay.LastRunTime >= now)
            return;
        uint32_t generation = SignInGeneration;
        // SendAlertAnswers only tries the sending lock, so this never waits behind a round that a
        // log-out is already sending.
        SendAlertAnswers();
        AlertDisplay.LastRunTime = now;

        TNPIM* pim = PIM[0];
        if (pim == nullptr)
            return;
        ChosenAlert chosen = ChooseDueAlert(*pim, now);
        // The same alert as last time is not asked about again. This also ends the pass when
        // nothing is due and nothing has been shown yet, since both IDs are 0.
        if (chosen.ID == AlertDisplay.LastShownAlertID)
            return;
        AlertDisplay.AlertShown = 0;
        if (chosen.ID == 0)
            return;
        bool show = GetAlertOnDisplayStatus(chosen.ID, chosen.OrganizerID, Account().Password, OneShotLogin());
        if (SignInGeneration != generation) {
            LogTextUInt("[g.DisplayAlerts][DROPPED] answer of an earlier sign-in; AlertID = ", chosen.ID);
            return;
        }
        if (show) {
            AlertDisplay.AlertShown = 1;
            AlertDisplay.LastShownAlertID = chosen.ID;
            // OpenAlertWhenTimerIsFree expects the main thread, and the generation goes with it so
            // its own check can drop the alert after a log-out.
            plat::PostToMainThread([id = chosen.ID, generation] { OpenAlertWhenTimerIsFree(id, generation, 0); });
            return;
        }
        // The generation is checked again under the write lock: a log-out may have happened
        // between the first check and taking the lock.
        TNModelWriteGuard lock;
        if (SignInGeneration != generation) {
            LogTextUInt("[g.DisplayAlerts][DROPPED] answer of an earlier sign-in; AlertID = ", chosen.ID);
            return;
        }
        // The position is looked up again by ID because the list may have changed while it was
        // unlocked during the network call.
        int32_t pos = pim->Alerts.GetAlertPosByID(chosen.ID);
        if (pos >= 0) {
            // Handled elsewhere: never shown here again.
            pim->Alerts.Items[pos]->Deleted = kDeletedByService;
            pim->Alerts.QueueForSave(pos);
        }
    });
}

// Returns the time of the earliest showable alert strictly after now, the first one on a tie, or 0
// when there is none or the first PIM is missing.
int64_t TNGlobal::NextAlertDueTime(int64_t now)
{
    return Guarded("[TNGlobal::NextAlertDueTime]", int64_t{0}, [&] {
        TNPIM* pim = PIM[0];
        if (pim == nullptr)
            return int64_t{0};
        TNModelReadGuard lock;
        int64_t next = 0;
        for (int32_t i = 0; i < pim->Alerts.Count; ++i) {
            const TNPIMAlert* alert = pim->Alerts.Items[i];
            if (alert == nullptr || alert->AlertTimestamp <= now || (next != 0 && alert->AlertTimestamp >= next))
                continue;
            if (Showable(*pim, alert))
                next = alert->AlertTimestamp;
        }
        return next;
    });
}

bool TNGlobal::OpenWebPageLoggedIn(const TNString& address)
{
    return Guarded("[TNGlobal::OpenWebPageLoggedIn]", false, [&] {
        std::string target;
        // Not logged in: the given address is opened as it is, or the program's web address when
        // none is given. Logged in: a one-time login link is fetched and the address is added to
        // it as its OneTimeReload field.
        if (UserLoginStatus != 1) {
            target = address.IsEmpty() ? std::string(App.WebUrl) : std::string(address.View());
        } else {
            TNString link;
            if (!GetOneTimeLoginLink(OneShotLogin(), Account().Password, true, &link))
                return false;
            target = link.View();
            if (!address.IsEmpty()) {
                TNFormBuilder reload;
                reload.Add("OneTimeReload", address);
                target += "&" + std::string(reload.Text().View());
            }
        }
        // The result is whether the open could be posted to the main thread, not whether the page
        // opened.
        return plat::PostToMainThread([target] { c.OpenUrl(target.c_str()); });
    });
}

// Each Start method passes StartWorker a thread name, its own busy flag and the call to run there.
bool TNGlobal::StartDisplayAlerts()
{
    return StartWorker("TDisplayAlerts", AlertDisplay.WorkerBusy, [] { g.DisplayAlerts(); });
}

bool TNGlobal::StartEmptyLoginWindowStats()
{
    return StartWorker("TEmptyLoginWindowStats", runningEmptyLoginWindowStats,
                       [] { g.SendStatsToServer_EmptyLoginWindowShown(0); });
}

bool TNGlobal::StartExtendedStats(std::vector<std::pair<int32_t, TNString>> reports)
{
    // The reports are moved into the task and sent one after another, in list order.
    return StartWorker("TExtendedStats", runningExtendedStats, [reports = std::move(reports)] {
        for (const auto& [position, text] : reports)
            g.SendStatsToServer_ExtendedStats(text, position);
    });
}

bool TNGlobal::StartOpenWebPageLoggedIn(const TNString& address)
{
    return StartWorker("TOpenWebPage", OpenWebPageWorkerBusy, [address] { g.OpenWebPageLoggedIn(address); });
}

bool TNGlobal::StartFlagMessageForUsers(uint32_t itemId)
{
    return StartWorker("TFlagMessageForUsers", FlagMessageWorkerBusy,
                       [itemId] { g.FlagMessageForUsers(g.OneShotLogin(), g.Account().Password, false, itemId); });
}
