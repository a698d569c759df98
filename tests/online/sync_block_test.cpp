// Taking in a downloaded block, the organizer check, the update checks of
// the records on screen and the request queue.

#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "online/window_state.h"
#include "tests/online/sync_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace online_test {
namespace {

using test_service::ApiFault;

// RecordItem builds the inner XML of one record item. Created and Changed both take `changed`,
// Deleted is 0 and Type is 2. Text is pasted in unescaped, so callers must pass text without
// markup characters. For example, (9001, 501, 100, "A") gives
// "<ID>9001</ID><Created>100</Created><Changed>100</Changed>…<Text>A</Text>".
std::string RecordItem(uint32_t id, uint32_t organizer, uint32_t changed, const std::string& text)
{
    return "<ID>" + std::to_string(id) + "</ID><Created>" + std::to_string(changed) + "</Created><Changed>" +
           std::to_string(changed) + "</Changed><Deleted>0</Deleted><OrganizerID>" + std::to_string(organizer) +
           "</OrganizerID><Type>2</Type><Text>" + text + "</Text>";
}

// Pairs counts the occurrences of "&r" in a queued form, restarting each search one character past
// the last hit. The tests use it to count the record entries in one request:
// "&r0=1&c0=0&r1=2&c1=0" gives 2.
int Pairs(const std::string& data)
{
    int count = 0;
    for (size_t at = data.find("&r"); at != std::string::npos; at = data.find("&r", at + 1))
        ++count;
    return count;
}

// The fixture adds two helpers to SyncWorld for reading the fake service's request log and
// organizer 501's paging state.
class BlockTest : public SyncWorld {
protected:
    // Count is the number of requests of that API name recorded so far. Tests take it before and
    // after a pass and compare the two.
    int Count(const std::string& name) const { return static_cast<int>(accounts_.RequestsNamed(name).size()); }
    // Organizer501 dereferences the lookup unchecked, so organizer 501 must already be in the
    // model. The tests that call it sign in first.
    const TNPIMOrganizer& Organizer501() const { return *PIM[0]->Organizers.GetOrganizerByID(501); }
};

TEST_F(BlockTest, ItemsAreReadUpToTheFirstMissingNumber)
{
    SignIn();
    // The items are numbered 0, 1 and 3. Reading stops at the missing 2, so record 9003 is not
    // taken even though it is in the block.
    TNString block(("<Records><0>" + RecordItem(9001, 501, 100, "A") + "</0><1>" + RecordItem(9002, 501, 101, "B") +
                    "</1><3>" + RecordItem(9003, 501, 102, "C") + "</3></Records>")
                       .c_str());
    bool changed = false;
    g.ArrayLimit = 100;
    // With a limit of 100, two items read leave the page short, so SyncPIM asks for no further
    // pass.
    EXPECT_FALSE(g.SyncPIM(&block, 1, &changed));
    EXPECT_TRUE(changed);
    EXPECT_NE(Record(9001), nullptr);
    EXPECT_NE(Record(9002), nullptr);
    EXPECT_EQ(Record(9003), nullptr);
    // The committed time is the newest Changed among the items read: 101 from 9002, not 102 from
    // the skipped 9003.
    EXPECT_EQ(Organizer501().recordsLastRequestTime, 101u);
}

TEST_F(BlockTest, PagingCommitsEveryPageOfAKnownLimit)
{
    SignIn();
    uint32_t committed = Organizer501().recordsLastRequestTime;
    // A Case gives the ArrayLimit set before the block and the number of consecutive items in it.
    // It also gives the expected return of SyncPIM, and whether recordsLastRequestTime moves to
    // the block's newest Changed or stays at the earlier value.
    struct Case {
        int32_t limit;
        int items;
        bool anotherPass;
        bool commits;
    };
    // A full page commits too (its newest Changed, offset 0) and asks for
    // another pass.
    const Case cases[] = {{0, 1, false, false}, {2, 2, true, true}, {3, 2, false, true}};
    // Both counters rise across cases, so every item is new. After each block is built, changedAt
    // equals its last and newest Changed; case {2, 2} ends at 5002 and case {3, 2} at 5004.
    uint32_t id = 9100;
    uint32_t changedAt = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string items;
        for (int i = 0; i < c.items; ++i)
            items += "<" + std::to_string(i) + ">" + RecordItem(++id, 501, ++changedAt, "X") + "</" +
                     std::to_string(i) + ">";
        TNString block(("<Records>" + items + "</Records>").c_str());
        g.ArrayLimit = c.limit;
        bool changed = false;
        EXPECT_EQ(g.SyncPIM(&block, 1, &changed), c.anotherPass);
        // In every case the received count is back at 0 once the block is taken.
        EXPECT_EQ(Organizer501().recordsReceived, 0);
        if (c.commits) {
            EXPECT_EQ(Organizer501().recordsOffset, 0);
            EXPECT_EQ(Organizer501().recordsLastRequestTime, changedAt);
        } else {
            EXPECT_EQ(Organizer501().recordsLastRequestTime, committed);
        }
    }
}

