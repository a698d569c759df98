/*
 * Wires the test services (accounts, item store, one-shot routes, actions, updates) into one set,
 * adds GET controls under "/__test/" for driving them by hand, and fills the store with a demo
 * user's data. The constructor connects OneShotRoutes events to the item store, so accepted alerts
 * and new accounts show up in later downloads. RegisterControls must be called before any control
 * answers; it registers the store's own controls first. SeedDemoAccount builds the data in
 * dependency order, because records, tags, alerts and contacts need the ids returned by earlier
 * Seed calls, and it ends by moving every stamp back to `now`. The helpers in the anonymous
 * namespace turn Unix times into the date and time strings the client's wall clock shows.
 */
#include "tests/service/service_set.h"

#include "tests/service/client_clock.h"
#include "tests/service/form_decoder.h"
#include "tests/service/test_service.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace test_service {

namespace {

// The demo user and its main organizer: SeedDemoAccount creates both, and AddAlert and
// RecordFields write these ids into every item they make.
constexpr uint32_t kAliceID = 1001;
constexpr uint32_t kAliceOrganizer = 501;
// The file name OfferUpdate serves under each new version.
constexpr const char* kUpdateFile = "demo-update.txt";

// Server wall-clock seconds; AddAlert counts its delay from here, not from the `now` given to
// SeedDemoAccount.
int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The ISO weekday (1 Monday .. 7 Sunday) of a Unix time on the client's clock.
int LocalWeekday(int64_t unixTime)
{
    // Goes through ClientWallOf, so the weekday is the client's, not the server's local one.
    return ClientWallOf(unixTime).Weekday;
}

// The Unix time of hour:minute on the client's day of `unixTime`.
int64_t LocalTodayAt(int64_t unixTime, int hour, int minute = 0)
{
    // The client's calendar date of `unixTime` is combined with the given hour and minute at
    // second 0; for example LocalTodayAt(now, 9) is 09:00:00 of the client's today.
    const ClientWall day = ClientWallOf(unixTime);
    return UnixOfClientWall(day.Year, day.Month, day.Day, hour, minute, 0);
}

// An absent or empty field gives `fallback`; text that is not a number gives 0 through strtol, so
// "in=" yields 60 for the alert control, while "in=abc" yields 0.
long Number(const FormFields& fields, const char* key, long fallback)
{
    std::string value = FieldValue(fields, key);
    return value.empty() ? fallback : std::strtol(value.c_str(), nullptr, 10);
}

// The fields of a record of organizer 501; a begin of 0 gives none.
std::map<std::string, std::string> RecordFields(int type, const std::string& text, int64_t begin, bool allDay = false)
{
    // The undated defaults match the ones SyncService::Seed gives a record: date "0000-00-00" and
    // a time starting with "99", which LocalTime reads as no time of day.
    std::map<std::string, std::string> fields = {{"OrganizerID", std::to_string(kAliceOrganizer)},
                                                 {"CreatedByUserID", std::to_string(kAliceID)},
                                                 {"Type", std::to_string(type)},
                                                 {"Text", text},
                                                 {"HasBegin", "0"},
                                                 {"DateBegin", "0000-00-00"},
                                                 {"TimeBegin", "99:00:00"},
                                                 {"HasEnd", "0"},
                                                 {"DateEnd", "0000-00-00"},
                                                 {"TimeEnd", "99:00:00"},
                                                 {"Settings", "{}"}};
    // `begin` goes through WritableAtOrBefore first, so DateBegin and TimeBegin describe the
    // adjusted time, not the one passed in.
    if (begin != 0) {
        begin = WritableAtOrBefore(begin);
        fields["HasBegin"] = "1";
        fields["DateBegin"] = ClientDate(begin);
        // An all-day record keeps the date of `begin` but gets the "99" time, so LocalTodayAt(now,
        // 12) on an all-day task only picks today's date.
        fields["TimeBegin"] = allDay ? "99:00:00" : ClientTime(begin);
    }
    return fields;
}

void SetEnd(std::map<std::string, std::string>& fields, int64_t end)
{
    // The end goes through WritableAtOrAfter; TimeEnd is always a real time here, even on a record
    // whose begin is all-day.
    end = WritableAtOrAfter(end);
    fields["HasEnd"] = "1";
    fields["DateEnd"] = ClientDate(end);
    fields["TimeEnd"] = ClientTime(end);
}

} // namespace

