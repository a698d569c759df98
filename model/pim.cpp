#include "model/pim.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/record_file_set.h"
#include "foundation/users.h"
#include "model/collection.h"
#include "model/hooks.h"
#include "model/model_lock.h"
#include "model/numbers.h"
#include "model/synced_collections.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

TNPIMOrganizers* CurrentPIMOrganizers = nullptr;
TNPIMLastRequests* CurrentPIMLastRequests = nullptr;
std::atomic<bool> pimDataReceived{false};

namespace {

// Clears a busy flag on every way out of the scope.
struct FlagReset {
    std::atomic<bool>& flag;
    ~FlagReset() { flag = false; }
};

// The id under which an item is stored in the record file. A last-request
// time is stored under its type byte.
template <class Item> uint32_t StoredID(const Item& item)
{
    return item.ID;
}
uint32_t StoredID(const TNPIMLastRequest& item)
{
    return static_cast<uint8_t>(item.Type);
}

// An item still waiting for upload: its deletion, too, must survive a
// restart until the service has it.
template <class Item> bool WaitsForUpload(const Item& item)
{
    if constexpr (std::is_same_v<Item, TNPIMLastRequest>) {
        return false;
    } else {
        if constexpr (requires { item.PleaseSync; }) {
            if (item.PleaseSync) {
                return true;
            }
        }
        return item.ID >= kFirstLocalID;
    }
}

// An item that never writes a record of its own.
template <class Item> bool DeclinesToWrite(const Item& item)
{
    if constexpr (requires { item.Virtual; }) {
        if (item.Virtual) {
            return true;
        }
    }
    if constexpr (requires { item.DoNotSave; }) {
        if (item.DoNotSave) {
            return true;
        }
    }
    return false;
}

// An item holding a change of the user the service does not have yet: an
// upload, or an answer to the alert.
template <class Item> bool HoldsChangeForService(const Item& item)
{
    if constexpr (std::is_same_v<Item, TNPIMAlert>) {
        if (item.DeletePending || item.PostponePending) {
            return true;
        }
    }
    return WaitsForUpload(item);
}

// Names the copy of an item by the form it sends, as the journal does. The
// record's form also writes its rule and settings out as text: the record
// keeps them as they were.
template <class Item> uint64_t CopyOfItem(Item& item)
{
    if constexpr (std::is_same_v<Item, TNPIMRecord>) {
        const TNString rule = item.RecurrenceSettings;
        const TNString settings = item.Settings;
        const uint64_t copy = TNConfirmationJournal::CopyOf(SyncFormOf(item).View());
        item.RecurrenceSettings = rule;
        item.Settings = settings;
        return copy;
    } else {
        return TNConfirmationJournal::CopyOf(SyncFormOf(item).View());
    }
}

std::string Quoted(std::string_view text)
{
    return "„" + std::string(text) + "“";
}

std::string RecordName(const TNPIMRecord& record)
{
    return Quoted(record.CurrentTitle());
}

// After a change the service has, whose copy in the data file is older.
constexpr const char* kOlderCopyWouldWin =
    " (na serveru Dalmora je, ale v tomto počítači zůstala starší verze, která by ji při příštím spuštění přepsala)";

// A change at risk in words the user knows.
template <class Item> std::string DescribeChange(TNPIM& pim, const Item& item)
{
    if constexpr (std::is_same_v<Item, TNPIMRecord>) {
        return item.Deleted != 0 ? "smazání záznamu " + RecordName(item) : RecordName(item);
    } else if constexpr (std::is_same_v<Item, TNPIMAlert>) {
        TNPIMRecord* record = pim.Records != nullptr ? pim.Records->GetRecordByID(item.RecordID) : nullptr;
        const char* what = item.DeletePending     ? "odpověď „Beru na vědomí“ na upozornění"
                           : item.PostponePending ? "odložení upozornění"
                                                  : "upozornění";
        return record != nullptr ? std::string(what) + " k záznamu " + RecordName(*record) : std::string(what);
    } else if constexpr (std::is_same_v<Item, TNPIMTag>) {
        return "štítek " + Quoted(std::string(item.Title.View()));
    } else if constexpr (std::is_same_v<Item, TNPIMTagsAssignItem>) {
        return "štítek u záznamu";
    } else if constexpr (std::is_same_v<Item, TNPIMContact>) {
        return "kontakt";
    } else if constexpr (std::is_same_v<Item, TNPIMGroup>) {
        return "skupina kontaktů";
    } else if constexpr (std::is_same_v<Item, TNPIMGroupsAssignItem>) {
        return "kontakt ve skupině";
    } else if constexpr (std::is_same_v<Item, TNPIMNotification>) {
        return "přečtení oznámení";
    } else if constexpr (std::is_same_v<Item, TNPIMSharingItem>) {
        return "sdílení";
    } else if constexpr (std::is_same_v<Item, TNPIMContactsRequest>) {
        return "žádost o kontakt";
    } else if constexpr (std::is_same_v<Item, TNPIMEventType>) {
        return "typ události";
    } else {
        return "další změna";
    }
}

template <class Item> TNItemLoad LoadItem(Item& item, plat::ByteReader& in)
{
    auto result = item.Load(in);
    if constexpr (std::is_same_v<decltype(result), TNItemLoad>) {
        return result;
    } else {
        return result ? TNItemLoad::Loaded : TNItemLoad::Unreadable;
    }
}

// The catch-all name of a type branch of Save.
const char* SaveBranchName(uint8_t type)
{
    static const char* const names[] = {
        "[TNPIM::Save][raftHole]",
        "[TNPIM::Save][raftOrganizer]",
        "[TNPIM::Save][raftRecord]",
        "[TNPIM::Save][raftAlert]",
        "[TNPIM::Save][raftTag]",
        "[TNPIM::Save][raftTag]",
        "[TNPIM::Save][raftContactsRequest]",
        "[TNPIM::Save][raftGroup]",
        "[TNPIM::Save][raftGroupsAssign]",
        "[TNPIM::Save][raftContact]",
        "[TNPIM::Save][raftNotification]",
        "[TNPIM::Save][raftSharing]",
        "[TNPIM::Save][raftEventType]",
        "[TNPIM::Save][raftLastRequest]",
    };
    return type <= kRaftLastType ? names[type] : "[TNPIM::Save][ALL]";
}

void LogWithNumber(const char* text, const char* format, uint32_t number)
{
    char value[32];
    std::snprintf(value, sizeof value, format, number);
    LogWrite(text, value, false);
}

// What one pass of Save did with the queue.
struct SaveCounts {
    int32_t reallySaved = 0;
    int32_t writtenOff = 0;
    // A record of the pass could not be written: its deletions wait.
    bool writeFailed = false;
};

// Saves queue entry tsp of a collection's type. The deletion of a record
// whose item moved away is written after every record of the pass (second
// phase), so that a record that moved to a new id is on disk under it
// before its old record is holed.
template <class Collection>
void SaveEntry(Collection& items, TNRAFile& file, int32_t fid, int32_t tsp, bool deletionPhase, SaveCounts& counts)
{
    TNRAFileToSave entry;
    if (!file.get_toSave(tsp, entry) || entry.saved != 0 || entry.position < 0) {
        return;
    }
    auto matches = [&](int32_t pos) {
        return pos >= 0 && pos < items.Count && items.Items[pos] != nullptr && StoredID(*items.Items[pos]) == entry.id;
    };
    int32_t pos = entry.position;
    if (!matches(pos)) {
        pos = items.GetItemPosByID(entry.id);
        if (matches(pos)) {
            file.set_toSavePosition(tsp, pos);
        } else {
            pos = -1;
        }
    }
    bool pending = pos >= 0 && WaitsForUpload(*items.Items[pos]);
    bool deletion = entry.retype == raftHole && !pending;
    // Only a record whose item moved to another id (or is gone) waits for
    // the second phase. A tombstone still held under its id goes with the
    // writes: they carry the download positions past its stamp, and a cut
    // between the phases would leave the item live with nothing to bring
    // its deletion again.
    bool late = deletion && pos < 0;
    if (late != deletionPhase) {
        return;
    }
    if (pos < 0) {
        if (deletion) {
            // The item is gone or moved to another id: its record only has
            // to go.
            if (raf.saveStream(fid, tsp)) {
                ++counts.reallySaved;
            }
            return;
        }
        LogWithNumber("[TNPIM::Save][WRITE_OFF] No item for the queue entry; id = ", "%u", entry.id);
        counts.writtenOff += file.writeOff_toSave(tsp) ? 1 : 0;
        return;
    }
    auto& item = *items.Items[pos];
    // A deletion, too: the entry is the copy's, and its master's record must
    // stay.
    if (DeclinesToWrite(item)) {
        LogWithNumber("[TNPIM::Save][WRITE_OFF] The item writes no record; id = ", "%u", entry.id);
        counts.writtenOff += file.writeOff_toSave(tsp) ? 1 : 0;
        return;
    }
    if (entry.retype == raftHole && pending) {
        // Queued for deletion, but the service does not know yet: keep the
        // record, with its Deleted value, until it does.
        file.add_toSave(entry.type, entry.id, pos, item.Deleted, false, false);
        file.get_toSave(tsp, entry);
    }
    ++counts.reallySaved;
    if (!item.Save(tsp, fid) && !deletion) {
        counts.writeFailed = true;
    }
}

// Empties a collection before loading; the records keep their id counter.
template <class Collection> void EmptyForLoad(Collection& items)
{
    if constexpr (requires { items.EmptyForLoad(); }) {
        items.EmptyForLoad();
    } else {
        items.Destroy();
        items.Init();
    }
}

} // namespace

