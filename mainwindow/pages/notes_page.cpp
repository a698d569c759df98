// The Notes page: the note list of one selection, the editor that saves a
// second after the last keystroke, and the save both note editors share.

#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/pages/page_lists.h"
#include "mainwindow/pages/page_services.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/tags.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/clock.h"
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
#include <string>
#include <vector>

namespace {

// Components are found again by these names wherever the page touches them, so each name has to
// match the one it was created under in CreateNotesComponents.
constexpr const char* kNotesList = "scrollNotesList";
constexpr const char* kNoteBox = "scrollNotesNote";
constexpr const char* kNotesMemo = "memoNotesNote";
constexpr const char* kHomeMemo = "memoHpNote";
constexpr const char* kListTitle = "scrollNotesListToolbar_SelectedTagTitle";
constexpr const char* kNoteTitle = "scrollNotesNoteToolbar_SelectedNoteTitle";
constexpr const char* kNewNoteTitle = "Nová poznámka";
// Every title written by this page uses this pair: white text on a grey 0x808080 background.
constexpr plat::TColor kTitleText = 0xFFFFFF;
constexpr plat::TColor kTitleBack = 0x808080;
// The save timer's Tag: which editor waits.
constexpr int64_t kNotesMemoWaits = 1;
// kHomeMemoWaits marks a wait for the home editor (origin 1); kNotesMemoWaits marks a wait for the
// Notes editor (origin 2). Any other Tag makes timerNotesSaveEditedNoteTimer do nothing.
constexpr int64_t kHomeMemoWaits = 2;
// Tag put on an editor's control while code sets its text. NoteMemoChange then neither arms the
// save nor marks typing, and SaveEditedNote refuses to save, so a programmatic fill never counts
// as an edit.
constexpr int64_t kMemoBlocked = 99;

// One entry per selection that is not a real tag: the popup item's name, the Setup bool that
// remembers it, the id kept in the list's UIntValue, and the caption for the menu and the list
// title.
struct SpecialNotes {
    const char* menuName;
    const char* settingName;
    uint32_t id;
    const char* caption;
};

// This order is the order of the first menu entries and of the first candidates handed to
// RestoredSelection.
constexpr SpecialNotes kSpecials[] = {
    {"pmnuNotesTags_Scheduled", "btnNotesTags_Scheduled", TNPIM::kTagScheduled, "Naplánované poznámky"},
    {"pmnuNotesTags_Important", "btnNotesTags_Important", TNPIM::kTagImportant, "Důležité poznámky"},
    {"pmnuNotesTags_AllNotes", "btnNotesTags_AllNotes", TNPIM::kTagAll, "Všechny poznámky"},
    {"pmnuNotesTags_WithoutTag", "btnNotesTags_WithoutTag", TNPIM::kTagWithout, "Poznámky bez štítku"},
};

// Linear search of kSpecials; an id that matches no entry gives nullptr.
const SpecialNotes* SpecialOf(uint32_t id)
{
    for (const SpecialNotes& special : kSpecials) {
        if (special.id == id)
            return &special;
    }
    return nullptr;
}

// An id is looked up among an account's tags only when it is non-zero and below TNPIM::kTagWithout
// - 1.
bool IsRealTag(uint32_t id)
{
    return id != 0 && id < TNPIM::kTagWithout - 1;
}

// Bounds and null check done before PIM is indexed; callers either fall back to account 0 or give
// up.
bool AccountExists(int32_t pimSrvPos)
{
    return pimSrvPos >= 0 && pimSrvPos < PIM.Count() && PIM[pimSrvPos] != nullptr;
}

// The notes mark of a tag, queued for saving; never a sync.
void SetNotesMark(int32_t pimSrvPos, uint32_t id, bool selected)
{
    // A missing account, an unknown tag id (negative position) or a null tag entry leaves nothing
    // changed and nothing queued.
    if (!AccountExists(pimSrvPos))
        return;
    TNModelWriteGuard writeGuard;
    TNPIMTags& tags = PIM[pimSrvPos]->Tags;
    const int32_t pos = tags.GetTagPosByID(id);
    if (pos >= 0 && tags.Items[pos] != nullptr) {
        tags.Items[pos]->SelectedOnNotesPage = selected;
        tags.QueueForSave(pos);
    }
}

// Routes one selection mark. A special is kept as a Setup bool, a real tag as the
// SelectedOnNotesPage flag of that account's tag, and any other id, such as 0, is dropped.
// btnNotesTagsClick calls it in pairs: clear the old mark, then set the new one.
void MarkSelection(uint32_t id, int32_t pimSrvPos, bool selected)
{
    if (const SpecialNotes* special = SpecialOf(id))
        Setup.SetValue(special->settingName, selected ? 1 : 0, TNSetupItem::kBool);
    else if (IsRealTag(id))
        SetNotesMark(pimSrvPos, id, selected);
}

// The selection the settings and the tags' notes marks hold.
TNSelectionCandidate StoredNotesSelection()
{
    // Specials go first with account 0 and their stored bool. AppendTagCandidates then adds the
    // tags, reading the SelectedOnNotesPage member, and RestoredSelection chooses among all of
    // them.
    std::vector<TNSelectionCandidate> candidates;
    for (const SpecialNotes& special : kSpecials)
        candidates.push_back({special.id, 0, Setup.GetBool(special.settingName)});
    AppendTagCandidates(candidates, &TNPIMTag::SelectedOnNotesPage);
    return RestoredSelection(candidates);
}

// The title of the list: a real tag's of the selected store, else the
// special's caption.
std::string NotesListTitle(uint32_t id, int32_t pimSrvPos)
{
    // The title of a live real tag is read under the read lock. A deleted or missing tag falls
    // through to the special lookup, which yields an empty title for a real id.
    if (IsRealTag(id) && AccountExists(pimSrvPos)) {
        TNModelReadGuard readGuard;
        const TNPIMTag* tag = PIM[pimSrvPos]->Tags.GetTagByID(id);
        if (tag != nullptr && tag->Deleted == 0)
            return tag->Title.Text != nullptr ? tag->Title.Text : "";
    }
    const SpecialNotes* special = SpecialOf(id);
    return special != nullptr ? special->caption : "";
}

// Origin 1 selects the home editor and any other value the Notes editor. SaveEditedNote has
// already rejected origins other than 1 and 2 by the time it calls this.
TNViewItem* MemoItemOf(int32_t origin)
{
    return View.GetComponent(origin == 1 ? kHomeMemo : kNotesMemo);
}

// OnContentResize handler of the note box. It stretches the Notes editor, found by name, to the
// new content width and height. The box itself is used only for the null check.
void ResizeNoteBody(TNViewItem* box, int32_t* width, int32_t* height)
{
    if (box == nullptr || width == nullptr || height == nullptr)
        return;
    if (TNViewItem* memo = View.GetComponent(kNotesMemo))
        View.ResizeComponent(memo, 0, 0, *width, *height, true);
}

} // namespace

