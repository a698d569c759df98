// The record editor page: its components, filled from a working copy of
// the record, its layout, and the share-with selection it keeps for the
// sharing field and the nested share-with page.

#include "dialog/unidlg.h"

#include "dialog/record_editor_logic.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "model/hooks.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/sharing.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/combo_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit.h"
#include "platform/gui/flat_button.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/memo.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "view/image_table.h"
#include "view/view.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr plat::TColor kDarkBlue = 0xC80000;
constexpr plat::TColor kHintRed = 0x0000C8;
constexpr plat::TColor kGrey = 0x808080;
constexpr int32_t kMargin = 14;
constexpr int32_t kGap = 6;
constexpr int32_t kSideColumnWidth = 330;
constexpr int32_t kPageHeight = 560;
constexpr int32_t kMemoPadding = 12;
// Length limits set in FillEditRecordComponents for the title memo, the place edit and the note
// memo. The place limit is raised to fit a longer stored place.
constexpr int kTextMax = 4096;
constexpr int kPlaceMax = 1024;
constexpr int kNoteMax = 16384;
// The length field: room for six digits, then its unit (the number kind's
// label 4).
constexpr int32_t kLengthEditWidth = 70;
constexpr int kNumberUnitLabel = 4;
constexpr const char* kNoTag = "Bez štítku";
// A record's picture number above this names a picture.
constexpr uint32_t kNoPictureAtMost = 99;

// One counter for the whole process. fetch_add returns the previous value, so the ids go 1, 2, 3
// and so on. TakeRecordFromServer compares them to tell whether a fetched copy belongs to this
// dialog instance.
std::atomic<uint64_t> nextDialogId{1};

// Can return null; every caller checks before using the result, except CreateEditRecordComponents,
// which relies on the check made when the page is built.
TNPIM* Account(int32_t position)
{
    return PIM[position];
}

std::string Str(const TNString& text)
{
    return std::string(text.View());
}

// Captions stand left of their fields, aligned per column; position 0 puts
// a long one above its field instead of widening the whole column's.
TNViewItem* Make(TfrmUnidlgDLMR1& dialog, int8_t kind, const char* name, int32_t column, const char* caption,
                 int32_t captionPosition = 3)
{
    // Every field is placed on this slot's EditRecord page panel.
    return View.CreateComponent(kind, name, &dialog, dialog.PagePanel("EditRecord"), column, caption, 1,
                                dialog.SlotIndex, nullptr, nullptr, captionPosition);
}

// Sets the caption of label 4 and the hint. A component that does not exist is skipped.
void SetCheckboxText(const char* name, const char* text, const char* hint)
{
    TNViewItem* item = View.GetComponent(name);
    if (item == nullptr)
        return;
    if (plat::TLabel* label = item->Label(4))
        label->SetCaption(text);
    View.SetHint(name, true, hint);
}

// A click on a button's face runs the button's click, as one on its check
// mark does: the view binds only the mark.
void ClickRunsButton(TNViewItem* item)
{
    plat::TLabel* face = item != nullptr ? item->TitleLabel.Get() : nullptr;
    if (face == nullptr)
        return;
    // The handler captures the component id, not the pointer, and looks the button up at click
    // time. If the component is gone by then, nothing runs.
    const uint32_t id = item->ComponentId;
    face->OnClick = [id](plat::TComponent*) {
        TNViewItem* button = View.GetComponentById(id);
        if (button != nullptr && button->OnButtonClick != nullptr)
            button->OnButtonClick(button);
    };
}

} // namespace

uint64_t TfrmUnidlgDLMR1::NewDialogId()
{
    return nextDialogId.fetch_add(1);
}

// Walks up from this dialog through its parent slots until it reaches an EditRecord page. The
// depth limit of kUniDialogSlots stops a loop in the parent links. Returns null when no editor is
// found.
TfrmUnidlgDLMR1* TfrmUnidlgDLMR1::RecordEditor()
{
    TfrmUnidlgDLMR1* dialog = this;
    for (int32_t depth = 0; dialog != nullptr && depth < kUniDialogSlots; ++depth) {
        if (dialog->Key == "EditRecord")
            return dialog;
        dialog = UniDialogInSlot(dialog->ParentIndex());
    }
    return nullptr;
}

// Uses the working record's id once it is set and nonzero; before that, falls back to the opener's
// i1, which is 0 for a new record.
uint32_t TfrmUnidlgDLMR1::EditedRecordId() const
{
    if (workingRecord != nullptr && workingRecord->ID != 0)
        return workingRecord->ID;
    return static_cast<uint32_t>(i1());
}

// Refills shareGroups under a read lock, from the given sharing or, when it is null, from the
// account's own Sharing. A missing account leaves the list unchanged.
void TfrmUnidlgDLMR1::PrepareShareWithGroups(const TNPIMSharing* sharing)
{
    TNPIM* account = Account(recordAccount);
    if (account == nullptr)
        return;
    TNModelReadGuard hold;
    FillShareGroups(shareGroups, *account, sharing != nullptr ? *sharing : account->Sharing, EditedRecordId());
}

void TfrmUnidlgDLMR1::PrepareShareWithContacts(const TNPIMSharing* sharing)
{
    TNPIM* account = Account(recordAccount);
    if (account == nullptr)
        return;
    TNModelReadGuard hold;
    FillShareContacts(shareContacts, *account, sharing != nullptr ? *sharing : account->Sharing, EditedRecordId());
}

// Can be called from any page nested under the editor. A kind that is neither group nor contact
// returns false without touching either list. A successful untick sets userChanged, so a service
// copy that arrives later does not overwrite the selection.
bool TfrmUnidlgDLMR1::RemoveFromShareWith(int32_t kind, uint32_t id)
{
    TfrmUnidlgDLMR1* editor = RecordEditor();
    if (editor == nullptr)
        return false;
    TNShareList& list = kind == kShareGroup ? editor->shareGroups : editor->shareContacts;
    const bool removed = (kind == kShareGroup || kind == kShareContact) && list.Untick(id);
    if (removed)
        editor->userChanged = true;
    return removed;
}

// ---------------------------------------------------------------------------
// Build

