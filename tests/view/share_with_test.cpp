/*
 * Tests the share-with field and the image and icon-button kinds of the view against the fixture's
 * fake dialog slot. SetUp shows the dialog form and seeds PIM slot 0 with one group and three
 * contacts. Select fills the fake's parallel id and selected vectors, which
 * TNView::ResetSharingItems reads to build one row per entry, and RowNames reads the rows' labels
 * back. The file-level pointers let a captureless hook reach the fake and the field; TearDown
 * clears them. PictureKinds points the program folder at the test data and resets it afterwards.
 */
#include "foundation/pim_array.h"
#include "foundation/program_start.h"
#include "model/contacts.h"
#include "model/groups.h"
#include "model/pim.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/form.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/testing/gui_harness.h"
#include "tests/view/field_fixture.h"
#include "view/image_table.h"
#include "view/sharing_item.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using view_test::FieldTest;
namespace testing_gui = plat::testing;

namespace {

// Set in SetUp and cleared in TearDown, so a hook left installed never reaches an earlier test's
// fake or field.
view_test::DialogSlotFake* dialogFake = nullptr;
TNViewItem* shareField = nullptr;

class ShareWith : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        dialogFake = &dialog_;
        DialogForm()->Show();
        // Contact 7 reuses the group's id 7: rows of both kinds must be told apart by ObjectKind,
        // not by id.
        AddGroup(7, "Rodina");
        AddContact(8, "Babička", "Marie", "Nová");
        // No DisplayAs here, so the row falls back to first and last name ("Jan Novák"); contact
        // 8's DisplayAs is shown instead of its name.
        AddContact(9, "", "Jan", "Novák");
        AddContact(7, "", "Eva", "Malá");
    }
    void TearDown() override
    {
        dialogFake = nullptr;
        shareField = nullptr;
        FieldTest::TearDown();
    }

    static void AddGroup(uint32_t id, const char* title)
    {
        TNPIMGroups& groups = PIM[0]->Groups;
        // Grows Count by one first, so Count - 1 is the new, last slot.
        groups.ResizeSlots(groups.Count + 1);
        groups.Items[groups.Count - 1]->ID = id;
        groups.Items[groups.Count - 1]->Title.Set(title);
    }
    // The selection names a contact by its entry id; the contact's user id
    // differs, as the service's do.
    static void AddContact(uint32_t id, const char* displayAs, const char* first, const char* last)
    {
        TNPIMContacts& contacts = PIM[0]->Contacts;
        contacts.ResizeSlots(contacts.Count + 1);
        TNPIMContact& contact = *contacts.Items[contacts.Count - 1];
        contact.ID = id;
        contact.ContactUserID = id + 500;
        contact.DisplayAs.Set(displayAs);
        contact.FirstName.Set(first);
        contact.LastName.Set(last);
    }

    // The share-with field in the dialog, laid out 400 wide.
    TNViewItem* ShareField(const char* caption = "Sdílet")
    {
        TNViewItem* item = DialogField(cmpShareWith, "shareWith", caption);
        // Height 0 here; the layout sets the panel's height, 26 with no rows.
        View.ResizeComponent(item, 0, 0, 400, 0, true);
        return item;
    }
    void Select(std::vector<uint32_t> groups, std::vector<uint32_t> contacts)
    {
        // Every entry starts selected (1); tests clear or append single entries on the parallel
        // vectors afterwards.
        dialog_.GroupIds = groups;
        dialog_.GroupSelected.assign(groups.size(), 1);
        dialog_.ContactIds = contacts;
        dialog_.ContactSelected.assign(contacts.size(), 1);
    }
    model_test::DataSet data_;

    static std::vector<std::string> RowNames(const TNViewItem* item)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < item->SharingItemsCount; ++i)
            names.push_back(item->SharingItems[i]->Label->Caption());
        return names;
    }
};