// Both callbacks capture `this`, so they run against this set's own Sync store.
ServiceSet::ServiceSet(TestService& service)
    : Service(service), Accounts(service), Sync(Accounts), OneShot(service, Accounts),
      Actions(Accounts, Sync, &OneShot), Updates(service)
{
    // An alert accepted here is gone from every installation's next download.
    OneShot.OnAlertDeleted([this](uint32_t alertId) { Sync.Tombstone(kAlerts, alertId); });
    // A new account comes with its own calendar, named after its user name
    // until the profile gives it the user's names.
    OneShot.OnAccountCreated([this](const Account& account) {
        // Origin 1 and subscribe 1, the same pair SeedDemoAccount gives organizer 501; MayWrite
        // lets the owner write to it because origin is 1.
        Sync.AddOrganizer(account.MainOrganizer, account.UserID, 1, 1, account.UserName);
    });
    // Updates starts out agreeing with the accounts' newest version; only OfferUpdate changes
    // both.
    Updates.SetNewestVersion(Accounts.NewestVersion());
}

// Seeds an event record beginning `seconds` from the wall clock and lasting 30 minutes, with one
// alert in its Settings, then an alert item for it. Returns the alert's id. For example, with
// seconds 60 and Now() 1000, the alert is due at 1060 and the record ends around 2860 (both after
// the writable adjustment). AlertTimestamp keeps the unadjusted due time.
uint32_t ServiceSet::AddAlert(int64_t seconds, const std::string& text)
{
    const int64_t due = Now() + seconds;
    std::map<std::string, std::string> fields = RecordFields(3, text, due);
    SetEnd(fields, due + 30 * 60);
    fields["Settings"] = "{\"Alerts\":[{\"T\":1,\"D\":0,\"H\":0,\"M\":0}]}";
    // The record is seeded first because the alert item needs its id in RecordID.
    const uint32_t record = Sync.Seed(kRecords, fields);
    // The alert belongs to the demo user with no days, hours or minutes before, so it fires at the
    // record's begin.
    return Sync.Seed(kAlerts, {{"OrganizerID", std::to_string(kAliceOrganizer)},
                               {"RecordID", std::to_string(record)},
                               {"UserID", std::to_string(kAliceID)},
                               {"Type", "1"},
                               {"DaysBefore", "0"},
                               {"HoursBefore", "0"},
                               {"MinutesBefore", "0"},
                               {"AlertTimestamp", std::to_string(due)},
                               {"Settings", "{}"}});
}

void ServiceSet::OfferUpdate(int version)
{
    // Updates learns the version before the file is added and before the accounts announce it, so
    // the file can be fetched as soon as the announcement goes out.
    Updates.SetNewestVersion(version);
    Updates.AddFile(kUpdateFile, "?", "Dalmora " + std::to_string(version) + "\n");
    Accounts.SetNewestVersion(version);
}

void ServiceSet::PostMessage(const PendingMessage& message)
{
    // Every account gets its own copy of the message; the lambda captures it by reference only for
    // the length of this call.
    Accounts.ChangeEveryAccount([&message](Account& account) { account.Message = message; });
}

