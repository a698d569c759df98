// The synchronisation pass end to end: the headless host signed in against
// the test service's item store, through the real transport.

#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/local_ids.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/sharing.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/ui_tags.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"
#include "platform/core/thread.h"
#include "tests/online/sync_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace online_test {
namespace {

using test_service::StoredItem;

// The system's clocks moved on by shifts the test sets, while the sleeps
// stay real: the wall clock alone for a later run of the program, or both
// clocks for time passing within a run.
class ShiftedClock final : public plat::Clock {
public:
    ShiftedClock() : system_(plat::CurrentClock()) { plat::SetClock(this); }
    ~ShiftedClock() override { plat::SetClock(nullptr); }
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;
    void Shift(int64_t ms) { shift_ += ms; }
    void Pass(int64_t ms)
    {
        shift_ += ms;
        monotonicShift_ += ms;
    }
    int64_t UnixMilliseconds() override { return system_.UnixMilliseconds() + shift_.load(); }
    int64_t MonotonicMilliseconds() override { return system_.MonotonicMilliseconds() + monotonicShift_.load(); }
    int64_t SuspendedMilliseconds() override { return system_.SuspendedMilliseconds(); }
    void SleepMilliseconds(int64_t ms) override { system_.SleepMilliseconds(ms); }

private:
    plat::Clock& system_;
    std::atomic<int64_t> shift_{0};
    std::atomic<int64_t> monotonicShift_{0};
};

// A lost answer holds its item's retry one time-out (the patient one) from
// the attempt; the tests let that time pass at once instead of shortening
// the time-out, which every other request of theirs would then have to beat.
// The clock stays installed until the world's threads have ended.
class SyncTest : public SyncWorld {
protected:
    // Runs until `done`, letting the time up to the program's next pass go
    // by at once whenever nothing runs and an item waits to go up.
    bool RunPassingHolds(const std::function<bool()>& done)
    {
        return RunUntil([&] {
            if (done())
                return true;
            const int64_t dueIn = host_->OnlineTimerDueIn();
            int32_t type = 0;
            TNString scratch;
            if (g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0 && dueIn > 0 &&
                PIM[0]->GetDataToSync(&type, &scratch) != 0)
                clock_.Pass(dueIn);
            return false;
        });
    }

    // No pass runs and nothing is left to go up, backing off or not.
    static bool NothingLeftToUpload()
    {
        int32_t type = 0;
        TNString scratch;
        return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0 &&
               PIM[0]->GetDataToSync(&type, &scratch) == 0;
    }

    ShiftedClock clock_;
};

TEST_F(SyncTest, FirstDownloadPagesPerOrganizerAndCommits)
{
    for (int i = 0; i < 250; ++i)
        sync_.SeedRecord(501, "Z\xE1znam " + std::to_string(i));
    for (int i = 0; i < 40; ++i)
        sync_.SeedRecord(502, "Pr\xE1"
                              "ce " +
                                  std::to_string(i));
    SignIn();

    EXPECT_EQ(SectionCounts("get-records", "Records", "501"), (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(SectionCounts("get-records", "Records", "502"), (std::vector<int>{40, 0, 0}));

    TNModelReadGuard lock;
    TNPIM& pim = *PIM[0];
    std::map<uint32_t, uint32_t> newest;
    for (const StoredItem& stored : sync_.Items(test_service::kRecords)) {
        const TNPIMRecord* record = pim.Records->GetRecordByID(stored.ID);
        ASSERT_NE(record, nullptr) << stored.ID;
        EXPECT_EQ(record->Changed, stored.Changed);
        EXPECT_EQ(std::string(record->Text.View()), stored.Field("Text"));
        uint32_t& top = newest[stored.Number("OrganizerID")];
        top = std::max<uint32_t>(top, static_cast<uint32_t>(stored.Changed));
    }
    for (uint32_t id : {501u, 502u}) {
        const TNPIMOrganizer* organizer = pim.Organizers.GetOrganizerByID(id);
        ASSERT_NE(organizer, nullptr);
        EXPECT_EQ(organizer->recordsOffset, 0);
        EXPECT_EQ(organizer->recordsLastRequestTime, newest[id]);
    }
    EXPECT_TRUE(service_.Violations().empty());
}

// The names and (type, id) of the requests after the first `from`.
struct Sent {
    std::vector<std::string> names;
    std::vector<std::pair<int, uint32_t>> uploads;
};

Sent SentSince(const test_service::AccountService& accounts, size_t from)
{
    Sent sent;
    std::vector<test_service::ApiRequest> requests = accounts.Requests();
    for (size_t i = from; i < requests.size(); ++i) {
        sent.names.push_back(requests[i].Name);
        if (requests[i].Name == "upsync")
            sent.uploads.emplace_back(
                std::stoi(test_service::FieldValue(requests[i].Fields, "UpSync")),
                static_cast<uint32_t>(std::stoul(test_service::FieldValue(requests[i].Fields, "UpSyncID"))));
    }
    return sent;
}

int LiveWithText(const test_service::SyncService& sync, const std::string& text)
{
    int count = 0;
    for (const StoredItem& item : sync.Items(test_service::kRecords))
        count += item.Deleted == 0 && item.Field("Text") == text ? 1 : 0;
    return count;
}

constexpr const char* kLunch = "Ob\xEC"
                               "d & <porada> \"\x9E\"";

TEST_F(SyncTest, LocalChangesGoUpOnePerPassInUploadOrder)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(sync_.SeedRecord(501, "Z\xE1znam " + std::to_string(i)));
    SignIn();
    size_t before = accounts_.Requests().size();

    EditRecord(ids[0], [](TNPIMRecord& r) { r.Text.Set(kLunch); });
    EditRecord(ids[1], [](TNPIMRecord& r) { r.Importance = 10; });
    EditRecord(ids[2], [](TNPIMRecord& r) { r.Text.Set("Zm\xECn\xECno"); });
    uint32_t tag = 0;
    {
        TNModelWriteGuard lock;
        TNPIMTags& tags = PIM[0]->Tags;
        tag = tags.GetNextID();
        ASSERT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& made = *tags.Items[tags.Count - 1];
        made.ID = tag;
        made.OrganizerID = 501;
        made.Title.Set("Nov\xFD");
        made.PleaseSync = true;
        tags.NoteIDChanged(tags.Count - 1);
        tags.QueueForSave(tags.Count - 1);
    }
    uint32_t fresh = NewRecord(501, "Nov\xFD z\xE1znam");
    EditRecord(fresh, [&](TNPIMRecord& r) { r.TagID = tag; });
    {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(fresh, tag, 501);
    }
    EditRecord(ids[3], [](TNPIMRecord& r) { r.Deleted = 1; });
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    Sent sent = SentSince(accounts_, before);
    using Up = std::pair<int, uint32_t>;
    ASSERT_EQ(sent.uploads.size(), 7u);
    EXPECT_EQ(std::vector<Up>(sent.uploads.begin(), sent.uploads.begin() + 4),
              (std::vector<Up>{{1, ids[0]}, {1, ids[1]}, {1, ids[2]}, {1, ids[3]}}));
    EXPECT_EQ(sent.uploads[4], (Up{3, tag}));
    EXPECT_EQ(sent.uploads[5], (Up{1, fresh}));
    EXPECT_EQ(sent.uploads[6].first, 2);
    // One upload per pass and no download between them.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(sent.names[i], "upsync") << i;

    EXPECT_EQ(LiveWithText(sync_, kLunch), 1);
    EXPECT_EQ(LiveWithText(sync_, "Nov\xFD z\xE1znam"), 1);
    EXPECT_EQ(sync_.LiveCount(test_service::kTags), 1);
    EXPECT_EQ(sync_.LiveCount(test_service::kTagsAssign), 1);
    StoredItem deleted;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, ids[3], deleted));
    EXPECT_NE(deleted.Deleted, 0);
    EXPECT_TRUE(service_.Violations().empty());

    TNModelReadGuard lock;
    const TNPIMRecords& records = *PIM[0]->Records;
    for (int32_t i = 0; i < records.Count; ++i) {
        const TNPIMRecord* record = records.Items[i];
        if (record == nullptr || record->Virtual || record->DoNotSave)
            continue;
        EXPECT_LT(record->ID, kFirstLocalID);
        EXPECT_FALSE(record->PleaseSync) << record->ID;
    }
}

// The editor's sharing fragment is the record's whole sharing on the
// service, and the next download brings the entries back.
TEST_F(SyncTest, TheSharingFragmentBecomesTheRecordsSharing)
{
    // The user's own record: a shared record of another author uploads no
    // sharing.
    const uint32_t id = sync_.Seed(
        test_service::kRecords,
        {{"OrganizerID", "501"}, {"Text", "Sd\xEDlen\xE1 porada"}, {"CreatedByUserID", std::to_string(kAliceID)}});
    SignIn();
    auto shareWith = [&](const char* fragment) {
        EditRecord(id, [&](TNPIMRecord& r) { r.MutableExtras().SharingRequest.Set(fragment); });
        g.FastSync("test");
        ASSERT_TRUE(RunUntilIdle());
    };
    using Entry = std::pair<uint32_t, uint32_t>;
    auto liveOnService = [&] {
        std::vector<Entry> live;
        for (const StoredItem& item : sync_.Items(test_service::kSharing))
            if (item.Deleted == 0 && item.Number("RecordID") == id)
                live.emplace_back(item.Number("Type"), item.Number("ObjectID"));
        std::sort(live.begin(), live.end());
        return live;
    };
    auto liveInModel = [&] {
        std::vector<Entry> live;
        TNModelReadGuard lock;
        const TNPIMSharing& sharing = PIM[0]->Sharing;
        for (int32_t i = 0; i < sharing.Count; ++i)
            if (sharing.Items[i]->Deleted == 0 && sharing.Items[i]->RecordID == id)
                live.emplace_back(sharing.Items[i]->Type, sharing.Items[i]->ObjectID);
        std::sort(live.begin(), live.end());
        return live;
    };

    shareWith("&Sharing_Groups=33;&Sharing_Contacts=1002;");
    EXPECT_EQ(liveOnService(), (std::vector<Entry>{{1, 33}, {2, 1002}}));
    StoredItem record;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, record));
    EXPECT_EQ(record.Field("Shared"), "1");
    // Only the contact now: the group's entry goes, the contact's stays.
    shareWith("&Sharing_Contacts=1002;");
    EXPECT_EQ(liveOnService(), (std::vector<Entry>{{2, 1002}}));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(liveInModel(), (std::vector<Entry>{{2, 1002}}));
    EXPECT_TRUE(service_.Violations().empty());
}

TEST_F(SyncTest, AnAssignmentWhoseTagCanNeverGoUpIsWrittenOff)
{
    uint32_t record = sync_.SeedRecord(501, "Se ztracen\xFDm \xB9t\xEDtkem");
    SignIn();
    size_t before = accounts_.Requests().size();
    {
        TNModelWriteGuard lock;
        // The tag was deleted before it ever went up.
        PIM[0]->TagsAssign.AddAssign(record, kFirstLocalID + 98, 501);
    }
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(SentSince(accounts_, before).uploads.empty());
    EXPECT_EQ(PIM[0]->TagsAssign.GetTagID(record), 0u);
}

