/*
 * Holds one drawn component's state: the controls it is made of, kept through weak references; its
 * malloc'd arrays of children, inners, sharing rows and per-day values; and its colour sets for
 * buttons, check boxes and record cards. VisitControls walks the control fields in one fixed
 * order, so giving them an owner, freeing them (Destroy), forgetting them (DropControls) and
 * listing them (ForEachAssignedControl) all reach the same fields. The destructor runs Destroy,
 * which frees the controls and day arrays, then FreeOwnedLists, which frees the child, inner and
 * sharing lists. Init frees the arrays and lists before it resets the data to its defaults. The
 * resize helpers keep each count field in step with its array and zero or create the new entries;
 * most methods run inside Guarded with a named fallback result.
 */
#include "view/view_item.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "platform/gui/check_box.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/date_picker.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/form.h"
#include "platform/gui/gradient.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/list_box.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "platform/gui/shape.h"
#include "platform/gui/timer.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/sharing_item.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

// Frees the control a field refers to, if it is still alive, and clears the
// field.
template <class T> void FreeControl(plat::TWeakRef<T>& field)
{
    // Get gives the control only while it is alive. The field is cleared either way, so a second
    // call frees nothing.
    if (T* control = field.Get())
        control->Free();
    field = plat::TWeakRef<T>();
}

// Grows or shrinks a malloc'd array; new entries are zero. False (array
// untouched) when memory runs out.
template <class T> bool Reallocate(T*& array, int32_t oldCount, int32_t newCount)
{
    // realloc keeps the first entries. On failure the old block stays valid and `array` keeps
    // pointing to it.
    void* grown = std::realloc(array, sizeof(T) * static_cast<size_t>(newCount));
    if (grown == nullptr)
        return false;
    array = static_cast<T*>(grown);
    // Example: growing from 2 to 5 zeroes entries 2, 3 and 4. Shrinking zeroes nothing.
    for (int32_t i = oldCount; i < newCount; ++i)
        array[i] = T{};
    return true;
}

// Uses std::free to match the realloc growth, then nulls the pointer, so a freed array reads as
// empty and a second free is a no-op.
template <class T> void FreeArray(T*& array)
{
    std::free(array);
    array = nullptr;
}

// One colour set of a record card; GetRecordColors picks it by combination number.
struct RecordColorRow {
    plat::TColor panel;
    plat::TColor frame;
    plat::TColor accent;
    plat::TColor text;
    // Frame and accent take the panel colour as shifted.
    bool framedByPanel;
};

// The row used for every combination outside 2 to 15.
constexpr RecordColorRow kDefaultRecordColors = {plat::RGB(210, 215, 237), plat::RGB(210, 215, 237),
                                                 plat::RGB(103, 131, 194), plat::RGB(67, 111, 182), false};

// Rows 2 to 15.
constexpr RecordColorRow kRecordColors[] = {
    {plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(0, 0, 0), false},
    {plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(0, 0, 0), false},
    {plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(200, 0, 0), false},
    {plat::RGB(255, 235, 225), 0, 0, plat::RGB(200, 0, 0), true},
    {plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(255, 255, 255), plat::RGB(0, 0, 0), false},
    {plat::RGB(252, 246, 204), plat::RGB(252, 246, 204), plat::RGB(243, 217, 21), plat::RGB(102, 90, 0), false},
    {plat::RGB(224, 242, 220), plat::RGB(224, 242, 220), plat::RGB(112, 194, 95), plat::RGB(97, 144, 88), false},
    {plat::RGB(204, 228, 242), plat::RGB(204, 228, 242), plat::RGB(21, 130, 194), plat::RGB(0, 96, 153), false},
    {plat::RGB(251, 222, 218), plat::RGB(251, 228, 218), plat::RGB(236, 103, 86), plat::RGB(145, 42, 29), false},
    {plat::RGB(255, 238, 219), plat::RGB(255, 238, 219), plat::RGB(254, 178, 91), plat::RGB(153, 81, 0), false},
    {plat::RGB(213, 248, 241), plat::RGB(213, 248, 241), plat::RGB(32, 197, 154), plat::RGB(83, 171, 149), false},
    {plat::RGB(186, 219, 224), plat::RGB(186, 219, 224), plat::RGB(42, 170, 183), plat::RGB(88, 156, 167), false},
    {plat::RGB(248, 204, 204), plat::RGB(248, 204, 204), plat::RGB(200, 0, 0), plat::RGB(101, 0, 11), false},
    {plat::RGB(216, 216, 216), plat::RGB(216, 216, 216), plat::RGB(130, 130, 130), plat::RGB(106, 106, 106), false},
};

