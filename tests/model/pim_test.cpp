/*
 * These tests drive TNPIM's load and save against a record file built byte by byte from fixtures.
 * They cover unreadable or newer records, pending deletions, queue entries whose items moved or
 * vanished, busy flags, and the globals that Init and the factory set. The TNPIMFile fixture holds
 * an environment, a log capture, signed-in user 77 and a data set. Its tests store raw bodies,
 * reopen, and load or save. They then read stored bodies back through TNPIMRecord::Load and count
 * log lines.
 */
#include "foundation/common.h"
#include "foundation/hooks.h"
#include "foundation/record_file_set.h"
#include "model/pim.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using model_test::ReadFixture;

// A data set with a signed-in user and the log captured.
class TNPIMFile : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse. So the
    // environment exists before the user and the data set, and outlives them.
    model_test::Environment environment_;
    model_test::LogCapture log_;
    model_test::ActiveUser user_{77};
    model_test::DataSet set_;

    TNPIM& Pim() { return set_.Pim(); }
    // The open record file in the raf slot of this data set.
    TNRAFile& File() { return *raf.Items[static_cast<size_t>(set_.Fid())]; }

    // A stored record body read back through the record's own Load.
    bool StoredRecord(uint32_t id, TNPIMRecord& out)
    {
        // Returns what ReadStored reports, with the body handed to the record's Load. The tests
        // read false as no record of that id on disk.
        return set_.ReadStored(raftRecord, id, [&](plat::ByteReader& in) { return out.Load(in); });
    }
    int32_t AddRecord(uint32_t id, uint32_t organizerID)
    {
        TNPIMRecord& record = set_.NewRecord();
        record.ID = id;
        record.OrganizerID = organizerID;
        record.Text.Set("Schůzka");
        // Records the new id so that lookups by id find this item.
        Pim().Records->NoteIDChanged(Pim().Records->Count - 1);
        return Pim().Records->Count - 1;
    }
};

TEST_F(TNPIMFile, LoadKeepsWhatItCannotReadAndLoadsTheRest)
{
    set_.StoreRaw(raftOrganizer, 512, ReadFixture("organizer_v2.bin"));
    set_.StoreRaw(raftRecord, 81234, ReadFixture("record_v3.bin"));
    set_.StoreRaw(raftRecord, 81235, ReadFixture("record_v6.bin"));
    set_.StoreRaw(raftRecord, 81236, ReadFixture("record_long_string.bin"));
    set_.StoreRaw(raftRecord, 81237, ReadFixture("record_cut_short.bin"));
    // Type 14 is a type the set does not load, and id 99 is stored and then holed. Neither may
    // show up after the load.
    set_.StoreRaw(14, 5, std::string("\x01\x02\x03", 3));
    set_.StoreRaw(raftRecord, 99, ReadFixture("record_v3.bin"));
    set_.HoleRaw(raftRecord, 99);
    set_.Reopen();
    // The bytes before the load are compared after a save: nothing that could not be read may be
    // rewritten or holed.
    std::string before = set_.FileBytes();

    Pim().Load(nullptr);

    ASSERT_EQ(Pim().Organizers.Count, 1);
    EXPECT_EQ(Pim().Organizers.Items[0]->ID, 512u);
    ASSERT_EQ(Pim().Records->Count, 1) << "only the readable record stays";
    EXPECT_EQ(Pim().Records->Items[0]->ID, 81234u);
    // The v6, long-string and cut-short bodies each log one line.
    EXPECT_EQ(log_.CountContaining("[TNPIM::Load][ERROR] Unreadable record dropped; "), 3);
    Pim().Save(false, false);
    EXPECT_EQ(set_.FileBytes(), before) << "records of a newer program stay as they are";
}

