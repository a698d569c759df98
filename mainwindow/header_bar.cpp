// The header bar: its components, their layout at every width and the user
// button's name lines and picture.

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/header_layout.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "online/global.h"
#include "online/window_state.h"
#include "platform/gui/canvas.h"
#include "platform/gui/edit.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <cstring>
#include <string>

namespace {

// Used as both the normal and the hover text colour of every header button made through priHeader,
// so the text colour does not change under the mouse.
constexpr plat::TColor kHeaderLook = 0x646464;
// Colour of the search edit's text while it shows its placeholder, set once when the edit is made.
constexpr plat::TColor kPlaceholderGrey = 0x808080;
// Every ResizeButton call in this file that passes a height uses this one, so all header buttons
// share one height.
constexpr int32_t kHeaderButtonHeight = 36;
// Width asked of the image table for the user's profile picture, matching the icon the picture is
// drawn into.
constexpr int32_t kHeaderPictureWidth = 32;

// Each button's controls once made: the overlay that takes the mouse.
plat::TLabel* Overlay(TNViewItem* item)
{
    // Null for a null item, so callers attach a handler only when both the button and its overlay
    // exist; a button that failed to be made ends up with no handler.
    return item != nullptr ? item->TitleLabel.Get() : nullptr;
}

// Sets the size and colour of the button's Label(2) and clears only the bold bit, keeping any
// other style bits; does nothing when that label is missing. The item itself must not be null, and
// every caller checks it.
void SetTextFont(TNViewItem* item, int32_t size, plat::TColor colour)
{
    if (plat::TLabel* text = item->Label(2)) {
        text->Font().SetSize(size);
        text->Font().SetColor(colour);
        text->Font().SetStyle(text->Font().Style() & ~plat::fsBold);
    }
}

// Gives 0 for a missing item or panel, so a missing button adds no width to the layout.
int32_t PanelWidth(TNViewItem* item)
{
    plat::TPanel* panel = item != nullptr ? item->Panel.Get() : nullptr;
    return panel != nullptr ? panel->Width() : 0;
}

// Lays a button out at its own width for the caption it has, keeping its
// place; then its width. Forced: a new caption alone does not count as a
// change of bounds.
int32_t MeasureButton(TNViewItem* item)
{
    // A missing item or panel measures 0 and is not laid out.
    if (item == nullptr || item->Panel.Get() == nullptr)
        return 0;
    // Keeps the panel's current Left and Top and passes -1 as the width, so only the size follows
    // the caption.
    View.ResizeButton(item, item->Panel.Get()->Left(), item->Panel.Get()->Top(), -1, kHeaderButtonHeight, true);
    return PanelWidth(item);
}

void PlaceButton(TNViewItem* item, int32_t left, int32_t headerHeight)
{
    plat::TPanel* panel = item != nullptr ? item->Panel.Get() : nullptr;
    if (panel == nullptr)
        return;
    // Centres the panel vertically in the header using integer halves; for example, a header 56
    // high and a panel 36 high give 28 - 18 = 10.
    const int32_t top = headerHeight / 2 - panel->Height() / 2;
    // Not forced here: MeasureButton has already laid the button out for its caption, so only its
    // place changes.
    View.ResizeButton(item, left, top, -1, kHeaderButtonHeight, false);
}

void SetButtonCaption(TNViewItem* item, const std::string& caption)
{
    if (item == nullptr)
        return;
    // The caption is also kept in ButtonTitle, which ResizeHeaderComponents compares against so it
    // sets a caption only when it differs.
    item->ButtonTitle = TNString(caption.c_str());
    View.SetButtonTitle(item, caption.c_str(), "", 0, 0, true, false);
}

// The name lines: the product's name over two lines when no pair of names
// is complete, else the typed pair while it waits for the service (or when
// it is all there is), else the account's own pair.
void HeaderNameLines(const TNAccount& account, bool changePending, TNString* line1, TNString* line2)
{
    // Worked case: with FirstName "A", an empty LastName and a new pair "B"/"C", the current pair
    // is incomplete and the new one complete; no change is pending, but a new part is present, so
    // the lines are "B" and "C".
    const bool currentComplete = !account.FirstName.IsEmpty() && !account.LastName.IsEmpty();
    const bool newComplete = !account.NewFirstName.IsEmpty() && !account.NewLastName.IsEmpty();
    const bool newPartPresent = !account.NewFirstName.IsEmpty() || !account.NewLastName.IsEmpty();
    if (!currentComplete && !newComplete) {
        // The name is split at its first blank: "X Y Z" gives "X" and "Y Z", and a name with no
        // blank stays on the first line while the second stays empty.
        const std::string name = App.ApplicationNameV2;
        const size_t blank = name.find(' ');
        *line1 = TNString(name.substr(0, blank).c_str());
        *line2 = TNString(blank == std::string::npos ? "" : name.substr(blank + 1).c_str());
    } else if (changePending || (!currentComplete && newPartPresent)) {
        *line1 = account.NewFirstName;
        *line2 = account.NewLastName;
    } else {
        *line1 = account.FirstName;
        *line2 = account.LastName;
    }
}

} // namespace

