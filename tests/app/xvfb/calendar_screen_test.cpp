// Runs under Xvfb (CTest label "xvfb"): the calendar page of the delivered
// program, signed in against the demo service, used with the mouse as a user
// would: the month view checked on the screen at today's cell, and a task of
// today finished from the week view through its card's menu, then read back
// from the data file the run left.
#include "foundation/local_clock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/month_grid.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace real_program;

// Where the page's parts show in a fresh installation's window (1240 x 984
// at the Xvfb screen of 1280 x 1024), from the window's top left corner.
constexpr int kWindowWidth = 1240;
constexpr int kWindowHeight = 984;
constexpr plat::TPoint kCalendarButton{52, 211};
constexpr plat::TPoint kWeekButton{945, 112};
constexpr plat::TPoint kMonthButton{1025, 112};
// The month grid; its cells split the size evenly, the first ones a pixel
// larger; each cell begins with its day's band, then one card a line.
constexpr plat::TRect kMonthGrid{364, 169, 364 + 860, 169 + 773};
constexpr int kMonthBand = 16;
constexpr int kMonthCardLine = 16;
// The week view's day columns and its all-day bar.
constexpr int kWeekFirstColumn = 419;
constexpr int kWeekColumnWidth = 113;
constexpr int kWeekAllDayTop = 198;

constexpr plat::TColor kTodayBand = 0x77CA90;
constexpr const char* kTaskText = "Odeslat fakturu";
// The overview panel ticks the demo's calendar for showing.
constexpr const char* kCalendarShown = "[ORGANIZER][SELECTED] OrganizerID = 501";

// Today's cell of the month view on the screen.
struct TodaysCell {
    LocalDay Today;
    int Left = 0;
    int Top = 0;
    int Width = 0;
};

class CalendarOnScreen : public RealProgramOnScreen {
protected:
    // A click at a point of the window, the pointer parked after it so that
    // no hover changes what is probed.
    void ClickInWindow(const ScreenWindow& main, plat::TPoint at, int button = 1)
    {
        ASSERT_TRUE(ClickAt(main.area.Left + at.x, main.area.Top + at.y, button));
        if (button == 1) {
            ASSERT_TRUE(ParkPointer());
        }
    }

    // Signed in, "KALENDÁŘ" and "Měsíční" clicked and the month painted;
    // today's cell, from today's place in the grid.
    TodaysCell OpenTheMonth(const ScreenWindow& main)
    {
        TodaysCell cell;
        EXPECT_EQ(main.area.Width(), kWindowWidth) << "the positions here hold for the first run's window";
        EXPECT_EQ(main.area.Height(), kWindowHeight);
        EXPECT_TRUE(
            ClickInUntil(main, kCalendarButton, LogGrows("[gDeskPageChanged][END] gDesk->ActivePage = Calendar")))
            << "KALENDÁŘ opened no calendar";
        // The page may have been built on the month view already.
        const std::function<bool()> viewShown = LogGrows("[ShowCalendarView][BEGIN]");
        EXPECT_TRUE(ClickInUntil(main, kMonthButton, [&] {
            return viewShown() && Count(ProgramLog(), "[UpdateActuallyShownData_MonthView][END]") > 0;
        })) << "no month view";
        EXPECT_TRUE(ParkPointer());
        SettledScreenPng(main.area);
        cell.Today = LocalDayOf(std::time(nullptr));
        const plat::TRect place = MonthCell(kMonthGrid, cell.Today);
        cell.Left = main.area.Left + place.Left;
        cell.Width = place.Width();
        cell.Top = main.area.Top + place.Top;
        return cell;
    }
};

