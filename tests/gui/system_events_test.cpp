/*
 * Tests how SystemEvents handles a session end and a resume, using an offscreen GUI and a forked
 * peer program. Most cases install SystemEvents on a GuiMainLoop and open a hidden main form with
 * two nested modal dialogs through the modal script seam. They then raise SIGTERM on the current
 * thread or call CommitRequest, and compare the messages each LoggingForm recorded with the lines
 * sent to the layer log. The resume case drives a fake clock and manual timers instead. The
 * process case reads the peer's standard output through PeerProcess, signals it from outside and
 * checks its exit status.
 */
#include "platform/gui/form.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/system_events.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_seams.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// A form that writes every closing or power message it gets into a shared log.
class LoggingForm : public TForm {
public:
    // Holds the caller's log by reference, so the vector must outlive the form; the fixture's log_
    // lives until TearDown has freed every form.
    LoggingForm(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    // Logs only close, end-session and power messages, with the power broadcast's wParam in the
    // line. Every message still goes on to TForm::Dispatch after the hook.
    LRESULT Dispatch(TMessageId message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE)
            log_.push_back("WM_CLOSE " + name_);
        else if (message == WM_QUERYENDSESSION)
            log_.push_back("WM_QUERYENDSESSION " + name_);
        else if (message == WM_POWERBROADCAST)
            log_.push_back("WM_POWERBROADCAST " + std::to_string(wParam) + " " + name_);
        // The hook runs after the line is logged, so a case that reacts to WM_CLOSE already finds
        // that close in log_.
        if (onMessage)
            onMessage(message);
        return TForm::Dispatch(message, wParam, lParam);
    }
    std::function<void(TMessageId)> onMessage;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class SystemEventsTest : public testing::OffscreenGuiTest {
protected:
    void SetUp() override
    {
        OffscreenGuiTest::SetUp();
        // Built only after the base SetUp, because the loop needs the application to exist first.
        loop_.emplace();
        // Every layer line is kept for the checks. onLayerLog lets a case act at the moment a line
        // is written, while Run is still going.
        SetLayerLog([this](const std::string& line) {
            layerLog_.push_back(line);
            if (onLayerLog)
                onLayerLog();
        });
    }
    void TearDown() override
    {
        // The script and the signal handlers are removed before the forms they refer to are freed.
        // Flush runs before the loop is destroyed.
        Seams().modalScript = nullptr;
        SystemEvents::Uninstall();
        SetLayerLog(nullptr);
        for (TForm* form : Application::FormsTopmostFirst())
            form->Free();
        testing::Flush();
        loop_.reset();
        OffscreenGuiTest::TearDown();
    }

    // A hidden main form, an outer dialog and an inner one opened modally
    // from it; `whenInnerShows` runs once the inner one is up.
    void OpenNestedDialogs(std::function<void()> whenInnerShows)
    {
        // The main form is never shown, so it stays hidden for the whole case.
        main_ = new LoggingForm("main", log_);
        Application::SetMainForm(main_);
        outer_ = new LoggingForm("outer", log_);
        inner_ = new LoggingForm("inner", log_);
        // ShowModal calls this with the form being shown. For outer it opens inner modally from
        // inside outer's modal loop; for inner it runs whenInnerShows, so the callback runs with
        // both modal loops nested.
        Seams().modalScript = [this, whenInnerShows](TForm& form) {
            if (&form == outer_)
                inner_->ShowModal();
            else
                whenInnerShows();
        };
        // Posted, so the dialogs open only once Run has started the main loop.
        loop_->Post([this] { outer_->ShowModal(); });
    }

    // Sends SIGTERM (signal 15) to the calling thread only, the way an outside termination arrives
    // at the handlers Install set up.
    static void Terminate() { pthread_kill(pthread_self(), SIGTERM); }

    // Made once the application exists.
    std::optional<GuiMainLoop> loop_;
    std::function<void()> onLayerLog;
    std::vector<std::string> log_;
    std::vector<std::string> layerLog_;
    LoggingForm* main_ = nullptr;
    LoggingForm* outer_ = nullptr;
    LoggingForm* inner_ = nullptr;
};

TEST_F(SystemEventsTest, TerminationClosesDialogsInnermostFirstThenAsksTheMainForm)
{
    SystemEvents::Install(*loop_);
    // The first SIGTERM arrives once inner is up and starts a round that closes inner, then outer,
    // then queries the main form.
    OpenNestedDialogs(Terminate);
    // A second signal while the inner dialog is closing is not a new round.
    inner_->onMessage = [](TMessageId message) {
        // This second signal lands mid-round. It must add only the single "ignored" layer line and
        // no second set of messages.
        if (message == WM_CLOSE)
            Terminate();
    };
    EXPECT_EQ(loop_->Run(), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"WM_CLOSE inner", "WM_CLOSE outer", "WM_QUERYENDSESSION main"}));
    ASSERT_EQ(layerLog_.size(), 1u);
    EXPECT_EQ(layerLog_[0], "[SessionEnd] Signal 15 ignored: the windows are already being asked");
    // Once the round has finished and Run has returned, the flag is clear again.
    EXPECT_FALSE(SystemEvents::SessionEndInProgress());
}

