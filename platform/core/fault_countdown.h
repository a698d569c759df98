#pragma once

#include <atomic>

namespace plat {

// The countdown of a test seam that makes one later call fail; safe to arm
// from one thread while others take.
class FaultCountdown {
public:
    // The n-th following Take (1 = the next one) answers true. 0 disarms it.
    void Arm(int n) { remaining_.store(n > 0 ? n : 0); }
    bool Take()
    {
        int remaining = remaining_.load();
        while (remaining > 0) {
            if (remaining_.compare_exchange_weak(remaining, remaining - 1))
                return remaining == 1;
        }
        return false;
    }

private:
    std::atomic<int> remaining_{0};
};

} // namespace plat
