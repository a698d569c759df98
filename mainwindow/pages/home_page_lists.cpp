// The home page's second column below the next day: the task list of one
// chosen selection and the pinned note, edited in place, with the two menus
// they are chosen from.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/tasks_page.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Component names that the create functions test for existence, so that a second call does
// nothing. Every later handler also finds its controls through them.
constexpr const char* kTasksBox = "scrollHpTasks";
// Looked up to retitle the task head button. It ends with "SelectedTagTitle", the button name
// passed to AddPageHeadButton.
constexpr const char* kTasksTitle = "scrollHpTasksToolbar_SelectedTagTitle";
constexpr const char* kNoteBox = "scrollHpNote";
// Looked up to retitle the note head button. It ends with "SelectedNoteTitle", the button name
// passed to AddPageHeadButton.
constexpr const char* kNoteTitle = "scrollHpNoteToolbar_SelectedNoteTitle";
// The memo lives inside the note box's content panel. MemoFillsNoteBody and every note handler
// find it by this name.
constexpr const char* kMemo = "memoHpNote";
// Shown as the note title whenever no pinned note is displayed, including right after creation.
constexpr const char* kNewNoteTitle = "Nová poznámka";
// Text and background colours passed to SetButtonTitle on every retitle of either head button.
constexpr plat::TColor kTitleText = 0xFFFFFF;
constexpr plat::TColor kTitleBack = 0x808080;
// Notes the pinned note's menu lists at most.
constexpr size_t kHpNotesMenuLength = 20;
// The memo's Tag while the page itself replaces the text: the change event
// arms no save (see NoteMemoChange).
constexpr int64_t kMemoReplacing = 1;

// A fixed task selection offered first in the tags menu. Its id goes into the menu item's Tag and
// is checked against hpTasksSelectedId.
struct SpecialTasks {
    const char* menuName;
    uint32_t id;
    const char* caption;
};

// The menu names carry no store number after the last "_". StoreOfMenuItem therefore reads
// atoi("Scheduled") and so on, which gives 0, so picking one of these stores 0 as the selection's
// store.
constexpr SpecialTasks kSpecials[] = {
    {"pmnuHpTasksTags_Scheduled", TNPIM::kTagScheduled, "Naplánované úkoly"},
    {"pmnuHpTasksTags_Important", TNPIM::kTagImportant, "Důležité úkoly"},
    {"pmnuHpTasksTags_AllTasks", TNPIM::kTagAll, "Všechny úkoly"},
    {"pmnuHpTasksTags_WithoutTag", TNPIM::kTagWithout, "Úkoly bez štítku"},
};

// Plain id equality. The store is not compared, so the tags menu checks any item whose id matches
// the selection.
bool isSelectedId(uint32_t a, uint32_t b)
{
    return a == b;
}

// Only ids that pass this test are looked up in a store's tag list. The check excludes 0 and every
// id from kTagWithout - 1 upward, so the special selections never set SelectedOnHomeTasks or a
// looked-up title.
bool IsRealTag(uint32_t id)
{
    return id != 0 && id < TNPIM::kTagWithout - 1;
}

// Bounds and null check that every PIM[pos] access below relies on. A negative or too-large stored
// position reads as "no account".
bool AccountExists(int32_t pimSrvPos)
{
    return pimSrvPos >= 0 && pimSrvPos < PIM.Count() && PIM[pimSrvPos] != nullptr;
}

// The store index a run-time menu item's name carries after its last "_";
// false when the name has none.
bool StoreOfMenuItem(const plat::TMenuItem& item, int32_t& pimSrvPos)
{
    // Example: "pmnuHpTasksTags17_2" has its last "_" before "2", so pimSrvPos becomes 2. A name
    // ending in "_" returns false, and a non-numeric suffix yields 0.
    const std::string name = item.Name();
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size())
        return false;
    pimSrvPos = std::atoi(name.c_str() + underscore + 1);
    return true;
}

// Content-resize callback of the note box. It stretches the memo to the full width and height it
// is given, so the memo always fills the body. The first argument is ignored and the memo is found
// by name.
void MemoFillsNoteBody(TNViewItem*, int32_t* width, int32_t* height)
{
    if (width == nullptr || height == nullptr)
        return;
    if (TNViewItem* memo = View.GetComponent(kMemo))
        View.ResizeComponent(memo, 0, 0, *width, *height, true);
}

} // namespace

// ---------------------------------------------------------------------------
// Building

