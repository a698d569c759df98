/*
 * Tests how the PIM model uploads its pending items. They check which item each collection offers
 * next, with which upload code and form, and how a confirmation through DataUpSynced clears the
 * item and moves a temporary id to its service id, also in tag assignments and in records that
 * name a tag. The fake upload service's Drain repeatedly takes an upload, keeps each one in Sent
 * with its code, form, old id and new id, and returns how many it made. Many tests then save,
 * reopen and load, to check that pending changes survive a restart. After the drain, only service
 * ids and holes may stay in the record file.
 */
#include "foundation/record_file_set.h"
#include "model/pim.h"
#include "model/synced_collections.h"
#include "model/upload.h"
#include "tests/model/data_set_fixture.h"
#include "tests/model/fake_upload.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using model_test::ReadFixture;

// Fixture on a small data set. SetUp gives it one organizer with id 512, and the tags and
// assignments below name that organizer.
class TNPIMUpload : public ::testing::Test {
protected:
    model_test::Environment environment_;
    // Collects the log so a test can count the lines that contain a given text.
    model_test::LogCapture log_;
    model_test::ActiveUser user_{77};
    model_test::DataSet set_;

    TNPIM& Pim() { return set_.Pim(); }

    void SetUp() override
    {
        // OrganizerID=512 in the expected forms comes from this organizer.
        ASSERT_TRUE(Pim().Organizers.Resize(1));
        Pim().Organizers.Items[0]->ID = 512;
    }

    // Appends one tag under the given id, in organizer 512, with a fixed title. The pending flag
    // sets PleaseSync, and the tag is queued for the next Save.
    TNPIMTag& AddTag(uint32_t id, bool pending)
    {
        TNPIMTags& tags = Pim().Tags;
        EXPECT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& t = *tags.Items[tags.Count - 1];
        t.ID = id;
        // Tells the collection that the item at this position has a new ID; it is called right
        // after the ID is written.
        tags.NoteIDChanged(tags.Count - 1);
        t.OrganizerID = 512;
        t.Title.Set("Práce");
        t.PleaseSync = pending;
        tags.QueueForSave(tags.Count - 1);
        return t;
    }

    // Appends one alert on record 81234 in the same way that AddTag appends a tag.
    TNPIMAlert& AddAlert(uint32_t id, bool pending)
    {
        TNPIMAlerts& alerts = Pim().Alerts;
        EXPECT_TRUE(alerts.Resize(alerts.Count + 1));
        TNPIMAlert& a = *alerts.Items[alerts.Count - 1];
        a.ID = id;
        alerts.NoteIDChanged(alerts.Count - 1);
        a.RecordID = 81234;
        a.PleaseSync = pending;
        alerts.QueueForSave(alerts.Count - 1);
        return a;
    }

    // Returns the ids of every index entry that is not a hole in the data set's record file, read
    // through raf by the data set's file id. After a drain, tests expect each of them to be below
    // kFirstLocalID.
    std::vector<uint32_t> StoredIDs() const
    {
        std::vector<uint32_t> ids;
        for (const TNRAFileIndexEntry& entry : raf.Items[static_cast<size_t>(set_.Fid())]->index) {
            if (!entry.IsHole()) {
                ids.push_back(entry.id);
            }
        }
        return ids;
    }
};

// The three uploads go out in the table's order: assignment, then tag, then alert. This order
// differs from the order in which the test adds them.
TEST_F(TNPIMUpload, CollectionsGoUpInTheTablesOrder)
{
    AddAlert(70001, true);
    // This tag is not pending, yet it goes up: its id is temporary, and the expected form carries
    // it as ItemID=4200000001.
    AddTag(kFirstLocalID, false);
    Pim().TagsAssign.AddAssign(81234, 812, 512);

    model_test::FakeUploadService service;
    EXPECT_EQ(service.Drain(Pim()), 3);
    ASSERT_EQ(service.Sent.size(), 3u);
    EXPECT_EQ(service.Sent[0].code, TNPIM::kUploadTagsAssign);
    // AddAssign gave the assignment the first temporary id as well, so both forms show the same
    // ItemID.
    EXPECT_EQ(service.Sent[0].form, "&ItemID=4200000001&Deleted=0&OrganizerID=512&RecordID=81234&TagID=812");
    EXPECT_EQ(service.Sent[1].code, TNPIM::kUploadTags);
    EXPECT_EQ(service.Sent[1].form, "&ItemID=4200000001&Deleted=0&OrganizerID=512&Title=Pr%E1ce");
    EXPECT_EQ(service.Sent[2].code, TNPIM::kUploadAlerts);
    EXPECT_EQ(log_.CountContaining("[TNPIM::GetDataToSync] pimTagsAssign"), 1);
    EXPECT_EQ(log_.CountContaining("[TNPIM::GetDataToSync] pimAlerts"), 1);

    // 77 is a sentinel value. A call that finds nothing must leave it as it is.
    int32_t code = 77;
    TNString text;
    EXPECT_EQ(Pim().GetDataToSync(&code, &text), 0u);
    EXPECT_EQ(code, 77) << "nothing pending leaves the code alone";
    // The count of 2 includes this call's own NOTHING_FOUND line.
    EXPECT_EQ(log_.CountContaining("[TNPIM::GetDataToSync][END][NOTHING_FOUND]"), 2);
}