namespace {

// The model's side of `c`'s year table: PIM[0]'s per-day index follows it.
void InstallDayIndexHooks()
{
    if (c.Hooks.YearSlotsAdded.load() != nullptr) {
        return;
    }
    c.Hooks.YearSlotsAdded = [](int32_t count) {
        auto grow = [count] {
            if (TNPIM* first = PIM[0]) {
                first->AllDaysEx.GrowTo(count);
            }
        };
        if (TNModelLock::HeldByThisThread()) {
            grow();
        } else {
            TNModelWriteGuard lock;
            grow();
        }
    };
    c.Hooks.YearsCleared = [] {
        TNModelWriteGuard lock;
        if (TNPIM* first = PIM[0]) {
            first->AllDaysEx.Clear();
        }
    };
    c.Hooks.DayItemWanted = [](int32_t year, int32_t month, int32_t day) {
        if (TNPIM* first = PIM[0]) {
            first->GetAllDaysItem(year, month, day);
        }
    };
}

} // namespace

TNPIM::TNPIM(int32_t position) : pimSrvPos(position)
{
    InstallDayIndexHooks();
    Organizers.ParentPIM = this;
    ContactsRequests.ParentPIM = this;
    Groups.ParentPIM = this;
    GroupsAssign.ParentPIM = this;
    Contacts.ParentPIM = this;
    Notifications.ParentPIM = this;
    Sharing.ParentPIM = this;
    EventTypes.ParentPIM = this;
    LastRequests.ParentPIM = this;
    Alerts.ParentPIM = this;
    Tags.ParentPIM = this;
    TagsAssign.ParentPIM = this;
    Init();
}