void TfrmMainDLMR1::CreateHomepageComponents_Handy_Tasks()
{
    // Returns early without a desk or when the box already exists, so repeated calls build the
    // list once.
    Guarded("[TfrmMainDLMR1::CreateHomepageComponents_Handy_Tasks]", [&] {
        if (pHpDesk == nullptr || View.GetComponent(kTasksBox) != nullptr)
            return;
        TNViewItem* list =
            View.CreateComponent(cmpScrollbox, kTasksBox, this, pHpDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (list == nullptr)
            return;
        list->ListKind = 1;
        BindRecordsListCallbacks(list);
        // The head bar gets an icon, a title that opens the tags menu on mouse down, and an add
        // button that opens a new task.
        if (TNViewItem* bar = AddPageListHead(*this, list)) {
            AddPageHeadButton(bar, "Icon", "", "imgTasks24", false);
            if (TNViewItem* title = AddPageHeadButton(bar, "SelectedTagTitle", "Úkoly", nullptr, false)) {
                if (plat::TLabel* control = title->TitleLabel.Get())
                    control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                  plat::TShiftState, int,
                                                  int) { btnHpTasksTagsMouseDown(sender, button); };
            }
            if (TNViewItem* add = AddPageHeadButton(bar, "Add", "", "imgAdd", true)) {
                if (plat::TLabel* control = add->TitleLabel.Get())
                    control->OnClick = [this](plat::TComponent*) { btnHpTasksAddNewTaskClick(); };
            }
        }
        // The pool is created after the head bar so the rows sit beneath it.
        CreateRecordsPool(list);
        // The shown state is reset, so the next timer run passes nullptr to RecordListNeedsReload
        // and always fills the new list.
        hpTasksListShown_ = false;
        hpTasksShownRows_.clear();
    });
}

void TfrmMainDLMR1::CreateHomepageComponents_Handy_Note()
{
    Guarded("[TfrmMainDLMR1::CreateHomepageComponents_Handy_Note]", [&] {
        // Same early return as the task list: no desk, or the note box already exists.
        if (pHpDesk == nullptr || View.GetComponent(kNoteBox) != nullptr)
            return;
        TNViewItem* box =
            View.CreateComponent(cmpScrollbox, kNoteBox, this, pHpDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (box == nullptr)
            return;
        // The memo is sized from this callback rather than laid out once, so it follows every
        // resize of the box.
        box->OnContentResize = MemoFillsNoteBody;
        if (TNViewItem* bar = AddPageListHead(*this, box)) {
            AddPageHeadButton(bar, "Icon", "", "imgNotePinIcon", false);
            if (TNViewItem* title = AddPageHeadButton(bar, "SelectedNoteTitle", kNewNoteTitle, nullptr, false)) {
                if (plat::TLabel* control = title->TitleLabel.Get())
                    control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                  plat::TShiftState, int,
                                                  int) { btnHpNotesListMouseDown(sender, button); };
            }
            if (TNViewItem* add = AddPageHeadButton(bar, "Add", "", "imgAdd", true)) {
                if (plat::TLabel* control = add->TitleLabel.Get())
                    control->OnClick = [this](plat::TComponent*) { btnHpNewNoteClick(); };
            }
        }
        // The memo's parent is the active inner's content panel, or null when the box has no inner
        // yet. The box itself is passed alongside.
        TNViewInner* inner = View.GetActiveInner(box);
        TNViewItem* memo =
            View.CreateComponent(cmpMemo, kMemo, this, inner != nullptr ? inner->ContentPanel.Get() : nullptr, 0, "", 1,
                                 -1, nullptr, box, 3);
        // Every edit of the memo goes through memoHpNoteChange. While UpdateHpNote replaces the
        // text, the memo's Tag tells that path to arm no save.
        if (memo != nullptr && memo->Memo.Get() != nullptr)
            memo->Memo.Get()->OnChange = [this](plat::TComponent*) { memoHpNoteChange(); };
        // Fills the fresh memo with the pinned note, or leaves it blank under the new-note title.
        UpdateHpNote("CreateHomepageComponents_Handy_Note");
    });
}

void TfrmMainDLMR1::ResizeHpTasks()
{
    Guarded("[TfrmMainDLMR1::ResizeHpTasks]", [&] {
        // Does nothing when the task box has not been created.
        if (TNViewItem* list = View.GetComponent(kTasksBox))
            View.ResizeScrollbox(list, -1, -1, -1, -1, true, 1, 0, "TfrmMainDLMR1::ResizeHpTasks_A");
    });
}

