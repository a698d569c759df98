// The share-with page: the groups and contacts of the account in two
// owner-drawn lists, each line ticked or not. The page edits a copy of its
// record editor's selection; OK hands the copy back, Storno drops it.
// Lines and selection entries go through the line map: an entry whose
// group or contact is gone shows no line, so line and entry numbers part.

#include "dialog/unidlg.h"

#include "dialog/share_with_page.h"
#include "foundation/guard.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/list_box.h"
#include "platform/gui/panel.h"
#include "view/image_table.h"

#include <memory>
#include <string>

namespace {

// These are the page's pixel sizes, applied on each activation. The two lists, at left 12 and 272
// with width 233, span from top 32 to 305, inside 521 by 321.
constexpr int32_t kPageWidth = 521;
constexpr int32_t kPageHeight = 321;
constexpr plat::TColor kPageColour = 14150639;
constexpr plat::TColor kCheckedFill = 0x996600;
constexpr plat::TColor kWhite = 0xFFFFFF;
// DrawLine places the icon and text 6 pixels below each line's top, within this height.
constexpr int32_t kLineHeight = 28;

// The label is owned by the dialog, sits at top 12 on the page panel, and shares its left edge
// with the list beneath it.
plat::TLabel* MakeLabel(TfrmUnidlgDLMR1& dialog, plat::TPanel* panel, const char* name, const char* text, int left)
{
    auto* label = new plat::TLabel(&dialog);
    label->SetName(name);
    label->SetParent(panel);
    label->SetTransparent(true);
    label->SetCaption(text);
    label->SetLeft(left);
    label->SetTop(12);
    return label;
}

// With lbOwnerDrawFixed every line is painted by OnDrawItem, so the ticked look comes from
// DrawLine, which ignores the list's own draw state.
plat::TListBox* MakeList(TfrmUnidlgDLMR1& dialog, plat::TPanel* panel, const char* name, int left)
{
    auto* list = new plat::TListBox(&dialog);
    list->SetName(name);
    list->SetParent(panel);
    list->SetStyle(plat::TListBoxStyle::lbOwnerDrawFixed);
    list->SetItemHeight(kLineHeight);
    list->SetMultiSelect(true);
    list->Font().SetName("Arial");
    list->Font().SetSize(9);
    list->SetBounds(left, 32, 233, 273);
    return list;
}

// A null account, an unknown id or a nonzero Deleted flag sets found to false and gives an empty
// text, and Build then keeps no line for that entry.
std::string GroupLine(const TNPIM* account, uint32_t id, bool& found)
{
    const TNPIMGroup* group = account != nullptr ? account->Groups.GetItemByID(id) : nullptr;
    found = group != nullptr && group->Deleted == 0;
    return found ? std::string(group->Title.View()) : std::string();
}

// DisplayAs wins when it is not empty. Otherwise the first and last names are joined by one space,
// so two empty names show as " ".
std::string ContactLine(const TNPIM* account, uint32_t id, bool& found)
{
    const TNPIMContact* contact = account != nullptr ? account->Contacts.GetItemByID(id) : nullptr;
    found = contact != nullptr && contact->Deleted == 0;
    if (!found)
        return "";
    if (contact->DisplayAs.Length > 0)
        return std::string(contact->DisplayAs.View());
    return std::string(contact->FirstName.View()) + " " + std::string(contact->LastName.View());
}

// Fills a list from the copy through its line map. The texts are taken
// under the lock, which lets go before the list is drawn.
void FillList(plat::TListBox* list, const TNShareList& copy, TNShareLines& lines, const TNPIM* account,
              std::string (*text)(const TNPIM*, uint32_t, bool&))
{
    {
        // The read lock lasts only while Build reads the account's groups or contacts.
        TNModelReadGuard hold;
        // The callback's return decides whether an id gets a line at all.
        lines.Build(copy.Ids(), [&](uint32_t id, std::string& line) {
            bool found = false;
            line = text(account, id, found);
            return found;
        });
    }
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(lines.Count()));
    for (int32_t i = 0; i < lines.Count(); ++i)
        items.push_back(lines.Text(i));
    list->SetItems(items);
}