// The installation's file as a version that kept no marks of the temporary
// ids gone out left it, the id alone: its next run hands the ids out again.
std::string InstallationFile()
{
    return plat::CommonAppDataFolder() + App.DirProducer + "/" + App.DirName + "/instid.dat";
}

void LeaveOnlyTheInstallationId()
{
    const std::string path = InstallationFile();
    const uint32_t id = g.InstID.load();
    const std::string bytes{static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                            static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24)};
    ASSERT_TRUE(plat::WriteFileAtomically(path, bytes));
}

// An answer cut only after its end reached the client whole, so its
// temporary id, used again after a restart of an installation that an
// earlier version left, names a new record and not a retry of the first:
// both texts live on the service.
TEST_F(SyncTest, AnAnswerCutPastItsEndCountsAsAnsweredForTheTemporaryId)
{
    SignIn();
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CutBody(100000));
    uint32_t first = NewRecord(501, "Prvn\xED");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(SentSince(accounts_, 0).uploads.size(), 1u) << "the cut answer confirmed the record";
    Restart(true, LeaveOnlyTheInstallationId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    uint32_t second = NewRecord(501, "Druh\xFD");
    ASSERT_EQ(second, first) << "the temporary id is used again";
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, "Prvn\xED"), 1);
    EXPECT_EQ(LiveWithText(sync_, "Druh\xFD"), 1);
}

// An answer that names another unsent record's temporary id as the new id is
// refused, and that record is neither forgotten nor taken as sent.
TEST_F(SyncTest, AnAnswerNamingAnotherTemporaryIdForgetsNoUnsentRecord)
{
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    const uint32_t sent = NewRecord(501, "Odeslan\xFD");
    const uint32_t unsent = NewRecord(501, "Neodeslan\xFD");
    ASSERT_GE(unsent, kFirstLocalID);
    TNString form;
    {
        TNModelReadGuard lock;
        Record(sent)->GetDataToSync(&form);
    }
    TNString answer(
        ("<handshake>1</handshake><uploaded-sync-new-id>" + std::to_string(unsent) + "</uploaded-sync-new-id>")
            .c_str());
    EXPECT_FALSE(g.ApplyUploadAnswer(&answer, TNPIM::kUploadRecords, sent, form));

    TNModelReadGuard lock;
    for (uint32_t id : {sent, unsent}) {
        const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_TRUE(record->PleaseSync) << id;
    }
    EXPECT_EQ(std::string(PIM[0]->Records->GetRecordByID(unsent)->Text.View()), "Neodeslan\xFD");
}

// A crash between passes, in the middle of a drain: every confirmation the
// client received is on disk, so no record goes up again under a temporary
// id that the service already answered (it would take it as a new record).
TEST_F(SyncTest, ConfirmedUploadsSurviveACrashBetweenPasses)
{
    SignIn();
    constexpr int kRecords = 12;
    constexpr int kConfirmedBeforeCrash = 5;
    std::vector<uint32_t> temporary;
    for (int i = 0; i < kRecords; ++i)
        temporary.push_back(NewRecord(501, ("D\xE1vka " + std::to_string(i)).c_str()));
    PIM[0]->Save(false, false);
    TNRAFile* file = raf.Items[static_cast<size_t>(App.raFileAllPIM)].get();
    for (uint32_t id : temporary)
        ASSERT_GE(file->getIndexPosById(id, raftRecord), 0) << "saved under its temporary id first";

    // The service takes the first uploads and refuses the rest until the
    // crash, so that it comes in the middle of the drain.
    int taken = 0;
    accounts_.SetApiFaultChooser([&](const std::string& name, test_service::ApiFault& fault) {
        if (name != "upsync" || ++taken <= kConfirmedBeforeCrash)
            return false;
        fault = test_service::ApiFault::Refuse();
        return true;
    });
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] {
        return g.SyncCounters.Uploaded[TNPIM::kUploadRecords].load() >= kConfirmedBeforeCrash &&
               g.OnlineThreadRunning == 0;
    }));
    g.Close = 1;
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    accounts_.SetApiFaultChooser({});
    EXPECT_EQ(g.SyncCounters.Uploaded[TNPIM::kUploadRecords].load(), kConfirmedBeforeCrash);
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    for (int i = 0; i < kRecords; ++i) {
        std::string text = "D\xE1vka " + std::to_string(i);
        EXPECT_EQ(LiveWithText(sync_, text), 1) << text;
    }
    file = raf.Items[static_cast<size_t>(App.raFileAllPIM)].get();
    int stored = 0;
    for (uint32_t n = 0; n < file->entryCount(); ++n) {
        uint16_t type = 0;
        uint32_t id = 0;
        if (file->liveEntry(n, type, id) && type == raftRecord) {
            EXPECT_LT(id, kFirstLocalID);
            ++stored;
        }
    }
    EXPECT_EQ(stored, kRecords);
}

// A new record is on disk before its upload goes out. Lost in a crash after
// an attempt whose answer was lost too, its temporary id would be handed out
// again after the restart, and the service would take the next new record
// under that id for a retry of the lost one and overwrite it.
TEST_F(SyncTest, ANewRecordIsOnDiskBeforeItsUploadGoesOut)
{
    SignIn();
    const uint32_t fresh = NewRecord(501, "Na disku");
    TNRAFile* file = raf.Items[static_cast<size_t>(App.raFileAllPIM)].get();
    {
        TNModelReadGuard lock;
        ASSERT_LT(file->getIndexPosById(fresh, raftRecord), 0) << "only queued for saving";
    }
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    {
        TNModelReadGuard lock;
        EXPECT_GE(file->getIndexPosById(fresh, raftRecord), 0);
    }
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(LiveWithText(sync_, "Na disku"), 1);
}

// A crash after the service answered a new record and before the client
// saved the confirmation: the record loaded again is confirmed by the
// service's copy the first download brings, and never goes up again.
TEST_F(SyncTest, ARecordAnsweredJustBeforeACrashMakesNoCopy)
{
    SignIn();
    uint32_t fresh = NewRecord(501, "P\xF8"
                                    "ed p\xE1"
                                    "dem");
    uint32_t other = NewRecord(502, "Jin\xFD");
    PIM[0]->Save(false, false);
    int crashes = 0;
    g.UploadAnswerCrashSeam = [&](int32_t, uint32_t) { return ++crashes == 1; };
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] { return g.Close != 0 && g.OnlineThreadRunning == 0; }));
    ASSERT_EQ(crashes, 1);
    ASSERT_EQ(sync_.LiveCount(test_service::kRecords), 1) << "the service answered the first record";
    size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, "P\xF8"
                                  "ed p\xE1"
                                  "dem"),
              1);
    EXPECT_EQ(LiveWithText(sync_, "Jin\xFD"), 1);
    Sent sent = SentSince(accounts_, before);
    ASSERT_EQ(sent.uploads.size(), 1u) << "only the record never sent goes up";
    EXPECT_EQ(sent.uploads[0].second, other);
    TNModelReadGuard lock;
    const TNPIMRecords& records = *PIM[0]->Records;
    int held = 0;
    for (int32_t i = 0; i < records.Count; ++i) {
        const TNPIMRecord* record = records.Items[i];
        if (record == nullptr || record->ID == 0 || record->Virtual)
            continue;
        EXPECT_LT(record->ID, kFirstLocalID);
        EXPECT_FALSE(record->PleaseSync) << record->ID;
        held += std::string(record->Text.View()) == "P\xF8"
                                                    "ed p\xE1"
                                                    "dem"
                    ? 1
                    : 0;
    }
    EXPECT_EQ(held, 1);
    EXPECT_NE(fresh, 0u);
}

// The data set's own records with the text (a shown copy aside); the caller
// holds the model's read lock.
std::vector<const TNPIMRecord*> RecordsWithText(const std::string& text)
{
    std::vector<const TNPIMRecord*> found;
    const TNPIMRecords& records = *PIM[0]->Records;
    for (int32_t i = 0; i < records.Count; ++i) {
        const TNPIMRecord* record = records.Items[i];
        if (record != nullptr && record->ID != 0 && !record->Virtual && std::string(record->Text.View()) == text)
            found.push_back(record);
    }
    return found;
}

// How the client stops waiting for an upload the service holds: the
// connection drops, or the exit cuts off the sign-in's requests.
struct StopWaiting {
    const char* name;
    std::function<void(test_service::AccountService&)> stop;
};

void PrintTo(const StopWaiting& row, std::ostream* out)
{
    *out << row.name;
}

class LateUploadTest : public SyncTest, public ::testing::WithParamInterface<StopWaiting> {};