// The assignment names a tag that still has a temporary id, so it goes up only after the tag. The
// fake service gives the tag 600000, and both the assignment's form and its stored TagID use that
// id. GetTag still finds the same tag object under the new id.
TEST_F(TNPIMUpload, AssignmentOfANewTagWaitsForTheTagsServiceId)
{
    TNPIMTag& tag = AddTag(Pim().Tags.GetNextID(), true);
    Pim().TagsAssign.AddAssign(81234, tag.ID, 512);
    model_test::FakeUploadService service;
    EXPECT_EQ(service.Drain(Pim()), 2);
    ASSERT_EQ(service.Sent.size(), 2u);
    EXPECT_EQ(service.Sent[0].code, TNPIM::kUploadTags);
    EXPECT_EQ(service.Sent[1].code, TNPIM::kUploadTagsAssign);
    EXPECT_EQ(service.Sent[1].form, "&ItemID=4200000001&Deleted=0&OrganizerID=512&RecordID=81234&TagID=600000");
    EXPECT_EQ(Pim().GetRecordsAssignedTagID(81234), 600000u);
    EXPECT_EQ(Pim().TagsAssign.GetTag(81234), &tag);
}

// The first drain confirms the tag, and only then is the assignment added under the tag's old
// temporary id. The second drain still sends TagID=600000, so the old id is resolved to the
// service id.
TEST_F(TNPIMUpload, AssignmentMadeUnderAConfirmedTagsOldIdTakesItsServiceId)
{
    TNPIMTag& tag = AddTag(Pim().Tags.GetNextID(), true);
    uint32_t temp = tag.ID;
    model_test::FakeUploadService service;
    ASSERT_EQ(service.Drain(Pim()), 1);
    // An editor still holding the tag's old id.
    Pim().TagsAssign.AddAssign(81234, temp, 512);
    ASSERT_EQ(service.Drain(Pim()), 1);
    // Sent keeps every upload across drains, so index 1 is the assignment from the second drain.
    EXPECT_EQ(service.Sent[1].form, "&ItemID=4200000001&Deleted=0&OrganizerID=512&RecordID=81234&TagID=600000");
    EXPECT_EQ(Pim().GetRecordsAssignedTagID(81234), 600000u);
}

// Offering an item does not use it up. Without a confirmation, tag 812 stays first and comes back
// on every call, ahead of 813.
TEST_F(TNPIMUpload, UnansweredItemIsOfferedAgainFirst)
{
    AddTag(812, true);
    AddTag(813, true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t code = 0;
        TNString text;
        EXPECT_EQ(Pim().GetDataToSync(&code, &text), 812u);
        EXPECT_EQ(code, TNPIM::kUploadTags);
    }
}

// Each answer that DataUpSynced rejects returns false and leaves the tag's id and PleaseSync as
// they were.
TEST_F(TNPIMUpload, ImpossibleAnswersChangeNothing)
{
    TNPIMTag& tag = AddTag(kFirstLocalID + 2, true);
    struct Case {
        const char* name;
        int32_t code;
        uint32_t newID;
        const char* logged;
    };
    // A new id of 0 and a temporary new id are logged as errors. The three bare codes are rejected
    // with no log line checked.
    const Case cases[] = {
        {"new id 0", TNPIM::kUploadTags, 0, "[TNPIM::DataUpSynced][ERROR] uploaded_sync_new_id = 0"},
        {"temporary new id", TNPIM::kUploadTags, kFirstLocalID,
         "[TNPIM::DataUpSynced][ERROR] uploaded_sync_new_id = 4200000001"},
        {"code 10", 10, 812, nullptr},
        {"code 0", 0, 812, nullptr},
        {"code 13", 13, 812, nullptr},
    };
    for (const Case& testCase : cases) {
        EXPECT_FALSE(Pim().DataUpSynced(testCase.code, kFirstLocalID + 2, 1718500001, testCase.newID)) << testCase.name;
        EXPECT_EQ(tag.ID, kFirstLocalID + 2) << testCase.name;
        EXPECT_TRUE(tag.PleaseSync) << testCase.name;
        if (testCase.logged != nullptr) {
            EXPECT_EQ(log_.CountContaining(testCase.logged), 1) << testCase.name;
        }
    }
    // Together with the rejection of kFirstLocalID above, this puts the limit exactly there:
    // kFirstLocalID - 1 is a service id and kFirstLocalID is not.
    EXPECT_TRUE(IsAcceptableNewID(812));
    EXPECT_TRUE(IsAcceptableNewID(kFirstLocalID - 1));

    int32_t code = 0;
    TNString text;
    EXPECT_EQ(Pim().GetDataToSync(&code, &text), kFirstLocalID + 2) << "it stays pending";
}

