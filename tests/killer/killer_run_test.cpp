// The closing utility as a program of its own, run as a process against
// peers and copies of the program. It runs as killer_probe, which is the
// utility with the program's name set to one unique to the test.
#include "platform/core/bus_client.h"
#include "platform/core/window_messages.h"
#include "tests/killer/killer_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* kLastLine = "[TNCommon::Destroy][LAST_LOG] Setting App.WriteLog to false.";

bool ExitedWithZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using KillerRun = KillerFixture;

TEST_F(KillerRun, WithNothingRunningItEndsAtOnce)
{
    // Its waits are its pauses and those for copies it closed or killed:
    // with no copy, it makes no pass and so no pause.
    int pauses = -1;
    EXPECT_TRUE(ExitedWithZero(RunUtility(InstallUtility(), &pauses)));
    EXPECT_EQ(pauses, 0);
}

TEST_F(KillerRun, ARunningCopyEndsThroughItsWindowOnItsOwn)
{
    testenv::Child copy;
    ASSERT_TRUE(copy.Spawn({InstallProgram()}));
    ASSERT_TRUE(WaitForMainWindow(copy));

    EXPECT_TRUE(ExitedWithZero(RunUtility(InstallUtility())));

    int status = -1;
    ASSERT_TRUE(copy.Wait(status));
    // On the login page the close itself ends the run. The utility ends the
    // process once the window has gone; a slow build (the sanitizers' exit
    // check) may still be ending then, its close done.
    const bool endedItself = ExitedWithZero(status);
    EXPECT_TRUE(endedItself || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;
    std::string log = ProgramLog();
    size_t close = log.find("[TfrmMainDLMR1] WM_CLOSE received.");
    ASSERT_NE(close, std::string::npos) << log;
    // The first WM_CLOSE closes it. On a loaded machine the utility's next
    // pass may still find the window while it closes: that starts nothing.
    constexpr const char* kCloseBegins = "[FormClose][BEGIN] <APP-END>";
    const size_t closing = log.find(kCloseBegins, close);
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_EQ(log.find(kCloseBegins, closing + 1), std::string::npos) << "closed twice";
    EXPECT_NE(log.find("[FormClose][END] <APP-END>", closing), std::string::npos) << log;
    if (endedItself) {
        EXPECT_NE(log.find(kLastLine, close), std::string::npos) << "its normal last line";
    }
    EXPECT_TRUE(plat::ListBusWindows("TfrmMainDLMR1").empty());
}

TEST_F(KillerRun, AHungCopyIsSentToOnceThenEnded)
{
    // A copy stopped by SIGSTOP answers nothing: each send to it times out.
    // Were its window sent to at every pass, 21 passes of two such sends
    // would keep the utility for some 90 s; one pass lets it go in about 3.
    testenv::Child copy;
    ASSERT_TRUE(copy.Spawn({InstallProgram()}));
    ASSERT_TRUE(WaitForMainWindow(copy));
    ASSERT_TRUE(copy.Signal(SIGSTOP));

    int pauses = -1;
    EXPECT_TRUE(ExitedWithZero(RunUtility(InstallUtility(), &pauses)));
    EXPECT_EQ(pauses, 1) << "one pass";
    EXPECT_TRUE(WasKilled(copy));
}

TEST_F(KillerRun, ARunningCopyEndsOnTheEndOfTheSession)
{
    testenv::Child copy;
    ASSERT_TRUE(copy.Spawn({InstallProgram()}));
    ASSERT_TRUE(WaitForMainWindow(copy));
    std::vector<plat::BusWindow> windows = plat::ListBusWindows("TfrmMainDLMR1");
    ASSERT_EQ(windows.size(), 1u);

    int64_t result = 0;
    // The copy answers once its loop runs, after the rest of its start: the
    // bound only catches a hang.
    EXPECT_EQ(plat::SendBusMessage(windows[0], plat::kWmEndSession, 1, 0, testenv::kHangMs, result),
              plat::BusSendResult::Answered);
    EXPECT_EQ(result, 1);
    int status = -1;
    // It saves before it ends; under the sanitizers on a loaded machine that
    // took more than 2 s.
    ASSERT_TRUE(copy.Wait(status));
    EXPECT_TRUE(ExitedWithZero(status));
    std::string log = ProgramLog();
    EXPECT_NE(log.find("[EndSession] WM_ENDSESSION received."), std::string::npos) << log;
    EXPECT_NE(log.find(kLastLine), std::string::npos);
}

TEST_F(KillerRun, EndsOnlyProcessesNamedExactlyLikeTheProgramButNeverItself)
{
    struct Case {
        const char* what;
        std::string name;
        bool ended;
    };
    std::string capitalised = programName_;
    capitalised[0] = 'D';
    const Case cases[] = {
        {"the program", programName_, true},
        {"another letter case", capitalised, false},
        {"a longer name", programName_ + "0", false},
        {"a file really named so", programName_ + " (deleted)", false},
    };
    std::vector<std::unique_ptr<testenv::Child>> copies;
    for (const Case& row : cases)
        copies.push_back(StartPeer(row.name, "-"));

    // A copy whose program file an update replaced while it runs.
    std::string replacedFolder = root_ + "replaced/";
    Install(DALMORA_CLOSING_PEER, programName_, replacedFolder);
    testenv::Child replaced;
    ASSERT_TRUE(replaced.Spawn({replacedFolder + programName_, "R", MessagesPath()}));
    ASSERT_TRUE(replaced.ReadUntil("ready"));
    ASSERT_TRUE(plat::WriteFileAtomically(replacedFolder + programName_, "a newer version", 0755));

    // The utility itself carries the program's name too.
    std::string utility = Install(DALMORA_KILLER_PROBE, programName_, root_ + "killer/");
    EXPECT_TRUE(ExitedWithZero(RunUtility(utility)));

    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (cases[i].ended)
            EXPECT_TRUE(WasKilled(*copies[i]));
        else
            EXPECT_TRUE(IsRunning(*copies[i]));
    }
    EXPECT_TRUE(WasKilled(replaced)) << "a replaced program file";
}

