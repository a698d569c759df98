// The Tasks page's controls: the tag column and its selection, the list box
// with its title, the two menus, the layout, and the callbacks every record
// list shares.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/tags.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kTagColumn = "scrollTasksTags";
constexpr const char* kTasksList = "scrollTasksList";

// Describes a fixed button in the tag column that stands for no account tag. Its name is both the
// View component name and the Setup key that remembers whether the button is selected.
struct SpecialButton {
    const char* name;
    uint32_t id;
    const char* caption;
};

// The column shows these four fixed buttons first and in this order, above the account tags.
// SpecialOf matches a button to one of them by id.
constexpr SpecialButton kSpecials[] = {
    {"btnTasksTags_Scheduled", TNPIM::kTagScheduled, "Naplánované úkoly"},
    {"btnTasksTags_Important", TNPIM::kTagImportant, "Důležité úkoly"},
    {"btnTasksTags_AllTasks", TNPIM::kTagAll, "Všechny úkoly"},
    {"btnTasksTags_WithoutTag", TNPIM::kTagWithout, "Bez štítku"},
};

// Builds a name from the account position and the tag id, so equal tag ids in two accounts still
// get distinct components. For example, account 2 and tag 15 give "btnTasksTags2_15". snprintf
// truncates anything longer than 63 characters.
std::string TagButtonName(int32_t pimSrvPos, uint32_t tagId)
{
    char name[64];
    std::snprintf(name, sizeof name, "btnTasksTags%d_%u", pimSrvPos, tagId);
    return name;
}

// Returns the fixed button with this id, or nullptr. btnTasksTagsClick uses the result to decide
// whether a selection is stored in Setup or on the tag itself.
const SpecialButton* SpecialOf(uint32_t id)
{
    for (const SpecialButton& special : kSpecials) {
        if (special.id == id)
            return &special;
    }
    return nullptr;
}

// The tag column's buttons, in the View's order.
std::vector<TNViewItem*> TagButtons(TNViewItem* column)
{
    std::vector<TNViewItem*> buttons;
    // Walks every View item and keeps the buttons whose parent is the column. A null column yields
    // an empty vector.
    for (int32_t i = 0; column != nullptr && i < View.ItemsCount; ++i) {
        TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Type == cmpButton && item->ParentItem == column)
            buttons.push_back(item);
    }
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------
// The callbacks of every record list

void RecordsListContentResize(TNViewItem* item, int32_t* width, int32_t* height)
{
    // With a pooled list (Records set), it reports the content panel's current height and places
    // nothing. Otherwise it stacks each visible, non-toolbar child that sits on the content panel
    // at the full width and returns the sum of their heights. For example, children 40 and 60 high
    // are placed at tops 0 and 40, and height becomes 100.
    Guarded("[ResizeRecordsList]", [&] {
        if (item == nullptr || width == nullptr || height == nullptr)
            return;
        TNViewInner* inner = View.GetActiveInner(item);
        if (inner == nullptr) {
            LogTextInt("[ResizeRecordsList][ERROR][RETURN] item->ActiveInnerPos = ", item->ActiveInnerPos);
            return;
        }
        plat::TJvPanel* content = inner->ContentPanel.Get();
        if (content == nullptr)
            return;
        // A pooled list keeps the height its paint measured; the paint after
        // the layout places the cards at the new width.
        if (inner->Records != nullptr) {
            *height = content->Height();
            return;
        }
        int32_t top = 0;
        for (int32_t i = 0; i < item->ChildrenCount; ++i) {
            TNViewItem* child = item->Children[i];
            plat::TPanel* panel = child != nullptr ? child->Panel.Get() : nullptr;
            // Toolbars and panels parented elsewhere, such as the top bar, take no place in the
            // stack.
            if (panel == nullptr || child->Type == cmpToolbar || !panel->Visible() ||
                panel->Parent() != static_cast<plat::TWinControl*>(content))
                continue;
            View.ResizeComponent(child, 0, top, *width, -1, true);
            // The next child starts below the height the panel has after resizing, not below a
            // fixed row height.
            top += panel->Height();
        }
        *height = top;
    });
}

