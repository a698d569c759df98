#include "platform/core/resume_detector.h"
#include "platform/testing/fake_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ResumeDetector, AnswersOnceForEachSuspensionOverFiveSeconds)
{
    plat::testing::ScopedFakeClock clock(1700000000);
    plat::ResumeDetector detector;
    EXPECT_FALSE(detector.Poll());

    clock->Suspend(6000);
    EXPECT_TRUE(detector.Poll());
    EXPECT_FALSE(detector.Poll());

    // Two short suspensions in separate polls do not add up.
    clock->Suspend(3000);
    EXPECT_FALSE(detector.Poll());
    clock->Suspend(3000);
    EXPECT_FALSE(detector.Poll());

    clock->Suspend(5000);
    EXPECT_FALSE(detector.Poll());
    clock->Suspend(5001);
    EXPECT_TRUE(detector.Poll());
}

TEST(ResumeDetector, SystemClockReportsNoSuspensionWhileAwake)
{
    // The system clock reads its two clocks one after the other: a thread
    // held up between the reads shifts one reading by that delay. The
    // detector reports suspensions over 5 s; half of that bounds the shift.
    constexpr int64_t kShift = plat::ResumeDetector::kThresholdMilliseconds / 2;
    plat::ResumeDetector detector;
    int64_t suspended = plat::CurrentClock().SuspendedMilliseconds();
    EXPECT_GT(suspended, -kShift);
    EXPECT_FALSE(detector.Poll());
    EXPECT_LT(plat::CurrentClock().SuspendedMilliseconds() - suspended, kShift);
}

} // namespace
