/*
 * Drives the installed program against a test service and checks what it did in three ways: the
 * service's test-only HTTP listings fetched with libcurl, the program's log text, and its data
 * file read back in this process with the model's own reader. SetUp starts the service, takes its
 * URL from the service's first output, installs the program, writes a config aimed at that URL and
 * stores a user whose password is remembered, so the program signs in by itself. StartSignedIn
 * must follow SetUp: it sets copyLogFrom_, which WaitForScreenUpdates reads. TearDown dumps the
 * log on failure and stops the service before the base fixture tears down.
 */
#include "tests/app/real_program.h"

#include "foundation/common.h"
#include "foundation/globals.h"
#include "foundation/users.h"
#include "killer/closing_utility.h"
#include "model/pim.h"
#include "model/records.h"
#include "platform/core/bus_client.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/window_messages.h"
#include "tests/app/stored_data.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>

namespace real_program {
namespace {

// libcurl write callback: appends each chunk to the std::string given through CURLOPT_WRITEDATA
// and returns the full byte count, since returning less makes libcurl abort the transfer.
size_t AppendToString(char* data, size_t size, size_t count, void* text)
{
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// The program's globals in this process, for reading the data file the
// program left with the model's own reader.
class GlobalsEnvironment : public ::testing::Environment {
public:
    // Builds the program's globals once for the whole test process, so ReadStoredData can use the
    // model's reader in any test; TearDown destroys them after the last test.
    void SetUp() override
    {
        InstallPIMFactory();
        ASSERT_TRUE(ConstructGlobals());
    }
    void TearDown() override { DestroyGlobals(); }
};

// Registered during static initialization; gtest takes ownership of the environment. The pointer
// itself is never read, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const globalsEnvironment =
    ::testing::AddGlobalTestEnvironment(new GlobalsEnvironment);

} // namespace

// Counts occurrences that do not overlap, because each search resumes after the end of the last
// match: "aa" in "aaaaa" matches at 0 and 2, giving 2.
int Count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// False both for a non-zero exit and for a death by signal.
bool ExitedWithZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the body only when libcurl reports CURLE_OK; a failed init, refused connection or
// timeout gives an empty string, which callers read as no answer. Without CURLOPT_FAILONERROR, an
// HTTP error status still counts as OK, and its body is returned.
std::string Get(const std::string& url)
{
    std::string body;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Only a hang's bound: the service may be answering the program's
    // passes first on a loaded machine.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(testenv::kHangMs));
    // Skips any proxy set in the environment, so the request goes straight to the local service.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body : std::string();
}

// Counts records whose Note value equals the text exactly and that the service has not marked
// deleted.
int RealProgram::LiveServiceNotesWithText(const std::string& text)
{
    int count = 0;
    for (const ServiceItem& item : ServiceItems(kServiceRecords, "Note"))
        count += !item.deleted && item.value == text ? 1 : 0;
    return count;
}

// Scans every stored record's plain note; records whose note text is null are skipped, not
// matched.
bool RealProgram::NoteStored(const std::string& text)
{
    bool found = false;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const char* note = pim.Records->Items[i]->PlainNote.Text;
            found = found || (note != nullptr && text == note);
        }
    });
    return found;
}

// Each line of the listing is one item: id, change stamp, deleted flag as an integer, then the
// rest of the line as the value with leading blanks dropped, so the value may hold spaces. For
// example, "12 1700 0 buy milk" gives id 12, changed 1700, not deleted, value "buy milk". An empty
// answer gives no items.
std::vector<ServiceItem> RealProgram::ServiceItems(int type, const std::string& field)
{
    std::vector<ServiceItem> items;
    std::istringstream listing(Get(baseUrl_ + "/__test/sync/items?type=" + std::to_string(type) + "&field=" + field));
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        ServiceItem item;
        long long changed = 0;
        int deleted = 0;
        // A line whose numbers fail to parse is still pushed, with the fields that were not read
        // left at their defaults.
        fields >> item.id >> changed >> deleted;
        item.changed = changed;
        item.deleted = deleted != 0;
        std::getline(fields >> std::ws, item.value);
        items.push_back(std::move(item));
    }
    return items;
}

