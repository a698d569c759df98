// The closing utility under a name chosen by the test, so that its process
// step can never reach a real copy of the program:
//
//   killer_probe EXE_NAME
//
// Otherwise it runs as KillDalmora1 does and always ends with 0. Its one
// line of output, "pauses=N", counts the pauses between its passes, so that
// a test sees how many passes it made without timing them.
#include "killer/closing_utility.h"
#include "platform/core/clock.h"

#include <cstdint>
#include <cstdio>

namespace {

// The system clock, with its sleeps counted.
class CountedSleeps final : public plat::Clock {
public:
    explicit CountedSleeps(plat::Clock& real) : real_(real) {}
    int64_t UnixMilliseconds() override { return real_.UnixMilliseconds(); }
    int64_t MonotonicMilliseconds() override { return real_.MonotonicMilliseconds(); }
    int64_t SuspendedMilliseconds() override { return real_.SuspendedMilliseconds(); }
    void SleepMilliseconds(int64_t ms) override
    {
        ++sleeps;
        real_.SleepMilliseconds(ms);
    }
    int sleeps = 0;

private:
    plat::Clock& real_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TNKillerSettings settings;
    settings.ExeName = argv[1];
    CountedSleeps clock(plat::CurrentClock());
    plat::SetClock(&clock);
    try {
        TNClosingUtility(settings).Run();
    } catch (...) {
    }
    plat::SetClock(nullptr);
    std::printf("pauses=%d\n", clock.sleeps);
    return 0;
}
