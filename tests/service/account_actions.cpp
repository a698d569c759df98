/*
 * Registers handlers for account-related API routes on an AccountService and carries them out
 * against a SyncService store of organizers, records, alerts, contacts and notifications. The
 * constructor wraps most routes so that a request without a resolved account is refused before its
 * handler runs; send-stats is the one route registered without that check. Handlers read form
 * fields, check ownership or relation values, write through sync_ or accounts_, and answer with
 * handshake/success XML fragments built by Done, NotDone and Refused. A mutex guards the clock,
 * the statistics counters and pending email changes, which other code reads back through
 * StatsCount, LastExtendedStats and PendingEmail. A pending email takes effect only when
 * ConfirmPendingEmail is later called.
 */
#include "tests/service/account_actions.h"

#include "tests/service/one_shot_routes.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace test_service {

namespace {

// Parses the field as base-10 unsigned text; a missing or non-numeric value gives 0, and the
// result is narrowed to 32 bits.
uint32_t UnsignedField(const FormFields& fields, const char* key)
{
    return static_cast<uint32_t>(std::strtoul(FieldValue(fields, key).c_str(), nullptr, 10));
}

// Same parsing as UnsignedField but signed 64-bit, so negative inputs such as "-5" survive;
// non-numeric text gives 0.
int64_t SignedField(const FormFields& fields, const char* key)
{
    return std::strtoll(FieldValue(fields, key).c_str(), nullptr, 10);
}

// Full success fragment; callers append their own elements after it, such as inst-id or
// organizer-id.
std::string Done()
{
    return "<handshake>1</handshake><success>1</success>";
}

// Answered but not done: the client shows the Response.
std::string NotDone(const std::string& response)
{
    // Unlike Refused, this keeps handshake 1 so the exchange itself counts as accepted.
    return "<handshake>1</handshake><success>0</success>" + Element("Response", response);
}

// Handshake 0 with no success element; used when the user or the target item does not check out at
// all.
std::string Refused(const std::string& response)
{
    return "<handshake>0</handshake>" + Element("Response", response);
}

// A record's begin as one comparable text: date, then time.
std::string BeginOf(const StoredItem& record)
{
    // Plain string comparison, so ordering is correct only while dates and times are stored in
    // fixed-width, most-significant-first text.
    return record.Field("DateBegin") + " " + record.Field("TimeBegin");
}

} // namespace

AccountActions::AccountActions(AccountService& accounts, SyncService& sync, OneShotRoutes* oneShot)
    : accounts_(accounts), sync_(sync), oneShot_(oneShot)
{
    // Each handler routed through this wrapper receives a non-null account, so handlers can
    // dereference it without their own check.
    auto withUser = [this](const char* name, auto handler) {
        accounts_.RouteApi(name, [this, handler](const FormFields& fields, const Account* account) {
            if (account == nullptr)
                return Refused("Chyb\xED u\x9Eivatel.");
            return handler(fields, *account);
        });
    };
    withUser("save-basic-profile-settings",
             [this](const FormFields& fields, const Account& account) { return SaveBasicProfile(fields, account); });
    // Acceptance value 1 is the only one that also creates contact rows; ignore passes 2.
    withUser("accept-contact-request", [this](const FormFields& fields, const Account& account) {
        return AnswerContactRequest(fields, account, 1);
    });
    withUser("ignore-contact-request", [this](const FormFields& fields, const Account& account) {
        return AnswerContactRequest(fields, account, 2);
    });
    withUser("mark-all-notifications-as-read",
             [this](const FormFields&, const Account& account) { return MarkNotificationsRead(account); });
    withUser("subscribe-organizer",
             [this](const FormFields& fields, const Account& account) { return Subscribe(fields, account); });
    withUser("postpone-alert",
             [this](const FormFields& fields, const Account& account) { return PostponeAlert(fields, account); });
    withUser("delete-recurring-record", [this](const FormFields& fields, const Account& account) {
        return DeleteRecurringRecord(fields, account);
    });
    withUser("change-password",
             [this](const FormFields& fields, const Account& account) { return ChangePassword(fields, account); });
    withUser("change-email",
             [this](const FormFields& fields, const Account& account) { return ChangeEmail(fields, account); });
    withUser("save-organizer",
             [this](const FormFields& fields, const Account& account) { return SaveOrganizer(fields, account); });
    withUser("delete-organizer",
             [this](const FormFields& fields, const Account& account) { return DeleteOrganizer(fields, account); });
    // The account argument is ignored, so statistics are counted even without a logged-in user.
    accounts_.RouteApi("send-stats", [this](const FormFields& fields, const Account*) { return SendStats(fields); });
}

