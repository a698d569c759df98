// The header's bell: counting new contact requests and notifications, their
// texts, the bell menu and what its items do.

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/main_window.h"
#include "mainwindow/pages/page_services.h"
#include "model/contacts.h"
#include "model/contacts_requests.h"
#include "model/model_lock.h"
#include "model/notifications.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/busy_flag.h"
#include "online/global.h"
#include "online/object_data.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "view/hooks.h"
#include "view/view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// Notification type codes, compared with each notification's Type in this file.
constexpr int32_t kNotificationRecordShared = 10;
constexpr int32_t kNotificationRecordChanged = 11;
constexpr int32_t kNotificationInvitation = 12;
// A notification e-mailed this long ago no longer counts as new.
constexpr int64_t kEmailedStaleAfter = 1800;
// More items than this on one server show the hourglass while the menu fills.
constexpr int32_t kItemsBeforeHourglass = 7;
// The "mark all" item is recognised in btnBellNotificationClick by an exact match on this name.
constexpr const char* kMarkAllName = "pmnuHeaderBell_MarkAllNotificationsAsRead";
// Notification items are named this prefix, then the id, an underscore and the server position;
// btnBellNotificationClick parses the id back out after this prefix.
constexpr const char* kNotificationPrefix = "pmnuHeaderBell_NotificationId";
// How often a bell action waiting for the data tries again.
constexpr uint32_t kBellRetryMs = 100;

// Copies the TNString's view into a std::string so it can be joined with +.
std::string Text(const TNString& text)
{
    return std::string(text.View());
}

// Menu captions take "&" as an accelerator mark.
std::string DoubleAmpersands(const std::string& text)
{
    // Each "&" is written twice, so "A & B" becomes "A && B" and shows as a literal ampersand
    // rather than an accelerator.
    std::string doubled;
    doubled.reserve(text.size());
    for (char ch : text) {
        doubled += ch;
        if (ch == '&')
            doubled += '&';
    }
    return doubled;
}

bool IsOpenRequest(const TNPIMContactsRequest& request)
{
    // A request is open while it is not deleted and its acceptance type is still 0.
    return request.Deleted == 0 && request.AcceptanceType == 0;
}

// Unread and not deleted, and not mailed to the user long ago.
bool IsNewNotification(const TNPIMNotification& n, int64_t now)
{
    // Emailed 0 means never mailed. Otherwise the notification counts only while now - Emailed <
    // 1800; with now 10000 and Emailed 8000 the gap is 2000, so it is no longer new.
    return n.Deleted == 0 && n.Read == 0 && (n.Emailed == 0 || now - n.Emailed < kEmailedStaleAfter);
}

// The bell's details are all there: the sender's name, and for an
// invitation the organizer's.
bool HasDetails(const TNPIMNotification& n)
{
    // A notification of any type other than an invitation needs only the sender's name.
    return !n.FullName.IsEmpty() && (n.Type != kNotificationInvitation || !n.OrganizerName.IsEmpty());
}

// The sender's name from the contact's four name parts: the first, then each
// further non-empty one after a blank, trimmed.
void ComposeSenderName(TNPIMNotification& n, const TNPIMContact& contact)
{
    // With first "Ann", an empty middle name and last "Lee", the result is "Ann Lee". With an
    // empty first name the result would start with a blank, which Trim removes.
    TNString name(contact.FirstName.View());
    for (const TNString* part : {&contact.MiddleName, &contact.LastName, &contact.SecondLastName}) {
        if (part->IsEmpty())
            continue;
        name.Append(" ");
        name.Append(std::string(part->View()).c_str());
    }
    name.Trim();
    n.FullName = name;
}

