#include "online/online_pass.h"
#include "online/online_steps.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/window_calls.h"
#include "online/window_state.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

constexpr int64_t kSaveEverySeconds = 180;
constexpr uint32_t kIdleBeforeSaveSeconds = 20;
constexpr int32_t kLogOutTag = 999;
constexpr int32_t kBusyRearmMinMs = 1;

// Set while a pass thread runs passes that continue a drain of uploads.
std::atomic<bool> draining{false};
std::atomic<uint32_t> runsEnded{0};

void Calling(const char* step)
{
    LogWrite("[TOnline][MAIN_LOOP] Calling ", (std::string(step) + "...").c_str(), false);
}

int32_t DownloadedItems()
{
    int32_t items = 0;
    for (const auto& count : g.SyncCounters.Downloaded)
        items += count.load();
    return items;
}

} // namespace

// ---------------------------------------------------------------------------
// The timer and its re-arming

bool TNGlobal::OnlineTimerFired()
{
    return Guarded("[TfrmMainDLMR1::timerOnlineTimer]", false, [&] {
        if (Close != 0) {
            LogTextInt("[TfrmMainDLMR1::timerOnlineTimer][RETURN] g.Close = ", Close.load());
            return false;
        }
        if (OnlineTimerTag == kLogOutTag)
            return false;
        // A fast-pass delay of 0 would make the timer poll the busy pass
        // without a pause, taking a processor from the pass itself.
        const int32_t busyDelay = std::max(FastPassDelayMs.load(), kBusyRearmMinMs);
        uint8_t idle = 0;
        if (!OnlineThreadRunning.compare_exchange_strong(idle, 1)) {
            std::lock_guard<std::mutex> guard(OnlineTimerMutex);
            TNWindowCalls::ArmOnlineTimer(busyDelay);
            return false;
        }
        auto* pass = new TOnline();
        if (!pass->Resume()) {
            delete pass;
            OnlineThreadRunning = 0;
            std::lock_guard<std::mutex> guard(OnlineTimerMutex);
            TNWindowCalls::ArmOnlineTimer(busyDelay);
            return false;
        }
        return true;
    });
}

void TNGlobal::RearmOnlineTimer()
{
    // Asked before the timer's lock: the model lock is never taken under it,
    // since the user interface may hold the model lock when it asks for a
    // pass. A change made after this asks for its pass itself. A wish already
    // set stays set (only a pass takes it up): the walk over the pending
    // items is spared then, as in every pass of a drain.
    bool uploadPending = NewSyncWanted == 0 && UploadPendingNow();
    // Under the lock RunOnlineNow takes, so that a wish made meanwhile is
    // never overwritten by a longer interval.
    std::lock_guard<std::mutex> guard(OnlineTimerMutex);
    int64_t nowMs = plat::MonotonicMilliseconds();
    int32_t interval = 0;
    if (NewSyncWanted != 0 || uploadPending) {
        interval = FastPassDelayMs;
    } else if (WindowState.IsActivePage("Login")) {
        interval = LoginPageDelayMs;
    } else {
        int64_t seconds = SyncInterval.load();
        interval =
            seconds > 0 ? static_cast<int32_t>(std::min<int64_t>(seconds * 1000, INT32_MAX)) : FastPassDelayMs.load();
    }
    int64_t deadline = UploadBackOff.EarliestDeadline(nowMs);
    if (deadline >= 0)
        interval = static_cast<int32_t>(std::min<int64_t>(interval, deadline - nowMs));
    LogTextInt("[TOnline] frmMainDLMR1->timerOnline->Interval = ", interval);
    TNWindowCalls::ArmOnlineTimer(interval);
}

// ---------------------------------------------------------------------------
// The pass

TOnline::TOnline() : plat::TThread("TOnline")
{
    FreeOnTerminate = true;
}

