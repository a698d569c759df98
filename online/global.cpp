/*
 * Holds the program-wide TNGlobal object behind g and the online steps every request shares. g
 * names globalStorage.object from the start, but the object exists only between
 * FoundationHooks.ConstructHigherGlobals, which builds it in place, and DestroyHigherGlobals,
 * which runs Destroy and the destructor. A request is built by Sync2SetRequest and posted by
 * PostToApiAt, which stamps the thread's sign-in generation; its answer is read under
 * WaitUntilUiJobFinish's model lock, and Sync2Finish drops that lock. Once SignInGeneration moves
 * on, requests and locks stamped with the earlier value count as ended and are dropped. The last
 * sections queue UI tags and guard shared texts with accountMutex_.
 */
#include "online/global.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/record_file_set.h"
#include "foundation/users.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/hooks.h"
#include "online/window_calls.h"
#include "platform/core/clock.h"
#include "platform/core/identity.h"
#include "platform/core/thread.h"

#include <new>
#include <optional>
#include <string>

namespace {

TNGlobalStorage<TNGlobal> globalStorage;

// 600 polls of 25 ms make a wait of at least 15 s before the blocking take.
constexpr int64_t kPollMs = 25;
constexpr int32_t kWaitPolls = 600;

// The model lock a request of this thread took in WaitUntilUiJobFinish.
thread_local std::unique_ptr<TNModelWriteGuard> requestLock;
// The sign-in generation of this thread's last post.
thread_local uint32_t postGeneration = 0;
// The sign-in this thread's requests serve (TNSignInScope); unset, each
// request serves the one current when it is posted.
thread_local std::optional<uint32_t> servedGeneration;

// Inside a TNSignInScope, the generation at the scope's start; otherwise the current one, so an
// unscoped thread is never counted as ended by the comparisons below.
uint32_t GenerationServed()
{
    return servedGeneration.value_or(g.SignInGeneration.load());
}

// Polls for the model lock every 25 ms, logging through `waiting` at each
// poll, up to 600 polls; then calls `timedOut` and waits for it.
template <class Waiting, class TimedOut>
std::unique_ptr<TNModelWriteGuard> TakeModelLock(Waiting&& waiting, TimedOut&& timedOut)
{
    for (int32_t poll = 0; poll < kWaitPolls; ++poll) {
        // A non-blocking try each poll, so logging continues while the lock is busy.
        auto guard = std::make_unique<TNModelWriteGuard>(std::try_to_lock);
        if (guard->Held())
            return guard;
        waiting();
        plat::SleepMilliseconds(kPollMs);
    }
    timedOut();
    return std::make_unique<TNModelWriteGuard>();
}

} // namespace

// g is bound to the storage at compile time; it may be used only while the object exists, between
// ConstructHigherGlobals and DestroyHigherGlobals.
constinit TNGlobal& g = globalStorage.object;

void InstallOnlineGlobals()
{
    plat::SetThreadExceptionReporter([](const char* threadName) {
        ExceptionHandler((std::string("[") + threadName + "]").c_str(), kExceptionOther, 0);
    });
    FoundationHooks.ConstructHigherGlobals = [] { new (&globalStorage.object) TNGlobal(); };
    FoundationHooks.DestroyHigherGlobals = [] {
        // Destroy runs first, under Guarded and with its log lines, while the object is still
        // whole.
        g.Destroy();
        globalStorage.object.~TNGlobal();
    };
}

// ---------------------------------------------------------------------------
// Object

TNGlobal::TNGlobal()
{
    ClockTime = plat::UnixSeconds();
    SecondStartTime = ClockTime;
    GetScreenSize(&ScreenWidth, &ScreenHeight);
    // The last known resolution starts equal to the current screen.
    LastResW = ScreenWidth;
    LastResH = ScreenHeight;
    GetNetBIOSName(&NetBIOSName);
    ResetSessionFlags();
}

TNGlobal::~TNGlobal() = default;

void TNGlobal::Destroy()
{
    Guarded("[TNGlobal::Destroy]", [&] {
        LogText("[TNGlobal::Destroy][BEGIN]");
        uiTags.Clear();
        InfoMessages.Clear();
        LogTextInt("[TNGlobal::Destroy] objectDataCount = ", ObjectData.objectDataCount());
        ObjectData.Clear();
        {
            // AvailableOrganizers is reset only while holding the model write lock, so no other
            // holder of that lock sees it reset midway.
            TNModelWriteGuard lock;
            AvailableOrganizers.reset();
        }
        LogText("[TNGlobal::Destroy][END]");
    });
}

