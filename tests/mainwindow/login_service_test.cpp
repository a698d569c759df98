// The login page against the in-process test service, through the real
// transport, the job thread and the online pass.

#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/transport.h"
#include "online/update.h"
#include "online/window_state.h"
#include "platform/core/file.h"
#include "platform/core/thread.h"
#include "platform/gui/button.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/hang_bound.h"
#include "platform/testing/paced_clock.h"
#include "tests/mainwindow/shell_fixture.h"
#include "tests/service/account_actions.h"
#include "tests/service/account_service.h"
#include "tests/service/one_shot_routes.h"
#include "tests/service/service_types.h"
#include "tests/service/sync_service.h"
#include "tests/service/test_service.h"
#include "view/view.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

constexpr uint32_t kAliceID = 1001;
constexpr const char* kSendingRanOut = "did not go up in time";
constexpr const char* kAliceLogin = "alice";
constexpr const char* kAlicePassword = "heslo-123";
// The status bar's panel of warnings: a full disk, low space.
constexpr int kWarningPanel = 7;

std::atomic<int> fastArms{0};
void (*windowArmOnlineTimer)(int32_t) = nullptr;

class LoginServiceTest : public ShellTest {
protected:
    LoginServiceTest()
        : accounts_(service_), sync_(accounts_), oneShot_(service_, accounts_), actions_(accounts_, sync_, &oneShot_)
    {
    }

    void SetUp() override
    {
        static const bool transport = [] {
            InitTransport();
            return true;
        }();
        (void)transport;
        ASSERT_TRUE(service_.Start());
        // No test here has a time-out end a request: they are a minute, so
        // that a slow answer on a busy machine, a TLS handshake above all,
        // never runs into them.
        TNTransportConfig config;
        config.ConnectTimeoutMs = 60000;
        config.LowSpeedSeconds = 60;
        config.TotalTimeoutMs = 60000;
        SetTransportConfig(config);
        test_service::Account alice;
        alice.UserID = kAliceID;
        alice.Password = kAlicePassword;
        alice.UserName = kAliceLogin;
        alice.Email = "alice@example.test";
        alice.FirstName = "Alice";
        // A whole name: a minute's tick would otherwise ask for the profile
        // in whichever test a minute ends.
        alice.LastName = "Nov\xE1kov\xE1";
        alice.MainOrganizer = 501;
        accounts_.AddAccount(alice);
        sync_.AddOrganizer(501, kAliceID, 1, 1, "Alice");
        ShellTest::SetUp();
        // The program's threads poll with sleeps, and on the process's fake
        // clock each sleep moves time on: a log-out's bound would run out
        // in a few of their polls. Here time passes at the machine's pace,
        // from where the process's clock, made with its globals, stands.
        auto* standing = dynamic_cast<plat::testing::FakeClock*>(&plat::CurrentClock());
        ASSERT_NE(standing, nullptr) << "the shell tests' clock";
        clock_ = std::make_unique<plat::testing::ScopedPacedClock>(*standing);
        PointServiceAt("127.0.0.1:" + std::to_string(service_.Port()));
        if (PIM.Count() == 0) {
            InstallPIMFactory();
            ASSERT_TRUE(c.ResizePIM());
        }
        g.FastPassDelayMs = 2;
        g.FullResyncInterval = INT64_MAX / 4;
        g.UserLoginStatus = 0;
        fastArms = 0;
    }

    void TearDown() override
    {
        // Passes and jobs end before the window and the service go.
        g.Close = 1;
        EXPECT_TRUE(plat::WaitForRunningThreads(60000));
        if (Main().signedIn == 1)
            g.OdhlasUzivatele(false);
        ShellTest::TearDown();
        g.Close = 0;
        g.UserLoginStatus = 0;
        g.FastPassDelayMs = 250;
        g.FullResyncInterval = 86400;
        g.OnlineTimerTag = 0;
        SetTransportConfig(TNTransportConfig());
        service_.Stop();
        clock_.reset();
    }

    // A new run of the program: its window shows the login page, with the
    // online timer the page arms and the 1-ms arms counted.
    void StartRun()
    {
        MakeMainWindow();
        windowArmOnlineTimer = MainWindowHooks.ArmOnlineTimer;
        MainWindowHooks.ArmOnlineTimer = [](int32_t intervalMs) {
            if (intervalMs == 1)
                ++fastArms;
            windowArmOnlineTimer(intervalMs);
        };
        Main().timerOnline->SetEnabled(true);
    }

    // Turns of the loop with the manual clock moving 10 ms each, until
    // `done` or the real time-out.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            plat::testing::Flush();
            timers_->Advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool NoAnswerShown() { return Main().label9LoginTest->Caption().rfind("Služba ned", 0) == 0; }

    // The page tells a sign-in without an answer: the start of the
    // transport's reason in the text, which keeps to the lines above the
    // proxy link, and the whole reason in its hint.
    void ExpectNoAnswerShown(const std::string& ending)
    {
        const std::string reason = g.LoginTransportReason();
        ASSERT_FALSE(reason.empty());
        const plat::TLabel& label = *Main().label9LoginTest;
        const std::string caption = label.Caption();
        const std::string start = "Služba nedostupná nebo nedůvěryhodná: " + reason.substr(0, reason.find(' '));
        EXPECT_EQ(caption.rfind(start, 0), 0u) << caption;
        ASSERT_GE(caption.size(), ending.size());
        EXPECT_EQ(caption.substr(caption.size() - ending.size()), ending);
        EXPECT_EQ(label.Hint(), reason);
        EXPECT_TRUE(label.ShowHint());
        plat::testing::Flush();
        EXPECT_LE(label.Top() + label.Height(), Main().label9Proxy->Top());
    }

    void Type(const char* login, const char* password)
    {
        Main().edit9Login->SetText(login);
        Main().edit9LoginChange();
        Main().edit9Pass->SetText(password);
    }

    // Alice, remembered, signs in by herself; her record is in.
    void SignInWithRecord(const char* text)
    {
        sync_.SeedRecord(501, text);
        RememberAccount(kAliceLogin, kAlicePassword, true, true, kAliceID);
        StartRun();
        ASSERT_TRUE(RunUntil([&] { return Main().signedIn == 1 && RecordPosition(text) >= 0; }));
    }

    static int32_t RecordPosition(const std::string& text)
    {
        TNModelReadGuard lock;
        const TNPIMRecords& records = *PIM[0]->Records;
        for (int32_t i = 0; i < records.Count; ++i)
            if (records.Items[i]->Text.View() == text)
                return i;
        return -1;
    }

