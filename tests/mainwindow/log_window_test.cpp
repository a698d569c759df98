/*
 * Tests the log window that the fixture creates and installs as the log's sink. The tests cover
 * where it is placed when first shown, how the main menu shows it, how it takes lines written from
 * many threads at once, and how many lines its label keeps. SetUp publishes the window through the
 * global pointer before installing it as the sink. TearDown undoes these steps in reverse order.
 */
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "mainwindow/log_window.h"
#include "platform/gui/label.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/shell_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

class LogWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The window has no owner; window_ owns it, and the global pointer only borrows it until
        // TearDown clears it.
        window_.reset(new TfrmLogDLMR1(nullptr));
        frmLogDLMR1 = window_.get();
        // The first showing enables the main window's finishing timer, which the first test
        // checks.
        window_->OnFirstShown = [this] { Main().timerFinishShowingLogForm->SetEnabled(true); };
        // The sink is installed only after the window and its hook exist, so any line logged from
        // here on finds a complete window.
        InstallLogWindowSink(window_.get());
        ::Setup.SetValue("Settings_ShowLogWindow", 0, TNSetupItem::kBool);
    }
    void TearDown() override
    {
        // The sink is removed before the window is destroyed, so a late log line cannot reach a
        // freed window.
        InstallLogWindowSink(nullptr);
        frmLogDLMR1 = nullptr;
        window_.reset();
        ShellTest::TearDown();
    }

    TfrmLogDLMR1& Window() { return *window_; }

private:
    plat::TOwned<TfrmLogDLMR1> window_;
};

TEST_F(LogWindowTest, TheFirstShowingFillsTheWorkAreaLeftAndLaterOnesKeepTheUsersBounds)
{
    Window().Show();
    EXPECT_EQ(Window().Left(), 10);
    EXPECT_EQ(Window().Top(), 40);
    EXPECT_EQ(Window().Width(), 502);
    EXPECT_EQ(Window().Height(), 974);
    EXPECT_TRUE(Main().timerFinishShowingLogForm->Enabled());

    // Bounds the user sets after the first showing must survive a Hide and Show.
    Window().SetBounds(200, 300, 400, 500);
    Window().Hide();
    Window().Show();
    EXPECT_EQ(Window().Left(), 200);
    EXPECT_EQ(Window().Top(), 300);
    EXPECT_EQ(Window().Width(), 400);
    EXPECT_EQ(Window().Height(), 500);
}

TEST_F(LogWindowTest, TheMenuShowsItAtMostOncePerRun)
{
    Main().mnuShowLogWindowClick();
    EXPECT_TRUE(Window().Visible());
    EXPECT_TRUE(::Setup.GetBool("Settings_ShowLogWindow"));
    Window().Hide();
    // The menu toggles the window, but within one run it shows the window only once; the BEGIN
    // line below proves the show path ran once.
    Main().mnuShowLogWindowClick(); // off
    Main().mnuShowLogWindowClick(); // on again
    EXPECT_FALSE(Window().Visible());
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::ShowLogWindow][BEGIN]"), 1);
    EXPECT_NE(Window().Dispatch(0x0086, 0, 0), 0) << "WM_NCACTIVATE is answered without activating";
}

TEST_F(LogWindowTest, LinesFromManyThreadsArriveOnceInOrderWithoutBlanks)
{
    Window().Show();
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    // On a busy machine a line may meet the log's lock past its bound: it
    // is dropped and counted, and then the window must not show it either.
    const int64_t droppedBefore = LogLinesDroppedAtLock();
    // written[t] keeps only the indexes LogWrite accepted; a false return is a line dropped at the
    // lock.
    std::vector<std::vector<int>> written(kThreads);
    // Each thread decrements this once when it finishes, which ends the main thread's drain loop.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &running, &written] {
            for (int i = 0; i < kLines; ++i) {
                const std::string line = "[Spam] " + std::to_string(t) + " " + std::to_string(i);
                if (LogWrite(line.c_str(), "", true))
                    written[t].push_back(i);
            }
            --running;
        });
    }
    // The main thread drains and writes meanwhile; how long its lines take
    // is measured in the shell benchmark.
    int64_t mainLines = 0;
    int64_t mainWritten = 0;
    while (running > 0) {
        // Draining runs concurrently with the writers, which exercises the handover between the
        // threads and the timer.
        Window().timerLogTimer();
        ++mainLines;
        mainWritten += LogWrite("[Main] during a drain", "", true) ? 1 : 0;
    }
    for (std::thread& thread : threads)
        thread.join();
    // A last drain after join picks up lines queued after the loop's final pass.
    Window().timerLogTimer();

    std::vector<std::vector<int>> shown(kThreads);
    for (const std::string& line : Window().ShownLines()) {
        ASSERT_FALSE(line.empty());
        const size_t at = line.find("[Spam] ");
        // Lines without the marker, such as the main thread's, are not part of the per-thread
        // comparison.
        if (at == std::string::npos)
            continue;
        int thread = 0;
        int number = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "[Spam] %d %d", &thread, &number), 2) << line;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
        shown[thread].push_back(number);
    }
    size_t writtenLines = 0;
    for (int t = 0; t < kThreads; ++t) {
        // An exact per-thread match proves that no line was lost or duplicated and that each
        // thread's order was kept.
        EXPECT_EQ(shown[t], written[t]) << "thread " << t;
        writtenLines += written[t].size();
    }
    const int64_t dropped = LogLinesDroppedAtLock() - droppedBefore;
    // Every attempt is accounted for. For example, 8000 spam lines plus mainLines attempts must
    // equal the lines accepted plus the lines dropped at the lock.
    EXPECT_EQ(static_cast<int64_t>(writtenLines) + mainWritten + dropped, int64_t{kThreads} * kLines + mainLines)
        << "a line neither written nor counted as dropped";
    EXPECT_EQ(Window().labelLog()->Caption().find("\r\n\r\n"), std::string::npos) << "no blank line";
}

TEST_F(LogWindowTest, TheLabelKeepsTheNewestLines)
{
    Window().Show();
    for (size_t i = 0; i < TfrmLogDLMR1::kShownLineLimit + 5; ++i)
        Window().Append(("line " + std::to_string(i)).c_str());
    // The empty append must not appear; the back is still the last numbered line.
    Window().Append("");
    Window().timerLogTimer();
    ASSERT_EQ(Window().ShownLines().size(), TfrmLogDLMR1::kShownLineLimit);
    EXPECT_EQ(Window().ShownLines().front(), "line 5");
    EXPECT_EQ(Window().ShownLines().back(), "line " + std::to_string(TfrmLogDLMR1::kShownLineLimit + 4));
    EXPECT_EQ(Window().PendingCount(), 0u);
}

} // namespace
} // namespace shell_test