// ---------------------------------------------------------------------------
// The selection

void TfrmMainDLMR1::SelectHomepageItems(int32_t tasksTagId, int32_t tasksPimSrvPos, int32_t noteId,
                                        int32_t notePimSrvPos)
{
    // Takes a restored selection as is, with signed ids cast to unsigned. Unlike
    // StoreHpTasksSelection, it writes nothing to Setup and clears no other tag's flag.
    hpTasksSelectedId = static_cast<uint32_t>(tasksTagId);
    hpTasksSelectedPimSrvPos = tasksPimSrvPos;
    hpNoteId = static_cast<uint32_t>(noteId);
    hpNotePimSrvPos = notePimSrvPos;
    // The flag is set only for a real tag in an existing store, under the model write guard.
    if (IsRealTag(hpTasksSelectedId) && AccountExists(tasksPimSrvPos)) {
        TNModelWriteGuard writeGuard;
        if (TNPIMTag* tag = PIM[tasksPimSrvPos]->Tags.GetTagByID(hpTasksSelectedId))
            tag->SelectedOnHomeTasks = true;
    }
}

void TfrmMainDLMR1::StoreHpTasksSelection(uint32_t id, int32_t pimSrvPos)
{
    {
        // Every tag in every store is rewritten: true only for tags with this id in the chosen
        // store, false for all others. The write guard is released before Setup is touched.
        TNModelWriteGuard writeGuard;
        for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
            if (PIM[pos] == nullptr)
                continue;
            TNPIMTags& tags = PIM[pos]->Tags;
            for (int32_t i = 0; i < tags.Count; ++i) {
                if (TNPIMTag* tag = tags.Items[i])
                    tag->SelectedOnHomeTasks = pos == pimSrvPos && tag->ID == id;
            }
        }
    }
    hpTasksSelectedId = id;
    hpTasksSelectedPimSrvPos = pimSrvPos;
    // Persists the selection so SelectHomepageItems can restore it later.
    Setup.SetValue("selectedHpTasksTagId", static_cast<int32_t>(id), TNSetupItem::kInt32);
    Setup.SetValue("selectedHpTasksPimSrvPos", pimSrvPos, TNSetupItem::kInt32);
}

// ---------------------------------------------------------------------------
// The task list

void TfrmMainDLMR1::UpdateHomepageListFilters()
{
    Guarded("[TfrmMainDLMR1::UpdateHomepageListFilters]", [&] {
        // Refills only when the user's finished-task filter actually changed. An unchanged value
        // leaves the list and its scroll alone.
        const int32_t filter = ActiveUserFinishedTasksFilter();
        if (filter == hpFinishedTasksFilter_)
            return;
        hpFinishedTasksFilter_ = filter;
        UpdateHpTasks();
    });
}

void TfrmMainDLMR1::UpdateHpTasks()
{
    Guarded("[TfrmMainDLMR1::UpdateHpTasks]", [&] {
        // Does no work now: it stores the id in the timer's Tag and enables the timer. The handler
        // reads that Tag when it fires, so the id set last wins.
        if (View.GetComponent(kTasksBox) == nullptr || timerHpTasksAfterTagSelect == nullptr)
            return;
        timerHpTasksAfterTagSelect->SetTag(hpTasksSelectedId);
        timerHpTasksAfterTagSelect->SetEnabled(true);
    });
}

