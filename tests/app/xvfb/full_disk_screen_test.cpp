// Runs under Xvfb (CTest label "xvfb"): the disk of the user's data folder
// takes no writes (a preloaded shim fails them as a full disk does). A new
// task is then neither written nor sent. The user is told once; a log-out, a
// reset or the exit asks before it loses the task, and kept, the task is
// written and goes up once when space is back. At the end of the session
// nobody is asked: the task goes up before the program ends, and when the
// service refuses it, the log names what was lost. An edit of a note and
// an answer to an alert the disk refuses are named by the log-out's question
// and go up once space is back, and space freed is used at once.
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace real_program;

constexpr const char* kSaveFailing = "[g.ShowSaveFailing] The data set cannot be saved";
constexpr const char* kSavedAgain = "[g.ShowSaveFailing] Saved again";
constexpr const char* kUserStays = "[g.OdhlasUzivatele] The user stays signed in";
constexpr const char* kAsking = "[g.OdhlasUzivatele] Asking: ";
constexpr const char* kExitRefused = "[TfrmMainDLMR1::ExitMayLoseChanges] Changes at risk; the exit goes on = 0";
constexpr const char* kLastUploads = "[g.SendChangesAtRiskBeforeEnd] Sending changes";
constexpr const char* kLost = "Lost, neither on disk nor on the service";
constexpr const char* kLastPage = ", next page at once = 0";
// The saver's and the pass's save of the data set.
constexpr const char* kDataSetSave = "] Saving PIM[0]...";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";
constexpr const char* kHeldForDisk = "[TNGlobal::Sync2Upsync] a change not on disk yet; no upload in this pass";
constexpr const char* kAnswerAccepted = "<alert-deleted>";
constexpr const char* kToldOfFailure = "[TfrmMainDLMR1::WatchSaveFailure] Told: ";
constexpr const char* kFailureRead = "[TfrmMainDLMR1::WatchSaveFailure] The message was closed";
// The Notes page: its button on the control bar, the list's add button and
// the note editor, from the main window's top left corner.
constexpr plat::TPoint kNotesControl{52, 366};
constexpr plat::TPoint kNotesAdd{600, 122};
constexpr plat::TPoint kNoteEditor{900, 400};
constexpr const char* kNoteSaved = "[SaveEditedNote][END]";
constexpr const char* kNotesFilled = "[timerNotesAfterTagSelectTimer][END]";
constexpr const char* kAlertText = "Plnydisk";
constexpr const char* kAlertShown = "]][BringToFront]";
// "Beru na vědomí" in an alert window of a one-line text, from its top left
// corner.
constexpr plat::TPoint kAcceptLink{319, 65};

// How the user leaves while the task is at risk.
enum class Leaving { LogOut, Reset, Exit, SessionEnd, SessionEndRefused };

struct LeavingCase {
    const char* name;
    Leaving leaving;
};

const LeavingCase kLeavingCases[] = {
    {"LogOut", Leaving::LogOut},
    {"Reset", Leaving::Reset},
    {"Exit", Leaving::Exit},
    {"SessionEnd", Leaving::SessionEnd},
    {"SessionEndRefused", Leaving::SessionEndRefused},
};

// Where the first line from `from` on that holds every needle begins; npos
// without one.
size_t LineWith(const std::string& log, size_t from, std::initializer_list<std::string> needles)
{
    for (size_t start = from; start < log.size();) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string_view line(log.data() + start, end - start);
        bool all = true;
        for (const std::string& needle : needles)
            all = all && line.find(needle) != std::string_view::npos;
        if (all)
            return start;
        start = end + 1;
    }
    return std::string::npos;
}

class FullDiskOnScreen : public RealProgramOnScreen, public ::testing::WithParamInterface<LeavingCase> {
protected:
    void SetUp() override
    {
        RealProgramOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        flag_ = root_ + "disk-full";
        // Only the program takes the shim: it is preloaded into what this
        // process starts while the variables are set.
        ASSERT_EQ(setenv("DALMORA_FULL_DISK_FLAG", flag_.c_str(), 1), 0);
        ASSERT_EQ(setenv("DALMORA_FULL_DISK_FOLDER", UserFolder().c_str(), 1), 0);
        const char* asan = std::getenv("ASAN_OPTIONS");
        // A sanitizer's runtime otherwise insists on coming first.
        const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        ASSERT_EQ(setenv("ASAN_OPTIONS", options.c_str(), 1), 0);
    }
    void TearDown() override
    {
        unsetenv("LD_PRELOAD");
        unsetenv("DALMORA_FULL_DISK_FLAG");
        unsetenv("DALMORA_FULL_DISK_FOLDER");
        unsetenv("DALMORA_FULL_DISK_OVERWRITES");
        RealProgramOnScreen::TearDown();
    }

    std::unique_ptr<testenv::Child> StartWithTheShim()
    {
        setenv("LD_PRELOAD", DALMORA_DISK_FAULT_SHIM, 1);
        auto copy = StartSignedIn();
        unsetenv("LD_PRELOAD");
        return copy;
    }

