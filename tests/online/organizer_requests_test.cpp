// Object data, the full resynchronisation of organizers and the public
// organizers, through the real transport against the test service.

#include "foundation/local_clock.h"
#include "foundation/pim_array.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/global.h"
#include "platform/core/clock.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/sync_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace online_test {
namespace {

using test_service::kContactsRequests;
using test_service::kNotifications;
using test_service::kRecords;

class OrganizerRequestTest : public SyncWorld {
protected:
    // The base teardown runs first; then the global object-data queue is emptied, so no queued
    // entry from this test is left in g.
    void TearDown() override
    {
        SyncWorld::TearDown();
        g.ObjectData.Clear();
    }

    // Puts a successful handshake element in front of the given elements, the shape every service
    // answer takes in these tables.
    std::string Answer(const std::string& elements) const { return "<handshake>1</handshake>" + elements; }

    // An id-list answer for organizer 501.
    static std::string IdList(int realCount, const std::string& ids, bool whole = true)
    {
        // Organizer 501 at server position 0 and last id 0, with records-count and real-count both
        // set to realCount and the ids as a ';'-terminated list. With whole false the closing
        // records-ids tag is left off, modelling a cut answer. For example, IdList(2,
        // "9005;9006;") claims two ids and lists two.
        return "<handshake>1</handshake><organizer-id>501</organizer-id><pim-srv-pos>0</pim-srv-pos><last-id>0</"
               "last-id>"
               "<records-count>" +
               std::to_string(realCount) + "</records-count><real-count>" + std::to_string(realCount) +
               "</real-count><records-ids>" + ids + (whole ? "</records-ids>" : "");
    }

    static std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        // Only the first occurrence is replaced. The caller must pass text that holds `from`: a
        // find that returns npos makes std::string::replace throw std::out_of_range.
        return text.replace(text.find(from), from.size(), to);
    }

    int32_t Handle(const std::string& document)
    {
        // Feeds the document straight to the id-list handler, with no transport involved. Its
        // int32_t result is what the tables compare.
        TNString text(document.c_str());
        return g.fncGetRecordsIDsOfOrganizer(&text);
    }

    // Positions holding the id, deleted or not.
    int CopiesOf(uint32_t id) const
    {
        TNModelReadGuard lock;
        int copies = 0;
        // Counts positions through ForEachPosOfID rather than a lookup by id, so a duplicated id
        // shows up as more than one copy.
        PIM[0]->Records->ForEachPosOfID(id, [&](int32_t) { ++copies; });
        return copies;
    }

    bool LocallyDeleted(uint32_t id) const
    {
        TNModelReadGuard lock;
        const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(id);
        // A record that is missing altogether counts as deleted, the same as one whose Deleted
        // mark is nonzero.
        return record == nullptr || record->Deleted != 0;
    }

    void MarkRecord(uint32_t id, bool pleaseSync, bool isVirtual, bool doNotSave)
    {
        // A write guard is needed because the three flags are changed in the shared model.
        TNModelWriteGuard lock;
        TNPIMRecord* record = PIM[0]->Records->GetRecordByID(id);
        // ASSERT_NE inside a void helper returns only from the helper, not from the calling test.
        ASSERT_NE(record, nullptr);
        record->PleaseSync = pleaseSync;
        record->Virtual = isVirtual;
        record->DoNotSave = doNotSave;
    }

    // The number of API requests of that name that the account service has logged so far.
    size_t Posted(const std::string& name) const { return accounts_.RequestsNamed(name).size(); }
};