bool TfrmUnidlgDLMR1::AktivujDialog_EditRecord()
{
    return Guarded("[TfrmUnidlgDLMR1::AktivujDialog_EditRecord]", false, [&] {
        // 1.
        editExisting = 0;
        addSomethingElseMode = 0;
        const bool isNew = i1() == 0;
        SetCaption(isNew ? "Nový záznam" : "Upravit záznam");
        NastavNadpis(isNew ? "Přidat nový záznam" : "Upravit záznam", "", true);
        // An account index with no PIM behind it falls back to account 0; if that account or its
        // records are missing too, the page is not built.
        recordAccount = Account(AccountIndex()) != nullptr ? AccountIndex() : 0;
        TNPIM* account = Account(recordAccount);
        if (account == nullptr || account->Records == nullptr)
            return false;

        // 2. - 5. A copy taken under the lock: a download may move the live
        // record once it lets go, and the box below must not run under it.
        std::unique_ptr<TNPIMRecord> stored;
        // The default of 100 means new records, and records not found, skip the rights refusal.
        // Only a found record whose Role is 0 is refused.
        int32_t rightsLevel = 100;
        if (!isNew) {
            TNModelReadGuard hold;
            if (const TNPIMRecord* live = account->Records->GetRecordByID(static_cast<uint32_t>(i1()))) {
                rightsLevel = live->GetUsersRights("[TfrmUnidlgDLMR1::AktivujDialog_EditRecord]")->Role;
                stored = std::make_unique<TNPIMRecord>();
                stored->Copy(live);
            }
        }
        // found points at the copy, which stays valid until this function returns, not at the live
        // record.
        const TNPIMRecord* found = stored.get();

        // 7. Before anything is made or fetched.
        if (rightsLevel == 0) {
            MB("K editaci tohoto záznamu nemáte dostatečná oprávnění", "Chyba", plat::MB_ICONERROR);
            return false;
        }

        // 8.
        workingRecord = std::make_unique<TNPIMRecord>();
        if (found != nullptr) {
            workingRecord->Copy(found);
            editExisting = 1;
        } else {
            workingRecord->Type = i4();
            workingRecord->ParentPIM = account;
            // New records of type 7 or 8 start today with no time of day. NastavCas clears the
            // time, and GetTimestamp follows it.
            if (workingRecord->Type == 7 || workingRecord->Type == 8) {
                workingRecord->HasBegin = true;
                workingRecord->Begin.SetNow();
                workingRecord->Begin.NastavCas(TNTime::NoTime, 0);
                workingRecord->Begin.GetTimestamp();
            }
            TakeClickedPlace();
        }

        // 9.
        parentRecordId = static_cast<uint32_t>(i3());
        if (found != nullptr && parentRecordId == 0)
            parentRecordId = found->ParentID;
        newTopLevel = isNew && i3() == 0 && workingRecord->Type != 7 && workingRecord->Type != 8;

        // 6.
        SizeEditRecordPage(found != nullptr && found->Extras().MainPicture > kNoPictureAtMost);

        // 10.
        fillingPage = true;
        CreateEditRecordComponents();
        FillEditRecordComponents();
        fillingPage = false;

        // 11.
        SetEditRecordBottomBar();
        // Only an existing record has a service copy to fetch.
        if (found != nullptr)
            StartRecordFetch(*found);
        return true;
    });
}

// A new record opened from a click takes the clicked day and time.
void TfrmUnidlgDLMR1::TakeClickedPlace()
{
    TNViewItem* caller = CallerItem();
    if (caller == nullptr)
        return;
    // A day box that cannot map the click leaves -999: the current time.
    int32_t hour = -999;
    int32_t minute = -999;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    TNClickedTimes times;
    if (caller->Type == cmpDaybox) {
        // Group 4 maps the click through the month view and groups 2 and 3 through the week view.
        // Any other day box reads the clicked time against the day it shows.
        const int32_t group = caller->DayboxModeGroup(-1);
        if (group == 4 || group == 2 || group == 3) {
            const bool mapped = group == 4 ? caller->GetTimeFromClickPos_MonthView(&hour, &minute, &day, &month, &year)
                                           : caller->GetTimeFromClickPos_WeekView(&hour, &minute, &day, &month, &year);
            // Outside the grid's days (a padding cell): no day to take.
            if (!mapped || day <= 0)
                return;
            // A hour or minute left at -999 gives a date-only begin.
            times = EditorTimesFromSlot(hour >= 0 && minute >= 0 ? TNEditorDate::At(year, month, day, hour, minute)
                                                                 : TNEditorDate::DateOnly(year, month, day));
        } else {
            caller->GetTimeFromClickPos(&hour, &minute);
            TNTime now;
            now.SetNow();
            const TNTime& shown = caller->Times[0];
            // The day comes from the caller's first shown time and the hour and minute from the
            // click. The current hour and minute go along for the case where the click cannot be
            // mapped.
            times = EditorTimesFromDayClick(TNEditorDate::DateOnly(shown.Rok, shown.Mesic, shown.Den), hour, minute,
                                            now.Hodina, now.Minuta);
            LogTextInt("[AktivujDialog_EditRecord] minute = ", times.Begin.Minute);
        }
    } else if (caller->Type == cmpToolbar && caller->GetDateFromClickPos_WeekView(&day, &month, &year)) {
        times.Begin = TNEditorDate::DateOnly(year, month, day);
        times.End = times.Begin;
    } else if (caller->Type == cmpScrollbox) {
        LogText("[AktivujDialog_EditRecord] A list caller gives no time");
        return;
    } else {
        LogTextInt("[AktivujDialog_EditRecord] CallerItem->Type = ", caller->Type);
        return;
    }
    // The conversion also sets HasBegin and HasEnd from the editor values.
    EditorDateToRecordTime(times.Begin, workingRecord->HasBegin, workingRecord->Begin);
    EditorDateToRecordTime(times.End, workingRecord->HasEnd, workingRecord->End);
}

void TfrmUnidlgDLMR1::SizeEditRecordPage(bool hasPicture)
{
    // The frame is counted twice the difference between the outer and client widths. The page
    // width is then derived from the screen width minus that frame.
    const int32_t frame = 2 * (Width() - ClientWidth());
    const TNEditorPageWidth page = EditorPageWidth(plat::Screen::Width() - frame, hasPicture);
    pictureColumnWidth = page.PictureColumn;
    plat::TPanel* panel = PagePanel("EditRecord");
    panel->SetBounds(0, 0, page.Width, kPageHeight);
    panel->SetColor(View.DialogColor);
    FitClientToPage(*panel);
}

