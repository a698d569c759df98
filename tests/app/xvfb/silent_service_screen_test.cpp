// Runs under Xvfb (CTest label "xvfb"): the service stops answering while a
// pass waits on it. A task the user saves meanwhile is in the record file at
// once: a copy killed then still has it at its next start, and sends it once
// the service answers again. "Ukončit" then ends the program at once, with
// the task saved for the next start.
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kTaskText = "Zavolat instalaterovi";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";
constexpr const char* kLogOutBegun = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
constexpr const char* kExitGaveUpOnThePass =
    "[TfrmMainDLMR1::timerCloseAppTimer][ERROR] The online thread did not end; closing.";
// The exit waited for a pass held by the service until its 25 s bound; cut
// off, the pass ends within a second. Far from both on a loaded machine.
constexpr auto kExitBound = std::chrono::seconds(15);
constexpr int kAfterAnAttemptsHoldMs = 180000;

class SilentServiceOnScreen : public RealProgramOnScreen {
protected:

    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    int OnService(const std::string& text)
    {
        int count = 0;
        for (const ServiceItem& item : ServiceItems(kServiceRecords, "Text"))
            count += !item.deleted && item.value == text ? 1 : 0;
        return count;
    }

    // Every request from here waits at the service until it stops, as a
    // stalled network does: the next ordinary pass waits on the network.
    void StopTheService()
    {
        ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=*&kind=delay&ms=-1&times=always"), "done\n");
        ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; })) << "no pass reached the service";
    }

    // A new task with the text, saved in the editor, until the record file
    // holds it.
    void SaveATask(pid_t pid, const char* text)
    {
        ScreenWindow editor;
        ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
        ASSERT_TRUE(TypeText(text));
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        const auto writtenBefore = std::filesystem::last_write_time(RecordFile());
        const size_t committed = ProgramLog().size();
        ASSERT_TRUE(PressKeys("Return"));
        ASSERT_TRUE(EditorClosesAfterItsSave(pid, known, editor));
        // Written beside the waiting pass: the record file is written and a
        // save ends. (It need not grow: a record's space freed earlier is
        // used again.)
        ASSERT_TRUE(testenv::WaitUntil([&] {
            return std::filesystem::last_write_time(RecordFile()) != writtenBefore &&
                   ProgramLog().find(kSaveEnd, committed) != std::string::npos;
        })) << "the task did not reach the record file while the pass waited";
    }

    // Opens the menu bar's "Soubor" and steps `ups` items up from its end
    // ("Ukončit aplikaci" is the last); the item is chosen with Return.
    ::testing::AssertionResult OpenFileMenuAt(pid_t pid, int ups)
    {
        ScreenWindow menu;
        if (::testing::AssertionResult opened = OpenMenuByKeys(pid, "alt+s", menu); !opened)
            return opened;
        for (int up = 0; up < ups; ++up) {
            if (!PressKeys("Up"))
                return ::testing::AssertionFailure() << "the menu took no keys";
        }
        return ::testing::AssertionSuccess();
    }

    // The same for the tray icon's menu, opened with a right click.
    ::testing::AssertionResult OpenTrayMenuAt(pid_t pid, const plat::TRect& icon, int ups)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ScreenWindow menu;
        if (!ClickAt(icon.Left + 3, icon.Top + 3, 3) || !WaitForNewMenu(pid, known, menu))
            return ::testing::AssertionFailure() << "the tray opened no menu";
        for (int up = 0; up < ups; ++up) {
            if (!PressKeys("Up"))
                return ::testing::AssertionFailure() << "the menu took no keys";
        }
        return ::testing::AssertionSuccess();
    }

    bool Stored(const std::string& text)
    {
        bool found = false;
        ReadStoredData([&](TNPIM& pim) {
            for (int32_t i = 0; i < pim.Records->Count; ++i)
                found = found || pim.Records->Items[i]->Text.View() == text;
        });
        return found;
    }
};

TEST_F(SilentServiceOnScreen, ATaskSavedWhileAPassWaitsSurvivesAKillAndGoesUpOnce)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_NO_FATAL_FAILURE(StopTheService());
    ASSERT_NO_FATAL_FAILURE(SaveATask(pid, kTaskText));
    // Then killed as by a crash.
    EXPECT_GT(HeldAtService(), 0) << "the pass no longer waits";
    ASSERT_TRUE(copy->Signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    EXPECT_TRUE(Stored(kTaskText)) << "the task is not in the record file";
    EXPECT_EQ(OnService(kTaskText), 0);

    // The service answers again: the next start has the task and sends it,
    // once.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    auto again = StartSignedIn();
    EXPECT_TRUE(testenv::WaitUntil([&] { return OnService(kTaskText) > 0; }, kScreenHangMs)) << UploadDiagnosis();
    EXPECT_TRUE(ClosingUtilityEnds(*again));
    EXPECT_EQ(OnService(kTaskText), 1);
    EXPECT_TRUE(Stored(kTaskText));
}

