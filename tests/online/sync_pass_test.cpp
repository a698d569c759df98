// The rhythm of the online pass: the re-arming of the timer, one pass at a
// time, the back-off of refused uploads and changes that cross an upload.

#include "foundation/local_ids.h"
#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/online_pass.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/disk.h"
#include "platform/core/file.h"
#include "platform/core/thread.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/sync_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace online_test {
namespace {

using test_service::ApiFault;

class PassTest : public SyncWorld {
protected:
    int Count(const std::string& name) const { return static_cast<int>(accounts_.RequestsNamed(name).size()); }
    int UploadsOf(uint32_t id) const
    {
        int count = 0;
        for (const auto& request : accounts_.RequestsNamed("upsync"))
            count += test_service::FieldValue(request.Fields, "UpSyncID") == std::to_string(id) ? 1 : 0;
        return count;
    }
    int32_t LastArm() const
    {
        std::vector<int32_t> arms = host_->OnlineTimerArms();
        return arms.empty() ? -1 : arms.back();
    }
    // From now on the program's clock moves only when the test moves it.
    void UseFakeClock()
    {
        int64_t unix = plat::UnixMilliseconds();
        clock_.Advance(plat::MonotonicMilliseconds());
        clock_.SetUnixMilliseconds(unix);
        plat::SetClock(&clock_);
    }
    void TearDown() override
    {
        SyncWorld::TearDown();
        plat::SetClock(nullptr);
    }
    // Runs what is due now.
    void Settle()
    {
        ASSERT_TRUE(RunUntil([&] {
            return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0 && host_->OnlineTimerDueIn() > 0;
        }));
    }
    // Settles and moves the clock to the timer's next tick until `done`.
    bool TickUntil(const std::function<bool()>& done)
    {
        for (int guard = 0; guard < 60; ++guard) {
            Settle();
            if (done())
                return true;
            clock_.Advance(host_->OnlineTimerDueIn());
        }
        return false;
    }
    plat::testing::FakeClock clock_;
};

TEST_F(PassTest, RearmFollowsTheWishThePageTheIntervalAndTheBackOff)
{
    // A back-off deadline is counted down on the program's clock: standing
    // still, it leaves the timer exactly the time the row gives.
    UseFakeClock();
    g.FastPassDelayMs = 250;
    struct Case {
        const char* name;
        uint8_t wish;
        const char* page;
        int32_t syncInterval;
        int64_t backOffInMs;
        int32_t expected;
    };
    const Case cases[] = {
        {"a wish after the pass", 1, "Kalendar", 1200, -1, 250},
        {"the login page", 0, "Login", 1200, -1, 5250},
        {"the ordinary interval", 0, "Kalendar", 3, -1, 3000},
        {"an interval of 0", 0, "Kalendar", 0, -1, 250},
        {"an earlier back-off deadline", 0, "Kalendar", 1200, 1000, 1000},
        {"a later back-off deadline", 0, "Kalendar", 3, 8000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.UploadBackOff.Clear();
        g.NewSyncWanted = c.wish;
        WindowState.SetActivePage(c.page);
        g.SyncInterval = c.syncInterval;
        if (c.backOffInMs > 0) {
            g.UploadBackOff.Failed(1, 4200000001u, plat::MonotonicMilliseconds() + c.backOffInMs - 1000, 60000);
        }
        g.RearmOnlineTimer();
        Pump();
        EXPECT_EQ(LastArm(), c.expected);
    }
}

// A change waiting to go up brings the next pass at once, wish or no wish.
TEST_F(PassTest, APendingUploadWithoutAWishRearmsAtOnce)
{
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    g.FastPassDelayMs = 250;
    g.SyncInterval = 1200;
    WindowState.SetActivePage("Kalendar");
    g.NewSyncWanted = 0;
    g.RearmOnlineTimer();
    Pump();
    EXPECT_EQ(LastArm(), 1200000) << "nothing pending: the ordinary interval";

    ASSERT_NE(NewRecord(501, "\xC8"
                             "ek\xE1 na odesl\xE1n\xED"),
              0u);
    g.NewSyncWanted = 0;
    g.RearmOnlineTimer();
    Pump();
    EXPECT_EQ(LastArm(), 250);
}

// While the data file cannot be written, no new record goes up (it is not
// on disk yet): the passes keep the ordinary interval instead of following
// each other at once, and once space returns every record goes up once and
// is stored under its service id.
TEST_F(PassTest, AFullDiskStopsUploadsWithoutABusyLoopAndLosesNothing)
{
    accounts_.SetSyncInterval(60);
    SignIn();
    std::vector<uint32_t> temporary;
    for (int i = 0; i < 3; ++i)
        temporary.push_back(NewRecord(501, ("Pln\xFD disk " + std::to_string(i)).c_str()));
    struct Space {
        ~Space() { plat::FailAllWrites(false); }
    } space;
    plat::FailAllWrites(true);
    const int before = Count("get-users-organizers");
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] {
        return Count("get-users-organizers") > before && g.NewSyncWanted == 0 && g.OnlineThreadRunning == 0 &&
               plat::RunningThreadCount() == 0;
    }));
    const int passes = Count("get-users-organizers");
    // A second of loop and timer: at the ordinary interval no pass is due.
    EXPECT_FALSE(RunUntil([&] { return Count("get-users-organizers") > passes + 1; }, 1000));
    EXPECT_EQ(g.SyncCounters.Uploaded[TNPIM::kUploadRecords].load(), 0) << "nothing goes up unsaved";
    EXPECT_EQ(LastArm(), 60000);

    plat::FailAllWrites(false);
    g.FastSync("space again");
    ASSERT_TRUE(RunUntilIdle());
    for (uint32_t id : temporary)
        EXPECT_EQ(UploadsOf(id), 1) << id;
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(service_.Violations().empty());
    for (int i = 0; i < 3; ++i) {
        int live = 0;
        for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords))
            live += item.Deleted == 0 && item.Field("Text") == "Pln\xFD disk " + std::to_string(i) ? 1 : 0;
        EXPECT_EQ(live, 1) << i;
    }
    TNModelReadGuard lock;
    int stored = 0;
    for (int i = 0; i < PIM[0]->Records->Count; ++i) {
        const TNPIMRecord* record = PIM[0]->Records->Items[i];
        if (record != nullptr && std::string(record->Text.View()).rfind("Pln\xFD disk ", 0) == 0) {
            EXPECT_LT(record->ID, kFirstLocalID);
            ++stored;
        }
    }
    EXPECT_EQ(stored, 3);
}