// The service holds a new record's upload after the client stopped waiting
// for it and stores it only after the run ended and the next one began. Had
// the record loaded again gone up before that, the service would have
// answered it as a new record and the late upload would have made a second
// one: it waits one time-out, and the copy a download brings meanwhile
// confirms it.
TEST_P(LateUploadTest, AnUploadStoredLateAfterARestartMakesNoCopy)
{
    SignIn();
    const std::string text = "Pozd\xEC ulo\x9E"
                             "eno";
    const uint32_t fresh = NewRecord(501, text.c_str());
    PIM[0]->Save(false, false);
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    GetParam().stop(accounts_);
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    ASSERT_EQ(accounts_.Held(), 1);
    const size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([] { return !g.MatchNewItemsFirst && g.OnlineThreadRunning == 0; }));
    size_t downloads = accounts_.RequestsNamed("get-records").size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [&] { return accounts_.RequestsNamed("get-records").size() > downloads && g.OnlineThreadRunning == 0; }));
    EXPECT_TRUE(SentSince(accounts_, before).uploads.empty()) << "the record waits for the held upload";

    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 0 && accounts_.InFlight() == 0; }));
    downloads = accounts_.RequestsNamed("get-records").size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.RequestsNamed("get-records").size() > downloads; }));
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, text), 1);
    std::vector<std::pair<int, uint32_t>> uploads = SentSince(accounts_, before).uploads;
    EXPECT_EQ(std::count(uploads.begin(), uploads.end(), std::make_pair(int{TNPIM::kUploadRecords}, fresh)), 1)
        << "only the held upload";
    TNModelReadGuard lock;
    const std::vector<const TNPIMRecord*> held = RecordsWithText(text);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_LT(held[0]->ID, kFirstLocalID);
    EXPECT_FALSE(held[0]->PleaseSync);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateUploadTest,
                         ::testing::Values(StopWaiting{"ServiceDropsTheConnection",
                                                       [](auto& accounts) { accounts.EndHeldClientSides(); }},
                                           StopWaiting{"ExitCutsOffTheSignIn", [](auto&) { g.CutOffSignInForExit(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The records of the data set with the text, each confirmed: under a
// service id and not waiting for upload.
int ConfirmedWithText(const std::string& text)
{
    TNModelReadGuard lock;
    const std::vector<const TNPIMRecord*> held = RecordsWithText(text);
    return static_cast<int>(std::count_if(held.begin(), held.end(), [](const TNPIMRecord* record) {
        return record->ID < kFirstLocalID && !record->PleaseSync;
    }));
}

// A new record saved and never sent before the run ended: the next run
// sends it right after its first download, whatever its time-out.
TEST_F(SyncTest, ANewRecordNeverSentGoesUpRightAfterTheFirstDownloadOfTheNextRun)
{
    SignIn();
    const std::string text = "Nikdy neodesl\xE1no";
    const uint32_t fresh = NewRecord(501, text.c_str());
    PIM[0]->Save(false, false);
    const TNTransportConfig patient = PatientTimeouts();
    SetTransportConfig(patient);
    const size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    const Sent sent = SentSince(accounts_, before);
    ASSERT_EQ(sent.uploads, (std::vector<std::pair<int, uint32_t>>{{TNPIM::kUploadRecords, fresh}}));
    const auto download = std::find(sent.names.begin(), sent.names.end(), "get-records");
    EXPECT_LT(download - sent.names.begin(),
              std::find(sent.names.begin(), sent.names.end(), "upsync") - sent.names.begin())
        << "a download first";
    EXPECT_EQ(LiveWithText(sync_, text), 1);
    EXPECT_EQ(ConfirmedWithText(text), 1);
}

// A new record's first upload gets no answer that reaches the data file: the
// client is killed before it saves the answer, or stops waiting for it
// while the service still stores it. After a restart the service's copy that
// a download brings confirms the record, and that copy is the only carrier
// of what the service alone sets (the author, the stamps): no later
// download brings the record again. An edit made after the upload still
// goes up.
struct LostAnswerCase {
    const char* name;
    bool killedBeforeSaved;
    bool editedAfterUpload;
};

void PrintTo(const LostAnswerCase& row, std::ostream* out)
{
    *out << row.name;
}

class LostUploadAnswerTest : public SyncTest, public ::testing::WithParamInterface<LostAnswerCase> {
protected:
    // A new event with an alert, on disk; its temporary id.
    uint32_t NewEvent(const char* text)
    {
        const uint32_t id = NewRecord(501, text);
        EditRecord(id, [](TNPIMRecord& r) {
            r.Type = 3;
            r.HasBegin = true;
            r.Begin.SetDateTime(14, 12, 0, 30, 9, 2026);
            r.HasEnd = true;
            r.End.SetDateTime(14, 12, 0, 0, 11, 2026);
            r.AlertType0 = 1;
            r.AlertMinutes0 = 15;
            r.Place.Set("Sal 2");
        });
        PIM[0]->Save(false, false);
        return id;
    }

    // The record with the text: one live copy on the service, of the
    // importance, and one in the data set under its id, with its author and
    // stamps, not pending.
    void ExpectServiceValues(const std::string& text, int32_t importance, const char* when)
    {
        std::vector<StoredItem> live;
        for (const StoredItem& item : sync_.Items(test_service::kRecords))
            if (item.Deleted == 0 && item.Field("Text") == text)
                live.push_back(item);
        ASSERT_EQ(live.size(), 1u) << when;
        EXPECT_EQ(live[0].Field("Importance"), std::to_string(importance)) << when;
        TNModelReadGuard lock;
        const std::vector<const TNPIMRecord*> held = RecordsWithText(text);
        ASSERT_EQ(held.size(), 1u) << when;
        const TNPIMRecord& record = *held[0];
        EXPECT_EQ(record.ID, live[0].ID) << when;
        EXPECT_FALSE(record.PleaseSync) << when;
        EXPECT_EQ(record.CreatedByUserID, kAliceID) << when;
        EXPECT_EQ(record.Created, live[0].Created) << when;
        EXPECT_EQ(record.Changed, live[0].Changed) << when;
        EXPECT_EQ(record.Importance, importance) << when;
    }
};

TEST_P(LostUploadAnswerTest, TheRecordTakesTheServicesAuthorAndStamps)
{
    const LostAnswerCase& row = GetParam();
    SignIn();
    const std::string text = "Bez odpov\xEC"
                             "di";
    const uint32_t fresh = NewEvent(text.c_str());
    // Held until the test lets the service store it; the answer then comes
    // to a run about to be killed, or after the client stopped waiting.
    if (row.killedBeforeSaved)
        g.UploadAnswerCrashSeam = [](int32_t, uint32_t) { return true; };
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    if (row.editedAfterUpload) {
        EditRecord(fresh, [](TNPIMRecord& r) { r.Importance = 10; });
        PIM[0]->Save(false, false);
    }
    if (row.killedBeforeSaved) {
        accounts_.ReleaseHeld();
        ASSERT_TRUE(RunUntil([] { return g.Close != 0 && g.OnlineThreadRunning == 0; }));
    } else {
        accounts_.EndHeldClientSides();
        ASSERT_TRUE(RunUntil(
            [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
        accounts_.ReleaseHeld();
    }
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 0 && accounts_.InFlight() == 0; }));
    ASSERT_EQ(LiveWithText(sync_, text), 1) << "the service stored the first upload";
    const size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    // An edit waits until one time-out after the attempt: the attempt may
    // still be on its way to overwrite it.
    ASSERT_TRUE(RunPassingHolds(NothingLeftToUpload));
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    const int32_t importance = row.editedAfterUpload ? 10 : 0;
    ExpectServiceValues(text, importance, "after the restart");
    const std::vector<std::pair<int, uint32_t>> uploads = SentSince(accounts_, before).uploads;
    if (row.editedAfterUpload) {
        ASSERT_EQ(uploads.size(), 1u) << "the edit goes up";
        EXPECT_LT(uploads[0].second, kFirstLocalID) << "under the service's id";
    } else {
        EXPECT_TRUE(uploads.empty());
    }
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    ExpectServiceValues(text, importance, "loaded again from its file");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LostUploadAnswerTest,
    ::testing::Values(LostAnswerCase{"KilledBeforeTheAnswerWasSaved", true, false},
                      LostAnswerCase{"ClientGaveUpWhileTheServiceStoredIt", false, false},
                      LostAnswerCase{"KilledBeforeTheAnswerWasSavedAfterAnEdit", true, true},
                      LostAnswerCase{"ClientGaveUpWhileTheServiceStoredItAfterAnEdit", false, true}),
    [](const ::testing::TestParamInfo<LostAnswerCase>& info) { return std::string(info.param.name); });

// A new record's answer is lost and the download after it fails; the user
// then corrects its text. The next download, in the same run or after a
// restart, brings the service's copy with the old text, which confirms the
// record by the attempt that stored it: one record under the service's id,
// the correction still to go up. It goes up to that id, and a deletion
// after it reaches that one record, once.
struct EditedBeforeCopyCase {
    const char* name;
    bool restarted;
};

void PrintTo(const EditedBeforeCopyCase& row, std::ostream* out)
{
    *out << row.name;
}

class EditedBeforeItsCopyTest : public SyncTest, public ::testing::WithParamInterface<EditedBeforeCopyCase> {
protected:
    // The service's records with either text: (id, live).
    std::vector<std::pair<uint32_t, bool>> OnService(const std::string& a, const std::string& b) const
    {
        std::vector<std::pair<uint32_t, bool>> found;
        for (const StoredItem& item : sync_.Items(test_service::kRecords))
            if (item.Field("Text") == a || item.Field("Text") == b)
                found.emplace_back(item.ID, item.Deleted == 0);
        return found;
    }

    // The data set's live records with either text: (id, pending).
    static std::vector<std::pair<uint32_t, bool>> Held(const std::string& a, const std::string& b)
    {
        std::vector<std::pair<uint32_t, bool>> found;
        TNModelReadGuard lock;
        for (const std::string& text : {a, b})
            for (const TNPIMRecord* record : RecordsWithText(text))
                if (record->Deleted == 0)
                    found.emplace_back(record->ID, record->PleaseSync);
        return found;
    }
};

TEST_P(EditedBeforeItsCopyTest, TheCopyConfirmsTheRecordByItsAttemptWhateverItsText)
{
    const std::string sent = "Ztrata X2";
    const std::string corrected = "Ztrata X2 opraveno";
    SignIn();
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
    // Every time: libcurl sends a request once more when a kept-alive
    // connection closes without an answer.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::CloseBeforeAnswer(), test_service::kAlways);
    const uint32_t fresh = NewRecord(501, sent.c_str());
    PIM[0]->Save(false, false);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    const std::vector<std::pair<uint32_t, bool>> stored = OnService(sent, corrected);
    ASSERT_EQ(stored, (std::vector<std::pair<uint32_t, bool>>{{stored.at(0).first, true}}))
        << "the service stored the upload whose answer was lost";
    const uint32_t id = stored[0].first;
    EditRecord(fresh, [&](TNPIMRecord& r) { r.Text.Set(corrected.c_str()); });
    PIM[0]->Save(false, false);
    accounts_.DisarmApiFaults();

    const size_t before = accounts_.Requests().size();
    if (GetParam().restarted) {
        Restart(false);
        ASSERT_FALSE(HasFatalFailure());
    } else {
        g.FastSync("test");
    }
    ASSERT_TRUE(RunUntil([&] {
        const std::vector<std::string> names = SentSince(accounts_, before).names;
        return std::count(names.begin(), names.end(), "get-records") > 0 && g.OnlineThreadRunning == 0 &&
               plat::RunningThreadCount() == 0 && g.NewSyncWanted == 0;
    }));
    EXPECT_EQ(Held(sent, corrected), (std::vector<std::pair<uint32_t, bool>>{{id, true}}))
        << "one record, under the service's id, its correction pending";
    EXPECT_TRUE(SentSince(accounts_, before).uploads.empty()) << "the correction waits for the lost attempt";

    ASSERT_TRUE(RunPassingHolds(NothingLeftToUpload));
    using Up = std::pair<int, uint32_t>;
    EXPECT_EQ(SentSince(accounts_, before).uploads, (std::vector<Up>{{TNPIM::kUploadRecords, id}}));
    EXPECT_EQ(LiveWithText(sync_, corrected), 1);
    EXPECT_EQ(OnService(sent, corrected).size(), 1u);
    EXPECT_EQ(Held(sent, corrected), (std::vector<std::pair<uint32_t, bool>>{{id, false}}));

    const size_t beforeDeletion = accounts_.Requests().size();
    EditRecord(id, [](TNPIMRecord& r) { r.Deleted = 1; });
    g.FastSync("test");
    ASSERT_TRUE(RunPassingHolds(NothingLeftToUpload));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SentSince(accounts_, beforeDeletion).uploads, (std::vector<Up>{{TNPIM::kUploadRecords, id}}));
    EXPECT_EQ(OnService(sent, corrected), (std::vector<std::pair<uint32_t, bool>>{{id, false}}));
    EXPECT_TRUE(Held(sent, corrected).empty());
    EXPECT_TRUE(service_.Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EditedBeforeItsCopyTest,
                         ::testing::Values(EditedBeforeCopyCase{"InTheRun", false},
                                           EditedBeforeCopyCase{"AtTheNextSignIn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new record's first answer is lost, and the download after it fails. The
// retry after the wait is held at the service until the client stops
// waiting; the download after that brings the first upload's copy, which
// confirms the record. The held retry, an unanswered one's retry to the
// service, still overwrites the record there when it arrives: an edit made
// after the confirmation goes up only after it, and stays.
TEST_F(SyncTest, AnEditAfterAConfirmationByCopyGoesUpAfterTheAttemptStillOnItsWay)
{
    SignIn();
    const std::string text = "Na cest\xEC";
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
    accounts_.ArmApiFault("get-records", test_service::ApiFault::CloseBeforeAnswer(), test_service::kAlways);
    const uint32_t fresh = NewRecord(501, text.c_str());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    ASSERT_EQ(LiveWithText(sync_, text), 1) << "the first upload was stored";
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    ASSERT_TRUE(RunPassingHolds([&] { return accounts_.Held() == 1; }));
    accounts_.DisarmApiFaults();
    accounts_.EndHeldClientSides();
    ASSERT_TRUE(RunUntil([&] { return ConfirmedWithText(text) == 1 && g.OnlineThreadRunning == 0; }));
    uint32_t id = 0;
    {
        TNModelReadGuard lock;
        id = RecordsWithText(text).at(0)->ID;
    }

    EditRecord(id, [](TNPIMRecord& r) { r.Importance = 10; });
    const size_t downloads = accounts_.RequestsNamed("get-records").size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [&] { return accounts_.RequestsNamed("get-records").size() > downloads && g.OnlineThreadRunning == 0; }));
    const auto uploadsOf = [&](uint32_t item) {
        const std::vector<std::pair<int, uint32_t>> uploads = SentSince(accounts_, 0).uploads;
        return std::count(uploads.begin(), uploads.end(), std::make_pair(int{TNPIM::kUploadRecords}, item));
    };
    EXPECT_EQ(uploadsOf(id), 0) << "the edit went up before the held attempt";
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 0 && accounts_.InFlight() == 0; }));
    ASSERT_TRUE(RunPassingHolds(NothingLeftToUpload));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, text), 1);
    StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    EXPECT_EQ(stored.Field("Importance"), "10");
    EXPECT_EQ(uploadsOf(fresh), 2);
    EXPECT_EQ(uploadsOf(id), 1);
    TNModelReadGuard lock;
    const std::vector<const TNPIMRecord*> held = RecordsWithText(text);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->Importance, 10);
    EXPECT_FALSE(held[0]->PleaseSync);
}

