// The upload of one pending item, its confirmation and the series of a
// recurring master.

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/local_clock.h"
#include "foundation/local_ids.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/upload.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/global.h"
#include "online/window_calls.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A series request: a 2xx answer with handshake 1. Cut off, as every request
// of the pass, once a log-out or the exit ends the sign-in: the series then
// goes again with its master.
bool PostSeriesRequest(const TNString& body)
{
    TNDownload download;
    bool answered = download.Post(App.ApiUrl[0], body.Text != nullptr ? body.Text : "", false, g.SignInEndedCheck());
    if (!answered || download.ResultCode < 200 || download.ResultCode > 299)
        return false;
    TNString answer(download.DocumentBytes());
    LogAnswer("[UpdateRecurrence] response = ", answer.View());
    return TNGlobal::AnswerIsValid(&answer);
}

} // namespace

bool TNGlobal::UploadPendingNow()
{
    TNPIM* pim = PIM[0];
    if (pim == nullptr || UserLoginStatus != 1)
        return false;
    // Confirmations or an item not yet on disk (a full disk) hold every
    // upload back, until a save writes them.
    if (uploadSafety_.UnsavedConfirmations() > 0 || uploadSafety_.AnyHeld())
        return false;
    int64_t nowMs = plat::MonotonicMilliseconds();
    int32_t type = 0;
    TNString scratch;
    // A log-out makes no download: what only the download can settle is no
    // upload to wait for.
    const bool loggingOut = SessionEnd.LogOutUnderWay();
    return pim->GetDataToSync(&type, &scratch, [&](int32_t t, uint32_t id) {
        return UploadBackOff.BackingOff(t, id, nowMs) || (loggingOut && WaitsForDownload(t, id));
    }) != 0;
}

bool TNGlobal::UploadMayGoOn()
{
    // A confirmation being saved holds the next upload back only until it
    // is on disk; the pass goes on with it then. One the disk refuses is
    // no upload to wait for: the journal beside the data file names it, so
    // the copy the file still holds as pending never goes up again.
    if (uploadSafety_.UnsavedConfirmations() > 0 && !SaveFailing())
        return true;
    // The data set busy elsewhere (a pass applying an answer, a save) is
    // taken for an upload under way: the window does not wait for it. An
    // answer to an alert on the network is waited for like an upload.
    if (AlertAnswersSending())
        return true;
    TNModelWriteGuard lock(std::try_to_lock);
    return !lock.Held() || UploadPendingNow() || AlertAnswerMayGo();
}

bool TNGlobal::Sync2Upsync(uint32_t* uploadedId)
{
    return Guarded("[TNGlobal::Sync2Upsync]", false, [&] {
        LogText("[TNGlobal::Sync2Upsync][BEGIN]");
        if (uploadedId != nullptr)
            *uploadedId = 0;
        if (!ActiveUserExists()) {
            LogText("[TNGlobal::Sync2Upsync] g.ActiveUserExists() = false; RETURN");
            return false;
        }
        DoUploadSync = 0;
        // At the end of the session the changes at risk go up whatever the
        // disk does: the data set goes with the program.
        std::set<std::pair<int32_t, uint32_t>> lastChance = LastChance.Uploads();
        TNPIM* pim = PIM[0];
        if (!UploadMayStart(pim, lastChance))
            return UploadSkipped();
        // An edit waits while the service's copy it would overwrite is not
        // known to be older.
        TNUploadItem item;
        const auto pick = [&] {
            item = PickUpload(*pim, lastChance);
            return item.id == 0 || EditMayGoUp(item);
        };
        if (!pick())
            return UploadSkipped();
        while (item.id != 0 && HeldForDisk(*pim, item, lastChance)) {
            LogText("[TNGlobal::Sync2Upsync] a change not on disk yet; no upload in this pass");
            // At the end of the session the other changes still go.
            if (lastChance.erase({item.type, item.id}) == 0 || lastChance.empty() || !pick())
                return UploadSkipped();
        }
        if (item.id == 0)
            return UploadSkipped();
        if (uploadedId != nullptr)
            *uploadedId = item.id;
        LogTextUInt("[TNGlobal::Sync2Upsync][BEGIN] PIM[0]->GetDataToSync() upload_sync_id = ", item.id);
        TNFormBuilder head;
        if (!Sync2SetRequest("upsync", nullptr, 1, &head)) {
            RestoreAttempt(item.type, item.id, item.earlierAttempt);
            LogText("[TNGlobal::Sync2Upsync] Sync2SetRequest() = false; RETURN");
            return false;
        }
        TNString body = head.Text();
        body.Append("&UpSync=");
        body.AppendInt(item.type);
        body.Append("&UpSyncID=");
        body.AppendUInt(item.id);
        body.Append(item.form.Text);

        TNDownload download;
        // Until its answer is taken the upload may be stored: the end of the
        // session does not call its change lost.
        const std::pair<int32_t, uint32_t> onTheWay{item.type, item.id};
        NoteUploadOnTheWay(onTheWay, true);
        const TNScopeExit answered([this, onTheWay] { NoteUploadOnTheWay(onTheWay, false); });
        bool online = PostToApi(body, download);
        if (online && UploadAnswerCrashSeam && UploadAnswerCrashSeam(item.type, item.id)) {
            Close = 1;
            return false;
        }
        bool confirmed = false;
        bool refused = false;
        if (online) {
            TNString answer(download.DocumentBytes());
            confirmed = ApplyUploadAnswer(&answer, item.type, item.id, item.form);
            refused = !confirmed && !AnswerIsValid(&answer);
        }
        if (item.type > 0 && item.type < TNSyncCounters::kCodes)
            ++(confirmed ? SyncCounters.Uploaded : SyncCounters.Failed)[item.type];
        if (confirmed)
            UploadConfirmed(item);
        else
            UploadFailed(item, refused, download.RequestSent);
        LogTextInt("[TNGlobal::Sync2Upsync][END] call_for_new_sync = ", confirmed ? 1 : 0);
        Sync2Finish(online, confirmed, "Sync2Upsync", online ? __uiOnlineAndLogged : __uiOfflineOrDownloadError);
        return confirmed;
    });
}

