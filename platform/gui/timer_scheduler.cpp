/*
 * Keeps each timer that is enabled, has a positive interval and is not detached in one armed list,
 * with a due time and an arming sequence number, and fires the due ones in arming order. The
 * setters take the mutex and go through Update, which arms or disarms the timer. Arming queues one
 * Reprogram onto the Qt event loop, and Reprogram points a single-shot Qt timer at the earliest
 * due time among timers not already inside their handler. When that Qt timer fires it runs RunDue
 * and then Reprogram again. With the manual clock no Qt timer is used: AdvanceManualClock moves
 * the clock and calls RunDue itself.
 */
#include "platform/gui/internal/timer_scheduler.h"

#include "platform/gui/component.h"
#include "platform/gui/timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

namespace plat {
namespace {

// Intervals up to this run on the next turn of the loop.
constexpr uint32_t kNextTurnInterval = 5;
// Repeating timers fire at most this often.
constexpr int64_t kMinimumPeriod = 10;

int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct TimerScheduler::QtDriver {
    QTimer timer;
};

TimerScheduler& TimerScheduler::Instance()
{
    // A function-local static, built on first use; C++11 makes that first construction
    // thread-safe.
    static TimerScheduler scheduler;
    return scheduler;
}

int64_t TimerScheduler::Now() const
{
    return manual_ ? manualNow_ : SteadyMilliseconds();
}

void TimerScheduler::Start(TTimer& timer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Update(timer, true);
}

void TimerScheduler::SetInterval(TTimer& timer, uint32_t interval)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged interval returns early, so the timer keeps its current due time instead of
    // restarting.
    if (timer.interval_.load(std::memory_order_relaxed) == interval)
        return;
    timer.interval_.store(interval, std::memory_order_release);
    Update(timer, true);
}

void TimerScheduler::SetEnabled(TTimer& timer, bool enabled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (timer.enabled_.load(std::memory_order_relaxed) == enabled)
        return;
    timer.enabled_.store(enabled, std::memory_order_release);
    // Enabling restarts the countdown from now. Disabling passes false, and Update then disarms
    // because the timer is no longer wanted.
    Update(timer, enabled);
}

void TimerScheduler::Remove(TTimer& timer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing here clears detached_, so later setters reach Update, find the timer unwanted and
    // never arm it again.
    timer.detached_ = true;
    Disarm(timer);
    // Freed by its own handler: the slot is done with it.
    std::replace(inHandler_.begin(), inHandler_.end(), static_cast<const TTimer*>(&timer),
                 static_cast<const TTimer*>(nullptr));
}

void TimerScheduler::Update(TTimer& timer, bool restart)
{
    const bool wanted = !timer.detached_ && timer.enabled_.load(std::memory_order_relaxed) &&
                        timer.interval_.load(std::memory_order_relaxed) > 0;
    if (!wanted) {
        Disarm(timer);
        return;
    }
    // Without restart, an armed timer keeps its due time and only an unarmed one is armed from
    // now.
    if (restart || !timer.armed_)
        Arm(timer, Now());
}

void TimerScheduler::Arm(TTimer& timer, int64_t now)
{
    const uint32_t interval = timer.interval_.load(std::memory_order_relaxed);
    // Intervals of 1 to 5 ms are due at once, on the next RunDue. For example, interval 100 armed
    // at 1000 is due at 1100.
    timer.due_ = interval <= kNextTurnInterval ? now : now + interval;
    // Each arm takes a fresh number, so a restarted timer sorts after timers armed before it even
    // though it keeps its place in armed_.
    timer.armOrder_ = nextArmOrder_++;
    if (!timer.armed_) {
        timer.armed_ = true;
        armed_.push_back(&timer);
    }
    RequestWake();
}

void TimerScheduler::Disarm(TTimer& timer)
{
    if (!timer.armed_)
        return;
    timer.armed_ = false;
    // The armed_ flag and membership in armed_ always change together, so find locates the timer
    // here.
    armed_.erase(std::find(armed_.begin(), armed_.end(), &timer));
}

void TimerScheduler::RequestWake()
{
    // wakePending_ folds many arms into one queued Reprogram. In manual mode, or with no
    // QCoreApplication, nothing is queued.
    if (manual_ || wakePending_ || QCoreApplication::instance() == nullptr)
        return;
    wakePending_ = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { Reprogram(); }, Qt::QueuedConnection);
}