// Replaces the time source used by Now; passing an empty function falls back to the wall clock.
void AccountActions::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    clock_ = std::move(clock);
}

int64_t AccountActions::Now() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The clock runs while the mutex is held, so a clock function must not call any locked method
    // of this object or it would deadlock.
    return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
}

int AccountActions::StatsCount(const std::string& kind) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Uses find rather than operator[], so querying an unknown kind returns 0 without adding an
    // entry.
    auto found = stats_.find(kind);
    return found != stats_.end() ? found->second : 0;
}

std::string AccountActions::LastExtendedStats() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastExtendedStats_;
}

// The response re-reads the account by id because the account reference is a snapshot that still
// carries the old names.
std::string AccountActions::SaveBasicProfile(const FormFields& fields, const Account& account)
{
    std::string first = FieldValue(fields, "FirstName");
    std::string last = FieldValue(fields, "LastName");
    accounts_.ChangeAccount(account.UserID, [&](Account& stored) {
        stored.FirstName = first;
        stored.LastName = last;
    });
    // The main organizer's title mirrors the full name, e.g. FirstName "Ann" and LastName "Lee"
    // give Title "Ann Lee"; accounts with MainOrganizer 0 skip this.
    if (account.MainOrganizer != 0)
        sync_.Change(kOrganizers, account.MainOrganizer, {{"Title", first + " " + last}});
    return Done() +
           accounts_.AccountBlock(accounts_.AccountByID(account.UserID), UnsignedField(fields, "InstID"), false);
}

// The dialogs check that the answer names their installation.
static std::string EchoInstID(const FormFields& fields)
{
    return Element("inst-id", std::to_string(UnsignedField(fields, "InstID")));
}

std::string AccountActions::ChangePassword(const FormFields& fields, const Account& account)
{
    // The form's userId must equal the logged-in account, otherwise the whole exchange is refused
    // with handshake 0.
    if (UnsignedField(fields, "userId") != account.UserID)
        return Refused("Nespr\xE1vn\xFD u\x9Eivatel.");
    if (FieldValue(fields, "currentPassword") != account.Password)
        return NotDone("St\xE1vaj\xED" "c\xED heslo nen\xED spr\xE1vn\xE9.") + EchoInstID(fields);
    const std::string first = FieldValue(fields, "newPassword1");
    // The new password must match its repeat and be 6 to 128 bytes long; "abc12" (5 bytes) fails
    // here with the same answer as a mismatch.
    if (first != FieldValue(fields, "newPassword2") || first.size() < 6 || first.size() > 128)
        return NotDone("Nov\xE1 hesla nejsou stejn\xE1.") + EchoInstID(fields);
    // Only the stored account changes; the account reference passed in keeps the old password.
    accounts_.ChangeAccount(account.UserID, [&](Account& stored) { stored.Password = first; });
    return Done() + EchoInstID(fields);
}

// Verifies the current password but does not touch the account; it only records the requested
// address, replacing any earlier pending one for the same user.
std::string AccountActions::ChangeEmail(const FormFields& fields, const Account& account)
{
    if (UnsignedField(fields, "userId") != account.UserID)
        return Refused("Nespr\xE1vn\xFD u\x9Eivatel.");
    if (FieldValue(fields, "password") != account.Password)
        return NotDone("Nespr\xE1vn\xE9 heslo.") + EchoInstID(fields);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // emailType becomes the slot number, which ConfirmPendingEmail later checks.
        pendingEmails_[account.UserID] = {static_cast<int>(SignedField(fields, "emailType")),
                                          FieldValue(fields, "newEmail")};
    }
    return Done() + EchoInstID(fields);
}