void TfrmMainDLMR1::timerHpTasksAfterTagSelectTimer()
{
    Guarded("[TfrmMainDLMR1::timerHpTasksAfterTagSelectTimer]", [&] {
        LogText("[timerHpTasksAfterTagSelectTimer][BEGIN]");
        // Disabled first so each arming runs once, even when an early return follows.
        timerHpTasksAfterTagSelect->SetEnabled(false);
        // Nothing is filled while the login page is shown or no user is active. The next
        // UpdateHpTasks arms the timer again.
        if (gDesk != nullptr && gDesk->ActivePage() == "Login") {
            LogText("[timerHpTasksAfterTagSelectTimer][RETURN] gDesk->ActivePage = Login");
            return;
        }
        if (!g.ActiveUserExists()) {
            LogText("[timerHpTasksAfterTagSelectTimer][ERROR] ActiveUserExists() = false");
            return;
        }
        LogText("[timerHpTasksAfterTagSelectTimer][AA]");
        TNViewItem* list = View.GetComponent(kTasksBox);
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr)
            return;
        // The id comes from the timer's Tag, which UpdateHpTasks set from hpTasksSelectedId.
        auto id = static_cast<uint32_t>(timerHpTasksAfterTagSelect->Tag());
        // A tag confirmed by the service since the choice: the look-up by
        // the old temporary id finds it, and the selection takes its id.
        std::string tagTitle;
        bool tagFound = false;
        if (IsRealTag(id) && AccountExists(hpTasksSelectedPimSrvPos)) {
            uint32_t confirmedId = id;
            {
                // The read guard is scoped to the look-up and released before
                // StoreHpTasksSelection takes the write guard. A deleted tag leaves tagFound
                // false, so CollectTasks gets no title. Example: a choice made under id 5 finds a
                // tag now carrying ID 80; the selection is stored as 80 and the list is filled for
                // 80.
                TNModelReadGuard readGuard;
                const TNPIMTag* tag = PIM[hpTasksSelectedPimSrvPos]->Tags.GetTagByID(id);
                if (tag != nullptr && tag->Deleted == 0) {
                    tagFound = true;
                    tagTitle = tag->Title.Text != nullptr ? tag->Title.Text : "";
                    confirmedId = tag->ID;
                }
            }
            if (confirmedId != id) {
                LogTextUInt("[timerHpTasksAfterTagSelectTimer][BB] confirmed tag id = ", confirmedId);
                StoreHpTasksSelection(confirmedId, hpTasksSelectedPimSrvPos);
                id = confirmedId;
            }
        }
        LogText("[timerHpTasksAfterTagSelectTimer][CC]");
        TNPIMRecordList result;
        int32_t count = 0;
        TNTasksSelection selection;
        // Gathers the rows for the id, the tag title or nullptr, the hidden-records setting and
        // the finished filter. It also returns the selection's title in `selection`.
        CollectTasks(id, tagFound ? tagTitle.c_str() : nullptr, Setup.GetBool("Settings_ShowHiddenRecords"),
                     ActiveUserFinishedTasksFilter(), &result, &count, &selection);
        LogText("[timerHpTasksAfterTagSelectTimer][DD]");
        // After the data set is reloaded, the shown rows point into old data, so a reload is
        // forced whatever RecordListNeedsReload would say.
        const bool pointersCurrent = inner->DataGeneration == TNView::ShownDataGeneration();
        // Skips repainting when the same rows for the same id are already shown. Before the first
        // fill, nullptr makes the helper decide without old rows.
        if (pointersCurrent && !RecordListNeedsReload(hpTasksListShown_ ? &hpTasksShownRows_ : nullptr, hpTasksShownId_,
                                                      result, count, id)) {
            LogText("[timerHpTasksAfterTagSelectTimer][END]");
            return;
        }
        // Scrolls to the top only on the first fill or a changed selection. Refreshing the same
        // selection keeps the user's scroll position.
        if (!hpTasksListShown_ || id != hpTasksShownId_)
            View.ScrollScrollboxTo(list, 0);
        // The head title changes only when CollectTasks supplies one.
        if (selection.HasTitle) {
            LogWrite("[timerHpTasksAfterTagSelectTimer][EE] Title: ", selection.Title.c_str(), false);
            if (TNViewItem* title = View.GetComponent(kTasksTitle))
                View.SetButtonTitle(title, selection.Title.c_str(), "", kTitleText, kTitleBack, false, true);
        }
        SetListRecords(list, result, count);
        // The rows and id are remembered for the next RecordListNeedsReload comparison.
        hpTasksShownRows_ = ShownRowsOf(result, count);
        hpTasksShownId_ = id;
        hpTasksListShown_ = true;
        LogText("[timerHpTasksAfterTagSelectTimer][HH]");
        PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::timerHpTasksAfterTagSelectTimer_A", false);
        LogText("[timerHpTasksAfterTagSelectTimer][END]");
    });
}