void TfrmUnidlgDLMR1::CreateEditRecordComponents()
{
    const int32_t type = workingRecord->Type;
    // Types 7 and 8 get a reduced set of fields: no importance, status, task, tag, end, length,
    // recurrence, reschedule, event type or hidden fields.
    const bool full = type != 7 && type != 8;
    Make(*this, cmpImage, "img3Picture", 1, "Obrázek");
    bool parentFound = false;
    std::string parentText;
    // The account's Records was checked non-null when the page was built. The parent button is
    // made only when the parent record exists.
    if (parentRecordId != 0) {
        TNModelReadGuard hold;
        if (const TNPIMRecord* parent = Account(recordAccount)->Records->GetRecordByID(parentRecordId)) {
            parentFound = true;
            parentText = Str(parent->Text);
        }
    }
    if (parentFound) {
        TNViewItem* parent = Make(*this, cmpButton, "btn3ParentRecord", 1, "");
        parent->WordWrap = 1;
        parent->SetIcon("imgArrowTreeUp", true);
        View.SetButtonTitle(parent, parentText.c_str(), "", 0, 0, true, false);
        // The face above the button's parts shows the hint.
        if (plat::TLabel* face = parent->TitleLabel.Get()) {
            face->SetShowHint(true);
            face->SetHint("Nadřazený záznam:\n" + parentText);
        }
        // The click closes this editor and records the parent's id as the record to open next.
        parent->UIntValue = parentRecordId;
        parent->OnButtonClick = [](TNViewItem* item) {
            WithEditor(item, [item](TfrmUnidlgDLMR1& d) { d.OpenRecordNext(item->UIntValue); });
        };
        ClickRunsButton(parent);
    }
    TNViewItem* text = Make(*this, cmpMemo, "memo3Text", 1, "");
    OnTextChange(text, [](TfrmUnidlgDLMR1& d) { d.memo3TextResizeOnChange(); });
    if (full) {
        Make(*this, cmpPriority, "imp3Importance", 1, "Důležitost");
        Make(*this, cmpComboBox, "select3Status", 1, "Stav");
        Make(*this, cmpCheckbox, "check3Task", 1, "");
        // The tag editor refills the tags of this account.
        Make(*this, cmpComboBox, "select3Tag", 1, "")->pimSrvPos = recordAccount;
        TNViewItem* addTag = Make(*this, cmpIconButton, "btn3AddTag", 1, "Přidat nový štítek");
        addTag->ClickAddsTag = 1;
        TagAddedCountsAsEdit(addTag);
    }
    // A time can be added to and taken from the begin where the record has
    // one; the end can also lose its date.
    TNViewItem* begin = Make(*this, cmpDate, "date3Begin", 1, full ? "Začátek" : "Datum");
    begin->TimeMayBeAdded = full ? 1 : 0;
    begin->TimeMayBeDeleted = full ? 1 : 0;
    if (full) {
        TNViewItem* end = Make(*this, cmpDate, "date3End", 1, "Konec");
        end->DateMayBeDeleted = 1;
        end->TimeMayBeAdded = 1;
        end->TimeMayBeDeleted = 1;
        // Any length may be typed: the time logic answers a negative one
        // and marks 0; the field neither clamps nor fills itself.
        TNViewItem* length = Make(*this, cmpNumberEdit, "edit3EventLength", 1, "Délka");
        length->MinValue1 = -999999;
        length->MinValue2 = -1;
        length->MaxValue1 = 999999;
        length->NumberEditWidth = kLengthEditWidth;
        if (plat::TLabel* unit = length->Label(kNumberUnitLabel))
            unit->SetCaption("minut");
        TNViewItem* recurrence = Make(*this, cmpButton, "btn3Recurrence", 1, "Opakování");
        recurrence->OnButtonClick = [](TNViewItem* item) {
            WithEditor(item, [item](TfrmUnidlgDLMR1& d) {
                // UIntValue holds the RecurrenceMasterID set by RefreshRecurrenceButton. A nonzero
                // value opens the master record next; zero opens the rule page.
                if (item->UIntValue > 0)
                    d.OpenRecordNext(item->UIntValue);
                else
                    d.btn3RecurrenceClick();
            });
        };
        ClickRunsButton(recurrence);
        Make(*this, cmpComboBox, "select3Reschedule", 1, "Při nesplnění");
    }
    Make(*this, cmpAlert, "btn3Alerts", 1, "Upozornění");
    Make(*this, cmpVisibility, "vis3Visibility", 1, "Viditelnost");
    Make(*this, cmpShareWith, "btn3Sharing", 1, "Pozvaní");
    // The place edit's step is empty: its typing only sets userChanged through WithEditor.
    OnTextChange(Make(*this, cmpEdit, "edit3Place", 1, "Místo"), [](TfrmUnidlgDLMR1&) {});
    TNViewItem* note = Make(*this, cmpMemo, "memo3Note", 2, "");
    OnTextChange(note, [](TfrmUnidlgDLMR1& d) { d.memo3NoteResizeOnChange(); });
    if (full)
        Make(*this, cmpComboBox, "select3EventType", 2, "Typ akce");
    Make(*this, cmpComboBox, "select3Organizer", 2, "Kalendář");
    Make(*this, cmpLabel, "label3OrganizerHint", 2, "");
    // editExisting and workingRecord are already set at this point. Only an existing recurring
    // record gets the save-mode combo and its two hint labels.
    if (IsRecurringRecord()) {
        Make(*this, cmpComboBox, "select3RecurrenceSaveMode", 2, "Uložení změn v opakovaném záznamu", 0);
        Make(*this, cmpLabel, "label3RecurrenceSaveModeHint1", 2, "");
        Make(*this, cmpLabel, "label3RecurrenceSaveModeHint2", 2, "");
    }
    if (full)
        Make(*this, cmpCheckbox, "check3Hidden", 2, "Viditelnost");
    // The task check and both date fields share one handler, RecordTypeOrTimeChange.
    for (const char* name : {"check3Task", "date3Begin", "date3End"}) {
        if (TNViewItem* item = View.GetComponent(name))
            item->OnChange = [](TNViewItem* changed) {
                WithEditor(changed, [changed](TfrmUnidlgDLMR1& d) { d.RecordTypeOrTimeChange(changed); });
            };
    }
    if (TNViewItem* length = View.GetComponent("edit3EventLength"))
        length->OnChange = [](TNViewItem* changed) {
            WithEditor(changed, [changed](TfrmUnidlgDLMR1& d) { d.RecordLengthChange(changed); });
        };
    if (TNViewItem* hidden = View.GetComponent("check3Hidden"))
        hidden->OnChange = [](TNViewItem* changed) { WithEditor(changed, [](TfrmUnidlgDLMR1&) {}); };
    SetCheckboxText("check3Task", "Úkol", "Pokud je zaškrtnuto, záznam se zobrazí v seznamech úkolů");
    SetCheckboxText("check3Hidden", "Skrytý záznam",
                    "Nezobrazí se v kalendáři a seznamech, pokud není aktivní nastavení Zobrazit skryté úkoly a "
                    "události");
    for (const char* name : {"label3OrganizerHint", "label3RecurrenceSaveModeHint1", "label3RecurrenceSaveModeHint2"}) {
        if (TNViewItem* label = View.GetComponent(name); label != nullptr && label->Label(4) != nullptr) {
            label->WordWrap = 1;
            label->Label(4)->SetWordWrap(true);
        }
    }
    // Some of these names are not made for types 7 and 8; CountsAsEdit skips the null items.
    for (const char* name : {"select3Status", "select3Tag", "select3Reschedule", "btn3Alerts", "imp3Importance",
                             "vis3Visibility", "select3EventType", "select3Organizer", "select3RecurrenceSaveMode"})
        CountsAsEdit(View.GetComponent(name));
}

