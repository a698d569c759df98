/*
 * Keeps the reminder alerts of a data set: how each is stored, read back, sent up and merged from
 * the service's answers. An alert writes a versioned body whose field order Load must follow;
 * version-1 bodies still load, with no answer pending. The collection keeps an id index beside its
 * slots, and every change of a slot's ID or of the slot count must reach it through Note, Resized
 * or Rebuild. Add keeps a user's unconfirmed accept or postpone over a downloaded copy.
 * GetDataToSync hands out one pending alert per call, and DataUpSynced swaps its temporary id for
 * the service's.
 */
#include "model/alerts.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/upload.h"

// -------------------------------------------------------------------- alert

bool TNPIMAlert::Save(int32_t queuePos, int32_t fid)
{
    // The order written here is the order Load reads: the head, three four-byte ids, four one-byte
    // values, the timestamp, the settings, then the two version-2 flags.
    return Guarded("[TNPIMAlert::Save]", false, [&] {
        TNBodyWriter w(fid, queuePos);
        WriteItemHead(w, *this, kStoredVersion);
        for (uint32_t value : {OrganizerID, RecordID, UserID}) {
            w.Unsigned(value, 4);
        }
        for (int32_t value : {Type, DaysBefore, HoursBefore, MinutesBefore}) {
            w.Signed(value, 1);
        }
        w.Unsigned(AlertTimestamp, 4);
        w.String(Settings);
        w.Flag(DeletePending);
        w.Flag(PostponePending);
        return w.Commit();
    });
}

bool TNPIMAlert::Load(plat::ByteReader& in)
{
    return Guarded("[TNPIMAlert::Load]", false, [&] {
        TNBodyReader r(in);
        // Accepts versions 1 up to kStoredVersion; 0 stands for an unknown version or an
        // unreadable head.
        const uint32_t version = ReadItemHead(r, *this, 1, kStoredVersion);
        if (version == 0) {
            return false;
        }
        OrganizerID = r.Unsigned(4);
        RecordID = r.Unsigned(4);
        UserID = r.Unsigned(4);
        for (int32_t* value : {&Type, &DaysBefore, &HoursBefore, &MinutesBefore}) {
            *value = static_cast<int32_t>(r.Unsigned(1));
        }
        AlertTimestamp = r.Unsigned(4);
        r.String(Settings);
        // A version-1 body has no flags: the && keeps r.Flag() from being called, so such an alert
        // loads with nothing pending and the reads stay in step with the bytes.
        DeletePending = version >= 2 && r.Flag();
        PostponePending = version >= 2 && r.Flag();
        // False when any read above ran past the end of the record.
        return r.Ok();
    });
}

void TNPIMAlert::GetDataToSync(TNString* text) const
{
    Guarded("[TNPIMAlert::GetDataToSync]", [&] {
        if (text == nullptr) {
            return;
        }
        // The pending flags are not part of the form: only the fields below go up.
        AppendFormField(*text, "&ItemID=", ID);
        AppendFormField(*text, "&Deleted=", Deleted);
        AppendFormField(*text, "&OrganizerID=", OrganizerID);
        AppendFormField(*text, "&RecordID=", RecordID);
        AppendFormField(*text, "&UserID=", UserID);
        AppendFormField(*text, "&Type=", Type);
        AppendFormField(*text, "&DaysBefore=", DaysBefore);
        AppendFormField(*text, "&HoursBefore=", HoursBefore);
        AppendFormField(*text, "&MinutesBefore=", MinutesBefore);
        AppendFormField(*text, "&AlertTimestamp=", AlertTimestamp);
        AppendFormField(*text, "&Settings=", Settings);
    });
}

// --------------------------------------------------------------- collection

void TNPIMAlerts::Init()
{
    // Resets only the sync progress; the items themselves are left to Destroy.
    LastRequestTime = 0;
    NewestChanged = 0;
    Offset = 0;
    Received = 0;
}

