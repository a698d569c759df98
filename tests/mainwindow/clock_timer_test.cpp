// The minute clock on a fake wall clock: the re-arm, the change of day, the
// one memory release, the toast's pause, the online watchdog and the
// profile prompt; and the scroll to a stored position.

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/setup.h"
#include "foundation/time.h"
#include "mainwindow/dialog_bridge.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/core/thread.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "platform/testing/fake_clock.h"
#include "tests/mainwindow/shell_fixture.h"
#include "view/hooks.h"
#include "view/view.h"
#include "view/view_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// The keys and first parameters of the dialogs opened; each declines.
struct OpenedDialog {
    // Copied from the dialog's Key when it is activated; the profile prompt test expects
    // "BasicProfileSettings" here.
    std::string key;
    // First entry of the dialog's Params array; the profile prompt test reads it as the mandatory
    // flag and expects 1.
    int32_t p1;
};
// Points at the fixture's dialogs_ only between SetUp and TearDown, so a RecordingDialog made at
// any other time records nothing.
std::vector<OpenedDialog>* openedDialogs = nullptr;

// The factory set in SetUp hands out this dialog, so every uni dialog a tick opens is logged
// instead of shown.
class RecordingDialog final : public TNUniDialogForm {
public:
    RecordingDialog() : TNUniDialogForm(nullptr) {}
    const char* ClassName() const override { return "RecordingDialog"; }
    // Answering false keeps the page from being shown (DialogBridgeTest checks this), so no modal
    // loop runs beneath the tick that opened it.
    bool AktivujDialog() override
    {
        if (openedDialogs != nullptr)
            openedDialogs->push_back({Key, Params[0]});
        return false;
    }
};

// Signs the remembered account in at 10:15:42 on the 10th with the clock started, names the
// account so the profile prompt stays away, and routes every uni dialog to RecordingDialog.
class ClockTimerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ::Setup.Reset();
        RememberAccount("alice", "secret1", false);
        // The settings file lives under the temporary home; tests delete it and check whether it
        // comes back to see if a minute step saved the settings.
        setupFile_ = home_.Path() + "setup-online.dat";
        Dirs.UsersSetupFile.Set(setupFile_.c_str());
        // The fake clock must exist before RefreshToday, so today is read as the 10th rather than
        // the real date.
        clock_ = std::make_unique<plat::testing::ScopedFakeClock>(At(10, 15, 42));
        c.RefreshToday();
        SignIn();
        // As the settings step starts it.
        Main().StartClock();
        // From here every uni dialog becomes a RecordingDialog that appends to dialogs_.
        openedDialogs = &dialogs_;
        SetUniDialogFactory([]() -> TNUniDialogForm* { return new RecordingDialog(); });
        // Named by default: no profile prompt unless a test asks for one.
        g.UpdateAccount([](TNAccount& account) {
            account.FirstName.Set("Alice");
            account.LastName.Set("Nováková");
        });
        App.IsDev = 0;
        // Counts the last toast as shown at sign-in time, so the toast's seven-minute pause is
        // measured from here.
        Main().lastToastTime = plat::UnixSeconds();
    }
    // The online flags, account and memory release time are globals that outlive the fixture, so
    // each is put back to its idle value here.
    void TearDown() override
    {
        SetUniDialogFactory(nullptr);
        openedDialogs = nullptr;
        g.UserLoginStatus = 0;
        g.DosloKVyjimceVlaknaOnline = 0;
        g.OnlineThreadRunning = 0;
        g.AlertDisplay.WorkerBusy = false;
        g.OpenWebPageWorkerBusy = false;
        g.FlagMessageWorkerBusy = false;
        g.SetNotifyConstantlyRecord(nullptr);
        g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
        c.MemoryReleaseTime = 0;
        Dirs.UsersSetupFile.Set("");
        // Threads started by ticks (the alert display, the online pass) must end within 60000 ms
        // before the fake clock goes; otherwise the test fails.
        EXPECT_TRUE(plat::WaitForRunningThreads(60000));
        clock_.reset();
        // Once the fake clock is gone, today is re-read from the real time.
        c.RefreshToday();
        ShellTest::TearDown();
    }

    // Unix seconds of a local time on 10 December 2026 (day 11 the next).
    static int64_t At(int hour, int minute, int second, int day = 10)
    {
        TNTime time;
        // SetDateTime takes day and month first, then second, minute and hour, then the year,
        // hence the reversed time order.
        time.SetDateTime(day, 12, second, minute, hour, 2026);
        return time.GetTimestamp();
    }
    // Moves the fake clock only; nothing fires until Tick or a timer advance.
    void SetNow(int hour, int minute, int second, int day = 10)
    {
        (**clock_).SetUnixSeconds(At(hour, minute, second, day));
    }
    // Calls the minute handler directly without advancing the timer, so the handler's own re-arm
    // decides the next Interval.
    void Tick() { Main().timerHodinyTimer(); }
    // From 23:59 of the 10th to 00:00 of the 11th.
    void PassMidnight()
    {
        // Restarting the clock at 23:59 of the 10th sets the starting point that the tick at 00:00
        // of the 11th is compared with.
        SetNow(23, 59, 0);
        Main().StartClock();
        // Cleared so the checks see only the page calls made by the midnight tick.
        Pages().Calls.clear();
        SetNow(0, 0, 0, 11);
        Tick();
    }
    bool Called(const std::string& name) { return Pages().Count(name) > 0; }

    std::unique_ptr<plat::testing::ScopedFakeClock> clock_;
    std::string setupFile_;
    std::vector<OpenedDialog> dialogs_;
};