void TNGlobal::ResetSessionFlags()
{
    runningPaintRecordsComponentsList = 0;
    runningChangedRecordSaveSequence = 0;
    DosloKVyjimceVlaknaOnline = 0;
    ObjectData.Clear();
    LastAvailableOrganizersTime = 0;
    apiQueueRequests.Clear();
    UploadBackOff.Clear();
    UploadAttempts.Close();
    uploadSafety_.Clear();
    {
        // Each group of fields is cleared under its own mutex, held only for that group; the last
        // guard stays to the function's end.
        std::lock_guard<std::mutex> guard(atRiskToldMutex_);
        atRiskTold_.clear();
    }
    newChangeAtRisk_ = false;
    saveFailureToldOf_ = false;
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        maybeStored_.clear();
        lookUndecided_.clear();
    }
    AlertStatusBackOff.Clear();
    AlertAnswerBackOff.Clear();
    PictureBackOff.Clear();
    // A save the user did not see through must not reach the next account.
    pleaseSaveBasicProfileSettings = 0;
    basicProfileSettingsChanged = 0;
    std::lock_guard<std::mutex> guard(shownChecksMutex_);
    shownChecks_.clear();
}

int32_t TNGlobal::ServerPosition(int32_t position)
{
    // E.g. with two servers, 1 stays 1 while 5 or -1 become 0; kMaxPimServers bounds it even if
    // PimServersCount is larger.
    return position >= 0 && position < App.PimServersCount && position < kMaxPimServers ? position : 0;
}

bool TNGlobal::GetNetBIOSName(TNString* out)
{
    std::string name = plat::ShortHostName();
    // An empty host name leaves out untouched and returns false.
    if (name.empty())
        return false;
    return out->Set(name.c_str());
}

// ---------------------------------------------------------------------------
// Request head, post and closing step

bool TNGlobal::Sync2SetRequest(const char* name, const TNUser* user, uint8_t withUser, TNFormBuilder* out)
{
    return Guarded("[TNGlobal::Sync2SetRequest]", false, [&] {
        TNUser active;
        // With no user given and withUser 1 the active user is copied in; with withUser 0 no user
        // fields are sent at all.
        if (user == nullptr && withUser == 1) {
            if (!ActiveUserExists() || !Uzivatele.GetActiveUser(&active)) {
                LogText("[Sync2SetRequest][ERROR] !g.ActiveUserExists");
                return false;
            }
            user = &active;
        }
        // Built in a local and moved out only on success, so out is untouched when the active user
        // is missing.
        TNFormBuilder head;
        head.Add("ApiReq", name).AddUInt("InstID", InstID.load());
        if (user != nullptr) {
            // IsVirtual is sent as 1 for any nonzero value.
            head.AddUInt("UserID", user->UserID)
                .Add("Username", user->Login)
                .Add("Pass", user->Password)
                .AddInt("IsVirtual", user->IsVirtual != 0 ? 1 : 0);
        }
        head.Add("NetBIOSName", NetBIOSName);
        *out = std::move(head);
        return true;
    });
}

bool TNGlobal::PostToApi(const TNString& body, TNDownload& download, const TNCancelCheck& cancel)
{
    return PostToApiAt(0, body, download, cancel);
}

TNSignInScope::TNSignInScope()
{
    // Fixes this thread's served sign-in to the current one until the scope ends.
    servedGeneration = g.SignInGeneration.load();
}

TNSignInScope::~TNSignInScope()
{
    // Ending the scope unsets it, so the thread again follows the current sign-in.
    servedGeneration.reset();
}

TNCancelCheck TNGlobal::SignInEndedCheck() const
{
    // The generation is read now and captured by value; the check turns true once SignInGeneration
    // moves away from it.
    uint32_t generation = GenerationServed();
    return [generation] { return g.SignInGeneration != generation; };
}

