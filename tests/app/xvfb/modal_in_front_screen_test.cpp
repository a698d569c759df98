// Runs under Xvfb (CTest label "xvfb"), under a window manager as users run
// the program: a click on the main window while a task is typed in the record
// editor leaves the editor in front of it and the keyboard with it, so the
// task is saved as typed, and closes a picker open over the editor as any
// click outside it does.
#include "platform/testing/window_manager.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace real_program;

// The begin's hour box in the record editor, which opens the hour picker.
constexpr plat::TPoint kBeginHour{310, 339};

class ModalInFrontOnScreen : public RealProgramOnScreen {
protected:
    void TearDown() override
    {
        copy_.reset();
        RealProgramOnScreen::TearDown();
    }

    std::unique_ptr<testenv::Child> copy_;
};

// One test: openbox started a second time in one process framed nothing.
TEST_F(ModalInFrontOnScreen, AClickOnTheMainWindowLeavesTheEditorInFrontWithTheKeyboardAndClosesItsPicker)
{
    plat::testing::WindowManagerOnDisplay manager;
    DALMORA_ENSURE_WINDOW_MANAGER(manager);
    // An alert falling due would take the activation and close the picker
    // by itself.
    ASSERT_TRUE(WithdrawServiceAlerts());
    copy_ = StartSignedIn();
    const pid_t pid = copy_->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText("Porada s"));
    const auto id = [](const ScreenWindow& window) { return static_cast<uint32_t>(window.id); };
    ASSERT_TRUE(testenv::WaitUntil([&] { return manager.Above(id(editor), id(main)); }))
        << "the editor never came over the main window";

    // The main window's bottom left corner, which the editor leaves free,
    // where the manager placed it in its frame.
    const plat::TRect placed = manager.OnScreen(id(main));
    ASSERT_GT(placed.Width(), 0);
    ASSERT_TRUE(ClickAt(placed.Left + 12, placed.Bottom - 12));
    ASSERT_TRUE(manager.Settled());
    // A raise of the program's own, after the click, would follow within
    // this time; a busy machine only lets it go unseen.
    EXPECT_FALSE(testenv::WaitUntil([&] { return !manager.Above(id(editor), id(main)); }, 2000))
        << "the main window came over the editor";
    // The letters typed now decide: the main window, which the editor
    // blocks, would drop them.
    EXPECT_TRUE(testenv::WaitUntil([&] { return manager.ActiveWindow() == id(editor); }))
        << "the click took the keyboard from the editor";
    ASSERT_TRUE(TypeText(" dodavatelem"));

    ScreenWindow placedEditor{editor.id, manager.OnScreen(id(editor))};
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ScreenWindow picker;
    ASSERT_TRUE(ClickIn(placedEditor, kBeginHour));
    ASSERT_TRUE(WaitForNewWindow(pid, known, picker)) << "no picker opened";
    ASSERT_TRUE(ClickAt(placed.Left + 12, placed.Bottom - 12));
    EXPECT_TRUE(WaitUntilUnmapped(pid, picker.id)) << "the picker stayed open after a click outside it";
    ASSERT_TRUE(manager.Settled());
    EXPECT_TRUE(manager.Above(id(editor), id(main))) << "the main window came over the editor";

    // The save button lies where the manager placed the editor in its frame.
    ASSERT_TRUE(SaveEditor(pid, placedEditor));
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceRecordWithText("Porada s dodavatelem") != 0; }, 60000))
        << "the saved task lost the letters typed after the click\n"
        << UploadDiagnosis();
    EXPECT_TRUE(ClosingUtilityEnds(*copy_));
}

} // namespace
