#include "platform/gui/form.h"

#include "platform/gui/button.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/internal/form_bus_link.h"
#include "platform/gui/internal/graphic_impl.h"
#include "platform/gui/internal/hot_key_links.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/internal/menu_bridge.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/internal/x11.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/menu.h"
#include "platform/gui/screen.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

struct ModalLoop {
    QEventLoop loop;
};

struct FormScrollBar {
    QScrollBar* bar = nullptr;
    bool shown = false;
};

namespace {

constexpr int kScrollBarWidth = 17;

} // namespace

namespace {

TWeakRef<TForm> activeForm;
TWeakRef<TForm> mainForm;
std::string applicationTitle;
bool windowSyncPending = false;
// Every living form, in creation order.
std::vector<TForm*> allForms;
uint64_t lastZStamp = 0;

// The window system learns the final active form after the current event,
// so showing a window and activating the old one again moves nothing.
void SyncWindowActivation()
{
    if (windowSyncPending)
        return;
    windowSyncPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            windowSyncPending = false;
            TForm* form = activeForm.Get();
            if (form == nullptr || !form->Visible())
                return;
            // A form that a message box blocks hands the keyboard to it.
            if (KeepMessageBoxesInFront(*form))
                return;
            QWidget* widget = form->Impl().widget;
            if (!widget->isActiveWindow())
                widget->activateWindow();
        },
        Qt::QueuedConnection);
}

// Every button of the form that may take a dialog key, in creation order.
TButton* FindDialogButton(TWinControl& parent, bool cancel)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* windowed = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (windowed == nullptr)
            continue;
        if (auto* button = dynamic_cast<TButton*>(windowed))
            if ((cancel ? button->Cancel() : button->Default()) && button->CanFocus())
                return button;
        if (TButton* inner = FindDialogButton(*windowed, cancel))
            return inner;
    }
    return nullptr;
}

} // namespace

TPoint TitleBarInWorkArea(const TRect& frame, int titleHeight, const TRect& workArea)
{
    const bool outside = frame.Right <= workArea.Left || frame.Left >= workArea.Right || frame.Bottom <= workArea.Top ||
                         frame.Top >= workArea.Bottom;
    if (outside)
        return TPoint{frame.Left, frame.Top};
    const int left = std::max(workArea.Left, std::min(frame.Left, workArea.Right - frame.Width()));
    const int top = std::max(workArea.Top, std::min(frame.Top, workArea.Bottom - titleHeight));
    return TPoint{left, top};
}

TForm* Application::ActiveForm()
{
    return activeForm.Get();
}

bool Application::PopupOpen()
{
    return QApplication::activePopupWidget() != nullptr;
}

TForm* Application::MainForm()
{
    return mainForm.Get();
}

void Application::SetMainForm(TForm* form)
{
    mainForm = form;
}

std::vector<TForm*> Application::FormsTopmostFirst()
{
    std::vector<TForm*> forms(allForms.rbegin(), allForms.rend());
    std::stable_sort(forms.begin(), forms.end(), [](TForm* a, TForm* b) { return a->zStamp_ > b->zStamp_; });
    return forms;
}

void Application::Broadcast(TMessageId message, WPARAM wParam, LPARAM lParam)
{
    DispatchScope scope;
    for (TForm* form : FormsTopmostFirst())
        if (form->Alive())
            form->Perform(message, wParam, lParam);
}

const std::string& Application::Title()
{
    return applicationTitle;
}

void Application::SetTitle(const std::string& title)
{
    applicationTitle = title;
    QCoreApplication::setApplicationName(ToQString(title));
}

void Application::Minimize()
{
    if (TForm* form = mainForm.Get())
        form->SetWindowState(TWindowState::wsMinimized);
}

void Application::Restore()
{
    if (TForm* form = mainForm.Get(); form != nullptr && form->WindowState() == TWindowState::wsMinimized)
        form->SetWindowState(TWindowState::wsNormal);
}

void Application::ShowMainForm(int showCommand)
{
    TForm* form = mainForm.Get();
    if (form == nullptr)
        return;
    switch (showCommand) {
    case kShowHide:
        form->Hide();
        break;
    case kShowMinimized:
        form->SetWindowState(TWindowState::wsMinimized);
        form->Show();
        break;
    default:
        if (form->WindowState() == TWindowState::wsMinimized)
            form->SetWindowState(TWindowState::wsNormal);
        form->Show();
        break;
    }
}

void Application::Terminate()
{
    QCoreApplication::exit(0);
}

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    placesItself_ = true;
    // The layer decides which form is active and tells the window system.
    Impl().widget->setAttribute(Qt::WA_ShowWithoutActivating);
    SetVisible(false);
    SetBounds(0, 0, 640, 480);
    ApplyWindowFlags();
    if (!mainForm)
        mainForm = this;
    allForms.push_back(this);
}

void TForm::ExportOnBus(const std::string& className)
{
    RequireMainThread(ClassName(), "ExportOnBus");
    if (Alive())
        BusFormExported(*this, className);
}

