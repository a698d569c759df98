/*
 * Keeps the tags of one data set and moves them between storage, downloads and uploads. Each tag
 * writes and reads its own stored body, renders its upload form and raises its organizer's tag
 * download time. The collection keeps an id index in step with every change of a tag's ID or OldID
 * (download, load, resize, confirmation, emptying a duplicate), so look-ups by id go through the
 * index. Downloads arrive through Add, which fills a tag, counts it against its organizer and
 * queues it for saving. Uploads offer one pending tag per GetDataToSync call, and DataUpSynced
 * then gives it the service's id. FinalizeLoading must run after a load to rebuild the index and
 * move NextID on.
 */
#include "model/tags.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/upload.h"

#include <cstdio>

// ---------------------------------------------------------------------- tag

bool TNPIMTag::Save(int32_t queuePos, int32_t fid)
{
    return Guarded("[TNPIMTag::Save]", false, [&] {
        TNBodyWriter w(fid, queuePos);
        WriteItemHead(w, *this, kStoredVersion);
        // Field order and byte widths here must match Load exactly, or every stored tag reads back
        // wrong.
        w.Unsigned(OrganizerID, 4);
        w.String(Title);
        w.Flag(SelectedOnTasksPage);
        w.Flag(SelectedOnNotesPage);
        w.Signed(Reserved1, 1);
        w.Unsigned(Reserved2, 4);
        w.Unsigned(Reserved3, 4);
        w.String(ReservedText1);
        w.String(ReservedText2);
        return w.Commit();
    });
}

bool TNPIMTag::Load(plat::ByteReader& in)
{
    return Guarded("[TNPIMTag::Load]", false, [&] {
        TNBodyReader r(in);
        // ReadItemHead is given versions 1 to kStoredVersion as the accepted range; 0 means the
        // head was not accepted.
        uint32_t version = ReadItemHead(r, *this, 1, kStoredVersion);
        if (version == 0) {
            return false;
        }
        OrganizerID = r.Unsigned(4);
        r.String(Title);
        SelectedOnTasksPage = r.Flag();
        SelectedOnNotesPage = r.Flag();
        // A version 1 body ends after the two flags, so its reserved fields keep their defaults.
        if (version >= 2) {
            Reserved1 = static_cast<int32_t>(r.Unsigned(1));
            Reserved2 = r.Unsigned(4);
            Reserved3 = r.Unsigned(4);
            r.String(ReservedText1);
            r.String(ReservedText2);
        }
        // Ok() is checked once after all reads, so a body cut short anywhere above fails here.
        if (!r.Ok()) {
            return false;
        }
        // Runs only after a full read, so a tag that fails to load never moves its organizer's
        // time.
        Update_tagsLastRequestTime();
        return true;
    });
}

void TNPIMTag::GetDataToSync(TNString* text) const
{
    Guarded("[TNPIMTag::GetDataToSync]", [&] {
        if (text == nullptr) {
            return;
        }
        // Only id, deleted mark, organizer and title go up; the page marks and reserved fields
        // stay local.
        AppendFormField(*text, "&ItemID=", ID);
        AppendFormField(*text, "&Deleted=", Deleted);
        AppendFormField(*text, "&OrganizerID=", OrganizerID);
        AppendFormField(*text, "&Title=", Title);
    });
}

void TNPIMTag::Update_tagsLastRequestTime()
{
    Guarded("[TNPIMTag::Update_tagsLastRequestTime]", [&] {
        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        TNPIMOrganizer* organizer = organizers != nullptr ? organizers->GetOrganizerByID(OrganizerID) : nullptr;
        if (organizer == nullptr) {
            return;
        }
        // The time is only ever raised, never lowered.
        if (Changed > organizer->tagsLastRequestTime) {
            organizer->tagsLastRequestTime = Changed;
        }
        if (TNPIMLastRequests* lastRequests = LastRequestsOf(ParentPIM)) {
            // The last-requests store may hold a later time for this organizer than any tag held;
            // the larger of the two wins.
            uint32_t higher = lastRequests->GetHigher(raftTag, organizer->ID, Changed);
            if (higher > organizer->tagsLastRequestTime) {
                organizer->tagsLastRequestTime = higher;
            }
        }
    });
}

// --------------------------------------------------------------- collection

void TNPIMTags::Init()
{
    // Ids from kFirstLocalID up are temporary, so local numbering starts there again.
    NextID = kFirstLocalID;
}