// Builds a fresh template for one header button on each call: the same text colour for normal and
// hover, the header panel's colour (or the form's colour when there is no header yet), auto width
// and a 4-pixel text inset.
TNViewItem* TfrmMainDLMR1::priHeader()
{
    auto* item = new TNViewItem();
    item->Init();
    item->NormalText = kHeaderLook;
    item->HoverText = kHeaderLook;
    item->PanelColor = pHeader != nullptr ? pHeader->Color() : View.FormColor;
    item->AutoWidth = 1;
    item->TextInsetX = 4;
    item->IconPosition = 3;
    item->TextHAlign = 0;
    return item;
}

void TfrmMainDLMR1::CreateHeaderComponents()
{
    // Does nothing without the header panel. The buttons are made in a fixed order, and the layout
    // runs only once all of them exist.
    Guarded("[TfrmMainDLMR1::CreateHeaderComponents]", [&] {
        if (pHeader == nullptr)
            return;
        LogText("[CreateHeaderComponents][BEGIN]");
        // Makes a button from the header template and gives it flat colours matching the header.
        // The icon and the caption are optional (nullptr skips each), and a failed create returns
        // null.
        auto makeButton = [&](const char* name, const char* icon, const char* caption) {
            LogWrite("[CreateHeaderComponents][", (std::string(name) + "]").c_str(), false);
            TNViewItem* button =
                View.CreateComponent(cmpButton, name, this, pHeader, 0, "", 1, -1, priHeader(), nullptr, 3);
            if (button == nullptr)
                return button;
            button->SetFlatButtonColors(pHeader->Color());
            if (icon != nullptr)
                button->SetIcon(icon, true);
            if (caption != nullptr)
                SetButtonCaption(button, caption);
            return button;
        };
        // Adapts a member handler that takes sender, button, x and y to the overlay's mouse-down
        // event, dropping the shift state.
        auto onMouseDown = [this](TNViewItem* button, void (TfrmMainDLMR1::*handler)(
                                                          plat::TComponent*, plat::TMouseButton, int32_t, int32_t)) {
            if (plat::TLabel* overlay = Overlay(button))
                overlay->OnMouseDown = [this, handler](plat::TComponent* sender, plat::TMouseButton mouse,
                                                       plat::TShiftState, int x,
                                                       int y) { (this->*handler)(sender, mouse, x, y); };
        };
        // The handler is moved into the overlay; with no overlay it is dropped.
        auto onClick = [](TNViewItem* button, std::function<void(plat::TComponent*)> handler) {
            if (plat::TLabel* overlay = Overlay(button))
                overlay->OnClick = std::move(handler);
        };

        onMouseDown(makeButton("btnHeaderMenu", "imgHamburgerMenu24", nullptr), &TfrmMainDLMR1::btnHeaderMenuMouseDown);

        // The caption here is only a starting value: ResizeHeaderComponents replaces it with
        // HeaderLogoCaption for the header's width.
        TNViewItem* logo = makeButton("btnHeaderLogo", "imgDalmora32", "Dalmora");
        if (logo != nullptr) {
            SetTextFont(logo, 20, 0);
            // The logo's second label gets a smaller size and loses bold, but keeps its colour.
            if (plat::TLabel* second = logo->Label(3)) {
                second->Font().SetSize(7);
                second->Font().SetStyle(second->Font().Style() & ~plat::fsBold);
            }
        }
        // Safe to call when logo is null, because Overlay then returns null and no handler is
        // attached.
        onClick(logo, [this](plat::TComponent*) { btnHeaderLogoClick(); });

        onClick(makeButton("btnHeaderSearch", "imgSearch24", nullptr),
                [this](plat::TComponent*) { btnHeaderSearchClick(); });

        LogText("[CreateHeaderComponents][editHeaderSearch]");
        TNViewItem* edit =
            View.CreateComponent(cmpEdit, "editHeaderSearch", this, pHeader, 0, "", 1, -1, nullptr, nullptr, 3);
        if (edit != nullptr) {
            // The edit starts out showing its placeholder text in grey, with Tag 0.
            if (plat::TFlatEdit* control = edit->Edits[0].Get()) {
                control->Font().SetSize(11);
                control->Font().SetColor(kPlaceholderGrey);
                control->SetText("Hledat...");
                control->SetTag(0);
            }
            BindSearchEdit(edit);
        }

        TNViewItem* find = makeButton("btnHeaderFind", nullptr, "Najít");
        if (find != nullptr)
            SetTextFont(find, 9, 0);
        onClick(find, [this](plat::TComponent* sender) { mnuFindClick(sender); });

        onMouseDown(makeButton("btnHeaderBell", "imgBell24", nullptr), &TfrmMainDLMR1::btnHeaderBellMouseDown);

        // Made with no icon and no caption. UpdateHeaderUser, called right after, supplies both
        // and already lays the bar out once before the final layout at the end of this method.
        TNViewItem* user = makeButton("btnHeaderUser", nullptr, nullptr);
        if (user != nullptr)
            SetTextFont(user, 10, 0);
        onMouseDown(user, &TfrmMainDLMR1::btnHeaderUserMouseDown);
        UpdateHeaderUser();

        onMouseDown(makeButton("btnHeaderAdd", "imgAdd24", nullptr), &TfrmMainDLMR1::btnHeaderAddMouseDown);

        // The chats button has its place in the layout but is not made.
        LogText("[CreateHeaderComponents][btnHeaderChats]");
        // The chats entry is only logged here; ResizeHeaderComponents looks it up and gets null.
        LogText("[CreateHeaderComponents][ResizeHeaderComponents]");
        ResizeHeaderComponents();
        LogText("[CreateHeaderComponents][END]");
    });
}