void ServiceSet::RegisterControls()
{
    // The store's controls are registered first, on the same service.
    Sync.RegisterControls(Service);
    // Wraps an action on the leniently decoded query string into a route whose answer is the
    // action's text.
    auto control = [this](const char* path, std::function<std::string(const FormFields&)> act) {
        Service.Route(
            path, [act](const Request& request) { return Response::Text(act(DecodeFormLeniently(request.Query))); });
    };
    control("/__test/demo/alert", [this](const FormFields& fields) {
        std::string text = FieldValue(fields, "text");
        // Without `in`, the alert is due in 60 seconds; an empty `text` gets a fixed default
        // title.
        uint32_t alert = AddAlert(Number(fields, "in", 60), text.empty() ? "Upozorn\xECn\xED" : text);
        return "alert " + std::to_string(alert) + "\n";
    });
    control("/__test/confirm-email", [this](const FormFields& fields) {
        // A missing user reads as 0; the answer tells whether ConfirmPendingEmail found something
        // to confirm.
        uint32_t user = static_cast<uint32_t>(Number(fields, "user", 0));
        return std::string(Actions.ConfirmPendingEmail(user) ? "confirmed\n" : "none\n");
    });
    control("/__test/demo/update", [this](const FormFields& fields) {
        // The default is one above the version the accounts announce now, so repeated calls with
        // no parameter keep offering newer versions.
        int version = static_cast<int>(Number(fields, "version", Accounts.NewestVersion() + 1));
        OfferUpdate(version);
        return "offered " + std::to_string(version) + "\n";
    });
    control("/__test/demo/message", [this](const FormFields& fields) {
        PendingMessage message;
        message.ID = static_cast<uint32_t>(Number(fields, "id", 1));
        message.Title = FieldValue(fields, "title");
        message.Text = FieldValue(fields, "text");
        message.Url = FieldValue(fields, "url");
        // Without a type the message is type 1; an empty title is replaced by a fixed default
        // below.
        message.Type = static_cast<int>(Number(fields, "type", 1));
        if (message.Title.empty())
            message.Title = "Zpr\xE1va pro u\x9Eivatele";
        PostMessage(message);
        return "posted " + std::to_string(message.ID) + "\n";
    });
    control("/__test/sync-interval", [this](const FormFields& fields) {
        // Without `seconds` the interval is 3, the value SeedDemoAccount sets.
        const int seconds = static_cast<int>(Number(fields, "seconds", 3));
        Accounts.SetSyncInterval(seconds);
        return "interval " + std::to_string(seconds) + "\n";
    });
    // One line a request of the name, in the order they came: the field's
    // value, a tab, and the answer on one line.
    control("/__test/api-requests", [this](const FormFields& fields) {
        const std::string field = FieldValue(fields, "field");
        std::string text;
        for (const ApiRequest& request : Accounts.RequestsNamed(FieldValue(fields, "name"))) {
            std::string answer = request.Answer;
            // Newlines in the answer become spaces, so each request stays on one output line.
            std::replace(answer.begin(), answer.end(), '\n', ' ');
            text += FieldValue(request.Fields, field) + "\t" + answer + "\n";
        }
        return text;
    });
}

namespace {

// A 2 x 2 JPEG, the demo record's picture at every width.
std::string DemoJpeg()
{
    // The bytes are a whole image file; don't edit them by hand.
    static const char kBytes[] =
        "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB\x00\x43"
        "\x00\x03\x02\x02\x03\x02\x02\x03\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0A\x07"
        "\x07\x06\x08\x0C\x0A\x0C\x0C\x0B\x0A\x0B\x0B\x0D\x0E\x12\x10\x0D\x0E\x11\x0E\x0B\x0B\x10\x16\x10"
        "\x11\x13\x14\x15\x15\x15\x0C\x0F\x17\x18\x16\x14\x18\x12\x14\x15\x14\xFF\xDB\x00\x43\x01\x03\x04"
        "\x04\x05\x04\x05\x09\x05\x05\x09\x14\x0D\x0B\x0D\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
        "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
        "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xFF\xC0\x00\x11\x08\x00\x02\x00\x02\x03"
        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xC4\x00\x1F\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x10\x00"
        "\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7D\x01\x02\x03\x00\x04\x11\x05\x12\x21"
        "\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xA1\x08\x23\x42\xB1\xC1\x15\x52\xD1\xF0\x24"
        "\x33\x62\x72\x82\x09\x0A\x16\x17\x18\x19\x1A\x25\x26\x27\x28\x29\x2A\x34\x35\x36\x37\x38\x39\x3A"
        "\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69\x6A"
        "\x73\x74\x75\x76\x77\x78\x79\x7A\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97\x98\x99"
        "\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4\xC5\xC6"
        "\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xF1"
        "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xC4\x00\x1F\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01"
        "\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x11\x00"
        "\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77\x00\x01\x02\x03\x11\x04\x05\x21\x31"
        "\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xA1\xB1\xC1\x09\x23\x33\x52\xF0\x15"
        "\x62\x72\xD1\x0A\x16\x24\x34\xE1\x25\xF1\x17\x18\x19\x1A\x26\x27\x28\x29\x2A\x35\x36\x37\x38\x39"
        "\x3A\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69"
        "\x6A\x73\x74\x75\x76\x77\x78\x79\x7A\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97"
        "\x98\x99\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4"
        "\xC5\xC6\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA"
        "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00\xFB"
        "\xAF\xF6\x6F\xF0\x1F\x86\xB5\x2F\xD9\xE3\xE1\x75\xDD\xDF\x87\x74\x9B\xAB\xBB\x8F\x0B\x69\x72\xCD"
        "\x3C\xF6\x31\x3C\x92\x3B\x5A\x44\x59\x99\x8A\xE4\x92\x49\x24\x9E\xB9\xA2\x8A\x2B\xF1\xDC\x7F\xFB"
        "\xDD\x6F\xF1\x4B\xF3\x67\xE0\x59\x9F\xFB\xF5\x7F\xF1\xCB\xF3\x67\xFF\xD9";
    // The explicit length keeps the zero bytes inside the data, which a plain const char*
    // constructor would stop at; the minus one drops the literal's closing terminator.
    return std::string(kBytes, sizeof kBytes - 1);
}

} // namespace

