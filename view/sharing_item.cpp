/*
 * Builds and frees the row of controls that stands for one shared group or contact: a coloured
 * panel holding a picture, a name label and a remove button. CreateComponents first frees any
 * earlier set, so it can run again on the same item, and the destructor frees whatever is left
 * through the weak references. The remove button carries the item's Position in its tag.
 * RemoveClick hands that position to the main view and then asks the dialog to lay itself out
 * again. The name is read under a model read guard while the data may be changing.
 */
#include "view/sharing_item.h"

#include "foundation/guard.h"
#include "foundation/pim_array.h"
#include "model/contacts.h"
#include "model/groups.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "platform/gui/canvas.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/form.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "view/hooks.h"
#include "view/image_table.h"

#include <string>

namespace {

constexpr plat::TColor kRowColor = 0x996600;
// Width and height of the picture square, in pixels; the label starts to its right.
constexpr int kPictureSide = 16;

// A group's title, or a contact's name as the contact list shows it; empty
// for an id the data no longer holds.
std::string NameOf(uint32_t id, int32_t kind)
{
    // A download may be changing the groups and contacts meanwhile.
    TNModelReadGuard hold;
    // Only the first data set is read; with none loaded, every id yields an empty name.
    TNPIM* data = PIM[0];
    if (data == nullptr)
        return "";
    if (kind == TNViewSharingItem::kGroup) {
        const TNPIMGroup* group = data->Groups.GetItemByID(id);
        return group != nullptr && group->Title.Text != nullptr ? group->Title.Text : "";
    }
    if (kind == TNViewSharingItem::kContact) {
        TNPIMContact* contact = data->Contacts.GetItemByID(id);
        if (contact == nullptr)
            return "";
        // The full name is held in a local so its Text stays valid while it is copied into the
        // returned string.
        const TNString name = contact->GetFullName();
        return name.Text != nullptr ? name.Text : "";
    }
    // A kind that is neither a group nor a contact gets an empty name too.
    return "";
}

// Changes the font in place; the panel and label use size 8 and the button size 7.
void SetWhiteArial(plat::TFont& font, int size)
{
    font.SetName("Arial");
    font.SetColor(plat::clWhite);
    font.SetSize(size);
}

// Frees the control only if the reference still reaches it, then empties the field, so a second
// call on the same field does nothing.
template <class T> void FreeControl(plat::TWeakRef<T>& field)
{
    if (T* control = field.Get())
        control->Free();
    field = plat::TWeakRef<T>();
}

} // namespace

TNViewSharingItem::~TNViewSharingItem()
{
    FreeComponents();
}

void TNViewSharingItem::FreeComponents()
{
    FreeControl(RemoveButton);
    FreeControl(Label);
    FreeControl(Picture);
    // The panel that parents the other three controls is freed last.
    FreeControl(Panel);
}

bool TNViewSharingItem::CreateComponents(plat::TForm* owner, plat::TWinControl* parent)
{
    return Guarded("[TNViewSharingItem::CreateComponents]", false, [&] {
        // Drops any set built by an earlier call before a new one is made.
        FreeComponents();
        // An id the data no longer holds gives an empty label, but the row is still built.
        const std::string name = NameOf(ObjectId, ObjectKind);

        auto* panel = new plat::TPanel(owner);
        panel->SetBevelInner(plat::TBevelCut::bvNone);
        panel->SetBevelOuter(plat::TBevelCut::bvNone);
        // Width 100 is only provisional; the final width is set once the button is placed.
        panel->SetBounds(100, 1, 100, 22);
        panel->SetColor(kRowColor);
        panel->SetCaption("");
        SetWhiteArial(panel->Font(), 8);
        panel->SetParent(parent);
        Panel = panel;

        auto* picture = new plat::TImage(owner);
        picture->SetTransparent(false);
        picture->SetAutoSize(false);
        picture->SetStretch(false);
        picture->SetBounds(3, 3, kPictureSide, kPictureSide);
        picture->SetParent(panel);
        Picture = picture;
        // The picture is drawn only when the table holds a graphic for it; otherwise it stays
        // blank.
        plat::TImage* contact = ImageTable.GetImage("imgKontakt");
        if (contact != nullptr && contact->Picture().Graphic() != nullptr)
            picture->Canvas().Draw(0, 0, *contact->Picture().Graphic());

        auto* label = new plat::TLabel(owner);
        label->SetAutoSize(true);
        label->SetTransparent(true);
        SetWhiteArial(label->Font(), 8);
        label->SetCaption(name);
        // The label starts at 3 + 16 + 5 = 24 pixels from the panel's left edge.
        label->SetLeft(picture->Left() + picture->Width() + 5);
        label->SetTop(4);
        label->SetParent(panel);
        Label = label;

        auto* remove = new plat::TSpeedButton(owner);
        remove->SetFlat(true);
        remove->SetShowHint(true);
        remove->SetHint("Odstranit");
        remove->SetCaption("x");
        SetWhiteArial(remove->Font(), 7);
        // The shared click handler finds the row through this tag.
        remove->SetTag(Position);
        remove->OnClick = &TNViewSharingItem::RemoveClick;
        // With a label 60 wide, the button sits at 24 + 60 + 3 = 87.
        remove->SetBounds(label->Left() + label->Width() + 3, 1, 19, 19);
        remove->SetParent(panel);
        RemoveButton = remove;

        // Continuing that example, the panel becomes 87 + 19 + 1 = 107 wide.
        panel->SetWidth(remove->Left() + remove->Width() + 1);
        return true;
    });
}

void TNViewSharingItem::RemoveClick(plat::TComponent* sender)
{
    Guarded("[TNViewSharingItem::RemoveClick]", [&] {
        // A null sender or a negative tag removes nothing.
        const int64_t position = sender != nullptr ? sender->Tag() : -1;
        if (position < 0)
            return;
        ViewMain::RemoveSharingItem(static_cast<int32_t>(position));
        // The dialog is laid out again after the row is removed.
        ViewDialog::FormResize();
    });
}
