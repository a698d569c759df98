#pragma once

// The delivered program run for real: a copy of `dalmora1` in a private home
// (its own configuration and data folders), signed in by itself for a
// remembered account against `dalmora-test-service --demo` on loopback. The
// copy runs under a program name unique to the test process, so the closing
// utility reaches only it. What it left behind is read back with the model's
// own loader.
#include "tests/killer/killer_fixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNPIM;

namespace real_program {

// The demo account of the test service, with a password the login page
// accepts.
constexpr uint32_t kAliceID = 1001;
constexpr const char* kAliceLogin = "alice";
constexpr const char* kAlicePassword = "heslo-123";
constexpr const char* kWebDomain = "dalmora.test";

constexpr const char* kEndLine = "[FormClose][END] <APP-END>";
constexpr const char* kLastLine = "[TNCommon::Destroy][LAST_LOG] Setting App.WriteLog to false.";
constexpr const char* kRecordsChanged = "[TOnline::onlineSynchronise] Sync2Records_sync_pim_result = 1";
constexpr const char* kNothingNew = "[TOnline::onlineSynchronise] Sync2Records_sync_pim_result = 0";
constexpr const char* kPassEnd = "[TOnline][END]";
constexpr const char* kLoginPageShown = "[TfrmMainDLMR1::ShowLoginForm][END]";
constexpr const char* kHomePage = "gDesk->ActivePage = Homepage";
// A run of the online thread ended, and the UI timer found the tags of the
// runs counted so far worked off; both lines end in that count.
constexpr const char* kRunEnd = "[TOnline][RUN_END] runs = ";
constexpr const char* kRunsWorkedOff = "[timerUpdateUITimer][WORKED_OFF] online runs = ";

// The bound of a wait for the screen: for the updates a pass queued to be
// worked off, or for a picture. Under the sanitizers on a loaded machine the
// first download's updates take many seconds; this only catches a hang.
constexpr int kScreenHangMs = 60000;

// How often `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle);
bool ExitedWithZero(int status);
// A GET of the service's test controls; the answer's body, empty on failure.
std::string Get(const std::string& url);

// The service's codes of its stored collections (sync/items?type=).
constexpr int kServiceRecords = 1;
constexpr int kServiceAlerts = 4;
constexpr int kServiceContacts = 7;
constexpr int kServiceSharing = 11;

// One stored item of the service, with the value of the field asked for.
struct ServiceItem {
    uint32_t id = 0;
    // The service's change stamp.
    int64_t changed = 0;
    bool deleted = false;
    std::string value;
};

// Where the program shows its windows: Qt's offscreen platform, or the X11
// display the test runs on (DISPLAY kept, the xcb platform).
enum class Display { Offscreen, X11 };

class RealProgram : public KillerFixture {
protected:
    explicit RealProgram(Display display = Display::Offscreen) : display_(display) {}

    // Starts the service, installs the program with its server file and
    // remembers Alice with her password.
    void SetUp() override;
    void TearDown() override;

    // Puts the program's images/ and Sounds/ beside the copy, as the
    // install layout does.
    void InstallPicturesAndSounds();
    // One of those folders ("images" or "Sounds").
    void InstallFolder(const char* folder);
    // Starts the program and waits until it has signed in, downloaded
    // everything the service holds and shown its home page; again on the
    // data an earlier run left, as a restart.
    std::unique_ptr<testenv::Child> StartSignedIn();
    // Runs the closing utility's steps in this process against the running
    // copies. Each send waits up to the hang bound: on a busy machine a
    // sanitizer build may take longer than the delivered utility's 2 s to
    // answer. The copies that agreed to end get `endingGraceMs` to finish
    // before they are killed. The sends that timed out.
    int RunClosingUtilitySteps(int endingGraceMs);
    // Ends the copy with those steps, its grace bounded only to catch a hang,
    // and waits for it: a success when the copy ended by itself with 0. A
    // signed-in copy agrees to end, so a kill means it hung. With
    // DALMORA_UTILITY_OWN_BOUNDS set (a walk of a Release build on a quiet
    // machine, tools/closing-walk) the delivered utility's own 2-s sends and
    // grace hold instead.
    ::testing::AssertionResult ClosingUtilityEnds(testenv::Child& copy);
    // SIGTERM, as the desktop session's end sends it, and a clean exit.
    ::testing::AssertionResult EndsOnSigterm(testenv::Child& copy);
    // The window's close, as its close button sends it.
    void SendClose();

    // Waits until the screen updates queued by every online run that the
    // copy StartSignedIn started has ended so far are worked off: what a
    // pass downloaded is then on the screen, the lists sorted anew.
    bool WaitForScreenUpdates(int ms = kScreenHangMs);
    // Waits until the program's log holds `needle` at least `times` times.
    bool WaitForLog(const std::string& needle, int times, int ms = testenv::kHangMs);
    // The log from the first line that holds `from` on; empty without one.
    std::string LogFrom(const std::string& from) const;
    // What the run logged after its close's END line, line by line.
    std::vector<std::string> LinesAfterTheEnd() const;

    std::string UsersListPath() const;
    std::string UserFolder(uint32_t userID = kAliceID) const;
    // The program's prefix is "dlmr1" unless its server file names another.
    std::string SettingsPath() const;

    // Every stored item of a collection, deleted ones included.
    std::vector<ServiceItem> ServiceItems(int type, const std::string& field);
    // The service's value of a record's field; empty when it has no such
    // record.
    std::string ServiceField(uint32_t id, const std::string& field);
    // The service's id of the record with this text; 0 while it has none.
    uint32_t ServiceRecordWithText(const std::string& text);
    // The service's live records with this text.
    int LiveServiceRecordsWithText(const std::string& text);
    // The service's live records whose note is this text.
    int LiveServiceNotesWithText(const std::string& text);
    // The requests the service holds now (a delay of ms=-1).
    int HeldAtService();
    // The records the program has downloaded in this test so far, as the
    // last page of its latest download logs them.
    int DownloadedSoFar() const;
    // Has the service make a record with an alert due in `seconds`, as a
    // user's other device would; `text` is the record's (letters and digits).
    bool AddServiceAlert(int seconds, const std::string& text);
    struct ServiceAlertAt {
        uint32_t record = 0;
        int64_t due = 0;
    };
    // As AddServiceAlert, due in the middle of a minute at least `atLeast`
    // seconds from now, where no full-minute tick of the clock arms it by
    // chance. Its record and due time; record 0 when the service made none.
    ServiceAlertAt AddServiceAlertMidMinute(int atLeast, const std::string& text);
    // Has the service delete every alert it holds, as when they were answered
    // on another device: none falls due while the test runs.
    bool WithdrawServiceAlerts();
    // What a wait for an upload that never came should show: the service's
    // tasks and the end of the program's log.
    std::string UploadDiagnosis() const;

    // Loads the data file the program left for a user (Alice unless named)
    // with the model's own loader and hands it to `read`; call it only once
    // the program has ended.
    void ReadStoredData(const std::function<void(TNPIM& pim)>& read, uint32_t userID = kAliceID,
                        const char* login = kAliceLogin);
    // The text of a record in the data file; "(missing)" when not there.
    std::string StoredRecordText(uint32_t id);
    // A record of the data file has this note.
    bool NoteStored(const std::string& text);

    const Display display_;
    // Where the log of the copy StartSignedIn started last begins.
    size_t copyLogFrom_ = 0;
    testenv::Child service_;
    std::string baseUrl_;
    std::string program_;
};

} // namespace real_program