void TNPIMTags::Destroy()
{
    TNPIMCollection::Destroy();
    // The index is cleared after the tags are freed, so it keeps no positions that no longer
    // exist.
    idIndex_.Clear();
}

void TNPIMTags::NoteIDChanged(int32_t pos)
{
    if (pos >= 0 && pos < Count && Items[pos] != nullptr) {
        idIndex_.Note(pos, *Items[pos]);
    }
}

void TNPIMTags::Clear()
{
    Guarded("[TNPIMTags::Clear]", [&] {
        Destroy();
        Init();
    });
}

bool TNPIMTags::Resize(int32_t n)
{
    return Guarded("[TNPIMTags::Resize]", false, [&] {
        int32_t old = Count;
        // The index learns the old and new counts only when the slots really changed; on failure
        // it is untouched.
        if (ResizeSlots(n)) {
            idIndex_.Resized(Items, old, Count);
            return true;
        }
        LogText("[TNPIMTags::Resize][ERROR]");
        return false;
    });
}

TNPIMTag* TNPIMTags::MakeItem()
{
    TNPIMTag* tag = new TNPIMTag();
    // Without the data set a new tag could not find its organizer to update download times.
    tag->ParentPIM = ParentPIM;
    return tag;
}

void TNPIMTags::QueueForSave(int32_t pos)
{
    if (pos < 0 || pos >= Count || Items[pos] == nullptr) {
        return;
    }
    ::QueueForSave(RecordFileSlotOf(ParentPIM), raftTag, Items[pos]->ID, pos, Items[pos]->Deleted);
}

int32_t TNPIMTags::Add(TNString* answer)
{
    // Called once per downloaded tag with its position and whether it was appended; only appended
    // tags can be arrivals.
    auto fill = [&](TNPIMTag& t, int32_t pos, TNAnswerItem& in, bool appended) -> int32_t {
        // The index learns the position's current id before anything else reads it.
        idIndex_.Note(pos, t);
        pimDataReceived = true;
        in.Number("OrganizerID", t.OrganizerID);
        in.Text("Title", t.Title);
        if (CollectArrivals && appended) {
            arrivals_.push_back(t.ID);
        }

        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        if (TNPIMOrganizer* o = organizers != nullptr ? organizers->GetOrganizerByID(t.OrganizerID) : nullptr) {
            ++o->tagsReceived;
            ++o->tagsOffset;
            // Compared as signed 32-bit values, so a Changed with the top bit set counts as
            // negative and never replaces a newest time of 5.
            if (static_cast<int32_t>(t.Changed) > static_cast<int32_t>(o->tagsNewestChanged)) {
                o->tagsNewestChanged = t.Changed;
            }
            if (TNPIMLastRequests* lastRequests = LastRequestsOf(ParentPIM)) {
                // The store keeps this time per organizer; Update_tagsLastRequestTime later takes
                // the higher of it and a tag's Changed.
                lastRequests->SetItem(raftTag, o->ID, t.Changed);
            }
        }
        QueueForSave(pos);
        return pos;
    };
    return AddAnswerItem(*this, "[TNPIMTags::Add]", nullptr, answer, fill);
}

void TNPIMTags::FinalizeLoading()
{
    Guarded("[TNPIMTags::FinalizeLoading]", [&] {
        for (int32_t i = 0; i < Count; ++i) {
            if (Items[i] != nullptr) {
                // After this loop each organizer's tag time is at least the newest Changed of its
                // loaded tags.
                Items[i]->Update_tagsLastRequestTime();
            }
        }
        NextID = NextIDAfter(NextID);
        // Rebuilt once, when every position is final.
        idIndex_.Rebuild(Items, Count);
    });
}

uint32_t TNPIMTags::GetNextID()
{
    return Guarded("[TNPIMTags::GetNextID]", 0u, [&] {
        // A candidate is rejected while the index finds a tag holding it; the bound passed grows
        // with the collection, 50 tags giving 150.
        return TakeNextLocalID(NextID, static_cast<int64_t>(Count) + 100,
                               [&](uint32_t id) { return idIndex_.FirstWithID(id) >= 0; });
    });
}

int32_t TNPIMTags::GetItemPosByID(uint32_t id) const
{
    return idIndex_.Find(Items, Count, id, "[TNPIMTags::GetItemPosByID][ERROR] stale id index; id = ");
}

TNPIMTag* TNPIMTags::GetTagByID(uint32_t id) const
{
    int32_t pos = GetItemPosByID(id);
    // A position of -1 becomes null.
    return pos >= 0 ? Items[pos] : nullptr;
}

