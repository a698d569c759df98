/*
 * An in-memory item store that answers the client's sync API: it holds typed items (organizers,
 * records, tags, alerts, contacts and the rest) with Created, Changed and Deleted stamps, plus
 * each user's relation to each organizer. Download handlers page the items a user may see that
 * changed after the stamp the client sends. Upsync applies one uploaded item, mapping an
 * installation's temporary ids to server ids and parking references to items not yet uploaded
 * until those arrive. All state is guarded by mutex_: public methods lock it, and the *Locked
 * methods and private helpers expect the caller to hold it. Items sit in items_ and are found
 * through index_ by (type, id). They are also filed by Changed in byStamp_ and, for organizer-held
 * types, in byOrganizer_, so every change to Changed must go through Stamp, which refiles the
 * item. A deleted item stays stored as a tombstone whose Deleted equals its last Changed.
 */
#include "tests/service/sync_service.h"

#include "tests/service/client_clock.h"
#include "tests/service/test_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace test_service {

namespace {

// Ids at or above this value are temporary ids from one installation of the client. Resolve,
// ServerIdOf, UpdatedRecords and OneRecord translate them through uploadMap_, keyed by user,
// installation, type and temporary id.
constexpr uint32_t kFirstTemporaryID = 4200000001u;

// Describes one item type: ItemText writes the keys in exactly this order, Seed and AddOrganizer
// give each key a default, and Upsync keeps only form keys found here.
struct SectionInfo {
    int Type;
    const char* Name;
    // Item keys after ID, Created, Changed and Deleted, in the client's order.
    std::vector<const char*> Keys;
};

const std::vector<SectionInfo>& Sections()
{
    // A function-local static, built once on first use.
    static const std::vector<SectionInfo> sections = {
        {kOrganizers,
         "Organizers",
         {"Origin", "Subscribe", "UserID", "Title", "Note", "Name", "Type", "Visibility", "SubscribersCount",
          "CalendarIcon", "CalendarIconName"}},
        {kRecords,
         "Records",
         {"OrganizerID",
          "CreatedByUserID",
          "ParentID",
          "Type",
          "EventType",
          "Text",
          "Importance",
          "Finished",
          "FinishedTime",
          "HasBegin",
          "DateBegin",
          "TimeBegin",
          "HasEnd",
          "DateEnd",
          "TimeEnd",
          "Reschedule",
          "Note",
          "PlainText",
          "SearchablePlainText",
          "PlainNote",
          "SearchablePlainNote",
          "RecurrenceMasterID",
          "RecurrenceFrequency",
          "RecurrenceSettings",
          "Visibility",
          "Shared",
          "MainPicture",
          "MainPictureWidth",
          "MainPictureHeight",
          "PromoterID",
          "Place",
          "PlaceID",
          "Settings"}},
        {kTags, "Tags", {"OrganizerID", "Title"}},
        {kTagsAssign, "TagsAssign", {"OrganizerID", "RecordID", "TagID"}},
        {kSharing,
         "Sharing",
         {"OrganizerID", "RecordID", "Type", "ObjectID", "Rights", "RecordType", "HasBegin", "DateBegin", "DateEnd"}},
        {kAlerts,
         "Alerts",
         {"OrganizerID", "RecordID", "UserID", "Type", "DaysBefore", "HoursBefore", "MinutesBefore", "AlertTimestamp",
          "Settings"}},
        {kContacts,
         "Contacts",
         {"UserID", "ContactUserID", "MainOrganizerID", "UsernamePath", "FirstName", "MiddleName", "LastName",
          "SecondLastName", "Company", "City", "AcademicTitles", "ProfilePicture", "DisplayAs"}},
        {kContactsRequests,
         "ContactsRequests",
         {"UserID", "ContactUserID", "RequestIP", "AcceptanceType", "AcceptanceTimestamp", "EmailID", "FullName",
          "Company", "City", "ProfilePicture"}},
        {kGroups, "ContactsGroups", {"UserID", "Title"}},
        {kGroupsAssign, "ContactsGroupsAssign", {"UserID", "ContactID", "ContactUserID", "ContactsGroupID"}},
        {kNotifications, "Notifications", {"Type", "RecipientUserID", "Read", "Emailed", "Text", "URL", "Settings"}},
        {kEventTypes, "EventTypes", {"CreatedByUserID", "TitleLn", "TitleLngString", "ShowBeforeText"}},
    };
    return sections;
}

const SectionInfo& SectionOf(int type)
{
    for (const SectionInfo& section : Sections()) {
        if (section.Type == type)
            return section;
    }
    // An unknown type falls back to the first entry, so it is treated as an organizer for its name
    // and keys.
    return Sections().front();
}

// The types whose items an organizer holds (they carry its OrganizerID).
bool HeldByOrganizer(int type)
{
    // Only these types are filed in byOrganizer_ and paged per organizer by Page.
    return type == kRecords || type == kTags || type == kTagsAssign || type == kSharing || type == kAlerts;
}

// Decides a key's default value: "" for text keys and "0" for the rest. Date and time keys count
// as text, so a record made by Upsync starts with empty dates, unlike Seed, which writes
// "0000-00-00".
bool IsTextKey(const std::string& key)
{
    static const char* const texts[] = {"Title",
                                        "Note",
                                        "Name",
                                        "CalendarIconName",
                                        "Text",
                                        "PlainText",
                                        "SearchablePlainText",
                                        "PlainNote",
                                        "SearchablePlainNote",
                                        "RecurrenceSettings",
                                        "Settings",
                                        "Place",
                                        "DateBegin",
                                        "TimeBegin",
                                        "DateEnd",
                                        "TimeEnd",
                                        "UsernamePath",
                                        "FirstName",
                                        "MiddleName",
                                        "LastName",
                                        "SecondLastName",
                                        "Company",
                                        "City",
                                        "AcademicTitles",
                                        "DisplayAs",
                                        "RequestIP",
                                        "FullName",
                                        "URL",
                                        "TitleLngString"};
    for (const char* text : texts) {
        if (key == text)
            return true;
    }
    return false;
}

// Form keys of a record that name item keys of another name.
std::string RecordItemKey(const std::string& formKey)
{
    static const std::map<std::string, std::string> renamed = {{"TypeID", "Type"},
                                                               {"Begin_Date", "DateBegin"},
                                                               {"Begin_Time", "TimeBegin"},
                                                               {"End_Date", "DateEnd"},
                                                               {"End_Time", "TimeEnd"},
                                                               {"_RecurrenceFrequency", "RecurrenceFrequency"},
                                                               {"_RecurrenceSettings", "RecurrenceSettings"}};
    auto found = renamed.find(formKey);
    // A key with no rename passes unchanged, so "Begin_Date" becomes "DateBegin" and "Text" stays
    // "Text".
    return found != renamed.end() ? found->second : formKey;
}

// Reference fields of an uploaded item: (field, referenced type).
std::vector<std::pair<std::string, int>> ReferencesOf(int type)
{
    // Upsync resolves these fields, since each may carry a temporary id; for records it also
    // resolves TagID, which is not one of the item's keys.
    switch (type) {
    case kRecords:
        return {{"ParentID", kRecords}, {"RecurrenceMasterID", kRecords}, {"EventType", kEventTypes}};
    case kTagsAssign:
        return {{"RecordID", kRecords}, {"TagID", kTags}};
    case kAlerts:
        return {{"RecordID", kRecords}};
    case kGroupsAssign:
        return {{"ContactID", kContacts}, {"ContactsGroupID", kGroups}};
    case kSharing:
        return {{"RecordID", kRecords}};
    default:
        return {};
    }
}

std::string PlainOf(const std::string& text)
{
    std::string plain = text;
    // Each search resumes at the replacement, which cannot start a new match, so "a<br />b<br />"
    // becomes "a\nb\n".
    for (size_t at = plain.find("<br />"); at != std::string::npos; at = plain.find("<br />", at))
        plain.replace(at, 6, "\n");
    return plain;
}

// Lower case, the CP1250 letters with diacritics folded to plain ones.
std::string SearchableOf(const std::string& plain)
{
    // Each byte of `from` maps to the byte at the same index of `to`, so the two strings must stay
    // equal in length. ASCII capitals are lowered, and any other byte is kept.
    static const std::string from = "\xE1\xE8\xEF\xE9\xEC\xED\xF2\xF3\xF8\x9A\x9D\xFA\xF9\xFD\x9E\xC1\xC8\xCF\xC9\xCC"
                                    "\xCD\xD2\xD3\xD8\x8A\x8D\xDA\xD9\xDD\x8E";
    static const std::string to = "acdeeinorstuuyzacdeeinorstuuyz";
    std::string folded;
    for (char ch : plain) {
        size_t at = from.find(ch);
        if (at != std::string::npos)
            ch = to[at];
        else if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        folded += ch;
    }
    return folded;
}

// The client's wall-clock "YYYY-MM-DD" and "HH:MM:SS" to Unix seconds; a
// date-only time counts as 00:00.
int64_t LocalTime(const std::string& date, const std::string& time)
{
    // A date that does not parse as three numbers gives 0. A time starting with "99" keeps hour,
    // minute and second at 0, so "99:00:00" is midnight while "14:30:00" is 14:30.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(date.c_str(), "%d-%d-%d", &year, &month, &day) != 3)
        return 0;
    if (time.rfind("99", 0) != 0)
        std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second);
    return UnixOfClientWall(year, month, day, hour, minute, second);
}