// ---------------------------------------------------------------------------
// Building and layout

void TfrmMainDLMR1::CreateNotesComponents()
{
    Guarded("[TfrmMainDLMR1::CreateNotesComponents]", [&] {
        // Returns at once when a desk is missing or the list already exists, so a second call
        // creates no duplicate components.
        if (pNotesDesk == nullptr || gDesk == nullptr || View.GetComponent(kNotesList) != nullptr)
            return;
        pNotesDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        // The strip is made once and kept in notesToolbar_. ResizeNotesComponents reads its height
        // to place the two columns below it.
        if (notesToolbar_.Get() == nullptr)
            notesToolbar_ = MakePageStrip(*this, pNotesDesk, "pNotesToolbar");

        TNViewItem* list =
            View.CreateComponent(cmpScrollbox, kNotesList, this, pNotesDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (list != nullptr) {
            list->ListKind = 2;
            BindRecordsListCallbacks(list);
            // Header of the list: a left mouse down on the title opens the selection menu, and the
            // Add button starts a new note.
            if (TNViewItem* bar = AddPageListHead(*this, list)) {
                if (TNViewItem* title =
                        AddPageHeadButton(bar, "SelectedTagTitle", "Všechny poznámky", nullptr, false)) {
                    if (plat::TLabel* control = title->TitleLabel.Get())
                        control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                      plat::TShiftState, int,
                                                      int) { btnNotesListTagsMouseDown(sender, button); };
                }
                if (TNViewItem* add = AddPageHeadButton(bar, "Add", "", "imgAdd", true)) {
                    if (plat::TLabel* control = add->TitleLabel.Get())
                        control->OnClick = [this](plat::TComponent*) { btnNotesListAddClick(); };
                }
            }
            CreateRecordsPool(list);
        }

        TNViewItem* box =
            View.CreateComponent(cmpScrollbox, kNoteBox, this, pNotesDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        if (box != nullptr) {
            // Resizing the note box goes through ResizeNoteBody, which keeps the editor filling
            // the box.
            box->OnContentResize = ResizeNoteBody;
            if (TNViewItem* bar = AddPageListHead(*this, box)) {
                AddPageHeadButton(bar, "SelectedNoteTitle", kNewNoteTitle, nullptr, false);
                if (TNViewItem* menu = AddPageHeadButton(bar, "Menu", "", "imgMenu", true)) {
                    if (plat::TLabel* control = menu->TitleLabel.Get())
                        control->OnMouseDown = [this](plat::TComponent* sender, plat::TMouseButton button,
                                                      plat::TShiftState, int,
                                                      int) { btnNotesNoteMenuMouseDown(sender, button); };
                }
            }
            // The editor goes into the box's active inner content panel, or gets no parent when
            // the box has no active inner.
            TNViewInner* inner = View.GetActiveInner(box);
            TNViewItem* memo =
                View.CreateComponent(cmpMemo, kNotesMemo, this, inner != nullptr ? inner->ContentPanel.Get() : nullptr,
                                     0, "", 1, -1, nullptr, box, 3);
            // Each change to the Notes editor reaches NoteMemoChange with origin 2, which arms the
            // delayed save.
            if (memo != nullptr && memo->Memo.Get() != nullptr)
                memo->Memo.Get()->OnChange = [this](plat::TComponent*) { NoteMemoChange(2); };
        }
        LogText("TfrmMainDLMR1::CreateNotesComponents_A");
        // Layout runs straight away so the new components get their bounds without waiting for the
        // next resize.
        ResizeNotesComponents();
    });
}

void TfrmMainDLMR1::ResizeNotesComponents()
{
    Guarded("[TfrmMainDLMR1::ResizeNotesComponents]", [&] {
        LogText("[ResizeNotesComponents][BEGIN]");
        if (pNotesDesk == nullptr || gDesk == nullptr)
            return;
        // The desk is set to gDesk's full size on every resize, as well as on creation.
        pNotesDesk->SetBounds(0, 0, gDesk->Width(), gDesk->Height());
        int32_t height = pNotesDesk->ClientHeight();
        int32_t top = 0;
        // With a strip, both columns start below it and lose its height. Without one, they start
        // at 0 and take the whole client height.
        if (plat::TPanel* strip = notesToolbar_.Get()) {
            strip->SetWidth(pNotesDesk->ClientWidth());
            top = strip->Height();
            height -= top;
        }
        // The list takes the left column, kTagColumnWidth wide. The box starts after that column
        // plus kPageColumnGap and fills the rest of gDesk's width.
        if (TNViewItem* list = View.GetComponent(kNotesList))
            View.ResizeScrollbox(list, 0, top, kTagColumnWidth, height, false, 1, 0,
                                 "TfrmMainDLMR1::ResizeNotesComponents_A");
        if (TNViewItem* box = View.GetComponent(kNoteBox)) {
            const int32_t left = kTagColumnWidth + kPageColumnGap;
            View.ResizeScrollbox(box, left, top, gDesk->Width() - left, height, false, 1, 0,
                                 "TfrmMainDLMR1::ResizeNotesComponents_B");
        }
        LogText("[ResizeNotesComponents][END]");
    });
}

// ---------------------------------------------------------------------------
// The selection menu

void TfrmMainDLMR1::UpdateNotes()
{
    Guarded("[TfrmMainDLMR1::UpdateNotes]", [&] {
        // The fill is deferred to timerNotesAfterTagSelectTimer, with the list's id carried in the
        // timer's Tag. While the timer is already armed, further calls are dropped and the armed
        // timer keeps the id it was given first.
        if (timerNotesAfterTagSelect == nullptr || timerNotesAfterTagSelect->Enabled())
            return;
        TNViewItem* list = View.GetComponent(kNotesList);
        // A missing list gives id 0, which makes the fill restore the stored selection.
        const uint32_t id = list != nullptr ? list->UIntValue : 0;
        LogTextUInt("[TfrmMainDLMR1::UpdateNotes][BEGIN] scrollNotesList->UIntValue = ", id);
        timerNotesAfterTagSelect->SetTag(id);
        timerNotesAfterTagSelect->SetEnabled(true);
    });
}

void TfrmMainDLMR1::btnNotesListTagsMouseDown(plat::TComponent*, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnNotesListTagsMouseDown]", [&] {
        // Runs for every mouse button, before the check that lets only the left button open the
        // menu.
        btnESCClick();
        if (button != plat::TMouseButton::mbLeft)
            return;
        TNViewItem* list = View.GetComponent(kNotesList);
        const uint32_t current = list != nullptr ? list->UIntValue : 0;
        const int32_t currentPos = list != nullptr ? list->pimSrvPos : 0;
        // The menu is cleared and rebuilt on each open, so it always lists the current live tags.
        plat::TMenuItem* items = popupNotesTagsMenuButton->Items();
        items->Clear();
        // Each item carries its selection id in Tag and gets a click handler. The handler casts
        // the sender back to a menu item and passes it to btnNotesTagsClick.
        const auto add = [&](const std::string& name, const std::string& caption, uint32_t id, bool checked) {
            plat::TMenuItem* item = AddMenuItem(this, items, name.c_str(), caption);
            item->SetTag(id);
            item->SetChecked(checked);
            item->OnClick = [this](plat::TComponent* sender) {
                if (auto* clicked = dynamic_cast<plat::TMenuItem*>(sender))
                    btnNotesTagsClick(*clicked);
            };
        };
        for (const SpecialNotes& special : kSpecials)
            add(special.menuName, special.caption, special.id, special.id == current);
        for (const TNLiveTag& tag : LiveTags()) {
            char name[64];
            // For example, tag 42 of account 1 gets the name "pmnuNotesTags42_1".
            // btnNotesTagsClick reads the account back from the text after the last underscore,
            // and only for real-tag ids.
            std::snprintf(name, sizeof name, "pmnuNotesTags%u_%d", tag.Id, tag.PimSrvPos);
            // The account is compared as well as the id, so an equal tag id in another account
            // stays unchecked.
            add(name, tag.Title, tag.Id, tag.Id == current && tag.PimSrvPos == currentPos);
        }
        const plat::TPoint at = plat::Mouse::CursorPos();
        popupNotesTagsMenuButton->Popup(at.x, at.y);
    });
}