// Adds delta and clamps into 0..255: 250 + 5 gives 255, and 10 − 15 gives 0.
unsigned ShiftChannel(unsigned channel, int delta)
{
    return static_cast<unsigned>(std::clamp(static_cast<int>(channel) + delta, 0, 255));
}

// Shifts red, green and blue by the same delta, each clamped on its own.
plat::TColor ShiftColor(plat::TColor color, int delta)
{
    return plat::RGB(ShiftChannel(plat::GetRValue(color), delta), ShiftChannel(plat::GetGValue(color), delta),
                     ShiftChannel(plat::GetBValue(color), delta));
}

// Day box modes are grouped by tens: group g covers modes g*10 to g*10+8, so the highest valid
// mode is 78.
constexpr int kLastDayboxGroup = 7;

// Walks every control field in the order they are freed: hint label,
// timer, title label, the eight buttons, then the rest in reverse order of
// their declaration.
template <class Visit> void VisitControls(TNViewItemData& item, Visit visit)
{
    visit(item.HintLabel);
    visit(item.RepaintTimer);
    visit(item.TitleLabel);
    for (auto& button : item.Buttons)
        visit(button);
    for (int i = 3; i >= 0; --i)
        visit(item.Shapes[i]);
    visit(item.Gradient);
    visit(item.FurtherSlot);
    visit(item.DatePicker);
    visit(item.CheckBox);
    for (int i = 4; i >= 0; --i)
        visit(item.DateButtons[i]);
    visit(item.SpeedButton);
    for (int i = 2; i >= 0; --i)
        visit(item.AlertCombos[i]);
    for (int i = 2; i >= 0; --i)
        visit(item.Combos[i]);
    for (int i = 3; i >= 0; --i)
        visit(item.Images[i]);
    visit(item.ListBox);
    for (int i = 2; i >= 0; --i)
        visit(item.Edits[i]);
    visit(item.Memo);
    for (int i = 4; i >= 0; --i)
        visit(item.FurtherSlots[i]);
    for (int i = 7; i >= 0; --i)
        visit(item.Labels[i]);
    visit(item.CaptionLabel);
    visit(item.Thumb);
    visit(item.TrackPanel);
    visit(item.Scrollbox);
    visit(item.ThirdBarPanel);
    visit(item.SecondBarPanel);
    visit(item.TopBarPanel);
    visit(item.LeftColumnPanel);
    visit(item.FramePanel2);
    visit(item.FramePanel1);
    // The item's own panel is visited last, so Destroy frees it after every other control field.
    visit(item.Panel);
}

} // namespace

// Frees the rows first, then the content panel if it is still alive.
TNViewInner::~TNViewInner()
{
    FreeRows();
    FreeControl(ContentPanel);
}

// Returns the inner to holding no rows: the record list, owned records, top and height arrays and
// card keys are all released, and LastTagID goes back to -9999.
void TNViewInner::FreeRows()
{
    delete Records;
    Records = nullptr;
    OwnedRecords.reset();
    FreeArray(Tops);
    FreeArray(Heights);
    CardKeys.clear();
    LastTagID = -9999;
}

// Like FreeRows, but leaves a fresh empty record list for pim in Records instead of none, and
// zeroes ListItemsCount.
void TNViewInner::EmptyRecords(TNPIM* pim)
{
    FreeRows();
    Records = new TNPIMRecords(pim, true);
    ListItemsCount = 0;
}

TNViewRegistryHooks ViewRegistryHooks;

TNViewItemData::TNViewItemData()
{
    // The name and every control field visited learn the item that owns them.
    Name.SetOwner(this);
    VisitControls(*this, [this](auto& field) { field.SetOwner(this); });
    // 1.1.1980 12:00, worked out once.
    static const TNTime kDefaultTime = [] {
        TNTime time;
        time.SetDateTime(1, 1, 0, 0, 12, 1980);
        return time;
    }();
    // Every entry of Times starts at that default.
    for (TNTime& time : Times)
        time = kDefaultTime;
}

