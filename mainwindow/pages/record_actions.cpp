// The record editor entry, the commands that add something new, and the
// record timers.

#include "mainwindow/main_window.h"

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/pages/page_services.h"
#include "mainwindow/pages/record_rules.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "online/global.h"
#include "online/login.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <utility>

namespace {

// The account position of a record the editor opens: the record's own; for
// a new subtask its parent's (the first account holding it); else 0.
int32_t EditedAccount(const TNPIMRecord* record, uint32_t parentRecordID)
{
    // A non-null record decides on its own, and parentRecordID is then ignored.
    if (record != nullptr)
        return record->GetParentPIMPos();
    // Only a nonzero parent id is searched for. Accounts are scanned in order and the first one
    // holding the parent decides; the result is the parent's own GetParentPIMPos, not the loop
    // position.
    for (int32_t pos = 0; parentRecordID != 0 && pos < App.PimServersCount; ++pos) {
        if (PIM[pos] != nullptr && PIM[pos]->Records != nullptr) {
            if (const TNPIMRecord* parent = PIM[pos]->Records->GetRecordByID(parentRecordID))
                return parent->GetParentPIMPos();
        }
    }
    // This is the result for no record and no parent id, and also when no account holds the
    // parent.
    return 0;
}

} // namespace

// Routes by record kind. Types above rtDayNote are only logged, notes go to the Notes page, and
// everything else, including a new record, goes through the "EditRecord" dialog, followed by a
// check of all accounts and a repaint. The fast sync and the UI tag follow on every route.
void TfrmMainDLMR1::EditRecord(TNPIMRecord* record, uint32_t parentRecordID, uint8_t addFlag, TNViewItem* component,
                               int32_t newRecordType, int32_t organizerArg, int32_t newRecordAccount)
{
    Guarded("[TfrmMainDLMR1::EditRecord]", [&] {
        // 1. The record to edit, or a new one.
        if (record != nullptr) {
            LogTextUInt("[TfrmMainDLMR1::EditRecord][BEGIN] record->ID = ", record->ID);
            LogWrite("[TfrmMainDLMR1::EditRecord] record->Text = ", record->Text.Text, false);
        } else {
            LogText("[TfrmMainDLMR1::EditRecord][BEGIN] record = NULL --> Creating new record");
        }

        // A null record skips both tests and reaches the dialog branch as a new record.
        if (record != nullptr && record->Type > rtDayNote) {
            // 2. Kinds the editor does not know are not opened.
            LogTextUInt("[TfrmMainDLMR1::EditRecord][EDIT_NOTE][A] record->ID = ", record->ID);
        } else if (record != nullptr && record->Type == rtNote) {
            // 2. A note is edited on the Notes page.
            LogTextUInt("[TfrmMainDLMR1::EditRecord][EDIT_NOTE][A] record->ID = ", record->ID);
            LogTextUInt("[TfrmMainDLMR1::EditRecord][EDIT_NOTE][B] record->ID = ", record->ID);
            // The id and account are copied before the Notes page is switched to, and only these
            // copies are used afterwards.
            const uint32_t id = record->ID;
            const int32_t account = record->GetParentPIMPos();
            ClickOnControlButton("btnControlNotes");
            shownNoteRecordId = id;
            shownNotePimSrvPos = account;
            LogWrite("[EditRecord]", "Calling UpdateNotes()", false);
            pages_->ShowSelectedNote(id, account, 0, true);
        } else {
            // 3. to 6. The component travels as its id: the lists it lies
            // in may be rebuilt while the dialog is open.
            const uint32_t componentId = component != nullptr ? component->ComponentId : 0;
            // newRecordAccount counts only for a new record and only when it is 0 or more. For
            // example, record null with newRecordAccount 2 gives 2, while -1 falls back to
            // EditedAccount, which gives 0 when there is no parent id.
            const int32_t account =
                record == nullptr && newRecordAccount >= 0 ? newRecordAccount : EditedAccount(record, parentRecordID);
            // A record id of 0 stands for a new record, and a component id of 0 for no component.
            // The ids are passed as int32.
            UniDialog("EditRecord", this, record != nullptr ? static_cast<int32_t>(record->ID) : 0, addFlag,
                      static_cast<int32_t>(parentRecordID), newRecordType, static_cast<int32_t>(componentId), account,
                      organizerArg, 0);
            // CheckAll runs on every account, not only the edited one.
            for (int32_t pos = 0; pos < App.PimServersCount; ++pos) {
                LogTextInt("[TfrmMainDLMR1::EditRecord] Before PIM[pim_srv_pos]->CheckAll; pim_srv_pos = ", pos);
                if (PIM[pos] != nullptr)
                    PIM[pos]->CheckAll();
                LogTextInt("[TfrmMainDLMR1::EditRecord] After PIM[pim_srv_pos]->CheckAll; pim_srv_pos = ", pos);
            }
            // The component is found again by its id, and nothing is repainted when it no longer
            // exists.
            if (componentId != 0) {
                if (TNViewItem* again = View.GetComponentById(componentId))
                    UpdateComponent(again);
            }
            LogText("[TfrmMainDLMR1::EditRecord] Before frmMainDLMR1->gDeskPageChanged");
            gDeskPageChanged();
            LogText("[TfrmMainDLMR1::EditRecord] After frmMainDLMR1->gDeskPageChanged");
        }

        // 7. Also after a cancelled dialog and on the note road.
        Guarded("[TfrmMainDLMR1::EditRecord_FastSync]", [] { g.FastSync("EditRecord"); });
        // Each call sits in its own Guarded block, so a failing FastSync does not keep the UI tag
        // from being set.
        Guarded("[TfrmMainDLMR1::EditRecord_SetUpdateUiTag]", [] { g.SetUpdateUiTag(__uiUpdateShownData, 0); });
        LogText("[TfrmMainDLMR1::EditRecord][END]");
    });
}