// A new series whose answer was lost: once its copy confirmed the master,
// its occurrences go up as after an answer, and the master does not.
TEST_F(SyncTest, TheSeriesOfAMasterConfirmedByItsCopyGoesUp)
{
    SignIn();
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
    NewWeeklySeries(501, "Porada");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(accounts_.RequestsNamed("upsync").size(), 1u);
    uint32_t id = 0;
    {
        TNModelReadGuard lock;
        for (const TNPIMRecord* record : RecordsWithText("Porada"))
            if (record->RecurrenceMasterID == 0) {
                id = record->ID;
                EXPECT_FALSE(record->PleaseSyncRecurrence);
            }
    }
    ASSERT_LT(id, kFirstLocalID) << "confirmed by its copy";
    const std::vector<test_service::ApiRequest> series = accounts_.RequestsNamed("SaveRecordRecurrence");
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(test_service::FieldValue(series[0].Fields, "mid"), std::to_string(id));
    int occurrences = 0;
    for (const StoredItem& item : sync_.Items(test_service::kRecords))
        occurrences += item.Deleted == 0 && item.Number("RecurrenceMasterID") == id ? 1 : 0;
    EXPECT_EQ(occurrences, 3);
    EXPECT_TRUE(service_.Violations().empty());
}

// The clock stays installed until the world's threads have ended.
class LaterRunsTest : public SyncWorld {
protected:
    ShiftedClock clock_;
};

// An attempt that went out and was lost holds the record one time-out from
// that attempt, not from each start: two short runs later it goes up, once.
TEST_F(LaterRunsTest, ARecordWhoseAttemptWasLostGoesUpOnceAfterShortRuns)
{
    SignIn();
    const std::string text = "Ztracen\xFD pokus";
    const uint32_t fresh = NewRecord(501, text.c_str());
    PIM[0]->Save(false, false);
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CloseBeforeAnswer());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    ASSERT_EQ(accounts_.RequestsNamed("upsync").size(), 1u);
    const TNTransportConfig patient = PatientTimeouts();
    SetTransportConfig(patient);

    // Half a time-out after the attempt: the record still waits for it.
    clock_.Shift(patient.TotalTimeoutMs / 2);
    size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([] { return !g.MatchNewItemsFirst && g.OnlineThreadRunning == 0; }));
    const size_t downloads = accounts_.RequestsNamed("get-records").size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [&] { return accounts_.RequestsNamed("get-records").size() > downloads && g.OnlineThreadRunning == 0; }));
    EXPECT_TRUE(SentSince(accounts_, before).uploads.empty()) << "the record waits for its attempt";

    // Another short run, past one time-out after the attempt.
    clock_.Shift(patient.TotalTimeoutMs * 3 / 4);
    before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(SentSince(accounts_, before).uploads,
              (std::vector<std::pair<int, uint32_t>>{{TNPIM::kUploadRecords, fresh}}));
    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, text), 1);
    EXPECT_EQ(ConfirmedWithText(text), 1);
}

// A new tag of the organizer, as the tag dialog makes it; its temporary id.
uint32_t NewTag(uint32_t organizerId, const std::string& title)
{
    TNModelWriteGuard lock;
    TNPIMTags& tags = PIM[0]->Tags;
    uint32_t id = tags.GetNextID();
    if (id == 0 || !tags.Resize(tags.Count + 1))
        return 0;
    TNPIMTag& made = *tags.Items[tags.Count - 1];
    made.ID = id;
    made.OrganizerID = organizerId;
    made.Title.Set(title.c_str());
    made.PleaseSync = true;
    tags.NoteIDChanged(tags.Count - 1);
    tags.QueueForSave(tags.Count - 1);
    return id;
}

// The same for a new tag and its assignment: each answer is lost to a
// crash in turn, and the copy the next download brings confirms the item;
// the assignment's copy is matched by the ids its tag's and record's own
// confirmations gave. Or the crash comes in the middle of the save of each
// confirmation: the item under its service id on disk, its temporary id's
// deletion not. One of each on both sides, in memory and on disk.
class AnsweredUploadCrashTest : public SyncWorld, public ::testing::WithParamInterface<bool> {};

TEST_P(AnsweredUploadCrashTest, ATagAndAnAssignmentMakeNoCopies)
{
    const bool inSave = GetParam();
    SignIn();
    const std::string title = "Zahr\xE1"
                              "da";
    uint32_t record = NewRecord(501, "Zal\xEDt");
    uint32_t tag = NewTag(501, title);
    ASSERT_NE(tag, 0u);
    {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(record, tag, 501);
    }
    EditRecord(record, [&](TNPIMRecord& r) { r.TagID = tag; });
    PIM[0]->Save(false, false);
    // The first answer to a tag and the first to an assignment end the run;
    // fresh globals after a restart take the seams again.
    std::map<int32_t, int> crashes;
    std::atomic<bool> saveArmed{false};
    auto armSeam = [&] {
        g.UploadAnswerCrashSeam = [&](int32_t type, uint32_t) {
            if (type == TNPIM::kUploadRecords || ++crashes[type] != 1)
                return false;
            saveArmed = inSave;
            return !inSave;
        };
        PIM[0]->SaveCrashSeam = [&] {
            if (!saveArmed.exchange(false))
                return false;
            g.Close = 1;
            return true;
        };
    };
    auto crashed = [] { return g.Close != 0 && g.OnlineThreadRunning == 0; };
    armSeam();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(crashed));
    ASSERT_EQ(crashes[TNPIM::kUploadTags], 1);
    ASSERT_EQ(sync_.LiveCount(test_service::kTags), 1) << "the service answered the tag";
    ASSERT_EQ(sync_.LiveCount(test_service::kTagsAssign), 0);
    const size_t before = accounts_.Requests().size();

    Restart(false, armSeam);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil(crashed));
    ASSERT_EQ(crashes[TNPIM::kUploadTagsAssign], 1);
    ASSERT_EQ(sync_.LiveCount(test_service::kTagsAssign), 1) << "the service answered the assignment";

    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    // The service would answer a second assignment of the same record and
    // tag with the live one; the client does not ask it to.
    int tagUploads = 0;
    int assignUploads = 0;
    for (const auto& [type, id] : SentSince(accounts_, before).uploads) {
        tagUploads += type == TNPIM::kUploadTags ? 1 : 0;
        assignUploads += type == TNPIM::kUploadTagsAssign ? 1 : 0;
    }
    EXPECT_EQ(tagUploads, 0) << "the tag never went up again";
    EXPECT_EQ(assignUploads, 1) << "the assignment went up once, before the second crash";

    EXPECT_TRUE(service_.Violations().empty());
    std::vector<StoredItem> tagsUp;
    for (const StoredItem& item : sync_.Items(test_service::kTags))
        if (item.Deleted == 0)
            tagsUp.push_back(item);
    std::vector<StoredItem> assignsUp;
    for (const StoredItem& item : sync_.Items(test_service::kTagsAssign))
        if (item.Deleted == 0)
            assignsUp.push_back(item);
    ASSERT_EQ(tagsUp.size(), 1u);
    ASSERT_EQ(assignsUp.size(), 1u);
    EXPECT_EQ(tagsUp[0].Field("Title"), title);
    EXPECT_EQ(assignsUp[0].Number("TagID"), tagsUp[0].ID);
    StoredItem recordUp;
    ASSERT_EQ(LiveWithText(sync_, "Zal\xEDt"), 1);
    for (const StoredItem& item : sync_.Items(test_service::kRecords))
        if (item.Deleted == 0 && item.Field("Text") == "Zal\xEDt")
            recordUp = item;
    EXPECT_EQ(assignsUp[0].Number("RecordID"), recordUp.ID);

    auto expectOneOfEach = [&](const char* when) {
        TNModelReadGuard lock;
        const TNPIM& pim = *PIM[0];
        std::vector<const TNPIMTag*> tags;
        for (int32_t i = 0; i < pim.Tags.Count; ++i) {
            const TNPIMTag* t = pim.Tags.Items[i];
            if (t != nullptr && t->ID != 0 && t->Deleted == 0)
                tags.push_back(t);
        }
        std::vector<const TNPIMTagsAssignItem*> assigns;
        for (int32_t i = 0; i < pim.TagsAssign.Count; ++i) {
            const TNPIMTagsAssignItem* a = pim.TagsAssign.Items[i];
            if (a != nullptr && a->ID != 0 && a->Deleted == 0)
                assigns.push_back(a);
        }
        ASSERT_EQ(tags.size(), 1u) << when;
        ASSERT_EQ(assigns.size(), 1u) << when;
        EXPECT_EQ(tags[0]->ID, tagsUp[0].ID) << when;
        EXPECT_FALSE(tags[0]->PleaseSync) << when;
        EXPECT_EQ(assigns[0]->ID, assignsUp[0].ID) << when;
        EXPECT_EQ(assigns[0]->TagID, tagsUp[0].ID) << when;
        EXPECT_EQ(assigns[0]->RecordID, recordUp.ID) << when;
        EXPECT_FALSE(assigns[0]->PleaseSync) << when;
    };
    expectOneOfEach("after the restarts");
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    expectOneOfEach("loaded again from its file");
    EXPECT_EQ(sync_.LiveCount(test_service::kTags), 1);
    EXPECT_EQ(sync_.LiveCount(test_service::kTagsAssign), 1);
}