TEST_F(SystemEventsTest, ASignalAfterTenSecondsOfAStuckRoundEndsTheRun)
{
    testing::ScopedFakeClock clock(1700000000);
    SystemEvents::Install(*loop_);
    OpenNestedDialogs(Terminate);
    // The inner dialog takes the close but never gets to return its loop
    // before the patience runs out.
    inner_->onMessage = [&](TMessageId message) {
        if (message != WM_CLOSE)
            return;
        // At 9999 ms into the round the second signal is still within the 10 s patience, so it is
        // only ignored.
        clock->Advance(9999);
        Terminate();
        // Runs on a later loop turn, while inner's close is still under way. The extra 1 ms makes
        // exactly 10000 ms, so this third signal ends the run.
        loop_->Post([&] {
            clock->Advance(1);
            Terminate();
        });
    };
    EXPECT_EQ(loop_->Run(), 0);
    EXPECT_EQ(layerLog_, (std::vector<std::string>{
                             "[SessionEnd] Signal 15 ignored: the windows are already being asked",
                             "[SessionEnd] Signal 15: the windows have not answered for 10 s; the run ends"}));
    EXPECT_FALSE(SystemEvents::SessionEndInProgress());
}

TEST_F(SystemEventsTest, ARefusalStopsTheRoundAndALaterRequestAsksAgain)
{
    SystemEvents::Install(*loop_);
    bool refuse = true;
    OpenNestedDialogs([&] {
        // Set only once inner is showing; while refuse is true, inner keeps itself open.
        inner_->OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = !refuse; };
        // Starts the round from inside both nested modal loops.
        SystemEvents::CommitRequest();
    });
    // The refusal leaves both dialogs up; the next request asks again.
    bool innerStayed = false;
    // The refusal is the only layer line, so this runs once, at that moment. Both dialogs are
    // still modal and the round is already over. It then turns refusing off and posts a fresh
    // request for a later loop turn.
    onLayerLog = [&] {
        innerStayed = inner_->Modal() && outer_->Modal();
        EXPECT_FALSE(SystemEvents::SessionEndInProgress());
        refuse = false;
        loop_->Post([] { SystemEvents::CommitRequest(); });
    };
    EXPECT_EQ(loop_->Run(), 0);
    EXPECT_TRUE(innerStayed);
    EXPECT_EQ(layerLog_, (std::vector<std::string>{"[SessionEnd] TForm refused to close; the session end stops"}));
    // inner gets WM_CLOSE once per round; only the second round goes on to outer and the main
    // form.
    EXPECT_EQ(log_, (std::vector<std::string>{"WM_CLOSE inner", "WM_CLOSE inner", "WM_CLOSE outer",
                                              "WM_QUERYENDSESSION main"}));
}

TEST_F(SystemEventsTest, AHiddenFormRefusingTheQueryStopsTheRound)
{
    SystemEvents::Install(*loop_);
    // main_ is neither shown nor set as main form here, and no dialog is open.
    main_ = new LoggingForm("main", log_);
    auto* other = new LoggingForm("other", log_);
    other->Show();
    other->OnCloseQuery = [](TComponent*, bool& canClose) { canClose = false; };
    // The checks follow without running the loop, so the query happens inside this call.
    SystemEvents::CommitRequest();
    // Only other is queried: its refusal stops the round before main_ gets a turn.
    EXPECT_EQ(log_, (std::vector<std::string>{"WM_QUERYENDSESSION other"}));
    EXPECT_EQ(layerLog_.size(), 1u);
}

