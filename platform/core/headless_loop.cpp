/*
 * Runs a poll(2) loop with no display. A signalfd receives SIGTERM and SIGINT, an eventfd wakes
 * the loop when a task is posted or Quit is called, and each watched descriptor gets a callback
 * when it turns readable. Each turn of Run does the following in order: it runs the tasks queued
 * at the start of the turn, builds the poll list (signal, wake, then the watches), waits, and
 * returns a signal number if one came. Otherwise it drains the eventfd and dispatches the ready
 * watches. Only tasks_ is under tasksMutex_, and quit_ is atomic; watches_ is read and changed
 * without a lock. RunPendingTasks, TakeSignal and WaitForWork let a test pump the loop without
 * Run.
 */
#include "platform/core/headless_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace plat {

HeadlessMainLoop::HeadlessMainLoop()
{
    // The signals must be blocked, or their default action ends the process instead of leaving
    // them pending for the signalfd.
    BlockTerminationSignals();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Non-blocking, so that a read with no pending signal fails at once instead of waiting.
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ < 0)
        throw std::system_error(errno, std::generic_category(), "signalfd");
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        close(signalFd_);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
}

HeadlessMainLoop::~HeadlessMainLoop()
{
    close(signalFd_);
    close(wakeFd_);
}

void HeadlessMainLoop::Wake()
{
    // Writing adds to the eventfd's counter, and one read returns the sum and resets it. Several
    // wake-ups before a wait therefore cost one read.
    uint64_t one = 1;
    // A full counter (EAGAIN) already means "awake"; nothing else can fail.
    while (write(wakeFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void HeadlessMainLoop::Quit()
{
    // Set before the wake-up, so the loop that wakes already sees it.
    quit_.store(true);
    Wake();
}

void HeadlessMainLoop::Post(Task task)
{
    bool first;
    {
        std::lock_guard<std::mutex> guard(tasksMutex_);
        // Only the push onto an empty queue writes the eventfd.
        first = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // A queue that held tasks already has its wake-up: the loop looks at
    // the queue before every wait.
    if (first)
        Wake();
}

int HeadlessMainLoop::WatchReadable(int fd, Task onReady)
{
    if (fd < 0 || !onReady)
        return 0;
    // Ids start at 1 and only grow, so the 0 returned for a bad descriptor or an empty callback
    // never names a watch.
    int id = nextWatchId_++;
    watches_.push_back(Watch{id, fd, std::move(onReady)});
    return id;
}

void HeadlessMainLoop::Unwatch(int watchId)
{
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
        if (it->id == watchId) {
            watches_.erase(it);
            return;
        }
    }
}

size_t HeadlessMainLoop::RunTasks(bool stopOnQuit)
{
    size_t count;
    {
        std::lock_guard<std::mutex> guard(tasksMutex_);
        // Only the tasks present now run this turn. For example, with 3 queued, a fourth posted by
        // one of them waits.
        count = tasks_.size();
    }
    // Tasks posted by these tasks wait for the next turn, so a task that
    // posts itself again cannot starve the descriptors.
    for (size_t i = 0; i < count; ++i) {
        if (stopOnQuit && quit_.load())
            return i;
        Task task;
        {
            std::lock_guard<std::mutex> guard(tasksMutex_);
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is released here, so a task may Post without deadlocking.
        task();
    }
    return count;
}

bool HeadlessMainLoop::RunQueuedTasks()
{
    RunTasks(true);
    return !quit_.load();
}

int HeadlessMainLoop::RunPendingTasks()
{
    return static_cast<int>(RunTasks(false));
}

void HeadlessMainLoop::DispatchReady(const std::vector<int>& readyIds)
{
    for (int id : readyIds) {
        // An earlier callback may have removed this watch.
        for (const Watch& watch : watches_) {
            if (watch.id == id) {
                // Copied before the call, because the callback may Unwatch its own watch or add
                // another. Either would erase or move the vector element holding the function
                // while it runs.
                Task onReady = watch.onReady;
                onReady();
                break;
            }
        }
        // A Quit from a callback skips the remaining ready watches.
        if (quit_.load())
            return;
    }
}

int HeadlessMainLoop::TakeSignal()
{
    signalfd_siginfo info{};
    // No pending signal (EAGAIN) or a short read gives 0.
    if (read(signalFd_, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info)))
        return static_cast<int>(info.ssi_signo);
    return 0;
}

bool HeadlessMainLoop::WaitForWork(int64_t timeoutMs)
{
    // The wake-ups so far are spent either way: the tasks they announced
    // wait in the queue. A signal stays for TakeSignal.
    auto spendWakeUps = [this] {
        uint64_t count;
        while (read(wakeFd_, &count, sizeof(count)) < 0 && errno == EINTR) {
        }
    };
    {
        std::lock_guard<std::mutex> guard(tasksMutex_);
        if (!tasks_.empty()) {
            spendWakeUps();
            return true;
        }
    }
    pollfd fds[] = {pollfd{signalFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
    // poll takes an int. For example, 5000000000 ms is clamped to 2147483647.
    const int bound = timeoutMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeoutMs, INT32_MAX));
    // A timeout, an error or an interruption all count as not woken.
    if (poll(fds, 2, bound) <= 0)
        return false;
    if (fds[1].revents != 0)
        spendWakeUps();
    return true;
}

int HeadlessMainLoop::Run()
{
    std::vector<pollfd> fds;
    std::vector<int> ids;
    std::vector<int> readyIds;
    for (;;) {
        if (!RunQueuedTasks()) {
            // Cleared, so that a later Run does not stop at once.
            quit_.store(false);
            return 0;
        }
        // The signal and wake descriptors always sit at indexes 0 and 1. Watch i sits at i + 2,
        // matching ids[i].
        fds.assign({pollfd{signalFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}});
        ids.clear();
        for (const Watch& watch : watches_) {
            fds.push_back(pollfd{watch.fd, POLLIN, 0});
            ids.push_back(watch.id);
        }
        {
            std::lock_guard<std::mutex> guard(tasksMutex_);
            // A task posted while others were still queued wrote no wake-up, so waiting now could
            // sleep with work pending.
            if (!tasks_.empty())
                continue;
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (fds[0].revents != 0) {
            // A signal ends Run with its number and leaves quit_ as it is. A Quit ends it with 0.
            if (int signal = TakeSignal(); signal != 0)
                return signal;
        }
        if (fds[1].revents != 0) {
            uint64_t count;
            // Resets the counter so the next poll blocks. EAGAIN, when already drained, is
            // harmless.
            while (read(wakeFd_, &count, sizeof(count)) < 0 && errno == EINTR) {
            }
        }
        readyIds.clear();
        for (size_t i = 0; i < ids.size(); ++i) {
            // Any revents counts as ready, including POLLHUP and POLLERR, so the callback also
            // hears of a closed or failed descriptor.
            if (fds[i + 2].revents != 0)
                readyIds.push_back(ids[i]);
        }
        DispatchReady(readyIds);
        if (quit_.exchange(false))
            return 0;
    }
}

} // namespace plat