void TfrmMainDLMR1::btnHpTasksTagsMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnHpTasksTagsMouseDown]", [&] {
        // Only a left press opens the menu, and only when the popup exists.
        if (button != plat::TMouseButton::mbLeft || popupHpTasksTagsMenuButton == nullptr)
            return;
        plat::TMenuItem* items = popupHpTasksTagsMenuButton->Items();
        // The menu is rebuilt on every press, so it lists the tags live at that moment.
        items->Clear();
        // Each item keeps its id in Tag and dispatches its click to btnHpTasksTagsClick. The store
        // travels in the item's name.
        const auto add = [&](const std::string& name, const std::string& caption, uint32_t id) {
            plat::TMenuItem* item = AddMenuItem(this, items, name.c_str(), caption);
            item->SetTag(id);
            item->SetChecked(isSelectedId(id, hpTasksSelectedId));
            item->OnClick = [this](plat::TComponent* clicked) {
                if (auto* menuItem = dynamic_cast<plat::TMenuItem*>(clicked))
                    btnHpTasksTagsClick(*menuItem);
            };
        };
        // The special selections come first, then each live tag. Each tag is named with its id and
        // store, for example "pmnuHpTasksTags12_1", which snprintf cuts to 63 characters.
        for (const SpecialTasks& special : kSpecials)
            add(special.menuName, special.caption, special.id);
        for (const TNLiveTag& tag : LiveTags()) {
            char name[64];
            std::snprintf(name, sizeof name, "pmnuHpTasksTags%u_%d", tag.Id, tag.PimSrvPos);
            add(name, tag.Title, tag.Id);
        }
        // Pops up at the cursor, then clears the title button's hover state.
        const plat::TPoint at = plat::Mouse::CursorPos();
        popupHpTasksTagsMenuButton->Popup(at.x, at.y);
        if (TNViewItem* item = View.GetComponentByHandle(sender))
            View.ButtonHoverOff(item);
    });
}

void TfrmMainDLMR1::btnHpTasksTagsClick(plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::btnHpTasksTagsClick]", [&] {
        int32_t pimSrvPos = 0;
        // An item name without a store suffix is logged and ignored.
        if (!StoreOfMenuItem(item, pimSrvPos)) {
            LogText("[TfrmMainDLMR1::btnHpTasksTagsClick][ERROR] MenuItem name too short!");
            return;
        }
        // The id comes from the item's Tag and the store from its name. The selection is persisted
        // first, then the timer is armed to fill the list.
        StoreHpTasksSelection(static_cast<uint32_t>(item.Tag()), pimSrvPos);
        UpdateHpTasks();
    });
}

void TfrmMainDLMR1::btnHpTasksAddNewTaskClick()
{
    Guarded("[TfrmMainDLMR1::btnHpTasksAddNewTaskClick]", [&] {
        // The editor presets the tag its caller's list holds.
        TNViewItem* list = View.GetComponent(kTasksBox);
        if (list != nullptr) {
            list->UIntValue = hpTasksSelectedId;
            list->pimSrvPos = hpTasksSelectedPimSrvPos;
        }
        // Passes the list as the editor's caller, with the selection just copied into it.
        EditRecord(nullptr, 0, 0, list, rtTask, 0);
    });
}

void TfrmMainDLMR1::OnHpTasksChange(const std::vector<int32_t>& recordPositions)
{
    Guarded("[TfrmMainDLMR1::OnHpTasksChange]", [&] {
        // Does nothing while the task list or its rows do not exist.
        TNViewItem* list = View.GetComponent(kTasksBox);
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr || inner->Records == nullptr)
            return;
        TNModelReadGuard readGuard;
        // The positions index only store 0's records. Invalid positions are logged and skipped
        // rather than ending the loop.
        TNPIMRecords* records = PIM[0] != nullptr ? PIM[0]->Records.get() : nullptr;
        std::unordered_set<uint32_t> changedTasks;
        for (int32_t recordPos : recordPositions) {
            if (records == nullptr || recordPos < 0 || recordPos >= records->Count ||
                records->Items[recordPos] == nullptr) {
                LogText("[OnHpTasksChange][ERROR][RETURN]");
                continue;
            }
            // Only task records count. Their IDs are gathered once each in the set.
            if (const TNPIMRecord* record = records->Items[recordPos]; record->Type == rtTask)
                changedTasks.insert(record->ID);
        }
        // No changed task means no refresh.
        if (changedTasks.empty())
            return;
        // The data set was loaded again: the list's rows point into the old
        // one and are filled again anyway.
        if (inner->DataGeneration != TNView::ShownDataGeneration()) {
            // Asks for a full refresh via the UI tag instead of reading rows that point into the
            // old data.
            g.SetUpdateUiTag(__uiUpdateHpTasks, 0);
            return;
        }
        // Scans only rows that are both listed and present. A change to a task not currently
        // listed schedules nothing.
        const int32_t shown = std::min(inner->ListItemsCount, inner->Records->Count);
        for (int32_t i = 0; i < shown; ++i) {
            const TNPIMRecord* listed = inner->Records->Items[i];
            // A row matches when its ID changed and its parent store position is 0, the store the
            // positions came from.
            if (listed == nullptr || changedTasks.count(listed->ID) == 0 || listed->GetParentPIMPos() != 0)
                continue;
            LogTextUInt("[TfrmMainDLMR1::OnHpTasksChange][FOUND][inner->Records->Items[aa]->ID] "
                        "inner->Records->Items[aa]->ID = record->ID = ",
                        listed->ID);
            // One match is enough; the refresh is requested once and the scan stops.
            g.SetUpdateUiTag(__uiUpdateHpTasks, 0);
            return;
        }
    });
}