// The record's type word and title, or the words for a missing record.
void RecordWords(TNPIMRecord* record, std::string* typeWord, std::string* title)
{
    // A missing record gives placeholder words, so callers can still build a text.
    if (record == nullptr) {
        *typeWord = "...";
        *title = "Neznámý záznam";
        return;
    }
    // A null type text gives an empty type word.
    std::unique_ptr<TNString> word = record->GetRecordTypeText();
    *typeWord = word != nullptr ? Text(*word) : "";
    record->HasShortTitle(true);
    *title = Text(record->Extras().ShortTitle);
}

// The server position of a menu item: its name's last character, a digit.
int32_t ServerPositionOfItem(const std::string& name)
{
    // Only a single trailing digit is read, so positions 0 to 9 can be told apart; a position that
    // is not below PimServersCount gives -1.
    if (name.empty() || name.back() < '0' || name.back() > '9')
        return -1;
    const int32_t position = name.back() - '0';
    return position < App.PimServersCount ? position : -1;
}

// What a notification item opens once its notification is marked read.
struct NotificationClick {
    // 0 in either field means nothing to open. MarkNotificationRead fills the fields, and the
    // action after it reads them.
    uint32_t invitationOf = 0;
    uint32_t recordToOpen = 0;
};

// Under the model lock: every new notification the bell counts is read.
void MarkNewNotificationsRead()
{
    // Uses the same filter as UpdateHeaderBell's count (new and with details), so the
    // notifications marked are the ones the bell counted. Runs through RunBellActionWhenFree,
    // which holds the model lock.
    const int64_t now = TNLocalClock::Now();
    for (int32_t position = 0; position < App.PimServersCount; ++position) {
        TNPIM* pim = PIM[position];
        if (pim == nullptr)
            continue;
        // The server is also asked to mark all of its notifications read, alongside the local
        // marks below.
        pim->pleaseMarkAllNotificationsAsRead = true;
        for (int32_t i = 0; i < pim->Notifications.Count; ++i) {
            TNPIMNotification* n = pim->Notifications.Items[i];
            if (n == nullptr || !IsNewNotification(*n, now) || !HasDetails(*n))
                continue;
            // Read holds the time of reading, narrowed to 32 bits, and is saved through PleaseSave
            // and the item queue.
            n->Read = static_cast<int32_t>(now);
            n->PleaseSave = true;
            pim->Notifications.QueueItem(i);
        }
    }
}

// Under the model lock: the notification's record or invitation is read,
// and what the click opens is noted.
void MarkNotificationRead(int32_t position, uint32_t id, uint32_t tagRecord, NotificationClick& click)
{
    // A missing server marks nothing and leaves click unchanged.
    TNPIM* pim = PIM[position];
    if (pim == nullptr)
        return;
    if (const TNPIMNotification* n = pim->Notifications.GetItemByID(id)) {
        const int32_t type = n->Type;
        // Marking by object id marks every notification of that record, or every invitation from
        // that organizer, not just the one clicked.
        if (type == kNotificationRecordShared || type == kNotificationRecordChanged) {
            pim->Notifications.MarkAsReadByObjectId(TNPIMNotifications::otRecordId, n->Settings_RecordID, 0);
        } else if (type == kNotificationInvitation) {
            click.invitationOf = n->Settings_OrganizerID;
            pim->Notifications.MarkAsReadByObjectId(TNPIMNotifications::otOrganizerId, click.invitationOf,
                                                    kNotificationInvitation);
        } else {
            LogTextInt("[TfrmMainDLMR1::btnBellNotificationClick][ERROR][DEFAULT] notification->Type = ", type);
        }
    }
    // tagRecord is the menu item's Tag, that is the notification's Settings_RecordID; it is opened
    // only when the record exists on that server.
    if (tagRecord != 0 && pim->Records != nullptr && pim->Records->GetRecordByID(tagRecord) != nullptr)
        click.recordToOpen = tagRecord;
}

} // namespace

void TfrmMainDLMR1::UpdateHeader()
{
    LogText("[TfrmMainDLMR1::UpdateHeader][BEGIN]");
    UpdateHeaderBell();
    LogText("[TfrmMainDLMR1::UpdateHeader][END]");
}