TEST_F(OrganizerRequestTest, ObjectDataTable)
{
    // Cyril's request carries filled fields, to be checked after the download. `gone` is
    // tombstoned after the sign-in. `note` names organizer 501 in its settings. zeroNote and
    // silent get answers of their own in the table.
    uint32_t cyril = sync_.Seed(kContactsRequests, {{"UserID", "3003"},
                                                    {"ContactUserID", std::to_string(kAliceID)},
                                                    {"FullName", "Cyril"},
                                                    {"Bio", "Zahradn\xEDk"},
                                                    {"Web", "cyril.test"},
                                                    {"City", "Brno"},
                                                    {"ProfilePicture", "0"}});
    uint32_t gone = sync_.Seed(kContactsRequests, {{"UserID", "3004"}, {"ContactUserID", std::to_string(kAliceID)}});
    uint32_t note = sync_.Seed(kNotifications, {{"RecipientUserID", std::to_string(kAliceID)},
                                                {"Text", "Pozv\xE1nka"},
                                                {"SenderFullName", "Dana"},
                                                {"Settings", "{\"OrganizerID\":501}"}});
    uint32_t zeroNote = sync_.Seed(kNotifications, {{"RecipientUserID", std::to_string(kAliceID)}, {"Text", "A"}});
    uint32_t silent = sync_.Seed(kNotifications, {{"RecipientUserID", std::to_string(kAliceID)}, {"Text", "B"}});
    // The sign-in downloads all seeded items, so they exist locally before their object data is
    // asked for.
    SignIn();
    // Gone on the service since the download.
    sync_.Tombstone(kContactsRequests, gone);

    struct Row {
        const char* name;
        uint8_t type;
        uint32_t id;
        // Replaces the service's answer when set.
        const char* answer;
    };
    // Type 1 is a contact request and type 2 a notification. A null answer leaves the service's
    // own reply in place, and "" gives a handshake with no object-data element. The two rows with
    // their own answer come last.
    const Row rows[] = {
        {"contact request data", 1, cyril, nullptr}, {"notification data", 2, note, nullptr},
        {"contact request false", 1, gone, nullptr}, {"notification 0", 2, zeroNote, "<object-data>0</object-data>"},
        {"no object-data element", 2, silent, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answer != nullptr) {
            std::string answer = Answer(row.answer);
            accounts_.RouteApi("get-object-data", [answer](const test_service::FormFields&,
                                                           const test_service::Account*) { return answer; });
        }
        // AddObjectData queues the entry; a negative result fails the row.
        ASSERT_GE(g.AddObjectData(row.type, row.id, 0), 0);
        int32_t pending = g.ObjectData.objectDataCount();
        // Each call handles exactly one queued entry, so the count drops by one whatever the
        // answer was.
        g.GetNextObjectData();
        EXPECT_EQ(g.ObjectData.objectDataCount(), pending - 1);
    }

    {
        TNModelReadGuard lock;
        // A real answer fills the fields and marks the item Unsaved. A tombstoned item, or an
        // answer of 0, marks the item deleted and PleaseSync. A missing object-data element leaves
        // the item untouched.
        const TNPIMContactsRequest& request = *PIM[0]->ContactsRequests.GetItemByID(cyril);
        EXPECT_EQ(std::string(request.FullName.View()), "Cyril");
        EXPECT_EQ(std::string(request.Bio.View()), "Zahradn\xEDk");
        EXPECT_EQ(std::string(request.Web.View()), "cyril.test");
        EXPECT_EQ(std::string(request.City.View()), "Brno");
        EXPECT_TRUE(request.Unsaved);
        EXPECT_EQ(request.Deleted, 0);
        const TNPIMNotification& filled = *PIM[0]->Notifications.GetItemByID(note);
        EXPECT_EQ(std::string(filled.FullName.View()), "Dana");
        EXPECT_EQ(std::string(filled.OrganizerTitle.View()), "Alice");
        EXPECT_TRUE(filled.PleaseSave);
        const TNPIMContactsRequest& deleted = *PIM[0]->ContactsRequests.GetItemByID(gone);
        EXPECT_GT(deleted.Deleted, 0);
        EXPECT_TRUE(deleted.PleaseSync);
        const TNPIMNotification& zero = *PIM[0]->Notifications.GetItemByID(zeroNote);
        EXPECT_GT(zero.Deleted, 0);
        EXPECT_TRUE(zero.PleaseSync);
        const TNPIMNotification& untouched = *PIM[0]->Notifications.GetItemByID(silent);
        EXPECT_EQ(untouched.Deleted, 0);
        EXPECT_FALSE(untouched.PleaseSync);
    }

    // The deletion of the notification goes up with the next passes.
    g.FastSync("test");
    // After the pass, the stored notification must carry the deletion, and the local PleaseSync
    // flag is expected to be cleared.
    ASSERT_TRUE(RunUntilIdle());
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(kNotifications, zeroNote, stored));
    EXPECT_NE(stored.Deleted, 0);
    TNModelReadGuard lock;
    EXPECT_FALSE(PIM[0]->Notifications.GetItemByID(zeroNote)->PleaseSync);
}