// Seeds the demo user with `password`, its organizers and every kind of item the client shows.
// Times are relative to `now` on the client's clock, except for the two alerts, which AddAlert
// counts from the wall clock. The order matters: items that reference others (subtasks, tag
// assignments, group assignments, notifications) come after the items whose ids they use.
void SeedDemoAccount(ServiceSet& set, int64_t now, const std::string& password)
{
    Account alice;
    alice.UserID = kAliceID;
    alice.Password = password;
    alice.UserName = "alice";
    alice.Email = "alice@example.test";
    alice.FirstName = "Alice";
    alice.LastName = "Nov\xE1kov\xE1";
    alice.MainOrganizer = kAliceOrganizer;
    set.Accounts.AddAccount(alice);
    // Three seconds between sync passes, the same default the sync-interval control uses.
    set.Accounts.SetSyncInterval(3);
    SyncService& sync = set.Sync;
    // Organizer 502 has origin 10, which MayWrite also accepts, so the demo user can write to both
    // of her organizers.
    sync.AddOrganizer(kAliceOrganizer, kAliceID, 1, 1, "Alice");
    sync.AddOrganizer(502, kAliceID, 10, 1,
                      "Pr\xE1"
                      "ce");
    // The bulk the synchronisation tests page through: fixed ids from 9001,
    // undated tasks (without a type they would list as notes).
    for (int i = 0; i < 250; ++i)
        sync.Seed(kRecords,
                  {{"OrganizerID", std::to_string(kAliceOrganizer)},
                   {"Type", "1"},
                   {"Text", "Z\xE1znam " + std::to_string(i)}},
                  9001 + i);
    // These 40 take ids from the store's counter, which the fixed ids 9001 to 9250 above have
    // already raised.
    for (int i = 0; i < 40; ++i)
        sync.Seed(kRecords, {{"OrganizerID", "502"}, {"Type", "1"}, {"Text", "\xDAkol " + std::to_string(i)}});

    // Events: one running now, one all day tomorrow, a weekly one, a birthday.
    // The running one began half an hour ago, but never before today: just
    // after midnight it would span two days and stand among the all-day ones.
    constexpr int64_t kDay = 24 * 3600;
    // Example: at 00:10 on the client's clock, now minus 30 minutes falls on yesterday at 23:40,
    // so the event begins at today's 00:00 instead.
    auto running = RecordFields(3, "Porada t\xFDmu", std::max(now - 30 * 60, LocalTodayAt(now, 0)));
    SetEnd(running, now + 60 * 60);
    sync.Seed(kRecords, running);
    // Begins tomorrow, all day, with no end.
    sync.Seed(kRecords, RecordFields(3, "V\xFDlet na hory", now + kDay, true));
    auto weekly = RecordFields(3, "Tr\xE9nink", now + 2 * kDay);
    weekly["RecurrenceFrequency"] = "3";
    // The weekday key is the begin's client weekday, so an event beginning on a Wednesday gets
    // "RepeatWeeklyDay3":1.
    weekly["RecurrenceSettings"] =
        "{\"Range\":0,\"RepeatWeekly\":1,\"RepeatWeeklyDay" + std::to_string(LocalWeekday(now + 2 * kDay)) + "\":1}";
    sync.Seed(kRecords, weekly);
    // A type 8 record, all day, three days ahead.
    sync.Seed(kRecords, RecordFields(8, "Narozeniny Boba", now + 3 * kDay, true));

    // The calendar's day: two events at fixed hours of today, one from this
    // evening to tomorrow morning, and a task due today with no time.
    for (auto [hour, text] : {std::pair{9, "Sn\xED"
                                           "dan\xEC s klientem"},
                              std::pair{14, "Kontrola rozpo\xE8tu"}}) {
        // The first event runs 09:00 to 10:00 and the second 14:00 to 15:00 of the client's today.
        auto event = RecordFields(3, text, LocalTodayAt(now, hour));
        SetEnd(event, LocalTodayAt(now, hour + 1));
        sync.Seed(kRecords, event);
    }
    auto overnight = RecordFields(3, "No\xE8n\xED vlak", LocalTodayAt(now, 20));
    // Ends at 08:00 on the client's day of now plus 24 hours, which is tomorrow.
    SetEnd(overnight, LocalTodayAt(now + kDay, 8));
    sync.Seed(kRecords, overnight);
    // A type 1 task: hour 12 only fixes the date, because the all-day flag replaces the time with
    // the "99" value.
    sync.Seed(kRecords, RecordFields(1, "Odeslat fakturu", LocalTodayAt(now, 12), true));

    // The overview panel's upcoming events: one of "Práce" two hours after
    // the start, one of alice's that began ten minutes before it, open-ended.
    auto work = RecordFields(3, "Pracovn\xED sch\xFAzka", now + 2 * 3600);
    // Moved to organizer 502 after RecordFields built it, so CreatedByUserID stays the demo user.
    work["OrganizerID"] = "502";
    SetEnd(work, now + 3 * 3600);
    sync.Seed(kRecords, work);
    // No SetEnd, so HasEnd stays 0 from RecordFields.
    sync.Seed(kRecords, RecordFields(3, "Rozpracovan\xFD koncept", now - 10 * 60));

    // Tasks of every importance (99, 10, 0, -10), one with a subtask, two
    // tags on some of them; three notes.
    auto urgent = RecordFields(1, "Zaplatit n\xE1jem", now + kDay);
    urgent["Importance"] = "99";
    // The ids of these tasks are kept for the subtask, the tag assignments and the notifications
    // below.
    const uint32_t rent = sync.Seed(kRecords, urgent);
    auto important = RecordFields(1, "P\xF8ipravit prezentaci", now + 4 * kDay);
    important["Importance"] = "10";
    const uint32_t talk = sync.Seed(kRecords, important);
    auto sub = RecordFields(1, "Sehnat projektor", 0);
    // The subtask is undated and points at the presentation task through ParentID.
    sub["ParentID"] = std::to_string(talk);
    sync.Seed(kRecords, sub);
    // Without an Importance field this task keeps the "0" default that Seed gives every non-text
    // key.
    const uint32_t milk = sync.Seed(kRecords, RecordFields(1, "Koupit ml\xE9ko", 0));
    auto cellar = RecordFields(1, "Uklidit sklep", 0);
    cellar["Importance"] = "-10";
    const uint32_t tidy = sync.Seed(kRecords, cellar);
    // A note keeps its words as the program writes them: in Note, the
    // lines joined by "<br />", its first line the title, and Text empty.
    for (const char* words : {"N\xE1kupn\xED seznam<br />chl\xE9"
                              "b<br />ml\xE9ko",
                              "N\xE1pady na d\xE1rky<br />Bobovi knihu o hor\xE1"
                              "ch",
                              "Hesla k Wi-Fi<br />doma: zahrada-2026"}) {
        auto note = RecordFields(2, "", 0);
        // Seed derives PlainNote by replacing each "<br />" with a newline, and
        // SearchablePlainNote from that.
        note["Note"] = words;
        sync.Seed(kRecords, note);
    }
    const uint32_t shopping =
        sync.Seed(kTags, {{"OrganizerID", std::to_string(kAliceOrganizer)}, {"Title", "N\xE1kup"}});
    const uint32_t home = sync.Seed(kTags, {{"OrganizerID", std::to_string(kAliceOrganizer)}, {"Title", "Doma"}});
    // The rent and cellar tasks get the second tag, and the milk task gets the first.
    for (auto [record, tag] : {std::pair{rent, home}, std::pair{milk, shopping}, std::pair{tidy, home}})
        sync.Seed(kTagsAssign, {{"OrganizerID", std::to_string(kAliceOrganizer)},
                                {"RecordID", std::to_string(record)},
                                {"TagID", std::to_string(tag)}});

    // Alerts one and five minutes after the start.
    set.AddAlert(60, "Zavolat mamince");
    // Both alerts are counted from the wall clock at call time, one minute and five minutes ahead.
    set.AddAlert(5 * 60, "Vyzvednout bal\xEDk");

    // People: two contacts in a group, a request, unread notifications.
    const uint32_t bob = sync.Seed(kContacts, {{"UserID", std::to_string(kAliceID)},
                                               {"ContactUserID", "1002"},
                                               {"FirstName", "Bob"},
                                               {"LastName", "Mal\xFD"}});
    // The contact items belong to the demo user and point at users 1002 and 1003; their ids are
    // kept for the group assignments.
    const uint32_t dana = sync.Seed(kContacts, {{"UserID", std::to_string(kAliceID)},
                                                {"ContactUserID", "1003"},
                                                {"FirstName", "Dana"},
                                                {"LastName", "Vesel\xE1"}});
    const uint32_t family = sync.Seed(kGroups, {{"UserID", std::to_string(kAliceID)}, {"Title", "Rodina"}});
    // Each assignment carries both the contact item's id and the contact's user id, matching the
    // TagsAssign pattern.
    for (auto [contact, userId] : {std::pair{bob, 1002u}, std::pair{dana, 1003u}})
        sync.Seed(kGroupsAssign, {{"UserID", std::to_string(kAliceID)},
                                  {"ContactID", std::to_string(contact)},
                                  {"ContactUserID", std::to_string(userId)},
                                  {"ContactsGroupID", std::to_string(family)}});
    // The store shows a contact request to the user named in ContactUserID, so this one from user
    // 1004 appears in the demo user's downloads.
    sync.Seed(kContactsRequests, {{"UserID", "1004"},
                                  {"ContactUserID", std::to_string(kAliceID)},
                                  {"AcceptanceType", "0"},
                                  {"FullName", "Cyril Dvo\xF8\xE1k"}});
    // Two type 10 notifications, unread, each naming one task in its Settings and user 1002 as
    // sender.
    for (uint32_t record : {rent, talk})
        sync.Seed(kNotifications, {{"RecipientUserID", std::to_string(kAliceID)},
                                   {"Type", "10"},
                                   {"Read", "0"},
                                   {"Settings", "{\"SenderUserID\":1002,\"OrganizerID\":501,\"RecordID\":" +
                                                    std::to_string(record) + ",\"Data\":\"\"}"}});

    // A public organizer of someone else, to subscribe to.
    sync.AddOrganizer(601, 1002, 1, 1, "St\xE1tn\xED sv\xE1tky");
    // The owner relation comes from AddOrganizer; Change then stamps the organizer again. The demo
    // user has no relation to 601, so neither it nor its records are in her downloads.
    sync.Change(kOrganizers, 601, {{"Visibility", "1"}, {"SubscribersCount", "12"}});
    // Its records, from today on: the organizer page shows them.
    for (auto [day, text] : {std::pair{0, "Koncert v parku"}, std::pair{7, "Sv\xE1tek m\xECsta"}}) {
        // Each event is at 23:00 on the client's today and on the day seven days later.
        auto holiday = RecordFields(3, text, LocalTodayAt(now + day * kDay, 23));
        holiday["OrganizerID"] = "601";
        holiday["CreatedByUserID"] = "1002";
        sync.Seed(kRecords, holiday);
    }
    // The Pages page: an invitation and a subscribed page of other users.
    sync.AddOrganizer(603, 1003, 1, 1, "Sousedsk\xE1 zahrada");
    // Origin 50 with subscribe 5: MayWrite refuses the demo user here, and SubscribersCount does
    // not count her.
    sync.Relate(kAliceID, 603, 50, 5);
    sync.AddOrganizer(604, 1002, 1, 1, "Divadlo Na Rohu");
    // Three relations with origin 50 and subscribe 1, so SubscribersCount(604) is 3, equal to the
    // stored field set below.
    for (uint32_t subscriber : {kAliceID, 1003u, 1004u})
        sync.Relate(subscriber, 604, 50, 1);
    // The stored field is set by hand; the store does not derive it from the relations.
    sync.Change(kOrganizers, 604, {{"SubscribersCount", "3"}});

    // The side panel and the search page: a task with two subtasks (one
    // hidden), a record with a picture, and meetings in the past, today
    // and without a date.
    const uint32_t trip = sync.Seed(kRecords, RecordFields(1, "Napl\xE1novat v\xFDlet", now + 5 * kDay));
    auto tickets = RecordFields(1, "Koupit j\xEDzdenky", 0);
    tickets["ParentID"] = std::to_string(trip);
    sync.Seed(kRecords, tickets);
    auto hiddenSub = RecordFields(1, "Zabalit stan", 0);
    hiddenSub["ParentID"] = std::to_string(trip);
    hiddenSub["Settings"] = "{\"Hidden\":true}";
    // The Hidden flag is only carried in Settings; the store gives it no other meaning.
    sync.Seed(kRecords, hiddenSub);
    constexpr uint32_t kDemoPicture = 7001;
    // The picture is stored under id 7001 before ServePictures registers its routes on the
    // service.
    sync.SeedPicture(kDemoPicture, DemoJpeg());
    sync.ServePictures(set.Service);
    auto photo = RecordFields(3, "Fotka z v\xFDletu", now - 2 * kDay);
    photo["MainPicture"] = std::to_string(kDemoPicture);
    // The stated size matches the 2 x 2 picture.
    photo["MainPictureWidth"] = "2";
    photo["MainPictureHeight"] = "2";
    sync.Seed(kRecords, photo);
    // One meeting a week in the past, one an hour ahead, and an undated task.
    sync.Seed(kRecords, RecordFields(3,
                                     "Sch\xF9zka s \xFA\xE8"
                                     "etn\xED",
                                     now - 7 * kDay));
    sync.Seed(kRecords, RecordFields(3, "Sch\xF9zka rodi\xE8\xF9 ve \x9Akole", now + 60 * 60));
    sync.Seed(kRecords, RecordFields(1, "Sch\xF9zka t\xFDmu: p\xF8ipravit z\xE1pis", 0));
    // As a real service's, the demo's items were written before its start:
    // what the user makes from now on is the newest.
    sync.StampAtOrBefore(now);
}