TEST_F(TNPIMFile, SaveKeepsAPendingDeletionUntilTheServiceHasIt)
{
    struct Case {
        const char* name;
        uint32_t id;
        bool pleaseSync;
        bool stored;
    };
    // A temporary id or a pending sync keeps the deleted body on disk. Only the uploaded one
    // becomes a hole.
    const Case cases[] = {
        {"temporary id", kFirstLocalID + 3, false, true},
        {"waits for upload", 6001, true, true},
        {"uploaded", 6002, false, false},
    };
    for (const Case& c : cases) {
        int32_t pos = AddRecord(c.id, 512);
        TNPIMRecord& record = *Pim().Records->Items[pos];
        record.PleaseSync = c.pleaseSync;
        set_.StoreRaw(raftRecord, c.id, ReadFixture("record_v3.bin"));
        record.Deleted = 1718000000;
        File().add_toSave(raftRecord, c.id, pos, record.Deleted, true, false);
    }
    Pim().Save(false, false);
    for (const Case& c : cases) {
        TNPIMRecord stored;
        EXPECT_EQ(StoredRecord(c.id, stored), c.stored) << c.name;
        if (c.stored) {
            EXPECT_EQ(stored.ID, c.id) << c.name;
            EXPECT_EQ(stored.Deleted, 1718000000u) << c.name;
        }
    }
    // The save empties the queue, whether an entry was written or holed.
    EXPECT_EQ(File().toSaveCount(), 0);

    // Once confirmed, the next save holes it.
    TNPIMRecord& confirmed = *Pim().Records->Items[1];
    confirmed.PleaseSync = false;
    File().add_toSave(raftRecord, confirmed.ID, 1, confirmed.Deleted, true, false);
    Pim().Save(false, false);
    TNPIMRecord gone;
    EXPECT_FALSE(StoredRecord(6001, gone));
}

TEST_F(TNPIMFile, SaveFollowsMovedItemsAndWritesOffEntriesThatNeverMatch)
{
    AddRecord(7001, 512);
    AddRecord(7002, 512);
    int32_t virtualPos = AddRecord(7003, 512);
    Pim().Records->Items[virtualPos]->Virtual = true;
    File().add_toSave(raftRecord, 7002, 0, 0, true, false); // moved: now at 1
    File().add_toSave(raftRecord, 7009, 0, 0, true, false); // gone
    File().add_toSave(raftRecord, 7003, virtualPos, 0, true, false);
    File().add_toSave(14, 32, 0, 0, true, false); // no such type

    Pim().Save(false, false);

    TNPIMRecord stored;
    EXPECT_TRUE(StoredRecord(7002, stored));
    // A yearly copy writes no record, so nothing of 7003 reaches the file.
    EXPECT_FALSE(StoredRecord(7003, stored));
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][WRITE_OFF] No item for the queue entry; id = 7009"), 1);
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][WRITE_OFF] The item writes no record; id = 7003"), 1);
    EXPECT_EQ(set_.QueueItem(raftRecord, 7009), -1);
    EXPECT_EQ(set_.QueueItem(14, 32), -1);
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][ERROR] Unknown toSave->Type: 14"), 1);

    // Written-off entries are removed from the queue, so a second save logs neither line again.
    Pim().Save(false, false);
    EXPECT_EQ(log_.CountContaining("[WRITE_OFF] No item"), 1) << "written off once";
    EXPECT_EQ(log_.CountContaining("Unknown toSave->Type"), 1);
}

// A deletion queued at a yearly copy is the copy's: the copy writes no
// record, so the entry is written off once, and its master's record stays.
TEST_F(TNPIMFile, DeletionOfACopyIsWrittenOffAndKeepsTheMaster)
{
    int32_t master = AddRecord(7004, 512);
    File().add_toSave(raftRecord, 7004, master, 0, true, false);
    Pim().Save(false, false);
    // The copy shares its master's id. Its deletion must not become a hole of the master's stored
    // body.
    int32_t copy = AddRecord(7004, 512);
    Pim().Records->Items[copy]->Virtual = true;
    Pim().Records->Items[copy]->Deleted = 1;
    File().add_toSave(raftRecord, 7004, copy, 1, true, false);

    Pim().Save(false, false);
    // Two saves show the entry is written off once and does not come back.
    Pim().Save(false, false);

    TNPIMRecord stored;
    EXPECT_TRUE(StoredRecord(7004, stored));
    EXPECT_EQ(set_.QueueItem(raftRecord, 7004), -1);
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][WRITE_OFF] The item writes no record; id = 7004"), 1);
}

TEST_F(TNPIMFile, SaveWithNothingQueuedOnlyLogs)
{
    // With no data received, Save returns early with its own log line. With data, it runs and
    // reports that nothing was written.
    pimDataReceived = false;
    Pim().Save(false, false);
    EXPECT_EQ(log_.CountContaining("[PIM::Save] No need to save PIM. Exiting."), 1);
    pimDataReceived = true;
    Pim().Save(false, false);
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][FINISH] really_saved = 0"), 1);
    pimDataReceived = false;
}

