/*
 * Keeps a failure count and a due time per item under one mutex. Failed computes a growing delay,
 * Hold only pushes the due time later, and BackingOff and EarliestDeadline compare due times with
 * the caller's now.
 */
#include "online/upload_backoff.h"

#include <algorithm>

void TNUploadBackOff::Failed(int32_t type, uint32_t id, int64_t nowMs, int64_t maxDelayMs)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry& entry = entries_[{type, id}];
    int64_t delay = firstDelayMs_;
    // Doubles once per earlier failure and stops once the bound is reached. With a first delay of
    // 1000 and a bound of 5000, successive failures give 1000, 2000, 4000, then 8000 capped to
    // 5000.
    for (int32_t i = 0; i < entry.Failures && delay < maxDelayMs; ++i)
        delay *= 2;
    // Clamped to the bound, and to no less than zero.
    entry.DueMs = nowMs + std::max<int64_t>(std::min(delay, maxDelayMs), 0);
    ++entry.Failures;
}

void TNUploadBackOff::Succeeded(int32_t type, uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.erase({type, id});
}

void TNUploadBackOff::Hold(int32_t type, uint32_t id, int64_t untilMs)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Entry& entry = entries_[{type, id}];
    // Never shortens an existing wait, and leaves the failure count alone. A new entry starts with
    // 0 failures.
    entry.DueMs = std::max(entry.DueMs, untilMs);
}

bool TNUploadBackOff::BackingOff(int32_t type, uint32_t id, int64_t nowMs) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = entries_.find({type, id});
    return found != entries_.end() && found->second.DueMs > nowMs;
}

int32_t TNUploadBackOff::Failures(int32_t type, uint32_t id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = entries_.find({type, id});
    return found != entries_.end() ? found->second.Failures : 0;
}

int64_t TNUploadBackOff::EarliestDeadline(int64_t nowMs) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    int64_t earliest = -1;
    for (const auto& [key, entry] : entries_) {
        // Only due times after now count. Entries already due stay in the map until Succeeded or
        // Clear removes them.
        if (entry.DueMs > nowMs && (earliest < 0 || entry.DueMs < earliest))
            earliest = entry.DueMs;
    }
    return earliest;
}

void TNUploadBackOff::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.clear();
}