bool TNGlobal::UploadSkipped()
{
    Sync2Finish(false, false, "Sync2Upsync", Online != 0 ? __uiOnlineAndLogged : __uiOfflineOrDownloadError);
    return false;
}

bool TNGlobal::UploadMayStart(TNPIM* pim, const std::set<std::pair<int32_t, uint32_t>>& lastChance)
{
    if (UserLoginStatus != 1 || pim == nullptr) {
        LogTextInt("[TNGlobal::Sync2Upsync] UserLoginStatus = ", UserLoginStatus.load());
        return false;
    }
    // The last chance has looked up its items itself; a log-out makes no
    // download, so it looks up the records it is to send.
    const bool matchToCome = MatchNewItemsFirst && lastChance.empty();
    const bool loggingOut = SessionEnd.Is(TNSessionEnd::Phase::Sending);
    if (matchToCome && loggingOut) {
        const int64_t untilMs = plat::MonotonicMilliseconds() + LogOutSendingLeftMs();
        for (const auto& [oldId, newId] : MatchByLook(nullptr, untilMs, true))
            UpdateRecurrence(oldId, newId);
    }
    if (!SaveConfirmedUploads() && lastChance.empty()) {
        LogText("[TNGlobal::Sync2Upsync] earlier confirmations not saved yet; no upload in this pass");
        return false;
    }
    if (matchToCome && !loggingOut) {
        LogText("[TNGlobal::Sync2Upsync] new items of a data set loaded again; a download goes first");
        return false;
    }
    return true;
}

TNGlobal::TNUploadItem TNGlobal::PickUpload(TNPIM& pim, const std::set<std::pair<int32_t, uint32_t>>& lastChance)
{
    LogText("[TNGlobal::Sync2Upsync] Calling PIM[0]->GetDataToSync()...");
    const int64_t nowMs = plat::MonotonicMilliseconds();
    TNUploadItem item;
    item.id = pim.GetDataToSync(&item.type, &item.form, [&](int32_t t, uint32_t candidate) {
        // A log-out or the last chance sends the rest before the match.
        if (WaitsForMatch(t, candidate))
            return true;
        if (!lastChance.empty())
            return lastChance.count({t, candidate}) == 0;
        return UploadBackOff.BackingOff(t, candidate, nowMs);
    });
    if (item.id == 0) {
        if (App.IsDev != 0)
            LogTextUInt("[TNGlobal::Sync2Upsync] upload_sync_id = ", 0);
        return item;
    }
    item.newItem = item.id >= kFirstLocalID && (item.type == TNPIM::kUploadRecords || item.type == TNPIM::kUploadTags ||
                                                item.type == TNPIM::kUploadTagsAssign);
    item.earlierAttempt = UploadAttempts.SentAt(item.type, item.id);
    return item;
}

// A change goes up only once it is on disk. Sent before, with an older copy
// pending in the data file, a confirmation the disk then refused (or a
// crash) would leave that copy to go up later over the newer one; sent from
// the file, the same change at most goes twice. A new item's attempt, and
// its temporary id as gone out of this installation, are written down before
// it goes out too: a crash during it leaves the item waiting for the
// attempt, and the id is never handed out again, which would make the
// service take a later new item for a retry of this one. At the end of the
// session an item the disk would not take goes all the same, kept nowhere
// it would be lost for certain; only a new item's id is marked first.
bool TNGlobal::HeldForDisk(TNPIM& pim, const TNUploadItem& item,
                           const std::set<std::pair<int32_t, uint32_t>>& lastChance)
{
    using Held = TNUploadSafety::Held;
    Held held = Held::No;
    if (lastChance.empty() && !pim.Save(false, false) && pim.UploadUnwritten(item.type, item.id)) {
        held = Held::ChangeUnwritten;
    } else if (item.newItem && !UploadAttempts.Note(item.type, item.id, plat::UnixMilliseconds()) &&
               (lastChance.empty() || !UploadAttempts.Marked(item.type, item.id))) {
        // The record file may take the item while the attempts' own files
        // do not: the disk is as full for the user. At the end of the
        // session only the id's mark must be on disk: a later run would hand
        // the id out again, and the service take that item for this one.
        held = Held::AttemptRefused;
    }
    uploadSafety_.NoteNextUpload(item.type, item.id, held);
    if (held == Held::No)
        return false;
    RestoreAttempt(item.type, item.id, item.earlierAttempt);
    return true;
}

void TNGlobal::UploadConfirmed(const TNUploadItem& item)
{
    DoUploadSync = 1;
    const bool saved = SaveConfirmedUploads();
    uint32_t newId = item.type == TNPIM::kUploadRecords ? ConfirmedRecordId(item.id) : item.id;
    std::string line = std::to_string(item.type) + "; ID = " + std::to_string(item.id) +
                       "; new ID = " + std::to_string(newId) + (saved ? "; saved" : "; not saved yet");
    LogItemLine("[TNGlobal::Sync2Upsync][CONFIRMED] type = ", line.c_str());
    if (item.type == TNPIM::kUploadRecords)
        UpdateRecurrence(item.id, newId);
}