TEST_F(ShareWith, RowsShowTheNamesOfGroupsAndContacts)
{
    TNViewItem* item = ShareField();
    // 99 names no contact and gives a row with an empty name; the second 8 gives no second row, so
    // six entries make five rows.
    Select({7}, {8, 9, 99, 8, 7});
    dialog_.ContactSelected[3] = 1;
    // An unselected group (0) gets no row.
    dialog_.GroupIds.push_back(55);
    dialog_.GroupSelected.push_back(0);
    // Cleared right after the reset, yet the probe below still finds the colour: each row keeps
    // the picture it got during the reset.
    ImageTable.CreateBlankImage("imgKontakt", 16, 16, 0x0000FF);
    TNView::ResetSharingItems(View, item);
    ImageTable.Clear();

    EXPECT_EQ(RowNames(item), (std::vector<std::string>{"Rodina", "Babička", "Jan Novák", "", "Eva Malá"}));
    for (int32_t i = 0; i < item->SharingItemsCount; ++i) {
        const TNViewSharingItem& row = *item->SharingItems[i];
        const int labelWidth = row.Label->Width();
        // Position and the remove button's Tag both equal the row index, which is how a remove
        // click names its row.
        EXPECT_EQ(row.Position, i);
        EXPECT_EQ(row.Picture->BoundsRect(), plat::Bounds(3, 3, 16, 16));
        EXPECT_EQ(row.Label->Left(), 24);
        // The picture ends at 19, the label starts at 24 and the button 3 px after it; with a 20
        // px button the panel is 47 + label width, e.g. 96 for a 49 px label.
        EXPECT_EQ(row.RemoveButton->Left(), 27 + labelWidth);
        EXPECT_EQ(row.RemoveButton->Tag(), i);
        EXPECT_EQ(row.RemoveButton->Caption(), "x");
        EXPECT_EQ(row.RemoveButton->Hint(), "Odstranit");
        EXPECT_EQ(row.Panel->Width(), 47 + labelWidth);
        EXPECT_EQ(row.Panel->Color(), 0x996600u);
        EXPECT_EQ(row.Panel->Parent(), item->FramePanel2.Get());
        testing_gui::Render(*row.Panel.Get());
        EXPECT_EQ(testing_gui::Probe(*row.Panel.Get(), 10, 10), 0x0000FFu) << "the contact picture";
    }
    // Row 0 is the group and row 4 the contact with the same id 7; only ObjectKind separates them.
    EXPECT_EQ(item->SharingItems[0]->ObjectKind, TNViewSharingItem::kGroup);
    EXPECT_EQ(item->SharingItems[4]->ObjectKind, TNViewSharingItem::kContact);
    EXPECT_EQ(item->SharingItems[4]->ObjectId, 7u);
}

TEST_F(ShareWith, RowsFlowInLinesAfterTheAddButton)
{
    TNViewItem* item = ShareField("");
    TNView::ResetSharingItems(View, item);
    EXPECT_EQ(item->Panel->Height(), 26);
    EXPECT_EQ(item->SpeedButton->BoundsRect(), plat::Bounds(1, 1, 54, 22));
    EXPECT_EQ(item->SpeedButton->Caption(), "Přidat");

    // "Babička" rows are 47 + 49 = 96 wide: three fit beside the button in
    // 398 - 2 px, the fourth starts the next line.
    for (uint32_t id : {21u, 22u, 23u})
        AddContact(id, "Babička", "", "");
    Select({}, {8, 21, 22, 23});
    TNView::ResetSharingItems(View, item);
    ASSERT_EQ(item->SharingItemsCount, 4);
    // 57 = button left 1 + width 54 + a 2 px gap; each further row moves 96 + 2 = 98.
    EXPECT_EQ(item->SharingItems[0]->Panel->Left(), 57);
    EXPECT_EQ(item->SharingItems[0]->Panel->Top(), 1);
    EXPECT_EQ(item->SharingItems[1]->Panel->Left(), 57 + 96 + 2);
    EXPECT_EQ(item->SharingItems[2]->Panel->Left(), 57 + 2 * 98);
    // A fourth row at 57 + 3 * 98 would end at 447, past the width, so it wraps to the line's
    // start.
    EXPECT_EQ(item->SharingItems[3]->Panel->Left(), 1);
    EXPECT_EQ(item->SharingItems[3]->Panel->Top(), 24);
    // The second line's top moves from 1 to 24, and the panel grows by the same 23, from 26 to 49;
    // FramePanel2 is 2 shorter.
    EXPECT_EQ(item->Panel->Height(), 49);
    EXPECT_EQ(item->FramePanel1->Height(), 49);
    EXPECT_EQ(item->FramePanel2->Height(), 47);
}