TNViewItemData::~TNViewItemData() = default;
// Defaulted; Init uses it to overwrite an item's data with a fresh TNViewItemData.
TNViewItemData& TNViewItemData::operator=(TNViewItemData&&) noexcept = default;

TNViewItem::~TNViewItem()
{
    // Controls and day arrays go first, then the child, inner and sharing lists. The child items
    // themselves are not deleted here.
    Destroy();
    FreeOwnedLists();
}

void TNViewItem::Init()
{
    // The malloc'd day arrays and owned lists are freed before the assignment below puts fresh
    // defaults over the data.
    FreeDayArrays();
    FreeOwnedLists();
    static_cast<TNViewItemData&>(*this) = TNViewItemData();
}

void TNViewItem::FreeOwnedLists()
{
    // Only the array of child pointers is freed; the children themselves stay alive.
    FreeArray(Children);
    ChildrenCount = 0;
    // Each inner is deleted, which frees its rows and content panel.
    for (int32_t i = 0; i < InnersCount; ++i)
        delete Inners[i];
    FreeArray(Inners);
    InnersCount = 0;
    // Deletes every sharing row along with the array.
    ResizeSharingItems(0);
    ColumnRecords.clear();
}

void TNViewItem::Destroy()
{
    Guarded("[TNViewItem::Destroy]", [&] {
        // Only the item named btn3AddTag is traced into the log, at the beginning and at the end.
        const bool traced = Name.Equals("btn3AddTag", true, false);
        if (traced) {
            LogText("[TNViewItem::Destroy] ITEM DESTRUCTION BEGIN");
            LogWrite("[TNViewItem::Destroy] Name: ", Name.Text, false);
        }
        // The panel leaves its parent before any control is freed.
        if (plat::TPanel* panel = Panel.Get(); panel != nullptr && panel->Parent() != nullptr)
            panel->SetParent(nullptr);

        // Frees every control field in VisitControls order and clears each one.
        VisitControls(*this, [](auto& field) { FreeControl(field); });
        FreeDayArrays();
        if (traced)
            LogText("[TNViewItem::Destroy] ITEM DESTRUCTION END");
    });
}

// Forgets every control reference without freeing any, including the inners' content panels and
// the desk window. A later Destroy then finds none of them to free.
void TNViewItem::DropControls()
{
    VisitControls(*this, [](auto& field) { field = std::remove_reference_t<decltype(field)>(); });
    for (int32_t i = 0; i < InnersCount; ++i) {
        if (Inners[i] != nullptr)
            Inners[i]->ContentPanel = plat::TWeakRef<plat::TJvPanel>();
    }
    DeskWindow = plat::TWeakRef<plat::TWinControl>();
}

// Frees all eight per-day arrays. shownDaysCount drops to 0 with them, because ResizeAllDays sizes
// DayValues1 and DayValues2 by it.
void TNViewItem::FreeDayArrays()
{
    FreeArray(MinuteTops);
    FreeArray(MonthDayTable);
    FreeArray(MonthColumnWidths);
    FreeArray(MonthRowHeights);
    FreeArray(SpareArray1);
    FreeArray(SpareArray2);
    FreeArray(DayValues1);
    FreeArray(DayValues2);
    shownDaysCount = 0;
}

bool TNViewItem::ResizeChildren(int32_t n)
{
    return Guarded("[TNViewItem::ResizeChildren]", false, [&] {
        // A count of 0 or less frees the array. Otherwise the first min(old, n) entries are kept.
        // For example, 3 to 5 sets entries 3 and 4 to nullptr, and 5 to 3 drops the last two
        // pointers without deleting their items. On failure the count and the array stay as they
        // were.
        if (n <= 0) {
            FreeArray(Children);
            ChildrenCount = 0;
            return true;
        }
        if (!Reallocate(Children, std::min(ChildrenCount, n), n)) {
            LogText("[TNViewItem::Resize][ERROR]");
            return false;
        }
        ChildrenCount = n;
        return true;
    });
}

int32_t TNViewItem::AddChild(TNViewItem* child)
{
    return Guarded("[TNViewItem::AddChild]", -1, [&] {
        // A null child gives -1.
        if (child == nullptr)
            return -1;
        // A box of the month view holds a thousand cards: names are compared
        // by their lengths first, with no measuring or search per child.
        const std::string_view name = child->Name.View();
        // A child whose name equals an existing child's name takes the first such slot; the item
        // it displaces stays alive but leaves the list. Adding the same child again returns its
        // position, and two children with empty names also match.
        for (int32_t i = 0; i < ChildrenCount; ++i) {
            if (Children[i] != nullptr && Children[i]->Name.View() == name) {
                Children[i] = child;
                return i;
            }
        }
        return AppendChild(child);
    });
}