TEST_F(OrganizerRequestTest, FullResyncHandlerTable)
{
    // Seeds records 9001 to 9006 in organizer 501 under those exact ids.
    for (uint32_t id = 9001; id <= 9006; ++id)
        sync_.Seed(kRecords, {{"OrganizerID", "501"}, {"Text", "Z\xE1znam " + std::to_string(id)}}, id);
    SignIn();
    // `fresh` exists only locally. No id list names it, yet it must never be deleted.
    uint32_t fresh = NewRecord(501, "Nov\xFD");
    // 9002 waits for upload, 9003 is virtual and 9004 is DoNotSave. Every row expects these three
    // to survive, even though no list names them.
    MarkRecord(9002, true, false, false);
    MarkRecord(9003, false, true, false);
    MarkRecord(9004, false, false, true);

    struct Row {
        const char* name;
        std::string document;
        int32_t result;
        std::vector<uint32_t> deleted;
    };
    // Only the last row deletes anything. The answer there is whole and its real-count of 2
    // matches the two listed ids, so synced 9001, which is absent, is deleted and the result is 1.
    // A mismatched count, a cut list, a zero count or an id of 0 deletes nothing.
    const Row rows[] = {
        {"real-count 5 with 3 ids", IdList(5, "9005;9006;9001;"), 0, {}},
        {"cut before the closing tag", IdList(2, "9005;9006;", false), 0, {}},
        {"real-count 0", IdList(0, ""), 0, {}},
        {"an id of 0", IdList(3, "9005;0;9006;"), 0, {}},
        // Counts the answer cannot hold: refused before anything is allocated.
        {"real-count 4000000000", Replace(IdList(2, "9005;9006;"), "<real-count>2<", "<real-count>4000000000<"), 0, {}},
        {"real-count 2000000000", Replace(IdList(2, "9005;9006;"), "<real-count>2<", "<real-count>2000000000<"), 0, {}},
        {"a synced record missing", IdList(2, "9005;9006;"), 1, {9001}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // After each row, every record's deletion state is checked, and no request may be queued:
        // 9005 and 9006 already exist locally, so no blank or reload is wanted.
        EXPECT_EQ(Handle(row.document), row.result);
        for (uint32_t id : {9001u, 9002u, 9003u, 9004u, 9005u, 9006u, fresh}) {
            bool expected = std::find(row.deleted.begin(), row.deleted.end(), id) != row.deleted.end();
            EXPECT_EQ(LocallyDeleted(id), expected) << id;
        }
        EXPECT_EQ(g.apiQueueRequests.Count(), 0);
    }

    // A listed record whose deletion waits for upload gets no blank, and
    // its deletion goes up.
    MarkRecord(9002, false, false, false);
    {
        TNModelWriteGuard lock;
        TNPIMRecords& records = *PIM[0]->Records;
        int32_t pos = records.GetRecordPosByID(9006);
        records.Items[pos]->PleaseSync = true;
        records.SaveOrDeleteRecordByPos(pos, true);
    }
    // The list names 9006 again. The handler must keep a single position for it rather than add a
    // blank beside the deleted record.
    EXPECT_EQ(Handle(IdList(5, "9002;9003;9004;9005;9006;")), 0);
    EXPECT_EQ(CopiesOf(9006), 1);
    g.FastSync("test");
    // The pass uploads the deletion. The service must then store 9006 as deleted, still with one
    // local copy, and record no protocol violations.
    ASSERT_TRUE(RunUntilIdle());
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(kRecords, 9006, stored));
    EXPECT_NE(stored.Deleted, 0);
    EXPECT_EQ(CopiesOf(9006), 1);
    EXPECT_TRUE(service_.Violations().empty());
}

TEST_F(OrganizerRequestTest, ARecordsCountThePublicAnswerCannotHoldTakesNothing)
{
    SignIn();
    // The sign-in has already fetched the public organizers list, which this handler relies on.
    ASSERT_TRUE(g.AvailableOrganizers);
    const int32_t before = PIM[0]->Records->Count;
    struct Case {
        const char* count;
        int32_t taken;
    };
    // The last, a count the answer holds, shows that the answer is read.
    for (const Case& c : {Case{"4000000000", 0}, Case{"2000000000", 0}, Case{"1", 1}}) {
        SCOPED_TRACE(c.count);
        // The document holds one record, ID 9100. Each records-count beyond what the answer can
        // hold must add nothing, while "1" adds that record.
        TNString document(("<organizer-id>501</organizer-id><pim-srv-pos>0</pim-srv-pos><records-count>" +
                           std::string(c.count) +
                           "</records-count><records><0><ID>9100</ID><OrganizerID>501</OrganizerID><Text>X</Text></0>"
                           "</records>")
                              .c_str());
        EXPECT_EQ(g.fncGetAvailableRecordsOfPublicOrganizer(&document), c.taken);
        // The local record count grows by exactly the number taken.
        EXPECT_EQ(PIM[0]->Records->Count, before + c.taken);
    }
}

