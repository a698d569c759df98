/*
 * Keeps the tag assignments of one data set, each linking a record to a tag within an organizer.
 * Beside the id index it keeps byRecord_: for each record id, its item positions in ascending
 * order and the tag id of the first live one, which GetTagID answers under a read lock. Every
 * change of an item's RecordID goes through MapErase then MapInsert, and changes of TagID or
 * Deleted call RefreshFirstTag, so the map stays in step. Uploads offer one pending item per
 * GetDataToSync call, but only once its tag and record hold service ids; temporary ids are swapped
 * for their confirmed ones, and items whose tag or record can never go up are written off.
 * DataUpSynced gives the confirmed item its service id, and FinalizeLoading rebuilds both indexes
 * after a load.
 */
#include "model/tags_assign.h"

#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/tags.h"
#include "model/upload.h"

#include <algorithm>

// ------------------------------------------------------------------- item

bool TNPIMTagsAssignItem::Save(int32_t queuePos, int32_t fid)
{
    return Guarded("[TNPIMTagsAssignItem::Save]", false, [&] {
        TNBodyWriter w(fid, queuePos);
        WriteItemHead(w, *this, kStoredVersion);
        // The three ids go as 4 bytes each, in the order Load reads them back.
        for (uint32_t value : {OrganizerID, RecordID, TagID}) {
            w.Unsigned(value, 4);
        }
        return w.Commit();
    });
}

bool TNPIMTagsAssignItem::Load(plat::ByteReader& in)
{
    return Guarded("[TNPIMTagsAssignItem::Load]", false, [&] {
        TNBodyReader r(in);
        // Only the current version is accepted; any other makes the item unreadable.
        if (ReadItemHead(r, *this, kStoredVersion, kStoredVersion) == 0) {
            return false;
        }
        OrganizerID = r.Unsigned(4);
        RecordID = r.Unsigned(4);
        TagID = r.Unsigned(4);
        // Checked once after all reads, so a body cut short fails here.
        if (!r.Ok()) {
            return false;
        }
        Update_tagsAssignLastRequestTime();
        return true;
    });
}

void TNPIMTagsAssignItem::GetDataToSync(TNString* text) const
{
    Guarded("[TNPIMTagsAssignItem::GetDataToSync]", [&] {
        if (text == nullptr) {
            return;
        }
        // The record and tag ids sent are service ids by now, since GetDataToSync resolves them
        // before calling this.
        AppendFormField(*text, "&ItemID=", ID);
        AppendFormField(*text, "&Deleted=", static_cast<int32_t>(Deleted));
        AppendFormField(*text, "&OrganizerID=", OrganizerID);
        AppendFormField(*text, "&RecordID=", RecordID);
        AppendFormField(*text, "&TagID=", TagID);
    });
}

void TNPIMTagsAssignItem::Update_tagsAssignLastRequestTime()
{
    Guarded("[TNPIMTagsAssignItem::Update_tagsAssignLastRequestTime]", [&] {
        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        TNPIMOrganizer* organizer = organizers != nullptr ? organizers->GetOrganizerByID(OrganizerID) : nullptr;
        if (organizer == nullptr) {
            return;
        }
        // Only ever raised.
        if (organizer->tagsAssignLastRequestTime < Changed) {
            organizer->tagsAssignLastRequestTime = Changed;
        }
        TNPIMLastRequests* lastRequests = LastRequestsOf(ParentPIM);
        // Without a store the result is Changed, which the step above already applied, so the
        // branch below fires only when the store holds a later time.
        uint32_t higher =
            lastRequests != nullptr ? lastRequests->GetHigher(raftTagsAssign, organizer->ID, Changed) : Changed;
        if (higher > organizer->tagsAssignLastRequestTime) {
            char text[160];
            // snprintf cuts the text to fit the 160-byte buffer.
            std::snprintf(text, sizeof text, "%u, tagsAssignLastRequestTime: %u, changed2: %u", organizer->ID,
                          organizer->tagsAssignLastRequestTime, higher);
            LogWrite("[Update_tagsAssignLastRequestTime][OKAY] OrganizerID: ", text, false);
            organizer->tagsAssignLastRequestTime = higher;
        }
    });
}