void TForm::Raised()
{
    zStamp_ = ++lastZStamp;
    BusFormRaised(*this);
}

void TForm::SetVisible(bool visible)
{
    const bool was = Visible();
    if (was == visible) {
        TWinControl::SetVisible(visible);
        return;
    }
    // A form shown is Visible() in its OnShow, but its window maps only
    // after it: what OnShow places and sizes never shows a moment at the
    // old place, where a click meant for it could land.
    runningOnShow_ = visible;
    TWinControl::SetVisible(visible);
    DispatchScope scope;
    TWeakRef<TForm> self(this);
    if (visible) {
        Raised();
        WindowGeometryChanged();
        if (auto slot = OnShow)
            slot(this);
        if (!self)
            return;
        runningOnShow_ = false;
        ApplyVisibility();
        Activate();
    } else if (auto slot = OnHide) {
        slot(this);
    }
}

bool TForm::Showing() const
{
    return Visible() && Alive();
}

int TForm::ClientWidth() const
{
    return Width() - frame_.Width();
}

int TForm::ClientHeight() const
{
    return Height() - frame_.Height() - MenuBarHeight();
}

int TForm::MenuBarHeight() const
{
    return menuBar_ != nullptr ? menuBar_->Height() : 0;
}

TPoint TForm::ClientOffset() const
{
    return TPoint{0, MenuBarHeight()};
}

void TForm::ApplyGeometry()
{
    if (applying_)
        return;
    QWidget* widget = Impl().widget;
    // The limits report the old place back at once; that report must not
    // undo the bounds still to be applied.
    applying_ = true;
    ReckonFrame(PlatformFrame());
    KeepTitleBarInWorkArea();
    const QSize size(std::max(0, ClientWidth()), std::max(0, ClientHeight() + MenuBarHeight()));
    // The window manager may yet give the window another frame than the one
    // reckoned with here: it may not have framed it yet, nor told Qt of the
    // frame, and a border made sizeable may get a grip.
    placement_ = Bounds(Left(), Top(), Width(), Height());
    placementKept_ = true;
    // The client's own place: Qt would put the frame where asked only once
    // its widget has heard of the frame, which it may not have yet.
    const QPoint place(Left() + frame_.left, Top() + frame_.top);
    // Qt takes a window of no size off the screen where it stands, so a
    // window parked that way goes to its place first.
    if (size.isEmpty())
        widget->setGeometry(QRect(place, widget->size()));
    ApplySizeLimits(size.width(), size.height());
    // Place and size in one last request: a window placed and then resized
    // was sometimes left by a busy window manager at the place it had
    // reported before.
    widget->setGeometry(QRect(place, size));
    applying_ = false;
    if (menuBar_ != nullptr)
        menuBar_->Place(std::max(0, ClientWidth()));
}

bool TForm::Titled() const
{
    return Parent() == nullptr && borderStyle_ != TFormBorderStyle::bsNone;
}

bool TForm::Sizeable() const
{
    return borderStyle_ == TFormBorderStyle::bsSizeable || borderStyle_ == TFormBorderStyle::bsSizeToolWin;
}

// Qt's widget keeps the frame it read when the window last moved or
// resized; the platform rereads it once the window manager has told a new
// one (its frame extents), or the window was configured.
TForm::WindowFrame TForm::PlatformFrame() const
{
    const QWindow* window = Titled() ? Impl().widget->windowHandle() : nullptr;
    if (window == nullptr)
        return {};
    const QMargins margins = window->frameMargins();
    return WindowFrame{margins.left(), margins.top(), margins.right(), margins.bottom()};
}

// The frame is the one the platform reads now; where it reads none (an
// unmapped window, a manager still to frame it), the last one the window had.
void TForm::ReckonFrame(const WindowFrame& frame)
{
    if (Titled() && frame.None())
        return;
    frame_ = frame;
}

// Where the program puts a framed window, not where the user drags it: a
// position kept from another screen, or read back before the window manager
// had framed the window, may lie above the work area.
void TForm::KeepTitleBarInWorkArea()
{
    if (!Titled() || frame_.top <= 0 || windowState_ != TWindowState::wsNormal)
        return;
    const TPoint kept = TitleBarInWorkArea(Bounds(Left(), Top(), Width(), Height()), frame_.top, Screen::WorkArea());
    if (kept.x != Left() || kept.y != Top())
        StoreBounds(kept.x, kept.y, Width(), Height());
}