    // The user's edit of a record's text, committed as the editor does,
    // which then asks for a pass.
    void CommitText(const std::string& from, const char* to)
    {
        const int32_t pos = RecordPosition(from);
        ASSERT_GE(pos, 0);
        TNPIMRecord* record = nullptr;
        {
            TNModelWriteGuard lock;
            record = PIM[0]->Records->Items[pos];
            record->Text.Set(to);
        }
        Main().ChangedRecordSaveSequence(0, record, pos);
        Main().RunOnlineNow();
    }

    // Every request from now on waits at the service, and a pass is
    // asked for: it waits on the network until the requests are released.
    void HoldEveryRequestInAPass()
    {
        accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Hold(),
                              test_service::kAlways);
        g.FastSync("test");
        ASSERT_TRUE(RunUntil([&] { return accounts_.Held() >= 1; }));
    }

    void ReleaseTheService()
    {
        accounts_.DisarmApiFaults();
        accounts_.ReleaseHeld();
    }

    // Alice logs out with a change whose upload the service holds: the
    // log-out waits for it until the service is released.
    void LogOutWaitingForAnUpload()
    {
        SignInWithRecord("Porada");
        accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold(), test_service::kAlways);
        CommitText("Porada", "Porada ve stredu");
        ASSERT_TRUE(RunUntil([&] { return accounts_.Held() >= 1; }));
        Main().mnuUserLogoutClick();
        ASSERT_TRUE(Main().LoggingOut());
    }

    bool LoginPageShows() { return Main().gDesk->ActivePage() == "Login"; }

    // The log's lines with the text, for a failure's message.
    std::string LinesWith(const char* text) const
    {
        std::string lines;
        std::istringstream log(LogText());
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos)
                lines += line + "\n";
        return lines;
    }

    static std::string RecordFile() { return raf.Items[static_cast<size_t>(PIM[0]->RecordFileSlot())]->raFile; }

    bool OnService(const std::string& text) const
    {
        for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords))
            if (item.Deleted == 0 && item.Field("Text") == text)
                return true;
        return false;
    }

    std::unique_ptr<plat::testing::ScopedPacedClock> clock_;
    test_service::TestService service_;
    test_service::AccountService accounts_;
    test_service::SyncService sync_;
    test_service::OneShotRoutes oneShot_;
    test_service::AccountActions actions_;
};

// A worker that waits for the model lock polls it 600 times, 25 ms apart,
// before it gives up and just waits. Those polls take their time: the
// worker still waits when the test lets go of the lock.
TEST_F(LoginServiceTest, AWorkersPollsCannotSpendItsBoundInNoTime)
{
    auto held = std::make_unique<TNModelWriteGuard>();
    const auto realStart = std::chrono::steady_clock::now();
    const int64_t clockStart = plat::MonotonicMilliseconds();
    std::thread worker([] { TNUiJobLock lock = g.WaitUntilSyncJobIsDone("[PollingWorker]", 0); });
    // Its 40th poll logs that it waits. No turn of the window here: a
    // timer of it could want the lock the test holds.
    const auto until = realStart + std::chrono::milliseconds(plat::testing::kHangMs);
    bool polled = false;
    while (!polled && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        polled = LogCount("[WaitUntilSyncJobIsDone][WAITING...] caller = [PollingWorker]") > 0;
    }
    const int64_t clockMoved = plat::MonotonicMilliseconds() - clockStart;
    const int64_t realMoved =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
    held.reset();
    worker.join();
    ASSERT_TRUE(polled) << "the worker never waited";
    EXPECT_EQ(LogCount("[WaitUntilSyncJobIsDone][END_2][TIMEOUT] caller = [PollingWorker]"), 0)
        << "its polls ran out while the lock was held for less than their bound";
    // Within one poll: the two clocks are read at slightly different times.
    EXPECT_LE(clockMoved, realMoved + 25) << "the worker's polls moved the clock faster than time passed";
}

TEST_F(LoginServiceTest, AliceSignsInThroughThePage)
{
    StartRun();
    Type(kAliceLogin, kAlicePassword);
    ASSERT_TRUE(Main().btn9Login->Enabled());
    Main().btn9Login->Click();
    EXPECT_EQ(Main().btn9Login->Caption(), "Přihlašování...");
    EXPECT_FALSE(Main().edit9Login->Enabled());

    ASSERT_TRUE(RunUntil([&] { return Main().btn9Login->Caption() == "Načítání..."; }));
    ASSERT_TRUE(RunUntil([&] { return Main().signedIn == 1; }));
    const int armsAtSignIn = fastArms;
    plat::testing::Flush();
    // The sign-in asks for a pass at once; on a busy machine a pass that
    // ends within the same turns of the loop may ask for another.
    EXPECT_GE(fastArms - armsAtSignIn, 1) << "a RunOnlineNow follows";

    // The texts' tags wait in the queue behind those the sign-in posted.
    ASSERT_TRUE(RunUntil([&] { return LogCount("ui_tag = __uiTextUserLogged (101)") == 1; }));
    const std::string log = LogText();
    const size_t signingIn = log.find("ui_tag = __uiTextLogingUser (100)");
    const size_t signedInLine = log.find("ui_tag = __uiTextUserLogged (101)");
    ASSERT_NE(signingIn, std::string::npos);
    ASSERT_NE(signedInLine, std::string::npos);
    EXPECT_LT(signingIn, signedInLine);
    EXPECT_EQ(LogCount("[TLogin][BEGIN] Tag = 2"), 1) << "the local data loaded";
    EXPECT_EQ(g.UserLoginStatus.load(), 1);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
    EXPECT_EQ(Main().btn9Login->Caption(), "Přihlásit");
    EXPECT_FALSE(Main().autoLoginPending);

    // Her account is remembered, and her settings file names her.
    TNUsers remembered;
    ASSERT_TRUE(remembered.Load(TNGlobal::EnterUsersFolder()));
    TNUser active;
    ASSERT_TRUE(remembered.GetActiveUser(&active));
    EXPECT_EQ(std::string(active.Login.View()), kAliceLogin);
    EXPECT_EQ(active.UserID, kAliceID);
    TNSetup settings;
    ASSERT_TRUE(settings.Load(remembered, std::string(Dirs.UsersSetupFile.View())));
    EXPECT_EQ(std::string(settings.GetString("SmsUcet_Username").View()), kAliceLogin);

    // The log-out returns to the page, once a pass under way has ended.
    Main().mnuUserLogoutClick();
    ASSERT_TRUE(RunUntil([&] { return Main().gDesk->ActivePage() == "Login"; }));
    EXPECT_EQ(Main().signedIn.load(), 0);
}