// A tag added through the main window's tag editor is the user's edit; the
// combo it refilled gets its ids.
void TfrmUnidlgDLMR1::TagAddedCountsAsEdit(TNViewItem* addTag)
{
    plat::TSpeedButton* button = addTag->SpeedButton.Get();
    if (button == nullptr)
        return;
    const uint32_t id = addTag->ComponentId;
    // Wraps the speed button's existing click handler. The combo's rows are compared before and
    // after that handler runs, and only a change leads to FollowTagRows. Reaching it through
    // WithEditor also marks the edit.
    button->OnClick = [id, before = button->OnClick](plat::TComponent* sender) {
        const auto rows = [] {
            TNViewItem* combo = View.GetComponent("select3Tag");
            return combo != nullptr && combo->Combos[0].Get() != nullptr ? combo->Combos[0]->Items()
                                                                         : std::vector<std::string>{};
        };
        const std::vector<std::string> shown = rows();
        if (before != nullptr)
            before(sender);
        // The editor may have closed in the tag editor's loop: looked up again.
        if (rows() != shown)
            WithEditor(View.GetComponentById(id), [](TfrmUnidlgDLMR1& d) { d.FollowTagRows(); });
    };
}

// The user's choices in combos and button rows keep the page from being
// overwritten by the service's copy; the view's own handlers still run.
void TfrmUnidlgDLMR1::CountsAsEdit(TNViewItem* item)
{
    if (item == nullptr)
        return;
    const uint32_t id = item->ComponentId;
    // Replaces an event with one that runs the previous handler first and then WithEditor with an
    // empty step. The only effect is setting userChanged, unless the page is being filled or the
    // time logic is running.
    const auto mark = [id](plat::TNotifyEvent& event) {
        event = [id, before = event](plat::TComponent* sender) {
            if (before != nullptr)
                before(sender);
            WithEditor(View.GetComponentById(id), [](TfrmUnidlgDLMR1&) {});
        };
    };
    for (auto* set : {&item->Combos, &item->AlertCombos}) {
        for (auto& combo : *set) {
            if (combo.Get() != nullptr)
                mark(combo->OnChange);
        }
    }
    for (auto& button : item->Buttons) {
        if (button.Get() != nullptr)
            mark(button->OnClick);
    }
}

// The view gives memos and edits no change event of their own: the text
// control's is taken, the field found again by id at each change.
void TfrmUnidlgDLMR1::OnTextChange(TNViewItem* item, void (*step)(TfrmUnidlgDLMR1&))
{
    // A memo uses its Memo control and every other field its first edit. Both are handled through
    // the common TCustomEdit base.
    plat::TCustomEdit* control = item->Type == cmpMemo ? static_cast<plat::TCustomEdit*>(item->Memo.Get())
                                                       : static_cast<plat::TCustomEdit*>(item->Edits[0].Get());
    if (control == nullptr)
        return;
    const uint32_t id = item->ComponentId;
    control->OnChange = [id, step](plat::TComponent*) { WithEditor(View.GetComponentById(id), step); };
}

bool TfrmUnidlgDLMR1::IsRecurringRecord() const
{
    // A record counts as recurring only when it is being edited and has either a master record or
    // a frequency; a new record never does.
    return editExisting != 0 && (workingRecord->RecurrenceMasterID > 0 || workingRecord->RecurrenceFrequency != 0);
}

void TfrmUnidlgDLMR1::WithEditor(TNViewItem* item, const std::function<void(TfrmUnidlgDLMR1&)>& step)
{
    // The dialog is found through the item's FormTag slot. The step is skipped unless that slot
    // holds an EditRecord page with a working record that is not inside the time logic.
    // userChanged is set only outside fillingPage.
    TfrmUnidlgDLMR1* dialog = item != nullptr ? UniDialogInSlot(item->FormTag) : nullptr;
    if (dialog == nullptr || dialog->Key != "EditRecord" || dialog->workingRecord == nullptr || dialog->inTimeLogic)
        return;
    if (!dialog->fillingPage)
        dialog->userChanged = true;
    step(*dialog);
}

// ---------------------------------------------------------------------------
// The service's copy (job 4)

void TfrmUnidlgDLMR1::StartRecordFetch(const TNPIMRecord& found)
{
    // Job 4 carries a copy of the stored record together with the slot and DialogId, so the answer
    // can be matched to this dialog. The timer handler is bound before the job runs.
    if (frmMainDLMR1 == nullptr)
        return;
    auto copy = std::make_shared<TNPIMRecord>();
    copy->Copy(&found);
    TNPageJob job;
    job.Tag = 4;
    job.RecordID = found.ID;
    job.pim_srv_pos = recordAccount;
    job.DialogIndex = SlotIndex;
    job.DialogId = DialogId;
    job.EditedRecord = std::move(copy);
    timerUpdateUniDlgUi->OnTimer = [this](plat::TComponent*) { timerUpdateUniDlgUiTimer(); };
    frmMainDLMR1->RunPageJob(job);
}