TNPIM::~TNPIM()
{
    // The records leave PIM[0]'s per-day index, which the views may be
    // reading.
    TNModelWriteGuard lock;
    if (Records != nullptr) {
        Records->EmptyForLoad();
    }
    // Items of other sets must not reach a set that is gone.
    if (CurrentPIMOrganizers == &Organizers) {
        CurrentPIMOrganizers = nullptr;
    }
    if (CurrentPIMLastRequests == &LastRequests) {
        CurrentPIMLastRequests = nullptr;
    }
}

void TNPIM::Init()
{
    UserID = 0;
    if (Records == nullptr) {
        Records = std::make_unique<TNPIMRecords>(this);
    }
    Records->Init(true);
    CurrentPIMLastRequests = &LastRequests;
    CurrentPIMOrganizers = &Organizers;
    TagsAssign.pimSrvPos = pimSrvPos;
    LoadingPimNow = false;
    SavingPimNow = false;
    writesFailing_ = false;
    LastCheckAllTime = 0;
    ViewCache[0].valid = 0;
    ViewCache[1].valid = 0;
    UsersOrganizersLastRecalc = 0;
    UsersOrganizersLastApplied = 1;
    const int32_t metrics[7] = {55, 20, 10, 7, 16, 15, 7};
    for (int32_t i = 0; i < 7; ++i) {
        ViewMetrics[i] = metrics[i];
    }
    pleaseMarkAllNotificationsAsRead = false;
}

void TNPIM::Destroy()
{
    Guarded("[TNPIM::Destroy]", [&] {
        ViewCache[0].valid = 0;
        ViewCache[1].valid = 0;
    });
}

void TNPIM::CleanAll()
{
    Guarded("[TNPIM::CleanAll]", [&] {
        TNModelWriteGuard lock;
        ForEachCollection([](auto& items) { items.Clear(); });
        Destroy();
        Init();
        pimDataReceived = true;
        NotifyShownDataReplaced();
    });
}

int32_t TNPIM::RecordFileSlot() const
{
    return pimSrvPos == 0 ? App.raFileAllPIM : ownFileSlot_;
}

void TNPIM::SetRecordFileSlot(int32_t fid)
{
    if (pimSrvPos == 0) {
        App.raFileAllPIM = fid;
    } else {
        ownFileSlot_ = fid;
    }
}

// ---------------------------------------------------------------- Save

bool TNPIM::Save(bool close_ra_file, bool reset_file)
{
    bool written = Guarded("[TNPIM::Save][ALL]", false, [&] {
        // 1. One save at a time, and none while a sync request applies an
        // answer. The model lock comes first: a save on another thread waits
        // for the pass's short hold of it instead of giving up, so what the
        // user saved is written while the pass waits on the network. Only
        // the thread that holds the request lock, or a save within a save,
        // still finds the flags set here.
        TNModelWriteGuard lock;
        if (SavingPimNow) {
            LogText("[TNPIM::Save][RETURN] SavingPimNow = true");
            return false;
        }
        if (c.SyncIsRunning) {
            LogText("[TNPIM::Save][RETURN] c.SyncIsRunning = true");
            return false;
        }
        if (crashedInSave_)
            return false;
        SavingPimNow = true;
        FlagReset saving{SavingPimNow};
        int32_t fid = RecordFileSlot();

        // 2. The set's record file must have its index.
        if (!raf.indexOk(fid)) {
            LogText("[PIM::Save][ERROR] raf.indexOk(App.raFileAllPIM) = false!");
            LogText("[TNPIM::Save][END]");
            return false;
        }
        TNRAFile& file = *raf.Items[static_cast<size_t>(fid)];

        // 3. Only with something to write, for a signed-in user.
        bool ok = true;
        if (file.toSaveCount() == 0 && !pimDataReceived) {
            LogText("[PIM::Save] No need to save PIM. Exiting.");
            writesFailing_ = false;
            confirmations_.Clear();
            unnotedConfirmations_.clear();
        } else if (!Uzivatele.HasActiveUser() || Uzivatele.ActiveUserID() == 0) {
            LogText("[PIM::Save] No active user. Exiting.");
            ok = false;
        } else {
            // 4.-5. The queued items, then the file to disk.
            ok = SaveQueue(file, fid);
            // After a crash nothing more reaches the file.
            if (crashedInSave_)
                return false;
            ok = raf.flushFile(fid) && ok;
            writesFailing_ = !ok;
            // Every confirmation is on disk now.
            if (ok) {
                confirmations_.Clear();
                unnotedConfirmations_.clear();
            }
        }

        // 6. Closed when the caller asks.
        LogTextInt("[PIM::Save] close_ra_file = ", close_ra_file ? 1 : 0);
        if (close_ra_file) {
            raf.closeFile(fid, reset_file);
        }
        // 7. Done.
        LogText("[TNPIM::Save][END]");
        return ok;
    });
    NotifySaveFinished();
    return written;
}

