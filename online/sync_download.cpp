// The three downloads, the taking in of an "api-sync-pim" block with its
// paging, the organizer check and the update checks of the records on
// screen.

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/synced_collections.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/window_state.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A shown record is asked about again only once its last check is older than this, in the units of
// TNLocalClock::Now().
constexpr int64_t kShownRecordCheckAge = 86400;

// Items of this collection clear both view caches and are gathered in downloadedRecords.
constexpr int32_t kRecordsCode = 1;
// The records' place in the table of synchronised collections.
constexpr size_t kRecordsIndex = 1;
// Items of this collection are only logged as needing a repaint.
constexpr int32_t kGroupsAssignCode = 6;

// The order of the keys in the requests: the service reads them by name,
// the wire keeps this order.
constexpr int32_t kUsersDataRequestOrder[] = {12, 8, 7, 9, 5, 6, 4};
// The per-organizer keys of get-records, each suffixed with the organizer's id.
constexpr int32_t kOrganizerRequestOrder[] = {3, 2, 1};

// The search is linear. An unknown code falls back to the first entry of the table instead of
// failing, so a mistyped code quietly names the first collection. Being constexpr lets the
// static_asserts below run it at compile time.
constexpr const TNSyncedCollection& SyncedByCode(int32_t code)
{
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        if (synced.Code == code)
            return synced;
    }
    return kSyncedCollections[0];
}

// These checks break the build if the table is reordered so that these codes no longer name the
// expected sections.
static_assert(SyncedByCode(4).Section[0] == 'A' && SyncedByCode(12).Section[0] == 'E',
              "the request orders name collections of the table");
static_assert(kSyncedCollections[kRecordsIndex].Code == kRecordsCode, "the records' place in the table");

// An alert that came down, or the record it rings for, may fall due before
// the clock's next tick, while the rest of the pass waits on the network.
// The alerts come before the records: an alert whose record is still to
// come has nothing to show until the records are in.
void ArmAlertDueTimerAfterDownload(bool online)
{
    // The hook may be unset. Offline nothing came down, so there is nothing to arm.
    if (online && MainWindowHooks.ArmAlertDueTimer != nullptr)
        MainWindowHooks.ArmAlertDueTimer();
}

// Returns a copy with the value after the first "&Pass=" replaced by "***", up to the next '&' or
// the end. For "a=1&Pass=xyz&b=2": at=3, end=12, and replace(9, 12-3-6=3, "***") gives
// "a=1&Pass=***&b=2".
std::string Masked(const TNString& body)
{
    std::string text(body.View());
    size_t at = text.find("&Pass=");
    if (at != std::string::npos) {
        size_t end = text.find('&', at + 1);
        text.replace(at + 6, (end == std::string::npos ? text.size() : end) - at - 6, "***");
    }
    return text;
}

// The items "0", "1", … of a section, read until the first missing number.
// Each is looked for after the previous one, so a page costs its length
// once; an item out of order is still found in the whole section.
template <class Fn> void ForEachSectionItem(TNString& section, Fn&& fn)
{
    // The fast search starts at `from`, just past the previous item's close tag.
    std::string_view text = section.View();
    size_t from = 0;
    for (int32_t k = 0;; ++k) {
        std::string name = std::to_string(k);
        std::string open = "<" + name + ">";
        std::string close = "</" + name + ">";
        TNString item;
        size_t start = text.find(open, from);
        // A missing open tag makes end npos as well, so the fallback below runs.
        size_t end = start == std::string_view::npos ? start : text.find(close, start + open.size());
        if (end != std::string_view::npos) {
            item.Set(text.substr(start + open.size(), end - start - open.size()));
            from = end + close.size();
        } else if (!section.GetXmlValue(name.c_str(), nullptr, 0, &item, false)) {
            return;
        }
        fn(item);
    }
}

// The commit of a finished download: the next one starts after the newest
// item received.
void Commit(uint32_t& lastRequestTime, uint32_t& newestChanged, int32_t& offset, bool onlyWhenNewer)
{
    // The next download starts from the first item again, after the committed time.
    offset = 0;
    // With onlyWhenNewer and nothing received (newestChanged 0), the old time is kept rather than
    // reset to 0.
    if (!onlyWhenNewer || newestChanged > 0)
        lastRequestTime = newestChanged;
    // Cleared so that the next download tracks its own newest stamp.
    newestChanged = 0;
}

