#include "foundation/dirs.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/online_steps.h"
#include "online/session_hooks.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/hang_bound.h"
#include "tests/online/online_world.h"
#include "tests/service/one_shot_routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace online_test {
namespace {

constexpr int64_t kNow = 1780000000;

std::atomic<int32_t> notTimerArms{0};
std::atomic<bool> notTimerOn{false};

class AlertDisplayTest : public OnlineWorld {
protected:
    AlertDisplayTest() : routes_(service_, accounts_), clock_(kNow * 1000) {}
    void SetUp() override
    {
        OnlineWorld::SetUp();
        MakeActiveUser(kAliceID, kAliceLogin, kAlicePassword);
        g.UpdateAccount([](TNAccount& account) { account.Password.Set(kAlicePassword); });
        g.UserLoginStatus = 1;
        notTimerArms = 0;
        notTimerOn = false;
        MainWindowHooks.ArmNotTimer = [](int32_t tag, int32_t interval) {
            if (tag == 1 && interval == 1)
                ++notTimerArms;
        };
        SessionHooks.NotTimerEnabled = [] { return notTimerOn.load(); };
        plat::SetClock(&clock_);
    }
    void TearDown() override
    {
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        plat::SetClock(nullptr);
        SessionHooks = TNSessionHooks{};
        OnlineWorld::TearDown();
    }

    TNPIM& Pim() { return *PIM[0]; }

    void AddRecord(uint32_t id, int32_t finished)
    {
        TNModelWriteGuard lock;
        TNPIMRecords& records = *Pim().Records;
        ASSERT_TRUE(records.Resize(records.Count + 1));
        TNPIMRecord& record = *records.Items[records.Count - 1];
        record.ID = id;
        record.Finished = finished;
        records.NoteIDChanged(records.Count - 1);
    }

    void AddAlert(uint32_t id, uint32_t recordId, int64_t due)
    {
        TNModelWriteGuard lock;
        TNPIMAlerts& alerts = Pim().Alerts;
        ASSERT_TRUE(alerts.Resize(alerts.Count + 1));
        TNPIMAlert& alert = *alerts.Items[alerts.Count - 1];
        alert.ID = id;
        alert.RecordID = recordId;
        alert.OrganizerID = 501;
        alert.Type = 1;
        alert.AlertTimestamp = static_cast<uint32_t>(due);
        alerts.NoteIDChanged(alerts.Count - 1);
    }

    TNPIMAlert& Alert(uint32_t id) { return *Pim().Alerts.Items[Pim().Alerts.GetAlertPosByID(id)]; }

    bool Queued(uint32_t id)
    {
        TNRAFile& file = *raf.Items[static_cast<size_t>(App.raFileAllPIM)];
        for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
            TNRAFileToSave item;
            if (file.get_toSave(tsp, item) && item.type == raftAlert && item.id == id)
                return true;
        }
        return false;
    }

    // One run of the display a second after the last.
    void RunDisplay()
    {
        clock_.Advance(1000);
        g.DisplayAlerts();
        Pump();
    }

    test_service::OneShotRoutes routes_;
    plat::testing::FakeClock clock_;
};

TEST_F(AlertDisplayTest, ShowsTheEarliestDueAlertOfAnOpenRecord)
{
    AddRecord(101, 0);
    AddRecord(102, 0);
    AddRecord(103, 1);
    AddAlert(11, 101, kNow - 100);
    AddAlert(12, 102, kNow - 200);
    AddAlert(13, 103, kNow - 300);
    AddAlert(14, 101, kNow + 3600);
    RunDisplay();
    EXPECT_EQ(g.AlertDisplay.NotAlertID, 12u);
    EXPECT_EQ(g.AlertDisplay.NotValue, 1);
    EXPECT_EQ(notTimerArms, 1);

    // The same alert is not shown twice; once it was accepted the next one
    // follows, never the finished record's.
    RunDisplay();
    EXPECT_EQ(notTimerArms, 1);
    Alert(12).Deleted = TNPIMAlert::kDeletedByUser;
    RunDisplay();
    EXPECT_EQ(g.AlertDisplay.NotAlertID, 11u);
    EXPECT_EQ(notTimerArms, 2);
}

