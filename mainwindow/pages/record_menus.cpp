// The record card's popup menu, the importance menu and the day-box menu:
// status, importance, editing, deleting and opening a record on the web;
// the record editor's tag and sharing rows; and the pages' hooks.

#include "mainwindow/main_window.h"
#include "mainwindow/menu_items.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/record_file.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/record_rules.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "online/global.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu.h"
#include "view/hooks.h"
#include "view/sharing_item.h"
#include "view/view.h"

#include <string>
#include <vector>

namespace {

// Group indices given to SetGroupIndex: the importance items share 4 and the two status items
// share 5, which keeps the two menus' radio items in different groups.
constexpr int32_t kImportanceGroup = 4;
constexpr int32_t kStatusGroup = 5;

// One row of the importance popup. The name must be the one ImportanceMenuItemName returns for the
// same value, because popupRecordImportancePopup finds the item to check by that name. The value
// is what a click writes to the record's Importance.
struct ImportanceChoice {
    const char* name;
    const char* caption;
    int32_t value;
};
// Menu order, top to bottom, from most to least important. Example: a record with Importance 10
// maps to "pmnuImportance10", the second item here.
constexpr ImportanceChoice kImportanceChoices[] = {
    {"pmnuImportance99", "Urgentní", 99},
    {"pmnuImportance10", "Důležité", 10},
    {"pmnuImportance0", "Normální důležitost", 0},
    {"pmnuImportanceMinus10", "Nedůležité", -10},
};

// The hooks installed below are lambdas without captures. They reach the form through this global,
// and each one checks it for null first.
TfrmMainDLMR1* Main()
{
    return frmMainDLMR1;
}

// The item with the caption "-" is the separator; popupRecordPopup later hides the status
// separator by its name.
plat::TMenuItem* AddSeparatorItem(plat::TComponent* owner, plat::TMenuItem* parent, const char* name)
{
    return AddMenuItem(owner, parent, name, "-");
}

// Creates the item with its click handler, then makes it a radio item in the given group. Both the
// importance menu and the status submenu build their items here.
plat::TMenuItem* AddRadioItem(plat::TComponent* owner, plat::TMenuItem* parent, const char* name, const char* caption,
                              int32_t group, std::function<void()> click)
{
    plat::TMenuItem* item = AddMenuItem(owner, parent, name, caption, std::move(click));
    item->SetRadioItem(true);
    item->SetGroupIndex(group);
    return item;
}

// Both delete paths show this when the id is not in the chosen account's records, before anything
// is changed.
void ShowRecordNotFound()
{
    plat::MessageBox("Záznam, který chcete vymazat, se nepodařilo najít!\nJe možné, že byl vymazán jiným "
                     "uživatelem, který k tomu měl oprávnění.\n",
                     "Záznam nenalezen", plat::MB_ICONERROR);
}

// The first account (0, 1, ...) whose records hold the id; -1 when none.
int32_t AccountHolding(uint32_t recordId)
{
    for (int32_t pos = 0; pos < App.PimServersCount; ++pos) {
        // Accounts with no set or no record list are skipped rather than dereferenced. When two
        // accounts hold the id, the lower index wins.
        if (PIM[pos] != nullptr && PIM[pos]->Records != nullptr && PIM[pos]->Records->GetRecordPosByID(recordId) >= 0)
            return pos;
    }
    return -1;
}

} // namespace