bool TNPIM::HasUnsavedChanges() const
{
    const int32_t fid = RecordFileSlot();
    return raf.indexOk(fid) && raf.Items[static_cast<size_t>(fid)]->toSaveUnsavedCount() > 0;
}

namespace {

// The upload code of the collection, 0 for one that never goes up.
int32_t UploadCodeOf(TNPIM& pim, const void* items)
{
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        if (synced.Uploaded == nullptr)
            continue;
        const void* uploaded = std::visit([](auto* held) -> const void* { return held; }, synced.Uploaded(pim));
        if (uploaded == items)
            return synced.Code;
    }
    return 0;
}

} // namespace

std::vector<TNChangeAtRisk> TNPIM::ChangesAtRisk()
{
    std::vector<TNChangeAtRisk> atRisk;
    TNModelReadGuard lock;
    const int32_t fid = RecordFileSlot();
    if (!raf.indexOk(fid))
        return atRisk;
    TNRAFile& file = *raf.Items[static_cast<size_t>(fid)];
    for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
        TNRAFileToSave entry;
        if (!file.get_toSave(tsp, entry) || entry.saved != 0 || entry.position < 0)
            continue;
        ForCollection(entry.type, [&](auto& items) {
            const int32_t pos = items.GetItemPosByID(entry.id);
            if (pos < 0 || items.Items[pos] == nullptr)
                return;
            auto& item = *items.Items[pos];
            const int32_t code = UploadCodeOf(*this, &items);
            // A confirmation named nowhere: the older copy in the data file
            // would go up over what the service holds at the next start.
            const bool unnoted = unnotedConfirmations_.count({code, entry.id}) > 0;
            const bool pending = HoldsChangeForService(item);
            if ((!pending && !unnoted) || DeclinesToWrite(item))
                return;
            TNChangeAtRisk change;
            change.Type = entry.type;
            change.UploadCode = pending ? code : 0;
            change.ID = entry.id;
            change.Text = DescribeChange(*this, item);
            change.OnTheService = !pending;
            if (!pending)
                change.Text += kOlderCopyWouldWin;
            atRisk.push_back(std::move(change));
        });
    }
    return atRisk;
}

bool TNPIM::UploadUnwritten(int32_t upload_sync_type, uint32_t id)
{
    TNModelReadGuard lock;
    const int32_t fid = RecordFileSlot();
    if (!raf.indexOk(fid))
        return false;
    TNRAFile& file = *raf.Items[static_cast<size_t>(fid)];
    for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
        TNRAFileToSave entry;
        if (!file.get_toSave(tsp, entry) || entry.saved != 0 || entry.position < 0 || entry.id != id)
            continue;
        bool ofTheCollection = false;
        ForCollection(entry.type,
                      [&](auto& items) { ofTheCollection = UploadCodeOf(*this, &items) == upload_sync_type; });
        if (ofTheCollection)
            return true;
    }
    return false;
}

