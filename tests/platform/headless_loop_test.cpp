/*
 * Tests plat::HeadlessMainLoop, which runs posted tasks on the thread that calls Run. The tests
 * cover the order of posts from several threads and a Quit made before or during Run. They check
 * that Run returns a termination signal's number once BlockTerminationSignals is in effect. Other
 * tests cover descriptor watches, a throwing task leaving Run with later tasks still queued, and
 * manual turns with WaitForWork and RunPendingTasks. PostToMainThread is checked to succeed only
 * while SetMainLoop has installed a loop.
 */
#include "platform/core/headless_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(HeadlessMainLoop, RunsPostedWorkOnItsThreadInPostingOrder)
{
    plat::HeadlessMainLoop loop;
    std::thread::id loopThread;
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, int>> ran;
    std::thread runner([&] {
        loopThread = std::this_thread::get_id();
        EXPECT_EQ(loop.Run(), 0);
    });
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 2; ++poster) {
        posters.emplace_back([&, poster] {
            for (int i = 0; i < 50; ++i) {
                loop.Post([&, value = poster * 1000 + i] {
                    std::lock_guard<std::mutex> guard(mutex);
                    ran.emplace_back(std::this_thread::get_id(), value);
                });
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    // Posted after both posters are joined, so the quit runs behind all 100 tasks.
    loop.Post([&] { loop.Quit(); });
    runner.join();

    ASSERT_EQ(ran.size(), 100u);
    // The two posters interleave freely, so order is checked per poster only: value / 1000 picks
    // the poster, and each value must be one more than the previous one, e.g. 1000 then 1001.
    int next[2] = {0, 1000};
    for (const auto& [thread, value] : ran) {
        EXPECT_EQ(thread, loopThread);
        int& expected = next[value / 1000];
        EXPECT_EQ(value, expected);
        expected = value + 1;
    }
}

TEST(HeadlessMainLoop, QuitEndsTheRunFromAnyThreadAndBeforeRun)
{
    plat::HeadlessMainLoop loop;
    // A Quit made before Run makes the next Run return at once with 0.
    loop.Quit();
    EXPECT_EQ(loop.Run(), 0);

    // The quitter may run before or during Run; either way Run must return.
    std::thread quitter([&] { loop.Quit(); });
    EXPECT_EQ(loop.Run(), 0);
    quitter.join();
}

TEST(HeadlessMainLoop, ReturnsTheTerminationSignal)
{
    // The signals are blocked first so that raise reaches the loop, and Run returns the signal's
    // number.
    ASSERT_TRUE(plat::BlockTerminationSignals());
    plat::HeadlessMainLoop loop;
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Each Run ends after one signal, so the same loop is reused for SIGINT.
        loop.Post([signal] { raise(signal); });
        EXPECT_EQ(loop.Run(), signal);
    }
}

TEST(HeadlessMainLoop, CallsWatchesOnReadableDescriptorsUntilUnwatched)
{
    plat::HeadlessMainLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<char> received;
    int watch = 0;
    // watch is captured by reference, so the callback can unwatch itself with the id that
    // WatchReadable returns.
    watch = loop.WatchReadable(fds[0], [&] {
        char byte;
        ASSERT_EQ(read(fds[0], &byte, 1), 1);
        received.push_back(byte);
        if (byte == 'c') {
            loop.Unwatch(watch);
            loop.Quit();
        }
    });
    ASSERT_GT(watch, 0);
    std::thread writer([&] {
        for (char byte : {'a', 'b', 'c'})
            ASSERT_EQ(write(fds[1], &byte, 1), 1);
    });
    EXPECT_EQ(loop.Run(), 0);
    writer.join();
    EXPECT_EQ(received, (std::vector<char>{'a', 'b', 'c'}));

    // Unwatched: a further byte stays in the pipe.
    ASSERT_EQ(write(fds[1], "d", 1), 1);
    loop.Post([&] { loop.Quit(); });
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(received.size(), 3u);
    close(fds[0]);
    close(fds[1]);
}

TEST(HeadlessMainLoop, LetsAThrowingTaskLeaveRunAndRunsOnAfterwards)
{
    plat::HeadlessMainLoop loop;
    bool later = false;
    // The exception passes out of Run, while the second task stays queued until the next Run.
    loop.Post([] { throw std::runtime_error("task failed"); });
    loop.Post([&] {
        later = true;
        loop.Quit();
    });
    EXPECT_THROW(loop.Run(), std::runtime_error);
    EXPECT_FALSE(later);
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_TRUE(later);
}

TEST(HeadlessMainLoop, AManualPumpFindsATaskPostedBehindAnotherWithoutItsOwnWakeUp)
{
    plat::HeadlessMainLoop loop;
    std::vector<char> ran;
    // The second task comes while the first waits: only the first woke
    // the loop. The third is posted by a task of the same turn, behind the
    // second, and waits for the next turn.
    loop.Post([&] {
        ran.push_back('a');
        loop.Post([&] { ran.push_back('c'); });
    });
    loop.Post([&] { ran.push_back('b'); });
    ASSERT_TRUE(loop.WaitForWork(5000));
    // One turn runs "a" and "b"; "c", posted during that turn, waits for the next one.
    loop.RunPendingTasks();
    EXPECT_EQ(ran, (std::vector<char>{'a', 'b'}));
    EXPECT_TRUE(loop.WaitForWork(5000)) << "the waiting task woke nobody";
    loop.RunPendingTasks();
    EXPECT_EQ(ran, (std::vector<char>{'a', 'b', 'c'}));
    // With nothing queued, WaitForWork(0) returns false.
    EXPECT_FALSE(loop.WaitForWork(0));
}

TEST(HeadlessMainLoop, PostToMainThreadReachesOnlyAnInstalledLoop)
{
    bool ran = false;
    // Without an installed loop the post is refused, and the task never runs.
    EXPECT_FALSE(plat::PostToMainThread([&] { ran = true; }));
    plat::HeadlessMainLoop loop;
    plat::SetMainLoop(&loop);
    std::thread worker([&] {
        EXPECT_TRUE(plat::PostToMainThread([&] {
            ran = true;
            loop.Quit();
        }));
    });
    worker.join();
    EXPECT_EQ(loop.Run(), 0);
    plat::SetMainLoop(nullptr);
    EXPECT_TRUE(ran);
    // After SetMainLoop(nullptr), posts are refused again.
    EXPECT_FALSE(plat::PostToMainThread([] {}));
}

} // namespace