void TfrmMainDLMR1::btnNotesTagsClick(plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::btnNotesTagsClick]", [&] {
        // Clicking the item that is already selected changes nothing and triggers no fill.
        if (item.Checked())
            return;
        TNViewItem* list = View.GetComponent(kNotesList);
        if (list == nullptr)
            return;
        const auto id = static_cast<uint32_t>(item.Tag());
        // Specials always use account 0. A real tag's account is parsed from its item name.
        int32_t pimSrvPos = 0;
        if (IsRealTag(id)) {
            const std::string name = item.Name();
            const size_t underscore = name.rfind('_');
            // The name needs an underscore with at least one character after it. For
            // "pmnuNotesTags42_1", rfind finds the last '_' and atoi reads 1.
            if (underscore == std::string::npos || underscore + 1 >= name.size()) {
                LogText("[TfrmMainDLMR1::btnNotesTagsClick][ERROR] MenuItem name too short!");
                return;
            }
            pimSrvPos = std::atoi(name.c_str() + underscore + 1);
        }
        // The old mark is cleared before the new one is set, so the stored state names one
        // selection. StoredNotesSelection restores it when the list id is 0.
        MarkSelection(list->UIntValue, list->pimSrvPos, false);
        MarkSelection(id, pimSrvPos, true);
        // The item is checked by hand here; the menu is rebuilt on its next open anyway.
        item.SetChecked(true);
        list->UIntValue = id;
        list->pimSrvPos = pimSrvPos;
        // The list's new id and account are in place before UpdateNotes copies the id into the
        // timer.
        UpdateNotes();
    });
}