int64_t Signed(const FormFields& fields, const std::string& key)
{
    // A missing or non-numeric field reads as 0.
    return std::strtoll(FieldValue(fields, key).c_str(), nullptr, 10);
}

uint32_t Unsigned(const FormFields& fields, const std::string& key)
{
    // strtoul's result is cut to 32 bits.
    return static_cast<uint32_t>(std::strtoul(FieldValue(fields, key).c_str(), nullptr, 10));
}

// True even when the field is present with an empty value; UpdatedRecords uses this to stop at the
// first missing rN.
bool HasField(const FormFields& fields, const std::string& key)
{
    for (const auto& field : fields) {
        if (field.first == key)
            return true;
    }
    return false;
}

// Empty parts are dropped, so "1;;2;" gives "1" and "2", and an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Refusal(const std::string& text)
{
    // The same shape as the answer the constructor gives when there is no account: handshake 0 and
    // a Response text.
    return "<handshake>0</handshake>" + Element("Response", text);
}

} // namespace

std::string StoredItem::Field(const std::string& key) const
{
    auto found = Fields.find(key);
    // A missing key reads as an empty string, so Number on it gives 0.
    return found != Fields.end() ? found->second : std::string();
}

uint32_t StoredItem::Number(const std::string& key) const
{
    return static_cast<uint32_t>(std::strtoul(Field(key).c_str(), nullptr, 10));
}

// Each API name goes through AccountService; the wrapper answers with handshake 0 when no account
// is given, so every handler may dereference `account`.
SyncService::SyncService(AccountService& accounts) : accounts_(accounts)
{
    auto route = [this](const char* name, std::string (SyncService::*handler)(const FormFields&, const Account*)) {
        accounts_.RouteApi(name, [this, handler](const FormFields& fields, const Account* account) {
            if (account == nullptr)
                return std::string("<handshake>0</handshake>") + Element("Response", "Chyb\xED u\x9Eivatel.");
            return (this->*handler)(fields, account);
        });
    };
    route("get-users-organizers", &SyncService::UsersOrganizers);
    route("get-users-data", &SyncService::UsersData);
    route("get-records", &SyncService::Records);
    route("check-organizers-existence", &SyncService::CheckOrganizers);
    route("upsync", &SyncService::Upsync);
    route("DeleteRecurringRecordsByRecurrenceMasterID", &SyncService::DeleteSeries);
    route("SaveRecordRecurrence", &SyncService::SaveSeries);
    route("get-updated-records", &SyncService::UpdatedRecords);
    route("get-one-record", &SyncService::OneRecord);
    RouteSingleThings();
}

// ---------------------------------------------------------------------------
// Configuration and seeding

void SyncService::SetArrayLimit(int64_t limit)
{
    // A limit of 0 or less means unlimited paging in the downloads, though the answer still
    // reports the value as set.
    std::lock_guard<std::mutex> guard(mutex_);
    arrayLimit_ = limit;
}

void SyncService::SetAtOrAfterPaging(bool on)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Switches Page between "after t" and "at or after t".
    atOrAfter_ = on;
}

void SyncService::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    clock_ = std::move(clock);
}

int64_t SyncService::NextStamp()
{
    // The caller holds mutex_. Stamps rise strictly: if the clock gives 100 twice, the stamps are
    // 100 and then 101.
    int64_t now = clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
    lastStamp_ = std::max(now, lastStamp_ + 1);
    return lastStamp_;
}

void SyncService::AddOrganizer(uint32_t id, uint32_t userId, int origin, int subscribe, const std::string& title)
{
    {
        // The block ends before Relate, which locks mutex_ itself; holding the non-recursive lock
        // across that call would deadlock.
        std::lock_guard<std::mutex> guard(mutex_);
        StoredItem organizer;
        organizer.Type = kOrganizers;
        organizer.ID = id;
        organizer.Created = organizer.Changed = NextStamp();
        for (const char* key : SectionOf(kOrganizers).Keys)
            organizer.Fields[key] = IsTextKey(key) ? "" : "0";
        organizer.Fields["UserID"] = std::to_string(userId);
        // An empty title becomes "Organizer <id>", and Name is always "org-<id>".
        organizer.Fields["Title"] = title.empty() ? "Organizer " + std::to_string(id) : title;
        organizer.Fields["Name"] = "org-" + std::to_string(id);
        Store(std::move(organizer));
        // Later ids from NextID come after an organizer added with an explicit id.
        nextId_ = std::max(nextId_, id + 1);
    }
    Relate(userId, id, origin, subscribe);
}

void SyncService::Relate(uint32_t userId, uint32_t organizerId, int origin, int subscribe)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Creates the relation or overwrites its Origin and Subscribe; a Deleted stamp set on it
    // earlier stays as it was.
    StoredItem& relation = relations_[{userId, organizerId}];
    relation.Fields["Origin"] = std::to_string(origin);
    relation.Fields["Subscribe"] = std::to_string(subscribe);
    // UsersOrganizers compares this counter with the client's UsersOrganizersLastRecalc to tell it
    // to recalculate.
    ++recalc_[userId];
    // Restamping the organizer sends it again in the next download.
    if (StoredItem* organizer = FindLocked(kOrganizers, organizerId))
        Stamp(*organizer);
}