// A save of the queued changes that fails keeps them queued and is tried
// again only after a pause, not at every turn of the save timer; once the
// disk takes them, they are written.
TEST_F(PassTest, AFailedSaveOfTheQueuedChangesWaitsBeforeTryingAgain)
{
    SignIn();
    ASSERT_TRUE(RunUntilIdle());
    UseFakeClock();
    // The same free space throughout, whatever else the machine writes:
    // space freed would end the pause.
    plat::SetFreeSpaceProvider([](const std::string&, uint64_t& bytes) {
        bytes = 1 << 20;
        return true;
    });
    struct Space {
        ~Space()
        {
            plat::FailAllWrites(false);
            plat::SetFreeSpaceProvider(nullptr);
        }
    } space;
    plat::FailAllWrites(true);
    ASSERT_NE(NewRecord(501, "Ulo\x9Eit pozd\xECji"), 0u);
    ASSERT_TRUE(PIM[0]->HasUnsavedChanges());
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(PIM[0]->HasUnsavedChanges()) << "the failed save dropped the queue";

    plat::FailAllWrites(false);
    const struct {
        int64_t advanceMs;
        bool saved;
    } turns[] = {{0, false}, {4999, false}, {1, true}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.advanceMs);
        clock_.Advance(turn.advanceMs);
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        EXPECT_EQ(!PIM[0]->HasUnsavedChanges(), turn.saved);
    }
}

// Notes, at each data sync, how many uploads the service has received.
class UploadsAtSync : public plat::WriteRecorder {
public:
    explicit UploadsAtSync(std::function<int()> uploads) : uploads_(std::move(uploads)) {}
    void OnWrite(const std::string&, uint64_t, std::string_view) override {}
    void OnTruncate(const std::string&, uint64_t) override {}
    void OnSync(const std::string& path) override
    {
        // The installation's file takes each new item's mark before the item
        // goes up: a sync of its own, not one of the data set's.
        if (path.ends_with("/instid.dat"))
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.push_back(uploads_());
    }
    std::vector<int> Seen() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return seen_;
    }