void TForm::ApplySizeLimits(int width, int height)
{
    QWidget* widget = Impl().widget;
    // Only a sizeable border lets the user resize or maximise the window:
    // the window manager reads that from equal minimum and maximum sizes.
    if (!Sizeable()) {
        widget->setFixedSize(width, height);
        return;
    }
    widget->setMinimumSize(std::max(0, minWidth_ - frame_.Width()), std::max(0, minHeight_ - frame_.Height()));
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

namespace {

// Client messages to the window manager on behalf of the user.
constexpr uint32_t kSourcePager = 2;

// The platform window's own id: Qt may replace the platform window of a
// widget (a change of flags) without the widget's cached id following.
uint32_t NativeWindow(QWidget& widget)
{
    widget.winId();
    QWindow* window = widget.windowHandle();
    return window != nullptr ? static_cast<uint32_t>(window->winId()) : 0;
}

// The window manager holds the window maximised, full screen or minimised,
// which Qt may not have told yet: its frame changed with that.
bool HeldByManager(QWidget& widget)
{
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr)
        return false;
    const std::vector<uint32_t> states =
        x11::Property32(connection, NativeWindow(widget), x11::Atom(connection, "_NET_WM_STATE"));
    for (const char* held : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
                             "_NET_WM_STATE_HIDDEN"})
        if (std::find(states.begin(), states.end(), x11::Atom(connection, held)) != states.end())
            return true;
    return false;
}

// The innermost modal form that blocks `form`: one whose chain of popup
// parents reaches it, the longest such chain when modal forms nest.
TForm* ModalBlocking(const TForm& form)
{
    TForm* innermost = nullptr;
    size_t innermostDepth = 0;
    for (TForm* modal : allForms) {
        if (modal == &form || !modal->Modal())
            continue;
        bool blocks = false;
        size_t depth = 0;
        // Bounded: a chain never holds more forms than there are.
        for (TForm* parent = modal->PopupParent(); parent != nullptr && depth < allForms.size();
             parent = parent->PopupParent()) {
            ++depth;
            blocks = blocks || parent == &form;
        }
        if (blocks && depth > innermostDepth) {
            innermost = modal;
            innermostDepth = depth;
        }
    }
    return innermost;
}

// A click on a form that a modal form blocks goes to the modal form, which
// takes the activation: a picker open over it closes as at any click outside
// it. Qt drops the click itself, so it is seen on its way in.
class BlockedClickFilter : public QAbstractNativeEventFilter {
public:
    explicit BlockedClickFilter(xcb_connection_t* connection) : inputExtension_(InputExtension(connection)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const uint32_t window = PressedWindow(*static_cast<xcb_generic_event_t*>(message));
        if (window != XCB_WINDOW_NONE)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [window] { ActivateTheModalBlocking(window); }, Qt::QueuedConnection);
        return false;
    }

private:
    // The X Input 2 press that Qt selects, laid out by the protocol: its
    // event type at byte 8, the window it is reported to at byte 24.
    static constexpr uint16_t kInputButtonPress = 4;
    static constexpr size_t kInputEventTypeAt = 8;
    static constexpr size_t kInputWindowAt = 24;

    static uint8_t InputExtension(xcb_connection_t* connection)
    {
        constexpr char kName[] = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
        const uint8_t opcode = reply != nullptr && reply->present ? reply->major_opcode : 0;
        std::free(reply);
        return opcode;
    }

    // The window a mouse button was pressed on; none for any other event.
    uint32_t PressedWindow(const xcb_generic_event_t& event) const
    {
        const uint8_t type = event.response_type & 0x7F;
        if (type == XCB_BUTTON_PRESS)
            return reinterpret_cast<const xcb_button_press_event_t&>(event).event;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (type != XCB_GE_GENERIC || inputExtension_ == 0 || generic.extension != inputExtension_)
            return uint32_t{XCB_WINDOW_NONE};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
        uint16_t eventType = 0;
        uint32_t window = XCB_WINDOW_NONE;
        std::memcpy(&eventType, bytes + kInputEventTypeAt, sizeof eventType);
        std::memcpy(&window, bytes + kInputWindowAt, sizeof window);
        return eventType == kInputButtonPress ? window : uint32_t{XCB_WINDOW_NONE};
    }

    const uint8_t inputExtension_;

    static void ActivateTheModalBlocking(uint32_t window)
    {
        for (TForm* form : allForms) {
            if (!form->Visible() || NativeWindow(*form->Impl().widget) != window)
                continue;
            // Not under a message box of its own: that keeps the activation.
            TForm* modal = ModalBlocking(*form);
            if (modal != nullptr && QApplication::activeModalWidget() == modal->Impl().widget) {
                modal->Activate();
                SyncWindowActivation();
            }
            return;
        }
    }
};