bool TfrmUnidlgDLMR1::TakeRecordFromServer(uint64_t dialogId, std::shared_ptr<const TNPIMRecord> record,
                                           std::shared_ptr<const TNPIMSharing> sharing)
{
    // Rejects an answer for another dialog instance, another page or another record. An accepted
    // answer is stored and the timer is armed with tag 1 and 250 ms, so the page is updated on the
    // timer rather than inside the caller.
    if (dialogId != DialogId || Key != "EditRecord" || record == nullptr || record->ID != EditedRecordId())
        return false;
    RecordFromServer = std::move(record);
    SharingFromServer = std::move(sharing);
    timerUpdateUniDlgUi->SetTag(1);
    timerUpdateUniDlgUi->SetInterval(250);
    timerUpdateUniDlgUi->SetEnabled(true);
    return true;
}

void TfrmUnidlgDLMR1::timerUpdateUniDlgUiTimer()
{
    runningUpdateUniDlgUiTimer = true;
    // The timer is disabled first, so each arming gives one tick. Moving the members out leaves
    // them empty, so a repeated tick finds nothing to apply.
    timerUpdateUniDlgUi->SetEnabled(false);
    if (timerUpdateUniDlgUi->Tag() == 1) {
        LogText("[TfrmUnidlgDLMR1::timerUpdateUniDlgUiTimer][BEGIN] For UpdateNowEditedRecord");
        if (std::shared_ptr<const TNPIMRecord> record = std::move(RecordFromServer))
            UpdateNowEditedRecord(record.get(), false);
        if (std::shared_ptr<const TNPIMSharing> sharing = std::move(SharingFromServer))
            UpdateNowEditedSharing(sharing.get());
        if (Visible())
            FormResize();
        LogText("[TfrmUnidlgDLMR1::timerUpdateUniDlgUiTimer][END]");
    }
    runningUpdateUniDlgUiTimer = false;
}

void TfrmUnidlgDLMR1::UpdateNowEditedRecord(const TNPIMRecord* record, bool recurrenceOnly)
{
    runningUpdateEditedRecord = true;
    Guarded("[TfrmUnidlgDLMR1::UpdateNowEditedRecord]", [&] {
        if (record == nullptr) {
            LogText("[TfrmUnidlgDLMR1::UpdateNowEditedRecord][ERROR] record = NULL");
            return;
        }
        if (Key != "EditRecord" || workingRecord == nullptr) {
            LogText("[TfrmUnidlgDLMR1::UpdateNowEditedRecord][ERROR] gUni->ActivePage != EditRecord");
            return;
        }
        if (recurrenceOnly) {
            // With recurrenceOnly set, only the recurrence button's text and master id are
            // refreshed.
            RefreshRecurrenceButton();
            return;
        }
        if (record->Deleted > 0) {
            LogTextUInt("Record was deleted. RecordID = ", record->ID);
            MB("Tento záznam byl vymazán.", "Záznam vymazán", plat::MB_ICONERROR);
            // A record the service has deleted is announced, triggers a sync and closes the editor
            // without applying anything.
            g.FastSync("UpdateNowEditedRecord");
            g.SetUpdateUiTag(__uiUpdateShownData, 0);
            Close();
            return;
        }
        // The user's edits win over a copy that came late.
        if (userChanged) {
            LogTextUInt(
                "[TfrmUnidlgDLMR1::UpdateNowEditedRecord] user edits kept, server copy not applied; RecordID = ",
                record->ID);
            return;
        }
        workingRecord->Copy(record);
        // The service's begin and end are the duration a move of the begin keeps.
        lastEventLengthInMinutes = -1;
        fillingPage = true;
        FillEditRecordComponents();
        fillingPage = false;
    });
    runningUpdateEditedRecord = false;
}

void TfrmUnidlgDLMR1::UpdateNowEditedSharing(const TNPIMSharing* sharing)
{
    runningUpdateEditedSharing = true;
    Guarded("[TfrmUnidlgDLMR1::UpdateNowEditedSharing]", [&] {
        if (sharing == nullptr || Key != "EditRecord") {
            LogText("[TfrmUnidlgDLMR1::UpdateNowEditedSharing][ERROR] sharing = NULL or another page");
            return;
        }
        LogTextInt("[TfrmUnidlgDLMR1::UpdateNowEditedSharing] sharing_from_server->Count = ", sharing->Count);
        TNViewItem* rows = View.GetComponent("btn3Sharing");
        // A user edit also keeps the share rows as the user left them.
        if (rows == nullptr || userChanged)
            return;
        PrepareShareWithGroups(sharing);
        PrepareShareWithContacts(sharing);
        TNView::ResetSharingItems(View, rows);
    });
    runningUpdateEditedSharing = false;
}

// ---------------------------------------------------------------------------
// Filling

namespace {

void SetDateItem(TNViewItem* item, const TNEditorDate& value, bool timeShown)
{
    if (item == nullptr)
        return;
    item->SetsDate = 1;
    item->HasDate = value.HasDate ? 1 : 0;
    // The time is shown only when the value has both a date and a time and timeShown is set. Types
    // 7 and 8 pass false for the begin. An added time is offered as 8:00.
    item->HasTime = value.HasDate && value.HasTime && timeShown ? 1 : 0;
    item->OfferedHour = 8;
    item->OfferedMinute = 0;
    if (value.HasDate) {
        item->DateValue.SetDate(value.Day, value.Month, value.Year);
        item->DateValue.NastavCas(static_cast<uint16_t>(item->HasTime ? value.Hour : TNTime::NoTime),
                                  static_cast<uint16_t>(item->HasTime ? value.Minute : 0));
        item->DateValue.GetTimestamp();
    }
    View.UpdateComponent(item->Name.Text);
}

void FillCombo(TNViewItem* combo, const std::vector<std::string>& entries, int32_t selected)
{
    if (combo == nullptr)
        return;
    // The rows are rebuilt from scratch each time. selected can be -1, which FillOrganizerCombo
    // passes when no organizer matches.
    combo->ClearComboItems();
    for (const std::string& entry : entries)
        combo->AddComboItem(entry.c_str());
    combo->SetSafeItemIndex(selected);
}

} // namespace