uint32_t SyncService::Seed(int type, std::map<std::string, std::string> fields, uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    StoredItem item;
    item.Type = type;
    // An id of 0 takes the next id; an explicit id raises the counter past itself.
    item.ID = id != 0 ? id : NextID();
    nextId_ = std::max(nextId_, item.ID + 1);
    item.Created = item.Changed = NextStamp();
    for (const char* key : SectionOf(type).Keys)
        item.Fields[key] = IsTextKey(key) ? "" : "0";
    // Records get undated defaults and type 2 before the caller's fields, so any of these can be
    // overridden.
    if (type == kRecords) {
        item.Fields["DateBegin"] = item.Fields["DateEnd"] = "0000-00-00";
        item.Fields["TimeBegin"] = item.Fields["TimeEnd"] = "99:00:00";
        item.Fields["Type"] = "2";
        item.Fields["Settings"] = "{}";
    }
    for (auto& [key, value] : fields)
        item.Fields[key] = value;
    // The plain and searchable copies are derived after the caller's fields, so values passed in
    // for them are overwritten.
    if (type == kRecords) {
        item.Fields["PlainText"] = PlainOf(item.Fields["Text"]);
        item.Fields["SearchablePlainText"] = SearchableOf(item.Fields["PlainText"]);
        item.Fields["PlainNote"] = PlainOf(item.Fields["Note"]);
        item.Fields["SearchablePlainNote"] = SearchableOf(item.Fields["PlainNote"]);
    }
    const StoredItem& stored = Store(std::move(item));
    // Registers alerts under their record and any pending references, for KeepRecordAlert and
    // ResolvePending.
    NoteLookups(stored);
    return stored.ID;
}

uint32_t SyncService::SeedRecord(uint32_t organizerId, const std::string& text, uint32_t id)
{
    return Seed(kRecords, {{"OrganizerID", std::to_string(organizerId)}, {"Text", text}}, id);
}

void SyncService::StampAtOrBefore(int64_t latest)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Shifts every nonzero stamp back by how far the newest stamp is ahead of `latest`: with
    // lastStamp_ 1010 and latest 1000, an item changed at 1005 moves to 995. A Deleted of 0 stays
    // 0, so live items stay live. Relations carry no stamps of their own and are not touched.
    const int64_t ahead = lastStamp_ - latest;
    if (ahead <= 0)
        return;
    for (StoredItem& item : items_) {
        for (int64_t* stamp : {&item.Created, &item.Changed, &item.Deleted}) {
            if (*stamp != 0)
                *stamp -= ahead;
        }
    }
    // The stamp order is filed by stamp: file every item again.
    byStamp_.clear();
    // byOrganizer_ and filed_ record the old stamps too, so they are cleared and rebuilt along
    // with byStamp_.
    byOrganizer_.clear();
    filed_.clear();
    for (const StoredItem& item : items_)
        File(item);
    // The next stamp is then at least latest + 1, newer than every seeded item.
    lastStamp_ = latest;
}

// ---------------------------------------------------------------------------
// Another party and inspection

bool SyncService::Change(int type, uint32_t id, const std::map<std::string, std::string>& fields)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Tombstones cannot be changed; the answer is false for them as for unknown ids.
    StoredItem* item = FindLocked(type, id);
    if (item == nullptr || item->Deleted != 0)
        return false;
    for (const auto& [key, value] : fields)
        item->Fields[key] = value;
    // The derived text fields follow the new Text and Note, as in Seed.
    if (type == kRecords) {
        item->Fields["PlainText"] = PlainOf(item->Field("Text"));
        item->Fields["SearchablePlainText"] = SearchableOf(item->Fields["PlainText"]);
        item->Fields["PlainNote"] = PlainOf(item->Field("Note"));
        item->Fields["SearchablePlainNote"] = SearchableOf(item->Fields["PlainNote"]);
    }
    NoteLookups(*item);
    // Lookups are noted before the stamp; the stamp refiles the item so it is downloaded as
    // changed.
    Stamp(*item);
    return true;
}

bool SyncService::Tombstone(int type, uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    StoredItem* item = FindLocked(type, id);
    if (item == nullptr || item->Deleted != 0)
        return false;
    // A record's alerts, tag assignments and sharing items go with it.
    TombstoneLocked(*item);
    if (type == kRecords)
        TombstoneDependents(*item);
    return true;
}

bool SyncService::DeleteOrganizer(uint32_t organizerId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    StoredItem* organizer = FindLocked(kOrganizers, organizerId);
    if (organizer == nullptr || organizer->Deleted != 0)
        return false;
    TombstoneLocked(*organizer);
    // Record ids are gathered first and their dependents handled after the walk, so
    // TombstoneDependents' own walk of the store does not run inside this one.
    std::vector<uint32_t> records;
    for (StoredItem& item : items_) {
        // Alerts are not matched by OrganizerID here; they are removed through TombstoneDependents
        // of their records.
        const bool owned =
            (item.Type == kRecords || item.Type == kTags || item.Type == kTagsAssign || item.Type == kSharing) &&
            item.Number("OrganizerID") == organizerId;
        if (!owned || item.Deleted != 0)
            continue;
        if (item.Type == kRecords)
            records.push_back(item.ID);
        TombstoneLocked(item);
    }
    for (uint32_t id : records) {
        if (const StoredItem* record = FindLocked(kRecords, id))
            TombstoneDependents(*record);
    }
    for (auto& [key, relation] : relations_) {
        if (key.second != organizerId || relation.Deleted != 0)
            continue;
        // The relations take the organizer's deletion stamp, and each affected user's recalc
        // counter moves, so their next UsersOrganizers flags a recalculation.
        relation.Deleted = organizer->Changed;
        ++recalc_[key.first];
    }
    return true;
}

bool SyncService::SetIdText(int type, uint32_t id, const std::string& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    StoredItem* item = FindLocked(type, id);
    // Works on tombstones too; ItemText then writes this text in place of the numeric ID.
    if (item == nullptr)
        return false;
    item->IdText = text;
    return true;
}

std::vector<StoredItem> SyncService::Items(int type) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<StoredItem> found;
    // Copies include tombstones, in store order.
    for (const StoredItem& item : items_) {
        if (item.Type == type)
            found.push_back(item);
    }
    return found;
}

bool SyncService::Find(int type, uint32_t id, StoredItem& out) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = index_.find({type, id});
    if (found == index_.end())
        return false;
    // A copy; tombstones are found as well.
    out = items_[found->second];
    return true;
}

int SyncService::LiveCount(int type) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [&](const StoredItem& i) { return i.Type == type && i.Deleted == 0; }));
}

std::map<std::tuple<uint32_t, uint32_t, int, uint32_t>, UploadMapEntry> SyncService::UploadMap() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A copy taken under the lock.
    return uploadMap_;
}

// ---------------------------------------------------------------------------
// Store rules

StoredItem* SyncService::FindLocked(int type, uint32_t id)
{
    // The caller holds mutex_. The pointer is to the stored item and reflects later changes to it.
    auto found = index_.find({type, id});
    return found != index_.end() ? &items_[found->second] : nullptr;
}

bool SyncService::Relation(uint32_t userId, uint32_t organizerId, int* origin, int* subscribe) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const StoredItem* relation = RelationOf(userId, organizerId);
    // On false, `origin` and `subscribe` are left untouched.
    if (relation == nullptr || relation->Deleted != 0)
        return false;
    *origin = static_cast<int>(relation->Number("Origin"));
    *subscribe = static_cast<int>(relation->Number("Subscribe"));
    return true;
}

int SyncService::SubscribersCount(uint32_t organizerId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    int count = 0;
    for (const auto& [key, relation] : relations_) {
        // Counts relations with origin 50 and subscribe 1, 10 or 20 that are not deleted; the
        // three relations of organizer 604 in the demo data give 3.
        uint32_t subscribe = relation.Number("Subscribe");
        if (key.second == organizerId && relation.Deleted == 0 && relation.Number("Origin") == 50 &&
            (subscribe == 1 || subscribe == 10 || subscribe == 20))
            ++count;
    }
    return count;
}

uint32_t SyncService::ServerIdOf(uint32_t userId, uint32_t instId, int type, uint32_t id) const
{
    // Permanent ids come back unchanged without taking the lock. An unknown temporary id gives 0,
    // while a known one gives its server id even after the answer was written, unlike Resolve.
    if (id < kFirstTemporaryID)
        return id;
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = uploadMap_.find({userId, instId, type, id});
    return found != uploadMap_.end() ? found->second.ServerID : 0;
}

