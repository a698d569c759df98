// Runs under Xvfb (CTest label "xvfb"): a modal form and a message box stay
// in front of the main form they block when the user clicks that form, and a
// message box when the program shows or raises that form again, under a
// window manager. The display's own manager is used; without one the test
// starts openbox for itself and is skipped where openbox is not installed.
#include "platform/gui/dialogs.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "platform/testing/window_manager.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

using testing::RunUntil;

class ModalInFrontX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One manager for the rest of the run: a second openbox started in
        // the same process frames no window of its. It ends with the run.
        static testing::WindowManagerOnDisplay manager;
        display_ = &manager;
        DALMORA_ENSURE_WINDOW_MANAGER(*display_);
        GuiApplication::Start();
        ASSERT_EQ(GuiApplication::PlatformName(), "xcb");
        area_ = Screen::WorkArea();
        main_.reset(new TForm(nullptr));
        main_->SetCaption("Hlavni okno");
        main_->SetBounds(area_.Left + 40, area_.Top + 40, 640, 480);
        Application::SetMainForm(main_.get());
        main_->Show();
        main_->Activate();
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(Id(*main_)); }));
    }
    void TearDown() override
    {
        Application::SetMainForm(nullptr);
        main_.reset();
        testing::Flush();
    }

    static uint32_t Id(const TForm& form) { return static_cast<uint32_t>(testing::NativeWindowId(form)); }

    // The user clicks the main form's lower right corner, which nothing
    // covers; true once the manager and then the program have handled it.
    bool ClickTheMainForm()
    {
        const TRect frame = display_->Frame(Id(*main_));
        // No --sync: xdotool's move and click reach the server in order, and
        // a sync move to where the pointer already is waits some 15 s.
        const std::string click = "xdotool mousemove " + std::to_string(frame.Right - 30) + " " +
                                  std::to_string(frame.Bottom - 30) + " click 1";
        if (std::system(click.c_str()) != 0 || !display_->Settled())
            return false;
        // What the program does about the click (a raise of its own) goes
        // through the manager too.
        testing::Flush();
        return display_->Settled();
    }

    // Runs `during` once the message box of the main form is framed, then
    // closes it.
    void AskWithABox(const std::function<void(uint32_t box)>& during)
    {
        TTimer timer(nullptr);
        bool ran = false;
        timer.SetInterval(20);
        timer.OnTimer = [&](TComponent*) {
            const auto box = static_cast<uint32_t>(testing::ModalDialogWindowId());
            if (box == 0 || !display_->Framed(box))
                return;
            timer.SetEnabled(false);
            ran = true;
            during(box);
            testing::RejectModalDialog();
        };
        timer.SetEnabled(true);
        EXPECT_EQ(OpenMessageBoxes(), 0);
        EXPECT_EQ(MessageBox("Opravdu?", "Otazka", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_TRUE(ran) << "the box never showed";
        EXPECT_EQ(OpenMessageBoxes(), 0);
    }

    testing::WindowManagerOnDisplay* display_ = nullptr;
    TRect area_;
    TOwned<TForm> main_;
};

TEST_F(ModalInFrontX11, AClickOnTheMainFormLeavesTheModalFormInFront)
{
    TOwned<TForm> editor(new TForm(nullptr));
    editor->SetCaption("Editor");
    editor->SetBounds(area_.Left + 80, area_.Top + 80, 300, 200);
    bool checked = false;
    testing::ScopedModalScript script([&](TForm& form) {
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(Id(form)) && display_->Above(Id(form), Id(*main_)); }))
            << "the modal form never came over the main form";
        ASSERT_TRUE(ClickTheMainForm());
        EXPECT_TRUE(display_->Above(Id(form), Id(*main_))) << "the main form came over the modal form";
        checked = true;
        form.Close();
    });
    editor->ShowModal();
    EXPECT_TRUE(checked);
}

// A question of the main form, and one asked from a modal form over it.
TEST_F(ModalInFrontX11, AClickOnTheMainFormLeavesTheQuestionInFront)
{
    AskWithABox([&](uint32_t box) {
        ASSERT_TRUE(RunUntil([&] { return display_->Above(box, Id(*main_)); }))
            << "the box never came over the main form";
        EXPECT_EQ(OpenMessageBoxes(), 1);
        ASSERT_TRUE(ClickTheMainForm());
        EXPECT_TRUE(display_->Above(box, Id(*main_))) << "the main form came over the box";
    });

    TOwned<TForm> editor(new TForm(nullptr));
    editor->SetBounds(area_.Left + 80, area_.Top + 80, 300, 200);
    testing::ScopedModalScript script([&](TForm& form) {
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(Id(form)); }));
        AskWithABox([&](uint32_t box) {
            ASSERT_TRUE(RunUntil([&] { return display_->Above(box, Id(form)); }))
                << "the box never came over the modal form";
            ASSERT_TRUE(ClickTheMainForm());
            EXPECT_TRUE(display_->Above(box, Id(form))) << "the modal form came over its box";
            EXPECT_TRUE(display_->Above(box, Id(*main_))) << "the main form came over the box";
        });
        form.Close();
    });
    editor->ShowModal();
}