// The 120 ids are all unknown locally, so the handler returns 120 and queues the reloads in
// chunks.
TEST_F(OrganizerRequestTest, MissingIdsBecomeBlanksThatTheQueuedReloadsFill)
{
    SignIn();
    std::string ids;
    for (uint32_t k = 0; k < 120; ++k) {
        uint32_t id = 20001 + k;
        sync_.Seed(kRecords, {{"OrganizerID", "501"}, {"Text", "Ze serveru " + std::to_string(id)}}, id);
        ids += std::to_string(id) + ";";
    }
    EXPECT_EQ(Handle(IdList(120, ids)), 120);
    // 120 ids split as 50, 50 and 20 give three get-updated-records requests.
    ASSERT_EQ(g.apiQueueRequests.Count(), 3);
    std::vector<int> pairs;
    for (int32_t i = 0; i < 3; ++i) {
        TNQueuedRequest item = g.apiQueueRequests.At(i);
        EXPECT_EQ(item.Name, "get-updated-records");
        int count = 0;
        // Each id in a request's data appears after "&r", so counting that marker counts the ids
        // in the request.
        for (size_t at = item.Data.find("&r"); at != std::string::npos; at = item.Data.find("&r", at + 1))
            ++count;
        pairs.push_back(count);
    }
    EXPECT_EQ(pairs, (std::vector<int>{50, 50, 20}));

    // Asked for in the last 24 hours: not again.
    {
        // Sync2ReloadRecordsOfOrganizer reads the organizer from the model, so it is called under
        // the write guard.
        TNModelWriteGuard lock;
        g.Sync2ReloadRecordsOfOrganizer(PIM[0]->Organizers.GetOrganizerByID(501));
    }
    EXPECT_EQ(g.apiQueueRequests.Count(), 3);
    // A second id list finds the blanks present.
    EXPECT_EQ(Handle(IdList(120, ids)), 0);

    // Three runs of the queue send the three requests. Afterwards no live request remains, and the
    // blanks hold the service's text with a nonzero Changed.
    for (int k = 0; k < 3; ++k)
        g.onlineProceedAPIQueue();
    EXPECT_FALSE(g.apiQueueRequests.HasLive());
    TNModelReadGuard lock;
    for (uint32_t id : {20001u, 20050u, 20120u}) {
        const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(record->Text.View()), "Ze serveru " + std::to_string(id));
        EXPECT_GT(record->Changed, 0u);
    }
}

TEST_F(OrganizerRequestTest, AQueuedAnswerOfAnEndedSignInIsDropped)
{
    SignIn();
    sync_.Seed(kRecords, {{"OrganizerID", "501"}, {"Text", "Ze serveru"}}, 20001);
    // One missing id gives one blank and one queued reload.
    EXPECT_EQ(Handle(IdList(1, "20001;")), 1);
    ASSERT_EQ(g.apiQueueRequests.Count(), 1);

    // The worker polls for the model lock on the program's clock: its first
    // sleep shows the answer is in and waits for the lock.
    plat::testing::ScopedFakeClock clock(plat::UnixSeconds());
    std::thread worker;
    {
        // The answer waits for the model lock while a log-out begins.
        TNUiJobLock lock = g.WaitUntilSyncJobIsDone("test", 1);
        // The worker runs the queue while this thread holds the job lock, so the worker cannot
        // apply its answer yet.
        worker = std::thread([] { g.onlineProceedAPIQueue(); });
        // The fake clock's first recorded sleep shows that the answer is in and the worker is
        // polling for the lock.
        EXPECT_TRUE(PumpUntil([&] { return !clock->Sleeps().empty(); }));
        EXPECT_EQ(Posted("get-updated-records"), 1);
        // The sign-in generation moves on while the worker waits. By the time it gets the lock,
        // its answer belongs to an earlier sign-in.
        ++g.SignInGeneration;
    }
    // Leaving the scope releases the lock; join waits for the worker to finish.
    worker.join();

    // The dropped answer is logged once, the request stays live, and the blank keeps its empty
    // text.
    EXPECT_EQ(LogLinesContaining("[onlineProceedAPIQueue][DROPPED] answer of an earlier sign-in"), 1);
    EXPECT_TRUE(g.apiQueueRequests.HasLive());
    TNModelReadGuard lock;
    const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(20001);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Text.IsEmpty());
}