const StoredItem* SyncService::RelationOf(uint32_t userId, uint32_t organizerId) const
{
    auto found = relations_.find({userId, organizerId});
    return found != relations_.end() ? &found->second : nullptr;
}

bool SyncService::Relates(uint32_t userId, uint32_t organizerId) const
{
    // Any stored relation counts, including one DeleteOrganizer marked deleted; Relation and
    // MayWrite check Deleted themselves.
    return RelationOf(userId, organizerId) != nullptr;
}

bool SyncService::MayWrite(uint32_t userId, uint32_t organizerId) const
{
    const StoredItem* relation = RelationOf(userId, organizerId);
    if (relation == nullptr || relation->Deleted != 0)
        return false;
    uint32_t origin = relation->Number("Origin");
    uint32_t subscribe = relation->Number("Subscribe");
    // Origin 1 or 10, or subscribe 10 or 20: the demo user's relation (50, 5) to organizer 603
    // gives false, and her (10, 1) to 502 gives true.
    return origin == 1 || origin == 10 || subscribe == 10 || subscribe == 20;
}

bool SyncService::Visible(const StoredItem& item, uint32_t userId) const
{
    // An item still waiting on a temporary id is hidden from every user until ResolvePending
    // clears its last pending reference.
    if (!item.PendingReferences.empty())
        return false;
    switch (item.Type) {
    case kRecords:
    case kTags:
    case kTagsAssign:
    case kSharing:
        return Relates(userId, item.Number("OrganizerID"));
    case kAlerts:
    case kContacts:
    case kGroups:
    case kGroupsAssign:
        return item.Number("UserID") == userId;
    case kNotifications:
        return item.Number("RecipientUserID") == userId;
    case kContactsRequests:
        return item.Number("ContactUserID") == userId;
    case kEventTypes:
        // An event type created by user 0 is visible to every user.
        return item.Number("CreatedByUserID") == 0 || item.Number("CreatedByUserID") == userId;
    case kOrganizers:
        return Relates(userId, item.ID);
    default:
        return false;
    }
}

std::string SyncService::ItemText(const StoredItem& item, uint32_t userId) const
{
    // The fields are copied, so `fields[key]` below can fill missing keys with "" without changing
    // the stored item.
    std::string text = Element("ID", item.IdText.empty() ? std::to_string(item.ID) : item.IdText);
    std::map<std::string, std::string> fields = item.Fields;
    if (item.Type == kOrganizers) {
        const StoredItem* relation = RelationOf(userId, item.ID);
        // Organizers carry the asking user's own Origin and Subscribe, or "0" without a relation,
        // not the values stored on the organizer item.
        fields["Origin"] = relation != nullptr ? relation->Field("Origin") : "0";
        fields["Subscribe"] = relation != nullptr ? relation->Field("Subscribe") : "0";
    }
    text += Element("Created", std::to_string(item.Created));
    text += Element("Changed", std::to_string(item.Changed));
    text += Element("Deleted", std::to_string(item.Deleted));
    // Keys absent from the item come out as empty elements, in the section's order.
    for (const char* key : SectionOf(item.Type).Keys)
        text += Element(key, fields[key]);
    return text;
}

std::vector<const StoredItem*> SyncService::Page(int type, uint32_t organizerId, uint32_t userId, int64_t after,
                                                 int64_t offset, size_t limit) const
{
    std::vector<const StoredItem*> page;
    // A negative offset counts as 0.
    auto skip = static_cast<size_t>(std::max<int64_t>(0, offset));
    // False once the page is full.
    auto take = [&](const StoredItem& item) {
        // Skipped items do not use up the offset; only items this user can see in the wanted
        // organizer count.
        if (!Visible(item, userId) || (organizerId != 0 && item.Number("OrganizerID") != organizerId))
            return true;
        if (skip > 0) {
            --skip;
            return true;
        }
        if (page.size() >= limit)
            return false;
        page.push_back(&item);
        return true;
    };
    // From the first item stamped after t (at or after t when so set).
    if (organizerId != 0 && HeldByOrganizer(type)) {
        // lower_bound from id 0 includes items stamped exactly `after`; upper_bound past
        // UINT32_MAX starts after all of them.
        auto it = atOrAfter_ ? byOrganizer_.lower_bound({type, organizerId, after, 0})
                             : byOrganizer_.upper_bound({type, organizerId, after, UINT32_MAX});
        for (; it != byOrganizer_.end() && std::get<0>(it->first) == type && std::get<1>(it->first) == organizerId;
             ++it) {
            if (!take(*it->second))
                break;
        }
        return page;
    }
    // Without an organizer, or for a type not held by organizers, the global stamp order is
    // walked, and take still filters on OrganizerID when one is given.
    auto it = atOrAfter_ ? byStamp_.lower_bound({type, after, 0}) : byStamp_.upper_bound({type, after, UINT32_MAX});
    for (; it != byStamp_.end() && std::get<0>(it->first) == type; ++it) {
        if (!take(*it->second))
            break;
    }
    return page;
}

std::string SyncService::Section(const char* name, const std::vector<const StoredItem*>& items, uint32_t userId) const
{
    std::string section = "<" + std::string(name) + ">";
    // Items are numbered from 0 inside the section; an empty list gives just the opening and
    // closing tags.
    for (size_t i = 0; i < items.size(); ++i)
        section += "<" + std::to_string(i) + ">" + ItemText(*items[i], userId) + "</" + std::to_string(i) + ">";
    return section + "</" + name + ">";
}

void SyncService::Stamp(StoredItem& item)
{
    // The only place Changed moves, apart from StampAtOrBefore. Created is set once, on the first
    // stamp.
    item.Changed = NextStamp();
    if (item.Created == 0)
        item.Created = item.Changed;
    // An item not yet stored is not in filed_, so Refile does nothing, and Store files it when it
    // is added.
    Refile(item);
}

StoredItem& SyncService::Store(StoredItem item)
{
    // index_ gets the position the item is about to take; filing happens after the push so the
    // stored pointers refer to the stored item.
    index_[{item.Type, item.ID}] = items_.size();
    items_.push_back(std::move(item));
    File(items_.back());
    return items_.back();
}

void SyncService::Refile(const StoredItem& item)
{
    auto filed = filed_.find(&item);
    if (filed == filed_.end())
        return;
    // The stamp and organizer recorded at filing time are used, because the item's own Changed and
    // OrganizerID may already be new; this is how a record moved by SaveToOrganizerID leaves its
    // old organizer's order.
    const auto [changed, organizerId] = filed->second;
    byStamp_.erase({item.Type, changed, item.ID});
    if (HeldByOrganizer(item.Type))
        byOrganizer_.erase({item.Type, organizerId, changed, item.ID});
    File(item);
}

void SyncService::File(const StoredItem& item)
{
    const uint32_t organizerId = HeldByOrganizer(item.Type) ? item.Number("OrganizerID") : 0;
    byStamp_[{item.Type, item.Changed, item.ID}] = &item;
    if (HeldByOrganizer(item.Type))
        byOrganizer_[{item.Type, organizerId, item.Changed, item.ID}] = &item;
    filed_[&item] = {item.Changed, organizerId};
}

void SyncService::TombstoneLocked(StoredItem& item)
{
    Stamp(item);
    // Deleted equals the new Changed, so the tombstone is downloaded by every client whose last
    // stamp is older.
    item.Deleted = item.Changed;
}

void SyncService::TombstoneDependents(const StoredItem& record)
{
    // Walks the whole store; only live alerts, tag assignments and sharing items with this
    // RecordID are tombstoned.
    for (StoredItem& item : items_) {
        bool dependent = (item.Type == kAlerts || item.Type == kTagsAssign || item.Type == kSharing) &&
                         item.Number("RecordID") == record.ID;
        if (dependent && item.Deleted == 0)
            TombstoneLocked(item);
    }
}