// Every collection of the table that offers a pending item takes the
// service's confirmation of it and then offers it no more, and goes up again
// when kept pending: one the confirmation does not reach would offer the same
// item on every pass.
TEST_F(TNPIMUpload, EveryCollectionThatOffersTakesItsConfirmations)
{
    constexpr uint32_t kID = 812;
    // Returns the id the collection offers, or 0 when it has nothing pending.
    const auto offered = [&](const TNSyncedCollection& synced) {
        TNString form;
        return synced.Offer(Pim(), &form, {});
    };
    for (const TNSyncedCollection& synced : kSyncedCollections) {
        // Collections of the table that never offer have nothing to confirm, so they are skipped.
        if (synced.Offer == nullptr)
            continue;
        SCOPED_TRACE(synced.Section);
        ASSERT_NE(synced.Uploaded, nullptr) << "no collection takes the confirmations";
        // Uploaded returns a std::variant of pointers to the collection types. The generic lambda
        // is instantiated for each of them.
        std::visit(
            [&](auto* items) {
                ASSERT_NE(items, nullptr);
                // Finds the item with id 812, or appends one, so each collection has exactly one
                // pending item to offer.
                const int32_t pos = items->PosForIDOrAppend(kID);
                ASSERT_GE(pos, 0);
                auto& item = *items->Items[pos];
                item.ID = kID;
                // The requires-expression sets OrganizerID only where the item type has that
                // field, so one lambda compiles for every collection. NoteIDChanged is handled the
                // same way below.
                if constexpr (requires { item.OrganizerID; })
                    item.OrganizerID = 512;
                if constexpr (requires { items->NoteIDChanged(pos); })
                    items->NoteIDChanged(pos);
                item.PleaseSync = true;
            },
            synced.Uploaded(Pim()));
        ASSERT_EQ(offered(synced), kID);

        // Confirm, check it is no longer offered, keep it pending, check it is offered again. The
        // last confirmation uses a later timestamp and leaves the item clear.
        EXPECT_TRUE(Pim().DataUpSynced(synced.Code, kID, 1718500001, kID));
        EXPECT_EQ(offered(synced), 0u) << "the confirmation did not reach the collection";
        EXPECT_TRUE(Pim().KeepPending(synced.Code, kID));
        EXPECT_EQ(offered(synced), kID) << "kept pending, it did not go up again";
        EXPECT_TRUE(Pim().DataUpSynced(synced.Code, kID, 1718500002, kID));
    }
}

// Confirming a record that had a temporary id rewrites the assignments that name it. The
// assignment made under kFirstLocalID + 7 then answers for 5123, and its form sends RecordID=5123.
TEST_F(TNPIMUpload, RecordConfirmedUnderANewIdCarriesItsAssignments)
{
    Pim().TagsAssign.AddAssign(kFirstLocalID + 7, 812, 512);
    model_test::FakeUploadService service;
    ASSERT_TRUE(Pim().DataUpSynced(TNPIM::kUploadRecords, kFirstLocalID + 7, 1718500001, 5123));
    EXPECT_EQ(Pim().GetRecordsAssignedTagID(5123), 812u);
    ASSERT_EQ(service.Drain(Pim()), 1);
    EXPECT_NE(service.Sent[0].form.find("&RecordID=5123&"), std::string::npos);
}

