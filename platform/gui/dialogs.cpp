#include "platform/gui/dialogs.h"

#include "platform/core/clock.h"
#include "platform/gui/component.h"
#include "platform/gui/font.h"
#include "platform/gui/form.h"
#include "platform/gui/internal/font_face.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/main_thread.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace plat {
namespace {

QMessageBox::Icon IconOf(uint32_t flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

TFontStyles StyleOf(const QFont& font)
{
    TFontStyles style = 0;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return style;
}

// A box waiting for its answer: the Qt box once it shows, and whether the
// program closed it.
struct OpenBox {
    QMessageBox* box = nullptr;
    bool closed = false;
};
std::vector<OpenBox*> openBoxes;
std::function<void()> messageBoxesClosed;
bool questionsEnded = false;

// Counts the box from its first line to its answer, whoever answers it.
class OpenBoxScope {
public:
    OpenBoxScope() { openBoxes.push_back(&box_); }
    ~OpenBoxScope()
    {
        openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box_));
        if (openBoxes.empty() && messageBoxesClosed)
            messageBoxesClosed();
    }
    OpenBoxScope(const OpenBoxScope&) = delete;
    OpenBoxScope& operator=(const OpenBoxScope&) = delete;

    OpenBox& Box() { return box_; }

private:
    OpenBox box_;
};

// The window a box blocks: the modal one on top (a form's modal loop, another
// box), else the main form; none when that is not on the screen, where a
// manager could hide the box with it.
QWidget* BlockedWidget()
{
    QWidget* blocked = QApplication::activeModalWidget();
    if (blocked == nullptr) {
        TForm* main = Application::MainForm();
        blocked = main != nullptr ? main->Impl().widget : nullptr;
    }
    return blocked != nullptr && blocked->isVisible() && !blocked->isMinimized() ? blocked : nullptr;
}

// Drops the keys that reach a box before the user could have read it: the
// rest of a word typed on as it opened, a space that would press its button.
class TypeAheadGuard : public QObject {
public:
    explicit TypeAheadGuard(QMessageBox& box) : box_(box), openedMs_(MonotonicMilliseconds()), lastKeyMs_(openedMs_)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TypeAheadGuard() override { QCoreApplication::instance()->removeEventFilter(this); }
    TypeAheadGuard(const TypeAheadGuard&) = delete;
    TypeAheadGuard& operator=(const TypeAheadGuard&) = delete;

    bool eventFilter(QObject* target, QEvent* event) override
    {
        // Seen where it reaches a widget of the box: its window passes it on.
        auto* widget = qobject_cast<QWidget*>(target);
        if (event->type() != QEvent::KeyPress || widget == nullptr || widget->window() != &box_)
            return false;
        // A reader needs a moment for the box; a typist's keys come closer
        // together than a moment apart.
        constexpr int64_t kSeenMs = 2000;
        constexpr int64_t kRestMs = 1000;
        const int64_t now = MonotonicMilliseconds();
        const bool read = now - openedMs_ >= kSeenMs && now - lastKeyMs_ >= kRestMs;
        lastKeyMs_ = now;
        if (!read && !dropped_) {
            dropped_ = true;
            LayerLog("[MessageBox] Keys typed before the box could be read were not taken: " +
                     FromQString(box_.windowTitle()));
        }
        return !read;
    }

private:
    QMessageBox& box_;
    const int64_t openedMs_;
    int64_t lastKeyMs_;
    bool dropped_ = false;
};

// Qt fits a box to its text and gives its caption the text's font and little
// more: a window manager draws the caption bolder, beside its icon and
// buttons, and cut it short. The box is made as wide as the caption in the
// bold title font and six lines of that font: the icon and three buttons a
// line high each, and their margins. A box wider than the screen helps none.
void MakeRoomForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int kTitleBarLines = 6;
    int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarLines * metrics.height();
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width());
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int OpenMessageBoxes()
{
    return static_cast<int>(openBoxes.size());
}

void CloseMessageBoxes()
{
    for (OpenBox* box : openBoxes) {
        box->closed = true;
        if (box->box != nullptr)
            box->box->reject();
    }
}

void EndQuestions()
{
    questionsEnded = true;
    CloseMessageBoxes();
}