private:
    std::function<int()> uploads_;
    mutable std::mutex mutex_;
    std::vector<int> seen_;
};

// With no pause wanted between passes, one pass thread drains the uploads
// over one kept connection, logs one line per item instead of its form, and
// has each confirmation on disk, in at most two syncs, before the next
// item goes up.
TEST_F(PassTest, ADrainGoesUpOnOneConnectionWithOneLogLineAndEachConfirmationSaved)
{
    SignIn();
    constexpr int kItems = 12;
    std::vector<uint32_t> temporary;
    for (int i = 0; i < kItems; ++i)
        temporary.push_back(NewRecord(501, ("Fronta " + std::to_string(i)).c_str()));
    ASSERT_TRUE(PIM[0]->Save(false, false));
    const int connections = service_.ConnectionCount();
    const int formLines = LogLinesContaining("[TNDownload::Post][DATA]  ApiReq=upsync");
    UploadsAtSync syncs([this] { return Count("upsync"); });
    plat::SetWriteRecorder(&syncs);
    g.FastPassDelayMs = 0;
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] { return g.SyncCounters.Uploaded[TNPIM::kUploadRecords].load() >= kItems; }));
    const int drainConnections = service_.ConnectionCount() - connections;
    ASSERT_TRUE(RunUntilIdle());
    plat::SetWriteRecorder(nullptr);

    for (uint32_t id : temporary)
        EXPECT_EQ(UploadsOf(id), 1) << id;
    EXPECT_EQ(drainConnections, 1) << "one thread and its kept connection for the whole drain";
    EXPECT_EQ(LogLinesContaining("[TNGlobal::Sync2Upsync][CONFIRMED] type = 1; ID = "), kItems);
    EXPECT_EQ(LogLinesContaining("[TNDownload::Post][DATA]  ApiReq=upsync") - formLines, 1)
        << "only the drain's first pass logs its form";
    std::vector<int> seen = syncs.Seen();
    for (int sent = 1; sent <= kItems; ++sent) {
        int synced = static_cast<int>(std::count(seen.begin(), seen.end(), sent));
        EXPECT_GE(synced, 1) << "confirmation " << sent << " on disk before the next upload";
        EXPECT_LE(synced, 2) << "confirmation " << sent;
    }
}

// The pages of a download follow one another in one run of the online
// thread: none waits for the timer's fast-pass delay, which a large first
// download would pay hundreds of times. The clock moves only to the tick
// that starts the run, so a page left to the timer would not come.
TEST_F(PassTest, APagedDownloadFetchesEveryPageInOneRunWithoutTheTimer)
{
    SignIn();
    constexpr int kRecords = 23;
    constexpr int kPage = 5;
    std::vector<uint32_t> seeded;
    for (int i = 0; i < kRecords; ++i)
        seeded.push_back(sync_.SeedRecord(501, "Str\xE1nka " + std::to_string(i)));
    sync_.SetArrayLimit(kPage);
    g.FastPassDelayMs = 250;
    UseFakeClock();
    const int requests = Count("get-records");
    const uint32_t runs = TOnline::RunsEnded();
    g.FastSync("test");
    ASSERT_TRUE(TickUntil([&] { return TOnline::RunsEnded() != runs; }));

    for (uint32_t id : seeded) {
        TNModelReadGuard lock;
        EXPECT_NE(Record(id), nullptr) << id;
    }
    EXPECT_EQ(Count("get-records") - requests, (kRecords + kPage - 1) / kPage);
    EXPECT_EQ(TOnline::RunsEnded() - runs, 1u);
}

TEST_F(PassTest, TwoTicksStartOnePassAndTheServiceNeverSeesTwoAtOnce)
{
    SignIn();
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("get-users-organizers", ApiFault::Hold());
    g.FastSync("test");
    Pump();
    g.OnlineTimerFired();
    g.OnlineTimerFired();
    Pump();
    EXPECT_EQ(LastArm(), g.FastPassDelayMs.load()) << "the second tick re-arms";
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(accounts_.MostInFlight(), 1);
}

