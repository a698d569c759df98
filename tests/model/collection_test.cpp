/*
 * Exercises the shared TNPIMCollection template, including slot resizing, first-match lookup by
 * ID, update-or-append and the next temporary id, plus the helpers TNPIMIDIndex, TNIDPositionsMap
 * and TakeNextLocalID. Item counts every construction and can be made to throw bad_alloc at a
 * chosen count, which lets a resize fail partway. List and ByKey derive from the template with
 * themselves as second argument, so the template calls the derived GetItemPosByID. Lookups and
 * random operation sequences are checked against plain loops and standard containers.
 */
#include "model/collection.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <random>
#include <set>
#include <vector>

namespace {

struct Item {
    uint32_t ID = 0;
    static inline int made = 0;
    // Throws before incrementing, so made stays at the failing count and a test can restore failAt
    // afterwards.
    static inline int failAt = -1; // the made-count at which making throws
    Item()
    {
        if (made == failAt) {
            throw std::bad_alloc();
        }
        ++made;
    }
};

class List : public TNPIMCollection<Item, List> {
public:
    // Exposes the protected ResizeSlots so tests can resize directly.
    bool Resize(int32_t n) { return ResizeSlots(n); }
};

class ByKey : public TNPIMCollection<Item, ByKey> {
public:
    bool Resize(int32_t n) { return ResizeSlots(n); }
    // Matches on twice the id, to show the shared code uses this look-up.
    int32_t GetItemPosByID(uint32_t key) const { return FindByID(key / 2); }
};

void Fill(List& list, std::initializer_list<uint32_t> ids)
{
    // ASSERT in a void helper only leaves Fill, so callers continue even after a failed resize.
    ASSERT_TRUE(list.Resize(static_cast<int32_t>(ids.size())));
    int32_t i = 0;
    for (uint32_t id : ids) {
        list.Items[i++]->ID = id;
    }
}

TEST(TNPIMCollection, ResizeKeepsItemsAndCount)
{
    List list;
    Fill(list, {5, 6, 7});
    Item* first = list.Items[0];
    // Growing one slot at a time up to 100 must keep the first item's pointer, so items are not
    // moved when slots are added. New slots start with ID 0.
    for (int32_t n = 4; n <= 100; ++n) {
        ASSERT_TRUE(list.Resize(n));
        ASSERT_EQ(list.Count, n);
        ASSERT_NE(list.Items[n - 1], nullptr);
    }
    EXPECT_EQ(list.Items[0], first);
    EXPECT_EQ(list.Items[2]->ID, 7u);
    EXPECT_EQ(list.Items[99]->ID, 0u);

    // Shrinking to 2 then growing to 3 yields a fresh item with ID 0 in slot 2, not the item that
    // held 7.
    ASSERT_TRUE(list.Resize(2));
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Items[1]->ID, 6u);
    ASSERT_TRUE(list.Resize(3));
    EXPECT_EQ(list.Items[2]->ID, 0u) << "a slot given up and taken again holds a new item";
}

TEST(TNPIMCollection, ResizeToZeroOrLessEmpties)
{
    for (int32_t n : {0, -3}) {
        List list;
        Fill(list, {1, 2});
        // Any count of zero or less empties the collection and nulls Items, and a later resize
        // starts from that empty state.
        ASSERT_TRUE(list.Resize(n));
        EXPECT_EQ(list.Count, 0);
        EXPECT_EQ(list.Items, nullptr);
        ASSERT_TRUE(list.Resize(1));
        EXPECT_EQ(list.Count, 1);
    }
}

TEST(TNPIMCollection, FailedGrowthChangesNothing)
{
    List list;
    Fill(list, {1, 2});
    Item* second = list.Items[1];
    // Growing from 2 to 10 needs 8 new items; the third one throws. Resize must then report false
    // and leave Count and the existing items exactly as before.
    Item::failAt = Item::made + 3;
    EXPECT_FALSE(list.Resize(10));
    Item::failAt = -1;
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Items[1], second);
    EXPECT_EQ(list.PosForIDOrAppend(2), 1);
}

