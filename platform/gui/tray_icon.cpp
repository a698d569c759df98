/*
 * Shows a system tray icon for TrayIcon, turns tray activations into its mouse-down and
 * double-click events, and hides or restores the application's main form. The Qt tray icon is
 * created on the main thread the first time SetActive or SetIconVisible make it wanted; after that
 * it is only shown or hidden. HideApplication hides the main form when a tray host exists.
 * Otherwise it minimises the form and attaches a RestoreWatcher, which calls ShowApplication once
 * the window leaves the minimised state. ShowApplication and Detach remove that watcher, and a
 * value set in TrayHostOverride replaces Qt's answer in HostAvailable.
 */
#include "platform/gui/tray_icon.h"

#include "platform/gui/form.h"
#include "platform/gui/image_list.h"
#include "platform/gui/internal/graphic_impl.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/tray_icon_impl.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/menu.h"

#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace plat {
namespace {

// Sees the minimised main form come back, whoever restores it.
class RestoreWatcher : public QObject {
public:
    // Parented to the window's widget, so Qt deletes the watcher with the window. The tray is held
    // weakly because it may go first.
    RestoreWatcher(TrayIcon& tray, QWidget& window) : QObject(&window), tray_(&tray)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Any state change that leaves the window not minimised counts as a restore, including a
        // change to maximised.
        if (event->type() == QEvent::WindowStateChange &&
            !(static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized))
            if (TrayIcon* tray = tray_.Get())
                tray->ShowApplication();
        // Returns false so the window still receives the event.
        return false;
    }

private:
    TWeakRef<TrayIcon> tray_;
};

void RestoreFromMinimised(TForm& form)
{
    QWidget* window = form.Impl().widget;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

} // namespace

std::optional<bool>& TrayHostOverride()
{
    // Empty unless a value is set; while empty, HostAvailable asks Qt.
    static std::optional<bool> present;
    return present;
}

TrayIconImpl::~TrayIconImpl()
{
    StopWatchingRestore();
    // The QSystemTrayIcon is created without a Qt parent, so the impl deletes it.
    delete icon;
}