INSTANTIATE_TEST_SUITE_P(Points, AnsweredUploadCrashTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InTheConfirmationsSave" : "BeforeTheConfirmation";
                         });

// Found by the restart soak: a new item's answer was lost while the service
// stored it, and the next run took the item's downloaded copy for its
// confirmation. The service never answered that temporary id, so it would
// take a later new item under the same id for a retry of the first and
// overwrite it. Per collection: a record, a tag, a tag assignment.
class CopyConfirmedIdTest : public SyncWorld, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        SyncWorld::SetUp();
        // An assignment's record and tag are the service's already.
        for (int n : {1, 2})
            records_[n] = sync_.SeedRecord(501, "Z\xE1znam " + std::to_string(n));
        tag_ = sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", "Seto"}});
    }

    static std::string Name(int n) { return "Nov\xFD " + std::to_string(n); }

    // New item `n` of the collection, on disk.
    void MakeItem(int n)
    {
        if (GetParam() == TNPIM::kUploadRecords) {
            NewRecord(501, Name(n).c_str());
        } else if (GetParam() == TNPIM::kUploadTags) {
            NewTag(501, Name(n));
        } else {
            TNModelWriteGuard lock;
            PIM[0]->TagsAssign.AddAssign(records_[n], tag_, 501);
        }
        PIM[0]->Save(false, false);
    }

    // The live service items that new item `n` made.
    int LiveOnService(int n) const
    {
        int count = 0;
        for (const StoredItem& item : sync_.Items(GetParam() == TNPIM::kUploadRecords ? test_service::kRecords
                                                  : GetParam() == TNPIM::kUploadTags  ? test_service::kTags
                                                                                      : test_service::kTagsAssign)) {
            const bool made = GetParam() == TNPIM::kUploadRecords ? item.Field("Text") == Name(n)
                              : GetParam() == TNPIM::kUploadTags  ? item.Field("Title") == Name(n)
                                                                  : item.Number("RecordID") == records_.at(n);
            count += item.Deleted == 0 && made ? 1 : 0;
        }
        return count;
    }

    // The live items of the data set that new item `n` made: (id, pending).
    std::vector<std::pair<uint32_t, bool>> LiveInModel(int n) const
    {
        std::vector<std::pair<uint32_t, bool>> live;
        TNModelReadGuard lock;
        const TNPIM& pim = *PIM[0];
        if (GetParam() == TNPIM::kUploadRecords) {
            for (const TNPIMRecord* record : RecordsWithText(Name(n)))
                if (record->Deleted == 0)
                    live.emplace_back(record->ID, record->PleaseSync);
        } else if (GetParam() == TNPIM::kUploadTags) {
            for (int32_t i = 0; i < pim.Tags.Count; ++i) {
                const TNPIMTag* tag = pim.Tags.Items[i];
                if (tag != nullptr && tag->ID != 0 && tag->Deleted == 0 && tag->Title.View() == Name(n))
                    live.emplace_back(tag->ID, tag->PleaseSync);
            }
        } else {
            for (int32_t i = 0; i < pim.TagsAssign.Count; ++i) {
                const TNPIMTagsAssignItem* assign = pim.TagsAssign.Items[i];
                if (assign != nullptr && assign->ID != 0 && assign->Deleted == 0 && assign->RecordID == records_.at(n))
                    live.emplace_back(assign->ID, assign->PleaseSync);
            }
        }
        return live;
    }

    std::map<int, uint32_t> records_;
    uint32_t tag_ = 0;
};

// The service stores a new item's upload and closes the connection without
// its answer. The download of the same pass brings the service's copy, which
// confirms the item there and then: the data set never holds the two side by
// side for a pass to show, the lists on screen are told that the copy went,
// and the item never goes up again.
TEST_P(CopyConfirmedIdTest, TheCopyOfALostAnswerConfirmsTheItemInTheSamePass)
{
    SignIn();
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
    MakeItem(1);
    const size_t tagsBefore = host_->TakenTags().size();
    const size_t before = accounts_.Requests().size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return g.SyncCounters.Failed[GetParam()].load() >= 1 && g.OnlineThreadRunning == 0; }));
    ASSERT_EQ(LiveOnService(1), 1) << "the service stored the upload whose answer was lost";
    const std::vector<std::pair<uint32_t, bool>> live = LiveInModel(1);
    ASSERT_EQ(live.size(), 1u) << "the copy beside the unconfirmed item";
    EXPECT_LT(live[0].first, kFirstLocalID);
    EXPECT_FALSE(live[0].second) << "still to go up";
    // The main loop takes the tag in its own time.
    const std::pair<int16_t, uint32_t> redraw{__uiUpdateShownData_NoSync, 0};
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<std::pair<int16_t, uint32_t>> tags = host_->TakenTags();
        return std::find(tags.begin() + static_cast<std::ptrdiff_t>(tagsBefore), tags.end(), redraw) != tags.end();
    })) << "the lists on screen were not told that the copy went";

    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SentSince(accounts_, before).uploads.size(), 1u);
    EXPECT_EQ(LiveOnService(1), 1);
    EXPECT_EQ(LiveInModel(1).size(), 1u);
    EXPECT_TRUE(service_.Violations().empty());
}

TEST_P(CopyConfirmedIdTest, ALaterNewItemLeavesTheItemItConfirmedAlone)
{
    SignIn();
    MakeItem(1);
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    // The client stops waiting; its attempt then holds the retry one
    // time-out, past the restart, and the runs after it wait past the test.
    accounts_.EndHeldClientSides();
    ASSERT_TRUE(RunUntil([&] { return g.SyncCounters.Failed[GetParam()].load() >= 1 && g.OnlineThreadRunning == 0; }));
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 0 && accounts_.InFlight() == 0; }));
    ASSERT_EQ(LiveOnService(1), 1) << "the service stored the upload whose answer was lost";
    const size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_TRUE(SentSince(accounts_, before).uploads.empty()) << "the downloaded copy confirmed the item";

    // Nothing new is held any more; the next run hands out no temporary id
    // that went out before.
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    MakeItem(2);
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveOnService(1), 1) << "the first item stays";
    EXPECT_EQ(LiveOnService(2), 1);
}

INSTANTIATE_TEST_SUITE_P(Collections, CopyConfirmedIdTest,
                         ::testing::Values(TNPIM::kUploadRecords, TNPIM::kUploadTags, TNPIM::kUploadTagsAssign),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == TNPIM::kUploadRecords ? "Record"
                                    : info.param == TNPIM::kUploadTags  ? "Tag"
                                                                        : "TagAssignment";
                         });

// Found by the restart soak: a new tag's answer was lost, the service's copy
// came down beside it, and the run ended before the tag was confirmed, as
// an earlier version of the program left its data file (this one confirms
// the tag by that copy at once). The copy is no arrival of the run that
// loads the data set again, yet it confirms the tag, which never goes up a
// second time.
TEST_F(SyncTest, ACopyDownloadedBeforeACrashConfirmsTheTagLoadedAgain)
{
    SignIn();
    const std::string title = "Ztracen\xE1";
    const uint32_t tag = NewTag(501, title);
    ASSERT_NE(tag, 0u);
    g.UploadBackOff.Hold(TNPIM::kUploadTags, tag, INT64_MAX);
    sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", title}});
    const size_t downloads = accounts_.RequestsNamed("get-records").size();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [&] { return accounts_.RequestsNamed("get-records").size() > downloads && g.OnlineThreadRunning == 0; }));
    PIM[0]->Save(false, false);
    ASSERT_EQ(sync_.LiveCount(test_service::kTags), 1);
    const uint32_t serviceId = sync_.Items(test_service::kTags)[0].ID;
    const size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(sync_.LiveCount(test_service::kTags), 1);
    for (const auto& [type, id] : SentSince(accounts_, before).uploads)
        EXPECT_NE(type, TNPIM::kUploadTags) << id;
    TNModelReadGuard lock;
    const TNPIMTags& tags = PIM[0]->Tags;
    int held = 0;
    for (int32_t i = 0; i < tags.Count; ++i) {
        const TNPIMTag* t = tags.Items[i];
        if (t == nullptr || t->ID == 0 || t->Deleted != 0)
            continue;
        ++held;
        EXPECT_EQ(t->ID, serviceId);
        EXPECT_FALSE(t->PleaseSync);
    }
    EXPECT_EQ(held, 1);
}

// The match after a restart is narrow: a tag of the same title in another
// organizer, of another title, or deleted, and an assignment of the same
// tag to another record, all new in the first download, confirm nothing;
// the items never sent go up as they are.
TEST_F(SyncTest, NearCopiesInTheFirstDownloadAfterARestartConfirmNothing)
{
    const std::string title = "Zahr\xE1"
                              "da";
    uint32_t serviceTag = sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", "\x8Akola"}});
    uint32_t mine = sync_.SeedRecord(501, "M\xF9j");
    uint32_t other = sync_.SeedRecord(501, "Ciz\xED");
    SignIn();
    uint32_t tag = NewTag(501, title);
    ASSERT_NE(tag, 0u);
    {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(mine, serviceTag, 501);
    }
    PIM[0]->Save(false, false);
    // Made meanwhile by another party; none is a copy of the pending items.
    std::vector<uint32_t> nearTags = {
        sync_.Seed(test_service::kTags, {{"OrganizerID", "502"}, {"Title", title}}),
        sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", title + " 2"}}),
        sync_.Seed(test_service::kTags, {{"OrganizerID", "501"},
                                         {"Title", "zahr\xE1"
                                                   "da"}}),
        sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", title}}),
    };
    ASSERT_TRUE(sync_.Tombstone(test_service::kTags, nearTags.back()));
    uint32_t nearAssign = sync_.Seed(
        test_service::kTagsAssign,
        {{"OrganizerID", "501"}, {"RecordID", std::to_string(other)}, {"TagID", std::to_string(serviceTag)}});
    size_t before = accounts_.Requests().size();
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    std::vector<std::pair<int, uint32_t>> uploads = SentSince(accounts_, before).uploads;
    EXPECT_EQ(std::count(uploads.begin(), uploads.end(), std::make_pair(int{TNPIM::kUploadTags}, tag)), 1);
    EXPECT_EQ(std::count_if(uploads.begin(), uploads.end(),
                            [](const auto& up) { return up.first == TNPIM::kUploadTagsAssign; }),
              1);
    EXPECT_EQ(sync_.LiveCount(test_service::kTags), 5) << "the pending tag is a tag of its own";
    EXPECT_EQ(sync_.LiveCount(test_service::kTagsAssign), 2);
    EXPECT_TRUE(service_.Violations().empty());

    TNModelReadGuard lock;
    const TNPIM& pim = *PIM[0];
    const TNPIMTag* made = pim.Tags.GetTagByID(tag);
    ASSERT_NE(made, nullptr);
    EXPECT_LT(made->ID, kFirstLocalID);
    EXPECT_EQ(std::count(nearTags.begin(), nearTags.end(), made->ID), 0);
    EXPECT_EQ(made->OrganizerID, 501u);
    int assigns = 0;
    for (int32_t i = 0; i < pim.TagsAssign.Count; ++i) {
        const TNPIMTagsAssignItem* a = pim.TagsAssign.Items[i];
        if (a == nullptr || a->ID == 0 || a->Deleted != 0)
            continue;
        ++assigns;
        EXPECT_LT(a->ID, kFirstLocalID);
        EXPECT_FALSE(a->PleaseSync);
        EXPECT_EQ(a->RecordID == mine, a->ID != nearAssign) << a->ID;
    }
    EXPECT_EQ(assigns, 2);
}

