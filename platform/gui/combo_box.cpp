/*
 * Builds an edit control on a QComboBox subclass attached as the control's editor. items_ mirrors
 * the items given to Qt. Every change made by code sets byCode_ around it, so the editTextChanged
 * handler reports only the user's edits. The style chooses between an editable box (csDropDown)
 * and a pick-only list (csDropDownList). The text, selection and clipboard methods work on the
 * line edit, which exists only while the box is editable. TFlatComboBox adds a proxy style with a
 * narrow arrow and paints its own background and border.
 */
#include "platform/gui/combo_box.h"

#include "platform/gui/canvas.h"
#include "platform/gui/internal/qt_bridge.h"
#include "platform/gui/internal/win_control_impl.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/screen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

namespace plat {

// Runs OnDropDown before Qt opens the list.
class ComboEditor : public QComboBox {
public:
    explicit ComboEditor(TComboBox& owner) : combo(&owner) {}
    TComboBox* combo;

    void showPopup() override
    {
        // combo is null once the box is detached.
        if (combo != nullptr && combo->Alive() && combo->OnDropDown) {
            DispatchScope scope;
            // If the handler destroyed the box, the list is not opened.
            TWeakRef<TComboBox> self(combo);
            // Copied, so a handler that replaces OnDropDown does not destroy the function while it
            // runs.
            auto slot = combo->OnDropDown;
            slot(combo);
            if (!self)
                return;
        }
        QComboBox::showPopup();
    }
};

namespace {

ComboEditor& Editor(const TComboBox& combo)
{
    // Valid because the constructor attaches a ComboEditor as the editor.
    return *static_cast<ComboEditor*>(combo.Impl().editor);
}

// The application's style with the narrow arrow and margins of a flat
// combo box: the pages size such a box to its text plus 25 pixels, which
// the style's own arrow and margins would overrun, cutting the text.
class FlatComboStyle final : public QProxyStyle {
public:
    // A fresh instance of the application's current style, by name, becomes the proxied base.
    FlatComboStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control == CC_ComboBox && (part == SC_ComboBoxEditField || part == SC_ComboBoxArrow)) {
            const QRect box = option->rect;
            // For example, a box 100 wide (right 99) gives an arrow from 83, 16 wide, and text
            // from 2, 81 wide. Both are inset one pixel at the top and bottom.
            const int arrowLeft = box.right() - kArrowWidth;
            const QRect area = part == SC_ComboBoxArrow ? QRect(arrowLeft, box.top() + 1, kArrowWidth, box.height() - 2)
                                                        : QRect(box.left() + kTextLeft, box.top() + 1,
                                                                arrowLeft - box.left() - kTextLeft, box.height() - 2);
            // visualRect mirrors the areas for right-to-left layouts.
            return visualRect(option->direction, box, area);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

private:
    static constexpr int kArrowWidth = 16;
    static constexpr int kTextLeft = 2;
};

// One style for every flat combo box, kept while the application lives:
// widgets do not own their styles, so the application frees it with itself.
QStyle* FlatStyle()
{
    // The QPointer turns null if the application deletes the style, and then a new one is made.
    static QPointer<FlatComboStyle> style;
    if (style.isNull()) {
        style = new FlatComboStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

} // namespace

TComboBox::TComboBox(TComponent* owner) : TCustomEdit(owner)
{
    auto* editor = new ComboEditor(*this);
    editor->setEditable(true);
    editor->setInsertPolicy(QComboBox::NoInsert);
    editor->setMaxVisibleItems(dropDownCount_);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    Impl().AttachEditor(this, editor, 0);
    SetTabStop(true);
    // The user's choice: an editable combo hears of it through its text.
    QObject::connect(editor, qOverload<int>(&QComboBox::activated), [this](int) {
        // In an editable box the chosen item's text arrives through editTextChanged, so only the
        // list style reports here.
        if (style_ == TComboBoxStyle::csDropDownList)
            TextChanged();
    });
    QObject::connect(editor, &QComboBox::editTextChanged, [this](const QString&) {
        // Changes made by code, which set byCode_, are not reported.
        if (!byCode_ && style_ == TComboBoxStyle::csDropDown)
            TextChanged();
    });
    SetBounds(0, 0, 145, 21);
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    style_ = style;
    byCode_ = true;
    // Switching editability creates or removes the line edit, which can change the edit text.
    Editor(*this).setEditable(style == TComboBoxStyle::csDropDown);
    // A newly created line edit needs its context menu turned off again.
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->setContextMenuPolicy(Qt::NoContextMenu);
    byCode_ = false;
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    ClearItems();
    for (const std::string& item : items)
        AddItem(item);
}

void TComboBox::AddItem(const std::string& item)
{
    RequireMainThread(ClassName(), "AddItem");
    byCode_ = true;
    // Taken before addItem, which may replace the text.
    const QString text = Editor(*this).currentText();
    items_.push_back(item);
    Editor(*this).addItem(ToQString(item));
    // Qt selects the first item added; a new list has no selection here.
    if (items_.size() == 1) {
        Editor(*this).setCurrentIndex(-1);
        Editor(*this).setEditText(text);
    }
    byCode_ = false;
}

void TComboBox::ClearItems()
{
    byCode_ = true;
    const QString text = Editor(*this).currentText();
    items_.clear();
    Editor(*this).clear();
    // Only an editable box keeps free text after its items are cleared.
    if (style_ == TComboBoxStyle::csDropDown)
        Editor(*this).setEditText(text);
    byCode_ = false;
}

int TComboBox::ItemIndex() const
{
    return Editor(*this).currentIndex();
}

void TComboBox::SetItemIndex(int index)
{
    RequireMainThread(ClassName(), "SetItemIndex");
    byCode_ = true;
    // An index out of range clears the selection.
    Editor(*this).setCurrentIndex(index >= 0 && index < static_cast<int>(items_.size()) ? index : -1);
    byCode_ = false;
}

void TComboBox::SetDropDownCount(int count)
{
    // Values below 1 become 1.
    dropDownCount_ = count < 1 ? 1 : count;
    Editor(*this).setMaxVisibleItems(dropDownCount_);
}

std::string TComboBox::Text() const
{
    return FromQString(Editor(*this).currentText());
}

void TComboBox::SetText(const std::string& text)
{
    RequireMainThread(ClassName(), "SetText");
    byCode_ = true;
    // -1 when no item matches exactly. The list style then has no selection, while an editable box
    // still shows the text.
    const int index = Editor(*this).findText(ToQString(text), Qt::MatchExactly);
    if (style_ == TComboBoxStyle::csDropDownList) {
        Editor(*this).setCurrentIndex(index);
    } else {
        Editor(*this).setCurrentIndex(index);
        Editor(*this).setEditText(ToQString(text));
    }
    byCode_ = false;
}

void TComboBox::SetMaxLength(int length)
{
    TCustomEdit::SetMaxLength(length);
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->setMaxLength(MaxLength() == 0 ? 32767 : MaxLength());
}

int TComboBox::SelStart() const
{
    const QLineEdit* line = Editor(*this).lineEdit();
    if (line == nullptr)
        return 0;
    // With nothing selected, the cursor position stands for the start.
    return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

int TComboBox::SelLength() const
{
    const QLineEdit* line = Editor(*this).lineEdit();
    // Counts QString characters.
    return line == nullptr ? 0 : static_cast<int>(line->selectedText().size());
}

void TComboBox::SetSelStart(int start)
{
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->setCursorPosition(start);
}

void TComboBox::SetSelLength(int length)
{
    // The selection starts at the current start (or cursor) and runs length characters.
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->setSelection(SelStart(), length);
}

void TComboBox::SetSelText(const std::string& text)
{
    // insert replaces any selected text.
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->insert(ToQString(text));
}

void TComboBox::Undo()
{
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->undo();
}

// A combo box has no clipboard operation of its own: the selected text goes
// to the clipboard, and a paste replaces the selection.
void TComboBox::CopyToClipboard()
{
    const std::string selected = SelText();
    if (!selected.empty())
        Clipboard::SetText(selected);
}

void TComboBox::CutToClipboard()
{
    const std::string selected = SelText();
    if (selected.empty())
        return;
    Clipboard::SetText(selected);
    // Removes the text just copied.
    SetSelText(std::string());
}

void TComboBox::PasteFromClipboard()
{
    SetSelText(Clipboard::Text());
}

void TComboBox::SelectAll()
{
    if (QLineEdit* line = Editor(*this).lineEdit())
        line->selectAll();
}

int TComboBox::DropDown()
{
    Editor(*this).showPopup();
    QAbstractItemView* view = Editor(*this).view();
    // The popup window's width when the list opened, else 0.
    return view->isVisible() ? view->window()->width() : 0;
}

void TComboBox::CloseUp()
{
    Editor(*this).hidePopup();
}

void TComboBox::Detach()
{
    // Drops the back pointer so that a later showPopup no longer calls into this object.
    Editor(*this).combo = nullptr;
    OnDropDown = nullptr;
    TCustomEdit::Detach();
}

TFlatComboBox::TFlatComboBox(TComponent* owner) : TComboBox(owner)
{
    Impl().editorInset = 1;
    // The editor is placed again so that the new inset takes effect.
    Impl().PlaceEditor();
    // Gives this box the shared narrow-arrow style.
    Editor(*this).setStyle(FlatStyle());
    SetColor(clWhite);
    fontHeight_.Apply(*this);
}

void TFlatComboBox::SetColorFlat(TColor color)
{
    colorFlat_ = color;
    Invalidate();
}

void TFlatComboBox::SetColorBorder(TColor color)
{
    colorBorder_ = color;
    Invalidate();
}

void TFlatComboBox::PaintWindow(TCanvas& canvas)
{
    canvas.Brush.Color = colorFlat_;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Pen.Color = colorBorder_;
    // The brush fills the background and the pen draws the border.
    canvas.Rectangle(Rect(0, 0, Width(), Height()));
}

void TFlatComboBox::BoundsChanged(bool sizeChanged)
{
    fontHeight_.NoteBoundsChanged(*this);
    TComboBox::BoundsChanged(sizeChanged);
}

void TFlatComboBox::FontChanged()
{
    TComboBox::FontChanged();
    fontHeight_.Apply(*this);
}

} // namespace plat
