// Runs under Xvfb (CTest label "xvfb"): the main window's global hot key
// pressed with xdotool brings the hidden window back, and a combination that
// another X client holds is refused with one log line.
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "platform/gui/form.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/other_x11_client.h"
#include "tests/mainwindow/shell_fixture.h"
#include "tests/mainwindow/xvfb/screen_support.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

// Every test starts from a signed-in main window on the home page with no saved shortcut settings,
// and collects the platform layer's log lines so that refused hot keys can be counted.
class HotKeysScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbReady())
            GTEST_SKIP() << "no X11 display";
        // These settings are removed so that values saved by earlier tests do not reach
        // RegisterHotkeysFromSettings.
        for (const char* name :
             {"Settings_ShortcutMainWindow", "Settings_ShortcutAddSomethingNew", "Settings_ShortcutNotepad"})
            ::Setup.Remove(name);
        window_.reset(new TfrmMainDLMR1(nullptr, std::make_unique<PageRecorder>()));
        plat::Application::SetMainForm(window_.get());
        window_->signedIn = 1;
        window_->SetBounds(40, 40, 800, 600);
        window_->CreateControlComponents(window_->pControl);
        window_->Show();
        window_->ClickOnControlButton("btnControlHomepage");
        ASSERT_TRUE(plat::testing::WaitUntilExposed(*window_));
        // The hook captures this fixture, so TearDown clears it before the fixture goes away.
        plat::SetLayerLog([this](const std::string& line) { layerLog_.push_back(line); });
    }
    void TearDown() override
    {
        plat::SetLayerLog(nullptr);
        window_.reset();
        plat::testing::Flush();
    }

    // Lets the X server and Qt deliver until `done`; the limit only stops a
    // hung test.
    template <class Done> static bool WaitFor(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            plat::testing::Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // Counts the log lines that contain the text; a line counts once even if the text appears in
    // it several times.
    int LayerLines(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : layerLog_)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    plat::TOwned<TfrmMainDLMR1> window_;
    std::vector<std::string> layerLog_;
};

TEST_F(HotKeysScreen, AltShiftSShowsTheHiddenWindow)
{
    window_->RegisterHotkeysFromSettings();
    // With no other client holding the combination, hot key 101 is registered without a log line.
    ASSERT_EQ(LayerLines("hot key 101"), 0);
    plat::testing::Flush();
    plat::testing::Render(*window_);
    const plat::TPoint inside = window_->pDesk->ClientToScreen(plat::TPoint{200, 200});
    // Recorded before hiding and compared once the hot key has shown the window again.
    const plat::TColor shown = plat::testing::ProbeScreen(inside.x, inside.y);
    window_->pmnuHideClick();
    // Without a tray host on the display, hiding minimises.
    ASSERT_TRUE(WaitFor([&] {
        return !plat::testing::WindowMapped(*window_) || window_->WindowState() == plat::TWindowState::wsMinimized;
    }));

    // Alt+Shift+S is hot key 101, the same combination that the other client grabs in the next
    // test.
    ASSERT_EQ(std::system("xdotool key alt+shift+s"), 0);

    EXPECT_TRUE(WaitFor([&] {
        return plat::testing::WindowMapped(*window_) && window_->WindowState() == plat::TWindowState::wsNormal;
    }));
    plat::testing::Flush();
    plat::testing::Render(*window_);
    const std::filesystem::path output(DALMORA_GUI_OUTPUT_DIR);
    std::filesystem::create_directories(output);
    EXPECT_TRUE(plat::testing::SaveScreenshot((output / "hot_key_shows_main_window.png").string()));
    // The desk is on the screen again, as it was before hiding.
    EXPECT_EQ(plat::testing::ProbeScreen(inside.x, inside.y), shown);
}

TEST_F(HotKeysScreen, ACombinationAnotherProgramHoldsIsLoggedOnceAndStaysChecked)
{
    // The other client grabs Alt+Shift+S before the window registers, so the window's own grab
    // fails.
    plat::testing::OtherX11Client other('s');
    ASSERT_TRUE(other.Grab(plat::testing::OtherX11Client::kAlt | plat::testing::OtherX11Client::kShift));

    window_->RegisterHotkeysFromSettings();

    EXPECT_EQ(LayerLines("hot key 101"), 1);
    ASSERT_NE(window_->mnuShortcutMainWindow, nullptr);
    // The menu item stays checked even though its registration was refused.
    EXPECT_TRUE(window_->mnuShortcutMainWindow->Checked());
    // The other two were free.
    EXPECT_EQ(LayerLines("hot key 105"), 0);
    EXPECT_EQ(LayerLines("hot key 106"), 0);
    // The grab is released so that it does not carry into later tests on the same display.
    other.Ungrab(plat::testing::OtherX11Client::kAlt | plat::testing::OtherX11Client::kShift);
}

} // namespace
} // namespace shell_test