void WatchClicksOnBlockedForms()
{
    static BlockedClickFilter* filter = nullptr;
    xcb_connection_t* connection = x11::Connection();
    if (filter != nullptr || connection == nullptr)
        return;
    filter = new BlockedClickFilter(connection);
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

// The shown form whose window this is; none for another window.
TForm* ShownFormOf(uint32_t window)
{
    for (TForm* form : allForms) {
        QWidget* widget = form->Impl().widget;
        if (widget->isVisible() && NativeWindow(*widget) == window)
            return form;
    }
    return nullptr;
}

// What the window manager writes on the forms' windows, heard once Qt has
// handled the event:
// - the frame it gives a window, in _NET_FRAME_EXTENTS. Qt rereads it but
//   tells its widget nothing unless the window moved too: a window placed by
//   its client stays put as it is framed.
// - WM_STATE, each time it manages a window anew (a change of flags, a hide
//   and a show). It then forgets which windows were transient for it, and a
//   click on it would raise it over them: the form renews the links.
class WindowManagerFilter : public QAbstractNativeEventFilter {
public:
    explicit WindowManagerFilter(xcb_connection_t* connection)
        : frameExtents_(x11::Atom(connection, "_NET_FRAME_EXTENTS")), wmState_(x11::Atom(connection, "WM_STATE"))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto& event = *static_cast<const xcb_generic_event_t*>(message);
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const uint32_t window = change.window;
        if (change.atom == frameExtents_) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [window] { FrameAnnounced(window); }, Qt::QueuedConnection);
        } else if (change.atom == wmState_ && change.state == XCB_PROPERTY_NEW_VALUE) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this, window] { Managed(window); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const uint32_t frameExtents_;
    const uint32_t wmState_;

    static void FrameAnnounced(uint32_t window)
    {
        if (TForm* form = ShownFormOf(window))
            form->WindowFrameAnnounced();
    }

    void Managed(uint32_t window) const
    {
        // ICCCM's NormalState: shown, not iconified or withdrawn.
        constexpr uint32_t kNormalState = 1;
        const std::vector<uint32_t> state = x11::Property32(x11::Connection(), window, wmState_);
        if (state.empty() || state[0] != kNormalState)
            return;
        if (TForm* form = ShownFormOf(window))
            form->WindowManaged();
    }
};

void WatchWindowManager()
{
    static WindowManagerFilter* filter = nullptr;
    xcb_connection_t* connection = x11::Connection();
    if (filter != nullptr || connection == nullptr)
        return;
    filter = new WindowManagerFilter(connection);
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

// Writes the link a window manager keeps `window` above `parent` by.
void WriteTransientFor(xcb_connection_t* connection, uint32_t window, uint32_t parent)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &parent);
    xcb_flush(connection);
}

} // namespace

void TForm::SetPopupParent(TForm* parent)
{
    RequireMainThread(ClassName(), "SetPopupParent");
    popupParent_ = parent != this ? parent : nullptr;
    if (Impl().widget->isVisible())
        ApplyPopupParent();
}

// Qt may replace the platform window (a change of flags), so the link goes
// on at every mapping.
void TForm::ApplyPopupParent()
{
    QWidget* widget = Impl().widget;
    TForm* parent = popupParent_.Get();
    QWidget* parentWidget = parent != nullptr ? parent->Impl().widget : nullptr;
    if (parentWidget != nullptr)
        parentWidget->winId();
    widget->winId();
    if (QWindow* window = widget->windowHandle())
        window->setTransientParent(parentWidget != nullptr ? parentWidget->windowHandle() : nullptr);
    // Qt leaves the hint off a window it maps with a modality of its own; a
    // window manager keeps a window above its parent only with it, so a click
    // on the parent would raise that over its modal form.
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr || parentWidget == nullptr || !widget->isVisible())
        return;
    WriteTransientFor(connection, NativeWindow(*widget), NativeWindow(*parentWidget));
}

void TForm::WindowManaged()
{
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr)
        return;
    for (TForm* form : allForms)
        if (form != this && form->PopupParent() == this && form->Impl().widget->isVisible())
            form->ApplyPopupParent();
    const std::vector<QWidget*> boxes = MessageBoxesOver(*this);
    for (QWidget* box : boxes)
        WriteTransientFor(connection, NativeWindow(*box), NativeWindow(*Impl().widget));
    // What blocks the form comes back over it, with the keyboard.
    if (!boxes.empty())
        KeepMessageBoxesInFront(*this);
}

bool TForm::Mappable() const
{
    if (runningOnShow_ || Width() < 1 || Height() < 1)
        return false;
    return !(alphaBlend_ && alphaBlendValue_ == 0 && !x11::CompositorRunning());
}

void TForm::ApplyVisibility()
{
    QWidget* widget = Impl().widget;
    const bool mapped = Visible() && Mappable();
    if (alphaBlend_ && x11::CompositorRunning())
        widget->setWindowOpacity(alphaBlendValue_ / 255.0);
    else if (widget->windowOpacity() != 1.0)
        widget->setWindowOpacity(1.0);
    const bool wasMapped = widget->isVisible();
    if (mapped && !wasMapped) {
        WatchWindowManager();
        KeepTitleBarInWorkArea();
        ApplyPopupParent();
    }
    widget->setVisible(mapped);
    if (mapped && !wasMapped) {
        MarkSkipTaskbar();
        ApplyPopupParent();
        // A window mapped again goes to the top, over its own transients.
        KeepMessageBoxesInFront(*this);
    }
}