void TOnline::Execute()
{
    // While uploads drain with no pause between passes, the next pass runs
    // on this thread: it keeps its connection to the service, and no thread
    // is started per item.
    const TNSignInScope servedSignIn;
    const uint32_t generation = g.SignInGeneration;
    bool last = false;
    bool continued = false;
    while (!last) {
        // A pass that continues a drain repeats the last one's lines up to
        // its upload: only its errors and the upload's own line are logged,
        // unless it uploads nothing (onlineSynchronise ends the scope then).
        if (continued)
            quiet_.emplace();
        draining.store(continued);
        uploadedId_ = 0;
        shownDataChanged_ = false;
        pageTaken_ = false;
        // Painting and the record change sequence hold the model lock, which
        // every request takes before it applies an answer: nothing to wait
        // for here, and nothing to clear.
        LogTextInt("[TOnline][BEGIN] g.DoUploadSync = ", g.DoUploadSync.load());
        g.DosloKVyjimceVlaknaOnline = 0;
        Guarded("TOnline", [&] { RunSteps(generation); });
        continued = DrainGoesOn(generation);
        last = !continued && !NextPageAtOnce(generation);
        if (last) {
            g.OnlineThreadRunning = 0;
            if (g.Close == 0)
                g.RearmOnlineTimer();
        }
        // While a download's pages follow one another, the screen catches
        // up a few times a second and after the last page.
        if (g.Close == 0)
            g.QueueDownloadRefreshes(shownDataChanged_, uploadedId_ == 0 && g.NewSyncWanted != 0);
        LogTextInt("[TOnline][END] g.DoUploadSync = ", g.DoUploadSync.load());
        quiet_.reset();
    }
    draining.store(false);
    if (g.Close == 0)
        RunEnded();
}

void TOnline::RunEnded()
{
    const uint32_t run = ++runsEnded;
    LogTextInt("[TOnline][RUN_END] runs = ", static_cast<int32_t>(run));
    // Even a run that queued nothing wakes the timer, so that it tells.
    TNWindowCalls::WakeUiTagConsumer();
}

uint32_t TOnline::RunsEnded()
{
    return runsEnded.load();
}

bool TOnline::Draining()
{
    return draining.load();
}

bool TOnline::StillSignedIn(uint32_t generation)
{
    // The end of the program, a log-out or a new sign-in end the run here.
    return g.Close == 0 && g.OnlineTimerTag != kLogOutTag && g.SignInGeneration == generation && g.UserLoginStatus == 1;
}

bool TOnline::DrainGoesOn(uint32_t generation) const
{
    // As the timer would start it: a confirmed upload asks for the next pass
    // at once when the fast-pass delay is 0.
    return uploadedId_ != 0 && g.FastPassDelayMs == 0 && StillSignedIn(generation) &&
           (g.NewSyncWanted != 0 || g.UploadPendingNow());
}

bool TOnline::NextPageAtOnce(uint32_t generation) const
{
    // A download whose page was full fetches the next without the timer's
    // pause: a first sign-in to a large account would otherwise wait a
    // fast-pass delay, and the main thread's turn to start a pass, per page.
    // Only while pages bring items, so a wish that every pass renews never
    // spins here.
    return pageTaken_ && g.NewSyncWanted != 0 && !g.SessionEnd.LogOutUnderWay() && StillSignedIn(generation);
}

void TOnline::RunSteps(uint32_t generation)
{
    TNPIM* pim = PIM[0];
    if (pim == nullptr || pim->LoadingPimNow || pim->SavingPimNow)
        return;
    // The login page's tests and a new account go first, and alone.
    if (g.NewAccount.PreLoginTestPending != 0 || g.NewAccount.RequestPending != 0) {
        LogText("[TOnline][MAIN_LOOP_A] Calling onlineCreateNewAccount...");
        onlineCreateNewAccount();
        LogText("[TOnline][MAIN_LOOP_A] Calling onlineProceedTests...");
        onlineProceedTests();
        return;
    }
    LogTextInt("[TOnline][MAIN_LOOP] g.DoUploadSync = ", g.DoUploadSync.load());
    int64_t now = TNLocalClock::Now();
    Calling("onlineGetIdleStatus");
    onlineGetIdleStatus();
    Calling("onlineSaveBasicProfileSettings");
    onlineSaveBasicProfileSettings();
    Calling("onlineCreateNewAccount");
    onlineCreateNewAccount();
    Calling("onlineProceedTests");
    onlineProceedTests();
    if (raf.Items.empty() || App.raFileAllPIM < 0) {
        LogTextInt("[TOnline] raf.Items != NULL || App.raFileAllPIM = ", App.raFileAllPIM);
        return;
    }
    Calling("onlineShowNotificationWindows");
    onlineShowNotificationWindows(now);
    Calling("onlineSynchronise");
    shownDataChanged_ = onlineSynchronise(now);
    // While a log-out waits, a pass that confirmed no upload sends the
    // answers to alerts: the alert display, which sends them otherwise,
    // runs no more. An upload that found no service ends the log-out's
    // sending, and is not followed by a wait on the same silence.
    if (uploadedId_ == 0 && g.SessionEnd.LogOutUnderWay() && g.Online != 0 && g.SignInGeneration == generation) {
        Calling("SendAlertAnswers");
        g.SendAlertAnswers();
    }
    // A confirmed upload ends the pass; the next one follows at once.
    if (uploadedId_ != 0)
        return;
    // While a log-out waits, a pass only sends, also when the log-out began
    // during these steps. Once the exit or a log-out has cut its sign-in
    // off, it has nothing left to ask: the alerts' check alone would retry
    // for seconds while the exit waits.
    auto next = [generation](const char* step) {
        if (g.SessionEnd.LogOutUnderWay() || g.SignInGeneration != generation)
            return false;
        Calling(step);
        return true;
    };
    if (next("Sync2GetActualUserProfilePicture"))
        g.Sync2GetActualUserProfilePicture(false);
    if (next("onlineSaveSettingsAndPIM"))
        onlineSaveSettingsAndPIM(now);
    if (next("onlineDisplayAlerts"))
        onlineDisplayAlerts();
    if (next("onlineCheckOrganizersExistence"))
        onlineCheckOrganizersExistence();
    if (next("Sync2GetContactsUsersProfilePictures"))
        g.Sync2GetContactsUsersProfilePictures();
    if (next("Sync2GetContactsRequestsProfilePictures"))
        g.Sync2GetContactsRequestsProfilePictures();
    if (next("onlineGetObjectData"))
        onlineGetObjectData();
    if (next("onlineIgnoreOrAcceptContactsRequests"))
        onlineIgnoreOrAcceptContactsRequests();
    if (next("onlineMarkAllNotificationsAsRead"))
        onlineMarkAllNotificationsAsRead();
    if (next("onlineProceedAPIQueue"))
        g.onlineProceedAPIQueue();
    if (next("onlineGetAvailableOrganizers"))
        onlineGetAvailableOrganizers(now);
    if (next("onlineOrganizersFullResync"))
        onlineOrganizersFullResync(now);
}

