/*
 * Checks the TNPIM record-list code. Each sort routine is compared with a slow exchange-sort
 * reference, on random pools and on hand-built cases. The tag filters, the scheduled-records
 * query, text search and name-day records are run over a small data set. Make, Fill and Ids build
 * records owned by a pool vector, point a TNPIMRecordList at them and read back the IDs in list
 * order, so a pool must outlive every list filled from it. The number of rounds in the random
 * tests comes from an environment variable.
 */
#include "foundation/common.h"
#include "foundation/day_names.h"
#include "model/pim.h"
#include "model/record_lists.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Records = std::vector<std::unique_ptr<TNPIMRecord>>;

// Appends a record owned by the pool and gives it an ID equal to the new pool size, so IDs run 1,
// 2, 3 in creation order; the expected orders in the case tables rely on this.
TNPIMRecord& Make(Records& pool, int32_t importance, bool dated, int64_t begin, uint32_t changed, uint32_t created)
{
    pool.push_back(std::make_unique<TNPIMRecord>());
    TNPIMRecord& r = *pool.back();
    r.ID = static_cast<uint32_t>(pool.size());
    r.Importance = importance;
    r.HasBegin = dated;
    r.Begin.Timestamp = begin;
    r.Changed = changed;
    r.Created = created;
    return r;
}

// Points the list at the pool's records without taking ownership, so the pool must stay alive
// while the list is sorted or read. ASSERT_TRUE inside a void helper returns only from this
// helper, so after a failed resize the caller keeps running.
void Fill(TNPIMRecordList& list, const Records& pool)
{
    ASSERT_TRUE(list.Resize(static_cast<int32_t>(pool.size())));
    for (size_t i = 0; i < pool.size(); ++i) {
        list.Items[i] = pool[i].get();
    }
}

// Takes the count from the caller rather than from the list, so a test can read entries past a
// partial sort; count must not exceed the number of entries in Items.
std::vector<uint32_t> Ids(const TNPIMRecordList& list, int32_t count)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < count; ++i) {
        ids.push_back(list.Items[static_cast<size_t>(i)]->ID);
    }
    return ids;
}

// ---- The exchange sorts written out as plain passes: for each position i,
// every later k is compared with i and swapped when it goes first.

using Before = std::function<bool(const TNPIMRecord* k, const TNPIMRecord* i)>;

// For each position i, every later entry that goes first is swapped into i. The predicate need not
// be a total order: pairs it leaves unordered still move when a third entry is swapped past them,
// and the routines under test must reproduce those exact positions.
void ExchangePass(std::vector<TNPIMRecord*>& v, const Before& before)
{
    for (size_t i = 0; i < v.size(); ++i) {
        for (size_t k = i + 1; k < v.size(); ++k) {
            if (before(v[k], v[i])) {
                std::swap(v[k], v[i]);
            }
        }
    }
}

// Narrows the 64-bit begin to int32_t, so the references compare begins as signed 32-bit values;
// every begin the random test uses fits in that range.
int32_t B(const TNPIMRecord* r)
{
    return static_cast<int32_t>(r->Begin.Timestamp);
}

// Three passes: importance descending with newer Changed first; then, within one importance,
// undated before dated; then dated records of equal importance by begin ascending, older Created
// first. The later passes only swap entries of equal importance, and after the first pass those
// sit in one contiguous block, so the importance grouping survives.
void ReferenceImportant(std::vector<TNPIMRecord*>& v)
{
    ExchangePass(v, [](auto k, auto i) {
        return k->Importance > i->Importance || (k->Importance == i->Importance && k->Changed > i->Changed);
    });
    ExchangePass(v, [](auto k, auto i) { return k->Importance == i->Importance && !k->HasBegin && i->HasBegin; });
    ExchangePass(v, [](auto k, auto i) {
        return k->Importance == i->Importance && k->HasBegin && i->HasBegin &&
               (B(k) < B(i) || (B(k) == B(i) && k->Created < i->Created));
    });
}

