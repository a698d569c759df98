/*
 * Checks that the dialog's text pop-up menu is given to every kind of editable control and enables
 * its edit commands only over one. It also checks that Ctrl+B copies an edit's whole text, and
 * that pages building their own edits after the dialog give them the menu too. The fixture
 * installs the platform's active-control hooks for each test and clears them afterwards, so the
 * menu can ask which control it acts on. ItemsOver drives the menu's pop-up handler over a chosen
 * control and reads back the Enabled state of the seven edit items in a fixed order.
 */
#include "foundation/hooks.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/date_picker.h"
#include "platform/gui/edit.h"
#include "platform/gui/edit_operations.h"
#include "platform/gui/memo.h"
#include "platform/gui/menu.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/dialog/dialog_fixture.h"
#include "view/view.h"
#include "view/view_item.h"

namespace dialog_test {
namespace {

class TextMenuTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Without these hooks the foundation layer cannot learn the focused control's class or run
        // edit commands on it. TearDown sets them back to nullptr so that later tests find them
        // unset.
        FoundationHooks.ActiveControlClass = &plat::ActiveControlClassName;
        FoundationHooks.EditActiveControl = &plat::EditActiveControl;
    }
    void TearDown() override
    {
        FoundationHooks.ActiveControlClass = nullptr;
        FoundationHooks.EditActiveControl = nullptr;
        DialogTest::TearDown();
    }
};

// ItemsOver returns the items' Enabled flags in this order, so the expected vectors are compared
// position by position.
const char* const kEditItems[] = {"pmnuZpet",      "pmnuKopirovat", "pmnuVyjmout",     "pmnuVlozit",
                                  "pmnuOdstranit", "pmnuVybratVse", "pmnuKopirovatVse"};

// The edit items as the menu would show them over `control`.
std::vector<bool> ItemsOver(TfrmUnidlgDLMR1& dialog, plat::TWinControl* control)
{
    // The popup component is set before the handler runs because the handler reads it to decide
    // which control the items act on.
    dialog.popupText->SetPopupComponent(control);
    dialog.popupTextPopup();
    std::vector<bool> enabled;
    for (const char* name : kEditItems)
        enabled.push_back(dialog.popupText->FindByName(name)->Enabled());
    return enabled;
}

TEST_F(TextMenuTest, TheItemsFollowTheControlUnderTheMenu)
{
    AddPage("Test", [](TfrmUnidlgDLMR1& dialog) {
        dialog.SetClientWidth(400);
        dialog.SetClientHeight(300);
        // This number edit is made through the view, and its Edits[1] is checked below together
        // with the hand-made controls.
        View.CreateComponent(cmpNumberEdit, "numberTest", &dialog, &dialog, 0, "Počet", 1, dialog.SlotIndex, nullptr,
                             nullptr, 3);
        return true;
    });
    OnShown("Test", [](TfrmUnidlgDLMR1& dialog) {
        auto* edit = new plat::TFlatEdit(&dialog);
        auto* plain = new plat::TEdit(&dialog);
        auto* memo = new plat::TFlatMemo(&dialog);
        auto* combo = new plat::TFlatComboBox(&dialog);
        auto* picker = new plat::TDateTimePicker(&dialog);
        int top = 70;
        for (plat::TWinControl* control : std::initializer_list<plat::TWinControl*>{edit, plain, memo, combo, picker}) {
            control->SetParent(&dialog);
            control->SetBounds(10, top, 150, 22);
            top += 30;
        }
        // The menu is assigned only after all the controls exist. The loop below expects each of
        // them, the view's number edit included, to carry it.
        dialog.NastavTextovePopupMenu();
        plat::TWinControl* number = View.GetComponent("numberTest")->Edits[1].Get();
        if (number == nullptr) {
            ADD_FAILURE() << "no number edit";
            dialog.Close();
            return;
        }
        const std::vector<bool> all(7, true);
        for (plat::TWinControl* control : std::vector<plat::TWinControl*>{edit, plain, memo, combo, number, picker}) {
            SCOPED_TRACE(control->ClassName());
            EXPECT_EQ(control->PopupMenu(), dialog.popupText);
            EXPECT_EQ(ItemsOver(dialog, control), all);
            // Popping the menu up over a control also focuses that control, so the commands act on
            // it and not on whatever held focus before.
            EXPECT_TRUE(control->Focused()) << "the commands act on the control under the menu";
        }
        // A button is not editable, so all seven items come out disabled over it.
        EXPECT_EQ(ItemsOver(dialog, dialog.btnZavrit), std::vector<bool>(7, false));
        EXPECT_FALSE(dialog.popupText->FindByName("pmnuOpakovat")->Visible());
        dialog.Close();
    });
    Open("Test");
}

TEST_F(TextMenuTest, CtrlBCopiesTheWholeText)
{
    AddPage("Test");
    std::string copied;
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        auto* edit = new plat::TFlatEdit(&dialog);
        edit->SetParent(&dialog);
        edit->SetBounds(10, 10, 200, 22);
        edit->SetText("Celý text záznamu");
        edit->SetFocus();
        // The clipboard is cleared first, so the later read can only show text that the shortcut
        // put there.
        plat::Clipboard::SetText("");
        plat::testing::TapKey(*edit, 'B', plat::ssCtrl);
        copied = plat::Clipboard::Text();
        dialog.Close();
    });
    Open("Test");
    EXPECT_EQ(copied, "Celý text záznamu");
}

} // namespace
} // namespace dialog_test

namespace shell_test {
namespace {

using PageTextMenuTest = AccountPagesTest;

// The pages that build their own plain edits give each of them the text
// menu, though the edits come after the dialog was made.
TEST_F(PageTextMenuTest, ThePagesOwnEditsGetTheTextMenu)
{
    // For each page, the test scans every component the dialog owns. The EXPECT_GT below keeps a
    // page with no TEdit at all from passing the test.
    for (const char* key : {"Proxy", "BasicProfileSettings", "NewUser"}) {
        SCOPED_TRACE(key);
        int edits = 0;
        Open(key, [&](TfrmUnidlgDLMR1& dialog) {
            for (int i = 0; i < dialog.ComponentCount(); ++i) {
                auto* edit = dynamic_cast<plat::TEdit*>(dialog.Components(i));
                if (edit == nullptr)
                    continue;
                ++edits;
                EXPECT_EQ(edit->PopupMenu(), dialog.popupText) << edit->Name();
            }
        });
        EXPECT_GT(edits, 0);
    }
}

} // namespace
} // namespace shell_test
