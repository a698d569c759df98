#pragma once

#include "foundation/app_info.h"
#include "foundation/info_messages.h"
#include "foundation/string.h"
#include "online/form_builder.h"
#include "online/last_chance.h"
#include "online/object_data.h"
#include "online/refresh_gate.h"
#include "online/request_queue.h"
#include "online/session_end.h"
#include "online/session_state.h"
#include "online/transport.h"
#include "online/ui_tag_queue.h"
#include "online/ui_tags.h"
#include "online/upload_attempts.h"
#include "online/upload_backoff.h"
#include "online/upload_safety.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TNDownload;
class TNModelWriteGuard;
class TNPIM;
struct TNChangeAtRisk;
class TNPIMOrganizer;
class TNPIMOrganizers;
class TNPIMRecord;
class TNPIMSharing;
struct TNUser;

// The account as the service last described it (sign-in and account
// answers). Kept together under one lock: the job and online threads write
// it, the main thread reads copies.
struct TNAccount {
    TNString UserName;
    TNString Email;
    TNString UserPath;
    TNString FirstName;
    TNString MiddleName;
    TNString LastName;
    // The names typed in the basic-profile dialog, until the service took
    // them.
    TNString NewFirstName;
    TNString NewLastName;
    // The password typed at sign-in, or the last confirmed new one.
    TNString Password;
    int32_t VirtualAccount = 0;
    int64_t EmailAuthTime = 0;
    TNString SecondaryEmail;
    int64_t SecondaryEmailAuthTime = 0;
    TNString TertiaryEmail;
    int64_t TertiaryEmailAuthTime = 0;
    uint32_t ProfilePicture = 0;
    // Picture id the own profile picture was last fetched for; 0 = fetch.
    uint32_t ProfilePictureFetched = 0;
    uint32_t UserOrganizerID = 0;
    // The message for the user; id 0 = none.
    uint32_t MessageID = 0;
    TNString MessageTitle;
    TNString MessageText;
    TNString MessageUrl;
    int32_t MessageType = 0;
    uint8_t UserCanChangeEmail = 0;
    uint8_t EnableSecondaryEmail = 0;
    uint8_t EnableTertiaryEmail = 0;
    uint8_t SendExtendedStats = 0;
    // Server statistics (operator accounts): users, API logins, data
    // updates, created accounts; today, 24 hours, 31 days.
    int32_t Statistics[12] = {};
};

// What the synchronisation moved since start, per collection code (the
// upload types, 10 for organizers): for summaries of runs without windows.
struct TNSyncCounters {
    static constexpr int32_t kCodes = 13;
    std::atomic<int32_t> Downloaded[kCodes] = {};
    std::atomic<int32_t> Uploaded[kCodes] = {};
    std::atomic<int32_t> Failed[kCodes] = {};
};

// Holds the model lock for a request that applies an answer; see
// TNGlobal::WaitUntilUiJobFinish. Releasing twice does nothing.
class TNSyncLock {
public:
    TNSyncLock() = default;
    TNSyncLock(TNSyncLock&& other) noexcept : held_(other.held_), generation_(other.generation_)
    {
        other.held_ = false;
    }
    TNSyncLock& operator=(TNSyncLock&&) = delete;
    ~TNSyncLock() { Release(); }
    void Release();
    // The answer belongs to a sign-in a log-out has ended since the post:
    // it must not be applied.
    bool Stale() const;

private:
    friend class TNGlobal;
    bool held_ = false;
    uint32_t generation_ = 0;
};

// Binds the requests of this thread to the sign-in current when it was
// made: once a log-out ends that sign-in, a request on the way is cut off and
// no new one is sent. The pass holds one for its whole run.
class TNSignInScope {
public:
    TNSignInScope();
    ~TNSignInScope();
    TNSignInScope(const TNSignInScope&) = delete;
    TNSignInScope& operator=(const TNSignInScope&) = delete;
};

// What a log-out in steps waits for (TNGlobal::LogOutWait).
enum class TNLogOutStep {
    // Changes are pending and can still go up.
    SendingChanges,
    // The sign-in has ended; its workers are ending.
    EndingWork,
    // Nothing left to wait for: EndLogOut may run.
    Done,
};

// Holds the model lock for a job of the user interface; see
// TNGlobal::WaitUntilSyncJobIsDone.
class TNUiJobLock {
public:
    TNUiJobLock(TNUiJobLock&& other) noexcept;
    TNUiJobLock& operator=(TNUiJobLock&&) = delete;
    ~TNUiJobLock();

private:
    friend class TNGlobal;
    TNUiJobLock(std::unique_ptr<TNModelWriteGuard> guard, bool setsUiRunning);
    std::unique_ptr<TNModelWriteGuard> guard_;
    bool setsUiRunning_ = false;
};

// The program's global object: the online state that the main thread, the
// online thread and the job thread share, every request to the account
// service and the UI-update tag queue. Shared bytes are atomics; texts live
// under locks.
class TNGlobal {
public:
    static constexpr int32_t kDefaultSyncInterval = 1200;
    static constexpr int32_t kFailedSyncInterval = 60;
    // What the service may set: a pass at most every second and at least
    // once a day; pages of 1 to 10,000 items. An interval outside is
    // clamped; a page size outside is taken as the protocol's default.
    static constexpr int32_t kShortestSyncInterval = 1;
    static constexpr int32_t kLongestSyncInterval = 86400;
    static constexpr int32_t kSmallestArrayLimit = 1;
    static constexpr int32_t kLargestArrayLimit = 10000;
    static constexpr int32_t kDefaultArrayLimit = 100;