TEST_F(BlockTest, SharingIsTakenWholeAndNeverMakesThePassesLoop)
{
    // Twelve sharing items are seeded for this one record, with ObjectIDs 700 to 711, which is
    // more than the page limit of 10 set next.
    uint32_t record = sync_.SeedRecord(501, "Sd\xEDlen\xFD");
    for (int i = 0; i < 12; ++i)
        sync_.Seed(test_service::kSharing, {{"OrganizerID", "501"},
                                            {"RecordID", std::to_string(record)},
                                            {"Type", "2"},
                                            {"ObjectID", std::to_string(700 + i)},
                                            {"Rights", "1"}});
    sync_.SetArrayLimit(10);
    SignIn();
    std::vector<int> sharing = SectionCounts("get-records", "Sharing");
    ASSERT_FALSE(sharing.empty());
    // All 12 items arrive in the first Sharing section despite the limit of 10.
    EXPECT_EQ(sharing.front(), 12);
    uint32_t newest = 0;
    // The sharing time taken in must be the largest Changed of all seeded items, found here by
    // scanning the service's store.
    for (const auto& item : sync_.Items(test_service::kSharing))
        newest = std::max<uint32_t>(newest, static_cast<uint32_t>(item.Changed));
    EXPECT_EQ(PIM[0]->Sharing.LastRequestTime, newest);

    // A service that pages sharing after all: a full page every time.
    accounts_.RouteApi("get-records", [&](const test_service::FormFields&, const test_service::Account*) {
        std::string items;
        for (int i = 0; i < 10; ++i)
            items += "<" + std::to_string(i) + "><ID>" + std::to_string(800 + i) + "</ID><Changed>" +
                     std::to_string(newest + 1 + i) + "</Changed><OrganizerID>501</OrganizerID><RecordID>" +
                     std::to_string(record) + "</RecordID></" + std::to_string(i) + ">";
        return "<handshake>1</handshake><array-limit>10</array-limit><api-sync-pim><Sharing>" + items +
               "</Sharing></api-sync-pim>";
    });
    int before = Count("get-records");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    // Only one request follows the FastSync: a full sharing page does not start another pass.
    EXPECT_EQ(Count("get-records"), before + 1);
}

// A page size no service can mean is the protocol's default: clamped to 1,
// every page would be full and the passes would follow each other at once.
TEST_F(BlockTest, AnArrayLimitOutsideItsRangeIsTheDefault)
{
    // Each pair is the text sent as array-limit and the value ArrayLimit must hold afterwards.
    // Values from 1 to 10000 are kept, while values below 1, values above 10000 and values past
    // int32 all give 100.
    const std::pair<const char*, int32_t> cases[] = {
        {"1", 1}, {"10000", 10000}, {"-5", 100}, {"0", 100}, {"10001", 100}, {"-2147483648", 100}, {"10000000000", 100},
    };
    for (const auto& [sent, taken] : cases) {
        SCOPED_TRACE(sent);
        // ArrayLimit is reset to 7 so that each case's result cannot be left over from the case
        // before.
        g.ArrayLimit = 7;
        TNString answer(("<handshake>1</handshake><array-limit>" + std::string(sent) + "</array-limit>").c_str());
        g.ReadArrayLimit(&answer);
        EXPECT_EQ(g.ArrayLimit.load(), taken);
    }
}

// A service that sends the same full page whatever the client sends: the
// page is asked for again by the next ordinary pass only, as a failed
// request is.
TEST_F(BlockTest, TheSameFullPageAgainWaitsForTheNextPass)
{
    SignIn();
    // Every answer repeats the same ten items with the same Changed of 7000, so no request moves
    // the client forward.
    accounts_.RouteApi("get-records", [&](const test_service::FormFields&, const test_service::Account*) {
        std::string items;
        for (int i = 0; i < 10; ++i)
            items += "<" + std::to_string(i) + ">" + RecordItem(9200 + i, 501, 7000, "Stejn\xE9") + "</" +
                     std::to_string(i) + ">";
        return "<handshake>1</handshake><array-limit>10</array-limit><api-sync-pim><Records>" + items +
               "</Records></api-sync-pim>";
    });
    const int before = Count("get-records");
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("get-records"), before + 2) << "the first page and the same one again";
    // The repeated page is still stored, down to its last item, 9209.
    EXPECT_NE(Record(9209), nullptr);
}