// Returns an empty string and leaves *slot unchanged when no change is pending; slot may be null
// when the caller needs only the address.
std::string AccountActions::PendingEmail(uint32_t userId, int* slot) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = pendingEmails_.find(userId);
    if (found == pendingEmails_.end())
        return "";
    if (slot != nullptr)
        *slot = found->second.Slot;
    return found->second.Email;
}

// Removes the entry under the lock and applies it after releasing it; only slot 1 writes Email,
// while other slots are discarded but still report true.
bool AccountActions::ConfirmPendingEmail(uint32_t userId)
{
    PendingAddress pending;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = pendingEmails_.find(userId);
        if (found == pendingEmails_.end())
            return false;
        pending = found->second;
        pendingEmails_.erase(found);
    }
    if (pending.Slot == 1)
        accounts_.ChangeAccount(userId, [&](Account& stored) { stored.Email = pending.Email; });
    return true;
}

// The request must exist, be undeleted and be addressed to this user through ContactUserID;
// anything else gets NotDone.
std::string AccountActions::AnswerContactRequest(const FormFields& fields, const Account& account, int acceptance)
{
    StoredItem request;
    if (!sync_.Find(kContactsRequests, UnsignedField(fields, "RequestID"), request) || request.Deleted != 0 ||
        request.Number("ContactUserID") != account.UserID)
        return NotDone("\x8E\xE1"
                       "dost neexistuje.");
    // The answer and its time are written before any contacts are made, so an ignored request is
    // still marked answered.
    sync_.Change(kContactsRequests, request.ID,
                 {{"AcceptanceType", std::to_string(acceptance)}, {"AcceptanceTimestamp", std::to_string(Now())}});
    if (acceptance == 1) {
        // A requester that resolves to UserID 0 gets no contacts, though the request stays marked
        // accepted.
        Account requester = accounts_.AccountByID(request.Number("UserID"));
        if (requester.UserID != 0) {
            // Contacts are stored one row per direction, so each side is added to the other's
            // list.
            AddContact(account, requester);
            AddContact(requester, account);
        }
    }
    return Done();
}

void AccountActions::AddContact(const Account& owner, const Account& other)
{
    // Copies the other account's names into the new row, so later name changes on that account are
    // not reflected here.
    sync_.Seed(kContacts, {{"UserID", std::to_string(owner.UserID)},
                           {"ContactUserID", std::to_string(other.UserID)},
                           {"MainOrganizerID", std::to_string(other.MainOrganizer)},
                           {"UsernamePath", other.UserName},
                           {"FirstName", other.FirstName},
                           {"MiddleName", other.MiddleName},
                           {"LastName", other.LastName}});
}

std::string AccountActions::MarkNotificationsRead(const Account& account)
{
    // One timestamp is taken up front so every notification marked in this call shares it; Read 0
    // means unread.
    std::string now = std::to_string(Now());
    for (const StoredItem& notification : sync_.Items(kNotifications)) {
        if (notification.Deleted == 0 && notification.Number("RecipientUserID") == account.UserID &&
            notification.Number("Read") == 0)
            sync_.Change(kNotifications, notification.ID, {{"Read", now}});
    }
    return Done();
}