TEST_F(ClockTimerTest, TicksFallOnFullMinutesAndTheFirstIsAMinuteChangeOnly)
{
    // The settings step starts the clock at 10:15:42.
    Main().AktivujNastaveni();
    Pages().Calls.clear();
    EXPECT_TRUE(Main().timerHodiny->Enabled());
    // 18000 ms is the gap from 10:15:42 to 10:16:00, so the first tick lands on the full minute.
    EXPECT_EQ(Main().timerHodiny->Interval(), 18000u);

    SetNow(10, 16, 0);
    // Advancing the fake timers by exactly that interval fires the handler once, at 10:16:00.
    timers_->Advance(18000);
    EXPECT_EQ(Pages().Count("UpdateAllRedlines"), 1);
    EXPECT_EQ(Pages().Count("zentorGetUpcomingEvents"), 1);
    EXPECT_FALSE(Called("btnTodayTodayClick")) << "no day change";
    EXPECT_FALSE(Called("UpdateZentor"));
    EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
    // Once a tick has landed on a full minute, the timer is re-armed for a whole 60000 ms.
    EXPECT_EQ(Main().timerHodiny->Interval(), 60000u);
    EXPECT_TRUE(std::filesystem::exists(setupFile_)) << "the settings are saved each minute";

    // A second tick in the same minute changes nothing.
    Pages().Calls.clear();
    // At 10:16:42 the handler only re-arms for the 18 s left until 10:17:00 (60 - 42 = 18).
    SetNow(10, 16, 42);
    Tick();
    EXPECT_FALSE(Called("UpdateAllRedlines"));
    EXPECT_EQ(Main().timerHodiny->Interval(), 18000u);
    // Two handler runs, one from the timer and one direct, each log one BEGIN and one END.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::timerHodinyTimer][BEGIN]"), 2);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::timerHodinyTimer][END]"), 2);
}

TEST_F(ClockTimerTest, AWebLinkBeingOpenedHoldsNoAlertDisplayBack)
{
    // Signed in, so the tick would consider starting the alert display.
    g.UserLoginStatus = 1;
    // The link's worker waits for its one-time login meanwhile.
    g.OpenWebPageWorkerBusy = true;
    SetNow(10, 16, 0);
    Tick();
    // Because that log line is missing, the busy link worker on its own was not taken as a running
    // alert display.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::timerHodinyTimer] The alert display still runs."), 0);
    // The wait lets any thread the tick started end before the link flag is read.
    EXPECT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(g.OpenWebPageWorkerBusy) << "the display leaves the link's flag alone";
}

