/*
 * Exercises the hour and minute picker frmSelector that a date setter's buttons open. It covers
 * the picker's grid size, layout and marking of the held value, how each way of closing it affects
 * the setter's time, how it takes input during the dialog's modal loop, and where on screen it
 * opens. WithSetter opens the fixture's page, runs a step once the dialog is shown, and closes the
 * dialog if the step left it open. SetterButton reads the setter's buttons by index. ButtonCount
 * counts the picker's live buttons, and that count falls to zero whenever the picker closes.
 */
#include "mainwindow/hint_window.h"
#include "online/hooks.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/dialog_fixture.h"
#include "tests/support/golden_paths.h"
#include "view/view.h"
#include "view/view_item.h"

namespace dialog_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;
// These are indices into the setter's DateButtons. Index 2 opens the hour grid (picker Type 1) and
// index 3 opens the minute grid (Type 2).
constexpr int kHourButton = 2;
constexpr int kMinuteButton = 3;

// A dialog page with one date setter at 07:35; the picker runs inside the
// page's modal loop.
class TimePickerTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        TNUniDialogPage& page = AddPage("Test", [this](TfrmUnidlgDLMR1& dialog) {
            dialog.SetClientWidth(pageWidth);
            dialog.SetClientHeight(120);
            setter = View.CreateComponent(cmpDate, "dateTest", &dialog, &dialog, 0, "Začátek", 1, dialog.SlotIndex,
                                          nullptr, nullptr, 3);
            setter->SetsDate = 1;
            setter->HasDate = 1;
            setter->HasTime = 1;
            setter->DateValue.SetNow();
            // After SetNow, this sets the Hodina 7 and Minuta 35 that every case starts from.
            setter->DateValue.NastavCas(7, 35);
            setter->DateValue.GetTimestamp();
            View.ResizeComponent(setter, 10, 20, pageWidth - 20, 0, true);
            View.UpdateComponent("dateTest");
            return true;
        });
        page.Placement = TNDialogPlacement::WorkArea;
    }

    // Runs `step` with the shown dialog and its setter, then closes it.
    void WithSetter(const std::function<void(TfrmUnidlgDLMR1&)>& step)
    {
        OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
            step(dialog);
            // A step may already have closed the dialog itself. Closing only a visible dialog
            // keeps Close from being called on one that is gone.
            if (dialog.Visible())
                dialog.Close();
        });
        Open("Test");
    }

    plat::TFlatButton* SetterButton(int which) { return setter->DateButtons[which].Get(); }

    int ButtonCount() const
    {
        int count = 0;
        // The picker keeps a slot for every possible value and leaves it null where no button
        // exists. Counting only the non-null slots gives 24 for hours, 60 for minutes and 0 after
        // a close.
        for (plat::TFlatButton* button : frmSelector->buttons)
            count += button != nullptr ? 1 : 0;
        return count;
    }

    int32_t pageWidth = 420;
    TNViewItem* setter = nullptr;
};

TEST_F(TimePickerTest, TheHoursGridMarksAndFocusesTheCurrentHour)
{
    WithSetter([&](TfrmUnidlgDLMR1&) {
        SetterButton(kHourButton)->Click();
        ASSERT_TRUE(frmSelector->Visible());
        EXPECT_EQ(frmSelector->Type, 1);
        EXPECT_EQ(ButtonCount(), 24);
        // These are the client sizes of the 24-button hour grid. The golden image below then
        // compares the picker's pixels.
        EXPECT_EQ(frmSelector->ClientWidth(), 154);
        EXPECT_EQ(frmSelector->ClientHeight(), 202);
        plat::TFlatButton* seven = frmSelector->buttons[7];
        EXPECT_EQ(seven->Caption(), "07");
        // Only the button for the held hour (index 7, caption "07") takes kCurrentColor and the
        // focus. Its neighbour at index 8 keeps the unmarked color 0xFFFFFF.
        EXPECT_EQ(seven->Color(), TfrmSelector::kCurrentColor);
        EXPECT_TRUE(seven->Focused());
        EXPECT_EQ(frmSelector->buttons[8]->Color(), 0xFFFFFFu);
        EXPECT_TRUE(plat::testing::MatchesGolden(*frmSelector, kGoldens + "hours_grid.png", kOutput));

        // A value no button holds marks none.
        frmSelector->Open(1, setter->OwnerForm.Get(), setter->ComponentId, SetterButton(kHourButton), 99);
        for (plat::TFlatButton* button : frmSelector->buttons) {
            if (button != nullptr) {
                EXPECT_EQ(button->Color(), 0xFFFFFFu) << button->Caption();
            }
        }
        frmSelector->Close();
    });
}