// --------------------------------------------------------------- collection

void TNPIMTagsAssign::Init()
{
    NextID = kFirstLocalID;
}

void TNPIMTagsAssign::Destroy()
{
    TNPIMCollection::Destroy();
    // The record map goes with the items, or it would keep positions of freed slots.
    byRecord_.clear();
    idIndex_.Clear();
}

void TNPIMTagsAssign::Clear()
{
    Guarded("[TNPIMTagsAssign::Clear]", [&] {
        Destroy();
        Init();
    });
}

bool TNPIMTagsAssign::Resize(int32_t n)
{
    return Guarded("[TNPIMTagsAssign::Resize]", false, [&] {
        int32_t old = Count;
        // On failure nothing is changed, the maps included.
        if (!ResizeSlots(n)) {
            LogText("[TNPIMTagsAssign::Resize][ERROR]");
            return false;
        }
        idIndex_.Resized(Items, old, Count);
        // A shrink may drop positions from any record's list, so the whole map is rebuilt; growth
        // only files the new slots under their RecordID as it stands.
        if (Count < old) {
            RebuildRecordMap();
        } else {
            for (int32_t i = old; i < Count; ++i) {
                MapInsert(i);
            }
        }
        return true;
    });
}

TNPIMTagsAssignItem* TNPIMTagsAssign::MakeItem()
{
    TNPIMTagsAssignItem* item = new TNPIMTagsAssignItem();
    item->ParentPIM = ParentPIM;
    return item;
}

void TNPIMTagsAssign::QueueForSave(int32_t pos)
{
    if (pos < 0 || pos >= Count || Items[pos] == nullptr) {
        return;
    }
    ::QueueForSave(RecordFileSlotOf(ParentPIM), raftTagsAssign, Items[pos]->ID, pos, Items[pos]->Deleted);
}

void TNPIMTagsAssign::MapInsert(int32_t pos)
{
    uint32_t recordID = Items[pos]->RecordID;
    // operator[] makes the record's entry when absent; lower_bound keeps positions ascending, so
    // inserting 4 into {2, 7} gives {2, 4, 7}.
    std::vector<int32_t>& positions = byRecord_[recordID].positions;
    positions.insert(std::lower_bound(positions.begin(), positions.end(), pos), pos);
    RefreshFirstTag(recordID);
}

void TNPIMTagsAssign::MapErase(uint32_t recordID, int32_t pos)
{
    auto found = byRecord_.find(recordID);
    if (found == byRecord_.end()) {
        return;
    }
    std::vector<int32_t>& positions = found->second.positions;
    auto at = std::lower_bound(positions.begin(), positions.end(), pos);
    // The position is removed only when it is really listed.
    if (at != positions.end() && *at == pos) {
        positions.erase(at);
    }
    // An empty list drops the record's entry, so GetTagID answers 0 for it.
    if (positions.empty()) {
        byRecord_.erase(found);
        return;
    }
    RefreshFirstTag(recordID);
}

void TNPIMTagsAssign::RefreshFirstTag(uint32_t recordID)
{
    auto found = byRecord_.find(recordID);
    if (found == byRecord_.end()) {
        return;
    }
    // The first live item still naming the record wins: with positions {3, 8}, 3 deleted and 8 on
    // tag 42, firstTag becomes 42; with none live it stays 0.
    found->second.firstTag = 0;
    for (int32_t pos : found->second.positions) {
        // A listed position may lie past Count after a shrink until the map is rebuilt.
        const TNPIMTagsAssignItem* a = pos < Count ? Items[pos] : nullptr;
        if (a != nullptr && a->Deleted == 0 && a->RecordID == recordID) {
            found->second.firstTag = a->TagID;
            return;
        }
    }
}