// Builds the record card popup, the importance popup and the day-box popup. Items are looked up
// later by the names given here (in popupRecordPopup, popupRecordImportancePopup and
// CommitRecordStatus), so a rename must be made in both places. Handlers read a popup's Tag as a
// record id when they run, not when the menu is built.
void TfrmMainDLMR1::CreateRecordMenus()
{
    popupRecord = new plat::TPopupMenu(this);
    popupRecord->SetName("popupRecord");
    // The items' enabled, visible and checked states are recomputed from the record each time this
    // menu opens.
    popupRecord->OnPopup = [this](plat::TComponent*) { popupRecordPopup(); };
    plat::TMenuItem* items = popupRecord->Items();
    AddMenuItem(this, items, "pmnuRecordEdit", "Upravit...", [this] { pmnuRecordEditClick(); });
    AddMenuItem(this, items, "pmnuRecordAddSubrecord", "Nový podúkol...", [this] { pmnuRecordAddSubrecordClick(); });
    AddSeparatorItem(this, items, "pmnuRecordStatusSeparator");
    plat::TMenuItem* status = AddMenuItem(this, items, "pmnuRecordStatus", "Stav");
    AddRadioItem(this, status, "pmnuRecordStatusNone", "(žádný)", kStatusGroup,
                 [this] { pmnuRecordStatusNoneClick(); });
    AddRadioItem(this, status, "pmnuRecordStatusFinished", "Dokončeno", kStatusGroup,
                 [this] { pmnuRecordStatusFinishedClick(); });
    AddSeparatorItem(this, items, "pmnuRecordWebSeparator");
    AddMenuItem(this, items, "pmnuRecordOpenOnWeb", "Otevřít na webu...", [this] { pmnuRecordOpenOnWebClick(); });
    AddMenuItem(this, items, "pmnuRecordDelete", "Smazat...", [this] { pmnuRecordDeleteClick(); });

    popupRecordImportance = new plat::TPopupMenu(this);
    popupRecordImportance->SetName("popupRecordImportance");
    popupRecordImportance->OnPopup = [this](plat::TComponent*) { popupRecordImportancePopup(); };
    for (const ImportanceChoice& choice : kImportanceChoices) {
        const int32_t value = choice.value;
        // Each item's handler captures its own value. The account comes from popupPimSrvPos and
        // the record id from the popup's Tag, and both are read at click time.
        AddRadioItem(
            this, popupRecordImportance->Items(), choice.name, choice.caption, kImportanceGroup, [this, value] {
                SetRecordImportance(popupPimSrvPos, static_cast<uint32_t>(popupRecordImportance->Tag()), value);
            });
    }

    popupDaybox = new plat::TPopupMenu(this);
    popupDaybox->SetName("popupDaybox");
    AddMenuItem(this, popupDaybox->Items(), "pmnuDayboxNewRecord", "Přidat něco do kalendáře...",
                [this] { pmnuDayboxNewRecordClick(); });
}

// ---------------------------------------------------------------------------
// Popups

void TfrmMainDLMR1::popupRecordPopup()
{
    Guarded("[TfrmMainDLMR1::popupRecordPopup]", [&] {
        int32_t recordPos = -1;
        // The record is looked up in account 0 by the id in the popup's Tag. When no record has
        // that id, the items keep whatever state they had.
        TNPIMRecord* record = GetRecordWithPos(0, static_cast<uint32_t>(popupRecord->Tag()), recordPos);
        if (record == nullptr)
            return;
        // Without rights the role is 0, and RecordMenuState enables deletion only for role 100, so
        // such a record cannot be deleted from this menu.
        const std::unique_ptr<TNUsersRights> rights = record->GetUsersRights("popupRecordPopup");
        // Example: a note (rtNote) with Finished 0 and role 100 gives NoneChecked and
        // DeleteEnabled. It also hides the status submenu and its separator, and hides and
        // disables the subrecord item.
        const TNRecordMenuState state =
            RecordMenuState(record->Type, record->Finished, record->ParentID, rights != nullptr ? rights->Role : 0);
        // Any Finished other than 0 or 1 disables both status items and checks neither; the value
        // is logged.
        if (state.UnknownStatus)
            LogTextInt("[TfrmMainDLMR1::popupRecordPopup][ERROR] Unhandled value for status! record->Finished = ",
                       record->Finished);
        // These look-ups are not checked for null, so the names must match those given in
        // CreateRecordMenus.
        plat::TMenuItem* none = popupRecord->FindByName("pmnuRecordStatusNone");
        plat::TMenuItem* finished = popupRecord->FindByName("pmnuRecordStatusFinished");
        none->SetEnabled(state.StatusEnabled);
        finished->SetEnabled(state.StatusEnabled);
        none->SetChecked(state.NoneChecked);
        finished->SetChecked(state.FinishedChecked);
        popupRecord->FindByName("pmnuRecordDelete")->SetEnabled(state.DeleteEnabled);
        // The submenu and its separator share one flag, so hiding the status leaves no lone
        // separator line.
        popupRecord->FindByName("pmnuRecordStatus")->SetVisible(state.StatusShown);
        popupRecord->FindByName("pmnuRecordStatusSeparator")->SetVisible(state.StatusShown);
        plat::TMenuItem* addSubrecord = popupRecord->FindByName("pmnuRecordAddSubrecord");
        addSubrecord->SetVisible(state.AddSubrecordShown);
        addSubrecord->SetEnabled(state.AddSubrecordEnabled);
    });
}