// Gathers entries into the buckets 99, 10, 0, -10, each split into undated then dated, by swapping
// matches to the front. An importance outside the list, such as 5 in the random test, stays behind
// every bucket. ReferenceImportant then reorders everything, so the bucket step only decides
// positions among entries its passes leave unordered.
void ReferenceDefault(std::vector<TNPIMRecord*>& v)
{
    size_t front = 0;
    for (int32_t importance : {99, 10, 0, -10}) {
        for (bool dated : {false, true}) {
            for (size_t i = front; i < v.size(); ++i) {
                if (v[i]->Importance == importance && v[i]->HasBegin == dated) {
                    // Entries between front and i have already failed this bucket's test, so
                    // moving the old front entry to i loses no match, and front advances only on a
                    // match.
                    std::swap(v[i], v[front++]);
                }
            }
        }
    }
    ReferenceImportant(v);
}

// Swaps only pairs in which both entries are dated: begin ascending, then older Created first. No
// swap ever touches an undated entry, so undated entries keep their positions.
void ReferenceScheduled(std::vector<TNPIMRecord*>& v)
{
    ExchangePass(v, [](auto k, auto i) {
        return k->HasBegin && i->HasBegin && (B(k) < B(i) || (B(k) == B(i) && k->Created < i->Created));
    });
}

// The mirror of the scheduled order: latest begin first and, on an equal begin, newer Created
// first; undated entries again keep their positions.
void ReferenceFromNearest(std::vector<TNPIMRecord*>& v)
{
    ExchangePass(v, [](auto k, auto i) {
        return k->HasBegin && i->HasBegin && (B(k) > B(i) || (B(k) == B(i) && k->Created > i->Created));
    });
}

// Newest Changed first, compared as uint32_t, then newer Created first; HasBegin and Importance
// play no part.
void ReferenceByChanged(std::vector<TNPIMRecord*>& v)
{
    ExchangePass(v, [](auto k, auto i) {
        return k->Changed > i->Changed || (k->Changed == i->Changed && k->Created > i->Created);
    });
}

// Pairs a sort under test with its reference. The sort takes the list, a pointer to the number of
// entries to sort and a third argument, which these tests always pass as 0.
struct SortCase {
    const char* name;
    void (*sort)(TNPIMRecordList*, int32_t*, int32_t);
    void (*reference)(std::vector<TNPIMRecord*>&);
};

const SortCase kSorts[] = {
    {"Default", TNPIM::SortRecords_Default, ReferenceDefault},
    {"Important", TNPIM::SortRecords_Important, ReferenceImportant},
    {"Scheduled", TNPIM::SortRecords_Scheduled, ReferenceScheduled},
    {"FromNearest", TNPIM::SortRecords_FromNearest, ReferenceFromNearest},
    {"ByChanged", TNPIM::SortRecords_ByChanged_FromMostRecent, ReferenceByChanged},
};

// Without the variable, 200 rounds are run; atoi yields 0 for text that is not a number, and then
// the random tests run no rounds.
int Iterations()
{
    const char* text = std::getenv("DALMORA_SORT_ITERATIONS");
    return text != nullptr ? std::atoi(text) : 200;
}