void RecordsListResized(TNViewItem* item)
{
    TfrmMainDLMR1* form = frmMainDLMR1;
    // While the form is painting a records list, a resize caused by that paint must not start
    // another paint.
    if (form == nullptr || item == nullptr || form->paintingRecordsList)
        return;
    TNViewInner* inner = View.GetActiveInner(item);
    // Only pooled lists are repainted here. Lists without a pool were already laid out by
    // RecordsListContentResize.
    if (inner != nullptr && inner->Records != nullptr)
        form->PaintRecordsComponentsList(item, false, "ResizeRecordsList", false);
}

void RecordsListScroll(TNViewItem* item)
{
    TfrmMainDLMR1* form = frmMainDLMR1;
    if (form == nullptr || item == nullptr || form->timerScrollbarMove == nullptr)
        return;
    // The content already stands where the thumb says; the list's rows
    // follow on the next turn.
    form->handedOverListId = item->ComponentId;
    // The timer's tag carries ten times the list kind, for example 10 for the Tasks list with
    // ListKind 1. handedOverListId names the list that scrolled.
    form->timerScrollbarMove->SetTag(10 * item->ListKind);
    form->timerScrollbarMove->SetEnabled(true);
}

void BindRecordsListCallbacks(TNViewItem* list)
{
    // Every record list gets the same three handlers: content layout, repaint after resize, and
    // deferred row update on scroll.
    list->OnContentResize = RecordsListContentResize;
    list->OnResize = RecordsListResized;
    list->OnScroll = RecordsListScroll;
}

TNViewItem* AddPageListHead(TfrmMainDLMR1& form, TNViewItem* box)
{
    // The toolbar is named after its box, for example "scrollTasksListToolbar". If creation fails,
    // the box's top-bar fields stay as they were and nullptr is returned.
    const std::string name = std::string(box->Name.Text) + "Toolbar";
    TNViewItem* bar =
        View.CreateComponent(cmpToolbar, name.c_str(), &form, box->TopBarPanel.Get(), 0, "", 1, -1, nullptr, box, 3);
    if (bar == nullptr)
        return nullptr;
    box->TopBarItem = bar;
    box->TopBarShown = 1;
    box->TopBarHeight = kPageHeadHeight;
    // The heads' titles are white.
    View.SetToolbarBackground(bar, kPageHeadColor);
    return bar;
}

TNViewItem* AddPageHeadButton(TNViewItem* bar, const char* name, const char* caption, const char* icon, bool right)
{
    // `right` puts the button on the toolbar's right side.
    TNViewItem* prepared = View.priToolbar(bar, cmpButton, name, right ? 1 : 0);
    if (prepared == nullptr)
        return nullptr;
    prepared->ButtonTitle = TNString(caption);
    if (icon != nullptr)
        prepared->IconName = TNString(icon);
    TNViewItem* button = View.AddToolbarComponent(prepared);
    if (button == nullptr)
        return nullptr;
    // Title buttons (no icon) get kPageHeadTitleWidth; icon buttons are square at kPageHeadHeight.
    View.ResizeButton(button, 0, 0, icon == nullptr ? kPageHeadTitleWidth : kPageHeadHeight, kPageHeadHeight, true);
    if (plat::TPanel* panel = button->Panel.Get())
        panel->SetColor(kPageHeadColor);
    button->SetFlatButtonColors(kPageHeadColor);
    // Only title buttons get the head's text colour, both as their normal text colour and on their
    // caption label.
    if (icon == nullptr) {
        button->NormalText = kPageHeadText;
        if (plat::TLabel* text = button->Label(2))
            text->Font().SetColor(kPageHeadText);
    }
    return button;
}