// Grows the list by one and puts the child last. Gives -1, with the list unchanged, for a null
// child or when growth fails.
int32_t TNViewItem::AppendChild(TNViewItem* child)
{
    if (child == nullptr || !ResizeChildren(ChildrenCount + 1))
        return -1;
    Children[ChildrenCount - 1] = child;
    return ChildrenCount - 1;
}

bool TNViewItem::DeleteChildByPos(int32_t pos)
{
    return Guarded("[TNViewItem::DeleteChildByPos]", false, [&] {
        if (pos < 0 || pos >= ChildrenCount)
            return false;
        // Example: [A, B, C] with pos 1 becomes [A, C]. The last slot is nulled first, so if
        // shrinking fails the list keeps its length with a null tail rather than a duplicate.
        std::move(Children + pos + 1, Children + ChildrenCount, Children + pos);
        Children[ChildrenCount - 1] = nullptr;
        // Removing the only child frees the array through ResizeChildren(0).
        return ResizeChildren(ChildrenCount - 1);
    });
}

// Matches by pointer, not by name. Gives the first position, or -1.
int32_t TNViewItem::ChildPos(const TNViewItem* child) const
{
    for (int32_t i = 0; i < ChildrenCount; ++i) {
        if (Children[i] == child)
            return i;
    }
    return -1;
}

bool TNViewItem::ResizeInners(int32_t n)
{
    return Guarded("[TNViewItem::ResizeInners]", false, [&] {
        // Inners past n are deleted, with their rows and panels, before the array shrinks.
        const int32_t kept = std::clamp(n, 0, InnersCount);
        for (int32_t i = kept; i < InnersCount; ++i) {
            delete Inners[i];
            Inners[i] = nullptr;
        }
        if (n <= 0) {
            FreeArray(Inners);
            InnersCount = 0;
            return true;
        }
        // If growth fails the count falls to `kept`, since the inners past n are already deleted.
        if (!Reallocate(Inners, kept, n)) {
            InnersCount = kept;
            LogText("[TNViewInners::ResizeInners][ERROR]");
            return false;
        }
        // New inners get the item as owner of their content-panel field but no panel; AddInner is
        // what creates one. Growing from 2 to 4 makes inners 2 and 3 without panels.
        for (int32_t i = kept; i < n; ++i) {
            Inners[i] = new TNViewInner();
            Inners[i]->ContentPanel.SetOwner(this);
        }
        InnersCount = n;
        return true;
    });
}

int32_t TNViewItem::AddInner()
{
    // Adds one inner with its content panel and returns its index, or -1 when growth fails.
    return Guarded("[TNViewItem::AddInner]", -1, [&] {
        if (!ResizeInners(InnersCount + 1))
            return -1;
        const int32_t index = InnersCount - 1;
        // The first inner added becomes the active one; a position already set is kept.
        if (ActiveInnerPos < 0)
            ActiveInnerPos = 0;

        plat::TForm* owner = OwnerForm.Get();
        auto* content = new plat::TJvPanel(owner);
        // Placed at the top-left of the scroll box, keeping its own size.
        content->SetBounds(0, 0, content->Width(), content->Height());
        content->SetDoubleBuffered(true);
        content->SetBevelInner(plat::TBevelCut::bvNone);
        content->SetBevelOuter(plat::TBevelCut::bvNone);
        // Takes the colour of the item's panel while that panel is alive.
        if (plat::TPanel* panel = Panel.Get())
            content->SetColor(panel->Color());
        content->SetCaption("");
        // Only on the main form are mouse presses on the content passed to the main form's
        // handler, with the button converted to an int.
        if (owner != nullptr && owner == ViewMain::MainForm()) {
            content->OnMouseDown = [](plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift,
                                      int x, int y) {
                ViewMain::FormMouseDown(sender, static_cast<int32_t>(button), shift, x, y);
            };
        }
        // Parented to the item's scroll box, or to nothing when the scroll box is gone.
        content->SetParent(Scrollbox.Get());

        Inners[index]->ContentPanel = content;
        Inners[index]->Position = index;
        return index;
    });
}