void ForgetEndedQuestions()
{
    questionsEnded = false;
}

bool KeepMessageBoxesInFront(const TForm& raised)
{
    // The offscreen platform has no stacking, nor a keyboard to hand over.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // A modal form opened over the boxes stays in front of them.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool boxOnTop = std::any_of(openBoxes.begin(), openBoxes.end(),
                                      [&](const OpenBox* open) { return open->box != nullptr && open->box == modal; });
    if (!boxOnTop || (&raised != Application::MainForm() && !raised.Modal()))
        return false;
    QMessageBox* top = nullptr;
    for (OpenBox* open : openBoxes) {
        if (open->box == nullptr || !open->box->isVisible())
            continue;
        open->box->raise();
        top = open->box;
    }
    if (top != nullptr)
        top->activateWindow();
    return top != nullptr;
}

std::vector<QWidget*> MessageBoxesOver(const TForm& form)
{
    std::vector<QWidget*> boxes;
    for (OpenBox* open : openBoxes)
        if (open->box != nullptr && open->box->isVisible() && open->box->parentWidget() == form.Impl().widget)
            boxes.push_back(open->box);
    return boxes;
}

void SetMessageBoxesClosedHandler(std::function<void()> handler)
{
    messageBoxesClosed = std::move(handler);
}

int MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    RequireMainThread("MessageBox", "MessageBox");
    DispatchScope scope;
    const bool yesNo = (flags & 0x0F) == MB_YESNO;
    const int unanswered = yesNo ? IDNO : IDOK;
    if (questionsEnded) {
        LayerLog("[MessageBox] Nobody is left to answer, answered " + std::string(yesNo ? "IDNO" : "IDOK") + ": " +
                 caption);
        return unanswered;
    }
    OpenBoxScope open;
    if (Seams().messageBoxResponder) {
        const int answer = Seams().messageBoxResponder(MessageBoxRecord{text, caption, flags});
        return open.Box().closed ? unanswered : answer;
    }
    if (NobodyToAsk()) {
        LayerLog("[MessageBox] No user on the offscreen platform, answered " + std::string(yesNo ? "IDNO" : "IDOK") +
                 ": " + caption);
        return unanswered;
    }
    // A parent makes the box transient for the window it blocks, so that a
    // click on that window never raises it over the box; window-modal leaves
    // the alert windows and the toast usable.
    QWidget* blocked = BlockedWidget();
    QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text), QMessageBox::NoButton, blocked);
    if (blocked != nullptr)
        box.setWindowModality(Qt::WindowModal);
    box.setTextFormat(Qt::PlainText);
    open.Box().box = &box;
    QPushButton* yes = nullptr;
    if (yesNo) {
        yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
        box.setDefaultButton((flags & MB_DEFBUTTON2) != 0 ? no : yes);
        box.setEscapeButton(no);
    } else {
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    }
    MakeRoomForCaption(box);
    std::unique_ptr<TypeAheadGuard> guard;
    if ((flags & MB_NOTYPEAHEAD) != 0)
        guard = std::make_unique<TypeAheadGuard>(box);
    box.exec();
    if (!yesNo)
        return IDOK;
    return !open.Box().closed && box.clickedButton() == yes ? IDYES : IDNO;
}

bool FontDialog::Execute(TFont& font)
{
    RequireMainThread("TFontDialog", "Execute");
    DispatchScope scope;
    if (Seams().fontDialogResponder)
        return Seams().fontDialogResponder(font);
    if (NobodyToAsk()) {
        LayerLog("[TFontDialog::Execute] No user on the offscreen platform, cancelled");
        return false;
    }
    // The dialog starts on the face the program draws the font with.
    QFont start = FaceFor(font).font;
    start.setPointSize(std::max(1, font.Size()));
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, start);
    if (!confirmed)
        return false;
    TFont result;
    result.Assign(font);
    result.SetName(FromQString(chosen.family()));
    if (chosen.pointSize() > 0)
        result.SetSize(chosen.pointSize());
    result.SetStyle(StyleOf(chosen));
    // One change notification for the whole choice.
    font.Assign(result);
    return true;
}

} // namespace plat
