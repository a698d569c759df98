/*
 * Checks how the main window hides, shows and restores itself through tray clicks, window
 * messages, menu items and open dialogs, and how it sizes its frame and lays out again after
 * resizes. Each test runs on the shell fixture, which provides a fresh window, a manual timer
 * clock and a captured log. Most checks read the window's state directly and count the lines it
 * logged.
 */
#include "foundation/app_info.h"
#include "foundation/setup.h"
#include "online/global.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "tests/mainwindow/shell_fixture.h"

namespace shell_test {
namespace {

using ShowRestoreTest = ShellTest;

TEST_F(ShowRestoreTest, TheBorderIsHalfTheWidthDifferenceAndTheRestIsTheTitle)
{
    int32_t height = 0;
    // The expected values trace as (1016 - 1000) / 2 = 8 for the border, and 739 - 700 = 39, minus
    // that 8, leaves 31 for the title in `height`.
    EXPECT_EQ(TfrmMainDLMR1::GetFormBorderSize(1016, 1000, 739, 700, height), 8);
    EXPECT_EQ(height, 31);
}

TEST_F(ShowRestoreTest, RestoringPicksThePageThatFitsTheSignInState)
{
    SignIn();
    // By the fixture's button table, id 88 is the search button, so the search page is the active
    // one when the window hides.
    Click(88);
    Main().Hide();
    Main().RestoreApplication();
    // A signed-in restore falls back to the home page rather than the search page that was left
    // open.
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kHomepage) << "the bar follows";
    EXPECT_TRUE(Main().Visible());
    EXPECT_EQ(Main().trayIcon->Tag(), 1);

    // With the sign-in flag cleared, the restore takes the login path, and that path logs the user
    // out.
    Main().signedIn = 0;
    Main().RestoreApplication();
    // A pass still applying its answers holds the log-out for a turn or two.
    ASSERT_TRUE(LogOutEnds());
    EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
    // `closing_application = 0` shows that the log-out happened while the program stays running.
    EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN] closing_application = 0"), 1) << "logged out on the way";
}

TEST_F(ShowRestoreTest, WithDialogsOpenTheDeepestTakesTheForeground)
{
    Main().Show();
    plat::TOwned<plat::TForm> firstForm(new plat::TForm());
    plat::TOwned<plat::TForm> secondForm(new plat::TForm());
    plat::TForm& first = *firstForm;
    plat::TForm& second = *secondForm;
    first.Show();
    second.Show();
    Main().Activate();
    // Two dialogs open: levels 1 and 2 of the window table.
    Main().windowTable[1] = &first;
    Main().windowTable[2] = &second;
    // A depth of 2 makes ShowApplication activate the form at level 2 of the table instead of the
    // main window, so the main window's foreground step never logs.
    Main().SetDialogDepthForTest(2);
    Main().ShowApplication("test", 5);
    EXPECT_EQ(plat::Application::ActiveForm(), &second);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::SetMainWindowAsForeground][BEGIN]"), 0);
    Main().SetDialogDepthForTest(0);
    // The table is emptied so the window keeps no pointers to the forms that are freed when the
    // test ends.
    Main().windowTable[1] = Main().windowTable[2] = nullptr;
}

TEST_F(ShowRestoreTest, ResizesWithinTheDelayGiveOneLayoutAndOneSave)
{
    SignIn();
    g.GeometryRestoredOnce = true;
    const int before = LogCount("[timerFormResizeTimer][BEGIN]");
    for (int i = 0; i < 3; ++i) {
        // Three resizes 100 ms apart, to widths 900, 910 and 920, all fall inside the delay, so no
        // layout runs yet.
        Main().SetBounds(0, 0, 900 + i * 10, 700);
        timers_->Advance(100);
    }
    EXPECT_EQ(LogCount("[timerFormResizeTimer][BEGIN]"), before);
    // The further 333 ms lets the pending resize timer run exactly once for all three resizes.
    timers_->Advance(333);
    EXPECT_EQ(LogCount("[timerFormResizeTimer][BEGIN]"), before + 1);
    EXPECT_EQ(Main().timerFormResize->Tag(), 1);
    // A count of zero means every layout update that the timer began was also ended.
    EXPECT_EQ(Main().UpdateCount(), 0);
}

TEST_F(ShowRestoreTest, TheRestoreAndEndOfSessionMessagesAnswerOne)
{
    SignIn();
    // With development mode on, a close exits the program (see the shut-down table), so it is
    // turned off here to get the hiding close.
    App.IsDev = 0;
    Main().Hide();
    EXPECT_EQ(Main().Perform(plat::WM_DALMORA_RESTORE, 0, 0), 1);
    EXPECT_TRUE(Main().Visible());
    EXPECT_EQ(LogCount("[RestoreMainWindow] wmRestoreMainWindow received."), 1);

    // A plain close hides the window; the end of the session closes it.
    Main().Perform(plat::WM_CLOSE, 0, 0);
    EXPECT_FALSE(Main().trayIcon->ApplicationVisible());
    EXPECT_EQ(LogCount("[FormClose][BEGIN] <APP-END>"), 0);
    EXPECT_EQ(Main().Perform(plat::WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(LogCount("[FormClose][BEGIN] <APP-END>"), 1);
    EXPECT_EQ(LogCount("[FormClose][END] <APP-END>"), 1);
    EXPECT_EQ(g.Close.load(), 1);
    // Runs the calls that the close posted before TearDown destroys the window.
    plat::testing::Flush();
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

TEST_F(ShowRestoreTest, HidingArmsTheViewResetAndTheTrayClickBringsTheWindowBack)
{
    Main().Show();
    Main().pmnuHideClick();
    EXPECT_FALSE(Main().trayIcon->ApplicationVisible());
    EXPECT_EQ(Main().trayIcon->Tag(), 0);
    EXPECT_TRUE(Main().timerResetView->Enabled());
    // The fixture turns development mode on; outside it, the same hide arms 60000 ms.
    EXPECT_EQ(Main().timerResetView->Interval(), 3000u) << "development mode";

    // A right click on the tray icon leaves the window hidden; only a left click brings it back
    // and stops the view-reset timer.
    Main().trayIconMouseDown(plat::TMouseButton::mbRight);
    EXPECT_FALSE(Main().trayIcon->ApplicationVisible());
    Main().trayIconMouseDown(plat::TMouseButton::mbLeft);
    EXPECT_TRUE(Main().trayIcon->ApplicationVisible());
    EXPECT_TRUE(Main().Visible());
    EXPECT_FALSE(Main().timerResetView->Enabled());
}

TEST_F(ShowRestoreTest, TheAfterStartModeIsStoredAndItsItemChecked)
{
    // Modes go in the order 2, 0, 1, so each step moves the check mark to a different item: index
    // 0 is keep hidden, 1 is show, 2 is minimise.
    for (int32_t mode : {2, 0, 1}) {
        Main().SetAfterStartupMode(mode);
        EXPECT_EQ(::Setup.GetInt("SettingsAfterStartup"), mode);
        const char* items[] = {"mnuAfterStartupKeepHidden", "mnuAfterStartupShow", "mnuAfterStartupMinimize"};
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Main().MainMenu2->FindByName(items[i])->Checked(), i == mode) << items[i];
    }
}

} // namespace
} // namespace shell_test