// A log-out that began while the pass downloads gets the service for what
// waits to go up: the download on the network ends, no other starts. New
// items that wait for a download's match wait for this one.
bool TOnline::DownloadMayGoOn()
{
    if (!g.SessionEnd.LogOutUnderWay() || g.MatchNewItemsFirst)
        return true;
    LogText("[TOnline::onlineSynchronise] a log-out began: no further download");
    return false;
}

bool TOnline::onlineSynchronise(int64_t now)
{
    bool wanted = g.NewSyncWanted != 0;
    if (g.Online != 0 && !wanted && g.DoUploadSync == 0 && !g.UploadPendingNow() &&
        now <= g.LastSyncTime + g.SyncInterval) {
        LogTextInt("[TOnline::onlineSynchronise][NO_SYNC] g.SyncInterval = ", g.SyncInterval.load());
        LogTextInt("[TOnline::onlineSynchronise] now <= g.LastSyncTime+g.SyncInterval = ",
                   static_cast<int32_t>(g.LastSyncTime + g.SyncInterval - now));
        return false;
    }
    // The wish is taken up now; whatever asks for a pass from here on
    // sets it again.
    g.NewSyncWanted = 0;
    if (g.UserLoginStatus != 1) {
        g.Sync2CheckInstID();
        return false;
    }
    bool result = false;
    auto calling = [](const char* name) { LogWrite("[TOnline::onlineSynchronise] Calling ", name, false); };
    calling("Sync2CheckInstID");
    g.Sync2CheckInstID();
    calling("Sync2Upsync (first)");
    uint32_t sent = 0;
    if (g.Sync2Upsync(&sent)) {
        // Confirmed: no downloads in this pass, the next one uploads on.
        uploadedId_ = sent;
        result = true;
    } else if (g.SessionEnd.LogOutUnderWay()) {
        LogText("[TOnline::onlineSynchronise] a log-out waits: no download");
    } else {
        quiet_.reset();
        bool organizersChanged = false;
        bool dataChanged = false;
        bool recordsChanged = false;
        const int32_t downloadedBefore = DownloadedItems();
        bool goOn = true;
        auto downloadGoesOn = [&goOn] {
            goOn = goOn && DownloadMayGoOn();
            return goOn;
        };
        calling("Sync2UsersOrganizers");
        g.Sync2UsersOrganizers(&organizersChanged);
        LogTextInt("[TOnline::onlineSynchronise] Sync2UsersOrganizers_sync_pim_result = ", organizersChanged ? 1 : 0);
        if (downloadGoesOn()) {
            calling("Sync2Alerts_Notifications_Contacts_Groups_Types_etc");
            g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc(&dataChanged);
            LogTextInt(
                "[TOnline::onlineSynchronise] Sync2Alerts_Notifications_Contacts_Groups_Types_sync_pim_result = ",
                dataChanged ? 1 : 0);
        }
        if (downloadGoesOn()) {
            calling("Sync2Records");
            g.Sync2Records(&recordsChanged);
            LogTextInt("[TOnline::onlineSynchronise] Sync2Records_sync_pim_result = ", recordsChanged ? 1 : 0);
        }
        pageTaken_ = DownloadedItems() != downloadedBefore;
        // Where a long first download stands: the records taken so far, and
        // whether another page follows at once (none after the last one).
        const std::string taken = std::to_string(g.SyncCounters.Downloaded[1].load()) +
                                  ", next page at once = " + (g.NewSyncWanted != 0 ? "1" : "0");
        LogWrite("[TOnline::onlineSynchronise] records downloaded = ", taken.c_str(), false);
        if (downloadGoesOn()) {
            calling("Sync2GetImagesAndAditionalDataAndTestShownRecords");
            g.Sync2GetImagesAndAditionalDataAndTestShownRecords();
            calling("Sync2GetImagesAndAditionalDataAndTestShownRecords...and done");
        }
        result = organizersChanged || dataChanged || recordsChanged;
    }
    for (int32_t position = 0; position < App.PimServersCount && position < kMaxPimServers; ++position) {
        if (TNPIM* pim = PIM[position]) {
            LogTextInt("[TOnline::onlineSynchronise] Calling PIM[0]->CheckAll(); pim_srv_pos = ", position);
            pim->CheckAll();
        }
    }
    // A pass that confirmed an upload ends early and the next follows at
    // once: the record to be notified constantly is picked by the passes
    // that end normally, not thousands of times over while changes drain
    // (each pick walks every record).
    for (int32_t position = 0; uploadedId_ == 0 && position < App.PimServersCount && position < kMaxPimServers;
         ++position) {
        TNPIM* pim = PIM[position];
        if (pim == nullptr || pim->Records == nullptr)
            continue;
        std::shared_ptr<const TNPIMRecord> notify;
        {
            TNModelWriteGuard lock;
            notify.reset(pim->Records->GetNotifyConstantly());
        }
        if (notify) {
            g.SetNotifyConstantlyRecord(std::move(notify));
            break;
        }
    }
    return result;
}