    // The first download is on disk before the disk fills: on a loaded
    // machine its save came after the window, and the user was told before
    // the task existed.
    bool FirstDownloadSaved()
    {
        return testenv::WaitUntil(
            [&] {
                const std::string log = ProgramLog();
                const size_t last = log.find(kLastPage);
                const size_t save = last == std::string::npos ? last : log.find(kDataSetSave, last);
                return save != std::string::npos && log.find(kSaveEnd, save) != std::string::npos;
            },
            kScreenHangMs);
    }

    void FillTheDisk() { ASSERT_TRUE(plat::WriteFileAtomically(flag_, "", 0600)); }
    void FreeTheDisk() { std::filesystem::remove(flag_); }

    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    // "Odhlásit uživatele", "Resetovat datový soubor..." answered "Ano", or
    // "Ukončit aplikaci".
    ::testing::AssertionResult Leave(pid_t pid, Leaving leaving)
    {
        switch (leaving) {
        case Leaving::LogOut:
            return ChooseFromMenu(pid, "alt+s", 2);
        case Leaving::Exit:
            return ChooseFromMenu(pid, "alt+s", 1);
        case Leaving::Reset: {
            const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
            ScreenWindow question;
            if (!ChooseFromMenu(pid, "alt+v", 3) || !WaitForNewWindow(pid, known, question, "Resetovat"))
                return ::testing::AssertionFailure() << "the reset asked nothing";
            if (!FocusWindow(question.id) || !PressKeys("Return"))
                return ::testing::AssertionFailure() << "the reset's question took no answer";
            return ::testing::AssertionSuccess();
        }
        case Leaving::SessionEnd:
        case Leaving::SessionEndRefused:
            break;
        }
        return ::testing::AssertionFailure() << "not left through the menu";
    }

    // Saves a new task on the full disk. What a pass queued just before the
    // disk filled may meet it first: that message then comes before the
    // editor, and is answered as a user would.
    ::testing::AssertionResult SaveNewTaskOnTheFullDisk(pid_t pid, const std::string& text)
    {
        if (SaveNewTask(pid, text))
            return ::testing::AssertionSuccess();
        for (const ScreenWindow& box : VisibleWindowsOf(pid, "Chyba")) {
            if (!CloseBox(pid, box, "Return"))
                return ::testing::AssertionFailure() << "the earlier message took no OK";
        }
        return SaveNewTask(pid, text);
    }

    // A message box "Chyba" that shows after `known`, answered with `keys`.
    ::testing::AssertionResult AnswerError(pid_t pid, const std::set<uint64_t>& known, const char* keys)
    {
        ScreenWindow box;
        if (!WaitForNewWindow(pid, known, box, "Chyba", kScreenHangMs))
            return ::testing::AssertionFailure() << "no \"Chyba\" showed";
        if (!CloseBox(pid, box, keys))
            return ::testing::AssertionFailure() << "the box took no answer";
        return ::testing::AssertionSuccess();
    }

    // Answers the full disk's messages until one that names `named` has
    // closed. A pass's own save may fail a moment before the user's change
    // and tell of that first; the change then has a message of its own.
    ::testing::AssertionResult ToldOf(pid_t pid, const std::string& named)
    {
        const bool read = testenv::WaitUntil(
            [&] {
                for (const ScreenWindow& box : VisibleWindowsOf(pid, "Chyba"))
                    CloseBox(pid, box, "Return");
                const std::string log = ProgramLog();
                const size_t told = LineWith(log, 0, {kToldOfFailure, named});
                return told != std::string::npos && log.find(kFailureRead, told) != std::string::npos;
            },
            kScreenHangMs);
        if (!read)
            return ::testing::AssertionFailure() << "no message named \"" << named << "\"";
        return ::testing::AssertionSuccess();
    }