plat::TPanel* MakePageStrip(TfrmMainDLMR1& form, plat::TPanel* desk, const char* name)
{
    // The strip is owned by the form, spans the desk's client width at kPageStripHeight, and
    // forwards presses on itself to the pages' FormMouseDown.
    auto* strip = new plat::TPanel(&form);
    strip->SetName(name);
    strip->SetBevelOuter(plat::TBevelCut::bvNone);
    strip->SetBevelInner(plat::TBevelCut::bvNone);
    strip->SetColor(View.FormColor);
    strip->SetBounds(0, 0, desk->ClientWidth(), kPageStripHeight);
    strip->SetParent(desk);
    strip->OnMouseDown = [](plat::TComponent*, plat::TMouseButton, plat::TShiftState, int, int) {
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->Pages().FormMouseDown();
    };
    return strip;
}

// Produces one line "pos:id:title\n" per non-deleted tag over all accounts, for example
// "0:15:Work\n". Adding, renaming or deleting a tag changes the string, and UpdateTasks compares
// it with tasksTagsBuiltFrom_. The model read guard is held for the whole walk.
std::string TagsSignature()
{
    std::string signature;
    TNModelReadGuard readGuard;
    for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
        if (PIM[pos] == nullptr)
            continue;
        const TNPIMTags& tags = PIM[pos]->Tags;
        for (int32_t i = 0; i < tags.Count; ++i) {
            const TNPIMTag* tag = tags.Items[i];
            if (tag == nullptr || tag->Deleted != 0)
                continue;
            signature += std::to_string(pos) + ':' + std::to_string(tag->ID) + ':' +
                         (tag->Title.Text != nullptr ? tag->Title.Text : "") + '\n';
        }
    }
    return signature;
}

// Turns CR LF and lone CR into LF, leaving LF as is. For example, "a\r\nb\rc" becomes "a\nb\nc".
std::string NormalizedLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skipping the LF after a CR keeps a CR LF pair from becoming two line breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Normalises line ends first, then writes each break as "<br />". For example, "a\r\nb" becomes
// "a<br />b".
std::string NoteFromMemo(const std::string& memoText)
{
    const std::string typed = NormalizedLineEnds(memoText);
    std::string note;
    note.reserve(typed.size());
    for (const char ch : typed) {
        if (ch == '\n')
            note += "<br />";
        else
            note += ch;
    }
    return note;
}

bool NoteTextUnchanged(const char* plainNote, const std::string& memoText)
{
    // Compares the two texts ignoring line-end style. A null stored note counts as empty.
    return NormalizedLineEnds(plainNote != nullptr ? plainNote : "") == NormalizedLineEnds(memoText);
}

TNSelectionCandidate RestoredSelection(const std::vector<TNSelectionCandidate>& candidates)
{
    // Starts from a default-constructed candidate, which is what is returned when none is
    // selected.
    TNSelectionCandidate chosen;
    for (const TNSelectionCandidate& candidate : candidates) {
        if (candidate.Selected)
            chosen = candidate;
    }
    return chosen;
}

// Copies the id, account position, title and the chosen per-page selection flag of every
// non-deleted tag under the read guard. A null member pointer reports every tag as unselected. A
// null title becomes an empty string.
std::vector<TNLiveTag> LiveTags(bool TNPIMTag::*selected)
{
    std::vector<TNLiveTag> live;
    TNModelReadGuard readGuard;
    for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
        if (PIM[pos] == nullptr)
            continue;
        const TNPIMTags& tags = PIM[pos]->Tags;
        for (int32_t i = 0; i < tags.Count; ++i) {
            const TNPIMTag* tag = tags.Items[i];
            if (tag != nullptr && tag->Deleted == 0)
                live.push_back({pos, tag->ID, tag->Title.Text != nullptr ? tag->Title.Text : "",
                                selected != nullptr && tag->*selected});
        }
    }
    return live;
}

void AppendTagCandidates(std::vector<TNSelectionCandidate>& candidates, bool TNPIMTag::*selected)
{
    for (const TNLiveTag& tag : LiveTags(selected))
        candidates.push_back({tag.Id, tag.PimSrvPos, tag.Selected});
}