void TNPIMTagsAssign::ItemLoaded(int32_t pos)
{
    if (pos < 0 || pos >= Count || Items[pos] == nullptr) {
        return;
    }
    // Resize filed the new slot under record 0; every slot loaded so far
    // would stay there and make each refresh walk them all.
    MapErase(0, pos);
    MapInsert(pos);
    // The index learns the loaded item's ID and OldID.
    idIndex_.Note(pos, *Items[pos]);
}

void TNPIMTagsAssign::NoteIDChanged(int32_t pos)
{
    if (pos >= 0 && pos < Count && Items[pos] != nullptr) {
        idIndex_.Note(pos, *Items[pos]);
    }
}

void TNPIMTagsAssign::RebuildRecordMap()
{
    byRecord_.clear();
    // At most one entry per item, so Count is an upper bound.
    byRecord_.reserve(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) {
        if (Items[i] != nullptr) {
            // Positions are pushed in ascending order, so each list comes out sorted with no
            // search.
            byRecord_[Items[i]->RecordID].positions.push_back(i);
        }
    }
    for (auto& [recordID, tags] : byRecord_) {
        RefreshFirstTag(recordID);
    }
}

int32_t TNPIMTagsAssign::Add(TNString* answer)
{
    auto fill = [&](TNPIMTagsAssignItem& a, int32_t pos, TNAnswerItem& in, bool appended) -> int32_t {
        if (CollectArrivals && appended) {
            arrivals_.push_back(a.ID);
        }
        idIndex_.Note(pos, a);
        pimDataReceived = true;
        // Kept before the answer overwrites RecordID, so the item can be moved from its old
        // record's list.
        uint32_t recordBefore = a.RecordID;
        // Organizer counters change only when the answer carried an OrganizerID.
        bool hasOrganizer = in.Number("OrganizerID", a.OrganizerID);
        in.Number("RecordID", a.RecordID);
        in.Number("TagID", a.TagID);
        // With the record unchanged only firstTag may differ, as the answer can change TagID or
        // Deleted.
        if (a.RecordID != recordBefore) {
            MapErase(recordBefore, pos);
            MapInsert(pos);
        } else {
            RefreshFirstTag(a.RecordID);
        }

        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        TNPIMOrganizer* o =
            hasOrganizer && organizers != nullptr ? organizers->GetOrganizerByID(a.OrganizerID) : nullptr;
        if (o != nullptr) {
            ++o->tagsAssignReceived;
            ++o->tagsAssignOffset;
            // Compared unsigned here, so a Changed with the top bit set does raise the newest
            // time.
            if (o->tagsAssignNewestChanged < a.Changed) {
                o->tagsAssignNewestChanged = a.Changed;
            }
            if (TNPIMLastRequests* lastRequests = LastRequestsOf(ParentPIM)) {
                lastRequests->SetItem(raftTagsAssign, o->ID, a.Changed);
            }
        }
        QueueForSave(pos);
        return pos;
    };
    return AddAnswerItem(*this, "[TNPIMTagsAssign::Add]", nullptr, answer, fill);
}

void TNPIMTagsAssign::FinalizeLoading()
{
    Guarded("[TNPIMTagsAssign::FinalizeLoading]", [&] {
        for (int32_t i = 0; i < Count; ++i) {
            if (Items[i] != nullptr) {
                // Each organizer's assignment time ends at least at the newest Changed of its
                // loaded items.
                Items[i]->Update_tagsAssignLastRequestTime();
            }
        }
        NextID = NextIDAfter(NextID);
        // Both rebuilt once, when every position is final.
        RebuildRecordMap();
        idIndex_.Rebuild(Items, Count);
    });
}

uint32_t TNPIMTagsAssign::GetNextID()
{
    return Guarded("[TNPIMTagsAssign::GetNextID]", 0u, [&] {
        return TakeNextLocalID(NextID, static_cast<int64_t>(Count) + 100,
                               [&](uint32_t id) { return idIndex_.FirstWithID(id) >= 0; });
    });
}