// Takes the first item with that id; an empty string means either no such item or an empty value.
std::string RealProgram::ServiceField(uint32_t id, const std::string& field)
{
    for (const ServiceItem& item : ServiceItems(kServiceRecords, field)) {
        if (item.id == id)
            return item.value;
    }
    return {};
}

// Matches on the raw line's ending, without splitting fields, and reads the id with stoul from the
// line's start. The first line that ends with the text wins, so a text that ends another record's
// text matches that record too; 0 means none matched.
uint32_t RealProgram::ServiceRecordWithText(const std::string& text)
{
    std::istringstream listing(Get(baseUrl_ + "/__test/sync/items?type=1"));
    for (std::string line; std::getline(listing, line);) {
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            return static_cast<uint32_t>(std::stoul(line));
    }
    return 0;
}

int RealProgram::LiveServiceRecordsWithText(const std::string& text)
{
    int count = 0;
    for (const ServiceItem& item : ServiceItems(kServiceRecords, "Text"))
        count += !item.deleted && item.value == text ? 1 : 0;
    return count;
}

// atoi of the body: no answer and a non-numeric answer both read as 0.
int RealProgram::HeldAtService()
{
    return std::atoi(Get(baseUrl_ + "/__test/api-held").c_str());
}

// Keeps the number from the last matching log line, so it reports the latest pass with "next page
// at once = 0"; before any such pass it is 0.
int RealProgram::DownloadedSoFar() const
{
    // Static, so the pattern is compiled only once per process.
    static const std::regex taken(R"(records downloaded = (\d+), next page at once = 0)");
    const std::string log = ProgramLog();
    int last = 0;
    for (auto match = std::sregex_iterator(log.begin(), log.end(), taken); match != std::sregex_iterator(); ++match)
        last = std::stoi((*match)[1]);
    return last;
}

// True when the service answered with any non-empty body.
bool RealProgram::AddServiceAlert(int seconds, const std::string& text)
{
    return !Get(baseUrl_ + "/__test/demo/alert?in=" + std::to_string(seconds) + "&text=" + text).empty();
}

// Raises the delay from atLeast until now plus delay falls on second 20 to 40 of a minute. For
// example, at second 55 with atLeast 10 the sum is at second 5, so the delay grows to 25, landing
// on second 20. The clock is read again on each check.
RealProgram::ServiceAlertAt RealProgram::AddServiceAlertMidMinute(int atLeast, const std::string& text)
{
    int in = atLeast;
    while ((plat::UnixSeconds() + in) % 60 < 20 || (plat::UnixSeconds() + in) % 60 > 40)
        ++in;
    // A failed add, or no record found for the text, returns a default result with record 0.
    ServiceAlertAt made;
    if (!AddServiceAlert(in, text) || (made.record = ServiceRecordWithText(text)) == 0)
        return {};
    // For each alert pointing at the record, the due time comes from the AlertTimestamp listing
    // entry with the same alert id; when several match, the last one read is kept.
    for (const ServiceItem& alert : ServiceItems(kServiceAlerts, "RecordID")) {
        if (alert.value != std::to_string(made.record))
            continue;
        for (const ServiceItem& due : ServiceItems(kServiceAlerts, "AlertTimestamp"))
            made.due = due.id == alert.id ? std::stoll(due.value) : made.due;
    }
    return made;
}

// Tombstones each alert the service has not yet deleted and stops at the first answer that is not
// exactly "done\n", so the alerts after it remain.
bool RealProgram::WithdrawServiceAlerts()
{
    for (const ServiceItem& alert : ServiceItems(kServiceAlerts, "RecordID")) {
        if (!alert.deleted && Get(baseUrl_ + "/__test/sync/tombstone?type=" + std::to_string(kServiceAlerts) +
                                  "&id=" + std::to_string(alert.id)) != "done\n")
            return false;
    }
    return true;
}