void TfrmMainDLMR1::ResizeHeaderComponents()
{
    // Lays the bar out in three steps: captions, then the widths they produce, then positions from
    // PlaceHeaderComponents. Does nothing without the header panel.
    Guarded("[TfrmMainDLMR1::ResizeHeaderComponents]", [&] {
        if (pHeader == nullptr)
            return;
        const int32_t W = pHeader->Width();
        const int32_t H = pHeader->Height();
        TNViewItem* menu = View.GetComponent("btnHeaderMenu");
        TNViewItem* logo = View.GetComponent("btnHeaderLogo");
        TNViewItem* search = View.GetComponent("btnHeaderSearch");
        TNViewItem* edit = View.GetComponent("editHeaderSearch");
        TNViewItem* find = View.GetComponent("btnHeaderFind");
        TNViewItem* bell = View.GetComponent("btnHeaderBell");
        TNViewItem* user = View.GetComponent("btnHeaderUser");
        TNViewItem* add = View.GetComponent("btnHeaderAdd");
        // The chats button is never made in CreateHeaderComponents, so this is null; its width is
        // then passed as -1, and PlaceButton ignores it.
        TNViewItem* chats = View.GetComponent("btnHeaderChats");

        // Captions first: they decide the widths the placement works with.
        const char* logoCaption = HeaderLogoCaption(W);
        // A null title counts as empty. The caption is set only when it differs, which avoids a
        // redundant caption update on each resize.
        if (logo != nullptr &&
            std::strcmp(logo->ButtonTitle.Text != nullptr ? logo->ButtonTitle.Text : "", logoCaption) != 0)
            SetButtonCaption(logo, logoCaption);
        if (user != nullptr) {
            // The user text comes from the state UpdateHeaderUser stored, so a resize needs no
            // account access; it is cleared when HeaderShowsUserCaption(W) says the width is too
            // small.
            const TNString text = ::WindowState.HeaderUser().Text;
            const std::string caption = HeaderShowsUserCaption(W) && text.Text != nullptr ? text.Text : "";
            if (caption != (user->ButtonTitle.Text != nullptr ? user->ButtonTitle.Text : ""))
                SetButtonCaption(user, caption);
        }

        // Each button is measured after its caption is set, since the caption decides its width.
        TNHeaderWidths widths;
        widths.menu = MeasureButton(menu);
        widths.logo = MeasureButton(logo);
        widths.search = MeasureButton(search);
        widths.find = MeasureButton(find);
        widths.bell = MeasureButton(bell);
        widths.user = MeasureButton(user);
        widths.add = MeasureButton(add);
        // -1 marks the chats button as absent, while 0 means a present button with zero width.
        widths.chats = chats != nullptr ? MeasureButton(chats) : -1;
        const TNHeaderPlacement place = PlaceHeaderComponents(W, widths);

        PlaceButton(menu, place.menuLeft, H);
        PlaceButton(logo, place.logoLeft, H);
        PlaceButton(add, place.addLeft, H);
        PlaceButton(user, place.userLeft, H);
        PlaceButton(chats, place.chatsLeft, H);
        PlaceButton(bell, place.bellLeft, H);
        // The find button is shown or hidden by the placement before it is moved.
        if (find != nullptr) {
            View.ShowOrHideShowComponent(find, place.findShown);
            PlaceButton(find, place.findLeft, H);
        }
        // The edit is centred vertically on its inner control's height, takes the width the
        // placement gave it, and is hidden when that width is 0 or less.
        if (edit != nullptr && edit->Panel.Get() != nullptr) {
            plat::TFlatEdit* control = edit->Edits[0].Get();
            const int32_t editHeight = control != nullptr ? control->Height() : 0;
            TNView::ResizeEdit(View, edit, place.editLeft, H / 2 - editHeight / 2, place.editWidth, -1);
            edit->Panel.Get()->SetVisible(place.editWidth > 0);
        }
        PlaceButton(search, place.searchLeft, H);
    });
}