TEST_F(PassTest, AFastSyncWhileThePassWaitsGivesAnotherPass)
{
    SignIn();
    int before = Count("get-users-organizers");
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("get-records", ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    g.FastSync("the user");
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("get-users-organizers"), before + 2);
}

TEST_F(PassTest, AnEditWhileTheAnswerIsOnItsWayGoesUpNext)
{
    uint32_t id = sync_.SeedRecord(501, "Prvn\xED");
    SignIn();
    EditRecord(id, [](TNPIMRecord& r) { r.Text.Set("Druh\xFD"); });
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("upsync", ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    EditRecord(id, [](TNPIMRecord& r) {
        r.Text.Set("T\xF8"
                   "et\xED");
    });
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(UploadsOf(id), 2);
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    EXPECT_EQ(stored.Field("Text"), "T\xF8"
                                    "et\xED");
    EXPECT_FALSE(Record(id)->PleaseSync);
}

// An edit made over an older copy than the one another party left on the
// service never goes up over it: which text is newer cannot be told, so the
// record keeps the other party's text, and the edit becomes a record of its
// own, on both sides.
TEST_F(PassTest, ALocalEditMadeOverAnOlderCopyIsKeptBesideAChangeOfAnotherParty)
{
    uint32_t id = sync_.SeedRecord(501, "P\xF9vodn\xED");
    SignIn();
    // The upload is refused once, so a download runs while the edit waits.
    accounts_.ArmApiFault("upsync", ApiFault::Refuse());
    EditRecord(id, [](TNPIMRecord& r) { r.Text.Set("M\xF9j text"); });
    ASSERT_TRUE(sync_.Change(test_service::kRecords, id, {{"Text", "Ciz\xED text"}}));
    g.FastSync("test");
    auto keptOnService = [&] {
        uint32_t kept = 0;
        for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords))
            if (item.Deleted == 0 && item.Field("Text") == "M\xF9j text")
                kept = item.ID;
        return kept;
    };
    ASSERT_TRUE(RunUntil([&] { return keptOnService() != 0; }));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_NE(keptOnService(), id);
    EXPECT_EQ(UploadsOf(id), 1) << "only the refused upload went over the record";
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    EXPECT_EQ(stored.Field("Text"), "Ciz\xED text");
    EXPECT_EQ(std::string(Record(id)->Text.View()), "Ciz\xED text");
    EXPECT_FALSE(Record(id)->PleaseSync);
    const TNPIMRecord* kept = Record(keptOnService());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept->Text.View()), "M\xF9j text");
    EXPECT_FALSE(kept->PleaseSync);
}

// An edit's upload is stored but its answer is lost, and the user edits
// again before the copy comes down. That copy is this program's own, not
// another party's: the later edit goes up over it, and nothing is kept twice.
TEST_F(PassTest, TheCopyOfAnUnansweredUploadLetsTheLaterEditGoUp)
{
    uint32_t id = sync_.SeedRecord(501, "P\xF9vodn\xED");
    SignIn();
    EditRecord(id, [](TNPIMRecord& r) { r.Text.Set("Prvn\xED"); });
    accounts_.ArmApiFault("upsync", ApiFault::CommitThenClose());
    // The copy comes down only after the second edit. Every time: libcurl
    // sends a request once more when a kept-alive connection closes without
    // an answer.
    accounts_.ArmApiFault("get-records", ApiFault::CloseBeforeAnswer(), test_service::kAlways);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([] {
        return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0;
    }));
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    ASSERT_EQ(stored.Field("Text"), "Prvn\xED") << "the service stored it; its answer was lost";
    EditRecord(id, [](TNPIMRecord& r) { r.Text.Set("Druh\xE1"); });
    accounts_.DisarmApiFaults();
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return UploadsOf(id) == 2; }));
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, stored));
    EXPECT_EQ(stored.Field("Text"), "Druh\xE1");
    EXPECT_EQ(std::string(Record(id)->Text.View()), "Druh\xE1");
    EXPECT_FALSE(Record(id)->PleaseSync);
    int withEitherText = 0;
    for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords))
        withEitherText += item.Deleted == 0 && (item.Field("Text") == "Prvn\xED" || item.Field("Text") == "Druh\xE1");
    EXPECT_EQ(withEitherText, 1) << "an edit kept twice";
}