void SyncService::Violate(const std::string& kind, const std::string& key, const std::string& detail)
{
    // Logged under the API path with the given kind, key and detail.
    accounts_.RecordViolation({kind, AccountService::kApiPath, key, detail});
}

// ---------------------------------------------------------------------------
// Downloads

std::string SyncService::UsersOrganizers(const FormFields& fields, const Account* account)
{
    uint32_t userId = account->UserID;
    std::string answer = "<handshake>1</handshake>";
    // The account block is built before mutex_ is taken, so the store's lock is not held during
    // that call.
    answer += accounts_.AccountBlock(*account, 0, false);
    std::lock_guard<std::mutex> guard(mutex_);
    // operator[] starts an unseen user at 0; a client that sends no LastRecalc yet gets the recalc
    // flag, because "0" differs from an empty field.
    uint32_t recalc = recalc_[userId];
    if (std::to_string(recalc) != FieldValue(fields, "UsersOrganizersLastRecalc"))
        answer += Element("UsersOrganizersRecalc", "1");
    answer += Element("UsersOrganizersLastRecalc", std::to_string(recalc));
    std::string triples;
    for (const auto& [key, relation] : relations_) {
        // One "id,origin,subscribe;" triple for each live relation of the user.
        if (key.first == userId && relation.Deleted == 0)
            triples +=
                std::to_string(key.second) + "," + relation.Field("Origin") + "," + relation.Field("Subscribe") + ";";
    }
    answer += Element("UsersOrganizers", triples) + Element("InContactsGroups", "") + Element("InContactsLists", "");
    answer += Element("newest-version", std::to_string(accounts_.NewestVersion()));
    std::vector<const StoredItem*> organizers =
        Page(kOrganizers, 0, userId, Signed(fields, "OrganizersLastReq"), 0, items_.size());
    return answer + "<api-sync-pim>" + Section("Organizers", organizers, userId) + "</api-sync-pim>";
}

std::string SyncService::UsersData(const FormFields& fields, const Account* account)
{
    uint32_t userId = account->UserID;
    std::lock_guard<std::mutex> guard(mutex_);
    // A limit of 0 or less pages without a limit.
    auto limit = arrayLimit_ > 0 ? static_cast<size_t>(arrayLimit_) : SIZE_MAX;
    std::string answer = "<handshake>1</handshake>" + Element("array-limit", std::to_string(arrayLimit_)) +
                         Element("newest-version", std::to_string(accounts_.NewestVersion())) + "<api-sync-pim>";
    static const std::pair<int, const char*> collections[] = {
        {kEventTypes, "ET"}, {kNotifications, "N"},  {kContacts, "C"}, {kContactsRequests, "CR"},
        {kGroups, "CG"},     {kGroupsAssign, "CGA"}, {kAlerts, "A"}};
    // Each collection reads its own stamp and offset fields, such as tA and bA for alerts, and is
    // paged on its own.
    for (const auto& [type, suffix] : collections) {
        std::vector<const StoredItem*> page = Page(type, 0, userId, Signed(fields, std::string("t") + suffix),
                                                   Signed(fields, std::string("b") + suffix), limit);
        answer += Section(SectionOf(type).Name, page, userId);
    }
    return answer + "</api-sync-pim>";
}

std::string SyncService::Records(const FormFields& fields, const Account* account)
{
    uint32_t userId = account->UserID;
    std::lock_guard<std::mutex> guard(mutex_);
    auto limit = arrayLimit_ > 0 ? static_cast<size_t>(arrayLimit_) : SIZE_MAX;
    std::vector<const StoredItem*> records;
    std::vector<const StoredItem*> tags;
    std::vector<const StoredItem*> assignments;
    for (const auto& [key, value] : fields) {
        // Only fields named "tR" followed by an organizer id start a page; an organizer the user
        // has no relation with is skipped.
        if (key.rfind("tR", 0) != 0)
            continue;
        std::string id = key.substr(2);
        auto organizer = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
        if (!Relates(userId, organizer))
            continue;
        auto add = [&](std::vector<const StoredItem*>& into, int type, const std::string& name) {
            // The same id suffix selects each type's own stamp and offset, such as tT12 and bT12
            // for the tags of organizer 12. The limit applies to each organizer separately, so one
            // answer can hold more than the limit.
            std::vector<const StoredItem*> page =
                Page(type, organizer, userId, Signed(fields, "t" + name + id), Signed(fields, "b" + name + id), limit);
            into.insert(into.end(), page.begin(), page.end());
        };
        add(records, kRecords, "R");
        add(tags, kTags, "T");
        add(assignments, kTagsAssign, "TA");
    }
    // Sharing is not paged: everything changed after tS in one answer.
    std::vector<const StoredItem*> sharing = Page(kSharing, 0, userId, Signed(fields, "tS"), 0, items_.size());
    return "<handshake>1</handshake>" + Element("array-limit", std::to_string(arrayLimit_)) +
           Element("newest-version", std::to_string(accounts_.NewestVersion())) + "<api-sync-pim>" +
           Section("Records", records, userId) + Section("Tags", tags, userId) +
           Section("TagsAssign", assignments, userId) + Section("Sharing", sharing, userId) + "</api-sync-pim>";
}

std::string SyncService::CheckOrganizers(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::string answer = "<handshake>1</handshake>";
    // Each ';'-separated id gets its own element, 1 only for a stored, live organizer the user
    // relates to.
    for (const std::string& text : Split(FieldValue(fields, "oids"), ';')) {
        auto id = static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
        const StoredItem* organizer = FindLocked(kOrganizers, id);
        bool exists = organizer != nullptr && organizer->Deleted == 0 && Relates(account->UserID, id);
        answer += Element("organizer-exists-" + std::to_string(id), exists ? "1" : "0");
    }
    return answer;
}

std::string SyncService::UpdatedRecords(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::string list;
    int count = 0;
    // Reads r0/c0, r1/c1, and so on, stopping at the first missing rN.
    for (int i = 0; HasField(fields, "r" + std::to_string(i)); ++i) {
        uint32_t id = Unsigned(fields, "r" + std::to_string(i));
        if (id >= kFirstTemporaryID) {
            auto mapped = uploadMap_.find({account->UserID, Unsigned(fields, "InstID"), kRecords, id});
            // An unknown temporary id becomes 0, which finds no record.
            id = mapped != uploadMap_.end() ? mapped->second.ServerID : 0;
        }
        const StoredItem* record = FindLocked(kRecords, id);
        // A record is sent only if it is visible and its Changed differs from the cN the client
        // holds; the entries are renumbered from 0, so r0 changed and r1 unchanged give a single
        // <0>.
        if (record == nullptr || !Visible(*record, account->UserID) ||
            record->Changed == Signed(fields, "c" + std::to_string(i)))
            continue;
        list +=
            "<" + std::to_string(count) + ">" + ItemText(*record, account->UserID) + "</" + std::to_string(count) + ">";
        ++count;
    }
    return "<handshake>1</handshake><records>" + list + "</records>";
}