void TNViewItem::Click(plat::TComponent*)
{
    Guarded("[TNViewItem::Click]", [&] {
        // Acts only when ClickAddsTag is 1; any other value ignores the click.
        if (ClickAddsTag == 1)
            ViewMain::AddTagFromEditRecordDialog();
    });
}

namespace {

void SetPenColor(plat::TShape* shape, plat::TColor color)
{
    // Null shapes are skipped. The pen is read whole, its colour changed, and the pen set back.
    if (shape == nullptr)
        return;
    plat::TPen pen = shape->Pen();
    pen.Color = color;
    shape->SetPen(pen);
}

void SetPenAndBrushColor(plat::TShape* shape, plat::TColor color)
{
    if (shape == nullptr)
        return;
    SetPenColor(shape, color);
    plat::TBrush brush = shape->Brush();
    brush.Color = color;
    shape->SetBrush(brush);
}

void SetGradientColors(plat::TJvGradient* gradient, plat::TColor start, plat::TColor end)
{
    if (gradient != nullptr)
        gradient->SetColors(start, end);
}

} // namespace

bool TNViewItem::SetCheckboxColors(plat::TColor color)
{
    // Paints the check box flat in one colour: the panel and all four shapes take it, shapes 2 and
    // 3 are then hidden, and the gradient is hidden and flattened. Returns true even when no
    // control is alive.
    return Guarded("[TNViewItem::SetCheckboxColors]", false, [&] {
        if (plat::TPanel* panel = Panel.Get())
            panel->SetColor(color);
        for (auto& shape : Shapes)
            SetPenAndBrushColor(shape.Get(), color);
        for (int i : {2, 3}) {
            if (plat::TShape* shape = Shapes[i].Get())
                shape->SetVisible(false);
        }
        if (plat::TJvGradient* gradient = Gradient.Get()) {
            gradient->SetVisible(false);
            gradient->SetColors(color, color);
        }
        return true;
    });
}

bool TNViewItem::SetFlatButtonColors(plat::TColor color)
{
    return Guarded("[TNViewItem::SetFlatButtonColors]", false, [&] {
        // Every normal-state colour becomes `color`; hover and active colours are untouched.
        NormalStart = NormalEnd = color;
        NormalBorder1 = NormalBorder2 = color;
        NormalOutline = color;
        // Shapes 0 and 1 get only the outline pen; shapes 2 and 3 get pen and fill.
        SetPenColor(Shapes[0].Get(), color);
        SetPenColor(Shapes[1].Get(), color);
        SetPenAndBrushColor(Shapes[2].Get(), color);
        SetPenAndBrushColor(Shapes[3].Get(), color);
        SetGradientColors(Gradient.Get(), color, color);
        return true;
    });
}

bool TNViewItem::SetFlatButtonHiColors(plat::TColor color)
{
    return Guarded("[TNViewItem::SetFlatButtonHiColors]", false, [&] {
        // Only stores the hover colours and the active outline; nothing is repainted here.
        HoverStart = HoverEnd = color;
        HoverBorder1 = HoverBorder2 = color;
        HoverOutline = color;
        ActiveOutline = color;
        return true;
    });
}

bool TNViewItem::SetActiveButtonColors(bool active)
{
    return Guarded("[TNViewItem::SetActiveButtonColors]", false, [&] {
        // Picks the Active set or the Normal set. Shapes 0 and 1 get the outline, shapes 2 and 3
        // get the two border colours on their pens only, and the gradient gets the start and end
        // colours.
        Active = active ? 1 : 0;
        plat::TColor outline = active ? ActiveOutline : NormalOutline;
        SetPenColor(Shapes[0].Get(), outline);
        SetPenColor(Shapes[1].Get(), outline);
        SetPenColor(Shapes[2].Get(), active ? ActiveBorder1 : NormalBorder1);
        SetPenColor(Shapes[3].Get(), active ? ActiveBorder2 : NormalBorder2);
        SetGradientColors(Gradient.Get(), active ? ActiveStart : NormalStart, active ? ActiveEnd : NormalEnd);
        return true;
    });
}

