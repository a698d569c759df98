// What an alert window shows and what its commands do: filling the labels,
// postpone (label and menu), acknowledge and open.

#include "mainwindow/main_window.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "foundation/setup.h"
#include "foundation/time.h"
#include "foundation/users.h"
#include "mainwindow/not_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/alerts.h"
#include "model/event_types.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/login.h"
#include "platform/core/clock.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"

#include <cstdio>
#include <string>

namespace {

// Texts longer than this are cut to 80 characters plus "...", and the full text becomes the
// label's hint.
constexpr size_t kLongestShownText = 80;
// 10000 polls of 25 ms allow at most 250 seconds of waiting.
constexpr int32_t kDispatcherPolls = 10000;
constexpr int64_t kDispatcherPollMs = 25;
// Matches TNTime::NoTime, the hour value of a date-only value.
constexpr uint16_t kNoTime = 99;

// snprintf writes at most 255 characters and always ends the text with a null, so longer output is
// cut short.
template <class... Args> std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The record whose date a repeated record's years count from: the series'
// first record, or the master of a yearly copy.
const TNPIMRecord& SeriesFirst(const TNPIMRecords& records, const TNPIMRecord& record)
{
    // A virtual copy with a valid, non-null MasterPos uses its master. Otherwise a record with a
    // RecurrenceMasterID uses that record when it is found. Otherwise the record itself is used.
    if (record.Virtual && record.MasterPos >= 0 && record.MasterPos < records.Count &&
        records.Items[record.MasterPos] != nullptr)
        return *records.Items[record.MasterPos];
    if (record.RecurrenceMasterID != 0) {
        if (const TNPIMRecord* first = records.GetRecordByID(record.RecurrenceMasterID))
            return *first;
    }
    return record;
}

// years is the difference between the current year and the first record's year. For a series begun
// 34 years ago the suffix is " (34. výročí)". In the first year, years is 0 and the brackets show
// only the year.
std::string AnniversaryText(const TNPIMRecords& records, const TNPIMRecord& record, const char* suffixFormat)
{
    TNTime now;
    now.SetNow();
    const int year = SeriesFirst(records, record).Begin.Rok;
    const int years = now.Rok - year;
    const std::string suffix = years >= 1 ? Format(suffixFormat, years) : std::string();
    return Format("[%04d] %s", year, suffix.c_str());
}

// Types 7 and 8 get a year label with their suffix, and type 9 gets none. For the rest: a begin
// and end with times give "09:05 - 10:30", a date-only begin gives "d. m. yyyy", and anything else
// gives the begin's "HH:MM".
std::string TimeLabelText(const TNPIMRecords& records, const TNPIMRecord& record)
{
    switch (record.Type) {
    case 7:
        return AnniversaryText(records, record, " (%d. výročí)");
    case 8:
        return AnniversaryText(records, record, " (%d. narozeniny)");
    case 9:
        return "";
    default:
        break;
    }
    if (!record.HasBegin)
        return "";
    const TNTime& begin = record.Begin;
    if (record.HasEnd && record.End.Hodina != kNoTime)
        return Format("%02d:%02d - %02d:%02d", begin.Hodina, begin.Minuta, record.End.Hodina, record.End.Minuta);
    if (begin.Hodina == kNoTime)
        return Format("%d. %d. %04d", begin.Den, begin.Mesic, begin.Rok);
    return Format("%02d:%02d", begin.Hodina, begin.Minuta);
}

// Picks the Czech plural form: 1 gives "minutu", 2 to 4 give "minuty", and 0 or 5 and above give
// "minut". For example, 9 gives "Připomenout za 9 minut".
std::string PostponeCaption(int32_t minutes)
{
    const char* unit = minutes == 1 ? " minutu" : (minutes >= 2 && minutes <= 4 ? " minuty" : " minut");
    return "Připomenout za " + std::to_string(minutes) + unit;
}

// The TLogin thread carries the job in its fields, with Tag 8. If Resume fails, the thread object
// is deleted here and the failure is logged.
void StartJobThread(const TNPostponeJob& job)
{
    auto* thread = new TLogin();
    thread->Tag = 8;
    thread->pim_srv_pos = job.Position;
    thread->AlertID = job.AlertID;
    thread->AlertUserID = job.AlertUserID;
    thread->AlertType = job.AlertType;
    thread->OrganizerID = job.OrganizerID;
    thread->RecordID = job.RecordID;
    thread->Value = job.Minutes;
    if (!thread->Resume()) {
        delete thread;
        LogText("[nPostponeClick][ERROR] no thread for the postpone job");
    }
}

} // namespace

// Returns as soon as g.updatingUiTagsNow is 0, and after 250 seconds at most even if it never
// becomes 0.
void TfrmMainDLMR1::WaitWhileUiDispatcherBusy()
{
    for (int32_t poll = 0; poll < kDispatcherPolls && g.updatingUiTagsNow != 0; ++poll)
        plat::SleepMilliseconds(kDispatcherPollMs);
}