const char* ControlsHelp()
{
    // Only text: it registers nothing, so any new control must also be added here by hand. It
    // lists controls from this file and from the item store's own registration.
    return "Controls (GET, under /__test/):\n"
           "  demo/alert?in=SECONDS&text=T      a record of organizer 501 with an alert due in SECONDS (60)\n"
           "  demo/update?version=N             announces version N (the next) and serves it\n"
           "  confirm-email?user=ID             the user confirms the address change-email left pending\n"
           "  demo/message?id=&title=&text=&url=&type=1|2   a message for users, until flagged\n"
           "  sync-interval?seconds=N           the pause between passes the sign-in gives (3)\n"
           "  api-requests?name=&field=         the requests of a name: the field's value and the answer\n"
           "  sync/change?type=&id=&KEY=VALUE   another party changes an item\n"
           "  sync/tombstone?type=&id=          another party deletes an item\n"
           "  sync/items?type=                  the stored items of a type\n"
           "  sync/array-limit?value=           the page size of the downloads\n"
           "  api-fault?name=&kind=delay|close|commit-close|status|refuse|cut&ms=&status=&text=&after=&times=\n"
           "                                    (name=* : every request without a fault of its own)\n"
           "  api-held                          the requests a delay of ms=-1 holds now\n"
           "  api-release                       lets the held requests go on to their answers\n"
           "  api-disarm                        disarms the request faults\n"
           "  fault?path=&kind=stall|reset|redirect|status|cut|slow&ms=&status=&location=&body=&after=&rate=&times=\n"
           "  disarm, requests, connections, violations, clear\n";
}

} // namespace test_service
