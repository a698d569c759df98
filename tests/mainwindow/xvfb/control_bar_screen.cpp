// Runs under Xvfb (CTest label "xvfb"): the control bar of a signed-in main
// window on a real X11 display, as a captioned column in a wide window and a
// captionless row in a narrow one, probed on the screen at the squares; and
// the log window, which a click does not activate; and the open information
// strip with its gradient.
#include "foundation/app_info.h"
#include "foundation/globals.h"
#include "foundation/info_messages.h"
#include "mainwindow/log_window.h"
#include "mainwindow/main_window.h"
#include "online/global.h"
#include "platform/gui/gradient.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/form_probe.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/shell_fixture.h"
#include "tests/mainwindow/xvfb/screen_support.h"
#include "tests/support/scratch_folder.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace shell_test {
namespace {

// Written into the button colour slots below; the probe inside the home square then expects this
// colour within a tolerance of 6.
constexpr plat::TColor kActive = 0x30A030;

// Runs a shell command and returns all of its standard output, or an empty string when popen
// fails; the log window test uses it to read which window xdotool reports as focused.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets stops at a newline or after 255 characters, so a long line arrives in several
        // pieces, which are appended in order.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    return text;
}

TEST(ControlBarScreen, AColumnInAWideWindowAndARowInANarrowOne)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(XvfbReady());
    // Set before the window and its control components exist, so the squares are built after the
    // colours change.
    for (int slot : {4, 5, 10, 11, 14})
        View.ButtonColors[slot] = kActive;

    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr, std::make_unique<PageRecorder>()));
    plat::Application::SetMainForm(window.get());
    window->signedIn = 1;
    window->SetBounds(0, 0, 1000, 700);
    window->CreateControlComponents(window->pControl);
    window->Show();
    // Selects the home page, whose square the loop below probes as the active one.
    window->ClickOnControlButton("btnControlHomepage");
    ASSERT_TRUE(plat::testing::WaitUntilExposed(*window));

    const std::filesystem::path output(DALMORA_GUI_OUTPUT_DIR);
    std::filesystem::create_directories(output);
    // One row per window width: where the home square should sit inside pControl, its side length,
    // whether its first label has a caption, and the screenshot's file name.
    struct Case {
        int width;
        int left;
        int top;
        int side;
        bool captions;
        const char* shot;
    };
    // At 1000 px the square sits at (14, 14) with side 77 and a caption; at 800 px it sits at (14,
    // 7) with side 50 and no caption.
    for (const Case& c :
         {Case{1000, 14, 14, 77, true, "control_bar_column.png"}, Case{800, 14, 7, 50, false, "control_bar_row.png"}}) {
        SCOPED_TRACE(c.width);
        window->SetBounds(0, 0, c.width, 700);
        // The layout is redone after each width change, then flushed and rendered so that the
        // screenshot and the probes see the new layout.
        View.ResizeMainForm();
        plat::testing::Flush();
        plat::testing::Render(*window);
        EXPECT_TRUE(plat::testing::SaveScreenshot((output / c.shot).string()));
        // The frame fits below the menu bar: the window does not scroll.
        ASSERT_GT(window->MenuBarHeight(), 0);
        // A scroll range no taller than the client area leaves nothing to scroll.
        EXPECT_LE(window->VertScrollRange(), window->ClientHeight());
        EXPECT_FALSE(plat::testing::ShowsVerticalScrollBar(*window));

        // The active square (home page, the first) at its place, the desk
        // beside it.
        TNViewItem* home = View.GetComponent("btnControlHomepage");
        ASSERT_NE(home, nullptr);
        plat::TPanel* square = home->Panel.Get();
        EXPECT_EQ(square->Left(), c.left);
        EXPECT_EQ(square->Top(), c.top);
        EXPECT_EQ(square->Width(), c.side);
        // The point 4 px in from the square's corner, turned into screen coordinates because
        // ProbeScreen reads the display, not the widget.
        const plat::TPoint inside = square->ClientToScreen(plat::TPoint{4, 4});
        EXPECT_TRUE(ColourWithin(plat::testing::ProbeScreen(inside.x, inside.y), kActive, 6));
        // 6 px left of the square in pControl coordinates, e.g. (8, 18) in the column case, which
        // must show the form colour around the square.
        const plat::TPoint beside = window->pControl->ClientToScreen(plat::TPoint{c.left - 6, c.top + 4});
        EXPECT_TRUE(ColourWithin(plat::testing::ProbeScreen(beside.x, beside.y), View.FormColor, 6));
        // The first label has a caption exactly when the case expects captions.
        EXPECT_EQ(!home->Labels[0].Get()->Caption().empty(), c.captions);
    }
    window.reset();
    plat::testing::Flush();
}

