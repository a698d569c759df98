/*
 * Keeps each control's bounds, visibility, enabled state, colour, font, caption, hint, cursor and
 * alignment, and reacts to a change by repainting the control's area on its parent and, for an
 * aligned control, asking the parent to realign. Colour and font can follow the parent: a change
 * on a windowed control walks its child list and refreshes every child that still inherits. Parent
 * links serve coordinate conversion, z-order within the parent's list and finding the enclosing
 * form. Most setters require the main thread and return early on an unchanged value. Detach
 * unhooks the control from parent, hover tracking and its event slots before the component base
 * detaches.
 */
#include "platform/gui/control.h"

#include "platform/gui/form.h"
#include "platform/gui/internal/hover.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/win_control.h"

#include <algorithm>
#include <atomic>

namespace plat {
namespace {

// The atomic counter gives each control a distinct handle even when controls are built on several
// threads; the first one gets 1.
THandle NextHandle()
{
    static std::atomic<THandle> next{1};
    return next.fetch_add(1);
}

} // namespace

TControl::TControl(TComponent* owner) : TComponent(owner), handle_(NextHandle())
{
    // Every edit of font_ reaches FontChanged, which decides whether the control still inherits
    // its parent's font.
    font_.OnChange = [this] { FontChanged(); };
}

// The old parent gives the control up before the new one takes it, and inherited font and colour
// are refreshed only once the control is in the new parent's list.
void TControl::SetParent(TWinControl* parent)
{
    RequireMainThread(ClassName(), "SetParent");
    if (parent == parent_ || !Alive())
        return;
    TWinControl* old = parent_;
    if (old != nullptr)
        old->RemoveControl(this);
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->InsertControl(this);
        if (parentFont_)
            ParentFontChanged();
        if (parentColor_)
            ParentColorChanged();
    }
    // Both parents realign: the old one closes the gap, the new one fits the control in.
    if (old != nullptr && align_ != TAlign::alNone)
        old->Realign();
    if (parent_ != nullptr && align_ != TAlign::alNone)
        parent_->Realign();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    RequireMainThread(ClassName(), "SetBounds");
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    StoreBounds(left, top, width, height);
    if (parent_ != nullptr && align_ != TAlign::alNone && visible_)
        parent_->Realign();
}

// Writes the fields and notifies without ever calling Realign; SetBounds adds the realign for an
// aligned, visible control.
void TControl::StoreBounds(int left, int top, int width, int height)
{
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool sizeChanged = width != width_ || height != height_;
    // A non-windowed control is drawn by its parent, so the old rectangle is invalidated before
    // the fields change; BoundsChanged then invalidates the new one.
    if (!IsWindowed() && parent_ != nullptr)
        Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged(sizeChanged);
}

void TControl::BoundsChanged(bool)
{
    Invalidate();
}

void TControl::SetClientWidth(int width)
{
    // Keeps the frame around the client area: width 100 with client width 96 and a requested
    // client width 200 gives 100 - 96 + 200 = 204.
    SetWidth(width_ - ClientWidth() + width);
}

void TControl::SetClientHeight(int height)
{
    SetHeight(height_ - ClientHeight() + height);
}

void TControl::SetVisible(bool visible)
{
    RequireMainThread(ClassName(), "SetVisible");
    if (visible == visible_)
        return;
    // Invalidate does nothing once visible_ is false, so a hidden control marks its old area
    // before the flag changes; a shown one is repainted by VisibilityChanged.
    if (!visible)
        Invalidate();
    visible_ = visible;
    VisibilityChanged();
    if (parent_ != nullptr && align_ != TAlign::alNone)
        parent_->Realign();
}

void TControl::VisibilityChanged()
{
    Invalidate();
    // A control no longer on screen is dropped from hover tracking.
    if (!Showing())
        Hover::Forget(this);
}

bool TControl::Showing() const
{
    // In this version a control without a parent never counts as showing.
    return visible_ && Alive() && parent_ != nullptr && parent_->Showing();
}

void TControl::SetEnabled(bool enabled)
{
    RequireMainThread(ClassName(), "SetEnabled");
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    EnabledChanged();
    Invalidate();
}

TColor TControl::Color() const
{
    // While inheriting, the parent's colour is read at each call, so color_ is kept but not used.
    if (parentColor_ && parent_ != nullptr)
        return parent_->Color();
    return color_;
}

void TControl::SetColor(TColor color)
{
    RequireMainThread(ClassName(), "SetColor");
    // Setting a colour, even the current one, ends inheritance.
    if (color == color_ && !parentColor_)
        return;
    color_ = color;
    parentColor_ = false;
    ParentColorChanged();
}

void TControl::SetParentColor(bool parentColor)
{
    if (parentColor == parentColor_)
        return;
    parentColor_ = parentColor;
    ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    Invalidate();
    // Only windowed controls have children; the walk enters only children that inherit, so a child
    // with its own colour stops it for its subtree.
    if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < windowed->ControlCount(); ++i)
            if (windowed->Controls(i)->parentColor_)
                windowed->Controls(i)->ParentColorChanged();
    }
}

void TControl::SetParentFont(bool parentFont)
{
    // No early return: setting true copies the parent's font again, setting false keeps the
    // current font as the control's own.
    parentFont_ = parentFont;
    if (parentFont_)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (parent_ == nullptr)
        return;
    // The flag brackets Assign so the OnChange it raises keeps parentFont_ set; without a parent
    // nothing is copied.
    applyingParentFont_ = true;
    font_.Assign(parent_->Font());
    applyingParentFont_ = false;
}