std::string AccountActions::Subscribe(const FormFields& fields, const Account& account)
{
    uint32_t organizerId = UnsignedField(fields, "OrganizerID");
    bool subscribe = SignedField(fields, "Subscribe") == 1;
    StoredItem organizer;
    if (!sync_.Find(kOrganizers, organizerId, organizer) || organizer.Deleted != 0)
        return NotDone("Tento kalend\xE1\xF8 neexistuje.");
    int origin = 0;
    int relation = 0;
    bool related = sync_.Relation(account.UserID, organizerId, &origin, &relation);
    // Relations with origin 1, 10 or 20 block both subscribing and unsubscribing.
    if (related && (origin == 1 || origin == 10 || origin == 20))
        return NotDone("Vlastn\xED kalend\xE1\xF8 nelze odeb\xEDrat ani opustit.");
    // Subscribing needs Visibility 1 or an existing relation value of 5; unsubscribing skips this
    // check.
    if (subscribe && organizer.Number("Visibility") != 1 && relation != 5)
        return NotDone("Tento kalend\xE1\xF8 nen\xED ve\xF8"
                       "ejn\xFD.");
    // Writes a relation with origin 50, then recomputes the subscriber count from the store
    // instead of adjusting it by one.
    sync_.Relate(account.UserID, organizerId, 50, subscribe ? 1 : 0);
    sync_.Change(kOrganizers, organizerId, {{"SubscribersCount", std::to_string(sync_.SubscribersCount(organizerId))}});
    // Echoes InstID as raw text, unlike EchoInstID, which reparses it: "007" comes back as "007"
    // here but as "7" there.
    return Done() + Element("organizer-id", std::to_string(organizerId)) +
           Element("inst-id", FieldValue(fields, "InstID"));
}

std::string AccountActions::PostponeAlert(const FormFields& fields, const Account& account)
{
    StoredItem alert;
    // AlertID is the client's own id within its installation and is mapped to the server id before
    // lookup.
    uint32_t alertId =
        sync_.ServerIdOf(account.UserID, UnsignedField(fields, "InstID"), kAlerts, UnsignedField(fields, "AlertID"));
    if (!sync_.Find(kAlerts, alertId, alert) || alert.Deleted != 0 || alert.Number("UserID") != account.UserID)
        return Refused("Upom\xEDnka neexistuje.");
    // Postponement counts from now, not from the old alert time: PostponeMinutes 15 at Now 1000
    // gives 1900.
    int64_t when = Now() + SignedField(fields, "PostponeMinutes") * 60;
    sync_.Change(kAlerts, alertId, {{"AlertTimestamp", std::to_string(when)}});
    // Clears the one-shot handled mark so the moved alert can fire again; skipped when no
    // OneShotRoutes was given.
    if (oneShot_ != nullptr)
        oneShot_->ClearAlertHandled(alertId);
    return "<handshake>1</handshake>";
}

std::string AccountActions::SendStats(const FormFields& fields)
{
    std::string kind = FieldValue(fields, "StatsType");
    std::lock_guard<std::mutex> guard(mutex_);
    // operator[] starts an unseen kind at 0 before incrementing; only extended-stats also keeps
    // its payload, overwriting the previous one.
    ++stats_[kind];
    if (kind == "extended-stats")
        lastExtendedStats_ = FieldValue(fields, "ExtendedStats");
    return "<handshake>1</handshake>";
}