TEST_F(SystemEventsTest, EachResumeReachesEveryFormOnce)
{
    testing::ScopedFakeClock clock(1700000000);
    testing::ManualTimers timers;
    SystemEvents::Install(*loop_);
    new LoggingForm("a", log_);
    new LoggingForm("b", log_);

    struct Step {
        int64_t suspendMs;
        std::vector<std::string> expected;
    };
    // Each step suspends the fake clock, then lets 2000 ms of timers run. A 6000 ms suspension
    // gives each form one WM_POWERBROADCAST with wParam 18, newest form first; no suspension or a
    // 3000 ms one gives none.
    const std::vector<Step> steps = {
        {6000, {"WM_POWERBROADCAST 18 b", "WM_POWERBROADCAST 18 a"}},
        {0, {}},
        {3000, {}},
    };
    for (const Step& step : steps) {
        // Cleared each step, so the expected list holds only this step's messages.
        log_.clear();
        clock->Suspend(step.suspendMs);
        timers.Advance(2000);
        EXPECT_EQ(log_, step.expected) << "suspended " << step.suspendMs << " ms";
    }
}

// The session-end peer program, its standard output read line by line.
class PeerProcess {
public:
    // Runs DALMORA_SESSION_END_PEER with a single argument, with its standard output on a pipe.
    explicit PeerProcess(const char* argument)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // In the child, the pipe's write end becomes standard output and both original
            // descriptors are closed.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(DALMORA_SESSION_END_PEER, DALMORA_SESSION_END_PEER, argument, static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves the test process's atexit handlers and
            // stdio buffers untouched in the child.
            _exit(127);
        }
        // The parent closes its write end, so read reports end of file once the peer's output
        // closes.
        close(fds[1]);
        out_ = fds[0];
    }
    ~PeerProcess()
    {
        // A child that ExitStatus has not reaped is killed and waited for, so no peer outlives the
        // test.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }

    // Reads lines until `last` came; false after a minute (a hang) or at
    // the end.
    bool ReadUntil(const std::string& last)
    {
        // One deadline for the whole call, not one per read.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            // Lines already buffered are used before reading more. Text after the matched line
            // stays in pending_ for the next call.
            const size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                lines.push_back(pending_.substr(0, newline));
                pending_.erase(0, newline + 1);
                // Every line read, including last, stays in lines for the caller to compare.
                if (lines.back() == last)
                    return true;
                continue;
            }
            // The time left, in ms, is poll's timeout; a timeout or a poll error returns false.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd readable{out_, POLLIN, 0};
            if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0)
                return false;
            char chunk[256];
            const ssize_t got = read(out_, chunk, sizeof chunk);
            // 0 means end of file: the peer closed its output.
            if (got <= 0)
                return false;
            pending_.append(chunk, static_cast<size_t>(got));
        }
    }
    void Signal(int signal) const { kill(pid_, signal); }
    // The exit status, or -1 when it did not exit normally within a minute
    // (a hang).
    int ExitStatus()
    {
        // 6000 checks 10 ms apart make about a minute. A child killed by a signal also gives -1.
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::vector<std::string> lines;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string pending_;
};

TEST(SessionEndProcess, ASignalFromOutsideClosesTheDialogsThenAsksTheMainFormAndTheProgramExitsZero)
{
    const std::vector<std::string> closed = {"WM_CLOSE inner", "WM_CLOSE outer", "WM_QUERYENDSESSION main"};
    {
        PeerProcess peer("agree");
        // "ready" marks the peer as set up. What it printed before that is dropped, so the
        // comparison covers only the round.
        ASSERT_TRUE(peer.ReadUntil("ready"));
        peer.lines.clear();
        peer.Signal(SIGINT);
        ASSERT_TRUE(peer.ReadUntil("WM_QUERYENDSESSION main"));
        EXPECT_EQ(peer.lines, closed);
        EXPECT_EQ(peer.ExitStatus(), 0);
    }
    {
        // A refusal keeps the program running; the next signal asks again.
        PeerProcess peer("refuse");
        ASSERT_TRUE(peer.ReadUntil("ready"));
        peer.lines.clear();
        peer.Signal(SIGTERM);
        const std::string refusal = "log [SessionEnd] TForm refused to close; the session end stops";
        ASSERT_TRUE(peer.ReadUntil(refusal));
        // The peer's output carries the layer log line after "log ", between the messages.
        EXPECT_EQ(peer.lines, (std::vector<std::string>{"WM_CLOSE inner", refusal}));
        peer.lines.clear();
        // A different signal, SIGHUP, starts the second round, which reaches the main form; the
        // peer then exits with status 0.
        peer.Signal(SIGHUP);
        ASSERT_TRUE(peer.ReadUntil("WM_QUERYENDSESSION main"));
        EXPECT_EQ(peer.lines, closed);
        EXPECT_EQ(peer.ExitStatus(), 0);
    }
}

} // namespace
} // namespace plat