// Builds a failure message from the service's task listing and the last lines of the program's
// log.
std::string RealProgram::UploadDiagnosis() const
{
    const std::string log = ProgramLog();
    size_t from = log.size();
    for (int lines = 0; lines < 60 && from > 0; ++lines)
        from = log.rfind('\n', from - 1);
    return "the service's tasks:\n" + Get(baseUrl_ + "/__test/sync/items?type=1") + "\nthe log's end:\n" +
           log.substr(from == std::string::npos ? 0 : from);
}

void RealProgram::SetUp()
{
    KillerFixture::SetUp();
    if (display_ == Display::X11) {
        // The private environment hides the display; this program shows on it.
        for (const auto& [name, value] : saved_) {
            if (std::string(name) == "DISPLAY" && value)
                setenv("DISPLAY", value->c_str(), 1);
        }
        // Selects Qt's X11 platform plugin, matching the DISPLAY restored above.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // ReadUntilPrefix blocks until the service prints its listening line, so the URL is known
    // before the config that points at it is written.
    ASSERT_TRUE(service_.Spawn({DALMORA_TEST_SERVICE, "--demo", "--password", kAlicePassword}));
    std::string listening;
    ASSERT_TRUE(service_.ReadUntilPrefix("listening on ", listening));
    baseUrl_ = listening.substr(std::string("listening on ").size());
    const std::string hostAndPort = baseUrl_.substr(baseUrl_.find("://") + 3);

    program_ = InstallProgram("01");
    // API and update requests go to the local service; the web domain stays kWebDomain, the same
    // domain ReadStoredData hands to the data reader.
    const std::string config = std::string("WebProtocol:http\nWebDomain:") + kWebDomain +
                               "\nApiProtocol:http\nApiDomain:" + hostAndPort +
                               "/index.php\nUpdateWebProtocol:http\nUpdateWebDomain:" + hostAndPort + "\n";
    ASSERT_TRUE(plat::WriteFileAtomically(root_ + "prog/pimsrv00.cfg", config));

    // Alice is remembered with her password, so the login page signs her in
    // by itself.
    TNUsers users;
    TNString login(kAliceLogin);
    TNString name(kAliceLogin);
    TNString password(kAlicePassword);
    // The entry returned by AddOrUpdate is stored in AktivniUzivatel before the list is saved into
    // the users folder.
    users.AktivniUzivatel = users.AddOrUpdate(&login, &name, kAliceID, 1, &password);
    ASSERT_TRUE(plat::CreateFolders(UsersFolder()));
    ASSERT_TRUE(users.Save(UsersFolder()));
}

void RealProgram::TearDown()
{
    // What the program last did tells a failure seen only on a loaded
    // machine apart; its folder goes with the fixture.
    if (HasFailure()) {
        const std::string log = ProgramLog();
        // Only the tail is written to stderr, which keeps a failure's output bounded.
        constexpr size_t kTail = 12000;
        std::cerr << "--- the program's log, last " << kTail << " characters ---\n"
                  << log.substr(log.size() > kTail ? log.size() - kTail : 0) << "\n--- end of the log ---\n";
        // The whole log, for a hunt that needs more than its end.
        if (const char* folder = std::getenv("DALMORA_FAILED_LOG_DIR")) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(test->test_suite_name()) + "." + test->name();
            // Parameterized test names contain '/', which would otherwise be taken as a folder in
            // the file's path.
            std::replace(name.begin(), name.end(), '/', '_');
            plat::WriteFileAtomically(std::string(folder) + "/" + name + ".log", log, 0600);
        }
    }
    // The service gets two seconds to end; its status is not checked. The base teardown runs after
    // it.
    service_.Signal(SIGTERM);
    int status = 0;
    service_.Wait(status, 2000);
    KillerFixture::TearDown();
}