    std::atomic<int64_t> ClockTime{0};
    std::atomic<uint32_t> InstID{0};
    // A newer version was announced while running with "-update".
    std::atomic<uint8_t> UpdatePending{0};
    std::atomic<uint8_t> OnlineThreadRunning{0};
    int64_t SecondStartTime = 0;
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    std::atomic<uint8_t> InstIdConfirmed{0};
    std::atomic<int32_t> LastAnnouncedVersion{0};
    std::atomic<int32_t> ArrayLimit{0};
    // A pass is wanted at once. Sticky: only the online pass clears it.
    std::atomic<uint8_t> NewSyncWanted{0};
    std::atomic<uint8_t> DoUploadSync{0};
    // A job of the user interface holds the model lock.
    std::atomic<uint8_t> UiUpdateIsRunning{0};
    std::atomic<int64_t> LastSyncTime{0};
    std::atomic<int32_t> SyncInterval{kDefaultSyncInterval};
    TNUiTagQueue uiTags;
    // The consumer is taking a tag out.
    std::atomic<uint8_t> updatingUiTagsNow{0};
    std::atomic<int32_t> UserLoginStatus{0};
    // The last request reached the service and got a 2xx answer.
    std::atomic<uint8_t> Online{0};
    std::atomic<uint8_t> Close{0};
    std::atomic<uint8_t> DosloKVyjimceVlaknaOnline{0};
    TNInfoMessages InfoMessages;
    std::atomic<uint8_t> runningPaintRecordsComponentsList{0};
    std::atomic<uint8_t> runningChangedRecordSaveSequence{0};
    // While above 0, each day-box update rebuilds its calendar and lowers it.
    std::atomic<int32_t> someRecordChangedSoUpdateViews{0};
    // The before-resize argument of a scroll-box layout while its
    // OnBeforeResize runs; 0 otherwise.
    std::atomic<uint8_t> ScrollboxBeforeResize{0};
    // The computer's name sent with every request; set once at start.
    TNString NetBIOSName;

    // The job thread (login.h).
    std::atomic<bool> runningLogin{false};
    std::atomic<bool> runningLoadLocalData{false};
    std::atomic<bool> runningLoadOneRecord{false};
    std::atomic<bool> runningPicturesOfShownData{false};
    std::atomic<bool> runningSearch{false};
    std::atomic<bool> runningOneRecordPictures{false};
    std::atomic<bool> runningSubscribeOrganizer{false};
    std::atomic<bool> loginResult{false};
    std::atomic<int32_t> loginResNo{0};
    std::atomic<int32_t> loadingDataPos{0};
    std::atomic<int32_t> loadingDataCount{0};

    TNGlobal();
    ~TNGlobal();
    TNGlobal(const TNGlobal&) = delete;
    TNGlobal& operator=(const TNGlobal&) = delete;

    void Destroy();
    // Clears the session's busy bytes and queues (constructor, log-out).
    void ResetSessionFlags();

    // ---- Request head and closing step.
    // Starts `out` with the head of request `name`: "ApiReq", "InstID", the
    // user block of `user` (or of the active user when withUser is 1), and
    // "NetBIOSName". False, with nothing written, when the active user is
    // asked for and there is none.
    bool Sync2SetRequest(const char* name, const TNUser* user, uint8_t withUser, TNFormBuilder* out);
    // Posts a finished body to the API address of the first server. True,
    // with the answer in `download`, only when an answer with a 2xx status
    // arrived; sets Online to that, unless no answer came within the
    // download's own MaxTotalMs.
    // A request of an older sign-in generation is cut off by `cancel`.
    bool PostToApi(const TNString& body, TNDownload& download, const TNCancelCheck& cancel = {});
    // As PostToApi, to the API address of a server position.
    bool PostToApiAt(int32_t position, const TNString& body, TNDownload& download, const TNCancelCheck& cancel = {});
    // True once a log-out has ended the sign-in current at this call.
    TNCancelCheck SignInEndedCheck() const;
    // Ends a request: the time, a wish for a pass, the model lock released,
    // the tag queued (none for __uiNone); returns the result.
    bool Sync2Finish(bool result, bool newSyncWish, const char* caller, int16_t uiTag);
    bool Sync2CheckInstID();
    void Sync2TestNewestVersion(TNString* answer);
    bool ActiveUserExists();

    // ---- The two waits: both take the model lock, after the WAITING and
    // TIMEOUT lines at the old poll counts. A request calls
    // WaitUntilUiJobFinish after its answer arrived; the lock is released by
    // Sync2Finish or by the returned lock, whichever comes first.
    [[nodiscard]] TNSyncLock WaitUntilUiJobFinish(const char* caller);
    // The user interface, before it changes local data; the lock is held
    // until the returned lock ends.
    [[nodiscard]] TNUiJobLock WaitUntilSyncJobIsDone(const char* caller, uint8_t setUiRunning);

    bool FastSync(const char* caller);
    // Wants a pass at once: NewSyncWanted and the online timer at 1 ms,
    // under OnlineTimerMutex.
    void RunOnlineNow();
    // Taken by every arming of the online timer, so that a re-arm never
    // overwrites a wish.
    std::mutex OnlineTimerMutex;

    static bool GetNetBIOSName(TNString* out);
    // The position itself when a server is configured there, else 0.
    static int32_t ServerPosition(int32_t position);

    // ---- Sign-in (sign_in.cpp).
    bool Synchronise(uint8_t userLogged, int32_t lastSync, TNString* resultText, int32_t* resno,
                     const TNString& password, const TNString& login);
    void ProcessUserData(TNString* answer);
    // A confirmed new password: the active user's entry (saved again when it
    // remembers the password) and the password kept here.
    bool SetActivePassword(const TNString& password);
    // Enters the folder of the user list; its path ("/" at the end), empty
    // when it cannot be had.
    static std::string EnterUsersFolder();