// Temporary ids start again after a restart of an installation that an
// earlier version left, and the service takes an id it answered before as
// stale. A new record's assignment must not go up naming the record's
// temporary id while the record backs off.
TEST_F(SyncTest, AnAssignmentWaitsForItsNewRecordWhoseTemporaryIdWasUsedBefore)
{
    uint32_t tag = sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", "\x8Akola"}});
    SignIn();
    uint32_t first = NewRecord(501, "Prvn\xED");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    Restart(true, LeaveOnlyTheInstallationId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    uint32_t second = NewRecord(501, "Druh\xFD");
    ASSERT_EQ(second, first) << "the temporary id is used again";
    {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(second, tag, 501);
    }
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Refuse());
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    uint32_t secondId = 0;
    for (const StoredItem& item : sync_.Items(test_service::kRecords))
        if (item.Field("Text") == "Druh\xFD")
            secondId = item.ID;
    ASSERT_NE(secondId, 0u);
    int assigned = 0;
    for (const StoredItem& item : sync_.Items(test_service::kTagsAssign))
        if (item.Deleted == 0 && item.Field("RecordID") == std::to_string(secondId) &&
            item.Field("TagID") == std::to_string(tag))
            ++assigned;
    EXPECT_EQ(assigned, 1);
}

// A temporary id goes out for one item of an installation only. The service
// keeps what each one stored, and the first look after a start asks it what
// a pending record's attempt stored: record A's id handed out again to B,
// whose upload was cut before the service stored it, would name A there, B
// would be confirmed as A, and B's text would go up over A's.
struct NextRunCase {
    const char* name;
    // The data set is reset at a log-out instead of the program restarting.
    bool reset;
};

void PrintTo(const NextRunCase& row, std::ostream* out)
{
    *out << row.name;
}

class TemporaryIdTest : public SyncTest, public ::testing::WithParamInterface<NextRunCase> {};

TEST_P(TemporaryIdTest, ARecordMadeInTheNextRunNeverTakesTheIdOfOneThatWentUp)
{
    constexpr const char* kFirst = "Prvn\xED";
    constexpr const char* kSecond = "Druh\xFD";
    SignIn();
    const uint32_t first = NewRecord(501, kFirst);
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(LiveWithText(sync_, kFirst), 1);
    if (GetParam().reset) {
        g.SessionEnd.AskForReset();
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        ASSERT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
        SignIn();
    } else {
        Restart(true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RunUntilIdle());
    }

    // Every try of the upload is cut before the service stores it, and the
    // program ends during the hold after it.
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CloseBeforeAnswer(), test_service::kAlways);
    const uint32_t second = NewRecord(501, kSecond);
    EXPECT_NE(second, first);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    accounts_.DisarmApiFaults();
    ASSERT_EQ(LiveWithText(sync_, kSecond), 0);
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunPassingHolds([&] { return LiveWithText(sync_, kSecond) == 1 && NothingLeftToUpload(); }));

    EXPECT_TRUE(service_.Violations().empty());
    EXPECT_EQ(LiveWithText(sync_, kFirst), 1) << "the second record went up over the first";
    TNModelReadGuard lock;
    for (const char* text : {kFirst, kSecond}) {
        const std::vector<const TNPIMRecord*> held = RecordsWithText(text);
        ASSERT_EQ(held.size(), 1u) << text;
        EXPECT_LT(held[0]->ID, kFirstLocalID) << text;
        EXPECT_FALSE(held[0]->PleaseSync) << text;
    }
}

// The disk refuses the mark of a new record's temporary id, though it took
// the record: the record is held back as a change not on disk, and goes up
// once the mark is written, which the next run then heeds.
TEST_F(SyncTest, ANewRecordWaitsUntilItsTemporaryIdIsMarkedAsGoneOut)
{
    constexpr const char* kHeld = "Dr\xBE"
                                  "eno";
    SignIn();
    // A folder in the file's place, not empty, takes no file.
    const std::string file = InstallationFile();
    ASSERT_TRUE(std::filesystem::remove(file));
    ASSERT_TRUE(std::filesystem::create_directory(file));
    ASSERT_TRUE(plat::WriteFileAtomically(file + "/obstacle", "x"));
    const uint32_t held = NewRecord(501, kHeld);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] { return g.NewSyncWanted == 0 && g.OnlineThreadRunning == 0; }));
    EXPECT_EQ(LiveWithText(sync_, kHeld), 0) << "it went up with its id not marked";
    EXPECT_TRUE(g.SaveFailing());

    std::filesystem::remove_all(file);
    LeaveOnlyTheInstallationId();
    g.SaveQueuedChanges();
    ASSERT_TRUE(RunUntil([&] { return LiveWithText(sync_, kHeld) == 1 && NothingLeftToUpload(); }));
    EXPECT_FALSE(g.SaveFailing());
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_NE(NewRecord(501, "Dal\xB9\xED"), held);
}

// A new record's answer is lost while the service stores it, its copy
// confirms it, and only the attempts' file refuses the write that follows.
// The service still takes the record's temporary id for a retry of it: a
// new record of the next run under that id would overwrite it.
TEST_F(SyncTest, AnIdWhoseAttemptsFileRefusedItsEndIsNotHandedOutAgain)
{
    constexpr const char* kFirst = "Ulo\xBE" "en\xFD";
    constexpr const char* kSecond = "Dal\xB9\xED";
    SignIn();
    const std::string attempts = std::string(Dirs.UserDir.View()) + "pim-" + App.WebDomain[0] + ".attempts";
    const uint32_t first = NewRecord(501, kFirst);
    // Once the attempt is on its way, a folder, not empty, takes the file's
    // place: it takes no file.
    accounts_.SetApiFaultChooser([&](const std::string& name, test_service::ApiFault& fault) {
        if (name != "upsync")
            return false;
        std::filesystem::remove(attempts);
        std::filesystem::create_directory(attempts);
        plat::WriteFileAtomically(attempts + "/obstacle", "x");
        fault = test_service::ApiFault::CommitThenClose();
        return true;
    });
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    accounts_.SetApiFaultChooser({});
    ASSERT_TRUE(RunUntilIdle());
    {
        TNModelReadGuard lock;
        const std::vector<const TNPIMRecord*> held = RecordsWithText(kFirst);
        ASSERT_EQ(held.size(), 1u);
        ASSERT_LT(held[0]->ID, kFirstLocalID) << "its copy confirmed it";
    }
    std::filesystem::remove_all(attempts);
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_NE(NewRecord(501, kSecond), first);
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(LiveWithText(sync_, kFirst), 1) << "the next run's record went up over it";
    EXPECT_EQ(LiveWithText(sync_, kSecond), 1);
}

INSTANTIATE_TEST_SUITE_P(NextRuns, TemporaryIdTest,
                         ::testing::Values(NextRunCase{"AfterARestart", false},
                                           NextRunCase{"AfterAResetOfTheDataSet", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An upload's stamp is newer than another party's change that was not
// downloaded yet. After a crash right after the confirmation, the data set
// loaded again must still download that change. The edit keeps the stamp of
// its download, or is stamped as the program's editors stamp it, by the
// local clock: here five minutes after the other party's change.
class UploadStampTest : public SyncWorld, public ::testing::WithParamInterface<bool> {};

// The service's stamp of a record, 0 when it holds none.
int64_t ServiceStamp(const test_service::SyncService& sync, uint32_t id)
{
    for (const StoredItem& item : sync.Items(test_service::kRecords))
        if (item.ID == id)
            return item.Changed;
    return 0;
}

TEST_P(UploadStampTest, AChangeOfAnotherPartyStampedBeforeAnUploadArrivesAfterACrash)
{
    const bool stampedLocally = GetParam();
    uint32_t mine = sync_.SeedRecord(501, "M\xF9j");
    uint32_t theirs = sync_.SeedRecord(501, "Jejich");
    SignIn();
    ASSERT_TRUE(sync_.Change(test_service::kRecords, theirs, {{"Text", "Zm\xECn\xECno jinde"}}));
    const int64_t theirStamp = ServiceStamp(sync_, theirs);
    ASSERT_GT(theirStamp, 0);
    EditRecord(mine, [&](TNPIMRecord& r) {
        r.Text.Set("Upraveno");
        if (stampedLocally)
            r.Changed = static_cast<uint32_t>(theirStamp + 300);
    });
    // Every download fails until the crash, so that it comes before any.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::WithStatus(503), test_service::kAlways);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] {
        return g.SyncCounters.Uploaded[TNPIM::kUploadRecords].load() >= 1 &&
               !accounts_.RequestsNamed("get-records").empty();
    }));
    g.Close = 1;
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    accounts_.DisarmApiFaults();
    ASSERT_EQ(std::string(Record(theirs)->Text.View()), "Jejich") << "the crash comes before the download";
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(std::string(Record(theirs)->Text.View()), "Zm\xECn\xECno jinde");
    EXPECT_EQ(std::string(Record(mine)->Text.View()), "Upraveno");
}