// Returns -1 without counting when another refresh holds the busy flag, when a sync job runs, or
// when the data are locked; otherwise it returns the sum of both counts.
int32_t TfrmMainDLMR1::UpdateHeaderBell()
{
    TNBusyFlagTakeOf<uint8_t> busy(bellRefreshBusy);
    if (!busy.Taken() || c.SyncJobRunning != 0)
        return -1;
    return Guarded("[TfrmMainDLMR1::UpdateHeaderBell]", -1, [&] {
        LogText("[TfrmMainDLMR1::UpdateHeaderBell][BEGIN]");
        // 1. The counts start from nothing.
        headerContactRequestsCount = 0;
        headerNotificationsCount = 0;
        // Only the first server is counted here, although the menu lists every server.
        TNPIM* pim = PIM[0];
        // The main thread never waits for the data: a load or a save holds
        // them for up to seconds. The next refresh (after the load, or the
        // clock's) counts again.
        std::optional<TNModelWriteGuard> model;
        // With no first server no lock is taken, and both counts stay zero.
        if (pim != nullptr && !model.emplace(std::try_to_lock).Held()) {
            LogText("[TfrmMainDLMR1::UpdateHeaderBell][RETURN] the data are busy");
            return -1;
        }
        if (pim != nullptr) {
            // 2. Contact requests.
            for (int32_t i = 0; i < pim->ContactsRequests.Count; ++i) {
                TNPIMContactsRequest* request = pim->ContactsRequests.Items[i];
                if (request == nullptr || !IsOpenRequest(*request))
                    continue;
                // A request without a name is queued for its data and not counted yet. A named
                // request counts only when it has no picture or its picture is on disk.
                if (request->FullName.IsEmpty())
                    g.AddObjectData(TNObjectDataList::kContactRequest, request->ID, 0);
                else if (request->ProfilePicture == 0 || request->PictureOnDisk())
                    ++headerContactRequestsCount;
            }
            // 3. Notifications.
            const int64_t now = TNLocalClock::Now();
            for (int32_t i = 0; i < pim->Notifications.Count; ++i) {
                TNPIMNotification* n = pim->Notifications.Items[i];
                if (n == nullptr || !IsNewNotification(*n, now))
                    continue;
                // The name is filled from the sender's contact when one exists. If the details are
                // still incomplete, the notification is queued for its data and not counted.
                if (n->FullName.IsEmpty()) {
                    if (const TNPIMContact* sender = pim->Contacts.GetItemByContactUserID(n->Settings_SenderUserID))
                        ComposeSenderName(*n, *sender);
                }
                if (!HasDetails(*n)) {
                    g.AddObjectData(TNObjectDataList::kNotification, n->ID, 0);
                    continue;
                }
                // An empty text means the notification cannot be shown, so it is removed from the
                // list instead of counted.
                const std::string text = GetNotificationText(n, 0);
                if (text.empty()) {
                    LogTextUInt("[TfrmMainDLMR1::UpdateHeaderBell][EMPTY] ntext = ", n->ID);
                    pim->Notifications.DeleteItem(n->ID);
                } else {
                    ++headerNotificationsCount;
                }
            }
        }
        // 4. The bell and the tray icon follow a changed count.
        const int32_t count = headerContactRequestsCount + headerNotificationsCount;
        if (TNViewItem* bell = View.GetComponent("btnHeaderBell")) {
            // The icon and the tray icon change only when the count changes; the forced resize
            // below runs on every refresh.
            if (bell->Value != count) {
                bell->Value = count;
                bell->SetIcon(count == 0 ? "imgBell24" : "imgBellWithRedDot24", true);
                SetTrayIcon(count == 0 ? App.TrayIconNormal : App.TrayIconUnread);
            }
            View.ResizeButton(bell, -1, -1, -1, -1, true);
        }
        // 5. The count of what is new.
        LogTextInt("[TfrmMainDLMR1::UpdateHeaderBell][END] real_count = ", count);
        return count;
    });
}