    // Answers the box with `keys` until it closes. The full disk's message
    // takes no key typed before it could be read (in its first seconds, or
    // right after another key): the keys go again, a pause apart longer
    // than the quiet it waits for.
    bool CloseBox(pid_t pid, const ScreenWindow& box, const char* keys)
    {
        constexpr int kPauseMs = 1500;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenHangMs);
        while (std::chrono::steady_clock::now() < until) {
            // A key that closed it late leaves nothing to focus.
            if (WaitUntilUnmapped(pid, box.id, 0))
                return true;
            if (!FocusWindow(box.id) || !PressKeys(keys))
                return WaitUntilUnmapped(pid, box.id, 0);
            if (WaitUntilUnmapped(pid, box.id, kPauseMs))
                return true;
        }
        return false;
    }

    // Leaves by `leaving` and answers the question it asks "Ne"; the
    // question as the log holds it, empty when none came.
    std::string LeaveAndStay(pid_t pid, const ScreenWindow& main, Leaving leaving)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        const size_t from = ProgramLog().size();
        const int stays = Count(ProgramLog(), kUserStays);
        ScreenWindow question;
        if (!FocusWindow(main.id) || !Leave(pid, leaving) ||
            !WaitForNewWindow(pid, known, question, "Chyba", kScreenHangMs)) {
            ADD_FAILURE() << "nothing was asked";
            return {};
        }
        EXPECT_TRUE(FocusWindow(question.id) && PressKeys("Escape") && WaitUntilUnmapped(pid, question.id));
        EXPECT_TRUE(WaitForLog(kUserStays, stays + 1));
        const std::string log = ProgramLog();
        const size_t asked = log.find(kAsking, from);
        return asked == std::string::npos ? std::string() : log.substr(asked, log.find(kUserStays, asked) - asked);
    }

    // "Odhlásit uživatele" with nothing at risk, then signed in again on the
    // login page until the download has ended.
    void LogOutAndSignInAgain(pid_t pid, const ScreenWindow& main)
    {
        const int loginPages = Count(ProgramLog(), kLoginPageShown);
        ASSERT_TRUE(FocusWindow(main.id));
        ASSERT_TRUE(Leave(pid, Leaving::LogOut));
        ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "the log-out did not end";
        const int lastPages = Count(ProgramLog(), kLastPage);
        ASSERT_TRUE(SignInOnTheLoginPage(pid));
        ASSERT_TRUE(WaitForLog(kLastPage, lastPages + 1, kScreenHangMs)) << "no download after the sign-in";
    }

    // The service's requests of the name, in their order: the field's
    // value and the answer.
    std::vector<std::pair<std::string, std::string>> ServiceRequests(const std::string& name, const std::string& field)
    {
        std::vector<std::pair<std::string, std::string>> requests;
        std::istringstream lines(Get(baseUrl_ + "/__test/api-requests?name=" + name + "&field=" + field));
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                requests.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        return requests;
    }

    // Waits until the service has the note, the pass that sent it has
    // written its confirmation, and the note that came back from the
    // service is on the screen: the editor shows it anew then, and keys
    // typed meanwhile go astray.
    ::testing::AssertionResult NoteSettledOnService(const std::string& text)
    {
        if (!testenv::WaitUntil([&] { return LiveServiceNotesWithText(text) > 0; }, kScreenHangMs))
            return ::testing::AssertionFailure() << "the note never went up\n" << UploadDiagnosis();
        if (!WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs) || !WaitForScreenUpdates())
            return ::testing::AssertionFailure() << "the passes after the upload did not end";
        return ::testing::AssertionSuccess();
    }

    // The Notes page, first shown, with a new note open in its editor.
    ::testing::AssertionResult OpenANewNote(const ScreenWindow& main)
    {
        if (!ClickIn(main, kNotesControl) || !WaitForLog(kNotesFilled, 1))
            return ::testing::AssertionFailure() << "the Notes page did not fill";
        const int adds = Count(ProgramLog(), "[btnNotesListAddClick]");
        if (!ClickIn(main, kNotesAdd) || !WaitForLog("[btnNotesListAddClick]", adds + 1))
            return ::testing::AssertionFailure() << "the add button was not hit";
        return ::testing::AssertionSuccess();
    }

    // Types at the end of the open note until its editor has saved it. A
    // click below the text alone now and then left the caret before the
    // last word, or the word selected.
    ::testing::AssertionResult TypeIntoTheNote(const ScreenWindow& main, const std::string& text)
    {
        const int saved = Count(ProgramLog(), kNoteSaved);
        if (!ClickIn(main, kNoteEditor) || !PressKeys("ctrl+End") || !TypeText(text))
            return ::testing::AssertionFailure() << "the editor took no text";
        if (!WaitForLog(kNoteSaved, saved + 1))
            return ::testing::AssertionFailure() << "the note was not saved";
        return ::testing::AssertionSuccess();
    }

    // Starts the program with an alert of the service's due at once, its
    // window shown and the first download on disk; the alert's id.
    void StartWithAnAlertShown(std::unique_ptr<testenv::Child>& copy, ScreenWindow& main, ScreenWindow& alert,
                               uint32_t& alertId)
    {
        ASSERT_TRUE(WithdrawServiceAlerts());
        ASSERT_TRUE(AddServiceAlert(1, kAlertText));
        copy = StartWithTheShim();
        main = FocusedMainWindow(copy->Pid());
        ASSERT_NE(main.id, 0u);
        ASSERT_TRUE(WaitForAlertWindow(copy->Pid(), alert, kScreenHangMs)) << "the alert did not show";
        SettledScreenPng(alert.area);
        ASSERT_TRUE(FirstDownloadSaved());
        const uint32_t record = ServiceRecordWithText(kAlertText);
        ASSERT_NE(record, 0u);
        for (const ServiceItem& item : ServiceItems(kServiceAlerts, "RecordID"))
            alertId = item.value == std::to_string(record) ? item.id : alertId;
        ASSERT_NE(alertId, 0u);
    }

    // The service's answers that took "Beru na vědomí" for the alert.
    int AcceptancesOnService(uint32_t alertId)
    {
        int count = 0;
        for (const auto& [id, answer] : ServiceRequests("delete-accepted-alert", "AlertID"))
            count += id == std::to_string(alertId) && answer.find(kAnswerAccepted) != std::string::npos ? 1 : 0;
        return count;
    }

    std::string flag_;
};