// ---------------------------------------------------------------------------
// The list fill

void TfrmMainDLMR1::timerNotesAfterTagSelectTimer()
{
    // A tick that arrives while a fill is still running returns at once, without disarming the
    // timer.
    if (notesFillRunning_)
        return;
    if (!g.ActiveUserExists()) {
        // With no active user, the timer is disarmed so it does not keep firing, and nothing is
        // filled.
        timerNotesAfterTagSelect->SetEnabled(false);
        LogText("[timerNotesAfterTagSelectTimer][ERROR] ActiveUserExists() = false");
        return;
    }
    notesFillRunning_ = true;
    // Resets notesFillRunning_ on every path out of the function, including the early returns
    // inside the guarded lambda.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{notesFillRunning_};
    Guarded("[TfrmMainDLMR1::timerNotesAfterTagSelectTimer]", [&] {
        // Disarmed first, so each UpdateNotes leads to one tick.
        timerNotesAfterTagSelect->SetEnabled(false);
        LogText("[timerNotesAfterTagSelectTimer][BEGIN]");
        TNViewItem* list = View.GetComponent(kNotesList);
        TNViewInner* inner = list != nullptr ? View.GetActiveInner(list) : nullptr;
        if (inner == nullptr)
            return;
        // What was typed is stored before the editor is shown anew.
        FlushPendingNoteSave();
        TNViewItem* memo = View.GetComponent(kNotesMemo);
        plat::TRichEdit* memoControl = memo != nullptr ? memo->Memo.Get() : nullptr;
        // The editor stays blocked through the fill, so text set by code arms no save. It is
        // released after the reload block.
        if (memoControl != nullptr)
            memoControl->SetTag(kMemoBlocked);

        // Tag 0 means no explicit selection. The stored selection is restored and written into the
        // list, so later fills and menus see it.
        auto id = static_cast<uint32_t>(timerNotesAfterTagSelect->Tag());
        int32_t pimSrvPos = list->pimSrvPos;
        if (id == 0) {
            const TNSelectionCandidate restored = StoredNotesSelection();
            id = restored.Id;
            pimSrvPos = restored.PimSrvPos;
            list->UIntValue = id;
            list->pimSrvPos = pimSrvPos;
        }
        TNPIMRecordList result;
        int32_t count = 0;
        {
            TNModelReadGuard readGuard;
            const bool showHidden = Setup.GetBool("Settings_ShowHiddenRecords");
            // Under the read lock, the records carrying this id are gathered from every account
            // into one list; count is advanced by each call. Sorting follows once the lock is
            // released.
            for (int32_t pos = 0; pos < PIM.Count(); ++pos) {
                if (PIM[pos] != nullptr)
                    PIM[pos]->GetRecordsWithTag(id, rtNote, showHidden, &count, &result, 0);
            }
        }
        TNPIM::SortRecords_Default(&result, &count, 0);

        // The first fill leaves no selection behind: a note shown before it
        // (a note opened from elsewhere) stays.
        const bool idChanged = notesListShown_ && id != notesShownId_;
        // A DataGeneration behind the view's means the record pointers the list holds may be
        // stale, so the list is reloaded whatever its content.
        const bool pointersCurrent = inner->DataGeneration == TNView::ShownDataGeneration();
        // RecordListNeedsReload compares with the rows shown last. On the first fill it gets null
        // instead of the old rows.
        const bool reload = !pointersCurrent || RecordListNeedsReload(notesListShown_ ? &notesShownRows_ : nullptr,
                                                                      notesShownId_, result, count, id);
        if (idChanged) {
            shownNoteRecordId = 0;
            shownNotePimSrvPos = 0;
        }
        if (reload) {
            // Clearing lastSavedNoteId makes the next ShowSelectedNote rewrite the editor's text.
            lastSavedNoteId = 0;
            // Scrolling to the top and dropping the editor's note happen only for a new selection,
            // and not on the fill that follows a save, so that fill keeps the scroll position and
            // the note.
            if (idChanged && !noteSaveInProgress) {
                View.ScrollScrollboxTo(list, 0);
                if (memo != nullptr)
                    memo->UIntValue = 0;
            }
            SetListRecords(list, result, count);
            if (TNViewItem* title = View.GetComponent(kListTitle))
                View.SetButtonTitle(title, NotesListTitle(id, pimSrvPos).c_str(), "", kTitleText, kTitleBack, false,
                                    true);
            notesShownRows_ = ShownRowsOf(result, count);
            notesShownId_ = id;
            notesListShown_ = true;
            // When the editor holds no note while the Notes page is active, a new empty note is
            // opened. ShowSelectedNote releases the blocking Tag, so it is set again here until
            // the release below.
            if (memo != nullptr && memo->UIntValue == 0 && controlActive == kNotes) {
                LogText("[timerNotesAfterTagSelectTimer] Calling btnNotesListAddClick...");
                btnNotesListAddClick();
                if (memoControl != nullptr)
                    memoControl->SetTag(kMemoBlocked);
            }
            noteSaveInProgress = false;
            PaintRecordsComponentsList(list, false, "TfrmMainDLMR1::timerTasksAfterTagSelectTimer_B", false);
        }
        // Cleared whether or not a reload happened, so a save's flag lasts for one fill at most.
        noteSaveInProgress = false;
        // From here on, typing in the editor arms the save again.
        if (memoControl != nullptr)
            memoControl->SetTag(0);

        int32_t recordPos = -1;
        TNPIMRecord* pending = nullptr;
        // A note queued to open takes precedence. It is shown once, and the queue is then emptied,
        // with -1 meaning no account. Otherwise the editor's own note is shown again with filterId
        // 0, so its text follows the reloaded record.
        if (pendingNoteToOpenId != 0 && AccountExists(pendingNoteToOpenPimSrvPos))
            pending = GetRecordWithPos(pendingNoteToOpenPimSrvPos, pendingNoteToOpenId, recordPos);
        if (pending != nullptr) {
            pages_->HideSideboard();
            ShowSelectedNote(pending, 0, false);
            pendingNoteToOpenId = 0;
            pendingNoteToOpenPimSrvPos = -1;
        } else if (memo != nullptr && memo->UIntValue != 0) {
            if (TNPIMRecord* shown = GetRecordWithPos(memo->pimSrvPos, memo->UIntValue, recordPos))
                ShowSelectedNote(shown, 0, false);
        }
        LogText("[timerNotesAfterTagSelectTimer][END]");
    });
}