// ---------------------------------------------------------------------------
// Building and layout

void TfrmMainDLMR1::CreateTasksComponents()
{
    Guarded("[TfrmMainDLMR1::CreateTasksComponents]", [&] {
        // The existing tag column marks the page as built, so repeated calls do nothing.
        if (pTasksDesk == nullptr || gDesk == nullptr || View.GetComponent(kTagColumn) != nullptr)
            return;
        pTasksDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        if (tasksToolbar_.Get() == nullptr)
            tasksToolbar_ = MakePageStrip(*this, pTasksDesk, "pTasksToolbar");

        TNViewItem* column =
            View.CreateComponent(cmpScrollbox, kTagColumn, this, pTasksDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (column != nullptr) {
            // Lays the tag buttons one under another. The given width is used when positive,
            // otherwise the body's client width. The total height is written back.
            column->OnContentResize = [](TNViewItem* item, int32_t* width, int32_t* height) {
                // The buttons one under the other at the body's width.
                TNViewInner* inner = View.GetActiveInner(item);
                plat::TJvPanel* body = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
                const int32_t w = width != nullptr && *width > 0 ? *width : body != nullptr ? body->ClientWidth() : 0;
                int32_t top = 0;
                for (TNViewItem* button : TagButtons(item)) {
                    View.ResizeButton(button, 0, top, w, kTagButtonHeight, true);
                    // A button without a panel still advances by kTagButtonHeight.
                    top += button->Panel.Get() != nullptr ? button->Panel.Get()->Height() : kTagButtonHeight;
                }
                if (height != nullptr)
                    *height = top;
            };
            if (TNViewItem* bar = AddPageListHead(*this, column)) {
                AddPageHeadButton(bar, "TasksTagsTitle", "Úkoly", nullptr, false);
                if (TNViewItem* menu = AddPageHeadButton(bar, "Menu", "", "imgMenu", true)) {
                    if (plat::TLabel* control = menu->TitleLabel.Get())
                        control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                      plat::TShiftState, int,
                                                      int) { btnTasksTagsMenuMouseDown(sender, button); };
                }
            }
        }

        TNViewItem* list =
            View.CreateComponent(cmpScrollbox, kTasksList, this, pTasksDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (list != nullptr) {
            // Kind 1 is what RecordsListScroll multiplies into the scroll timer's tag.
            list->ListKind = 1;
            BindRecordsListCallbacks(list);
            if (TNViewItem* bar = AddPageListHead(*this, list)) {
                AddPageHeadButton(bar, "SelectedTagTitle", "Všechny úkoly", nullptr, false);
                if (TNViewItem* menu = AddPageHeadButton(bar, "Menu", "", "imgMenu", true)) {
                    if (plat::TLabel* control = menu->TitleLabel.Get())
                        control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                      plat::TShiftState, int,
                                                      int) { btnTasksListMenuMouseDown(sender, button); };
                }
                // The Add button runs the same handler as the list menu's add item.
                if (TNViewItem* add = AddPageHeadButton(bar, "Add", "", "imgAdd", true)) {
                    if (plat::TLabel* control = add->TitleLabel.Get())
                        control->OnClick = [this](plat::TComponent*) { pmnuTasksTagsAddNewTaskClick(); };
                }
            }
            CreateRecordsPool(list);
        }
        // Layout comes first, then UpdateTasks(true) builds the tag buttons and arms
        // timerTasksAfterTagSelect with the selected id.
        ResizeTasksComponents(false);
        UpdateTasks(true, timerTasksAfterTagSelect);
    });
}