TEST_P(FullDiskOnScreen, TheUserIsToldAndANewTaskIsKeptUntilTheDiskTakesIt)
{
    const LeavingCase& row = GetParam();
    const std::string text = std::string("Ulozit na plny disk ") + row.name;
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);

    ASSERT_TRUE(FirstDownloadSaved());

    // The task is neither written nor sent; the user is told of it.
    FillTheDisk();
    ASSERT_TRUE(SaveNewTaskOnTheFullDisk(pid, text));
    ASSERT_TRUE(ToldOf(pid, text));
    EXPECT_EQ(LiveServiceRecordsWithText(text), 0);

    const bool refused = row.leaving == Leaving::SessionEndRefused;
    if (row.leaving == Leaving::SessionEnd || refused) {
        // Nobody to ask: the task goes up as the program ends.
        if (refused) {
            ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=refuse&times=always"), "done\n");
        }
        EXPECT_TRUE(ClosingUtilityEnds(*copy));
        EXPECT_EQ(Count(ProgramLog(), kLastUploads), 1);
        EXPECT_EQ(Count(ProgramLog(), std::string(kLost) + ": type = raftRecord; ID = "), refused ? 1 : 0);
        EXPECT_EQ(Count(ProgramLog(), "; Text = " + plat::Cp1250ToUtf8("„" + text + "“")), refused ? 1 : 0);
        EXPECT_EQ(LiveServiceRecordsWithText(text), refused ? 0 : 1) << UploadDiagnosis();
        Get(baseUrl_ + "/__test/api-disarm");
        FreeTheDisk();
        copy = StartWithTheShim();
        EXPECT_TRUE(ClosingUtilityEnds(*copy));
    } else {
        // Asked before the task would go: "Ne" keeps the program signed in.
        const int loginPages = Count(ProgramLog(), kLoginPageShown);
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ASSERT_TRUE(FocusWindow(main.id));
        ASSERT_TRUE(Leave(pid, row.leaving));
        ASSERT_TRUE(AnswerError(pid, known, "Escape")) << "nothing asked before the task would go";
        EXPECT_TRUE(WaitForLog(row.leaving == Leaving::Exit ? kExitRefused : kUserStays, 1));
        EXPECT_EQ(Count(ProgramLog(), kLoginPageShown), loginPages);

        // Space again: the task is written and goes up.
        FreeTheDisk();
        ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs));
        ASSERT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(text) > 0; }, kScreenHangMs))
            << UploadDiagnosis();

        // Now nothing is at risk: the same way out asks nothing.
        ASSERT_TRUE(FocusWindow(main.id));
        ASSERT_TRUE(Leave(pid, row.leaving));
        if (row.leaving == Leaving::Exit) {
            int status = -1;
            ASSERT_TRUE(copy->Wait(status));
            EXPECT_TRUE(ExitedWithZero(status)) << status;
        } else {
            ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs));
            ASSERT_TRUE(copy->Signal(SIGTERM));
            int status = -1;
            ASSERT_TRUE(copy->Wait(status));
            EXPECT_TRUE(ExitedWithZero(status)) << status;
        }
        EXPECT_EQ(Count(ProgramLog(), kLost), 0);
    }
    EXPECT_EQ(Count(ProgramLog(), kSaveFailing), 1) << "told more than once";
    EXPECT_EQ(LiveServiceRecordsWithText(text), refused ? 0 : 1);
    if (refused)
        EXPECT_EQ(ServiceRecordWithText(text), 0u);
    else if (row.leaving == Leaving::Reset)
        EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "the reset kept the record file";
    else
        EXPECT_EQ(StoredRecordText(ServiceRecordWithText(text)), text);
}

// The message waits for its OK while the user is away: the saver and the
// passes go on beneath it, so the space freed meanwhile takes the task, and
// the service has it before anyone answers.
TEST_F(FullDiskOnScreen, TheTaskIsWrittenAndSentWhileTheMessageWaitsForItsOk)
{
    const std::string text = "Ulozit pod otevrenou zpravou";
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());

    FillTheDisk();
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(SaveNewTaskOnTheFullDisk(pid, text));
    ScreenWindow box;
    ASSERT_TRUE(WaitForNewWindow(pid, known, box, "Chyba", kScreenHangMs)) << "the user was not told";

    FreeTheDisk();
    EXPECT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs)) << "nothing was saved beneath the message";
    EXPECT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(text) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    EXPECT_FALSE(VisibleWindowsOf(pid, "Chyba").empty()) << "the message did not wait for its OK";

    ASSERT_TRUE(CloseBox(pid, box, "Return"));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceRecordsWithText(text), 1);
    EXPECT_EQ(StoredRecordText(ServiceRecordWithText(text)), text);
}

