// Runs under Xvfb (CTest label "xvfb"): the disk of the user's data folder
// takes no writes (a preloaded shim fails them as a full disk does). A new
// task is then neither written nor sent. The user is told once; a log-out, a
// reset or the exit asks before it loses the task, and kept, the task is
// written and goes up once when space is back. At the end of the session
// nobody is asked: the task goes up before the program ends, and when the
// service refuses it, the log names what was lost.
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kSaveFailing = "[g.ShowSaveFailing] The data set cannot be saved";
constexpr const char* kSavedAgain = "[g.ShowSaveFailing] Saved again";
constexpr const char* kUserStays = "[g.OdhlasUzivatele] The user stays signed in";
constexpr const char* kExitRefused = "[TfrmMainDLMR1::ExitMayLoseChanges] Changes at risk; the exit goes on = 0";
constexpr const char* kLastUploads = "[g.SendChangesAtRiskBeforeEnd] Sending changes";
constexpr const char* kLost = "Lost, neither on disk nor on the service";
constexpr const char* kLastPage = ", next page at once = 0";
// The saver's and the pass's save of the data set.
constexpr const char* kDataSetSave = "] Saving PIM[0]...";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";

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

    // An item of a main-menu column, counted from the column's end, by the
    // keyboard.
    ::testing::AssertionResult ChooseFromMenu(pid_t pid, const char* opener, int upFromEnd)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ScreenWindow menu;
        if (!PressKeys(opener) || !WaitForNewMenu(pid, known, menu))
            return ::testing::AssertionFailure() << opener << " opened no menu";
        for (int up = 0; up < upFromEnd; ++up) {
            if (!PressKeys("Up"))
                return ::testing::AssertionFailure() << "the menu took no keys";
        }
        return PressKeys("Return") ? ::testing::AssertionSuccess()
                                   : ::testing::AssertionFailure() << "the menu took no Return";
    }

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

    // A message box "Chyba" that shows after `known`, answered with `keys`.
    ::testing::AssertionResult AnswerError(pid_t pid, const std::set<uint64_t>& known, const char* keys)
    {
        ScreenWindow box;
        if (!WaitForNewWindow(pid, known, box, "Chyba", kScreenHangMs))
            return ::testing::AssertionFailure() << "no \"Chyba\" showed";
        if (!FocusWindow(box.id) || !PressKeys(keys) || !WaitUntilUnmapped(pid, box.id))
            return ::testing::AssertionFailure() << "the box took no answer";
        return ::testing::AssertionSuccess();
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

    // The task is neither written nor sent; the user is told, once.
    FillTheDisk();
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(SaveNewTask(pid, text));
    ASSERT_TRUE(AnswerError(pid, known, "Return")) << "the user was not told";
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
        known = IdsOf(VisibleWindowsOf(pid));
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
    ASSERT_TRUE(SaveNewTask(pid, text));
    ScreenWindow box;
    ASSERT_TRUE(WaitForNewWindow(pid, known, box, "Chyba", kScreenHangMs)) << "the user was not told";

    FreeTheDisk();
    EXPECT_TRUE(WaitForLog(kSavedAgain, 1, kScreenHangMs)) << "nothing was saved beneath the message";
    EXPECT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(text) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    EXPECT_FALSE(VisibleWindowsOf(pid, "Chyba").empty()) << "the message did not wait for its OK";

    ASSERT_TRUE(FocusWindow(box.id));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitUntilUnmapped(pid, box.id));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceRecordsWithText(text), 1);
    EXPECT_EQ(StoredRecordText(ServiceRecordWithText(text)), text);
}

INSTANTIATE_TEST_SUITE_P(Leavings, FullDiskOnScreen, ::testing::ValuesIn(kLeavingCases),
                         [](const ::testing::TestParamInfo<LeavingCase>& info) { return info.param.name; });

} // namespace