TEST(LogWindowScreen, AClickOnItLeavesTheMainWindowInFront)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(XvfbReady());
    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr, std::make_unique<PageRecorder>()));
    plat::Application::SetMainForm(window.get());
    window->SetBounds(10, 10, 400, 300);
    window->Show();
    ASSERT_TRUE(plat::testing::WaitUntilExposed(*window));
    // The main window is brought to the front before the log window appears.
    window->BringToForeground();
    plat::TOwned<TfrmLogDLMR1> log(new TfrmLogDLMR1(nullptr));
    log->Show();
    ASSERT_TRUE(plat::testing::WaitUntilExposed(*log));
    // Moved after it is exposed; the click at (750, 450) then lands at its centre, 600 + 150 and
    // 300 + 150.
    log->SetBounds(600, 300, 300, 300);
    plat::testing::Flush();

    // The decimal id is compared as a prefix of xdotool's output, which ends with a newline.
    const std::string mainId = std::to_string(plat::testing::NativeWindowId(*window));
    // --sync waits until the pointer has moved before clicking.
    ASSERT_EQ(std::system("xdotool mousemove --sync 750 450 click 1"), 0);
    // About 300 ms of event delivery with no condition to wait for, since the expected result is
    // that focus does not change.
    for (int i = 0; i < 30; ++i) {
        plat::testing::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Output("xdotool getwindowfocus").substr(0, mainId.size()), mainId);
    EXPECT_TRUE(window->Active());
    EXPECT_FALSE(log->Active());
    log.reset();
    window.reset();
    plat::testing::Flush();
}

TEST(InfoStripScreen, TheOpenStripShowsItsGradient)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(XvfbReady());
    plat::TOwned<TfrmMainDLMR1> window(new TfrmMainDLMR1(nullptr, std::make_unique<PageRecorder>()));
    plat::Application::SetMainForm(window.get());
    window->SetBounds(0, 0, 900, 600);
    window->Show();
    ASSERT_TRUE(plat::testing::WaitUntilExposed(*window));

    // Cleared first so that this is the only message the strip can show.
    g.InfoMessages.Clear();
    g.InfoMessages.Add("Nainstalujte nejnovější verzi Dalmora. Stahujte zdarma ZDE", "", true, 0, 7);
    window->StartTimerInfoPruh(-2);
    // The strip opens on the real timer; the limit only stops a hung test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Keeps waiting while the strip is shorter than 29 px or the animation timer still runs, so
    // the height is checked only after the animation has stopped.
    while ((window->pInfo->Height() < 29 || window->timerAnimace->Enabled()) &&
           std::chrono::steady_clock::now() < until) {
        plat::testing::Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(window->pInfo->Height(), 29);
    plat::testing::Render(*window);
    const std::filesystem::path output(DALMORA_GUI_OUTPUT_DIR);
    std::filesystem::create_directories(output);
    EXPECT_TRUE(plat::testing::SaveScreenshot((output / "info_strip.png").string()));

    // Away from the text and the close button.
    plat::TJvGradient* gradient = window->gradInfo;
    const int x = gradient->Width() - 120;
    const plat::TPoint top = gradient->ClientToScreen(plat::TPoint{x, 0});
    const plat::TPoint bottom = gradient->ClientToScreen(plat::TPoint{x, gradient->Height() - 1});
    // The top and bottom rows of the gradient, with a tighter tolerance of 2.
    EXPECT_TRUE(ColourWithin(plat::testing::ProbeScreen(top.x, top.y), 0xC56A31, 2));
    EXPECT_TRUE(ColourWithin(plat::testing::ProbeScreen(bottom.x, bottom.y), 0x834202, 2));
    // The message list is emptied so that later tests start without this message.
    g.InfoMessages.Clear();
    window.reset();
    plat::testing::Flush();
}

} // namespace
} // namespace shell_test