int32_t TNPIMTagsAssign::GetItemPosByID(uint32_t id) const
{
    // Logs on every look-up, including those from ForgetDuplicate's loop.
    LogTextUInt("[TNPIMTagsAssign::GetItemPosByID] item_id = ", id);
    return idIndex_.Find(Items, Count, id, "[TNPIMTagsAssign::GetItemPosByID][ERROR] stale id index; id = ");
}

uint32_t TNPIMTagsAssign::GetTagID(uint32_t recordID) const
{
    // Answers from the map alone; 0 when the record has no live assignment.
    TNModelReadGuard lock;
    auto found = byRecord_.find(recordID);
    return found != byRecord_.end() ? found->second.firstTag : 0;
}

TNPIMTag* TNPIMTagsAssign::GetTag(uint32_t recordID) const
{
    return Guarded("[TNPIMTagsAssign::GetTag]", static_cast<TNPIMTag*>(nullptr), [&]() -> TNPIMTag* {
        uint32_t tagID = GetTagID(recordID);
        // The tag is looked up in the data set at pimSrvPos, not in ParentPIM.
        TNPIM* pim = PIM.Has(pimSrvPos) ? PIM[pimSrvPos] : nullptr;
        if (tagID == 0 || pim == nullptr) {
            return nullptr;
        }
        return pim->Tags.GetTagByID(tagID);
    });
}

void TNPIMTagsAssign::DeleteAssign(uint32_t recordID)
{
    Guarded("[TNPIMTagsAssign::DeleteAssign]", [&] {
        TNModelWriteGuard lock;
        LogTextUInt("[TNPIMTagsAssign::DeleteAssign] (DoUploadSync) record_id = ", recordID);
        auto found = byRecord_.find(recordID);
        if (found == byRecord_.end()) {
            return;
        }
        // Each live item of the record is marked deleted and pending so the deletion goes up;
        // RecordID stays, so the list itself is unchanged.
        for (int32_t pos : found->second.positions) {
            TNPIMTagsAssignItem* a = Items[pos];
            if (a == nullptr || a->Deleted != 0 || a->RecordID != recordID) {
                continue;
            }
            a->Deleted = 1;
            a->PleaseSync = true;
            // Queued as a deletion; the save keeps the record while the
            // deletion waits for upload.
            QueueForSave(pos);
            LogTextInt(
                "[TNPIMTagsAssign::DeleteAssign] B -> deleted assign (DoUploadSync) Items[aa]->Deleted = 1; aa = ",
                pos);
        }
        // Every live item was just deleted, so firstTag becomes 0 and GetTagID answers 0.
        RefreshFirstTag(recordID);
    });
}

void TNPIMTagsAssign::AddAssign(uint32_t recordID, uint32_t tagID, uint32_t organizerID)
{
    Guarded("[TNPIMTagsAssign::AddAssign]", [&] {
        TNModelWriteGuard lock;
        LogTextUInt("[TNPIMTagsAssign::AddAssign] (DoUploadSync) record_id = ", recordID);
        // The id is taken before growing; with no free id or a failed resize nothing is added.
        uint32_t id = GetNextID();
        if (id == 0 || !Resize(Count + 1)) {
            return;
        }
        // The slot Resize just appended.
        int32_t pos = Count - 1;
        TNPIMTagsAssignItem& a = *Items[pos];
        // Resize filed the new slot under its current RecordID; it must leave that list before
        // RecordID changes.
        MapErase(a.RecordID, pos);
        a.ID = id;
        idIndex_.Note(pos, a);
        a.OrganizerID = organizerID;
        a.RecordID = recordID;
        a.TagID = tagID;
        // Pending with a temporary id, so GetDataToSync will offer it.
        a.PleaseSync = true;
        MapInsert(pos);
        QueueForSave(pos);
        LogTextInt(
            "[TNPIMTagsAssign::AddAssign] B -> added new assign (DoUploadSync) Items[pos]->PleaseSync = true; pos = ",
            pos);
    });
}