// ---------------------------------------------------------------------------
// The editor and its save

void TfrmMainDLMR1::NoteMemoChange(int32_t origin)
{
    Guarded("[TfrmMainDLMR1::memoNotesNoteChange]", [&] {
        TNViewItem* memo = MemoItemOf(origin);
        plat::TRichEdit* control = memo != nullptr ? memo->Memo.Get() : nullptr;
        if (control == nullptr || timerNotesSaveEditedNote == nullptr)
            return;
        const int64_t waits = origin == 1 ? kHomeMemoWaits : kNotesMemoWaits;
        // One timer serves both editors: the other one's edit is stored
        // before this one takes the timer.
        if (control->Tag() == 0 && timerNotesSaveEditedNote->Enabled() && timerNotesSaveEditedNote->Tag() != waits)
            FlushPendingNoteSave();
        // Disarming and re-arming on each keystroke restarts the wait, so the save runs only once
        // typing pauses for the timer's interval.
        timerNotesSaveEditedNote->SetEnabled(false);
        // Tag 0 means the user typed. kMemoBlocked, or any other non-zero Tag, leaves the timer
        // off and the typed flag unset.
        if (control->Tag() == 0) {
            lastNoteKeyMs_ = plat::MonotonicMilliseconds();
            // noteTyped_[0] belongs to the home editor and noteTyped_[1] to the Notes editor.
            // SaveEditedNote rewrites an existing note only while its flag is set.
            noteTyped_[origin - 1] = true;
            timerNotesSaveEditedNote->SetTag(waits);
            timerNotesSaveEditedNote->SetEnabled(true);
        }
        // Any non-zero Tag other than kMemoBlocked is cleared, so the next change counts as
        // typing.
        if (control->Tag() != kMemoBlocked)
            control->SetTag(0);
    });
}

void TfrmMainDLMR1::timerNotesSaveEditedNoteTimer()
{
    // Disarmed before saving, so the save happens once. The Tag picks the editor: kNotesMemoWaits
    // saves origin 2 and kHomeMemoWaits saves origin 1.
    timerNotesSaveEditedNote->SetEnabled(false);
    const int64_t waits = timerNotesSaveEditedNote->Tag();
    if (waits == kNotesMemoWaits)
        SaveEditedNote(2);
    else if (waits == kHomeMemoWaits)
        SaveEditedNote(1);
}

void TfrmMainDLMR1::FlushPendingNoteSave()
{
    // Performs a pending save immediately instead of after the wait, and does nothing when no save
    // is armed. Callers use it before an editor's text or note is replaced.
    if (timerNotesSaveEditedNote == nullptr || !timerNotesSaveEditedNote->Enabled())
        return;
    timerNotesSaveEditedNoteTimer();
}

