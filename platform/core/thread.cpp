#include "platform/core/thread.h"

#include "platform/core/main_loop.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {
namespace {

std::atomic<TThreadExceptionReporter> exceptionReporter{nullptr};

std::mutex registryMutex;
std::condition_variable registryChanged;
// Running threads by registration number, with their names for the log of
// threads that outlive the end of the program.
std::map<uint64_t, std::string> running;
uint64_t lastRegistration = 0;
// The threads themselves, joined once their body has unregistered: the
// system ends a thread only after its own clean-up (a library's per-thread
// state, such as the TLS library's, is freed then), and a program that
// exits meanwhile frees what that clean-up still uses. Never destroyed, so
// that a thread still running at exit does not end the program.
auto& handles = *new std::map<uint64_t, std::thread>();
auto& ended = *new std::vector<std::thread>();

// Joins the threads whose body has ended; each is at most in its own
// clean-up.
void JoinEnded()
{
    std::vector<std::thread> joining;
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        joining.swap(ended);
    }
    for (std::thread& thread : joining) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else if (thread.joinable())
            thread.join();
    }
}

uint64_t Register(const std::string& name)
{
    JoinEnded();
    std::lock_guard<std::mutex> guard(registryMutex);
    running.emplace(++lastRegistration, name);
    return lastRegistration;
}

void Unregister(uint64_t registration)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    running.erase(registration);
    auto handle = handles.find(registration);
    if (handle != handles.end()) {
        ended.push_back(std::move(handle->second));
        handles.erase(handle);
    }
    registryChanged.notify_all();
}

} // namespace

TThread::TThread(std::string name) : name_(std::move(name))
{
}

TThread::~TThread() = default;

bool TThread::Resume()
{
    if (started_)
        return true;
    const uint64_t registration = Register(name_);
    registration_ = registration;
    // Before the thread runs: one that frees itself may be gone before this
    // call returns, and nothing here may touch the object after the start.
    started_ = true;
    try {
        // Under the lock, so that the thread's end finds its handle.
        std::lock_guard<std::mutex> guard(registryMutex);
        handles.emplace(registration, std::thread([this] { Body(); }));
    } catch (const std::system_error&) {
        started_ = false;
        Unregister(registration);
        return false;
    }
    return true;
}

bool TThread::Finished() const
{
    return finished_.load();
}

void TThread::Body()
{
    // The object may be gone before the thread unregisters.
    const uint64_t registration = registration_;
    try {
        Execute();
    } catch (...) {
        if (TThreadExceptionReporter reporter = exceptionReporter.load())
            reporter(name_.c_str());
    }
    // Taken before Finished turns true: an owner may delete the object then.
    const bool freeOnTerminate = FreeOnTerminate;
    std::function<void()> onTerminate = std::move(OnTerminate);
    finished_.store(true);
    if (onTerminate) {
        TThread* self = freeOnTerminate ? this : nullptr;
        bool posted = PostToMainThread([onTerminate, self] {
            onTerminate();
            delete self;
        });
        if (posted) {
            Unregister(registration);
            return;
        }
    }
    if (freeOnTerminate)
        delete this;
    Unregister(registration);
}

void SetThreadExceptionReporter(TThreadExceptionReporter reporter)
{
    exceptionReporter.store(reporter);
}

int RunningThreadCount()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    return static_cast<int>(running.size());
}

std::vector<std::string> RunningThreadNames()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    std::vector<std::string> names;
    for (const auto& entry : running)
        names.push_back(entry.second);
    return names;
}

bool WaitForRunningThreads(int64_t timeoutMs)
{
    bool none = false;
    {
        std::unique_lock<std::mutex> lock(registryMutex);
        none = registryChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return running.empty(); });
    }
    if (none)
        JoinEnded();
    return none;
}

} // namespace plat