bool TNViewItem::SetEnabledState(bool enabled)
{
    Enabled = enabled ? 1 : 0;
    // Images[1] is the icon slot that CopyIcon fills; together with the caption, it is all this
    // enables or disables.
    if (plat::TImage* icon = Images[1].Get())
        icon->SetEnabled(enabled);
    if (plat::TLabel* caption = CaptionLabel.Get())
        caption->SetEnabled(enabled);
    return true;
}

bool TNViewItem::SetButtonEnabled()
{
    return Guarded("[TNViewItem::SetButtonEnabled]", false, [&] { return SetEnabledState(true); });
}

bool TNViewItem::SetButtonDisabled()
{
    return Guarded("[TNViewItem::SetButtonDisabled]", false, [&] { return SetEnabledState(false); });
}

bool TNViewItem::SetIcon(const char* imageName, bool show)
{
    return Guarded("[TNViewItem::SetIcon]", false, [&] {
        // Looks the name up in ImageTable. An unknown name, or an image without a graphic, logs
        // and gives false.
        plat::TImage* image = ImageTable.GetImage(imageName);
        if (image == nullptr || image->Picture().Graphic() == nullptr) {
            LogWrite("[TNViewItem::SetIcon][ERROR][NULL] image_name = ", imageName != nullptr ? imageName : "", false);
            return false;
        }
        return CopyIcon(*image, show);
    });
}

bool TNViewItem::SetIcon(plat::TImage* image, bool show)
{
    return Guarded("[TNViewItem::SetIcon_2]", false, [&] {
        if (image == nullptr || image->Picture().Graphic() == nullptr) {
            LogText("[TNViewItem::SetIcon][ERROR][NULL] img = NULL");
            return false;
        }
        return CopyIcon(*image, show);
    });
}

bool TNViewItem::CopyIcon(const plat::TImage& image, bool show)
{
    // Needs the icon slot Images[1] alive. Copies the picture and sizes the icon to it, keeping
    // the icon's position. `show` is only recorded in IconShown; the icon's visibility is not
    // changed here.
    plat::TImage* icon = Images[1].Get();
    if (icon == nullptr)
        return false;
    icon->Picture().Assign(image.Picture());
    icon->SetBounds(icon->Left(), icon->Top(), image.Picture().Width(), image.Picture().Height());
    IconShown = show ? 1 : 0;
    return true;
}

bool TNViewItem::ResizeSharingItems(int32_t n)
{
    return Guarded("[TNViewItem::ResizeSharingItems]", false, [&] {
        // Rows past the new end go with their controls.
        for (int32_t i = std::max(n, 0); i < SharingItemsCount; ++i) {
            delete SharingItems[i];
            SharingItems[i] = nullptr;
        }
        // A count of 0 or less frees the array.
        if (n <= 0) {
            FreeArray(SharingItems);
            SharingItemsCount = 0;
            return true;
        }
        void* grown = std::realloc(SharingItems, sizeof(TNViewSharingItem*) * static_cast<size_t>(n));
        // If growth fails the count becomes min(old, n): when shrinking, the rows past n are
        // already deleted; when growing, the list stays as it was.
        if (grown == nullptr) {
            LogText("[TNViewSharingItems::Resize][ERROR]");
            SharingItemsCount = std::min(SharingItemsCount, n);
            return false;
        }
        SharingItems = static_cast<TNViewSharingItem**>(grown);
        // New rows are created empty.
        for (int32_t i = SharingItemsCount; i < n; ++i)
            SharingItems[i] = new TNViewSharingItem();
        SharingItemsCount = n;
        return true;
    });
}

int32_t TNViewItem::AddSharingItem(uint32_t objectId, int32_t objectKind)
{
    return Guarded("[TNViewItem::AddSharingItem]", -1, [&] {
        int32_t pos = -1;
        // Example: with rows (5, 1) and (7, 2), Add(7, 2) returns 1 and rewrites that row, while
        // Add(7, 1) appends row 2. Gives -1 when growth fails.
        for (int32_t i = 0; i < SharingItemsCount && pos < 0; ++i) {
            if (SharingItems[i]->ObjectId == objectId && SharingItems[i]->ObjectKind == objectKind)
                pos = i;
        }
        if (pos < 0) {
            if (!ResizeSharingItems(SharingItemsCount + 1))
                return -1;
            pos = SharingItemsCount - 1;
        }
        TNViewSharingItem& row = *SharingItems[pos];
        row.ObjectId = objectId;
        row.ObjectKind = objectKind;
        // Position mirrors the row's index in the list.
        row.Position = pos;
        return pos;
    });
}