void TfrmMainDLMR1::popupRecordImportancePopup()
{
    Guarded("[TfrmMainDLMR1::popupRecordImportancePopup]", [&] {
        int32_t recordPos = -1;
        // Uses the account last stored by the SetRecordImportancePimPos hook and the record id in
        // the popup's Tag.
        const TNPIMRecord* record =
            GetRecordWithPos(popupPimSrvPos, static_cast<uint32_t>(popupRecordImportance->Tag()), recordPos);
        // Importance values other than 99, 10 and -10 mark the normal item: for example, 5 maps to
        // "pmnuImportance0".
        if (record != nullptr)
            popupRecordImportance->FindByName(ImportanceMenuItemName(record->Importance))->SetChecked(true);
    });
}

// ---------------------------------------------------------------------------
// Status and importance: the calling order of every commit

bool TfrmMainDLMR1::CommitRecordChange(int32_t pim_srv_pos, uint32_t recordId, const char* lockCaller,
                                       const char* syncCaller, const std::function<void(TNPIMRecord&)>& change)
{
    {
        // 1. to 4. The record is looked up under the lock, so no pass
        // replaces it between the look-up and the change.
        const TNUiJobLock lock = g.WaitUntilSyncJobIsDone(lockCaller, 1);
        int32_t recordPos = -1;
        TNPIMRecord* record = GetRecordWithPos(pim_srv_pos, recordId, recordPos);
        // A record missing from the account returns false before the change, the save, the sync or
        // the UI update.
        if (record == nullptr)
            return false;
        // The change runs on the record found under the lock. The save is given the position from
        // that same look-up, so the two cannot refer to different entries.
        change(*record);
        ChangedRecordSaveSequence(pim_srv_pos, record, recordPos);
    }
    // 5. and 6. The change goes up, and the views show it.
    g.FastSync(syncCaller);
    g.SetUpdateUiTag(__uiUpdateShownData, 0);
    // True only when the change was applied; the menu handlers in this file ignore the result.
    return true;
}

// Sets Finished to 0 or 1 on the popup's record. Finishing stamps FinishedTime with the current
// time and clearing sets it back to 0, so the time is kept only while the record is finished.
void TfrmMainDLMR1::CommitRecordStatus(int32_t finished, const char* itemName, const char* lockCaller,
                                       const char* syncCaller)
{
    // The popup account's own record: two accounts following one organizer
    // hold the same id.
    CommitRecordChange(popupPimSrvPos, static_cast<uint32_t>(popupRecord->Tag()), lockCaller, syncCaller,
                       [&](TNPIMRecord& record) {
                           // The check mark moves only when the record was found, since this runs
                           // inside the change.
                           popupRecord->FindByName(itemName)->SetChecked(true);
                           record.Finished = finished;
                           record.FinishedTime = finished != 0 ? TNLocalClock::Now32() : 0;
                       });
}

// Both status handlers pass the value, the item to check and the names for the lock and the sync;
// they differ in nothing else.
void TfrmMainDLMR1::pmnuRecordStatusNoneClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordStatusNoneClick]", [&] {
        CommitRecordStatus(0, "pmnuRecordStatusNone", "[TfrmUnidlgDLMR1::pmnuRecordStatusNoneClick]",
                           "pmnuRecordStatusNoneClick");
    });
}

void TfrmMainDLMR1::pmnuRecordStatusFinishedClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordStatusFinishedClick]", [&] {
        CommitRecordStatus(1, "pmnuRecordStatusFinished", "[TfrmUnidlgDLMR1::pmnuRecordStatusFinishedClick]",
                           "pmnuRecordStatusFinishedClick");
    });
}