TEST_F(BlockTest, AMissingOrganizerIsMarkedDeletedAndTheOverviewTold)
{
    SignIn();
    // Organizer 502 is deleted on the service only; 501 stays.
    ASSERT_TRUE(sync_.Tombstone(test_service::kOrganizers, 502));
    g.SetOrganizersToCheck({501, 502});
    g.pleaseCheckOrganizers = 1;
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return Count("check-organizers-existence") == 1; }));
    ASSERT_TRUE(RunUntilIdle());
    auto requests = accounts_.RequestsNamed("check-organizers-existence");
    // The oids field lists the ids in the order given, each followed by ";".
    EXPECT_EQ(test_service::FieldValue(requests[0].Fields, "oids"), "501;502;");
    EXPECT_EQ(PIM[0]->Organizers.GetOrganizerByID(501)->Deleted, 0u);
    EXPECT_NE(PIM[0]->Organizers.GetOrganizerByID(502)->Deleted, 0u);
    auto tags = host_->TakenTags();
    EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [](const auto& t) { return t.first == __uiUpdateZentor; }));
    EXPECT_EQ(g.pleaseCheckOrganizers, 0);
}

TEST_F(BlockTest, RecordsOnScreenAreCheckedInFiftiesOnceADay)
{
    std::vector<TNShownRecord> shown;
    for (int i = 0; i < 120; ++i)
        shown.push_back({sync_.SeedRecord(501, "R" + std::to_string(i)), 0});
    SignIn();
    WindowState.SetShownRecords(shown);
    // A single call splits the 120 shown records into queued requests of 50, 50 and 20.
    g.Sync2GetImagesAndAditionalDataAndTestShownRecords();
    ASSERT_EQ(g.apiQueueRequests.Count(), 3);
    EXPECT_EQ(Pairs(g.apiQueueRequests.At(0).Data), 50);
    EXPECT_EQ(Pairs(g.apiQueueRequests.At(1).Data), 50);
    EXPECT_EQ(Pairs(g.apiQueueRequests.At(2).Data), 20);
    EXPECT_EQ(g.apiQueueRequests.At(2).Data.rfind("&r0=", 0), 0u) << "numbered from 0 in each";
    g.Sync2GetImagesAndAditionalDataAndTestShownRecords();
    EXPECT_EQ(g.apiQueueRequests.Count(), 3) << "checked within the last 24 hours";

    // The queue drains one item per fast pass, and the answers come in.
    ASSERT_TRUE(sync_.Change(test_service::kRecords, shown[7].RecordID, {{"Text", "Nov\xE9"}}));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    // Each of the three queued items goes out once.
    EXPECT_EQ(Count("get-updated-records"), 3);
    EXPECT_FALSE(g.apiQueueRequests.HasLive());
    EXPECT_EQ(std::string(Record(shown[7].RecordID)->Text.View()), "Nov\xE9");
}

TEST_F(BlockTest, QueueDropsRepeatsRetriesRefusalsAndWritesTheHeadWhenSent)
{
    SignIn();
    // apiQueueRequest returns the item's id. An identical second call returns the same id and adds
    // no item.
    int32_t first = g.apiQueueRequest(0, "get-updated-records", "&r0=1&c0=0", TNGlobal::kQueueUpdatedRecords, 1);
    EXPECT_EQ(g.apiQueueRequest(0, "get-updated-records", "&r0=1&c0=0", TNGlobal::kQueueUpdatedRecords, 1), first);
    EXPECT_EQ(g.apiQueueRequests.Count(), 1);

    // Refused every time: sent again, and dropped after five tries.
    accounts_.ArmApiFault("get-updated-records", ApiFault::Refuse(), test_service::kAlways);
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    // With refusals armed at kAlways, the attempts stop at five and the item leaves the queue.
    EXPECT_EQ(Count("get-updated-records"), 5);
    EXPECT_FALSE(g.apiQueueRequests.HasLive());
    accounts_.DisarmApiFaults();

    // Queued before a password change, sent with the new password.
    g.apiQueueRequest(0, "get-updated-records", "&r0=2&c0=0", TNGlobal::kQueueUpdatedRecords, 1);
    ASSERT_TRUE(g.SetActivePassword(TNString("nov\xE9 heslo")));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    auto sent = accounts_.RequestsNamed("get-updated-records");
    // The password is read when the item is sent, not when it is queued.
    EXPECT_EQ(test_service::FieldValue(sent.back().Fields, "Pass"), "nov\xE9 heslo");
}

} // namespace
} // namespace online_test