void TNGlobal::UploadFailed(const TNUploadItem& item, bool refused, bool requestSent)
{
    int64_t bound = std::max<int64_t>(static_cast<int64_t>(SyncInterval.load()) * 1000, TNUploadBackOff::kFirstDelayMs);
    UploadBackOff.Failed(item.type, item.id, plat::MonotonicMilliseconds(), bound);
    LogItemLine("[TNGlobal::Sync2Upsync][BACK_OFF] upload_sync_id = ", std::to_string(item.id).c_str());
    if (!item.newItem) {
        if (item.type == TNPIM::kUploadRecords && !refused && requestSent && PIM[0] != nullptr)
            PIM[0]->Records->NoteUnansweredUpload(item.id, item.form);
        return;
    }
    // A refusal stored nothing, and an attempt that never went out leaves
    // the earlier one's time; any other failure of an attempt that went out
    // may have stored a new item, until a time-out from now, when the client
    // stopped waiting on it.
    if (refused)
        UploadAttempts.Forget(item.type, item.id);
    else if (!requestSent)
        RestoreAttempt(item.type, item.id, item.earlierAttempt);
    else if (!UploadAttempts.Note(item.type, item.id, plat::UnixMilliseconds()))
        LogText("[TNGlobal::Sync2Upsync] the attempt's time is kept for this run only");
    if (!refused && requestSent)
        NoteMaybeStored(item.type, item.id);
}

bool TNGlobal::ApplyUploadAnswer(TNString* answer, int32_t type, uint32_t id, const TNString& sentForm)
{
    // Every answer is applied: the service has stored the item once it
    // answered, whatever the user does meanwhile.
    TNSyncLock lock = WaitUntilUiJobFinish("[g.Sync2Upsync]");
    Sync2TestNewestVersion(answer);
    if (!AnswerIsValid(answer)) {
        LogText("[TNGlobal::Sync2Upsync][ERROR] handshake != 1");
        return false;
    }
    TNString value;
    bool hasNewId = answer->GetXmlValue("uploaded-sync-new-id", nullptr, 0, &value, false);
    uint32_t newId = hasNewId ? AnswerUInt(value) : id;
    uint32_t newChanged = 0;
    if (ReadAnswerNumber(answer, "uploaded-sync-new-changed", &newChanged))
        LogTextUInt("[g.Sync2Upsync] uploaded_sync_new_changed = ", newChanged);
    LogTextInt("[g.Sync2Upsync] Calling PIM[0]->DataUpSynced... upload_sync_type = ", type);
    if (!ConfirmUpload(type, id, newId, sentForm, false))
        return false;
    // A later edit is made over the copy just stored.
    if (type == TNPIM::kUploadRecords && PIM[0] != nullptr)
        PIM[0]->Records->NoteServiceStamp(newId, newChanged);
    return true;
}

void TNGlobal::ForgetServiceCopiesSeen()
{
    recordsDownloaded_ = false;
    std::lock_guard<std::mutex> guard(copiesSeenMutex_);
    copiesSeen_.clear();
}

bool TNGlobal::EditMayGoUp(const TNUploadItem& item)
{
    if (item.type != TNPIM::kUploadRecords || item.newItem || recordsDownloaded_)
        return true;
    {
        std::lock_guard<std::mutex> guard(copiesSeenMutex_);
        if (copiesSeen_.count(item.id) > 0)
            return true;
    }
    uint32_t organizerId = 0;
    {
        TNModelReadGuard lock;
        const TNPIMRecord* record = PIM[0] != nullptr ? PIM[0]->Records->GetRecordByID(item.id) : nullptr;
        if (record == nullptr)
            return true;
        organizerId = record->OrganizerID;
    }
    // Asked with no lock held: the user goes on working meanwhile.
    TNFormBuilder body;
    if (!Sync2SetRequest("get-one-record", nullptr, 1, &body))
        return false;
    body.AddUInt("RecordID", item.id).AddUInt("OrganizerID", organizerId);
    TNDownload download;
    if (!PostToApi(body.Text(), download)) {
        LogTextUInt("[TNGlobal::EditMayGoUp] the service's copy not known; the edit waits; ID = ", item.id);
        return false;
    }
    TNString answer(download.DocumentBytes());
    if (!AnswerIsValid(&answer))
        return false;
    TNSyncLock lock = WaitUntilUiJobFinish("[g.EditMayGoUp]");
    // A log-out since the request has ended this sign-in and freed its data.
    if (lock.Stale() || PIM[0] == nullptr)
        return false;
    TNString element;
    const std::string name = "pim-record-id-" + std::to_string(item.id);
    if (answer.GetXmlValue(name.c_str(), nullptr, 0, &element, false))
        PIM[0]->Records->Add(&element, false);
    {
        std::lock_guard<std::mutex> guard(copiesSeenMutex_);
        copiesSeen_.insert(item.id);
    }
    TellOfEditsKeptAsCopies();
    bool stillPending = false;
    {
        TNModelReadGuard model;
        const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(item.id);
        stillPending = record != nullptr && record->PleaseSync;
    }
    if (!stillPending) {
        LogTextUInt("[TNGlobal::EditMayGoUp] the service's newer copy took the record; ID = ", item.id);
        NewSyncWanted = 1;
    }
    return stillPending;
}