bool TNViewItem::ClearComboItems()
{
    return Guarded("[TNViewItem::ClearComboItems]", false, [&] {
        // Works on Combos[0]; false when that combo is gone.
        plat::TFlatComboBox* combo = Combos[0].Get();
        if (combo == nullptr)
            return false;
        combo->ClearItems();
        return true;
    });
}

bool TNViewItem::AddComboItem(const char* text)
{
    return Guarded("[TNViewItem::AddComboItem]", false, [&] {
        plat::TFlatComboBox* combo = Combos[0].Get();
        if (combo == nullptr)
            return false;
        // A null text adds an empty entry.
        combo->AddItem(text != nullptr ? text : "");
        return true;
    });
}

bool TNViewItem::SetSafeItemIndex(int32_t index)
{
    return Guarded("[TNViewItem::SetSafeItemIndex]", false, [&] {
        plat::TFlatComboBox* combo = Combos[0].Get();
        if (combo == nullptr)
            return false;
        // True when the combo accepts the index. Otherwise placeholder entries, numbered from the
        // current count up to index, are added; the index is selected, the combo is disabled, and
        // false is returned. For example, with 3 items and index 5, entries 3, 4 and 5 are added.
        combo->SetItemIndex(index);
        if (combo->ItemIndex() == index)
            return true;
        for (int32_t i = static_cast<int32_t>(combo->Items().size()); i <= index; ++i)
            combo->AddItem(std::to_string(i) + " [Aktualizujte DL]");
        combo->SetItemIndex(index);
        combo->SetEnabled(false);
        return false;
    });
}

bool TNViewItem::SetRecordColors(plat::TColor panel, plat::TColor frame, plat::TColor, plat::TColor text)
{
    return Guarded("[TNViewItem::SetRecordColors]", false, [&] {
        // The frame colour goes only into NormalOutline, the panel colour to the panel, and the
        // text colour to the caption's font.
        NormalOutline = frame;
        if (plat::TPanel* control = Panel.Get())
            control->SetColor(panel);
        if (plat::TLabel* label = CaptionLabel.Get())
            label->Font().SetColor(text);
        return true;
    });
}

bool TNViewItem::GetRecordColors(int8_t combination, bool* shifted, plat::TColor* panel, plat::TColor* frame,
                                 plat::TColor* accent, plat::TColor* text)
{
    return Guarded("[TNViewItem::GetRecordColors]", false, [&] {
        // Combinations 2 to 15 read the table; any other value reads the default row.
        const bool inTable = combination >= 2 && combination <= 15;
        const RecordColorRow& row = inTable ? kRecordColors[combination - 2] : kDefaultRecordColors;
        const bool selected = Selected == 1;
        // A selected item always counts as shifted, and that is reported back through `shifted`,
        // which is both input and output.
        if (selected && shifted != nullptr)
            *shifted = true;
        int delta = 0;
        // The shift is −15 for table combinations 2 to 6 and +5 for the rest and the default row.
        // Example: combination 7, shifted, turns the panel (252, 246, 204) into (255, 251, 209),
        // with red clamped.
        if (selected || (shifted != nullptr && *shifted))
            delta = inTable && combination <= 6 ? -15 : 5;

        const plat::TColor panelColor = ShiftColor(row.panel, delta);
        if (panel != nullptr)
            *panel = panelColor;
        // A framedByPanel row (combination 5) uses the shifted panel colour for frame and accent
        // too; when shifted, (255, 235, 225) becomes (240, 220, 210) for all three. The text
        // colour is never shifted.
        if (frame != nullptr)
            *frame = row.framedByPanel ? panelColor : row.frame;
        if (accent != nullptr)
            *accent = row.framedByPanel ? panelColor : row.accent;
        if (text != nullptr)
            *text = row.text;
        return true;
    });
}

bool TNViewItem::SetRecordColorCombination(int8_t combination, bool shifted, bool remember)
{
    return Guarded("[TNViewItem::SetRecordColorCombination]", false, [&] {
        plat::TColor panel = 0, frame = 0, accent = 0, text = 0;
        // `shifted` is a local copy here, so a selected item's forced shift is not returned to the
        // caller.
        GetRecordColors(combination, &shifted, &panel, &frame, &accent, &text);
        SetRecordColors(panel, frame, accent, text);
        // Stores the combination even when it lies outside 2 to 15 and drew the default row.
        if (remember)
            ColorCombination = static_cast<uint8_t>(combination);
        return true;
    });
}

