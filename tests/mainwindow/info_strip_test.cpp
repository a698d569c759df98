/*
 * Tests the main window's info strip. Messages queued in g.InfoMessages are picked by
 * StartTimerInfoPruh and put into labelInfo by the strip timer. The label's Tag holds the index
 * being shown, and timerAnimace then slides pInfo open in 30 ms steps. Closing, clicking and
 * hovering all change what the strip shows. Calls made from a worker through TNWindowCalls are
 * checked to take effect only once plat::testing::Flush runs the posted work on the main thread.
 * MessageForUsersTest adds a local test service with one account, so the rules by which
 * DisplayMessageForUsers shows, reports and opens a message can be checked against real requests.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/info_messages.h"
#include "foundation/setup.h"
#include "mainwindow/dialog_bridge.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/window_calls.h"
#include "platform/core/shell_open.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/online_seams.h"
#include "tests/mainwindow/shell_fixture.h"
#include "tests/mainwindow/shell_recorders.h"
#include "tests/service/account_service.h"
#include "tests/service/one_shot_routes.h"
#include "tests/service/test_service.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

class InfoStripTest : public ShellTest {
protected:
    // Every test starts with an empty message list and an empty sound log, so the indexes returned
    // by Add start at 0.
    void SetUp() override
    {
        ShellTest::SetUp();
        g.InfoMessages.Clear();
        sounds.clear();
        // The hook is a lambda that captures nothing, so it can only reach the static sounds
        // vector.
        MainWindowHooks.PlaySoundA = [](int32_t sound) { sounds.push_back(sound); };
    }
    void TearDown() override
    {
        // The hook is unset before the base teardown, so the static vector takes no sounds after
        // this test ends.
        MainWindowHooks.PlaySoundA = nullptr;
        g.InfoMessages.Clear();
        ShellTest::TearDown();
    }
    // Shows what the strip's timer has been asked for.
    void RunStripTimer() { timers_->Advance(50); }
    // The caption survives a close of the strip (see ClosingThePanelKeepsItsMessage), so read it
    // together with ShownIndex.
    std::string Shown() const { return frmMainDLMR1->labelInfo->Caption(); }
    // The Tag is -1 whenever no message is shown, as the close tests check.
    int64_t ShownIndex() const { return frmMainDLMR1->labelInfo->Tag(); }

    // The vector is static because the sound hook cannot capture the fixture; SetUp clears it for
    // each test.
    static inline std::vector<int32_t> sounds;
    // The shell's fake clock, which stands still.
    static void AdvanceClock(int64_t ms) { dynamic_cast<plat::testing::FakeClock&>(plat::CurrentClock()).Advance(ms); }
    // Records every address handed to the shell to open, so a test can check what a click opened.
    ShellRecorder shell_;
};

TEST_F(InfoStripTest, ClosingTheShownMessageOpensTheNewestOfTheRestAndTheLastLeavesItClosed)
{
    // The first message is stamped one second before the other three, which share a second.
    g.InfoMessages.Add("older", "", false, 0, 1);
    AdvanceClock(1000);
    g.InfoMessages.Add("first of the same second", "", false, 0, 2);
    g.InfoMessages.Add("second of the same second", "", false, 0, 3);
    g.InfoMessages.Add("third of the same second", "", false, 0, 4);
    // With -2 and messages at indexes 0..3, the strip shows index 1: the first message added in
    // the newest second, not the last one added.
    Main().StartTimerInfoPruh(-2);
    RunStripTimer();
    EXPECT_EQ(Shown(), "first of the same second");
    EXPECT_EQ(ShownIndex(), 1);

    const char* next[] = {"second of the same second", "third of the same second", "older"};
    for (const char* expected : next) {
        // Each close removes the shown message and drops the height to 0 at once. The next timer
        // run then shows the rest of the same second in the order they were added, and the older
        // message last.
        Main().btnInfoZavritClick();
        EXPECT_EQ(Main().pInfo->Height(), 0);
        RunStripTimer();
        EXPECT_EQ(Shown(), expected);
    }
    // The last close empties the list, so the timer finds nothing to show: the Tag stays -1 and
    // the panel stays hidden.
    Main().btnInfoZavritClick();
    RunStripTimer();
    EXPECT_EQ(g.InfoMessages.Count(), 0);
    EXPECT_EQ(Main().pInfo->Height(), 0);
    EXPECT_EQ(ShownIndex(), -1);
    EXPECT_FALSE(Main().pInfo->Visible());

    // An index outside the list changes nothing.
    g.InfoMessages.Add("kept", "", false, 0, 5);
    // Only index 0 exists after this Add, so index 3 is out of range.
    Main().StartTimerInfoPruh(3);
    RunStripTimer();
    EXPECT_EQ(ShownIndex(), -1);
    EXPECT_EQ(Main().pInfo->Height(), 0);
}

TEST_F(InfoStripTest, OpensInSixStepsOfThirtyMillisecondsWithOneSoundPerMessage)
{
    // Add returns the new message's index, which is passed straight to the strip.
    const int32_t index = g.InfoMessages.Add("text", "hint", false, 0, 1);
    Main().StartTimerInfoPruh(index);
    RunStripTimer();
    EXPECT_EQ(Main().labelInfo->Hint(), "hint");
    // Showing the message plays one sound, with the value 0.
    EXPECT_EQ(sounds, std::vector<int32_t>{0});
    std::vector<int> heights;
    for (int tick = 0; tick < 6; ++tick) {
        timers_->Advance(30);
        heights.push_back(Main().pInfo->Height());
    }
    // Each 30 ms tick adds 5 pixels, and the sixth tick stops at the full height of 29 instead of
    // 30.
    EXPECT_EQ(heights, (std::vector<int>{5, 10, 15, 20, 25, 29}));
    EXPECT_TRUE(Main().timerAnimace->Enabled());
    // A seventh tick turns the animation timer off and leaves the height at 29.
    timers_->Advance(30);
    EXPECT_FALSE(Main().timerAnimace->Enabled());
    EXPECT_EQ(Main().pInfo->Height(), 29);
    EXPECT_TRUE(Main().pInfo->Visible());
    // The animation ticks play no further sound.
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(InfoStripTest, ClosingWhileItOpensLeavesTheStripClosed)
{
    g.InfoMessages.Add("only", "", false, 0, 1);
    Main().StartTimerInfoPruh(-2);
    RunStripTimer();
    // One tick opens the strip to a height of 5 before the close arrives.
    timers_->Advance(30);
    Main().btnInfoZavritClick();
    // Eight ticks are more than the seven a full opening needs. The height staying 0 shows that
    // the close stopped the animation rather than being overtaken by it.
    for (int tick = 0; tick < 8; ++tick)
        timers_->Advance(30);
    EXPECT_EQ(Main().pInfo->Height(), 0);
}

TEST_F(InfoStripTest, AClickActsByTheMessageIdAndRemovesTheMessage)
{
    struct Case {
        int32_t id;
        bool opensHomepage;
        bool closes;
    };
    // These cases trace the click handling: ids 0 and 7 open the homepage, id 6 allows an exit and
    // asks the window to close, and id 3 only removes the message.
    const Case cases[] = {{0, true, false}, {7, true, false}, {6, false, true}, {3, false, false}};
    int closes = 0;
    // The close query vetoes the close, so the window under test stays open while each attempt is
    // counted.
    Main().OnCloseQuery = [&](plat::TComponent*, bool& canClose) {
        ++closes;
        canClose = false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ::c.ExitAllowed = 0;
        closes = 0;
        shell_.Clear();
        // The message with id 99 is added first and stays in the list. The later clock stamp makes
        // the clicked message the newest.
        g.InfoMessages.Add("other", "", false, 0, 99);
        AdvanceClock(1000);
        Main().StartTimerInfoPruh(g.InfoMessages.Add("clicked", "", false, 0, c.id));
        RunStripTimer();
        Main().labelInfo->Click();
        EXPECT_EQ(shell_.Opened(),
                  c.opensHomepage ? std::vector<std::string>{App.HomepageUrl} : std::vector<std::string>{});
        EXPECT_EQ(::c.ExitAllowed != 0, c.closes);
        EXPECT_EQ(closes, c.closes ? 1 : 0);
        EXPECT_EQ(g.InfoMessages.Find(c.id), -1);
        // Only the clicked message is removed; the one with id 99 remains.
        EXPECT_EQ(g.InfoMessages.Count(), 1);
        g.InfoMessages.Clear();
    }
    ::c.ExitAllowed = 0;
}

TEST_F(InfoStripTest, HoveringTheTextUnderlinesItInYellow)
{
    Main().labelInfo->MouseEnter();
    // Entering the label sets the text colour and underlines it; leaving restores white with no
    // style.
    EXPECT_EQ(Main().labelInfo->Font().Color(), 0x00FFFFu);
    EXPECT_EQ(Main().labelInfo->Font().Style(), plat::fsUnderline);
    Main().labelInfo->MouseLeave();
    EXPECT_EQ(Main().labelInfo->Font().Color(), 0xFFFFFFu);
    EXPECT_EQ(Main().labelInfo->Font().Style(), 0u);
}

TEST_F(InfoStripTest, TheNewVersionNoticeIsAddedOnceAndWorkersReachItOnTheMainThread)
{
    // The worker's call is posted, so nothing is added until the flush runs it on the main thread.
    std::thread worker([] { TNWindowCalls::UpozorniNaNovouVerzi(); });
    worker.join();
    EXPECT_EQ(g.InfoMessages.Count(), 0);
    plat::testing::Flush();
    // A second request, this time from the main thread, must not add another notice.
    Main().UpozorniNaNovouVerzi();
    plat::testing::Flush();
    ASSERT_EQ(g.InfoMessages.Count(), 1);
    TNInfoMessage notice;
    ASSERT_TRUE(g.InfoMessages.Get(0, notice));
    // This is id 7, which the click test above shows opens the homepage.
    EXPECT_EQ(notice.ID, 7);
    EXPECT_EQ(notice.Title.View(), "Nainstalujte nejnovější verzi Dalmora. Stahujte zdarma ZDE");
    EXPECT_EQ(notice.Text.View(), "Kliknutím otevřete domovskou www stránku programu");
    RunStripTimer();
    EXPECT_EQ(Shown(), "Nainstalujte nejnovější verzi Dalmora. Stahujte zdarma ZDE");
}

TEST_F(InfoStripTest, AWorkersStripRequestAndVersionBlinkRunOnTheMainThread)
{
    ASSERT_TRUE(View.InitMainStatusBar());
    // The second status bar's label carries the version text that the blink replaces.
    plat::TLabel* version = View.StatusBars[1].Label();
    ASSERT_NE(version, nullptr);
    const std::string caption = version->Caption();
    const uint64_t key = g.InfoMessages.AddKeyed("from a worker", "", false, 0, 1);
    std::thread worker([key] {
        // The worker posts three calls: the strip request and two blinks. None of them acts before
        // the flush.
        TNWindowCalls::ArmInfoPruhForMessage(key);
        TNWindowCalls::StatusVersionBlink(0x0000FF, "Stahuji...");
        TNWindowCalls::StatusVersionBlink(0x00FF00, nullptr);
    });
    worker.join();
    EXPECT_FALSE(Main().timerInfoPruh->Enabled());
    EXPECT_EQ(version->Caption(), caption);
    plat::testing::Flush();
    EXPECT_TRUE(Main().timerInfoPruh->Enabled());
    // The first blink sets the caption. The second passes nullptr, which keeps that caption and
    // changes only the colour.
    EXPECT_EQ(version->Caption(), "Stahuji...");
    EXPECT_EQ(version->Font().Color(), 0x00FF00u);
}

TEST_F(InfoStripTest, TheVersionPanelMakesRoomForTheUpdatesText)
{
    ASSERT_TRUE(View.InitMainStatusBar());
    View.ResizeMainStatusBar();
    // What the start posted to the bar (the version's text) lands first.
    plat::testing::Flush();
    TNStatusBar& panel = View.StatusBars[1];
    // The panel's width with only the version text, before the longer text arrives.
    const int32_t versionWidth = panel.Panel()->Width();
    Main().StatusVersionBlink(0xC0C0C0, "Probíhá stahování dat pro automatickou aktualizaci...");
    const int32_t textWidth = panel.GetTextWidth();
    EXPECT_GT(textWidth, versionWidth) << "a text longer than the version's";
    EXPECT_GE(panel.Label()->Width(), textWidth) << "the label shows it whole";
    // After the blink, the label widens to fit the whole text and the panel widens to hold the
    // label at its left offset.
    EXPECT_GE(panel.Panel()->Width(), panel.Label()->Left() + textWidth) << "and the panel holds the label";
}

// ---------------------------------------------------------------------------
// The message for users

constexpr uint32_t kUserId = 1001;
constexpr const char* kLogin = "alice@example.test";
constexpr const char* kPassword = "heslo";

// The accounts and routes are built over the service in the constructor. The members are declared
// in the order service_, accounts_, routes_, so each reference is to an object that already
// exists.
class MessageForUsersTest : public InfoStripTest {
protected:
    MessageForUsersTest() : accounts_(service_), routes_(service_, accounts_) {}
    void SetUp() override
    {
        InfoStripTest::SetUp();
        ASSERT_TRUE(service_.Start());
        test_service::Account alice;
        alice.UserID = kUserId;
        alice.UserName = "alice";
        alice.Email = kLogin;
        alice.Password = kPassword;
        accounts_.AddAccount(alice);
        // App is saved here and restored in TearDown, because the server address below points it
        // at the local service's port.
        savedApp_ = App;
        App.PimServersCount = 1;
        std::snprintf(App.ApiProtocol[0], sizeof(App.ApiProtocol[0]), "http");
        std::snprintf(App.ApiDomain[0], sizeof(App.ApiDomain[0]), "127.0.0.1:%u/index.php", service_.Port());
        ASSERT_TRUE(BuildServerAddresses(App));
        ::Setup.SetString("SmsUcet_Username", kLogin, TNSetupItem::kText8);
        g.UpdateAccount([](TNAccount& account) { account.Password.Set(kPassword); });
        MessageBoxShown = 0;
    }
    void TearDown() override
    {
        // A report may still be running on a worker, so it is waited for before App and the
        // account are reset under it.
        WaitForReport();
        App = savedApp_;
        g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
        g.LastAnnouncedVersion = 0;
        MessageBoxShown = 0;
        InfoStripTest::TearDown();
    }
    void SetMessage(uint32_t id, int32_t target, const char* url)
    {
        g.UpdateAccount([&](TNAccount& account) {
            account.MessageID = id;
            account.MessageType = target;
            account.MessageTitle.Set("Nadpis");
            account.MessageText.Set("Text zprávy");
            account.MessageUrl.Set(url);
        });
    }
    // The limit only stops a hung test.
    void WaitForReport()
    {
        // 6000 waits of 10 ms give a cap of 60 seconds.
        for (int i = 0; i < 6000 && g.FlagMessageWorkerBusy; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Counts the flag reports the service received, and checks that each one carries the login as
    // Username.
    int FlagRequests() const
    {
        int count = 0;
        for (const auto& request : accounts_.Requests()) {
            if (request.Name == "flag-message-for-users") {
                EXPECT_EQ(test_service::FieldValue(request.Fields, "Username"), kLogin);
                ++count;
            }
        }
        return count;
    }

    ScopedTimeouts config_;
    test_service::TestService service_;
    test_service::AccountService accounts_;
    test_service::OneShotRoutes routes_;
    TNAppInfo savedApp_{};
};

TEST_F(MessageForUsersTest, ShowsReportsAndOpensByTheRules)
{
    const int64_t now = 2'000'000;
    struct Case {
        const char* name;
        uint32_t id;
        int32_t target;
        int64_t sinceLast;
        uint32_t lastId;
        bool boxOpen;
        int32_t newestVersion; // against App.VersionNumber: -1 older, 0 equal, 1 newer
        const char* url;
        bool shown;
        bool handled;
        bool opened;
    };
    // The cases cover every rule. A message is skipped when less than 72000 ms have passed (71999
    // is too soon, 72000 is enough), when its id equals the last one or is 0, or when a message
    // box is open. Target 1 is shown; target 2 is shown only if the announced version is newer;
    // target 3 is never shown. A message that is not skipped is handled and reported either way.
    // Only http and https addresses are opened.
    const Case cases[] = {
        {"too soon after the last", 50, 1, 71999, 49, false, 0, "https://a.test/", false, false, false},
        {"the same id again", 50, 1, 72000, 50, false, 0, "https://a.test/", false, false, false},
        {"no message", 0, 1, 72000, 49, false, 0, "https://a.test/", false, false, false},
        {"a message box is open", 50, 1, 72000, 49, true, 0, "https://a.test/", false, false, false},
        {"target 1", 50, 1, 72000, 49, false, 0, "https://a.test/", true, true, true},
        {"target 2, older service version", 51, 2, 72000, 49, false, -1, "http://a.test/", false, true, false},
        {"target 2, equal service version", 52, 2, 72000, 49, false, 0, "http://a.test/", false, true, false},
        {"target 2, newer service version", 53, 2, 72000, 49, false, 1, "http://a.test/", true, true, true},
        {"target 3", 54, 3, 72000, 49, false, 1, "https://a.test/", false, true, false},
        {"an address of another scheme", 55, 1, 72000, 49, false, 0, "javascript:alert(1)", true, true, false},
        {"an empty address", 56, 1, 72000, 49, false, 0, "", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.Clear();
        boxes_->boxes.clear();
        const int flagsBefore = FlagRequests();
        SetMessage(c.id, c.target, c.url);
        // Announces a version one below, equal to, or one above the program's own.
        g.LastAnnouncedVersion = App.VersionNumber + c.newestVersion;
        Main().lastMessageForUsersTime = now - c.sinceLast;
        Main().lastMessageForUsersId = c.lastId;
        MessageBoxShown = c.boxOpen ? 1 : 0;

        Main().DisplayMessageForUsers(now);
        // The report is sent on a worker, so it must finish before requests are counted.
        WaitForReport();

        ASSERT_EQ(boxes_->boxes.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(boxes_->boxes[0].caption, "Zpráva pro uživatele Dalmora");
            EXPECT_EQ(boxes_->boxes[0].text, "Nadpis\n\nText zprávy");
        }
        EXPECT_EQ(Main().lastMessageForUsersId, c.handled ? c.id : c.lastId);
        // Handling records both the id and the current time; a skipped message leaves both as they
        // were.
        EXPECT_EQ(Main().lastMessageForUsersTime, c.handled ? now : now - c.sinceLast);
        EXPECT_EQ(FlagRequests() - flagsBefore, c.handled ? 1 : 0);
        if (c.handled) {
            EXPECT_TRUE(routes_.MessageFlagged(kUserId, c.id));
        }
        EXPECT_EQ(shell_.Opened(), c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        // The box flag is back to its value on entry, even after a box was shown.
        EXPECT_EQ(MessageBoxShown.load(), c.boxOpen ? 1 : 0);
    }
}

TEST_F(MessageForUsersTest, AStalledServiceNeverHoldsTheWindow)
{
    // The service holds the report until the window is back, with the
    // program's own time-outs: only the test ends the hold. A window that
    // waited for the report would be back only once the releaser gives up.
    SetTransportConfig(TNTransportConfig());
    // The service holds the flag request instead of answering it.
    accounts_.ArmApiFault("flag-message-for-users", test_service::ApiFault::Hold());
    std::atomic<bool> back{false};
    std::atomic<bool> gaveUp{false};
    std::thread releaser([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The releaser waits until a request is held and the window call has returned, for at most
        // 60 seconds.
        while ((accounts_.Held() == 0 || !back) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // If the wait ran out before the window returned, the test fails with a message.
        gaveUp = !back;
        accounts_.ReleaseHeld();
    });
    SetMessage(60, 3, "");
    Main().DisplayMessageForUsers(2'000'000);
    // The report waits in the service on a worker: back here at once. Both
    // are read before the releaser may let the report through.
    EXPECT_FALSE(routes_.MessageFlagged(kUserId, 60));
    // The worker is still busy, because its request is held in the service.
    EXPECT_TRUE(g.FlagMessageWorkerBusy);
    back = true;
    releaser.join();
    EXPECT_FALSE(gaveUp) << "the window waited for the report";
    WaitForReport();
    // Once the request is released, the worker finishes and the message is recorded as flagged.
    EXPECT_TRUE(routes_.MessageFlagged(kUserId, 60));
}

TEST_F(InfoStripTest, ClosingThePanelKeepsItsMessage)
{
    // The strip is closed both directly and through the posted window call.
    for (const bool throughHook : {false, true}) {
        SCOPED_TRACE(throughHook);
        g.InfoMessages.Clear();
        const int32_t index = g.InfoMessages.Add("kept", "", false, 0, 1);
        Main().StartTimerInfoPruh(index);
        RunStripTimer();
        for (int tick = 0; tick < 7; ++tick)
            timers_->Advance(30);
        // Seven ticks open the strip to its full height of 29.
        ASSERT_EQ(Main().pInfo->Height(), 29);
        ASSERT_EQ(ShownIndex(), index);

        if (throughHook) {
            // The log-out's way: posted to the window.
            TNWindowCalls::ZavriInfoPanel();
            plat::testing::Flush();
        } else {
            Main().ZavriInfoPanel();
        }
        EXPECT_EQ(Main().pInfo->Height(), 0);
        EXPECT_EQ(ShownIndex(), -1);
        // Closing the panel removes no message and leaves the label's caption in place; only the
        // height and the shown index reset.
        EXPECT_EQ(g.InfoMessages.Count(), 1);
        EXPECT_EQ(Shown(), "kept");
    }
}

} // namespace
} // namespace shell_test