// Unlike the status path, the account and the id come from the caller; the importance menu passes
// popupPimSrvPos and its Tag. Any integer is stored as given.
void TfrmMainDLMR1::SetRecordImportance(int32_t pim_srv_pos, uint32_t recordId, int32_t importance)
{
    Guarded("[TfrmMainDLMR1::SetRecordImportance]", [&] {
        CommitRecordChange(pim_srv_pos, recordId, "[TNView::RecordLinkClick]", "SetRecordImportance",
                           [&](TNPIMRecord& record) { record.Importance = importance; });
    });
}

// ---------------------------------------------------------------------------
// Editing, deleting and the web

void TfrmMainDLMR1::pmnuRecordEditClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordEditClick]", [&] {
        int32_t recordPos = -1;
        // This GetRecordWithPos form takes no account. When the id is not found, the editor does
        // not open.
        if (TNPIMRecord* record = GetRecordWithPos(static_cast<uint32_t>(popupRecord->Tag()), recordPos))
            EditRecord(record, 0, 0, nullptr, 0, 0);
    });
}

void TfrmMainDLMR1::pmnuRecordAddSubrecordClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordAddSubrecordClick]", [&] {
        int32_t recordPos = -1;
        // The editor is opened for a new record: no record, the found record's ID in the parent id
        // place, and the parent's account from GetParentPIMPos.
        if (const TNPIMRecord* record = GetRecordWithPos(static_cast<uint32_t>(popupRecord->Tag()), recordPos))
            EditRecord(nullptr, record->ID, 0, nullptr, 0, 0, record->GetParentPIMPos());
    });
}

bool TfrmMainDLMR1::DeleteRecordById(uint32_t recordID, bool askFirst, plat::TForm* ownerForm, int32_t pim_srv_pos)
{
    return Guarded("[TfrmMainDLMR1::DeleteRecordById]", false, [&] {
        // 1. The record and the account holding it.
        const int32_t account =
            pim_srv_pos >= 0 && pim_srv_pos < App.PimServersCount ? pim_srv_pos : AccountHolding(recordID);
        int32_t recordPos = -1;
        const TNPIMRecord* found = GetRecordWithPos(account, recordID, recordPos);
        if (found == nullptr) {
            ShowRecordNotFound();
            return false;
        }
        // 2. A recurring record asks what to delete.
        if (found->IsRecurring()) {
            // Returns true without asking or changing anything here; the dialog is given the id
            // and the account.
            UniDialog("DeleteRecurringRecord", ownerForm, static_cast<int32_t>(recordID), 0, 0, 0, 0, account, 0, 0);
            return true;
        }
        // 3. Asked first when the caller wants it.
        if (askFirst && plat::MessageBox("Opravdu si přejete smazat tento záznam?", "Smazat záznam",
                                         plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return false;
        // 4. Looked up again under the lock: the question's loop may have
        // let a pass change the list.
        const TNUiJobLock lock = g.WaitUntilSyncJobIsDone("[TfrmMainDLMR1::DeleteRecordById]", 1);
        // The same id is searched again and recordPos is overwritten, so the position queued below
        // is the one found under the lock.
        TNPIMRecord* record = GetRecordWithPos(account, recordID, recordPos);
        if (record == nullptr)
            return false;
        TNPIM& set = *PIM[account];
        // The record is not removed from the list. It leaves every day, gets Changed and Deleted
        // set to the same time and is flagged for sync, and that Deleted time is what QueueForSave
        // receives.
        record->DeleteRecordFromAllDays();
        const uint32_t now = TNLocalClock::Now32();
        record->Changed = now;
        record->Deleted = now;
        record->PleaseSync = true;
        // The yearly copies would still be found by a search.
        set.Records->DeleteVirtuals(recordPos);
        // These flags and the queued save are set while the lock is still held; the lock is
        // released when the lambda returns.
        pimDataReceived = true;
        g.pleaseSavePIM = 1;
        QueueForSave(set.RecordFileSlot(), raftRecord, record->ID, recordPos, record->Deleted, true);
        return true;
    });
}

void TfrmMainDLMR1::pmnuRecordDeleteClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordDeleteClick]", [&] {
        // Passing -1 lets DeleteRecordById find the account. A false result (not found, answered
        // no, or gone under the lock) ends here with no sync or refresh.
        if (!DeleteRecordById(static_cast<uint32_t>(popupRecord->Tag()), true, this, -1))
            return;
        g.FastSync("pmnuRecordDeleteClick");
        g.SetUpdateUiTag(__uiUpdateShownData, 0);
        // On the notes page, the notes list command runs after the shown data is flagged, and a
        // second flag without sync follows it.
        if (controlActive == kNotes)
            pages_->RunCommand(TNPageCommand::btnNotesListAddClick);
        g.SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
    });
}

