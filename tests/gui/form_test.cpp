/*
 * Tests form behaviour on an offscreen display: nested modal loops, which windows take input while
 * a form is modal, close queries and close actions, the order of activation events, Enter and
 * Escape reaching the default and cancel buttons, vertical scrolling, window icons, the end of the
 * main loop, OnShow before mapping and title bar placement. Modal tests install a
 * ScopedModalScript, a callback run while each form is modal that acts on it and sets its
 * ModalResult so ShowModal returns. LoggingForm appends both its activation events and each raw
 * WM_ACTIVATE with its wParam to a shared log, so a test can compare exact order.
 */
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "platform/gui/picture.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_seams.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

class Forms : public testing::OffscreenGuiTest {};

// A form that logs its events by name.
class LoggingForm : public TForm {
public:
    // Keeps a reference to the log; each test declares the log before its forms so it outlives
    // them.
    LoggingForm(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log)
    {
        OnActivate = [this](TComponent*) { log_.push_back(name_ + ".activate"); };
        OnDeactivate = [this](TComponent*) { log_.push_back(name_ + ".deactivate"); };
    }
    LRESULT Dispatch(TMessageId message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam is 0 when the form loses the activation and 1 when it gains it, matching the
        // deactivate and activate entries that follow.
        if (message == WM_ACTIVATE)
            log_.push_back(name_ + ".WM_ACTIVATE " + std::to_string(wParam));
        return TForm::Dispatch(message, wParam, lParam);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST_F(Forms, NestedModalFormsCloseLastInFirstOut)
{
    TOwned<TForm> first(new TForm);
    TOwned<TForm> second(new TForm);
    TOwned<TForm> third(new TForm);
    std::vector<std::string> returned;
    // The script runs for each form as it goes modal: the first opens the second, the second opens
    // the third, so the loops end innermost first and each ShowModal returns its form's result:
    // mrNo gives 7, mrYes 6, mrOk 1.
    testing::ScopedModalScript script([&](TForm& shown) {
        if (&shown == first.get()) {
            returned.push_back("second " + std::to_string(second->ShowModal()));
            shown.SetModalResult(mrOk);
        } else if (&shown == second.get()) {
            returned.push_back("third " + std::to_string(third->ShowModal()));
            // Still modal beneath the third until the third returned.
            EXPECT_TRUE(first->Modal());
            shown.SetModalResult(mrYes);
        } else {
            shown.SetModalResult(mrNo);
        }
    });
    returned.push_back("first " + std::to_string(first->ShowModal()));
    EXPECT_EQ(returned, (std::vector<std::string>{"third 7", "second 6", "first 1"}));
    // Forms whose modal loop ended are hidden.
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(third->Visible());
}

// A window of its own (an alert beside a dialog) and a pop-up of the modal
// form (a picker over it) take clicks; the main form does not.
TEST_F(Forms, WhileModalOtherWindowsAndThePopupsOfTheModalFormTakeInput)
{
    // A form with a 100 by 100 panel that counts the clicks it gets.
    struct Clickable {
        TOwned<TForm> form{new TForm};
        TPanel* panel = nullptr;
        int clicks = 0;
        Clickable()
        {
            panel = new TPanel(form.get());
            panel->SetParent(form.get());
            panel->SetBounds(0, 0, 100, 100);
            panel->OnClick = [this](TComponent*) { ++clicks; };
        }
    };
    Clickable main;
    Application::SetMainForm(main.form.get());
    Clickable alert;
    Clickable popup;
    main.form->Show();
    alert.form->Show();
    testing::Flush();
    TOwned<TForm> dialog(new TForm);
    testing::ScopedModalScript script([&](TForm& shown) {
        // The popup belongs to the modal dialog, so it takes clicks, as does the separately shown
        // alert.
        popup.form->SetPopupParent(&shown);
        popup.form->Show();
        testing::Flush();
        for (Clickable* window : {&main, &alert, &popup})
            testing::MouseClick(*window->panel, 10, 10);
        // Hidden before the result is set, so the dialog returns with its popup gone.
        popup.form->Hide();
        shown.SetModalResult(mrOk);
    });
    dialog->ShowModal();
    EXPECT_EQ(main.clicks, 0);
    EXPECT_EQ(alert.clicks, 1);
    EXPECT_EQ(popup.clicks, 1);
}

TEST_F(Forms, ModalCloseAsksOncePerAttemptWithoutRecursion)
{
    TOwned<TForm> dialog(new TForm);
    std::vector<std::string> log;
    int queries = 0;
    // Refuses the first attempt and accepts the second; the nested Close it calls neither asks
    // again nor recurses, so each attempt logs one query.
    dialog->OnCloseQuery = [&](TComponent*, bool& canClose) {
        ++queries;
        log.push_back("query");
        // What a dialog's own close button does: Close again, from inside.
        dialog->Close();
        canClose = queries > 1;
    };
    dialog->OnClose = [&](TComponent*, TCloseAction& action) {
        log.push_back("close");
        EXPECT_EQ(action, TCloseAction::caHide);
    };
    testing::ScopedModalScript script([&](TForm& shown) {
        shown.Close();
        EXPECT_EQ(shown.ModalResult(), mrCancel);
        EXPECT_EQ(queries, 0);
        // The loop asks once the script's event is over; the refusal keeps
        // the form, and the next attempt asks again.
        RunOnMainThread([&] {
            EXPECT_EQ(queries, 1);
            EXPECT_EQ(shown.ModalResult(), mrNone);
            EXPECT_TRUE(shown.Visible());
            // The second attempt is accepted, the close action hides the form, and ShowModal
            // returns mrCancel.
            shown.Close();
        });
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "close"}));
    EXPECT_FALSE(dialog->Visible());
}

TEST_F(Forms, WhileModalTheOpenerTakesNoInputAndIsActivatedAfter)
{
    std::vector<std::string> log;
    TOwned<LoggingForm> opener(new LoggingForm("opener", log));
    auto* panel = new TPanel(opener.get());
    panel->SetParent(opener.get());
    panel->SetBounds(0, 0, 100, 100);
    int clicks = 0;
    panel->OnClick = [&](TComponent*) { ++clicks; };
    opener->Show();
    testing::Flush();
    // The opener takes clicks before any dialog opens.
    testing::MouseClick(*panel, 10, 10);
    ASSERT_EQ(clicks, 1);

    TOwned<LoggingForm> dialog(new LoggingForm("dialog", log));
    log.clear();
    testing::ScopedModalScript script([&](TForm& shown) {
        // Blocked while the dialog is modal, so clicks stays 1.
        testing::MouseClick(*panel, 10, 10);
        shown.SetModalResult(mrOk);
    });
    dialog->ShowModal();
    EXPECT_EQ(clicks, 1);
    // Each form's WM_ACTIVATE comes before its own OnActivate or OnDeactivate; the opener is
    // deactivated before the dialog activates, and activated again only after the dialog is
    // deactivated.
    EXPECT_EQ(log, (std::vector<std::string>{"opener.WM_ACTIVATE 0", "opener.deactivate", "dialog.WM_ACTIVATE 1",
                                             "dialog.activate", "dialog.WM_ACTIVATE 0", "dialog.deactivate",
                                             "opener.WM_ACTIVATE 1", "opener.activate"}));
    EXPECT_EQ(Application::ActiveForm(), opener.get());
}

TEST_F(Forms, AnotherProgramTakingTheActivationReachesOnlyTheMessageHook)
{
    std::vector<std::string> log;
    TOwned<LoggingForm> form(new LoggingForm("form", log));
    form->Show();
    ASSERT_TRUE(testing::RunUntil([&] { return testing::WindowIsActive(*form); }));
    log.clear();
    testing::SimulateOtherProgramActivated();
    // Another program's activation reaches only the message hook: no OnDeactivate, and the form
    // stays the application's active form.
    EXPECT_EQ(log, (std::vector<std::string>{"form.WM_ACTIVATE 0"}));
    EXPECT_EQ(Application::ActiveForm(), form.get());
}

TEST_F(Forms, ShowingAndActivatingAgainGivesEveryChangeAtOnce)
{
    std::vector<std::string> log;
    TOwned<LoggingForm> main(new LoggingForm("main", log));
    TOwned<LoggingForm> alert(new LoggingForm("alert", log));
    main->Show();
    log.clear();
    // Remember the active window, show, activate it again.
    alert->Show();
    main->Activate();
    // The whole switch away and back is delivered during the two calls; a Flush afterwards adds
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"main.WM_ACTIVATE 0", "main.deactivate", "alert.WM_ACTIVATE 1",
                                             "alert.activate", "alert.WM_ACTIVATE 0", "alert.deactivate",
                                             "main.WM_ACTIVATE 1", "main.activate"}));
    log.clear();
    testing::Flush();
    EXPECT_EQ(log, std::vector<std::string>{});
    alert->BringToFront();
    EXPECT_EQ(Application::ActiveForm(), alert.get());
}