// Puts the strip on top, the column kTagColumnWidth wide at the left and the list after
// kPageColumnGap, all below the strip. For example, with a desk 1000 wide and 600 high, a strip 30
// high, a column 200 wide and a gap of 8, the list sits at left 208 with width 792, and both lists
// have top 30 and height 570.
void TfrmMainDLMR1::ResizeTasksComponents(bool refresh)
{
    Guarded("[TfrmMainDLMR1::ResizeTasksComponents]", [&] {
        if (pTasksDesk == nullptr || gDesk == nullptr)
            return;
        pTasksDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        int32_t height = pTasksDesk->ClientHeight();
        int32_t top = 0;
        if (plat::TPanel* strip = tasksToolbar_.Get()) {
            strip->SetWidth(pTasksDesk->ClientWidth());
            top = strip->Height();
            height -= top;
        }
        bool changed = false;
        if (TNViewItem* column = View.GetComponent(kTagColumn)) {
            const bool columnChanged = View.ResizeScrollbox(column, 0, top, kTagColumnWidth, height, false, 1, 0,
                                                            "TfrmMainDLMR1::ResizeTasksComponents_A");
            // A changed column only counts while the Tasks page is the active control.
            changed = columnChanged && controlActive == kTasks;
        }
        if (TNViewItem* list = View.GetComponent(kTasksList)) {
            const int32_t left = kTagColumnWidth + kPageColumnGap;
            // The resize call comes before `|| changed` so it runs even when the column already
            // changed.
            changed = View.ResizeScrollbox(list, left, top, gDesk->Width() - left, height, false, 1, 0,
                                           "TfrmMainDLMR1::ResizeTasksComponents_B") ||
                      changed;
        }
        // UpdateTasks runs only when something changed and the caller asked for a refresh.
        if (changed && refresh)
            UpdateTasks(false, timerTasksAfterTagSelect);
    });
}

// ---------------------------------------------------------------------------
// The tag column

void TfrmMainDLMR1::ClearTasksTags()
{
    Guarded("[TfrmMainDLMR1::ClearTasksTags]", [&] {
        // Names are copied before anything is deleted, so no button pointer is read after its
        // component is removed.
        std::vector<std::string> names;
        for (TNViewItem* button : TagButtons(View.GetComponent(kTagColumn)))
            names.emplace_back(button->Name.Text != nullptr ? button->Name.Text : "");
        for (const std::string& name : names)
            View.DeleteComponent(name.c_str(), false);
        // An empty signature makes the next UpdateTasks rebuild the column.
        tasksTagsBuiltFrom_.clear();
    });
}

std::string TfrmMainDLMR1::TasksTagsSignature() const
{
    return TagsSignature();
}

uint32_t TfrmMainDLMR1::TasksSelectedTag()
{
    // A cached nonzero id is returned as is. With zero, the selection is worked out again from the
    // Setup keys and the tags' Tasks-page flags on every call.
    if (tasksSelectedId != 0)
        return tasksSelectedId;
    std::vector<TNSelectionCandidate> candidates;
    for (const SpecialButton& special : kSpecials)
        candidates.push_back({special.id, 0, Setup.GetBool(special.name)});
    AppendTagCandidates(candidates, &TNPIMTag::SelectedOnTasksPage);
    const TNSelectionCandidate restored = RestoredSelection(candidates);
    tasksSelectedId = restored.Id;
    tasksSelectedPimSrvPos = restored.PimSrvPos;
    return tasksSelectedId;
}

void TfrmMainDLMR1::SelectTasksTagButton(TNViewItem& button, bool selected)
{
    // Selected state, active colours and the caption's bold style are kept in step; other font
    // styles are preserved.
    button.Selected = selected ? 1 : 0;
    button.SetActiveButtonColors(selected);
    if (plat::TLabel* text = button.Label(2)) {
        const plat::TFontStyles style = text->Font().Style();
        text->Font().SetStyle(selected ? (style | plat::fsBold) : (style & ~plat::fsBold));
    }
}

