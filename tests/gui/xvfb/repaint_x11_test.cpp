// Runs under Xvfb (CTest label "xvfb"): what the screen shows once painting
// resumes after a freeze, over every change a frozen control can go through.
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace plat {
namespace {

// Builds a form holding an outer panel that holds a small coloured panel, shows it, and checks the
// starting picture by probing screen pixels. Each case then changes the panel or an ancestor
// between BeginUpdate and EndUpdate on one control. The test polls one point of the outer panel
// until the screen shows the expected colour, or fails after a minute.
constexpr TColor kFormColor = 0xD8E9EC;
constexpr TColor kPanelColor = 0x0000FF;
constexpr TColor kOtherColor = 0x00FF00;

struct Scene {
    Scene()
    {
        form.reset(new TForm);
        form->SetCaption("Repaint");
        form->SetBounds(40, 30, 320, 200);
        form->SetColor(kFormColor);
        outer = new TPanel(form.get());
        outer->SetBevelOuter(TBevelCut::bvNone);
        outer->SetBounds(10, 10, 300, 180);
        outer->SetColor(kFormColor);
        outer->SetParent(form.get());
        // Created with the form as its constructor argument, but SetParent places it inside the
        // outer panel, whose coordinates its bounds use.
        panel = new TPanel(form.get());
        panel->SetBevelOuter(TBevelCut::bvNone);
        panel->SetBounds(20, 20, 100, 60);
        panel->SetColor(kPanelColor);
        panel->SetParent(outer);
    }
    TOwned<TForm> form;
    TPanel* outer = nullptr;
    TPanel* panel = nullptr;
};

// Whether the screen comes to show `color` at the point of `control`'s client
// area; Qt paints after the events that ask for it. The minute only ends a
// wait for a paint that never comes; a loaded machine can delay one by
// seconds.
bool ScreenShows(const TWinControl& control, TPoint point, TColor color)
{
    const TPoint screen = control.ClientToScreen(point);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        testing::Flush();
        // Only an exact colour match ends the wait; anything else keeps polling until the
        // deadline.
        if (testing::ProbeScreen(screen.x, screen.y) == color)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    // Where, in the outer panel, and what the screen shows after.
    TPoint where;
    TColor expected;
};

class RepaintAfterFreeze : public ::testing::TestWithParam<Case> {};

TEST_P(RepaintAfterFreeze, ScreenShowsTheChange)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    GuiApplication::Start();
    Scene scene;
    scene.form->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*scene.form));
    // {70, 50} lies inside the panel and {200, 50} outside it, so each case starts from a screen
    // that shows both colours.
    ASSERT_TRUE(ScreenShows(*scene.outer, {70, 50}, kPanelColor));
    ASSERT_TRUE(ScreenShows(*scene.outer, {200, 50}, kFormColor));
    GetParam().change(scene);
    EXPECT_TRUE(ScreenShows(*scene.outer, GetParam().where, GetParam().expected)) << GetParam().name;
}

const Case kCases[] = {
    {"hidden while frozen itself",
     [](Scene& s) {
         s.panel->BeginUpdate();
         s.panel->SetVisible(false);
         s.panel->EndUpdate();
     },
     {70, 50}, kFormColor},
    {"moved while frozen itself",
     [](Scene& s) {
         s.panel->BeginUpdate();
         // The panel now spans x 150..250, so x 40 is left bare and shows the outer panel's
         // colour.
         s.panel->SetLeft(150);
         s.panel->EndUpdate();
     },
     {40, 50}, kFormColor},
    {"shrunk while frozen itself",
     [](Scene& s) {
         s.panel->BeginUpdate();
         // A width of 20 keeps only x 20..40 covered, so x 100 must show the form colour.
         s.panel->SetWidth(20);
         s.panel->EndUpdate();
     },
     {100, 50}, kFormColor},
    {"recoloured while frozen itself",
     [](Scene& s) {
         s.panel->BeginUpdate();
         s.panel->SetColor(kOtherColor);
         s.panel->EndUpdate();
     },
     {70, 50}, kOtherColor},
    {"hidden while the parent is frozen",
     [](Scene& s) {
         s.outer->BeginUpdate();
         s.panel->SetVisible(false);
         s.outer->EndUpdate();
     },
     {70, 50}, kFormColor},
    {"hidden while the form is frozen",
     [](Scene& s) {
         s.form->BeginUpdate();
         s.panel->SetVisible(false);
         s.form->EndUpdate();
     },
     {70, 50}, kFormColor},
    {"hidden in nested freezes ended out of order",
     [](Scene& s) {
         // The panel's own freeze ends first, so the hide happens while only the form is still
         // frozen.
         s.panel->BeginUpdate();
         s.form->BeginUpdate();
         s.panel->EndUpdate();
         s.panel->SetVisible(false);
         s.form->EndUpdate();
     },
     {70, 50}, kFormColor},
    {"parent hidden while frozen itself",
     [](Scene& s) {
         s.outer->BeginUpdate();
         s.outer->SetVisible(false);
         s.outer->EndUpdate();
     },
     {70, 50}, kFormColor},
    {"shown while frozen itself",
     [](Scene& s) {
         // Shown under its own freeze, then moved outside any freeze to x 150..250: the panel
         // colour must reach x 200.
         s.panel->SetVisible(false);
         s.panel->BeginUpdate();
         s.panel->SetVisible(true);
         s.panel->EndUpdate();
         s.panel->SetLeft(150);
     },
     {200, 50}, kPanelColor},
    {"parent recoloured while the form is frozen",
     [](Scene& s) {
         s.form->BeginUpdate();
         // The probed point lies outside the inner panel, so it shows the outer panel's new
         // colour.
         s.outer->SetColor(kOtherColor);
         s.form->EndUpdate();
     },
     {200, 50}, kOtherColor},
};

// Each entry of kCases runs as its own test, named by index within the Changes instantiation.
INSTANTIATE_TEST_SUITE_P(Changes, RepaintAfterFreeze, ::testing::ValuesIn(kCases));

} // namespace
} // namespace plat