TEST_F(Forms, NonModalCloseRunsQueryCloseAndItsAction)
{
    struct Case {
        const char* name;
        bool canClose;
        TCloseAction action;
        bool visibleAfter;
        bool aliveAfter;
    };
    // Each case sets what OnCloseQuery and OnClose answer and the visibility and lifetime that
    // follow; "none" keeps the form shown though closing was allowed.
    const Case cases[] = {
        {"refused", false, TCloseAction::caHide, true, true},
        {"hide", true, TCloseAction::caHide, false, true},
        {"none", true, TCloseAction::caNone, true, true},
        {"free", true, TCloseAction::caFree, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = new TForm;
        // Becomes empty when the form is freed, without the test deleting it.
        TWeakRef<TForm> weak(form);
        std::vector<std::string> log;
        form->OnCloseQuery = [&](TComponent*, bool& canClose) {
            log.push_back("query");
            canClose = c.canClose;
        };
        form->OnClose = [&](TComponent*, TCloseAction& action) {
            log.push_back("close");
            action = c.action;
        };
        form->OnHide = [&](TComponent*) { log.push_back("hide"); };
        form->Show();
        {
            DispatchScope event;
            form->Perform(WM_CLOSE, 0, 0);
            // Freed only once the event is over.
            EXPECT_TRUE(weak || !c.aliveAfter);
        }
        // The log always starts with the query; close follows only if closing is allowed, and hide
        // only when the form ends hidden but alive, e.g. "hide" gives query, close, hide.
        std::vector<std::string> expected{"query"};
        if (c.canClose)
            expected.push_back("close");
        if (!c.visibleAfter && c.aliveAfter)
            expected.push_back("hide");
        if (c.aliveAfter) {
            EXPECT_EQ(log, expected);
        }
        EXPECT_EQ(static_cast<bool>(weak), c.aliveAfter);
        if (weak) {
            EXPECT_EQ(weak->Visible(), c.visibleAfter);
            // Forms that survived are freed by the test.
            weak->Free();
        }
    }
}

TEST_F(Forms, EnterAndEscapeClickTheRightButton)
{
    struct Case {
        const char* name;
        int key;
        const char* focus;
        const char* cancelPlace;
        const char* clicked;
    };
    // Enter clicks a focused button, plain or flat, and otherwise the Default button, except in a
    // memo that wants returns; Escape clicks the Cancel button from a memo, a flat button or the
    // panel, even off-screen, but not when it is hidden or disabled.
    const Case cases[] = {
        {"Enter in an edit-like panel clicks Default", 0x0D, "other", "visible", "ok"},
        {"Enter on another button clicks that one", 0x0D, "other button", "visible", "other button"},
        {"Enter in an edit clicks Default", 0x0D, "edit", "visible", "ok"},
        {"Enter in a memo that wants returns clicks nothing", 0x0D, "memo", "visible", ""},
        {"Esc in a memo clicks Cancel", 0x1B, "memo", "visible", "cancel"},
        {"Enter on a flat button clicks that one", 0x0D, "flat button", "visible", "flat button"},
        {"Esc on a flat button clicks Cancel", 0x1B, "flat button", "visible", "cancel"},
        {"Esc clicks a visible Cancel", 0x1B, "other", "visible", "cancel"},
        {"Esc clicks an off-screen Cancel", 0x1B, "other", "off-screen", "cancel"},
        {"Esc ignores a hidden Cancel", 0x1B, "other", "hidden", ""},
        {"Esc ignores a disabled Cancel", 0x1B, "other", "disabled", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOwned<TForm> form(new TForm);
        std::string clicked;
        auto button = [&](const char* name, int left) {
            auto* b = new TButton(form.get());
            b->SetParent(form.get());
            b->SetBounds(left, 10, 60, 25);
            b->OnClick = [&clicked, name](TComponent*) { clicked = name; };
            return b;
        };
        TButton* ok = button("ok", 10);
        ok->SetDefault(true);
        TButton* cancel = button("cancel", 80);
        cancel->SetCancel(true);
        TButton* other = button("other button", 150);
        auto* panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 50, 60, 25);
        panel->SetTabStop(true);
        auto* flat = new TFlatButton(form.get());
        flat->SetParent(form.get());
        flat->SetBounds(80, 50, 60, 25);
        flat->OnClick = [&clicked](TComponent*) { clicked = "flat button"; };
        auto* edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 90, 60, 23);
        auto* memo = new TMemo(form.get());
        memo->SetParent(form.get());
        memo->SetBounds(80, 90, 60, 40);
        memo->SetWantReturns(true);
        const std::string place = c.cancelPlace;
        if (place == "off-screen")
            cancel->SetBounds(-256, -256, 60, 25);
        else if (place == "hidden")
            cancel->Hide();
        else if (place == "disabled")
            cancel->SetEnabled(false);
        form->Show();
        const std::string focusName = c.focus;
        // The tab-stop panel takes the focus in the "other" cases.
        TWinControl* focus = panel;
        if (focusName == "other button")
            focus = other;
        else if (focusName == "flat button")
            focus = flat;
        else if (focusName == "edit")
            focus = edit;
        else if (focusName == "memo")
            focus = memo;
        focus->SetFocus();
        testing::TapKey(*focus, c.key);
        EXPECT_EQ(clicked, c.clicked);
    }
}