TEST_F(ClockTimerTest, MidnightReturnsToTodayOpensTheDefaultPageAndRunsTheMinuteStep)
{
    struct Case {
        const char* name;
        int32_t defaultView; // 0: never set
        const char* page;
        const char* line;
    };
    // Without a stored default view the reset logs branch B and lands on Homepage; with 2 stored
    // it logs branch A and lands on Calendar.
    const Case cases[] = {
        {"never set", 0, "Homepage", "[ResetViewToDefaultAndToday][B]"},
        {"the calendar", 2, "Calendar", "[ResetViewToDefaultAndToday][A] Setup.Int(controlDefaultView) = 2"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ::Setup.Remove("controlDefaultView");
        if (row.defaultView != 0)
            ::Setup.SetValue("controlDefaultView", row.defaultView, TNSetupItem::kInt32);
        // Starting on the tasks page makes the default page that the reset opens a visible change.
        Main().ClickOnControlButton("btnControlTasks");
        // Removed so that its return shows the midnight minute step saved the settings.
        std::filesystem::remove(setupFile_);
        g.UserLoginStatus = 1;
        // A running alert display makes the start observable.
        g.AlertDisplay.WorkerBusy = true;
        // Taken before the midnight tick, so the later check counts only this row's new line.
        const int alertStarts = LogCount("[TfrmMainDLMR1::timerHodinyTimer] The alert display still runs.");

        PassMidnight();

        const std::vector<std::string>& calls = Pages().Calls;
        ASSERT_FALSE(calls.empty());
        // The day change goes back to today before any other page call.
        EXPECT_EQ(calls.front(), "btnTodayTodayClick");
        EXPECT_EQ(LogCount(row.line), 1);
        EXPECT_EQ(Main().gDesk->ActivePage(), row.page);
        EXPECT_TRUE(std::filesystem::exists(setupFile_));
        // Index of a call's first occurrence, or calls.size() if it is absent.
        const auto at = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
        // The page switch refreshes the Zentor panel too; the rebuild comes
        // after the events were collected.
        const auto last = std::find(calls.rbegin(), calls.rend(), "UpdateZentor");
        ASSERT_NE(last, calls.rend());
        EXPECT_LT(at("UpdateAllRedlines"), at("zentorGetUpcomingEvents"));
        // calls.rend() - last - 1 converts the reverse iterator into the forward index of the last
        // UpdateZentor; with 6 calls and the last UpdateZentor at rbegin()+1, that gives 6 - 1 - 1
        // = 4.
        EXPECT_LT(at("zentorGetUpcomingEvents"), calls.rend() - last - 1);
        EXPECT_EQ(LogCount("[TfrmMainDLMR1::timerHodinyTimer] The alert display still runs."), alertStarts + 1);
        // Midnight schedules the memory release 900 s (a quarter hour) after 00:00 of the 11th.
        EXPECT_EQ(c.MemoryReleaseTime.load(), At(0, 0, 0, 11) + 900);
        EXPECT_EQ(c.CopyOfToday().Den, 11);
        EXPECT_EQ(Main().timerHodiny->Interval(), 60000u);
        EXPECT_TRUE(Main().timerSetCalendarToToday->Enabled());
        // Going back to today is deferred to a 1 ms timer; firing it once calls SetCalendarToToday
        // and switches the timer off.
        EXPECT_EQ(Main().timerSetCalendarToToday->Interval(), 1u);
        timers_->Advance(1);
        EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
        EXPECT_EQ(Pages().Count("SetCalendarToToday"), 1);
    }

    // Offline, the alerts are left alone.
    g.UserLoginStatus = 0;
    // Offline, the tick must not try to start the display, so the count stays at the baseline.
    const int alertStarts = LogCount("[TfrmMainDLMR1::timerHodinyTimer] The alert display still runs.");
    PassMidnight();
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::timerHodinyTimer] The alert display still runs."), alertStarts);
}

