// Runs under Xvfb (CTest label "xvfb"): an event made by a double click on
// a slot of the week view gets 14:30 from the hour and minute picker over
// the record editor, is saved at once and reaches the service with that
// time and its quarter of an hour.
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kEventText = "Porada s Danou";
// Where the parts show in a fresh installation's window and in the record
// editor, from their top left corners.
constexpr plat::TPoint kCalendarButton{52, 211};
constexpr plat::TPoint kWeekButton{945, 112};
// A slot of the week view's first day, below its all-day bar.
constexpr plat::TPoint kWeekSlot{475, 600};
constexpr plat::TPoint kBeginHour{310, 339};
constexpr plat::TPoint kBeginMinute{338, 339};
constexpr plat::TPoint kSaveButton{975, 641};
// The pickers' buttons: "14" of the hours (four a row), "30" of the
// minutes (five a row).
constexpr plat::TPoint kHour14{93, 119};
constexpr plat::TPoint kMinute30{19, 214};

class EditorTimeOnScreen : public RealProgramOnScreen {
protected:
    static bool ClickIn(const ScreenWindow& window, plat::TPoint at)
    {
        return ClickAt(window.area.Left + at.x, window.area.Top + at.y);
    }

    // A click on a setter's box; the picker that opens over the editor.
    static ::testing::AssertionResult OpenPicker(pid_t pid, const ScreenWindow& editor, plat::TPoint box,
                                                 ScreenWindow& picker)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        if (!ClickIn(editor, box) || !WaitForNewWindow(pid, known, picker, "", 5000))
            return ::testing::AssertionFailure() << "no picker opened at the first click";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(EditorTimeOnScreen, AnEventFromAWeekSlotGetsItsTimeFromThePicker)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(ClickIn(main, kCalendarButton));
    ASSERT_TRUE(WaitForLog("gDesk->ActivePage = Calendar", 1)) << "KALENDÁŘ opened no calendar";
    ASSERT_TRUE(ClickIn(main, kWeekButton));
    ASSERT_TRUE(testenv::WaitUntil([&] { return Count(ProgramLog(), "[ShowCalendarView][BEGIN]") >= 2; }));
    SettledScreenPng(main.area);

    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(MovePointer(main.area.Left + kWeekSlot.x, main.area.Top + kWeekSlot.y));
    ASSERT_TRUE(Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ScreenWindow editor;
    ASSERT_TRUE(WaitForNewWindow(pid, known, editor, "Nov")) << "the double click opened no editor";
    ASSERT_TRUE(FocusWindow(editor.id));
    ASSERT_TRUE(TypeText(kEventText));

    ScreenWindow picker;
    ASSERT_TRUE(OpenPicker(pid, editor, kBeginHour, picker));
    ASSERT_TRUE(ClickIn(picker, kHour14));
    ASSERT_TRUE(WaitUntilUnmapped(pid, picker.id)) << "the hour click did not reach the picker";
    ASSERT_TRUE(OpenPicker(pid, editor, kBeginMinute, picker));
    ASSERT_TRUE(ClickIn(picker, kMinute30));
    ASSERT_TRUE(WaitUntilUnmapped(pid, picker.id)) << "the minute click did not reach the picker";

    known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickIn(editor, kSaveButton));
    // The demo's calendar may be unticked in the list: the save then warns.
    ScreenWindow warning;
    if (WaitForNewWindow(pid, known, warning, "Upozorn", 3000)) {
        ASSERT_TRUE(FocusWindow(warning.id));
        ASSERT_TRUE(PressKeys("Return"));
    }
    ASSERT_TRUE(WaitUntilUnmapped(pid, editor.id)) << "the first save was refused";

    uint32_t id = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (id = ServiceRecordWithText(kEventText)) != 0; }, 60000))
        << "the event never reached the service\n"
        << UploadDiagnosis();
    EXPECT_EQ(ServiceField(id, "TimeBegin").substr(0, 5), "14:30");
    EXPECT_EQ(ServiceField(id, "TimeEnd").substr(0, 5), "14:45");

    EXPECT_TRUE(ExitedWithZero(RunClosingUtility()));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status, 6000));
}

} // namespace