    // ---- Synchronisation (sync_download.cpp, sync_upload.cpp).
    static constexpr int8_t kQueueUpdatedRecords = 1;
    // Whose records are downloaded: the user's own and created organizers,
    // and pages and organizers of others the user follows.
    static bool WantRecordsOfThisOrganizer(const TNPIMOrganizer* organizer);
    // handshake 1.
    static bool AnswerIsValid(TNString* answer);
    void ReadArrayLimit(TNString* answer);
    bool Sync2UsersOrganizers(bool* dataChanged);
    bool Sync2Alerts_Notifications_Contacts_Groups_Types_etc(bool* dataChanged);
    bool Sync2Records(bool* dataChanged);
    // Takes in an "api-sync-pim" block; whether another pass is wanted.
    bool SyncPIM(TNString* block, uint8_t byOrganizer, bool* dataChanged);
    void SetOrganizersToCheck(std::vector<uint32_t> ids);
    std::vector<uint32_t> OrganizersToCheck();
    bool Sync2CheckOrganizersExistence();
    void Sync2GetImagesAndAditionalDataAndTestShownRecords();
    // Uploads the first pending item not backing off; its id in
    // uploadedId (0 when none went up). True when the upload was confirmed.
    bool Sync2Upsync(uint32_t* uploadedId);
    // Reads an upload's answer and confirms the item (type, id) that went up
    // with `sentForm`; true when confirmed. Takes the model lock.
    bool ApplyUploadAnswer(TNString* answer, int32_t type, uint32_t id, const TNString& sentForm);
    // An item is pending that is not backing off.
    bool UploadPendingNow();
    // An upload may still follow: an item or an answer to an alert is
    // pending that is not backing off, a confirmation is being saved, or
    // the data set is busy. Never waits for the model lock.
    bool UploadMayGoOn();
    // Set when a data set loaded again holds new records, tags or tag
    // assignments waiting for upload: the passes download before they
    // upload, and a downloaded copy of such an item confirms it
    // (AdoptUploadedCopies), so that an item whose answer came just before
    // a crash does not go up a second time.
    std::atomic<bool> MatchNewItemsFirst{false};
    // A data set was loaded again: until a download of its records has
    // ended, an edited record's copy on the service is asked for before the
    // edit goes up (EditMayGoUp). Clears the records asked for.
    void ForgetServiceCopiesSeen();
    // A log-out's sending and the last chance make no download: they look
    // up the new records of a data set loaded again on the service by their
    // temporary ids (get-one-record), the one kind of item it names by one.
    // A record the service stored is confirmed as that copy, and what the
    // user changed since goes up to the copy's id; one it did not store goes
    // up as new. Tags, assignments and a record whose named copy cannot be
    // taken for its own wait for the download. `only` limits the look to
    // those items (all when null); `waitForAttempts` leaves a record whose
    // last attempt may still reach the service for later. Asks with no lock
    // held, until `untilMs`; the records confirmed, as (temporary id,
    // service id) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> MatchByLook(const std::set<std::pair<int32_t, uint32_t>>* only,
                                                           int64_t untilMs, bool waitForAttempts);
    // A new record, tag or tag assignment whose upload may have been stored
    // without its answer reaching here: an attempt that went out and got no
    // readable answer, or any new item of a data set loaded again. The
    // service may store an attempt after the client gave up on it; a second
    // attempt that came first would be answered, and the late one would then
    // make a second item. So the item waits until one transport time-out
    // after its last attempt (UploadAttempts); one never sent need not wait.
    // Its copy in a download meanwhile confirms it (AdoptUploadedCopies), so
    // that the copy and the item are never shown side by side while it
    // waits. Takes the model lock.
    void NoteMaybeStored(int32_t type, uint32_t id);
    // The item's attempt time back to what it was (0: none) after an attempt
    // that never went out.
    void RestoreAttempt(int32_t type, uint32_t id, int64_t unixMs);
    bool AnyMaybeStored() const;
    // Tests only: asked with the item's type and id after its upload's
    // answer arrived and before it is taken; true ends the run there, as a
    // crash does. Set only while no pass runs.
    std::function<bool(int32_t type, uint32_t id)> UploadAnswerCrashSeam;
    // Saves the confirmations not saved yet; true when none is left unsaved.
    // Each is on disk before the next upload goes out: a crash that lost one
    // would leave its item under the temporary id, which the service takes
    // as a new item once it answered, so the item's next upload would make
    // a second copy on the service.
    bool SaveConfirmedUploads();
    // The colour combinations new organizers take in turn (7 to 13 of the
    // card colour table, the rows no task, note or importance uses) and the
    // index of the next. Main thread only.
    static constexpr uint8_t kDefaultOrderList[7] = {7, 8, 9, 10, 11, 12, 13};
    static constexpr int32_t kDefaultOrderListLength = 7;
    int32_t DefaultOrderNext = 0;
    void ResetDefaultOrderList() { DefaultOrderNext = 0; }
    // The organizer check was asked for; when it last ran.
    std::atomic<uint8_t> pleaseCheckOrganizers{0};
    std::atomic<int64_t> LastOrganizersCheckTime{0};
    std::atomic<bool> runningTestShownRecords{false};
    // Failed uploads per item, until log-out.
    TNUploadBackOff UploadBackOff;
    // When each new item's last upload attempt went out; kept on disk.
    TNUploadAttempts UploadAttempts;
    // Display-status requests of alert windows on screen that got no answer
    // wait as failed uploads do (type 4, the alert's id).
    TNUploadBackOff AlertStatusBackOff;
    // Answers to alerts that got no answer wait as failed uploads do (the
    // kind of answer, the alert's id).
    TNUploadBackOff AlertAnswerBackOff;
    // Pictures that could not be fetched wait before they are asked for
    // again (type 0, the picture id): a minute, doubling up to an hour.
    static constexpr int64_t kPictureFirstDelayMs = 60 * 1000;
    static constexpr int64_t kPictureLongestDelayMs = 3600 * 1000;
    TNUploadBackOff PictureBackOff{kPictureFirstDelayMs};
    TNSyncCounters SyncCounters;

    // ---- Online timer and pass (online_pass.cpp).
    // timerOnline's handler: starts a pass, or re-arms when one runs. True
    // when this call started a pass; never a second one.
    bool OnlineTimerFired();
    // The timer's Tag; 999 after the log-out.
    std::atomic<int32_t> OnlineTimerTag{0};
    // The fast pass and the login page's rhythm; tests shorten them.
    std::atomic<int32_t> FastPassDelayMs{250};
    std::atomic<int32_t> LoginPageDelayMs{5250};
    // The end of a pass: arms the online timer for the next one.
    void RearmOnlineTimer();
    // Set by the log-out step and the save requests: the pass saves PIM[0].
    std::atomic<uint8_t> pleaseSavePIM{0};
    std::atomic<int64_t> LastDataSaveTime{0};

    // ---- Request queue (request_queue.cpp).
    // Queues a request; its position, an equal item's, or -1.
    int32_t apiQueueRequest(int32_t position, const char* name, const char* data, int8_t functionCode,
                            uint8_t withUser);
    // Sends the first live item of the queue; one per pass.
    void onlineProceedAPIQueue();
    TNRequestQueue apiQueueRequests;

    // ---- Pictures (pictures.cpp). Each fetches the pictures whose id is new
    // and whose file is not on disk into the picture cache.
    bool Sync2GetOneRecordPictures(uint32_t recordId);
    bool Sync2GetShownRecordsPictures();
    bool Sync2GetOrganizersPictures();
    bool Sync2GetAvailableOrganizersPictures();
    void Sync2GetContactsUsersProfilePictures();
    void Sync2GetActualUserProfilePicture(bool onlyLookOnDisk);
    void Sync2GetContactsRequestsProfilePictures();
    // Shows or clears the status bar's warning of a full disk.
    void ShowDiskSpaceWarning(bool show);
    std::atomic<bool> runningOneRecordPicturesFetch{false};
    std::atomic<bool> runningShownRecordsPicturesFetch{false};
    std::atomic<bool> runningOrganizersPicturesFetch{false};
    std::atomic<bool> runningAvailableOrganizersPicturesFetch{false};
    std::atomic<uint8_t> DiskSpaceWarningShown{0};
    // The status bar shows that changes are not saved (ShowSaveFailing).
    std::atomic<uint8_t> SaveFailingShown{0};

    // ---- Object data (object_data.cpp): the contact requests and
    // notifications whose details are to be fetched.
    int32_t AddObjectData(uint8_t type, uint32_t id, int32_t position);
    int32_t DeleteObjectData(uint8_t type, uint32_t id, int32_t position);
    bool Sync2GetObjectData(uint8_t type, uint32_t id, int32_t position);
    // Applies a valid "get-object-data" answer about the item (type, id) of
    // the data set, under the model lock.
    static void ApplyObjectData(TNPIM* pim, uint8_t type, uint32_t id, TNString* answer);
    // Fetches the first entry not done; one per pass.
    void GetNextObjectData();
    TNObjectDataList ObjectData;

    // ---- Organizers beyond the user's own (organizer_requests.cpp).
    // The popular and newest public organizers, at most once an hour.
    void GetAvailableOrganizers(int64_t now);
    // Queues the list of all record ids of each organizer that is due.
    void QueueOrganizersFullResync(int64_t now);
    // Handlers of the queued requests of codes 2 and 3; the number of
    // records changed.
    int32_t fncGetRecordsIDsOfOrganizer(TNString* document);
    int32_t fncGetAvailableRecordsOfPublicOrganizer(TNString* document);
    // Queues the reload of the organizer's blank records.
    void Sync2ReloadRecordsOfOrganizer(const TNPIMOrganizer* organizer);
    static constexpr int8_t kQueueRecordsIdsOfOrganizer = 2;
    static constexpr int8_t kQueuePublicOrganizerRecords = 3;
    // The public organizers offered by the service; null until fetched.
    std::unique_ptr<TNPIMOrganizers> AvailableOrganizers;
    std::atomic<bool> runningAvailableOrganizers{false};
    std::atomic<int64_t> LastAvailableOrganizersTime{0};
    std::atomic<bool> runningFullResync{false};
    // Seconds between two full resynchronisations of an organizer; tests
    // that count the passes' requests set it out of reach.
    std::atomic<int64_t> FullResyncInterval{86400};
    std::atomic<bool> runningRecordsIdsOfOrganizer{false};

    // ---- Single things outside the pass (record_request.cpp).
    // The record as the service has it, with its sharing list when it has
    // any (else `sharing` is left alone). True when a record came back.
    bool LoadOneRecordFromServer(uint32_t recordId, uint32_t organizerId, int32_t position,
                                 std::unique_ptr<TNPIMRecord>* record, std::unique_ptr<TNPIMSharing>* sharing);
    // Reads a valid "get-one-record" answer the same way.
    static bool ReadOneRecordAnswer(TNString* answer, uint32_t recordId, TNPIM* pim,
                                    std::unique_ptr<TNPIMRecord>* record, std::unique_ptr<TNPIMSharing>* sharing);

    // ---- Account actions and statistics (account_actions.cpp).
    // The basic profile's save is to be sent (the pass clears it before it
    // sends), and the dialog's change is not confirmed yet. The typed names
    // are the account's NewFirstName and NewLastName.
    std::atomic<uint8_t> pleaseSaveBasicProfileSettings{0};
    std::atomic<uint8_t> basicProfileSettingsChanged{0};
    // When the extended statistics last went out, per server position (each
    // data set reports to its own service); whether the empty login window
    // was reported in this run.
    std::atomic<int64_t> lastExtendedStatsTime[kMaxPimServers]{};
    std::atomic<uint8_t> emptyLoginWindowStatsSent{0};
    bool Sync2SaveBasicProfileSettings(int32_t position);
    // action 1 accepts, 2 ignores.
    bool Sync2IgnoreOrAcceptContactRequest(int32_t action, uint32_t requestId, int32_t position);
    bool Sync2MarkAllNotificationsAsRead(int32_t position);
    // subscribe 1 subscribes, 0 leaves; true when the service confirmed.
    // Runs on the job thread (job 10): its boxes and cursor are posted.
    bool Sync2SubscribeOrganizer(uint32_t organizerId, int32_t position, int32_t subscribe);
    // True once the service answered; a bound of 0 keeps the transport's.
    // `unanswered`, when given, tells that it went out and no answer came:
    // the service may have stored it.
    bool PostponeAlert(int32_t minutes, uint32_t alertId, int32_t position, int32_t alertType, uint32_t organizerId,
                       uint32_t recordId, uint32_t alertUserId, int32_t maxTotalMs = 0, bool* unanswered = nullptr);
    bool SendStatsToServer_NewAccountButtonClick(int32_t position);
    bool SendStatsToServer_EmptyLoginWindowShown(int32_t position);
    bool SendStatsToServer_ExtendedStats(const TNString& stats, int32_t position);
    // The account allows the extended report and the position's last one is
    // more than 12 hours old.
    bool ExtendedStatsDue(int32_t position) const;
    // Sends each (position, text) report with SendStatsToServer_ExtendedStats
    // on a worker, so the overview panel never waits for the network; false
    // when one is still under way or no thread could be had.
    bool StartExtendedStats(std::vector<std::pair<int32_t, TNString>> reports);
    std::atomic<bool> runningExtendedStats{false};
    // Job 5: "delete-recurring-record"; what 1 this occurrence, 2 this and
    // all following, 3 all.
    bool DeleteRecurringRecordUsingThread(uint32_t recordId, int32_t what, int32_t position);

    // ---- UI-update tag queue.
    void SetUpdateUiTag(int16_t tag, uint32_t param);
    // The parameter of __uiUpdateHpNotesAndTasks for every record in
    // downloadedRecords, in place of one tag per record.
    static constexpr uint32_t kDownloadedRecordsParam = 0xFFFFFFFFu;
    // Records taken in by downloads, for the home page's lists.
    TNChangedRecords downloadedRecords;
    // The home page's lists and the shown page, refreshed for a download at
    // most a few times a second and once after its last page.
    TNRefreshGate homeListsRefresh;
    TNRefreshGate shownDataRefresh;
    // Queues what the gates let through: the home page's lists for the
    // records taken in, and the shown page when `shownChanged`.
    void QueueDownloadRefreshes(bool shownChanged, bool morePages);

    // ---- The main window's tag dispatcher and login page.
    // Set while the main window works off one UI-update tag.
    std::atomic<uint8_t> runningUiTag{0};
    // The login page started a sign-in and has not had its answer.
    std::atomic<uint8_t> LoginInProgress{0};
    // The start web page is still to be opened in this run (tag 1).
    std::atomic<uint8_t> StartPageWanted{1};
    // Sends "emptyloginwindowshown" on a worker, so the login page never
    // waits for the network; false when it is already under way.
    bool StartEmptyLoginWindowStats();
    std::atomic<bool> runningEmptyLoginWindowStats{false};
    // An accepted sign-in: the user list saved, the user's folder and
    // settings file, the typed login and password kept, job 2 started.
    // False when job 2 could not start (sign_in_continuation.cpp).
    bool ContinueAcceptedSignIn(const TNString& login, const TNString& password);
    // Job 2 loaded the local data: the account counts as signed in.
    void CompleteSignIn();

    // ---- Automatic update (auto_update.cpp): the check with the download,
    // on the update thread. True when this call made the update ready.
    bool AutomatickaAktualizace();
    std::atomic<uint8_t> runningAutoUpdateCheck{0};
    // An update is downloaded and will be installed when the program ends.
    std::atomic<uint8_t> WantUpdate{0};
    // The window closes for a downloaded update, not at the user's wish: the
    // close starts the program again once it has installed it.
    std::atomic<uint8_t> CloseForUpdate{0};

    // ---- The account.
    TNAccount Account() const;
    // Stores an installation id of an answer; writes "instid.dat" when it
    // changed. False for 0.
    bool TakeInstID(uint32_t id);
    void UpdateAccount(const std::function<void(TNAccount&)>& change);
    TNString LoginResultText() const;
    void SetLoginResultText(const TNString& text);
    // Why the last sign-in got no answer of the service, in the transport's
    // words (UTF-8); empty when the service answered.
    std::string LoginTransportReason() const;
    void SetLoginTransportReason(const std::string& reason);
    // Job 2's pick for the constant reminder; null when none.
    std::shared_ptr<const TNPIMRecord> NotifyConstantlyRecord() const;
    void SetNotifyConstantlyRecord(std::shared_ptr<const TNPIMRecord> record);
    TNString SearchText() const;
    void SetSearchText(const TNString& text);

    // ---- Log-out and portable mode (logout.cpp).
    // Raised by the log-out. A request notes it when it starts and applies
    // its answer only while it is unchanged (TNSyncLock::Stale).
    std::atomic<uint32_t> SignInGeneration{0};
    // The exit's, once everything is saved: the sign-in ends as at a
    // log-out, so a request the service holds is cut off at its next poll
    // and the workers send no more. The exit then waits for no service.
    // Main thread.
    void CutOffSignInForExit();
    // The exit's, while a sign-in tries: its requests are cut off, and
    // nothing else of the window stops, should it sign in all the same.
    void CutOffSignInTry();
    // An exit joined the log-out: its sending ends, and what is pending
    // waits in the data file for the next sign-in.
    void EndLogOutSendingForExit();
    // The user stays signed in after all (a log-out or the exit called off
    // by "Ne"): the log-out's state goes and the window resumes the sign-in.
    void ResumeAfterCancelledLogOut();
    // The whole log-out at once: the exit's, and callers without a window.
    bool OdhlasUzivatele(bool closing_application);
    // The same log-out in steps, for a window that must go on painting and
    // answering meanwhile: BeginLogOut, then LogOutWait on every turn until
    // it answers Done, then EndLogOut. BeginLogOut is false on the login
    // page, where there is nothing to log out. Main thread.
    bool BeginLogOut(bool closing_application);
    TNLogOutStep LogOutWait();
    bool EndLogOut(bool closing_application);
    // Every way out of the session, one phase at a time, and what it keeps
    // on the way (an exit that joined, a reset).
    TNSessionEnd SessionEnd;
    // What the closing log-out saves (the edited note, the settings, the user
    // list, the data sets), saved while the exit still waits for the online
    // thread: whoever ends the program may not wait as long as the pass.
    // The data sets keep their files open; the log-out saves them again.
    void SaveBeforeClosingWait();
    static void SetPortableDataFolder();
    // The final switch the log-out hands to TNPIM::Save.
    std::atomic<bool> SaveFinalSwitch{false};

    // ---- Saving what changed (change_saver.cpp).
    // Saves the data set on a worker when its queue holds what is not on
    // disk yet and no such save runs; called by the main window a few times
    // a second. A pass holds the model lock only while it applies an answer,
    // so a change reaches the record file while the pass waits on the
    // network. Main thread.
    void SaveQueuedChanges();
    // The log-out's final save takes over: no save of the queue starts from
    // now on, and a running one has ended on return. Resumed for the next
    // sign-in once the log-out has ended. Main thread.
    void StopSavingQueuedChanges();
    void ResumeSavingQueuedChanges();

    // ---- Saves that fail (save_failure.cpp).
    // A data set could not write what it had to (TNPIM::WritesFailing), the
    // attempts of new items, the settings or the user list could not be
    // written.
    bool SaveFailing() const;
    // Writes once more what failed to be written outside the data sets;
    // true when nothing is left failing there.
    bool WriteAgainWhatFailed();
    // Called after a save that failed: notes whether a change is at risk
    // that the user has not been told of.
    void NoteChangesAtRisk();
    // A change is at risk that the last message did not name.
    bool NewChangeAtRisk() const { return newChangeAtRisk_.load(); }
    // Since saving began to fail, a message or a question has named all
    // that is at risk: a message now would only repeat it.
    bool AllAtRiskToldOf() const { return saveFailureToldOf_.load() && !newChangeAtRisk_.load(); }
    // The message for what is at risk now; what it names counts as told.
    std::string TakeSaveFailureMessage();
    // A message or a question named these changes at risk: the user has
    // been told, and no message names them again. Main thread.
    void NoteToldOf(const std::vector<TNChangeAtRisk>& atRisk);
    // Shows or clears the status bar's notice that changes are not saved;
    // it goes before the disk warning of the pictures, which shares its
    // panel.
    void ShowSaveFailing(bool failing);
    // The changes of the data sets that fail to save which the service does
    // not have either, and the settings when their file does not take them.
    std::vector<TNChangeAtRisk> ChangesAtRisk();
    // Saves the data sets once more, then lists what is still at risk.
    std::vector<TNChangeAtRisk> SaveAndListChangesAtRisk();
    // What the log says of each change the session's end could not keep:
    // lost, perhaps on the service (sent with no answer), or on the service
    // with an older copy kept on disk.
    std::vector<std::string> LostChangeLines(const std::vector<TNChangeAtRisk>& atRisk) const;
    // What the user is told, once, when saving starts to fail.
    std::string SaveFailureMessage(const std::vector<TNChangeAtRisk>& atRisk) const;
    // The question before a log-out (or the exit) loses those changes.
    std::string LoseChangesQuestion(const std::vector<TNChangeAtRisk>& atRisk, bool exit) const;
    // The end of the desktop session, with nobody to ask: the changes at
    // risk go up while the end allows, new items too (they cannot wait for
    // the disk any longer). What stays is logged by the closing log-out.
    // Main thread. False when it could not look (a pass still runs, or
    // nobody is signed in).
    bool SendChangesAtRiskBeforeEnd();
    // The session's last chance (TNLastChance::Take). Main thread.
    void TakeLastChance();
    TNLastChance LastChance;

    // ---- Autorun, connection text and idle state (session_services.cpp).
    bool SetAutorun(uint8_t enable, uint8_t withPrefix);
    void UpdateConnectionStatusText(int32_t state, uint8_t secure, uint8_t force);
    // Shows the program's version in its status-bar panel when it differs
    // from the one shown (always with `force`). Main thread.
    void UpdateStatusBarVersion(bool force);
    int32_t ShownVersionMajor = -1;
    int32_t ShownVersionMinor = -1;
    int32_t GetUserIdleStatus();
    void StartUrgentImportanceHintTimer(const TNPIMRecord* record);
    std::atomic<uint8_t> LastShownConnectionState{0};
    std::atomic<int32_t> IdleSeconds{0};
    std::atomic<int32_t> IdleStatus{0};
    // The user-interface code's input mark and bytes.
    std::atomic<int64_t> InputTimeMark{0};
    std::atomic<uint8_t> FirstInput{0};
    std::atomic<uint8_t> InputSeen{0};
    // Set: no update at idle in this run.
    std::atomic<uint8_t> NoIdleUpdate{0};

    // ---- One-shot account requests (one_shot_requests.cpp).
    TNNewAccountState NewAccount;
    int32_t UsernameExists(const TNString& login);
    int32_t UsernamePathNotExists(const TNString& path);
    int32_t EmailNotExists(const TNString& email);
    int32_t CreateNewAccount(const TNString& login, const TNString& password, const TNString& path);
    bool GetNewestVersion();
    // `answered`, when given, tells whether the service answered at all.
    bool GetAlertOnDisplayStatus(uint32_t alertId, uint32_t organizerId, const TNString& password,
                                 const TNString& login, bool* answered = nullptr);
    // delete-accepted-alert of one alert; true once the service confirmed
    // it, which clears the alert's DeletePending. A bound of 0 keeps the
    // transport's. `mayBeStored`, when given, tells that the service may
    // have the alert deleted all the same: the request went out and no
    // answer came, or the service refused, as it does for an alert it
    // deleted already.
    bool DeleteAcceptedAlert(uint32_t alertId, uint32_t organizerId, int32_t maxTotalMs, bool* mayBeStored = nullptr);
    // Whether an acceptance that may be stored was: one try of
    // get-alert-on-display-status. True when the service has the alert
    // handled, which clears its DeletePending as a confirmation does;
    // `unanswered` when the service could not tell.
    bool AcceptanceOnService(uint32_t alertId, uint32_t organizerId, int32_t maxTotalMs, bool* unanswered);
    bool GetOneTimeLoginLink(const TNString& login, const TNString& password, bool showErrors, TNString* link);
    bool FlagMessageForUsers(const TNString& login, const TNString& password, bool showErrors, uint32_t itemId);
    // The login of the one-shot requests: the active user's, else the
    // setting "SmsUcet_Username".
    TNString OneShotLogin() const;

    // ---- The user's answers to alerts (alert_answers.cpp).
    // Sends every answer the service has not confirmed (DeletePending,
    // PostponePending), each bounded so that the alert display does not wait
    // long on a silent service. One that gets no answer backs off and ends
    // the round: the rest wait for the next. While a log-out waits to send,
    // an answer may take what is left of the log-out's bound and backs off
    // not at all: the log-out tries again at its next turn. One thread sends
    // at a time; a second returns at once.
    void SendAlertAnswers();
    // The end of the session: every answer goes, backing off or not, until
    // `untilMs` (monotonic); a round already sending is waited for within it.
    void SendAlertAnswersBeforeEnd(int64_t untilMs);
    // A round of answers is on the network now.
    bool AlertAnswersSending() const;
    // An answer waits for the service, backing off or not. Acceptances of a
    // data set other than the first never go up and do not count.
    bool AlertAnswersWaiting();
    // An answer waits for the service that is not backing off.
    bool AlertAnswerMayGo();
    // An answer waits that the service may have (its last request went out
    // and got no answer, or an acceptance was refused), and nobody could
    // find out yet.
    bool AlertAnswerMayBeStored();
    // A change waits whose request went out and got no answer, an upload's
    // or an alert answer's: the service may have it.
    bool ChangeMayBeStored();
    // The item's upload went out and got no answer.
    bool UploadMayBeStored(int32_t uploadCode, uint32_t id) const;
    // postpone-alert for an alert whose PostponePending is set, unless
    // another thread has its postpone on the way; clears the flag once the
    // service answered and the alert was not postponed again meanwhile.
    // False when it went out and no answer came (`unanswered`, when given).
    bool PostponeOnService(const TNAlertPostpone& postpone, int32_t maxTotalMs, bool* unanswered = nullptr);

    // ---- Alert display and the signed-in web link (alert_display.cpp).
    TNAlertDisplayState AlertDisplay;
    void DisplayAlerts();
    bool OpenWebPageLoggedIn(const TNString& address);
    // Run the two above on a worker each; false while that one is busy.
    bool StartDisplayAlerts();
    // The time of the next alert the display is to show after `now`
    // (Unix seconds); 0 when none.
    int64_t NextAlertDueTime(int64_t now);
    bool StartOpenWebPageLoggedIn(const TNString& address);
    std::atomic<bool> OpenWebPageWorkerBusy{false};
    // The message for users: reports it handled on a worker of its own,
    // with the one-shot login; false when a report still runs.
    bool StartFlagMessageForUsers(uint32_t itemId);
    std::atomic<bool> FlagMessageWorkerBusy{false};

    // ---- Window geometry and captions (window_geometry.cpp).
    std::atomic<int32_t> LastResW{-1};
    std::atomic<int32_t> LastResH{-1};
    bool GeometryRestoredOnce = false;
    bool SavingGeometry = false;
    void UpdateTodayWindowSize();
    void SaveWindowGeometry();
    void SaveWindowSize();
    void SaveWindowPosition();
    void SaveWindowState(int32_t state);
    void GetOrganizerRelationText(bool userPresent, const TNPIMOrganizer* organizer, TNString* result,
                                  const TNString* ownerName);
    void ClearOwnOrganizersCachedText();