// The same for an edit still waiting for its upload when the program ends:
// its local stamp is no download position either.
TEST_F(SyncTest, AnEditWaitingForUploadHidesNoChangeOfAnotherPartyAfterARestart)
{
    uint32_t mine = sync_.SeedRecord(501, "M\xF9j");
    uint32_t theirs = sync_.SeedRecord(501, "Jejich");
    SignIn();
    ASSERT_TRUE(sync_.Change(test_service::kRecords, theirs, {{"Text", "Zm\xECn\xECno jinde"}}));
    const int64_t theirStamp = ServiceStamp(sync_, theirs);
    ASSERT_GT(theirStamp, 0);
    EditRecord(mine, [&](TNPIMRecord& r) {
        r.Text.Set("Upraveno");
        r.Changed = static_cast<uint32_t>(theirStamp + 300);
    });
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(std::string(Record(theirs)->Text.View()), "Zm\xECn\xECno jinde");
    EXPECT_EQ(sync_.Items(test_service::kRecords).size(), 2u);
    for (const StoredItem& item : sync_.Items(test_service::kRecords)) {
        if (item.ID == mine) {
            EXPECT_EQ(item.Field("Text"), "Upraveno");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, UploadStampTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LocalClock" : "Downloaded";
                         });

// A record deleted by another party takes its tag assignment with it; the
// download of both tombstones is cut in the middle of its save, after the
// records written but before the records holed. The download position went
// to disk in the written half: the tombstones must have gone with it, or no
// later download brings them again.
TEST_F(SyncTest, TombstonesOfADownloadCutInTheirSaveStayDeleted)
{
    const uint32_t record = sync_.SeedRecord(501, "Zal\xEDt");
    const uint32_t tag = sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", "Zahrada"}});
    const uint32_t assign =
        sync_.Seed(test_service::kTagsAssign,
                   {{"OrganizerID", "501"}, {"RecordID", std::to_string(record)}, {"TagID", std::to_string(tag)}});
    SignIn();
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(PIM[0]->TagsAssign.GetTagID(record), tag);

    ASSERT_TRUE(sync_.Tombstone(test_service::kRecords, record));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(PIM[0]->TagsAssign.GetTagID(record), 0u) << "the download brought the tombstones";
    PIM[0]->SaveCrashSeam = [] { return true; };
    EXPECT_FALSE(PIM[0]->Save(false, false)) << "the save was cut";
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    TNModelReadGuard lock;
    const int32_t at = PIM[0]->TagsAssign.GetItemPosByID(assign);
    const TNPIMTagsAssignItem* local = at >= 0 ? PIM[0]->TagsAssign.Items[at] : nullptr;
    EXPECT_TRUE(local == nullptr || local->Deleted != 0) << "the service deleted the assignment";
    EXPECT_EQ(PIM[0]->TagsAssign.GetTagID(record), 0u);
    const TNPIMRecord* kept = PIM[0]->Records->GetRecordByID(record);
    EXPECT_TRUE(kept == nullptr || kept->Deleted != 0) << "the service deleted the record";
}

// An event type's id is kept whole in the data file: after a reload the
// next upload of the record names the same type.
TEST_F(SyncTest, AnEventTypeSurvivesAReloadAndGoesUpWhole)
{
    uint32_t id = sync_.SeedRecord(501, "S typem");
    ASSERT_TRUE(sync_.Change(test_service::kRecords, id, {{"EventType", "10005"}}));
    SignIn();
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Record(id)->EventType, 10005);
    size_t before = accounts_.Requests().size();
    EditRecord(id, [](TNPIMRecord& r) { r.Text.Set("Upraveno"); });
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    std::vector<test_service::ApiRequest> requests = accounts_.Requests();
    int uploads = 0;
    for (size_t i = before; i < requests.size(); ++i) {
        if (requests[i].Name != "upsync")
            continue;
        ++uploads;
        EXPECT_EQ(test_service::FieldValue(requests[i].Fields, "EventType"), "10005");
    }
    EXPECT_EQ(uploads, 1);
    StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    EXPECT_EQ(stored.Field("EventType"), "10005");
}

// Queued requests go to the address of their own server position.
TEST_F(SyncTest, AQueuedRequestGoesToItsOwnServer)
{
    uint32_t here = sync_.SeedRecord(501, "Zde");
    SignIn();
    test_service::TestService otherService;
    ASSERT_TRUE(otherService.Start());
    test_service::AccountService otherAccounts(otherService);
    otherAccounts.AddAccount(Alice());
    test_service::SyncService otherSync(otherAccounts);
    otherSync.AddOrganizer(501, kAliceID, 1, 1, "Alice");
    uint32_t there = otherSync.SeedRecord(501, "Tam", 7001);
    App.PimServersCount = 2;
    std::snprintf(App.ApiProtocol[1], sizeof(App.ApiProtocol[1]), "http");
    std::snprintf(App.ApiDomain[1], sizeof(App.ApiDomain[1]), "127.0.0.1:%u/index.php", otherService.Port());
    std::snprintf(App.WebDomain[1], sizeof(App.WebDomain[1]), "127.0.0.1:%u", otherService.Port());
    ASSERT_TRUE(BuildServerAddresses(App));
    const size_t before = accounts_.RequestsNamed("get-updated-records").size();

    const std::string hereBody = "&r0=" + std::to_string(here) + "&c0=0";
    const std::string thereBody = "&r0=" + std::to_string(there) + "&c0=0";
    ASSERT_GE(g.apiQueueRequest(0, "get-updated-records", hereBody.c_str(), TNGlobal::kQueueUpdatedRecords, 1), 0);
    ASSERT_GE(g.apiQueueRequest(1, "get-updated-records", thereBody.c_str(), TNGlobal::kQueueUpdatedRecords, 1), 0);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] { return !g.apiQueueRequests.HasLive() && g.OnlineThreadRunning == 0; }));
    g.Close = 1;
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    App.PimServersCount = 1;

    std::vector<test_service::ApiRequest> atHome = accounts_.RequestsNamed("get-updated-records");
    ASSERT_EQ(atHome.size(), before + 1);
    EXPECT_EQ(test_service::FieldValue(atHome.back().Fields, "r0"), std::to_string(here));
    std::vector<test_service::ApiRequest> atOther = otherAccounts.RequestsNamed("get-updated-records");
    ASSERT_EQ(atOther.size(), 1u);
    EXPECT_EQ(test_service::FieldValue(atOther[0].Fields, "r0"), std::to_string(there));
    otherService.Stop();
}

// A shown record's update comes out of the download's order, stamped after
// a change of another party not yet downloaded. After a save and a reload,
// the next download must still bring that change.
TEST_F(SyncTest, AnUpdateOfOneRecordHidesNoOlderChangeAfterARestart)
{
    uint32_t shown = sync_.SeedRecord(501, "Zobrazen\xFD");
    uint32_t other = sync_.SeedRecord(501, "Jin\xFD");
    SignIn();
    const uint32_t downloadedStamp = Record(shown)->Changed;
    ASSERT_TRUE(sync_.Change(test_service::kRecords, other, {{"Text", "Zm\xECn\xECno jinde"}}));
    ASSERT_TRUE(sync_.Change(test_service::kRecords, shown, {{"Text", "Tak\xE9 jinde"}}));
    // Every download fails, so the update of the shown record comes first.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::WithStatus(503), test_service::kAlways);
    const std::string body = "&r0=" + std::to_string(shown) + "&c0=" + std::to_string(downloadedStamp);
    ASSERT_GE(g.apiQueueRequest(0, "get-updated-records", body.c_str(), TNGlobal::kQueueUpdatedRecords, 1), 0);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] {
        TNModelReadGuard lock;
        return std::string(Record(shown)->Text.View()) == "Tak\xE9 jinde" && g.OnlineThreadRunning == 0;
    }));
    g.Close = 1;
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    accounts_.DisarmApiFaults();
    ASSERT_EQ(std::string(Record(other)->Text.View()), "Jin\xFD") << "no download before the restart";
    Restart(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_EQ(std::string(Record(other)->Text.View()), "Zm\xECn\xECno jinde");
    EXPECT_EQ(std::string(Record(shown)->Text.View()), "Tak\xE9 jinde");
}

TEST_F(SyncTest, ChangesOfAnotherPartyArriveWithTheNextOrdinaryPass)
{
    accounts_.SetSyncInterval(1);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(sync_.SeedRecord(501, "P\xF9vodn\xED " + std::to_string(i)));
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    const size_t tagsBefore = host_->TakenTags().size();
    ASSERT_TRUE(sync_.Change(test_service::kRecords, ids[0], {{"Text", "Jin\xFD text"}}));
    ASSERT_TRUE(sync_.Change(test_service::kRecords, ids[1], {{"Importance", "99"}}));
    ASSERT_TRUE(sync_.Tombstone(test_service::kRecords, ids[2]));
    // The timer waits the service's interval of a second for the next pass;
    // nothing asked for one sooner.
    ASSERT_FALSE(host_->OnlineTimerArms().empty());
    EXPECT_EQ(host_->OnlineTimerArms().back(), 1000);
    ASSERT_TRUE(RunUntil([&] {
        TNModelReadGuard lock;
        return Record(ids[2]) != nullptr && Record(ids[2])->Deleted != 0;
    }));
    EXPECT_EQ(std::string(Record(ids[0])->Text.View()), "Jin\xFD text");
    EXPECT_EQ(Record(ids[1])->Importance, 99);
    // A pass that brought records alone still has the screen refreshed.
    ASSERT_TRUE(RunUntilIdle());
    const std::vector<std::pair<int16_t, uint32_t>> tags = host_->TakenTags();
    const std::pair<int16_t, uint32_t> refresh{__uiUpdateShownData, 0};
    EXPECT_NE(std::find(tags.begin() + static_cast<std::ptrdiff_t>(tagsBefore), tags.end(), refresh), tags.end());
}

// The latest due time the alert timer was armed for, while it watches.
// The hook runs on the pass's thread.
class AlertArmingProbe {
public:
    AlertArmingProbe()
    {
        armedFor_ = 0;
        MainWindowHooks.ArmAlertDueTimer = [] {
            armedFor_ = std::max(armedFor_.load(), g.NextAlertDueTime(plat::UnixSeconds()));
        };
    }
    ~AlertArmingProbe() { MainWindowHooks.ArmAlertDueTimer = nullptr; }
    AlertArmingProbe(const AlertArmingProbe&) = delete;
    AlertArmingProbe& operator=(const AlertArmingProbe&) = delete;

    int64_t ArmedFor() const { return armedFor_.load(); }

private:
    static inline std::atomic<int64_t> armedFor_{0};
};

void SeedAlert(test_service::SyncService& sync, uint32_t record, int64_t due)
{
    sync.Seed(test_service::kAlerts, {{"UserID", std::to_string(kAliceID)},
                                      {"OrganizerID", "501"},
                                      {"RecordID", std::to_string(record)},
                                      {"Type", "1"},
                                      {"AlertTimestamp", std::to_string(due)}});
}

// A pass fetches the alerts before the records. An alert that comes down
// with its record has the alert timer armed for it once the record is in,
// not only at the clock's next minute: the rest of the pass may wait on the
// network meanwhile.
TEST_F(SyncTest, AnAlertThatComesWithItsRecordIsArmedForOnceTheRecordIsIn)
{
    accounts_.SetSyncInterval(1);
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    AlertArmingProbe probe;
    const int64_t due = plat::UnixSeconds() + 30;
    const uint32_t record = sync_.SeedRecord(501, "Porada");
    SeedAlert(sync_, record, due);
    ASSERT_TRUE(RunUntil([&] {
        TNModelReadGuard lock;
        return Record(record) != nullptr;
    }));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(probe.ArmedFor(), due);
}

// An alert whose record is here already is armed for as soon as it comes
// down: the same pass's records request may then wait on a silent service.
TEST_F(SyncTest, AnAlertIsArmedForWhileThePassWaitsForTheRecords)
{
    accounts_.SetSyncInterval(1);
    const uint32_t record = sync_.SeedRecord(501, "Porada");
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    AlertArmingProbe probe;
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Hold());
    const int64_t due = plat::UnixSeconds() + 30;
    SeedAlert(sync_, record, due);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    EXPECT_EQ(probe.ArmedFor(), due) << "not armed while the records request waits";
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
}