std::string TfrmMainDLMR1::GetContactsRequestText(const TNPIMContactsRequest* request)
{
    // A null request gives an empty text. The ampersands are doubled because the text becomes a
    // menu caption.
    return Guarded("[TfrmMainDLMR1::GetContactsRequestText]", std::string(), [&] {
        if (request == nullptr) {
            LogText("[TfrmMainDLMR1::GetContactsRequestText] [NULL]");
            return std::string();
        }
        return DoubleAmpersands("Uživatel '" + Text(request->FullName) + "' Vás žádá o přidání do kontaktů");
    });
}

std::string TfrmMainDLMR1::GetNotificationText(TNPIMNotification* n, int32_t pimSrvPos)
{
    // Builds the menu text for one notification by its type, holding the model write lock for the
    // lookups. An empty result means the notification cannot be shown, and callers then skip or
    // delete it.
    return Guarded("[TfrmMainDLMR1::GetNotificationText]", std::string(), [&] {
        TNPIM* pim = PIM[pimSrvPos];
        if (n == nullptr || pim == nullptr)
            return std::string();
        TNModelWriteGuard model;
        TNPIMContact* contact = pim->Contacts.GetItemByContactUserID(n->Settings_SenderUserID);
        TNPIMRecord* record = pim->Records != nullptr ? pim->Records->GetRecordByID(n->Settings_RecordID) : nullptr;
        const std::string recordId = std::to_string(n->Settings_RecordID);
        std::string text;
        switch (n->Type) {
        // A missing contact or record gets placeholder words, and the record id is appended. When
        // both are missing, every notification of that record is marked read, but the text is
        // still returned.
        case kNotificationRecordShared: {
            std::string typeWord;
            std::string title;
            RecordWords(record, &typeWord, &title);
            text = (contact != nullptr ? Text(contact->GetFullName()) : std::string("Neznámý kontakt")) +
                   " s Vámi sdílí " + typeWord + " " + title;
            if (record == nullptr)
                text += " [Záznam již nejspíš neexistuje]";
            if (record == nullptr || contact == nullptr)
                text += " [GetNotificationText][n->Type=10] n->Settings_RecordID = " + recordId;
            if (record == nullptr && contact == nullptr) {
                LogWrite("[TfrmMainDLMR1::GetNotificationText][ERROR][NULL] Notifications.MarkAsReadByObjectId; "
                         "record == NULL && contact == NULL; n->Settings_RecordID = ",
                         recordId.c_str(), false);
                pim->Notifications.MarkAsReadByObjectId(TNPIMNotifications::otRecordId, n->Settings_RecordID, 0);
            }
            break;
        }
        case kNotificationRecordChanged: {
            // An empty text is returned when the record is missing or has no short title, so
            // callers drop the notification.
            if (record == nullptr || !record->HasShortTitle(true))
                break;
            std::string typeWord;
            std::string title;
            RecordWords(record, &typeWord, &title);
            if (contact != nullptr)
                text = "Uživatel " + Text(contact->GetFullName()) + " změnil " + typeWord + " \"" + title + "\"";
            else
                text = "Záznam (" + typeWord + ") \"" + title + "\" byl změněn";
            // Settings_Data is read as a decimal count of changed fields, shown only above 1: "3"
            // appends " [3]", and non-numeric data reads as 0 and adds nothing.
            const long changedFields = std::strtol(std::string(n->Settings_Data.View()).c_str(), nullptr, 10);
            if (changedFields > 1)
                text += " [" + std::to_string(changedFields) + "]";
            break;
        }
        case kNotificationInvitation: {
            // An invitation from someone who is not a contact keeps the
            // sender's name the service gave; an empty text would delete it.
            std::string sender = contact != nullptr ? Text(contact->GetFullName()) : std::string();
            if (sender.empty())
                sender = n->FullName.IsEmpty() ? std::string("Neznámý kontakt") : Text(n->FullName);
            text = "Uživatel " + sender + " Vás zve k odběru kalendáře \"" + Text(n->OrganizerName) + "\"";
            break;
        }
        default:
            // An unknown type still gets a non-empty text, so it is counted and listed rather than
            // deleted.
            text = "[GetNotificationText][DEFAULT] n->Type = " + std::to_string(n->Type);
            break;
        }
        return DoubleAmpersands(text);
    });
}