// Resolves the account as DeleteRecordById does. A record that is not recurring is only logged and
// still returns true. Otherwise a page job with Tag 5 carries the id, what and the account.
bool TfrmMainDLMR1::DeleteRecurringRecordById(uint32_t recordID, int32_t what, int32_t pim_srv_pos)
{
    return Guarded("[TfrmMainDLMR1::DeleteRecurringRecordById]", false, [&] {
        const int32_t account =
            pim_srv_pos >= 0 && pim_srv_pos < App.PimServersCount ? pim_srv_pos : AccountHolding(recordID);
        int32_t recordPos = -1;
        const TNPIMRecord* record = GetRecordWithPos(account, recordID, recordPos);
        if (record == nullptr) {
            ShowRecordNotFound();
            return false;
        }
        if (!record->IsRecurring()) {
            LogText("[TfrmMainDLMR1::DeleteRecurringRecordById][NO_RECURRING_RECORD] "
                    "if(PIM[pim_srv_pos]->Records->Items[record_pos]->RecurrenceMasterID > 0 || "
                    "PIM[pim_srv_pos]->Records->Items[record_pos]->RecurrenceFrequency != 0)");
            return true;
        }
        TNPageJob job;
        job.Tag = 5;
        job.RecordID = recordID;
        job.Value = what;
        job.pim_srv_pos = account;
        RunPageJob(job);
        return true;
    });
}

void TfrmMainDLMR1::pmnuRecordOpenOnWebClick()
{
    Guarded("[TfrmMainDLMR1::pmnuRecordOpenOnWebClick]", [&] {
        int32_t recordPos = -1;
        const TNPIMRecord* record = GetRecordWithPos(static_cast<uint32_t>(popupRecord->Tag()), recordPos);
        if (record == nullptr)
            return;
        // The account comes from the record itself, not from the popup. When the organizer is not
        // found the name is empty, and RecordWebAddress puts the organizer id in its place.
        const int32_t account = record->GetParentPIMPos();
        const TNPIMOrganizer* organizer =
            PIM[account] != nullptr ? PIM[account]->Organizers.GetOrganizerByID(record->OrganizerID) : nullptr;
        const std::string_view webName = organizer != nullptr ? organizer->Name.View() : std::string_view();
        const std::string address = RecordWebAddress(App.WebProtocol[account], App.WebDomain[account], webName,
                                                     record->OrganizerID, record->ID);
        c.OpenUrl(address.c_str());
    });
}

// ---------------------------------------------------------------------------
// The record editor's tag and sharing rows

namespace {

// The account's live tags in list order, after the "no tag" row (id 0).
struct TagRow {
    uint32_t ID = 0;
    std::string Title;
};
std::vector<TagRow> TagRows(const TNPIM* set)
{
    // Row 0 is the "no tag" entry with id 0 and is present even when set is null, so a combo
    // filled from these rows maps its index i to rows[i].
    std::vector<TagRow> rows{{0, "Bez štítku"}};
    // Tags are read while the guard object lives; their titles are copied into strings, so the
    // rows outlive it.
    TNModelReadGuard hold;
    for (int32_t i = 0; set != nullptr && i < set->Tags.Count; ++i) {
        const TNPIMTag* tag = set->Tags.Items[i];
        // Null entries and tags with a non-zero Deleted are left out, so row numbers are not tag
        // positions.
        if (tag != nullptr && tag->Deleted == 0)
            rows.push_back({tag->ID, std::string(tag->Title.View())});
    }
    return rows;
}

// Index of the first row with the id, or -1 when no row has it.
int32_t RowOf(const std::vector<TagRow>& rows, uint32_t id)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].ID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