void TfrmMainDLMR1::UpdateHeaderUser()
{
    // Builds the user's two name lines, shows them as a caption only when the header is wide
    // enough, sets the picture, stores the result in WindowState and lays the bar out again.
    Guarded("[TfrmMainDLMR1::UpdateHeaderUser]", [&] {
        LogText("[TfrmMainDLMR1::UpdateHeaderUser][BEGIN]");
        // 1. The two lines and their caption.
        const TNAccount account = g.Account();
        // When either profile flag is nonzero, the typed names are shown instead of the account's
        // own.
        const bool changePending = g.pleaseSaveBasicProfileSettings != 0 || g.basicProfileSettingsChanged != 0;
        TNHeaderUser shown;
        shown.FirstName = account.FirstName;
        shown.LastName = account.LastName;
        HeaderNameLines(account, changePending, &shown.Line1, &shown.Line2);
        // The two lines are joined by a newline, for example "A" and "B" give "A\nB", so the
        // button shows them on two lines.
        const std::string text = std::string(shown.Line1.View()) + "\n" + std::string(shown.Line2.View());
        shown.Text = TNString(text.c_str());

        // 2. and 3. The caption by width, the picture.
        TNViewItem* user = View.GetComponent("btnHeaderUser");
        if (user != nullptr) {
            // False without a header panel, so the caption is then empty.
            const bool wide = pHeader != nullptr && HeaderShowsUserCaption(pHeader->Width());
            SetButtonCaption(user, wide ? text : "");
            plat::TImage* picture = ImageTable.getUserProfilePictureByWidth(kHeaderPictureWidth);
            // With no picture, or a picture without a graphic, the blank-photo icon is used.
            if (picture == nullptr || picture->Picture().Graphic() == nullptr) {
                user->SetIcon("imgUserPhotoBlankHeader32", true);
            } else {
                // A 32-pixel icon is loaded first to give Images[1] a bitmap of that size; the
                // profile picture is then stretch-drawn over the whole of it.
                user->SetIcon("imgDalmora32", true);
                if (plat::TImage* icon = user->Images[1].Get()) {
                    const plat::TRect all{0, 0, icon->Picture().Width(), icon->Picture().Height()};
                    icon->Canvas().StretchDraw(all, *picture->Picture().Graphic());
                }
                // ProfilePicture is recorded in the stored state only when a picture was drawn.
                shown.ProfilePicture = account.ProfilePicture;
            }
        }
        ::WindowState.SetHeaderUser(shown);

        // 4. The button and the bar laid out again.
        if (user != nullptr)
            View.ResizeButton(user, -1, -1, -1, kHeaderButtonHeight, true);
        // The caption and icon may have changed width, so every button's position is recomputed.
        ResizeHeaderComponents();
        LogText("[TfrmMainDLMR1::UpdateHeaderUser][END]");
    });
}

void TfrmMainDLMR1::btnHeaderLogoClick()
{
    // Hides the sideboard, switches the desk to the home page and then runs the control-button
    // click with no sender.
    Guarded("[TfrmMainDLMR1::btnHeaderLogoClick]", [&] {
        pages_->HideSideboard();
        gDesk->SetActivePage("Homepage");
        ControlButtonClick(nullptr);
    });
}

void TfrmMainDLMR1::btnHeaderChatsMouseDown()
{
    // Only logs the click; the chats button is not made in CreateHeaderComponents.
    LogText("[btnHeaderChatsMouseDown]");
}