void TNGlobal::TellOfEditsKeptAsCopies()
{
    TNPIM* pim = PIM[0];
    if (pim == nullptr || pim->Records == nullptr)
        return;
    const std::vector<std::string> titles = pim->Records->TakeKeptAsCopies();
    if (titles.empty())
        return;
    std::string text = "Záznamy, které jste změnili v tomto počítači, byly mezitím změněny i jinde a program nemůže "
                       "poznat, která verze je novější. Záznamy mají nyní text ze serveru Dalmora; Vaše verze "
                       "program uložil jako nové záznamy:";
    for (const std::string& title : titles) {
        LogWrite("[TNGlobal::TellOfEditsKeptAsCopies] an edit kept as a new record: ", title.c_str(), false);
        text += "\n" + title;
    }
    SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
    TNWindowCalls::ShowMessageBox(text.c_str(), "Změny z jiného zařízení", mbOk | mbIconInformation);
    NewSyncWanted = 1;
}

bool TNGlobal::SaveConfirmedUploads()
{
    TNPIM* pim = PIM[0];
    const TNUploadSafety::Mark waiting = uploadSafety_.BeforeSave();
    if (pim == nullptr || waiting.Confirmations == 0)
        return true;
    LogTextInt("[TNGlobal::SaveConfirmedUploads] confirmations = ", waiting.Confirmations);
    // Another save or a download holds the data set, or a write failed:
    // the next pass tries again before it uploads.
    if (!pim->Save(false, false)) {
        LogText("[TNGlobal::SaveConfirmedUploads] not saved now");
        // The data file may still hold an item for upload, in a copy older
        // than what the service has: named beside it, that copy never goes
        // up again. Confirmed by an answer or by a downloaded copy alike.
        for (const TNUploadSafety::Entry& entry : uploadSafety_.NotOfferedToJournal())
            uploadSafety_.NoteJournaled(entry.Type, entry.ID,
                                        pim->NoteUnsavedConfirmation(entry.Type, entry.ID, entry.ConfirmedID));
        return false;
    }
    uploadSafety_.ConfirmationsWritten(waiting);
    return true;
}

bool TNGlobal::ConfirmUpload(int32_t type, uint32_t oldId, uint32_t newId, const TNString& sentForm, bool byCopy,
                             TNPIMRecord* namedCopy)
{
    // A new item left with its temporary id would go up again on every
    // pass, and the service would make a copy each time; an id in the local
    // range may also be another unsent item's, which must not be forgotten.
    if (!IsAcceptableNewID(newId))
        return false;
    TNPIM* pim = PIM[0];
    // The item keeps the stamp of its last download; the service's new stamp
    // comes with the next download of the item. A data set loaded again takes
    // the newest stamps it holds as its download positions: an upload's stamp
    // among them would pass over what another party changed just before it.
    constexpr uint32_t kKeepDownloadedStamp = 0;
    TNModelWriteGuard lock;
    if (type != TNPIM::kUploadRecords) {
        // What the user changed while the answer was on its way still has
        // to go.
        const bool editedMeanwhile = !byCopy && pim->SendsOtherForm(type, oldId, sentForm);
        bool taken = pim->DataUpSynced(type, oldId, kKeepDownloadedStamp, newId);
        if (!taken)
            return false;
        EndAttempts(type, oldId, newId, byCopy);
        // Until a save writes it, the data file still holds the item as
        // pending, under its old id.
        uploadSafety_.NoteConfirmed(type, oldId, newId);
        if (editedMeanwhile && pim->KeepPending(type, newId))
            LogTextUInt("[g.Sync2Upsync] edited while uploaded, stays pending; ID = ", newId);
        // The copy beside the item has gone from the lists on screen.
        if (byCopy)
            SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
        return true;
    }

    TNPIMRecords& records = *pim->Records;
    // What the user changed while the answer was on its way still has to go.
    bool editedMeanwhile = false;
    if (TNPIMRecord* record = records.GetRecordByID(oldId)) {
        TNPIMRecord* copy = byCopy ? records.GetRecordByID(newId) : nullptr;
        if (copy == nullptr)
            copy = namedCopy;
        if (copy != nullptr && copy != record && !copy->Virtual) {
            // What went up is not known here, only what the service holds.
            // A copy that has come down already is brought by no later
            // download with its author and stamps: the record takes them
            // now. One only named comes with a later download.
            editedMeanwhile = !record->SendsWhatCopyHolds(*copy);
            if (copy != namedCopy)
                record->TakeAuthorAndStamps(*copy);
        } else {
            editedMeanwhile = pim->SendsOtherForm(type, oldId, sentForm);
        }
    }
    if (newId != oldId)
        records.ForgetDuplicate(newId);
    TNWindowCalls::ReplaceShownNoteId(oldId, newId);
    if (!pim->DataUpSynced(type, oldId, kKeepDownloadedStamp, newId))
        return false;
    // The copy named is what this record's own attempt stored: an edit made
    // since is made over it, not over a change of another party.
    if (namedCopy != nullptr) {
        if (TNPIMRecord* confirmed = records.GetRecordByID(newId))
            confirmed->ServiceChanged = std::max(confirmed->ServiceChanged, namedCopy->Changed);
    }
    EndAttempts(type, oldId, newId, byCopy);
    uploadSafety_.NoteConfirmed(type, oldId, newId);
    pim->ViewCache[0].valid = 0;
    if (editedMeanwhile && pim->KeepPending(type, newId))
        LogTextUInt("[g.Sync2Upsync] edited while uploaded, stays pending; ID = ", newId);
    LogText(">>> g.SetUpdateUiTag(__uiUpdateShownData) [HHH]");
    SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
    return true;
}