TEST(TNPIMSorts, EqualTheExchangeSortsWhenNoKeysTie)
{
    // A fixed seed draws the same pools on every run, so a failure repeats and the printed round
    // number finds it.
    std::mt19937 random(20240615);
    const int32_t importances[] = {99, 10, 0, -10, 5};
    for (int round = 0; round < Iterations(); ++round) {
        Records pool;
        int n = 1 + static_cast<int>(random() % 60);
        // Unique Changed and Created: no two entries tie on every key.
        std::vector<uint32_t> stamps;
        for (int i = 0; i < 2 * n; ++i) {
            // Even-indexed stamps become Changed and get the top bit set, odd-indexed ones become
            // Created.
            stamps.push_back(static_cast<uint32_t>(random()) | (i % 2 == 0 ? 0x80000000u : 0u));
        }
        for (int i = 0; i < n; ++i) {
            // Few begin values, some before 1970 and some past 2038 as
            // unsigned, so ties on Begin and the signed comparison both occur.
            int64_t begins[] = {-86400, 0, 1718445600, static_cast<int64_t>(static_cast<int32_t>(0x90000000u))};
            // About two records in three are dated (random() % 3 != 0). Importance 5 lies outside
            // the Default buckets.
            Make(pool, importances[random() % 5], random() % 3 != 0, begins[random() % 4], stamps[2 * i] + i,
                 stamps[2 * i + 1] + i);
        }
        // Each sort gets a fresh list filled from the pool, so every sort and its reference start
        // from the same original order.
        for (const SortCase& sortCase : kSorts) {
            TNPIMRecordList list;
            Fill(list, pool);
            // The reference sorts a copy of that order. The assertion compares whole sequences, so
            // positions among entries the order leaves unordered must agree as well.
            std::vector<TNPIMRecord*> expected(list.Items.begin(), list.Items.end());
            sortCase.reference(expected);
            int32_t count = n;
            sortCase.sort(&list, &count, 0);
            ASSERT_EQ(std::vector<TNPIMRecord*>(list.Items.begin(), list.Items.end()), expected)
                << sortCase.name << " round " << round;
        }
    }
}

TEST(TNPIMSorts, CasesOfTheOrder)
{
    const int64_t today = 1718445600;
    struct Case {
        const char* name;
        void (*sort)(TNPIMRecordList*, int32_t*, int32_t);
        // importance, dated, begin, changed, created per record
        std::vector<std::tuple<int32_t, bool, int64_t, uint32_t, uint32_t>> records;
        std::vector<uint32_t> order;
    };
    // IDs follow row order from 1. In the first case, 99 undated is ID 2 and 10 dated is ID 3, and
    // of the two with importance 0, undated (4) comes before dated (1): 2, 3, 4, 1. In the second
    // case the dated slots 0, 2 and 4 receive begins +100, +200 and +300 (IDs 3, 5, 1), while the
    // undated IDs 2 and 4 stay put. In the by-changed case, 0x90000000 is largest as unsigned, and
    // the two records with Changed 7 go by Created descending: 3, then 1.
    const Case cases[] = {
        {"default: 99 undated, 10 dated, 0 undated, 0 dated",
         TNPIM::SortRecords_Default,
         {{0, true, today + 86400, 1, 1}, {99, false, 0, 2, 2}, {10, true, today, 3, 3}, {0, false, 0, 4, 4}},
         {2, 3, 4, 1}},
        {"scheduled keeps undated in place",
         TNPIM::SortRecords_Scheduled,
         {{0, true, today + 300, 1, 1},
          {0, false, 0, 2, 2},
          {0, true, today + 100, 3, 3},
          {0, false, 0, 4, 4},
          {0, true, today + 200, 5, 5}},
         {3, 2, 5, 4, 1}},
        {"scheduled: equal begin, older Created first",
         TNPIM::SortRecords_Scheduled,
         {{0, true, today, 1, 50}, {0, true, today, 2, 40}},
         {2, 1}},
        {"from nearest: equal begin, newer Created first",
         TNPIM::SortRecords_FromNearest,
         {{0, true, today, 1, 40}, {0, true, today, 2, 50}, {0, true, today + 5, 3, 1}},
         {3, 2, 1}},
        {"by changed, ties by Created descending; Changed is unsigned",
         TNPIM::SortRecords_ByChanged_FromMostRecent,
         {{0, false, 0, 7, 1}, {0, false, 0, 0x90000000u, 1}, {0, false, 0, 7, 2}},
         {2, 3, 1}},
        {"begin is signed", TNPIM::SortRecords_Scheduled, {{0, true, 100, 1, 1}, {0, true, -100, 2, 2}}, {2, 1}},
        {"complete ties keep their order: important",
         TNPIM::SortRecords_Important,
         {{0, true, today, 9, 5}, {0, true, today, 1, 5}, {10, false, 0, 3, 1}, {10, false, 0, 3, 2}},
         {3, 4, 1, 2}},
        {"complete ties keep their order: default",
         TNPIM::SortRecords_Default,
         {{0, false, 0, 3, 1}, {10, true, today, 3, 1}, {0, false, 0, 3, 2}, {10, true, today, 4, 1}},
         {2, 4, 1, 3}},
        {"complete ties keep their order: scheduled and from nearest",
         TNPIM::SortRecords_FromNearest,
         {{0, true, today, 1, 5}, {0, true, today, 2, 5}, {0, true, today, 3, 5}},
         {1, 2, 3}},
    };
    for (const Case& testCase : cases) {
        Records pool;
        for (const auto& [importance, dated, begin, changed, created] : testCase.records) {
            Make(pool, importance, dated, begin, changed, created);
        }
        TNPIMRecordList list;
        Fill(list, pool);
        // count starts at the list size, so every entry is sorted, and Ids reads back as many
        // entries as count holds after the call.
        int32_t count = list.Count;
        testCase.sort(&list, &count, 0);
        EXPECT_EQ(Ids(list, count), testCase.order) << testCase.name;
    }
}