void TfrmMainDLMR1::AlertToNot(int32_t slot, uint32_t alertId)
{
    Guarded("[TfrmMainDLMR1::AlertToNot]", [&] {
        TfrmNotDLMR1* window = slot >= 0 && slot < kNotSlots ? notSlots[slot].Window : nullptr;
        if (window == nullptr || window->lblTime == nullptr)
            return;
        // 1. The texts until the alert is found.
        std::string text = "CHYBA: Popisek upozornění nenalezen!";
        std::string time = "--:--";
        WaitWhileUiDispatcherBusy();

        // 2. to 4. The alert's text and time, read under the model lock.
        {
            // The text and time are built under the read guard. The labels are set only after the
            // guard is released, so no widget code runs while the model is locked.
            TNModelReadGuard lock;
            TNPIM* pim = PIM.Has(0) ? PIM[0] : nullptr;
            const int32_t alertPos = pim != nullptr ? pim->Alerts.GetAlertPosByID(alertId) : -1;
            const TNPIMRecord* record = nullptr;
            if (alertPos >= 0 && pim->Records)
                record = pim->Records->GetRecordByID(pim->Alerts.Items[alertPos]->RecordID);
            if (record != nullptr) {
                TNString typeName;
                text.clear();
                // When the event type asks for it, its name comes first as "Name: " before the
                // record's text.
                if (pim->EventTypes.ShowEventTypeBeforeText(static_cast<uint32_t>(record->EventType), typeName))
                    text = Format("%s: ", std::string(typeName.View()).c_str());
                text += record->Text.View();
                time = TimeLabelText(*pim->Records, *record);
            }
        }
        window->lblTime->SetCaption(time);

        // 5. Record texts are user data: plain text, as every label draws.
        if (text.size() > kLongestShownText) {
            window->lblText->SetCaption(text.substr(0, kLongestShownText) + "...");
            window->lblText->SetHint(text);
            window->lblText->SetShowHint(true);
        } else {
            window->lblText->SetCaption(text);
            window->lblText->SetHint("");
            window->lblText->SetShowHint(false);
        }

        // 6. The minutes label follows the time.
        window->lblMinutes->SetCaption("");
        // Places the minutes label 4 pixels to the right of the time label's right edge, which
        // depends on the time caption just set.
        window->lblMinutes->SetLeft(window->lblTime->Left() + window->lblTime->Width() + 4);

        // 7. The postpone button with the default minutes.
        const int32_t minutes = Setup.GetInt("Settings_DefaultNotificationPostponeMinutes");
        // A missing setting or one of 0 or below gives 9 minutes. nPostponeClick later reads
        // notPostponeMinutes for its new time.
        notPostponeMinutes = minutes > 0 ? minutes : 9;
        window->lblPostpone->SetCaption(PostponeCaption(notPostponeMinutes));
    });
}

void TfrmMainDLMR1::nPostponeClick(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::nPostponeClick]", [&] {
        if (slot < 0 || slot >= kNotSlots)
            return;
        // The id is read before the window closes. A negative id closes the window and returns
        // with no model change and no sync.
        const int64_t alertId = notSlots[slot].AlertID;
        // Also the normal tray icon, and no blink or ring for any window.
        CloseNotWindow(slot);
        if (alertId < 0)
            return;

        TNPostponeJob job;
        bool found = false;
        {
            TNModelWriteGuard lock;
            // Unlike the other commands here, every PIM is searched, and the search stops at the
            // first one holding the alert.
            for (int32_t position = 0; position < PIM.Count() && !found; ++position) {
                TNPIM* pim = PIM[position];
                const int32_t pos = pim != nullptr ? pim->Alerts.GetAlertPosByID(static_cast<uint32_t>(alertId)) : -1;
                if (pos < 0)
                    continue;
                found = true;
                TNPIMAlert& alert = *pim->Alerts.Items[pos];
                alert.DeletePending = false;
                alert.PostponePending = true;
                // The alert is due again at now plus minutes times 60 seconds; for example, 9
                // minutes gives now + 540.
                alert.AlertTimestamp = static_cast<uint32_t>(plat::UnixSeconds() + notPostponeMinutes * 60);
                pim->Alerts.QueueForSave(pos);
                // The job takes the alert's user id, or the active user's id when the alert has
                // none.
                job = {
                    position,          alert.ID,          alert.UserID != 0 ? alert.UserID : Uzivatele.ActiveUserID(),
                    alert.Type,        alert.OrganizerID, alert.RecordID,
                    notPostponeMinutes};
                // With no user id from either source, the alert is also marked as deleted by the
                // user and queued for save a second time. The job is still started below.
                if (job.AlertUserID == 0) {
                    LogText("[nPostponeClick][FALLBACK]");
                    alert.Deleted = TNPIMAlert::kDeletedByUser;
                    alert.DeletePending = true;
                    pim->Alerts.QueueForSave(pos);
                }
            }
        }
        if (found) {
            // The display shows an alert once in a row; the postponed one is
            // to ring again when it falls due.
            uint32_t shown = job.AlertID;
            // Resets the last shown id to 0 only if it is still this alert. If another alert was
            // shown since, it is left as it is.
            g.AlertDisplay.LastShownAlertID.compare_exchange_strong(shown, 0);
            // An installed StartPostponeJob handler takes the job; without one, a TLogin thread is
            // started.
            if (StartPostponeJob)
                StartPostponeJob(job);
            else
                StartJobThread(job);
        }
        // Runs whether or not the alert was found.
        g.FastSync("TfrmMainDLMR1::nPostponeClick");
    });
}