TEST_F(AlertDisplayTest, AlertHandledElsewhereIsDeletedAndSaved)
{
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    routes_.MarkAlertHandled(11);
    RunDisplay();
    EXPECT_EQ(Alert(11).Deleted, 999u);
    EXPECT_TRUE(Queued(11));
    EXPECT_EQ(notTimerArms, 0);
}

// A service that refuses connections is tried again a second apart, as
// long as the tries stay within a few seconds; then the alert shows.
TEST_F(AlertDisplayTest, UnreachableServiceShowsTheAlertWithinAFewSeconds)
{
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    std::snprintf(App.ApiDomain[0], sizeof(App.ApiDomain[0]), "127.0.0.1:%u/index.php", DeadPort());
    ASSERT_TRUE(BuildServerAddresses(App));
    RunDisplay();
    int64_t paused = 0;
    for (int64_t ms : clock_.Sleeps())
        paused += ms == 999 ? ms : 0;
    EXPECT_GE(paused, 999) << "never tried again";
    EXPECT_LE(paused, 5000) << "the alert waited longer than a few seconds";
    EXPECT_EQ(notTimerArms, 1);
    EXPECT_EQ(Alert(11).Deleted, 0u);
}

// A service that takes every request and never answers, as a stopped one
// does: the due alert shows after the check's few seconds, not after the
// transport's time-outs, and the answer to another alert that got no reply
// either waits for a later run.
TEST_F(AlertDisplayTest, ASilentServiceDelaysADueAlertOnlyAFewSeconds)
{
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    AddAlert(12, 101, kNow - 20);
    Alert(12).Deleted = TNPIMAlert::kDeletedByUser;
    Alert(12).DeletePending = true;
    // Real time, and time-outs far beyond the hang bound: only the display's
    // own bounds can end the wait.
    plat::SetClock(nullptr);
    accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Hold(),
                          test_service::kAlways);
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::kHangMs);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done)
            return;
        released = true;
        accounts_.DisarmApiFaults();
        accounts_.ReleaseHeld();
    });
    g.DisplayAlerts();
    done = true;
    releaser.join();
    EXPECT_FALSE(released) << "the display waited until the service answered";
    ASSERT_TRUE(PumpUntil([] { return notTimerArms == 1; }));
    EXPECT_EQ(g.AlertDisplay.NotAlertID, 11u);
    EXPECT_TRUE(Alert(12).DeletePending);
}

