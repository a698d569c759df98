/*
 * Shows a borderless pop-up grid for picking the hour or minute of a date setter, and writes the
 * pick back into that setter's view item. Open stores the target component id, the anchor form,
 * the button to refocus and the current value, then calls Show. Show runs FormShow, which builds
 * the grid, sizes the window to it, draws the border and places the window by the setter. A grid
 * click finds the item again by id, sets the hour or minute, refreshes the setter and closes the
 * picker; Esc, a lasting loss of activation or the anchor closing also close it. FormClose frees
 * the grid and resets the per-pick state, so the one instance in frmSelector can be opened again.
 */
#include "dialog/selectorfrm.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "platform/gui/button.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/shape.h"
#include "view/view.h"
#include "view/view_item.h"

#include <algorithm>
#include <cstdio>

// Set by the constructor, and reset to null only by the destructor of the instance it points to.
TfrmSelector* frmSelector = nullptr;

namespace {

constexpr plat::TColor kFormColor = 14215660;
constexpr plat::TColor kBorderColor = 0xA9A9A9;
constexpr plat::TColor kWhite = 0xFFFFFF;
constexpr plat::TColor kBlack = 0x000000;
constexpr int32_t kEdge = 7;
// The column and row steps leave a 4-pixel gap between buttons: 36 = 32 + 4 across and 32 = 28 + 4
// down.
constexpr int32_t kColumnStep = 36;
constexpr int32_t kRowStep = 32;
constexpr int32_t kButtonWidth = 32;
constexpr int32_t kButtonHeight = 28;
constexpr int32_t kFontSize = 9;

} // namespace

TfrmSelector::TfrmSelector() : plat::TForm(nullptr)
{
    SetName("frmSelector");
    SetBorderStyle(plat::TFormBorderStyle::bsNone);
    SetSkipTaskbar(true);
    SetColor(kFormColor);
    Font().SetName("MS Sans Serif");
    SetBounds(0, 0, 426, 390);
    shapeBorder = new plat::TShape(this);
    shapeBorder->SetName("shapeBorder");
    shapeBorder->SetParent(this);
    shapeBorder->SetVisible(false);
    // btnESC stays hidden until FormShow makes it visible outside the client area; as the cancel
    // button, it turns Esc into btnESCClick.
    btnESC = new plat::TButton(this);
    btnESC->SetName("btnESC");
    btnESC->SetParent(this);
    btnESC->SetCancel(true);
    btnESC->SetVisible(false);
    btnESC->OnClick = [this](plat::TComponent*) { btnESCClick(); };
    OnShow = [this](plat::TComponent*) { FormShow(); };
    OnDeactivate = [this](plat::TComponent*) { FormDeactivate(); };
    OnCloseQuery = [this](plat::TComponent*, bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](plat::TComponent*, plat::TCloseAction&) { FormClose(); };
    frmSelector = this;
}

TfrmSelector::~TfrmSelector()
{
    // Only the registered instance clears the global, so destroying any other instance leaves the
    // pointer unchanged.
    if (frmSelector == this)
        frmSelector = nullptr;
}

void TfrmSelector::Open(int32_t type, plat::TForm* anchor, uint32_t componentId, plat::TComponent* button,
                        int32_t value)
{
    Guarded("[TfrmSelector::Open]", [&] {
        // Closing runs FormClose, which resets Type, the value, the target and the grid, so the
        // new values must be assigned after it or they would be wiped.
        if (Visible())
            Close();
        Type = type;
        anchor_ = anchor;
        targetId_ = componentId;
        // This is null when the clicked component is not a windowed control; PlaceAtSetter then
        // leaves the position as it is, and FormClose has no button to refocus.
        returnFocus_ = dynamic_cast<plat::TWinControl*>(button);
        currentValue = value;
        // Above the dialog that holds the setter, and clickable while it is modal.
        SetPopupParent(anchor);
        Show();
    });
}

void TfrmSelector::AnchorClosing(const plat::TForm* form)
{
    // The comparison goes through the weak reference, so a null form never matches and an anchor
    // already gone matches nothing.
    if (Visible() && form != nullptr && anchor_.Get() == form)
        Close();
}