void TNGlobal::EndAttempts(int32_t type, uint32_t oldId, uint32_t newId, bool byCopy)
{
    UploadBackOff.Succeeded(type, oldId);
    if (!byCopy) {
        UploadAttempts.Forget(type, oldId);
    } else {
        // Confirmed by its copy, the item left its last attempt unanswered.
        // That attempt may still be on its way, and would overwrite a change
        // sent under the new id before it: the change waits for it. Its
        // temporary id stays marked as gone out: the service would take a
        // new item under it for a retry of this one.
        const int64_t waitMs = AttemptWaitMs(type, oldId);
        if (waitMs > 0)
            UploadBackOff.Hold(type, newId, plat::MonotonicMilliseconds() + waitMs);
        if (!UploadAttempts.Retire(type, oldId))
            LogText("[TNGlobal::EndAttempts][ERROR] the temporary id gone out waits for the disk");
    }
    std::lock_guard<std::mutex> guard(maybeStoredMutex_);
    maybeStored_.erase({type, oldId});
}

namespace {

// A pending new item and the downloaded copy that confirms it.
struct TNUploadedCopy {
    uint32_t pendingId = 0;
    uint32_t copyId = 0;
};

using TNItemKeys = std::set<std::pair<int32_t, uint32_t>>;

// The pending new items of one collection (records, tags or tag
// assignments, the only items this client makes) among `candidates` whose
// downloaded copy the collection finds; a copy confirms one item at most.
std::vector<TNUploadedCopy> FindUploadedCopies(TNPIM& pim, int32_t type, uint32_t userId, const TNItemKeys& candidates,
                                               bool heldToo)
{
    std::vector<TNUploadedCopy> found;
    auto take = [&](uint32_t pendingId, uint32_t copy) {
        if (copy == 0 || std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.copyId == copy; }))
            return;
        found.push_back({pendingId, copy});
    };
    TNModelWriteGuard lock;
    if (type == TNPIM::kUploadRecords) {
        TNPIMRecords& records = *pim.Records;
        for (int32_t i = 0; i < records.Count; ++i) {
            TNPIMRecord* record = records.Items[i];
            if (record == nullptr || record->Virtual || !record->PleaseSync || record->ID < kFirstLocalID ||
                candidates.count({type, record->ID}) == 0)
                continue;
            take(record->ID, records.FindUploadedCopy(*record, userId, heldToo));
        }
    } else if (type == TNPIM::kUploadTags) {
        for (int32_t i = 0; i < pim.Tags.Count; ++i) {
            TNPIMTag* tag = pim.Tags.Items[i];
            if (tag == nullptr || tag->ID < kFirstLocalID || tag->Deleted != 0 || tag->OrganizerID == 0 ||
                candidates.count({type, tag->ID}) == 0)
                continue;
            take(tag->ID, pim.Tags.FindUploadedCopy(*tag, heldToo));
        }
    } else if (type == TNPIM::kUploadTagsAssign) {
        for (int32_t i = 0; i < pim.TagsAssign.Count; ++i) {
            TNPIMTagsAssignItem* assign = pim.TagsAssign.Items[i];
            if (assign == nullptr || assign->ID < kFirstLocalID || assign->Deleted != 0 ||
                candidates.count({type, assign->ID}) == 0)
                continue;
            take(assign->ID, pim.TagsAssign.FindUploadedCopy(*assign, heldToo));
        }
    }
    return found;
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>>
TNGlobal::AdoptUploadedCopies(std::vector<std::pair<uint32_t, uint32_t>>* askByAttempt, bool* heldToo)
{
    std::vector<std::pair<uint32_t, uint32_t>> confirmedRecords;
    askByAttempt->clear();
    *heldToo = false;
    TNPIM* pim = PIM[0];
    if (pim == nullptr || pim->Records == nullptr)
        return confirmedRecords;
    const uint32_t userId = Uzivatele.ActiveUserID();
    TNItemKeys candidates;
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        candidates = maybeStored_;
    }
    // The first look after the load takes in the items held before too: an
    // earlier attempt's answer may have been lost in that run, its copy come
    // down, and a retry's answer then been lost to the crash.
    *heldToo = MatchNewItemsFirst.load();
    // Records and tags first: their confirmations give the assignments the
    // service ids that the assignments' copies name.
    size_t matched = 0;
    for (int32_t type : {TNPIM::kUploadRecords, TNPIM::kUploadTags, TNPIM::kUploadTagsAssign}) {
        for (const TNUploadedCopy& copy : FindUploadedCopies(*pim, type, userId, candidates, *heldToo)) {
            ++matched;
            if (!ConfirmUpload(type, copy.pendingId, copy.copyId, TNString(), true))
                continue;
            LogTextInt("[TNGlobal::AdoptUploadedCopies] confirmed by its downloaded copy; type = ", type);
            LogTextUInt("[TNGlobal::AdoptUploadedCopies] ID = ", copy.copyId);
            if (type == TNPIM::kUploadRecords)
                confirmedRecords.emplace_back(copy.pendingId, copy.copyId);
        }
    }
    {
        // A record edited after its attempt differs from the copy the
        // service stored: the service tells which record that is. Only an
        // attempt on record can have stored one.
        TNModelWriteGuard lock;
        for (const auto& [type, id] : candidates) {
            const TNPIMRecord* record = type == TNPIM::kUploadRecords ? pim->Records->GetRecordByID(id) : nullptr;
            if (record != nullptr && record->ID == id && record->PleaseSync && UploadAttempts.SentAt(type, id) > 0 &&
                pim->Records->AnyUploadedCopyFor(*record, userId, *heldToo))
                askByAttempt->emplace_back(id, record->OrganizerID);
        }
        if (askByAttempt->empty())
            EndLookForCopies();
    }
    MatchNewItemsFirst = false;
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        lookUndecided_.clear();
    }
    // The uploads held back go next; a confirmation the data set could not
    // save now is saved before them.
    if (!SaveConfirmedUploads() || matched > 0)
        NewSyncWanted = 1;
    return confirmedRecords;
}