// Found by the soak (seed 1, 80 changes): the service's copy of a new tag
// and of a new assignment whose answers were lost came down beside the
// pending items, and the confirmation left two local items with one id.
TEST_F(SyncTest, LostAnswersOfATagAndAnAssignmentLeaveOneItemEach)
{
    uint32_t record = sync_.SeedRecord(501, "Z\xE1znam");
    SignIn();
    uint32_t tag = 0;
    {
        TNModelWriteGuard lock;
        TNPIMTags& tags = PIM[0]->Tags;
        tag = tags.GetNextID();
        ASSERT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& made = *tags.Items[tags.Count - 1];
        made.ID = tag;
        made.OrganizerID = 501;
        made.Title.Set("Nov\xFD");
        made.PleaseSync = true;
        tags.NoteIDChanged(tags.Count - 1);
        tags.QueueForSave(tags.Count - 1);
    }
    {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(record, tag, 501);
    }
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose(), 2);
    g.FastSync("test");
    ASSERT_TRUE(RunPassingHolds(NothingLeftToUpload));
    ASSERT_TRUE(RunUntilIdle());
    TNModelReadGuard lock;
    auto countLive = [](const auto& items) {
        std::map<uint32_t, int> ids;
        for (int32_t i = 0; i < items.Count; ++i)
            if (items.Items[i] != nullptr && items.Items[i]->ID != 0)
                ++ids[items.Items[i]->ID];
        return ids;
    };
    for (const auto& [id, count] : countLive(PIM[0]->Tags))
        EXPECT_EQ(count, 1) << "tag " << id;
    for (const auto& [id, count] : countLive(PIM[0]->TagsAssign))
        EXPECT_EQ(count, 1) << "assignment " << id;
    EXPECT_EQ(sync_.LiveCount(test_service::kTags), 1);
    EXPECT_EQ(sync_.LiveCount(test_service::kTagsAssign), 1);
}

// Found by the soak (seed 1, 1,000 changes): an item already received that
// changes again between two pages moves behind the rest, and an offset into
// the items after the committed time then skipped one that never came.
TEST_F(SyncTest, AnItemChangedBetweenPagesSkipsNoOther)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(sync_.SeedRecord(501, "P\xF9vodn\xED " + std::to_string(i)));
    SignIn();
    sync_.SetArrayLimit(2);
    for (uint32_t id : ids)
        ASSERT_TRUE(sync_.Change(test_service::kRecords, id, {{"Text", "Nov\xFD " + std::to_string(id)}}));
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    // The first page goes through; the second waits at the service while
    // the item changes again.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Delay(0));
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    ASSERT_TRUE(sync_.Change(test_service::kRecords, ids[0], {{"Text", "Znovu"}}));
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    for (uint32_t id : ids) {
        TNModelReadGuard lock;
        test_service::StoredItem stored;
        ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
        EXPECT_EQ(std::string(Record(id)->Text.View()), stored.Field("Text")) << id;
    }
}

// A tag renamed, or an assignment removed, while its first upload waits for
// the answer: the answer confirms what went up, and the change goes up
// after it under the service's id.
struct EditedMeanwhileCase {
    const char* name;
    int32_t type;
};

class EditedWhileUploadedTest : public SyncWorld, public ::testing::WithParamInterface<EditedMeanwhileCase> {};

TEST_P(EditedWhileUploadedTest, TheChangeGoesUpAfterTheAnswer)
{
    const bool assignment = GetParam().type == TNPIM::kUploadTagsAssign;
    const uint32_t record = sync_.SeedRecord(501, "Z\xE1znam");
    const uint32_t seeded = sync_.Seed(test_service::kTags, {{"OrganizerID", "501"}, {"Title", "Seto"}});
    SignIn();
    uint32_t tag = seeded;
    if (assignment) {
        TNModelWriteGuard lock;
        PIM[0]->TagsAssign.AddAssign(record, seeded, 501);
    } else {
        tag = NewTag(501, "Zahrada");
    }
    PIM[0]->Save(false, false);
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    {
        TNModelWriteGuard lock;
        if (assignment) {
            PIM[0]->TagsAssign.DeleteAssign(record);
        } else {
            TNPIMTag* made = PIM[0]->Tags.GetTagByID(tag);
            made->Title.Set("Sad");
            made->PleaseSync = true;
            PIM[0]->Tags.QueueForSave(PIM[0]->Tags.GetItemPosByID(tag));
        }
    }
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    TNModelReadGuard lock;
    if (assignment) {
        EXPECT_EQ(sync_.LiveCount(test_service::kTagsAssign), 0) << "the removal reached the service";
        for (int32_t i = 0; i < PIM[0]->TagsAssign.Count; ++i) {
            const TNPIMTagsAssignItem* a = PIM[0]->TagsAssign.Items[i];
            EXPECT_TRUE(a == nullptr || a->ID == 0 || (a->Deleted != 0 && !a->PleaseSync)) << "assignment " << a->ID;
        }
    } else {
        std::vector<std::string> titles;
        for (const StoredItem& item : sync_.Items(test_service::kTags))
            if (item.Deleted == 0 && item.ID != seeded)
                titles.push_back(item.Field("Title"));
        EXPECT_EQ(titles, std::vector<std::string>{"Sad"}) << "one tag on the service, under the new title";
        std::vector<const TNPIMTag*> made;
        for (int32_t i = 0; i < PIM[0]->Tags.Count; ++i) {
            const TNPIMTag* t = PIM[0]->Tags.Items[i];
            if (t != nullptr && t->ID != 0 && t->ID != seeded)
                made.push_back(t);
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_LT(made[0]->ID, kFirstLocalID);
        EXPECT_FALSE(made[0]->PleaseSync);
        EXPECT_EQ(std::string(made[0]->Title.View()), "Sad");
    }
}

INSTANTIATE_TEST_SUITE_P(Items, EditedWhileUploadedTest,
                         ::testing::Values(EditedMeanwhileCase{"ATagRenamed", TNPIM::kUploadTags},
                                           EditedMeanwhileCase{"AnAssignmentRemoved", TNPIM::kUploadTagsAssign}),
                         [](const ::testing::TestParamInfo<EditedMeanwhileCase>& info) {
                             return std::string(info.param.name);
                         });

// An item held by the service, changed here and changed again while that
// upload waits for its answer: the answer confirms the first change, and
// the second goes up after it under the same id.
struct ChangedMeanwhileCase {
    const char* name;
    int32_t type;
    // The seeded fields; the seeded record is added as "RecordID" when
    // `ofRecord` says so.
    std::map<std::string, std::string> seed;
    bool ofRecord;
    // The form key changed, its two values, and the change as an editor
    // makes it, under the model lock.
    const char* key;
    const char* first;
    const char* second;
    void (*change)(TNPIM& pim, uint32_t id, const char* value);
};

void ChangeAlert(TNPIM& pim, uint32_t id, const char* value)
{
    const int32_t pos = pim.Alerts.GetItemPosByID(id);
    pim.Alerts.Items[pos]->MinutesBefore = std::atoi(value);
    pim.Alerts.Items[pos]->PleaseSync = true;
    pim.Alerts.QueueForSave(pos);
}

// An item of one of the common synchronised collections, changed by `set`.
template <class Items, class Set> void ChangeSynced(Items& items, uint32_t id, Set&& set)
{
    const int32_t pos = items.GetItemPosByID(id);
    set(*items.Items[pos]);
    items.Items[pos]->PleaseSync = true;
    items.QueueItem(pos);
}

std::ostream& operator<<(std::ostream& out, const ChangedMeanwhileCase& row)
{
    return out << row.name;
}

class ChangedWhileUploadedTest : public SyncWorld, public ::testing::WithParamInterface<ChangedMeanwhileCase> {};

TEST_P(ChangedWhileUploadedTest, TheSecondChangeGoesUpAfterTheAnswer)
{
    const ChangedMeanwhileCase& row = GetParam();
    const uint32_t record = sync_.SeedRecord(501, "Porada");
    std::map<std::string, std::string> fields = row.seed;
    if (row.ofRecord)
        fields["RecordID"] = std::to_string(record);
    const uint32_t id = sync_.Seed(row.type, fields);
    SignIn();
    {
        TNModelWriteGuard lock;
        row.change(*PIM[0], id, row.first);
    }
    PIM[0]->Save(false, false);
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    {
        TNModelWriteGuard lock;
        row.change(*PIM[0], id, row.second);
    }
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());

    EXPECT_TRUE(service_.Violations().empty());
    StoredItem stored;
    ASSERT_TRUE(sync_.Find(row.type, id, stored));
    EXPECT_EQ(stored.Field(row.key), row.second) << "the change made meanwhile reached the service";
    EXPECT_EQ(sync_.Items(row.type).size(), 1u) << "no second item on the service";
}

INSTANTIATE_TEST_SUITE_P(
    Items, ChangedWhileUploadedTest,
    ::testing::Values(
        ChangedMeanwhileCase{"AnAlert",
                             test_service::kAlerts,
                             {{"UserID", std::to_string(kAliceID)},
                              {"OrganizerID", "501"},
                              {"Type", "1"},
                              {"MinutesBefore", "10"},
                              {"AlertTimestamp", "1000"}},
                             true,
                             "MinutesBefore",
                             "15",
                             "30",
                             ChangeAlert},
        ChangedMeanwhileCase{"AGroup",
                             test_service::kGroups,
                             {{"UserID", std::to_string(kAliceID)}, {"Title", "Rodina"}},
                             false,
                             "Title",
                             "Sousede",
                             "Kolegove",
                             [](TNPIM& pim, uint32_t id, const char* value) {
                                 ChangeSynced(pim.Groups, id, [&](TNPIMGroup& group) { group.Title.Set(value); });
                             }},
        ChangedMeanwhileCase{"AContact",
                             test_service::kContacts,
                             {{"UserID", std::to_string(kAliceID)}, {"ContactUserID", "3003"}, {"FirstName", "Jana"}},
                             false,
                             "City",
                             "Brno",
                             "Olomouc",
                             [](TNPIM& pim, uint32_t id, const char* value) {
                                 ChangeSynced(pim.Contacts, id, [&](TNPIMContact& c) { c.City.Set(value); });
                             }},
        ChangedMeanwhileCase{"ANotification",
                             test_service::kNotifications,
                             {{"RecipientUserID", std::to_string(kAliceID)}, {"Text", "Ahoj"}},
                             false,
                             "Read",
                             "1",
                             "0",
                             [](TNPIM& pim, uint32_t id, const char* value) {
                                 ChangeSynced(pim.Notifications, id,
                                              [&](TNPIMNotification& n) { n.Read = std::atoi(value); });
                             }},
        ChangedMeanwhileCase{"ASharingEntry",
                             test_service::kSharing,
                             {{"OrganizerID", "501"}, {"Type", "1"}, {"ObjectID", "4001"}, {"Rights", "1"}},
                             true,
                             "Rights",
                             "2",
                             "3",
                             [](TNPIM& pim, uint32_t id, const char* value) {
                                 ChangeSynced(pim.Sharing, id,
                                              [&](TNPIMSharingItem& s) { s.Rights = std::atoi(value); });
                             }},
        ChangedMeanwhileCase{"AnEventType",
                             test_service::kEventTypes,
                             {{"CreatedByUserID", std::to_string(kAliceID)}, {"TitleLngString", "Porada"}},
                             false,
                             "TitleLngString",
                             "Schuzka",
                             "Skoleni",
                             [](TNPIM& pim, uint32_t id, const char* value) {
                                 ChangeSynced(pim.EventTypes, id,
                                              [&](TNPIMEventType& e) { e.TitleLngString.Set(value); });
                             }}),
    [](const ::testing::TestParamInfo<ChangedMeanwhileCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace online_test
