// The record editor's save and its bottom bar. Every question is asked
// before the model lock is taken and before anything is written: a refused
// or cancelled save leaves the record collection as it was.

#include "dialog/unidlg.h"

#include "dialog/record_editor_logic.h"
#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/local_ids.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/gui/button.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace {

// AskBeforeSave returns this when the user declines a question; SaveRecord then passes it to
// ShowSaveError, which has no text for it, so the only visible effect is that focus returns to
// memo3Text.
constexpr int32_t kCancelled = 4;

// What the bottom bar's links show of the stored record, copied under the
// model lock (a download may move it meanwhile); nothing when it is gone.
struct TNStoredRecordFacts {
    uint32_t OrganizerID = 0;
    uint32_t ID = 0;
    uint32_t Changed = 0;
};

// Returns nullopt when the account, its record list or the record is missing. Otherwise the three
// fields are copied while the read hold is alive, so the caller never keeps a pointer into the
// records after the hold ends.
std::optional<TNStoredRecordFacts> StoredRecordFacts(TNPIM* account, uint32_t id)
{
    TNModelReadGuard hold;
    const TNPIMRecord* record =
        account != nullptr && account->Records != nullptr ? account->Records->GetRecordByID(id) : nullptr;
    if (record == nullptr)
        return std::nullopt;
    return TNStoredRecordFacts{record->OrganizerID, record->ID, record->Changed};
}
// Returned only when the user says no to inserting a record that could not be found. Like
// kCancelled, it falls through ShowSaveError without a message.
constexpr int32_t kCancelledQuietly = 99;

// Maps a failed check's focus hint to the control that should receive focus. Any focus other than
// SaveMode or Organizer, including Text, lands on memo3Text.
const char* FocusName(TNEditorFocus focus)
{
    switch (focus) {
    case TNEditorFocus::SaveMode:
        return "select3RecurrenceSaveMode";
    case TNEditorFocus::Organizer:
        return "select3Organizer";
    default:
        return "memo3Text";
    }
}