void TNGlobal::EndLookForCopies()
{
    TNPIM* pim = PIM[0];
    if (pim == nullptr || pim->Records == nullptr)
        return;
    // A copy comes down once, as a new item; the items still waiting look
    // at the later downloads' arrivals only. Items gone meanwhile wait for
    // nothing.
    TNModelWriteGuard lock;
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        for (auto key = maybeStored_.begin(); key != maybeStored_.end();) {
            const auto [type, id] = *key;
            bool held = false;
            if (type == TNPIM::kUploadRecords) {
                const TNPIMRecord* record = pim->Records->GetRecordByID(id);
                held = record != nullptr && record->ID == id;
            } else if (type == TNPIM::kUploadTags) {
                int32_t pos = pim->Tags.GetItemPosByID(id);
                held = pos >= 0 && pim->Tags.Items[pos]->ID == id;
            } else {
                int32_t pos = pim->TagsAssign.GetItemPosByID(id);
                held = pos >= 0 && pim->TagsAssign.Items[pos]->ID == id;
            }
            key = held ? std::next(key) : maybeStored_.erase(key);
        }
    }
    pim->Records->EndArrivals();
    pim->Tags.EndArrivals();
    pim->TagsAssign.EndArrivals();
    const bool waiting = AnyMaybeStored();
    pim->Records->CollectArrivals = waiting;
    pim->Tags.CollectArrivals = waiting;
    pim->TagsAssign.CollectArrivals = waiting;
}

std::vector<std::pair<uint32_t, uint32_t>>
TNGlobal::ConfirmByAttempts(const std::vector<std::pair<uint32_t, uint32_t>>& pendingRecords, bool heldToo)
{
    std::vector<std::pair<uint32_t, uint32_t>> confirmedRecords;
    const uint32_t userId = Uzivatele.ActiveUserID();
    size_t matched = 0;
    for (const auto& [pendingId, organizerId] : pendingRecords) {
        // Asked with no lock held: the user goes on working meanwhile.
        const uint32_t copyId = StoredIdOfAttempt(pendingId, organizerId);
        if (copyId == 0)
            continue;
        TNSyncLock lock = WaitUntilUiJobFinish("[g.ConfirmByAttempts]");
        // A log-out since the request has ended this sign-in and freed its data.
        if (lock.Stale() || PIM[0] == nullptr)
            return confirmedRecords;
        TNPIMRecords& records = *PIM[0]->Records;
        const TNPIMRecord* record = records.GetRecordByID(pendingId);
        if (record == nullptr || record->ID != pendingId || !record->PleaseSync ||
            !records.MayBeUploadedCopy(copyId, *record, userId, heldToo)) {
            LogTextUInt("[TNGlobal::ConfirmByAttempts] no copy here of what the attempt stored; ID = ", copyId);
            continue;
        }
        ++matched;
        if (!ConfirmUpload(TNPIM::kUploadRecords, pendingId, copyId, TNString(), true))
            continue;
        LogTextUInt("[TNGlobal::ConfirmByAttempts] confirmed by the copy its attempt stored; ID = ", copyId);
        confirmedRecords.emplace_back(pendingId, copyId);
    }
    TNSyncLock lock = WaitUntilUiJobFinish("[g.ConfirmByAttempts]");
    if (lock.Stale())
        return confirmedRecords;
    EndLookForCopies();
    if (!SaveConfirmedUploads() || matched > 0)
        NewSyncWanted = 1;
    return confirmedRecords;
}

uint32_t TNGlobal::StoredIdOfAttempt(uint32_t temporaryId, uint32_t organizerId)
{
    std::unique_ptr<TNPIMRecord> stored;
    return LookUpAttempt(temporaryId, organizerId, &stored) == AttemptLook::Stored ? stored->ID : 0;
}

TNGlobal::AttemptLook TNGlobal::LookUpAttempt(uint32_t temporaryId, uint32_t organizerId,
                                              std::unique_ptr<TNPIMRecord>* stored)
{
    return Guarded("[TNGlobal::StoredIdOfAttempt]", AttemptLook::NoAnswer, [&] {
        TNFormBuilder body;
        if (!Sync2SetRequest("get-one-record", nullptr, 1, &body))
            return AttemptLook::NoAnswer;
        body.AddUInt("RecordID", temporaryId).AddUInt("OrganizerID", organizerId);
        TNDownload download;
        if (!PostToApi(body.Text(), download))
            return AttemptLook::NoAnswer;
        TNString answer(download.DocumentBytes());
        if (!AnswerIsValid(&answer))
            return AttemptLook::NoAnswer;
        TNString element;
        const std::string name = "pim-record-id-" + std::to_string(temporaryId);
        if (!answer.GetXmlValue(name.c_str(), nullptr, 0, &element, false)) {
            LogTextUInt("[TNGlobal::StoredIdOfAttempt] nothing stored under ID = ", temporaryId);
            return AttemptLook::NothingStored;
        }
        uint32_t id = 0;
        TNAnswerItem item(element);
        if (!TakeAnswerID(item, "[TNGlobal::StoredIdOfAttempt]", id) || !IsAcceptableNewID(id))
            return AttemptLook::NoAnswer;
        LogTextUInt("[TNGlobal::StoredIdOfAttempt] the attempt stored ID = ", id);
        *stored = std::make_unique<TNPIMRecord>(PIM[0]);
        (*stored)->ParseFromXML(&element);
        (*stored)->ID = id;
        return AttemptLook::Stored;
    });
}