// The display's check and the answers to alerts each give up after a short
// bound of their own. A service slower than that is not an offline one: the
// alert shows, and neither the connection state nor the status bar says
// offline. A service that refuses connections is offline.
TEST_F(AlertDisplayTest, OnlyARefusingServiceCountsAsOffline)
{
    enum class Answer { Accepted, Postponed };
    const struct {
        const char* name;
        bool refuses;
        Answer answer;
    } cases[] = {
        {"a slow service, an accepted alert", false, Answer::Accepted},
        {"a slow service, a postponed alert", false, Answer::Postponed},
        {"a refusing service", true, Answer::Postponed},
    };
    // The data set's own record file, as a signed-in run has it: a postpone
    // goes out only for a user with one.
    Dirs.UserDirName.Set("1001");
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    Pim().UserID = kAliceID;
    Pim().Load(nullptr);
    // Real time: the bounds are the transport's.
    plat::SetClock(nullptr);
    static std::mutex hintsMutex;
    static std::vector<std::string> hints;
    hints.clear();
    ViewHooks.SetStatusBarHint = [](int32_t, const char* hint) {
        std::lock_guard<std::mutex> guard(hintsMutex);
        hints.emplace_back(hint);
    };
    auto saidOffline = [] {
        std::lock_guard<std::mutex> guard(hintsMutex);
        return std::any_of(hints.begin(), hints.end(),
                           [](const std::string& hint) { return hint.rfind("Aplikace není připojena", 0) == 0; });
    };
    accounts_.RouteApi("postpone-alert", [](const test_service::FormFields&, const test_service::Account*) {
        return std::string("<handshake>1</handshake>");
    });
    accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Delay(4000),
                          test_service::kAlways);
    uint32_t id = 10;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const uint32_t record = 100 + id;
        const uint32_t due = ++id;
        const uint32_t answered = ++id;
        const int64_t now = plat::UnixSeconds();
        AddRecord(record, 0);
        AddAlert(due, record, now - 10);
        AddAlert(answered, record, now + 600);
        if (row.answer == Answer::Accepted) {
            Alert(answered).Deleted = TNPIMAlert::kDeletedByUser;
            Alert(answered).DeletePending = true;
        } else {
            Alert(answered).PostponePending = true;
        }
        if (row.refuses) {
            std::snprintf(App.ApiDomain[0], sizeof(App.ApiDomain[0]), "127.0.0.1:%u/index.php", DeadPort());
            ASSERT_TRUE(BuildServerAddresses(App));
        }
        g.Online = 1;
        g.AlertDisplay.LastRunTime = 0;
        notTimerArms = 0;
        int16_t tag = 0;
        uint32_t param = 0;
        while (g.uiTags.Take(&tag, &param)) {
        }
        hints.clear();

        const char* request = row.answer == Answer::Accepted ? "delete-accepted-alert" : "postpone-alert";
        const size_t sent = accounts_.RequestsNamed(request).size();

        g.DisplayAlerts();
        ASSERT_TRUE(PumpUntil([] { return notTimerArms == 1; })) << "the alert did not show";
        Pump();
        EXPECT_EQ(g.AlertDisplay.NotAlertID, due);
        // The service takes the answer in once its delay is over.
        if (!row.refuses) {
            EXPECT_TRUE(PumpUntil([&] { return accounts_.RequestsNamed(request).size() > sent; }))
                << "the answer never went out";
        }
        EXPECT_EQ(static_cast<int>(g.Online.load()), row.refuses ? 0 : 1);
        EXPECT_EQ(saidOffline(), row.refuses) << "the status bar";
        bool offlineTag = false;
        while (g.uiTags.Take(&tag, &param))
            offlineTag = offlineTag || tag == __uiOfflineOrDownloadError;
        EXPECT_EQ(offlineTag, row.refuses) << "a tag that turns the window offline";
        EXPECT_TRUE(row.answer == Answer::Accepted ? Alert(answered).DeletePending : Alert(answered).PostponePending)
            << "no answer came, yet the alert's answer counts as sent";
        // The next row's answer goes first.
        Alert(due).Deleted = TNPIMAlert::kDeletedByUser;
        Alert(answered).DeletePending = false;
        Alert(answered).PostponePending = false;
    }
}

TEST_F(AlertDisplayTest, AcceptedAlertIsDeletedOnTheService)
{
    std::set<uint32_t> tombstoned;
    std::mutex mutex;
    routes_.OnAlertDeleted([&](uint32_t id) {
        std::lock_guard<std::mutex> guard(mutex);
        tombstoned.insert(id);
    });
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    Alert(11).Deleted = TNPIMAlert::kDeletedByUser;
    Alert(11).DeletePending = true;
    RunDisplay();
    EXPECT_FALSE(Alert(11).DeletePending);
    EXPECT_TRUE(Queued(11));
    EXPECT_EQ(tombstoned, std::set<uint32_t>{11});
    EXPECT_TRUE(routes_.AlertHandled(11));
    auto sent = accounts_.RequestsNamed("delete-accepted-alert");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "AlertID"), "11");
}