// What the user commits reaches the record file while a pass waits on a
// silent service: the pass holds the data set only while it applies an
// answer.
TEST_F(LoginServiceTest, ACommittedChangeIsOnDiskWhileAPassWaitsOnTheService)
{
    SignInWithRecord("Porada");
    HoldEveryRequestInAPass();
    CommitText("Porada", "Porada v pondeli");
    ASSERT_TRUE(PIM[0]->HasUnsavedChanges());
    // The save timer's turns, until the queue is written.
    ASSERT_TRUE(RunUntil([&] { return !PIM[0]->HasUnsavedChanges(); }));
    EXPECT_GE(accounts_.Held(), 1) << "the pass still waits";
    EXPECT_EQ(g.OnlineThreadRunning.load(), 1);
    ReleaseTheService();
}

// "Ukončit" while a pass waits on a silent service, also while a log-out
// waits to send a change: everything is saved first, then the pass's request
// is cut off, and the close ends as soon as the pass has, far within the
// bound of its wait.
struct ExitCase {
    const char* name;
    bool duringALogOut;
    friend void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.name; }
};

class ExitOnASilentServiceTest : public LoginServiceTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitOnASilentServiceTest, SavesThenCutsOffThePassTheServiceHolds)
{
    SignInWithRecord("Porada");
    HoldEveryRequestInAPass();
    CommitText("Porada", "Porada v utery");
    if (GetParam().duringALogOut) {
        Main().mnuUserLogoutClick();
        ASSERT_TRUE(Main().LoggingOut());
    }
    const size_t requests = accounts_.Requests().size();
    const size_t from = LogText().size();

    Main().mnuExitClick();
    ASSERT_TRUE(RunUntil([&] { return LogText().find("[FormClose][END] <APP-END>", from) != std::string::npos; }));
    const std::string log = LogText().substr(from);
    EXPECT_EQ(log.find("[TfrmMainDLMR1::timerCloseAppTimer][ERROR]"), std::string::npos)
        << "the close waited for the pass until its bound";
    const size_t saved = log.find("[g.SaveBeforeClosingWait][END]");
    const size_t cutOff = log.find("[g.CutOffSignInForExit]");
    const size_t dropped = log.find("[g.PostToApi][DROPPED]");
    ASSERT_NE(saved, std::string::npos);
    ASSERT_NE(cutOff, std::string::npos);
    ASSERT_NE(dropped, std::string::npos) << "the held request was not cut off";
    EXPECT_LT(saved, cutOff);
    EXPECT_LT(cutOff, dropped);
    EXPECT_EQ(accounts_.Requests().size(), requests) << "a request went out after the exit began";
    ReleaseTheService();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitOnASilentServiceTest,
                         ::testing::Values(ExitCase{"SignedIn", false}, ExitCase{"WhileALogOutWaits", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing pending, a log-out ends a pass that waits on the network at
// once: it neither waits for the pass nor for more of the download.
TEST_F(LoginServiceTest, ALogOutWithNothingPendingEndsAWaitingPassAtOnce)
{
    SignInWithRecord("Porada");
    ASSERT_TRUE(RunUntil([&] { return !g.UploadPendingNow(); }));
    HoldEveryRequestInAPass();
    const size_t requestsBefore = accounts_.Requests().size();
    Main().mnuUserLogoutClick();
    ASSERT_TRUE(RunUntil([&] { return Main().gDesk->ActivePage() == "Login"; }));
    EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN]"), 1);
    EXPECT_EQ(LogCount(kSendingRanOut), 0) << LinesWith(kSendingRanOut);
    EXPECT_EQ(LogCount("[g.PostToApi][DROPPED]"), 1) << "the waiting request was cut off";
    EXPECT_EQ(LogCount("The online thread or a job still runs"), 0);
    EXPECT_EQ(accounts_.Requests().size(), requestsBefore) << "no request after the log-out began";
    ReleaseTheService();
}

// While a log-out waits for a pending change to go up, the window goes on
// answering: the status bar says why, a second log-out and a dialog are
// turned away, and the log-out ends once the change is on the service.
TEST_F(LoginServiceTest, ALogOutWaitsForAPendingChangeWithoutHoldingTheWindow)
{
    SignInWithRecord("Porada");
    accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold(), test_service::kAlways);
    CommitText("Porada", "Porada ve stredu");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() >= 1; }));
    View.StatusBarInitialised = 0;
    ASSERT_TRUE(View.InitMainStatusBar());
    View.ResizeMainStatusBar();

    Main().mnuUserLogoutClick();
    EXPECT_TRUE(Main().LoggingOut());
    EXPECT_EQ(View.StatusBars[TfrmMainDLMR1::kStatusTextPanel].Label()->Caption(),
              "Odhlašuji: odesílám změny na server Dalmora...");
    // The panel keeps its place among the others: it grew from where the
    // shorter text stood, over its neighbour and past the window's edge.
    const plat::TPanel* status = View.StatusBars[TfrmMainDLMR1::kStatusTextPanel].Panel();
    const plat::TPanel* neighbour = View.StatusBars[TfrmMainDLMR1::kStatusTextPanel - 1].Panel();
    EXPECT_LT(status->Left() + status->Width(), neighbour->Left()) << "the text runs over the next panel";
    Main().mnuUserLogoutClick();
    EXPECT_EQ(Main().UniDialog("EditRecord", nullptr, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(Main().DialogDepth(), 0);
    EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN]"), 1);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");

    ReleaseTheService();
    ASSERT_TRUE(RunUntil([&] { return Main().gDesk->ActivePage() == "Login"; }));
    EXPECT_FALSE(Main().LoggingOut());
    EXPECT_TRUE(OnService("Porada ve stredu"));
    EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN]"), 1);
    EXPECT_EQ(LogCount(kSendingRanOut), 0) << LinesWith(kSendingRanOut);
}

// The window still takes the user's changes while a log-out waits: each
// reaches the record file through the save timer's turns, as at any other
// time, and goes up before the log-out ends.
TEST_F(LoginServiceTest, AChangeCommittedWhileALogOutWaitsIsOnDiskAndGoesUp)
{
    LogOutWaitingForAnUpload();
    CommitText("Porada ve stredu", "Porada ve ctvrtek");
    ASSERT_TRUE(PIM[0]->HasUnsavedChanges());
    ASSERT_TRUE(RunUntil([&] { return !PIM[0]->HasUnsavedChanges() || !Main().LoggingOut(); }));
    EXPECT_TRUE(Main().LoggingOut()) << "saved only at the log-out's end";

    ReleaseTheService();
    ASSERT_TRUE(RunUntil([&] { return LoginPageShows(); }));
    EXPECT_TRUE(OnService("Porada ve ctvrtek"));
    EXPECT_EQ(LogCount(kSendingRanOut), 0) << LinesWith(kSendingRanOut);
}