// ---------------------------------------------------------------------------
// The pinned note

void TfrmMainDLMR1::FillHpNotesListMenu()
{
    // No null check on the popup here; btnHpNotesListMouseDown checks it before calling.
    plat::TMenuItem* items = popupHpNotesListMenuButton->Items();
    items->Clear();
    const bool showHidden = Setup.GetBool("Settings_ShowHiddenRecords");
    // Copies of each note's fields are taken under the read guard, so the menu is built after the
    // lock is released.
    struct NoteShape {
        int32_t pos;
        uint32_t id;
        uint32_t changed;
        std::string title;
    };
    std::vector<NoteShape> notes;
    {
        TNModelReadGuard readGuard;
        // Every store is scanned. Deleted notes are dropped, and hidden notes are kept only when
        // the hidden-records setting is on.
        for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
            TNPIMRecords* records = PIM[pos] != nullptr ? PIM[pos]->Records.get() : nullptr;
            for (int32_t i = 0; records != nullptr && i < records->Count; ++i) {
                TNPIMRecord* record = records->Items[i];
                if (record == nullptr || record->Type != rtNote || record->Deleted != 0 ||
                    (record->Hidden && !showHidden))
                    continue;
                std::unique_ptr<TNString> title = record->GetNoteTitle();
                notes.push_back(
                    {pos, record->ID, record->Changed, title != nullptr && title->Text != nullptr ? title->Text : ""});
            }
        }
    }
    // Hundreds of notes would cover the screen: the most recent ones, the
    // pinned one always, and the Notes page for the rest.
    const auto pinned = [this](const NoteShape& note) { return note.id == hpNoteId && note.pos == hpNotePimSrvPos; };
    // Newest change first. The stable sort keeps store and record order among equal change stamps.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteShape& a, const NoteShape& b) { return a.changed > b.changed; });
    // Example: 25 notes with the pinned one at index 22. find_if from index 20 finds it, rotate
    // over [19, 23) moves it to index 19 and shifts 19 to 21 down by one, and resize keeps 20
    // items with the pinned one last. A pin already within the first 20 is left where it is.
    const bool cut = notes.size() > kHpNotesMenuLength;
    if (cut) {
        const auto kept = std::find_if(notes.begin() + kHpNotesMenuLength, notes.end(), pinned);
        if (kept != notes.end())
            std::rotate(notes.begin() + kHpNotesMenuLength - 1, kept, kept + 1);
        notes.resize(kHpNotesMenuLength);
    }
    // Names carry the id and store, as in the tags menu, for btnHpNotesListClick to read back. The
    // pinned note is checked.
    for (const NoteShape& note : notes) {
        char name[64];
        std::snprintf(name, sizeof name, "pmnuHpNotesList%u_%d", note.id, note.pos);
        plat::TMenuItem* item = AddMenuItem(this, items, name, note.title);
        item->SetTag(note.id);
        item->SetChecked(pinned(note));
        item->OnClick = [this](plat::TComponent* clicked) {
            if (auto* menuItem = dynamic_cast<plat::TMenuItem*>(clicked))
                btnHpNotesListClick(*menuItem);
        };
    }
    // The separator and the entry to the Notes page appear only when the list was cut.
    if (cut) {
        AddMenuItem(this, items, "pmnuHpNotesList_Space", "-");
        AddMenuItem(this, items, "pmnuHpNotesList_AllNotes", "Všechny poznámky...",
                    [this] { ClickOnControlButton("btnControlNotes"); });
    }
}