std::string SyncService::OneRecord(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t id = Unsigned(fields, "RecordID");
    // The element name keeps the id as asked, temporary or not, so the client can match the answer
    // to its request.
    const std::string asked = std::to_string(id);
    if (id >= kFirstTemporaryID) {
        auto mapped = uploadMap_.find({account->UserID, Unsigned(fields, "InstID"), kRecords, id});
        id = mapped != uploadMap_.end() ? mapped->second.ServerID : 0;
    }
    const StoredItem* record = FindLocked(kRecords, id);
    if (record == nullptr || !Visible(*record, account->UserID))
        return "<handshake>1</handshake>";
    // Tombstones go out too: a record deleted meanwhile closes the editor.
    std::vector<const StoredItem*> sharing;
    // Unlike the record itself, only live sharing items are counted and sent.
    for (const StoredItem& item : items_)
        if (item.Type == kSharing && item.Deleted == 0 && item.Number("RecordID") == record->ID &&
            Visible(item, account->UserID))
            sharing.push_back(&item);
    const std::string name = "pim-record-id-" + asked;
    std::string answer =
        "<handshake>1</handshake><" + name + ">" + ItemText(*record, account->UserID) + "</" + name + ">";
    answer += Element("sharing-count", std::to_string(sharing.size()));
    if (!sharing.empty())
        answer += Section("Sharing", sharing, account->UserID);
    return answer;
}

// ---------------------------------------------------------------------------
// Uploads

bool SyncService::Resolve(uint32_t userId, uint32_t instId, int type, uint32_t id, uint32_t& resolved, bool& pending)
{
    // A permanent id passes unchanged. An unknown temporary id is reported as pending and stays as
    // it is. Once the answer carrying its server id has been written, a temporary id is refused
    // (false); before that, as with a retried upload, it resolves to the server id.
    resolved = id;
    pending = false;
    if (id < kFirstTemporaryID)
        return true;
    auto found = uploadMap_.find({userId, instId, type, id});
    if (found == uploadMap_.end()) {
        pending = true;
        return true;
    }
    if (found->second.Answered)
        return false;
    resolved = found->second.ServerID;
    return true;
}