// Qt knows no flag for it, and may replace the platform window as it maps
// it, so the hint goes on the mapped window: through the window manager where
// one handles _NET_WM_STATE, else on the property itself.
void TForm::MarkSkipTaskbar()
{
    if (!skipTaskbar_)
        return;
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr)
        return;
    const uint32_t window = NativeWindow(*Impl().widget);
    const uint32_t state = x11::Atom(connection, "_NET_WM_STATE");
    const uint32_t skipTaskbar = x11::Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const uint32_t skipPager = x11::Atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (x11::WindowManagerSupports(connection, "_NET_WM_STATE")) {
        constexpr uint32_t kAdd = 1;
        x11::SendToWindowManager(connection, window, state, {kAdd, skipTaskbar, skipPager, kSourcePager});
    } else {
        std::vector<uint32_t> atoms = x11::Property32(connection, window, state);
        for (uint32_t atom : {skipTaskbar, skipPager})
            if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
                atoms.push_back(atom);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
}

void TForm::SetAlphaBlend(bool on)
{
    alphaBlend_ = on;
    ApplyVisibility();
}

void TForm::SetAlphaBlendValue(int value)
{
    alphaBlendValue_ = std::clamp(value, 0, 255);
    ApplyVisibility();
}

void TForm::SetStayOnTop(bool on)
{
    SetWindowFlag(stayOnTop_, on);
}

void TForm::SetNoActivate(bool on)
{
    SetWindowFlag(noActivate_, on);
    if (on && activeForm.Get() == this)
        activeForm = nullptr;
}

void TForm::SetSkipTaskbar(bool on)
{
    SetWindowFlag(skipTaskbar_, on);
}

void TForm::SetWindowFlag(bool& flag, bool on)
{
    RequireMainThread(ClassName(), "SetWindowFlag");
    if (flag == on)
        return;
    flag = on;
    ApplyWindowFlags();
}

void TForm::BringToForeground()
{
    RequireMainThread(ClassName(), "BringToForeground");
    if (!Visible() || !Alive())
        return;
    RaiseAndActivateWindow();
    // What blocks the form comes back over it, with the keyboard.
    KeepMessageBoxesInFront(*this);
}

void TForm::RaiseAndActivateWindow()
{
    QWidget* widget = Impl().widget;
    // The offscreen platform has no stacking (and says so on every raise).
    if (!NobodyToAsk())
        widget->raise();
    Activate();
    if (noActivate_)
        return;
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr || !widget->isVisible()) {
        widget->activateWindow();
        return;
    }
    const uint32_t window = NativeWindow(*widget);
    if (x11::WindowManagerSupports(connection, "_NET_ACTIVE_WINDOW")) {
        // As a pager acting for the user, which window managers obey without
        // their focus-stealing prevention.
        x11::SendToWindowManager(connection, window, x11::Atom(connection, "_NET_ACTIVE_WINDOW"),
                                 {kSourcePager, XCB_CURRENT_TIME});
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

void TForm::CaptionChanged()
{
    Impl().widget->setWindowTitle(ToQString(Caption()));
}

void TForm::WindowGeometryChanged()
{
    QWidget* widget = Impl().widget;
    if (widget == nullptr || !widget->isVisible() || applying_)
        return;
    const WindowFrame frame = PlatformFrame();
    const QRect client = widget->geometry();
    // Placed with another frame than the one it got, the window stands that
    // difference off the bounds asked, and those, read back and asked again,
    // would move it further at every placement. So it is placed again, at the
    // bounds asked: this report may still carry older ones.
    const bool placeAgain = placementKept_ && !frame.None() && !(frame == frame_) &&
                            windowState_ == TWindowState::wsNormal && !HeldByManager(*widget);
    const WindowFrame reckoned = frame_;
    ReckonFrame(frame);
    applying_ = true;
    // A fixed border's window keeps the client it is laid out for; a
    // sizeable one the outer size asked, as the user left it.
    if (placeAgain && Sizeable())
        StoreBounds(placement_.Left, placement_.Top, placement_.Width(), placement_.Height());
    else if (placeAgain)
        StoreBounds(placement_.Left, placement_.Top, placement_.Width() - reckoned.Width() + frame_.Width(),
                    placement_.Height() - reckoned.Height() + frame_.Height());
    else
        StoreBounds(client.x() - frame_.left, client.y() - frame_.top, client.width() + frame_.Width(),
                    client.height() + frame_.Height());
    applying_ = false;
    if (placeAgain)
        ApplyGeometry();
    else if (menuBar_ != nullptr)
        menuBar_->Place(client.width());
}

void TForm::WindowFrameAnnounced()
{
    if (!Impl().widget->isVisible() || applying_)
        return;
    const WindowFrame frame = PlatformFrame();
    if (!frame.None() && !(frame == frame_))
        WindowGeometryChanged();
}

void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags;
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
        flags = Qt::Tool;
        break;
    case TFormBorderStyle::bsDialog:
        flags = Qt::Dialog;
        break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable:
        flags = Qt::Window;
        break;
    }
    if (borderStyle_ != TFormBorderStyle::bsNone) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_ & biMinimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_ & biMaximize)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (stayOnTop_)
        flags |= Qt::WindowStaysOnTopHint;
    if (noActivate_)
        flags |= Qt::WindowDoesNotAcceptFocus;
    QWidget* widget = Impl().widget;
    if (widget->windowFlags() == flags && !skipTaskbar_)
        return;
    // A window on the screen keeping its type takes its new frame in place,
    // from the window manager, which also sets its states then. Qt would
    // unmap and map it again: a manager managing it anew forgets the boxes
    // transient for it, and one that meets the map before the unmap loses
    // the window from its frame.
    const bool sameType = (widget->windowFlags() & Qt::WindowType_Mask) == (flags & Qt::WindowType_Mask);
    xcb_connection_t* connection = x11::Connection();
    if (widget->isVisible() && sameType && widget->windowHandle() != nullptr && connection != nullptr &&
        x11::WindowManagerSupports(connection, "_NET_WM_STATE")) {
        widget->overrideWindowFlags(flags);
        widget->windowHandle()->setFlags(flags);
        MarkSkipTaskbar();
        ApplyGeometry();
        return;
    }
    // Qt re-creates the window, hidden: it comes back in place, and the form
    // hears of no show or activation.
    const bool wasActive = activeForm.Get() == this;
    applying_ = true;
    widget->setWindowFlags(flags);
    applying_ = false;
    ApplyGeometry();
    ApplyVisibility();
    if (wasActive)
        SyncWindowActivation();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == borderIcons_)
        return;
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetIcon(const TGraphic& icon)
{
    RequireMainThread(ClassName(), "SetIcon");
    Impl().widget->setWindowIcon(icon.Empty() ? QIcon() : QIcon(QPixmap::fromImage(icon.Impl().Drawn())));
}