TEST_F(Forms, TheVerticalScrollBarMovesTheChildren)
{
    TOwned<TForm> form(new TForm);
    form->SetBounds(0, 0, 300, 200);
    auto* header = new TPanel(form.get());
    header->SetParent(form.get());
    header->SetAlign(TAlign::alTop);
    header->SetHeight(20);
    auto* tall = new TPanel(form.get());
    tall->SetParent(form.get());
    tall->SetBounds(0, 20, 100, 480);
    form->Show();
    // The range reaches the bottom of the tall panel: 20 + 480 = 500.
    EXPECT_EQ(form->VertScrollRange(), 500);
    form->SetVertScrollPosition(1000);
    // Clamped to the range minus the form's 200-pixel height: 500 - 200 = 300, which moves the
    // tall panel to 20 - 300 = -280.
    EXPECT_EQ(form->VertScrollPosition(), 300);
    EXPECT_EQ(tall->Top(), -280);
    EXPECT_EQ(header->Top(), 0) << "aligned children stay";
    // The 17-pixel bar is taken from the aligned area's width.
    EXPECT_EQ(header->Width(), 300 - 17) << "the bar narrows the aligned area";
    form->SetVertScrollPosition(0);
    EXPECT_EQ(tall->Top(), 20);
    tall->SetHeight(100);
    form->SetVertScrollPosition(50);
    // With the tall panel 100 high the content ends at 120, within 200 pixels, so the position
    // stays 0.
    EXPECT_EQ(form->VertScrollPosition(), 0) << "nothing to scroll";
}