bool TNPIM::NoteUnsavedConfirmation(int32_t upload_sync_type, uint32_t old_id, uint32_t new_id)
{
    // Under the lock a save holds: a save that wrote the confirmation
    // meanwhile leaves nothing to note.
    TNModelWriteGuard lock;
    if (!UploadUnwritten(upload_sync_type, new_id))
        return true;
    // The copy the data file holds now is the one confirmed: a copy written
    // later is a later change.
    const auto copy = fileCopies_.find({upload_sync_type, old_id});
    const uint64_t named = copy != fileCopies_.end() ? copy->second : TNConfirmationJournal::kNoCopy;
    if (confirmations_.Note({upload_sync_type, old_id, new_id, named}))
        return true;
    LogTextUInt("[TNPIM::NoteUnsavedConfirmation][ERROR] not noted; ID = ", new_id);
    // Only a copy in the data file can go up again; an item never written
    // has none.
    const int32_t fid = RecordFileSlot();
    bool inFile = false;
    for (uint32_t type = 0; raf.indexOk(fid) && type <= kRaftLastType; ++type) {
        ForCollection(static_cast<uint8_t>(type), [&](auto& items) {
            inFile = inFile || (UploadCodeOf(*this, &items) == upload_sync_type &&
                                raf.Items[static_cast<size_t>(fid)]->getIndexPosById(old_id, type) >= 0);
        });
    }
    if (inFile)
        unnotedConfirmations_.insert({upload_sync_type, new_id});
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> TNPIM::TakeRecordsToFetch()
{
    TNModelWriteGuard lock;
    return std::exchange(recordsToFetch_, {});
}

void TNPIM::OpenConfirmationJournal(int32_t fid)
{
    if (!raf.isValidFid(fid) || !raf.Items[static_cast<size_t>(fid)]->isOpen()) {
        confirmations_.Close();
        return;
    }
    std::string path = raf.Items[static_cast<size_t>(fid)]->raFile;
    const std::string suffix = ".dld";
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.resize(path.size() - suffix.size());
    confirmations_.Open(path + ".confirmed");
}

void TNPIM::TakeUnsavedConfirmations()
{
    recordsToFetch_.clear();
    for (const TNConfirmationJournal::Entry& entry : confirmations_.Entries()) {
        // Only a copy the file still holds for upload would go up again;
        // anything else was written after the confirmation.
        bool pending = false;
        bool named = false;
        for (uint32_t type = 0; type <= kRaftLastType; ++type) {
            ForCollection(static_cast<uint8_t>(type), [&](auto& items) {
                if (UploadCodeOf(*this, &items) != entry.UploadCode)
                    return;
                const int32_t pos = items.GetItemPosByID(entry.OldID);
                if (pos < 0 || items.Items[pos] == nullptr || StoredID(*items.Items[pos]) != entry.OldID)
                    return;
                pending = WaitsForUpload(*items.Items[pos]);
                // An entry of an earlier version names no copy: it confirms
                // the one the file holds, as that version did.
                named =
                    entry.Copy == TNConfirmationJournal::kCopyUnknown || entry.Copy == CopyOfItem(*items.Items[pos]);
            });
        }
        if (!pending)
            continue;
        if (!named) {
            LogTextUInt("[TNPIM::Load] changed after an earlier run confirmed it, goes up; ID = ", entry.OldID);
            confirmations_.Forget(entry.UploadCode, entry.NewID);
            continue;
        }
        LogTextUInt("[TNPIM::Load] went up in an earlier run, its confirmation unsaved; ID = ", entry.NewID);
        if (entry.UploadCode == kUploadRecords && entry.NewID != entry.OldID)
            Records->ForgetDuplicate(entry.NewID);
        if (!DataUpSynced(entry.UploadCode, entry.OldID, 0, entry.NewID))
            continue;
        if (entry.UploadCode != kUploadRecords)
            continue;
        const TNPIMRecord* record = Records->GetRecordByID(entry.NewID);
        recordsToFetch_.emplace_back(entry.NewID, record != nullptr ? record->Changed : 0);
    }
}

void TNPIM::ForgetWrittenConfirmations(TNRAFile& file)
{
    if (confirmations_.Empty() && unnotedConfirmations_.empty())
        return;
    for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
        TNRAFileToSave entry;
        if (!file.get_toSave(tsp, entry) || entry.saved == 0)
            continue;
        ForCollection(entry.type, [&](auto& items) {
            const int32_t code = UploadCodeOf(*this, &items);
            confirmations_.Forget(code, entry.id);
            unnotedConfirmations_.erase({code, entry.id});
        });
    }
}

void TNPIM::NoteWrittenCopies(TNRAFile& file, bool durable)
{
    for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
        TNRAFileToSave entry;
        if (!file.get_toSave(tsp, entry) || entry.saved == 0)
            continue;
        ForCollection(entry.type, [&](auto& items) {
            const std::pair<int32_t, uint32_t> key{UploadCodeOf(*this, &items), entry.id};
            if (key.first == 0)
                return;
            const int32_t pos = items.GetItemPosByID(entry.id);
            const bool pending = pos >= 0 && items.Items[pos] != nullptr && StoredID(*items.Items[pos]) == entry.id &&
                                 WaitsForUpload(*items.Items[pos]);
            if (!durable)
                fileCopies_[key] = TNConfirmationJournal::kCopyUnknown;
            else if (pending)
                fileCopies_[key] = CopyOfItem(*items.Items[pos]);
            else
                fileCopies_.erase(key);
        });
    }
}

void TNPIM::NoteLoadedCopies()
{
    fileCopies_.clear();
    ForEachCollection([&](auto& items) {
        const int32_t code = UploadCodeOf(*this, &items);
        for (int32_t pos = 0; code != 0 && pos < items.Count; ++pos) {
            if (items.Items[pos] != nullptr && !DeclinesToWrite(*items.Items[pos]) && WaitsForUpload(*items.Items[pos]))
                fileCopies_[{code, StoredID(*items.Items[pos])}] = CopyOfItem(*items.Items[pos]);
        }
    });
}