void TNPIMTagsAssign::RecordIDChanged(uint32_t oldRecordID, uint32_t newRecordID)
{
    Guarded("[TNPIMTagsAssign::RecordIDChanged]", [&] {
        TNModelWriteGuard lock;
        if (oldRecordID == newRecordID) {
            return;
        }
        auto found = byRecord_.find(oldRecordID);
        if (found == byRecord_.end()) {
            return;
        }
        // A copy, since MapErase and MapInsert change this entry, and may erase it, during the
        // loop.
        std::vector<int32_t> positions = found->second.positions;
        for (int32_t pos : positions) {
            TNPIMTagsAssignItem* a = Items[pos];
            if (a == nullptr || a->RecordID != oldRecordID) {
                continue;
            }
            MapErase(oldRecordID, pos);
            a->RecordID = newRecordID;
            a->PleaseSync = true;
            MapInsert(pos);
            QueueForSave(pos);
        }
    });
}

void TNPIMTagsAssign::TagIDChanged(uint32_t oldTagID, uint32_t newTagID)
{
    Guarded("[TNPIMTagsAssign::TagIDChanged]", [&] {
        TNModelWriteGuard lock;
        if (oldTagID == newTagID) {
            return;
        }
        // No index by tag exists, so every item is checked.
        for (int32_t pos = 0; pos < Count; ++pos) {
            TNPIMTagsAssignItem* a = Items[pos];
            if (a == nullptr || a->TagID != oldTagID) {
                continue;
            }
            a->TagID = newTagID;
            // The record's firstTag may still name the old tag.
            RefreshFirstTag(a->RecordID);
            QueueForSave(pos);
        }
    });
}

bool TNPIMTagsAssign::TakeConfirmedTagID(int32_t pos)
{
    // A confirmed tag is found by its old temporary id through OldID and now holds a service id,
    // which the assignment takes.
    TNPIMTagsAssignItem& a = *Items[pos];
    const TNPIMTag* tag = ParentPIM != nullptr ? ParentPIM->Tags.GetTagByID(a.TagID) : nullptr;
    // False when the tag is unknown or still temporary; the caller then checks whether it is lost.
    if (tag == nullptr || tag->ID >= kFirstLocalID) {
        return false;
    }
    a.TagID = tag->ID;
    RefreshFirstTag(a.RecordID);
    QueueForSave(pos);
    return true;
}

bool TNPIMTagsAssign::WriteOffIfTagLost(int32_t pos)
{
    TNPIMTagsAssignItem& a = *Items[pos];
    const TNPIMTag* tag = ParentPIM != nullptr ? ParentPIM->Tags.GetTagByID(a.TagID) : nullptr;
    // Lost means no tag at all, or a tag still temporary that is deleted or has no organizer,
    // which the tag upload never offers.
    bool lost = tag == nullptr || (tag->ID >= kFirstLocalID && (tag->Deleted != 0 || tag->OrganizerID == 0));
    if (lost) {
        WriteOff(pos, "[TNPIMTagsAssign::GetDataToSync][WRITTEN_OFF] its tag can never go up; TagID = ", a.TagID);
    }
    return lost;
}

bool TNPIMTagsAssign::TakeConfirmedRecordID(int32_t pos)
{
    TNPIMTagsAssignItem& a = *Items[pos];
    TNPIMRecords* records = ParentPIM != nullptr ? ParentPIM->Records.get() : nullptr;
    if (records == nullptr) {
        return false;
    }
    // A record that holds the id now has not been confirmed; only one that
    // held it before (its old id) has.
    bool unconfirmed = false;
    records->ForEachPosOfID(a.RecordID, [&](int32_t) { unconfirmed = true; });
    // The look-up runs only when no record holds the id as its own, so a match comes through
    // OldID.
    const TNPIMRecord* record = unconfirmed ? nullptr : records->GetRecordByID(a.RecordID);
    if (record == nullptr || record->ID >= kFirstLocalID) {
        return false;
    }
    // Refiled under the record's service id.
    MapErase(a.RecordID, pos);
    a.RecordID = record->ID;
    MapInsert(pos);
    QueueForSave(pos);
    return true;
}