TEST_F(ShareWith, NestedDialogWithoutChangesRebuildsTheSameRows)
{
    TNViewItem* item = ShareField();
    // Passed as the nested dialog's first parameter.
    dialog_.RecordId = 4242;
    Select({7}, {9, 8});
    TNView::ResetSharingItems(View, item);
    const std::vector<std::string> before = RowNames(item);
    int timerTicks = 0;
    // Runs while the nested dialog is open; counting it proves the dialog ran once.
    dialog_.NestedScript = [&] { ++timerTicks; };

    testing_gui::MouseClick(*item->SpeedButton.Get(), 5, 5);
    EXPECT_EQ(timerTicks, 1);
    EXPECT_EQ(dialog_.UniDialogKeys, std::vector<std::string>{"ShareWith"});
    EXPECT_EQ(dialog_.UniDialogFirstParams, std::vector<int32_t>{4242});
    EXPECT_EQ(RowNames(item), before);
    // Group rows come first, then contacts in selection order, so 9 precedes 8.
    EXPECT_EQ(before, (std::vector<std::string>{"Rodina", "Jan Novák", "Babička"}));
    EXPECT_EQ(dialog_.FormResizeCalls, 1);
}

TEST_F(ShareWith, FieldDeletedInTheNestedDialogIsLeftAlone)
{
    TNViewItem* item = ShareField();
    Select({7}, {});
    // Deletes every component of the dialog form, the share field included, while its click is
    // still running.
    dialog_.NestedScript = [this] { View.DeleteComponentsByFormHandle(DialogForm()); };
    testing_gui::MouseClick(*item->SpeedButton.Get(), 5, 5);
    // Flush runs any queued work, so a deferred use of the freed field would also show up before
    // the checks.
    testing_gui::Flush();
    EXPECT_EQ(View.GetComponent("shareWith"), nullptr);
    // No resize once the field has gone.
    EXPECT_EQ(dialog_.FormResizeCalls, 0);
}

TEST_F(ShareWith, RemoveButtonRebuildsTheRowsUnderItsOwnClick)
{
    shareField = ShareField();
    Select({7}, {8, 9});
    TNView::ResetSharingItems(View, shareField);
    std::vector<int32_t> removed;
    // Static because the hook is a captureless lambda; reset at the end so no pointer to the local
    // vector outlives the test.
    static std::vector<int32_t>* removedPositions = nullptr;
    removedPositions = &removed;
    // What the main window does: drop the entry and rebuild the rows.
    ViewMainHooks.RemoveSharingItem = [](int32_t position) {
        removedPositions->push_back(position);
        // Row 0 is the one selected group, so contact rows start at position 1.
        dialogFake->ContactSelected[static_cast<size_t>(position - 1)] = 0;
        TNView::ResetSharingItems(View, shareField);
    };
    // Weak references become null once the old row's controls are freed; freeing them inside their
    // own click handler would be too early, so the checks follow Flush.
    plat::TWeakRef<plat::TPanel> oldRow = shareField->SharingItems[1]->Panel;
    plat::TWeakRef<plat::TSpeedButton> oldButton = shareField->SharingItems[1]->RemoveButton;

    testing_gui::MouseClick(*oldButton.Get(), 5, 5);
    testing_gui::Flush();
    EXPECT_EQ(removed, std::vector<int32_t>{1});
    EXPECT_EQ(dialog_.FormResizeCalls, 1);
    EXPECT_EQ(oldRow.Get(), nullptr);
    EXPECT_EQ(oldButton.Get(), nullptr);
    EXPECT_EQ(RowNames(shareField), (std::vector<std::string>{"Rodina", "Jan Novák"}));
    // Only the new rows' panels are left on the field.
    EXPECT_EQ(shareField->FramePanel2->ControlCount(), 3);
    removedPositions = nullptr;
}

class PictureKinds : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // Grid pictures are looked up under the program folder; TearDown resets it to empty so
        // later tests do not find them.
        SetProgramFolderForTest(DALMORA_TEST_DATA_DIR);
    }
    void TearDown() override
    {
        SetProgramFolderForTest("");
        FieldTest::TearDown();
    }
};