// "Ukončit" while a log-out waits for the service, the task at risk: the
// exit joins the log-out and asks once, and the service answering meanwhile
// does not take the question away from the user.
class ExitDuringALogOutOnScreen : public FullDiskOnScreen {
protected:
    static constexpr const char* kLogOutBegins = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
    static constexpr const char* kPending = "Odeslat pred koncem";
    static constexpr const char* kAtRisk = "Na plny disk pri odhlaseni";
    static constexpr const char* kTooSlow =
        "the machine took over a minute between the upload and the log-out: the client gave the upload up, and "
        "the log-out had nothing to wait for";

    // The client ends a request that brings nothing for a minute. Where the
    // held upload ended before the log-out began, the log-out found nothing
    // to wait for: this machine is too slow to set the case up.
    bool UploadGaveUpBeforeTheLogOut() const
    {
        const std::string log = ProgramLog();
        const size_t sent = log.find("[TNGlobal::Sync2Upsync][BEGIN] PIM[0]->GetDataToSync()");
        const size_t ended = log.find("[TNGlobal::Sync2Upsync][END]", sent);
        return sent != std::string::npos && ended != std::string::npos && ended < log.find(kLogOutBegins);
    }

    // A task on disk whose upload the service holds, a second one the full
    // disk does not take, a log-out waiting for the first, then "Ukončit":
    // its question, open.
    void ExitWhileTheLogOutWaits(std::unique_ptr<testenv::Child>& copy, ScreenWindow& main, ScreenWindow& question)
    {
        copy = StartWithTheShim();
        const pid_t pid = copy->Pid();
        main = FocusedMainWindow(pid);
        ASSERT_NE(main.id, 0u);
        ASSERT_TRUE(FirstDownloadSaved());
        ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=delay&ms=-1&times=always"), "done\n");
        ASSERT_TRUE(SaveNewTask(pid, kPending));
        ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; }, kScreenHangMs))
            << "no upload reached the service";

        FillTheDisk();
        ASSERT_TRUE(SaveNewTaskOnTheFullDisk(pid, kAtRisk));
        ASSERT_TRUE(ToldOf(pid, kAtRisk));
        if (UploadGaveUpBeforeTheLogOut())
            GTEST_SKIP() << kTooSlow;
        ASSERT_TRUE(FocusWindow(main.id));
        ASSERT_TRUE(Leave(pid, Leaving::LogOut));
        ASSERT_TRUE(WaitForLog(kLogOutBegins, 1));

        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ASSERT_TRUE(FocusWindow(main.id));
        if (const auto exit = Leave(pid, Leaving::Exit); !exit) {
            if (UploadGaveUpBeforeTheLogOut())
                GTEST_SKIP() << kTooSlow;
            FAIL() << exit.message();
        }
        ASSERT_TRUE(WaitForNewWindow(pid, known, question, "Chyba", kScreenHangMs)) << "the exit asked nothing";

        // The service answers: the log-out's wait ends while the question
        // is open.
        ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
        ASSERT_EQ(Get(baseUrl_ + "/__test/api-release"), "done\n");
        ASSERT_TRUE(testenv::WaitUntil(
            [&] {
                const std::string log = ProgramLog();
                return log.find("[TfrmMainDLMR1::timerLogOutTimer] closing the dialogs") != std::string::npos ||
                       log.find("[g.OdhlasUzivatele] Close notification windows") != std::string::npos;
            },
            kScreenHangMs))
            << "the log-out's wait did not end";
        ASSERT_TRUE(FocusWindow(question.id)) << "the question was taken away";
    }
};

TEST_F(ExitDuringALogOutOnScreen, AnoEndsTheProgramAndNothingRunsOn)
{
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow main;
    ScreenWindow question;
    ExitWhileTheLogOutWaits(copy, main, question);
    if (IsSkipped())
        return;
    ASSERT_FALSE(HasFatalFailure());
    // The keyboard starts on "Ne": the question would lose the task.
    ASSERT_TRUE(PressKeys("Tab"));
    ASSERT_TRUE(PressKeys("space"));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status)) << "the program did not end";
    EXPECT_TRUE(ExitedWithZero(status)) << status;
    const std::string log = ProgramLog();
    EXPECT_EQ(Count(log, kEndLine), 1);
    EXPECT_EQ(Count(log, std::string(kLost) + ": type = raftRecord; ID = "), 1) << "the loss was not logged";
    EXPECT_EQ(Count(log, kUserStays), 0);
    // After the close only the window and the program's objects go.
    for (const std::string& line : LinesAfterTheEnd()) {
        const bool teardown =
            line.find("Destroy]") != std::string::npos || line.find("[TNPIMRecords::Resize]") != std::string::npos;
        EXPECT_TRUE(teardown) << "logged after the END line: " << line;
    }
    FreeTheDisk();
}