// Every page commits its newest Changed, a full one too. The stamps are
// unique, so all that is still to come is newer; an offset into the items
// after the committed time would skip one whenever an item already received
// is changed again between two pages, and that item would never come. A
// download by organizer commits every organizer's share.
void CommitPages(TNPIM& pim, uint8_t byOrganizer)
{
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        if (synced.Keeping != TNKeeping::Paged)
            continue;
        // The counters hold references into the pim, so Commit updates the stored values.
        const TNDownloadCounters counters = synced.Counters(pim);
        if (counters.Received > 0)
            Commit(counters.LastRequestTime, counters.NewestChanged, counters.Offset, false);
    }
    for (int32_t i = 0; i < pim.Organizers.Count; ++i) {
        TNPIMOrganizer* organizer = pim.Organizers.Items[i];
        // Missing and deleted organizers are skipped. Only a download by organizer logs a deleted
        // one.
        if (organizer == nullptr || organizer->Deleted != 0) {
            if (organizer != nullptr && byOrganizer == 1)
                LogTextUInt("[g.SyncPIM][DELETED_or_NULL] B_OrganizerID: ", organizer->ID);
            continue;
        }
        for (const TNSyncedCollection& synced : kSyncedCollections) {
            if (synced.Keeping != TNKeeping::ByOrganizer)
                continue;
            const TNDownloadCounters counters = synced.OrganizerCounters(*organizer);
            // In a download by organizer every live organizer commits, with onlyWhenNewer, so one
            // that got nothing keeps its time. Otherwise only organizers that received items
            // commit.
            if (byOrganizer == 1 || counters.Received > 0)
                Commit(counters.LastRequestTime, counters.NewestChanged, counters.Offset, byOrganizer == 1);
        }
    }
}

// Sharing comes whole in every answer: taken as complete whatever the
// limit. Then every count of this answer starts again.
void CommitWholeAndResetCounts(TNPIM& pim)
{
    // Whole collections commit only when something came, and keep their time when nothing newer
    // did.
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        if (synced.Keeping == TNKeeping::Whole) {
            const TNDownloadCounters counters = synced.Counters(pim);
            if (counters.Received > 0)
                Commit(counters.LastRequestTime, counters.NewestChanged, counters.Offset, true);
        }
    }
    // Received is cleared only after the commits, because the commits test Received > 0. SyncPIM
    // therefore calls CommitPages before this function.
    for (int32_t i = 0; i < pim.Organizers.Count; ++i) {
        if (TNPIMOrganizer* organizer = pim.Organizers.Items[i]) {
            for (const TNSyncedCollection& synced : kSyncedCollections) {
                if (synced.Keeping == TNKeeping::ByOrganizer)
                    synced.OrganizerCounters(*organizer).Received = 0;
            }
        }
    }
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        // Collections without a Counters function are skipped here.
        if (synced.Counters != nullptr)
            synced.Counters(pim).Received = 0;
    }
}

} // namespace

// Records are wanted for origin 1 or 10, and for origin 20 or 50 when the subscription is 10, 20
// or 1. Anything else is logged and refused, so origin 20 with subscription 5 gives false.
bool TNGlobal::WantRecordsOfThisOrganizer(const TNPIMOrganizer* organizer)
{
    if (organizer == nullptr || organizer->Deleted != 0)
        return false;
    uint32_t origin = organizer->Origin;
    uint32_t subscribe = organizer->Subscribe;
    if (origin == 1 || origin == 10)
        return true;
    if ((origin == 20 || origin == 50) && (subscribe == 10 || subscribe == 20 || subscribe == 1))
        return true;
    LogTextUInt("[TfrmMainDLMR1::WantRecordsOfThisOrganizer][WE_DONT_WANT_THIS_ORGANIZER'S_RECORDS] organizer->ID = ",
                organizer->ID);
    return false;
}

