/*
 * Drives and inspects the GUI layer from tests through Qt: it starts the layer on the offscreen
 * platform, injects mouse and key events into the widgets behind controls, reads window, menu,
 * cursor and tool tip state back, and grabs pixels. HostWidget and HostPoint turn a control and a
 * client point into a widget and a point in it; WindowAt then maps that point to the top-level
 * window, where QTest delivers mouse input. Most input helpers end with Flush, so the test sees
 * the event's effects once the call returns. Every golden comparison goes through
 * ImageMatchesGolden, which blacks out ignored areas, counts pixels beyond a per-channel tolerance
 * and writes actual and diff images when it fails.
 */
#include "platform/testing/gui_harness.h"

#include "platform/gui/edit.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/internal/key_codes.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/internal/x11.h"
#include "platform/gui/text_metrics.h"
#include "platform/gui/win_control.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace plat::testing {
namespace {

QWidget* HostWidget(const TControl& control)
{
    // A windowed control has its own widget; a non-windowed one is painted on its parent's widget,
    // and without a parent there is no host.
    if (control.IsWindowed())
        return static_cast<const TWinControl&>(control).Impl().widget;
    return control.Parent() != nullptr ? control.Parent()->Impl().widget : nullptr;
}

// A point of the control's client area in its host widget's coordinates.
QPoint HostPoint(const TControl& control, int x, int y)
{
    if (control.IsWindowed()) {
        const TPoint offset = static_cast<const TWinControl&>(control).ClientOffset();
        return QPoint(x + offset.x, y + offset.y);
    }
    const TPoint offset = control.Parent()->ClientOffset();
    // Example: a control at Left 10, Top 20 under a parent whose client offset is (0, 24) maps
    // client point (3, 4) to (13, 48).
    return QPoint(x + control.Left() + offset.x, y + control.Top() + offset.y);
}

// The control's point in its form window's coordinates.
QWindow* WindowAt(const TControl& control, int x, int y, QPoint& local)
{
    QWidget* host = HostWidget(control);
    if (host == nullptr)
        return nullptr;
    const QPoint inHost = HostPoint(control, x, y);
    QWidget* top = host->window();
    // mapTo adds the positions of the widgets between host and window, giving the point QTest
    // needs for the window handle.
    local = host->mapTo(top, inHost);
    return top->windowHandle();
}

Qt::MouseButton ToQtButton(TMouseButton button)
{
    switch (button) {
    case TMouseButton::mbRight:
        return Qt::RightButton;
    case TMouseButton::mbMiddle:
        return Qt::MiddleButton;
    case TMouseButton::mbLeft:
        break;
    }
    // mbLeft, and any value the switch does not name, give the left button.
    return Qt::LeftButton;
}

QImage GrabImage(const TControl& control)
{
    QWidget* host = HostWidget(control);
    if (host == nullptr)
        return QImage();
    // A form's menu bar is no part of its client area.
    const QRect area = control.IsWindowed() ? host->rect().adjusted(0, HostPoint(control, 0, 0).y(), 0, 0)
                                            : QRect(HostPoint(control, 0, 0), QSize(control.Width(), control.Height()));
    // For a windowed control the area keeps the full width and starts at its client offset's y,
    // e.g. 24 rows down for an offset of (0, 24). RGB32 matches the format the golden is converted
    // to, so pixels compare channel by channel.
    return host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares with a golden PNG; see MatchesGolden.
void BlackOut(QImage& image, const std::vector<TRect>& areas)
{
    // Paints each area solid black in place, so anything drawn there is equal once both images get
    // the same treatment.
    QPainter painter(&image);
    for (const TRect& area : areas)
        painter.fillRect(QRect(area.Left, area.Top, area.Width(), area.Height()), Qt::black);
}

::testing::AssertionResult ImageMatchesGolden(const QImage& grab, const std::string& goldenPath,
                                              const std::string& outputFolder, int tolerance, double maxShare,
                                              const std::vector<TRect>& ignored = {})
{
    // Works on a copy so the caller's image keeps its ignored areas.
    QImage actual = grab;
    BlackOut(actual, ignored);
    const QString golden = QString::fromStdString(goldenPath);
    const char* update = std::getenv("DALMORA_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites; the assertion then passes without any comparison.
    if (update != nullptr && std::string(update) == "1") {
        actual.save(golden, "PNG");
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    // A missing or unreadable golden loads as a null image, which is reported below, after the
    // output folder exists.
    QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    if (!expected.isNull())
        BlackOut(expected, ignored);
    const QString name = QFileInfo(golden).completeBaseName();
    QDir().mkpath(QString::fromStdString(outputFolder));
    // Names come from the golden's base name: golden button.png gives button.actual.png and
    // button.diff.png.
    const QString actualPath = QString::fromStdString(outputFolder) + "/" + name + ".actual.png";
    const QString diffPath = QString::fromStdString(outputFolder) + "/" + name + ".diff.png";
    if (expected.isNull()) {
        actual.save(actualPath, "PNG");
        return ::testing::AssertionFailure() << "no golden at " << goldenPath;
    }
    // Images of different sizes are not compared pixel by pixel, and no diff is written.
    if (expected.size() != actual.size()) {
        actual.save(actualPath, "PNG");
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", golden "
                                             << expected.width() << "x" << expected.height();
    }
    QImage diff(actual.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    long long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // A pixel differs when its largest channel difference exceeds tolerance: with
            // tolerance 24, a red difference of 30 counts even if green and blue agree.
            const int worst =
                std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            if (worst > tolerance) {
                ++differing;
                // The diff stays white where pixels match and is red where they differ.
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    // Example: 150 differing pixels in a 100x100 grab give share 0.015, above the default 0.01, so
    // it fails; 100 pixels give exactly 0.01 and pass, as the bound is inclusive.
    const double share = static_cast<double>(differing) / (static_cast<double>(actual.width()) * actual.height());
    if (share <= maxShare)
        return ::testing::AssertionSuccess();
    // Files are written only on failure; a passing comparison leaves the folder untouched.
    actual.save(actualPath, "PNG");
    diff.save(diffPath, "PNG");
    return ::testing::AssertionFailure() << differing << " pixels differ (share " << share << " > " << maxShare
                                         << "); actual and diff written to " << outputFolder;
}

} // namespace

void StartOffscreenGui()
{
    // Later calls return once the application exists, so every test's SetUp can call this.
    if (GuiApplication::Started())
        return;
    // Must be set before the application starts, since Qt picks its platform plugin when the
    // application is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    GuiApplication::Start();
}

std::string MissingFontFamilies()
{
    std::string missing;
    const QStringList families = QFontDatabase::families();
    // Example: with only DejaVu Sans installed the result is "Roboto Condensed, Liberation Sans".
    for (const char* family : {"Roboto Condensed", "Liberation Sans", "DejaVu Sans"}) {
        if (families.contains(QString::fromLatin1(family)))
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += family;
    }
    return missing;
}

void OffscreenGuiTest::SetUp()
{
    StartOffscreenGui();
    const std::string missing = MissingFontFamilies();
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(missing.empty()) << "font families missing (run tools/setup-debian): " << missing;
    // Resets metrics a previous test may have left fixed, so each test starts with real ones.
    TextMetrics::SetFixed(false);
}

void OffscreenGuiTest::TearDown()
{
    // Flushes first, so queued paints and deferred deletes run under the metrics the test used;
    // then real metrics are restored for the next test.
    Flush();
    TextMetrics::SetFixed(false);
}

void OffscreenGuiTest::UseFixedMetrics()
{
    TextMetrics::SetFixed(true);
}

bool WaitUntilExposed(const TForm& form)
{
    // kHangMs bounds the wait; qWaitForWindowExposed returns false once it passes.
    return QTest::qWaitForWindowExposed(form.Impl().widget, kHangMs);
}

bool SaveScreenshot(const std::string& path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // grabWindow(0) grabs the whole screen; false with no primary screen or when saving fails.
    return screen != nullptr && screen->grabWindow(0).save(QString::fromStdString(path), "PNG");
}

int TopLevelWindowCount()
{
    int count = 0;
    // Hidden top-level widgets are not counted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            ++count;
    return count;
}

int WidgetCount()
{
    // Qt makes its own desktop widget when first asked for a screen.
    const QWidgetList widgets = QApplication::allWidgets();
    return static_cast<int>(std::count_if(widgets.begin(), widgets.end(),
                                          [](const QWidget* widget) { return widget->windowType() != Qt::Desktop; }));
}

void Flush()
{
    GuiApplication::ProcessEvents();
}

void ForgetProgramEnd()
{
    // The application's loop clears the end that every loop was told of
    // when it returns; one that ends on its first turn clears it here.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    ForgetEndedQuestions();
}

void MousePress(const TControl& control, int x, int y, TMouseButton button)
{
    QPoint local;
    // Without a host widget nothing is sent, but queued work is still flushed.
    if (QWindow* window = WindowAt(control, x, y, local))
        QTest::mousePress(window, ToQtButton(button), Qt::NoModifier, local);
    Flush();
}

void MouseRelease(const TControl& control, int x, int y, TMouseButton button)
{
    QPoint local;
    if (QWindow* window = WindowAt(control, x, y, local))
        QTest::mouseRelease(window, ToQtButton(button), Qt::NoModifier, local);
    Flush();
}

void MouseMove(const TControl& control, int x, int y)
{
    QPoint local;
    if (QWindow* window = WindowAt(control, x, y, local))
        QTest::mouseMove(window, local);
    Flush();
}

void MouseClick(const TControl& control, int x, int y, TMouseButton button)
{
    // Each half flushes on its own, so handlers of the press run before the release arrives.
    MousePress(control, x, y, button);
    MouseRelease(control, x, y, button);
}

void MouseDoubleClick(const TControl& control, int x, int y)
{
    QPoint local;
    if (QWindow* window = WindowAt(control, x, y, local))
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, local);
    Flush();
}

void MouseWheel(const TControl& control, int x, int y, int delta)
{
    QPoint local;
    QWindow* window = WindowAt(control, x, y, local);
    if (window == nullptr)
        return;
    // The angle delta lies in y only, so the wheel scrolls vertically: 120 is one notch up.
    const QPoint global = window->mapToGlobal(local);
    QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Unlike the other mouse helpers, the event goes straight to the host widget, not through the
    // window.
    QWidget* target = HostWidget(control);
    QApplication::sendEvent(target, &event);
    Flush();
}

namespace {

QWidget* KeyTarget(const TWinControl& control)
{
    QWidget* widget = control.Impl().widget;
    // Keys go to the focus proxy when there is one, as Qt routes focus there.
    return widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
}

} // namespace

namespace {

int QtKeyOf(uint16_t key)
{
    const int qt = QtKeyOfVirtualKey(key);
    // Keys without a Qt counterpart become Qt::Key_unknown instead of 0.
    return qt != 0 ? qt : Qt::Key_unknown;
}

QString TextOf(uint16_t key, TShiftState shift)
{
    // With Ctrl and without Alt a letter types its control character: Ctrl+C gives 'C' - 'A' + 1 =
    // 3. Any other Ctrl or Alt combination types nothing.
    if (shift & (ssCtrl | ssAlt)) {
        if (key >= 'A' && key <= 'Z' && !(shift & ssAlt))
            return QString(QChar(key - 'A' + 1));
        return QString();
    }
    if (key >= 'A' && key <= 'Z')
        return QString(QChar((shift & ssShift) ? key : key + 32));
    if ((key >= '0' && key <= '9') || key == ' ')
        return QString(QChar(key));
    // Return, Escape and Backspace type their control characters; other keys, such as arrows, type
    // nothing.
    if (key == 0x0D)
        return QStringLiteral("\r");
    if (key == 0x1B)
        return QString(QChar(0x1B));
    if (key == 0x08)
        return QString(QChar(0x08));
    return QString();
}

Qt::KeyboardModifiers QtModifiersOf(TShiftState shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

} // namespace

void SendKey(TWinControl& control, uint16_t key, TShiftState shift, bool press, bool autoRepeat)
{
    // Shift with 'A' sends the text "A", Ctrl with 'A' sends character 1.
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyOf(key), QtModifiersOf(shift),
                    TextOf(key, shift), autoRepeat);
    // sendEvent delivers at once, past the event queue; Flush then runs what the handler queued.
    QApplication::sendEvent(KeyTarget(control), &event);
    Flush();
}

void TapKey(TWinControl& control, uint16_t key, TShiftState shift)
{
    SendKey(control, key, shift, true);
    SendKey(control, key, shift, false);
}

int WindowIconSize(const TForm& form)
{
    const QIcon icon = form.Impl().widget->windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // Uses the width of the last size in availableSizes.
    return sizes.isEmpty() ? 0 : sizes.last().width();
}

CaptionExtent MeasureCaption(const std::string& utf8)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return CaptionExtent{metrics.horizontalAdvance(QString::fromStdString(utf8)), metrics.height()};
}

std::string QtTranslation(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text).toStdString();
}

bool ShowsCursor(const TControl& control, TCursor cursor)
{
    QWidget* host = HostWidget(control);
    // Compares shapes only, and reads the host widget's own cursor, which an override cursor does
    // not change.
    return host != nullptr && host->cursor().shape() == ToQCursor(cursor).shape();
}

int OverrideCursorDepth()
{
    int depth = 0;
    QList<QCursor> popped;
    // Qt reports no depth for its override stack, so the cursors are popped and counted, then
    // pushed back.
    while (QGuiApplication::overrideCursor() != nullptr) {
        // push_front leaves the list bottom first, so setting them in list order rebuilds the
        // stack as it was.
        popped.push_front(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& cursor : popped)
        QGuiApplication::setOverrideCursor(cursor);
    return depth;
}

bool WindowIsActive(const TForm& form)
{
    return form.Impl().widget->isActiveWindow();
}

bool WindowMapped(const TForm& form)
{
    return form.Impl().widget->isVisible();
}

TPoint WindowPosition(const TForm& form)
{
    const QPoint position = form.Impl().widget->pos();
    return TPoint{position.x(), position.y()};
}

TPoint MappedToScreen(const TWinControl& control)
{
    const QPoint origin = control.Impl().widget->mapToGlobal(QPoint(0, 0));
    return TPoint{origin.x(), origin.y()};
}

uintptr_t NativeWindowId(const TForm& form)
{
    QWidget* widget = form.Impl().widget;
    // winId() creates the native window, so a handle exists even for a widget never shown.
    widget->winId();
    return widget->windowHandle() != nullptr ? static_cast<uintptr_t>(widget->windowHandle()->winId()) : 0;
}

uintptr_t ModalDialogWindowId()
{
    QWidget* dialog = QApplication::activeModalWidget();
    // Only QDialog-based modal widgets count; another kind of modal widget, or none, gives 0.
    if (qobject_cast<QDialog*>(dialog) == nullptr)
        return 0;
    dialog->winId();
    return dialog->windowHandle() != nullptr ? static_cast<uintptr_t>(dialog->windowHandle()->winId()) : 0;
}

void RejectModalDialog()
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

void TapModalDialogKey(uint16_t key)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr)
        return;
    // An inactive window has no focus yet: its activation would give the
    // keyboard to the first control of its tab chain.
    QWidget* focused = dialog->focusWidget();
    // Walks the focus chain until it comes round to the dialog, taking the first visible, enabled
    // widget that accepts Tab focus.
    for (QWidget* next = dialog->nextInFocusChain(); focused == nullptr && next != dialog;
         next = next->nextInFocusChain())
        if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) != 0)
            focused = next;
    QWidget* target = focused != nullptr ? focused : dialog;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // No modifiers; the text is what TextOf gives the bare key.
        QKeyEvent event(type, QtKeyOf(key), Qt::NoModifier, TextOf(key, 0));
        QApplication::sendEvent(target, &event);
    }
    Flush();
}