TNEditorDate TfrmUnidlgDLMR1::DateItemValue(const char* name) const
{
    TNViewItem* item = View.GetComponent(name);
    // Returns an empty value when the field is missing or has no date. An hour of NoTime, or
    // HasTime off, gives a date-only value.
    if (item == nullptr || item->HasDate == 0)
        return {};
    const TNTime& time = item->DateValue;
    if (item->HasTime == 0 || time.Hodina == TNTime::NoTime)
        return TNEditorDate::DateOnly(time.Rok, time.Mesic, time.Den);
    return TNEditorDate::At(time.Rok, time.Mesic, time.Den, time.Hodina, time.Minuta);
}

void TfrmUnidlgDLMR1::SetDateItemValue(const char* name, const TNEditorDate& value)
{
    SetDateItem(View.GetComponent(name), value, true);
}

int32_t TfrmUnidlgDLMR1::ComboIndex(const char* name) const
{
    TNViewItem* item = View.GetComponent(name);
    plat::TFlatComboBox* combo = item != nullptr ? item->Combos[0].Get() : nullptr;
    // Returns -1 when the field or its first combo is missing.
    return combo != nullptr ? combo->ItemIndex() : -1;
}

void TfrmUnidlgDLMR1::FillEditRecordComponents()
{
    TNPIMRecord& record = *workingRecord;
    TNPIM* account = Account(recordAccount);
    const bool full = record.Type != 7 && record.Type != 8;
    if (TNViewItem* text = View.GetComponent("memo3Text")) {
        if (text->Memo.Get() != nullptr) {
            text->Memo->Font().SetSize(11);
            text->Memo->Font().SetColor(kDarkBlue);
            text->Memo->SetMaxLength(kTextMax);
            // The record's title: Enter saves, as the dialog's OK.
            text->Memo->SetWantReturns(false);
        }
        if (record.Text.Length > 0)
            View.SetText("memo3Text", record.Text.Text, false, 0);
    }
    if (TNViewItem* importance = View.GetComponent("imp3Importance"); importance != nullptr && editExisting)
        TNView::UpdatePriorityButtons(View, importance, record.Importance);
    FillCombo(View.GetComponent("select3Status"), {"", "Dokončeno"}, record.Finished != 0 ? 1 : 0);
    View.SetCheckboxValue("check3Task", record.Type == 1);
    // taskFlag keeps the task state the record was filled with.
    taskFlag = record.Type == 1;
    FillTagCombo();
    const TNEditorDate begin = EditorDateFromRecordTime(record.HasBegin, record.Begin);
    const TNEditorDate end = EditorDateFromRecordTime(record.HasEnd, record.End);
    SetDateItem(View.GetComponent("date3Begin"), begin, full);
    SetDateItem(View.GetComponent("date3End"), end, true);
    // The shown begin and the end's state are stored for the change handlers to compare against.
    shownBegin = DateItemValue("date3Begin");
    endHasValue = record.HasEnd;
    endHasTime = DateItemValue("date3End").HasTime;
    RefreshLengthField();
    RefreshRecurrenceButton();
    // Reschedule days map to rows: 1 is row 1, "Dnes"; 7 is row 2; 14 is row 3, "o 14 dní". Any
    // other value is the empty row 0.
    const int32_t reschedule = record.Reschedule == 1    ? 1
                               : record.Reschedule == 7  ? 2
                               : record.Reschedule == 14 ? 3
                                                         : 0;
    FillCombo(View.GetComponent("select3Reschedule"), {"", "Dnes", "o týden", "o 14 dní"}, reschedule);
    if (TNViewItem* alerts = View.GetComponent("btn3Alerts")) {
        // The combos show the settings; the refresh reads them back.
        const int32_t values[3] = {record.AlertDays0, record.AlertHours0, record.AlertMinutes0};
        for (int i = 0; i < 3; ++i) {
            if (plat::TFlatComboBox* combo = alerts->AlertCombos[i].Get())
                combo->SetItemIndex(values[i]);
        }
        if (plat::TFlatComboBox* delivery = alerts->Combos[1].Get())
            delivery->SetItemIndex(record.AlertType0);
        TNView::UpdateAlertEditor(View, alerts);
    }
    if (TNViewItem* visibility = View.GetComponent("vis3Visibility"); visibility != nullptr && editExisting)
        TNView::UpdateVisibilityButtons(View, visibility, record.Visibility);
    // The share lists start from the account's sharing; the service's sharing can replace them
    // later in UpdateNowEditedSharing.
    PrepareShareWithGroups(nullptr);
    PrepareShareWithContacts(nullptr);
    if (TNViewItem* sharing = View.GetComponent("btn3Sharing"))
        TNView::ResetSharingItems(View, sharing);
    // Typing and pasting stop at the limits. A longer place the service
    // sent stays whole: the edit would cut it as it is filled.
    if (TNViewItem* place = View.GetComponent("edit3Place"); place != nullptr && place->Edits[0].Get() != nullptr)
        place->Edits[0]->SetMaxLength(std::max(kPlaceMax, static_cast<int>(record.Place.Length)));
    if (TNViewItem* note = View.GetComponent("memo3Note"); note != nullptr && note->Memo.Get() != nullptr)
        note->Memo->SetMaxLength(kNoteMax);
    View.SetText("edit3Place", record.Place.Length > 0 ? record.Place.Text : "", false, 0);
    View.SetText("memo3Note", record.Note.Length > 0 ? record.Note.Text : "", false, 0);
    FillEventTypeCombo();
    FillOrganizerCombo();
    if (IsRecurringRecord()) {
        // The save mode starts on the "--- VYBERTE ---" row, index 0.
        FillCombo(View.GetComponent("select3RecurrenceSaveMode"),
                  {"--- VYBERTE ---", "Tento výskyt", "Tento a všechny následující výskyty",
                   "Všechny výskyty (včetně již proběhlých)"},
                  0);
        View.SetText("label3RecurrenceSaveModeHint1",
                     "Upravujete opakovaný záznam. Zvolte způsob, jakým budou změny uloženy.", true, kHintRed);
        View.SetText("label3RecurrenceSaveModeHint2",
                     "Ve vybraných výskytech záznamu budou přepsány všechny položky těmi, které\nnastavíte v tomto "
                     "dialogu.",
                     true, kGrey);
    }
    View.SetCheckboxValue("check3Hidden", record.Hidden);
    FillEditRecordPicture();
    (void)account;
}