TEST(TNPIMSorts, OnlyTheCountedEntriesMove)
{
    Records pool;
    Make(pool, 0, false, 0, 1, 1);
    Make(pool, 0, false, 0, 2, 2);
    Make(pool, 0, false, 0, 3, 3);
    TNPIMRecordList list;
    Fill(list, pool);
    // Only the first two entries are sorted: ID 2 has the newer Changed and moves ahead of 1,
    // while ID 3, newest of all, stays third because it lies outside the count.
    int32_t count = 2;
    TNPIM::SortRecords_ByChanged_FromMostRecent(&list, &count, 0);
    EXPECT_EQ(Ids(list, 3), (std::vector<uint32_t>{2, 1, 3}));
}

TEST(TNPIMSorts, SubscribedOrganizersMarkedFirstThenByChanged)
{
    Records pool;
    // Only UiValue1 equal to 1 sorts first. IDs 2, 4 and 6 lead, by Changed descending; 4 and 6
    // tie at 7 and keep their order, and 2 has 1. Then come IDs 3, 5 and 1, with Changed 9, 6 and
    // 5, and mark 2 is treated like 0.
    const int32_t marks[] = {0, 1, 0, 1, 2, 1};
    const uint32_t changed[] = {5, 1, 9, 7, 6, 7};
    for (int i = 0; i < 6; ++i) {
        Make(pool, 0, false, 0, changed[i], 0).MutableExtras().UiValue1 = marks[i];
    }
    TNPIMRecordList list;
    Fill(list, pool);
    int32_t count = 6;
    TNPIM::SortOrganizers_Subscribed(&list, &count);
    EXPECT_EQ(Ids(list, count), (std::vector<uint32_t>{4, 6, 2, 3, 5, 1}));
}

// ---- Filters and search over a data set.

class TNPIMListsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the environment exists before the data set and is
    // destroyed after it.
    model_test::Environment environment;
    model_test::DataSet set;

    // Every record belongs to organizer 512, the organizer the scheduled-records test queries.
    TNPIMRecord& Add(uint32_t id, int32_t type = rtTask)
    {
        TNPIMRecord& r = set.NewRecord();
        r.ID = id;
        r.Type = type;
        r.OrganizerID = 512;
        return r;
    }

    // Grows the assignment list by one and fills the new last item, calling NoteIDChanged right
    // after the ID is set. The tests call FinalizeLoading after their last Assign and before any
    // query.
    void Assign(uint32_t id, uint32_t recordID, uint32_t tagID, uint32_t deleted = 0)
    {
        TNPIMTagsAssign& list = set.Pim().TagsAssign;
        ASSERT_TRUE(list.Resize(list.Count + 1));
        TNPIMTagsAssignItem& a = *list.Items[list.Count - 1];
        a.ID = id;
        list.NoteIDChanged(list.Count - 1);
        a.RecordID = recordID;
        a.TagID = tagID;
        a.Deleted = deleted;
    }

    // The filter fills a fresh list, starting from a count of 0, and returns how many records it
    // added; that return must equal the count it writes back.
    std::vector<uint32_t> Collect(const std::function<int32_t(int32_t*, TNPIMRecordList*)>& filter)
    {
        TNPIMRecordList list;
        int32_t count = 0;
        int32_t added = filter(&count, &list);
        EXPECT_EQ(added, count);
        return Ids(list, count);
    }
};

