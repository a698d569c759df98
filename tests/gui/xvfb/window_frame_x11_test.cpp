// Runs under Xvfb (CTest label "xvfb"): forms framed by a real window
// manager. The display's own manager is used; without one the test starts
// openbox for itself and is skipped where openbox is not installed.
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/window_manager.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace plat {
namespace {

using testing::RunUntil;

std::string Text(const TRect& bounds)
{
    return std::to_string(bounds.Left) + "," + std::to_string(bounds.Top) + " " + std::to_string(bounds.Width()) + "x" +
           std::to_string(bounds.Height());
}

// One window manager for the suite: openbox started a second time in one
// process framed nothing.
class WindowFrameX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = std::make_unique<testing::WindowManagerOnDisplay>(); }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override
    {
        DALMORA_ENSURE_WINDOW_MANAGER(*display_);
        GuiApplication::Start();
        ASSERT_EQ(GuiApplication::PlatformName(), "xcb");
        area_ = Screen::WorkArea();
        form_.reset(new TForm(nullptr));
        form_->SetBounds(area_.Left + 100, area_.Top + 100, 400, 300);
        form_->Show();
        // Framed, and the frame's size known to the form.
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(Window()) && form_->Height() > form_->ClientHeight(); }));
    }
    void TearDown() override
    {
        form_.reset();
        testing::Flush();
    }

    uint32_t Window() const { return static_cast<uint32_t>(testing::NativeWindowId(*form_)); }
    // Waits until the frame stands at `left`, `top`; false when it does not.
    bool FrameSettlesAt(int left, int top)
    {
        return RunUntil([&] {
            const TRect frame = display_->Frame(Window());
            return frame.Left == left && frame.Top == top;
        });
    }

    static inline std::unique_ptr<testing::WindowManagerOnDisplay> display_;
    TRect area_;
    TOwned<TForm> form_;
};

// Asked to stand with its title bar above the work area, or hidden there
// and shown again, a framed window comes down to the area's top edge; one
// that fits stays exactly where it was asked.
TEST_F(WindowFrameX11, AFramedWindowKeepsItsTitleBarInTheWorkArea)
{
    const int width = form_->Width();
    const int height = form_->Height();
    form_->SetBounds(area_.Left + 60, area_.Top - 20, width, height);
    EXPECT_EQ(form_->Top(), area_.Top);
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 60, area_.Top)) << display_->Frame(Window()).Top;

    form_->SetBounds(area_.Left + 140, area_.Top + 90, width, height);
    EXPECT_EQ(form_->Left(), area_.Left + 140);
    EXPECT_EQ(form_->Top(), area_.Top + 90);
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 140, area_.Top + 90));

    form_->Hide();
    form_->SetBounds(area_.Left + 80, area_.Top - 200, width, height);
    form_->Show();
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 80, area_.Top)) << display_->Frame(Window()).Top;
}

// The main window's sign-in: the login page's window, framed by the manager
// before Qt has heard of its frame, takes its new border and is placed where
// the last run left it. Its frame stands at the bounds asked, and the form
// reads them back, so that run after run keeps the window there.
TEST_F(WindowFrameX11, AWindowPlacedAsItIsFramedStandsWhereAskedRunAfterRun)
{
    const int width = 800;
    const int height = 600;
    TPoint place{area_.Left + 21, area_.Top + 40};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        TOwned<TForm> form(new TForm(nullptr));
        const auto window = [&] { return static_cast<uint32_t>(testing::NativeWindowId(*form)); };
        form->SetBorderStyle(TFormBorderStyle::bsSingle);
        form->SetBounds(area_.Left + 300, area_.Top + 200, 400, 300);
        form->Show();
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(window()); }));
        form->SetBorderStyle(TFormBorderStyle::bsSizeable);
        form->SetBounds(place.x, place.y, width, height);

        const TRect asked = Bounds(place.x, place.y, width, height);
        EXPECT_TRUE(RunUntil([&] {
            return display_->Framed(window()) && display_->Frame(window()) == asked && form->BoundsRect() == asked &&
                   form->ClientHeight() < height;
        })) << "asked for "
            << Text(asked) << ", on screen " << Text(display_->Frame(window())) << ", read "
            << Text(form->BoundsRect());
        // What the program keeps for the next run.
        place = TPoint{form->Left(), form->Top()};
    }
}

} // namespace
} // namespace plat