std::vector<std::pair<uint32_t, uint32_t>> TNGlobal::MatchByLook(const std::set<std::pair<int32_t, uint32_t>>* only,
                                                                 int64_t untilMs, bool waitForAttempts)
{
    std::vector<std::pair<uint32_t, uint32_t>> confirmedRecords;
    TNPIM* pim = PIM[0];
    if (!MatchNewItemsFirst || pim == nullptr || pim->Records == nullptr)
        return confirmedRecords;
    // 1. The records to look up: (temporary id, organizer id).
    std::vector<std::pair<uint32_t, uint32_t>> toLook;
    {
        TNItemKeys candidates;
        {
            std::lock_guard<std::mutex> guard(maybeStoredMutex_);
            for (const auto& key : maybeStored_) {
                if (key.first == TNPIM::kUploadRecords && lookUndecided_.count(key) == 0 &&
                    (only == nullptr || only->count(key) != 0))
                    candidates.insert(key);
            }
        }
        TNModelReadGuard lock;
        for (const auto& [type, id] : candidates) {
            const TNPIMRecord* record = pim->Records->GetRecordByID(id);
            if (record != nullptr && record->ID == id && record->PleaseSync &&
                (!waitForAttempts || AttemptWaitMs(type, id) == 0))
                toLook.emplace_back(id, record->OrganizerID);
        }
    }
    // 2. Each asked with no lock held; what it stored taken under the sync
    // lock.
    const uint32_t userId = Uzivatele.ActiveUserID();
    for (const auto& [pendingId, organizerId] : toLook) {
        if (plat::MonotonicMilliseconds() >= untilMs)
            break;
        std::unique_ptr<TNPIMRecord> copy;
        const AttemptLook look = LookUpAttempt(pendingId, organizerId, &copy);
        // The rest would meet the same silence.
        if (look == AttemptLook::NoAnswer)
            break;
        TNSyncLock lock = WaitUntilUiJobFinish("[g.MatchByLook]");
        // A log-out since the request has ended this sign-in and freed its data.
        if (lock.Stale() || PIM[0] == nullptr)
            return confirmedRecords;
        const TNPIMRecord* record = pim->Records->GetRecordByID(pendingId);
        if (record == nullptr || record->ID != pendingId || !record->PleaseSync)
            continue;
        const std::pair<int32_t, uint32_t> key{TNPIM::kUploadRecords, pendingId};
        if (look == AttemptLook::NothingStored) {
            LogTextUInt("[TNGlobal::MatchByLook] nothing stored; goes up as new; ID = ", pendingId);
            std::lock_guard<std::mutex> guard(maybeStoredMutex_);
            maybeStored_.erase(key);
            continue;
        }
        if (!TNPIMRecords::MayBeStoredCopy(*copy, *record, userId)) {
            LogTextUInt("[TNGlobal::MatchByLook] the copy named is not this record's; waits for the download; ID = ",
                        pendingId);
            std::lock_guard<std::mutex> guard(maybeStoredMutex_);
            lookUndecided_.insert(key);
            continue;
        }
        if (!ConfirmUpload(TNPIM::kUploadRecords, pendingId, copy->ID, TNString(), true, copy.get()))
            continue;
        LogTextUInt("[TNGlobal::MatchByLook] confirmed by the copy its temporary id stored; ID = ", copy->ID);
        confirmedRecords.emplace_back(pendingId, copy->ID);
    }
    return confirmedRecords;
}

bool TNGlobal::WaitsForMatch(int32_t type, uint32_t id) const
{
    if (!MatchNewItemsFirst)
        return false;
    std::lock_guard<std::mutex> guard(maybeStoredMutex_);
    return maybeStored_.count({type, id}) != 0;
}

bool TNGlobal::WaitsForDownload(int32_t type, uint32_t id) const
{
    if (!MatchNewItemsFirst)
        return false;
    std::lock_guard<std::mutex> guard(maybeStoredMutex_);
    return maybeStored_.count({type, id}) != 0 &&
           (type != TNPIM::kUploadRecords || lookUndecided_.count({type, id}) != 0);
}

void TNGlobal::RestoreAttempt(int32_t type, uint32_t id, int64_t unixMs)
{
    if (unixMs > 0)
        UploadAttempts.Note(type, id, unixMs);
    else
        UploadAttempts.Forget(type, id);
}

int64_t TNGlobal::AttemptWaitMs(int32_t type, uint32_t id) const
{
    // The attempt's wall-clock time, as an earlier run may have made it; a
    // clock set back waits one time-out at most.
    const int64_t sentAt = UploadAttempts.SentAt(type, id);
    const int64_t timeoutMs = GetTransportConfig().TotalTimeoutMs;
    return sentAt > 0 ? std::clamp<int64_t>(sentAt + timeoutMs - plat::UnixMilliseconds(), 0, timeoutMs) : 0;
}

void TNGlobal::NoteMaybeStored(int32_t type, uint32_t id)
{
    const int64_t waitMs = AttemptWaitMs(type, id);
    if (waitMs > 0) {
        UploadBackOff.Hold(type, id, plat::MonotonicMilliseconds() + waitMs);
        LogItemLine("[TNGlobal::NoteMaybeStored] waits one time-out after its attempt; upload_sync_id = ",
                    std::to_string(id).c_str());
    }
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        maybeStored_.insert({type, id});
    }
    TNPIM* pim = PIM[0];
    if (pim == nullptr || pim->Records == nullptr)
        return;
    TNModelWriteGuard lock;
    pim->Records->CollectArrivals = true;
    pim->Tags.CollectArrivals = true;
    pim->TagsAssign.CollectArrivals = true;
}