TEST_F(TimePickerTest, AClickWritesTheValueAndOtherClosesChangeNothing)
{
    struct Case {
        const char* name;
        int type;
        std::function<void(TfrmUnidlgDLMR1&)> close;
        int hour;
        int minute;
    };
    // Each case names the grid type, the way the picker is closed, and the hour and minute the
    // setter must hold afterwards. Only a click on a cell writes, so Esc and activating another
    // window leave 07:35.
    const Case cases[] = {
        {"a click on 15", 1, [](TfrmUnidlgDLMR1&) { frmSelector->buttons[15]->Click(); }, 15, 35},
        {"a click on minute 05", 2, [](TfrmUnidlgDLMR1&) { frmSelector->buttons[5]->Click(); }, 7, 5},
        {"Esc", 1, [](TfrmUnidlgDLMR1&) { frmSelector->btnESC->Click(); }, 7, 35},
        {"another window activated", 1, [](TfrmUnidlgDLMR1& dialog) { dialog.Activate(); }, 7, 35},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        WithSetter([&](TfrmUnidlgDLMR1& dialog) {
            SetterButton(item.type == 1 ? kHourButton : kMinuteButton)->Click();
            ASSERT_TRUE(frmSelector->Visible());
            item.close(dialog);
            // Pending events are processed first, so the checks see the state after the picker's
            // close has fully run.
            plat::testing::Flush();
            EXPECT_FALSE(frmSelector->Visible());
            EXPECT_EQ(setter->DateValue.Hodina, item.hour);
            EXPECT_EQ(setter->DateValue.Minuta, item.minute);
            char shown[8];
            std::snprintf(shown, sizeof shown, "%02d", item.hour);
            // The hour caption is formatted with %02d, so hour 7 must show "07" and hour 15 must
            // show "15".
            EXPECT_EQ(SetterButton(kHourButton)->Caption(), shown) << "the setter shows what it holds";
            // After any kind of close, the picker has freed its buttons and reset Type to 0 and
            // currentValue to -1, ready for the next Open.
            EXPECT_EQ(ButtonCount(), 0);
            EXPECT_EQ(frmSelector->Type, 0);
            EXPECT_EQ(frmSelector->currentValue, -1);
        });
    }
}

// The picker is a pop-up of the modal dialog: it takes the user's mouse,
// writes the value and gives the focus back to the setter.
TEST_F(TimePickerTest, TheMouseSetsTheTimeWhileTheDialogIsModal)
{
    WithSetter([&](TfrmUnidlgDLMR1& dialog) {
        ASSERT_TRUE(dialog.Modal());
        SetterButton(kHourButton)->Click();
        ASSERT_TRUE(frmSelector->Visible());
        EXPECT_EQ(frmSelector->PopupParent(), &dialog);
        // MouseClick goes through the input path instead of calling Click. It lands only if the
        // modal loop lets the picker take the mouse, and a click on hour 14 must close the picker
        // at once.
        plat::testing::MouseClick(*frmSelector->buttons[14], 10, 10);
        EXPECT_FALSE(frmSelector->Visible()) << "the click did not reach the picker";
        SetterButton(kMinuteButton)->Click();
        ASSERT_TRUE(frmSelector->Visible());
        plat::testing::MouseClick(*frmSelector->buttons[30], 10, 10);
        plat::testing::Flush();
        EXPECT_EQ(setter->DateValue.Hodina, 14);
        EXPECT_EQ(setter->DateValue.Minuta, 30);
        // After the minute is picked, the focus returns to the minute button that opened the
        // picker.
        EXPECT_TRUE(SetterButton(kMinuteButton)->Focused());
    });
}