void TNGlobal::ReadArrayLimit(TNString* answer)
{
    // When the answer has no array-limit, ArrayLimit keeps its earlier value.
    int64_t limit = 0;
    // Clamped to 1, a limit of 0 or below would make every page full, and
    // the pass would ask again at once for ever.
    if (ReadAnswerNumber(answer, "array-limit", &limit))
        ArrayLimit = limit >= kSmallestArrayLimit && limit <= kLargestArrayLimit ? static_cast<int32_t>(limit)
                                                                                 : kDefaultArrayLimit;
}

// ---------------------------------------------------------------------------
// The three downloads

bool TNGlobal::Sync2UsersOrganizers(bool* dataChanged)
{
    // The answer's block is taken with byOrganizer 0. Its request for another pass is not used:
    // Sync2Finish always gets false here.
    return Guarded("[TNGlobal::Sync2UsersOrganizers]", false, [&] {
        if (!ActiveUserExists())
            return false;
        TNPIM* pim = PIM[0];
        TNFormBuilder body;
        if (pim == nullptr || !Sync2SetRequest("get-users-organizers", nullptr, 1, &body))
            return false;
        uint32_t lastReq = 0;
        uint32_t lastRecalc = 0;
        {
            // The read guard is released before the post, so the model is not held during the
            // network call.
            TNModelReadGuard lock;
            lastReq = pim->Organizers.OrganizersLastReq;
            lastRecalc = pim->UsersOrganizersLastRecalc;
        }
        LogTextInt("[TNGlobal::Sync2UsersOrganizers] OrganizersLastReq=", static_cast<int32_t>(lastReq));
        // The position is always sent as 0.
        LogTextInt("[TNGlobal::Sync2UsersOrganizers] OrganizersLastPos=", 0);
        body.AddInt("OrganizersLastReq", static_cast<int32_t>(lastReq))
            .AddInt("OrganizersLastPos", 0)
            .AddInt("UsersOrganizersLastRecalc", static_cast<int32_t>(lastRecalc));
        LogWrite("[g.Sync2UsersOrganizers] request = ", Masked(body.Text()).c_str(), false);
        TNDownload download;
        bool online = PostToApi(body.Text(), download);
        if (online) {
            TNString answer(download.DocumentBytes());
            LogAnswer("[TNGlobal::Sync2UsersOrganizers][DOCUMENT] ", answer.View());
            // Waits for any UI job. The returned lock is held to the end of this scope.
            TNSyncLock lock = WaitUntilUiJobFinish("[g.Sync2UsersOrganizers]");
            // A log-out since the post has ended this sign-in and freed its data.
            if (lock.Stale())
                return false;
            Sync2TestNewestVersion(&answer);
            if (AnswerIsValid(&answer)) {
                ProcessUserData(&answer);
                TNModelWriteGuard model;
                // Stamped with the local time when the answer carries UsersOrganizersRecalc,
                // otherwise zeroed.
                pim->UsersOrganizersRecalcTime =
                    HasAnswerElement(&answer, "UsersOrganizersRecalc") ? static_cast<time_t>(TNLocalClock::Now()) : 0;
                ReadAnswerNumber(&answer, "UsersOrganizersLastRecalc", &pim->UsersOrganizersLastRecalc);
                ReadAnswerText(&answer, "UsersOrganizers", &pim->UsersOrganizers);
                TNString block;
                if (answer.GetXmlValue("api-sync-pim", nullptr, 0, &block, false))
                    SyncPIM(&block, 0, dataChanged);
                // The last request time is taken from the organizers only after the block has been
                // merged, so it covers what just came.
                pim->Organizers.OrganizersLastReq = pim->Organizers.GetLastReq();
                pim->CheckAndUpdateUsersOrganizersRightsAndSubscriptions();
            }
        }
        return Sync2Finish(online, false, "Sync2UsersOrganizers",
                           online ? __uiOnlineAndLogged : __uiOfflineOrDownloadError);
    });
}