// Where "Ukončit" is chosen, and whether a log-out waits for the held pass
// then.
struct ExitCase {
    const char* name;
    bool fromTheTray;
    bool duringALogOut;
};

const ExitCase kExits[] = {
    {"the tray's item", true, false},
    {"the menu's item while a log-out waits", false, true},
};

// "Ukončit" with the service stopped and a task not sent yet: the program
// saves, cuts off the pass the service holds and is gone at once; the task
// goes up at the next start, once (after the sign-in, where the user had
// asked to log out).
TEST_F(SilentServiceOnScreen, UkoncitEndsAtOnceAndTheTaskGoesUpAtTheNextStart)
{
    for (const ExitCase& row : kExits) {
        SCOPED_TRACE(row.name);
        // A tray of its own for the row's copy, before the copy starts.
        testenv::Child tray;
        if (row.fromTheTray) {
            ASSERT_TRUE(tray.Spawn({DALMORA_TRAY_HOST}));
            ASSERT_TRUE(tray.ReadUntil("ready"));
        }
        const std::string text = std::string(kTaskText) + " " + (row.duringALogOut ? "B" : "A");
        // No alert falls due: the request held is then the pass's, which
        // cannot upload the task. A held upload of the task would make the
        // next start wait one time-out for a late store before it sends.
        ASSERT_TRUE(WithdrawServiceAlerts());
        auto copy = StartSignedIn();
        const pid_t pid = copy->Pid();
        const ScreenWindow main = FocusedMainWindow(pid);
        ASSERT_NE(main.id, 0u);
        ASSERT_NO_FATAL_FAILURE(StopTheService());
        ASSERT_NO_FATAL_FAILURE(SaveATask(pid, text.c_str()));
        if (row.duringALogOut) {
            // "Odhlásit uživatele", two up from the end: the log-out waits
            // to send the task.
            const int begun = Count(ProgramLog(), kLogOutBegun);
            ASSERT_TRUE(OpenFileMenuAt(pid, 2));
            ASSERT_TRUE(PressKeys("Return"));
            ASSERT_TRUE(WaitForLog(kLogOutBegun, begun + 1)) << "no log-out began";
        }
        EXPECT_GT(HeldAtService(), 0) << "the pass no longer waits";

        if (row.fromTheTray) {
            std::string docked;
            ASSERT_TRUE(tray.ReadUntilPrefix("docked ", docked)) << "no icon docked in the tray";
            std::optional<plat::TRect> icon;
            ASSERT_TRUE(
                testenv::WaitUntil([&] { return (icon = WindowArea(std::stoull(docked.substr(7)))).has_value(); }));
            ASSERT_TRUE(OpenTrayMenuAt(pid, *icon, 1));
        } else {
            ASSERT_TRUE(OpenFileMenuAt(pid, 1));
        }
        const auto chosen = std::chrono::steady_clock::now();
        ASSERT_TRUE(PressKeys("Return"));
        int status = -1;
        ASSERT_TRUE(copy->Wait(status, 2 * testenv::kHangMs)) << "the program did not end";
        const auto took = std::chrono::steady_clock::now() - chosen;
        EXPECT_LT(took, kExitBound) << std::chrono::duration<double>(took).count() << " s";
        EXPECT_TRUE(ExitedWithZero(status)) << status;
        EXPECT_EQ(Count(ProgramLog(), kExitGaveUpOnThePass), 0) << "the exit waited for the pass";
        EXPECT_TRUE(Stored(text)) << "the task is not in the record file";
        EXPECT_EQ(OnService(text), 0);

        // The service answers again: the next start sends the task, once.
        // The user who asked to log out is signed out there, and the task
        // goes up at their next sign-in.
        ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
        std::unique_ptr<testenv::Child> again;
        if (row.duringALogOut) {
            const int loginPages = Count(ProgramLog(), kLoginPageShown);
            again = std::make_unique<testenv::Child>();
            ASSERT_TRUE(again->Spawn({program_}));
            ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "the user is still signed in";
            ASSERT_TRUE(SignInOnTheLoginPage(again->Pid()));
        } else {
            again = StartSignedIn();
        }
        // On a loaded machine a pass may have sent the task before the
        // exit cut its request off: the service may store that attempt
        // late, and the next start holds the task one transport time-out
        // for it (120 s) before it sends again.
        EXPECT_TRUE(testenv::WaitUntil([&] { return OnService(text) > 0; }, kAfterAnAttemptsHoldMs))
            << UploadDiagnosis();
        EXPECT_TRUE(ClosingUtilityEnds(*again));
        EXPECT_EQ(OnService(text), 1);
    }
}

} // namespace