void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    Qt::WindowStates states = Qt::WindowNoState;
    if (state == TWindowState::wsMinimized)
        states = Qt::WindowMinimized;
    else if (state == TWindowState::wsMaximized)
        states = Qt::WindowMaximized;
    Impl().widget->setWindowState(states);
}

void TForm::SetMinSize(int width, int height)
{
    minWidth_ = std::max(0, width);
    minHeight_ = std::max(0, height);
    ApplySizeLimits(Impl().widget->width(), Impl().widget->height());
}

TModalResult TForm::ShowModal()
{
    RequireMainThread(ClassName(), "ShowModal");
    if (modalLoop_ != nullptr || !Alive())
        return mrNone;
    DispatchScope scope;
    TWeakRef<TForm> self(this);
    TWeakRef<TForm> opener(Application::ActiveForm());
    ModalLoop modal;
    modalLoop_ = &modal;
    modalResult_ = mrNone;
    QWidget* widget = Impl().widget;
    widget->hide();
    // Modal to its opener's chain only: alert windows and pop-ups beside it
    // stay usable.
    TForm* blocked = opener && opener->Modal() ? opener.Get() : Application::MainForm();
    if (blocked == nullptr)
        blocked = opener.Get();
    const TWeakRef<TForm> ownParent(popupParent_.Get());
    if (blocked != nullptr && blocked != this && popupParent_.Get() == nullptr)
        popupParent_ = blocked;
    widget->setWindowModality(popupParent_.Get() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    WatchClicksOnBlockedForms();
    Show();
    if (self && Seams().modalScript)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->Modal() && Seams().modalScript) {
                    DispatchScope inner;
                    Seams().modalScript(*self.Get());
                }
            },
            Qt::QueuedConnection);
    TCloseAction action = TCloseAction::caHide;
    while (self) {
        if (modalResult_ == mrNone)
            modal.loop.exec();
        if (!self)
            break;
        // The whole program is ending (every loop was told to exit).
        if (modalResult_ == mrNone) {
            modalResult_ = mrCancel;
            break;
        }
        if (!CloseQuery()) {
            modalResult_ = mrNone;
            continue;
        }
        action = TCloseAction::caHide;
        if (auto slot = OnClose)
            slot(this, action);
        if (action != TCloseAction::caNone)
            break;
        modalResult_ = mrNone;
    }
    if (!self)
        return mrCancel;
    const TModalResult result = modalResult_;
    modalLoop_ = nullptr;
    Hide();
    widget->setWindowModality(Qt::NonModal);
    popupParent_ = ownParent.Get();
    if (opener)
        opener->Activate();
    if (action == TCloseAction::caFree)
        Free();
    return result;
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (result != mrNone && modalLoop_ != nullptr)
        modalLoop_->loop.exit();
}