void TfrmSelector::FormShow()
{
    Guarded("[TfrmSelector::FormShow]", [&] {
        if (Type == 1) {
            CreateHoursSelectorComponents();
        } else if (Type == 2) {
            CreateMinutesSelectorComponents();
        } else {
            // Reached for any type other than 1 or 2. While the error box is up, messageBoxUp
            // makes FormCloseQuery refuse to close; it is cleared before Close so that this Close
            // goes through.
            messageBoxUp = 1;
            plat::MessageBox("Hodnota 'frmSelector->Type' není definována!", "Chyba", plat::MB_ICONERROR);
            messageBoxUp = 0;
            Close();
            return;
        }
        SetClientWidth(clientWidth);
        SetClientHeight(clientHeight);
        // Kept visible but outside the client area, so it is never drawn yet still serves as the
        // cancel button.
        btnESC->SetBounds(-256, -256, btnESC->Width(), btnESC->Height());
        btnESC->SetVisible(true);
        shapeBorder->SetPen(plat::TPen{kBorderColor});
        shapeBorder->SetBrush(plat::TBrush{kWhite});
        shapeBorder->SetBounds(0, 0, clientWidth, clientHeight);
        // Sits behind the buttons as a white, bordered fill over the whole client area.
        shapeBorder->SendToBack();
        shapeBorder->SetVisible(true);
        // Placement needs the final Width and Height, so it runs after the client size is set.
        PlaceAtSetter();
    });
}

// Under the setter, from the clicked button's left edge, inside the work
// area; above the setter where there is no room below, so that the picker
// never covers the box that opened it (a second click there would pick the
// cell under the pointer). The window manager owns the frame, so no frame
// arithmetic.
void TfrmSelector::PlaceAtSetter()
{
    TNViewItem* item = View.GetComponentById(targetId_);
    plat::TWinControl* button = returnFocus_.Get();
    const plat::TPanel* panel = item != nullptr ? item->Panel.Get() : nullptr;
    // Without the button or the setter's panel there is nothing to place against, and the window
    // stays where it was.
    if (button == nullptr || panel == nullptr)
        return;
    const plat::TRect area = plat::Screen::WorkArea();
    int32_t left = button->ClientToScreen(plat::TPoint{0, 0}).x;
    int32_t top = panel->ClientToScreen(plat::TPoint{0, panel->Height()}).y;
    // This is the top the picker needs so that it ends just above the panel.
    const int32_t above = panel->ClientToScreen(plat::TPoint{0, 0}).y - Height();
    // The picker goes above only when placing it below would overflow the work area and the space
    // above fits it; otherwise it stays below and the clamp pulls it up.
    if (top + Height() > area.Bottom && above >= area.Top)
        top = above;
    // The max keeps the upper bound no lower than the lower one, so a picker wider than the work
    // area gets left = area.Left.
    left = std::clamp(left, area.Left, std::max(area.Left, area.Right - Width()));
    top = std::clamp(top, area.Top, std::max(area.Top, area.Bottom - Height()));
    SetBounds(left, top, Width(), Height());
}

void TfrmSelector::CreateHoursSelectorComponents()
{
    // 6 rows by 4 columns give the values 0 to 23.
    Guarded("[TfrmSelector::CreateHoursSelectorComponents]", [&] { CreateGrid(6, 4, &TfrmSelector::HourButtonClick); });
}

void TfrmSelector::CreateMinutesSelectorComponents()
{
    // 12 rows by 5 columns give the values 0 to 59, so both grids fit within kMaxButtons.
    Guarded("[TfrmSelector::CreateMinutesSelectorComponents]",
            [&] { CreateGrid(12, 5, &TfrmSelector::MinuteButtonClick); });
}