// An answer the service has not confirmed is in the record file: loaded
// again, as at the next start, it goes up at the first run of the display,
// once, and the alert's flag is cleared.
TEST_F(AlertDisplayTest, AnUnconfirmedAnswerGoesUpOnceAfterAReload)
{
    const struct {
        const char* request;
        bool accepted;
    } answers[] = {{"delete-accepted-alert", true}, {"postpone-alert", false}};
    // The data set's own record file, as a signed-in run has it.
    Dirs.UserDirName.Set("1001");
    ASSERT_TRUE(Dirs.GoToUserDir(false));
    Pim().UserID = kAliceID;
    Pim().Load(nullptr);
    uint32_t id = 20;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.request);
        ++id;
        AddAlert(id, 101, kNow + 600);
        {
            TNModelWriteGuard lock;
            TNPIMAlert& alert = Alert(id);
            alert.Deleted = answer.accepted ? TNPIMAlert::kDeletedByUser : 0;
            alert.DeletePending = answer.accepted;
            alert.PostponePending = !answer.accepted;
            Pim().Alerts.QueueForSave(Pim().Alerts.GetAlertPosByID(id));
        }
        ASSERT_TRUE(Pim().Save(false, false));
        Pim().Load(nullptr);
        auto pending = [&] {
            TNModelReadGuard lock;
            const int32_t pos = Pim().Alerts.GetAlertPosByID(id);
            return pos >= 0 && (answer.accepted ? Alert(id).DeletePending : Alert(id).PostponePending);
        };
        ASSERT_TRUE(pending()) << "the reload lost the answer";

        const size_t before = accounts_.RequestsNamed(answer.request).size();
        RunDisplay();
        RunDisplay();
        const auto sent = accounts_.RequestsNamed(answer.request);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(test_service::FieldValue(sent.back().Fields, "AlertID"), std::to_string(id));
        if (!answer.accepted) {
            EXPECT_EQ(test_service::FieldValue(sent.back().Fields, "PostponeMinutes"), "10");
        }
        EXPECT_FALSE(pending());
    }
}