int32_t TNViewItem::DayboxModeGroup(int32_t mode)
{
    return Guarded("[TNViewItem::DayboxModeGroup]", -1, [&] {
        // −1 means the item's own daybox_mode.
        if (mode == -1)
            mode = daybox_mode;
        // Valid modes are 0 to 78 with a last digit other than 9, and the group is the tens digit:
        // 34 gives 3, while 39, 80 and negative modes log and give −1.
        if (mode >= 0 && mode <= kLastDayboxGroup * 10 + 8 && mode % 10 != 9)
            return mode / 10;
        LogTextInt("[TNViewItem::daybox_modeGroup][ERROR] Unknown daybox_mode = ", mode);
        return -1;
    });
}

bool TNViewItem::IsDayboxMode(int32_t group)
{
    // A group outside 0 to 7 gives false. Group 2 matches modes 20 to 28.
    if (group < 0 || group > kLastDayboxGroup)
        return false;
    return daybox_mode >= group * 10 && daybox_mode <= group * 10 + 8;
}

bool TNViewItem::ResizeAllDays(int32_t n)
{
    return Guarded("[TNViewItem::ResizeAllDays]", false, [&] {
        // Both day arrays are sized together to n entries; a count of 0 or less frees both.
        if (n <= 0) {
            FreeArray(DayValues1);
            FreeArray(DayValues2);
            shownDaysCount = 0;
            return true;
        }
        // The first min(old, n) values are kept and new entries start at zero.
        const int32_t kept = std::min(shownDaysCount, n);
        int32_t* first = DayValues1;
        int32_t* second = DayValues2;
        if (!Reallocate(first, kept, n)) {
            LogText("[TNViewItem::ResizeAllDays][ERROR]");
            return false;
        }
        DayValues1 = first;
        if (!Reallocate(second, kept, n)) {
            LogText("[TNViewItem::ResizeAllDays][ERROR]");
            return false;
        }
        DayValues2 = second;
        shownDaysCount = n;
        return true;
    });
}

int32_t TNViewItem::DeskWidth()
{
    plat::TPanel* panel = Panel.Get();
    // Gives 0 unless the panel is alive, visible and Shown is 1, so a hidden desk takes no width.
    return panel != nullptr && panel->Visible() && Shown == 1 ? panel->Width() : 0;
}

int32_t TNViewItem::DeskHeight()
{
    plat::TPanel* panel = Panel.Get();
    // The same rule as DeskWidth, applied to the height.
    return panel != nullptr && panel->Visible() && Shown == 1 ? panel->Height() : 0;
}

TNViewItem** TNViewItem::ItemLink(int index)
{
    // Indexes 0 to 4 map, in this order, to LeftColumnButtonItem, TopBarItem, SecondBarItem,
    // ThirdBarItem and PagesLinkItem; other indexes give nullptr. Returning the field's address
    // lets the caller change the link.
    TNViewItem** links[kItemLinkCount] = {&LeftColumnButtonItem, &TopBarItem, &SecondBarItem, &ThirdBarItem,
                                          &PagesLinkItem};
    return index >= 0 && index < kItemLinkCount ? links[index] : nullptr;
}

plat::TLabel* TNViewItem::Label(int number) const
{
    // Labels are numbered 2 to 9: Label(2) is Labels[0] and Label(9) is Labels[7]. Other numbers
    // give nullptr.
    return number >= 2 && number <= 9 ? Labels[number - 2].Get() : nullptr;
}

void TNViewItem::ForEachAssignedControl(const std::function<void(const void*)>& fn)
{
    // Calls fn for each control field with an assigned pointer, in VisitControls order, then for
    // each inner's content panel. The pointers come as const void*, the key type of the view's
    // control index.
    VisitControls(*this, [&](auto& field) {
        if (field.Assigned() != nullptr)
            fn(field.Assigned());
    });
    for (int32_t i = 0; i < InnersCount; ++i) {
        if (Inners[i] != nullptr && Inners[i]->ContentPanel.Assigned() != nullptr)
            fn(Inners[i]->ContentPanel.Assigned());
    }
}