void TControl::FontChanged()
{
    // Any other font edit ends inheritance.
    if (!applyingParentFont_)
        parentFont_ = false;
    Invalidate();
    // Each inheriting child's Assign raises its own FontChanged, which carries the font further
    // down the tree.
    if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < windowed->ControlCount(); ++i)
            if (windowed->Controls(i)->parentFont_)
                windowed->Controls(i)->ParentFontChanged();
    }
}

void TControl::SetCaption(const std::string& caption)
{
    RequireMainThread(ClassName(), "SetCaption");
    if (caption == caption_)
        return;
    caption_ = caption;
    CaptionChanged();
}

void TControl::SetHint(const std::string& hint)
{
    RequireMainThread(ClassName(), "SetHint");
    if (hint == hint_)
        return;
    hint_ = hint;
    HintChanged();
}

void TControl::SetShowHint(bool showHint)
{
    // No early return: HintChanged runs on every call.
    showHint_ = showHint;
    HintChanged();
}

void TControl::SetCursor(TCursor cursor)
{
    RequireMainThread(ClassName(), "SetCursor");
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    CursorChanged();
}

void TControl::SetAlign(TAlign align)
{
    RequireMainThread(ClassName(), "SetAlign");
    if (align == align_)
        return;
    align_ = align;
    if (parent_ != nullptr)
        parent_->Realign();
}

void TControl::BringToFront()
{
    RequireMainThread(ClassName(), "BringToFront");
    // A visible form also raises its native window, activates, and puts open message boxes back in
    // front of it.
    if (auto* form = dynamic_cast<TForm*>(this); form != nullptr && form->Visible()) {
        form->Impl().widget->raise();
        form->Activate();
        KeepMessageBoxesInFront(*form);
    }
    if (parent_ == nullptr)
        return;
    // The end of the parent's list is the front; erase-remove drops every copy of this pointer
    // before it goes back once.
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    ZOrderChanged();
}

void TControl::SendToBack()
{
    RequireMainThread(ClassName(), "SendToBack");
    if (parent_ == nullptr)
        return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    ZOrderChanged();
}

void TControl::Invalidate()
{
    // Uses the control's own visible_, not Showing, so a visible control under a hidden parent
    // still marks its area.
    if (parent_ != nullptr && visible_)
        parent_->Impl().InvalidateArea(BoundsRect());
}

// Adds each level's offset on the way up: a control at (10, 5) in a parentless parent at (100, 50)
// gets (110, 55) from this base version.
TPoint TControl::ClientOrigin() const
{
    if (parent_ == nullptr)
        return TPoint{left_, top_};
    const TPoint origin = parent_->ClientOrigin();
    return TPoint{origin.x + left_, origin.y + top_};
}

TPoint TControl::ClientToScreen(TPoint point) const
{
    const TPoint origin = ClientOrigin();
    return TPoint{point.x + origin.x, point.y + origin.y};
}

TPoint TControl::ScreenToClient(TPoint point) const
{
    const TPoint origin = ClientOrigin();
    return TPoint{point.x - origin.x, point.y - origin.y};
}

// Sums offsets up to the first control that places itself or has no parent; a placing window's
// origin is computed once and cached in windows_, so later calls on this object reuse it even if
// the window moves.
TPoint TScreenOrigins::Of(const TControl& control)
{
    TPoint offset{0, 0};
    const TControl* at = &control;
    for (; !at->placesItself_ && at->parent_ != nullptr; at = at->parent_) {
        offset.x += at->left_;
        offset.y += at->top_;
    }
    if (!at->placesItself_)
        return TPoint{at->left_ + offset.x, at->top_ + offset.y};
    for (const auto& [window, origin] : windows_) {
        if (window == at)
            return TPoint{origin.x + offset.x, origin.y + offset.y};
    }
    const TPoint origin = at->ClientOrigin();
    windows_.emplace_back(at, origin);
    return TPoint{origin.x + offset.x, origin.y + offset.y};
}

TForm* TControl::ParentForm() const
{
    const TControl* control = this;
    while (control != nullptr) {
        // The search starts at this control, so a form returns itself; the const_cast only serves
        // the dynamic_cast.
        if (auto* form = dynamic_cast<TForm*>(const_cast<TControl*>(control)))
            return form;
        control = control->parent_;
    }
    return nullptr;
}

void TControl::Detach()
{
    Hover::Forget(this);
    // The area is invalidated while still parented, and parent_ is cleared before Realign so the
    // parent lays out without this control.
    if (parent_ != nullptr) {
        Invalidate();
        TWinControl* parent = parent_;
        parent->RemoveControl(this);
        parent_ = nullptr;
        if (align_ != TAlign::alNone)
            parent->Realign();
    }
    OnMouseDown = nullptr;
    OnMouseUp = nullptr;
    OnMouseMove = nullptr;
    OnClick = nullptr;
    OnDblClick = nullptr;
    OnMouseEnter = nullptr;
    OnMouseLeave = nullptr;
    // Clearing the slots and font hook stops callbacks into a detaching control.
    font_.OnChange = nullptr;
    TComponent::Detach();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    Invalidate();
    // Copying the slot first lets a handler reassign or clear OnMouseDown while it runs.
    if (auto slot = OnMouseDown)
        slot(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    Invalidate();
    if (auto slot = OnMouseUp)
        slot(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (auto slot = OnMouseMove)
        slot(this, shift, x, y);
}

void TControl::Click()
{
    if (auto slot = OnClick)
        slot(this);
}

void TControl::DblClick()
{
    if (auto slot = OnDblClick)
        slot(this);
}

void TControl::MouseEnter()
{
    // Pressed and hot looks follow the mouse.
    Invalidate();
    if (auto slot = OnMouseEnter)
        slot(this);
}

void TControl::MouseLeave()
{
    // Pressed and hot looks follow the mouse.
    Invalidate();
    if (auto slot = OnMouseLeave)
        slot(this);
}

} // namespace plat