bool TNGlobal::PostToApiAt(int32_t position, const TNString& body, TNDownload& download, const TNCancelCheck& cancel)
{
    // A worker whose sign-in a log-out has ended sends nothing more: its
    // next requests would each wait on the network while the log-out waits
    // for the worker.
    if (GenerationServed() != SignInGeneration) {
        LogText("[g.PostToApi][NOT_SENT] the sign-in of this request has ended");
        return false;
    }
    // A request of a sign-in the log-out has ended is cut off.
    postGeneration = GenerationServed();
    // A caller's own check replaces the sign-in check rather than adding to it.
    TNCancelCheck check = cancel ? cancel : SignInEndedCheck();
    bool answered = download.Post(App.ApiUrl[position], body.Text != nullptr ? body.Text : "", false, check);
    // Cut off by a log-out or the exit, it never learnt how the connection
    // is.
    if (!answered && (SignInGeneration != postGeneration || TransfersCancelled())) {
        LogText("[g.PostToApi][DROPPED] request of an earlier sign-in cut off");
        return false;
    }
    // A request that gave up on its own short bound met a slow service: the
    // connection stays as the last request that could tell left it.
    if (!answered && download.OwnBoundRanOut) {
        LogText("[g.PostToApi][SLOW] no answer within the request's own bound; Online unchanged");
        return false;
    }
    // An error page is no answer of the service: nothing in it is read.
    bool online = answered && download.ResultCode >= 200 && download.ResultCode <= 299;
    Online = online ? 1 : 0;
    return online;
}

bool TNGlobal::Sync2Finish(bool result, bool newSyncWish, const char*, int16_t uiTag)
{
    Guarded("[TNGlobal::Sync2Finish]", [&] {
        LastSyncTime = plat::UnixSeconds();
        // A wish stays until a pass takes it up; a request that wishes
        // nothing must not cancel another's.
        if (newSyncWish)
            NewSyncWanted = 1;
        // The model lock of this thread goes first, before tags are queued and the online timer
        // armed.
        ReleaseRequestLockOfThread();
        // A request of an ended sign-in, or cut off by the exit, paints
        // nothing: the window has moved on.
        if (GenerationServed() != SignInGeneration || TransfersCancelled())
            uiTag = __uiNone;
        if (uiTag != __uiNone)
            SetUpdateUiTag(uiTag, 0);
        // Either flag arms the online timer for a further pass.
        if (NewSyncWanted != 0 || DoUploadSync != 0)
            RunOnlineNow();
    });
    return result;
}

bool TNGlobal::TakeInstID(uint32_t id)
{
    if (id == 0)
        return false;
    // exchange swaps atomically; the id is written to disk only when it differs, so taking 42
    // twice saves once.
    if (InstID.exchange(id) != id)
        Dirs.SaveInstID(id);
    return true;
}

bool TNGlobal::Sync2CheckInstID()
{
    return Guarded("[TNGlobal::Sync2CheckInstID]", false, [&] {
        // Once confirmed, no request is sent again.
        if (InstIdConfirmed != 0)
            return true;
        TNFormBuilder body;
        if (!Sync2SetRequest("check-inst-id", nullptr, 0, &body))
            return false;
        TNDownload download;
        bool online = PostToApi(body.Text(), download);
        if (online) {
            TNSyncLock lock = WaitUntilUiJobFinish("[g.Sync2CheckInstID]");
            // An answer whose sign-in ended while waiting is not read, and Sync2Finish is not
            // reached.
            if (lock.Stale())
                return false;
            TNString answer(download.DocumentBytes());
            TNString value;
            if (answer.GetXmlValue("inst-id", nullptr, 0, &value, false) && TakeInstID(AnswerUInt(value)))
                InstIdConfirmed = 1;
            // The same answer is checked for a newer program version.
            Sync2TestNewestVersion(&answer);
        } else {
            LogWrite("[TNGlobal::Sync2CheckInstID] g.Online = false ", download.ResultString.Text, false);
        }
        Sync2Finish(online, false, "Sync2CheckInstID",
                    online ? __uiOnlineAndLoginNotTested : __uiOfflineOrDownloadError);
        return online;
    });
}

void TNGlobal::Sync2TestNewestVersion(TNString* answer)
{
    Guarded("[TNGlobal::Sync2TestNewestVersion]", [&] {
        TNString value;
        // An inst-id in any answer passed here is taken, not only in the check above.
        if (answer->GetXmlValue("inst-id", nullptr, 0, &value, false))
            TakeInstID(AnswerUInt(value));
        if (!answer->GetXmlValue("newest-version", nullptr, 0, &value, false))
            return;
        auto newest = static_cast<int32_t>(AnswerInt(value));
        // E.g. running 120: 121 goes on unless 121 is LastAnnouncedVersion; 120 or less is
        // ignored.
        if (newest <= App.VersionNumber || newest == LastAnnouncedVersion)
            return;
        LogTextInt("[g.Sync2TestNewestVersion] newest-version = ", newest);
        // With IsUpdate 0 the hook decides, and nothing happens when no hook is installed;
        // otherwise the update is marked ready and the UI tag queued.
        if (App.IsUpdate == 0) {
            if (OnlineHooks.BeginAutoUpdate != nullptr)
                OnlineHooks.BeginAutoUpdate(newest);
            return;
        }
        UpdatePending = 1;
        App.UpdateReady = 1;
        SetUpdateUiTag(__uiRunAppUpdate, 0);
    });
}