void TOnline::onlineSaveSettingsAndPIM(int64_t now)
{
    if (g.UserLoginStatus != 1)
        return;
    LogText("[TOnline::onlineSaveSettingsAndPIM][BEGIN]");
    TNPIM* pim = PIM[0];
    if (g.pleaseSavePIM.exchange(0) == 1) {
        LogText("[TOnline::onlineSaveSettingsAndPIM] g.pleaseSavePIM = true");
        LogText("[TOnline::onlineSaveSettingsAndPIM] Saving PIM[0]...");
        pim->Save(false, false);
    }
    if (now - g.LastDataSaveTime > kSaveEverySeconds && TNCommon::GetIdleSeconds() > kIdleBeforeSaveSeconds) {
        LogText("[TOnline::onlineSaveSettingsAndPIM] Saving settings...");
        if (Dirs.UsersSetupFile.Length > 0)
            Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
        LogText("[TOnline::onlineSaveSettingsAndPIM] Saving PIM[0]...");
        pim->Save(false, false);
        g.LastDataSaveTime = now;
    }
    LogText("[TOnline::onlineSaveSettingsAndPIM][END]");
}

void TOnline::onlineCheckOrganizersExistence()
{
    if (g.pleaseCheckOrganizers.exchange(0) != 1)
        return;
    g.Sync2CheckOrganizersExistence();
    if (TNPIM* pim = PIM[0])
        pim->CheckAll();
    TNWindowCalls::gDeskPageChanged();
}

// ---------------------------------------------------------------------------
// Steps that come with later work

void TOnline::onlineGetIdleStatus()
{
    online::onlineGetIdleStatus();
}

void TOnline::onlineSaveBasicProfileSettings()
{
    online::onlineSaveBasicProfileSettings();
}

void TOnline::onlineCreateNewAccount()
{
    online::onlineCreateNewAccount();
}

void TOnline::onlineProceedTests()
{
    online::onlineProceedTests();
}

void TOnline::onlineShowNotificationWindows(int64_t now)
{
    online::onlineShowNotificationWindows(now);
}

void TOnline::onlineDisplayAlerts()
{
    online::onlineDisplayAlerts();
}

void TOnline::onlineGetObjectData()
{
    g.GetNextObjectData();
}

void TOnline::onlineIgnoreOrAcceptContactsRequests()
{
    online::onlineIgnoreOrAcceptContactsRequests();
}

void TOnline::onlineMarkAllNotificationsAsRead()
{
    online::onlineMarkAllNotificationsAsRead();
}

void TOnline::onlineGetAvailableOrganizers(int64_t now)
{
    g.GetAvailableOrganizers(now);
}

void TOnline::onlineOrganizersFullResync(int64_t now)
{
    g.QueueOrganizersFullResync(now);
}