bool UserCanResize(const TForm& form)
{
    const QWidget* widget = form.Impl().widget;
    // A fixed-size window has equal minimum and maximum sizes; any difference counts as resizable.
    return widget->minimumSize() != widget->maximumSize();
}

bool HasMaximizeButton(const TForm& form)
{
    return form.Impl().widget->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

void SimulateOtherProgramActivated()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QT_WARNING_POP
    Flush();
}

bool WindowIsShown(const TForm& form)
{
    return form.Impl().widget->isVisible();
}

bool WindowIsMinimized(const TForm& form)
{
    return form.Impl().widget->isMinimized();
}

void UserRestoresWindow(TForm& form)
{
    QWidget* window = form.Impl().widget;
    // Clears only the minimised bit, keeping any maximised or full-screen state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    Flush();
}

std::string ShownText(const TWinControl& control)
{
    // Controls without an editor give an empty string; an editor with no "text" property gives an
    // invalid variant, which converts to empty too.
    QWidget* editor = control.Impl().editor;
    if (editor == nullptr)
        return std::string();
    const QVariant text = editor->property("text");
    return text.toString().toStdString();
}

void TypeText(TWinControl& control, const std::string& utf8)
{
    QWidget* widget = KeyTarget(control);
    // Each UTF-16 unit becomes one click with Key_unknown and the character as text, so a
    // character outside the Basic Multilingual Plane arrives as two surrogate halves.
    for (const QChar ch : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    Flush();
}

namespace {

QMenuBar* MenuBarOf(const TForm& form)
{
    // Only a direct child bar counts, and only while it would be visible with the form.
    QMenuBar* bar = form.Impl().widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar != nullptr && bar->isVisibleTo(form.Impl().widget) ? bar : nullptr;
}

QList<QAction*> VisibleActions(const QWidget& widget)
{
    QList<QAction*> visible;
    for (QAction* action : widget.actions())
        if (action->isVisible())
            visible.push_back(action);
    return visible;
}

QAction* MenuBarEntry(const TForm& form, int entry)
{
    QMenuBar* bar = MenuBarOf(form);
    if (bar == nullptr)
        return nullptr;
    const QList<QAction*> entries = VisibleActions(*bar);
    // Indices count visible entries only, so a hidden entry shifts the later ones; an index out of
    // range gives null.
    return entry >= 0 && entry < entries.size() ? entries[entry] : nullptr;
}

} // namespace

std::vector<std::string> MenuBarEntries(const TForm& form)
{
    std::vector<std::string> entries;
    if (QMenuBar* bar = MenuBarOf(form))
        for (QAction* action : VisibleActions(*bar))
            entries.push_back(action->text().toStdString());
    return entries;
}

std::vector<ShownMenuItem> MenuBarMenu(const TForm& form, int entry)
{
    std::vector<ShownMenuItem> items;
    QAction* action = MenuBarEntry(form, entry);
    if (action == nullptr || action->menu() == nullptr)
        return items;
    for (QAction* item : VisibleActions(*action->menu()))
        items.push_back(ShownMenuItem{item->isSeparator() ? std::string("-") : item->text().toStdString(),
                                      item->isChecked(), item->isEnabled()});
    return items;
}

std::string OpenMenuBarEntry(const TForm& form)
{
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QMenuBar* bar = MenuBarOf(form);
    if (open == nullptr || bar == nullptr)
        return std::string();
    // Hidden entries are searched too, so an open menu is found even if its entry is hidden.
    for (QAction* action : bar->actions())
        if (action->menu() == open)
            return action->text().toStdString();
    return std::string();
}

void ClickMenuBarEntry(const TForm& form, int entry)
{
    QAction* action = MenuBarEntry(form, entry);
    if (action == nullptr)
        return;
    QMenuBar* bar = MenuBarOf(form);
    // Clicks the centre of the entry's rectangle in the bar.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(action).center());
    Flush();
}

void ClickOpenMenuItem(const std::string& text)
{
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (open == nullptr)
        return;
    for (QAction* action : VisibleActions(*open))
        if (action->text().section(QLatin1Char('\t'), 0, 0).toStdString() == text) {
            QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, open->actionGeometry(action).center());
            break;
        }
    Flush();
}