void TimerScheduler::Reprogram()
{
    // A value of -1 means there is nothing to wait for, and the Qt timer is stopped.
    int64_t wait = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wakePending_ = false;
        if (manual_)
            return;
        // A timer whose handler still runs waits for it to return.
        std::optional<int64_t> earliest;
        for (const TTimer* timer : armed_) {
            if (!InHandler(timer))
                earliest = std::min(earliest.value_or(timer->due_), timer->due_);
        }
        // An overdue timer gives a wait of 0, so the Qt timer fires on the next turn of the loop.
        if (earliest)
            wait = std::max<int64_t>(0, *earliest - Now());
    }
    // The driver is made on the first Reprogram, which runs as a queued call on the application's
    // thread.
    if (driver_ == nullptr) {
        driver_ = new QtDriver;
        driver_->timer.setSingleShot(true);
        driver_->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&driver_->timer, &QTimer::timeout, [this] {
            RunDue();
            Reprogram();
        });
    }
    // Waits are capped at one day (86,400,000 ms, which fits an int). The Reprogram after each
    // firing sets the Qt timer again.
    if (wait < 0)
        driver_->timer.stop();
    else
        driver_->timer.start(static_cast<int>(std::min<int64_t>(wait, 24 * 3600 * 1000)));
}

void TimerScheduler::RunDue()
{
    DispatchScope scope;
    std::vector<TTimer*> due;
    int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One `now` serves the whole pass, so the due times set below all count from the same
        // instant.
        now = Now();
        for (TTimer* timer : armed_)
            if (timer->due_ <= now)
                due.push_back(timer);
        // Sorting by armOrder_ fires timers in the order they were armed, not in their order in
        // armed_.
        std::sort(due.begin(), due.end(), [](const TTimer* a, const TTimer* b) { return a->armOrder_ < b->armOrder_; });
    }
    for (TTimer* timer : due) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // An earlier handler may have stopped, restarted or freed it;
            // one that asks a question is not run again under it.
            if (!timer->armed_ || timer->due_ > now || InHandler(timer))
                continue;
            const int64_t interval = timer->interval_.load(std::memory_order_relaxed);
            // The next due time is now plus the interval, but at least 10 ms later: interval 3 at
            // now 500 gives 510, and interval 250 gives 750. It is set before the handler, so a
            // restart inside the handler overrides it.
            timer->due_ = now + std::max(interval, kMinimumPeriod);
            // Pushed before the handler and popped by LeaveHandler, so inHandler_ stacks like the
            // nested RunDue calls. Reprogram and this loop skip timers on that stack.
            inHandler_.push_back(timer);
            // Should the handler open a modal loop, the others fire inside it.
            RequestWake();
        }
        // A handler that throws must not leave its timer silenced for good.
        struct LeaveHandler {
            TimerScheduler& scheduler;
            ~LeaveHandler()
            {
                std::lock_guard<std::mutex> lock(scheduler.mutex_);
                // Popping the last entry relies on nested handlers having returned first. Remove
                // nulls a freed timer's entry rather than erasing it, so the depth stays right.
                scheduler.inHandler_.pop_back();
            }
        } leave{*this};
        // The slot is copied first, so the handler may clear OnTimer or free the timer while it
        // runs.
        if (auto slot = timer->OnTimer)
            slot(timer);
    }
}

bool TimerScheduler::InHandler(const TTimer* timer) const
{
    return std::find(inHandler_.begin(), inHandler_.end(), timer) != inHandler_.end();
}

void TimerScheduler::UseManualClock(bool manual)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (manual == manual_)
        return;
    // Every due time is shifted into the new clock so the remaining waits survive the switch. A
    // timer due 300 ms after real now becomes due at manual 300, and the other way round.
    const int64_t realNow = SteadyMilliseconds();
    const int64_t from = manual_ ? manualNow_ : realNow;
    manual_ = manual;
    manualNow_ = 0;
    const int64_t to = manual_ ? 0 : realNow;
    for (TTimer* timer : armed_)
        timer->due_ += to - from;
    // Back on the real clock, a Reprogram is queued to restart the Qt timer; RequestWake does
    // nothing while the manual clock is on.
    if (!manual_)
        RequestWake();
}

void TimerScheduler::AdvanceManualClock(int64_t ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        manualNow_ += ms;
    }
    // RunDue runs outside the lock because the handlers call the setters, which lock the same
    // non-recursive mutex.
    RunDue();
}

int TimerScheduler::ArmedCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(armed_.size());
}

int TimerScheduler::HandlersRunning()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(inHandler_.size());
}

} // namespace plat