// The program maps or raises the main form again while a question blocks it:
// the tray's "show", a log-out re-making its frame, an exit fading it out and
// back. A box asked while the form was hidden has no form to stay in front
// of until it shows.
TEST_F(ModalInFrontX11, TheMainFormShownOrRaisedAgainLeavesTheQuestionInFrontWithTheKeyboard)
{
    const auto showFromTheTray = [](TForm& main) {
        Application::ShowMainForm(Application::kShowNormal);
        main.Activate();
    };
    // A form mapped again is managed anew, and the box's link to it is told
    // again; a box asked while the form was hidden is transient for none.
    struct Case {
        const char* name;
        bool askedWhileHidden;
        bool linkToldAgain;
        std::function<void(TForm& main)> again;
    };
    const Case cases[] = {
        {"hidden and shown from the tray", false, true,
         [&](TForm& main) {
             main.Hide();
             testing::Flush();
             showFromTheTray(main);
         }},
        // In place: the manager keeps the box's link.
        {"its frame re-made", false, false,
         [&](TForm& main) {
             // The Motif hints' functions (their second item) with the
             // maximize bit, as the frame asks the manager for them.
             const auto maximizes = [&] {
                 const std::vector<uint32_t> hints = display_->Property32(Id(main), "_MOTIF_WM_HINTS");
                 constexpr uint32_t kMaximize = 1u << 4;
                 return hints.size() > 1 && (hints[1] & kMaximize) != 0;
             };
             main.SetBorderIcons(main.BorderIcons() & ~biMaximize);
             EXPECT_TRUE(RunUntil([&] { return !maximizes(); })) << "the frame kept its maximize button";
             main.SetBorderIcons(main.BorderIcons() | biMaximize);
             EXPECT_TRUE(RunUntil(maximizes)) << "the frame never got its maximize button back";
         }},
        {"faded out and back", false, true,
         [](TForm& main) {
             main.SetAlphaBlendValue(0);
             main.SetAlphaBlend(true);
             testing::Flush();
             main.SetAlphaBlendValue(255);
             main.SetAlphaBlend(false);
         }},
        {"brought to the foreground", false, false, [](TForm& main) { main.BringToForeground(); }},
        {"asked while hidden, then shown from the tray", true, false, showFromTheTray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.askedWhileHidden) {
            main_->Hide();
            testing::Flush();
        }
        AskWithABox([&](uint32_t box) {
            if (!c.askedWhileHidden) {
                ASSERT_TRUE(RunUntil([&] { return display_->Above(box, Id(*main_)); }))
                    << "the box never came over the main form";
            }
            display_->WatchProperty(box, "WM_TRANSIENT_FOR");
            c.again(*main_);
            ASSERT_TRUE(RunUntil([&] { return display_->Framed(Id(*main_)); }));
            // Managed anew, the form has forgotten the box: the program
            // tells the manager the box's link again once it manages it.
            if (c.linkToldAgain) {
                ASSERT_TRUE(RunUntil([&] { return display_->PropertyWrites() > 0; }))
                    << "the box's link to the main form was not told again";
            }
            // What the program does after the first answers of the manager
            // (an activation it posted) goes through the manager too.
            testing::Flush();
            ASSERT_TRUE(display_->Settled());
            testing::Flush();
            ASSERT_TRUE(display_->Settled());
            EXPECT_TRUE(display_->Above(box, Id(*main_))) << "the main form came over the box";
            EXPECT_EQ(display_->ActiveWindow(), box) << "the keyboard went to the blocked main form";
            // The manager holds the box transient for the form: a click on
            // the form leaves it in front.
            if (!c.askedWhileHidden) {
                ASSERT_TRUE(ClickTheMainForm());
                EXPECT_TRUE(display_->Above(box, Id(*main_))) << "a click brought the main form over the box";
            }
        });
    }
}

} // namespace
} // namespace plat