TEST_F(TNPIMListsTest, TaskFiltersApplyEveryCondition)
{
    // Records 7 and 8 begin an hour into the days six and eight days before todayStart, placing
    // them on either side of the cutoff the mode 2 case expects.
    const int64_t todayStart = c.GetDayBounds().TodayStart;
    Add(1);                        // plain task, tag 700 by assignment
    Add(2).Deleted = 1700000000;   // deleted
    Add(3).ParentID = 1;           // has a parent
    Add(4, rtNote);                // another type
    Add(5).Hidden = true;          // hidden, tag 700
    Add(6).TagID = 700;            // own TagID only
    TNPIMRecord& sixDays = Add(7); // finished six days back, important
    sixDays.Finished = 1;
    sixDays.HasBegin = true;
    sixDays.Begin.SetTimestamp(todayStart - 6 * 86400 + 3600);
    sixDays.Importance = 99;
    TNPIMRecord& eightDays = Add(8); // finished eight days back, tag 701
    eightDays.Finished = 1;
    eightDays.HasBegin = true;
    eightDays.Begin.SetTimestamp(todayStart - 8 * 86400 + 3600);
    TNPIMRecord& undatedDone = Add(9); // finished, no begin
    undatedDone.Finished = 1;
    undatedDone.Importance = 10;
    TNPIMRecord& later = Add(10); // dated, unfinished
    later.HasBegin = true;
    later.Begin.SetTimestamp(todayStart + 86400);
    Assign(100, 1, 700);
    Assign(101, 5, 700);
    Assign(102, 8, 701);
    Assign(103, 9, 700, 1); // deleted assignment
    set.Pim().TagsAssign.FinalizeLoading();
    TNPIM& pim = set.Pim();

    struct Case {
        const char* name;
        uint32_t tag;
        bool showHidden;
        int32_t mode;
        std::vector<uint32_t> expected;
    };
    // Records 2 (deleted), 3 (has a parent) and 4 (a note) never appear. With tag 700, record 1
    // matches by assignment and 6 by its own TagID; 5 appears only when hidden records are shown,
    // and 9's deleted assignment does not count. Mode 2 drops 8, finished eight days back, but
    // keeps 7, finished six days back. Mode 1 drops both dated finished records and keeps the
    // undated 9. Without a tag, records 6 and 9 still count, while 1, 5 and 8 have live
    // assignments.
    const Case cases[] = {
        {"tag by assignment or TagID", 700, false, 0, {1, 6}},
        {"hidden shown", 700, true, 0, {1, 5, 6}},
        {"mode 0 shows finished", 701, false, 0, {8}},
        {"mode 2 hides eight days back", 701, false, 2, {}},
        {"all, mode 2", TNPIM::kTagAll, false, 2, {1, 6, 7, 9, 10}},
        {"all, mode 1 hides both finished", TNPIM::kTagAll, false, 1, {1, 6, 9, 10}},
        {"scheduled", TNPIM::kTagScheduled, false, 0, {7, 8, 10}},
        {"important", TNPIM::kTagImportant, false, 0, {7, 9}},
        {"without tag ignores TagID and deleted assignments", TNPIM::kTagWithout, true, 0, {6, 7, 9, 10}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Collect([&](int32_t* count, TNPIMRecordList* list) {
                      return pim.GetRecordsWithTag(testCase.tag, rtTask, testCase.showHidden, count, list,
                                                   testCase.mode);
                  }),
                  testCase.expected)
            << testCase.name;
    }
    // The deleted assignment leaves record 9 with no assigned tag, while record 8 reports the 701
    // it was assigned.
    EXPECT_EQ(pim.GetRecordsAssignedTagID(9), 0u);
    EXPECT_EQ(pim.GetRecordsAssignedTagID(8), 701u);
}