void TfrmMainDLMR1::btnHpNotesListMouseDown(plat::TComponent* sender, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnHpNotesListMouseDown]", [&] {
        // Only a left press opens the menu, and only with the popup present and a user active.
        if (button != plat::TMouseButton::mbLeft || popupHpNotesListMenuButton == nullptr)
            return;
        if (!g.ActiveUserExists()) {
            LogText("[btnHpNotesListMouseDown][ERROR] ActiveUserExists() = false");
            return;
        }
        FillHpNotesListMenu();
        const plat::TPoint at = plat::Mouse::CursorPos();
        popupHpNotesListMenuButton->Popup(at.x, at.y);
        if (TNViewItem* item = View.GetComponentByHandle(sender))
            View.ButtonHoverOff(item);
    });
}

void TfrmMainDLMR1::btnHpNotesListClick(plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::btnHpNotesListClick]", [&] {
        int32_t pimSrvPos = 0;
        // An item name without a store suffix is logged and ignored.
        if (!StoreOfMenuItem(item, pimSrvPos)) {
            LogText("[TfrmMainDLMR1::btnHpNotesListClick][ERROR] MenuItem name too short!");
            return;
        }
        // The edit of the note shown so far is stored before it goes.
        FlushPendingNoteSave();
        const auto id = static_cast<uint32_t>(item.Tag());
        int32_t recordPos = -1;
        // The pin switches only when the record is found. Otherwise the selection stays, though
        // the pending save has already been flushed.
        if (GetRecordWithPos(pimSrvPos, id, recordPos) != nullptr) {
            hpNoteId = id;
            hpNotePimSrvPos = pimSrvPos;
            // Persisted like the task selection, so the pin outlives the session.
            Setup.SetValue("selectedHpNoteId", static_cast<int32_t>(id), TNSetupItem::kInt32);
            Setup.SetValue("selectedHpNotePimSrvPos", pimSrvPos, TNSetupItem::kInt32);
            UpdateHpNote("btnHpNotesListClick");
        }
        LogText("[btnHpNotesListClick][END]");
    });
}

void TfrmMainDLMR1::btnHpNewNoteClick()
{
    Guarded("[TfrmMainDLMR1::btnHpNewNoteClick]", [&] {
        // Flushes first so text typed into the old note is stored. Pin (0, 0) then means a blank
        // memo under the new-note title.
        FlushPendingNoteSave();
        hpNoteId = 0;
        hpNotePimSrvPos = 0;
        Setup.SetValue("selectedHpNoteId", 0, TNSetupItem::kInt32);
        Setup.SetValue("selectedHpNotePimSrvPos", 0, TNSetupItem::kInt32);
        UpdateHpNote("btnHpNewNoteClick");
    });
}

void TfrmMainDLMR1::memoHpNoteChange()
{
    // Forwards every memo edit. NoteMemoChange sees kMemoReplacing in the memo's Tag during
    // UpdateHpNote's own replacements.
    NoteMemoChange(1);
}

