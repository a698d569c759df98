// The test service's own behaviour that the transport tests rely on: its
// strictness about form encoding, and the program run by hand.

#include "online/download.h"
#include "online/http_send.h"
#include "tests/online/online_test_support.h"
#include "tests/service/client_clock.h"
#include "tests/service/form_decoder.h"
#include "tests/service/service_set.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using online_test::ServiceTest;
using test_service::Violation;

namespace {

// Flattens violations into "kind:key" strings in recorded order, so a whole list can be compared
// as one vector. No violations give an empty vector.
std::vector<std::string> Kinds(const std::vector<Violation>& violations)
{
    std::vector<std::string> kinds;
    for (const Violation& violation : violations)
        kinds.push_back(violation.Kind + ":" + violation.Key);
    return kinds;
}

} // namespace

// The demo writes record times that the client reads back as themselves: a
// time in the first pass of the autumn hour reads as the second pass, an hour
// late (the demo's running meeting then stood after its first alert).
TEST(TestServiceClock, WritesOnlyTimesTheClientReadsBackAsThemselves)
{
    using test_service::UnixOfClientWall;
    // secondPass is 02:00 at the start of the repeated hour, and firstPass is an hour earlier on
    // the clock. Both plus 1800 print 02:30:00, so the client cannot tell a time in the first pass
    // from one in the second.
    const int64_t secondPass = UnixOfClientWall(2027, 10, 31, 2, 0, 0);
    const int64_t firstPass = secondPass - 3600;
    ASSERT_EQ(test_service::ClientTime(firstPass + 1800), "02:30:00");
    ASSERT_EQ(test_service::ClientTime(secondPass + 1800), "02:30:00");

    // Each case gives the nearest writable time at or before and at or after the given time.
    // Inside the first pass of the repeated hour, a time falls back to firstPass - 1 and forward
    // to secondPass. The times before that hour, in the second pass and on the two other dates map
    // to themselves.
    const struct {
        int64_t time;
        int64_t begin;
        int64_t end;
    } cases[] = {
        {firstPass - 1, firstPass - 1, firstPass - 1},
        {firstPass, firstPass - 1, secondPass},
        {firstPass + 1800, firstPass - 1, secondPass},
        {secondPass, secondPass, secondPass},
        {secondPass + 1800, secondPass + 1800, secondPass + 1800},
        {UnixOfClientWall(2027, 3, 28, 3, 0, 0), UnixOfClientWall(2027, 3, 28, 3, 0, 0),
         UnixOfClientWall(2027, 3, 28, 3, 0, 0)},
        {UnixOfClientWall(2027, 7, 1, 12, 0, 0), UnixOfClientWall(2027, 7, 1, 12, 0, 0),
         UnixOfClientWall(2027, 7, 1, 12, 0, 0)},
    };
    for (const auto& c : cases) {
        // Labels any failure with the client's reading of the case's time.
        SCOPED_TRACE(test_service::ClientDate(c.time) + " " + test_service::ClientTime(c.time));
        EXPECT_EQ(test_service::WritableAtOrBefore(c.time), c.begin);
        EXPECT_EQ(test_service::WritableAtOrAfter(c.time), c.end);
    }
}