void TNPIMAlerts::Destroy()
{
    // The base frees the items first; the index is cleared after it, so it holds no positions of
    // freed slots.
    TNPIMCollection::Destroy();
    idIndex_.Clear();
}

void TNPIMAlerts::NoteIDChanged(int32_t pos)
{
    if (pos >= 0 && pos < Count && Items[pos] != nullptr) {
        idIndex_.Note(pos, *Items[pos]);
    }
}

int32_t TNPIMAlerts::GetItemPosByID(uint32_t id) const
{
    // Find checks the indexed position against the slot itself and walks the list, with this log
    // line, when they disagree.
    return idIndex_.Find(Items, Count, id, "[TNPIMAlerts::GetItemPosByID][ERROR] stale id index; id = ");
}

void TNPIMAlerts::Clear()
{
    Guarded("[TNPIMAlerts::Clear]", [&] {
        // Destroy comes first because Init resets only the counters and frees nothing.
        Destroy();
        Init();
    });
}

bool TNPIMAlerts::Resize(int32_t n)
{
    return Guarded("[TNPIMAlerts::Resize]", false, [&] {
        // The old count tells Resized which slots are new: growing from 3 to 5 notes slots 3 and
        // 4, whose fresh items carry ID 0.
        int32_t old = Count;
        // ResizeSlots changes nothing when it fails, so the index needs no update either.
        if (!ResizeSlots(n)) {
            return false;
        }
        idIndex_.Resized(Items, old, Count);
        return true;
    });
}

void TNPIMAlerts::QueueForSave(int32_t pos)
{
    if (pos < 0 || pos >= Count || Items[pos] == nullptr) {
        return;
    }
    const TNPIMAlert& alert = *Items[pos];
    ::QueueForSave(RecordFileSlotOf(ParentPIM), raftAlert, alert.ID, pos, alert.Deleted, !alert.DeletePending);
}

int32_t TNPIMAlerts::Add(TNString* answer)
{
    auto fill = [&](TNPIMAlert& a, int32_t pos, TNAnswerItem& in, bool) -> int32_t {
        // The slot's ID is noted before the fields are read, so a look-up by that ID finds this
        // slot.
        idIndex_.Note(pos, a);
        pimDataReceived = true;
        in.Number("OrganizerID", a.OrganizerID);
        in.Number("RecordID", a.RecordID);
        in.Number("UserID", a.UserID);
        in.Number("Type", a.Type);
        in.Number("DaysBefore", a.DaysBefore);
        in.Number("HoursBefore", a.HoursBefore);
        in.Number("MinutesBefore", a.MinutesBefore);
        // The service's tombstone ends the answers that wait for it: an
        // answer sent again, or one to an alert deleted elsewhere, may get
        // any other answer, and would otherwise wait for good.
        uint32_t deletedThere = 0;
        // Only a nonzero Deleted counts; an answer without the field leaves both flags as they
        // were.
        if (in.Number("Deleted", deletedThere) && deletedThere != 0) {
            a.DeletePending = false;
            a.PostponePending = false;
        }
        // A copy that comes down while the user's answer waits for the
        // service (another party moved the record meanwhile) does not undo
        // the answer: the accepted alert would ring again, the postponed one
        // at its old time.
        const uint32_t postponedTo = a.AlertTimestamp;
        // For example, postponed locally to 5000 while the answer still carries 4000: the answer
        // is read, then 5000 is put back because PostponePending is set.
        in.Number("AlertTimestamp", a.AlertTimestamp);
        if (a.PostponePending)
            a.AlertTimestamp = postponedTo;
        // A delete that waits for confirmation wins over whatever Deleted the answer carried.
        if (a.DeletePending)
            a.Deleted = TNPIMAlert::kDeletedByUser;
        in.Text("Settings", a.Settings);

        collection_steps::CountReceived(*this, a.Changed);
        QueueForSave(pos);
        return pos;
    };
    return AddAnswerItem(*this, "[TNPIMAlerts::Add]", "[TNPIMAlerts::Add] ", answer, fill);
}