TEST_F(AlertDisplayTest, WorkerKeepsTheMainLoopFreeAndWaitsForTheAlertTimer)
{
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    // Real time: the 25 ms polls of the alert timer must really wait.
    plat::SetClock(nullptr);
    notTimerOn = true;
    // The answer is held until the main thread has started the worker
    // twice; a start that waited for it would find the worker done, or wait
    // until the releaser gives up, which only a start that waits lets come.
    ScopedTransportConfig patient(PatientTimeouts());
    accounts_.ArmApiFault("get-alert-on-display-status", test_service::ApiFault::Hold());
    std::atomic<bool> startedTwice{false};
    std::atomic<bool> gaveUp{false};
    std::thread releaser([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((accounts_.Held() == 0 || !startedTwice) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gaveUp = !startedTwice;
        accounts_.ReleaseHeld();
    });
    EXPECT_TRUE(g.StartDisplayAlerts());
    EXPECT_FALSE(g.StartDisplayAlerts());
    EXPECT_TRUE(g.AlertDisplay.WorkerBusy) << "the start waited for the answer";
    startedTwice = true;
    releaser.join();
    EXPECT_FALSE(gaveUp);
    // While timerNot is on, the alert waits for it.
    ASSERT_TRUE(PumpUntil([] { return plat::RunningThreadCount() == 0 && g.AlertDisplay.AlertShown == 1; }));
    Pump();
    EXPECT_EQ(notTimerArms, 0);
    notTimerOn = false;
    ASSERT_TRUE(PumpUntil([] { return notTimerArms == 1; }));
    EXPECT_EQ(g.AlertDisplay.NotAlertID, 11u);
    EXPECT_FALSE(g.AlertDisplay.WorkerBusy);
}

TEST_F(AlertDisplayTest, AnAlertWaitingForTheAlertTimerIsNotOpenedAfterALogOut)
{
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    plat::SetClock(nullptr);
    notTimerOn = true;
    ASSERT_TRUE(g.StartDisplayAlerts());
    ASSERT_TRUE(PumpUntil([] { return plat::RunningThreadCount() == 0 && g.AlertDisplay.AlertShown == 1; }));
    ++g.SignInGeneration;
    notTimerOn = false;
    ASSERT_TRUE(PumpUntil([this] { return LogLinesContaining("[g.DisplayAlerts][DROPPED] alert of") == 1; }));
    Pump();
    EXPECT_EQ(notTimerArms, 0);
    EXPECT_NE(g.AlertDisplay.NotAlertID, 11u);
}

std::vector<std::string> windowCalls;

TEST_F(AlertDisplayTest, AlertWindowsOnScreenAreMovedAndClosedWhenHandledElsewhere)
{
    // A screen no window was placed for yet, in every run of the test.
    static uint32_t screen = 100;
    screen += 2;
    online::SetNotWindowScreenStamp(screen);
    windowCalls.clear();
    MainWindowHooks.UpdateNotWindowPosition = [](int32_t slot) {
        windowCalls.push_back("move " + std::to_string(slot));
    };
    MainWindowHooks.CloseNotWindow = [](int32_t slot) { windowCalls.push_back("close " + std::to_string(slot)); };
    MainWindowHooks.TurnMonitorOn = [] { windowCalls.push_back("monitor"); };
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    AddAlert(12, 101, kNow - 10);
    WindowState.NotWindowAlertID[0] = 11;
    WindowState.NotWindowAlertID[3] = 12;
    routes_.MarkAlertHandled(12);
    online::onlineShowNotificationWindows(kNow);
    Pump();
    EXPECT_EQ(windowCalls, (std::vector<std::string>{"move 0", "monitor", "move 3", "monitor", "close 3"}));
    EXPECT_EQ(Alert(12).Deleted, 999u);
    EXPECT_EQ(Alert(11).Deleted, 0u);

    // Moved again only when the screen changed.
    windowCalls.clear();
    WindowState.NotWindowAlertID[3] = -1;
    online::onlineShowNotificationWindows(kNow);
    online::SetNotWindowScreenStamp(screen + 1);
    online::onlineShowNotificationWindows(kNow);
    Pump();
    EXPECT_EQ(windowCalls, (std::vector<std::string>{"monitor", "move 0", "monitor"}));
}

TEST_F(AlertDisplayTest, AnUnansweredDisplayStatusBacksOffInsteadOfGoingOutAtEveryPass)
{
    windowCalls.clear();
    MainWindowHooks.UpdateNotWindowPosition = [](int32_t) {};
    MainWindowHooks.TurnMonitorOn = [] {};
    MainWindowHooks.CloseNotWindow = [](int32_t slot) { windowCalls.push_back("close " + std::to_string(slot)); };
    AddRecord(101, 0);
    AddAlert(11, 101, kNow - 10);
    WindowState.NotWindowAlertID[0] = 11;
    service_.ArmFault(test_service::AccountService::kApiPath, test_service::Fault::Reset(), test_service::kAlways);
    auto sent = [this] { return service_.Requests().size(); };
    auto pass = [this](int64_t advanceMs) {
        clock_.Advance(advanceMs);
        online::onlineShowNotificationWindows(kNow);
    };

    // Each row: the time since the last pass, and whether a request went.
    const struct {
        int64_t afterMs;
        bool requested;
    } passes[] = {{0, true},     {10, false},  {10, false},   {1000, true},
                  {1000, false}, {1000, true}, {3000, false}, {1000, true}};
    for (size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        const size_t before = sent();
        pass(passes[i].afterMs);
        EXPECT_EQ(sent() > before, passes[i].requested);
    }
    EXPECT_TRUE(windowCalls.empty()) << "the window stays without an answer";

    // Answered again: the back-off is over.
    service_.DisarmFaults();
    pass(8000);
    const size_t answered = sent();
    pass(10);
    EXPECT_GT(sent(), answered);
    WindowState.NotWindowAlertID[0] = -1;
}

} // namespace
} // namespace online_test