// Runs a mixed set of new, changed and deleted tags, assignments and alerts through a save and a
// reload, then a drain. At the end, only service ids and holes may be stored.
TEST_F(TNPIMUpload, DrainLeavesOnlyServiceIdsAndHolesAcrossRestarts)
{
    // New, changed and deleted items of every collection here.
    AddTag(812, false);
    AddTag(813, false);
    Pim().TagsAssign.AddAssign(81235, 813, 512);
    Pim().Save(false, false);
    // The assignment is still under its temporary id after Save. Only the drain that follows
    // replaces it.
    ASSERT_EQ(Pim().TagsAssign.Items[0]->ID, kFirstLocalID);
    model_test::FakeUploadService service;
    // Only that assignment goes up. Both tags already have service ids and are not pending.
    ASSERT_EQ(service.Drain(Pim()), 1);

    // The title with "&" checks that the form carries the text encoded and that the tag comes back
    // under it at the end.
    TNPIMTag& newTag = AddTag(Pim().Tags.GetNextID(), true);
    newTag.Title.Set("Nový & lepší");
    Pim().Tags.Items[0]->PleaseSync = true; // changed
    Pim().Tags.QueueForSave(0);
    Pim().Tags.Items[1]->Deleted = 1; // deleted
    Pim().Tags.Items[1]->PleaseSync = true;
    Pim().Tags.QueueForSave(1);
    Pim().TagsAssign.DeleteAssign(81235);
    Pim().TagsAssign.AddAssign(81234, 812, 512);
    AddAlert(70001, true);
    // AddAlert queued the alert before the deletion mark was set, so the alert is queued again
    // here.
    AddAlert(70002, true).Deleted = TNPIMAlert::kDeletedByUser;
    Pim().Alerts.QueueForSave(1);

    // A restart before the upload keeps every change, deletions too.
    Pim().Save(false, false);
    set_.Reopen();
    Pim().Load(nullptr);
    // Deleted items stay loaded until they go up: tag 813 and the assignment of 81235 are still
    // counted here.
    ASSERT_EQ(Pim().Tags.Count, 3);
    ASSERT_EQ(Pim().TagsAssign.Count, 2);
    ASSERT_EQ(Pim().Alerts.Count, 2);

    service.Sent.clear();
    // Seven uploads: the new, changed and deleted tags, the deleted and new assignments, and both
    // alerts.
    EXPECT_EQ(service.Drain(Pim()), 7);

    EXPECT_EQ(service.Drain(Pim()), 0);

    Pim().Save(false, false);
    set_.Reopen();
    Pim().Load(nullptr);
    EXPECT_EQ(service.Drain(Pim()), 0) << "nothing is pending after a restart";
    for (uint32_t id : StoredIDs()) {
        EXPECT_LT(id, kFirstLocalID);
    }
    // Tags 812 and the new tag stay stored. The assignment of 81234 and alert 70001 are the only
    // items left in their types.
    EXPECT_EQ(set_.StoredCount(raftTag), 2) << "the deleted tag is a hole";
    EXPECT_EQ(set_.StoredCount(raftTagsAssign), 1) << "the deleted assignment is a hole";
    EXPECT_EQ(set_.StoredCount(raftAlert), 1) << "the deleted alert is a hole";
    EXPECT_EQ(Pim().GetRecordsAssignedTagID(81234), 812u);
    EXPECT_EQ(Pim().GetRecordsAssignedTagID(81235), 0u);
    EXPECT_NE(Pim().Tags.GetTagByTitle(TNString("Nový & lepší")), nullptr);
}

// Stores raw bodies with unknown versions next to one known tag body. Only the known body loads.
TEST_F(TNPIMUpload, UnknownVersionsLoadAsNothingAndNeverGoUp)
{
    set_.StoreRaw(raftAlert, 70001, ReadFixture("alert_v3.bin"));
    set_.StoreRaw(raftTag, 814, ReadFixture("tag_v3.bin"));
    set_.StoreRaw(raftTagsAssign, 90001, ReadFixture("tags_assign_v2.bin"));
    // Under the id its body holds: a body under another id does not load.
    set_.StoreRaw(raftTag, 812, ReadFixture("tag_v1.bin"));
    set_.Reopen();
    std::string before = set_.FileBytes();

    Pim().Load(nullptr);
    EXPECT_EQ(Pim().Alerts.Count, 0);
    // The single loaded tag is the tag_v1 body under 812.
    ASSERT_EQ(Pim().Tags.Count, 1);
    EXPECT_EQ(Pim().TagsAssign.Count, 0);
    // The loaded tag's PleaseSync is cleared, so only the unloaded bodies could still go up, and
    // the drain shows they do not.
    Pim().Tags.Items[0]->PleaseSync = false;
    model_test::FakeUploadService service;
    EXPECT_EQ(service.Drain(Pim()), 0);
    Pim().Save(false, false);
    // Save leaves the file byte for byte as it was, so the unknown bodies are neither rewritten
    // nor removed.
    EXPECT_EQ(set_.FileBytes(), before);
}

// Three items of a people collection: a new one under a temporary id, a
// changed one and a deleted one, each waiting for upload and queued.
template <class Collection> void AddPending(Collection& items, uint32_t serviceID)
{
    // Appends after any items already there. The checks below rely on exactly three new positions.
    int32_t first = items.Count;
    ASSERT_TRUE(items.Resize(first + 3));
    // For serviceID 100 the ids are kFirstLocalID + 100 (new), 101 (changed) and 102 (deleted).
    items.Items[first]->ID = kFirstLocalID + serviceID;
    items.Items[first + 1]->ID = serviceID + 1;
    items.Items[first + 2]->ID = serviceID + 2;
    items.Items[first + 2]->Deleted = 1718445600;
    for (int32_t pos = first; pos < first + 3; ++pos) {
        items.Items[pos]->Changed = 1700000000;
        items.Items[pos]->PleaseSync = true;
        ASSERT_TRUE(items.QueueItem(pos));
    }
}