void TfrmMainDLMR1::UpdateHpNote(const char* buttonName)
{
    Guarded("[TfrmMainDLMR1::UpdateHpNote]", [&] {
        // buttonName only labels the log entry with the caller.
        LogWrite("[UpdateHpNote][BEGIN] button_name = ", buttonName != nullptr ? buttonName : "", false);
        TNViewItem* memo = View.GetComponent(kMemo);
        plat::TRichEdit* control = memo != nullptr ? memo->Memo.Get() : nullptr;
        // Needs both the note box and the memo's edit control; without either it only logs.
        if (View.GetComponent(kNoteBox) == nullptr || control == nullptr) {
            LogText("[UpdateHpNote][RETURN] scrollHpNote = NULL || memoHpNote = NULL || memoHpNote->Memo = NULL");
            return;
        }
        // Nothing typed is lost under the new text.
        FlushPendingNoteSave();
        int32_t recordPos = -1;
        // A record is looked up only for a non-zero pin in an existing store.
        TNPIMRecord* record = hpNoteId != 0 && AccountExists(hpNotePimSrvPos)
                                  ? GetRecordWithPos(hpNotePimSrvPos, hpNoteId, recordPos)
                                  : nullptr;
        std::string noteTitle;
        std::string plain;
        bool shown = false;
        {
            TNModelReadGuard readGuard;
            // Title and text are copied under the read guard. Line ends are normalised so the
            // comparison with the memo is meaningful.
            if (record != nullptr && record->Deleted == 0) {
                shown = true;
                std::unique_ptr<TNString> text = record->GetNoteTitle();
                noteTitle = text != nullptr && text->Text != nullptr ? text->Text : "";
                plain = NormalizedLineEnds(record->PlainNote.Text != nullptr ? record->PlainNote.Text : "");
            }
        }
        // A found but deleted record unpins, and the persisted pin is cleared too, so the next
        // start does not restore it.
        if (!shown && record != nullptr) {
            // Deleted elsewhere: the pin goes with it.
            hpNoteId = 0;
            hpNotePimSrvPos = 0;
            Setup.SetValue("selectedHpNoteId", 0, TNSetupItem::kInt32);
            Setup.SetValue("selectedHpNotePimSrvPos", 0, TNSetupItem::kInt32);
        }
        // The old Tag is kept and kMemoReplacing is set, so change events fired by SetText arm no
        // save.
        const int64_t guard = control->Tag();
        control->SetTag(kMemoReplacing);
        // The caret is saved so a refreshed text does not throw the user to the start.
        const int caret = control->SelStart();
        TNViewItem* title = View.GetComponent(kNoteTitle);
        if (shown) {
            memo->UIntValue = record->ID;
            memo->pimSrvPos = hpNotePimSrvPos;
            if (title != nullptr)
                View.SetButtonTitle(title, noteTitle.c_str(), "", kTitleText, kTitleBack, false, true);
            // The text is replaced only when it differs, so a refresh that matches what was typed
            // leaves caret and typing untouched.
            if (!NoteTextUnchanged(plain.c_str(), control->Text())) {
                LogText("[UpdateHpNote][NOT_SAME]");
                control->SetText(plain);
                // The caret is clamped to the new length. Example: caret 120 with a new text of 80
                // characters gives 80.
                control->SetSelStart(std::min<int>(caret, static_cast<int>(plain.size())));
                // Cleared after the memo takes stored text, since nothing in it is typed any more.
                noteTyped_[0] = false;
            } else {
                LogText("[UpdateHpNote][SAME]");
            }
        } else {
            // No note shown: the memo forgets its record and shows an empty text under the
            // new-note title.
            memo->UIntValue = 0;
            memo->pimSrvPos = 0;
            if (title != nullptr)
                View.SetButtonTitle(title, kNewNoteTitle, "", kTitleText, kTitleBack, false, true);
            control->SetText("");
            noteTyped_[0] = false;
        }
        // Restores the previous Tag. If that was already kMemoReplacing, it restores 0 instead, so
        // the marker cannot stay set.
        control->SetTag(guard == kMemoReplacing ? 0 : guard);
        LogText("[UpdateHpNote][END]");
    });
}

void TfrmMainDLMR1::OnHpNoteChange(int32_t recordPos)
{
    Guarded("[TfrmMainDLMR1::OnHpNoteChange]", [&] {
        // Without the memo there is nothing to refresh.
        TNViewItem* memo = View.GetComponent(kMemo);
        if (memo == nullptr) {
            LogText("[OnHpNoteChange][ERROR][NULL] memoHpNote = NULL");
            return;
        }
        uint32_t id = 0;
        uint32_t deleted = 0;
        {
            TNModelReadGuard readGuard;
            // Only store 0's records are read. An out-of-range or empty position is logged and
            // ends the call.
            TNPIMRecords* records = PIM[0] != nullptr ? PIM[0]->Records.get() : nullptr;
            if (records == nullptr || recordPos < 0 || recordPos >= records->Count ||
                records->Items[recordPos] == nullptr) {
                LogText("[OnHpNoteChange][ERROR][RETURN]");
                return;
            }
            const TNPIMRecord* record = records->Items[recordPos];
            // Changes to records other than notes are ignored.
            if (record->Type != rtNote)
                return;
            id = record->ID;
            deleted = record->Deleted;
        }
        // Refreshes only when the changed note is the one both shown in the memo and pinned, each
        // in store 0.
        if (id == 0 || id != memo->UIntValue || memo->pimSrvPos != 0 || id != hpNoteId || hpNotePimSrvPos != 0)
            return;
        LogText(deleted == 0 ? "[OnHpNoteChange][A] record->Deleted = 0; updating"
                             : "[OnHpNoteChange][A] record->Deleted != 0; showing new note");
        // For a deleted note, UpdateHpNote unpins it and blanks the memo. Otherwise it loads the
        // new text, keeping the caret where it can.
        UpdateHpNote("OnHpNoteChange");
    });
}