bool TNPIM::SaveQueue(TNRAFile& file, int32_t fid)
{
    SaveCounts counts;
    int32_t count = file.toSaveCount();
    for (int phase = 0; phase < 2 && !counts.writeFailed; ++phase) {
        for (int32_t tsp = 0; tsp < count; ++tsp) {
            TNRAFileToSave entry;
            if (!file.get_toSave(tsp, entry) || entry.saved != 0 || entry.position < 0) {
                continue;
            }
            bool known = ForCollection(entry.type, [&](auto& items) {
                Guarded(SaveBranchName(entry.type), [&] { SaveEntry(items, file, fid, tsp, phase == 1, counts); });
            });
            if (known || phase == 1) {
                continue;
            }
            // A hole or an unknown type is no item's: log it once and let
            // the clean-up drop it.
            if (entry.type == raftHole) {
                LogTextInt("[TNPIM::Save] HOLE SAVING toSave->Type: ", entry.type);
                counts.writtenOff += file.writeOff_toSave(tsp) ? 1 : 0;
            } else if (entry.type > kRaftLastType) {
                LogTextInt("[TNPIM::Save][ERROR] Unknown toSave->Type: ", entry.type);
                counts.writtenOff += file.writeOff_toSave(tsp) ? 1 : 0;
            }
        }
        // The records written so far are committed before any deletion is
        // staged: a record that moved to a new id is durable under it first.
        if (phase == 0) {
            const bool flushed = raf.flushFile(fid);
            counts.writeFailed = counts.writeFailed || !flushed;
            NoteWrittenCopies(file, flushed);
        }
        if (phase == 0 && !counts.writeFailed) {
            ForgetWrittenConfirmations(file);
        }
        if (phase == 0 && !counts.writeFailed && SaveCrashSeam && SaveCrashSeam()) {
            crashedInSave_ = true;
            return false;
        }
    }
    LogTextInt("[TNPIM::Save][FINISH] really_saved = ", counts.reallySaved);
    LogTextInt("[TNPIM::Save][FINALLY] toSave[aa]->saved count = ", file.toSaveSavedCount());
    if (counts.writtenOff > 0) {
        LogTextInt("[TNPIM::Save][WRITE_OFF] count = ", counts.writtenOff);
    }
    LogTextInt("[TNPIM::Save][toSave_CLEANUP][BEFORE] toSaveCount = ", file.toSaveCount());
    file.clean_toSave();
    LogTextInt("[TNPIM::Save][toSave_CLEANUP][AFTER] toSaveCount = ", file.toSaveCount());
    return !counts.writeFailed;
}

// ---------------------------------------------------------------- Load

void TNPIM::OpenRecordFile()
{
    int32_t fid = RecordFileSlot();
    if (!raf.isValidFid(fid)) {
        fid = raf.AddFile();
        SetRecordFileSlot(fid);
    }
    if (!raf.isValidFid(fid) || raf.isFileReady(fid)) {
        return;
    }
    // Without a user folder the name would be relative to whatever folder the
    // process runs in: another account's data could be opened, or files left
    // in a stranger's folder.
    if (Dirs.UserDir.Text == nullptr || Dirs.UserDir.Text[0] == '\0') {
        LogText("[TNPIM::Load][ERROR] No user folder; the record file stays closed");
        return;
    }
    TNRAFile& file = *raf.Items[static_cast<size_t>(fid)];
    char name[1024];
    std::snprintf(name, sizeof name, "%spim-%s.dld", Dirs.UserDir.Text, App.WebDomain[pimSrvPos]);
    file.raFile = name;
    file.raIndexFile.clear();
    file.raHeader = App.PimFileId;
    file.raVersion = 1;
    LogWrite("[TNPIM::Load] indexOk. file = ", name, false);
    LogTextInt("[TNPIM::Load] SrvPos = ", pimSrvPos);
    LogWrite("[TNPIM::Load] WebDomain = ", App.WebDomain[pimSrvPos], false);
    raf.openFile(fid);
}

void TNPIM::Load(TNPIMLoadProgress progress)
{
    Guarded("[TNPIM::Load]", [&] {
        // 1. A known server.
        if (pimSrvPos < 0 || pimSrvPos >= App.PimServersCount) {
            LogTextInt("[TNPIM::Load] App.PimServersCount ERROR! pimSrvPos = ", pimSrvPos);
            return;
        }
        // 2. One load at a time, under the model lock.
        LogText("[TNPIM::Load][BEGIN]");
        LoadingPimNow = true;
        FlagReset loading{LoadingPimNow};
        TNModelWriteGuard lock;
        Organizers.CleanFilterListStruct();

        // 3. The set's record file, and the journal beside it.
        OpenRecordFile();
        int32_t fid = RecordFileSlot();
        OpenConfirmationJournal(fid);

        // 4. An open file only.
        TNRAFile* file = raf.isValidFid(fid) ? raf.Items[static_cast<size_t>(fid)].get() : nullptr;
        if (file != nullptr && file->isOpen()) {
            if (Uzivatele.HasActiveUser() && Uzivatele.ActiveUserID() != 0) {
                // 5.-7. A signed-in user's items replace what the set held.
                LogTextUInt("[TNPIM::Load] AktivniUzivatel. UserID = ", Uzivatele.ActiveUserID());
                ViewCache[0].valid = 0;
                ViewCache[1].valid = 0;
                if (progress != nullptr) {
                    progress(kProgressLoading, 0, 0);
                }
                // The records leave the per-day index before they are freed.
                ForEachCollection([](auto& items) { EmptyForLoad(items); });
                NotifyShownDataReplaced();
                LoadFile(*file, progress);
            }
            // What opening read of the file is not needed once the items are
            // in memory, nor without a user to load them for.
            file->dropContent();
            // 8. Each collection finishes what its items need.
            LogText("[TNPIM::Load] Calling all FinalizeLoading...");
            if (progress != nullptr) {
                progress(kProgressFinishing, 0, 0);
            }
            ForEachCollection([](auto& items) { items.FinalizeLoading(); });
            Organizers.NameFilterListAuthors();
            NoteLoadedCopies();
            TakeUnsavedConfirmations();
        }
        // 9. The rights of the sign-in answer over the loaded organizers.
        CheckAndUpdateUsersOrganizersRightsAndSubscriptions();
        LogText("[TNPIM::Load][END]");
    });
}