TEST_F(ClockTimerTest, AfterADayChangeTheCalendarScrollsToItsStoredPosition)
{
    plat::TPanel* desk = Main().pCalendarDesk;
    // Creates a scroll box named clockTestBox on the calendar desk; scrolling moves its active
    // inner's content panel.
    TNViewItem* box =
        View.CreateComponent(cmpScrollbox, "clockTestBox", &Main(), desk, 0, "", 1, -1, nullptr, nullptr, 3);
    ASSERT_NE(box, nullptr);
    box->FrameWidth = 1;
    box->FrameInset = 1;
    plat::TJvPanel* content = box->Inners[box->ActiveInnerPos]->ContentPanel.Get();
    // The content is 800 high, far taller than the resized box, so a top of -150 lies inside the
    // scroll range.
    content->SetHeight(800);
    ASSERT_TRUE(View.ResizeScrollbox(box, 0, 0, 200, 204, true, 1, 0, "test"));
    content->SetTop(0);

    // The day box of the last view, as the pages report it.
    TNViewItem daybox;
    // The day box belongs to the scroll box; the line's tag holds the stored position of -150, and
    // the label's tag starts at 1.
    daybox.ParentItem = box;
    auto* line = new plat::TJvPanel(&Main());
    auto* label = new plat::TJvPanel(&Main());
    line->SetTag(-150);
    label->SetTag(1);
    daybox.FramePanel2 = line;
    daybox.FramePanel1 = label;
    // The pages report this local day box as the red line's day box, so it is reset to null before
    // the local goes out of scope.
    Pages().RedlineDaybox = &daybox;

    const int scrolls = LogCount("[TfrmMainDLMR1::ScrollWheelableTo] name = clockTestBox");
    Main().StartClock();
    SetNow(10, 16, 0);
    // A tick on a new minute within the same day must neither scroll nor touch the label's mark.
    Tick();
    EXPECT_EQ(content->Top(), 0) << "a minute change leaves the box alone";
    EXPECT_EQ(label->Tag(), 1);

    PassMidnight();
    // After the day change, the content has moved to the line's tag, -150.
    EXPECT_EQ(content->Top(), -150);
    EXPECT_EQ(label->Tag(), 0) << "marked to scroll again when next filled";
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::ScrollWheelableTo] name = clockTestBox"), scrolls + 1);
    Pages().RedlineDaybox = nullptr;
}

TEST_F(ClockTimerTest, AMaximisedWindowLeftTransparentIsHiddenAndMadeOpaque)
{
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        // Blending switched on with an alpha of 0 leaves the window fully transparent; the tick
        // acts on that only when the window is maximised.
        Main().Show();
        Main().SetWindowState(maximised ? plat::TWindowState::wsMaximized : plat::TWindowState::wsNormal);
        Main().SetAlphaBlend(true);
        Main().SetAlphaBlendValue(0);
        Tick();
        // Maximised: hidden, blending off and alpha 255. Normal: left exactly as set.
        EXPECT_EQ(Main().Visible(), !maximised);
        EXPECT_EQ(Main().AlphaBlend(), !maximised);
        EXPECT_EQ(Main().AlphaBlendValue(), maximised ? 255 : 0);
    }
}

TEST_F(ClockTimerTest, ScrollWheelableToFindsTheNewestBoxOfTheNameAndClamps)
{
    plat::TPanel* desk = Main().pCalendarDesk;
    TNViewItem* box =
        View.CreateComponent(cmpScrollbox, "clockTestBox", &Main(), desk, 0, "", 1, -1, nullptr, nullptr, 3);
    ASSERT_NE(box, nullptr);
    plat::TJvPanel* content = box->Inners[box->ActiveInnerPos]->ContentPanel.Get();
    content->SetHeight(400);
    ASSERT_TRUE(View.ResizeScrollbox(box, 0, 0, 200, 204, true, 1, 0, "test"));
    // The most negative top allowed is the scroll box height minus the 400 px of content; for
    // example, a box 200 high gives -200.
    const int32_t lowest = box->Scrollbox.Get()->Height() - 400;

    struct Case {
        const char* name;
        int32_t position;
        int32_t top;
    } cases[] = {{"a positive position goes to the top", 50, 0},
                 {"inside the range", -100, -100},
                 {"below the end stops at the end", -1000, lowest}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Main().ScrollWheelableTo(row.position, "clockTestBox"));
        EXPECT_EQ(content->Top(), row.top);
    }
    // Unknown and empty names find no box, so the call reports false.
    EXPECT_FALSE(Main().ScrollWheelableTo(-10, "noSuchBox"));
    EXPECT_FALSE(Main().ScrollWheelableTo(-10, ""));
    // The view reaches it through its hook table.
    EXPECT_TRUE(ViewMainHooks.ScrollWheelableTo(-20, "clockTestBox"));
    EXPECT_EQ(content->Top(), -20);
}

TEST_F(ClockTimerTest, MemoryIsReleasedOnceAQuarterHourAfterMidnight)
{
    // PassMidnight sets the release for 00:15:00 of the 11th.
    PassMidnight();
    struct Step {
        int hour;
        int minute;
        int releases;
    } steps[] = {{0, 14, 0}, {0, 15, 1}, {0, 16, 1}, {1, 15, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.hour) + ":" + std::to_string(step.minute));
        SetNow(step.hour, step.minute, 0, 11);
        Tick();
        EXPECT_EQ(LogCount("[FreeMemory][BEGIN]"), step.releases);
    }
    // The release resets the time to 0, which is why the later ticks free nothing.
    EXPECT_EQ(c.MemoryReleaseTime.load(), 0);
}