void TfrmMainDLMR1::SaveEditedNote(int32_t origin)
{
    Guarded("[TfrmMainDLMR1::SaveEditedNote]", [&] {
        // Nothing is saved before user settings have been applied, or without an active user.
        if (settingsApplied.load() == 0) {
            LogText("[SaveEditedNote][RETURN] g.userSettingsActivated = false");
            return;
        }
        if (!g.ActiveUserExists()) {
            LogText("[SaveEditedNote][RETURN] ActiveUserExists() = false");
            return;
        }
        if (origin != 1 && origin != 2) {
            LogTextInt("[SaveEditedNote][ERROR][DEFAULT][RETURN] note_origin = ", origin);
            return;
        }
        TNViewItem* memo = MemoItemOf(origin);
        plat::TRichEdit* control = memo != nullptr ? memo->Memo.Get() : nullptr;
        if (control == nullptr) {
            LogText("[SaveEditedNote][ERROR] memo_item = NULL || memo_item->Memo = NULL");
            return;
        }
        // A blocked editor holds text set by code, which is never stored.
        if (control->Tag() == kMemoBlocked) {
            LogText("[SaveEditedNote][RETURN] memo_item->Memo->Tag = 99");
            return;
        }
        // Saved now: a wait still armed for this editor has nothing left.
        const int64_t waits = origin == 1 ? kHomeMemoWaits : kNotesMemoWaits;
        if (timerNotesSaveEditedNote != nullptr && timerNotesSaveEditedNote->Enabled() &&
            timerNotesSaveEditedNote->Tag() == waits)
            timerNotesSaveEditedNote->SetEnabled(false);
        // The stored text read in ShowSelectedNote goes through NormalizedLineEnds too, so
        // NoteTextUnchanged compares texts prepared the same way.
        const std::string text = NormalizedLineEnds(control->Text());
        // An empty editor with no note behind it creates nothing. An existing note whose text was
        // cleared is still saved.
        if (text.empty() && memo->UIntValue == 0) {
            LogText("[SaveEditedNote][RETURN] Nothing to save.");
            return;
        }

        // The lock object lives until the lambda returns, so it covers the whole write below.
        const TNUiJobLock lock = g.WaitUntilSyncJobIsDone("SaveEditedNote", 1);
        // An editor that points to a missing account saves into account 0.
        int32_t pimSrvPos = AccountExists(memo->pimSrvPos) ? memo->pimSrvPos : 0;
        if (!AccountExists(pimSrvPos) || PIM[pimSrvPos]->Records == nullptr)
            return;
        int32_t recordPos = -1;
        // An id that is no longer found falls through to the new-note branch, so the text is
        // stored as a new note.
        TNPIMRecord* record = memo->UIntValue != 0 ? GetRecordWithPos(pimSrvPos, memo->UIntValue, recordPos) : nullptr;
        uint32_t tagToAssign = 0;
        if (record == nullptr) {
            LogText("[SaveEditedNote] Saving as a new note...");
            TNPIMRecords& records = *PIM[pimSrvPos]->Records;
            // A new note takes the next id, and the array grows by one. An id of 0 or a failed
            // resize stops the save before any record is changed.
            const uint32_t id = records.GetNextID();
            if (id == 0 || !records.Resize(records.Count + 1)) {
                LogText("[SaveEditedNote][ERROR] The new note could not be made.");
                return;
            }
            recordPos = records.Count - 1;
            record = records.Items[recordPos];
            const uint32_t now = TNLocalClock::Now32();
            record->Created = now;
            record->Changed = now;
            record->ID = id;
            record->OrganizerID = records.UserOrganizerID;
            record->CreatedByUserID = Uzivatele.ActiveUserID();
            record->Type = rtNote;
            record->Deleted = 0;
            record->Hidden = false;
            record->PleaseSync = false;
            record->DoNotSave = false;
            records.NoteIDChanged(recordPos);
            memo->UIntValue = id;
            memo->pimSrvPos = pimSrvPos;
            // A new note from the home editor becomes the pinned home note. Its id and account are
            // written to Setup, where ReplaceShownNoteId keeps the id current.
            if (origin == 1) {
                hpNoteId = id;
                hpNotePimSrvPos = pimSrvPos;
                Setup.SetValue("selectedHpNoteId", static_cast<int32_t>(id), TNSetupItem::kInt32);
                Setup.SetValue("selectedHpNotePimSrvPos", pimSrvPos, TNSetupItem::kInt32);
            } else if (TNViewItem* list = View.GetComponent(kNotesList);
                       list != nullptr && IsRealTag(list->UIntValue)) {
                tagToAssign = list->UIntValue;
            }
        } else if (!noteTyped_[origin - 1]) {
            LogText("[SaveEditedNote][RETURN] Nothing typed since the last save.");
            return;
        } else if (NoteTextUnchanged(record->PlainNote.Text, text)) {
            noteTyped_[origin - 1] = false;
            return;
        }

        noteTyped_[origin - 1] = false;
        // Tells the next list fill not to scroll the list back or drop the editor's note. That
        // fill clears it again.
        noteSaveInProgress = true;
        record->Note.Set(NoteFromMemo(text));
        record->Text.Set("");
        // The plain forms are rebuilt from the new Note; ShowSelectedNote and the unchanged-text
        // check read PlainNote back.
        record->PlainFormsFromOwnTexts();
        if (tagToAssign != 0) {
            TNPIMTagsAssign& assigns = PIM[pimSrvPos]->TagsAssign;
            // The assignment is replaced only when the note carries another tag: the old one is
            // deleted, then the list's tag is added.
            if (assigns.GetTagID(record->ID) != tagToAssign) {
                assigns.DeleteAssign(record->ID);
                assigns.AddAssign(record->ID, tagToAssign, record->OrganizerID);
            }
        }
        const uint32_t savedId = record->ID;
        // lastSavedNoteId lets ShowSelectedNote leave the text and caret alone when a refresh
        // shows this same note unchanged.
        lastSavedNoteId = savedId;
        // A note saved from the Notes editor becomes the shown note, so refreshes filtered by its
        // id still reach the editor.
        if (origin == 2) {
            shownNoteRecordId = savedId;
            shownNotePimSrvPos = pimSrvPos;
        }
        ChangedRecordSaveSequence(pimSrvPos, record, recordPos);
        // A home-editor save hands the note to the Pages side's ShowSelectedNote. A Notes-editor
        // save in account 0 reports the record's position through OnHpNoteChange.
        if (origin == 1)
            pages_->ShowSelectedNote(savedId, pimSrvPos, savedId, false);
        else if (pimSrvPos == 0)
            pages_->OnHpNoteChange(recordPos);
        g.FastSync("SaveEditedNote");
        LogText("[SaveEditedNote][END]");
    });
}

