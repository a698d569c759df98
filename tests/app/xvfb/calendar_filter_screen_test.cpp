// Runs under Xvfb (CTest label "xvfb"): the calendar's filter column of the
// delivered program over the month view, with a record that Bob wrote into
// Alice's calendar: every author ticked as the column opens, Bob's record
// gone once his box is unticked, and every box ticked again over a calendar
// that shows everyone after the column is closed and reopened.
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/month_grid.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>

namespace {

using namespace real_program;

// Places in the main window's client area (1240 x 984 on the test's screen):
// the control bar's calendar button, the toolbar's "Měsíční" and "Filtr",
// the filter column's close button, its rows ("Vybrat vše", Alice, Bob, one
// below another) with their boxes, and the month grid without the column and
// beside it.
constexpr plat::TPoint kCalendarButton{52, 211};
constexpr plat::TPoint kMonthButton{1025, 112};
constexpr plat::TPoint kFilterButton{1100, 112};
constexpr plat::TPoint kColumnClose{539, 150};
constexpr plat::TRect kAuthorRows{366, 196, 548, 266};
constexpr int kBoxLeft = 372;
constexpr int kBoxSize = 11;
constexpr int kFirstBoxTop = 200;
constexpr int kRowHeight = 23;
constexpr int kBobsRow = 2;
constexpr plat::TRect kMonthGrid{364, 169, 364 + 860, 169 + 773};
constexpr plat::TRect kMonthGridBesideColumn{564, 169, 564 + 660, 169 + 773};
// Each cell begins with its day's band, then one card a line.
constexpr int kMonthBand = 16;
constexpr int kMonthCardLine = 16;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr int kTolerance = 24;
constexpr double kMaxShare = 0.0005;
constexpr const char* kBoxChanged = "caller = btnCalendarFilterAuthorCheckboxChange";
constexpr const char* kColumnClosed = "caller = pmnuCalendarFilter_NoShowClick";

// A day of today's month away from the demo's records (a week before and
// after today): its first day late in the month, else its last one that is
// not a day of the weekly training, which begins the day after tomorrow.
LocalDay QuietDayOfThisMonth()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = TNLocalClock::Fields(now);
    local.tm_hour = 12;
    local.tm_isdst = -1;
    if (local.tm_mday >= 15) {
        local.tm_mday = 1;
        return LocalDayOf(std::mktime(&local));
    }
    local.tm_mon += 1;
    local.tm_mday = 0;
    const LocalDay last = LocalDayOf(std::mktime(&local));
    if (last.Weekday != LocalDayOf(now + 2 * 24 * 3600).Weekday)
        return last;
    local.tm_mday -= 1;
    return LocalDayOf(std::mktime(&local));
}

class CalendarFilterOnScreen : public RealProgramOnScreen {
protected:
    // The boxes' ticks are pictures.
    void SetUp() override
    {
        RealProgramOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallFolder("images");
    }
    // Bob's event at 10:00 of `day` in Alice's calendar, on the service
    // before the program downloads.
    void SeedBobsRecord(const LocalDay& day)
    {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.Year, day.Month, day.Day);
        const std::string record =
            Get(baseUrl_ + "/__test/sync/seed?type=1&OrganizerID=501&CreatedByUserID=1002" +
                "&Type=3&Text=Zkouska%20sboru&HasBegin=1&DateBegin=" + date + "&TimeBegin=10:00:00");
        ASSERT_EQ(record.rfind("seeded ", 0), 0u) << record;
    }
    void Click(plat::TPoint at)
    {
        ASSERT_TRUE(ClickIn(main_, at));
        ASSERT_TRUE(ParkPointer());
    }
    // "Filtr", then its menu's "Zobrazit vlevo".
    ::testing::AssertionResult OpenColumn(pid_t pid)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ScreenWindow menu;
        if (!ClickIn(main_, kFilterButton) || !WaitForNewMenu(pid, known, menu))
            return ::testing::AssertionFailure() << "no filter menu";
        if (!PressKeys("Down") || !PressKeys("Down") || !PressKeys("Return") || !ParkPointer())
            return ::testing::AssertionFailure() << "the menu took no keys";
        return ::testing::AssertionSuccess();
    }
    // Whether the row's box shows its tick: dark pixels inside its frame.
    bool Ticked(int row) const
    {
        const int top = main_.area.Top + kFirstBoxTop + row * kRowHeight;
        for (int y = top + 2; y < top + kBoxSize - 2; ++y) {
            for (int x = kBoxLeft + 2; x < kBoxLeft + kBoxSize - 2; ++x) {
                if (plat::testing::ProbeScreen(main_.area.Left + x, y) < 0x404040)
                    return true;
            }
        }
        return false;
    }
    bool EveryBoxTicked() const { return Ticked(0) && Ticked(1) && Ticked(kBobsRow); }
    // Whether the day's cell shows a card on its first card line.
    bool CellHoldsACard(const plat::TRect& grid, const LocalDay& day) const
    {
        const plat::TRect cell = AreaIn(main_, MonthCell(grid, day));
        const int y = cell.Top + kMonthBand + kMonthCardLine / 2;
        for (int x = cell.Left + 10; x < cell.Right - 10; x += 2) {
            if (plat::testing::ProbeScreen(x, y) != kWhite)
                return true;
        }
        return false;
    }

    ScreenWindow main_;
};