// "Ano" to the reset while a log-out waits: the log-out under way resets
// the data file as it ends.
TEST_F(LoginServiceTest, AResetAnsweredWhileALogOutWaitsResetsAsItEnds)
{
    LogOutWaitingForAnUpload();
    const std::string file = RecordFile();
    boxes_->answers = {plat::IDYES};
    Main().mnuHelpResetDataFileClick();
    ReleaseTheService();
    ASSERT_TRUE(RunUntil([&] { return LoginPageShows(); }));
    EXPECT_TRUE(OnService("Porada ve stredu"));
    EXPECT_FALSE(std::filesystem::exists(file)) << "the data file was not reset";
    EXPECT_EQ(boxes_->boxes.size(), 1u) << "the user was told the file stayed";
}

// The log-out's turns run inside a question's own loop: the question the
// user leaves open closes before the log-out ends, and an answer given to
// it then acts on nothing.
TEST_F(LoginServiceTest, AQuestionLeftOpenClosesBeforeTheLogOutEnds)
{
    LogOutWaitingForAnUpload();
    const std::string file = RecordFile();
    std::string pageUnderTheQuestion;
    boxes_->answers = {plat::IDYES};
    boxes_->during = [&] {
        ReleaseTheService();
        RunUntil(
            [&] { return LogCount("[TfrmMainDLMR1::timerLogOutTimer] closing the dialogs") > 0 || LoginPageShows(); });
        pageUnderTheQuestion = Main().gDesk->ActivePage();
    };
    Main().mnuHelpResetDataFileClick();
    boxes_->during = nullptr;
    EXPECT_EQ(pageUnderTheQuestion, "Homepage") << "the log-out ended under the question";
    ASSERT_TRUE(RunUntil([&] { return LoginPageShows(); }));
    EXPECT_TRUE(std::filesystem::exists(file)) << "the closed question's answer reset the data file";
    EXPECT_EQ(boxes_->boxes.size(), 1u);
}

// Every write fails while it lives, as on a full disk: the log's too, so
// what follows is read from the window.
struct FullDisk {
    FullDisk() { plat::FailAllWrites(true); }
    ~FullDisk() { plat::FailAllWrites(false); }
};

constexpr const char* kExitQuestion = "Chcete program přesto ukončit a o tyto změny přijít?";

// The session ends with a change the full disk did not take while a pass
// waits on the service; the pass ends while the exit waits for the update's
// download, after the exit looked for changes at risk. Nobody is there to
// answer: the change goes up before the program ends all the same.
TEST_F(LoginServiceTest, APassEndingDuringTheExitLeavesTheLastChanceToItsEnd)
{
    SignInWithRecord("Porada");
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Hold(), test_service::kAlways);
    Main().RunOnlineNow();
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() >= 1; }));
    FullDisk full;
    CommitText("Porada", "Porada na konci relace");
    ASSERT_TRUE(RunUntil([] { return g.SaveFailing(); }));

    AutoUpdate.runningStahniSoubor = 1;
    std::thread passEnds([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::kHangMs);
        while (g.Close == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ReleaseTheService();
        while (g.OnlineThreadRunning != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AutoUpdate.runningStahniSoubor = 0;
    });
    Main().Perform(plat::WM_QUERYENDSESSION, 0, 0);
    passEnds.join();
    ASSERT_TRUE(RunUntil([&] { return Main().Closed(); }));
    EXPECT_TRUE(OnService("Porada na konci relace")) << "lost at the end of the session";
}

// The exit's and the log-out's questions name what the full disk put at
// risk: after "Ne" no message tells the user the same again, not even one
// that was put off before the question.
struct LosingQuestion {
    const char* name;
    void (TfrmMainDLMR1::*ask)();
    const char* question;
    friend void PrintTo(const LosingQuestion& row, std::ostream* out) { *out << row.name; }
};
class AfterTheLosingQuestionTest : public LoginServiceTest, public ::testing::WithParamInterface<LosingQuestion> {};