void SyncService::ResolvePending(int type, uint32_t temporaryId, uint32_t serverId)
{
    auto holders = pendingHolders_.find({type, temporaryId});
    if (holders == pendingHolders_.end())
        return;
    // The holder list is moved out and erased first, so the entry is gone even for holders no
    // longer stored.
    std::vector<std::pair<int, uint32_t>> keys = std::move(holders->second);
    pendingHolders_.erase(holders);
    for (const auto& [holderType, holderId] : keys) {
        StoredItem* item = FindLocked(holderType, holderId);
        if (item == nullptr)
            continue;
        auto& refs = item->PendingReferences;
        bool changed = false;
        for (auto it = refs.begin(); it != refs.end();) {
            if (std::get<1>(*it) == type && std::get<2>(*it) == temporaryId) {
                // The field gets the server id, and only references to this (type, id) are
                // removed.
                item->Fields[std::get<0>(*it)] = std::to_string(serverId);
                it = refs.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        // Restamping refiles the item; once no references are left, Visible shows it and the next
        // download sends it.
        if (changed)
            Stamp(*item);
    }
}

void SyncService::NoteLookups(const StoredItem& item)
{
    // Repeated calls for the same alert add repeated entries to this multimap; KeepRecordAlert
    // checks each candidate against the store.
    if (item.Type == kAlerts)
        alertsByRecord_.emplace(item.Number("RecordID"), item.ID);
    // A holder is listed at most once per (type, id) it waits on.
    for (const auto& reference : item.PendingReferences) {
        std::vector<std::pair<int, uint32_t>>& keys = pendingHolders_[{std::get<1>(reference), std::get<2>(reference)}];
        if (std::find(keys.begin(), keys.end(), std::make_pair(item.Type, item.ID)) == keys.end())
            keys.emplace_back(item.Type, item.ID);
    }
}

void SyncService::KeepRecordAlert(const StoredItem& record, uint32_t userId, const FormFields& fields)
{
    // The last live one in the store's order, as a walk of the store finds.
    StoredItem* alert = nullptr;
    // Keeps at most one live alert per record and user from the form's first alert (Alerts_Types0,
    // _Days0, _Hours0, _Minutes0).
    size_t alertPlace = 0;
    auto candidates = alertsByRecord_.equal_range(record.ID);
    for (auto it = candidates.first; it != candidates.second; ++it) {
        auto place = index_.find({kAlerts, it->second});
        // Candidates come in multimap order, not store order, so a later store position replaces
        // an earlier pick; stale or unknown entries are skipped.
        if (place == index_.end() || (alert != nullptr && place->second <= alertPlace))
            continue;
        StoredItem& item = items_[place->second];
        if (item.Deleted == 0 && item.Number("RecordID") == record.ID && item.Number("UserID") == userId) {
            alert = &item;
            alertPlace = place->second;
        }
    }
    uint32_t type = Unsigned(fields, "Alerts_Types0");
    // Type 0, or an undated record, means no alert: an existing one is tombstoned.
    if (type == 0 || record.Number("HasBegin") == 0) {
        if (alert != nullptr)
            TombstoneLocked(*alert);
        return;
    }
    int64_t days = Signed(fields, "Alerts_Days0");
    int64_t hours = Signed(fields, "Alerts_Hours0");
    int64_t minutes = Signed(fields, "Alerts_Minutes0");
    // Example: begin 10:00 with 0 days, 1 hour and 15 minutes gives an alert at 08:45 on the
    // begin's date.
    int64_t when =
        LocalTime(record.Field("DateBegin"), record.Field("TimeBegin")) - (days * 86400 + hours * 3600 + minutes * 60);
    std::map<std::string, std::string> values = {{"OrganizerID", record.Field("OrganizerID")},
                                                 {"RecordID", std::to_string(record.ID)},
                                                 {"UserID", std::to_string(userId)},
                                                 {"Type", std::to_string(type)},
                                                 {"DaysBefore", std::to_string(days)},
                                                 {"HoursBefore", std::to_string(hours)},
                                                 {"MinutesBefore", std::to_string(minutes)},
                                                 {"AlertTimestamp", std::to_string(when)},
                                                 {"Settings", "{}"}};
    if (alert != nullptr) {
        // Restamped only when something differs, so a resave with the same alert does not send it
        // again.
        if (alert->Fields != values) {
            alert->Fields = values;
            Stamp(*alert);
        }
        return;
    }
    StoredItem made;
    made.Type = kAlerts;
    made.ID = NextID();
    made.Fields = values;
    // A new alert is stamped before it is stored; NoteLookups then registers it under its record.
    Stamp(made);
    NoteLookups(Store(std::move(made)));
}

void SyncService::ApplyRecordTag(StoredItem& record, uint32_t tagId)
{
    bool live = false;
    // Gives the record exactly one live tag assignment: others of this record are tombstoned, and
    // a matching one is kept.
    for (StoredItem& item : items_) {
        if (item.Type != kTagsAssign || item.Deleted != 0 || item.Number("RecordID") != record.ID)
            continue;
        if (item.Number("TagID") == tagId)
            live = true;
        else
            TombstoneLocked(item);
    }
    if (live)
        return;
    StoredItem made;
    made.Type = kTagsAssign;
    made.ID = NextID();
    made.Fields = {{"OrganizerID", record.Field("OrganizerID")},
                   {"RecordID", std::to_string(record.ID)},
                   {"TagID", std::to_string(tagId)}};
    Stamp(made);
    Store(std::move(made));
}

bool SyncService::ReadSharingFragment(const FormFields& fields, uint32_t userId, uint32_t instId,
                                      std::vector<std::pair<int, uint32_t>>& wanted, bool& pending)
{
    constexpr struct {
        const char* Key;
        int SharingType;
        // Groups become sharing type 1 and contacts type 2; each list is ';'-separated ids.
        int Referenced;
    } kLists[] = {{"Sharing_Groups", 1, kGroups}, {"Sharing_Contacts", 2, kContacts}};
    for (const auto& list : kLists) {
        const std::string value = FieldValue(fields, list.Key);
        size_t from = 0;
        while (from < value.size()) {
            size_t end = value.find(';', from);
            if (end == std::string::npos)
                end = value.size();
            const uint32_t id =
                static_cast<uint32_t>(std::strtoul(value.substr(from, end - from).c_str(), nullptr, 10));
            from = end + 1;
            // An empty or non-numeric part reads as 0 and is skipped.
            if (id == 0)
                continue;
            uint32_t resolved = id;
            bool waiting = false;
            // One stale id refuses the whole fragment, so the record's sharing is left as it was.
            if (!Resolve(userId, instId, list.Referenced, id, resolved, waiting)) {
                Violate("stale-reference", list.Key, std::to_string(id));
                return false;
            }
            pending = pending || waiting;
            // A pending id is added still temporary; Upsync then skips ApplyRecordSharing.
            wanted.emplace_back(list.SharingType, resolved);
        }
    }
    return true;
}

void SyncService::ApplyRecordSharing(uint32_t recordId, const std::vector<std::pair<int, uint32_t>>& wanted)
{
    // A copy, so its fields stay usable while new sharing items are stored.
    const StoredItem record = *FindLocked(kRecords, recordId);
    std::vector<std::pair<int, uint32_t>> missing = wanted;
    for (StoredItem& item : items_) {
        if (item.Type != kSharing || item.Deleted != 0 || item.Number("RecordID") != recordId)
            continue;
        // A live sharing item that matches an entry in `wanted` uses up that entry; any other live
        // sharing item of the record is tombstoned, and what is left in `missing` is created.
        auto kept = std::find(missing.begin(), missing.end(),
                              std::pair<int, uint32_t>{static_cast<int>(item.Number("Type")), item.Number("ObjectID")});
        if (kept != missing.end())
            missing.erase(kept);
        else
            TombstoneLocked(item);
    }
    for (const auto& [sharingType, objectId] : missing) {
        StoredItem made;
        made.Type = kSharing;
        made.ID = NextID();
        // Each new sharing item copies the record's organizer, type and dates, with rights 1.
        made.Fields = {{"OrganizerID", record.Field("OrganizerID")},
                       {"RecordID", std::to_string(recordId)},
                       {"Type", std::to_string(sharingType)},
                       {"ObjectID", std::to_string(objectId)},
                       {"Rights", "1"},
                       {"RecordType", record.Field("Type")},
                       {"HasBegin", record.Field("HasBegin")},
                       {"DateBegin", record.Field("DateBegin")},
                       {"DateEnd", record.Field("DateEnd")}};
        Stamp(made);
        Store(std::move(made));
    }
    // The record is looked up again after the Store calls rather than through a pointer held
    // across them.
    FindLocked(kRecords, recordId)->Fields["Shared"] = wanted.empty() ? "0" : "1";
}

std::string SyncService::Upsync(const FormFields& fields, const Account* account)
{
    uint32_t userId = account->UserID;
    uint32_t instId = Unsigned(fields, "InstID");
    // UpSync names the type and UpSyncID the item, temporary or permanent; a positive Deleted
    // uploads a deletion.
    int type = static_cast<int>(Signed(fields, "UpSync"));
    uint32_t upId = Unsigned(fields, "UpSyncID");
    int64_t deleted = Signed(fields, "Deleted");
    // Organizers cannot be uploaded, nor can types outside 1 to 12.
    if (type < 1 || type > 12 || type == kOrganizers)
        return Refusal("Nezn\xE1m\xFD typ.");
    if (type == kRecords && Signed(fields, "Virtual") != 0)
        return Refusal("Virtu\xE1ln\xED z\xE1znam.");

    std::lock_guard<std::mutex> guard(mutex_);
    // References first: a stale one refuses the whole upload.
    std::map<std::string, std::string> values;
    std::vector<std::tuple<std::string, int, uint32_t>> pendingRefs;
    for (const auto& [key, value] : fields) {
        // Record form keys are renamed first; keys not in the section (UpSync, InstID and the
        // like) are dropped.
        std::string itemKey = type == kRecords ? RecordItemKey(key) : key;
        const auto& keys = SectionOf(type).Keys;
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return itemKey == k; }) != keys.end())
            values[itemKey] = value;
    }
    std::vector<std::pair<std::string, int>> references = ReferencesOf(type);
    if (type == kRecords)
        references.emplace_back("TagID", kTags);
    uint32_t recordTag = 0;
    // Reference ids are read from the raw form fields. Only references already kept in `values`
    // are rewritten to the server id. TagID is not a record key, so it is held in recordTag, and 0
    // while still pending.
    for (const auto& [field, referenced] : references) {
        uint32_t id = Unsigned(fields, field);
        uint32_t resolved = id;
        bool pending = false;
        if (!Resolve(userId, instId, referenced, id, resolved, pending)) {
            Violate("stale-reference", field, std::to_string(id));
            return Refusal("Zastaral\xFD odkaz.");
        }
        if (pending)
            pendingRefs.emplace_back(field, referenced, id);
        if (field == "TagID")
            recordTag = pending ? 0 : resolved;
        else if (values.count(field) != 0)
            values[field] = std::to_string(resolved);
    }

    // The sharing fragment: when sent, it is the record's whole sharing; one
    // that names an item not yet confirmed waits, as a pending tag does.
    const bool sharingSent =
        type == kRecords && (HasField(fields, "Sharing_Groups") || HasField(fields, "Sharing_Contacts"));
    std::vector<std::pair<int, uint32_t>> recordSharing;
    bool sharingPending = false;
    if (sharingSent && !ReadSharingFragment(fields, userId, instId, recordSharing, sharingPending))
        return Refusal("Zastaral\xFD odkaz.");

    // Rights.
    uint32_t organizerId = static_cast<uint32_t>(std::strtoul(values["OrganizerID"].c_str(), nullptr, 10));
    if (type == kRecords && Unsigned(fields, "SaveToOrganizerID") != 0)
        organizerId = Unsigned(fields, "SaveToOrganizerID");
    // Rights are checked only after the target item is found, so deletions of unknown items and
    // re-uploads to tombstones answer without this check. Any type not listed is allowed.
    auto allowed = [&]() {
        switch (type) {
        case kRecords:
        case kTags:
        case kTagsAssign:
        case kSharing:
            return MayWrite(userId, organizerId);
        case kAlerts:
        case kGroups:
        case kGroupsAssign:
        case kContacts:
            return std::strtoul(values["UserID"].c_str(), nullptr, 10) == userId;
        case kEventTypes:
            return std::strtoul(values["CreatedByUserID"].c_str(), nullptr, 10) == userId;
        default:
            return true;
        }
    };

    // The item: a retry of an unanswered temporary id, a new item, or a
    // known one.
    StoredItem* item = nullptr;
    MapKey mapKey{userId, instId, type, upId};
    // A temporary id not yet answered reaches the item its first upload made, so a retried upload
    // does not duplicate it. An answered or unknown one leaves `item` null and makes a new item.
    if (upId >= kFirstTemporaryID) {
        auto mapped = uploadMap_.find(mapKey);
        if (mapped != uploadMap_.end() && !mapped->second.Answered)
            item = FindLocked(type, mapped->second.ServerID);
    } else {
        item = FindLocked(type, upId);
        if (item == nullptr) {
            // Deleting an unknown permanent id is answered as done, with a fresh stamp; any other
            // upload to it is refused.
            if (deleted > 0)
                return "<handshake>1</handshake>" + Element("uploaded-sync-new-id", std::to_string(upId)) +
                       Element("uploaded-sync-new-changed", std::to_string(NextStamp()));
            return Refusal("Polo\x9Eka neexistuje.");
        }
    }
    // A tombstone is not revived: it is only restamped, and the answer reports success.
    if (item != nullptr && item->Deleted != 0) {
        Stamp(*item);
        return "<handshake>1</handshake>" + Element("uploaded-sync-new-id", std::to_string(item->ID)) +
               Element("uploaded-sync-new-changed", std::to_string(item->Changed));
    }
    if (!allowed())
        return Refusal("Nedostate\xE8n\xE1 pr\xE1va.");

    bool isNew = item == nullptr;
    if (isNew && type == kTagsAssign) {
        // One live assignment per (record, tag).
        for (StoredItem& other : items_) {
            // A new assignment equal to a live one (same record and tag, with no pending
            // references on either side) updates that one instead of adding a second.
            if (other.Type == kTagsAssign && other.Deleted == 0 && deleted == 0 &&
                other.Number("RecordID") == std::strtoul(values["RecordID"].c_str(), nullptr, 10) &&
                other.Number("TagID") == std::strtoul(values["TagID"].c_str(), nullptr, 10) &&
                other.PendingReferences.empty() && pendingRefs.empty()) {
                item = &other;
                break;
            }
        }
    }
    if (item == nullptr) {
        StoredItem made;
        made.Type = type;
        made.ID = NextID();
        for (const char* key : SectionOf(type).Keys)
            made.Fields[key] = IsTextKey(key) ? "" : "0";
        // A new record created with "0" as CreatedByUserID gets the uploader.
        if (type == kRecords && values["CreatedByUserID"] == "0")
            values["CreatedByUserID"] = std::to_string(userId);
        item = &Store(std::move(made));
    } else if (type == kRecords) {
        // A known record keeps its creator whatever the upload says.
        values.erase("CreatedByUserID");
    }
    for (auto& [key, value] : values) {
        if (key != "Deleted")
            item->Fields[key] = value;
    }
    if (type == kRecords) {
        // Records take the checked organizer, which applies a SaveToOrganizerID move.
        item->Fields["OrganizerID"] = std::to_string(organizerId);
        item->Fields["PlainText"] = PlainOf(item->Field("Text"));
        item->Fields["SearchablePlainText"] = SearchableOf(item->Fields["PlainText"]);
        item->Fields["PlainNote"] = PlainOf(item->Field("Note"));
        item->Fields["SearchablePlainNote"] = SearchableOf(item->Fields["PlainNote"]);
    }
    // The pending set is replaced on every upload, and NoteLookups lists this item under each id
    // it still waits for.
    item->PendingReferences = pendingRefs;
    NoteLookups(*item);
    Stamp(*item);
    uint32_t itemId = item->ID;
    if (deleted > 0) {
        // A deleted upload still keeps the fields just written; the tombstone takes this stamp.
        item->Deleted = item->Changed;
        if (type == kRecords)
            TombstoneDependents(*item);
    } else if (type == kRecords) {
        // A copy is passed because KeepRecordAlert stores items, and the record is found again by
        // id for the tag and sharing steps.
        StoredItem record = *item;
        KeepRecordAlert(record, userId, fields);
        if (recordTag > 0)
            ApplyRecordTag(*FindLocked(kRecords, itemId), recordTag);
        if (sharingSent && !sharingPending)
            ApplyRecordSharing(itemId, recordSharing);
    }
    item = FindLocked(type, itemId);
    if (upId >= kFirstTemporaryID) {
        // Answered stays false until the answer is written, so a retry in the meantime still
        // reaches this item.
        uploadMap_[mapKey] = {itemId, false};
        // Items that were waiting on this temporary id get the server id now.
        ResolvePending(type, upId, itemId);
        AccountService::WhenAnswerWritten([this, mapKey, itemId] {
            std::lock_guard<std::mutex> written(mutex_);
            auto entry = uploadMap_.find(mapKey);
            // Set only if the entry still points at this item; a later upload with the same
            // temporary id may have replaced it.
            if (entry != uploadMap_.end() && entry->second.ServerID == itemId)
                entry->second.Answered = true;
        });
    }
    // Found again so the answer reports the item's stamp after all the steps above.
    item = FindLocked(type, itemId);
    return "<handshake>1</handshake>" + Element("uploaded-sync-new-id", std::to_string(itemId)) +
           Element("uploaded-sync-new-changed", std::to_string(item->Changed)) +
           Element("newest-version", std::to_string(accounts_.NewestVersion()));
}