TEST_F(CalendarOnScreen, TheMonthMarksTodaysCell)
{
    auto copy = StartSignedIn();
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    const TodaysCell cell = OpenTheMonth(main);
    ASSERT_FALSE(HasFatalFailure());
    // The month filled; its paint may still be on the way.
    EXPECT_TRUE(testenv::WaitUntil(
        [&] { return plat::testing::ProbeScreen(cell.Left + cell.Width / 2, cell.Top + kMonthBand / 2) == kTodayBand; },
        kScreenHangMs))
        << "today's band";
    EXPECT_NE(plat::testing::ProbeScreen(cell.Left + cell.Width / 2, cell.Top + kMonthBand + 24), kTodayBand);
    // The neighbour's band in the same row is not today's.
    const int neighbour = cell.Today.Weekday < 6 ? cell.Left + cell.Width + cell.Width / 2 : cell.Left - cell.Width / 2;
    EXPECT_NE(plat::testing::ProbeScreen(neighbour, cell.Top + kMonthBand / 2), kTodayBand);

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

TEST_F(CalendarOnScreen, ATaskOfTodayFinishedFromTheWeekIsSaved)
{
    auto copy = StartSignedIn();
    EXPECT_NE(ProgramLog().find(kCalendarShown), std::string::npos) << "the demo's calendar is not ticked";
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    const TodaysCell cell = OpenTheMonth(main);
    ASSERT_FALSE(HasFatalFailure());
    const LocalDay& today = cell.Today;

    // Today's cards, one a line in time order: the task of the whole day,
    // then the timed ones; the meeting running since half an hour ago and
    // the two alerts of the demo come before 09:00 only when that early
    // (the meeting never begins before today's midnight).
    const std::time_t now = std::time(nullptr);
    const std::time_t meeting = std::max<std::time_t>(now - 30 * 60, TNLocalClock::RefreshToday().TodayStart);
    int before = 1;
    for (std::time_t begin : {meeting, now + 60, now + 5 * 60})
        before += LocalDayOf(begin).Day == today.Day && TNLocalClock::Fields(begin).tm_hour < 9 ? 1 : 0;
    const int cardY = cell.Top + kMonthBand + before * kMonthCardLine + kMonthCardLine / 2;
    plat::TColor card = plat::clWhite;
    EXPECT_TRUE(testenv::WaitUntil(
        [&] {
            card = plat::testing::ProbeScreen(cell.Left + cell.Width / 2, cardY);
            return card != plat::clWhite && card != kTodayBand;
        },
        kScreenHangMs))
        << "no card of the 09:00 event: " << card;

    // The week view: the task's card in today's column of the all-day bar;
    // its menu's "Stav", then "Dokončeno".
    ASSERT_TRUE(ClickInUntil(main, kWeekButton, LogGrows("[ShowCalendarView][BEGIN]"))) << "no week view";
    ASSERT_TRUE(ParkPointer());
    SettledScreenPng(main.area);
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(copy->Pid()));
    ClickInWindow(main,
                  {kWeekFirstColumn + today.Weekday * kWeekColumnWidth + kWeekColumnWidth / 2, kWeekAllDayTop + 6}, 3);
    ScreenWindow menu;
    ASSERT_TRUE(WaitForNewMenu(copy->Pid(), known, menu)) << "no menu on the task's card";
    known.insert(menu.id);
    ASSERT_TRUE(ClickAt(menu.area.Left + 40, menu.area.Top + 56));
    ScreenWindow status;
    ASSERT_TRUE(WaitForNewMenu(copy->Pid(), known, status)) << "no status menu";
    ASSERT_TRUE(ClickAt(status.area.Left + 40, status.area.Top + 31));
    ASSERT_TRUE(WaitForLog("[FastSync] caller = pmnuRecordStatusFinishedClick", 1)) << "the task was not finished";

    EXPECT_TRUE(ClosingUtilityEnds(*copy));

    bool found = false;
    int32_t finished = -1;
    uint32_t finishedTime = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            if (record != nullptr && std::string(record->Text.View()) == kTaskText) {
                found = true;
                finished = record->Finished;
                finishedTime = record->FinishedTime;
            }
        }
    });
    ASSERT_TRUE(found) << "the task is not in the data file";
    EXPECT_EQ(finished, 1);
    EXPECT_NE(finishedTime, 0u);
}

} // namespace