// The picture the record's stored copy has on disk, fitted into the field;
// the field keeps its empty image without one.
void TfrmUnidlgDLMR1::FillEditRecordPicture()
{
    TNViewItem* field = View.GetComponent("img3Picture");
    plat::TImage* shown = field != nullptr ? field->Images[1].Get() : nullptr;
    TNPIM* account = Account(recordAccount);
    // Only a MainPicture number above 99 leads to the disk look-up.
    if (shown == nullptr || account == nullptr || account->Records == nullptr ||
        workingRecord->Extras().MainPicture <= kNoPictureAtMost)
        return;
    TNModelImage* cached = nullptr;
    {
        // The look-up may reset the stored record's picture word.
        TNModelWriteGuard hold;
        cached = account->Records->getImageFromFileByWidth(workingRecord->ID, pictureColumnWidth);
    }
    if (cached == nullptr)
        return;
    shown->Picture().Assign(cached->Picture());
    // The fetched image is freed right after its picture has been copied into the field.
    FreeModelImage(cached);
    shown->SetTransparent(true);
    shown->SetProportional(true);
    shown->SetStretch(true);
}

// "Bez štítku", then the account's live tags in collection order; the ids
// behind the rows go to `ids`. The main window's tag editor refills the
// combo by the same rule.
std::vector<std::string> TfrmUnidlgDLMR1::TagRows(std::vector<uint32_t>& ids) const
{
    // ids[0] is 0 for the "Bez štítku" row, so ids and names stay in step, index by index.
    ids.assign(1, 0);
    std::vector<std::string> names{kNoTag};
    TNPIM* account = Account(recordAccount);
    TNModelReadGuard hold;
    for (int32_t i = 0; account != nullptr && i < account->Tags.Count; ++i) {
        const TNPIMTag* tag = account->Tags.Items[i];
        if (tag != nullptr && tag->Deleted == 0) {
            names.push_back(Str(tag->Title));
            ids.push_back(tag->ID);
        }
    }
    return names;
}

// The combo refilled by code elsewhere (a tag added): the ids follow its
// rows when the account's rows are what it shows.
void TfrmUnidlgDLMR1::FollowTagRows()
{
    TNViewItem* combo = View.GetComponent("select3Tag");
    if (combo == nullptr || combo->Combos[0].Get() == nullptr)
        return;
    std::vector<uint32_t> ids;
    // The ids are replaced only when the account's rows equal the combo's rows exactly; otherwise
    // the previous tagIds are kept.
    if (TagRows(ids) == combo->Combos[0]->Items())
        tagIds = std::move(ids);
}

void TfrmUnidlgDLMR1::FillTagCombo()
{
    TNViewItem* combo = View.GetComponent("select3Tag");
    TNPIM* account = Account(recordAccount);
    if (combo == nullptr || account == nullptr)
        return;
    const std::vector<std::string> names = TagRows(tagIds);
    uint32_t tagId = 0;
    // The tag is the existing record's assigned tag, or else the UIntValue of a list caller. A tag
    // not found in the rows selects row 0.
    if (editExisting) {
        TNModelReadGuard hold;
        tagId = account->TagsAssign.GetTagID(workingRecord->ID);
    }
    TNViewItem* caller = CallerItem();
    if (tagId == 0 && caller != nullptr && caller->Type == cmpScrollbox)
        tagId = caller->UIntValue;
    const auto found = std::find(tagIds.begin(), tagIds.end(), tagId);
    FillCombo(combo, names, found != tagIds.end() ? static_cast<int32_t>(found - tagIds.begin()) : 0);
}

void TfrmUnidlgDLMR1::FillEventTypeCombo()
{
    TNViewItem* combo = View.GetComponent("select3EventType");
    // Event types are always read from account 0, whatever recordAccount is. Row 0, "Other",
    // stands for id 0.
    TNPIM* first = Account(0);
    if (combo == nullptr || first == nullptr)
        return;
    eventTypeIds.assign(1, 0);
    std::vector<std::string> names{"Other"};
    {
        TNModelReadGuard hold;
        for (int32_t i = 0; i < first->EventTypes.Count; ++i) {
            const TNPIMEventType* type = first->EventTypes.Items[i];
            if (type == nullptr)
                continue;
            names.push_back(Str(type->DisplayTitle.Length > 0 ? type->DisplayTitle : type->TitleLngString));
            eventTypeIds.push_back(type->ID);
        }
    }
    const auto found =
        std::find(eventTypeIds.begin(), eventTypeIds.end(), static_cast<uint32_t>(workingRecord->EventType));
    FillCombo(combo, names, found != eventTypeIds.end() ? static_cast<int32_t>(found - eventTypeIds.begin()) : 0);
}

void TfrmUnidlgDLMR1::FillOrganizerCombo()
{
    TNViewItem* combo = View.GetComponent("select3Organizer");
    TNPIM* account = Account(recordAccount);
    if (combo == nullptr || account == nullptr)
        return;
    organizerIds.clear();
    std::vector<std::string> names;
    // The organizer is the record's own; for a new record without one, it is i7; failing both, the
    // account's UserOrganizerID. Only organizers that GetAccessibleOrganizer reports writable are
    // listed. No match selects -1, and the hint then names an empty calendar.
    uint32_t wanted = workingRecord->OrganizerID;
    if (wanted == 0 && editExisting == 0 && i7() > 0)
        wanted = static_cast<uint32_t>(i7());
    {
        // The look fills the organizers' title cache: held alone.
        TNModelWriteGuard hold;
        for (int32_t i = 0; i < account->Organizers.Count; ++i) {
            TNPIMOrganizer* organizer = account->Organizers.Items[i];
            bool writable = false;
            if (organizer != nullptr && organizer->ID > 0 && frmMainDLMR1 != nullptr)
                frmMainDLMR1->GetAccessibleOrganizer(organizer, writable);
            if (!writable)
                continue;
            names.push_back(Str(organizer->ReadableTitle.Length > 0 ? organizer->ReadableTitle : organizer->Title));
            organizerIds.push_back(organizer->ID);
        }
        if (wanted == 0)
            wanted = account->Records->UserOrganizerID;
    }
    const auto found = std::find(organizerIds.begin(), organizerIds.end(), wanted);
    const int32_t index = found != organizerIds.end() ? static_cast<int32_t>(found - organizerIds.begin()) : -1;
    FillCombo(combo, names, index);
    const std::string name = index >= 0 ? names[static_cast<size_t>(index)] : "";
    const std::string hint =
        "Vidíte pouze kalendáře, které máte oprávnění upravovat.\nZáznam nyní patří do: \"" + name + "\"";
    View.SetText("label3OrganizerHint", hint.c_str(), true, kGrey);
    View.SetHint("label3OrganizerHint", true, hint.c_str());
}

