#pragma once

#include <atomic>
#include <cstdint>

// A record's mark of a change waiting for upload. Every raise is counted
// process-wide: the upload's walk starts where the last walk met its first
// pending record, and a raise anywhere since means a record before that
// place may be pending now.
class TNPendingMark {
public:
    TNPendingMark() = default;
    TNPendingMark(bool value) { *this = value; }
    TNPendingMark(const TNPendingMark& other) { *this = other.value_; }
    TNPendingMark& operator=(const TNPendingMark& other) { return *this = other.value_; }
    TNPendingMark& operator=(bool value)
    {
        const bool raised = value && !value_;
        value_ = value;
        // After the mark, so that a walk that sees the count also sees the mark.
        if (raised)
            raises_.fetch_add(1, std::memory_order_release);
        return *this;
    }
    operator bool() const { return value_; }

    // How many marks were raised in this process so far.
    static uint64_t Raises() { return raises_.load(std::memory_order_acquire); }

private:
    bool value_ = false;
    static inline std::atomic<uint64_t> raises_{0};
};