bool TNGlobal::Sync2Alerts_Notifications_Contacts_Groups_Types_etc(bool* dataChanged)
{
    constexpr const char* kCaller = "[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc]";
    return Guarded("[TNGlobal::Sync2Alerts_Notifications_Contacts_Groups_Types_etc]", false, [&] {
        LogText("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc][BEGIN]");
        TNPIM* pim = PIM[0];
        if (!ActiveUserExists() || pim == nullptr) {
            LogWrite("[TNGlobal::Sync2Alerts_Notifications_Contacts_Groups_Types_etc] ", "return false 1", false);
            return false;
        }
        TNFormBuilder body;
        if (!Sync2SetRequest("get-users-data", nullptr, 1, &body)) {
            LogWrite("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc] ", "return false 2", false);
            return false;
        }
        TNUser user;
        Uzivatele.GetActiveUser(&user);
        // The request time comes from the active user's record.
        body.AddInt("LastRequestTime", user.Time.Timestamp);
        {
            TNModelReadGuard lock;
            // Each collection sends its time and its offset, in the fixed order above.
            for (int32_t code : kUsersDataRequestOrder) {
                const TNSyncedCollection& synced = SyncedByCode(code);
                const TNDownloadCounters counters = synced.Counters(*pim);
                body.AddInt(synced.TimeKey, static_cast<int32_t>(counters.LastRequestTime))
                    .AddInt(synced.OffsetKey, counters.Offset);
            }
        }
        LogWrite("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc] request = ", Masked(body.Text()).c_str(),
                 false);
        TNDownload download;
        bool online = PostToApi(body.Text(), download);
        bool anotherPass = false;
        if (online) {
            TNString answer(download.DocumentBytes());
            LogAnswer("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc][DOCUMENT] ", answer.View());
            TNSyncLock lock = WaitUntilUiJobFinish(kCaller);
            // A log-out since the post has ended this sign-in and freed its data.
            if (lock.Stale())
                return false;
            // The limit is read before SyncPIM, so this answer's page check uses this answer's
            // limit.
            ReadArrayLimit(&answer);
            Sync2TestNewestVersion(&answer);
            TNString block;
            if (AnswerIsValid(&answer)) {
                LogText("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc][HANDSHAKE_OK]");
                if (answer.GetXmlValue("api-sync-pim", nullptr, 0, &block, false))
                    anotherPass = SyncPIM(&block, 0, dataChanged);
            }
        }
        ArmAlertDueTimerAfterDownload(online);
        LogText("[g.Sync2Alerts_Notifications_Contacts_Groups_Types_etc][END]");
        // A full page makes anotherPass true, and Sync2Finish is told to run the download again.
        return Sync2Finish(online, anotherPass, "Sync2Alerts_Notifications_Contacts_Groups_Types_etc",
                           online ? __uiOnlineAndLogged : __uiOfflineOrDownloadError);
    });
}

bool TNGlobal::Sync2Records(bool* dataChanged)
{
    return Guarded("[TNGlobal::Sync2Records]", false, [&] {
        LogText("[TNGlobal::Sync2Records][BEGIN]");
        TNPIM* pim = PIM[0];
        TNFormBuilder body;
        if (!ActiveUserExists() || pim == nullptr || !Sync2SetRequest("get-records", nullptr, 1, &body))
            return false;
        {
            TNModelReadGuard lock;
            // Sharing comes whole: its time alone.
            body.AddInt(SyncedByCode(11).TimeKey, static_cast<int32_t>(pim->Sharing.LastRequestTime));
            for (int32_t i = 0; i < pim->Organizers.Count; ++i) {
                TNPIMOrganizer* organizer = pim->Organizers.Items[i];
                if (organizer == nullptr || organizer->Deleted != 0 || !WantRecordsOfThisOrganizer(organizer))
                    continue;
                const std::string id = std::to_string(organizer->ID);
                for (int32_t code : kOrganizerRequestOrder) {
                    const TNSyncedCollection& synced = SyncedByCode(code);
                    const TNDownloadCounters counters = synced.OrganizerCounters(*organizer);
                    // The keys carry the organizer id, so organizer 42 sends TimeKey + "42" and
                    // OffsetKey + "42".
                    body.AddInt((synced.TimeKey + id).c_str(), static_cast<int32_t>(counters.LastRequestTime))
                        .AddInt((synced.OffsetKey + id).c_str(), counters.Offset);
                }
            }
        }
        TNDownload download;
        bool online = PostToApi(body.Text(), download);
        bool anotherPass = false;
        std::vector<std::pair<uint32_t, uint32_t>> confirmedRecords;
        std::vector<std::pair<uint32_t, uint32_t>> askByAttempt;
        bool heldToo = false;
        if (online) {
            TNString answer(download.DocumentBytes());
            TNSyncLock lock = WaitUntilUiJobFinish("[g.Sync2Records]");
            // A log-out since the post has ended this sign-in and freed its data.
            if (lock.Stale())
                return false;
            ReadArrayLimit(&answer);
            Sync2TestNewestVersion(&answer);
            TNString block;
            if (AnswerIsValid(&answer) && answer.GetXmlValue("api-sync-pim", nullptr, 0, &block, false)) {
                // Taken as a download by organizer, so every live organizer's share is committed.
                anotherPass = SyncPIM(&block, 1, dataChanged);
                // Uploaded copies are matched only once the last page is in.
                if (!anotherPass && (MatchNewItemsFirst || AnyMaybeStored()))
                    confirmedRecords = AdoptUploadedCopies(&askByAttempt, &heldToo);
                if (!anotherPass)
                    recordsDownloaded_ = true;
                TellOfEditsKeptAsCopies();
            }
        }
        // Records edited since their attempts are told from their copies by
        // the service, with no lock held.
        if (!askByAttempt.empty()) {
            // Confirmations by attempt run after the sync lock has gone out of scope.
            const auto byAttempt = ConfirmByAttempts(askByAttempt, heldToo);
            confirmedRecords.insert(confirmedRecords.end(), byAttempt.begin(), byAttempt.end());
        }
        // A series goes up after its master's confirmation by copy as after
        // its answer.
        for (const auto& [oldId, newId] : confirmedRecords)
            UpdateRecurrence(oldId, newId);
        ArmAlertDueTimerAfterDownload(online);
        LogText("[TNGlobal::Sync2Records][END]");
        return Sync2Finish(online, anotherPass, "Sync2Records",
                           online ? __uiOnlineAndLogged : __uiOfflineOrDownloadError);
    });
}