std::string AccountActions::DeleteRecurringRecord(const FormFields& fields, const Account& account)
{
    uint32_t instId = UnsignedField(fields, "InstID");
    uint32_t recordId = sync_.ServerIdOf(account.UserID, instId, kRecords, UnsignedField(fields, "RecordID"));
    // A master that maps to 0 makes the record itself act as the head of the series below.
    uint32_t master = sync_.ServerIdOf(account.UserID, instId, kRecords, UnsignedField(fields, "RecurrenceMasterID"));
    int64_t what = SignedField(fields, "What");
    StoredItem record;
    int origin = 0;
    int subscribe = 0;
    // Deleting is allowed for relation origin 1 or 10, or a subscribe value of 10 or 20; otherwise
    // the record is reported as missing.
    if (!sync_.Find(kRecords, recordId, record) ||
        !sync_.Relation(account.UserID, record.Number("OrganizerID"), &origin, &subscribe) ||
        !(origin == 1 || origin == 10 || subscribe == 10 || subscribe == 20))
        return Refused("Polo\x9Eka neexistuje.");
    if (what < 1 || what > 3)
        return Refused("Nezn\xE1m\xE1 volba.");
    // What 1 removes only this record; 2 removes it plus occurrences of the series that begin at
    // or after it; 3 removes the series head and every occurrence.
    uint32_t series = master != 0 ? master : record.ID;
    std::vector<uint32_t> doomed;
    if (what == 1 || what == 2)
        doomed.push_back(record.ID);
    if (what == 3)
        doomed.push_back(series);
    if (what != 1) {
        for (const StoredItem& item : sync_.Items(kRecords)) {
            if (item.Deleted != 0 || item.Number("RecurrenceMasterID") != series)
                continue;
            // Example with What 2: occurrences beginning at 09:00, 10:00 and 11:00 on one date,
            // deleting from the 10:00 one, collect 10:00 and 11:00.
            if (what == 3 || BeginOf(item) >= BeginOf(record))
                doomed.push_back(item.ID);
        }
    }
    // Deletion happens only after the scan, so the list being iterated is not altered mid-loop.
    for (uint32_t id : doomed)
        sync_.Tombstone(kRecords, id);
    return "<handshake>1</handshake>";
}

} // namespace test_service

