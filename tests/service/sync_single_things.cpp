// The requests for single things of the item store: pictures and their
// files, object data, the public organizers and their records, and the list
// of every record id of an organizer.

#include "tests/service/sync_service.h"

#include "tests/service/test_service.h"

#include <algorithm>
#include <cstdlib>

namespace test_service {

namespace {

// The cap on the popular-organizers list.
constexpr size_t kMostPopularOrganizers = 50;

uint32_t UnsignedField(const FormFields& fields, const std::string& key)
{
    // Text that does not start with digits parses as 0, which no seeded id uses.
    return static_cast<uint32_t>(std::strtoul(FieldValue(fields, key).c_str(), nullptr, 10));
}

// Tells whether the field exists at all, so a field that is present but empty still counts.
bool HasFieldNamed(const FormFields& fields, const std::string& key)
{
    for (const auto& field : fields)
        if (field.first == key)
            return true;
    return false;
}

// The widths of "RequestedWidths": each closed by ";".
std::vector<int> RequestedWidths(const FormFields& fields)
{
    std::vector<int> widths;
    const std::string list = FieldValue(fields, "RequestedWidths");
    size_t start = 0;
    // Only pieces closed by ";" are kept. "320;640;" gives 320 and 640, while "320;640" gives only
    // 320, and an empty list gives none.
    for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start)) {
        widths.push_back(std::atoi(list.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return widths;
}

// The picture id of a file name "<id>.jpg" or "<id>-w<w>.jpg"; 0 when the
// name is neither.
uint32_t PictureIdOfFile(const std::string& name)
{
    // This is the end of the leading digits. A name that starts with a non-digit, or that is all
    // digits with no ".jpg", has no picture id.
    size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos)
        return 0;
    std::string rest = name.substr(digits);
    bool full = rest == ".jpg";
    // The sized form needs at least one digit between "-w" and ".jpg". "-w.jpg" is 6 characters
    // and is rejected, while "-w320.jpg" passes.
    bool sized = rest.size() > 6 && rest.compare(0, 2, "-w") == 0 && rest.compare(rest.size() - 4, 4, ".jpg") == 0 &&
                 rest.find_first_not_of("0123456789", 2) == rest.size() - 4;
    return full || sized ? static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10)) : 0;
}

// The number of a key in a compact JSON text ("key":n), 0 when absent.
uint32_t JsonNumber(const std::string& json, const std::string& key)
{
    size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::strtoul(json.c_str() + at + key.size() + 3, nullptr, 10));
}

} // namespace

// Registers the single-thing requests with the account service. Each handler is wrapped so that a
// request without an account gets a "<handshake>0</handshake>" answer and never reaches the
// handler; the handlers can therefore read account->UserID without a check.
void SyncService::RouteSingleThings()
{
    auto route = [this](const char* name, std::string (SyncService::*handler)(const FormFields&, const Account*)) {
        accounts_.RouteApi(name, [this, handler](const FormFields& fields, const Account* account) {
            if (account == nullptr)
                return std::string("<handshake>0</handshake>") + Element("Response", "Chyb\xED u\x9Eivatel.");
            return (this->*handler)(fields, account);
        });
    };
    route("get-record-picture", &SyncService::RecordPicture);
    route("get-organizer-picture", &SyncService::OrganizerPicture);
    route("get-user-profile-picture", &SyncService::UserProfilePicture);
    route("get-object-data", &SyncService::ObjectData);
    route("get-popular-and-newest-organizers", &SyncService::PopularOrganizers);
    route("get-list-of-organizers-all-records-ids", &SyncService::AllRecordsIds);
    route("get-available-records-of-public-organizer", &SyncService::PublicOrganizerRecords);
}

// ---------------------------------------------------------------------------
// Pictures

void SyncService::SeedPicture(uint32_t pictureId, std::string jpegBytes)
{
    // The lock is needed because PictureFile reads pictures_ from the service's request handling.
    std::lock_guard<std::mutex> guard(mutex_);
    pictures_[pictureId] = std::move(jpegBytes);
}

void SyncService::ServePictures(TestService& service)
{
    {
        // pictureService_ is set under the lock because PictureAnswer reads it while its callers
        // hold mutex_.
        std::lock_guard<std::mutex> guard(mutex_);
        pictureService_ = &service;
    }
    service.Route("/pictures/", [this](const Request& request) { return PictureFile(request); });
}