TEST_F(CalendarFilterOnScreen, TheColumnTicksWhatTheCalendarShowsAndUntickingAnAuthorHidesHerRecords)
{
    const LocalDay today = LocalDayOf(std::time(nullptr));
    const LocalDay bobsDay = QuietDayOfThisMonth();
    SeedBobsRecord(bobsDay);
    ASSERT_FALSE(HasFatalFailure());
    auto copy = StartSignedIn();
    main_ = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main_.id, 0u);
    Click(kCalendarButton);
    ASSERT_TRUE(WaitForLog("gDesk->ActivePage = Calendar", 1)) << "KALENDÁŘ opened no calendar";
    Click(kMonthButton);
    ASSERT_TRUE(WaitForLog("[UpdateActuallyShownData_MonthView][END]", 1));
    ASSERT_TRUE(testenv::WaitUntil([&] { return CellHoldsACard(kMonthGrid, bobsDay); })) << "no card of Bob's event";

    // Opened, the column ticks every author, Alice under her name (the
    // golden holds both rows and "Vybrat vše").
    ASSERT_TRUE(OpenColumn(copy->Pid()));
    EXPECT_TRUE(testenv::WaitUntil([&] { return EveryBoxTicked(); })) << "unticked boxes over everyone's records";
    EXPECT_TRUE(ScreenComesToMatchGolden(AreaIn(main_, kAuthorRows),
                                         DALMORA_TEST_DATA_DIR "calendar_filter_authors.png", kTolerance, kMaxShare));
    EXPECT_TRUE(CellHoldsACard(kMonthGridBesideColumn, bobsDay));

    // Bob unticked: his record goes, Alice's stay; "Vybrat vše" loses its tick.
    const int changes = Count(ProgramLog(), kBoxChanged);
    Click({kBoxLeft + kBoxSize / 2, kFirstBoxTop + kBobsRow * kRowHeight + kBoxSize / 2});
    ASSERT_TRUE(WaitForLog(kBoxChanged, changes + 1)) << "Bob's box was not hit";
    EXPECT_TRUE(testenv::WaitUntil([&] { return !CellHoldsACard(kMonthGridBesideColumn, bobsDay); }))
        << "Bob's record still shows";
    EXPECT_TRUE(CellHoldsACard(kMonthGridBesideColumn, today)) << "Alice's records went too";
    EXPECT_FALSE(Ticked(kBobsRow));
    EXPECT_FALSE(Ticked(0));
    EXPECT_TRUE(Ticked(1));

    // Closed, the column filters nothing; reopened, it ticks everyone again.
    const int closes = Count(ProgramLog(), kColumnClosed);
    Click(kColumnClose);
    ASSERT_TRUE(WaitForLog(kColumnClosed, closes + 1)) << "the close button was not hit";
    EXPECT_TRUE(testenv::WaitUntil([&] { return CellHoldsACard(kMonthGrid, bobsDay); }))
        << "Bob's record stays hidden with the column closed";
    ASSERT_TRUE(OpenColumn(copy->Pid()));
    EXPECT_TRUE(testenv::WaitUntil([&] { return EveryBoxTicked(); }))
        << "the reopened column shows stale ticks over everyone's records";
    EXPECT_TRUE(ScreenComesToMatchGolden(AreaIn(main_, kAuthorRows),
                                         DALMORA_TEST_DATA_DIR "calendar_filter_authors.png", kTolerance, kMaxShare));
    EXPECT_TRUE(CellHoldsACard(kMonthGridBesideColumn, bobsDay));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

} // namespace