TNPIMTag* TNPIMTags::GetTagByTitle(const TNString& title) const
{
    return Guarded("[TNPIMTags::GetTagByTitle]", static_cast<TNPIMTag*>(nullptr), [&]() -> TNPIMTag* {
        for (int32_t i = 0; i < Count; ++i) {
            TNPIMTag* t = Items[i];
            // A deleted tag of the same title must not take the assignment.
            if (t != nullptr && t->Deleted == 0 && t->Title.Equals(title.Text, false, false)) {
                return t;
            }
        }
        return nullptr;
    });
}

uint32_t TNPIMTags::GetDataToSync(TNString* text, const TNUploadSkip& skip)
{
    return Guarded("[TNPIMTags::GetDataToSync]", 0u, [&]() -> uint32_t {
        if (text == nullptr) {
            return 0u;
        }
        for (int32_t i = 0; i < Count; ++i) {
            TNPIMTag* t = Items[i];
            // Pending means marked for sync or still holding a temporary id; skip lets the caller
            // pass over ids it has already tried.
            if (t == nullptr || !(t->PleaseSync || t->ID >= kFirstLocalID) || (skip && skip(t->ID))) {
                continue;
            }
            // A tag without an organizer is passed over on every call and stays pending.
            if (t->OrganizerID == 0) {
                LogWrite("[TNPIMTags::GetDataToSync][ERROR] OrganizerID = 0! Tag's title = ", t->Title.Text, false);
                continue;
            }
            // Marked so the tag stays pending until DataUpSynced clears it.
            t->PleaseSync = true;
            t->GetDataToSync(text);
            LogWrite("[TNPIMTags::GetDataToSync] ", text->Text, false);
            // One tag per call; the caller asks again for the next.
            return t->ID;
        }
        return 0;
    });
}

uint32_t TNPIMTags::FindUploadedCopy(const TNPIMTag& pending, bool heldToo) const
{
    auto isCopy = [&](const TNPIMTag* copy) {
        // A copy is another live tag with a service id, not pending itself, in the same organizer,
        // with the same title byte for byte.
        return copy != nullptr && copy != &pending && !copy->PleaseSync && copy->Deleted == 0 &&
               copy->ID < kFirstLocalID && copy->OrganizerID == pending.OrganizerID &&
               copy->Title.View() == pending.Title.View();
    };
    // Arrivals are searched first; tags already held only when heldToo is set.
    for (uint32_t id : arrivals_) {
        if (isCopy(GetTagByID(id))) {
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

void TNPIMTags::EndArrivals()
{
    CollectArrivals = false;
    arrivals_.clear();
    // Frees the arrival list's memory as well as its contents once the window closes.
    arrivals_.shrink_to_fit();
}

void TNPIMTags::ForgetDuplicate(uint32_t id, int32_t confirmedPos)
{
    // The service's copy of an upload whose answer was lost came down under
    // its id beside the pending tag; the confirmed tag takes its place.
    for (int32_t pos = GetItemPosByID(id); pos >= 0 && pos != confirmedPos; pos = GetItemPosByID(id)) {
        TNPIMTag& copy = *Items[pos];
        LogTextUInt("[TNPIMTags::ForgetDuplicate] ID = ", id);
        // An empty slot: found by no id, never stored.
        copy.ID = 0;
        copy.OldID = 0;
        copy.Deleted = 1;
        copy.PleaseSync = false;
        // The index drops the emptied slot.
        idIndex_.Note(pos, copy);
    }
}

void TNPIMTags::DataUpSynced(uint32_t oldID, uint32_t newID, uint32_t newChanged)
{
    Guarded("[TNPIMTags::DataUpSynced]", [&] {
        TNModelWriteGuard lock;
        int32_t pos = GetItemPosByID(oldID);
        if (pos < 0) {
            return;
        }
        // Done before the pending tag takes newID, or two positions would hold the same id.
        ForgetDuplicate(newID, pos);
        TNPIMTag& t = *Items[pos];
        t.PleaseSync = false;
        // Look-ups by the temporary id still reach the tag through OldID.
        t.OldID = oldID;
        t.ID = newID;
        idIndex_.Note(pos, t);
        // A zero newChanged keeps the local Changed.
        if (newChanged > 0) {
            t.Changed = newChanged;
        }
        StoreConfirmedItem(t, raftTag, oldID, pos, RecordFileSlotOf(ParentPIM));
    });
}