void TForm::Close()
{
    RequireMainThread(ClassName(), "Close");
    if (modalLoop_ != nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    if (closing_ || !Alive())
        return;
    DispatchScope scope;
    TWeakRef<TForm> self(this);
    closing_ = true;
    const bool canClose = CloseQuery();
    TCloseAction action = TCloseAction::caHide;
    if (self && canClose)
        if (auto slot = OnClose)
            slot(this, action);
    if (!self)
        return;
    closing_ = false;
    if (canClose)
        RunCloseAction(action);
}

void TForm::RunCloseAction(TCloseAction action)
{
    const bool endsProgram =
        this == mainForm.Get() && (action == TCloseAction::caHide || action == TCloseAction::caFree);
    switch (action) {
    case TCloseAction::caNone:
        return;
    case TCloseAction::caHide:
        Hide();
        break;
    case TCloseAction::caMinimize:
        SetWindowState(TWindowState::wsMinimized);
        break;
    case TCloseAction::caFree:
        Free();
        break;
    }
    if (endsProgram)
        QCoreApplication::exit(0);
}

bool TForm::CloseQuery()
{
    DispatchScope scope;
    bool canClose = true;
    if (auto slot = OnCloseQuery)
        slot(this, canClose);
    return canClose;
}

bool TForm::Active() const
{
    return activeForm.Get() == this;
}

void TForm::Activate()
{
    if (!Alive() || activeForm.Get() == this || noActivate_)
        return;
    DispatchScope scope;
    TWeakRef<TForm> self(this);
    TWeakRef<TForm> old(activeForm);
    activeForm = this;
    if (old) {
        old->SendActivate(false);
        if (auto slot = old->OnDeactivate)
            slot(old.Get());
    }
    if (self && activeForm.Get() == this) {
        Raised();
        SendActivate(true);
        if (auto slot = OnActivate)
            slot(this);
    }
    SyncWindowActivation();
}

void TForm::SendActivate(bool active)
{
    if (activateSent_ == active || !Alive())
        return;
    activateSent_ = active;
    Perform(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void TForm::WindowActivationChanged(bool active)
{
    // The window left and came back while its flags changed.
    if (applying_)
        return;
    if (active) {
        if (activeForm.Get() == this)
            SendActivate(true);
        else if (activeForm && activeForm->Visible())
            // The platform activated a window on its own (a newly shown one):
            // the layer's choice stands.
            SyncWindowActivation();
        else
            Activate();
        return;
    }
    // Switches between our own forms went through Activate already; only a
    // switch to another program is news, and only for the message hook.
    QWidget* now = QApplication::activeWindow();
    if (now == nullptr || dynamic_cast<ControlWidget*>(now) == nullptr)
        SendActivate(false);
}

void TForm::WindowStateChanged()
{
    const Qt::WindowStates states = Impl().widget->windowState();
    if (states & Qt::WindowMinimized)
        windowState_ = TWindowState::wsMinimized;
    else if (states & Qt::WindowMaximized)
        windowState_ = TWindowState::wsMaximized;
    else
        windowState_ = TWindowState::wsNormal;
    // The manager places a maximised window, and a restored one, itself.
    if (windowState_ != TWindowState::wsNormal)
        placementKept_ = false;
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == nullptr) {
        activeControl_ = nullptr;
        return;
    }
    control->SetFocus();
}

void TForm::FocusMoved(TWinControl* control)
{
    if (control == activeControl_.Get() || control == this)
        return;
    DispatchScope scope;
    TWeakRef<TWinControl> old(activeControl_);
    TWeakRef<TWinControl> next(control);
    activeControl_ = control;
    // Both show their focus state (a flat edit's fill).
    for (TWinControl* moved : {old.Get(), next.Get()})
        if (moved != nullptr)
            moved->Invalidate();
    if (old)
        if (auto slot = old->OnExit)
            slot(old.Get());
    if (next)
        if (auto slot = next->OnEnter)
            slot(next.Get());
}

bool TForm::DialogKey(uint16_t key, TWinControl* focused)
{
    // A focused flat button is a button too: Enter clicks it.
    if (auto* flat = dynamic_cast<TFlatButton*>(focused); flat != nullptr && key == 0x0D) {
        flat->Click();
        return true;
    }
    TButton* button = nullptr;
    if (key == 0x0D) {
        button = dynamic_cast<TButton*>(focused);
        if (button == nullptr)
            button = FindDialogButton(*this, false);
    } else if (key == 0x1B) {
        button = FindDialogButton(*this, true);
    }
    if (button == nullptr)
        return false;
    button->Click();
    return true;
}

int TForm::VertScrollRange() const
{
    if (scrollRange_ > 0)
        return scrollRange_;
    int extent = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* child = Controls(i);
        if (child->Visible() && child->Align() == TAlign::alNone)
            extent = std::max(extent, child->Top() + child->Height() + scrollPosition_);
    }
    return extent;
}

void TForm::SetVertScrollRange(int range)
{
    scrollRange_ = std::max(0, range);
    SetVertScrollPosition(scrollPosition_);
}

bool TForm::ScrollBarShown() const
{
    return VertScrollRange() > ClientHeight();
}

void TForm::SetVertScrollPosition(int position)
{
    RequireMainThread(ClassName(), "SetVertScrollPosition");
    const int limit = std::max(0, VertScrollRange() - ClientHeight());
    position = std::clamp(position, 0, limit);
    const int delta = scrollPosition_ - position;
    scrollPosition_ = position;
    if (delta != 0)
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* child = Controls(i);
            if (child->Align() == TAlign::alNone)
                child->SetBounds(child->Left(), child->Top() + delta, child->Width(), child->Height());
        }
    UpdateScrollBar();
}