// Keeps the editor's tag combo in step with a tag added through the EditTag dialog. The selection
// is turned into a tag id and the dialog runs. The combo is then found again by its id, refilled
// from fresh rows and given a selection.
void TfrmMainDLMR1::AddTagFromEditRecordDialog()
{
    Guarded("[TfrmMainDLMR1::AddTagFromEditRecordDialog]", [&] {
        TNViewItem* combo = View.GetComponent("select3Tag");
        if (combo == nullptr)
            return;
        const uint32_t comboId = combo->ComponentId;
        // A combo with no valid account lists account 0's tags, and the dialog is opened for that
        // account too.
        const int32_t account = combo->pimSrvPos >= 0 && combo->pimSrvPos < App.PimServersCount ? combo->pimSrvPos : 0;
        const std::vector<TagRow> before = TagRows(PIM[account]);
        const plat::TComboBox* box = combo->Combos[0].Get();
        const int32_t selectedRow = box != nullptr ? box->ItemIndex() : -1;
        // The row is turned into a tag id before the dialog, because a new tag may shift rows. A
        // row past the end gives id 0, which later selects the "no tag" row.
        const uint32_t selectedTag = selectedRow >= 0 && selectedRow < static_cast<int32_t>(before.size())
                                         ? before[static_cast<size_t>(selectedRow)].ID
                                         : 0;

        // A new tag, in the account whose tags the combo lists.
        UniDialog("EditTag", this, 0, account, 0, 0, 0, 0, 0, 0);

        // The dialog's loop may have closed the editor.
        combo = View.GetComponentById(comboId);
        if (combo == nullptr)
            return;
        const std::vector<TagRow> after = TagRows(PIM[account]);
        combo->ClearComboItems();
        for (const TagRow& row : after)
            combo->AddComboItem(row.Title.c_str());
        // The tag the dialog added, else the one selected before.
        int32_t row = -1;
        // Example: before is [0, 7, 9] with row 2 (tag 9) selected, and the dialog adds tag 8,
        // listed as [0, 7, 8, 9]. Tag 8 is absent from before, so row 2 is chosen. Had nothing
        // been added, RowOf(after, 9) gives row 3. Row 0 is skipped because it is always present.
        for (size_t i = 1; i < after.size() && row < 0; ++i) {
            if (RowOf(before, after[i].ID) < 0)
                row = static_cast<int32_t>(i);
        }
        if (row < 0)
            row = selectedRow >= 0 ? RowOf(after, selectedTag) : -1;
        // With no earlier selection and no new tag, no index is set on the refilled combo.
        if (row >= 0)
            combo->SetSafeItemIndex(row);
    });
}

// Removes one sharing row from the record editor. The list's FormTag names the dialog slot, and
// the dialog drops the share by kind and id. Only after that succeeds is the list rebuilt and the
// form resized; a bad position, a missing row or a failed removal change nothing.
void TfrmMainDLMR1::RemoveSharingItem(int32_t position)
{
    Guarded("[TfrmMainDLMR1::RemoveSharingItem]", [&] {
        TNViewItem* list = View.GetComponent("btn3Sharing");
        if (list == nullptr || position < 0 || position >= list->SharingItemsCount ||
            list->SharingItems[position] == nullptr)
            return;
        const TNViewSharingItem& row = *list->SharingItems[position];
        const int32_t slot = list->FormTag;
        TNUniDialogForm* dialog = slot >= 0 && slot < kUniDialogSlots ? frmUnidlgDLMR1[slot] : nullptr;
        if (dialog == nullptr || !dialog->RemoveFromShareWith(row.ObjectKind, row.ObjectId))
            return;
        TNView::ResetSharingItems(View, list);
        ViewDialog::FormResize();
    });
}

// ---------------------------------------------------------------------------
// Hooks of the view into the pages