TEST_P(AfterTheLosingQuestionTest, NoMessageRepeatsWhatItNamed)
{
    SignInWithRecord("Porada");
    boxes_->answers = {plat::IDNO};
    FullDisk full;
    ::Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
    ASSERT_TRUE(::Setup.WriteFailing());
    // Saving began to fail while a note was being typed: the message waits
    // for a pause in the typing, which comes only under the question (the
    // typing's own save is not due before it).
    plat::TTimer& typing = *Main().timerNotesSaveEditedNote;
    typing.SetInterval(plat::testing::kHangMs * 10);
    typing.SetEnabled(true);
    Main().WatchSaveFailure();
    boxes_->during = [&] { typing.SetEnabled(false); };
    (Main().*GetParam().ask)();
    ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty() && !Main().LoggingOut(); }));
    EXPECT_NE(boxes_->boxes[0].text.find(GetParam().question), std::string::npos) << boxes_->boxes[0].text;
    int ticks = 0;
    RunUntil([&] { return ++ticks > 300; });
    EXPECT_EQ(boxes_->boxes.size(), 1u) << boxes_->boxes.back().text;
    EXPECT_EQ(g.UserLoginStatus.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Questions, AfterTheLosingQuestionTest,
                         ::testing::Values(LosingQuestion{"Exit", &TfrmMainDLMR1::mnuExitClick, kExitQuestion},
                                           LosingQuestion{"LogOut", &TfrmMainDLMR1::mnuUserLogoutClick,
                                                          "Chcete se přesto odhlásit a o tyto změny přijít?"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The session ends while the exit's own question is open: the close it
// brings sends the change and ends the program, and the question, closed
// unanswered, brings nothing of the window back.
TEST_F(LoginServiceTest, TheEndOfTheSessionUnderTheExitsQuestionEndsTheProgram)
{
    SignInWithRecord("Porada");
    Main().trayIcon->ShowApplication();
    FullDisk full;
    CommitText("Porada", "Porada pod otazkou");
    ASSERT_TRUE(RunUntil([] { return PIM[0]->WritesFailing(); }));
    boxes_->during = [&] { Main().Perform(plat::WM_QUERYENDSESSION, 0, 0); };
    Main().mnuExitClick();
    ASSERT_TRUE(RunUntil([&] { return Main().Closed(); }));
    EXPECT_TRUE(OnService("Porada pod otazkou")) << "lost at the end of the session";
    EXPECT_FALSE(Main().trayIcon->IconVisible());
}

// The closing utility's pairs of messages come while the exit's question is
// open in its own loop, as when a user is away from it: the first pair
// closes the question, the change it named goes up, and the program ends by
// itself.
TEST_F(LoginServiceTest, TheClosingUtilityUnderTheExitsQuestionSendsWhatItNamedAndEnds)
{
    SignInWithRecord("Porada");
    Main().trayIcon->ShowApplication();
    FullDisk full;
    CommitText("Porada", "Porada pod zaviracim programem");
    ASSERT_TRUE(RunUntil([] { return PIM[0]->WritesFailing(); }));
    int pairs = 0;
    const auto utilityPair = [&] {
        ++pairs;
        Main().Perform(plat::WM_CLOSE, 0, 0);
        EXPECT_EQ(Main().Perform(plat::WM_QUERYENDSESSION, 0, 0), 1);
    };
    // The real box, which only its answer or its close ends; the utility's
    // passes go 250 ms apart, 21 at most, the driver looking every 5 ms.
    boxes_.reset();
    plat::testing::RealDialogDriver driver;
    int looks = 0;
    driver.ready = [&] {
        if (pairs < 21 && looks++ % 50 == 0)
            utilityPair();
        return false;
    };
    Main().mnuExitClick();
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_NE(driver.shown[0].text.find("Porada pod zaviracim programem"), std::string::npos) << driver.shown[0].text;
    EXPECT_FALSE(driver.timedOut) << "the question stayed open under " << pairs << " pairs";
    ASSERT_TRUE(RunUntil([&] { return Main().Closed(); })) << "the program did not end";
    EXPECT_TRUE(OnService("Porada pod zaviracim programem")) << "lost at the closing utility's end";
}

// The disk is full but nothing has failed yet, and a pass waits on the
// service: the exit begins without a question and hides the window; its own
// save of the settings fails, and once the pass is cut off it asks. "Ne"
// leaves the program visible and working, and it saves once space is freed.
TEST_F(LoginServiceTest, NeToTheExitsLaterQuestionLeavesAVisibleWorkingProgram)
{
    SignInWithRecord("Porada");
    Main().trayIcon->ShowApplication();
    HoldEveryRequestInAPass();
    boxes_->answers = {plat::IDNO};
    {
        FullDisk full;
        Main().mnuExitClick();
        ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty(); }));
        plat::testing::Flush();
        EXPECT_NE(boxes_->boxes[0].text.find(kExitQuestion), std::string::npos) << boxes_->boxes[0].text;
        EXPECT_FALSE(Main().Closed());
        EXPECT_EQ(g.Close.load(), 0);
        EXPECT_TRUE(Main().trayIcon->ApplicationVisible());
        EXPECT_TRUE(Main().trayIcon->IconVisible());
        EXPECT_NE(Main().Caption(), "Vypínám Dalmora...");
        EXPECT_TRUE(Main().timerHodiny->Enabled());
        EXPECT_TRUE(Main().timerSaveChanges->Enabled());
        accounts_.DisarmApiFaults();
        ReleaseTheService();
    }
    // Space freed: what waited is saved, and the program works on.
    ASSERT_TRUE(RunUntil([] { return !g.SaveFailing(); }));
    CommitText("Porada", "Porada po uvolneni disku");
    ASSERT_TRUE(RunUntil([&] { return OnService("Porada po uvolneni disku"); }));
    const auto exitQuestions = std::count_if(boxes_->boxes.begin(), boxes_->boxes.end(), [](const auto& box) {
        return box.text.find(kExitQuestion) != std::string::npos;
    });
    EXPECT_EQ(exitQuestions, 1) << "the exit asked again";
}

// A downloaded update lets the exit end the program at once, but the user is
// there: "Ukončit" still asks before it drops a change the full disk
// refused, and "Ne" keeps the program running.
TEST_F(LoginServiceTest, AnExitAfterAnUpdateCameStillAsksBeforeItLosesAChange)
{
    SignInWithRecord("Porada");
    boxes_->answers = {plat::IDNO};
    {
        FullDisk full;
        CommitText("Porada", "Porada po stazeni aktualizace");
        ASSERT_TRUE(RunUntil([] { return PIM[0]->WritesFailing(); }));
        c.ExitAllowed = 1;
        c.RealExit = 1;
        Main().mnuExitClick();
        plat::testing::Flush();
        c.ExitAllowed = 0;
    }
    const auto exitQuestions = std::count_if(boxes_->boxes.begin(), boxes_->boxes.end(), [](const auto& box) {
        return box.text.find(kExitQuestion) != std::string::npos;
    });
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_FALSE(Main().Closed());
    EXPECT_EQ(g.UserLoginStatus.load(), 1);
}

// The settings' own save fails first, a moment before the user's change
// reaches the full disk: one message names both, and no second one follows.
// It may open while the user types, so keys typed on do not close it unread,
// and the status bar says it until the disk takes the changes again.
TEST_F(LoginServiceTest, OneMessageNamesTheUsersChangeBesideTheSettings)
{
    SignInWithRecord("Porada");
    // A pass waits on the service: only the saver writes the change.
    HoldEveryRequestInAPass();
    ASSERT_TRUE(RunUntil([] { return !PIM[0]->HasUnsavedChanges(); }));
    View.StatusBarInitialised = 0;
    ASSERT_TRUE(View.InitMainStatusBar());
    const auto warning = [] { return View.StatusBars[kWarningPanel].Label()->Caption(); };
    {
        FullDisk full;
        ::Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
        ASSERT_TRUE(::Setup.WriteFailing());
        CommitText("Porada", "Porada pred plnym diskem");
        ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty(); }));
        ASSERT_TRUE(RunUntil([] { return PIM[0]->WritesFailing(); }));
        // The saver's ticks for the next seconds bring no second message.
        int ticks = 0;
        RunUntil([&] { return ++ticks > 500; });
        EXPECT_EQ(warning(), "Změny se neukládají na disk") << "the status bar does not say it after the message";
    }
    EXPECT_TRUE(RunUntil([&] { return warning().empty(); })) << "the status bar still says it once the disk took it";
    std::string shown;
    for (const auto& box : boxes_->boxes)
        shown += "\n---\n" + box.text;
    ASSERT_EQ(boxes_->boxes.size(), 1u) << shown;
    EXPECT_NE(boxes_->boxes[0].flags & plat::MB_NOTYPEAHEAD, 0u) << "keys typed on would close it unread";
    const std::string& text = boxes_->boxes[0].text;
    EXPECT_NE(text.find("Porada pred plnym diskem"), std::string::npos) << text;
    EXPECT_NE(text.find("nastavení programu"), std::string::npos) << text;
    accounts_.DisarmApiFaults();
    ReleaseTheService();
}

// Holds the first write into one file until let go: a save stands between
// taking its changes out of the queue and knowing whether the disk took them.
class WriteHeldInTheMiddle : public plat::WriteRecorder {
public:
    explicit WriteHeldInTheMiddle(std::string path) : path_(std::move(path)) {}

