/*
 * Tests the online global `g` against the fixture's account service. They cover the request head
 * it builds, the installation-id check and its failures, and the newest-version check. They also
 * cover the headings of the changes-at-risk texts, sticky wishes for a pass, the bounded UI tag
 * queue, and how the model lock held by the main thread orders a worker's answer. Queued UI tags
 * are read back through DrainTags, and hooks record what would reach the window or the updater.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/pim_array.h"
#include "foundation/users.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/clock.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/online_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace online_test {
namespace {

using GlobalTest = OnlineWorld;

// Takes every queued tag with its parameter, in the order Take gives them, so the queue is left
// empty and a later count starts from zero.
std::vector<std::pair<int16_t, uint32_t>> DrainTags()
{
    std::vector<std::pair<int16_t, uint32_t>> tags;
    int16_t tag = 0;
    uint32_t param = 0;
    while (g.uiTags.Take(&tag, &param))
        tags.emplace_back(tag, param);
    return tags;
}

TEST_F(GlobalTest, RequestHeadTable)
{
    g.InstID = 7;
    TNFormBuilder head;
    // check-inst-id is built without an active user; the request name is form-encoded, so each '-'
    // becomes %2D.
    ASSERT_TRUE(g.Sync2SetRequest("check-inst-id", nullptr, 0, &head));
    EXPECT_EQ(std::string(head.Text().View()), "ApiReq=check%2Dinst%2Did&InstID=7&NetBIOSName=BUILDHOST");

    // Without an active user the head is refused and nothing else moves.
    g.Online = 1;
    g.LastSyncTime = 55;
    TNFormBuilder refused;
    EXPECT_FALSE(g.Sync2SetRequest("get-records", nullptr, 1, &refused));
    EXPECT_TRUE(refused.Text().IsEmpty());
    EXPECT_EQ(LogLinesContaining("[Sync2SetRequest][ERROR] !g.ActiveUserExists"), 1);
    EXPECT_EQ(g.Online, 1);
    EXPECT_EQ(g.LastSyncTime, 55);
    EXPECT_EQ(g.uiTags.Count(), 0);
    EXPECT_TRUE(accounts_.Requests().empty());

    // With a user the head gains UserID, Username, Pass and IsVirtual, each value form-encoded in
    // place; NetBIOSName still comes last.
    MakeActiveUser(kAliceID, kAliceLogin, kAlicePassword);
    TNFormBuilder withUser;
    ASSERT_TRUE(g.Sync2SetRequest("get-records", nullptr, 1, &withUser));
    EXPECT_EQ(std::string(withUser.Text().View()),
              "ApiReq=get%2Drecords&InstID=7&UserID=1001&Username=alice%40example%2Etest&Pass=p%26ss+%2B1%25%3D%9E"
              "&IsVirtual=0&NetBIOSName=BUILDHOST");
}

// The first call takes id 77 from the service, marks it confirmed and stores it on disk; the
// service also records the host name under that id.
TEST_F(GlobalTest, CheckInstIdIssuesAnIdOnceAndStoresIt)
{
    ASSERT_TRUE(g.Sync2CheckInstID());
    EXPECT_EQ(g.InstID, 77u);
    EXPECT_EQ(g.InstIdConfirmed, 1);
    EXPECT_EQ(Dirs.LoadInstID(), 77u);
    EXPECT_EQ(accounts_.NetBIOSNameOf(77), "BUILDHOST");
    // Once the id is confirmed, further calls still succeed but send nothing: only one
    // check-inst-id request reaches the service in all four calls.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(g.Sync2CheckInstID());
    EXPECT_EQ(accounts_.RequestsNamed("check-inst-id").size(), 1u);
    EXPECT_EQ(DrainTags(), (std::vector<std::pair<int16_t, uint32_t>>{{__uiOnlineAndLoginNotTested, 0}}));
}

TEST_F(GlobalTest, CheckInstIdKeepsTheIdWhenTheAnswerHasNone)
{
    // An id of 0 and a missing id are both treated as no id: the call succeeds and counts as
    // online, but the old id 5 stays and stays unconfirmed.
    for (const char* answer : {"<handshake>1</handshake><inst-id>0</inst-id>", "<handshake>1</handshake>"}) {
        service_.Route(test_service::AccountService::kApiPath,
                       [answer](const test_service::Request&) { return test_service::Response::Text(answer); });
        g.InstID = 5;
        g.InstIdConfirmed = 0;
        EXPECT_TRUE(g.Sync2CheckInstID()) << answer;
        EXPECT_EQ(g.InstID, 5u) << answer;
        EXPECT_EQ(g.InstIdConfirmed, 0) << answer;
        EXPECT_EQ(g.Online, 1) << answer;
    }
}

TEST_F(GlobalTest, CheckInstIdCountsAnErrorPageAsOffline)
{
    // A 500 status with an id in its body: the body is ignored, the id stays 0, g goes offline and
    // exactly one offline tag is queued.
    service_.ArmFault(test_service::AccountService::kApiPath,
                      test_service::Fault::WithStatus(500, "<inst-id>99</inst-id>"));
    EXPECT_FALSE(g.Sync2CheckInstID());
    EXPECT_EQ(g.Online, 0);
    EXPECT_EQ(g.InstID, 0u);
    EXPECT_EQ(DrainTags(), (std::vector<std::pair<int16_t, uint32_t>>{{__uiOfflineOrDownloadError, 0}}));
}

// Versions handed to the BeginAutoUpdate hook, cleared before each case so each case sees only its
// own calls.
std::vector<int32_t> beginAutoUpdateCalls;
void RecordBeginAutoUpdate(int32_t version)
{
    beginAutoUpdateCalls.push_back(version);
}

TEST_F(GlobalTest, NewestVersionTable)
{
    struct Case {
        const char* name;
        int32_t newest;
        int32_t announced;
        uint8_t isUpdate;
        std::vector<int32_t> calls;
        uint8_t pending;
        int32_t tags;
    };
    // The program's own version is the one named "equal" (167). Only a newer version that was not
    // announced yet acts. In a normal run it calls BeginAutoUpdate with that version. In an update
    // run it sets UpdatePending and queues one __uiRunAppUpdate tag instead.
    const Case cases[] = {
        {"equal to the program's", 167, 0, 0, {}, 0, 0}, {"older", 150, 0, 0, {}, 0, 0},
        {"already announced", 170, 170, 0, {}, 0, 0},    {"newer", 170, 0, 0, {170}, 0, 0},
        {"newer in an update run", 170, 0, 1, {}, 1, 1},
    };
    OnlineHooks.BeginAutoUpdate = &RecordBeginAutoUpdate;
    for (const Case& c : cases) {
        beginAutoUpdateCalls.clear();
        g.LastAnnouncedVersion = c.announced;
        // Reset per case, or a pending flag from the update-run case would leak into the next one.
        g.UpdatePending = 0;
        App.IsUpdate = c.isUpdate;
        TNString answer(("<newest-version>" + std::to_string(c.newest) + "</newest-version>").c_str());
        g.Sync2TestNewestVersion(&answer);
        EXPECT_EQ(beginAutoUpdateCalls, c.calls) << c.name;
        EXPECT_EQ(g.UpdatePending, c.pending) << c.name;
        auto tags = DrainTags();
        EXPECT_EQ(static_cast<int32_t>(tags.size()), c.tags) << c.name;
        if (c.tags == 1) {
            EXPECT_EQ(tags[0].first, __uiRunAppUpdate) << c.name;
        }
    }
    // Restored so later tests do not run as an update.
    App.IsUpdate = 0;
}

// The changes at risk in the full disk's message and in the questions before
// a log-out or the exit: each heading says what the lines under it say.
TEST_F(GlobalTest, EachHeadingOfTheChangesAtRiskSaysWhatItsLinesSay)
{
    const std::string neither = "Změny, které nejsou uloženy v tomto počítači ani na serveru Dalmora: ";
    const std::string onService = "Změny, které jsou na serveru Dalmora, ale nejsou uloženy v tomto počítači: ";
    // The last field says whether the service has the change: unsent is pending upload and on
    // neither side, sent has no upload code and is on the service.
    const TNChangeAtRisk unsent{raftRecord, TNPIM::kUploadRecords, 7, "Nova poznamka", false};
    const TNChangeAtRisk sent{raftRecord, 0, 8,
                              "Stara poznamka (na serveru Dalmora je, ale v tomto počítači zůstala starší verze, "
                              "která by ji při příštím spuštění přepsala)",
                              true};
    struct Row {
        const char* name;
        std::vector<TNChangeAtRisk> atRisk;
        // The heading and line expected, in order.
        std::vector<std::string> inOrder;
        std::vector<std::string> absent;
    };
    // In "one of each" the sent change is listed first, yet the "neither" heading must come before
    // the "on the service" one.
    const Row rows[] = {
        {"neither here nor on the service", {unsent}, {neither + "1", unsent.Text}, {onService}},
        {"on the service only", {sent}, {onService + "1", sent.Text}, {neither}},
        {"one of each", {sent, unsent}, {neither + "1", unsent.Text, onService + "1", sent.Text}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same headings are required in the full disk's message and in both forms of the
        // lose-changes question.
        for (const std::string& text : {g.SaveFailureMessage(row.atRisk), g.LoseChangesQuestion(row.atRisk, true),
                                        g.LoseChangesQuestion(row.atRisk, false)}) {
            size_t from = 0;
            for (const std::string& part : row.inOrder) {
                // Each part is searched only after the end of the previous match, so the expected
                // order is enforced, not just presence.
                const size_t at = text.find(part, from);
                ASSERT_NE(at, std::string::npos) << part << "\n---\n" << text;
                from = at + part.size();
            }
            for (const std::string& part : row.absent)
                EXPECT_EQ(text.find(part), std::string::npos) << text;
        }
    }
}

TEST_F(GlobalTest, WishesForAPassAreStickyAndFastSyncAsksAtOnce)
{
    g.NewSyncWanted = 0;
    // The second call's false does not clear the wish left by the first; LastSyncTime is set by
    // the finish.
    g.Sync2Finish(true, true, "first", __uiOnlineAndLogged);
    g.Sync2Finish(true, false, "second", __uiOnlineAndLogged);
    EXPECT_EQ(g.NewSyncWanted, 1);
    EXPECT_GT(g.LastSyncTime, 0);

    // FastSync zeroes LastSyncTime so the next pass is due at once, and keeps the wish.
    EXPECT_TRUE(g.FastSync("test"));
    EXPECT_EQ(g.LastSyncTime, 0);
    EXPECT_EQ(g.NewSyncWanted, 1);
}

TEST_F(GlobalTest, TheConsumerIsWokenAndAFullQueueLogsTheDrop)
{
    std::atomic<int> wakes{0};
    // Static so the captureless lambda, stored as a plain hook, can reach the counter.
    static std::atomic<int>* wakeCount = nullptr;
    wakeCount = &wakes;
    MainWindowHooks.WakeUiTagConsumer = [] { ++*wakeCount; };
    // 1025 tags into a queue of 1024: the last one is dropped and logged once.
    for (uint32_t i = 0; i <= 1024; ++i)
        g.SetUpdateUiTag(__uiUpdateHpNotesAndTasks, i);
    EXPECT_EQ(g.uiTags.Count(), 1024);
    EXPECT_EQ(LogLinesContaining("[TNGlobal::SetUpdateUiTag][ERROR] uiTagsCount >= __uiTagsMaxCount; uiTagsCount = "
                                 "1024"),
              1);
    g.SetUpdateUiTag(__uiUpdateHpNotesAndTasks, 5);
    EXPECT_EQ(LogLinesContaining("[g.SetUpdateUiTag][FOUND] tag = 8"), 1);
    Pump();
    // 1024 queued + 1 dropped + 1 more = 1026: every call wakes the consumer, whether or not its
    // tag was queued.
    EXPECT_EQ(wakes, 1026);
}

TEST_F(GlobalTest, TheMainThreadTakesTheModelLockWhileAnAnswerIsOnTheWay)
{
    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    // The service holds the answer, so the worker stays inside its request until ReleaseHeld.
    accounts_.ArmApiFault("check-inst-id", test_service::ApiFault::Hold());
    std::thread worker([] { g.Sync2CheckInstID(); });
    ASSERT_TRUE(PumpUntil([&] { return accounts_.Held() == 1; }));
    {
        // The answer cannot come while the service holds it: the lock is
        // taken without waiting for it.
        TNUiJobLock lock = g.WaitUntilSyncJobIsDone("test", 1);
        EXPECT_EQ(accounts_.Held(), 1);
        EXPECT_EQ(g.UiUpdateIsRunning, 1);
    }
    EXPECT_EQ(g.UiUpdateIsRunning, 0);
    // Released only after the lock scope ends; the worker then applies the id.
    accounts_.ReleaseHeld();
    worker.join();
    EXPECT_EQ(g.InstID, 77u);
}

TEST_F(GlobalTest, AnAnswerIsAppliedOnlyAfterTheMainThreadLetsGo)
{
    // The worker polls for the model lock on the program's clock: its first
    // sleep shows the answer is in and the lock was found taken.
    plat::testing::ScopedFakeClock clock(plat::UnixSeconds());
    std::atomic<bool> done{false};
    std::thread worker;
    {
        TNUiJobLock lock = g.WaitUntilSyncJobIsDone("test", 1);
        worker = std::thread([&] {
            g.Sync2CheckInstID();
            done = true;
        });
        // A recorded sleep means the answer arrived and the worker found the lock taken; it must
        // not have applied the id yet.
        EXPECT_TRUE(PumpUntil([&] { return !clock->Sleeps().empty(); }));
        EXPECT_EQ(accounts_.RequestsNamed("check-inst-id").size(), 1u);
        EXPECT_FALSE(done);
        EXPECT_EQ(g.InstID, 0u);
    }
    // Leaving the scope frees the lock, so the worker applies id 77 and ends.
    worker.join();
    EXPECT_EQ(g.InstID, 77u);
    EXPECT_EQ(c.SyncIsRunning, 0);
}

} // namespace
} // namespace online_test
