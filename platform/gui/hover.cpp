/*
 * Routes a host window's mouse presses, releases, moves and leaves to the control under the
 * pointer, or to the control holding the capture, and tracks which control is under the mouse so
 * MouseEnter and MouseLeave pair up. The hovered control, the captured control and the
 * click-suppression flag are shared by every host. A press captures its target until no button is
 * held; moves and the release then go to that control. Targets are held as weak references and
 * rechecked after each handler call, because handlers may free them.
 */
#include "platform/gui/internal/hover.h"
#include "platform/gui/internal/qt_bridge.h"

#include "platform/gui/component.h"
#include "platform/gui/internal/key_codes.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/win_control.h"

#include <QCursor>
#include <QMouseEvent>

namespace plat {

namespace {

TWeakRef<TControl> underMouse;
// Set by each accepted press; it keeps receiving moves and releases until the last button is let
// go.
TWeakRef<TControl> captured;
// Set by a left double click so that the release that follows does not also fire Click.
bool suppressClick = false;

// Buttons other than left, right and middle return false, and Press and Release then ignore the
// event.
bool ToButton(Qt::MouseButton qt, TMouseButton& button)
{
    switch (qt) {
    case Qt::LeftButton:
        button = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        button = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        button = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

// The point of the host's client area in the target's coordinates.
TPoint InTarget(const TWinControl& host, const TControl& target, QPoint point)
{
    if (&target == &host)
        return TPoint{point.x(), point.y()};
    // A graphic child gets the point shifted by its Left and Top, e.g. (30,20) on a child at
    // (10,5) becomes (20,15).
    return TPoint{point.x() - target.Left(), point.y() - target.Top()};
}

TWinControl* HostOf(TControl& control)
{
    return control.IsWindowed() ? static_cast<TWinControl*>(&control) : control.Parent();
}

void ShowCursorOf(TWinControl& host, TControl* target)
{
    if (host.Impl().widget == nullptr)
        return;
    // With no target the host's own cursor shows.
    host.Impl().widget->setCursor(ToQCursor(target != nullptr ? target->Cursor() : host.Cursor()));
}

// Moves "under the mouse" to the target: the old one leaves first.
void HoverTo(TControl* target)
{
    TControl* old = underMouse.Get();
    if (old == target)
        return;
    // Set before MouseLeave runs; the later check skips MouseEnter when that handler moved the
    // hover elsewhere or freed the target.
    underMouse = target;
    if (old != nullptr)
        old->MouseLeave();
    if (target != nullptr && target->Alive() && underMouse.Get() == target)
        target->MouseEnter();
}

} // namespace

void Hover::Forget(TControl* control)
{
    // Keeps the control from receiving any further hover or captured events.
    if (underMouse.Get() == control)
        underMouse = nullptr;
    if (captured.Get() == control)
        captured = nullptr;
}

TControl* Hover::UnderMouse()
{
    return underMouse.Get();
}

TControl* Hover::Captured()
{
    return captured.Get();
}

TControl* Hover::TargetAt(TWinControl& host, int x, int y)
{
    // A child at the point wins; otherwise the host only while enabled, and null drops the event.
    if (TControl* graphic = host.ControlAtPos(TPoint{x, y}))
        return graphic;
    return host.Enabled() ? &host : nullptr;
}

void Hover::Press(TWinControl& host, const QMouseEvent& event, bool doubleClick)
{
    TMouseButton button;
    if (!ToButton(event.button(), button))
        return;
    DispatchScope scope;
    const QPoint point = ClientPointOf(host, event.position());
    TWeakRef<TControl> target = TargetAt(host, point.x(), point.y());
    if (!target)
        return;
    HoverTo(target.Get());
    // HoverTo runs enter and leave handlers, which may free the target.
    if (!target)
        return;
    captured = target;
    TShiftState shift = ShiftStateOf(event.modifiers(), event.buttons());
    // Every press starts a click of its own: a double click whose release
    // never came (it opened a modal window) must not swallow the next click.
    suppressClick = doubleClick && button == TMouseButton::mbLeft;
    if (doubleClick) {
        shift |= ssDouble;
        if (button == TMouseButton::mbLeft)
            target->DblClick();
    }
    if (!target)
        return;
    const TPoint at = InTarget(host, *target.Get(), point);
    target->MouseDown(button, shift, at.x, at.y);
}

void Hover::Release(TWinControl& host, const QMouseEvent& event)
{
    TMouseButton button;
    if (!ToButton(event.button(), button))
        return;
    DispatchScope scope;
    const QPoint point = ClientPointOf(host, event.position());
    // The captured control takes the release even when the pointer lies outside it.
    TWeakRef<TControl> target = captured ? captured : TWeakRef<TControl>(TargetAt(host, point.x(), point.y()));
    // Releasing one of two held buttons keeps the capture.
    if (event.buttons() == Qt::NoButton)
        captured = nullptr;
    const bool wasDouble = suppressClick;
    suppressClick = false;
    // A target hosted by another window gets nothing from this host.
    if (!target || HostOf(*target.Get()) != &host)
        return;
    const TPoint at = InTarget(host, *target.Get(), point);
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < target->Width() && at.y < target->Height();
    if (button == TMouseButton::mbLeft && inside && !wasDouble)
        target->Click();
    if (target)
        target->MouseUp(button, ShiftStateOf(event.modifiers(), event.buttons()), at.x, at.y);
    // Once the capture ends, the hover catches up to where the pointer is, or clears when it has
    // left the client area.
    if (!captured && host.Alive()) {
        TControl* now = TargetAt(host, point.x(), point.y());
        HoverTo(point.x() >= 0 && point.y() >= 0 && point.x() < host.ClientWidth() && point.y() < host.ClientHeight()
                    ? now
                    : nullptr);
        ShowCursorOf(host, underMouse.Get());
    }
}

void Hover::Move(TWinControl& host, const QMouseEvent& event)
{
    DispatchScope scope;
    const QPoint point = ClientPointOf(host, event.position());
    const TShiftState shift = ShiftStateOf(event.modifiers(), event.buttons());
    if (TControl* held = captured.Get()) {
        // Moves over another host are dropped while the capture lasts, and the hover stays put.
        if (HostOf(*held) != &host)
            return;
        const TPoint at = InTarget(host, *held, point);
        held->MouseMove(shift, at.x, at.y);
        return;
    }
    TWeakRef<TControl> target = TargetAt(host, point.x(), point.y());
    HoverTo(target.Get());
    ShowCursorOf(host, target.Get());
    if (!target)
        return;
    const TPoint at = InTarget(host, *target.Get(), point);
    target->MouseMove(shift, at.x, at.y);
}

void Hover::Leave(TWinControl& host)
{
    // Leaving during a capture keeps the hover until the release.
    if (captured)
        return;
    TControl* current = underMouse.Get();
    if (current == nullptr || HostOf(*current) != &host)
        return;
    DispatchScope scope;
    HoverTo(nullptr);
}

} // namespace plat
