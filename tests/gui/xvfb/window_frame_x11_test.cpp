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

namespace plat {
namespace {

using testing::RunUntil;

class WindowFrameX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = std::make_unique<testing::WindowManagerOnDisplay>();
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
        display_.reset();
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

    std::unique_ptr<testing::WindowManagerOnDisplay> display_;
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

} // namespace
} // namespace plat