// When a StartPageJob handler is installed, it takes the whole job and no thread is made here.
void TfrmMainDLMR1::RunPageJob(const TNPageJob& job)
{
    if (StartPageJob) {
        StartPageJob(job);
        return;
    }
    auto* thread = new TLogin();
    thread->Tag = job.Tag;
    thread->RecordID = job.RecordID;
    thread->Value = job.Value;
    thread->pim_srv_pos = job.pim_srv_pos;
    thread->OrganizerID = job.OrganizerID;
    thread->DialogIndex = job.DialogIndex;
    thread->DialogId = job.DialogId;
    // The edited record is copied with Copy into a new record owned by the thread, so the thread
    // does not point at the job's record.
    if (job.EditedRecord) {
        thread->EditedRecord = std::make_unique<TNPIMRecord>();
        thread->EditedRecord->Copy(job.EditedRecord.get());
    }
    // When Resume reports failure, the thread object is deleted here and the job is dropped with
    // only a log line.
    if (!thread->Resume()) {
        delete thread;
        LogTextInt("[TfrmMainDLMR1::RunPageJob][ERROR] no thread for job ", job.Tag);
    }
}

// ---------------------------------------------------------------------------
// Adding something new

void TfrmMainDLMR1::mnuFileAddSomethingNewClick()
{
    // On the Tasks page the new record is a task; on any other page, type 0 is passed.
    Guarded("[TfrmMainDLMR1::mnuFileAddSomethingNewClick]",
            [&] { EditRecord(nullptr, 0, 0, nullptr, controlActive == kTasks ? rtTask : 0, 0); });
}

void TfrmMainDLMR1::mnuFileAddBirthdayClick()
{
    Guarded("[TfrmMainDLMR1::mnuFileAddBirthdayClick]", [&] { EditRecord(nullptr, 0, 0, nullptr, rtBirthday, 0); });
}

void TfrmMainDLMR1::mnuFileAddAnniversaryClick()
{
    Guarded("[TfrmMainDLMR1::mnuFileAddAnniversaryClick]",
            [&] { EditRecord(nullptr, 0, 0, nullptr, rtAnniversary, 0); });
}

void TfrmMainDLMR1::mnuFileAddTaskClick()
{
    Guarded("[TfrmMainDLMR1::mnuFileAddTaskClick]", [&] {
        // The active page and calendar mode name the daybox, and a null name opens the editor with
        // no component.
        const char* name = DayboxNameOfView(controlActive, pages_->CalendarMode());
        EditRecord(nullptr, 0, 0, name != nullptr ? View.GetComponent(name) : nullptr, rtTask, 0);
    });
}

void TfrmMainDLMR1::btnTodayDayboxAddClick()
{
    Guarded("[TfrmMainDLMR1::btnTodayDayboxAddClick]", [&] {
        // CallerHour is set on the homepage daybox before it is passed; when the daybox is
        // missing, the editor opens with no component.
        TNViewItem* daybox = View.GetComponent(DayboxNameOfView(kHomepage, 0));
        if (daybox != nullptr)
            daybox->CallerHour = -999;
        EditRecord(nullptr, 0, 0, daybox, 0, 0);
    });
}