TEST(TestServiceForm, DecodesAndFindsWhatTheClientShouldHaveEncoded)
{
    // Each case holds the raw form text, the expected violation kinds and the first field's
    // decoded value. Violations do not stop decoding. For example, "Text=100%" is flagged as
    // escape and still yields 100%.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kinds;
        std::string firstValue;
    } cases[] = {
        {"Encoded", "Username=alice%40example%2Etest&Pass=p%26ss+%2B1%9E", {}, "alice@example.test"},
        {"RawAt", "Username=alice@example", {"raw:Username"}, "alice@example"},
        {"RawCp1250", "Text=\x9E", {"raw:Text"}, "\x9E"},
        {"RawSemicolonAllowed", "d=2026%2D05%2D02;2026%2D05%2D09;", {}, "2026-05-02;2026-05-09;"},
        {"BadEscape", "Text=100%", {"escape:Text"}, "100%"},
        {"LowerHex", "Text=%e9", {"hex-case:Text"}, "\xE9"},
        {"OverEncoded", "Text=%41", {"over-encoded:Text"}, "A"},
        {"BadKey", "Bad-Key=1", {"key:Bad-Key"}, "1"},
        {"RepeatedKey", "UserID=1&UserID=2", {"repeat:UserID"}, "1"},
        {"EmptyPair", "a=1&&b=2", {"pair:"}, "1"},
    };
    for (const Case& c : cases) {
        std::vector<Violation> violations;
        test_service::FormFields fields = test_service::DecodeForm(c.text, "/index.php", violations);
        EXPECT_EQ(Kinds(violations), c.kinds) << c.name;
        // Asserted so that fields[0] below is never read from an empty result.
        ASSERT_FALSE(fields.empty()) << c.name;
        EXPECT_EQ(fields[0].second, c.firstValue) << c.name;
    }
}

class TestServiceViolations : public ::testing::Test {
protected:
    // If the service fails to start, the test stops before any request.
    void SetUp() override { ASSERT_TRUE(service_.Start()); }
    // Nothing here ends by a time-out: on a busy machine a short one ended
    // requests the service was still answering.
    online_test::ScopedTransportConfig config_{online_test::PatientTimeouts()};
    test_service::TestService service_;
};

TEST_F(TestServiceViolations, RecordsUnencodedValuesInBodiesAndQueries)
{
    // The query's Mail and the body's Username and Text carry unencoded bytes, and UserID repeats.
    // The expected order puts the query's violation before those of the body.
    TNDownload download;
    ASSERT_TRUE(download.Post((service_.BaseUrl() + "/index.php?ApiCall=1&Mail=a@b").c_str(),
                              "Username=alice@example&Text=\x9E&UserID=1&UserID=2", false));
    EXPECT_EQ(Kinds(service_.Violations()),
              (std::vector<std::string>{"raw:Mail", "raw:Username", "raw:Text", "repeat:UserID"}));
}

// --- The program run by hand --------------------------------------------------

namespace {

// dalmora-test-service as a child process with its first output lines.
class ServiceProcess {
public:
    // The pipe is opened with O_CLOEXEC so its ends do not reach the executed program. dup2 gives
    // the child a copy on stdout without that flag. If pipe2 fails, pid_ and output_ stay -1.
    explicit ServiceProcess(std::vector<std::string> arguments)
    {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return;
        // If fork fails, pid_ is -1 and the destructor signals nothing.
        pid_ = fork();
        if (pid_ == 0) {
            dup2(output[1], STDOUT_FILENO);
            // In the child, argv is the program path followed by the arguments and a null
            // terminator. _exit(127) is reached only if execv fails, and it skips the test
            // runner's exit handlers in the child.
            std::vector<char*> argv{const_cast<char*>(DALMORA_TEST_SERVICE)};
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(DALMORA_TEST_SERVICE, argv.data());
            _exit(127);
        }
        // The parent closes its write end so that reads see end of file once the child is gone.
        close(output[1]);
        output_ = output[0];
    }
    ~ServiceProcess()
    {
        // Kills and reaps the child unless Terminate has already reaped it and set pid_ to -1.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
    }

    // The next line of its output, waiting at most 30 s: only a hung start
    // takes that long.
    std::string ReadLine()
    {
        // Reads one byte at a time so that nothing of the next line is consumed. It stops at the
        // newline, which is left out, or at end of output, a read error, or 30 s without data. The
        // wait restarts for every byte, and a partial line is returned as it stands.
        std::string line;
        char ch;
        pollfd wait{output_, POLLIN, 0};
        while (poll(&wait, 1, 30000) > 0 && read(output_, &ch, 1) == 1 && ch != '\n')
            line += ch;
        return line;
    }