// Seven people collections, three pending items each, go through a restart and then a drain.
TEST_F(TNPIMUpload, DrainCoversEveryPeopleCollectionAcrossRestarts)
{
    AddPending(Pim().Groups, 100);
    AddPending(Pim().GroupsAssign, 200);
    AddPending(Pim().Contacts, 300);
    AddPending(Pim().Notifications, 400);
    AddPending(Pim().ContactsRequests, 500);
    AddPending(Pim().Sharing, 600);
    AddPending(Pim().EventTypes, 700);

    // A restart before the upload keeps every change, deletions too.
    Pim().Save(false, false);
    set_.Reopen();
    Pim().Load(nullptr);

    model_test::FakeUploadService service;
    // 7 collections × 3 items = 21 uploads.
    ASSERT_EQ(service.Drain(Pim()), 21);
    const int32_t codes[] = {TNPIM::kUploadGroups,        TNPIM::kUploadGroupsAssign,     TNPIM::kUploadContacts,
                             TNPIM::kUploadNotifications, TNPIM::kUploadContactsRequests, TNPIM::kUploadSharing,
                             TNPIM::kUploadEventTypes};
    for (size_t i = 0; i < service.Sent.size(); ++i) {
        // i / 3 maps uploads 0–2 to the first code, 3–5 to the second, and so on. Each
        // collection's three items therefore go up together, in this order.
        EXPECT_EQ(service.Sent[i].code, codes[i / 3]) << i;
    }

    Pim().Save(false, false);
    set_.Reopen();
    Pim().Load(nullptr);
    EXPECT_EQ(service.Drain(Pim()), 0) << "nothing is pending after a restart";
    for (uint32_t id : StoredIDs()) {
        EXPECT_LT(id, kFirstLocalID);
    }
    for (uint8_t type : {raftGroup, raftGroupsAssign, raftContact, raftNotification, raftContactsRequest, raftSharing,
                         raftEventType}) {
        // In each type, two items stay stored (the new and the changed one) and the deleted one is
        // a hole.
        EXPECT_EQ(set_.StoredCount(type), 2) << "the deleted item of type " << int(type) << " is a hole";
    }
}

} // namespace

namespace {

// Uploads that include records, on the data-set fixture.
class TNPIMUploadAll : public model_test::DataSetTest {
protected:
    // Every item of the collections that upload, with the record-file type.
    template <class Fn> void ForEachUploadItem(TNPIM& pim, Fn&& fn)
    {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            // Virtual records are left out: they are not items that go up.
            if (!pim.Records->Items[i]->Virtual) {
                fn(raftRecord, pim.Records->Items[i]->ID, pim.Records->Items[i]->Deleted);
            }
        }
        for (int32_t i = 0; i < pim.TagsAssign.Count; ++i) {
            fn(raftTagsAssign, pim.TagsAssign.Items[i]->ID, pim.TagsAssign.Items[i]->Deleted);
        }
        for (int32_t i = 0; i < pim.Tags.Count; ++i) {
            fn(raftTag, pim.Tags.Items[i]->ID, pim.Tags.Items[i]->Deleted);
        }
        for (int32_t i = 0; i < pim.Alerts.Count; ++i) {
            fn(raftAlert, pim.Alerts.Items[i]->ID, pim.Alerts.Items[i]->Deleted);
        }
    }
};

// With a pending record under a temporary id and a pending tag 812, the record is offered first.
// The tag follows only after the record is confirmed as 5123.
TEST_F(TNPIMUploadAll, PendingRecordGoesUpBeforeAPendingTag)
{
    AddOrganizer(1000);
    ASSERT_TRUE(Pim().Tags.Resize(1));
    TNPIMTag& tag = *Pim().Tags.Items[0];
    tag.ID = 812;
    Pim().Tags.NoteIDChanged(0);
    tag.OrganizerID = 1000;
    tag.PleaseSync = true;
    uint32_t temp = Records().GetNextID();
    int32_t pos = AddRecord(temp, 1000, "2024-03-10 09:30");
    Records().Items[pos]->PleaseSync = true;

    int32_t code = 0;
    TNString text;
    // GetNextID gave a temporary id, and the record goes up under it.
    ASSERT_EQ(Pim().GetDataToSync(&code, &text), temp);
    EXPECT_EQ(code, TNPIM::kUploadRecords);
    EXPECT_EQ(log_.CountContaining("[TNPIM::GetDataToSync] pimRecords"), 1);
    ASSERT_TRUE(Pim().DataUpSynced(code, temp, 1718000000, 5123));
    EXPECT_NE(Records().GetRecordByID(5123), nullptr);

    TNString next;
    EXPECT_EQ(Pim().GetDataToSync(&code, &next), 812u);
    EXPECT_EQ(code, TNPIM::kUploadTags);
}