TEST_F(PassTest, ANewItemAnsweredWithoutANewIdMakesNoCopy)
{
    SignIn();
    // The service stores the record but answers without its id.
    accounts_.RouteApi("upsync", [&](const test_service::FormFields& fields, const test_service::Account*) {
        sync_.Seed(test_service::kRecords,
                   {{"OrganizerID", "501"}, {"Text", test_service::FieldValue(fields, "Text")}});
        return std::string("<handshake>1</handshake><uploaded-sync-new-changed>5</uploaded-sync-new-changed>");
    });
    UseFakeClock();
    uint32_t fresh = NewRecord(501, "Bez id");
    g.FastSync("test");
    ASSERT_TRUE(TickUntil([&] { return UploadsOf(fresh) == 1; }));
    EXPECT_EQ(Record(fresh)->ID, fresh) << "still pending under its temporary id";
    EXPECT_EQ(g.UploadBackOff.Failures(1, fresh), 1);
    const int64_t failedAt = plat::MonotonicMilliseconds();
    ASSERT_TRUE(TickUntil([&] { return UploadsOf(fresh) == 2; }));
    EXPECT_GE(plat::MonotonicMilliseconds() - failedAt, 1000) << "no retry before the back-off ends";
}

// The series' requests go out after the confirmation, with no lock held:
// a stalled one must not keep the user from changing data.
TEST_F(PassTest, AStalledSeriesRequestLeavesTheModelFree)
{
    SignIn();
    const uint32_t master = NewWeeklySeries(501, "Porada");
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("SaveRecordRecurrence", ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    uint32_t id = 0;
    {
        TNModelWriteGuard tryLock(std::try_to_lock);
        EXPECT_TRUE(tryLock.Held());
        ASSERT_NE(Record(master), nullptr);
        id = Record(master)->ID;
    }
    accounts_.ReleaseHeld();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("SaveRecordRecurrence"), 1);
    TNModelReadGuard lock;
    ASSERT_NE(Record(id), nullptr);
    EXPECT_FALSE(Record(id)->PleaseSyncRecurrence);
}

// The exit cuts off the sign-in while a download waits on the service: the
// pass ends there, without the steps after its synchronisation (the alerts'
// check among them, which would retry for seconds while the exit waits).
TEST_F(PassTest, TheExitEndsAPassAtItsHeldRequest)
{
    SignIn();
    // Only a cut-off ends the hold before the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("get-records", ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));
    const int alertChecks = LogLinesContaining("Calling onlineDisplayAlerts");
    const size_t requests = accounts_.Requests().size();

    g.CutOffSignInForExit();
    ASSERT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0; }, kPatientTimeoutMs / 2));
    EXPECT_EQ(LogLinesContaining("[g.PostToApi][DROPPED]"), 1);
    EXPECT_EQ(LogLinesContaining("Calling onlineDisplayAlerts"), alertChecks) << "the pass went on after the cut-off";
    EXPECT_EQ(accounts_.Requests().size(), requests);
    accounts_.ReleaseHeld();
}

// The exit ends the sign-in (as a log-out does) while a series request
// waits on the service: the request is cut off, so the exit waits for no
// service, and the master goes up again, its series with it.
TEST_F(PassTest, TheExitCutsOffAStalledSeriesRequest)
{
    SignIn();
    const uint32_t master = NewWeeklySeries(501, "Porada");
    // Only a cut-off ends the hold before the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("DeleteRecurringRecordsByRecurrenceMasterID", ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));

    g.CutOffSignInForExit();
    // Half the time-out rules out a wait for it.
    EXPECT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0; }, kPatientTimeoutMs / 2));
    const TNPIMRecord* record = Record(master);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->PleaseSync) << "the master does not go up again";
    EXPECT_TRUE(record->PleaseSyncRecurrence);
    accounts_.ReleaseHeld();
}