bool TNGlobal::AnswerIsValid(TNString* answer)
{
    int32_t handshake = 0;
    // A missing handshake and any value but 1 are both invalid.
    return ReadAnswerNumber(answer, "handshake", &handshake) && handshake == 1;
}

// ---------------------------------------------------------------------------
// Taking in a block

bool TNGlobal::SyncPIM(TNString* block, uint8_t byOrganizer, bool* dataChanged)
{
    return Guarded("[g.SyncPIM]", false, [&] {
        // Reset first, so that an early return reports no change.
        if (dataChanged != nullptr)
            *dataChanged = false;
        TNPIM* pim = PIM[0];
        // While signed in (status 1), a block is refused when there is no active user.
        if (pim == nullptr || block == nullptr || (UserLoginStatus == 1 && !Uzivatele.HasActiveUser()))
            return false;
        LogText("[g.SyncPIM][BEGIN]");
        TNModelWriteGuard lock;
        int32_t delivered[kSyncedCount] = {};
        size_t pages[kSyncedCount] = {};
        bool changed = false;
        for (size_t index = 0; index < kSyncedCount; ++index)
            changed = TakeSyncSection(*pim, *block, index, &delivered[index], &pages[index]) || changed;
        // The organizers come first in the table.
        if (delivered[0] > 0)
            SetUpdateUiTag(__uiUpdateSubscribedOrganizers, 0);

        // A full page of a paged collection asks for another pass; sharing
        // comes whole in every answer and never does.
        bool anotherPass = false;
        // With no positive limit, no page is judged full and nothing paged is committed. Whole
        // collections are still committed and counts reset below.
        const int32_t limit = ArrayLimit;
        if (limit > 0) {
            // A section this answer did not carry tells nothing.
            for (size_t index = 0; index < kSyncedCount; ++index) {
                const TNKeeping keeping = kSyncedCollections[index].Keeping;
                if (pages[index] == 0 || (keeping != TNKeeping::Paged && keeping != TNKeeping::ByOrganizer))
                    continue;
                // A short page ends that collection's paging and forgets its last full page. A
                // full page asks for another pass unless it has the same hash as that collection's
                // previous full page.
                if (delivered[index] < limit)
                    fullPages_.erase(index);
                else if (!RepeatsFullPage(index, pages[index]))
                    anotherPass = true;
            }
            // Commits happen after the page check, which needs nothing from them, and before the
            // counts are reset below.
            CommitPages(*pim, byOrganizer);
        }
        CommitWholeAndResetCounts(*pim);

        if (dataChanged != nullptr)
            *dataChanged = changed;
        LogTextInt("[g.SyncPIM][END] need_ui_repaint = ", changed ? 1 : 0);
        // Only a block with records speaks for the records' download.
        if (pages[kRecordsIndex] != 0 && homeListsRefresh.Due(delivered[kRecordsIndex] > 0, anotherPass))
            SetUpdateUiTag(__uiUpdateHpNotesAndTasks, kDownloadedRecordsParam);
        // The status text is cleared only when no further pass is coming.
        if (!anotherPass)
            SetUpdateUiTag(__uiStatusText_Empty, 0);
        return anotherPass;
    });
}