TEST_F(OrganizerRequestTest, FullResyncIsQueuedOncePerIntervalAndOrganizer)
{
    SignIn();
    // One resync per day (86400 s) is allowed for each organizer.
    g.FullResyncInterval = 86400;
    const int64_t start = TNLocalClock::Now();
    // Resets NewSyncWanted to 0 so a download in progress does not hold the resync back, then
    // returns how many requests were added.
    auto queueAt = [&](int64_t now) {
        g.NewSyncWanted = 0;
        int32_t before = g.apiQueueRequests.Count();
        g.QueueOrganizersFullResync(now);
        return g.apiQueueRequests.Count() - before;
    };
    // The first queued request asks for every record id of organizer 501 from position 0, with
    // function code 2.
    EXPECT_EQ(queueAt(start), 2);
    EXPECT_EQ(g.apiQueueRequests.At(0).Name, "get-list-of-organizers-all-records-ids");
    EXPECT_EQ(g.apiQueueRequests.At(0).Data, "&OrganizerID=501&pimSrvPos=0&FirstID=0");
    EXPECT_EQ(g.apiQueueRequests.At(0).FunctionCode, 2);
    // 86399 s later the interval has not yet passed, so nothing is queued.
    EXPECT_EQ(queueAt(start + 86399), 0);
    // While the download pages on, nothing is queued.
    g.NewSyncWanted = 1;
    int32_t before = g.apiQueueRequests.Count();
    g.QueueOrganizersFullResync(start + 86400);
    EXPECT_EQ(g.apiQueueRequests.Count(), before);
    // Two runs of the queue send both requests, leaving nothing live.
    g.onlineProceedAPIQueue();
    g.onlineProceedAPIQueue();
    EXPECT_FALSE(g.apiQueueRequests.HasLive());
    // At exactly 86400 s the interval counts as passed, and a new pair is queued.
    EXPECT_EQ(queueAt(start + 86400), 2);
    EXPECT_EQ(Posted("get-list-of-organizers-all-records-ids"), 2u);
}

TEST_F(OrganizerRequestTest, PublicOrganizersComeHourlyAndTheirRecordsStayVirtual)
{
    // Organizer 700 is owned by another user, and Visibility 1 makes it public. Alice is not
    // subscribed to it.
    sync_.AddOrganizer(700, 5005, 1, 1,
                       "Ve\xF8"
                       "ejn\xFD");
    sync_.Change(test_service::kOrganizers, 700, {{"Visibility", "1"}});
    uint32_t shown = sync_.SeedRecord(700, "Koncert");
    SignIn();
    // The sign-in fetched the popular and newest organizers once. Organizer 700 is offered with
    // Subscribe 0 and is absent from Alice's own organizers.
    ASSERT_EQ(Posted("get-popular-and-newest-organizers"), 1u);
    {
        TNModelReadGuard lock;
        ASSERT_TRUE(g.AvailableOrganizers);
        const TNPIMOrganizer* offered = g.AvailableOrganizers->GetOrganizerByID(700);
        ASSERT_NE(offered, nullptr);
        EXPECT_EQ(offered->Subscribe, 0u);
        EXPECT_EQ(PIM[0]->Organizers.GetOrganizerByID(700), nullptr);
    }
    const int64_t last = g.LastAvailableOrganizersTime;
    // 3599 s after the last fetch nothing is asked for; at 3600 s it is fetched again.
    g.GetAvailableOrganizers(last + 3599);
    EXPECT_EQ(Posted("get-popular-and-newest-organizers"), 1u);
    g.GetAvailableOrganizers(last + 3600);
    EXPECT_EQ(Posted("get-popular-and-newest-organizers"), 2u);

    // Queues a fetch of organizer 700's public records with function code 3, then runs the queue
    // once.
    ASSERT_GE(g.apiQueueRequest(0, "get-available-records-of-public-organizer", "&OrganizerID=700", 3, 1), 0);
    g.onlineProceedAPIQueue();
    {
        TNModelReadGuard lock;
        const TNPIMRecord* record = PIM[0]->Records->GetRecordByID(shown);
        ASSERT_NE(record, nullptr);
        // The shown record stays Virtual and DoNotSave, so the following fast sync must upload
        // nothing.
        EXPECT_TRUE(record->Virtual);
        EXPECT_TRUE(record->DoNotSave);
    }
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(accounts_.RequestsNamed("upsync").size(), 0u);

    // After a save and reload, neither the virtual record nor the unsubscribed organizer remains,
    // so neither was written.
    PIM[0]->Save(false, false);
    PIM[0]->Load(nullptr);
    TNModelReadGuard lock;
    EXPECT_EQ(PIM[0]->Records->GetRecordByID(shown), nullptr);
    EXPECT_EQ(PIM[0]->Organizers.GetOrganizerByID(700), nullptr);
}

} // namespace
} // namespace online_test
