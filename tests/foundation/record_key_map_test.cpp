/*
 * Checks TNRecordKeyMap, a map from 64-bit keys to int32 positions, against std::unordered_map
 * over random changes, and checks growth, moving, clearing and the largest position. The tests
 * expect these behaviours: insert keeps an existing value and returns the stored one, assign
 * overwrites, erase reports whether the key was there, and find returns -1 for a missing key.
 */
#include "foundation/record_key_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

uint64_t Key(uint32_t type, uint32_t id)
{
    // The type goes in the high 32 bits and the id in the low 32 bits, so Key(2, 5) is
    // 0x0000000200000005.
    return (static_cast<uint64_t>(type) << 32) | id;
}

// Random inserts, assignments and erasures over few keys, so that runs of
// neighbouring slots form and erasures move keys back; each step is compared
// with a standard map.
TEST(TNRecordKeyMap, AgreesWithAStandardMapOverRandomChanges)
{
    // A fixed seed makes every run take the same steps, so the step number in a failure message
    // can be replayed.
    std::mt19937 random(7);
    TNRecordKeyMap map;
    std::unordered_map<uint64_t, int32_t> expected;
    std::vector<uint64_t> keys;
    for (uint32_t type = 1; type <= 13; ++type)
        for (uint32_t id = 1; id <= 40; ++id)
            keys.push_back(Key(type, id));
    // This id uses the top bit of the low half, so the map must keep all 64 bits of a key apart.
    keys.push_back(Key(13, 4200000001u));
    for (int step = 0; step < 200000; ++step) {
        uint64_t key = keys[random() % keys.size()];
        auto position = static_cast<int32_t>(random() % 1000);
        // Values 2 and 3 both erase, so half the steps are erasures; this keeps the map small and
        // its slots reused.
        switch (random() % 4) {
        case 0: {
            // emplace leaves an existing value in place, and insert must return that same stored
            // value.
            auto [at, added] = expected.emplace(key, position);
            ASSERT_EQ(map.insert(key, position), at->second) << "step " << step;
            (void)added;
            break;
        }
        case 1:
            expected[key] = position;
            map.assign(key, position);
            break;
        default:
            ASSERT_EQ(map.erase(key), expected.erase(key) == 1) << "step " << step;
            break;
        }
        ASSERT_EQ(map.size(), expected.size());
        // The full sweep covers all 521 keys, so it runs only every 97 steps.
        if (step % 97 == 0) {
            for (uint64_t probe : keys) {
                auto found = expected.find(probe);
                ASSERT_EQ(map.find(probe), found == expected.end() ? -1 : found->second)
                    << "step " << step << ", key " << probe;
            }
        }
    }
}

TEST(TNRecordKeyMap, GrowsAndClearsWithoutLosingKeys)
{
    TNRecordKeyMap map;
    EXPECT_EQ(map.find(Key(2, 1)), -1);
    EXPECT_FALSE(map.erase(Key(2, 1)));
    for (uint32_t id = 1; id <= 100000; ++id)
        map.assign(Key(2, id), static_cast<int32_t>(id));
    // After the move, the source must read as an empty map and still answer find.
    TNRecordKeyMap moved = std::move(map);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.find(Key(2, 5)), -1);
    ASSERT_EQ(moved.size(), 100000u);
    for (uint32_t id = 1; id <= 100000; id += 777)
        EXPECT_EQ(moved.find(Key(2, id)), static_cast<int32_t>(id));
    EXPECT_EQ(moved.find(Key(3, 5)), -1);
    moved.clear();
    EXPECT_EQ(moved.find(Key(2, 5)), -1);
    moved.assign(Key(2, 5), 9);
    EXPECT_EQ(moved.find(Key(2, 5)), 9);
    // The largest position an index can have.
    EXPECT_EQ(moved.insert(Key(2, 6), INT32_MAX), INT32_MAX);
    EXPECT_EQ(moved.find(Key(2, 6)), INT32_MAX);
}

} // namespace