// Returns an empty string when getcwd fails, e.g. on a path longer than the 4096-byte buffer.
std::string WorkingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST_F(PictureKinds, ImageWithoutItsGridPictureIsMadeQuietly)
{
    const std::string folder = WorkingFolder();
    TNViewItem* item = Field(cmpImage, "imgPicture", "");
    ASSERT_NE(item->Panel.Get(), nullptr);
    EXPECT_EQ(log_.CountContaining("CreateImage"), 0);
    EXPECT_EQ(item->Images[0]->Picture().Graphic(), nullptr);
    EXPECT_EQ(item->Panel->Color(), 0xA9A9A9u);
    // An inset of 3 on every side shrinks the 120 x 90 area to 114 x 84.
    item->FrameInset = 3;
    View.ResizeComponent(item, 10, 20, 120, 90, true);
    EXPECT_EQ(item->Images[0]->BoundsRect(), plat::Bounds(3, 3, 114, 84));
    EXPECT_EQ(item->Images[1]->BoundsRect(), plat::Bounds(3, 3, 114, 84));
    // Images[1] is the transparent layer drawn over the opaque Images[0]; both take the same
    // bounds.
    EXPECT_TRUE(item->Images[1]->Transparent());
    EXPECT_FALSE(item->Images[0]->Transparent());

    Field(cmpIconButton, "btnAddTag", "Přidat štítek");
    // Making an icon button, which loads its glyph from the program folder, must leave the working
    // directory as it was.
    EXPECT_EQ(WorkingFolder(), folder);
}

TEST_F(PictureKinds, UnreadableGridPictureIsLoggedAndTheImageStillMade)
{
    SetProgramFolderForTest(DALMORA_TEST_DATA_DIR "broken/");
    TNViewItem* item = Field(cmpImage, "imgBroken", "");
    ASSERT_NE(item->Images[1].Get(), nullptr);
    EXPECT_EQ(item->Images[0]->Picture().Graphic(), nullptr);
    // The broken picture is logged once under the first tag and not under the second, and the
    // image components are made anyway.
    EXPECT_EQ(log_.CountContaining("CreateImage_A"), 1);
    EXPECT_EQ(log_.CountContaining("CreateImage_B"), 0);
}

TEST_F(PictureKinds, IconButtonShowsItsGlyphAndAddsATag)
{
    TNViewItem* item = Field(cmpIconButton, "btnAddTag", "Přidat štítek");
    View.ResizeComponent(item, 30, 30, 25, 25, true);
    // -1 for width and height keeps the earlier 25 x 25 while moving to 40, 50.
    View.ResizeComponent(item, 40, 50, -1, -1, true);
    plat::TSpeedButton* button = item->SpeedButton.Get();
    EXPECT_EQ(item->Panel->BoundsRect(), plat::Bounds(40, 50, 25, 25));
    EXPECT_EQ(button->BoundsRect(), plat::Bounds(0, 0, 25, 25));
    EXPECT_EQ(button->Hint(), "Přidat štítek");
    ASSERT_NE(button->Glyph().Graphic(), nullptr);

    testing_gui::Render(*item->Panel.Get());
    int glyphPixels = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
            const plat::TColor colour = testing_gui::Probe(*item->Panel.Get(), x, y);
            // No pixel of this colour may show through anywhere in the 25 x 25 render.
            EXPECT_NE(colour, 0xFF00FFu) << x << "," << y;
            glyphPixels += colour == 0xC85000 ? 1 : 0;
        }
    }
    // The glyph covers exactly 15 x 16 = 240 pixels of its colour.
    EXPECT_EQ(glyphPixels, 15 * 16);

    // With ClickAddsTag at 0 a click records nothing; at 1 it records one call.
    testing_gui::MouseClick(*button, 5, 5);
    EXPECT_EQ(recorder_.Count("AddTagFromEditRecordDialog"), 0);
    item->ClickAddsTag = 1;
    testing_gui::MouseClick(*button, 5, 5);
    EXPECT_EQ(recorder_.Count("AddTagFromEditRecordDialog"), 1);
}

} // namespace