void TNPIM::LoadFile(TNRAFile& file, TNPIMLoadProgress progress)
{
    uint32_t total = file.entryCount();
    LogTextUInt("[TNPIM::Load] Load all items; raf.Items[App.raFileAllPIM]->indexCount = ", total);
    ForEachCollection([&](auto& items) {
        if constexpr (requires { items.ReserveForLoad(total); }) {
            items.ReserveForLoad(total);
        }
    });
    int64_t lastReport = 0;
    for (uint32_t aa = 0; aa < total; ++aa) {
        if (progress != nullptr) {
            int64_t now = TNLocalClock::Now();
            if (aa == 0 || aa + 1 == total || now - lastReport >= 2) {
                progress(kProgressLoadingCount, static_cast<int32_t>(aa + 1), static_cast<int32_t>(total));
                lastReport = now;
            }
        }
        uint16_t storedType = raftHole;
        uint32_t id = 0;
        if (!file.liveEntry(aa, storedType, id)) {
            continue;
        }
        if (storedType > kRaftLastType) {
            // Written by a later version: kept in the file, not loaded.
            char text[64];
            std::snprintf(text, sizeof text, "type = %u; id = %u", storedType, id);
            LogWrite("[TNPIM::Load] Record of unknown type kept; ", text, false);
            continue;
        }
        const auto type = static_cast<uint8_t>(storedType);
        int64_t length = file.openEntry(aa);
        if (length <= 0) {
            LogTextUInt("[TNPIM::Load][ERROR] raf.loadStreamHeader... stream_length <= 0; aa = ", aa);
            continue;
        }
        ForCollection(type, [&](auto& items) {
            if (!items.Resize(items.Count + 1)) {
                return;
            }
            int32_t pos = items.Count - 1;
            auto& item = *items.Items[pos];
            // The reader ends where the record ends: a length or a body that
            // runs past it makes the item unreadable.
            TNItemLoad result = LoadItem(item, file.recordReader());
            // A body under another id than its index entry would be saved
            // under that id and leave this record live beside it.
            if (result != TNItemLoad::Unreadable && StoredID(item) != id) {
                char text[96];
                std::snprintf(text, sizeof text, "type = %s; id = %u; body id = %u", RaftTypeName(type), id,
                              StoredID(item));
                LogWrite("[TNPIM::Load][ERROR] Record whose body has another id dropped; ", text, false);
                items.Resize(items.Count - 1);
                return;
            }
            if (result == TNItemLoad::Unreadable) {
                // Perhaps a newer version: leave its record as it is.
                char text[96];
                std::snprintf(text, sizeof text, "type = %s; id = %u; aa = %u", RaftTypeName(type), id, aa);
                LogWrite("[TNPIM::Load][ERROR] Unreadable record dropped; ", text, false);
                items.Resize(items.Count - 1);
                return;
            }
            if constexpr (requires { items.ItemLoaded(pos); }) {
                items.ItemLoaded(pos);
            }
            if (result == TNItemLoad::NotKept) {
                // The item reads as to be removed: hole its record and queue
                // the deletion for upload.
                LogTextInt("[TNPIM::Load] CREATE HOLE at pos ", pos);
                file.holeRecord(type, id);
                if constexpr (requires { item.PleaseSync; }) {
                    item.PleaseSync = true;
                }
                file.add_toSave(type, id, pos, item.Deleted, true, false);
                LogTextInt("[TNPIM::Load] DELETE at pos ", pos);
            }
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, TNPIMOrganizer>) {
                LogTextUInt("[TNPIM::Load] Organizers ID = ", item.ID);
                LogWrite("[TNPIM::Load] Organizers Title = ", item.Title.Text, false);
                LogTextUInt("[TNPIM::Load] Organizers UserID = ", item.UserID);
            }
        });
    }
}

// ---------------------------------------------------------------- checks