void TNPIMAlerts::UpdateLastRequestTime(int32_t pos)
{
    Guarded("[TNPIMAlerts::UpdateLastRequestTime]", [&] {
        // Both values are compared as signed numbers, so a Changed of 2^31 or more counts as older
        // than any positive LastRequestTime.
        if (pos >= 0 && pos < Count && Items[pos] != nullptr &&
            static_cast<int32_t>(Items[pos]->Changed) > static_cast<int32_t>(LastRequestTime)) {
            LastRequestTime = Items[pos]->Changed;
        }
    });
}

void TNPIMAlerts::FinalizeLoading()
{
    Guarded("[TNPIMAlerts::FinalizeLoading]", [&] {
        // LastRequestTime only grows here: it ends as the largest Changed among the loaded alerts,
        // or stays as it was.
        for (int32_t i = 0; i < Count; ++i) {
            UpdateLastRequestTime(i);
        }
        // Built once from every loaded slot, after the load has filled them.
        idIndex_.Rebuild(Items, Count);
    });
}

uint32_t TNPIMAlerts::GetDataToSync(TNString* text, const TNUploadSkip& skip)
{
    return Guarded("[TNPIMAlerts::GetDataToSync]", 0u, [&]() -> uint32_t {
        if (text == nullptr) {
            return 0u;
        }
        for (int32_t i = 0; i < Count; ++i) {
            TNPIMAlert* a = Items[i];
            // An alert is pending when flagged or when it still carries a temporary id; PleaseSync
            // is set so it stays flagged until DataUpSynced clears it. Only the first one found is
            // appended per call.
            if (a != nullptr && (a->PleaseSync || a->ID >= kFirstLocalID) && !(skip && skip(a->ID))) {
                a->PleaseSync = true;
                a->GetDataToSync(text);
                return a->ID;
            }
        }
        return 0;
    });
}

void TNPIMAlerts::DataUpSynced(uint32_t oldID, uint32_t newID, uint32_t /*newChanged*/)
{
    Guarded("[TNPIMAlerts::DataUpSynced]", [&] {
        // The look-up, the ID change and the index update happen under one write lock, so no
        // reader sees the new ID without its index entry.
        TNModelWriteGuard lock;
        // The alert may have gone since its form went up; then there is nothing to confirm.
        int32_t pos = GetAlertPosByID(oldID);
        if (pos < 0) {
            return;
        }
        TNPIMAlert& a = *Items[pos];
        a.PleaseSync = false;
        a.ID = newID;
        // Re-noted so that later look-ups by the service's id find this slot.
        idIndex_.Note(pos, a);
        // The stored alert must stop being pending too.
        StoreConfirmedItem(a, raftAlert, oldID, pos, RecordFileSlotOf(ParentPIM), !a.DeletePending);
    });
}

void TNPIMAlerts::UpdateByRecordID(uint32_t recordID, TNTime& begin)
{
    Guarded("[TNPIMAlerts::UpdateByRecordID]", [&] {
        TNModelWriteGuard lock;
        int64_t start = begin.GetTimestamp();
        for (int32_t i = 0; i < Count; ++i) {
            TNPIMAlert* a = Items[i];
            if (a == nullptr || a->RecordID != recordID) {
                continue;
            }
            // For example 1 day, 2 hours and 30 minutes give 86400 + 7200 + 1800 = 95400 seconds;
            // with a begin of 1000000 the alert is due at 904600.
            int64_t before = static_cast<int64_t>(a->DaysBefore) * 86400 + static_cast<int64_t>(a->HoursBefore) * 3600 +
                             static_cast<int64_t>(a->MinutesBefore) * 60;
            a->AlertTimestamp = static_cast<uint32_t>(start - before);
            // Cleared so that GetDataToSync does not pick this alert for the new time, unless its
            // id is still temporary.
            a->PleaseSync = false;
            pimDataReceived = true;
            QueueForSave(i);
        }
    });
}