void TfrmMainDLMR1::ShowSelectedNote(TNPIMRecord* record, uint32_t filterId, bool saveFirst)
{
    Guarded("[TfrmMainDLMR1::ShowSelectedNote]", [&] {
        LogText("[ShowSelectedNote][BEGIN]");
        // Nothing typed is lost under the new text.
        const uint32_t recordId = record != nullptr ? record->ID : 0;
        const int32_t recordPimSrvPos = record != nullptr ? record->GetParentPIMPos() : 0;
        FlushPendingNoteSave();
        // With saveFirst, the Notes editor is saved even when no timer is armed, as the new-note
        // button requires.
        if (saveFirst)
            SaveEditedNote(2);
        // A save may have grown the record array; the record is found again.
        int32_t recordPos = -1;
        record = recordId != 0 ? GetRecordWithPos(recordPimSrvPos, recordId, recordPos) : nullptr;
        TNViewItem* title = View.GetComponent(kNoteTitle);
        TNViewItem* memo = View.GetComponent(kNotesMemo);
        plat::TRichEdit* control = memo != nullptr ? memo->Memo.Get() : nullptr;
        if (View.GetComponent(kNoteBox) == nullptr || title == nullptr || control == nullptr) {
            LogText("[ShowSelectedNote][ERROR][RETURN] scrollNotesNote, its title or memoNotesNote = NULL");
            return;
        }
        // A refresh for another note than the shown one leaves the editor,
        // its caret included, as the user left it.
        if (record != nullptr && filterId != 0 && filterId != shownNoteRecordId)
            return;
        // Blocked while the text and selection are set by code, and released at the end.
        control->SetTag(kMemoBlocked);
        // The caret is restored after the text is set, clamped to the new length: a caret at 120
        // in a 50-character text lands at 50.
        const int caret = control->SelStart();
        control->SetSelStart(0);
        control->SetSelLength(0);
        // No record resets the editor to an empty new note with account 0, so the next save
        // creates a note.
        if (record == nullptr) {
            memo->UIntValue = 0;
            memo->pimSrvPos = 0;
            View.SetButtonTitle(title, kNewNoteTitle, "", kTitleText, kTitleBack, false, true);
            control->SetText("");
            noteTyped_[1] = false;
        } else {
            memo->UIntValue = record->ID;
            memo->pimSrvPos = recordPimSrvPos;
            std::string noteTitle;
            std::string plain;
            {
                TNModelReadGuard readGuard;
                std::unique_ptr<TNString> text = record->GetNoteTitle();
                noteTitle = text != nullptr && text->Text != nullptr ? text->Text : "";
                plain = NormalizedLineEnds(record->PlainNote.Text != nullptr ? record->PlainNote.Text : "");
            }
            View.SetButtonTitle(title, noteTitle.c_str(), "", kTitleText, kTitleBack, false, true);
            // The text is replaced unless this is the note just saved and its stored text equals
            // the editor's. In that case typing continues with the caret where it was.
            if (record->ID != lastSavedNoteId || !NoteTextUnchanged(plain.c_str(), control->Text())) {
                LogTextUInt("[ShowSelectedNote][X] record->ID = ", record->ID);
                control->SetText(plain);
                control->SetSelStart(std::min<int>(caret, static_cast<int>(plain.size())));
                noteTyped_[1] = false;
            } else {
                control->SetSelStart(caret);
            }
        }
        LogText("[ShowSelectedNote] View.SetFocus Before");
        View.SetFocus(kNotesMemo);
        LogText("[ShowSelectedNote] View.SetFocus After");
        control->SetTag(0);
        LogText("[ShowSelectedNote][END]");
    });
}

void TfrmMainDLMR1::btnNotesListAddClick()
{
    Guarded("[TfrmMainDLMR1::btnNotesListAddClick]", [&] {
        LogText("[btnNotesListAddClick]");
        // Typing still waiting is stored before the editor is cleared.
        FlushPendingNoteSave();
        if (controlActive != kNotes)
            ClickOnControlButton("btnControlNotes");
        shownNoteRecordId = 0;
        shownNotePimSrvPos = 0;
        lastSavedNoteId = 0;
        if (TNViewItem* list = View.GetComponent(kNotesList)) {
            TNViewInner* inner = View.GetActiveInner(list);
            // The repaint is skipped while a paint of the records list is already running.
            if (inner != nullptr && inner->Records != nullptr && !paintingRecordsList)
                PaintRecordsComponentsList(list, false, "btnNotesListAddClick", false);
        }
        // saveFirst stores the editor's current text. The null record then empties the editor and
        // clears its note, so the next save makes a new note.
        ShowSelectedNote(nullptr, 0, true);
    });
}

