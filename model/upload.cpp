/*
 * Routes uploads between the data set and its synced collections. GetDataToSync walks kUploadOrder
 * and returns the id of the first item any collection offers, reporting that collection's code
 * through upload_sync_type. When the service answers, DataUpSynced checks the new id and hands it
 * to the collection of the same code. For records and tags it also renames the references that
 * assignments, and records for tags, hold to the old id. SendsOtherForm and KeepPending reach a
 * collection the same way through WithItemsOf, and each of these entry points takes the model
 * write lock for its work.
 */
#include "model/upload.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/collection.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/synced_collections.h"

#include <cstdio>
#include <variant>

bool IsAcceptableNewID(uint32_t newID)
{
    // A service id must be nonzero and below kFirstLocalID, where NextID starts. So 0, or any id
    // the client could hand out itself, is logged and refused, and it never replaces an item's id.
    if (newID == 0 || newID >= kFirstLocalID) {
        LogTextUInt("[TNPIM::DataUpSynced][ERROR] uploaded_sync_new_id = ", newID);
        return false;
    }
    return true;
}

void AppendFormField(TNString& text, const char* key, int64_t value)
{
    // 24 bytes hold any int64 in decimal: at most 20 characters with the sign, plus the
    // terminator.
    char number[24];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
    text.Append(key);
    text.Append(number, true);
}

void AppendFormField(TNString& text, const char* key, const TNString& value)
{
    text.Append(key);
    text.Append(value.Text, true);
}

// ------------------------------------------------------------- data set

uint32_t TNPIM::GetDataToSync(int32_t* upload_sync_type, TNString* text,
                              const std::function<bool(int32_t type, uint32_t id)>& skip)
{
    return Guarded("[TNPIM::GetDataToSync]", 0u, [&]() -> uint32_t {
        LogText("[TNPIM::GetDataToSync][BEGIN]");
        if (text == nullptr) {
            return 0u;
        }
        TNModelWriteGuard lock;
        // kUploadOrder fixes which collection goes first. A null entry ends the table, so entries
        // after it are never offered.
        for (const TNSyncedCollection* source : kUploadOrder) {
            if (source == nullptr)
                break;
            // Without a caller's skip this stays empty. Otherwise the two-argument skip is
            // narrowed to this source's code, so Offer asks about ids alone.
            TNUploadSkip skipOfSource;
            if (skip) {
                skipOfSource = [&](uint32_t id) { return skip(source->Code, id); };
            }
            uint32_t id = source->Offer(*this, text, skipOfSource);
            // Offer gives 0 when its source has nothing that may go now. The first nonzero id
            // stops the loop, so one call prepares at most one item.
            if (id != 0) {
                if (upload_sync_type != nullptr) {
                    *upload_sync_type = source->Code;
                }
                LogWrite("[TNPIM::GetDataToSync] ", source->UploadName, false);
                return id;
            }
        }
        LogText("[TNPIM::GetDataToSync][END][NOTHING_FOUND]");
        return 0u;
    });
}

namespace {

// Calls fn with the collection of the upload code, as its row of the table
// reaches it; false for an unknown code, or the records' when there are none.
template <class Fn> bool WithItemsOf(TNPIM& pim, int32_t type, Fn&& fn)
{
    // Only the first row with the code and an Uploaded getter is used. Uploaded yields a variant
    // of collection pointers, and visit calls fn with whichever type it holds.
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        if (synced.Code != type || synced.Uploaded == nullptr)
            continue;
        return std::visit(
            [&](auto* items) {
                // A null collection pointer reports false, as an unknown code does.
                if (items == nullptr)
                    return false;
                fn(*items);
                return true;
            },
            synced.Uploaded(pim));
    }
    return false;
}

} // namespace

bool TNPIM::DataUpSynced(int32_t upload_sync_type, uint32_t old_id, uint32_t new_changed, uint32_t new_id)
{
    return Guarded("[TNPIM::DataUpSynced]", false, [&] {
        LogText("[TNPIM::DataUpSynced][BEGIN]");
        // Checked before the lock: a refused id changes nothing, and the caller gets false.
        if (!IsAcceptableNewID(new_id)) {
            return false;
        }
        TNModelWriteGuard lock;
        // For records, taken stays true even when Records is null, because the assignments still
        // take the new id.
        bool taken = true;
        if (upload_sync_type == kUploadRecords) {
            if (Records != nullptr) {
                Records->DataUpSynced(old_id, new_id, new_changed);
            }
            // The record's assignments go up after it and must name its new id.
            TagsAssign.RecordIDChanged(old_id, new_id);
        } else {
            // False when no collection matches the code. The tag renaming below still runs for
            // kUploadTags.
            taken = WithItemsOf(*this, upload_sync_type,
                                [&](auto& items) { items.DataUpSynced(old_id, new_id, new_changed); });
        }
        if (upload_sync_type == kUploadTags) {
            // Records and assignments naming the tag's old id went up (or
            // wait) without it; they take its service id.
            if (Records != nullptr) {
                Records->TagIDChanged(old_id, new_id);
            }
            TagsAssign.TagIDChanged(old_id, new_id);
        }
        LogText("[TNPIM::DataUpSynced][END]");
        return taken;
    });
}

bool TNPIM::SendsOtherForm(int32_t upload_sync_type, uint32_t id, const TNString& sent)
{
    TNModelWriteGuard lock;
    bool differs = false;
    // differs keeps false when no collection matches, because fn then never runs.
    WithItemsOf(*this, upload_sync_type, [&](auto& items) { differs = items.SendsOtherForm(id, sent); });
    return differs;
}

bool TNPIM::KeepPending(int32_t upload_sync_type, uint32_t id)
{
    TNModelWriteGuard lock;
    bool kept = false;
    // As above: an unknown code leaves kept false.
    WithItemsOf(*this, upload_sync_type, [&](auto& items) { kept = items.KeepPending(id); });
    return kept;
}