void TfrmSelector::CreateGrid(int32_t rows, int32_t columns, void (TfrmSelector::*click)(plat::TComponent*))
{
    // Falls back to a fixed font name when the main window does not exist.
    const std::string fontName = frmMainDLMR1 != nullptr ? frmMainDLMR1->DisplayFontName : "Roboto Condensed";
    clientWidth = 0;
    clientHeight = 0;
    plat::TFlatButton* current = nullptr;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Values run row by row: in the minute grid, row 2, column 3 gives 2 * 5 + 3 = 13.
            const int32_t value = r * columns + c;
            auto* button = new plat::TFlatButton(this);
            button->SetParent(this);
            button->SetTabStop(true);
            button->Font().SetName(fontName);
            button->Font().SetSize(kFontSize);
            button->Font().SetColor(kBlack);
            char caption[16];
            std::snprintf(caption, sizeof caption, "%02d", value);
            button->SetCaption(caption);
            // The tag carries the value that Choose writes into the setter.
            button->SetTag(value);
            // The minute grid's last button (r=11, c=4) sits at 151, 359, which with its size and
            // the edge gives a client of 190 by 394; the hour grid gives 154 by 202.
            button->SetBounds(kEdge + kColumnStep * c, kEdge + kRowStep * r, kButtonWidth, kButtonHeight);
            button->SetColorHighLight(kWhite);
            button->SetColorShadow(kWhite);
            // Only the button matching the value passed to Open is highlighted; a value of -1
            // matches none.
            button->SetColor(value == currentValue ? kCurrentColor : kWhite);
            button->OnClick = [this, click](plat::TComponent* sender) { (this->*click)(sender); };
            // Buttons are stored by value, so FormClose can free each one by walking the array.
            buttons[value] = button;
            if (value == currentValue)
                current = button;
            clientWidth = std::max(clientWidth, button->Left() + button->Width() + kEdge);
            clientHeight = std::max(clientHeight, button->Top() + button->Height() + kEdge);
        }
    }
    // Keyboard picking starts at the current value; when no value matches, no button gets focus.
    if (current != nullptr)
        current->SetFocus();
}

void TfrmSelector::HourButtonClick(plat::TComponent* sender)
{
    Choose(sender, true);
}

void TfrmSelector::MinuteButtonClick(plat::TComponent* sender)
{
    Choose(sender, false);
}

// The setter is found again by its id: its dialog may have closed, and its
// component gone with it, since the picker opened.
void TfrmSelector::Choose(plat::TComponent* sender, bool hour)
{
    Guarded(hour ? "[TfrmSelector::HourButtonClick]" : "[TfrmSelector::MinuteButtonClick]", [&] {
        TNViewItem* item = View.GetComponentById(targetId_);
        // When the setter is gone or there is no sender, nothing is written, but the picker still
        // closes.
        if (item != nullptr && sender != nullptr) {
            const auto value = static_cast<uint16_t>(sender->Tag());
            if (hour)
                item->DateValue.Hodina = value;
            else
                item->DateValue.Minuta = value;
            item->DateValue.GetTimestamp();
            TNView::UpdateDateTimeSetter(View, item);
        }
        Close();
    });
}

void TfrmSelector::btnESCClick()
{
    Close();
}

// Windows the program shows by itself (the reminder toast, an alert falling
// due) take the activation and give it back within the same event: only a
// loss that lasts, a click on another window, closes the picker.
void TfrmSelector::FormDeactivate()
{
    // Deactivations while its own error box is up, or after the picker has closed, are ignored.
    if (messageBoxUp != 0 || !Visible())
        return;
    // A weak reference, so the queued check does nothing if the picker has been destroyed by the
    // time it runs.
    plat::TWeakRef<TfrmSelector> self(this);
    plat::RunOnMainThread([self] {
        TfrmSelector* picker = self.Get();
        // Each condition is tested again when the queued call runs, so an activation that came
        // back in the meantime keeps the picker open.
        if (picker != nullptr && picker->messageBoxUp == 0 && picker->Visible() && !picker->Active())
            picker->Close();
    });
}

void TfrmSelector::FormCloseQuery(bool& canClose)
{
    canClose = messageBoxUp == 0;
}

void TfrmSelector::FormClose()
{
    // Resets the per-pick fields, so the next Open starts from the same values a new instance has.
    Type = 0;
    currentValue = -1;
    messageBoxUp = 0;
    anchor_ = nullptr;
    targetId_ = 0;
    btnESC->SetVisible(false);
    shapeBorder->SetVisible(false);
    // Each button is freed and its slot nulled, so the next FormShow builds its grid with no
    // leftovers.
    for (int32_t i = kMaxButtons - 1; i >= 0; --i) {
        if (buttons[i] != nullptr)
            buttons[i]->Free();
        buttons[i] = nullptr;
    }
    clientWidth = 0;
    clientHeight = 0;
    // Focus goes back to the opening button only if it still exists and can take focus; the
    // reference is dropped after this attempt.
    Guarded("TfrmSelector::FormClose[ReturnFocusTo_FlatButton]", [&] {
        if (plat::TWinControl* button = returnFocus_.Get(); button != nullptr && button->CanFocus())
            button->SetFocus();
    });
    returnFocus_ = nullptr;
}