TEST_F(ExitDuringALogOutOnScreen, NeKeepsTheProgramRunningAndSignedIn)
{
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow main;
    ScreenWindow question;
    ExitWhileTheLogOutWaits(copy, main, question);
    if (IsSkipped())
        return;
    ASSERT_FALSE(HasFatalFailure());
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Escape"));
    ASSERT_TRUE(WaitUntilUnmapped(copy->Pid(), question.id));
    ASSERT_TRUE(WaitForLog(kUserStays, 1, kScreenHangMs)) << "the answer did not keep the user signed in";
    EXPECT_TRUE(VisibleWindowsOf(copy->Pid(), "Chyba").empty()) << "asked a second time";
    EXPECT_EQ(Count(ProgramLog(), kLoginPageShown), loginPages);
    EXPECT_EQ(Count(ProgramLog(), kEndLine), 0);

    // Still signed in: space again, the task is written and goes up.
    FreeTheDisk();
    ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs));
    EXPECT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(kAtRisk) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    EXPECT_TRUE(EndsOnSigterm(*copy));
    EXPECT_EQ(LiveServiceRecordsWithText(kAtRisk), 1);
    EXPECT_EQ(Count(ProgramLog(), kLost), 0);
}

// A note on disk and on the service is edited again on a full disk: the
// edit waits for the disk, the log-out names it, and kept, it goes up once
// space is back. No older copy of the note ever goes up over it, not even
// after the next sign-in.
TEST_F(FullDiskOnScreen, AnEditTheDiskRefusedIsNamedKeptAndNeverUndoneByAnOlderOne)
{
    const std::string created = "Poznamka";
    const std::string first = created + " jedna";
    const std::string second = first + " dva";
    // The demo's alerts would ring into the typing.
    ASSERT_TRUE(WithdrawServiceAlerts());
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());
    ASSERT_TRUE(OpenANewNote(main));
    ASSERT_TRUE(TypeIntoTheNote(main, created));
    ASSERT_TRUE(NoteSettledOnService(created));
    // The first edit goes up, its confirmation on disk.
    ASSERT_TRUE(TypeIntoTheNote(main, " jedna"));
    ASSERT_TRUE(NoteSettledOnService(first));

    // The second edit on a full disk: the user is told, and it waits.
    FillTheDisk();
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(TypeIntoTheNote(main, " dva"));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";
    // Sent before it was on disk, the edit would be up two passes later.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs));
    EXPECT_EQ(LiveServiceNotesWithText(second), 0) << "sent before it was on disk";

    // The menu's keys go to the window, not to the note's editor.
    const int fills = Count(ProgramLog(), kNotesFilled);
    ASSERT_TRUE(ClickIn(main, kNotesControl));
    ASSERT_TRUE(WaitForLog(kNotesFilled, fills + 1)) << "the Notes page did not fill again";
    const std::string question = LeaveAndStay(pid, main, Leaving::LogOut);
    EXPECT_NE(question.find(plat::Cp1250ToUtf8("„" + second + "“")), std::string::npos) << question;

    FreeTheDisk();
    ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs));
    ASSERT_TRUE(testenv::WaitUntil([&] { return LiveServiceNotesWithText(second) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    ASSERT_NO_FATAL_FAILURE(LogOutAndSignInAgain(pid, main));
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, kScreenHangMs));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));

    EXPECT_EQ(LiveServiceNotesWithText(second), 1);
    EXPECT_EQ(LiveServiceNotesWithText(first), 0);
    EXPECT_TRUE(NoteStored(second));
    EXPECT_FALSE(NoteStored(first));
    bool secondSent = false;
    for (const auto& [note, answer] : ServiceRequests("upsync", "Note")) {
        secondSent = secondSent || note == second;
        EXPECT_FALSE(secondSent && note == first) << "the first edit went up over the second";
    }
    EXPECT_TRUE(secondSent);
}

// A note's first edit is written and waits while the service refuses
// uploads; the disk fills, and the second edit waits for it. The service
// takes uploads again, and SIGTERM sends the second edit as the session
// ends, its confirmation not written. The next start does not send the first
// edit over it: the service and the data file end with the second.
TEST_F(FullDiskOnScreen, AnEditSentAsTheSessionEndsIsNotUndoneByAnOlderOneAtTheNextStart)
{
    const std::string created = "Konec";
    const std::string first = created + " jedna";
    const std::string second = first + " dva";
    ASSERT_TRUE(WithdrawServiceAlerts());
    // As on a real full disk, writes over what a file holds still go.
    ASSERT_EQ(setenv("DALMORA_FULL_DISK_OVERWRITES", "1", 1), 0);
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());
    ASSERT_TRUE(OpenANewNote(main));
    ASSERT_TRUE(TypeIntoTheNote(main, created));
    ASSERT_TRUE(NoteSettledOnService(created));

    // The pass writes the first edit before it sends it; the service
    // refuses it.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=refuse&times=always"), "done\n");
    ASSERT_TRUE(TypeIntoTheNote(main, " jedna"));
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs));
    ASSERT_EQ(LiveServiceNotesWithText(first), 0);

    FillTheDisk();
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(TypeIntoTheNote(main, " dva"));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    const int held = Count(ProgramLog(), kHeldForDisk);
    ASSERT_TRUE(WaitForLog(kHeldForDisk, held + 1, kScreenHangMs));
    EXPECT_EQ(LiveServiceNotesWithText(second), 0) << "sent before it was on disk";

    ASSERT_TRUE(EndsOnSigterm(*copy));
    EXPECT_EQ(Count(ProgramLog(), kLastUploads), 1);
    ASSERT_EQ(LiveServiceNotesWithText(second), 1) << UploadDiagnosis();

    FreeTheDisk();
    copy = StartWithTheShim();
    unsetenv("DALMORA_FULL_DISK_OVERWRITES");
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceNotesWithText(second), 1);
    EXPECT_EQ(LiveServiceNotesWithText(first), 0);
    EXPECT_TRUE(NoteStored(second));
    EXPECT_FALSE(NoteStored(first));
    for (const auto& [note, answer] : ServiceRequests("upsync", "Note"))
        EXPECT_FALSE(note == first && answer.find("uploaded-sync-new-id") != std::string::npos)
            << "the first edit went up";
}