Response SyncService::PictureFile(const Request& request) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The name after "/pictures/" is reduced to its picture id, so "12.jpg" and "12-w320.jpg" find
    // the same bytes; the width is never used. A name that is neither form maps to id 0.
    auto found = pictures_.find(PictureIdOfFile(request.Path.substr(std::string("/pictures/").size())));
    // Only GET is answered, and only for a seeded picture; anything else is a 404.
    if (request.Method != "GET" || found == pictures_.end())
        return Response::Text("Not Found", 404);
    Response response = Response::Text(found->second);
    response.Headers.push_back({"X-Content-Kind", "image/jpeg"});
    return response;
}

// The addresses of a picture: the full size and one per requested width.
// Without a picture, "error-string" and no addresses.
std::string SyncService::PictureAnswer(uint32_t pictureId, const FormFields& fields, bool withWidths) const
{
    // Needs mutex_ held for pictureService_. The answer never checks pictures_, so a nonzero id
    // that was never seeded still gets addresses, and fetching them gives 404.
    std::string answer = "<handshake>1</handshake>";
    if (pictureId == 0)
        return answer + Element("error-string", "Obr\xE1zek neexistuje.");
    const std::string id = std::to_string(pictureId);
    // Without ServePictures the base is empty and the addresses are bare names such as "12.jpg".
    const std::string base = pictureService_ != nullptr ? pictureService_->BaseUrl() + "/pictures/" : "";
    answer += Element("picture-url", base + id + ".jpg");
    if (withWidths) {
        // Example: id 12 and "RequestedWidths" "320;640;" add picture-url-320
        // ".../pictures/12-w320.jpg" and picture-url-640 ".../pictures/12-w640.jpg" after the
        // full-size ".../pictures/12.jpg".
        for (int width : RequestedWidths(fields)) {
            const std::string w = std::to_string(width);
            answer += Element("picture-url-" + w, base + id + "-w" + w + ".jpg");
        }
    }
    return answer;
}

std::string SyncService::RecordPicture(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const StoredItem* record = FindLocked(kRecords, UnsignedField(fields, "RecordID"));
    // A record that is missing, tombstoned or not visible to the user answers the same way as a
    // record whose MainPicture is 0: with "error-string".
    bool readable = record != nullptr && record->Deleted == 0 && Visible(*record, account->UserID);
    return PictureAnswer(readable ? record->Number("MainPicture") : 0, fields, true);
}

std::string SyncService::OrganizerPicture(const FormFields& fields, const Account*)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const StoredItem* organizer = FindLocked(kOrganizers, UnsignedField(fields, "OrganizerID"));
    // The organizer is looked up by id only, and its CalendarIcon field is taken as the picture
    // id.
    return PictureAnswer(organizer != nullptr ? organizer->Number("CalendarIcon") : 0, fields, true);
}

std::string SyncService::UserProfilePicture(const FormFields& fields, const Account*)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The picture id is taken directly from the request. Width addresses are added only when a
    // "RequestedWidthsCount" field is present, whatever its value.
    return PictureAnswer(UnsignedField(fields, "ProfilePicture"), fields,
                         HasFieldNamed(fields, "RequestedWidthsCount"));
}

// ---------------------------------------------------------------------------
// Object data

// Type 1: the requester as the contact request names it. Type 2: the sender
// and the organizer of the notification's settings. A missing or deleted
// object answers "false".
std::string SyncService::ObjectData(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int type = static_cast<int>(std::strtol(FieldValue(fields, "ObjectType").c_str(), nullptr, 10));
    const uint32_t id = UnsignedField(fields, "ObjectID");
    // Any ObjectType other than 1 is looked up among notifications. The check below still answers
    // "false" for every type other than 1 and 2.
    const StoredItem* item = FindLocked(type == 1 ? kContactsRequests : kNotifications, id);
    std::string answer = "<handshake>1</handshake>";
    if ((type != 1 && type != 2) || item == nullptr || item->Deleted != 0 || !Visible(*item, account->UserID))
        return answer + Element("object-data", "false");
    answer += Element("object-data", "1");
    if (type == 1) {
        for (const char* key : {"FullName", "Bio", "Web", "Company", "City", "ProfilePicture"})
            answer += Element(key, item->Field(key));
        return answer;
    }
    answer += Element("FullName", item->Field("SenderFullName"));
    // The organizer id is read from the notification's "Settings" JSON text. If that organizer is
    // not found, the title, note and name are empty and the type is "0".
    const StoredItem* organizer = FindLocked(kOrganizers, JsonNumber(item->Field("Settings"), "OrganizerID"));
    answer += Element("OrganizerTitle", organizer != nullptr ? organizer->Field("Title") : "");
    answer += Element("OrganizerNote", organizer != nullptr ? organizer->Field("Note") : "");
    answer += Element("OrganizerName", organizer != nullptr ? organizer->Field("Name") : "");
    answer += Element("OrganizerType", organizer != nullptr ? organizer->Field("Type") : "0");
    return answer;
}