void TfrmMainDLMR1::pmnuPostponeAlertClick(const plat::TMenuItem& item)
{
    Guarded("[TfrmMainDLMR1::pmnuPostponeAlertClick]", [&] {
        // The menu item's Tag holds the minutes. The popup's Tag holds the slot stored by
        // nRemindMenuMouseDown, and it is reset to -1 so a later use without a new mouse-down
        // makes nPostponeClick return at once.
        notPostponeMinutes = static_cast<int32_t>(item.Tag());
        const auto slot = static_cast<int32_t>(popupPostponeAlert->Tag());
        popupPostponeAlert->SetTag(-1);
        nPostponeClick(slot);
    });
}

void TfrmMainDLMR1::nRemindMenuMouseDown(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::nRemindMenuMouseDown]", [&] {
        TfrmNotDLMR1* window = slot >= 0 && slot < kNotSlots ? notSlots[slot].Window : nullptr;
        if (window == nullptr || window->lblPostponeArrow == nullptr)
            return;
        popupPostponeAlert->SetTag(slot);
        const plat::TLabel& arrow = *window->lblPostponeArrow;
        // The popup opens at the screen position of the arrow label's bottom-right corner.
        const plat::TPoint corner = arrow.ClientToScreen(plat::TPoint{arrow.Width(), arrow.Height()});
        popupPostponeAlert->Popup(corner.x, corner.y);
    });
}

void TfrmMainDLMR1::nAcceptClick(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::nAcceptClick]", [&] {
        if (slot < 0 || slot >= kNotSlots)
            return;
        const int64_t alertId = notSlots[slot].AlertID;
        // Also the normal tray icon, and no blink or ring for any window.
        CloseNotWindow(slot);
        // Only PIM[0] is searched. The alert is marked as deleted by the user and queued for save,
        // and FastSync runs even when the slot held no alert.
        if (alertId >= 0) {
            TNModelWriteGuard lock;
            TNPIM* pim = PIM.Has(0) ? PIM[0] : nullptr;
            const int32_t pos = pim != nullptr ? pim->Alerts.GetAlertPosByID(static_cast<uint32_t>(alertId)) : -1;
            if (pos >= 0) {
                pim->Alerts.Items[pos]->Deleted = TNPIMAlert::kDeletedByUser;
                pim->Alerts.Items[pos]->DeletePending = true;
                pim->Alerts.QueueForSave(pos);
            }
        }
        g.FastSync("TfrmMainDLMR1::nAcceptClick");
    });
}

void TfrmMainDLMR1::nOpenClick(int32_t slot)
{
    Guarded("[TfrmMainDLMR1::nOpenClick]", [&] {
        if (slot < 0 || slot >= kNotSlots)
            return;
        // The id is read first, because nAcceptClick closes the slot's window.
        const int64_t alertId = notSlots[slot].AlertID;
        nAcceptClick(slot);
        // The record travels as its id: an open dialog may keep the request
        // while the data change.
        uint32_t recordId = 0;
        // If the alert or its record is not found, recordId stays 0 and OpenAlertRecord shows the
        // error message.
        int32_t account = 0;
        if (alertId >= 0) {
            TNModelReadGuard lock;
            TNPIM* pim = PIM.Has(0) ? PIM[0] : nullptr;
            const int32_t pos = pim != nullptr ? pim->Alerts.GetAlertPosByID(static_cast<uint32_t>(alertId)) : -1;
            const TNPIMRecord* record = nullptr;
            if (pos >= 0 && pim->Records)
                record = pim->Records->GetRecordByID(pim->Alerts.Items[pos]->RecordID);
            if (record != nullptr) {
                recordId = record->ID;
                account = record->GetParentPIMPos();
            }
        }
        // The request names the account and record id, for example "open record 0:1234".
        RunOrKeepRequest("open record " + std::to_string(account) + ":" + std::to_string(recordId),
                         [this, recordId, account] { OpenAlertRecord(recordId, account); });
    });
}

void TfrmMainDLMR1::OpenAlertRecord(uint32_t recordId, int32_t account)
{
    // The application is restored before anything is shown, so both the warning and the editor
    // appear in front.
    RestoreApplication();
    if (recordId == 0) {
        plat::MessageBox("Došlo k nějaké chybě a záznam nemůže být zobrazen.", "Jejda!", plat::MB_ICONWARNING);
        return;
    }
    int32_t recordPos = -1;
    // The record is looked up again by id at this point, so a record deleted while the request
    // waited is logged rather than opened.
    if (TNPIMRecord* record = GetRecordWithPos(account, recordId, recordPos))
        pages_->EditRecord(record);
    else
        LogTextUInt("[TfrmMainDLMR1::OpenAlertRecord] the record is gone: ", recordId);
}