// The disk refuses every write, those over what a file holds too (an I/O
// error, a read-only remount): a note's edit goes up from the data file and
// its confirmation is refused. Another device then changes the note, and
// SIGTERM ends the program before the disk recovers. The next start does not
// send the older edit over the other device's text: the note holds that text
// on both sides; the older edit, where it is kept, is a note of its own.
TEST_F(FullDiskOnScreen, AnEditNoWriteConfirmedNeverUndoesAnotherDevicesLaterChange)
{
    const std::string created = "Jinde";
    const std::string first = created + " jedna";
    const std::string other = "Z druheho zarizeni";
    ASSERT_TRUE(WithdrawServiceAlerts());
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());
    ASSERT_TRUE(OpenANewNote(main));
    ASSERT_TRUE(TypeIntoTheNote(main, created));
    ASSERT_TRUE(NoteSettledOnService(created));
    uint32_t note = 0;
    for (const ServiceItem& item : ServiceItems(kServiceRecords, "Note"))
        note = !item.deleted && item.value == created ? item.id : note;
    ASSERT_NE(note, 0u);

    // The edit is written while the service refuses it; then the disk takes
    // nothing more, and the edit goes up from the file.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=refuse&times=always"), "done\n");
    ASSERT_TRUE(TypeIntoTheNote(main, " jedna"));
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs));
    ASSERT_EQ(ServiceField(note, "Note"), created);
    FillTheDisk();
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return ServiceField(note, "Note") == first; }, kScreenHangMs))
        << UploadDiagnosis();

    // Another device's text comes down.
    const int changes = Count(ProgramLog(), kRecordsChanged);
    ASSERT_EQ(Get(baseUrl_ + "/__test/sync/change?type=1&id=" + std::to_string(note) + "&Note=Z+druheho+zarizeni"),
              "changed\n");
    ASSERT_TRUE(WaitForLog(kRecordsChanged, changes + 1, kScreenHangMs));
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, kScreenHangMs));
    ASSERT_TRUE(EndsOnSigterm(*copy));

    FreeTheDisk();
    copy = StartWithTheShim();
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 2, kScreenHangMs));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(ServiceField(note, "Note"), other) << "the older edit went up over the other device's text";
    EXPECT_TRUE(NoteStored(other));
}

// The disk refuses a note's save while the user goes on typing into it: the
// message waits for a pause in the typing rather than take its keys (a
// space would close it unread), and every key is in the note once the disk
// takes it.
TEST_F(FullDiskOnScreen, TheMessageWaitsForAPauseInTheTypingOfANote)
{
    const std::string created = "Psani";
    const std::string refused = " x";
    std::string typedOn;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        typedOn += std::string(" ") + letter + letter;
    ASSERT_TRUE(WithdrawServiceAlerts());
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());
    ASSERT_TRUE(OpenANewNote(main));
    ASSERT_TRUE(TypeIntoTheNote(main, created));

    // The save at the pause after " x" fails; the typing goes on at once.
    FillTheDisk();
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(TypeIntoTheNote(main, refused));
    ASSERT_TRUE(TypeIntoTheNote(main, typedOn));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";

    FreeTheDisk();
    ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs));
    EXPECT_TRUE(EndsOnSigterm(*copy));
    EXPECT_TRUE(NoteStored(created + refused + typedOn)) << "keys of the note went astray";
}

// "Beru na vědomí" on a full disk while the service takes no answer: the
// log-out names it; kept, it goes up once space and the service are back,
// and the alert rings no more, not even after the next sign-in.
TEST_F(FullDiskOnScreen, AnAlertAnswerTheDiskRefusedIsNamedKeptAndSentOnce)
{
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow main;
    ScreenWindow alert;
    uint32_t alertId = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAnAlertShown(copy, main, alert, alertId));
    const pid_t pid = copy->Pid();
    const auto accepted = [&] { return AcceptancesOnService(alertId); };

    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=delete-accepted-alert&kind=status&status=500&times=always"),
              "done\n");
    FillTheDisk();
    const size_t clicked = ProgramLog().size();
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";
    const std::string question = LeaveAndStay(pid, main, Leaving::LogOut);
    EXPECT_NE(question.find(plat::Cp1250ToUtf8(std::string("odpověď „Beru na vědomí“ na upozornění k záznamu „") +
                                               kAlertText + "“")),
              std::string::npos)
        << question;

    FreeTheDisk();
    ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs));
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return accepted() > 0; }, kScreenHangMs)) << "the answer never went up";
    // A second send would have gone out within a few more passes.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 3, kScreenHangMs));
    EXPECT_EQ(accepted(), 1);

    ASSERT_NO_FATAL_FAILURE(LogOutAndSignInAgain(pid, main));
    // Each pass ends with a display: five passes after the download the
    // alert has had its chance to ring.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 5, kScreenHangMs));
    const std::string log = ProgramLog();
    EXPECT_EQ(Count(log.substr(clicked), kAlertShown), 0) << "the answered alert rang again";
    EXPECT_EQ(accepted(), 1);
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
}