// ---------------------------------------------------------------------------
// Public organizers and the id lists

std::string SyncService::PopularOrganizers(const FormFields&, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<const StoredItem*> listed;
    for (const StoredItem& item : items_)
        if (item.Type == kOrganizers && item.Deleted == 0 && item.Number("Visibility") == 1)
            listed.push_back(&item);
    // Ordered by the stored "SubscribersCount" field, highest first, not by counting relations.
    // Ties go to the newest Created. The stable sort keeps store order for full ties.
    std::stable_sort(listed.begin(), listed.end(), [](const StoredItem* a, const StoredItem* b) {
        if (a->Number("SubscribersCount") != b->Number("SubscribersCount"))
            return a->Number("SubscribersCount") > b->Number("SubscribersCount");
        return a->Created > b->Created;
    });
    // Only the first kMostPopularOrganizers (50) remain after sorting.
    if (listed.size() > kMostPopularOrganizers)
        listed.resize(kMostPopularOrganizers);
    std::string list;
    for (size_t k = 0; k < listed.size(); ++k) {
        const std::string name = std::to_string(k);
        // Each organizer goes into an element named by its position, <0>…</0>, <1>…</1>, so the
        // client reads them as an indexed array.
        list += "<" + name + ">" + ItemText(*listed[k], account->UserID) + "</" + name + ">";
    }
    return "<handshake>1</handshake>" + Element("organizers-count", std::to_string(listed.size())) + "<organizers>" +
           list + "</organizers>";
}

std::string SyncService::AllRecordsIds(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const uint32_t organizerId = UnsignedField(fields, "OrganizerID");
    std::vector<const StoredItem*> records;
    // A user with no relation to the organizer gets an empty list, not a refusal.
    if (Relates(account->UserID, organizerId)) {
        for (const StoredItem& item : items_)
            if (item.Type == kRecords && item.Deleted == 0 && item.Number("OrganizerID") == organizerId &&
                item.PendingReferences.empty())
                records.push_back(&item);
    }
    std::sort(records.begin(), records.end(), [](const StoredItem* a, const StoredItem* b) { return a->ID < b->ID; });
    std::vector<uint32_t> ids;
    std::string list;
    for (const StoredItem* record : records) {
        ids.push_back(record->ID);
        // Each id is followed by ";". A record's IdText, when set, replaces its number, so
        // "101;102;" can become "101;-5;".
        list += (record->IdText.empty() ? std::to_string(record->ID) : record->IdText) + ";";
    }
    const std::string count = std::to_string(ids.size());
    return "<handshake>1</handshake>" + Element("organizer-id", std::to_string(organizerId)) +
           Element("pim-srv-pos", FieldValue(fields, "pimSrvPos")) +
           Element("last-id", std::to_string(ids.empty() ? 0 : ids.back())) + Element("records-count", count) +
           Element("real-count", count) + "<records-ids>" + list + "</records-ids>";
}

std::string SyncService::PublicOrganizerRecords(const FormFields& fields, const Account* account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const uint32_t organizerId = UnsignedField(fields, "OrganizerID");
    const StoredItem* organizer = FindLocked(kOrganizers, organizerId);
    std::vector<const StoredItem*> records;
    if (organizer != nullptr && organizer->Deleted == 0 &&
        (organizer->Number("Visibility") == 1 || Relates(account->UserID, organizerId))) {
        for (const StoredItem& item : items_)
            if (item.Type == kRecords && item.Deleted == 0 && item.Number("OrganizerID") == organizerId &&
                item.PendingReferences.empty())
                records.push_back(&item);
    }
    std::stable_sort(records.begin(), records.end(), [](const StoredItem* a, const StoredItem* b) {
        // The order compares the joined date and time texts as strings. This matches time order
        // only while those texts have a fixed width, for example "2024-05-0109:30".
        return a->Field("DateBegin") + a->Field("TimeBegin") < b->Field("DateBegin") + b->Field("TimeBegin");
    });
    std::string list;
    for (size_t k = 0; k < records.size(); ++k) {
        const std::string name = std::to_string(k);
        list += "<" + name + ">" + ItemText(*records[k], account->UserID) + "</" + name + ">";
    }
    // pim-srv-pos is always "0" here, because the whole list is sent in one answer.
    return "<handshake>1</handshake>" + Element("organizer-id", std::to_string(organizerId)) +
           Element("pim-srv-pos", "0") + Element("records-count", std::to_string(records.size())) + "<records>" + list +
           "</records>";
}

} // namespace test_service
