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
// Where the editor's time boxes show, from its top left corner.
constexpr plat::TPoint kBeginHour{310, 339};
constexpr plat::TPoint kBeginMinute{338, 339};
// The pickers' buttons: "14" of the hours (four a row), "30" of the
// minutes (five a row).
constexpr plat::TPoint kHour14{93, 119};
constexpr plat::TPoint kMinute30{19, 214};

class EditorTimeOnScreen : public RealProgramOnScreen {
protected:
    // The slot is found in the week after next, free of the demo dated
    // from the service's start: both on one day.
    void SetUp() override
    {
        WaitOutADayChangeWithin(120);
        RealProgramOnScreen::SetUp();
    }

    // A click on a setter's box; the picker that opens over the editor.
    static ::testing::AssertionResult OpenPicker(pid_t pid, const ScreenWindow& editor, plat::TPoint box,
                                                 ScreenWindow& picker)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        if (!ClickIn(editor, box) || !WaitForNewWindow(pid, known, picker))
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
    ASSERT_TRUE(OpenWeekView(main));
    ScreenWindow editor;
    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    ASSERT_TRUE(TypeText(kEventText));

    ScreenWindow picker;
    ASSERT_TRUE(OpenPicker(pid, editor, kBeginHour, picker));
    ASSERT_TRUE(ClickIn(picker, kHour14));
    ASSERT_TRUE(WaitUntilUnmapped(pid, picker.id)) << "the hour click did not reach the picker";
    ASSERT_TRUE(OpenPicker(pid, editor, kBeginMinute, picker));
    ASSERT_TRUE(ClickIn(picker, kMinute30));
    ASSERT_TRUE(WaitUntilUnmapped(pid, picker.id)) << "the minute click did not reach the picker";

    ASSERT_TRUE(SaveEditor(pid, editor)) << "the first save";

    uint32_t id = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (id = ServiceRecordWithText(kEventText)) != 0; }, 60000))
        << "the event never reached the service\n"
        << UploadDiagnosis();
    EXPECT_EQ(ServiceField(id, "TimeBegin").substr(0, 5), "14:30");
    EXPECT_EQ(ServiceField(id, "TimeEnd").substr(0, 5), "14:45");

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

} // namespace