void RealProgram::InstallPicturesAndSounds()
{
    InstallFolder("images");
    InstallFolder("Sounds");
}

void RealProgram::InstallFolder(const char* folder)
{
    // Copies from the built program's folder into the installed copy's folder. Without an
    // overwrite option, a file that is already there is an error and fails the assertion.
    const std::filesystem::path built = std::filesystem::path(DALMORA_PROGRAM).parent_path();
    const std::filesystem::path copy = std::filesystem::path(program_).parent_path();
    std::error_code error;
    std::filesystem::copy(built / folder, copy / folder, std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << folder << ": " << error.message();
}

std::unique_ptr<testenv::Child> RealProgram::StartSignedIn()
{
    // The log of an earlier run on the same data stays: this run's lines
    // are those beyond what it holds now.
    const std::string before = ProgramLog();
    // The child is on the heap so the caller owns it. It is returned even when an expectation here
    // failed, so the caller can still end it.
    auto copy = std::make_unique<testenv::Child>();
    EXPECT_TRUE(copy->Spawn({program_}));
    // A sanitizer build's start on a loaded machine took more than the
    // 20-s hang bound to map its window: the download's end is waited for
    // first, as a screen is, and the window then answers at once.
    EXPECT_TRUE(WaitForLog(kNothingNew, Count(before, kNothingNew) + 1, kScreenHangMs)) << ProgramLog();
    EXPECT_TRUE(WaitForMainWindow(*copy));
    EXPECT_TRUE(WaitForLog(kHomePage, Count(before, kHomePage) + 1, kScreenHangMs));
    // The first download queued an update per record: until they are worked
    // off the lists may still show the order before it.
    copyLogFrom_ = before.size();
    EXPECT_TRUE(testenv::WaitUntil(
        [&] {
            const std::string log = ProgramLog();
            // The run-end line must appear after the last "nothing new" line, meaning that pass
            // itself finished.
            return log.find(kRunEnd, log.rfind(kNothingNew)) != std::string::npos;
        },
        kScreenHangMs))
        << "the pass with nothing new did not end";
    EXPECT_TRUE(WaitForScreenUpdates()) << "the downloaded records' updates were not worked off";
    // Every call the online layer makes into the windows finds its window.
    EXPECT_EQ(Count(ProgramLog(), "[TNWindowCalls][NO_WINDOW]"), Count(before, "[TNWindowCalls][NO_WINDOW]"));
    return copy;
}

// Runs the closing utility in this process, with the hang bound as its send timeout and the given
// grace period, and returns how many of its sends timed out.
int RealProgram::RunClosingUtilitySteps(int endingGraceMs)
{
    TNKillerSettings settings;
    settings.ExeName = programName_;
    settings.SendTimeoutMs = testenv::kHangMs;
    settings.EndingGraceMs = endingGraceMs;
    TNClosingUtility utility(settings);
    utility.Run();
    return utility.TimedOutSends();
}

::testing::AssertionResult RealProgram::ClosingUtilityEnds(testenv::Child& copy)
{
    int timedOut = 0;
    // With DALMORA_UTILITY_OWN_BOUNDS set, the utility keeps its default timeout and grace instead
    // of the test's bounds.
    if (std::getenv("DALMORA_UTILITY_OWN_BOUNDS") != nullptr) {
        TNKillerSettings settings;
        settings.ExeName = programName_;
        TNClosingUtility utility(settings);
        utility.Run();
        timedOut = utility.TimedOutSends();
    } else {
        timedOut = RunClosingUtilitySteps(testenv::kHangMs);
    }
    int status = -1;
    // Passes only when the program exits with status 0 within the screen bound; a failure reports
    // the number of timed-out sends.
    if (!copy.Wait(status, kScreenHangMs))
        return ::testing::AssertionFailure() << "the program did not end";
    if (ExitedWithZero(status))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program ended with status " << status << "; " << timedOut
                                         << " sends to it timed out";
}

::testing::AssertionResult RealProgram::EndsOnSigterm(testenv::Child& copy)
{
    int status = -1;
    if (!copy.Signal(SIGTERM) || !copy.Wait(status, kScreenHangMs))
        return ::testing::AssertionFailure() << "the program did not end";
    if (ExitedWithZero(status))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program ended with status " << status;
}

void RealProgram::SendClose()
{
    // Exactly one main window must be reachable on the bus; the close message must also be
    // answered within the hang bound.
    std::vector<plat::BusWindow> windows = plat::ListBusWindows("TfrmMainDLMR1");
    ASSERT_EQ(windows.size(), 1u);
    int64_t result = 0;
    ASSERT_EQ(plat::SendBusMessage(windows[0], plat::kWmClose, 0, 0, testenv::kHangMs, result),
              plat::BusSendResult::Answered);
}

bool RealProgram::WaitForScreenUpdates(int ms)
{
    // Reads the number written right after the last occurrence of the line; 0 if the line never
    // appears. If kRunEnd's last count is 7, the wait ends once kRunsWorkedOff's last count
    // reaches 7.
    auto lastCount = [](const std::string& log, const std::string& line) {
        const size_t at = log.rfind(line);
        return at == std::string::npos ? 0L : std::strtol(log.c_str() + at + line.size(), nullptr, 10);
    };
    // Read once before waiting, so runs that end while the wait goes on do not raise the target.
    const long ended = lastCount(ProgramLog().substr(copyLogFrom_), kRunEnd);
    return testenv::WaitUntil([&] { return lastCount(ProgramLog().substr(copyLogFrom_), kRunsWorkedOff) >= ended; },
                              ms);
}

bool RealProgram::WaitForLog(const std::string& needle, int times, int ms)
{
    // Polls the whole log until the text has appeared at least `times` times, or the wait times
    // out.
    return testenv::WaitUntil([&] { return Count(ProgramLog(), needle) >= times; }, ms);
}

std::string RealProgram::LogFrom(const std::string& from) const
{
    const std::string log = ProgramLog();
    // Starts at the text's first occurrence; an empty string means it never appeared.
    const size_t at = log.find(from);
    return at == std::string::npos ? std::string() : log.substr(at);
}

std::vector<std::string> RealProgram::LinesAfterTheEnd() const
{
    std::vector<std::string> lines;
    const std::string log = ProgramLog();
    // Takes the lines after the one holding the last END line; a trailing fragment with no newline
    // is not returned.
    const size_t end = log.rfind(kEndLine);
    if (end == std::string::npos)
        return {"(no END line)"};
    for (size_t start = log.find('\n', end) + 1, stop; (stop = log.find('\n', start)) != std::string::npos;
         start = stop + 1)
        lines.push_back(log.substr(start, stop - start));
    return lines;
}

std::string RealProgram::UsersListPath() const
{
    return UsersFolder() + TNUsers::kFileName;
}

std::string RealProgram::UserFolder(uint32_t userID) const
{
    return UsersFolder() + std::to_string(userID) + "/";
}

std::string RealProgram::SettingsPath() const
{
    return UserFolder() + "setup-dlmr1.dat";
}

void RealProgram::ReadStoredData(const std::function<void(TNPIM& pim)>& read, uint32_t userID, const char* userLogin)
{
    // A failed read records a non-fatal failure and returns, so the caller's later checks still
    // run.
    EXPECT_TRUE(ReadUserData(UserFolder(userID), userID, userLogin, kWebDomain, read));
}

std::string RealProgram::StoredRecordText(uint32_t id)
{
    // Stays "(missing)" when no record has the id or the data cannot be read.
    std::string text = "(missing)";
    ReadStoredData([&](TNPIM& pim) {
        const int32_t position = pim.Records->GetRecordPosByID(id);
        if (position >= 0)
            text = std::string(pim.Records->Items[position]->Text.View());
    });
    return text;
}

} // namespace real_program