// Windows the program shows by itself take the activation and hand it back
// at once: a picker opened by a click stays open through that, and a click
// elsewhere still closes it.
TEST_F(TimePickerTest, AWindowThatHandsTheActivationBackLeavesThePickerOpen)
{
    // One plain form serves the second case. It is hidden after every case so that it stays out of
    // the next one.
    plat::TOwned<plat::TForm> alert(new plat::TForm(nullptr));
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"the reminder toast's first show",
         [this] {
             // Arming the hint timer and advancing the fake timers by 1 makes frmHint appear while
             // the picker is open.
             MainWindowHooks.ArmHintTimer(0, 1);
             timers_->Advance(1);
             ASSERT_NE(Main().frmHint, nullptr);
         }},
        {"a window brought to the front that gives the activation back, as an alert window does",
         [&] {
             // A weak reference keeps the form that was active before the alert, and that form is
             // activated again afterwards, handing the activation back.
             plat::TWeakRef<plat::TForm> remembered(plat::Application::ActiveForm());
             alert->Show();
             alert->BringToFront();
             remembered->Activate();
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        WithSetter([&](TfrmUnidlgDLMR1& dialog) {
            plat::testing::MouseClick(*SetterButton(kMinuteButton), 5, 5);
            ASSERT_TRUE(frmSelector->Visible());
            item.interrupt();
            plat::testing::Flush();
            // The picker must still be open and active after the interruption. A picker that
            // closed on any loss of activation would fail here.
            EXPECT_TRUE(frmSelector->Visible());
            EXPECT_TRUE(frmSelector->Active());
            // A click on the dialog itself still closes the picker, but writes nothing, so the
            // minute stays 35.
            plat::testing::MouseClick(dialog, 5, 5);
            EXPECT_FALSE(frmSelector->Visible()) << "a click elsewhere";
            EXPECT_EQ(setter->DateValue.Minuta, 35);
        });
        alert->Hide();
    }
}

TEST_F(TimePickerTest, TheMinutesGridAfterTheHoursGridHasSixtyButtonsOnly)
{
    WithSetter([&](TfrmUnidlgDLMR1&) {
        SetterButton(kHourButton)->Click();
        // Opening the minute grid while the hour grid is up must replace the hour buttons. That
        // leaves 60 buttons, not 24 + 60 = 84.
        SetterButton(kMinuteButton)->Click();
        ASSERT_TRUE(frmSelector->Visible());
        EXPECT_EQ(frmSelector->Type, 2);
        EXPECT_EQ(ButtonCount(), 60);
        int misplaced = 0;
        // Minutes sit in 5 columns of 32x28 buttons, spaced 36 apart across and 32 apart down,
        // starting 7 pixels from the edge. For example, value 37 is column 2 and row 7, so its
        // left is 7 + 72 = 79 and its top is 7 + 224 = 231.
        for (int value = 0; value < 60; ++value) {
            const plat::TFlatButton* button = frmSelector->buttons[value];
            const int column = value % 5;
            const int row = value / 5;
            if (button->Left() != 7 + 36 * column || button->Top() != 7 + 32 * row || button->Width() != 32 ||
                button->Height() != 28)
                ++misplaced;
        }
        EXPECT_EQ(misplaced, 0);
        // The client sizes follow from the same grid. Width is 7 + 4*36 + 32 + 7 = 190, and height
        // is 7 + 11*32 + 28 + 7 = 394.
        EXPECT_EQ(frmSelector->ClientWidth(), 190);
        EXPECT_EQ(frmSelector->ClientHeight(), 394);
        EXPECT_EQ(frmSelector->buttons[35]->Color(), TfrmSelector::kCurrentColor);
        frmSelector->Close();
    });
}

