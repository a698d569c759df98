/*
 * Provides shared helpers for the data-set tests: parsing time text into TNTime, a sorted snapshot
 * of the per-day index that compares with a rebuilt one, field-by-field comparison of stored
 * records, and adding organizers and records through the model's own save paths. Reload closes the
 * data file and loads a fresh set from it, so tests can check what was written. Stored reopens the
 * file when needed and looks a record id up in its index.
 */
#include "tests/model/data_set_fixture.h"

#include "foundation/pim_array.h"

#include <algorithm>
#include <cstdio>

namespace model_test {

namespace {

void SetFromText(TNTime& time, const char* text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // When the text has only a date, sscanf leaves hour at 99 and minute at 0, and these values
    // are passed on as they are.
    int hour = 99;
    int minute = 0;
    std::sscanf(text, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
    // SetDateTime takes day, month, 0, minute, hour and year in that order. GetTimestamp follows
    // so that Timestamp reflects the new fields.
    time.SetDateTime(day, month, 0, minute, hour, year);
    time.GetTimestamp();
}

} // namespace

DayIndexSnapshot SnapshotDays(const TNPIM& owner)
{
    DayIndexSnapshot days;
    owner.AllDaysEx.ForEachEntry([&](int32_t year, int32_t month, int32_t day, const TNPIMAllDay& entry) {
        // Empty entries are left out so that a day emptied by deletions matches a rebuild that has
        // no key for it.
        if (entry.Count == 0) {
            return;
        }
        auto& filed = days[{year, month, day}];
        for (int32_t i = 0; i < entry.Count; ++i) {
            const TNPIMRecord* record = entry.Items[i];
            filed.emplace_back(record->ID, record->Virtual, record->Begin.Rok);
        }
        // Sorting makes the snapshot independent of slot order, which DeleteRecord changes by
        // moving the last slot into the gap.
        std::sort(filed.begin(), filed.end());
    });
    return days;
}

void ExpectSameStoredRecord(const TNPIMRecord& e, const TNPIMRecord& a)
{
    // Every mismatch is reported with the record's ID.
    SCOPED_TRACE(testing::Message() << "record " << e.ID);
    EXPECT_EQ(e.PleaseSync, a.PleaseSync);
    EXPECT_EQ(e.PleaseSyncRecurrence, a.PleaseSyncRecurrence);
    EXPECT_EQ(e.ID, a.ID);
    EXPECT_EQ(e.Created, a.Created);
    EXPECT_EQ(e.Changed, a.Changed);
    EXPECT_EQ(e.Deleted, a.Deleted);
    EXPECT_EQ(e.OrganizerID, a.OrganizerID);
    EXPECT_EQ(e.CreatedByUserID, a.CreatedByUserID);
    EXPECT_EQ(e.ParentID, a.ParentID);
    EXPECT_EQ(e.Type, a.Type);
    EXPECT_EQ(e.EventType, a.EventType);
    EXPECT_EQ(e.Text.View(), a.Text.View());
    EXPECT_EQ(e.Importance, a.Importance);
    EXPECT_EQ(e.Finished, a.Finished);
    EXPECT_EQ(e.FinishedTime, a.FinishedTime);
    EXPECT_EQ(e.HasBegin, a.HasBegin);
    EXPECT_EQ(e.Begin.Timestamp, a.Begin.Timestamp);
    EXPECT_EQ(e.Begin.Hodina, a.Begin.Hodina);
    EXPECT_EQ(e.HasEnd, a.HasEnd);
    EXPECT_EQ(e.End.Timestamp, a.End.Timestamp);
    EXPECT_EQ(e.Reschedule, a.Reschedule);
    EXPECT_EQ(e.Note.View(), a.Note.View());
    EXPECT_EQ(e.PlainText.View(), a.PlainText.View());
    EXPECT_EQ(e.SearchablePlainText.View(), a.SearchablePlainText.View());
    EXPECT_EQ(e.PlainNote.View(), a.PlainNote.View());
    EXPECT_EQ(e.SearchablePlainNote.View(), a.SearchablePlainNote.View());
    EXPECT_EQ(e.RecurrenceMasterID, a.RecurrenceMasterID);
    EXPECT_EQ(e.RecurrenceFrequency, a.RecurrenceFrequency);
    EXPECT_EQ(e.RecurrenceSettings.View(), a.RecurrenceSettings.View());
    EXPECT_EQ(e.Settings.View(), a.Settings.View());
    EXPECT_EQ(e.Visibility, a.Visibility);
    EXPECT_EQ(e.Shared, a.Shared);
    EXPECT_EQ(e.Extras().SharingRequest.View(), a.Extras().SharingRequest.View());
    EXPECT_EQ(e.Extras().RecurrenceSaveMode, a.Extras().RecurrenceSaveMode);
    EXPECT_EQ(e.Extras().MainPicture, a.Extras().MainPicture);
    EXPECT_EQ(e.Extras().MainPictureWidth, a.Extras().MainPictureWidth);
    EXPECT_EQ(e.Extras().MainPictureHeight, a.Extras().MainPictureHeight);
    EXPECT_EQ(e.Extras().PromoterID, a.Extras().PromoterID);
    EXPECT_EQ(e.Place.View(), a.Place.View());
    EXPECT_EQ(e.Extras().PlaceID, a.Extras().PlaceID);
}

int32_t DataSetTest::AddOrganizer(uint32_t id, uint32_t subscribe, uint32_t origin)
{
    TNPIMOrganizers& organizers = Pim().Organizers;
    // Grows by one slot and fills the new last item. The organizer is saved at once, and its
    // position is returned.
    EXPECT_TRUE(organizers.Resize(organizers.Count + 1));
    TNPIMOrganizer& o = *organizers.Items[organizers.Count - 1];
    o.ID = id;
    o.UserID = 77;
    o.Subscribe = subscribe;
    o.Origin = origin;
    o.Title.Set("Pracovní kalendář");
    organizers.SaveOrganizerByPos(organizers.Count - 1, false);
    return organizers.Count - 1;
}

int32_t DataSetTest::AddRecord(uint32_t id, uint32_t organizerID, const char* begin, const char* end, int32_t type)
{
    TNPIMRecords& records = Records();
    EXPECT_TRUE(records.Resize(records.Count + 1));
    int32_t pos = records.Count - 1;
    TNPIMRecord& r = *records.Items[pos];
    r.ID = id;
    r.OrganizerID = organizerID;
    r.CreatedByUserID = 77;
    r.Type = type;
    // Gives each id below 1000 its own Changed value; id 3 gets 1710000003.
    r.Changed = 1710000000u + id % 1000;
    r.Text.Set("Porada týmu");
    r.HasBegin = begin != nullptr;
    if (begin != nullptr) {
        SetFromText(r.Begin, begin);
    }
    r.HasEnd = end != nullptr;
    if (end != nullptr) {
        SetFromText(r.End, end);
    }
    // The collection is told of the new id before the record is saved.
    records.NoteIDChanged(pos);
    records.SaveOrDeleteRecordByPos(pos, false);
    return pos;
}

TNPIM& DataSetTest::Reload()
{
    // Closes the data file before FreshSet and Load, so the fresh set reads only what was written.
    raf.closeFile(workspace_.Fid(), false);
    TNPIM& fresh = workspace_.FreshSet();
    fresh.Load(nullptr);
    return fresh;
}

TNPIM& DataSetTest::SaveAndReload()
{
    // Saves first so that the reload sees the current state.
    Pim().Save(true, false);
    return Reload();
}

bool DataSetTest::Stored(uint32_t id)
{
    // Reopens the file if it is not ready, because Reload leaves it closed.
    if (!raf.isFileReady(workspace_.Fid())) {
        raf.openFile(workspace_.Fid());
    }
    return File().getIndexPosById(id, raftRecord) >= 0;
}

} // namespace model_test