void TfrmUnidlgDLMR1::RefreshRecurrenceButton()
{
    TNViewItem* button = View.GetComponent("btn3Recurrence");
    if (button == nullptr)
        return;
    // A new record without a rule reads "Neopakuje se [Změnit]" too; one
    // given a rule shows it.
    TNString sentence;
    workingRecord->GetRecurrenceTitleString(&sentence);
    std::string title = Str(sentence);
    // A record with a master gets " [Otevřít]" added, and the master's id goes into UIntValue for
    // the click handler.
    if (workingRecord->RecurrenceMasterID > 0)
        title += " [Otevřít]";
    button->UIntValue = workingRecord->RecurrenceMasterID;
    View.SetButtonTitle(button, title.c_str(), "", 0, 0, true, true);
}

// ---------------------------------------------------------------------------
// Layout: the main column, then the side column, each field under the last.

void TfrmUnidlgDLMR1::FormResize_EditRecord()
{
    plat::TPanel* panel = PagePanel("EditRecord");
    const int32_t width = panel->Width();
    // The side column is 330 wide at the right edge. The main column runs from the margin to one
    // margin before it: a 1000-wide panel gives sideLeft 656 and mainWidth 628.
    const int32_t sideLeft = width - kSideColumnWidth - kMargin;
    const int32_t mainWidth = sideLeft - 2 * kMargin;
    // tops is indexed by column 1 or 2, and index 0 is unused. Fields are placed in View.Items
    // order, and items from other slots or panels, or not shown, are skipped.
    int32_t tops[3] = {0, kMargin, kMargin};
    int32_t bottom = 0;
    for (int32_t i = 0; i < View.ItemsCount; ++i) {
        TNViewItem* item = View.Items[i];
        if (item == nullptr || item->FormTag != SlotIndex || item->ParentControl.Get() != panel || item->Shown != 1)
            continue;
        const int32_t column = item->Column == 2 ? 2 : 1;
        const int32_t left = column == 2 ? sideLeft : kMargin;
        // The memos grow with their measured text and keep their size when
        // it shrinks.
        int32_t height = -1;
        const std::string_view name = item->Name.Text != nullptr ? item->Name.Text : "";
        if (item->Type == cmpMemo && item->Memo.Get() != nullptr) {
            // A memo takes the larger of its current height and its measured text height plus
            // padding, so it never shrinks here.
            const int32_t shown = item->Memo->Height() + 2 * item->FrameWidth;
            const int32_t wanted = (name == "memo3Text" ? textHeight : noteHeight) + kMemoPadding;
            height = std::max(shown, wanted);
        } else if (item->Type == cmpAlert)
            height = 0; // the alert row's own height
        View.ResizeComponent(item, left, tops[column], column == 2 ? kSideColumnWidth : mainWidth, height, true);
        plat::TPanel* own = item->Panel.Get();
        tops[column] += (own != nullptr ? own->Height() : 0) + kGap;
        bottom = std::max(bottom, tops[column]);
    }
    // A page taller than the screen's work area scrolls nowhere: the
    // dialog grows with its fields as far as the screen lets it.
    const int32_t height =
        std::clamp(bottom + kMargin, kPageHeight, std::max(kPageHeight, plat::Screen::Height() - 80));
    if (panel->Height() != height) {
        // The heading and the bottom bar keep their room.
        const int32_t grown = height - panel->Height();
        panel->SetHeight(height);
        SetClientHeight(ClientHeight() + grown);
    }
}

void TfrmUnidlgDLMR1::OpenRecordNext(uint32_t id)
{
    // The id is stored for use after the close; the editor itself closes now.
    recordToOpenAfterClose = id;
    Close();
}

// The rule is edited on the working record, which the nested page reaches
// through this dialog's slot.
void TfrmUnidlgDLMR1::btn3RecurrenceClick()
{
    const TNEditorDate begin = DateItemValue("date3Begin");
    // A begin date is needed before the rule page opens. It is written into the working record
    // first so the rule page sees it.
    if (!begin.HasDate) {
        MB("Nejprve nastavte datum začátku.", "Chyba", plat::MB_ICONERROR);
        return;
    }
    EditorDateToRecordTime(begin, workingRecord->HasBegin, workingRecord->Begin);
    UniDialog("RecordRecurrence", static_cast<int32_t>(EditedRecordId()), 0, 0, 0, 0, recordAccount, i7(), 1);
    // The working record is checked again once the nested page returns, since it may be gone by
    // then.
    if (workingRecord == nullptr)
        return;
    // A copy from the service arriving later must not undo the new rule.
    if (recurrenceChanged)
        userChanged = true;
    RefreshRecurrenceButton();
}

void TfrmUnidlgDLMR1::memo3TextResizeOnChange()
{
    MemoGrew("memo3Text", textHeight);
}
void TfrmUnidlgDLMR1::memo3NoteResizeOnChange()
{
    MemoGrew("memo3Note", noteHeight);
}

void TfrmUnidlgDLMR1::MemoGrew(const char* name, int32_t& storedHeight)
{
    TNViewItem* item = View.GetComponent(name);
    if (item == nullptr || item->Memo.Get() == nullptr)
        return;
    // The measuring width is 8 less than the memo's width.
    const int32_t height = GetTextHeight(item->Memo->Text(), item->Memo->Width() - 8);
    // Only growth triggers a layout pass. A shrink just stores the smaller height, and
    // FormResize_EditRecord keeps the memo at its shown size anyway.
    const bool grew = height > storedHeight;
    storedHeight = height;
    if (grew)
        FormResize();
}

int32_t TfrmUnidlgDLMR1::GetTextHeight(const std::string& text, int32_t width)
{
    // The hidden measuring label gets a width of at least 1, wraps, and sizes itself to the text;
    // its resulting height is the answer.
    labelMeasure->SetWidth(std::max(1, width));
    labelMeasure->SetWordWrap(true);
    labelMeasure->SetAutoSize(true);
    labelMeasure->SetCaption(text);
    return labelMeasure->Height();
}