void DrawLine(plat::TListBox* list, const TNShareList& copy, const TNShareLines& lines, int index,
              const plat::TRect& rect, plat::TCanvas& canvas, const char* icon)
{
    // A negative entry draws nothing, leaving the line as the list left it.
    const int32_t entry = lines.Entry(index);
    if (list == nullptr || entry < 0)
        return;
    // A ticked line gets the kCheckedFill background with white text, and an unticked one a white
    // background with text colour 0.
    const bool checked = copy.Checked(entry);
    canvas.Brush.Color = checked ? kCheckedFill : kWhite;
    canvas.Brush.Style = plat::TBrushStyle::bsSolid;
    canvas.Pen.Color = kWhite;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = plat::TPenStyle::psSolid;
    canvas.FillRect(rect);
    // The icon is looked up by name on every draw. When the image or its graphic is missing, only
    // the fill and the text appear, and the text starts at 28 to clear the icon at 6.
    plat::TImage* image = ImageTable.GetImage(icon, true);
    if (image != nullptr && image->Picture().Graphic() != nullptr)
        canvas.Draw(rect.Left + 6, rect.Top + 6, *image->Picture().Graphic());
    // The font comes from the list, so the text uses the Arial 9 set in MakeList. The brush is
    // cleared so TextOut does not repaint behind the text over the fill.
    canvas.Font.Assign(list->Font());
    canvas.Font.SetColor(checked ? kWhite : 0);
    canvas.Brush.Style = plat::TBrushStyle::bsClear;
    canvas.TextOut(rect.Left + 28, rect.Top + 6, lines.Text(index));
}

void ClickLine(plat::TListBox* list, TNShareList& copy, const TNShareLines& lines)
{
    if (list == nullptr)
        return;
    // ItemIndex is the clicked line. A click that maps to a negative entry changes nothing.
    const int32_t entry = lines.Entry(list->ItemIndex());
    if (entry < 0)
        return;
    // Only the page's copy changes. The editor sees the tick when SaveShareWith merges it back,
    // and Invalidate repaints the new fill.
    copy.Flip(entry);
    list->Invalidate();
}

// The editor's list with the ticks of the edited copy.
TNShareList MergedBack(const TNShareList& editor, const TNShareList& copy)
{
    // When both lists hold the same ids in the same order, the copy is taken whole, moved entries
    // included.
    if (editor.Ids() == copy.Ids())
        return copy;
    TNShareList merged;
    // Otherwise the result follows the editor's order, and each editor id takes the tick of the
    // first copy entry with that id. Editor [5 on, 9 off, 12 off] with copy [9 on, 5 on] gives [5
    // on, 9 on, 12 off]. Ids found only in the copy are dropped.
    for (int32_t i = 0; i < editor.Count(); ++i) {
        bool checked = editor.Checked(i);
        for (int32_t j = 0; j < copy.Count(); ++j) {
            if (copy.Ids()[static_cast<size_t>(j)] == editor.Ids()[static_cast<size_t>(i)]) {
                checked = copy.Checked(j);
                break;
            }
        }
        merged.Add(editor.Ids()[static_cast<size_t>(i)], checked);
    }
    return merged;
}

} // namespace

// The controls are built on the first activation only and then reused. Every activation reloads
// both copies from the editor, discarding unsaved ticks, and the function always returns true.
bool TfrmUnidlgDLMR1::AktivujDialog_ShareWith()
{
    plat::TPanel* panel = PagePanel(Key);
    if (shareWithPage == nullptr) {
        auto page = std::make_unique<TNShareWithPage>();
        page->label5Skupiny = MakeLabel(*this, panel, "label5Skupiny", "Skupiny kontaktů:", 12);
        page->label5Kontakty = MakeLabel(*this, panel, "label5Kontakty", "Kontakty:", 272);
        page->list5Skupiny = MakeList(*this, panel, "list5Skupiny", 12);
        page->list5Kontakty = MakeList(*this, panel, "list5Kontakty", 272);
        // The handlers capture this and reach the page through shareWithPage, so they do nothing
        // when the page is null.
        page->list5Skupiny->OnDrawItem = [this](plat::TComponent*, int index, const plat::TRect& rect,
                                                plat::TOwnerDrawState,
                                                plat::TCanvas& canvas) { list5SkupinyDrawItem(index, rect, canvas); };
        page->list5Kontakty->OnDrawItem = [this](plat::TComponent*, int index, const plat::TRect& rect,
                                                 plat::TOwnerDrawState,
                                                 plat::TCanvas& canvas) { list5KontaktyDrawItem(index, rect, canvas); };
        page->list5Skupiny->OnClick = [this](plat::TComponent*) { list5SkupinyClick(); };
        page->list5Kontakty->OnClick = [this](plat::TComponent*) { list5KontaktyClick(); };
        shareWithPage = std::move(page);
    }
    panel->SetColor(kPageColour);
    panel->SetBounds(0, 0, kPageWidth, kPageHeight);
    FitClientToPage(*panel);
    ShowShareWithGroups();
    ShowShareWithContacts();
    return true;
}