bool TNGlobal::RepeatsFullPage(size_t index, size_t page)
{
    // The first full page of a collection is inserted and never counts as a repeat. Later calls
    // compare it with the stored hash. Two full pages with hash H in a row make the second one a
    // repeat.
    auto [last, first] = fullPages_.try_emplace(index, page);
    const bool repeated = !first && last->second == page;
    // The newest hash is stored either way.
    last->second = page;
    if (repeated)
        LogWrite("[g.SyncPIM][REPEATED_PAGE] the same full page again, no next page at once: ",
                 kSyncedCollections[index].Section, false);
    return repeated;
}

bool TNGlobal::TakeSyncSection(TNPIM& pim, TNString& block, size_t index, int32_t* delivered, size_t* page)
{
    const TNSyncedCollection& synced = kSyncedCollections[index];
    TNString section;
    if (!block.GetXmlValue(synced.Section, nullptr, 0, &section, false))
        return false;
    *page = std::hash<std::string_view>{}(section.View());
    SetUpdateUiTag(__uiStatusText_Synchronising, 0);
    // A section of seven characters or fewer is taken as carrying no items.
    if (section.Length <= 7)
        return false;
    ForEachSectionItem(section, [&](TNString& item) {
        // A negative position means the item was not added, and it is not counted.
        int32_t pos = synced.Add(pim, item);
        if (pos < 0)
            return;
        ++*delivered;
        ++SyncCounters.Downloaded[synced.Code];
        if (synced.Code == kRecordsCode) {
            pim.ViewCache[0].valid = 0;
            pim.ViewCache[1].valid = 0;
            // Merged: a tag per record would fill the queue on a large
            // download and keep the window busy with one list per record.
            downloadedRecords.Add(pos);
        } else if (synced.Code == kGroupsAssignCode) {
            LogTextInt("[g.SyncPIM][pimGroupsAssign] need_ui_repaint = ", 1);
        }
    });
    if (*delivered == 0)
        return false;
    // Items of a collection marked ChecksAll zero the last check-all time.
    if (synced.ChecksAll)
        pim.LastCheckAllTime = 0;
    if (synced.Code == kRecordsCode) {
        // After records arrive, the record to notify about constantly is looked up again and
        // handed on.
        std::shared_ptr<const TNPIMRecord> notify(pim.Records->GetNotifyConstantly());
        SetNotifyConstantlyRecord(std::move(notify));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Organizer check and records on screen

void TNGlobal::SetOrganizersToCheck(std::vector<uint32_t> ids)
{
    // The list is replaced whole, under the same mutex as its readers.
    std::lock_guard<std::mutex> guard(organizersToCheckMutex_);
    organizersToCheck_ = std::move(ids);
}

std::vector<uint32_t> TNGlobal::OrganizersToCheck()
{
    std::lock_guard<std::mutex> guard(organizersToCheckMutex_);
    // Returns a copy, so the caller does not hold the lock.
    return organizersToCheck_;
}

bool TNGlobal::Sync2CheckOrganizersExistence()
{
    return Guarded("[TNGlobal::Sync2CheckOrganizersExistence]", false, [&] {
        std::vector<uint32_t> ids;
        {
            std::lock_guard<std::mutex> guard(organizersToCheckMutex_);
            // Copied under the lock, so the list may be replaced while the post is under way.
            ids = organizersToCheck_;
        }
        TNPIM* pim = PIM[0];
        if (ids.empty() || pim == nullptr || !ActiveUserExists())
            return false;
        LogText("[g.Sync2CheckOrganizersExistence][BEGIN]");
        TNFormBuilder body;
        if (!Sync2SetRequest("check-organizers-existence", nullptr, 1, &body))
            return false;
        // One value of unsigned ids, each closed by ";".
        std::string list;
        // Ids {5, 12} give "5;12;".
        for (uint32_t id : ids)
            list += std::to_string(id) + ";";
        body.Add("oids", list);
        TNDownload download;
        bool online = PostToApi(body.Text(), download);
        int16_t tag = __uiOfflineOrDownloadError;
        if (online) {
            TNString answer(download.DocumentBytes());
            TNSyncLock lock = WaitUntilUiJobFinish("[g.Sync2CheckOrganizersExistence]");
            // A log-out since the post has ended this sign-in and freed its data.
            if (lock.Stale())
                return false;
            TNModelWriteGuard model;
            for (uint32_t id : ids) {
                int32_t exists = 1;
                std::string key = "organizer-exists-" + std::to_string(id);
                // A missing key or any nonzero value leaves the organizer alone. Only an explicit
                // 0 marks it deleted with the current time and saves it.
                if (!ReadAnswerNumber(&answer, key.c_str(), &exists) || exists != 0)
                    continue;
                if (TNPIMOrganizer* organizer = pim->Organizers.GetOrganizerByID(id)) {
                    organizer->Deleted = static_cast<uint32_t>(TNLocalClock::Now());
                    pim->Organizers.SaveOrganizerByID(id, false);
                }
            }
            // The check time and the request flag are updated only after an answer arrives. An
            // offline pass leaves both as they were.
            LastOrganizersCheckTime = TNLocalClock::Now();
            pleaseCheckOrganizers = 0;
            tag = __uiUpdateZentor;
        } else {
            LogWrite("[TNGlobal::Sync2CheckOrganizersExistence] g.Online == false ", download.ResultString.Text, false);
        }
        LogText("[g.Sync2CheckOrganizersExistence][END]");
        return Sync2Finish(online, false, "Sync2CheckOrganizersExistence", tag);
    });
}

void TNGlobal::Sync2GetImagesAndAditionalDataAndTestShownRecords()
{
    Guarded("[TNGlobal::Sync2GetImagesAndAditionalDataAndTestShownRecords]", [&] {
        std::vector<TNShownRecord> shown = WindowState.ShownRecords();
        // An empty list returns before the flag is touched. When another run holds the flag,
        // exchange returns true and this run leaves without clearing it.
        if (shown.empty() || runningTestShownRecords.exchange(true))
            return;
        if (!ActiveUserExists()) {
            // This run set the flag, so it clears the flag before leaving.
            runningTestShownRecords = false;
            return;
        }
        int64_t now = TNLocalClock::Now();
        int64_t limit = now - kShownRecordCheckAge;
        // Positions are bounded both by the configured server count and by kMaxPimServers.
        for (int32_t position = 0; position < App.PimServersCount && position < kMaxPimServers; ++position) {
            TNUpdatedRecordsBodies bodies;
            {
                TNModelWriteGuard lock;
                TNPIM* pim = PIM[position];
                if (pim == nullptr || pim->Records == nullptr)
                    continue;
                for (const TNShownRecord& entry : shown) {
                    TNPIMRecord* record =
                        entry.PimSrvPos == position ? pim->Records->GetRecordByID(entry.RecordID) : nullptr;
                    if (record == nullptr)
                        continue;
                    // The position fills the high 32 bits and the id the low ones, so position 1
                    // and id 7 give 0x100000007.
                    uint64_t key = (static_cast<uint64_t>(position) << 32) | record->ID;
                    {
                        std::lock_guard<std::mutex> checks(shownChecksMutex_);
                        // A record never checked starts at 0 and is therefore due.
                        int64_t& checked = shownChecks_[key];
                        if (checked >= limit)
                            continue;
                        // The stamp is set before the request is queued, so the record is not
                        // asked about again until the age has passed.
                        checked = now;
                    }
                    bodies.Add(record->ID, record->Changed);
                }
            }
            // Requests are queued after the model lock is released.
            for (const std::string& body : bodies.Take())
                apiQueueRequest(position, "get-updated-records", body.c_str(), kQueueUpdatedRecords, 1);
        }
        runningTestShownRecords = false;
    });
}