void TfrmMainDLMR1::btnHeaderBellMouseDown(plat::TComponent* sender, plat::TMouseButton button, int32_t x, int32_t y)
{
    // Refreshes the counts first, so the mark-all item shows a current number.
    Guarded("[TfrmMainDLMR1::btnHeaderBellMouseDown]", [&] {
        UpdateHeaderBell();
        // The menu lists the data: while a load or a save holds them the
        // click is skipped, as a refresh is. The lock is kept only while the
        // menu fills, never while it is open.
        std::optional<TNModelWriteGuard> model;
        if (!model.emplace(std::try_to_lock).Held()) {
            LogText("[TfrmMainDLMR1::btnHeaderBellMouseDown][RETURN] the data are busy");
            return;
        }
        // The fill callback releases the lock right after filling, so the lock is not held while
        // the menu is open.
        PopUpHeaderMenu(sender, button, x, y, hmBell, "popupHeaderBell", true, [this, &model](plat::TPopupMenu& menu) {
            FillBellMenu(menu);
            model.reset();
        });
    });
}

void TfrmMainDLMR1::FillBellMenu(plat::TPopupMenu& menu)
{
    // For each server in turn it lists open contact requests, a mark-all item, unread
    // notifications and then, under one separator, the read ones.
    plat::TMenuItem* root = menu.Items();
    auto addItem = [&](const std::string& name, const std::string& caption, int64_t tag,
                       void (TfrmMainDLMR1::*click)(plat::TComponent*)) {
        // Each item is created with the menu as owner. An item without a click handler does
        // nothing when chosen.
        auto* item = new plat::TMenuItem(&menu);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetTag(tag);
        if (click != nullptr)
            item->OnClick = [this, click](plat::TComponent* sender) { (this->*click)(sender); };
        root->Add(item);
    };
    // For example, id 42 on server 1 gives a name ending in "42_1"; ServerPositionOfItem reads
    // that last digit. Names longer than the 96-byte buffer are cut short.
    auto itemName = [](const char* format, uint32_t id, int32_t position) {
        char name[96];
        std::snprintf(name, sizeof name, format, id, position);
        return std::string(name);
    };
    // Shared by all servers: once any server adds an item, later servers add no "nothing new"
    // item.
    bool anyAdded = false;
    for (int32_t position = 0; position < App.PimServersCount; ++position) {
        TNPIM* pim = PIM[position];
        if (pim == nullptr)
            continue;
        TNModelWriteGuard model;
        // The hourglass is shown while a server's requests or notifications number more than
        // seven.
        const bool hourglass =
            pim->ContactsRequests.Count > kItemsBeforeHourglass || pim->Notifications.Count > kItemsBeforeHourglass;
        if (hourglass)
            plat::Screen::SetCursor(plat::crHourGlass);
        // 1. Open contact requests.
        for (int32_t i = 0; i < pim->ContactsRequests.Count; ++i) {
            const TNPIMContactsRequest* request = pim->ContactsRequests.Items[i];
            if (request == nullptr || !IsOpenRequest(*request) || request->FullName.IsEmpty())
                continue;
            addItem(itemName("pmnuHeaderBell_ContactsRequestId%u_%d", request->ID, position),
                    GetContactsRequestText(request), request->ID, &TfrmMainDLMR1::btnContactRequestClick);
            anyAdded = true;
        }
        // 2. Mark all as read.
        if (headerNotificationsCount > 0) {
            const int32_t n = headerNotificationsCount;
            addItem(kMarkAllName,
                    "Označit vše následující jako přečtené (" + std::to_string(n) +
                        (n >= 1 && n <= 4 ? " notifikace" : " notifikací") + "):",
                    position, &TfrmMainDLMR1::btnBellNotificationClick);
            anyAdded = true;
        }
        // 3. Unread notifications.
        for (int32_t i = 0; i < pim->Notifications.Count; ++i) {
            TNPIMNotification* n = pim->Notifications.Items[i];
            // Unread here means not deleted and Read still 0; unlike the bell count, the e-mail
            // age is not checked.
            if (n == nullptr || n->Deleted != 0 || n->Read != 0)
                continue;
            const std::string text = GetNotificationText(n, position);
            if (text.empty())
                continue;
            // The Tag carries the record id, which MarkNotificationRead uses to choose the record
            // to open.
            addItem(itemName("pmnuHeaderBell_NotificationId%u_%d", n->ID, position), text, n->Settings_RecordID,
                    &TfrmMainDLMR1::btnBellNotificationClick);
            anyAdded = true;
        }
        // 4. Nothing new: one item says so.
        if (!anyAdded)
            addItem("pmnuHeaderBell_BasicProfileSettings", "Nemáte žádná nová upozornění", 0, nullptr);
        // 5. Read notifications under a separator.
        bool spacerAdded = false;
        for (int32_t i = 0; i < pim->Notifications.Count; ++i) {
            TNPIMNotification* n = pim->Notifications.Items[i];
            if (n == nullptr || n->Deleted != 0 || n->Read == 0)
                continue;
            const std::string text = GetNotificationText(n, position);
            // A read notification whose text is empty is deleted from the list instead of shown.
            if (text.empty()) {
                pim->Notifications.DeleteItem(n->ID);
                continue;
            }
            // The separator is added only once, before the first read notification, and only if
            // one exists.
            if (!spacerAdded) {
                addItem("pmnuHeaderBell_AlreadyReadNotificationsSpacer", "-", 0, nullptr);
                spacerAdded = true;
            }
            addItem(itemName("pmnuHeaderBell_NotificationId%u_%d", n->ID, position), text, n->Settings_RecordID,
                    &TfrmMainDLMR1::btnBellNotificationClick);
        }
        if (hourglass)
            plat::Screen::SetCursor(plat::crDefault);
    }
}