bool TNPIMTagsAssign::WriteOffIfRecordLost(int32_t pos)
{
    TNPIMTagsAssignItem& a = *Items[pos];
    TNPIMRecords* records = ParentPIM != nullptr ? ParentPIM->Records.get() : nullptr;
    const TNPIMRecord* record = records != nullptr ? records->GetRecordByID(a.RecordID) : nullptr;
    // Lost means no record, or one still temporary with no organizer.
    bool lost = record == nullptr || (record->ID >= kFirstLocalID && record->OrganizerID == 0);
    if (lost) {
        WriteOff(pos,
                 "[TNPIMTagsAssign::GetDataToSync][WRITTEN_OFF] its record can never go up; RecordID = ", a.RecordID);
    }
    return lost;
}

void TNPIMTagsAssign::WriteOff(int32_t pos, const char* why, uint32_t id)
{
    TNPIMTagsAssignItem& a = *Items[pos];
    LogTextUInt(why, id);
    // Deleted holds the current clock time; with PleaseSync cleared the item is not offered again.
    a.Deleted = static_cast<uint32_t>(TNLocalClock::Now());
    a.PleaseSync = false;
    // The service never had it: its record becomes a hole, and the item
    // keeps no id that would offer it again.
    QueueForSave(pos);
    // Only a temporary id is dropped; NoteIDChanged then keeps the index from finding the item
    // under it.
    if (a.ID >= kFirstLocalID) {
        a.ID = 0;
        NoteIDChanged(pos);
    }
    // The item is now deleted, so the record's firstTag is recomputed.
    RefreshFirstTag(a.RecordID);
}

uint32_t TNPIMTagsAssign::GetDataToSync(TNString* text, const TNUploadSkip& skip)
{
    return Guarded("[TNPIMTagsAssign::GetDataToSync]", 0u, [&]() -> uint32_t {
        if (text == nullptr) {
            return 0u;
        }
        for (int32_t i = 0; i < Count; ++i) {
            TNPIMTagsAssignItem* a = Items[i];
            // Pending means marked for sync or still holding a temporary id; skipped ids are left
            // for a later call.
            if (a == nullptr || !(a->PleaseSync || a->ID >= kFirstLocalID) || (skip && skip(a->ID))) {
                continue;
            }
            // The service cannot resolve a temporary tag id; the assignment
            // waits for its tag's confirmation, which gives it the real id.
            // One made after the confirmation, under the tag's old id, takes
            // the service id here.
            if (a->TagID >= kFirstLocalID && !TakeConfirmedTagID(i)) {
                // Not yet confirmed: written off if lost, otherwise left pending; either way the
                // next item is tried.
                WriteOffIfTagLost(i);
                continue;
            }
            // The record goes through the same check as the tag, after it.
            if (a->RecordID >= kFirstLocalID && !TakeConfirmedRecordID(i)) {
                WriteOffIfRecordLost(i);
                continue;
            }
            // Marked so an item with a temporary id stays pending until DataUpSynced clears it.
            a->PleaseSync = true;
            LogTextInt("[TNPIMTagsAssign::GetDataToSync] Items[pos]; pos = ", i);
            LogTextUInt("[TNPIMTagsAssign::GetDataToSync] (DoUploadSync) PleaseSync ID = ", a->ID);
            a->GetDataToSync(text);
            LogWrite("[TNPIMTagsAssign::GetDataToSync] (DoUploadSync) ", text->Text, false);
            // One item per call.
            return a->ID;
        }
        return 0;
    });
}