// Drains a generated account and checks that what remains after a restart is only service ids,
// with the deleted items as holes. New records keep their assignments under their new ids.
TEST_F(TNPIMUploadAll, DrainEmptiesEveryCollectionAndLeavesServiceIdsAndHoles)
{
    model_test::AccountShape shape;
    shape.records = 120;
    shape.tags = 12;
    shape.tagAssignments = 80;
    shape.pendingPercent = 25;
    shape.deletedPercent = 15;
    shape.seed = 7;
    // The fixed seed makes the generated account the same on every run.
    model_test::GenerateAccount(Pim(), shape);
    // Assignments of new records, as the editor makes them.
    for (int32_t i = 0; i < Records().Count; ++i) {
        // Only records under a temporary id get an assignment, so each assignment waits for its
        // record's confirmation.
        if (Records().Items[i]->ID >= kFirstLocalID) {
            Pim().TagsAssign.AddAssign(Records().Items[i]->ID, model_test::kFirstTagID,
                                       Records().Items[i]->OrganizerID);
        }
    }
    ASSERT_TRUE(Pim().Alerts.Resize(2));
    for (int32_t i = 0; i < 2; ++i) {
        TNPIMAlert& a = *Pim().Alerts.Items[i];
        a.ID = 70001 + static_cast<uint32_t>(i);
        Pim().Alerts.NoteIDChanged(i);
        a.RecordID = model_test::kFirstRecordID;
        a.PleaseSync = true;
        a.Deleted = i == 1 ? TNPIMAlert::kDeletedByUser : 0;
        Pim().Alerts.QueueForSave(i);
    }

    // A restart before the upload loses nothing that waits for it.
    int32_t itemsBefore = 0;
    // Counting the items after a save and reload, before the drain, checks that the restart lost
    // nothing that was waiting.
    TNPIM& restarted = SaveAndReload();
    ForEachUploadItem(restarted, [&](uint8_t, uint32_t, uint32_t) { ++itemsBefore; });
    model_test::FakeUploadService service;
    int32_t sent = service.Drain(restarted);
    EXPECT_GT(sent, 20);
    // Fewer uploads than items: only the pending share of the account goes up.
    EXPECT_LT(sent, itemsBefore);
    EXPECT_EQ(service.Drain(restarted), 0);
    for (const model_test::FakeUpload& upload : service.Sent) {
        // Temporary ids begin with these digits, so a form containing them would name another item
        // by a temporary id.
        for (const char* key : {"&RecordID=42000", "&TagID=42000"}) {
            EXPECT_EQ(upload.form.find(key), std::string::npos) << "the service never sees another item's temporary id";
        }
    }

    TNPIM& fresh = SaveAndReload();
    EXPECT_EQ(service.Drain(fresh), 0) << "nothing is pending after a restart";
    int32_t items = 0;
    ForEachUploadItem(fresh, [&](uint8_t type, uint32_t id, uint32_t deleted) {
        ++items;
        EXPECT_LT(id, kFirstLocalID) << "type " << int(type);
        // Deleted items come back as holes and do not load, so every item loaded here has Deleted
        // 0.
        EXPECT_EQ(deleted, 0u) << "deleted items are holes; type " << int(type) << " id " << id;
    });
    EXPECT_GT(items, 100);
    for (const TNRAFileIndexEntry& entry : File().index) {
        if (!entry.IsHole()) {
            EXPECT_LT(entry.id, kFirstLocalID);
        }
    }
    // Every new record that stays keeps its assignment, under its service id.
    int32_t checked = 0;
    for (const model_test::FakeUpload& upload : service.Sent) {
        // The only uploads checked are those of records that had a temporary id and still exist
        // under the new id.
        if (upload.code != TNPIM::kUploadRecords || upload.oldID < kFirstLocalID ||
            fresh.Records->GetRecordByID(upload.newID) == nullptr) {
            continue;
        }
        bool named = false;
        for (int32_t i = 0; i < fresh.TagsAssign.Count; ++i) {
            named = named || fresh.TagsAssign.Items[i]->RecordID == upload.newID;
        }
        EXPECT_TRUE(named) << upload.newID;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace

namespace {

// Records that name a new tag, on the data-set fixture.
class TNPIMRecordTags : public model_test::DataSetTest {
protected:
    // Appends a pending tag in the given organizer, queued for the next Save. The tests below
    // clear Tags first, so it lands at position 0.
    TNPIMTag& AddTag(uint32_t id, uint32_t organizerID)
    {
        TNPIMTags& tags = Pim().Tags;
        EXPECT_TRUE(tags.Resize(tags.Count + 1));
        int32_t pos = tags.Count - 1;
        TNPIMTag& t = *tags.Items[pos];
        t.ID = id;
        t.OrganizerID = organizerID;
        t.Title.Set("Výlety");
        t.PleaseSync = true;
        tags.NoteIDChanged(pos);
        tags.QueueForSave(pos);
        return t;
    }

    // A record naming the tag, saved as the editor does; its position.
    int32_t AddTaggedRecord(uint32_t id, int32_t type, uint32_t tagID)
    {
        // Organizer 1000 and the fixed date are shared by every record of these tests.
        int32_t pos = AddRecord(id, 1000, "2024-06-20 10:00", nullptr, type);
        Records().Items[pos]->TagID = tagID;
        Records().Items[pos]->PleaseSync = true;
        // Saving through the collection queues the record as the editor's save would.
        Records().SaveOrDeleteRecordByPos(pos, false);
        return pos;
    }
};

// Two records under temporary ids, uploaded one at a time. The note waits for its new tag, while
// the untagged event behind it still goes up.
TEST_F(TNPIMRecordTags, NewNoteWaitsForItsNewTagAndGoesUpWithItsServiceId)
{
    // The editor's way: the note names the new tag and an assignment links them.
    AddOrganizer(1000);
    uint32_t tagTemp = AddTag(Pim().Tags.GetNextID(), 1000).ID;
    uint32_t noteTemp = Records().GetNextID();
    int32_t notePos = AddTaggedRecord(noteTemp, rtNote, tagTemp);
    Pim().TagsAssign.AddAssign(noteTemp, tagTemp, 1000);
    uint32_t otherTemp = Records().GetNextID();
    AddTaggedRecord(otherTemp, rtEvent, 0);

    model_test::FakeUploadService service;
    ASSERT_TRUE(service.UploadOne(Pim()));
    EXPECT_EQ(service.Sent[0].oldID, otherTemp) << "the record behind the waiting note still goes up";
    // The logged TagID is the tag's temporary id, the first that the tags collection handed out.
    EXPECT_EQ(log_.CountContaining("[TNPIMRecords::GetDataToSync] waits for its tag; TagID = 4200000001"), 1);
    ASSERT_TRUE(service.UploadOne(Pim()));
    ASSERT_EQ(service.Sent[1].code, TNPIM::kUploadTags);
    uint32_t tagID = service.Sent[1].newID;
    // The tag's confirmation rewrites the note's TagID in place.
    EXPECT_EQ(Records().Items[notePos]->TagID, tagID);
    // The note is queued under its temporary id, since the note itself is not confirmed yet.
    EXPECT_GE(File().find_toSave(raftRecord, noteTemp), 0) << "the re-keyed note is queued";

    ASSERT_TRUE(service.UploadOne(Pim()));
    ASSERT_EQ(service.Sent[2].code, TNPIM::kUploadRecords);
    EXPECT_EQ(service.Sent[2].oldID, noteTemp);
    EXPECT_NE(service.Sent[2].form.find("&TagID=" + std::to_string(tagID) + "&"), std::string::npos)
        << service.Sent[2].form;
    uint32_t noteID = service.Sent[2].newID;

    // A restart before the assignment goes up keeps the link, under service ids.
    TNPIM& restarted = SaveAndReload();
    // After the restart, the assignment already answers for the note's service id and the tag's
    // service id, before it goes up.
    EXPECT_EQ(restarted.GetRecordsAssignedTagID(noteID), tagID);
    EXPECT_EQ(service.Drain(restarted), 1);
    ASSERT_EQ(service.Sent.size(), 4u);
    EXPECT_EQ(service.Sent[3].code, TNPIM::kUploadTagsAssign);
    for (const model_test::FakeUpload& upload : service.Sent) {
        // These checks rely on the service ids in this test not starting with 42.
        for (const char* key : {"&TagID=42", "&RecordID=42"}) {
            EXPECT_EQ(upload.form.find(key), std::string::npos) << "never a temporary id: " << upload.form;
        }
    }

    TNPIM& fresh = SaveAndReload();
    ASSERT_NE(fresh.Records->GetRecordByID(noteID), nullptr);
    EXPECT_EQ(fresh.GetRecordsAssignedTagID(noteID), tagID);
    EXPECT_EQ(service.Drain(fresh), 0);
}

// Both records are confirmed and not pending, and both name a tag by a temporary id. Confirming
// the tag as 812 rewrites both TagIDs.
TEST_F(TNPIMRecordTags, ConfirmedNoteSentWithoutItsTagGoesUpAgainWhenTheTagIsConfirmed)
{
    AddOrganizer(1000);
    int32_t notePos = AddTaggedRecord(700, rtNote, kFirstLocalID + 9);
    Records().Items[notePos]->PleaseSync = false;
    int32_t eventPos = AddTaggedRecord(701, rtEvent, kFirstLocalID + 9);
    Records().Items[eventPos]->PleaseSync = false;
    // The new id 812 is below kFirstLocalID, so DataUpSynced accepts it.
    ASSERT_TRUE(Pim().DataUpSynced(TNPIM::kUploadTags, kFirstLocalID + 9, 1718000000, 812));
    EXPECT_EQ(Records().Items[notePos]->TagID, 812u);
    EXPECT_TRUE(Records().Items[notePos]->PleaseSync) << "the note's form carries its tag";
    EXPECT_EQ(Records().Items[eventPos]->TagID, 812u);
    EXPECT_FALSE(Records().Items[eventPos]->PleaseSync) << "a changed event's form names no tag";
}

// One record naming a temporary tag id, against each state of that tag. The table gives whether
// the record is offered, which TagID its form carries, and what its TagID becomes.
TEST_F(TNPIMRecordTags, TemporaryTagIdInTheFormIsResolvedOrLeftOut)
{
    AddOrganizer(1000);
    const uint32_t tagTemp = kFirstLocalID + 40;
    struct Case {
        const char* name;
        int32_t recordType;
        bool recordIsNew;
        // The tag: none, or its id, OldID, Deleted and organizer.
        bool tagExists;
        uint32_t tagID;
        uint32_t tagOldID;
        uint32_t tagDeleted;
        uint32_t tagOrganizer;
        // Whether the record is offered, the form's TagID and the record's TagID afterwards.
        bool offered;
        const char* formTag;
        uint32_t tagAfter;
    };
    // Cases traced: a pending tag holds the record back. A missing or deleted tag sends TagID=0
    // and clears the record's TagID. A tag in organizer 0 sends 0 but keeps the id. A tag whose
    // OldID matches is resolved to 812.
    const Case cases[] = {
        {"pending tag", rtNote, true, true, tagTemp, 0, 0, 1000, false, nullptr, tagTemp},
        {"pending tag, new event", rtEvent, true, true, tagTemp, 0, 0, 1000, false, nullptr, tagTemp},
        {"tag gone", rtNote, true, false, 0, 0, 0, 0, true, "&TagID=0&", 0},
        {"tag deleted", rtNote, true, true, tagTemp, 0, 1, 1000, true, "&TagID=0&", 0},
        {"tag never goes up", rtNote, true, true, tagTemp, 0, 0, 0, true, "&TagID=0&", tagTemp},
        {"tag confirmed already", rtNote, true, true, 812, tagTemp, 0, 1000, true, "&TagID=812&", 812},
        {"changed event sends no tag", rtEvent, false, true, tagTemp, 0, 0, 1000, true, nullptr, tagTemp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both collections are emptied for each case, so the tag is at position 0 and ids do not
        // carry over between cases.
        ASSERT_TRUE(Records().Resize(0));
        ASSERT_TRUE(Pim().Tags.Resize(0));
        if (c.tagExists) {
            TNPIMTag& tag = AddTag(c.tagID, c.tagOrganizer);
            tag.OldID = c.tagOldID;
            tag.Deleted = c.tagDeleted;
            // Runs again after OldID and Deleted are set, so the lookup by id sees the case's
            // values.
            Pim().Tags.NoteIDChanged(0);
        }
        uint32_t id = c.recordIsNew ? Records().GetNextID() : 700;
        int32_t pos = AddTaggedRecord(id, c.recordType, tagTemp);

        TNString form;
        uint32_t offered = Records().GetDataToSync(&form);
        EXPECT_EQ(offered, c.offered ? id : 0u);
        if (c.formTag != nullptr) {
            EXPECT_NE(std::string(form.View()).find(c.formTag), std::string::npos) << form.View();
        } else {
            EXPECT_EQ(std::string(form.View()).find("&TagID="), std::string::npos) << form.View();
        }
        EXPECT_EQ(Records().Items[pos]->TagID, c.tagAfter);
        // The record is requeued only when its TagID changed. Unchanged cases are not checked for
        // it.
        if (c.tagAfter != tagTemp) {
            EXPECT_GE(File().find_toSave(raftRecord, id), 0) << "a changed TagID is queued for saving";
        }
    }
}

} // namespace