TEST_F(ClockTimerTest, TheToastStartsSevenMinutesAfterTheLastOne)
{
    // A notify-constantly record plus the urgent importance setting make the toast due; only the
    // gap since the last toast differs between rows.
    auto record = std::make_shared<TNPIMRecord>();
    record->ID = 77;
    g.SetNotifyConstantlyRecord(record);
    ::Setup.SetValue("Settings_UseUrgentImportanceFnc", 1, TNSetupItem::kBool);
    // 419 s is one short of seven minutes (7 * 60 = 420), so only the 420 row enables timerHint.
    for (const int64_t since : {419, 420}) {
        SCOPED_TRACE(since);
        // Switched off before each tick so that an enabled reading can only come from that tick.
        Main().timerHint->SetEnabled(false);
        Main().lastToastTime = plat::UnixSeconds() - since;
        Tick();
        // Flush runs the work queued to the loop before timerHint is read.
        plat::testing::Flush();
        EXPECT_EQ(Main().timerHint->Enabled(), since >= 420);
    }
    Main().timerHint->SetEnabled(false);
}

TEST_F(ClockTimerTest, ASetRelayoutFlagIsClearedAfterOneRelayout)
{
    // The connection text rebuilt with the relayout records the state it
    // showed; a value it never writes marks "not rebuilt".
    constexpr uint8_t kNotRebuilt = 7;
    g.Online = 1;
    g.LastShownConnectionState = kNotRebuilt;
    // Asks for one status bar relayout at the next tick.
    Main().statusBarRelayoutWanted = 1;
    Tick();
    EXPECT_EQ(Main().statusBarRelayoutWanted.load(), 0);
    // The rebuilt connection text showed g.Online's value, 1.
    EXPECT_EQ(g.LastShownConnectionState.load(), 1);

    g.LastShownConnectionState = kNotRebuilt;
    Tick();
    // The relayout flag was cleared, so the second tick rebuilds nothing and the marker stays.
    EXPECT_EQ(g.LastShownConnectionState.load(), kNotRebuilt);
    g.Online = 0;
    g.LastShownConnectionState = 0;
}