// ---------------------------------------------------------------------------
// Series

std::string SyncService::DeleteSeries(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t master = Unsigned(fields, "mid");
    uint32_t resolved = master;
    bool pending = false;
    // Resolve's result is not checked: an answered or unknown temporary id leaves `resolved` as
    // that id, which matches no occurrence.
    Resolve(account->UserID, Unsigned(fields, "InstID"), kRecords, master, resolved, pending);
    std::vector<uint32_t> occurrences;
    // Only occurrences are tombstoned, along with their dependents; the master record itself
    // stays.
    for (const StoredItem& item : items_) {
        if (item.Type == kRecords && item.Deleted == 0 && item.Number("RecurrenceMasterID") == resolved)
            occurrences.push_back(item.ID);
    }
    for (uint32_t id : occurrences) {
        StoredItem* record = FindLocked(kRecords, id);
        TombstoneLocked(*record);
        TombstoneDependents(*record);
    }
    return "<handshake>1</handshake>";
}

std::string SyncService::SaveSeries(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t masterId = Unsigned(fields, "mid");
    uint32_t resolved = masterId;
    bool pending = false;
    Resolve(account->UserID, Unsigned(fields, "InstID"), kRecords, masterId, resolved, pending);
    // `d` and `t` are ';'-separated lists that pair up by position; Split drops empty parts before
    // the lengths are compared.
    std::vector<std::string> dates = Split(FieldValue(fields, "d"), ';');
    std::vector<std::string> times = Split(FieldValue(fields, "t"), ';');
    if (dates.size() != times.size()) {
        Violate("series", "d", "lists of unequal length");
        return Refusal("Nesouhlas\xED seznamy.");
    }
    const StoredItem* found = FindLocked(kRecords, resolved);
    // The master must exist and its organizer must be writable for the user; both failures give
    // the same refusal.
    if (found == nullptr || !MayWrite(account->UserID, found->Number("OrganizerID")))
        return Refusal("Polo\x9Eka neexistuje.");
    StoredItem master = *found;
    // A date-only master keeps its "99" times in every occurrence, whatever `t` says.
    bool dateOnly = master.Field("TimeBegin").rfind("99", 0) == 0;
    int64_t begin = LocalTime(master.Field("DateBegin"), master.Field("TimeBegin"));
    // The master's duration, or -1 when it has no end; example: 10:00 to 11:30 gives 5400 seconds.
    int64_t length =
        master.Number("HasEnd") != 0 ? LocalTime(master.Field("DateEnd"), master.Field("TimeEnd")) - begin : -1;
    for (size_t i = 0; i < dates.size(); ++i) {
        StoredItem occurrence = master;
        occurrence.ID = NextID();
        // Created 0 lets Stamp set it to the occurrence's first stamp.
        occurrence.Created = 0;
        occurrence.Deleted = 0;
        occurrence.PendingReferences.clear();
        occurrence.Fields["RecurrenceMasterID"] = std::to_string(master.ID);
        occurrence.Fields["RecurrenceFrequency"] = "0";
        occurrence.Fields["RecurrenceSettings"] = "";
        occurrence.Fields["DateBegin"] = dates[i];
        occurrence.Fields["TimeBegin"] = dateOnly ? master.Field("TimeBegin") : times[i];
        if (length >= 0) {
            // An occurrence at 14:00 with 5400 seconds ends at 15:30 on the same client day.
            int64_t end = LocalTime(dates[i], occurrence.Fields["TimeBegin"]) + length;
            occurrence.Fields["DateEnd"] = ClientDate(end);
            occurrence.Fields["TimeEnd"] = dateOnly ? master.Field("TimeEnd") : ClientTime(end);
        }
        Stamp(occurrence);
        Store(std::move(occurrence));
    }
    return "<handshake>1</handshake>";
}

} // namespace test_service