void TfrmMainDLMR1::CreateTasksTagButtons()
{
    TNViewItem* column = View.GetComponent(kTagColumn);
    TNViewInner* inner = column != nullptr ? View.GetActiveInner(column) : nullptr;
    plat::TJvPanel* body = inner != nullptr ? inner->ContentPanel.Get() : nullptr;
    if (body == nullptr)
        return;
    // The selection is reset, then taken from whichever buttons are created selected.
    tasksSelectedId = 0;
    tasksSelectedPimSrvPos = 0;
    // Creates one button from a template item and stores the tag id and account position on it. If
    // several buttons are saved as selected, all are drawn selected and the last one created
    // becomes tasksSelectedId.
    const auto add = [&](const std::string& name, const char* caption, uint32_t id, int32_t pimSrvPos, bool selected) {
        auto* shape = new TNViewItem();
        shape->Init();
        shape->ButtonTitle = TNString(caption);
        // The template's parent item and active colours are the ones the
        // button keeps.
        shape->ParentItem = column;
        shape->ActiveStart = View.ButtonColors[4];
        shape->ActiveEnd = View.ButtonColors[5];
        TNViewItem* button = View.CreateComponent(cmpButton, name.c_str(), this, body, 0, "", 1, -1, shape, column, 3);
        if (button == nullptr)
            return;
        button->UIntValue = id;
        button->pimSrvPos = pimSrvPos;
        SelectTasksTagButton(*button, selected);
        if (selected) {
            tasksSelectedId = id;
            tasksSelectedPimSrvPos = pimSrvPos;
        }
        if (plat::TLabel* control = button->TitleLabel.Get())
            control->OnClick = [this](plat::TComponent* sender) { btnTasksTagsClick(sender); };
    };
    for (const SpecialButton& special : kSpecials)
        add(special.name, special.caption, special.id, 0, Setup.GetBool(special.name));
    for (const TNLiveTag& tag : LiveTags(&TNPIMTag::SelectedOnTasksPage))
        add(TagButtonName(tag.PimSrvPos, tag.Id), tag.Title.c_str(), tag.Id, tag.PimSrvPos, tag.Selected);
    // Records which tag set the column was built from.
    tasksTagsBuiltFrom_ = TasksTagsSignature();
}

void TfrmMainDLMR1::UpdateTasks(bool rebuild, plat::TTimer* timer)
{
    Guarded("[TfrmMainDLMR1::UpdateTasks]", [&] {
        LogText("[UpdateTasks][BEGIN]");
        TNViewItem* column = View.GetComponent(kTagColumn);
        if (column == nullptr)
            return;
        // A tag renamed, added or deleted elsewhere rebuilds the column too.
        if (rebuild || tasksTagsBuiltFrom_ != TasksTagsSignature()) {
            ClearTasksTags();
            CreateTasksTagButtons();
        }
        // Lays the column out again in place, which runs its content-resize handler over the
        // buttons.
        View.ResizeScrollbox(column, -1, -1, -1, -1, true, 1, 0, "TfrmMainDLMR1::UpdateTasks_A");
        LogText("[UpdateTasks][END]");
        if (timer != nullptr) {
            // The timer receives the selected tag id as its tag.
            timer->SetTag(tasksSelectedId);
            timer->SetEnabled(true);
        }
    });
}

