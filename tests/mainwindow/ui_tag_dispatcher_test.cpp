/*
 * Tests the dispatcher that carries UI tags from any thread to the main window. g.SetUpdateUiTag
 * queues a tag and its parameter in g.uiTags, and timerUpdateUI takes one tag per tick on the main
 * thread and does that tag's work. The fixture installs a fake clock and a shell starter that only
 * counts, and puts both back in TearDown. Post pairs one queued tag with a Flush of the loop and
 * an advance of 10 on the timers. The cases check single tags, the order and thread of queued
 * work, waiting while a data set is saved, and recovery after a throw.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/online_pass.h"
#include "online/update.h"
#include "platform/core/shell_open.h"
#include "platform/core/thread.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "platform/testing/fake_clock.h"
#include "tests/mainwindow/shell_fixture.h"
#include "view/view.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

// Atomic because a shell start can come from a thread other than the test's. The test waits for
// running threads before reading it.
std::atomic<int> shellStarts{0};

// Counts each shell start and reports success with error 0, so nothing is actually opened.
bool CountShellStart(const std::vector<std::string>&, int* error)
{
    if (error != nullptr)
        *error = 0;
    ++shellStarts;
    return true;
}

class UiTagDispatcherTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The queue is cleared after Settle, so tags posted while the window settles are not
        // counted.
        Settle();
        g.uiTags.Clear();
        shellStarts = 0;
        plat::SetShellStarter(&CountShellStart);
        // The current clock is saved before the fake one is installed, so TearDown can put it
        // back.
        previousClock_ = &plat::CurrentClock();
        plat::SetClock(&clock_);
    }
    void TearDown() override
    {
        plat::SetClock(previousClock_);
        ShellTest::TearDown();
        plat::SetShellStarter(nullptr);
        g.uiTags.Clear();
    }

    // A worker's post, then the loop's turn and one tick of the timer.
    void Post(int16_t tag, uint32_t param = 0)
    {
        g.SetUpdateUiTag(tag, param);
        Tick();
    }
    void Tick()
    {
        // Flush lets the loop run what the post sent, which enables the timer. The advance then
        // fires the timer once.
        plat::testing::Flush();
        timers_->Advance(10);
    }

    // The panels of a new window (the fixture makes one per case).
    static void NewStatusBar()
    {
        // Clearing the flag makes InitMainStatusBar build the panels again for this window.
        View.StatusBarInitialised = 0;
        View.InitMainStatusBar();
    }
    static std::string StatusText()
    {
        plat::TLabel* label = View.StatusBars[6].Label();
        // "(no panel)" tells a missing label apart from an empty caption, which is what tag 107
        // expects.
        return label != nullptr ? label->Caption() : "(no panel)";
    }

    // Sleeps on this clock are recorded, and the deactivation test counts them.
    plat::testing::FakeClock clock_{1700000000000};
    // The fixture's own clock, back after the test.
    plat::Clock* previousClock_ = nullptr;
};

TEST_F(UiTagDispatcherTest, EachTagDoesWhatItsTableLineSays)
{
    struct Case {
        int16_t tag;
        uint32_t param;
        std::function<void()> before;
        std::function<void()> check;
    };
    const int32_t offline = App.TrayIconOffline;
    const int32_t online = App.TrayIconNormal;
    // Both helpers read the page fixture's call log, which each case clears before posting.
    auto calls = [this] { return Pages().Calls; };
    auto has = [this](const std::string& call) {
        return std::find(Pages().Calls.begin(), Pages().Calls.end(), call) != Pages().Calls.end();
    };
    // Each case names a tag and its parameter, a setup run before the post, and the checks run
    // after it. Tags -2, -1, 3 and the unknown 555 all leave the tray icon offline.
    const Case cases[] = {
        {-2, 0, [this] { SignIn(); },
         [&] {
             EXPECT_EQ(Main().trayIcon->IconIndex(), offline);
             EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN] closing_application = 0"), 1);
             EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
         }},
        {-1, 0, [this, online] { Main().trayIcon->SetIconIndex(online); },
         [&] {
             EXPECT_EQ(Main().trayIcon->IconIndex(), offline);
             EXPECT_TRUE(has("UpdateZentor"));
         }},
        {1, 0, [this] { RememberAccount("alice", "secret1", false); },
         [&] {
             EXPECT_EQ(Main().trayIcon->IconIndex(), online);
             EXPECT_EQ(Main().mnuUserLogout->Caption(), "Odhlásit uživatele alice");
             EXPECT_EQ(Main().pmnuUserLogout->Caption(), "Odhlásit uživatele alice");
             EXPECT_TRUE(has("UpdateZentor"));
             EXPECT_EQ(LogCount("[TfrmMainDLMR1::UpdateHeader][BEGIN]"), 1);
         }},
        {2, 0, [this, offline] { Main().trayIcon->SetIconIndex(offline); },
         [&] {
             EXPECT_EQ(LogCount("[timerUpdateUITimer] __uiOnlineAndLoginNotTested"), 1);
             EXPECT_EQ(Main().trayIcon->IconIndex(), online);
             EXPECT_TRUE(has("UpdateZentor"));
         }},
        {3, 0, [this] { Main().Show(); },
         [&] {
             EXPECT_EQ(Main().trayIcon->IconIndex(), offline);
             EXPECT_EQ(LogCount("[FormCloseQuery][BEGIN]"), 1) << "the window is asked to close";
         }},
        {8, 7, nullptr,
         [&] {
             // Parameter 7 goes to both home page handlers, tasks first and notes second.
             EXPECT_EQ(calls(), (std::vector<std::string>{"OnHpTasksChange 7", "OnHpNoteChange 7"}));
         }},
        {9, 0, [this] { SignIn(); },
         [&] {
             EXPECT_TRUE(has("zentorGetUpcomingEvents"));
             EXPECT_EQ(LogCount("caller = timerUpdateUITimer (9, __uiUpdateShownData_NoSync)"), 2);
             EXPECT_EQ(picturesJobs, 0) << "no job 6 after that refresh";
         }},
        {10, 0,
         [this] {
             SignIn();
             // Tag 10 opens the organizer in organizerToOpen within the account in
             // organizerToOpenAccount, here 502 in account 1.
             Main().organizerToOpen = 502;
             Main().organizerToOpenAccount = 1;
         },
         [&] {
             EXPECT_TRUE(has("UpdateZentor"));
             EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kPages);
             EXPECT_TRUE(has("Pages_ShowCalendarOrPage 1 502")) << "in the organizer's own account";
         }},
        {11, 0, nullptr,
         [&] {
             EXPECT_EQ(LogCount("[timerUpdateUITimer][BEGIN] ui_tag =  (11)"), 1);
             EXPECT_EQ(LogCount("[FastSync] caller = __uiFastSync"), 1);
         }},
        {12, 0, nullptr,
         [&] { EXPECT_EQ(calls(), std::vector<std::string>{"RefreshAllDayboxes UpdateZentor(st_changed = true)"}); }},
        {106, 0, [] { NewStatusBar(); }, [&] { EXPECT_EQ(StatusText(), "Synchronizuji..."); }},
        {107, 0,
         [this] {
             // Tag 107 is posted after 106 on the same new status bar, so there is a text for it
             // to clear.
             NewStatusBar();
             Post(106);
         },
         [&] { EXPECT_EQ(StatusText(), ""); }},
        {200, 0, nullptr,
         [&] {
             EXPECT_EQ(calls(), (std::vector<std::string>{"zentorGetUpcomingEvents", "UpdateZentor"}));
         }},
        {201, 0, [this] { SignIn(); },
         [&] {
             EXPECT_TRUE(has("ClearZentorListBuilt"));
             EXPECT_TRUE(has("UpdateZentor"));
             EXPECT_EQ(LogCount("caller = timerUpdateUITimer (__uiUpdateSubscribedOrganizers)"), 2);
         }},
        {202, 0, [this] { Main().pSideboard->SetVisible(true); },
         [&] { EXPECT_EQ(calls(), std::vector<std::string>{"ReopenSideboard"}); }},
        {555, 0, [this, online] { Main().trayIcon->SetIconIndex(online); },
         [&] {
             EXPECT_EQ(LogCount("[timerUpdateUITimer] default ui_tag = 555"), 1);
             EXPECT_EQ(Main().trayIcon->IconIndex(), offline);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        // Every case gets its own main window and a settled loop. The log count taken before the
        // post lets the check see exactly one BEGIN line for this tag.
        MakeMainWindow();
        Settle();
        if (item.before)
            item.before();
        Pages().Calls.clear();
        picturesJobs = 0;
        const int before = LogCount("[timerUpdateUITimer][BEGIN] ui_tag = ");
        Post(item.tag, item.param);
        EXPECT_EQ(LogCount("[timerUpdateUITimer][BEGIN] ui_tag = ") - before, 1);
        item.check();
        // runningUiTag is back to 0 once the tag's tick returns.
        EXPECT_EQ(g.runningUiTag.load(), 0);
        // Each case reads its own log lines.
        std::filesystem::remove_all(home_.Path() + "log/");
        std::filesystem::create_directories(home_.Path() + "log/");
        // Users and ExitAllowed are reset as well, so the next case starts from nothing.
        Uzivatele.Resize(0);
        Uzivatele.AktivniUzivatel = -1;
        c.ExitAllowed = 0;
    }
}

TEST_F(UiTagDispatcherTest, TheStartPageOpensOnceAndOnlyWhenTheSettingAsks)
{
    ::Setup.SetValue("SettingsStartupDalmoraCz", 0, TNSetupItem::kBool);
    // With the setting off, tag 1 still uses up StartPageWanted and opens nothing. With no active
    // user, the logout items keep their caption without a name.
    Post(1);
    EXPECT_EQ(g.StartPageWanted.load(), 0) << "the flag is used up either way";
    EXPECT_EQ(Main().mnuUserLogout->Caption(), "Odhlásit uživatele") << "no active user";

    g.StartPageWanted = 1;
    ::Setup.SetValue("SettingsStartupDalmoraCz", 1, TNSetupItem::kBool);
    // Two posts with the flag set once give one shell start, because the first post uses the flag
    // up. The start runs on another thread, so it is awaited before counting.
    Post(1);
    Post(1);
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    plat::testing::Flush();
    EXPECT_EQ(shellStarts.load(), 1);
    ::Setup.SetValue("SettingsStartupDalmoraCz", 0, TNSetupItem::kBool);
}

TEST_F(UiTagDispatcherTest, TheSignInTextsGoToTheInfoLabelInTheirColour)
{
    const std::pair<int16_t, const char*> texts[] = {
        {100, "Přihlašuji uživatele"}, {101, "Uživatel přihlášen"}, {102, "Načítám data"}, {104, "Pracuji"},
        {105, "Spouštím aplikaci"},
    };
    for (const auto& [tag, text] : texts) {
        // The colour is reset before each post, so each tag is seen to set it by itself.
        Main().label9LoginTest->Font().SetColor(plat::clBlack);
        Post(tag);
        EXPECT_EQ(Main().label9LoginTest->Caption(), text) << tag;
        EXPECT_EQ(Main().label9LoginTest->Font().Color(), 0xFFFF00u) << tag;
    }
    // Tag 103 shows the total alone while the position is 0, and position/total once it moves.
    g.loadingDataPos = 0;
    g.loadingDataCount = 250;
    Post(103);
    EXPECT_EQ(Main().label9LoginTest->Caption(), "Načítám 250 položek");
    g.loadingDataPos = 100;
    Post(103);
    EXPECT_EQ(Main().label9LoginTest->Caption(), "Načítám 100/250");
}

TEST_F(UiTagDispatcherTest, UpdateTagSetsTheFlagsAndClosesTheWindow)
{
    Main().Show();
    AutoUpdate.PozadavekAktualizace = 0;
    AutoUpdate.ProvestAktualizaci = 0;
    g.WantUpdate = 0;
    c.RealExit = 0;
    c.ExitAllowed = 1;
    // Tag 7 raises the update and real-exit flags, clears ExitAllowed and closes the window.
    // FormCloseQuery lets it close because of the real exit.
    Post(7);
    EXPECT_EQ(g.WantUpdate.load(), 1);
    EXPECT_EQ(c.RealExit.load(), 1);
    EXPECT_EQ(c.ExitAllowed.load(), 0);
    EXPECT_EQ(AutoUpdate.PozadavekAktualizace, 1);
    EXPECT_EQ(AutoUpdate.ProvestAktualizaci, 1);
    EXPECT_EQ(LogCount("[FormCloseQuery][END] CanClose = 1"), 1) << "the real exit lets it close";
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconOffline);
    // These globals outlive the test, so they are put back.
    AutoUpdate.PozadavekAktualizace = 0;
    AutoUpdate.ProvestAktualizaci = 0;
    g.WantUpdate = 0;
    c.RealExit = 0;
    g.Close = 0;
}

TEST_F(UiTagDispatcherTest, ADeactivatedAccountIsToldAndLoggedOutOnlyWithAnActiveUser)
{
    struct Case {
        const char* what;
        bool active;
        uint8_t signedIn;
        int32_t deactivated;
        int32_t deleted;
        bool told;
    };
    // Deactivated tells the user only when signed in, while Deleted tells even without sign-in.
    // Neither tells anything when no user is active.
    const Case cases[] = {
        {"signed in, first field", true, 1, 1, 0, true},
        {"not signed in, first field only", true, 0, 1, 0, false},
        {"second field", true, 0, 0, 1, true},
        {"no active user", false, 1, 1, 1, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        MakeMainWindow();
        Settle();
        const int32_t index = RememberAccount("alice", "secret1", false, item.active);
        Uzivatele.UpdateUser(index, [&](TNUser& user) {
            user.Deactivated = item.deactivated;
            user.Deleted = item.deleted;
        });
        if (!item.active)
            Uzivatele.AktivniUzivatel = -1;
        Main().signedIn = item.signedIn;
        // Counts sleeps of 300 on the fake clock; telling the user adds exactly one.
        auto pauses = [this] {
            const std::vector<int64_t> sleeps = clock_.Sleeps();
            return std::count(sleeps.begin(), sleeps.end(), 300);
        };
        const auto before = pauses();
        Post(997);
        // The box is asked from the loop, once the tag's tick has returned.
        plat::testing::Flush();
        EXPECT_EQ(LogCount("[timerUpdateUITimer][BEGIN] ui_tag = __uiDeactivatedUser (997)"), 1);
        // The message box caption shows whether the user was told. A case that tells also pauses
        // once and logs the user out; the box fields are reset after each case.
        EXPECT_EQ(MessageBoxFields.Caption == "Účet deaktivován", item.told);
        EXPECT_EQ(pauses() - before, item.told ? 1 : 0) << "the 300 ms pause";
        EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN]"), item.told ? 1 : 0);
        MessageBoxFields = TNMessageBoxFields{};
        std::filesystem::remove_all(home_.Path() + "log/");
        std::filesystem::create_directories(home_.Path() + "log/");
        Uzivatele.Resize(0);
        Uzivatele.AktivniUzivatel = -1;
    }
}

// ---------------------------------------------------------------------------
// The queue as the dispatcher works it off

TEST_F(UiTagDispatcherTest, TenTagsTakeTenTicksAndTheTimerStopsAfterTheLast)
{
    // Ten tags are queued before the loop runs. One Flush enables the timer and each advance takes
    // one tag, so the count drops by one per tick and the timer turns off after the tenth.
    for (uint32_t i = 0; i < 10; ++i)
        g.SetUpdateUiTag(__uiUpdateHpNotesAndTasks, i);
    plat::testing::Flush();
    for (int tick = 1; tick <= 10; ++tick) {
        EXPECT_TRUE(Main().timerUpdateUI->Enabled()) << tick;
        timers_->Advance(10);
        EXPECT_EQ(g.uiTags.Count(), 10 - tick);
    }
    EXPECT_FALSE(Main().timerUpdateUI->Enabled());
    EXPECT_EQ(Pages().Count("OnHpTasksChange 9"), 1);
    // The queue count line is logged nine times over the ten ticks.
    EXPECT_EQ(LogCount("[timerUpdateUITimer] g.uiTagsCount = "), 9);
}

// What the online runs queued is on the screen once the timer says so: not
// while a tag of theirs waits, once per count of ended runs, and also after
// a run that queued nothing.
TEST_F(UiTagDispatcherTest, TheTimerTellsOnceTheTagsOfTheEndedRunsAreWorkedOff)
{
    constexpr const char* kWorkedOff = "[timerUpdateUITimer][WORKED_OFF] online runs = ";
    const int before = LogCount(kWorkedOff);
    for (uint32_t i = 0; i < 3; ++i)
        g.SetUpdateUiTag(__uiUpdateHpNotesAndTasks, i);
    // A run ends while its three tags wait. RunsEnded gives the number the log line must carry.
    TOnline::RunEnded();
    const uint32_t runs = TOnline::RunsEnded();
    plat::testing::Flush();
    for (int tick = 1; tick <= 2; ++tick) {
        timers_->Advance(10);
        EXPECT_EQ(LogCount(kWorkedOff), before) << "told with tags waiting, tick " << tick;
    }
    // The third tick empties the queue, and only then is the worked-off line written, once, with
    // the run count.
    timers_->Advance(10);
    ASSERT_EQ(g.uiTags.Count(), 0);
    EXPECT_EQ(LogCount(kWorkedOff), before + 1);
    EXPECT_EQ(LogCount((kWorkedOff + std::to_string(runs)).c_str()), 1);

    // A tag of no run tells nothing new.
    Post(__uiUpdateHpTasks);
    EXPECT_EQ(LogCount(kWorkedOff), before + 1);

    // A run that queued nothing wakes the timer itself.
    EXPECT_FALSE(Main().timerUpdateUI->Enabled());
    TOnline::RunEnded();
    Tick();
    // The new line carries runs + 1, the count after the second RunEnded.
    EXPECT_EQ(LogCount(kWorkedOff), before + 2);
    EXPECT_EQ(LogCount((kWorkedOff + std::to_string(runs + 1)).c_str()), 1);
}

TEST_F(UiTagDispatcherTest, NothingIsTakenWhileTheDataSetIsBeingSaved)
{
    // A data set is made if the fixture has none, so PIM[0] exists to be marked as saving.
    if (PIM.Count() == 0) {
        InstallPIMFactory();
        ASSERT_TRUE(c.ResizePIM());
    }
    ASSERT_NE(PIM[0], nullptr);
    // While saving, each tick returns early and logs that it did. The tags stay queued and the
    // timer stays on. Once saving ends, two ticks work them off in queue order.
    PIM[0]->SavingPimNow = true;
    g.SetUpdateUiTag(__uiUpdateZentor, 0);
    Tick();
    Tick();
    g.SetUpdateUiTag(__uiUpdateHpTasks, 0);
    Tick();
    EXPECT_EQ(g.uiTags.Count(), 2) << "the queue only grows";
    EXPECT_GE(LogCount("[TfrmMainDLMR1::timerUpdateUITimer][RETURN] PIM[0]->SavingPimNow = true"), 3);
    EXPECT_TRUE(Main().timerUpdateUI->Enabled()) << "the tags wait for a later tick";
    PIM[0]->SavingPimNow = false;
    Tick();
    Tick();
    EXPECT_EQ(g.uiTags.Count(), 0);
    EXPECT_EQ(Pages().Calls, (std::vector<std::string>{"zentorGetUpcomingEvents", "UpdateZentor", "UpdateHpTasks"}));
}

TEST_F(UiTagDispatcherTest, AnExceptionInATagLeavesTheByteClearAndTheNextTagRuns)
{
    SignIn();
    // The page fixture throws on this call, inside the work of the shown-data tag.
    Pages().ThrowOn = "zentorGetUpcomingEvents";
    g.SetUpdateUiTag(__uiUpdateShownData, 0);
    g.SetUpdateUiTag(__uiUpdateHpTasks, 0);
    Tick();
    // The throw is caught and logged with its tag, and both running markers are cleared. The next
    // tag waits for the next tick.
    EXPECT_EQ(LogCount("[timerUpdateUITimer][EXCEPTION] ui_tag = __uiUpdateShownData (4)"), 1);
    EXPECT_EQ(g.runningUiTag.load(), 0);
    EXPECT_EQ(g.updatingUiTagsNow.load(), 0);
    EXPECT_EQ(Pages().Count("UpdateHpTasks"), 0) << "one tag per tick";
    timers_->Advance(10);
    EXPECT_EQ(Pages().Count("UpdateHpTasks"), 1);
}

TEST_F(UiTagDispatcherTest, TagsOfManyThreadsRunOnceEachOnTheMainThreadInTheirOrder)
{
    // Eight writer threads queue 100 tags each. The parameter is thread * 1000 + index, e.g. 3004
    // for the fifth tag of thread 3.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 100;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t, &running] {
            for (int i = 0; i < kPerThread; ++i)
                g.SetUpdateUiTag(__uiUpdateHpNotesAndTasks, static_cast<uint32_t>(t * 1000 + i));
            --running;
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The main thread keeps flushing and ticking until every writer is done and the queue is
    // empty, or until 60 s pass.
    while ((running > 0 || g.uiTags.Count() > 0) && std::chrono::steady_clock::now() < deadline) {
        plat::testing::Flush();
        timers_->Advance(10);
    }
    for (std::thread& writer : writers)
        writer.join();
    plat::testing::Flush();
    timers_->Advance(10);

    // No call reached the page fixture from another thread.
    EXPECT_FALSE(Pages().CalledOffItsThread);
    std::map<int, std::vector<int>> byThread;
    for (const std::string& call : Pages().Calls) {
        if (call.rfind("OnHpTasksChange ", 0) == 0) {
            // The text after the 16-character prefix is the parameter. Dividing by 1000 gives the
            // thread and the remainder gives the index, so 3004 files 4 under thread 3.
            const int value = std::stoi(call.substr(16));
            byThread[value / 1000].push_back(value % 1000);
        }
    }
    ASSERT_EQ(byThread.size(), static_cast<size_t>(kThreads));
    // Each thread's values must be exactly 0 to 99 in order. That means every tag ran once and no
    // thread's tags were reordered.
    for (const auto& [thread, values] : byThread) {
        ASSERT_EQ(values.size(), static_cast<size_t>(kPerThread)) << thread;
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(values[i], i) << thread;
    }
}

} // namespace
} // namespace shell_test