void TfrmMainDLMR1::btnContactRequestClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnContactRequestClick]", [&] {
        btnESCClick();
        const std::string name = sender != nullptr ? sender->Name() : "";
        // The server position comes from the item name's last digit; the request id comes from the
        // item's Tag.
        const int32_t position = ServerPositionOfItem(name);
        if (position < 0) {
            // The raw last digit is logged even when it is out of range.
            LogTextInt("[TfrmMainDLMR1::btnContactRequestClick][ERROR] pim_srv_pos = ",
                       name.empty() ? -1 : name.back() - '0');
            LogWrite("[TfrmMainDLMR1::btnContactRequestClick][ERROR] (TMenuItem *)Sender)->Name = ", name.c_str(),
                     false);
            return;
        }
        // The Tag set in FillBellMenu is the request's ID.
        UniDialog("ContactRequest", nullptr, static_cast<int32_t>(sender->Tag()), 0, 0, 0, 0, position, 0, 0);
        UpdateHeader();
    });
}

void TfrmMainDLMR1::btnBellNotificationClick(plat::TComponent* sender)
{
    Guarded("[TfrmMainDLMR1::btnBellNotificationClick]", [&] {
        btnESCClick();
        const std::string name = sender != nullptr ? sender->Name() : "";
        // Each path ends by refreshing the bell, asking for a new sync and running it now.
        auto finish = [this] {
            UpdateHeader();
            g.NewSyncWanted = 1;
            RunOnlineNow();
        };
        if (name == kMarkAllName) {
            // Declining the question still runs finish, so the bell and the sync are refreshed
            // either way.
            if (plat::MessageBox("Opravdu si přejete označit všechny notifikace jako přečtené?",
                                 "Označit vše jako přečtené", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES)
                RunBellActionWhenFree(MarkNewNotificationsRead, finish);
            else
                finish();
            return;
        }
        const int32_t position = ServerPositionOfItem(name);
        if (position < 0 || PIM[position] == nullptr || name.rfind(kNotificationPrefix, 0) != 0) {
            LogTextInt("[TfrmMainDLMR1::btnBellNotificationClick][ERROR] pim_srv_pos = ", position);
            LogWrite("[TfrmMainDLMR1::btnBellNotificationClick][ERROR] (TMenuItem *)Sender)->Name = ", name.c_str(),
                     false);
            return;
        }
        // For a name ending in "NotificationId42_1", the part after the prefix is "42_1", and the
        // digits before the underscore give id 42.
        const std::string digits = name.substr(std::strlen(kNotificationPrefix));
        const auto id = static_cast<uint32_t>(std::strtoul(digits.substr(0, digits.find('_')).c_str(), nullptr, 10));
        const auto tagRecord = static_cast<uint32_t>(sender->Tag());
        // Shared, because the locked step fills it and the later step reads it, possibly on a
        // timer tick after this method has returned.
        auto click = std::make_shared<NotificationClick>();
        RunBellActionWhenFree(
            [position, id, tagRecord, click] { MarkNotificationRead(position, id, tagRecord, *click); },
            [this, position, click, finish] {
                // For an invitation, the calendar or page is shown on that server; when that
                // returns false, the organizer's web page is opened instead.
                if (click->invitationOf != 0 && !pages_->Pages_ShowCalendarOrPage(position, click->invitationOf))
                    pages_->OpenOrganizerWeb(click->invitationOf);
                if (click->recordToOpen != 0)
                    ViewMain::OpenSideboard(click->recordToOpen, 0);
                finish();
            });
    });
}

void TfrmMainDLMR1::RunBellActionWhenFree(std::function<void()> underLock, std::function<void()> after)
{
    // Actions are queued and run in the order they were added, now if the lock is free, otherwise
    // on a later timer tick.
    bellActionsWaiting.push_back({std::move(underLock), std::move(after)});
    RunWaitingBellActions();
}

void TfrmMainDLMR1::RunWaitingBellActions()
{
    // With the lock taken, the whole queue is moved into ready and each locked step runs under the
    // lock; each after step runs only once the lock is released.
    Guarded("[TfrmMainDLMR1::RunWaitingBellActions]", [&] {
        std::vector<BellAction> ready;
        {
            TNModelWriteGuard model(std::try_to_lock);
            if (model.Held()) {
                ready.swap(bellActionsWaiting);
                for (BellAction& action : ready)
                    action.underLock();
            }
        }
        for (BellAction& action : ready)
            action.after();
        // The timer is stopped once the queue is empty.
        if (bellActionsWaiting.empty()) {
            if (timerBellActions != nullptr)
                timerBellActions->SetEnabled(false);
            return;
        }
        LogText("[TfrmMainDLMR1::RunWaitingBellActions] the data are busy; tried again later");
        // The retry timer is made once, on first need, and is kept afterwards; each tick calls
        // this method again.
        if (timerBellActions == nullptr) {
            timerBellActions = new plat::TTimer(this);
            timerBellActions->SetInterval(kBellRetryMs);
            timerBellActions->OnTimer = [this](plat::TComponent*) { RunWaitingBellActions(); };
        }
        timerBellActions->SetEnabled(true);
    });
}