void TfrmMainDLMR1::InstallPagesHooks()
{
    // Calendar hooks and homepage parts are set up first. Every hook below reaches the form
    // through Main() and does nothing when it is null.
    InstallCalendarHooks();
    CreateHomepageParts();
    ViewMainHooks.EditRecord = [](TNPIMRecord* record, uint32_t parentId, TNViewItem* origin) {
        if (TfrmMainDLMR1* form = Main())
            form->EditRecord(record, parentId, 0, origin, 0, 0);
    };
    // A card's detail link and the bell: the panel for the first account
    // holding the id; both callers mean "open".
    ViewMainHooks.OpenSideboard = [](uint32_t id, int32_t) {
        TfrmMainDLMR1* form = Main();
        const int32_t account = AccountHolding(id);
        if (form != nullptr && account >= 0)
            form->Pages().OpenSideboard(id, account, true);
    };
    // Always asks before deleting. A pimPos of -1 or one out of range lets the account be found by
    // the id.
    ViewMainHooks.DeleteRecordById = [](uint32_t id, int32_t pimPos) {
        TfrmMainDLMR1* form = Main();
        return form != nullptr && form->DeleteRecordById(id, true, form, pimPos);
    };
    // The record is saved only if its ID is still found in pimPos's records, and at the position
    // found now; the caller name is not used.
    ViewMainHooks.ChangedRecordSaveSequence = [](int32_t pimPos, TNPIMRecord* record, const char*) {
        TfrmMainDLMR1* form = Main();
        int32_t recordPos = -1;
        if (form == nullptr || record == nullptr || form->GetRecordWithPos(pimPos, record->ID, recordPos) == nullptr)
            return false;
        form->ChangedRecordSaveSequence(pimPos, record, recordPos);
        return true;
    };
    ViewMainHooks.AddTagFromEditRecordDialog = [] {
        if (TfrmMainDLMR1* form = Main())
            form->AddTagFromEditRecordDialog();
    };
    ViewMainHooks.RemoveSharingItem = [](int32_t position) {
        if (TfrmMainDLMR1* form = Main())
            form->RemoveSharingItem(position);
    };
    ViewMainHooks.recordClick = [](plat::TComponent* sender) {
        if (TfrmMainDLMR1* form = Main())
            form->recordClick(sender);
    };
    ViewMainHooks.recordDblClick = [](plat::TComponent* sender) {
        if (TfrmMainDLMR1* form = Main())
            form->recordDblClick(sender);
    };
    // The button number is cast to TMouseButton; the third argument and the two coordinates are
    // dropped.
    ViewMainHooks.recordMouseUp = [](plat::TComponent* sender, int32_t button, uint32_t, int32_t, int32_t) {
        if (TfrmMainDLMR1* form = Main())
            form->recordMouseUp(sender, static_cast<plat::TMouseButton>(button));
    };
    ViewMainHooks.popupDaybox = []() -> plat::TComponent* { return Main() != nullptr ? Main()->popupDaybox : nullptr; };
    ViewMainHooks.popupRecordImportance = []() -> plat::TComponent* {
        return Main() != nullptr ? Main()->popupRecordImportance : nullptr;
    };
    // The account this last stored is the one the importance popup checks against and its clicks
    // write to.
    ViewMainHooks.SetRecordImportancePimPos = [](int32_t pimPos) {
        if (TfrmMainDLMR1* form = Main())
            form->popupPimSrvPos = pimPos;
    };
}

// Clears each hook set in InstallPagesHooks and removes the calendar hooks; the homepage parts are
// not touched here.
void TfrmMainDLMR1::RemovePagesHooks()
{
    RemoveCalendarHooks();
    ViewMainHooks.EditRecord = nullptr;
    ViewMainHooks.OpenSideboard = nullptr;
    ViewMainHooks.DeleteRecordById = nullptr;
    ViewMainHooks.ChangedRecordSaveSequence = nullptr;
    ViewMainHooks.AddTagFromEditRecordDialog = nullptr;
    ViewMainHooks.RemoveSharingItem = nullptr;
    ViewMainHooks.recordClick = nullptr;
    ViewMainHooks.recordDblClick = nullptr;
    ViewMainHooks.recordMouseUp = nullptr;
    ViewMainHooks.popupDaybox = nullptr;
    ViewMainHooks.popupRecordImportance = nullptr;
    ViewMainHooks.SetRecordImportancePimPos = nullptr;
}
