/*
 * Drives the main window's menu bar and tray menu through the ShellTest window, then checks what
 * each click changes: stored settings, menu marks, the active page, message boxes, and the
 * addresses and files ShellRecorder saw opened. The fixture replaces the settings-store hook so
 * that every log-out adds to a counter and copies the stored font name and size at that moment
 * into file-scope variables, which tests read after the click. ClickItem fails when the named item
 * is missing. After clicking, it waits on LogOutEnds so that a log-out the click started has
 * finished before any check runs. SetUp resets the settings, and TearDown removes the hook before
 * the base fixture tears down.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/outside_addresses.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/autostart.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "tests/mainwindow/shell_fixture.h"
#include "tests/mainwindow/shell_recorders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

// What the log-out found stored, read where it stores the window's values.
struct Saved {
    // Copied from the DefaultFontName setting while the hook runs, so it shows what the log-out
    // stored rather than what the window shows once it has finished.
    std::string fontName;
    int32_t fontSize = 0;
};
// These live at file scope because the hook lambdas capture nothing; SetUp zeroes them, and the
// font test zeroes the counter again for each case.
int logOuts = 0;
Saved savedAtLogOut;

class MenusTest : public ShellTest {
protected:
    // The base set-up runs first, then the settings are reset and the counters zeroed before the
    // hook is installed, so nothing counted belongs to an earlier test.
    void SetUp() override
    {
        ShellTest::SetUp();
        ::Setup.Reset();
        logOuts = 0;
        savedAtLogOut = {};
        // The log-out stores the window's settings before it clears them.
        MainWindowHooks.UlozHodnotyNastaveni = [](bool) {
            ++logOuts;
            savedAtLogOut.fontName = std::string(::Setup.GetString("DefaultFontName").View());
            savedAtLogOut.fontSize = ::Setup.GetInt("DefaultFontSize");
        };
    }
    // The hook is cleared before the base tear-down, so that tear-down cannot reach this fixture's
    // counters.
    void TearDown() override
    {
        MainWindowHooks.UlozHodnotyNastaveni = nullptr;
        ShellTest::TearDown();
    }
    // Returns null for a name the menu bar does not hold; the first test's loop checks exactly
    // that for every listed name.
    plat::TMenuItem* Item(const char* name) { return Main().MainMenu2->FindByName(name); }
    plat::TMenuItem* TrayItem(const char* name) { return Main().popupTray->FindByName(name); }
    // An ASSERT here only returns from the helper; the failure is still recorded against the
    // calling test.
    void ClickItem(const char* name)
    {
        plat::TMenuItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name;
        item->Click();
        // A log-out the item started ends at its timer's turns.
        ASSERT_TRUE(LogOutEnds());
    }

    // Collects the addresses and files the window hands to the shell, in the order they were
    // handed over.
    ShellRecorder shell_;
};

TEST_F(MenusTest, TheMenuBarHoldsItsTreeWithTheEditMenuHidden)
{
    // Every listed name must resolve. mnuEdit is among them because the item exists but is hidden,
    // which the next check shows.
    const char* present[] = {"mnuFile",
                             "mnuFind",
                             "mnuCorrectWindowPosition",
                             "mnuUserLogout",
                             "mnuExit",
                             "mnuEdit",
                             "mnuKopirovatVse",
                             "mnuSettings",
                             "mnuShortcuts",
                             "mnuAfterStartupShow",
                             "mnuProxyServer",
                             "mnuSettingsResetFont",
                             "mnuHelp",
                             "mnuChangelog",
                             "mnuHelpResetDataFile",
                             "mnuOProgramu"};
    for (const char* name : present)
        EXPECT_NE(Item(name), nullptr) << name;
    EXPECT_FALSE(Item("mnuEdit")->Visible());
    EXPECT_EQ(Item("mnuAutorun")->Caption(), "Spouštět automaticky po přihlášení do systému");
    EXPECT_EQ(Item("mnuFind")->ShortCut(), plat::ShortCut('F', plat::ssCtrl));
    EXPECT_EQ(Item("mnuOProgramu")->ShortCut(), plat::ShortCut(0x70, 0));
    // Outside addresses not supplied: their items stay hidden.
    for (const char* name : {"mnuHelpAndroid", "mnuHelpIconSet", "mnuHelpDownloadPortal"})
        EXPECT_FALSE(Item(name)->Visible()) << name;
}

TEST_F(MenusTest, AnOutsideAddressShowsItsItemAndOpensIt)
{
    // The addresses are set before the window is built again. The icon-set address stays empty, so
    // only its item remains hidden.
    OutsideAddresses.MobileAppStore = "https://store.example/dalmora";
    OutsideAddresses.DownloadPortal = "https://portal.example/dalmora";
    MakeMainWindow();
    EXPECT_TRUE(Item("mnuHelpAndroid")->Visible());
    EXPECT_TRUE(Item("mnuHelpDownloadPortal")->Visible());
    EXPECT_FALSE(Item("mnuHelpIconSet")->Visible());
    ClickItem("mnuHelpAndroid");
    ClickItem("mnuHelpDownloadPortal");
    // Opened keeps call order, so the store address comes first, matching the order of the clicks.
    EXPECT_EQ(shell_.Opened(),
              (std::vector<std::string>{"https://store.example/dalmora", "https://portal.example/dalmora"}));
    // Empty addresses are put back so later windows are built with all three help items hidden.
    OutsideAddresses = TNOutsideAddresses{};
}

TEST_F(MenusTest, EachToggleInvertsItsSettingAndSetsItsMark)
{
    struct Case {
        const char* item;
        const char* key;
        // True only for mnuDontExit, whose mark is the inverse of SettingsAppExitAllowed. A click
        // that turns the setting from false to true leaves that item unchecked.
        bool markShowsOpposite;
    };
    const Case cases[] = {
        {"mnuPovolitZvuk", "PovolitZvuk", false},
        {"mnuSettingsTurnMonitorOn", "Settings_TurnMonitorOn", false},
        {"mnuSettingsEnableNotificationBlink", "Settings_EnableNotificationBlink", false},
        {"mnuSettingsUseUrgentImportanceFnc", "Settings_UseUrgentImportanceFnc", false},
        {"mnuAutorun", "Settings_RunAppWithWindowsBoot", false},
        {"mnuStartupDalmoraCz", "SettingsStartupDalmoraCz", false},
        {"mnuDontExit", "SettingsAppExitAllowed", true},
        {"mnuMinimizeInsteadOfHide", "SettingsMinimizeInsteadOfHide", false},
        {"mnuSettingsShowHiddenRecords", "Settings_ShowHiddenRecords", false},
        {"mnuSettingsAutoHide", "Settings_AutoHide", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each item is clicked twice, so the test proves the toggle flips back and does not only
        // set the value to true.
        for (int click = 0; click < 2; ++click) {
            const bool before = ::Setup.GetBool(c.key);
            ClickItem(c.item);
            EXPECT_EQ(::Setup.GetBool(c.key), !before);
            EXPECT_EQ(Item(c.item)->Checked(), c.markShowsOpposite ? before : !before);
        }
    }
}

TEST_F(MenusTest, TheAutorunToggleWritesAndRemovesTheAutostartEntryAtOnce)
{
    // The entry's path comes from the application name after converting it from code page 1250 to
    // UTF-8.
    const std::string entry = plat::AutostartEntryPath(plat::Cp1250ToUtf8(App.ApplicationName));
    ::Setup.SetValue("Settings_RunAppWithWindowsBoot", 0, TNSetupItem::kBool);
    // The setting starts false, so the first click must create the entry file at once and the
    // second must delete it.
    ClickItem("mnuAutorun");
    EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
    ClickItem("mnuAutorun");
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(MenusTest, ShowingHiddenRecordsRefreshesTheShownData)
{
    SignIn();
    ClickItem("mnuSettingsShowHiddenRecords");
    // At least one today-list refresh is required; more are allowed because the count includes any
    // refreshes made during sign-in.
    EXPECT_GE(Pages().Count("UpdateTodayList"), 1);
}

TEST_F(MenusTest, TheTrayIconToggleHidesTheIconButTheDoubleClickToggleLeavesIt)
{
    ::Setup.SetValue("ShowTrayIcon", 1, TNSetupItem::kBool);
    // The marks are set to agree with the stored values, so each click flips from a known checked
    // state.
    Item("mnuShowTrayIcon")->SetChecked(true);
    Item("mnuDblClickOnTrayIconOpensWeb")->SetChecked(true);
    // Turning off the double-click option changes only its own setting; the icon stays visible.
    ClickItem("mnuDblClickOnTrayIconOpensWeb");
    EXPECT_FALSE(::Setup.GetBool("DblClickOnTrayIconOpensWeb"));
    EXPECT_TRUE(Main().trayIcon->IconVisible());
    ClickItem("mnuShowTrayIcon");
    EXPECT_FALSE(::Setup.GetBool("ShowTrayIcon"));
    EXPECT_FALSE(Main().trayIcon->IconVisible());
    // Hiding the icon also makes it inactive, and the second click shows it again.
    EXPECT_FALSE(Main().trayIcon->Active());
    ClickItem("mnuShowTrayIcon");
    EXPECT_TRUE(Main().trayIcon->IconVisible());
}

TEST_F(MenusTest, PostponeTimesAreStoredAndOnlyTheOfferedOnesKept)
{
    // Caption of the first checked entry in the postpone submenu, or an empty string when no entry
    // is checked.
    auto checked = [&]() -> std::string {
        plat::TMenuItem* menu = Item("mnuSettingsDefaultPostponeMinutesMenu");
        for (int i = 0; i < menu->Count(); ++i)
            if (menu->Items(i)->Checked())
                return menu->Items(i)->Caption();
        return "";
    };
    const char* key = "Settings_DefaultNotificationPostponeMinutes";
    ClickItem("mnuSettingsDefaultPostponeMinutes10");
    EXPECT_EQ(::Setup.GetInt(key), 10);
    EXPECT_EQ(checked(), "10 minut");

    ::Setup.SetValue(key, 8, TNSetupItem::kInt32);
    // 8 is not an offered time; updating the menus rewrites the stored value to 9 and checks that
    // entry.
    Main().UpdateDefaultPostponeMinutesMenus(::Setup.GetInt(key));
    EXPECT_EQ(::Setup.GetInt(key), 9);
    EXPECT_EQ(checked(), "9 minut");

    struct Case {
        int64_t tag;
        int32_t stored;
        const char* checkedCaption;
    };
    // Out of range: raised to 2, or cut to 366 days and then not offered.
    for (const Case& c : {Case{1, 2, "2 minuty"}, Case{600000, 9, "9 minut"}}) {
        // This parentless item only carries the tag the handler reads; TOwned frees it at the end
        // of each pass.
        plat::TOwned<plat::TMenuItem> probe(new plat::TMenuItem(nullptr));
        probe->SetTag(c.tag);
        // Tag 600000 is above 366 days, which is 366 × 1440 = 527040 minutes, so it is cut to
        // 527040. That value is not offered, so the stored value ends at 9, as in the previous
        // step.
        Main().mnuSettingsDefaultPostponeMinutes(probe.get());
        EXPECT_EQ(::Setup.GetInt(key), c.stored) << c.tag;
        EXPECT_EQ(checked(), c.checkedCaption) << c.tag;
    }
    // No NULL log line exists before the call; the null call must write exactly one.
    EXPECT_TRUE(LogCount("[TfrmMainDLMR1::mnuSettingsDefaultPostponeMinutes][NULL]") == 0);
    Main().mnuSettingsDefaultPostponeMinutes(nullptr);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::mnuSettingsDefaultPostponeMinutes][NULL]"), 1);
}

TEST_F(MenusTest, ADefaultPageIsCheckedStoredAndOpened)
{
    SignIn();
    struct Case {
        const char* item;
        int32_t code;
        const char* opened;
    };
    // Each view has its own code under controlDefaultView: calendar 2, tasks 3, notes 4, pages 7,
    // search 88.
    const Case cases[] = {{"mnuDefaultView_Calendar", 2, "CreateCalendarComponents"},
                          {"mnuDefaultView_Tasks", 3, "CreateTasksComponents"},
                          {"mnuDefaultView_Notes", 4, "CreateNotesComponents"},
                          {"mnuDefaultView_Search", 88, "CreateSearchComponents"},
                          {"mnuDefaultView_Pages", 7, "CreatePagesComponents"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Calls is cleared for each case, so Count and, after the loop, front() see only the
        // latest click's page calls.
        Pages().Calls.clear();
        ClickItem(c.item);
        EXPECT_TRUE(Item(c.item)->Checked());
        // All default-view items share group index 97, so checking one unchecks the others, as the
        // Calendar check after the loop shows.
        EXPECT_EQ(Item(c.item)->GroupIndex(), 97);
        EXPECT_EQ(::Setup.GetInt("controlDefaultView"), c.code);
        EXPECT_EQ(Pages().Count(c.opened), 1);
    }
    // The pages item shows the list of organizers first.
    EXPECT_EQ(Pages().Calls.front(), "ShowOrganizerList");
    EXPECT_FALSE(Item("mnuDefaultView_Calendar")->Checked());
}

TEST_F(MenusTest, TheHomePageItemSavesTheSettingsFileAtOnce)
{
    // The users' setup file points into the test's home directory, so FileExists can show that the
    // click wrote it.
    const std::string file = home_.Path() + "users/setup.dat";
    Dirs.UsersSetupFile.Set(file.c_str());
    TNString login("karel"), name("karel"), password("heslo");
    // AddOrUpdate returns the user's index, or a negative value on failure; that user becomes the
    // active one before the click.
    const int32_t index = Uzivatele.AddOrUpdate(&login, &name, 77, 0, &password);
    ASSERT_GE(index, 0);
    Uzivatele.AktivniUzivatel = index;
    ClickItem("mnuDefaultView_Homepage");
    EXPECT_TRUE(plat::FileExists(file));
    // The home page's code is 1.
    EXPECT_EQ(::Setup.GetInt("controlDefaultView"), 1);
    // The active user, the user list and the file path are put back so later tests start with no
    // users.
    Uzivatele.AktivniUzivatel = -1;
    Uzivatele.Resize(0);
    Dirs.UsersSetupFile.Set("");
}

TEST_F(MenusTest, AChosenFontIsKeptInRangeAndLogsTheUserOut)
{
    struct Case {
        const char* name;
        int size;
        const char* storedName;
        int32_t storedSize;
        bool logsOut;
    };
    // Size 30 is stored as 26 and size 4 as 6. Giving back the window's own name and size stores 0
    // as the size, yet still logs out.
    const Case cases[] = {
        {"DejaVu Sans", 30, "DejaVu Sans", 26, true},
        {"DejaVu Sans", 4, "DejaVu Sans", 6, true},
        // The same name and size: still a log-out while the name is given.
        {"Roboto Condensed", 10, "Roboto Condensed", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        ::Setup.Reset();
        // The window's current font is set before each case, so the third case matches it exactly.
        Main().DisplayFontName = "Roboto Condensed";
        Main().DisplayFontSize = 10;
        logOuts = 0;
        // The responder answers the font dialog with this case's name and size and counts how
        // often the dialog appeared.
        plat::testing::FontDialogResponder dialog;
        dialog.confirm = true;
        dialog.name = c.name;
        dialog.size = c.size;
        SignIn();
        ClickItem("mnuSettingsChangeFont");
        EXPECT_EQ(dialog.calls, 1);
        EXPECT_EQ(logOuts, c.logsOut ? 1 : 0);
        EXPECT_EQ(savedAtLogOut.fontName, c.storedName);
        EXPECT_EQ(savedAtLogOut.fontSize, c.storedSize);
        // Every log-out leaves the Login page active.
        EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
    }
    // Declared without confirm; after this dialog no log-out follows.
    plat::testing::FontDialogResponder cancelled;
    logOuts = 0;
    ClickItem("mnuSettingsChangeFont");
    EXPECT_EQ(logOuts, 0);
}

TEST_F(MenusTest, ResettingTheFontKeepsTheStoredSizeAndLogsOut)
{
    ::Setup.SetString("DefaultFontName", "DejaVu Sans", TNSetupItem::kText32);
    ::Setup.SetValue("DefaultFontSize", 14, TNSetupItem::kInt32);
    // Both display names and the size start at non-default values, so the reset can be seen
    // changing each of them.
    Main().DisplayFontName = Main().DisplayFontName2 = "DejaVu Sans";
    Main().DisplayFontSize = 14;
    SignIn();
    ClickItem("mnuSettingsResetFont");
    EXPECT_EQ(Main().DisplayFontName, "Roboto Condensed");
    EXPECT_EQ(Main().DisplayFontName2, "Roboto Condensed");
    EXPECT_EQ(Main().DisplayFontSize, 10);
    EXPECT_EQ(Main().Font().Name(), "Roboto Condensed");
    EXPECT_EQ(logOuts, 1);
    // At the log-out the stored name is already empty while the stored size is still 14, so the
    // reset clears only the name in the store.
    EXPECT_EQ(savedAtLogOut.fontName, "");
    EXPECT_EQ(savedAtLogOut.fontSize, 14);
}

TEST_F(MenusTest, ResettingTheDataFileAsksFirst)
{
    SignIn();
    // Answering No must leave everything as it was: no log-out, no reset request, and the home
    // page still active.
    boxes_->answers = {plat::IDNO};
    ClickItem("mnuHelpResetDataFile");
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, "Resetovat datový soubor");
    EXPECT_EQ(boxes_->boxes[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(logOuts, 0);
    EXPECT_FALSE(g.SessionEnd.ResetWanted());
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");

    boxes_->answers = {plat::IDYES};
    bool flaggedDuringLogOut = false;
    // A static pointer lets the capture-free hook lambda reach this local flag.
    static bool* flagged = nullptr;
    flagged = &flaggedDuringLogOut;
    MainWindowHooks.UlozHodnotyNastaveni = [](bool) { *flagged = g.SessionEnd.ResetWanted(); };
    ClickItem("mnuHelpResetDataFile");
    // The reset request is visible while the log-out stores settings.
    EXPECT_TRUE(flaggedDuringLogOut);
    // The log-out used it up.
    EXPECT_FALSE(g.SessionEnd.ResetWanted());
    EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
}

// The log-out keeps a data file that holds changes the service does not
// have; the user learns that it was not reset, and only then. Changes the
// disk would not take, lost with the user's consent, are not said to be
// kept; changes sent with no answer in time are not said to be unsent.
TEST_F(MenusTest, AResetThatKeptTheDataFileSaysSo)
{
    // claimsKept and claimsUnsent tell which phrases the second box must contain for the row's
    // outcome.
    const struct {
        const char* name;
        TNSessionEnd::ResetOutcome kept;
        bool claimsKept;
        bool claimsUnsent;
    } rows[] = {
        {"removed", TNSessionEnd::ResetOutcome::Done, false, false},
        {"kept", TNSessionEnd::ResetOutcome::ChangesKept, true, true},
        {"kept, whether the service has them unknown", TNSessionEnd::ResetOutcome::ChangesUnconfirmed, true, false},
        {"kept, changes lost", TNSessionEnd::ResetOutcome::ChangesLost, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SignIn();
        boxes_->boxes.clear();
        boxes_->answers = {plat::IDYES};
        // Static for the same reason as the flag in the test above: the hook lambda cannot capture
        // the row.
        static TNSessionEnd::ResetOutcome keptNow = TNSessionEnd::ResetOutcome::Done;
        keptNow = row.kept;
        // The hook sets this row's outcome during the log-out, before the window decides whether
        // to show a second box.
        MainWindowHooks.UlozHodnotyNastaveni = [](bool) { g.SessionEnd.SetResetOutcome(keptNow); };
        ClickItem("mnuHelpResetDataFile");
        // Done shows only the question box; every other outcome adds a warning as the second box.
        ASSERT_EQ(boxes_->boxes.size(), row.kept != TNSessionEnd::ResetOutcome::Done ? 2u : 1u);
        // Done here means the window already took the outcome, leaving nothing behind for the next
        // pass.
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
        EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
        if (row.kept == TNSessionEnd::ResetOutcome::Done)
            continue;
        const std::string& told = boxes_->boxes[1].text;
        EXPECT_EQ(boxes_->boxes[1].caption, "Resetovat datový soubor");
        EXPECT_EQ(boxes_->boxes[1].flags, plat::MB_ICONWARNING);
        EXPECT_NE(told.find("nebyl resetován"), std::string::npos) << told;
        // Exactly one of the kept and lost phrases appears, chosen by claimsKept. The unsent
        // phrase appears only for ChangesKept, and the could-not-find-out phrase only for
        // ChangesUnconfirmed.
        EXPECT_EQ(told.find("zůstávají uloženy") != std::string::npos, row.claimsKept) << told;
        EXPECT_EQ(told.find("byly ztraceny") != std::string::npos, !row.claimsKept) << told;
        EXPECT_EQ(told.find("nepodařilo odeslat na server") != std::string::npos, row.claimsUnsent) << told;
        EXPECT_EQ(told.find("nepodařilo zjistit") != std::string::npos,
                  row.kept == TNSessionEnd::ResetOutcome::ChangesUnconfirmed)
            << told;
    }
}

TEST_F(MenusTest, TheChangelogOpensForEditingOrTellsItIsMissing)
{
    const std::string path = GetProgramFolder() + "changelog-cs.txt";
    // The file is removed first, so the missing-file box shows with the full path as its text.
    std::filesystem::remove(path);
    ClickItem("mnuChangelog");
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, path);
    EXPECT_EQ(boxes_->boxes[0].caption, "Soubor neexistuje!");
    EXPECT_EQ(boxes_->boxes[0].flags, plat::MB_ICONWARNING);
    EXPECT_TRUE(shell_.Opened().empty());

    std::ofstream(path) << "novinky\n";
    ClickItem("mnuChangelog");
    // Removed right after the click and before the ASSERT, so a failing check does not leave the
    // file behind for later runs.
    std::filesystem::remove(path);
    ASSERT_EQ(shell_.Started().size(), 1u);
    EXPECT_EQ(shell_.Opened()[0], path);
    // Still one box: opening the file adds none.
    EXPECT_EQ(boxes_->boxes.size(), 1u);
}

TEST_F(MenusTest, TrayPeriodItemsShowTheWindowThenRunTheirCommand)
{
    SignIn();
    struct Case {
        const char* item;
        const char* caller;
        const char* command;
    };
    const Case cases[] = {
        {"pmnuSystrayToday", "TfrmMainDLMR1::pmnuSystrayTodayClick", "btnTodayTodayClick"},
        {"pmnuSystrayTomorrow", "TfrmMainDLMR1::pmnuSystrayTomorrowClick", "btnZentorTomorrowClick"},
        {"pmnuSystrayThisWeek", "TfrmMainDLMR1::pmnuSystrayThisWeekClick", "btnZentorThisWeekClick"},
        {"pmnuSystrayNextWeek", "TfrmMainDLMR1::pmnuSystrayNextWeekClick", "btnZentorNextWeekClick"},
        {"pmnuSystrayThisMonth", "TfrmMainDLMR1::pmnuSystrayThisMonthClick", "btnZentorThisMonthClick"},
        {"pmnuSystrayNextMonth", "TfrmMainDLMR1::pmnuSystrayNextMonthClick", "btnZentorNextMonthClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Pages().Calls.clear();
        // The window is hidden before each click so that showing it again can be observed.
        Main().Hide();
        // The ShowApplication log line names the tray handler as its caller; its count must rise
        // by exactly one.
        const int shows =
            LogCount((std::string("[TfrmMainDLMR1::ShowApplication][BEGIN] caller = ") + c.caller).c_str());
        TrayItem(c.item)->Click();
        EXPECT_EQ(LogCount((std::string("[TfrmMainDLMR1::ShowApplication][BEGIN] caller = ") + c.caller).c_str()),
                  shows + 1);
        EXPECT_TRUE(Main().Visible());
        // Showing the window may lay the page out first; the command comes last, once.
        ASSERT_FALSE(Pages().Calls.empty());
        EXPECT_EQ(Pages().Calls.back(), c.command);
        EXPECT_EQ(Pages().Count(c.command), 1);
    }
    // The add-something-new item only arms its timer.
    EXPECT_FALSE(Main().timerAddSomethingNew->Enabled());
    TrayItem("pmnuSystrayAddSomethingNew")->Click();
    EXPECT_TRUE(Main().timerAddSomethingNew->Enabled());
    EXPECT_FALSE(TrayItem("pmnuOpenDalmora")->Visible());
}

TEST_F(MenusTest, TheTrayDoubleClickOpensTheWebOnlyWhenAskedTo)
{
    // Logged out, with the option off, a double-click leaves the tag at 1; with the option on, the
    // tag drops to 0 and the web address is opened.
    g.UserLoginStatus = 0;
    Main().trayIcon->SetTag(1);
    ::Setup.SetValue("DblClickOnTrayIconOpensWeb", 0, TNSetupItem::kBool);
    Main().trayIconDblClick();
    EXPECT_EQ(Main().trayIcon->Tag(), 1);
    ::Setup.SetValue("DblClickOnTrayIconOpensWeb", 1, TNSetupItem::kBool);
    Main().trayIconDblClick();
    EXPECT_EQ(Main().trayIcon->Tag(), 0);
    // The address is opened on a worker; the limit only stops a hung test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shell_.Opened().empty() && std::chrono::steady_clock::now() < until) {
        // Flushing on each pass lets the worker's result reach the recorder on this thread.
        plat::testing::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shell_.Opened(), std::vector<std::string>{App.WebUrl});
}

} // namespace
} // namespace shell_test
