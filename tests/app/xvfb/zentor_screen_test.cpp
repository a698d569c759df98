// Runs under Xvfb (CTest label "xvfb"): the overview panel of the delivered
// program, signed in against the demo service, used with the mouse as a user
// would: the upcoming rows, its calendars with their colours, both unticked
// (the rows and the home page's day lose their events), the week menu of a
// period button, and the choice kept in the settings file.
//
// The places below are the window's as the program lays it out on a fresh
// account at the start size (1240 x 984 at the Xvfb screen of 1280 x 1024).
#include "foundation/local_clock.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>

namespace {

using namespace real_program;

// The list's rows ("Alice", then "Práce") with their check boxes, and the
// "Tento týden" button, from the window's top left corner, with both
// upcoming rows shown; each row hidden moves what stands below it up.
constexpr int kRowX = 250;
constexpr int kAliceRowY = 457;
constexpr int kWorkRowY = 485;
constexpr int kCheckBoxX = 116;
constexpr plat::TPoint kThisWeekButton{144, 347};
// Inside the "Příští týden" button, beside its caption.
constexpr plat::TPoint kNextWeekMark{260, 341};
constexpr int kUpcomingRowStep = 29;
// A line down the add button's caption, right of the rows' texts: where it
// first meets the caption tells how many rows stand above it (0: from 159,
// 1: from 188, 2: from 217; the underline is 7 px lower).
constexpr int kAddCaptionX = 300;
constexpr int kBelowTodayCardY = 150;
constexpr int kAboveStripY = 235;
// The home page's day column, from the morning to the night.
constexpr plat::TRect kHomeDayColumn{400, 170, 780, 940};
constexpr plat::TColor kPanel = 0xD8E9EC;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr const char* kWorkListed = "[ORGANIZER][SELECTED] OrganizerID = 502";
constexpr const char* kRefreshed = "caller = btnActuallyShownDayRefreshClick";
constexpr const char* kRowLine = "[TfrmMainDLMR1::zentorGetUpcomingEvents] row ";
// The demo's events of today as the log writes them (UTF-8).
constexpr const char* kTeamMeeting = "Porada t\xC3\xBDmu";
constexpr const char* kBreakfast = "Sn\xC3\xAD"
                                   "dan\xC4\x9B s klientem";
constexpr const char* kBudgetCheck = "Kontrola rozpo\xC4\x8Dtu";
constexpr const char* kNightTrain = "No\xC4\x8Dn\xC3\xAD vlak";
constexpr const char* kWorkMeeting = "Pracovn\xC3\xAD sch\xC3\xBAzka";

// Next Monday of the local calendar as "%04d%02d%02d".
std::string NextMonday()
{
    std::time_t now = std::time(nullptr);
    std::tm local = TNLocalClock::Fields(now);
    const int weekday = (local.tm_wday + 6) % 7;
    local.tm_mday += 7 - weekday;
    local.tm_hour = 12;
    std::mktime(&local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Minutes since local midnight now.
int MinuteOfDay()
{
    std::time_t now = std::time(nullptr);
    std::tm local = TNLocalClock::Fields(now);
    return local.tm_hour * 60 + local.tm_min;
}

class ZentorOnScreen : public RealProgramOnScreen {
protected:
    // The check marks are pictures.
    void SetUp() override
    {
        RealProgramOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallFolder("images");
    }
    // The upcoming rows shown, read from where the add button stands; -1
    // when it is not found.
    static int ShownRows(const ScreenWindow& main)
    {
        for (int y = kBelowTodayCardY; y < kAboveStripY; ++y) {
            if (plat::testing::ProbeScreen(main.area.Left + kAddCaptionX, main.area.Top + y) != kPanel)
                return y < 177 ? 0 : y < 206 ? 1 : 2;
        }
        return -1;
    }
    bool WaitForRows(const ScreenWindow& main, int rows)
    {
        return testenv::WaitUntil([&] { return ShownRows(main) == rows; });
    }
    // Whether a card in that colour shows in the home page's day column.
    static bool DayColumnShows(const ScreenWindow& main, plat::TColor color)
    {
        for (int y = kHomeDayColumn.Top; y < kHomeDayColumn.Bottom; y += 8) {
            for (int x = kHomeDayColumn.Left; x < kHomeDayColumn.Right; x += 16) {
                if (plat::testing::ProbeScreen(main.area.Left + x, main.area.Top + y) == color)
                    return true;
            }
        }
        return false;
    }
    // Whether the check box of the list's row at `rowY` shows its tick:
    // something dark inside the box's frame.
    static bool Ticked(const ScreenWindow& main, int rowY)
    {
        for (int y = rowY - 4; y <= rowY + 3; ++y) {
            for (int x = kCheckBoxX - 2; x <= kCheckBoxX + 5; ++x) {
                const plat::TColor color = plat::testing::ProbeScreen(main.area.Left + x, main.area.Top + y);
                if ((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF) < 200)
                    return true;
            }
        }
        return false;
    }
    // Where the list's row at `rowY` (with both upcoming rows shown) stands
    // now: each hidden row moves the list up.
    static int RowNow(const ScreenWindow& main, int rowY) { return rowY - (2 - ShownRows(main)) * kUpcomingRowStep; }
    // Clicks the check box of that row until the program takes the click,
    // then waits until its tick is gone: a click while a pass's news
    // rebuilds the list is lost, as a user's would be. Only a click that
    // never shows in the log is made again, so a slow one is not undone.
    bool Untick(const ScreenWindow& main, int rowY)
    {
        if (!WaitForScreenUpdates())
            return false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int refreshes = Count(ProgramLog(), kRefreshed);
            if (!ClickAt(main.area.Left + kCheckBoxX, main.area.Top + RowNow(main, rowY)) || !ParkPointer())
                return false;
            if (WaitForLog(kRefreshed, refreshes + 1))
                return testenv::WaitUntil([&] { return !Ticked(main, RowNow(main, rowY)); }, kScreenHangMs);
        }
        return false;
    }
    // The text the last update put into upcoming row `k`; empty when none.
    std::string LastRow(int k)
    {
        const std::string log = ProgramLog();
        const std::string needle = kRowLine + std::to_string(k) + " = ";
        const size_t at = log.rfind(needle);
        if (at == std::string::npos)
            return {};
        const size_t from = at + needle.size();
        std::string text = log.substr(from, log.find('\n', from) - from);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        return text;
    }
};

TEST_F(ZentorOnScreen, CalendarsTickedWeekMenuAndTheChoiceKept)
{
    // The demo's "Práce" event begins two hours after the service's start:
    // today unless that is after midnight.
    const bool workEventToday = MinuteOfDay() + 120 < 24 * 60 - 1;
    auto copy = StartSignedIn();
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    const int left = main.area.Left;
    const int top = main.area.Top;
    ASSERT_TRUE(WaitForLog(kWorkListed, 1));

    // Two upcoming rows, a running event first: the demo's meeting that
    // began half an hour before the start, or, at the hours when one of the
    // day's fixed events began earlier and still runs, that one.
    ASSERT_TRUE(WaitForRows(main, 2)) << ShownRows(main);
    const std::set<std::string> running = {kTeamMeeting, kBreakfast, kBudgetCheck, kNightTrain};
    EXPECT_EQ(running.count(LastRow(0)), 1u) << LastRow(0);
    EXPECT_FALSE(LastRow(1).empty());
    EXPECT_NE(LastRow(1), LastRow(0));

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
    EXPECT_TRUE(Ticked(main, kAliceRowY));
    EXPECT_TRUE(Ticked(main, kWorkRowY));

    // "Práce"'s event in the home page's day, in its calendar's colour.
    EXPECT_EQ(DayColumnShows(main, work), workEventToday);

    // Unticking "Alice" leaves "Práce"'s event alone in the rows; unticking
    // "Práce" then takes it out of the rows and out of the day.
    const int refreshes = Count(ProgramLog(), kRefreshed);
    ASSERT_TRUE(Untick(main, kAliceRowY));
    EXPECT_TRUE(WaitForRows(main, workEventToday ? 1 : 0)) << ShownRows(main);
    if (workEventToday) {
        EXPECT_EQ(LastRow(0), kWorkMeeting);
    }
    ASSERT_TRUE(Untick(main, kWorkRowY));
    EXPECT_TRUE(WaitForLog(kRefreshed, refreshes + 2));
    EXPECT_TRUE(WaitForRows(main, 0)) << ShownRows(main);
    EXPECT_TRUE(testenv::WaitUntil([&] { return !DayColumnShows(main, work); }))
        << "the unticked calendar's event is still in the day";
    EXPECT_TRUE(plat::testing::SaveScreenshot(DALMORA_GUI_OUTPUT_DIR "/zentor_panel_unticked.png"));

    // The week menu's "Příští týden" (the sixth item) opens next week; the
    // buttons stand two rows higher now.
    const plat::TPoint nextWeekMark{left + kNextWeekMark.x, top + kNextWeekMark.y - 2 * kUpcomingRowStep};
    EXPECT_EQ(plat::testing::ProbeScreen(nextWeekMark.x, nextWeekMark.y), kPanel);
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(copy->Pid()));
    ASSERT_TRUE(ClickAt(left + kThisWeekButton.x, top + kThisWeekButton.y - 2 * kUpcomingRowStep, 3));
    // Keys sent before the menu has the keyboard go to the panel instead.
    ScreenWindow menu;
    ASSERT_TRUE(WaitForNewMenu(copy->Pid(), known, menu)) << "no week menu";
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(PressKeys("Down"));
    ASSERT_TRUE(PressKeys("Return"));
    EXPECT_TRUE(WaitForLog("[TfrmMainDLMR1::OpenZentorPeriod] From = " + NextMonday(), 1)) << NextMonday();
    // The week view on that Monday marks its button.
    EXPECT_TRUE(testenv::WaitUntil([&] {
        return plat::testing::ProbeScreen(nextWeekMark.x, nextWeekMark.y) != kPanel;
    })) << "\"Příští týden\" is not marked";
    EXPECT_TRUE(plat::testing::SaveScreenshot(DALMORA_GUI_OUTPUT_DIR "/zentor_next_week.png"));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));

    // The choice is in the settings file.
    TNUsers users;
    ASSERT_TRUE(users.Load(UsersFolder()));
    users.AktivniUzivatel = users.FindByUserName(kAliceLogin);
    TNSetup settings;
    ASSERT_TRUE(settings.Load(users, SettingsPath()));
    for (const char* key : {"alice_ShowOrganizer501", "alice_ShowOrganizer502"}) {
        EXPECT_GE(settings.Find(key), 0) << key;
        EXPECT_FALSE(settings.GetBool(key)) << key;
    }
}

} // namespace