TEST_F(ClockTimerTest, TheProfilePromptOpensOnlyForAnUnnamedVisibleIdleOnlineUser)
{
    struct Case {
        const char* name;
        bool online;
        bool named;
        bool newNamesTyped;
        int32_t depth;
        bool hidden;
        bool closing;
        bool opens;
    };
    // Only the first row meets every condition; each later row breaks exactly one of them.
    const Case cases[] = {
        {"unnamed, online, idle, visible", true, false, false, 0, false, false, true},
        {"offline", false, false, false, 0, false, false, false},
        {"named", true, true, false, 0, false, false, false},
        {"new names waiting", true, false, true, 0, false, false, false},
        {"a dialog open", true, false, false, 1, false, false, false},
        {"hidden in the tray", true, false, false, 0, true, false, false},
        {"closing", true, false, false, 0, false, true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        dialogs_.clear();
        g.UserLoginStatus = row.online ? 1 : 0;
        g.UpdateAccount([&](TNAccount& account) {
            account.FirstName.Set("Alice");
            account.LastName.Set(row.named ? "Nováková" : "");
            account.NewFirstName.Set(row.newNamesTyped ? "Alice" : "");
            account.NewLastName.Set(row.newNamesTyped ? "Nováková" : "");
        });
        // A depth of 1 makes the main window count one dialog as open.
        Main().SetDialogDepthForTest(row.depth);
        if (row.hidden)
            Main().trayIcon->HideApplication();
        else
            Main().trayIcon->ShowApplication();
        g.Close = row.closing ? 1 : 0;

        Tick();
        plat::testing::Flush();

        // Reset before the assertion so that a failed ASSERT does not leave a closing window or a
        // dialog depth for the next test.
        g.Close = 0;
        Main().SetDialogDepthForTest(0);
        ASSERT_EQ(dialogs_.size(), row.opens ? 1u : 0u);
        if (row.opens) {
            EXPECT_EQ(dialogs_[0].key, "BasicProfileSettings");
            EXPECT_EQ(dialogs_[0].p1, 1) << "the mandatory flag";
        }
    }
}

// The service's message for users waits for its OK beneath the clock: each
// minute's step goes on under it (the red lines, the settings, the alerts),
// and the message is shown once, not again at every minute.
TEST_F(ClockTimerTest, TheMinuteStepsGoOnBeneathTheMessageForUsers)
{
    // A waiting message with ID 50 and type 1 in the account makes the next tick show it in a
    // message box.
    g.UpdateAccount([](TNAccount& account) {
        account.MessageID = 50;
        account.MessageType = 1;
        account.MessageTitle.Set("Nadpis");
        account.MessageText.Set("Text zprávy");
    });
    // No report goes out: only the box is looked at.
    g.FlagMessageWorkerBusy = true;
    const int stepsBefore = Pages().Count("UpdateAllRedlines");
    int stepsBeneath = 0;
    // Runs while the message box is open: two more minutes pass beneath it.
    boxes_->during = [&] {
        const int before = Pages().Count("UpdateAllRedlines");
        // The file is deleted beneath the box and still expected afterwards, so the ticks beneath
        // the box must not write it.
        std::filesystem::remove(setupFile_);
        for (int minute : {17, 18}) {
            SetNow(10, minute, 0);
            timers_->Advance(60000);
            plat::testing::Flush();
        }
        stepsBeneath = Pages().Count("UpdateAllRedlines") - before;
        EXPECT_TRUE(std::filesystem::exists(setupFile_)) << "no settings save beneath the box";
    };

    SetNow(10, 16, 0);
    // The first tick, at 10:16:00, opens the box; the during hook then moves on to 10:18 inside
    // it.
    timers_->Advance(18000);
    plat::testing::Flush();
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, "Zpráva pro uživatele Dalmora");
    EXPECT_EQ(stepsBeneath, 2) << "the clock stood still beneath its own question";

    // Answered: the next minutes ask nothing again.
    boxes_->during = nullptr;
    for (int minute : {19, 20}) {
        SetNow(10, minute, 0);
        timers_->Advance(60000);
        plat::testing::Flush();
    }
    EXPECT_EQ(boxes_->boxes.size(), 1u);
    // Five minute steps in all: 10:16, 10:17 and 10:18 beneath the box, then 10:19 and 10:20.
    EXPECT_EQ(Pages().Count("UpdateAllRedlines") - stepsBefore, 5);
}

TEST_F(ClockTimerTest, TheWatchdogNeverStartsASecondPass)
{
    // The gap the watchdog re-arms timerOnline with when a pass is still running.
    g.FastPassDelayMs = 250;
    // A pass still runs: nothing starts, the next follows at 250 ms.
    g.DosloKVyjimceVlaknaOnline = 1;
    g.OnlineThreadRunning = 1;
    Tick();
    plat::testing::Flush();
    EXPECT_EQ(LogCount("[frmMain::timerHodinyTimer][ERROR] g.DosloKVyjimceVlaknaOnline = true. Trying to restore "
                       "thread."),
              1);
    EXPECT_EQ(LogCount("[frmMain::timerHodinyTimer] Thread probably restored."), 0);
    // While OnlineThreadRunning is 1, no new pass begins.
    EXPECT_EQ(LogCount("[TOnline][BEGIN]"), 0);
    EXPECT_TRUE(Main().timerOnline->Enabled());
    EXPECT_EQ(Main().timerOnline->Interval(), 250u);
    // Switched off so that the re-armed timer cannot start a pass later in the test.
    Main().timerOnline->SetEnabled(false);

    // None runs: exactly one starts.
    g.OnlineThreadRunning = 0;
    Tick();
    // Waits for the pass the tick started, since it is the pass that clears
    // DosloKVyjimceVlaknaOnline.
    EXPECT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_EQ(LogCount("[frmMain::timerHodinyTimer] Thread probably restored."), 1);
    EXPECT_EQ(LogCount("[TOnline][BEGIN]"), 1);
    EXPECT_EQ(g.DosloKVyjimceVlaknaOnline.load(), 0) << "the pass clears the flag itself";
    plat::testing::Flush();
    Main().timerOnline->SetEnabled(false);
}

} // namespace
} // namespace shell_test