TEST_F(Forms, IconsShowInTheWindowTitle)
{
    TOwned<TForm> form(new TForm);
    TPicture icon;
    icon.LoadFromFile(DALMORA_TEST_DATA_DIR "sample.png");
    form->SetIcon(*icon.Graphic());
    // The window icon takes the picture's size.
    EXPECT_EQ(testing::WindowIconSize(*form), icon.Width());
    form->SetIcon(TGraphic());
    // An empty graphic removes the icon.
    EXPECT_EQ(testing::WindowIconSize(*form), 0);
}

TEST_F(Forms, ClosingTheMainFormEndsTheMainLoop)
{
    TOwned<TForm> form(new TForm);
    TForm* previous = Application::MainForm();
    Application::SetMainForm(form.get());
    form->Show();
    GuiMainLoop loop;
    // Closing the main form ends the loop's Run with 0 and leaves the form hidden.
    RunOnMainThread([&] { form->Perform(WM_CLOSE, 0, 0); });
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_FALSE(form->Visible());
    // The previous main form is restored for later tests.
    Application::SetMainForm(previous);
}

} // namespace
} // namespace plat

namespace plat {
namespace {

// As a picker places itself beside the box that opened it: its window maps
// only at the place OnShow chose, and not at all when OnShow hid it again.
TEST_F(Forms, OnShowRunsBeforeTheWindowMaps)
{
    TOwned<TForm> placed(new TForm());
    placed->SetBounds(0, 0, 426, 390);
    bool visibleInOnShow = false;
    // Both flags start opposite to what OnShow should find, so an OnShow that never ran fails both
    // checks.
    bool mappedInOnShow = true;
    placed->OnShow = [&](TComponent*) {
        visibleInOnShow = placed->Visible();
        mappedInOnShow = testing::WindowMapped(*placed);
        // Moves the form while it is already visible but not yet mapped.
        placed->SetBounds(300, 200, 154, 202);
    };
    placed->Show();
    EXPECT_TRUE(visibleInOnShow);
    EXPECT_FALSE(mappedInOnShow) << "the window showed at its old place first";
    EXPECT_TRUE(testing::WindowMapped(*placed));
    EXPECT_EQ(testing::WindowPosition(*placed), (TPoint{300, 200}));

    TOwned<TForm> refused(new TForm());
    refused->SetBounds(0, 0, 100, 100);
    // Hiding in OnShow stops the mapping: the window never appears.
    refused->OnShow = [&](TComponent*) { refused->Hide(); };
    refused->Show();
    EXPECT_FALSE(refused->Visible());
    EXPECT_FALSE(testing::WindowMapped(*refused));
}

TEST_F(Forms, AShownFormTakesANewPositionAndSizeTogether)
{
    TOwned<TForm> form(new TForm());
    form->Show();
    // All four values take effect together on a shown form.
    form->SetBounds(200, 300, 400, 500);
    EXPECT_EQ(form->Left(), 200);
    EXPECT_EQ(form->Top(), 300);
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(form->Height(), 500);
}

// A window the program places keeps the 20 pixels of its title bar where
// the user can reach them; the work area here leaves a 30-pixel panel on top.
TEST(FormPlacement, TheTitleBarStaysInTheWorkArea)
{
    const TRect area = Rect(0, 30, 1280, 1024);
    struct Row {
        const char* name;
        TRect frame;
        TPoint kept;
    };
    // Only the 20-pixel title bar has to lie in the area, e.g. a frame at top 900 stays though it
    // runs below 1024. A bar below 1024 comes up to 1024 - 20 = 1004, a frame past the right edge
    // 1280 comes back to 1280 - 600 = 680, and a frame above 30 or left of 0 comes to that edge.
    // Frames far outside, at 3840 or -32000, are left where they are.
    const Row rows[] = {
        {"inside stays", Bounds(100, 200, 600, 400), {100, 200}},
        {"at the area's corner stays", Bounds(0, 30, 600, 400), {0, 30}},
        {"hanging below stays", Bounds(100, 900, 600, 400), {100, 900}},
        {"under the panel comes down", Bounds(100, 10, 600, 400), {100, 30}},
        {"above the screen comes down", Bounds(100, -20, 600, 400), {100, 30}},
        {"taller than the area stands at its top", Bounds(100, -300, 600, 1500), {100, 30}},
        {"title bar below the area comes up", Bounds(100, 1010, 600, 400), {100, 1004}},
        {"past the right edge comes back", Bounds(900, 200, 600, 400), {680, 200}},
        {"past the left edge comes back", Bounds(-50, 200, 600, 400), {0, 200}},
        {"wider than the area stands at its left", Bounds(-50, 200, 1400, 400), {0, 200}},
        {"kept off screen stays", Bounds(3840, 3072, 600, 400), {3840, 3072}},
        {"parked above the screen stays", Bounds(-32000, -32000, 600, 400), {-32000, -32000}},
    };
    for (const Row& row : rows) {
        // Returns the kept top-left corner of the frame.
        const TPoint kept = TitleBarInWorkArea(row.frame, 20, area);
        EXPECT_EQ(kept.x, row.kept.x) << row.name;
        EXPECT_EQ(kept.y, row.kept.y) << row.name;
    }
}

} // namespace
} // namespace plat