void TapWindowKey(const TForm& form, uint16_t key, TShiftState shift)
{
    // An open popup takes the key first; otherwise the focused widget if it lies in this form's
    // window, else the form's widget.
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) {
        QWidget* focus = QApplication::focusWidget();
        target = focus != nullptr && focus->window() == form.Impl().widget ? focus : form.Impl().widget;
    }
    QTest::keyClick(target, static_cast<Qt::Key>(QtKeyOf(key)), QtModifiersOf(shift));
    Flush();
}

std::string WindowTitle(const TForm& form)
{
    return form.Impl().widget->windowTitle().toStdString();
}

std::string ShownToolTip(const TControl& control)
{
    // A non-windowed control has no widget tool tip, so its hint is passed to ToolTipFor; either
    // HTML is reduced to plain text through a QTextDocument.
    const QString html = control.IsWindowed() ? static_cast<const TWinControl&>(control).Impl().widget->toolTip()
                                              : ToolTipFor(control.Hint());
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().toStdString();
}

std::string ShownEditText(const TEdit& edit)
{
    // displayText is what the line shows, e.g. echo characters in password mode, not the stored
    // text.
    return static_cast<const QLineEdit*>(edit.Impl().editor)->displayText().toStdString();
}

bool EditFontHasShownText(const TEdit& edit)
{
    const auto* line = static_cast<const QLineEdit*>(edit.Impl().editor);
    const QFontMetrics metrics(line->font());
    const QString shown = line->displayText();
    // An empty display text gives true, as all_of does on an empty range.
    return std::all_of(shown.begin(), shown.end(), [&](QChar ch) { return metrics.inFont(ch); });
}

