/*
 * Drives TNRefreshGate through a table of steps under a fake clock. Each step may first report a
 * finished refresh, then moves time and asks whether a refresh is due. A second test checks that
 * TNChangedRecords hands out positions sorted and without duplicates, and that each Take empties
 * it.
 */
#include "online/refresh_gate.h"

#include "platform/testing/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TNRefreshGate, MergesWhilePagesFollowAndAlwaysLetsTheLastThrough)
{
    plat::testing::ScopedFakeClock clock(1741683600);
    TNRefreshGate gate;
    struct Step {
        const char* name;
        int64_t advanceMs;
        // A refresh the main thread ended just before, and what it took; -1: none.
        int64_t doneTookMs;
        bool changed;
        bool morePages;
        bool due;
    };
    // Times add up across rows. The first due is at 0, the gate stays shut at 100 and 200 and
    // opens at 260, so the gap lies past 200 and up to 260 ms. Done(400) makes the gap 800 ms:
    // counting from that step, it is shut at 700 and 750 and open at 800.
    const Step steps[] = {
        {"nothing wanted", 0, -1, false, false, false},
        {"the first page at once", 0, -1, true, true, true},
        {"the next page soon after waits", 100, -1, true, true, false},
        {"an unchanged page keeps the wish", 100, -1, false, true, false},
        {"the wish comes after the gap", 60, -1, false, true, true},
        {"after a slow refresh the gap is twice its time", 700, 400, true, true, false},
        {"still within twice its time", 50, -1, false, true, false},
        {"then it comes", 50, -1, false, true, true},
        {"the last page comes at once", 10, -1, true, false, true},
        {"the wish was taken", 0, -1, false, false, false},
    };
    for (const Step& step : steps) {
        // A reported refresh is applied before the clock moves for that step, so the slow
        // refresh's gap counts from the same moment as the step's advance.
        if (step.doneTookMs >= 0)
            gate.Done(step.doneTookMs);
        clock->Advance(step.advanceMs);
        EXPECT_EQ(gate.Due(step.changed, step.morePages), step.due) << step.name;
    }
}

TEST(TNChangedRecords, HandsOutEachPositionOnceInOrder)
{
    TNChangedRecords records;
    // 7 and 3 are added twice, yet each comes out once, in ascending order.
    for (int32_t position : {7, 3, 7, 0, 3})
        records.Add(position);
    EXPECT_EQ(records.Take(), (std::vector<int32_t>{0, 3, 7}));
    EXPECT_TRUE(records.Take().empty());
    records.Add(2);
    EXPECT_EQ(records.Take(), std::vector<int32_t>{2});
}

} // namespace