// Space freed with nothing else going on: the saver writes the task held
// back for the disk and asks for a pass at once. The sign-in set the passes
// twenty minutes apart, so no ordinary pass can send it instead.
TEST_F(FullDiskOnScreen, SpaceFreedSendsAHeldBackTaskWithTheSaversOwnPass)
{
    const std::string text = "DrzenoProDisk";
    ASSERT_EQ(Get(baseUrl_ + "/__test/sync-interval?seconds=1200"), "interval 1200\n");
    ASSERT_TRUE(WithdrawServiceAlerts());
    auto copy = StartWithTheShim();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_TRUE(FirstDownloadSaved());

    FillTheDisk();
    const int held = Count(ProgramLog(), kHeldForDisk);
    ASSERT_TRUE(SaveNewTaskOnTheFullDisk(pid, text));
    ASSERT_TRUE(ToldOf(pid, text));
    ASSERT_TRUE(WaitForLog(kHeldForDisk, held + 1, kScreenHangMs)) << "no pass held the task back";
    EXPECT_EQ(LiveServiceRecordsWithText(text), 0);

    const size_t freed = ProgramLog().size();
    FreeTheDisk();
    ASSERT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs)) << "the notice stayed";
    ASSERT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(text) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    // Sent well within the hang bound: the passes are twenty minutes apart,
    // so only a pass the freed disk brought can have sent it.
    EXPECT_NE(LineWith(ProgramLog(), freed, {"[TNDownload::Post][DATA]", "ApiReq=upsync", text}), std::string::npos);
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceRecordsWithText(text), 1);
}

// The closing utility comes while the exit's or the log-out's question about
// changes at risk is open: nobody is there to answer it. The question
// closes, the note's edit and the answer to an alert it named go up, and the
// program ends by itself within the utility's grace.
class ClosingUtilityUnderAQuestionOnScreen : public FullDiskOnScreen {};

TEST_P(ClosingUtilityUnderAQuestionOnScreen, SendsWhatTheQuestionNamedAndEnds)
{
    const std::string created = "Pod otazkou";
    const std::string edited = created + " upraveno";
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow main;
    ScreenWindow alert;
    uint32_t alertId = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAnAlertShown(copy, main, alert, alertId));
    const pid_t pid = copy->Pid();
    ASSERT_TRUE(OpenANewNote(main));
    ASSERT_TRUE(TypeIntoTheNote(main, created));
    ASSERT_TRUE(NoteSettledOnService(created));

    // The edit waits for the disk; the answer, refused by the service, too.
    FillTheDisk();
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(TypeIntoTheNote(main, " upraveno"));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=delete-accepted-alert&kind=status&status=500&times=always"),
              "done\n");
    known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told of the answer";

    const int fills = Count(ProgramLog(), kNotesFilled);
    ASSERT_TRUE(ClickIn(main, kNotesControl));
    ASSERT_TRUE(WaitForLog(kNotesFilled, fills + 1)) << "the Notes page did not fill again";
    known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(FocusWindow(main.id));
    ASSERT_TRUE(Leave(pid, GetParam().leaving));
    ScreenWindow question;
    ASSERT_TRUE(WaitForNewWindow(pid, known, question, "Chyba", kScreenHangMs)) << "nothing was asked";
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");

    // Ended by itself: the question did not hold the close until the kill.
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceNotesWithText(edited), 1) << UploadDiagnosis();
    EXPECT_EQ(AcceptancesOnService(alertId), 1) << "the answer did not go up once";
    // Only the settings, which no service keeps, may be logged as lost.
    EXPECT_EQ(Count(ProgramLog(), kLost), Count(ProgramLog(), std::string(kLost) + ": type = settings"));
    FreeTheDisk();
}

INSTANTIATE_TEST_SUITE_P(Questions, ClosingUtilityUnderAQuestionOnScreen,
                         ::testing::Values(LeavingCase{"Exit", Leaving::Exit}, LeavingCase{"LogOut", Leaving::LogOut}),
                         [](const ::testing::TestParamInfo<LeavingCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Leavings, FullDiskOnScreen, ::testing::ValuesIn(kLeavingCases),
                         [](const ::testing::TestParamInfo<LeavingCase>& info) { return info.param.name; });

} // namespace