TEST_F(TimePickerTest, AnUndefinedTypeIsReportedAndThePickerCloses)
{
    WithSetter([&](TfrmUnidlgDLMR1& dialog) {
        // Type 0 names no grid. The picker shows nothing, builds no buttons, and reports through a
        // message box that is checked after the dialog has closed.
        frmSelector->Open(0, &dialog, setter->ComponentId, SetterButton(kHourButton), 7);
        EXPECT_FALSE(frmSelector->Visible());
        EXPECT_EQ(ButtonCount(), 0);
    });
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Hodnota 'frmSelector->Type' není definována!");
    EXPECT_EQ(boxes_->boxes[0].caption, "Chyba");
    // Only the bits under the 0xF0 mask are compared, so other style bits of the box do not affect
    // the check.
    EXPECT_EQ(boxes_->boxes[0].flags & 0xF0, plat::MB_ICONERROR);
}

TEST_F(TimePickerTest, TheAnchorDialogClosingUnderThePickerGetsNoWrite)
{
    uint32_t id = 0;
    WithSetter([&](TfrmUnidlgDLMR1& dialog) {
        id = setter->ComponentId;
        SetterButton(kHourButton)->Click();
        EXPECT_TRUE(frmSelector->Visible());
        // The close's own clean-up, before any other window takes the
        // activation from the picker.
        dialog.FormClose();
        EXPECT_FALSE(frmSelector->Visible());
        // The dialog then really closes through its close button. That deletes the setter, so its
        // id no longer resolves in the view.
        dialog.btnZavrit->Click();
    });
    EXPECT_FALSE(frmSelector->Visible());
    EXPECT_EQ(View.GetComponentById(id), nullptr);

    // The setter gone by other means while the picker shows: a click finds
    // it gone and only closes.
    WithSetter([&](TfrmUnidlgDLMR1&) {
        SetterButton(kHourButton)->Click();
        // The component is deleted while the picker is still up. The later click on cell 15 must
        // find the setter gone and only close the picker.
        View.DeleteComponent("dateTest", false);
        frmSelector->buttons[15]->Click();
        EXPECT_FALSE(frmSelector->Visible());
    });
}

// Under the setter; above it where the work area has no room below, never
// over the box that opened it: a second click on the box would pick the
// cell under the pointer.
TEST_F(TimePickerTest, ThePickerOpensUnderTheSetterOrAboveItInsideTheWorkArea)
{
    // The work area bounds the vertical placement. The horizontal bound used below is the fixed
    // width 1280 named in the cases.
    const plat::TRect area = plat::Screen::WorkArea();
    struct Case {
        const char* name;
        int dialogLeft;
        int dialogTop;
        bool above;
    };
    // Setting the left to 1280 - 420 pushes the dialog to the right edge. The last case puts the
    // dialog's top 150 pixels above the work area's bottom, leaving less room below the setter
    // than the 394-high minute grid needs.
    const Case cases[] = {
        {"in the middle", 300, 500, false},
        {"at the screen's right edge", 1280 - 420, 500, false},
        {"near the work area's bottom", 300, area.Bottom - 150, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        WithSetter([&](TfrmUnidlgDLMR1& dialog) {
            dialog.SetBounds(item.dialogLeft, item.dialogTop, dialog.Width(), dialog.Height());
            SetterButton(kMinuteButton)->Click();
            const plat::TPanel* panel = setter->Panel.Get();
            const int setterTop = panel->ClientToScreen(plat::TPoint{0, 0}).y;
            const int setterBottom = panel->ClientToScreen(plat::TPoint{0, panel->Height()}).y;
            const int buttonLeft = SetterButton(kMinuteButton)->ClientToScreen(plat::TPoint{0, 0}).x;
            // The picker's top is either the setter panel's bottom edge or the panel's top minus
            // the picker's height, so it never covers the box that opened it.
            EXPECT_EQ(frmSelector->Top(), item.above ? setterTop - frmSelector->Height() : setterBottom);
            EXPECT_LE(frmSelector->Top() + frmSelector->Height(), area.Bottom);
            // The left edge follows the minute button unless that would cross x = 1280. In that
            // case it is pulled in to 1280 minus the picker's width.
            EXPECT_EQ(frmSelector->Left(), std::min(buttonLeft, 1280 - frmSelector->Width()));
            EXPECT_LE(frmSelector->Left() + frmSelector->Width(), 1280);
            frmSelector->Close();
        });
    }
}

} // namespace
} // namespace dialog_test