bool TNPIM::CheckAll()
{
    return Guarded("[TNPIM::CheckAll]", false, [&] {
        TNModelWriteGuard lock;
        LogText("[TNPIM::CheckAll][BEGIN]");
        bool changes = false;
        int64_t now = TNLocalClock::Now();
        if (LastCheckAllTime + kCheckAllInterval < now) {
            changes = Records->CheckAll();
            if (changes) {
                pimDataReceived = true;
            }
            LastCheckAllTime = now;
        }
        LogTextInt("[TNPIM::CheckAll][END] changes_are = ", changes ? 1 : 0);
        return changes;
    });
}

TNPIMAllDay* TNPIM::GetAllDaysItem(int32_t year, int32_t month, int32_t day)
{
    return Guarded("[TNPIM::GetAllDaysItem]", static_cast<TNPIMAllDay*>(nullptr), [&]() -> TNPIMAllDay* {
        if (month < 1 || month > 12) {
            LogTextInt("[TNPIM::GetAllDaysItem] ERROR month = ", month);
            return nullptr;
        }
        if (day < 1 || day > 31) {
            LogTextInt("[TNPIM::GetAllDaysItem] ERROR day = ", day);
            return nullptr;
        }
        int32_t yearPos = c.GetYearPos(year);
        if (yearPos < 0) {
            return nullptr;
        }
        return AllDaysEx.Entry(yearPos, year, month, day);
    });
}

// ---------------------------------------------------------------- rights

void TNPIM::CheckAndUpdateUsersOrganizersRightsAndSubscriptions()
{
    Guarded("[TNPIM::CheckAndUpdateUsersOrganizersRightsAndSubscriptions]", [&] {
        TNModelWriteGuard lock;
        if (Organizers.UsersOrganizersCurrent == Organizers.UsersOrganizersApplied &&
            UsersOrganizersLastRecalc == UsersOrganizersLastApplied) {
            return;
        }
        // The text is not stored: a start without a sign-in answer has none,
        // and must not take every organizer's rights away.
        if (UsersOrganizers.IsEmpty()) {
            return;
        }
        Organizers.UsersOrganizersApplied = Organizers.UsersOrganizersCurrent;
        UsersOrganizersLastApplied = UsersOrganizersLastRecalc;
        LogWrite("[CheckAndUpdateUsersOrganizersRightsAndSubscriptions] UsersOrganizers = ", UsersOrganizers.Text,
                 false);

        // 1. Every organizer starts without rights.
        for (int32_t i = 0; i < Organizers.Count; ++i) {
            if (TNPIMOrganizer* o = Organizers.Items[i]) {
                o->Origin = 0;
                o->Subscribe = 0;
                o->Role = 0;
            }
        }
        // 2. Triples of organizer id, rights and subscription.
        uint32_t numbers[3] = {0, 0, 0};
        int32_t which = 0;
        const char* text = UsersOrganizers.Text;
        int32_t length = UsersOrganizers.Length;
        for (int32_t i = 0; i < length; ++i) {
            char ch = text[i];
            if (ch >= '0' && ch <= '9') {
                numbers[which] = numbers[which] * 10 + static_cast<uint32_t>(ch - '0');
            } else {
                ++which;
            }
            if (which == 3 || i == length - 1) {
                if (TNPIMOrganizer* o = Organizers.GetOrganizerByID(numbers[0])) {
                    o->Origin = numbers[1];
                    o->Subscribe = numbers[2];
                }
                numbers[0] = numbers[1] = numbers[2] = 0;
                which = 0;
            }
        }
        for (int32_t i = 0; i < Organizers.Count; ++i) {
            if (TNPIMOrganizer* o = Organizers.Items[i]) {
                o->Role = o->GetRole();
            }
        }
        // 3. Every organizer is written again.
        int32_t fid = RecordFileSlot();
        if (!raf.isValidFid(fid)) {
            LogTextInt("[TNPIM::CheckAndUpdateUsersOrganizersRightsAndSubscriptions][ERROR][NULL] raf.Items = NULL "
                       "|| App.raFileAllPIM = ",
                       fid);
            return;
        }
        for (int32_t i = 0; i < Organizers.Count; ++i) {
            if (TNPIMOrganizer* o = Organizers.Items[i]) {
                raf.Items[static_cast<size_t>(fid)]->add_toSave(raftOrganizer, o->ID, i, o->Deleted, true, false);
            }
        }
    });
}

void InstallPIMFactory()
{
    FoundationHooks.CreatePIM = [](int32_t position) { return new TNPIM(position); };
    FoundationHooks.DestroyPIM = [](TNPIM* pim) { delete pim; };
}

void LeaveDataSetsToProcessEnd()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Kept reachable: a memory checker sees them as held, not lost.
    static std::vector<TNPIM*> kept;
    for (int32_t i = 0; i < PIM.Count(); ++i) {
        kept.push_back(PIM[i]);
    }
    PIM.Clear([](TNPIM*) {});
    // The record files' indexes, a map entry per record, go with them;
    // their last pass is written by then, and the process end closes them.
    static std::vector<TNRAFile*> keptFiles;
    for (std::unique_ptr<TNRAFile>& file : raf.Items) {
        keptFiles.push_back(file.release());
    }
    raf.Resize(0);
#endif
}