bool TNGlobal::ActiveUserExists()
{
    return Guarded("[TNGlobal::ActiveUserExists]", false, [&] {
        if (!Uzivatele.HasActiveUser()) {
            LogTextInt("[g.ActiveUserExists] ActiveUser not found! Uzivatele.AktivniUzivatel = ",
                       Uzivatele.AktivniUzivatel.load());
            return false;
        }
        // Also needs at least one record file and App.raFileAllPIM not negative.
        if (raf.Items.empty() || App.raFileAllPIM < 0) {
            LogTextInt("[g.ActiveUserExists] raf.Items = NULL || App.raFileAllPIM = ", App.raFileAllPIM);
            return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Waits

void TNGlobal::ReleaseRequestLockOfThread()
{
    // Only a lock taken by this thread's own WaitUntilUiJobFinish is released; other threads'
    // locks are untouched.
    if (requestLock) {
        // Cleared first: a save waiting for the lock must not find it set.
        c.SyncIsRunning = 0;
        requestLock.reset();
    }
}

void TNSyncLock::Release()
{
    // held_ makes a second Release, or one on a lock that took nothing, do nothing.
    if (held_) {
        held_ = false;
        TNGlobal::ReleaseRequestLockOfThread();
    }
}

bool TNSyncLock::Stale() const
{
    return g.SignInGeneration != generation_;
}

TNSyncLock TNGlobal::WaitUntilUiJobFinish(const char* caller)
{
    TNSyncLock lock;
    // The generation of this thread's last PostToApiAt, so Stale tells whether the answer being
    // read belongs to an ended sign-in.
    lock.generation_ = postGeneration;
    // If the thread already holds the request lock, a lock with held_ false comes back, so
    // releasing it keeps the outer one.
    if (requestLock)
        return lock;
    std::string who = caller != nullptr ? caller : "";
    int32_t logCounter = 0;
    requestLock = TakeModelLock(
        [&] {
            // Logs at the 100th poll, then every 99 polls, since the counter restarts at 1.
            if (++logCounter == 100) {
                LogWrite("[WaitUntilUiJobFinish][WAITING...] caller = ", who.c_str(), false);
                logCounter = 1;
            }
        },
        [&] {
            LogText((who + " WaitUntilUiJobFinish TIMEOUT").c_str());
            LogText((who + " WaitUntilUiJobFinish END 2").c_str());
        });
    // Set only after the lock is held, and even for a stale answer; a stale lock stays held until
    // released.
    c.SyncIsRunning = 1;
    lock.held_ = true;
    if (lock.Stale())
        LogWrite("[g.WaitUntilUiJobFinish][DROPPED] answer of an earlier sign-in; caller = ", who.c_str(), false);
    return lock;
}

TNUiJobLock::TNUiJobLock(std::unique_ptr<TNModelWriteGuard> guard, bool setsUiRunning)
    : guard_(std::move(guard)), setsUiRunning_(setsUiRunning)
{
}

TNUiJobLock::TNUiJobLock(TNUiJobLock&& other) noexcept
    : guard_(std::move(other.guard_)), setsUiRunning_(other.setsUiRunning_)
{
    // The moved-from lock no longer clears UiUpdateIsRunning, so only one of the two does.
    other.setsUiRunning_ = false;
}

TNUiJobLock::~TNUiJobLock()
{
    // The flag is cleared before the model lock is released.
    if (setsUiRunning_)
        g.UiUpdateIsRunning = 0;
    guard_.reset();
}

TNUiJobLock TNGlobal::WaitUntilSyncJobIsDone(const char* caller, uint8_t setUiRunning)
{
    std::string who = caller != nullptr ? caller : "";
    int32_t logCounter = 0;
    auto guard = TakeModelLock(
        [&] {
            // Logs at the 40th poll, then every 39.
            if (++logCounter == 40) {
                LogWrite("[WaitUntilSyncJobIsDone][WAITING...] caller = ", who.c_str(), false);
                logCounter = 1;
            }
        },
        [&] {
            LogTextInt("[WaitUntilSyncJobIsDone] g.UiUpdateIsRunning = ", UiUpdateIsRunning.load());
            LogWrite("[WaitUntilSyncJobIsDone][END_2][TIMEOUT] caller = ", who.c_str(), false);
        });
    // Set only once the lock is held; the returned lock clears it when destroyed.
    if (setUiRunning == 1)
        UiUpdateIsRunning = 1;
    return TNUiJobLock(std::move(guard), setUiRunning == 1);
}

// ---------------------------------------------------------------------------
// Fast synchronisation

bool TNGlobal::FastSync(const char* caller)
{
    Guarded("[TNGlobal::FastSync]", [&] {
        LogWrite("[FastSync] caller = ", caller, false);
        // The result is true whatever happens inside.
        LastSyncTime = 0;
        RunOnlineNow();
    });
    return true;
}

void TNGlobal::RunOnlineNow()
{
    // Flag and timer are set together under OnlineTimerMutex, not interleaved with another holder
    // of that mutex.
    std::lock_guard<std::mutex> guard(OnlineTimerMutex);
    NewSyncWanted = 1;
    TNWindowCalls::ArmOnlineTimer(1);
}

// ---------------------------------------------------------------------------
// UI-update tag queue

void TNGlobal::SetUpdateUiTag(int16_t tag, uint32_t param)
{
    Guarded("[TNGlobal::SetUpdateUiTag]", [&] {
        // A tag already queued is not added twice; in a full queue the new tag is logged and
        // dropped.
        switch (uiTags.Push(tag, param)) {
        case TNUiTagQueue::PushResult::Queued:
            break;
        case TNUiTagQueue::PushResult::Duplicate:
            LogTextInt("[g.SetUpdateUiTag][FOUND] tag = ", tag);
            break;
        case TNUiTagQueue::PushResult::Full:
            LogTextInt("[TNGlobal::SetUpdateUiTag][ERROR] uiTagsCount >= __uiTagsMaxCount; uiTagsCount = ",
                       uiTags.Count());
            break;
        }
    });
    // Even a refused tag wakes the consumer, so a full queue drains.
    TNWindowCalls::WakeUiTagConsumer();
}

void TNGlobal::QueueDownloadRefreshes(bool shownChanged, bool morePages)
{
    // Home lists take no shown-data change; each list's Due decides from its own state and
    // morePages.
    if (homeListsRefresh.Due(false, morePages))
        SetUpdateUiTag(__uiUpdateHpNotesAndTasks, kDownloadedRecordsParam);
    if (shownDataRefresh.Due(shownChanged, morePages)) {
        LogText(">>> g.SetUpdateUiTag(__uiUpdateShownData) [AAA]");
        SetUpdateUiTag(__uiUpdateShownData, 0);
    }
}

// ---------------------------------------------------------------------------
// Shared texts

TNAccount TNGlobal::Account() const
{
    // One accountMutex_ guards all these texts and the record; each getter returns a copy, so the
    // caller reads it outside the lock.
    std::lock_guard<std::mutex> guard(accountMutex_);
    return account_;
}

void TNGlobal::UpdateAccount(const std::function<void(TNAccount&)>& change)
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    // change runs holding accountMutex_, a std::mutex, so it must not call any accessor here,
    // which would lock it again on the same thread.
    change(account_);
}

TNString TNGlobal::LoginResultText() const
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    return loginResultText_;
}

void TNGlobal::SetLoginResultText(const TNString& text)
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    loginResultText_ = text;
}

std::string TNGlobal::LoginTransportReason() const
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    return loginTransportReason_;
}

void TNGlobal::SetLoginTransportReason(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    loginTransportReason_ = reason;
}

TNString TNGlobal::SearchText() const
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    return searchText_;
}

void TNGlobal::SetSearchText(const TNString& text)
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    searchText_ = text;
}

std::shared_ptr<const TNPIMRecord> TNGlobal::NotifyConstantlyRecord() const
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    // The shared_ptr copy keeps the record alive for the caller even if it is replaced meanwhile.
    return notifyConstantlyRecord_;
}

void TNGlobal::SetNotifyConstantlyRecord(std::shared_ptr<const TNPIMRecord> record)
{
    std::lock_guard<std::mutex> guard(accountMutex_);
    notifyConstantlyRecord_ = std::move(record);
}