void Render(const TControl& control)
{
    // The image is dropped; grabbing paints the widget, which is all this needs.
    GrabImage(control);
}

std::string GrabPng(const TControl& control)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into bytes, which are copied into the returned string.
    buffer.open(QIODevice::WriteOnly);
    GrabImage(control).save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool WindowBypassesManager(uint64_t window)
{
    xcb_connection_t* connection = x11::Connection();
    if (connection == nullptr)
        return false;
    const xcb_get_window_attributes_cookie_t cookie =
        xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window));
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &std::free);
    // A failed request, e.g. for an unknown window, gives a null reply and false.
    return reply != nullptr && reply->override_redirect != 0;
}

TColor Probe(const TControl& control, int x, int y)
{
    QWidget* host = HostWidget(control);
    if (host == nullptr)
        return 0;
    // Grabs a single pixel at the mapped point; 0 when there is no host or the grab is empty.
    const QImage pixel = host->grab(QRect(HostPoint(control, x, y), QSize(1, 1))).toImage();
    return pixel.isNull() ? 0 : FromQRgb(pixel.pixel(0, 0));
}

TColor ProbeScreen(int x, int y)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Grabs one pixel of the whole screen at screen coordinates x, y.
    const QImage pixel = screen->grabWindow(0, x, y, 1, 1).toImage();
    return pixel.isNull() ? 0 : FromQRgb(pixel.pixel(0, 0));
}