    void OnWrite(const std::string& path, uint64_t, std::string_view) override
    {
        std::unique_lock<std::mutex> guard(mutex_);
        if (path != path_ || held_)
            return;
        held_ = true;
        changed_.notify_all();
        // Let go by the test, or after the hang bound by itself.
        changed_.wait_for(guard, std::chrono::milliseconds(plat::testing::kHangMs), [&] { return released_; });
    }
    void OnTruncate(const std::string&, uint64_t) override {}
    void OnSync(const std::string&) override {}

    bool Held()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return held_;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// The settings fail first and the saver's watch looks while the user's
// change is half written: the message waits for that save's end and names
// the change with the settings.
TEST_F(LoginServiceTest, TheMessageWaitsForTheSaveUnderWayToNameItsChange)
{
    SignInWithRecord("Porada");
    HoldEveryRequestInAPass();
    // The sign-in's own save is over: the next write is the edit's.
    ASSERT_TRUE(RunUntil([] { return !PIM[0]->HasUnsavedChanges() && !PIM[0]->SavingPimNow; }));
    {
        FullDisk full;
        ::Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
    }
    ASSERT_TRUE(::Setup.WriteFailing());
    constexpr const char* kEdited = "Porada v pulce ukladani";
    WriteHeldInTheMiddle held(raf.Items[static_cast<size_t>(PIM[0]->RecordFileSlot())]->raFile);
    plat::SetWriteRecorder(&held);
    struct Undo {
        ~Undo()
        {
            plat::SetWriteRecorder(nullptr);
            plat::FailAllWrites(false);
        }
    } undo;
    // The pass's first write goes in and waits; every write after it fails.
    CommitText("Porada", kEdited);
    ASSERT_TRUE(RunUntil([&] { return held.Held(); }));
    plat::FailAllWrites(true);
    Main().WatchSaveFailure();
    // The message runs as a kept request, at the main loop's next turns.
    ASSERT_TRUE(RunUntil([&] { return Main().KeptRequestCount() == 0; }));
    const size_t boxesWhileSaving = boxes_->boxes.size();
    held.Release();
    ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxesWhileSaving, 0u) << boxes_->boxes[0].text;
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_NE(boxes_->boxes[0].text.find(kEdited), std::string::npos) << boxes_->boxes[0].text;
    EXPECT_NE(boxes_->boxes[0].text.find("nastavení programu"), std::string::npos) << boxes_->boxes[0].text;
    accounts_.DisarmApiFaults();
    ReleaseTheService();
}

// "Ukončit" from the tray while a sign-in waits on a service that does not
// answer: the try is cut off and the program ends; it never signs in later.
TEST_F(LoginServiceTest, AnExitWhileASignInWaitsEndsTheProgram)
{
    RememberAccount(kAliceLogin, kAlicePassword, true);
    accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Hold(),
                          test_service::kAlways);
    StartRun();
    ASSERT_TRUE(RunUntil([&] { return g.runningLogin && accounts_.Held() >= 1; }));
    Main().pmnuExitClick();
    ASSERT_TRUE(RunUntil([&] { return Main().Closed(); }));
    EXPECT_EQ(Main().signedIn.load(), 0);
    ReleaseTheService();
}

// "Ukončit" during a log-out, with a change the full disk did not take: one
// question at most, whose answer decides for the log-out and the exit both.
struct JoinedExitCase {
    const char* name;
    // The boxes' answers in the order they open.
    std::vector<int> answers;
    bool programEnds;
    friend void PrintTo(const JoinedExitCase& row, std::ostream* out) { *out << row.name; }
};

class ExitDuringALogOutTest : public LoginServiceTest, public ::testing::WithParamInterface<JoinedExitCase> {
protected:
    // The user's answers from now on.
    void Answer() { boxes_->answers.assign(GetParam().answers.begin(), GetParam().answers.end()); }

    // The connection is lost while every request waits at the service: a
    // log-out's sending ends at its next turn.
    void LoseTheConnection()
    {
        accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Hold(),
                              test_service::kAlways);
        g.Online = 0;
    }

    // Until the log-out has ended, and an exit that goes on has closed the
    // window.
    void RunUntilItEnds()
    {
        ASSERT_TRUE(RunUntil([&] { return !Main().LoggingOut(); }));
        if (GetParam().programEnds)
            RunUntil([&] { return Main().Closed(); });
        plat::testing::Flush();
    }

    void ExpectTheOneAnswerHonoured()
    {
        EXPECT_EQ(boxes_->boxes.size(), 1u) << "asked more than once";
        for (const auto& box : boxes_->boxes)
            EXPECT_NE(box.flags & plat::MB_DEFBUTTON2, 0u) << "Return would lose the changes";
        if (!GetParam().programEnds) {
            EXPECT_FALSE(Main().Closed()) << "the program ended";
            EXPECT_EQ(g.Close.load(), 0);
            EXPECT_EQ(Main().signedIn.load(), 1);
            EXPECT_EQ(g.UserLoginStatus.load(), 1);
            EXPECT_FALSE(LoginPageShows());
            EXPECT_TRUE(Main().timerHodiny->Enabled());
            EXPECT_TRUE(Main().timerSaveChanges->Enabled());
            return;
        }
        ASSERT_TRUE(Main().Closed()) << "the program did not end";
        // Nothing of the closed window runs on. (A pass the exit cut off
        // may still post its arm of the online timer, which a closing
        // program turns away.)
        for (plat::TTimer* timer :
             {Main().timerHodiny, Main().timerSaveChanges, Main().timerAlertDue, Main().timerLogOut})
            EXPECT_FALSE(timer->Enabled()) << timer->Name() << " runs on after the close";
    }
};

// Asked while the log-out waits to send: the log-out's turn that ends the
// wait must not close the exit's question under the user, nor ask its own.
using ExitDuringALogOutsWaitTest = ExitDuringALogOutTest;