void TfrmMainDLMR1::btnTasksTagsClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnTasksTagsClick]", [&] {
        // btnESCClick runs first, before the click is handled.
        btnESCClick();
        TNViewItem* clicked = View.GetComponentByHandle(sender);
        TNViewItem* column = View.GetComponent(kTagColumn);
        // Ignores senders that are not buttons of the tag column.
        if (clicked == nullptr || column == nullptr || clicked->ParentItem != column)
            return;
        View.ButtonHoverOff(clicked);
        const uint32_t id = clicked->UIntValue;
        // Sets a button's look and persists its state. Fixed buttons write their Setup key;
        // account tags set SelectedOnTasksPage and queue the tag for saving under the model write
        // guard. A missing account or tag is left unsaved.
        const auto mark = [&](TNViewItem& button, bool selected) {
            SelectTasksTagButton(button, selected);
            if (const SpecialButton* special = SpecialOf(button.UIntValue)) {
                Setup.SetValue(special->name, selected ? 1 : 0, TNSetupItem::kBool);
                return;
            }
            TNModelWriteGuard writeGuard;
            if (PIM[button.pimSrvPos] == nullptr)
                return;
            TNPIMTags& tags = PIM[button.pimSrvPos]->Tags;
            const int32_t pos = tags.GetTagPosByID(button.UIntValue);
            if (pos >= 0 && tags.Items[pos] != nullptr) {
                tags.Items[pos]->SelectedOnTasksPage = selected;
                tags.QueueForSave(pos);
            }
        };
        for (TNViewItem* button : TagButtons(column)) {
            // Unselects every other selected button, except buttons carrying the same id as the
            // clicked one.
            if (button != clicked && button->Selected == 1 && button->UIntValue != id)
                mark(*button, false);
        }
        // Clicking the already selected button changes nothing more and does not arm the timer.
        if (clicked->Selected == 1)
            return;
        mark(*clicked, true);
        tasksSelectedId = id;
        tasksSelectedPimSrvPos = clicked->pimSrvPos;
        LogText("[btnTasksTagsClick][END] Calling timerTasksAfterTagSelect...");
        // The timer is armed with the chosen id.
        timerTasksAfterTagSelect->SetTag(id);
        timerTasksAfterTagSelect->SetEnabled(true);
    });
}

// ---------------------------------------------------------------------------
// Menus

namespace {

// A left press on a page button's menu arrow drops its menu at the cursor
// and takes the hover look off the button, which the menu hides.
void PopUpButtonMenu(plat::TPopupMenu* menu, plat::TComponent* sender, plat::TMouseButton button)
{
    // Only a left press opens the menu; any other button or a missing menu does nothing.
    if (button != plat::TMouseButton::mbLeft || menu == nullptr)
        return;
    const plat::TPoint at = plat::Mouse::CursorPos();
    menu->Popup(at.x, at.y);
    if (TNViewItem* item = View.GetComponentByHandle(sender))
        View.ButtonHoverOff(item);
}

} // namespace

// Closes any open state with btnESCClick, then opens the tag column's menu.
void TfrmMainDLMR1::btnTasksTagsMenuMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnTasksTagsMenuMouseDown]", [&] {
        btnESCClick();
        PopUpButtonMenu(popupTasksTagsMenuButton, sender, button);
    });
}

// Same as the tag column's menu handler, but for the list's menu.
void TfrmMainDLMR1::btnTasksListMenuMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnTasksListMenuMouseDown]", [&] {
        btnESCClick();
        PopUpButtonMenu(popupTasksListMenuButton, sender, button);
    });
}

// Runs each time the tag menu opens and hides the delete item again.
void TfrmMainDLMR1::popupTasksTagsMenuButtonPopup()
{
    // The page deletes no tag: the item stays hidden.
    if (plat::TMenuItem* item = popupTasksTagsMenuButton->FindByName("pmnuTasksTagsDeleteTag"))
        item->SetVisible(false);
}

// Before EditRecord opens an empty task, the list's UIntValue is set to the last listed tag, which
// the editor takes as the new task's tag. The Add button and the list menu both land here.
void TfrmMainDLMR1::pmnuTasksTagsAddNewTaskClick()
{
    Guarded("[TfrmMainDLMR1::pmnuTasksTagsAddNewTaskClick]", [&] {
        // The editor presets the tag its caller's list holds.
        TNViewItem* list = View.GetComponent(kTasksList);
        if (list != nullptr)
            list->UIntValue = tasksLastListedId;
        EditRecord(nullptr, 0, 0, list, rtTask, 0);
    });
}

