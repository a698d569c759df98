#include "platform/core/headless_loop.h"
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

class LambdaThread : public plat::TThread {
public:
    LambdaThread(std::function<void()> body, std::atomic<int>* destroyed)
        : plat::TThread("LambdaThread"), body_(std::move(body)), destroyed_(destroyed)
    {
    }
    ~LambdaThread() override
    {
        if (destroyed_ != nullptr)
            ++*destroyed_;
    }

protected:
    void Execute() override { body_(); }

private:
    std::function<void()> body_;
    std::atomic<int>* destroyed_;
};

std::string reported;
void Report(const char* name)
{
    reported = name;
}

TEST(TThread, RunsOnTerminateOnTheMainLoopThenFreesItself)
{
    plat::HeadlessMainLoop loop;
    plat::SetMainLoop(&loop);
    std::atomic<int> destroyed{0};
    std::thread::id ranOn;
    auto* thread = new LambdaThread([] {}, &destroyed);
    thread->FreeOnTerminate = true;
    thread->OnTerminate = [&] { ranOn = std::this_thread::get_id(); };
    ASSERT_TRUE(thread->Resume());
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    // Nothing runs until the loop turns; the object lives until then.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(loop.RunPendingTasks(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(destroyed, 1);
    plat::SetMainLoop(nullptr);
}

TEST(TThread, ReportsAnEscapedExceptionAndStillEnds)
{
    plat::SetThreadExceptionReporter(&Report);
    std::atomic<int> destroyed{0};
    auto* thread = new LambdaThread([] { throw std::runtime_error("job"); }, &destroyed);
    thread->FreeOnTerminate = true;
    ASSERT_TRUE(thread->Resume());
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_EQ(reported, "LambdaThread");
    EXPECT_EQ(destroyed, 1);
    plat::SetThreadExceptionReporter(nullptr);
}

TEST(TThread, WaitForRunningThreadsIsBounded)
{
    std::atomic<bool> release{false};
    LambdaThread thread(
        [&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        nullptr);
    ASSERT_TRUE(thread.Resume());
    EXPECT_EQ(plat::RunningThreadCount(), 1);
    // The thread runs until released below, so only the bound can end the
    // wait. Taken as seconds, it would wait 100 s: half of that rules it out.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::WaitForRunningThreads(100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
    release = true;
    EXPECT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(thread.Finished());
}

// A thread's own clean-up (a library's per-thread state) runs after its
// body; the wait ends only after it, so that nothing the clean-up uses is
// freed by an end of the program meanwhile.
std::atomic<bool> cleanedUp{false};
struct SlowCleanUp {
    ~SlowCleanUp()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cleanedUp = true;
    }
};

TEST(TThread, WaitForRunningThreadsEndsAfterTheThreadsOwnCleanUp)
{
    auto* thread = new LambdaThread(
        [] {
            // Made at this line, ended with the thread.
            static thread_local SlowCleanUp state;
            static_cast<void>(state);
        },
        nullptr);
    thread->FreeOnTerminate = true;
    ASSERT_TRUE(thread->Resume());
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(cleanedUp);
}

TEST(HeadlessMainLoop, ManualPumpRunsPostsInOrderAndLeavesLaterOnes)
{
    plat::HeadlessMainLoop loop;
    std::string order;
    loop.Post([&] {
        order += "a";
        loop.Post([&] { order += "c"; });
    });
    loop.Post([&] { order += "b"; });
    EXPECT_EQ(loop.RunPendingTasks(), 2);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(loop.RunPendingTasks(), 1);
    EXPECT_EQ(order, "abc");
}

// The manual pump waits for the next post from another thread instead of
// polling, returns at once while a task waits, and keeps its bound.
TEST(HeadlessMainLoop, ManualPumpWaitsForAPostOrItsBound)
{
    using Clock = std::chrono::steady_clock;
    plat::HeadlessMainLoop loop;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(loop.WaitForWork(50));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));

    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Post([] {});
    });
    // A post that did not wake the pump would leave it its whole bound of two
    // minutes: half of that rules it out and stays far above the start of
    // the posting thread on a loaded machine.
    start = Clock::now();
    EXPECT_TRUE(loop.WaitForWork(120000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    poster.join();
    // The task waits in the queue until the pump runs it.
    EXPECT_TRUE(loop.WaitForWork(0));
    EXPECT_EQ(loop.RunPendingTasks(), 1);
    EXPECT_FALSE(loop.WaitForWork(0));
}

} // namespace