std::string GrabScreenPng(const TRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    // Empty bytes when there is no screen or the grab fails.
    const QPixmap grab = screen->grabWindow(0, area.Left, area.Top, area.Width(), area.Height());
    if (grab.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    grab.toImage().convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

::testing::AssertionResult MatchesGolden(const TControl& control, const std::string& goldenPath,
                                         const std::string& outputFolder, int tolerance, double maxShare)
{
    return ImageMatchesGolden(GrabImage(control), goldenPath, outputFolder, tolerance, maxShare);
}

::testing::AssertionResult PngMatchesGolden(const std::string& png, const std::string& goldenPath,
                                            const std::string& outputFolder, int tolerance, double maxShare)
{
    // Decoding and converting to RGB32 matches what GrabImage yields; bytes that do not decode
    // fail here, before the golden is read or rewritten.
    const QImage actual = QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    if (actual.isNull())
        return ::testing::AssertionFailure() << "no picture to compare with " << goldenPath;
    return ImageMatchesGolden(actual, goldenPath, outputFolder, tolerance, maxShare);
}

::testing::AssertionResult PngMatchesGoldenOutside(const std::string& png, const std::vector<TRect>& ignored,
                                                   const std::string& goldenPath, const std::string& outputFolder,
                                                   int tolerance, double maxShare)
{
    const QImage actual = QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    if (actual.isNull())
        return ::testing::AssertionFailure() << "no picture to compare with " << goldenPath;
    // The ignored areas are passed on, so both images and any rewritten golden are blacked out
    // there.
    return ImageMatchesGolden(actual, goldenPath, outputFolder, tolerance, maxShare, ignored);
}

} // namespace plat::testing

// Fontconfig and D-Bus (which Qt opens on X11) keep allocations they never
// free; under LeakSanitizer they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line "leak:<library>" suppresses leaks whose allocation stack passes through that
    // library.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
// The leak check at the end walks the dynamic thread-local blocks the
// runtime noted; after Qt's image plugins ran, one of those notes is stale
// and the check itself crashes (a test that passed then fails). The heap is
// still checked whole.
extern "C" const char* __asan_default_options()
{
    // Turns off the runtime's interception of __tls_get_addr, which is how those thread-local
    // blocks get recorded.
    return "intercept_tls_get_addr=0";
}
#endif
