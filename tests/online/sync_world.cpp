/*
 * Test fixture that drives the program's sync against the in-process item store. SetUp registers
 * two organizers with the service, builds the headless host and sets the pass timing. TearDown
 * closes the program and waits for its threads before the host is destroyed. Tests move the
 * program forward only through RunUntil, which alternates the task loop and the host's online
 * timer, and RunUntilIdle, which stops once no pass runs or is wanted and nothing waits for
 * upload. EditRecord and NewRecord change the model under the write lock and mark records for
 * sync, and Restart rebuilds the globals from the data file to imitate a crash or a clean restart.
 */
#include "tests/online/sync_world.h"

#include "foundation/dirs.h"
#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"

#include <chrono>
#include <thread>

namespace online_test {

void SyncWorld::SetUp()
{
    OnlineWorld::SetUp();
    sync_.AddOrganizer(501, kAliceID, 1, 1, "Alice");
    sync_.AddOrganizer(502, kAliceID, 10, 1, "Prace");
    host_ = std::make_unique<TNHeadlessHost>();
    // Passes that follow at once do so after 2 ms here.
    g.FastPassDelayMs = 2;
    // The daily full resynchronisation only where a test asks for it.
    g.FullResyncInterval = kNoFullResync;
}

void SyncWorld::TearDown()
{
    // Restores the ordinary daily interval of 86400 s, so the disabled value set in SetUp does not
    // outlive this test. Close is then raised and the threads get up to 60 s to end before the
    // host they use is destroyed.
    g.FullResyncInterval = 86400;
    g.Close = 1;
    EXPECT_TRUE(plat::WaitForRunningThreads(60000));
    host_.reset();
    OnlineWorld::TearDown();
}

void SyncWorld::SignIn()
{
    ASSERT_TRUE(host_->SignIn(kAliceLogin, kAlicePassword));
    ASSERT_TRUE(RunUntil([] { return g.UserLoginStatus == 1; }));
    ASSERT_TRUE(RunUntilIdle());
}

void SyncWorld::Restart(bool save, const std::function<void()>& beforeSignIn)
{
    // Closes as TearDown does, then pumps once before the optional save writes the data set to its
    // file.
    g.Close = 1;
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    Pump();
    if (save)
        PIM[0]->Save(false, false);
    // The fast-pass delay is carried across RebuildGlobals by hand. The full resync is disabled
    // again. InstID is reloaded from disk, so the program comes back as the same installation.
    const int32_t fastPassDelay = g.FastPassDelayMs;
    host_.reset();
    RebuildGlobals();
    g.InstID = Dirs.LoadInstID();
    g.FastPassDelayMs = fastPassDelay;
    g.FullResyncInterval = kNoFullResync;
    // Runs before the new host exists, so no pass can observe the state before the hook changes
    // it.
    if (beforeSignIn)
        beforeSignIn();
    host_ = std::make_unique<TNHeadlessHost>();
    // Unlike SignIn, this does not wait for idle, so the caller can watch the first passes after
    // the restart.
    ASSERT_TRUE(host_->SignIn(kAliceLogin, kAlicePassword));
    ASSERT_TRUE(RunUntil([] { return g.UserLoginStatus == 1; }));
}

bool SyncWorld::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    // done is checked before each round, so a condition that already holds returns at once. Each
    // round runs the pending loop tasks and fires the online timer if it is due. The loop sleeps 1
    // ms only when neither did any work. It returns false once the deadline passes with done still
    // false.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        bool worked = loop_->RunPendingTasks() > 0;
        worked = host_->FireDueOnlineTimer() || worked;
        if (!worked)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool SyncWorld::RunUntilIdle(int timeoutMs)
{
    return RunUntil(
        [&] {
            // Any running online thread, any other running thread or a requested pass means not
            // idle, so these cheap checks come first.
            if (g.OnlineThreadRunning != 0 || plat::RunningThreadCount() != 0 || g.NewSyncWanted != 0)
                return false;
            Pump();
            // Items backing off are still to go.
            int32_t type = 0;
            TNString scratch;
            // The model is asked about pending uploads only while signed in.
            if (g.UserLoginStatus == 1 && PIM[0]->GetDataToSync(&type, &scratch) != 0)
                return false;
            // The timer must be more than 50 ms from firing, which rules out a fast pass (2 ms
            // here). Thread state is checked again because Pump ran after the first checks.
            int64_t dueIn = host_->OnlineTimerDueIn();
            return dueIn > 50 && g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0;
        },
        timeoutMs);
}

TNPIMRecord* SyncWorld::Record(uint32_t id) const
{
    // The read lock ends when this returns, so the caller uses the pointer without holding it.
    TNModelReadGuard lock;
    return PIM[0]->Records->GetRecordByID(id);
}

void SyncWorld::EditRecord(uint32_t id, const std::function<void(TNPIMRecord&)>& change)
{
    TNModelWriteGuard lock;
    TNPIMRecords& records = *PIM[0]->Records;
    int32_t pos = records.GetRecordPosByID(id);
    // On an unknown id, ASSERT_GE returns from this void function before change can run on a bad
    // position.
    ASSERT_GE(pos, 0);
    change(*records.Items[pos]);
    // Marking the record after the change makes it due for upload. SaveOrDeleteRecordByPos then
    // stores it.
    records.Items[pos]->PleaseSync = true;
    records.SaveOrDeleteRecordByPos(pos, false);
}

uint32_t SyncWorld::NewRecord(uint32_t organizerId, const char* text)
{
    TNModelWriteGuard lock;
    TNPIMRecords& records = *PIM[0]->Records;
    // The id is taken before the array grows by one. If Resize fails, 0 is returned and nothing is
    // added. The new record is the last item.
    uint32_t id = records.GetNextID();
    if (!records.Resize(records.Count + 1))
        return 0;
    int32_t pos = records.Count - 1;
    TNPIMRecord& record = *records.Items[pos];
    record.ID = id;
    record.OrganizerID = organizerId;
    record.Type = 2;
    record.Text.Set(text);
    // Created and Changed both get the current Unix seconds.
    record.Created = record.Changed = static_cast<uint32_t>(plat::UnixSeconds());
    record.PleaseSync = true;
    // The collection is told of the new id before the record is saved.
    records.NoteIDChanged(pos);
    records.SaveOrDeleteRecordByPos(pos, false);
    return id;
}

std::vector<int> SyncWorld::SectionCounts(const std::string& request, const std::string& section,
                                          const std::string& organizerId) const
{
    // Gives one count per logged request of that name, in log order. An answer missing either tag
    // counts 0. Without organizerId every <ID> between the tags counts. With it, only
    // <OrganizerID>X</OrganizerID> counts. For example, <Records><ID>1</ID><ID>2</ID></Records>
    // gives 2.
    std::vector<int> counts;
    for (const test_service::ApiRequest& logged : accounts_.RequestsNamed(request)) {
        const std::string& answer = logged.Answer;
        size_t start = answer.find("<" + section + ">");
        size_t end = answer.find("</" + section + ">");
        int count = 0;
        if (start != std::string::npos && end != std::string::npos) {
            std::string body = answer.substr(start, end - start);
            std::string needle = organizerId.empty() ? "<ID>" : "<OrganizerID>" + organizerId + "</OrganizerID>";
            for (size_t at = body.find(needle); at != std::string::npos; at = body.find(needle, at + 1))
                ++count;
        }
        counts.push_back(count);
    }
    return counts;
}

uint32_t SyncWorld::NewWeeklySeries(uint32_t organizerId, const char* text)
{
    // Made first as a plain new record, then edited into a series. The JSON settings are parsed
    // into the record's fields, and PleaseSyncRecurrence marks the series for upload beside the
    // record itself.
    const uint32_t master = NewRecord(organizerId, text);
    EditRecord(master, [](TNPIMRecord& r) {
        r.Type = 3;
        r.HasBegin = true;
        r.Begin.SetDateTime(14, 12, 0, 0, 10, 2026);
        r.RecurrenceFrequency = 3;
        r.RecurrenceSettings.Set("{\"Range\":1,\"Count\":3,\"RepeatWeekly\":1,\"RepeatWeeklyDay1\":1}");
        r.ParseRecurrenceSettingsFromJSON();
        r.PleaseSyncRecurrence = true;
    });
    return master;
}

} // namespace online_test