void TfrmMainDLMR1::btnNotesNoteMenuMouseDown(plat::TComponent*, plat::TMouseButton button)
{
    Guarded("[TfrmMainDLMR1::btnNotesNoteMenuMouseDown]", [&] {
        if (button != plat::TMouseButton::mbLeft)
            return;
        TNViewItem* memo = View.GetComponent(kNotesMemo);
        int32_t recordPos = -1;
        // Delete is enabled only when the editor holds a note that is still found in its account.
        const bool exists = memo != nullptr && memo->UIntValue != 0 &&
                            GetRecordWithPos(memo->pimSrvPos, memo->UIntValue, recordPos) != nullptr;
        if (plat::TMenuItem* item = popupNotesNoteMenuButton->FindByName("pmnuNotesNoteDeleteThisTask"))
            item->SetEnabled(exists);
        const plat::TPoint at = plat::Mouse::CursorPos();
        popupNotesNoteMenuButton->Popup(at.x, at.y);
    });
}

void TfrmMainDLMR1::pmnuNotesNoteDeleteThisTaskClick()
{
    Guarded("[TfrmMainDLMR1::pmnuNotesNoteDeleteThisTaskClick]", [&] {
        TNViewItem* memo = View.GetComponent(kNotesMemo);
        if (memo == nullptr || memo->UIntValue == 0)
            return;
        // A failed delete stops here, and the editor and timer stay as they are.
        if (!DeleteRecordById(memo->UIntValue, true, this, memo->pimSrvPos))
            return;
        // The deleted note's waiting edit is dropped, not written again.
        if (timerNotesSaveEditedNote->Enabled() && timerNotesSaveEditedNote->Tag() == kNotesMemoWaits)
            timerNotesSaveEditedNote->SetEnabled(false);
        // Its text is no new note either.
        if (plat::TRichEdit* control = memo->Memo.Get())
            control->SetTag(kMemoBlocked);
        // btnNotesListAddClick then finds no armed save, and its SaveEditedNote(2) returns at the
        // blocking Tag, so the deleted text is not stored as a new note.
        g.FastSync("pmnuNotesNoteDeleteThisTaskClick");
        g.SetUpdateUiTag(__uiUpdateShownData, 0);
        btnNotesListAddClick();
    });
}

void TfrmMainDLMR1::ForgetEditedNote()
{
    // Only the shown-note ids are cleared; the editors and their text are left as they are.
    shownNoteRecordId = 0;
    shownNotePimSrvPos = 0;
}

void TfrmMainDLMR1::ReplaceShownNoteId(uint32_t oldId, uint32_t newId)
{
    // An id of 0, or an id replaced by itself, is ignored.
    if (oldId == 0 || oldId == newId)
        return;
    // Both editors are updated, but only the id; their account stays the same.
    for (const char* name : {kNotesMemo, kHomeMemo}) {
        if (TNViewItem* memo = View.GetComponent(name); memo != nullptr && memo->UIntValue == oldId)
            memo->UIntValue = newId;
    }
    if (shownNoteRecordId == oldId)
        shownNoteRecordId = newId;
    if (lastSavedNoteId == oldId)
        lastSavedNoteId = newId;
    if (pendingNoteToOpenId == oldId)
        pendingNoteToOpenId = newId;
    // The pin outlives the run only under the service's id.
    if (hpNoteId == oldId) {
        hpNoteId = newId;
        // Only the id is rewritten in Setup; the pinned account is kept.
        Setup.SetValue("selectedHpNoteId", static_cast<int32_t>(newId), TNSetupItem::kInt32);
    }
}

void TfrmMainDLMR1::SetListFilters()
{
    // Clears both the tasks selection and the notes list's selection. An id of 0 makes the next
    // notes fill restore the stored selection.
    tasksSelectedId = 0;
    tasksSelectedPimSrvPos = 0;
    if (TNViewItem* list = View.GetComponent(kNotesList)) {
        list->UIntValue = 0;
        list->pimSrvPos = 0;
    }
}

void TfrmMainDLMR1::InstallTasksAndNotesHooks()
{
    CreateTasksAndNotesParts();
    // The hooks capture nothing and look up frmMainDLMR1 on each call, so they do nothing once it
    // is null. The save hook first runs this window's own pending save, then the Pages side's
    // SaveEditedNote.
    PagesHooks.SaveEditedNote = [](int32_t mode) {
        if (frmMainDLMR1 == nullptr)
            return;
        // What the other editor's save timer still waits for is typed too.
        frmMainDLMR1->FlushPendingNoteSave();
        frmMainDLMR1->Pages().SaveEditedNote(mode);
    };
    MainWindowHooks.ReplaceShownNoteId = [](uint32_t oldId, uint32_t newId) {
        if (frmMainDLMR1 != nullptr)
            frmMainDLMR1->ReplaceShownNoteId(oldId, newId);
    };
}

void TfrmMainDLMR1::RemoveTasksAndNotesHooks()
{
    // Both hooks are cleared together, which undoes what InstallTasksAndNotesHooks set.
    PagesHooks.SaveEditedNote = nullptr;
    MainWindowHooks.ReplaceShownNoteId = nullptr;
}
