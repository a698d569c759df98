// Runs under Xvfb (CTest label "xvfb"): the overview panel of the delivered
// program, signed in against the demo service, used with the mouse as a user
// would: its two calendars with their colours, one of them unticked, the
// week menu of a period button, and the choice kept in the settings file.
//
// The places below are the window's as the program lays it out on a fresh
// account at the start size (1240 x 984 at the Xvfb screen of 1280 x 1024).
#include "foundation/setup.h"
#include "foundation/users.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace {

using namespace real_program;

// The list's rows ("Alice", then "Práce") with their check boxes, and the
// "Tento týden" button, from the window's top left corner.
constexpr int kRowX = 250;
constexpr int kAliceRowY = 457;
constexpr int kWorkRowY = 485;
constexpr int kCheckBoxX = 116;
constexpr plat::TPoint kThisWeekButton{144, 347};
constexpr plat::TColor kPanel = 0xD8E9EC;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr const char* kWorkListed = "[ORGANIZER][SELECTED] OrganizerID = 502";
constexpr const char* kRefreshed = "caller = btnActuallyShownDayRefreshClick";

// Next Monday of the local calendar as "%04d%02d%02d".
std::string NextMonday()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int weekday = (local.tm_wday + 6) % 7;
    local.tm_mday += 7 - weekday;
    local.tm_hour = 12;
    std::mktime(&local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

class ZentorOnScreen : public RealProgramOnScreen {};

TEST_F(ZentorOnScreen, CalendarsTickedWeekMenuAndTheChoiceKept)
{
    auto copy = StartSignedIn();
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    const int left = main.area.Left;
    const int top = main.area.Top;
    ASSERT_TRUE(WaitForLog(kWorkListed, 1));

    // Both calendars in their own colours, each with its check box.
    ASSERT_TRUE(testenv::WaitUntil([&] {
        return plat::testing::ProbeScreen(left + kRowX, top + kWorkRowY) != kPanel &&
               plat::testing::ProbeScreen(left + kRowX, top + kAliceRowY) != kPanel;
    })) << "no calendar rows";
    EXPECT_TRUE(plat::testing::SaveScreenshot(DALMORA_GUI_OUTPUT_DIR "/zentor_panel.png"));
    const plat::TColor alice = plat::testing::ProbeScreen(left + kRowX, top + kAliceRowY);
    const plat::TColor work = plat::testing::ProbeScreen(left + kRowX, top + kWorkRowY);
    EXPECT_NE(alice, work);
    EXPECT_EQ(plat::testing::ProbeScreen(left + kCheckBoxX, top + kAliceRowY - 8), kWhite);
    EXPECT_EQ(plat::testing::ProbeScreen(left + kCheckBoxX, top + kWorkRowY - 8), kWhite);

    // Unticking "Práce" refreshes the day boxes.
    const int refreshes = Count(ProgramLog(), kRefreshed);
    ASSERT_TRUE(ClickAt(left + kCheckBoxX, top + kWorkRowY));
    ASSERT_TRUE(WaitForLog(kRefreshed, refreshes + 1));

    // The week menu's "Příští týden" (the sixth item) opens next week.
    ASSERT_TRUE(ClickAt(left + kThisWeekButton.x, top + kThisWeekButton.y, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(PressKeys("Down"));
    ASSERT_TRUE(PressKeys("Return"));
    EXPECT_TRUE(WaitForLog("[TfrmMainDLMR1::OpenZentorPeriod] From = " + NextMonday(), 1)) << NextMonday();

    EXPECT_TRUE(ExitedWithZero(RunClosingUtility()));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status, 6000));

    // The choice is in the settings file.
    TNUsers users;
    ASSERT_TRUE(users.Load(UsersFolder()));
    users.AktivniUzivatel = users.FindByUserName(kAliceLogin);
    TNSetup settings;
    ASSERT_TRUE(settings.Load(users, SettingsPath()));
    EXPECT_GE(settings.Find("alice_ShowOrganizer502"), 0);
    EXPECT_FALSE(settings.GetBool("alice_ShowOrganizer502"));
}

} // namespace
