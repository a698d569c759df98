/*
 * Wraps a QLineEdit as a single-line edit: the widget is attached frameless as the control's
 * editor and most methods forward to it, converting strings with ToQString and FromQString.
 * Password echo swaps in a shared proxy style per echo character. The control paints its own
 * border in borderColor_ after the inherited painting and fills with focusedColor_ when flat and
 * focused. fontHeight_ is reapplied on each font change and told of each bounds change.
 */
#include "platform/gui/edit.h"

#include "platform/gui/canvas.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/main_thread.h"

#include "platform/core/codepage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include <map>

namespace plat {
namespace {

QLineEdit& LineEdit(const TEdit& edit)
{
    // Assumes the editor is the QLineEdit attached in the constructor; the cast is unchecked.
    return *static_cast<QLineEdit*>(edit.Impl().editor);
}

// The application's style with another echo character for passwords: the
// style's own circle is missing from some of the program's fonts, which
// draw a box for it.
class PasswordEchoStyle final : public QProxyStyle {
public:
    // The base style is made anew from the current style's name because QProxyStyle takes
    // ownership of its base.
    explicit PasswordEchoStyle(char32_t echo)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), echo_(echo)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return static_cast<int>(echo_);
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    char32_t echo_;
};

// One style per echo character, kept while the application lives: widgets
// do not own their styles, so the application frees them with itself.
QStyle* PasswordStyle(char passwordChar)
{
    // One style per character is shared by all edits; a QPointer turns null if its style is
    // deleted, and the next request then makes a new one.
    static std::map<char, QPointer<PasswordEchoStyle>> styles;
    QPointer<PasswordEchoStyle>& style = styles[passwordChar];
    if (style.isNull()) {
        // The character is a code page 1250 byte; the unsigned char cast keeps bytes above 0x7F
        // from turning negative.
        style = new PasswordEchoStyle(Cp1250ToCodePoint(static_cast<unsigned char>(passwordChar)));
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

// Qt's own limit stands for "no limit".
constexpr int kQtMaxLength = 32767;

} // namespace

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner)
{
    auto* editor = new QLineEdit;
    editor->setFrame(false);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    Impl().AttachEditor(this, editor, 2);
    SetTabStop(true);
    // textChanged fires for typing and for SetText alike.
    QObject::connect(editor, &QLineEdit::textChanged, [this] { TextChanged(); });
    // An own colour, so the edit does not inherit its parent's.
    SetColor(clWhite);
    SetWidth(121);
    fontHeight_.Apply(*this);
}

void TEdit::BoundsChanged(bool sizeChanged)
{
    fontHeight_.NoteBoundsChanged(*this);
    TCustomEdit::BoundsChanged(sizeChanged);
}

void TEdit::FontChanged()
{
    TCustomEdit::FontChanged();
    fontHeight_.Apply(*this);
}

std::string TEdit::Text() const
{
    return FromQString(LineEdit(*this).text());
}

void TEdit::SetText(const std::string& text)
{
    RequireMainThread(ClassName(), "SetText");
    LineEdit(*this).setText(ToQString(text));
}

void TEdit::SetMaxLength(int length)
{
    TCustomEdit::SetMaxLength(length);
    // 0 means no limit and maps to Qt's maximum.
    LineEdit(*this).setMaxLength(MaxLength() == 0 ? kQtMaxLength : MaxLength());
}

void TEdit::SetReadOnly(bool readOnly)
{
    TCustomEdit::SetReadOnly(readOnly);
    LineEdit(*this).setReadOnly(readOnly);
}

void TEdit::SetPasswordChar(char passwordChar)
{
    passwordChar_ = passwordChar;
    QLineEdit& editor = LineEdit(*this);
    if (passwordChar != 0)
        editor.setStyle(PasswordStyle(passwordChar));
    // A zero character switches back to normal echo.
    editor.setEchoMode(passwordChar == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

int TEdit::SelStart() const
{
    const QLineEdit& edit = LineEdit(*this);
    // Without a selection the cursor position stands as the start.
    return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
}

int TEdit::SelLength() const
{
    return static_cast<int>(LineEdit(*this).selectedText().size());
}

void TEdit::SetSelStart(int start)
{
    LineEdit(*this).setCursorPosition(start);
}

void TEdit::SetSelLength(int length)
{
    QLineEdit& edit = LineEdit(*this);
    // The selection runs from the current SelStart.
    edit.setSelection(SelStart(), length);
}

void TEdit::SetSelText(const std::string& text)
{
    LineEdit(*this).insert(ToQString(text));
}

void TEdit::Undo()
{
    LineEdit(*this).undo();
}

void TEdit::CopyToClipboard()
{
    LineEdit(*this).copy();
}

void TEdit::CutToClipboard()
{
    LineEdit(*this).cut();
}

void TEdit::PasteFromClipboard()
{
    LineEdit(*this).paste();
}

void TEdit::SelectAll()
{
    LineEdit(*this).selectAll();
}

void TEdit::SetFlat(bool flat)
{
    flat_ = flat;
    Invalidate();
}

void TEdit::SetBorderColor(TColor color)
{
    borderColor_ = color;
    Invalidate();
}

void TEdit::SetFocusedColor(TColor color)
{
    focusedColor_ = color;
    Invalidate();
}

void TEdit::PaintWindow(TCanvas& canvas)
{
    TCustomEdit::PaintWindow(canvas);
    // A clear brush keeps the inherited fill while the pen draws the border around the whole
    // control.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Color = borderColor_;
    canvas.Rectangle(Rect(0, 0, Width(), Height()));
}

TColor TEdit::FillColor() const
{
    return flat_ && Focused() ? focusedColor_ : Color();
}

} // namespace plat