private:
    friend class TNSyncLock;
    // Lets go of the model lock this thread took in WaitUntilUiJobFinish.
    static void ReleaseRequestLockOfThread();
    // Posts a one-shot body of the generation; the answer and whether the
    // post succeeded. Updates the connection text and takes "inst-id".
    // `unanswered`, when given, tells that it went out and no answer came.
    bool PostOneShot(const TNFormBuilder& body, TNString* answer, int32_t maxTotalMs = 0, bool* unanswered = nullptr);
    // The service has the alert's acceptance: its DeletePending is cleared,
    // unless the sign-in of `generation` has ended.
    bool AcceptanceConfirmed(uint32_t alertId, uint32_t generation);
    // ProcessUserData's steps.
    void ReadAccountFlags(TNString* answer);
    void ReadNamesAndMessage(TNString* answer);
    void ReadSettingsText(TNString* answer);
    void ReadStatistics(TNString* answer);
    void RefreshHeaderWhenChanged();
    // Synchronise's steps after an accepted login.
    void TakeAccountOfSignIn(TNString* answer, const TNString& login, const TNString& password);

    // fncGetRecordsIDsOfOrganizer's comparison of the service's ids with the
    // local records, under the model lock.
    void CompareRecordsWithIds(TNPIM& pim, uint32_t organizerId, int32_t realCount, const TNString& document,
                               int32_t* deleted, int32_t* created);

    // SyncPIM's step for one section of a block: its items added and
    // counted in `delivered`, and the section text's hash in `page`; true
    // when any was.
    bool TakeSyncSection(TNPIM& pim, TNString& block, size_t index, int32_t* delivered, size_t* page);
    // A full page of the collection at `index` the same as the last full
    // page of it: the service ignores where the download stands, so asking
    // again at once would bring it again for ever. The next ordinary pass
    // asks, as after a failed request. Under the model lock.
    bool RepeatsFullPage(size_t index, size_t page);
    // Sync2Upsync's steps. An upload is confirmed by its answer to the
    // form sent, or `byCopy` by the service's copy downloaded under newId.
    // A record's copy that the service named and that has not come down is
    // `namedCopy`.
    bool ConfirmUpload(int32_t type, uint32_t oldId, uint32_t newId, const TNString& sentForm, bool byCopy,
                       TNPIMRecord* namedCopy = nullptr);
    // The confirmed item, now under newId, waits for no attempt any more;
    // confirmed by its copy, its next upload still waits for its last one.
    void EndAttempts(int32_t type, uint32_t oldId, uint32_t newId, bool byCopy);
    // How long the item still waits for its last attempt (0: not at all).
    int64_t AttemptWaitMs(int32_t type, uint32_t id) const;
    // The records confirmed, as (temporary id, service id) pairs: their
    // series go up after the download, with no lock held. The new records
    // whose copies may have come down edited since their attempts go to
    // `askByAttempt` as (temporary id, organizer id), and the look's
    // arrivals are kept for ConfirmByAttempts.
    std::vector<std::pair<uint32_t, uint32_t>>
    AdoptUploadedCopies(std::vector<std::pair<uint32_t, uint32_t>>* askByAttempt, bool* heldToo);
    // Confirms each of those records by the copy the service stored under
    // its temporary id, once that copy has come down: what the user edited
    // since still goes up, to the service's id. Takes the sync lock after
    // each request; the records confirmed, as above.
    std::vector<std::pair<uint32_t, uint32_t>>
    ConfirmByAttempts(const std::vector<std::pair<uint32_t, uint32_t>>& pendingRecords, bool heldToo);
    // The service's id of the record it stored under this installation's
    // temporary id (get-one-record); 0 when it stored none or gave no answer.
    uint32_t StoredIdOfAttempt(uint32_t temporaryId, uint32_t organizerId);
    // The same look, with the record it stored in `stored`.
    enum class AttemptLook : uint8_t { NoAnswer, NothingStored, Stored };
    AttemptLook LookUpAttempt(uint32_t temporaryId, uint32_t organizerId, std::unique_ptr<TNPIMRecord>* stored);
    // The item is a new one of a data set loaded again, and the download's
    // match has not come yet.
    bool WaitsForMatch(int32_t type, uint32_t id) const;
    // ... and no look can settle it: only the download can.
    bool WaitsForDownload(int32_t type, uint32_t id) const;
    // The items gone or confirmed wait no more; a download's arrivals are
    // collected only while any still waits. Under the sync lock.
    void EndLookForCopies();
    // The hash of each collection's last full page (by its index in the
    // synchronised collections), under the model lock.
    std::unordered_map<size_t, size_t> fullPages_;
    mutable std::mutex maybeStoredMutex_;
    std::set<std::pair<int32_t, uint32_t>> maybeStored_;
    // The uploads whose answers are awaited: the pass's and the last
    // chance's may be on the way at once. Under maybeStoredMutex_.
    std::multiset<std::pair<int32_t, uint32_t>> uploadsOnTheWay_;
    // When a log-out tries an answer to an alert that failed again.
    std::atomic<int64_t> logOutAnswerRetryAtMs_{0};
    void NoteUploadOnTheWay(std::pair<int32_t, uint32_t> item, bool onTheWay);
    // The records MatchByLook could not settle: the service named a copy
    // that cannot be theirs. Under maybeStoredMutex_.
    std::set<std::pair<int32_t, uint32_t>> lookUndecided_;
    // The item the last pass held back for the disk, and the confirmations
    // not saved yet.
    TNUploadSafety uploadSafety_;
    // The changes at risk the user has been told of since saving began to
    // fail (record-file type, id); a change not among them brings the
    // message again.
    mutable std::mutex atRiskToldMutex_;
    std::set<std::pair<uint8_t, uint32_t>> atRiskTold_;
    std::atomic<bool> newChangeAtRisk_{false};
    // The user has been told since the status bar began to show the failure.
    std::atomic<bool> saveFailureToldOf_{false};
    // A worker of SaveQueuedChanges runs.
    std::atomic<bool> queuedChangesSaving_{false};
    // StopSavingQueuedChanges was called.
    std::atomic<bool> queuedChangesStopped_{false};
    // After a failed save, the next is not tried before this time.
    std::atomic<int64_t> queuedChangesRetryAtMs_{0};
    // LogOutWait's steps.
    bool PendingChangesCanGoUp();
    // Why nothing more can go up; nullptr while something may.
    const char* SendingEndsBecause();
    void CutOffSignIn();
    // EndLogOut's final save of changes that nothing else keeps.
    enum class FinalSave { AllKept, ChangesLost, UserStays };
    FinalSave SaveFinally(bool closing_application);
    // EndLogOut's steps.
    void CloseAlertWindows();
    FinalSave SaveBeforeLogOut(bool closing_application);
    bool ResetStillWanted(FinalSave finalSave);
    void CloseDataFiles(bool reset);
    void ForgetSignedInUser(bool closing_application);
    void DestroySignedInWindows();
    void ResetForNextSignIn(bool closing_application);
    // The log-out's question; false when the user stays signed in.
    bool UserAgreesToLose(const std::vector<TNChangeAtRisk>& atRisk);
    void LogLostChanges(const std::vector<TNChangeAtRisk>& atRisk);
    // What of the uploads the data file does not hold safely yet.
    void LogUploadsNotSafe();
    // What is left of the log-out's time for sending, in ms; 0 when no
    // log-out sends.
    int64_t LogOutSendingLeftMs() const;
    // The answers' round, its sending lock held; untilMs 0 for a pass's.
    void SendAlertAnswersHeld(int64_t untilMs);
    // Answers the service may have stored although it never confirmed them
    // (kind, alert id): the last request went out and got no answer, or an
    // acceptance was refused. Kept for the run, whoever signs in: alert ids
    // are the service's.
    void NoteMayBeStored(int32_t kind, uint32_t id, bool maybe);
    bool MayBeStored(int32_t kind, uint32_t id) const;
    mutable std::mutex answersMayBeStoredMutex_;
    std::set<std::pair<int32_t, uint32_t>> answersMayBeStored_;
    // One answer of the round, until `untilMs` (monotonic): true once the
    // service has it; else `mayBeStored` when the service may have it all
    // the same. An acceptance that may be stored is asked about first: the
    // service refuses to delete an alert twice.
    bool SendAlertAnswer(int32_t kind, const TNAlertPostpone& alert, int64_t untilMs, bool* mayBeStored);
    // Sync2Upsync's steps. The item a pass sends: its upload code and id,
    // its form, whether it is new (a temporary id), and when an earlier
    // attempt of it went out (0 when none did).
    struct TNUploadItem {
        int32_t type = 0;
        uint32_t id = 0;
        TNString form;
        bool newItem = false;
        int64_t earlierAttempt = 0;
    };
    bool UploadSkipped();
    // Whether an edit of a record the service holds may go up over the
    // service's copy. Before this run's first whole download of the records,
    // the copy is asked for (get-one-record) and taken in as a download's:
    // a copy newer than the one the edit was made over takes the record,
    // and the edit, when it differs, is kept as a new record.
    bool EditMayGoUp(const TNUploadItem& item);
    // Tells the user of the edits a newer copy on the service made into
    // records of their own.
    void TellOfEditsKeptAsCopies();
    bool UploadMayStart(TNPIM* pim, const std::set<std::pair<int32_t, uint32_t>>& lastChance);
    TNUploadItem PickUpload(TNPIM& pim, const std::set<std::pair<int32_t, uint32_t>>& lastChance);
    bool HeldForDisk(TNPIM& pim, const TNUploadItem& item, const std::set<std::pair<int32_t, uint32_t>>& lastChance);
    void UploadConfirmed(const TNUploadItem& item);
    void UploadFailed(const TNUploadItem& item, bool refused, bool requestSent);
    // The series of a confirmed recurring master; no lock is held while its
    // requests wait.
    bool UpdateRecurrence(uint32_t oldId, uint32_t newId);
    // The id a record confirmed from oldId holds now.
    uint32_t ConfirmedRecordId(uint32_t oldId);

    // This run's data set has taken in a whole download of its records, and
    // the records whose copies were asked for before it.
    std::atomic<bool> recordsDownloaded_{false};
    std::mutex copiesSeenMutex_;
    std::set<uint32_t> copiesSeen_;

    std::mutex organizersToCheckMutex_;
    std::vector<uint32_t> organizersToCheck_;
    // When each shown record (server position, id) was last checked.
    std::mutex shownChecksMutex_;
    std::unordered_map<uint64_t, int64_t> shownChecks_;

    mutable std::mutex accountMutex_;
    TNAccount account_;
    TNString loginResultText_;
    std::string loginTransportReason_;
    TNString searchText_;
    std::shared_ptr<const TNPIMRecord> notifyConstantlyRecord_;
};

// Built and destroyed by the globals table after the foundation's globals.
extern TNGlobal& g;

// Adds g to the globals table (through the foundation's higher-globals
// hooks). Called once at start, before ConstructGlobals.
void InstallOnlineGlobals();