bool Yes(const char* text, const char* caption)
{
    return plat::MessageBox(text, caption, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

const char* kSeriesQuestion =
    "POZOR:\nPokud chcete změnit datum nebo čas opakovaného záznamu, musíte buď v položce \"Uložení změn v opakovaném "
    "záznamu\" zvolit \"Tento výskyt\" a nebo musíte upravit první výskyt opakovaného záznamu, čímž změníte datum a "
    "čas pro všechna následující opakování.\n\nTip:\nPokud chcete od tohoto výskytu nastavit jiný výchozí čas "
    "opakování, klikněte v levém spodním rohu dialogu na \"Klonovat\" a nastavte nové opakování.\nNežádoucí výskyty "
    "předchozího opakovaného záznamu pak můžete smazat tak, že poklikáte na první nežádoucí výskyt a v zobrazeném "
    "dialogu zvolíte \"Smazat\" a následně vyberete volbu \"Tento a všechny následující výskyty\".\n\nPřejete si nyní "
    "zobrazit první výskyt opakovaného záznamu?\nProvedené změny se neuloží.";

const char* kMoveQuestion =
    "Opravdu si přejete záznam přesunout do kalendáře \"%s\"?\n\nZáznam bude přesunut včetně všech pod-záznamů, "
    "obrázků, příloh, komentářů a případně i dalších vlastností.\nPokud je záznam nyní pod-záznamem, bude při "
    "přesunutí informace o podřízenosti odebrána.";

const char* kNotFoundQuestion =
    "Upravovaný záznam se nepodařilo najít!\nJe možné, že byl vymazán jiným uživatelem, který k tomu měl "
    "oprávnění.\nPřejete si záznam vložit jako nový?";

const char* kVisibilityWarning =
    "POZOR: Záznam ukládáte do kalendáře, který není zaškrtnutý v seznamu viditelných kalendářů, takže záznam "
    "neuvidíte v kalendářích.\n\nPokud chcete obsah kalendáře/stránky zobrazit, ve sloupci se seznamem kalendářů "
    "(vlevo na hlavní obrazovce, pod hodinami) v sekci \"Moje kalendáře a stránky\" klikněte na zaškrtávací políčko "
    "vedle názvu kalendáře.";

} // namespace

// Returns true when the check failed, so a caller can write "if (Refuse(...)) return". Before
// returning, it shows the check's own text and caption with the given icon and moves focus to the
// offending control.
bool TfrmUnidlgDLMR1::Refuse(const TNEditorCheck& check, uint32_t icon)
{
    if (check.Passed())
        return false;
    MB(check.Text.c_str(), check.Caption.c_str(), static_cast<int32_t>(icon));
    View.SetFocus(FocusName(check.Focus));
    return true;
}

// Checks run in a fixed order and stop at the first failure: text, then times, then save mode,
// then organizer. saveMode is only assigned once text and times have passed. When the form has no
// recurrence save-mode combo, saveMode is forced to 0.
TNEditorCheck TfrmUnidlgDLMR1::CheckEditRecordPage(int32_t& saveMode)
{
    if (TNEditorCheck text = CheckEditorText(View.GetText("memo3Text")); !text.Passed())
        return text;
    if (TNEditorCheck times = CheckEditorTimes(DateItemValue("date3Begin"), DateItemValue("date3End")); !times.Passed())
        return times;
    saveMode = View.GetComponent("select3RecurrenceSaveMode") != nullptr ? ComboIndex("select3RecurrenceSaveMode") : 0;
    if (TNEditorCheck mode = CheckEditorSaveMode(View.GetComponent("select3RecurrenceSaveMode") != nullptr, saveMode);
        !mode.Passed())
        return mode;
    // The organizer check receives both the combo index and the list size. SaveRecord relies on
    // this check passing before it uses the index into organizerIds.
    return CheckEditorOrganizer(ComboIndex("select3Organizer"), static_cast<int32_t>(organizerIds.size()));
}

// The questions, from a look at the live record under a short read hold.
int32_t TfrmUnidlgDLMR1::AskBeforeSave(TNPIMRecords& records, int32_t saveMode, uint32_t organizerId, bool& insertAsNew)
{
    // Works on a copy so that the read hold can be released before any message box is shown.
    TNPIMRecord stored;
    bool exists = false;
    std::string targetTitle;
    {
        TNModelReadGuard hold;
        if (const TNPIMRecord* live = i1() != 0 ? records.GetRecordByID(static_cast<uint32_t>(i1())) : nullptr) {
            stored.Copy(live);
            exists = true;
        }
        if (const TNPIMOrganizer* organizer = PIM[recordAccount]->Organizers.GetOrganizerByID(organizerId))
            targetTitle = std::string(organizer->Title.View());
    }
    // An id of 0 means the editor holds a record that has never been stored, so it is always
    // inserted and no further questions are asked.
    insertAsNew = i1() == 0;
    if (i1() != 0 && !exists) {
        if (!Yes(kNotFoundQuestion, "Záznam nenalezen"))
            return kCancelledQuietly;
        insertAsNew = true;
    }
    if (insertAsNew)
        return 0;
    // Compares the page's dates with the stored record's dates converted to editor form. Only a
    // real change of begin or end can trigger the series question.
    const bool beginChanged =
        !(DateItemValue("date3Begin") == (EditorDateFromRecordTime(stored.HasBegin, stored.Begin)));
    const bool endChanged = !(DateItemValue("date3End") == (EditorDateFromRecordTime(stored.HasEnd, stored.End)));
    // The series question applies only when the save mode is neither 0 nor 1 and a date moved. It
    // also requires the record to be an occurrence whose master is a different record. For
    // example, master 10 with ID 15 asks, while master 15 with ID 15 does not.
    if (saveMode != 1 && saveMode != 0 && (beginChanged || endChanged) && stored.RecurrenceMasterID != 0 &&
        stored.RecurrenceMasterID != stored.ID) {
        // "Ano" leaves the changes made here unsaved.
        if (plat::MessageBox(kSeriesQuestion, "Otevřít první výskyt?",
                             plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) == plat::IDYES) {
            // Only the "yes" answer closes the editor and asks for the master to be opened. Both
            // answers return kCancelled, so nothing is written.
            recordToOpenAfterClose = stored.RecurrenceMasterID;
            Close();
        }
        return kCancelled;
    }
    // Asked only for existing records. For example, stored organizer 5 and chosen organizer 7 ask
    // before moving; a new record simply takes the chosen organizer.
    if (stored.OrganizerID != organizerId) {
        char text[1024];
        std::snprintf(text, sizeof text, kMoveQuestion, targetTitle.c_str());
        if (!Yes(text, "Přesunout záznam?"))
            return kCancelled;
    }
    return 0;
}

bool TfrmUnidlgDLMR1::SaveRecord()
{
    return Guarded("[TfrmUnidlgDLMR1::SaveRecord]", false, [&] {
        // 1.
        WaitForEditedRecordUpdate();
        // A vanished account falls back to account 0 rather than aborting. The null checks below
        // still stop the save when that account is missing too.
        if (PIM[recordAccount] == nullptr)
            recordAccount = 0;
        TNPIM* account = PIM[recordAccount];
        if (account == nullptr || account->Records == nullptr || workingRecord == nullptr)
            return false;
        // 3.-6.
        int32_t saveMode = 0;
        const TNEditorCheck check = CheckEditRecordPage(saveMode);
        // A text-page failure is shown as a warning unless its caption is the error caption. Every
        // other failure uses the error icon.
        if (Refuse(check, check.Focus == TNEditorFocus::Text && check.Caption != "Chyba" ? plat::MB_ICONWARNING
                                                                                         : plat::MB_ICONERROR))
            return false;
        const uint32_t organizerId = organizerIds[static_cast<size_t>(ComboIndex("select3Organizer"))];
        // 8., 10., 13.: asked before the lock.
        bool insertAsNew = false;
        // All questions run before the sync-job lock is taken. A decline therefore leaves error
        // non-zero and skips WriteRecord, so the records stay untouched.
        int32_t error = AskBeforeSave(*account->Records, saveMode, organizerId, insertAsNew);
        int32_t position = -1;
        TNPIMRecord* live = nullptr;
        if (error == 0) {
            // 7.
            TNUiJobLock lock = g.WaitUntilSyncJobIsDone("[TfrmUnidlgDLMR1::SaveRecord]", 1);
            error = WriteRecord(*account, insertAsNew, saveMode, organizerId, position, live);
            // 24.
            if (error == 0 && frmMainDLMR1 != nullptr)
                frmMainDLMR1->ChangedRecordSaveSequence(recordAccount, live, position);
        }
        // 23.
        if (error != 0) {
            // Receives every non-zero code, both write failures and user cancellations. Only codes
            // 1 to 3 produce a message.
            ShowSaveError(error);
            return false;
        }
        // 25.
        WarnWhenOrganizerHidden(organizerId);
        // Set only after a successful write and after the visibility warning has been shown.
        saved = 1;
        return true;
    });
}

void TfrmUnidlgDLMR1::ShowSaveError(int32_t error)
{
    const char* text = nullptr;
    // Code 1 comes from a failed resize, 2 from an existing record not found at write time, and 3
    // from GetNextID returning 0. Any other code shows no message.
    if (error == 1)
        text = "Záznam se nepodařilo vytvořit!\nVáš počítač buď nemá dostatek volných prostředků (paměti RAM), nebo "
               "se jedná o chybu programu.\nDoporučujeme restartovat počítač a zkusit to znovu.";
    else if (error == 2)
        text = "Záznam se nepodařilo uložit!\nZřejmě došlo k chybě programu.\nDoporučujeme restartovat počítač a "
               "zkusit to znovu.";
    else if (error == 3)
        text = "Záznamu se nepodařilo přiřadit unikátní ID!\nKontaktujte technickou podporu.";
    if (text != nullptr)
        MB(text, "Chyba", plat::MB_ICONERROR);
    // Focus moves back to the text even when no message was shown, for example after a
    // cancellation.
    View.SetFocus("memo3Text");
}

// Under the model lock: the record is found again (or its id taken), the
// page written into a copy, and only then the live record changed.
int32_t TfrmUnidlgDLMR1::WriteRecord(TNPIM& account, bool insertAsNew, int32_t saveMode, uint32_t organizerId,
                                     int32_t& position, TNPIMRecord*& live)
{
    TNPIMRecords& records = *account.Records;
    TNPIMRecord built(&account);
    if (!insertAsNew) {
        // The position is looked up again under the lock, because the record may have moved or
        // vanished since the questions were asked. Any invalid slot gives code 2.
        position = records.GetRecordPosByID(static_cast<uint32_t>(i1()));
        if (position < 0 || position >= records.Count || records.Items[position] == nullptr)
            return 2;
        built.Copy(records.Items[position]);
    } else {
        // An id of 0 from GetNextID is treated as failure (code 3) before any slot is added.
        built.ID = records.GetNextID();
        if (built.ID == 0)
            return 3;
        built.Created = static_cast<uint32_t>(std::time(nullptr));
    }
    // The page is written into the copy first, so a failure before this point leaves the live
    // record unchanged.
    WritePageInto(built, insertAsNew, saveMode, organizerId);
    if (insertAsNew) {
        // The list grows by one and the new record fills the last slot. For example, Count 40
        // becomes 41 and the record is written at position 40. NoteIDChanged is then told about
        // that slot.
        if (!records.Resize(records.Count + 1))
            return 1;
        position = records.Count - 1;
        records.Items[position]->Copy(&built);
        records.NoteIDChanged(position);
    } else {
        records.Items[position]->Copy(&built);
    }
    // The returned pointer refers to the slot inside the list. The caller only uses it while the
    // lock is still held.
    live = records.Items[position];
    // Tags are written against the live record, after its ID and organizer are final.
    WriteTagAndSharing(account, *live, insertAsNew);
    return 0;
}

void TfrmUnidlgDLMR1::WritePageInto(TNPIMRecord& record, bool isNew, int32_t saveMode, uint32_t organizerId)
{
    const TNEditorDate begin = DateItemValue("date3Begin");
    const TNEditorDate end = DateItemValue("date3End");
    // Compares against the copy of the stored record, which still holds the old times at this
    // point. A new record always counts as changed.
    const bool beginChanged = isNew || !(begin == EditorDateFromRecordTime(record.HasBegin, record.Begin));
    const bool endChanged = isNew || !(end == EditorDateFromRecordTime(record.HasEnd, record.End));
    // 11.
    record.SetExtra(&TNRecordExtras::RecurrenceSaveMode, saveMode);
    // Save mode 3 is kept only while both times are unchanged. If either time moved, 0 is stored
    // instead.
    if ((beginChanged || endChanged) && saveMode == 3) {
        record.SetExtra(&TNRecordExtras::RecurrenceSaveMode, 0);
        LogText("[SaveRecord] Changing RecurrenceSaveModeToSend from 3 to 0 because begin_changed || end_changed");
    }
    // 12.-14.
    record.ParentID = parentRecordId;
    // An existing record keeps its organizer, and the chosen target travels in the
    // SaveToOrganizerID extra. Only a new record takes organizerId directly. A zero organizer
    // first falls back to the account's user organizer.
    if (record.OrganizerID == 0)
        record.OrganizerID = PIM[recordAccount]->Records->UserOrganizerID;
    record.SetExtra(&TNRecordExtras::SaveToOrganizerID, organizerId);
    if (isNew)
        record.OrganizerID = organizerId;
    record.Type = workingRecord->Type;
    record.Text.Set(EditorTrimmedText(View.GetText("memo3Text")));
    record.Importance = View.GetValue("imp3Importance");
    record.Finished = TNPIMRecords::GetFinishedFromMenuText(View.GetComboValue("select3Status").c_str());
    // 16.
    EditorDateToRecordTime(begin, record.HasBegin, record.Begin);
    EditorDateToRecordTime(end, record.HasEnd, record.End);
    record.CalcEventLength();
    // Recurrence comes from workingRecord, not from the page controls.
    record.CopyRecurrence(workingRecord.get());
    // Only ever raised here: a series still waiting for its upload (offline,
    // or after a refused post) must not be dropped by a later edit.
    if (recurrenceChanged != 0 || (record.RecurrenceFrequency > 0 && (beginChanged || endChanged)) ||
        (record.RecurrenceFrequency > 0 && !(begin.HasDate && begin.HasTime)))
        record.PleaseSyncRecurrence = true;
    // A series needs a begin date: without one the frequency is cleared. This happens after
    // PleaseSyncRecurrence may already have been raised.
    if (record.RecurrenceFrequency > 0 && !begin.HasDate)
        record.RecurrenceFrequency = 0;
    // 17.-19.
    record.Reschedule = TNPIMRecords::GetRescheduleFromMenuText(View.GetComboValue("select3Reschedule").c_str());
    // Alert values are written only when the alerts control exists; otherwise the copied record's
    // alerts stay as they were.
    if (TNViewItem* alerts = View.GetComponent("btn3Alerts")) {
        record.AlertType0 = alerts->AlertDelivery;
        record.AlertDays0 = alerts->AlertDays;
        record.AlertHours0 = alerts->AlertHours;
        record.AlertMinutes0 = alerts->AlertMinutes;
    }
    record.Visibility = View.GetValue("vis3Visibility");
    // 20.
    const std::string sharing = EditorSharingParameters(shareGroups.Entries(), shareContacts.Entries());
    // An empty sharing string is written only when the record already has extras, so a record
    // without extras does not gain them just to store an empty request.
    if (!sharing.empty() || record.HasExtras())
        record.MutableExtras().SharingRequest.Set(sharing);
    // 21.
    record.Place.Set(View.GetText("edit3Place"));
    record.Note.Set(View.GetText("memo3Note"));
    const int32_t eventType = ComboIndex("select3EventType");
    // An index outside eventTypeIds, such as -1 for no selection, stores event type 0.
    record.EventType = eventType >= 0 && eventType < static_cast<int32_t>(eventTypeIds.size())
                           ? static_cast<int32_t>(eventTypeIds[static_cast<size_t>(eventType)])
                           : 0;
    record.Hidden = View.GetCheckboxValue("check3Hidden");
    // 22.
    record.Type = EditorRecordType(record.Type, begin, end, View.GetCheckboxValue("check3Task"));
    // Runs after every text field has been set.
    record.PlainFormsFromOwnTexts();
}

// 15. By id: two tags of one title stay apart.
void TfrmUnidlgDLMR1::WriteTagAndSharing(TNPIM& account, TNPIMRecord& record, bool isNew)
{
    FollowTagRows();
    const int32_t index = ComboIndex("select3Tag");
    // Index 0 and any index outside tagIds give tag 0, which removes the assignment.
    const uint32_t tagId =
        index > 0 && index < static_cast<int32_t>(tagIds.size()) ? tagIds[static_cast<size_t>(index)] : 0;
    if (tagId == 0) {
        account.TagsAssign.DeleteAssign(record.ID);
        return;
    }
    // An existing record already assigned to the same tag id is left alone. Otherwise any old
    // assignment is removed before the new one is added, so a record ends up with at most one tag
    // through this path.
    if (!isNew && account.TagsAssign.GetTagID(record.ID) == tagId)
        return;
    account.TagsAssign.DeleteAssign(record.ID);
    account.TagsAssign.AddAssign(record.ID, tagId, record.OrganizerID);
}

void TfrmUnidlgDLMR1::WarnWhenOrganizerHidden(uint32_t organizerId)
{
    // A single account showing the organizer is enough to skip the warning. Null accounts are
    // skipped.
    for (int32_t i = 0; i < PIM.Count(); ++i) {
        if (PIM[i] != nullptr && PIM[i]->OrganizerIsSelected(organizerId))
            return;
    }
    MB(kVisibilityWarning, "Upozornění", plat::MB_ICONWARNING);
}

// ---------------------------------------------------------------------------
// Bottom bar

void TfrmUnidlgDLMR1::SetEditRecordBottomBar()
{
    // The id travels as a signed argument: a temporary one reads negative.
    if (i1() != 0) {
        labelOdkaz->SetCaption("Odkaz");
        labelOdkaz->SetHint("Otevře internetový odkaz na tento záznam");
        // Records with ids at or above kFirstLocalID get no link label.
        labelOdkaz->SetVisible(workingRecord->ID < kFirstLocalID);
        labelKlonovat->SetCaption("Klonovat");
        labelKlonovat->SetHint("Vytvoří kopii tohoto záznamu pro další editaci");
        TNTime created;
        created.SetTimestamp(workingRecord->Created);
        char text[128];
        std::snprintf(text, sizeof text, "Vytvořeno %02u.%02u.%04u %02u:%02u    ID: %u", created.Den, created.Mesic,
                      created.Rok, created.Hodina, created.Minuta, workingRecord->ID);
        labelCreated->SetCaption(text);
        labelCreated->SetHint("Datum a čas vytvoření záznamu\nKlikněte pro historii změn");
    } else if (newTopLevel) {
        labelNapoveda->SetCaption("Přidat něco jiného:");
        labelNapoveda->SetVisible(true);
        labelOdkaz->SetCaption("poznámku");
        labelKlonovat->SetCaption("výročí");
        labelCreated->SetCaption("narozeniny");
    }
    // Handlers are attached in every case. Each handler checks newTopLevel itself to choose
    // between its two meanings.
    labelOdkaz->OnClick = [this](plat::TComponent*) { labelOdkazClick(); };
    labelKlonovat->OnClick = [this](plat::TComponent*) { labelKlonovatClick(); };
    labelCreated->OnClick = [this](plat::TComponent*) { labelCreatedClick(); };
    btnVymazat->OnClick = [this](plat::TComponent*) { btnVymazatClick(); };
}

// Leaves the requested type on the main window and re-arms its edit timer with tag 0, then closes
// this editor. Without a main window, it only closes.
void TfrmUnidlgDLMR1::AddSomethingElse(int32_t type)
{
    if (frmMainDLMR1 != nullptr) {
        frmMainDLMR1->addSomethingElseType = type;
        if (frmMainDLMR1->timerEditRecord != nullptr) {
            frmMainDLMR1->timerEditRecord->SetTag(0);
            frmMainDLMR1->timerEditRecord->SetEnabled(true);
        }
    }
    Close();
}

void TfrmUnidlgDLMR1::labelOdkazClick()
{
    if (newTopLevel) {
        AddSomethingElse(2);
        return;
    }
    // The editor's own account: ids of two services may be equal.
    const auto stored = StoredRecordFacts(PIM[recordAccount], static_cast<uint32_t>(i1()));
    if (!stored)
        return;
    const std::string address = EditorRecordWebAddress(App.WebProtocol[recordAccount], App.WebDomain[recordAccount],
                                                       stored->OrganizerID, stored->ID);
    if (!address.empty())
        g.StartOpenWebPageLoggedIn(TNString(address.c_str()));
}

void TfrmUnidlgDLMR1::labelKlonovatClick()
{
    if (newTopLevel)
        AddSomethingElse(7);
    else
        MB("Tato funkce ještě není dokončena.", "Připravujeme", plat::MB_ICONINFORMATION);
}

void TfrmUnidlgDLMR1::labelCreatedClick()
{
    if (newTopLevel) {
        AddSomethingElse(8);
        return;
    }
    // Shows the stored change time of the record, not the time of the copy being edited.
    const auto stored = StoredRecordFacts(PIM[recordAccount], static_cast<uint32_t>(i1()));
    if (!stored)
        return;
    TNTime changed;
    changed.SetTimestamp(stored->Changed);
    TNString at;
    changed.ToStringAt(&at);
    const std::string text = "Změněno " + std::string(at.View());
    MB(text.c_str(), "Historie", plat::MB_ICONINFORMATION);
}

void TfrmUnidlgDLMR1::btnVymazatClick()
{
    if (frmMainDLMR1 == nullptr || i1() == 0)
        return;
    // When the deletion returns false, the editor stays open and nothing else happens.
    if (!frmMainDLMR1->DeleteRecordById(static_cast<uint32_t>(i1()), true, this, recordAccount))
        return;
    // After a deletion, the editor sets recordDeleted, starts a fast sync, requests a refresh of
    // the shown data and then closes.
    recordDeleted = 1;
    g.FastSync("btnVymazatClick");
    g.SetUpdateUiTag(__uiUpdateShownData, 0);
    Close();
}
