// Runs under Xvfb (CTest label "xvfb"): the home page of the delivered
// program, signed in against the demo service: today's title (and event)
// on the screen, the Next button and the Home key, and a note pinned from
// the note menu and edited in place, read back after the closing utility
// ended the run.
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace real_program;

// Places in the main window's client area (1240 x 984 on the test's screen):
// the calendar column's Next button and a line down its body, the pinned
// note's title and its editor.
constexpr plat::TPoint kNextButton{705, 122};
constexpr plat::TRect kColumnBody{600, 170, 601, 940};
constexpr plat::TPoint kNoteTitle{935, 758};
constexpr plat::TPoint kNoteEditor{1006, 855};

constexpr const char* kCalendarShown = "[ORGANIZER][SELECTED] OrganizerID = 501";
constexpr const char* kTyped = " doplnit mleko";

class HomeOnScreen : public RealProgramOnScreen {
protected:
    void Click(const ScreenWindow& main, plat::TPoint at)
    {
        ASSERT_TRUE(ClickIn(main, at));
        ASSERT_TRUE(ParkPointer());
    }
    int Logged(const std::string& line) { return Count(ProgramLog(), line); }
    // Whether the calendar column's body shows a card: down its middle, a
    // stretch of a card's height in another colour than the body's own
    // (the most frequent one; the hour lines are a pixel high).
    bool ColumnHoldsACard(const ScreenWindow& main)
    {
        std::vector<plat::TColor> line;
        for (int y = kColumnBody.Top; y < kColumnBody.Bottom; y += 3)
            line.push_back(plat::testing::ProbeScreen(main.area.Left + kColumnBody.Left, main.area.Top + y));
        std::map<plat::TColor, int> counts;
        for (plat::TColor color : line)
            ++counts[color];
        plat::TColor body = 0;
        int most = 0;
        for (const auto& [color, count] : counts) {
            if (count > most) {
                body = color;
                most = count;
            }
        }
        int run = 0;
        for (plat::TColor color : line) {
            run = color != body ? run + 1 : 0;
            if (run >= 8)
                return true;
        }
        return false;
    }
};

TEST_F(HomeOnScreen, TheDayStepsAndComesBackAndAPinnedNoteEditedInPlaceIsStored)
{
    auto copy = StartSignedIn();
    const ScreenWindow main = FocusedMainWindow(copy->Pid());
    ASSERT_NE(main.id, 0u);
    // A program busy with its first pass paints late: the checks look again
    // until they hold or time runs out.
    EXPECT_TRUE(testenv::WaitUntil([&] { return HomeDayCaptionShows(main, kHomeToday); }))
        << "no \" DNES \" in green under today's number";
    // The overview panel ticks the demo's calendar, so today's event shows.
    EXPECT_NE(ProgramLog().find(kCalendarShown), std::string::npos) << "the demo's calendar is not ticked";
    EXPECT_TRUE(testenv::WaitUntil([&] { return ColumnHoldsACard(main); })) << "no card of today's 09:00 event";

    // Next twice: the day after tomorrow, in the coming days' colour.
    for (int step = 1; step <= 2; ++step) {
        Click(main, kNextButton);
        ASSERT_TRUE(WaitForLog("[StepHomepageDay] caller = btnTodayNextClick", step)) << "Next was not hit";
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_EQ(Logged("[StepHomepageDay] caller = btnTodayNextClick"), 2);
    EXPECT_TRUE(testenv::WaitUntil([&] { return HomeDayCaptionShows(main, kHomeComingDays); }))
        << "the day after tomorrow is not marked";
    EXPECT_FALSE(HomeDayCaptionShows(main, kHomeToday));
    // The first note of the note menu, pinned, then edited in the home memo.
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(copy->Pid()));
    ASSERT_TRUE(ClickAt(main.area.Left + kNoteTitle.x, main.area.Top + kNoteTitle.y));
    ScreenWindow menu;
    ASSERT_TRUE(WaitForNewMenu(copy->Pid(), known, menu)) << "no note menu";
    ASSERT_TRUE(ClickAt(menu.area.Left + 30, menu.area.Top + 12));
    ASSERT_TRUE(WaitForLog("[btnHpNotesListClick][END]", 1)) << "no note was chosen";
    ASSERT_TRUE(WaitUntilUnmapped(copy->Pid(), menu.id));

    // The Home key: the window takes its page keys when the focus comes
    // back to it, here from the closed menu.
    ASSERT_TRUE(PressKeys("Home"));
    ASSERT_TRUE(WaitForLog("[StepHomepageDay] caller = btnTodayTodayClick", 1)) << "the Home key did not go to today";
    EXPECT_TRUE(testenv::WaitUntil([&] { return HomeDayCaptionShows(main, kHomeToday); }));

    Click(main, kNoteEditor);
    ASSERT_TRUE(PressKeys("ctrl+End"));
    ASSERT_TRUE(TypeText(kTyped));
    ASSERT_TRUE(WaitForLog("[SaveEditedNote][END]", 1)) << "the edit was not saved";

    EXPECT_TRUE(ClosingUtilityEnds(*copy));

    uint32_t editedId = 0;
    int edited = 0;
    int32_t pinned = 0;
    bool settingsRead = false;
    ReadStoredData([&](TNPIM& pim) {
        TNSetup settings;
        settingsRead = settings.Load(Uzivatele, SettingsPath());
        pinned = settings.GetInt("selectedHpNoteId");
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            const std::string plain =
                record != nullptr && record->PlainNote.Text != nullptr ? record->PlainNote.Text : "";
            if (record != nullptr && record->Type == rtNote && plain.size() >= std::string(kTyped).size() &&
                plain.compare(plain.size() - std::string(kTyped).size(), std::string::npos, kTyped) == 0) {
                editedId = record->ID;
                ++edited;
            }
        }
    });
    EXPECT_EQ(edited, 1) << "the edited note is not in the data file";
    ASSERT_TRUE(settingsRead) << SettingsPath();
    EXPECT_NE(editedId, 0u);
    EXPECT_EQ(static_cast<uint32_t>(pinned), editedId);
}

} // namespace