namespace test_service {

namespace {

// The ASCII letter of a CP1250 letter with a diacritic; 0 for any other.
char FoldedLetter(unsigned char ch)
{
    // Linear search over the pairs; any byte not listed yields 0, which WebName treats as a
    // separator.
    static const std::pair<unsigned char, char> kFolds[] = {
        {0xE1, 'a'}, {0xC1, 'a'}, {0xE4, 'a'}, {0xC4, 'a'}, {0xE8, 'c'}, {0xC8, 'c'}, {0xEF, 'd'}, {0xCF, 'd'},
        {0xE9, 'e'}, {0xC9, 'e'}, {0xEC, 'e'}, {0xCC, 'e'}, {0xED, 'i'}, {0xCD, 'i'}, {0xF2, 'n'}, {0xD2, 'n'},
        {0xF3, 'o'}, {0xD3, 'o'}, {0xF6, 'o'}, {0xD6, 'o'}, {0xF8, 'r'}, {0xD8, 'r'}, {0x9A, 's'}, {0x8A, 's'},
        {0x9D, 't'}, {0x8D, 't'}, {0xFA, 'u'}, {0xDA, 'u'}, {0xF9, 'u'}, {0xD9, 'u'}, {0xFC, 'u'}, {0xDC, 'u'},
        {0xFD, 'y'}, {0xDD, 'y'}, {0x9E, 'z'}, {0x8E, 'z'}, {0xE5, 'l'}, {0xC5, 'l'}, {0xBE, 'l'}, {0xBC, 'l'},
    };
    for (const auto& [from, to] : kFolds) {
        if (from == ch)
            return to;
    }
    return 0;
}

} // namespace

// Builds a unique organizer Name from a title: ASCII letters and digits are kept lowercased,
// listed accented bytes are folded, and every other run becomes one hyphen, never leading, with
// trailing ones trimmed. "My  Cal!" gives "my-cal".
std::string AccountActions::WebName(const std::string& title, uint32_t self) const
{
    std::string base;
    for (unsigned char ch : title) {
        char out = 0;
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            out = static_cast<char>(ch);
        else if (ch >= 'A' && ch <= 'Z')
            out = static_cast<char>(ch - 'A' + 'a');
        else
            out = FoldedLetter(ch);
        if (out != 0)
            base += out;
        else if (!base.empty() && base.back() != '-')
            base += '-';
    }
    while (!base.empty() && base.back() == '-')
        base.pop_back();
    // A title with no usable characters falls back to a fixed base name.
    if (base.empty())
        base = "kalendar";
    std::vector<std::string> taken;
    // Every other organizer's Name counts as taken, whatever its Deleted value; excluding self
    // lets a resaved organizer keep its own name.
    for (const StoredItem& organizer : sync_.Items(kOrganizers)) {
        if (organizer.ID != self)
            taken.push_back(organizer.Field("Name"));
    }
    std::string name = base;
    // Suffixes start at 2: with "my-cal" and "my-cal-2" taken the result is "my-cal-3".
    for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

std::string AccountActions::SaveOrganizer(const FormFields& fields, const Account& account)
{
    const uint32_t organizerId = UnsignedField(fields, "OrganizerID");
    const std::string title = FieldValue(fields, "Title");
    const std::string note = FieldValue(fields, "Note");
    const int64_t type = SignedField(fields, "Type");
    const int64_t visibility = SignedField(fields, "Visibility");
    // Title must be 1 to 128 bytes and note at most 256 bytes.
    if (title.empty() || title.size() > 128 || note.size() > 256)
        return NotDone("Neplatn\xE9 hodnoty.") + EchoInstID(fields);
    // Type must be 0 to 3 and visibility exactly 0, 1 or 3.
    if (type < 0 || type > 3 || (visibility != 0 && visibility != 1 && visibility != 3))
        return NotDone("Neplatn\xFD typ nebo viditelnost.") + EchoInstID(fields);
    std::map<std::string, std::string> values = {{"Title", title},
                                                 {"Note", note},
                                                 {"Type", std::to_string(type)},
                                                 {"Visibility", std::to_string(visibility)},
                                                 {"Name", WebName(title, organizerId)}};
    uint32_t id = organizerId;
    // OrganizerID 0 creates a new organizer owned by this user with a relation of origin 10 and
    // subscribe flag 1.
    if (organizerId == 0) {
        values["UserID"] = std::to_string(account.UserID);
        id = sync_.Seed(kOrganizers, values);
        sync_.Relate(account.UserID, id, 10, 1);
    } else {
        StoredItem organizer;
        int origin = 0;
        int subscribe = 0;
        if (!sync_.Find(kOrganizers, organizerId, organizer) || organizer.Deleted != 0 ||
            !sync_.Relation(account.UserID, organizerId, &origin, &subscribe) ||
            !(origin == 1 || origin == 10 || subscribe == 10 || subscribe == 20))
            return NotDone("Nem\xE1te opr\xE1vn\xEC\xED k administraci vlastnost\xED organiz\xE9ru.") +
                   EchoInstID(fields);
        // The main calendar keeps its type.
        if (organizerId == account.MainOrganizer)
            values.erase("Type");
        // Name is recomputed on every save, so changing the title can change the stored name.
        sync_.Change(kOrganizers, organizerId, values);
    }
    StoredItem saved;
    // Re-reads the organizer to report the Name actually stored; the result of Find is not
    // checked.
    sync_.Find(kOrganizers, id, saved);
    return Done() + Element("organizer-id", std::to_string(id)) + Element("organizer-name", saved.Field("Name")) +
           EchoInstID(fields);
}

// The password is checked first, then the main organizer is protected, then only a relation with
// origin 10 may delete.
std::string AccountActions::DeleteOrganizer(const FormFields& fields, const Account& account)
{
    const uint32_t organizerId = UnsignedField(fields, "OrganizerID");
    if (FieldValue(fields, "Password") != account.Password)
        return NotDone("Nespr\xE1vn\xE9 heslo.") + EchoInstID(fields);
    if (organizerId == account.MainOrganizer)
        return NotDone("Nen\xED mo\x9En\xE9 vymazat prim\xE1rn\xED kalend\xE1\xF8.") + EchoInstID(fields);
    int origin = 0;
    int subscribe = 0;
    // A failing store deletion gets the same not-permitted answer as a missing or insufficient
    // relation.
    if (!sync_.Relation(account.UserID, organizerId, &origin, &subscribe) || origin != 10 ||
        !sync_.DeleteOrganizer(organizerId))
        return NotDone("Nem\xE1te opr\xE1vn\xEC\xED k vymaz\xE1n\xED organiz\xE9ru.") + EchoInstID(fields);
    return Done() + Element("organizer-id", std::to_string(organizerId)) + EchoInstID(fields);
}

} // namespace test_service