uint32_t TNPIMTagsAssign::FindUploadedCopy(const TNPIMTagsAssignItem& pending, bool heldToo) const
{
    if (ParentPIM == nullptr) {
        return 0;
    }
    // Temporary ids of the pending item resolve through the confirmed tag and record, if any.
    const TNPIMTag* tag = ParentPIM->Tags.GetTagByID(pending.TagID);
    const TNPIMRecord* record = ParentPIM->Records ? ParentPIM->Records->GetRecordByID(pending.RecordID) : nullptr;
    const uint32_t tagID = tag != nullptr ? tag->ID : pending.TagID;
    const uint32_t recordID = record != nullptr ? record->ID : pending.RecordID;
    // While either side is still temporary no service copy can match, so there is nothing to find.
    if (tagID >= kFirstLocalID || recordID >= kFirstLocalID) {
        return 0;
    }
    auto isCopy = [&](const TNPIMTagsAssignItem* copy) {
        // A copy is another live item with a service id, not pending itself, with the same
        // organizer and the same resolved tag and record.
        return copy != nullptr && copy != &pending && !copy->PleaseSync && copy->Deleted == 0 &&
               copy->ID < kFirstLocalID && copy->OrganizerID == pending.OrganizerID && copy->TagID == tagID &&
               copy->RecordID == recordID;
    };
    for (uint32_t id : arrivals_) {
        int32_t pos = idIndex_.FirstWithID(id);
        if (pos >= 0 && isCopy(Items[pos])) {
            return id;
        }
    }
    for (int32_t i = 0; heldToo && i < Count; ++i) {
        if (isCopy(Items[i])) {
            return Items[i]->ID;
        }
    }
    return 0;
}

void TNPIMTagsAssign::EndArrivals()
{
    CollectArrivals = false;
    arrivals_.clear();
    arrivals_.shrink_to_fit();
}

void TNPIMTagsAssign::ForgetDuplicate(uint32_t id, int32_t confirmedPos)
{
    // The service's copy of an upload whose answer was lost came down under
    // its id beside the pending item; the confirmed item takes its place.
    for (int32_t pos = GetItemPosByID(id); pos >= 0 && pos != confirmedPos; pos = GetItemPosByID(id)) {
        TNPIMTagsAssignItem& copy = *Items[pos];
        LogTextUInt("[TNPIMTagsAssign::ForgetDuplicate] ID = ", id);
        // Kept so the record's firstTag can be recomputed once the slot is emptied.
        const uint32_t recordID = copy.RecordID;
        MapErase(recordID, pos);
        // An empty slot: found by no id, never stored.
        copy.ID = 0;
        copy.OldID = 0;
        // The slot leaves byRecord_ altogether: it was erased above and is filed under no record.
        copy.RecordID = 0;
        copy.Deleted = 1;
        copy.PleaseSync = false;
        idIndex_.Note(pos, copy);
        RefreshFirstTag(recordID);
    }
}

void TNPIMTagsAssign::DataUpSynced(uint32_t oldID, uint32_t newID, uint32_t newChanged)
{
    Guarded("[TNPIMTagsAssign::DataUpSynced]", [&] {
        TNModelWriteGuard lock;
        LogText("[TNPIMTagsAssign::DataUpSynced][BEGIN]");
        int32_t pos = GetItemPosByID(oldID);
        LogTextInt("[TNPIMTagsAssign::DataUpSynced] pos = ", pos);
        if (pos >= 0) {
            // Done before the pending item takes newID, or two positions would hold the same id.
            ForgetDuplicate(newID, pos);
            TNPIMTagsAssignItem& a = *Items[pos];
            a.PleaseSync = false;
            // Look-ups by the temporary id still reach the item through OldID.
            a.OldID = oldID;
            a.ID = newID;
            idIndex_.Note(pos, a);
            // A zero newChanged keeps the local Changed.
            if (newChanged > 0) {
                a.Changed = newChanged;
            }
            LogTextUInt("[TNPIMTagsAssign::DataUpSynced] upload_sync_id = ", oldID);
            LogTextUInt("[TNPIMTagsAssign::DataUpSynced] uploaded_sync_new_id = ", newID);
            LogTextUInt("[TNPIMTagsAssign::DataUpSynced] uploaded_sync_new_changed = ", newChanged);
            StoreConfirmedItem(a, raftTagsAssign, oldID, pos, RecordFileSlotOf(ParentPIM));
        }
        LogText("[TNPIMTagsAssign::DataUpSynced][END]");
    });
}