TEST_P(ExitDuringALogOutsWaitTest, AsksOnceAndKeepsTheAnswer)
{
    LogOutWaitingForAnUpload();
    FullDisk full;
    CommitText("Porada ve stredu", "Porada ve ctvrtek");
    Answer();
    // The wait ends while a question asked during it is open: the sending
    // at the connection's loss, the pass once the service lets it go.
    boxes_->during = [&] {
        if (!Main().LoggingOut())
            return;
        const uint32_t signIn = g.SignInGeneration;
        LoseTheConnection();
        RunUntil([&] { return g.SignInGeneration != signIn; });
        ReleaseTheService();
        RunUntil([&] { return !Main().LoggingOut(); });
    };
    Main().mnuExitClick();
    RunUntilItEnds();
    boxes_->during = nullptr;
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_NE(boxes_->boxes[0].text.find(kExitQuestion), std::string::npos) << boxes_->boxes[0].text;
    ExpectTheOneAnswerHonoured();
    ReleaseTheService();
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitDuringALogOutsWaitTest,
                         ::testing::Values(JoinedExitCase{"Ano", {plat::IDYES}, true},
                                           JoinedExitCase{"Ne", {plat::IDNO}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked from the tray under the log-out's own question: no exit runs nested
// in it, and its answer holds for both.
using ExitUnderTheLogOutsQuestionTest = ExitDuringALogOutTest;

TEST_P(ExitUnderTheLogOutsQuestionTest, RunsNothingNestedAndKeepsTheAnswer)
{
    SignInWithRecord("Porada");
    // The change cannot go up: the service holds every request.
    accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Hold(),
                          test_service::kAlways);
    FullDisk full;
    CommitText("Porada", "Porada v patek");
    // The user is told first, once.
    ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty(); }));
    boxes_->boxes.clear();
    Answer();
    LoseTheConnection();
    boxes_->during = [&] {
        if (boxes_->boxes.size() == 1)
            Main().pmnuExitClick();
    };
    Main().mnuUserLogoutClick();
    // Offline, its first turn ended the sign-in: the pass the service let
    // go applies nothing.
    ReleaseTheService();
    RunUntilItEnds();
    boxes_->during = nullptr;
    ExpectTheOneAnswerHonoured();
}

// The first answer went to a nested exit's question, the second to the
// log-out's.
INSTANTIATE_TEST_SUITE_P(Answers, ExitUnderTheLogOutsQuestionTest,
                         ::testing::Values(JoinedExitCase{"Ano", {plat::IDYES, plat::IDNO}, true},
                                           JoinedExitCase{"Ne", {plat::IDNO, plat::IDNO}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginServiceTest, AHiddenStartSignsInByItselfAppliesTheSettingsAndStaysHidden)
{
    RememberAccount(kAliceLogin, kAlicePassword, true, true, kAliceID);
    App.IsAutorun = 1;
    StartRun();
    ASSERT_TRUE(RunUntil([&] { return Main().signedIn == 1; }));

    EXPECT_EQ(Main().settingsApplied.load(), 1);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
    EXPECT_TRUE(Main().timerHodiny->Enabled());
    EXPECT_FALSE(Main().trayIcon->ApplicationVisible()) << "no start-up setting: kept hidden";
    EXPECT_EQ(App.IsAutorun, 0);
    EXPECT_LT(LogText().find("[AktivujNastaveni][BEGIN]"), LogText().find("[AktivujNastaveni][END]"));
    // The settings file holds what the settings step created.
    TNUsers remembered;
    ASSERT_TRUE(remembered.Load(TNGlobal::EnterUsersFolder()));
    TNSetup settings;
    ASSERT_TRUE(settings.Load(remembered, std::string(Dirs.UsersSetupFile.View())));
    EXPECT_EQ(settings.GetInt("homepageCalendarDayboxMode"), 4);
    EXPECT_TRUE(settings.GetBool("Settings_ShortcutMainWindow"));
}

TEST_F(LoginServiceTest, ARefusalShowsTheServicesTextLiterally)
{
    accounts_.RouteApi("login", [](const test_service::FormFields&, const test_service::Account*) {
        return std::string("<resno>-1</resno><result>Chybné heslo &lt;b&gt;x&lt;/b&gt;</result>");
    });
    StartRun();
    std::vector<uint8_t> openFlag;
    boxes_->during = [&] { openFlag.push_back(MessageBoxShown.load()); };
    App.IsAutorun = 1;
    Type(kAliceLogin, "spatne-heslo");
    Main().btn9Login->Click();
    ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxes_->boxes[0].caption, "Chyba přihlašování");
    EXPECT_EQ(boxes_->boxes[0].text, "Chybné heslo <b>x</b>");
    EXPECT_EQ(boxes_->boxes[0].flags & 0xF0, 0x10u);
    EXPECT_EQ(openFlag, std::vector<uint8_t>{1});
    EXPECT_FALSE(Main().autoLoginPending);
    EXPECT_EQ(App.IsAutorun, 0);
    EXPECT_EQ(Main().signedIn.load(), 0);
    EXPECT_TRUE(Main().edit9Login->Enabled());
    boxes_->during = nullptr;
}

TEST_F(LoginServiceTest, WithoutTheServiceTheAutomaticSignInRetriesEveryTenSeconds)
{
    RememberAccount(kAliceLogin, kAlicePassword, true);
    service_.Stop();
    StartRun();
    Main().timerOnline->SetEnabled(false);
    ASSERT_TRUE(Main().timerAutoLogin->Enabled());
    auto attempts = [&] { return LogCount("[TLogin][BEGIN] Tag = 1"); };
    ASSERT_TRUE(RunUntil([&] { return attempts() == 1 && !g.runningLogin && Main().timerAutoLogin->Enabled(); }));
    EXPECT_EQ(Main().timerAutoLogin->Interval(), 10000u);
    timers_->Advance(9000);
    EXPECT_EQ(attempts(), 1);
    ASSERT_TRUE(RunUntil([&] { return attempts() == 2 && !g.runningLogin && Main().timerAutoLogin->Enabled(); }));
    EXPECT_TRUE(boxes_->boxes.empty());
    EXPECT_TRUE(Main().autoLoginPending);
    EXPECT_EQ(Main().signedIn.load(), 0);
}

TEST_F(LoginServiceTest, ATypedExistingLoginIsConfirmedByARealPass)
{
    StartRun();
    Type(kAliceLogin, "");
    ASSERT_TRUE(
        RunUntil([&] { return Main().label9LoginTest->Caption() == "V pořádku, účet existuje. Zadejte heslo"; }));
    EXPECT_EQ(accounts_.RequestsNamed("username-exists").size(), 1u);
    Type("nikdo", "");
    ASSERT_TRUE(RunUntil([&] { return Main().label9LoginTest->Caption() == "Uživatelský účet neexistuje."; }));
}

TEST_F(LoginServiceTest, TheEmptyPageIsReportedOncePerRunAndNeverFromTheMainThread)
{
    // The report is held at the service until the window is built: a
    // window that sent it itself could not have been built meanwhile.
    std::mutex mutex;
    std::condition_variable changed;
    bool windowBuilt = false;
    int reports = 0;
    bool arrivedWhileBuilding = false;
    accounts_.RouteApi("send-stats", [&](const test_service::FormFields&, const test_service::Account*) {
        std::unique_lock<std::mutex> lock(mutex);
        ++reports;
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return windowBuilt; }))
            arrivedWhileBuilding = true;
        return std::string("<handshake>1</handshake><success>1</success>");
    });
    g.emptyLoginWindowStatsSent = 0;
    StartRun();
    {
        std::lock_guard<std::mutex> lock(mutex);
        windowBuilt = true;
    }
    changed.notify_all();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    Main().ShowLoginForm();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(reports, 1);
        EXPECT_FALSE(arrivedWhileBuilding);
    }
    g.emptyLoginWindowStatsSent = 1;
    // The handler's state ends with the test.
    accounts_.RouteApi("send-stats", [](const test_service::FormFields&, const test_service::Account*) {
        return std::string("<handshake>1</handshake><success>1</success>");
    });
}