// The delivered KillDalmora1, with the program's real name, is run only in a
// process list of its own (a new pid namespace), where nothing but the test's
// own processes can be reached.
class DeliveredKiller : public KillerFixture {
protected:
    void SetUp() override
    {
        KillerFixture::SetUp();
        int status = -1;
        if (!RunInOwnProcessList({"/bin/true"}, status) || !ExitedWithZero(status))
            GTEST_SKIP() << "no pid namespace can be made here";
    }

    // Runs `arguments` as the first process of a new pid namespace.
    bool RunInOwnProcessList(const std::vector<std::string>& arguments, int& status, testenv::Child* child = nullptr)
    {
        std::vector<std::string> command = {"/usr/bin/unshare", "--pid", "--fork", "--kill-child", "--mount-proc"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        testenv::Child own;
        testenv::Child& run = child != nullptr ? *child : own;
        return plat::FileExists(command[0]) && run.Spawn(command) && run.Wait(status);
    }
};

TEST_F(DeliveredKiller, WithNothingRunningItEndsAtOnce)
{
    // The delivered program says nothing of its pauses (the probe above
    // counts them), so its sleeps are read from the system calls it makes:
    // with no window to close it makes no pass and so no 250 ms pause.
    const char* tracer = "/usr/bin/strace";
    if (!plat::FileExists(tracer))
        GTEST_SKIP() << "no strace to count the pauses";
    // LeakSanitizer cannot run in a traced process.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string options = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    const std::string calls = root_ + "calls";
    int status = -1;
    ASSERT_TRUE(RunInOwnProcessList(
        {tracer, "-f", "-qq", "-e", "trace=nanosleep,clock_nanosleep", "-E", options, "-o", calls, DALMORA_KILLER},
        status));
    EXPECT_TRUE(ExitedWithZero(status));
    std::string traced;
    ASSERT_TRUE(plat::ReadWholeFile(calls, traced));
    EXPECT_EQ(traced.find("tv_nsec=250000000"), std::string::npos) << traced;
}

TEST_F(DeliveredKiller, EndsACopyNamedDalmora1ThatHasNoWindow)
{
    // The shell starts a peer named dalmora1, waits until it runs, runs the
    // utility and prints both exit statuses.
    std::string peer = Install(DALMORA_CLOSING_PEER, "dalmora1");
    const char* script = "\"$1\" - /dev/null > \"$3\" & copy=$!\n"
                         "until grep -qs ready \"$3\"; do sleep 0.01; done\n"
                         "\"$2\"; echo \"utility=$?\"\n"
                         "wait $copy; echo \"copy=$?\"\n";
    testenv::Child run;
    int status = -1;
    ASSERT_TRUE(
        RunInOwnProcessList({"/bin/sh", "-c", script, "sh", peer, DALMORA_KILLER, root_ + "peer-out"}, status, &run));
    EXPECT_TRUE(ExitedWithZero(status));
    EXPECT_TRUE(run.ReadUntil("utility=0"));
    EXPECT_TRUE(run.ReadUntil("copy=137")) << "ended by SIGKILL";
}

TEST_F(KillerRun, AnotherUsersCopyIsLeftAlone)
{
    if (geteuid() != 0 || !plat::FileExists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to run a copy as another user";
    // The other user must reach the program file.
    ASSERT_EQ(chmod(root_.c_str(), 0711), 0);
    ASSERT_EQ(chmod(bin_.c_str(), 0755), 0);
    auto others =
        StartPeer(programName_, "O", {}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    auto own = StartPeer(programName_, "-");

    EXPECT_TRUE(ExitedWithZero(RunUtility(InstallUtility())));

    EXPECT_TRUE(WasKilled(*own));
    EXPECT_TRUE(IsRunning(*others));
}

} // namespace