void TrayIconImpl::Activated(TrayIcon& tray, QSystemTrayIcon::ActivationReason reason)
{
    DispatchScope scope;
    // The handlers may free the tray, and self tells whether it still lives before the menu is
    // shown.
    TWeakRef<TrayIcon> self(&tray);
    // The cursor position at activation is used as the click point for every event below.
    const QPoint at = QCursor::pos();
    auto mouseDown = [&](TMouseButton button) {
        if (auto slot = tray.OnMouseDown)
            slot(&tray, button, 0, at.x(), at.y());
    };
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        mouseDown(TMouseButton::mbLeft);
        break;
    case QSystemTrayIcon::DoubleClick:
        if (auto slot = tray.OnDblClick)
            slot(&tray);
        break;
    case QSystemTrayIcon::MiddleClick:
        mouseDown(TMouseButton::mbMiddle);
        break;
    // A right click sends a right mouse-down first, then pops up the tray's menu at the cursor
    // with the tray as its popup component.
    case QSystemTrayIcon::Context:
        mouseDown(TMouseButton::mbRight);
        if (self)
            if (TPopupMenu* menu = tray.PopupMenu()) {
                menu->SetPopupComponent(&tray);
                menu->Popup(at.x(), at.y());
            }
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void TrayIconImpl::WatchRestore(TrayIcon& tray, TForm& form)
{
    // At most one watcher exists; repeated HideApplication calls keep the first one.
    if (restoreWatcher == nullptr)
        restoreWatcher = new RestoreWatcher(tray, *form.Impl().widget);
}

void TrayIconImpl::StopWatchingRestore()
{
    if (restoreWatcher == nullptr)
        return;
    // It may be running its own filter now.
    restoreWatcher->parent()->removeEventFilter(restoreWatcher);
    // deleteLater rather than delete, because this can run from the watcher's own eventFilter
    // through ShowApplication.
    restoreWatcher->deleteLater();
    restoreWatcher = nullptr;
}

TrayIcon::TrayIcon(TComponent* owner) : TComponent(owner), impl_(std::make_unique<TrayIconImpl>())
{
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::HostAvailable()
{
    if (const std::optional<bool>& present = TrayHostOverride())
        return *present;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetActive(bool active)
{
    active_ = active;
    UpdateShown();
}

void TrayIcon::SetIconVisible(bool visible)
{
    iconVisible_ = visible;
    UpdateShown();
}

void TrayIcon::SetIcons(TImageList* icons)
{
    icons_ = icons;
    UpdateIcon();
}

void TrayIcon::SetIconIndex(int index)
{
    iconIndex_ = index;
    UpdateIcon();
}

void TrayIcon::SetHint(const std::string& hint)
{
    hint_ = hint;
    // Before the icon exists the hint is only stored; UpdateShown applies it when it creates the
    // icon.
    if (impl_->icon != nullptr)
        impl_->icon->setToolTip(ToolTipFor(hint_));
}

void TrayIcon::UpdateIcon()
{
    if (impl_->icon == nullptr)
        return;
    // Without an image list the graphic is empty and the blank branch below is taken.
    const TGraphic image = icons_ != nullptr ? icons_->Image(iconIndex_) : TGraphic();
    if (!image.Empty()) {
        impl_->icon->setIcon(QIcon(QPixmap::fromImage(image.Impl().Drawn())));
        return;
    }
    // Qt shows no icon without a picture; an empty one keeps the place.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    impl_->icon->setIcon(QIcon(blank));
}

void TrayIcon::UpdateShown()
{
    RequireMainThread(ClassName(), "SetActive");
    // Shown only when active_, iconVisible_ and Alive() all hold.
    const bool shown = active_ && iconVisible_ && Alive();
    if (impl_->icon == nullptr) {
        // No icon is created while it is not wanted; once created it is kept and only hidden.
        if (!shown)
            return;
        impl_->icon = new QSystemTrayIcon;
        QObject::connect(impl_->icon, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) { impl_->Activated(*this, reason); });
        UpdateIcon();
        impl_->icon->setToolTip(ToolTipFor(hint_));
    }
    impl_->icon->setVisible(shown);
}

void TrayIcon::ShowApplication()
{
    RequireMainThread(ClassName(), "ShowApplication");
    applicationVisible_ = true;
    // The watcher goes first, because restoring the window below would otherwise trigger its
    // filter and call back into here.
    impl_->StopWatchingRestore();
    TForm* form = Application::MainForm();
    if (form == nullptr)
        return;
    // Read before restoring, to know whether the form must also be brought to the foreground.
    const bool minimised = form->Impl().widget->windowState() & Qt::WindowMinimized;
    RestoreFromMinimised(*form);
    form->Show();
    // A window manager may handle a minimise asked for just before after
    // this restore, which it then undoes; an activation it handles after
    // both, and it shows the window whatever came before.
    if (minimised)
        form->BringToForeground();
}

void TrayIcon::HideApplication()
{
    RequireMainThread(ClassName(), "HideApplication");
    applicationVisible_ = false;
    TForm* form = Application::MainForm();
    if (form == nullptr)
        return;
    if (HostAvailable()) {
        form->Hide();
        return;
    }
    // Logged only once per process, however often the application is hidden.
    static bool logged = false;
    if (!logged) {
        logged = true;
        LayerLog("[TrayIcon::HideApplication] No tray host: the main window is minimised instead of hidden");
    }
    QWidget* window = form->Impl().widget;
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    // A hidden window with no tray icon could not be reached at all.
    if (!form->Visible())
        form->Show();
    // If the user restores the window some other way, the watcher calls ShowApplication, which
    // sets applicationVisible_ back to true.
    impl_->WatchRestore(*this, *form);
}

void TrayIcon::Detach()
{
    OnMouseDown = nullptr;
    OnDblClick = nullptr;
    impl_->StopWatchingRestore();
    // The icon is only hidden here; the impl deletes it in its destructor.
    if (impl_->icon != nullptr)
        impl_->icon->hide();
    TComponent::Detach();
}

} // namespace plat