void TfrmUnidlgDLMR1::ShowShareWithGroups()
{
    Guarded("[TfrmUnidlgDLMR1::ShowShareWithGroups]", [&] {
        TfrmUnidlgDLMR1* editor = RecordEditor();
        if (shareWithPage == nullptr)
            return;
        TNShareWithPage& page = *shareWithPage;
        // Without a record editor the copy is empty and the account is null, so the list shows no
        // lines.
        page.groups = editor != nullptr ? editor->shareGroups : TNShareList{};
        FillList(page.list5Skupiny, page.groups, page.groupLines,
                 editor != nullptr ? PIM[editor->recordAccount] : nullptr, &GroupLine);
    });
}

void TfrmUnidlgDLMR1::ShowShareWithContacts()
{
    Guarded("[TfrmUnidlgDLMR1::ShowShareWithContacts]", [&] {
        TfrmUnidlgDLMR1* editor = RecordEditor();
        if (shareWithPage == nullptr)
            return;
        TNShareWithPage& page = *shareWithPage;
        // The contact copy is reloaded the same way, from the editor's shareContacts and its
        // recordAccount's data set.
        page.contacts = editor != nullptr ? editor->shareContacts : TNShareList{};
        FillList(page.list5Kontakty, page.contacts, page.contactLines,
                 editor != nullptr ? PIM[editor->recordAccount] : nullptr, &ContactLine);
    });
}

// The icon name picks the group image from ImageTable; the contacts list passes "imgKontakt".
void TfrmUnidlgDLMR1::list5SkupinyDrawItem(int index, const plat::TRect& rect, plat::TCanvas& canvas)
{
    if (shareWithPage != nullptr)
        DrawLine(shareWithPage->list5Skupiny, shareWithPage->groups, shareWithPage->groupLines, index, rect, canvas,
                 "imgSkupina");
}

void TfrmUnidlgDLMR1::list5KontaktyDrawItem(int index, const plat::TRect& rect, plat::TCanvas& canvas)
{
    if (shareWithPage != nullptr)
        DrawLine(shareWithPage->list5Kontakty, shareWithPage->contacts, shareWithPage->contactLines, index, rect,
                 canvas, "imgKontakt");
}

// Group clicks flip ticks in page.groups only; contact clicks do the same for page.contacts.
void TfrmUnidlgDLMR1::list5SkupinyClick()
{
    if (shareWithPage != nullptr)
        ClickLine(shareWithPage->list5Skupiny, shareWithPage->groups, shareWithPage->groupLines);
}

void TfrmUnidlgDLMR1::list5KontaktyClick()
{
    if (shareWithPage != nullptr)
        ClickLine(shareWithPage->list5Kontakty, shareWithPage->contacts, shareWithPage->contactLines);
}

bool TfrmUnidlgDLMR1::SaveShareWith()
{
    // With no editor, or a page never opened, there is nothing to hand back. Returning true never
    // blocks the dialog.
    TfrmUnidlgDLMR1* editor = RecordEditor();
    if (editor == nullptr || shareWithPage == nullptr)
        return true;
    // The service's sharing may have refilled the editor's lists while
    // this page was open: the ticks go back by id, entries it added stay.
    const TNShareWithPage& page = *shareWithPage;
    // Each merged list is compared with the editor's current one, so a tick flipped twice back to
    // its start does not mark the record changed.
    const bool changed = !(MergedBack(editor->shareGroups, page.groups) == editor->shareGroups) ||
                         !(MergedBack(editor->shareContacts, page.contacts) == editor->shareContacts);
    editor->shareGroups = MergedBack(editor->shareGroups, page.groups);
    editor->shareContacts = MergedBack(editor->shareContacts, page.contacts);
    // userChanged is only ever set here, never cleared.
    if (changed)
        editor->userChanged = true;
    return true;
}
