#include "online/refresh_gate.h"

#include "platform/core/clock.h"

#include <algorithm>

bool TNRefreshGate::Due(bool changed, bool morePages)
{
    std::lock_guard<std::mutex> guard(mutex_);
    wanted_ = wanted_ || changed;
    if (!wanted_)
        return false;
    const int64_t now = plat::MonotonicMilliseconds();
    if (morePages && now < nextAt_)
        return false;
    wanted_ = false;
    nextAt_ = now + kMinGapMs;
    return true;
}

void TNRefreshGate::Done(int64_t tookMs)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Twice the refresh's own time: a page that costs the screen more than
    // the download leaves the download most of the time all the same.
    nextAt_ = plat::MonotonicMilliseconds() + std::max(kMinGapMs, 2 * tookMs);
}

void TNChangedRecords::Add(int32_t position)
{
    std::lock_guard<std::mutex> guard(mutex_);
    positions_.push_back(position);
}

std::vector<int32_t> TNChangedRecords::Take()
{
    std::vector<int32_t> taken;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        taken.swap(positions_);
    }
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return taken;
}
