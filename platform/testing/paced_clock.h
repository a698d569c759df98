#pragma once

#include "platform/core/clock.h"
#include "platform/testing/fake_clock.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace plat::testing {

// Time at the machine's pace from where a fake clock stands, for the scope.
// Its sleeps are real, so no thread moves it faster than time passes: a
// poll on a worker cannot spend a bound in no time, as it can on the fake
// clock. When it goes, the fake clock goes on from where it ended, so no
// stamp taken meanwhile lies ahead of it.
class ScopedPacedClock final : public Clock {
public:
    explicit ScopedPacedClock(FakeClock& standing)
        : standing_(standing), previous_(&CurrentClock()), unixStart_(standing.UnixMilliseconds()),
          monotonicStart_(standing.MonotonicMilliseconds()), started_(std::chrono::steady_clock::now())
    {
        SetClock(this);
    }
    ~ScopedPacedClock() override
    {
        standing_.Advance(Elapsed());
        SetClock(previous_);
    }
    ScopedPacedClock(const ScopedPacedClock&) = delete;
    ScopedPacedClock& operator=(const ScopedPacedClock&) = delete;

    int64_t UnixMilliseconds() override { return unixStart_ + Elapsed(); }
    int64_t MonotonicMilliseconds() override { return monotonicStart_ + Elapsed(); }
    int64_t SuspendedMilliseconds() override { return standing_.SuspendedMilliseconds(); }
    void SleepMilliseconds(int64_t ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    int64_t Elapsed() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now() - started_).count();
    }

    FakeClock& standing_;
    Clock* previous_;
    const int64_t unixStart_;
    const int64_t monotonicStart_;
    const std::chrono::steady_clock::time_point started_;
};

} // namespace plat::testing