void TfrmMainDLMR1::pmnuTasksTagsNewTagClick()
{
    Guarded("[TfrmMainDLMR1::pmnuTasksTagsNewTagClick]", [&] {
        // After the new-tag dialog returns, the column is cleared and rebuilt, so a new tag shows
        // up at once.
        UniDialog("EditTag", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
        ClearTasksTags();
        UpdateTasks(true, timerTasksAfterTagSelect);
    });
}

void TfrmMainDLMR1::pmnuTasksTagsEditTagClick()
{
    Guarded("[TfrmMainDLMR1::pmnuTasksTagsEditTagClick]", [&] {
        // A zero id, or an id of kTagWithout - 1 or above, cannot be edited; the user gets an
        // error box and no dialog opens.
        if (tasksSelectedId == 0 || tasksSelectedId >= TNPIM::kTagWithout - 1) {
            MB("Tento štítek nemůže být upravován.", "Upravit štítek", plat::MB_ICONERROR);
            return;
        }
        // The tag editor reads the tag from i1, its account from i2.
        UniDialog("EditTag", nullptr, static_cast<int32_t>(tasksSelectedId), tasksSelectedPimSrvPos, 0, 0, 0, 0, 0, 0);
        // The column is rebuilt from the model after editing, so a renamed tag shows its new
        // title.
        ClearTasksTags();
        UpdateTasks(true, timerTasksAfterTagSelect);
    });
}

// Creates the Tasks and Notes popup menus and the two Notes timers, all owned by the form. The
// delete-tag item gets no handler and starts hidden.
void TfrmMainDLMR1::CreateTasksAndNotesParts()
{
    popupTasksTagsMenuButton = new plat::TPopupMenu(this);
    popupTasksTagsMenuButton->SetName("popupTasksTagsMenuButton");
    popupTasksTagsMenuButton->OnPopup = [this](plat::TComponent*) { popupTasksTagsMenuButtonPopup(); };
    plat::TMenuItem* items = popupTasksTagsMenuButton->Items();
    AddMenuItem(this, items, "pmnuTasksTagsNewTag", "Nový štítek...", [this] { pmnuTasksTagsNewTagClick(); });
    AddMenuItem(this, items, "pmnuTasksTagsEditTag", "Upravit štítek...", [this] { pmnuTasksTagsEditTagClick(); });
    AddMenuItem(this, items, "pmnuTasksTagsDeleteTag", "Smazat štítek...")->SetVisible(false);

    popupTasksListMenuButton = new plat::TPopupMenu(this);
    popupTasksListMenuButton->SetName("popupTasksListMenuButton");
    AddMenuItem(this, popupTasksListMenuButton->Items(), "pmnuTasksListAddNewTask", "Přidat nový úkol...",
                [this] { pmnuTasksTagsAddNewTaskClick(); });

    popupNotesTagsMenuButton = new plat::TPopupMenu(this);
    popupNotesTagsMenuButton->SetName("popupNotesTagsMenuButton");
    popupNotesNoteMenuButton = new plat::TPopupMenu(this);
    popupNotesNoteMenuButton->SetName("popupNotesNoteMenuButton");
    AddMenuItem(this, popupNotesNoteMenuButton->Items(), "pmnuNotesNoteNew", "Nová poznámka...",
                [this] { btnNotesListAddClick(); });
    AddMenuItem(this, popupNotesNoteMenuButton->Items(), "pmnuNotesNoteDeleteThisTask", "Smazat tuto poznámku...",
                [this] { pmnuNotesNoteDeleteThisTaskClick(); });

    timerNotesAfterTagSelect = new plat::TTimer(this);
    timerNotesAfterTagSelect->SetName("timerNotesAfterTagSelect");
    timerNotesAfterTagSelect->SetEnabled(false);
    // Set to 1 ms and disabled until armed, so after a tag choice the notes update runs on a
    // following timer turn.
    timerNotesAfterTagSelect->SetInterval(1);
    timerNotesAfterTagSelect->OnTimer = [this](plat::TComponent*) { timerNotesAfterTagSelectTimer(); };
    timerNotesSaveEditedNote = new plat::TTimer(this);
    timerNotesSaveEditedNote->SetName("timerNotesSaveEditedNote");
    timerNotesSaveEditedNote->SetEnabled(false);
    // The edited-note save timer fires once a second while enabled.
    timerNotesSaveEditedNote->SetInterval(1000);
    timerNotesSaveEditedNote->OnTimer = [this](plat::TComponent*) { timerNotesSaveEditedNoteTimer(); };
}