TEST_F(TNPIMFile, SaveAndLoadStepAsideWhileBusy)
{
    // While a sync runs or a save is already under way, Save returns at once and logs which flag
    // stopped it.
    c.SyncIsRunning = 1;
    Pim().Save(false, false);
    c.SyncIsRunning = 0;
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][RETURN] c.SyncIsRunning = true"), 1);
    Pim().SavingPimNow = true;
    Pim().Save(false, false);
    EXPECT_EQ(log_.CountContaining("[TNPIM::Save][RETURN] SavingPimNow = true"), 1);
    Pim().SavingPimNow = false;
}

// Opening reads the whole data file into memory; a load keeps none of it,
// with a user signed in or without one.
TEST(TNPIM, LoadLetsTheReadOfTheDataFileGo)
{
    // Opening a file reads its whole data into memory. After a load the read must be released,
    // whether or not a user is signed in, and the organizer is loaded only for a signed-in user.
    for (bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        model_test::Environment environment;
        std::optional<model_test::ActiveUser> user;
        if (signedIn)
            user.emplace(77);
        model_test::DataSet set;
        set.StoreRaw(raftOrganizer, 512, ReadFixture("organizer_v2.bin"));
        set.Reopen();
        TNRAFile& file = *raf.Items[static_cast<size_t>(set.Fid())];
        ASSERT_FALSE(file.dataContent().empty());

        set.Pim().Load(nullptr);

        EXPECT_TRUE(file.isOpen());
        EXPECT_TRUE(file.dataContent().empty());
        EXPECT_EQ(set.Pim().Organizers.Count, signedIn ? 1 : 0);
    }
}

// Each Init points the global organizer and last-request pointers at its own set. Destroying a set
// clears them only when they point at that set.
TEST(TNPIM, InitPointsItemsAtTheSetInitialisedLast)
{
    model_test::Environment environment;
    {
        TNPIM first(0);
        EXPECT_EQ(CurrentPIMOrganizers, &first.Organizers);
        EXPECT_EQ(CurrentPIMLastRequests, &first.LastRequests);
        {
            TNPIM second(1);
            EXPECT_EQ(CurrentPIMOrganizers, &second.Organizers);
            EXPECT_EQ(CurrentPIMLastRequests, &second.LastRequests);
            ASSERT_TRUE(second.Organizers.Resize(1));
            EXPECT_EQ(second.Organizers.Items[0]->pim_srv_pos, 1);
            // Initialising the first set again takes the pointers back, so destroying the second
            // leaves them on the first.
            first.Init();
            EXPECT_EQ(CurrentPIMOrganizers, &first.Organizers);
        }
        EXPECT_EQ(CurrentPIMOrganizers, &first.Organizers);

        ASSERT_NE(first.Records, nullptr);
        EXPECT_EQ(first.Records->ParentPIM, &first);
        ASSERT_TRUE(first.Records->Resize(1));
        EXPECT_EQ(first.Records->Items[0]->ParentPIM, &first);
        first.UserID = 77;
        first.Records->UserOrganizerID = 512;
        first.Records->NextID = kFirstLocalID + 9;
        // Init resets the user, the user's organizer and the next id, which goes back to
        // kFirstLocalID.
        first.Init();
        EXPECT_EQ(first.UserID, 0u);
        EXPECT_EQ(first.Records->UserOrganizerID, 0u);
        EXPECT_EQ(first.Records->NextID, kFirstLocalID);
    }
    EXPECT_EQ(CurrentPIMOrganizers, nullptr) << "no pointer into a set that is gone";
    EXPECT_EQ(CurrentPIMLastRequests, nullptr);
}

TEST(TNPIM, FactoryMakesTheSetsOfPIM)
{
    model_test::Environment environment;
    // The hooks are global. The two that InstallPIMFactory sets are put back afterwards.
    TNFoundationHooks saved = FoundationHooks;
    InstallPIMFactory();
    ASSERT_NE(FoundationHooks.CreatePIM, nullptr);
    TNPIM* pim = FoundationHooks.CreatePIM(2);
    ASSERT_NE(pim, nullptr);
    // The factory passes the server position on, and each organizer list points at its owning set.
    EXPECT_EQ(pim->pimSrvPos, 2);
    EXPECT_EQ(pim->Organizers.ParentPIM, pim);
    FoundationHooks.DestroyPIM(pim);
    FoundationHooks.CreatePIM = saved.CreatePIM;
    FoundationHooks.DestroyPIM = saved.DestroyPIM;
}

} // namespace