    // Sends SIGTERM; the exit status, or -1 when it did not end within 30 s,
    // which only a hung end takes.
    int Terminate()
    {
        // Polls waitpid without blocking every 10 ms, 3000 times, which is about 30 s. A normal
        // exit gives its code. Death by a signal gives 128 plus the signal number, for example 143
        // for SIGTERM. pid_ is cleared so the destructor does not signal a reaped process.
        kill(pid_, SIGTERM);
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    // -1 means there is no child to signal or reap.
    pid_t pid_ = -1;
    int output_ = -1;
};

std::string AfterPrefix(const std::string& line, const std::string& prefix)
{
    // rfind(prefix, 0) can only match at position 0, so this tests for a prefix. For example, a
    // "listening on " line gives the address. A line without the prefix gives an empty string,
    // which the callers' assertions reject.
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

// The service runs as a process of its own beside the test: on a loaded
// machine under the thread sanitizer its answers, a TLS handshake first of
// all, outran the short time-outs. What is checked is what it answers.
using online_test::PatientTimeouts;

} // namespace

TEST(TestServiceProgram, ServesUntilSigterm)
{
    online_test::ScopedTransportConfig config(PatientTimeouts());
    ServiceProcess process({});
    std::string base = AfterPrefix(process.ReadLine(), "listening on ");
    // The first output line must announce a plain-HTTP loopback address.
    ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;

    EXPECT_EQ(HttpSend((base + "/test.php").c_str(), nullptr, false).View(), "[ServerCheck:1:]");
    TNDownload download;
    EXPECT_TRUE(download.Post((base + "/__test/connections").c_str(), "", false));
    // One thread keeps one connection.
    EXPECT_EQ(download.DocumentText.View(), "1\n");
    // The fault route makes /x answer 503 with the body "down". The Get still succeeds and reports
    // that status and body.
    EXPECT_TRUE(download.Get((base + "/__test/fault?path=/x&kind=status&status=503&body=down").c_str(), false));
    EXPECT_TRUE(download.Get((base + "/x").c_str(), false));
    EXPECT_EQ(download.ResultCode, 503);
    EXPECT_EQ(download.DocumentText.View(), "down");

    // SIGTERM must end the program with exit status 0.
    EXPECT_EQ(process.Terminate(), 0);
}

TEST(TestServiceProgram, PrintsTheCaFileInTlsMode)
{
    // In TLS mode a second line names the CA file. The transport config below trusts that file, so
    // the client accepts the service's certificate.
    ServiceProcess process({"--tls"});
    std::string base = AfterPrefix(process.ReadLine(), "listening on ");
    std::string caFile = AfterPrefix(process.ReadLine(), "CA file: ");
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    ASSERT_FALSE(caFile.empty());
    online_test::ScopedTransportConfig config(PatientTimeouts(caFile));
    EXPECT_EQ(HttpSend((base + "/test.php").c_str(), nullptr, false).View(), "[ServerCheck:1:]");
    EXPECT_EQ(process.Terminate(), 0);
    // The service must remove its CA file on exit, so access must fail afterwards.
    EXPECT_FALSE(access(caFile.c_str(), F_OK) == 0) << "the CA file outlived the service";
}

namespace {

// An answer with its values left out: the element names in order, and the
// values of those that say how the request went.
std::string AnswerShape(const std::string& answer)
{
    // Each match is an opening tag plus the text up to the next '<'. Closing tags never match,
    // because '/' is not in the name class. For example, "<result>1</result><ID>7</ID>" gives
    // "result=1 ID ", so values other than these four do not affect a comparison.
    static const std::regex element("<([A-Za-z0-9_-]+)>([^<]*)");
    std::string shape;
    for (std::sregex_iterator it(answer.begin(), answer.end(), element), end; it != end; ++it) {
        const std::string name = (*it)[1];
        shape += name;
        if (name == "handshake" || name == "resno" || name == "result" || name == "success")
            shape += "=" + std::string((*it)[2]);
        shape += " ";
    }
    return shape;
}

// Every byte but letters and digits as %XX, as the client encodes.
std::string Encoded(const std::string& text)
{
    std::string out;
    for (unsigned char ch : text) {
        char hex[4];
        // Upper-case hex, so "get-records" becomes "get%2Drecords".
        std::snprintf(hex, sizeof(hex), "%%%02X", ch);
        out += std::isalnum(ch) ? std::string(1, static_cast<char>(ch)) : std::string(hex);
    }
    return out;
}

std::string PostApi(const std::string& base, const std::string& body)
{
    TNDownload download;
    // Uses the same fixed query for every call. A failed post returns "(no answer)", which then
    // fails the comparisons instead of stopping the test.
    if (!download.Post((base + "/index.php?ApiCall=1&AppID=16&AppPrefix=dlmr1&Version=167").c_str(), body.c_str(),
                       false))
        return "(no answer)";
    return std::string(download.DocumentText.View());
}

} // namespace

TEST(TestServiceProgram, TheDemoServesEveryRequestOfTheClientAsTheTestsServiceDoes)
{
    online_test::ScopedTransportConfig config(PatientTimeouts());
    // Both services hold the demo account with the same password, seeded at the current time, so
    // their answers should share one shape.
    ServiceProcess process({"--demo", "--password", "heslo-123"});
    const std::string handRun = AfterPrefix(process.ReadLine(), "listening on ");
    ASSERT_FALSE(handRun.empty());
    test_service::TestService inProcess;
    test_service::ServiceSet set(inProcess);
    test_service::SeedDemoAccount(set, static_cast<int64_t>(std::time(nullptr)), "heslo-123");
    ASSERT_TRUE(inProcess.Start());

    // Every request name the client sends, in an order in which each finds
    // what it needs: the sign-in first, the new account's tests before it
    // is created.
    const char* const names[] = {"login",
                                 "check-inst-id",
                                 "get-newest-version",
                                 "get-users-organizers",
                                 "get-users-data",
                                 "get-records",
                                 "check-organizers-existence",
                                 "get-updated-records",
                                 "get-one-record",
                                 "get-record-picture",
                                 "get-organizer-picture",
                                 "get-user-profile-picture",
                                 "get-object-data",
                                 "get-popular-and-newest-organizers",
                                 "get-list-of-organizers-all-records-ids",
                                 "get-available-records-of-public-organizer",
                                 "upsync",
                                 "SaveRecordRecurrence",
                                 "DeleteRecurringRecordsByRecurrenceMasterID",
                                 "delete-recurring-record",
                                 "save-basic-profile-settings",
                                 "accept-contact-request",
                                 "ignore-contact-request",
                                 "mark-all-notifications-as-read",
                                 "subscribe-organizer",
                                 "postpone-alert",
                                 "send-stats",
                                 "username-exists",
                                 "username-path-not-exists",
                                 "email-not-exists",
                                 "create-new-account",
                                 "get-alert-on-display-status",
                                 "delete-accepted-alert",
                                 "get-one-time-login-link",
                                 "flag-message-for-users"};
    // Every request gets the same fields, which are enough for any of the names. The '-' in the
    // password is sent as %2D, as the client encodes it.
    const std::string head = "&UserID=1001&Username=alice&Pass=heslo%2D123&InstID=77&NetBIOSName=HOST"
                             "&OrganizerID=501&RecordID=9001&AlertID=1&ItemID=1&UsernamePath=carol"
                             "&UpSyncID=4200000001&TypeID=3&Text=Demo";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string body = "ApiReq=" + Encoded(name) + head;
        // Addresses in answers name the service that gave them.
        std::string expected =
            std::regex_replace(PostApi(inProcess.BaseUrl(), body), std::regex(inProcess.BaseUrl()), "BASE");
        // Each base URL is replaced by BASE in its own service's answer, so absolute addresses
        // compare equal.
        std::string answered = std::regex_replace(PostApi(handRun, body), std::regex(handRun), "BASE");
        // The hand-run service's answer must not contain this fixed byte string.
        EXPECT_EQ(answered.find("Nezn\xE1m\xFD po\x9E"), std::string::npos) << answered;
        // Comparing shapes rather than texts lets ids and stamps differ between the two services.
        EXPECT_EQ(AnswerShape(answered), AnswerShape(expected)) << answered << "\n" << expected;
    }
    EXPECT_EQ(process.Terminate(), 0);
}

// The demo's picture is given at an absolute address of the service that
// serves it, so that the client fetches it and shows it.
TEST(TestServiceProgram, TheDemoServesItsPictureAtItsAbsoluteAddress)
{
    online_test::ScopedTransportConfig config(PatientTimeouts());
    test_service::TestService service;
    test_service::ServiceSet set(service);
    test_service::SeedDemoAccount(set, static_cast<int64_t>(std::time(nullptr)), "heslo-123");
    ASSERT_TRUE(service.Start());
    uint32_t photo = 0;
    // Keeps the last seeded record whose MainPicture is not "0". A result of 0 means there is
    // none.
    for (const test_service::StoredItem& record : set.Sync.Items(test_service::kRecords))
        photo = record.Field("MainPicture") != "0" ? record.ID : photo;
    ASSERT_NE(photo, 0u);

    const std::string answer = PostApi(service.BaseUrl(), "ApiReq=get%2Drecord%2Dpicture&UserID=1001&Username=alice"
                                                          "&Pass=heslo%2D123&InstID=77&NetBIOSName=HOST&RecordID=" +
                                                              std::to_string(photo) + "&OrganizerID=501");
    std::smatch address;
    ASSERT_TRUE(std::regex_search(answer, address, std::regex("<picture-url>([^<]*)</picture-url>"))) << answer;
    // The address must be absolute and belong to this service's /pictures/ path.
    EXPECT_EQ(address[1].str().rfind(service.BaseUrl() + "/pictures/", 0), 0u) << address[1];
    TNDownload download;
    ASSERT_TRUE(download.Get(address[1].str().c_str(), false));
    EXPECT_EQ(download.ResultCode, 200);
    // Only the first three bytes of the body are compared.
    EXPECT_EQ(download.DocumentBytes().substr(0, 3), "\xFF\xD8\xFF") << "a JPEG";
}

// The demo's items were written before the service started, in the order
// they were seeded, as a real service's would have been: a record made
// after the start is newer than every one of them.
TEST(TestServiceProgram, TheDemoIsStampedBeforeItsStartAndWhatComesAfterIsNewer)
{
    constexpr int64_t kStart = 1765000000;
    test_service::TestService service;
    test_service::ServiceSet set(service);
    // The store's clock is fixed at kStart, so the seeded stamps do not depend on when the test
    // runs.
    set.Sync.SetClock([] { return kStart; });
    test_service::SeedDemoAccount(set, kStart, "heslo-123");

    int64_t newest = 0;
    // Covers every type from kRecords through kEventTypes. No stamp may be later than the start,
    // and none may be 0.
    for (int type = test_service::kRecords; type <= test_service::kEventTypes; ++type) {
        for (const test_service::StoredItem& item : set.Sync.Items(type)) {
            EXPECT_LE(item.Created, kStart) << type << " " << item.ID;
            EXPECT_LE(item.Changed, kStart) << type << " " << item.ID;
            EXPECT_GT(item.Changed, 0) << type << " " << item.ID;
            newest = std::max(newest, item.Changed);
        }
    }
    const std::vector<test_service::StoredItem> records = set.Sync.Items(test_service::kRecords);
    // More than 300 records, each with a Changed strictly greater than the one before it in Items
    // order.
    ASSERT_GT(records.size(), 300u);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(records[i - 1].Changed, records[i].Changed) << "seeded out of order: " << records[i].ID;

    // A record seeded after the demo must be newer than every demo item and no earlier than
    // kStart.
    const uint32_t made = set.Sync.SeedRecord(501, "Nov\xE1 pozn\xE1mka");
    test_service::StoredItem record;
    ASSERT_TRUE(set.Sync.Find(test_service::kRecords, made, record));
    EXPECT_GT(record.Changed, newest);
    EXPECT_GE(record.Changed, kStart);
}

TEST_F(TestServiceViolations, AnswersExpectContinueBeforeTheBody)
{
    service_.Route("/api", [](const test_service::Request& request) {
        return test_service::Response::Text("got " + request.Body);
    });
    // A raw loopback socket lets the test send the head alone and read the interim reply before
    // any body.
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(service_.Port());
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The head announces a 3-byte body and Expect: 100-continue. The service must answer 100
    // Continue before that body arrives.
    std::string head = "POST /api HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n";
    ASSERT_EQ(write(client, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    auto readSome = [&] {
        char buffer[512];
        pollfd wait{client, POLLIN, 0};
        // Waits up to 60 s and returns what one read delivers. On a time-out or an error it
        // returns an empty string.
        ssize_t got = poll(&wait, 1, 60000) > 0 ? read(client, buffer, sizeof(buffer)) : 0;
        return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    };
    EXPECT_EQ(readSome(), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_EQ(write(client, "a=1", 3), 3);
    std::string answer = readSome();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    // "got a=1" is 7 bytes, hence Content-Length: 7.
    EXPECT_NE(answer.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\n\r\ngot a=1"), std::string::npos);
    close(client);
}

// --- Pages of the item store -------------------------------------------------

namespace {

// An item's id and its Changed stamp. The defaulted == and the << operator let gtest compare and
// print whole vectors.
struct PagedItem {
    uint32_t id = 0;
    int64_t changed = 0;
    bool operator==(const PagedItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PagedItem& item)
{
    return out << item.id << "@" << item.changed;
}

// The items of an answer's section, in the order sent.
std::vector<PagedItem> SectionItems(const std::string& answer, const std::string& section)
{
    // Only the text between the section's tags is searched. An item counts only if its ID, Created
    // and Changed elements are adjacent in that order. A missing tag gives an empty list.
    std::vector<PagedItem> items;
    const size_t from = answer.find("<" + section + ">");
    const size_t to = answer.find("</" + section + ">");
    if (from == std::string::npos || to == std::string::npos)
        return items;
    static const std::regex item("<ID>([0-9]+)</ID><Created>[0-9]+</Created><Changed>([0-9]+)</Changed>");
    const std::string text = answer.substr(from, to - from);
    for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it)
        items.push_back({static_cast<uint32_t>(std::stoul((*it)[1])), std::stoll((*it)[2])});
    return items;
}

} // namespace

// Each organizer's records come page by page in stamp order, every one
// once, after another party changed some, moved some to the other organizer
// and tombstoned one: the pages follow the items where their changes put
// them, whichever way the client continues.
TEST(TestServicePages, WalkWhatEachOrganizerHoldsInStampOrderAfterItsChanges)
{
    online_test::ScopedTransportConfig config(online_test::PatientTimeouts());
    test_service::TestService service;
    test_service::ServiceSet set(service);
    test_service::SeedDemoAccount(set, static_cast<int64_t>(std::time(nullptr)), "heslo-123");
    test_service::SyncService& sync = set.Sync;
    std::vector<uint32_t> ids;
    // 24 records, with even i going to 501 and odd i to 502.
    for (int i = 0; i < 24; ++i)
        ids.push_back(sync.SeedRecord(i % 2 == 0 ? 501 : 502, "Z" + std::to_string(i)));
    // Other-party changes before paging. ids[2] moves to 502 and is then edited again, ids[3]
    // moves to 501, and ids[5] is tombstoned.
    ASSERT_TRUE(sync.Change(test_service::kRecords, ids[0], {{"Text", "Nov\xFD text"}}));
    ASSERT_TRUE(sync.Change(test_service::kRecords, ids[2], {{"OrganizerID", "502"}}));
    ASSERT_TRUE(sync.Change(test_service::kRecords, ids[3], {{"OrganizerID", "501"}}));
    ASSERT_TRUE(sync.Tombstone(test_service::kRecords, ids[5]));
    ASSERT_TRUE(sync.Change(test_service::kRecords, ids[2], {{"Text", "Znovu"}}));
    constexpr int kLimit = 5;
    // With a limit of 5 per page, and the assertion below demanding more than 10 items, each
    // organizer takes at least three pages.
    sync.SetArrayLimit(kLimit);
    ASSERT_TRUE(service.Start());

    // t is the stamp bound and b the number of items to skip. The first case restarts strictly
    // after the last stamp with b = 0. The second keeps t and moves b past everything received.
    // The third, in at-or-after mode, restarts at the last stamp and skips one item.
    const struct {
        const char* name;
        bool atOrAfter;
        // The next request's t and b from the last one's.
        std::function<std::pair<int64_t, int64_t>(int64_t t, int64_t b, const std::vector<PagedItem>& page)> next;
    } cases[] = {
        {"after t: from the last stamp", false,
         [](int64_t, int64_t, const std::vector<PagedItem>& page) {
             return std::pair<int64_t, int64_t>{page.back().changed, 0};
         }},
        {"after t: the same t, b past what came", false,
         [](int64_t t, int64_t b, const std::vector<PagedItem>& page) {
             return std::pair<int64_t, int64_t>{t, b + static_cast<int64_t>(page.size())};
         }},
        {"at or after t: b past the last stamp's item", true,
         [](int64_t, int64_t, const std::vector<PagedItem>& page) {
             return std::pair<int64_t, int64_t>{page.back().changed, 1};
         }},
    };
    for (const auto& c : cases) {
        // Switches how the whole store reads t before this case's walks.
        sync.SetAtOrAfterPaging(c.atOrAfter);
        for (const char* organizer : {"501", "502"}) {
            SCOPED_TRACE(std::string(c.name) + ", organizer " + organizer);
            std::vector<PagedItem> expected;
            for (const test_service::StoredItem& item : sync.Items(test_service::kRecords)) {
                if (item.Field("OrganizerID") == organizer)
                    expected.push_back({item.ID, item.Changed});
            }
            // The expected walk is every record with this OrganizerID, ordered by Changed, then
            // ID.
            std::sort(expected.begin(), expected.end(), [](const PagedItem& a, const PagedItem& b) {
                return std::tie(a.changed, a.id) < std::tie(b.changed, b.id);
            });
            ASSERT_GT(expected.size(), static_cast<size_t>(2 * kLimit));

            std::vector<PagedItem> walked;
            int64_t t = 0;
            int64_t b = 0;
            // At most expected.size() + 1 requests, so full pages that never end cannot loop
            // forever. A page shorter than kLimit ends the walk. When the count is a multiple of
            // 5, one more empty page is fetched.
            for (size_t request = 0; request <= expected.size(); ++request) {
                // tS=0, with tR<organizer> and bR<organizer> carrying t and b for the organizer
                // walked.
                const std::string body = "ApiReq=get-records&UserID=1001&Username=alice&Pass=heslo%2D123&InstID=77"
                                         "&tS=0&tR" +
                                         std::string(organizer) + "=" + std::to_string(t) + "&bR" + organizer + "=" +
                                         std::to_string(b);
                const std::vector<PagedItem> page = SectionItems(PostApi(service.BaseUrl(), body), "Records");
                ASSERT_LE(page.size(), static_cast<size_t>(kLimit));
                walked.insert(walked.end(), page.begin(), page.end());
                if (page.size() < static_cast<size_t>(kLimit))
                    break;
                std::tie(t, b) = c.next(t, b, page);
            }
            // The walk must hold every item exactly once, in stamp order.
            EXPECT_EQ(walked, expected);
        }
    }
}