void TNGlobal::NoteUploadOnTheWay(std::pair<int32_t, uint32_t> item, bool onTheWay)
{
    std::lock_guard<std::mutex> guard(maybeStoredMutex_);
    if (onTheWay)
        uploadsOnTheWay_.insert(item);
    else if (const auto at = uploadsOnTheWay_.find(item); at != uploadsOnTheWay_.end())
        uploadsOnTheWay_.erase(at);
}

bool TNGlobal::AnyMaybeStored() const
{
    std::lock_guard<std::mutex> guard(maybeStoredMutex_);
    return !maybeStored_.empty();
}

uint32_t TNGlobal::ConfirmedRecordId(uint32_t oldId)
{
    TNModelReadGuard lock;
    const TNPIMRecord* record = PIM[0] != nullptr ? PIM[0]->Records->GetRecordByID(oldId) : nullptr;
    return record != nullptr ? record->ID : oldId;
}

bool TNGlobal::UpdateRecurrence(uint32_t oldId, uint32_t newId)
{
    return Guarded("[TNGlobal::Sync2Upsync]", false, [&] {
        LogTextUInt("[UpdateRecurrence] upload_sync_id = ", oldId);
        LogTextUInt("[UpdateRecurrence] uploaded_sync_new_id = ", newId);
        TNPIMRecords& records = *PIM[0]->Records;
        // 1. Under the model lock: the old occurrences go, and the series'
        // dates and times are taken from the master.
        std::vector<std::string> series;
        bool noDates = false;
        {
            TNModelWriteGuard lock;
            int32_t pos = records.GetRecordPosByID(newId);
            if (pos < 0)
                return false;
            TNPIMRecord* master = records.Items[pos];
            LogTextInt("[UpdateRecurrence] uploaded_record->PleaseSyncRecurrence = ",
                       master->PleaseSyncRecurrence ? 1 : 0);
            LogTextUInt("[UpdateRecurrence] uploaded_record->RecurrenceMasterID = ", master->RecurrenceMasterID);
            if (!master->PleaseSyncRecurrence || master->RecurrenceMasterID != 0)
                return false;
            someRecordChangedSoUpdateViews = 7;
            LogText("[UpdateRecurrence] Before Delete old recurring records");
            if (newId < kFirstLocalID) {
                Guarded("[TNGlobal::Sync2Upsync][DeleteRecurringRecordsByRecurrenceMasterID]", [&] {
                    for (int32_t i = 0; i < records.Count; ++i) {
                        TNPIMRecord* record = records.Items[i];
                        if (record != nullptr && !record->Virtual && record->RecurrenceMasterID == newId &&
                            record->Deleted == 0)
                            records.SaveOrDeleteRecordByPos(i, true);
                    }
                });
            }
            LogText("[UpdateRecurrence] Before uploaded_record->CreateRecurrenceArray(true)...");
            if (master->CreateRecurrenceArray(true, 0) <= 0) {
                LogText("[UpdateRecurrence] uploaded_record->CreateRecurrenceArray(true) <= 0");
                noDates = true;
            }
            for (int32_t i = 0; !noDates && i < TNRequestStrings::kCount; ++i) {
                const TNString& dates = master->Rule().RecurrenceDates[i];
                const TNString& times = master->Rule().RecurrenceTimes[i];
                if (dates.Length <= 3 || times.Length <= 3)
                    break;
                series.push_back(std::string(dates.View()) + std::string(times.View()));
            }
        }

        // 2. The requests, with no lock held: the user goes on working while
        // they wait. The series counts as sent only when every request of it
        // was taken.
        bool sent = false;
        TNFormBuilder head;
        if (Sync2SetRequest("DeleteRecurringRecordsByRecurrenceMasterID", nullptr, 1, &head)) {
            head.AddUInt("mid", newId);
            sent = PostSeriesRequest(head.Text());
        }
        for (size_t i = 0; sent && i < series.size(); ++i) {
            TNFormBuilder request;
            if (!Sync2SetRequest("SaveRecordRecurrence", nullptr, 1, &request)) {
                sent = false;
                break;
            }
            request.AddUInt("mid", newId);
            TNString body = request.Text();
            body.Append(series[i].c_str());
            LogWrite("[UpdateRecurrence] request = ", body.Text, false);
            sent = PostSeriesRequest(body);
            if (sent)
                SetUpdateUiTag(__uiFastSync, 0);
        }

        // 3. Under the lock again, the master found anew: it may have moved
        // or gone meanwhile.
        TNModelWriteGuard lock;
        int32_t pos = records.GetRecordPosByID(newId);
        if (pos < 0)
            return sent;
        TNPIMRecord* master = records.Items[pos];
        if (sent) {
            master->PleaseSyncRecurrence = false;
        } else {
            // The master goes up again, and its series with it, after the
            // back-off.
            master->PleaseSync = true;
            int64_t bound =
                std::max<int64_t>(static_cast<int64_t>(SyncInterval.load()) * 1000, TNUploadBackOff::kFirstDelayMs);
            UploadBackOff.Failed(TNPIM::kUploadRecords, newId, plat::MonotonicMilliseconds(), bound);
            LogTextUInt("[UpdateRecurrence][ERROR] series not taken, goes again; ID = ", newId);
        }
        records.SaveOrDeleteRecordByPos(pos, false);
        return sent;
    });
}