TEST_F(TNPIMListsTest, ScheduledRecordsOfOneOrganizerTakeTheLimitThenOnlyThoseByTheEnd)
{
    const int64_t base = 1718445600;
    for (uint32_t id = 1; id <= 6; ++id) {
        TNPIMRecord& r = Add(id);
        r.HasBegin = true;
        r.Begin.SetTimestamp(base + static_cast<int64_t>(id) * 86400 * (id <= 3 ? 10 : 1));
    }
    // Items[5] is record 6. It moves to organizer 9 but keeps 512 as the organizer it saves to,
    // begins two days after base, and still appears in the result for 512.
    set.Pim().Records->Items[5]->OrganizerID = 9;
    set.Pim().Records->Items[5]->MutableExtras().SaveToOrganizerID = 512;
    set.Pim().Records->Items[5]->Begin.SetTimestamp(base + 2 * 86400);
    Add(7).HasEnd = true; // ends at 0: before from
    TNTime from;
    from.SetTimestamp(base);
    TNTime to;
    to.SetTimestamp(base + 5 * 86400);
    // IDs 1 to 3 begin 10, 20 and 30 days after base, beyond to; IDs 4 and 5 begin 4 and 5 days
    // after it, 5 exactly at to. With a limit of 3, the first three are taken whatever their
    // begin; 4, 5 and 6 join because they begin by to, and record 7 is left out.
    EXPECT_EQ(Collect([&](int32_t* count, TNPIMRecordList* list) {
                  return set.Pim().GetScheduledRecordsOfOneOrganizer(512, from, 3, false, count, list, to);
              }),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // With no count and no list, the call returns 0 rather than a number of matches.
    EXPECT_EQ(set.Pim().GetScheduledRecordsOfOneOrganizer(512, from, 3, false, nullptr, nullptr, to), 0);
}

TEST_F(TNPIMListsTest, SearchFoldsDiacriticsAndCaseByTheTable)
{
    // Records 7 and 8 are virtual yearly entries, one dated in the current year and one in the
    // next.
    const int32_t year = c.CopyOfToday().Rok;
    Add(1).SearchablePlainText.Set("Čeština pro pokročilé");
    Add(2).SearchablePlainNote.Set("ČEŠTINA");
    Add(3).SearchablePlainText.Set("cestina");
    Add(4).SearchablePlainText.Set("cena € 5");
    Add(5).SearchablePlainText.Set("Straße");
    TNPIMRecord& hidden = Add(6);
    hidden.SearchablePlainText.Set("čeština");
    hidden.Hidden = true;
    TNPIMRecord& thisYear = Add(7);
    thisYear.SearchablePlainText.Set("narozeniny čeština");
    thisYear.Virtual = true;
    thisYear.Begin.SetDate(3, 3, year);
    TNPIMRecord& nextYear = Add(8);
    nextYear.SearchablePlainText.Set("narozeniny čeština");
    nextYear.Virtual = true;
    nextYear.Begin.SetDate(3, 3, year + 1);
    Add(9).SearchablePlainText.Set("čeština");
    // Items[8] is record 9, so that plain entry is deleted and never found.
    set.Pim().Records->Items[8]->Deleted = 5;
    Assign(100, 3, 700);
    set.Pim().TagsAssign.FinalizeLoading();

    struct Case {
        const char* text;
        uint32_t tag;
        bool showHidden;
        std::vector<uint32_t> expected;
    };
    // Cases with and without diacritics and in either case find the same records 1 to 3 and 7.
    // Record 2 matches through its note, record 8 is dropped for being dated next year, 6 appears
    // only when hidden records are shown, and tag 700 leaves only record 3. "e 5" finds nothing
    // because the text reads "a € 5". "ß" and "ss" do not fold into each other, and an empty
    // needle matches nothing.
    const Case cases[] = {
        {"cestina", 0, false, {1, 2, 3, 7}},
        {"ČEŠTINA", 0, false, {1, 2, 3, 7}},
        {"ČEŠTINA", 0, true, {1, 2, 3, 6, 7}},
        {"ČEŠTINA", 700, false, {3}},
        {"€", 0, false, {4}},
        {"e 5", 0, false, {}},
        {"ß", 0, false, {5}},
        {"ss", 0, false, {}},
        {"", 0, false, {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Collect([&](int32_t* count, TNPIMRecordList* list) {
                      return set.Pim().SearchInRecords(TNString(testCase.text), list, testCase.tag, testCase.showHidden,
                                                       count);
                  }),
                  testCase.expected)
            << testCase.text;
    }
}

TEST(TNFoldedNeedle, AgreesWithTheRecordsOwnSearchOnRandomTexts)
{
    // Letters of both cases with and without diacritics, and bytes the
    // folding table leaves alone.
    const std::string alphabet = "aAcCeEsSuUrRzZ \xe1\xc1\xe8\xc8\xec\xcc\x9a\x8a\xf9\xd9\xf8\xd8\x9e\x8e"
                                 "\x80\xdf\xa7\x01\xff";
    std::mt19937 random(99);
    auto text = [&](size_t length) {
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            out += alphabet[random() % alphabet.size()];
        }
        return out;
    };
    // Twenty times the sort rounds, so 4000 by default. Texts run up to 23 bytes, notes up to 7
    // and needles up to 3, empty ones included.
    for (int round = 0; round < Iterations() * 20; ++round) {
        TNPIMRecord record;
        record.SearchablePlainText.Set(text(random() % 24));
        record.SearchablePlainNote.Set(text(random() % 8));
        std::string needle = text(random() % 4);
        // The folded-needle path must give exactly the answer SearchInRecord gives for the same
        // record and needle.
        EXPECT_EQ(RecordMatchesSearch(record, TNFoldedNeedle(TNString(needle))), record.SearchInRecord(needle.c_str()))
            << "[" << record.SearchablePlainText.Text << "] [" << needle << "]";
    }
}

TEST(TNPIMRecordList, NameDayMatchesBecomeDateOnlyRecordsOfTheList)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNDayNames names;
    ASSERT_TRUE(names.FillDayNames());
    std::vector<TNDayNameMatch> matches;
    // The query is written without diacritics, and exactly one match is expected for that year.
    ASSERT_TRUE(names.SearchDayNames("stedry", 2024, matches));
    ASSERT_EQ(matches.size(), 1u);

    TNPIMRecordList list;
    int32_t count = 0;
    // No PIM is passed in, yet the record's ParentPIM must be the data set's PIM, so the data set
    // is built first.
    EXPECT_EQ(AppendDayNameRecords(matches, &list, &count), 1);
    ASSERT_EQ(count, 1);
    const TNPIMRecord& r = *list.Items[0];
    EXPECT_STREQ(r.Text.Text, "Štědrý den");
    EXPECT_EQ(r.ParentPIM, &set.Pim());
    EXPECT_TRUE(r.HasBegin);
    EXPECT_EQ(r.Begin.Den, 24);
    EXPECT_EQ(r.Begin.Mesic, 12);
    EXPECT_EQ(r.Begin.Rok, 2024);
    EXPECT_EQ(r.Begin.Hodina, 99);
    EXPECT_EQ(r.Type, rtDayNote);
    EXPECT_EQ(r.EventType, TNDayNames::kCategoryPublicHoliday);
    // Both Virtual and DoNotSave are set, and record_test shows that either flag keeps Save from
    // writing a record.
    EXPECT_TRUE(r.Virtual);
    EXPECT_TRUE(r.DoNotSave);
}

} // namespace