TEST(TNPIMCollection, LooksUpTheFirstMatchOrMinusOne)
{
    List list;
    Fill(list, {9, 4, 9});
    // With duplicate IDs, the lowest position wins.
    EXPECT_EQ(list.GetItemPosByID(9), 0);
    EXPECT_EQ(list.GetItemPosByID(4), 1);
    EXPECT_EQ(list.GetItemPosByID(5), -1);
}

TEST(TNPIMCollection, UpdatesInPlaceOrAppends)
{
    List list;
    Fill(list, {3, 8});
    EXPECT_EQ(list.PosForIDOrAppend(8), 1);
    EXPECT_EQ(list.Count, 2);
    // An unknown ID is appended at the old Count, which grows by one.
    EXPECT_EQ(list.PosForIDOrAppend(11), 2);
    EXPECT_EQ(list.Count, 3);

    ByKey byKey;
    ASSERT_TRUE(byKey.Resize(1));
    byKey.Items[0]->ID = 21;
    EXPECT_EQ(byKey.PosForIDOrAppend(42), 0);
    EXPECT_EQ(byKey.Count, 1);
}

TEST(TNPIMCollection, NextIDLiesPastEveryTemporaryID)
{
    struct Case {
        const char* name;
        std::initializer_list<uint32_t> ids;
        uint32_t start;
        uint32_t expected;
    };
    // The result is the largest of start, kFirstLocalID and one past the highest ID at or above
    // kFirstLocalID. IDs below kFirstLocalID are ignored. For kFirstLocalID+7, 5 and
    // kFirstLocalID+2 from kFirstLocalID, the result is kFirstLocalID+8.
    const Case cases[] = {
        {"NoItems", {}, kFirstLocalID, kFirstLocalID},
        {"ServiceIDsOnly", {17, 81234}, kFirstLocalID, kFirstLocalID},
        {"FirstTemporaryAlone", {kFirstLocalID}, kFirstLocalID, kFirstLocalID + 1},
        {"HighestWinsInAnyOrder", {kFirstLocalID + 7, 5, kFirstLocalID + 2}, kFirstLocalID, kFirstLocalID + 8},
        {"CounterAlreadyBeyond", {kFirstLocalID + 1}, kFirstLocalID + 20, kFirstLocalID + 20},
        {"CounterNeverBelowFirst", {12}, 0, kFirstLocalID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Fill(list, c.ids);
        EXPECT_EQ(list.NextIDAfter(c.start), c.expected);
    }
}

struct Keyed {
    uint32_t ID = 0;
    uint32_t OldID = 0;
};

// An index that missed an id change answers as the walk does, and says so.
TEST(TNPIMIDIndex, StaleAnswerFallsBackToTheWalkAndIsLogged)
{
    model_test::LogCapture log;
    Keyed a{7, 0};
    Keyed b{kFirstLocalID + 3, 0};
    Keyed c{7, 0};
    Keyed* items[] = {&a, &b, &c};
    TNPIMIDIndex index;
    // Files slots 0 to 2; the duplicate 7 first answers with slot 0.
    index.Resized(items, 0, 3);
    EXPECT_EQ(index.Find(items, 3, 7, "stale; id = "), 0);

    b.ID = 812;
    b.OldID = kFirstLocalID + 3;
    // Refiles slot 1 under its new ID 812. Its OldID keeps the temporary id findable.
    index.Note(1, b);
    EXPECT_EQ(index.Find(items, 3, kFirstLocalID + 3, "stale; id = "), 1) << "a temporary id finds its OldID";
    EXPECT_EQ(index.Find(items, 3, 812, "stale; id = "), 1);

    a.ID = 9; // behind the index's back
    // Slot 0 no longer holds 7, so the index answer is checked, rejected and replaced by a walk
    // that finds slot 2. The stale case is logged once with the id appended to the given prefix.
    EXPECT_EQ(index.Find(items, 3, 7, "stale; id = "), 2);
    EXPECT_EQ(log.CountContaining("stale; id = 7"), 1);

    index.Resized(items, 3, 1);
    EXPECT_EQ(index.Find(items, 1, 812, "stale; id = "), -1) << "slots past the count are forgotten";
}

// Random inserts and erasures over few ids and positions, so that ids
// gather several positions, lose their first and come back; id 0 counts
// like any other (fresh slots are filed under it). Each step is compared
// with standard containers.
TEST(TNIDPositionsMap, AgreesWithStandardContainersOverRandomChanges)
{
    // Thirty ids over twelve positions make repeated ids and positions common. The fixed seed
    // makes each failing step reproducible.
    std::mt19937 random(11);
    TNIDPositionsMap map;
    std::map<uint32_t, std::set<int32_t>> expected;
    for (int step = 0; step < 100000; ++step) {
        auto id = static_cast<uint32_t>(random() % 30);
        auto pos = static_cast<int32_t>(random() % 12);
        if (random() % 2 == 0) {
            map.Insert(id, pos);
            expected[id].insert(pos);
        } else {
            map.Erase(id, pos);
            auto held = expected.find(id);
            if (held != expected.end() && held->second.erase(pos) == 1 && held->second.empty()) {
                expected.erase(held);
            }
        }
        // size counts distinct ids that hold at least one position, not positions.
        ASSERT_EQ(map.size(), expected.size()) << "step " << step;
        // The full comparison runs only on every 53rd step to keep 100000 steps fast; the size is
        // still checked on every step.
        if (step % 53 != 0) {
            continue;
        }
        for (uint32_t probe = 0; probe < 30; ++probe) {
            auto held = expected.find(probe);
            std::vector<int32_t> want;
            if (held != expected.end()) {
                want.assign(held->second.begin(), held->second.end());
            }
            std::vector<int32_t> got;
            // First is -1 for an absent id. Because the expected set is ascending, First must be
            // the smallest position and Rest the others in ascending order.
            if (map.First(probe) >= 0) {
                got.push_back(map.First(probe));
                got.insert(got.end(), map.Rest(probe).begin(), map.Rest(probe).end());
            }
            ASSERT_EQ(got, want) << "step " << step << ", id " << probe;
            ASSERT_EQ(map.contains(probe), !want.empty());
        }
    }
}

TEST(TNPIMCollection, NextLocalIDSkipsTakenIdsAndNeverWraps)
{
    const uint32_t last = UINT32_MAX;
    struct Row {
        const char* name;
        uint32_t next;
        std::vector<uint32_t> taken;
        int64_t tries;
        uint32_t id;
        uint32_t nextAfter;
    } const rows[] = {
        {"below the first temporary id", 17, {}, 10, kFirstLocalID, kFirstLocalID + 1},
        {"taken ids are skipped",
         kFirstLocalID,
         {kFirstLocalID, kFirstLocalID + 1},
         10,
         kFirstLocalID + 2,
         kFirstLocalID + 3},
        {"too many taken in a row", kFirstLocalID, {kFirstLocalID, kFirstLocalID + 1}, 2, 0, kFirstLocalID + 2},
        {"the last id is still given", last, {}, 10, last, 0},
        {"no id after the last", last, {last}, 10, 0, last},
    };
    for (const Row& row : rows) {
        uint32_t next = row.next;
        auto taken = [&](uint32_t id) { return std::find(row.taken.begin(), row.taken.end(), id) != row.taken.end(); };
        EXPECT_EQ(TakeNextLocalID(next, row.tries, taken), row.id) << row.name;
        EXPECT_EQ(next, row.nextAfter) << row.name;
    }
}

} // namespace