void TForm::UpdateScrollBar()
{
    const bool shown = ScrollBarShown();
    if (scrollBar_ == nullptr) {
        if (!shown)
            return;
        scrollBar_ = new FormScrollBar;
        scrollBar_->bar = new QScrollBar(Qt::Vertical, Impl().widget);
        QObject::connect(scrollBar_->bar, &QScrollBar::valueChanged, [this](int value) {
            if (value != scrollPosition_) {
                DispatchScope scope;
                SetVertScrollPosition(value);
            }
        });
    }
    QScrollBar* bar = scrollBar_->bar;
    const QSignalBlocker quiet(bar);
    bar->setRange(0, std::max(0, VertScrollRange() - ClientHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setValue(scrollPosition_);
    bar->setGeometry(ClientWidth() - kScrollBarWidth, MenuBarHeight(), kScrollBarWidth, std::max(0, ClientHeight()));
    bar->setVisible(shown);
    bar->raise();
    if (scrollBar_->shown != shown) {
        scrollBar_->shown = shown;
        Realign();
    }
}

TRect TForm::AlignRect() const
{
    TRect rect = TWinControl::AlignRect();
    if (ScrollBarShown())
        rect.Right -= kScrollBarWidth;
    return rect;
}

void TForm::BoundsChanged(bool sizeChanged)
{
    TWinControl::BoundsChanged(sizeChanged);
    // Growing from or shrinking to nothing maps or unmaps the window.
    if (sizeChanged && Visible() && Impl().widget->isVisible() != Mappable())
        ApplyVisibility();
    if (sizeChanged && scrollBar_ != nullptr)
        SetVertScrollPosition(scrollPosition_);
}

void TForm::SetMenu(TMainMenu* menu)
{
    RequireMainThread(ClassName(), "SetMenu");
    menu_ = menu;
    UpdateMenuBar();
}

void TForm::UpdateMenuBar()
{
    menuBarPending_ = false;
    if (!Alive() || (menuBar_ == nullptr && !menu_))
        return;
    if (menuBar_ == nullptr)
        menuBar_ = new FormMenuBar(Impl().widget);
    const int oldHeight = menuBar_->Height();
    menuBar_->Rebuild(menu_.Get());
    menuBar_->Place(std::max(0, ClientWidth()));
    if (menuBar_->Height() == oldHeight)
        return;
    // The outer size stays: the client area gives up or takes back the bar.
    ClientOffsetChanged();
    Realign();
    UpdateScrollBar();
    Resized();
}

void TForm::UpdateMenuBarSoon()
{
    if (menuBarPending_)
        return;
    menuBarPending_ = true;
    TWeakRef<TForm> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            TForm* form = self.Get();
            if (form == nullptr)
                return;
            // Not under an open menu of the bar: its items would go with it.
            if (form->menuBar_ != nullptr && form->menuBar_->Open()) {
                form->menuBarPending_ = false;
                QTimer::singleShot(50, QCoreApplication::instance(), [self] {
                    if (TForm* again = self.Get())
                        again->UpdateMenuBarSoon();
                });
                return;
            }
            DispatchScope scope;
            form->UpdateMenuBar();
        },
        Qt::QueuedConnection);
}

void MainMenuChanged(const TMainMenu& menu)
{
    for (TForm* form : allForms)
        if (form->Menu() == &menu)
            form->UpdateMenuBarSoon();
}

LRESULT TForm::Dispatch(TMessageId message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        Close();
    else if (message == WM_QUERYENDSESSION)
        return CloseQuery() ? 1 : 0;
    return 0;
}

LRESULT TForm::Perform(TMessageId message, WPARAM wParam, LPARAM lParam)
{
    DispatchScope scope;
    return Dispatch(message, wParam, lParam);
}

bool TForm::MouseWheel(int delta, TShiftState shift, TPoint screenPos)
{
    DispatchScope scope;
    bool handled = false;
    auto slot = delta > 0 ? OnMouseWheelUp : OnMouseWheelDown;
    if (slot)
        slot(this, shift, screenPos, handled);
    return handled;
}

TPoint TForm::ClientOrigin() const
{
    const QPoint origin = Impl().widget->mapToGlobal(QPoint(0, MenuBarHeight()));
    return TPoint{origin.x(), origin.y()};
}

void TForm::Detach()
{
    if (auto slot = OnDestroy) {
        DispatchScope scope;
        slot(this);
    }
    if (modalLoop_ != nullptr)
        modalLoop_->loop.exit();
    if (scrollBar_ != nullptr)
        QObject::disconnect(scrollBar_->bar, nullptr, nullptr, nullptr);
    delete scrollBar_;
    scrollBar_ = nullptr;
    delete menuBar_;
    menuBar_ = nullptr;
    if (activeForm.Get() == this)
        activeForm = nullptr;
    BusFormGone(*this);
    HotKeysFormGone(*this);
    std::erase(allForms, this);
    OnShow = nullptr;
    OnHide = nullptr;
    OnDestroy = nullptr;
    OnActivate = nullptr;
    OnDeactivate = nullptr;
    OnCloseQuery = nullptr;
    OnClose = nullptr;
    OnMouseWheelUp = nullptr;
    OnMouseWheelDown = nullptr;
    TWinControl::Detach();
}

} // namespace plat