TEST_F(PassTest, ASeriesGoesUpOnceAndAgainOnlyAfterAFailure)
{
    SignIn();
    const uint32_t master = NewWeeklySeries(501, "Porada");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    uint32_t id = 0;
    {
        TNModelReadGuard lock;
        id = Record(master)->ID;
        EXPECT_FALSE(Record(master)->PleaseSyncRecurrence);
    }
    ASSERT_EQ(Count("DeleteRecurringRecordsByRecurrenceMasterID"), 1);
    auto series = accounts_.RequestsNamed("SaveRecordRecurrence");
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(test_service::FieldValue(series[0].Fields, "mid"), std::to_string(id));
    EXPECT_EQ(test_service::FieldValue(series[0].Fields, "d"), "2026-12-21;2026-12-28;2027-01-04;");
    int occurrences = 0;
    for (const auto& item : sync_.Items(test_service::kRecords))
        occurrences += item.Deleted == 0 && item.Number("RecurrenceMasterID") == id ? 1 : 0;
    EXPECT_EQ(occurrences, 3);

    // An importance change of the master sends no series.
    EditRecord(id, [](TNPIMRecord& r) { r.Importance = 10; });
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(UploadsOf(id), 1);
    EXPECT_EQ(Count("SaveRecordRecurrence"), 1);

    // A refused series goes again in a later pass.
    accounts_.ArmApiFault("SaveRecordRecurrence", ApiFault::WithStatus(500, "chyba"));
    EditRecord(id, [](TNPIMRecord& r) { r.PleaseSyncRecurrence = true; });
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return Count("SaveRecordRecurrence") == 2 && g.OnlineThreadRunning == 0; }));
    EXPECT_TRUE(g.UploadBackOff.BackingOff(1, id, plat::MonotonicMilliseconds())) << "the series waits its turn";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("SaveRecordRecurrence"), 3);
    EXPECT_EQ(Count("DeleteRecurringRecordsByRecurrenceMasterID"), 3);
    TNModelReadGuard lock;
    EXPECT_FALSE(Record(id)->PleaseSyncRecurrence);
    EXPECT_FALSE(Record(id)->PleaseSync);
}

// Back-off on the program's clock: attempts of one refused item follow
// about 1, 2, 4 and 8 s apart while the rest goes on.
class BackOffTest : public PassTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackOffTest, AttemptsDoubleWhileTheOthersGoThrough)
{
    accounts_.SetSyncInterval(60);
    sync_.AddOrganizer(610, 1002, 1, 1, "Cizi");
    sync_.Relate(kAliceID, 610, 50, 1);
    uint32_t refused = sync_.SeedRecord(610, "Jen ke \xE8ten\xED");
    uint32_t other = sync_.SeedRecord(501, "Jin\xFD");
    SignIn();
    UseFakeClock();
    switch (GetParam()) {
    case 0:
        // Not writable for alice: refused with handshake 0 every time.
        break;
    case 1:
        accounts_.ArmApiFault("upsync", ApiFault::WithStatus(500, "chyba"), test_service::kAlways);
        break;
    default:
        accounts_.ArmApiFault("upsync", ApiFault::CloseBeforeAnswer(), test_service::kAlways);
        break;
    }
    EditRecord(refused, [](TNPIMRecord& r) { r.Importance = 10; });
    if (GetParam() == 0)
        EditRecord(other, [](TNPIMRecord& r) { r.Importance = 10; });
    int downloadsBefore = Count("get-records");
    g.FastSync("test");
    std::vector<int64_t> attempts;
    for (int guard = 0; guard < 60 && attempts.size() < 5; ++guard) {
        Settle();
        while (UploadsOf(refused) > static_cast<int>(attempts.size()))
            attempts.push_back(plat::MonotonicMilliseconds());
        clock_.Advance(host_->OnlineTimerDueIn());
    }
    ASSERT_EQ(attempts.size(), 5u);
    const int64_t expected[] = {1000, 2000, 4000, 8000};
    for (int i = 0; i < 4; ++i) {
        int64_t gap = attempts[i + 1] - attempts[i];
        EXPECT_GE(gap, expected[i]) << i;
        EXPECT_LE(gap, expected[i] + 300) << i;
    }
    EXPECT_GT(Count("get-records"), downloadsBefore) << "downloads go on";
    if (GetParam() == 0) {
        EXPECT_EQ(UploadsOf(other), 1);
        EXPECT_FALSE(Record(other)->PleaseSync);
    }
    accounts_.DisarmApiFaults();
}

INSTANTIATE_TEST_SUITE_P(Failures, BackOffTest, ::testing::Values(0, 1, 2));

} // namespace
} // namespace online_test