TEST_F(LoginServiceTest, AfterSignInTheHeaderShowsHerNamesAndTheBellHerNotifications)
{
    // Her surname, which the fixture's account lacks.
    ASSERT_TRUE(accounts_.ChangeAccount(kAliceID, [](test_service::Account& alice) { alice.LastName = "Nováková"; }));
    sync_.Seed(
        test_service::kContacts,
        {{"UserID", std::to_string(kAliceID)}, {"ContactUserID", "1002"}, {"FirstName", "Bob"}, {"LastName", "Malý"}});
    for (int i = 0; i < 3; ++i) {
        const uint32_t record = sync_.SeedRecord(501, "Oběd " + std::to_string(i));
        sync_.Seed(test_service::kNotifications,
                   {{"RecipientUserID", std::to_string(kAliceID)},
                    {"Type", "10"},
                    {"Settings", "{\"SenderUserID\":1002,\"OrganizerID\":501,\"RecordID\":" + std::to_string(record) +
                                     ",\"Data\":\"\"}"}});
    }
    StartRun();
    Type(kAliceLogin, kAlicePassword);
    Main().btn9Login->Click();
    ASSERT_TRUE(RunUntil([&] { return Main().signedIn == 1; }));
    // The settings step makes the header once signed in.
    Main().CreateHeaderComponents();
    ASSERT_TRUE(RunUntil([&] { return Main().UpdateHeaderBell() == 3; }));
    Main().DispatchUiTag(__uiUpdateHeaderUser, 0);

    const TNHeaderUser shown = ::WindowState.HeaderUser();
    EXPECT_EQ(shown.Text.View(), "Alice\nNováková");
    EXPECT_EQ(View.GetComponent("btnHeaderBell")->Value, 3);
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconUnread);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
}

TEST_F(LoginServiceTest, WithTheServiceSilentThePageSaysSoAndSignsInOnceItAnswers)
{
    // The service resets every connection: the sign-in gets no answer.
    RememberAccount(kAliceLogin, kAlicePassword, true);
    service_.ArmFault(test_service::AccountService::kApiPath, test_service::Fault::Reset(), test_service::kAlways);
    StartRun();
    ASSERT_TRUE(RunUntil([&] {
        return LogCount("[TLogin][BEGIN] Tag = 1") == 1 && !g.runningLogin && Main().timerAutoLogin->Enabled();
    }));
    // The tags the job posted are worked off too: the page tells it.
    ASSERT_TRUE(RunUntil([&] { return NoAnswerShown(); })) << Main().label9LoginTest->Caption();
    // The cut connection is the transport's reason.
    ExpectNoAnswerShown(" Další pokus za 10 s.");
    EXPECT_EQ(LogCount("ui_tag = __uiTextUserLogged (101)"), 0);
    EXPECT_EQ(Main().signedIn.load(), 0);

    // The service is back: the retry 10 s later signs her in.
    service_.DisarmFaults();
    ASSERT_TRUE(RunUntil([&] { return Main().signedIn == 1; }));
    ASSERT_TRUE(RunUntil([&] { return LogCount("ui_tag = __uiTextUserLogged (101)") == 1; }));
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
    EXPECT_FALSE(NoAnswerShown());
}

// A service that could not be reached or was not trusted is told from a
// refused password, with the transport's reason, and never in the refusal's
// message box.
TEST_F(LoginServiceTest, AnUntrustedOrRedirectingServiceIsToldFromARefusedPasswordWithTheReason)
{
    test_service::Options tlsOptions;
    tlsOptions.Tls = true;
    test_service::TestService tls(tlsOptions);
    ASSERT_TRUE(tls.Start());
    test_service::AccountService tlsAccounts(tls);
    const std::string port = std::to_string(service_.Port());
    struct Case {
        const char* name;
        std::function<void()> arm;
        // The transport's reason; empty for a refused password, which has
        // its box.
        std::string reason;
    };
    const Case cases[] = {
        {"a self-signed certificate without the CA",
         [&] {
             PointServiceAt("127.0.0.1:" + std::to_string(tls.Port()));
             std::snprintf(App.ApiProtocol[0], sizeof(App.ApiProtocol[0]), "https");
             ASSERT_TRUE(BuildServerAddresses(App));
         },
         "SSL certificate problem"},
        {"a redirect to another host",
         [&] {
             service_.ArmFault(test_service::AccountService::kApiPath,
                               test_service::Fault::Redirect(307, "http://localhost:" + port + "/index.php"),
                               test_service::kAlways);
         },
         "redirect refused: http://localhost:" + port + "/index.php"},
        {"a refused password", [] {}, ""},
    };
    StartRun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointServiceAt("127.0.0.1:" + port);
        service_.DisarmFaults();
        boxes_->boxes.clear();
        Main().timerAutoLogin->SetEnabled(false);
        Main().autoLoginPending = false;
        c.arm();
        const int attempts = LogCount("[TLogin][BEGIN] Tag = 1");
        Type(kAliceLogin, c.reason.empty() ? "spatne-heslo" : kAlicePassword);
        Main().btn9Login->Click();
        ASSERT_TRUE(RunUntil([&] {
            return LogCount("[TLogin][BEGIN] Tag = 1") == attempts + 1 && !g.runningLogin &&
                   Main().btn9Login->Caption() == "Přihlásit";
        }));
        // The tags the job posted are worked off: a box or the page tells it.
        ASSERT_TRUE(RunUntil([&] { return !boxes_->boxes.empty() || NoAnswerShown(); }));
        EXPECT_EQ(Main().signedIn.load(), 0);
        if (c.reason.empty()) {
            ASSERT_EQ(boxes_->boxes.size(), 1u);
            EXPECT_EQ(boxes_->boxes[0].caption, "Chyba přihlašování");
            EXPECT_FALSE(NoAnswerShown());
            EXPECT_EQ(g.LoginTransportReason(), "");
            continue;
        }
        EXPECT_TRUE(boxes_->boxes.empty()) << "not a refused password";
        EXPECT_EQ(g.LoginTransportReason().rfind(c.reason, 0), 0u) << g.LoginTransportReason();
        ExpectNoAnswerShown(" Zkuste to později.");
    }
}

} // namespace
} // namespace shell_test