void TfrmMainDLMR1::pmnuDayboxNewRecordClick()
{
    Guarded("[TfrmMainDLMR1::pmnuDayboxNewRecordClick]", [&] {
        const char* name = DayboxNameOfView(controlActive, pages_->CalendarMode());
        TNViewItem* daybox = name != nullptr ? View.GetComponent(name) : nullptr;
        // With no daybox, a warning box is shown, and the editor then opens with a null component
        // anyway.
        if (daybox == nullptr)
            plat::MessageBox("Nastala chyba ve funkci TfrmMainDLMR1::pmnuDayboxNewRecordClick\n"
                             "daybox_caller_item = NULL\nKontaktujte prosím technickou podporu.",
                             "Chyba", plat::MB_ICONWARNING);
        EditRecord(nullptr, 0, 0, daybox, 0, 0);
    });
}

// ---------------------------------------------------------------------------
// Timers

void TfrmMainDLMR1::timerEditRecordTimer()
{
    Guarded("[TfrmMainDLMR1::timerEditRecordTimer]", [&] {
        // The timer is disarmed and its tag cleared before anything runs, so one arming opens at
        // most one editor. A tag of 0 means an add request rather than a record to edit.
        timerEditRecord->SetEnabled(false);
        const auto recordId = static_cast<uint32_t>(timerEditRecord->Tag());
        timerEditRecord->SetTag(0);
        if (recordId == 0) {
            // exchange reads and clears the pending type in one step, so the same request is not
            // served twice; 0 means nothing is pending.
            const int type = addSomethingElseType.exchange(0);
            switch (type) {
            case 0:
                break;
            case rtNote:
                LogText("[timerEditRecordTimer]");
                pages_->RunCommand(TNPageCommand::btnNotesListAddClick);
                break;
            case rtAnniversary:
                mnuFileAddAnniversaryClick();
                break;
            case rtBirthday:
                mnuFileAddBirthdayClick();
                break;
            // Any other type is only logged.
            default:
                LogTextInt("[TfrmMainDLMR1::timerEditRecordTimer][DEFAULT] g.addSomethingElseType = ", type);
                break;
            }
            return;
        }
        int32_t recordPos = -1;
        // The record is looked up again in timerEditRecordAccount, and nothing opens when it is
        // gone.
        if (TNPIMRecord* record = GetRecordWithPos(timerEditRecordAccount, recordId, recordPos))
            EditRecord(record, 0, 0, nullptr, 0, 0);
    });
    // Requests kept while the dialog was open waited for this opening.
    ResumeKeptRequests();
}

// A tag of 1 means the clicked toast's record; any other tag adds a new record from today's
// daybox.
void TfrmMainDLMR1::timerAddSomethingNewTimer()
{
    Guarded("[TfrmMainDLMR1::timerAddSomethingNewTimer]", [&] {
        timerAddSomethingNew->SetEnabled(false);
        const int64_t tag = timerAddSomethingNew->Tag();
        timerAddSomethingNew->SetTag(0);
        // Armed from outside just before a dialog opened: it waits for the
        // dialog as the request that armed it would have.
        if (DialogsOpen()) {
            // While a dialog is open, the toast's record is handed to KeepToastRecord, and the
            // field is reset in the same exchange.
            if (tag == 1) {
                KeepToastRecord(std::exchange(toastRecordToOpen_, {}));
                return;
            }
            // Other tags are kept as a request that re-arms this timer with the same tag once it
            // runs.
            RunOrKeepRequest("add something new", [this, tag] {
                timerAddSomethingNew->SetTag(tag);
                timerAddSomethingNew->SetEnabled(true);
            });
            return;
        }
        if (tag != 1) {
            btnTodayDayboxAddClick();
            return;
        }
        // The clicked toast's record, looked up again: it may be gone by now.
        const ToastRecord clicked = std::exchange(toastRecordToOpen_, {});
        int32_t recordPos = -1;
        // An ID of 0 means no toast record was stored.
        TNPIMRecord* record = clicked.ID != 0 ? GetRecordWithPos(clicked.Account, clicked.ID, recordPos) : nullptr;
        if (record == nullptr)
            return;
        const int32_t account = clicked.Account;
        const std::unique_ptr<TNUsersRights> rights = record->GetUsersRights("timerAddSomethingNewTimer");
        // Role 0 opens the record in the sideboard; no rights or any other role opens the editor
        // with the record's parent id.
        if (rights != nullptr && rights->Role == 0)
            pages_->OpenSideboard(record->ID, account, true);
        else
            EditRecord(record, record->ParentID, 0, nullptr, 0, 0);
    });
    // This runs after the guarded block, including after its early returns.
    ResumeKeptRequests();
}
