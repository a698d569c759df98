// The account actions through the real transport against the test service:
// the basic profile, answers to contact requests, the notifications' read
// mark, subscriptions (job 10), postponed alerts (job 8), the statistics
// reports (job 3) and the deletion of a recurring series (job 5).

#include "foundation/app_info.h"
#include "foundation/day_names.h"
#include "foundation/hooks.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "model/contacts.h"
#include "model/contacts_requests.h"
#include "model/model_lock.h"
#include "model/notifications.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/record_lists.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/login.h"
#include "online/online_steps.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/main_loop.h"
#include "platform/core/thread.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/sync_world.h"
#include "tests/service/account_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online_test {
namespace {

// User id of the second test account that SetUp adds. It requests contacts and owns organizers 601
// and 602.
constexpr uint32_t kBobID = 1002;

// What the windows were asked to do, on which thread.
struct WindowLog {
    // Guards the three lists and the thread flag below. Hooks can run on job threads.
    std::mutex mutex;
    std::vector<std::string> boxes;
    std::vector<std::pair<int32_t, uint32_t>> organizersToOpen;
    std::vector<std::string> cursor;
    // Latches once any window call comes from a thread other than mainThread, and never resets.
    bool offMainThread = false;
    std::thread::id mainThread;

    // Appends under the mutex and also checks which thread called.
    void Note(std::vector<std::string>& list, std::string entry)
    {
        std::lock_guard<std::mutex> guard(mutex);
        offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
        list.push_back(std::move(entry));
    }
};
// The hooks are plain functions without context, so they reach the fixture's log through this
// pointer. SetUp sets it and TearDown clears it.
WindowLog* windows = nullptr;

// Keeps the box as "caption|text" and answers mrOk, so the caller goes on as though OK was
// pressed.
int32_t RecordBox(const char* text, const char* caption, uint32_t)
{
    windows->Note(windows->boxes, std::string(caption) + "|" + text);
    return mrOk;
}

// Adds the pair directly under the mutex, without Note, so this hook is not part of the thread
// check.
void RecordOrganizerToOpen(int32_t account, uint32_t id)
{
    std::lock_guard<std::mutex> guard(windows->mutex);
    windows->organizersToOpen.emplace_back(account, id);
}

class AccountActionsTest : public SyncWorld {
protected:
    // The base setup runs first. The hooks are then pointed at the recorders, and the second
    // account is added to the test service.
    void SetUp() override
    {
        SyncWorld::SetUp();
        windows = &windows_;
        windows_.mainThread = std::this_thread::get_id();
        FoundationHooks.MessageBox = &RecordBox;
        // The cursor lambdas capture nothing and reach the log only through the global pointer.
        FoundationHooks.SetWaitCursor = [] { windows->Note(windows->cursor, "wait"); };
        FoundationHooks.ResetCursor = [] { windows->Note(windows->cursor, "default"); };
        PagesHooks.SetOrganizerToOpen = &RecordOrganizerToOpen;
        test_service::Account bob;
        bob.UserID = kBobID;
        bob.Password = "bob";
        bob.UserName = "bob";
        bob.Email = "bob@example.test";
        bob.FirstName = "Bob";
        bob.LastName = "Dvo\xF8\xE1k";
        accounts_.AddAccount(bob);
    }
    // The base teardown runs while the recorders are still hooked. The hooks are cleared after it.
    void TearDown() override
    {
        SyncWorld::TearDown();
        FoundationHooks.MessageBox = nullptr;
        FoundationHooks.SetWaitCursor = nullptr;
        FoundationHooks.ResetCursor = nullptr;
        PagesHooks.SetOrganizerToOpen = nullptr;
        windows = nullptr;
    }

    // Starts a job and waits until it is freed; then runs what it posted.
    void RunJob(TLogin* job)
    {
        // Fails the test if the job does not start, or if its thread is still running after 60000
        // ms.
        ASSERT_TRUE(job->Resume());
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        // Pump runs the main-thread work the job posted, such as boxes and tags, so the checks
        // that follow can see it.
        Pump();
    }

    // A pass at once, and the passes it asks for.
    void RunPass()
    {
        g.RunOnlineNow();
        ASSERT_TRUE(RunUntilIdle());
    }

    // The tags the consumer took from `from` on.
    std::vector<int16_t> TagsSince(size_t from) const
    {
        // Keeps only the tag part of each taken pair, starting at index from. Callers take the
        // size before an action and read what it added.
        std::vector<int16_t> tags;
        std::vector<std::pair<int16_t, uint32_t>> taken = host_->TakenTags();
        for (size_t i = from; i < taken.size(); ++i)
            tags.push_back(taken[i].first);
        return tags;
    }

    // Index of the first logged request of that name from `from` on; -1.
    int IndexOf(const std::string& name, size_t from = 0) const
    {
        // Linear scan over a copy of the logged requests. Passing the index after a match finds
        // the next request with the same name.
        std::vector<test_service::ApiRequest> all = accounts_.Requests();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].Name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    WindowLog windows_;
    test_service::AccountActions actions_{accounts_, sync_};
};

// A save refused with status 500 stays pending and leaves the shown name as it was. The next pass
// sends it again, clears both flags, and stores the new names in the account, in Setup and on the
// service.
TEST_F(AccountActionsTest, BasicProfileStaysPendingUntilTheServiceTookIt)
{
    SignIn();
    g.UpdateAccount([](TNAccount& account) {
        account.NewFirstName.Set("Al\xED"
                                 "ce & spol");
        account.NewLastName.Set("Nov\xE1");
    });
    g.pleaseSaveBasicProfileSettings = 1;
    g.basicProfileSettingsChanged = 1;
    // The fault is armed before the direct call, so the first request fails.
    accounts_.ArmApiFault("save-basic-profile-settings", test_service::ApiFault::WithStatus(500));
    online::onlineSaveBasicProfileSettings();
    EXPECT_EQ(accounts_.RequestsNamed("save-basic-profile-settings").size(), 1u);
    EXPECT_EQ(g.pleaseSaveBasicProfileSettings.load(), 1);
    EXPECT_EQ(std::string(g.Account().FirstName.View()), "Alice");

    // Tags are counted from here, so only tags posted by the retrying pass are checked.
    size_t tagsBefore = host_->TakenTags().size();
    RunPass();
    std::vector<test_service::ApiRequest> saves = accounts_.RequestsNamed("save-basic-profile-settings");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(test_service::FieldValue(saves[1].Fields, "FirstName"), "Al\xED"
                                                                      "ce & spol");
    EXPECT_EQ(test_service::FieldValue(saves[1].Fields, "LastName"), "Nov\xE1");
    EXPECT_EQ(g.pleaseSaveBasicProfileSettings.load(), 0);
    EXPECT_EQ(g.basicProfileSettingsChanged.load(), 0);
    EXPECT_EQ(std::string(g.Account().FirstName.View()), "Al\xED"
                                                         "ce & spol");
    EXPECT_EQ(std::string(::Setup.GetString("LastName").View()), "Nov\xE1");
    std::vector<int16_t> tags = TagsSince(tagsBefore);
    EXPECT_NE(std::find(tags.begin(), tags.end(), __uiUpdateHeaderUser), tags.end());
    EXPECT_EQ(accounts_.AccountByID(kAliceID).FirstName, "Al\xED"
                                                         "ce & spol");
    // A further pass sends no third save, which shows the flag really was cleared.
    RunPass();
    EXPECT_EQ(accounts_.RequestsNamed("save-basic-profile-settings").size(), 2u);
    EXPECT_TRUE(service_.Violations().empty());
}

// Logging out clears both flags. The change left unsaved can then never be sent under the account
// that signs in next.
TEST_F(AccountActionsTest, ASaveLeftPendingAtLogOutNeverReachesTheNextAccount)
{
    SignIn();
    g.UpdateAccount([](TNAccount& account) { account.NewFirstName.Set("Ciz\xED"); });
    g.pleaseSaveBasicProfileSettings = 1;
    g.basicProfileSettingsChanged = 1;
    WindowState.SetActivePage("Dnes");
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(g.pleaseSaveBasicProfileSettings.load(), 0);
    EXPECT_EQ(g.basicProfileSettingsChanged.load(), 0);
}

// Four contact requests are answered at once, but each call sends at most three. The next call
// sends the fourth, and a third call finds nothing left.
TEST_F(AccountActionsTest, AtMostThreeContactAnswersGoUpPerPass)
{
    std::vector<uint32_t> ids;
    for (uint32_t requester : {kBobID, 1003u, 1004u, 1005u})
        ids.push_back(sync_.Seed(test_service::kContactsRequests, {{"UserID", std::to_string(requester)},
                                                                   {"ContactUserID", std::to_string(kAliceID)},
                                                                   {"FullName", "U" + std::to_string(requester)}}));
    SignIn();
    // Answers in the order of ids, alternating between the two answer values.
    const int answers[] = {1, 2, 1, 2};
    {
        TNModelWriteGuard lock;
        TNPIMContactsRequests& requests = PIM[0]->ContactsRequests;
        ASSERT_EQ(requests.Count, 4);
        for (size_t i = 0; i < ids.size(); ++i)
            requests.GetItemByID(ids[i])->AcceptanceType = answers[i];
    }
    auto sent = [&] {
        return accounts_.RequestsNamed("accept-contact-request").size() +
               accounts_.RequestsNamed("ignore-contact-request").size();
    };
    online::onlineIgnoreOrAcceptContactsRequests();
    // The first three requests answered are sent. The answered request is marked with a timestamp
    // and Unsaved, and the fourth is untouched.
    EXPECT_EQ(sent(), 3u);
    {
        TNModelReadGuard lock;
        const TNPIMContactsRequest* accepted = PIM[0]->ContactsRequests.GetItemByID(ids[0]);
        EXPECT_GT(accepted->AcceptanceTimestamp, 0);
        EXPECT_TRUE(accepted->Unsaved);
        EXPECT_EQ(PIM[0]->ContactsRequests.GetItemByID(ids[3])->AcceptanceTimestamp, 0);
    }
    online::onlineIgnoreOrAcceptContactsRequests();
    online::onlineIgnoreOrAcceptContactsRequests();
    EXPECT_EQ(sent(), 4u);

    // The service made bob and alice contacts of each other; the next
    // download brings alice's.
    test_service::StoredItem stored;
    // The service stored the second answer as sent.
    ASSERT_TRUE(sync_.Find(test_service::kContactsRequests, ids[1], stored));
    EXPECT_EQ(stored.Field("AcceptanceType"), "2");
    int bobsContacts = 0;
    for (const test_service::StoredItem& contact : sync_.Items(test_service::kContacts))
        bobsContacts += contact.Number("UserID") == kBobID && contact.Number("ContactUserID") == kAliceID;
    EXPECT_EQ(bobsContacts, 1);
    RunPass();
    TNModelReadGuard lock;
    const TNPIMContact* contact = PIM[0]->Contacts.GetItemByContactUserID(kBobID);
    ASSERT_NE(contact, nullptr);
    // The last name is the one SetUp gave the kBobID account.
    EXPECT_EQ(std::string(contact->LastName.View()), "Dvo\xF8\xE1k");
}

// A refused mark-all-read leaves the flag set. The following pass sends it again and clears it,
// and the next download brings a read time for both notifications.
TEST_F(AccountActionsTest, ReadMarkStaysWantedUntilTheServiceConfirmed)
{
    for (int i = 0; i < 2; ++i)
        sync_.Seed(test_service::kNotifications, {{"RecipientUserID", std::to_string(kAliceID)}, {"Text", "Ahoj"}});
    SignIn();
    {
        TNModelWriteGuard lock;
        PIM[0]->pleaseMarkAllNotificationsAsRead = true;
    }
    accounts_.ArmApiFault("mark-all-notifications-as-read", test_service::ApiFault::Refuse());
    online::onlineMarkAllNotificationsAsRead();
    EXPECT_TRUE(PIM[0]->pleaseMarkAllNotificationsAsRead);
    RunPass();
    EXPECT_EQ(accounts_.RequestsNamed("mark-all-notifications-as-read").size(), 2u);
    EXPECT_FALSE(PIM[0]->pleaseMarkAllNotificationsAsRead);
    // The pass went on to the download after the mark: a later pass brings
    // the read times.
    RunPass();
    TNModelReadGuard lock;
    TNPIMNotifications& notifications = PIM[0]->Notifications;
    ASSERT_EQ(notifications.Count, 2);
    for (int32_t i = 0; i < notifications.Count; ++i)
        EXPECT_GT(notifications.Items[i]->Read, 0);
}

// The subscription job runs on its own thread while the main loop keeps running. A second start
// meanwhile ends without a request. The result, the organizer to open and the tags all come back
// on the main thread, and a refusal shows the service's text in a box.
TEST_F(AccountActionsTest, SubscriptionRunsOffTheMainThreadAndReportsThere)
{
    sync_.AddOrganizer(601, kBobID, 1, 1,
                       "Ve\xF8"
                       "ejn\xFD");
    // Only 601 is made visible. 602 keeps the defaults that AddOrganizer gives it.
    sync_.Change(test_service::kOrganizers, 601, {{"Visibility", "1"}});
    sync_.AddOrganizer(602, kBobID, 1, 1, "Soukrom\xFD");
    SignIn();

    // Only the test ends the hold, not the time-out.
    ScopedTransportConfig patient(PatientTimeouts());
    // The service holds the answer: the main loop keeps running meanwhile.
    accounts_.ArmApiFault("subscribe-organizer", test_service::ApiFault::Hold());
    size_t tagsBefore = host_->TakenTags().size();
    size_t requestsBefore = accounts_.Requests().size();
    auto* job = new TLogin();
    job->Tag = 10;
    job->OrganizerID = 601;
    job->Value = 1;
    ASSERT_TRUE(job->Resume());
    std::atomic<bool> ranWhileWaiting{false};
    // Waits until the job has set its running flag, so the second start below finds it set.
    ASSERT_TRUE(PumpUntil([&] { return g.runningSubscribeOrganizer.load(); }));
    // The posted lambda runs only when Pump runs the main loop. Seeing the flag still set shows
    // the main loop ran while the job was waiting.
    plat::PostToMainThread([&] { ranWhileWaiting = g.runningSubscribeOrganizer.load(); });
    Pump();
    EXPECT_TRUE(ranWhileWaiting);
    // A second click meanwhile finds the job running and ends at once.
    auto* again = new TLogin();
    again->Tag = 10;
    again->OrganizerID = 601;
    again->Value = 1;
    ASSERT_TRUE(again->Resume());
    ASSERT_TRUE(PumpUntil([&] { return accounts_.Held() == 1; }));
    // Released only once the second has ended: released earlier, the first
    // could end before the second looked, and the second would run.
    ASSERT_TRUE(PumpUntil([] { return plat::RunningThreadCount() == 1; }));
    accounts_.ReleaseHeld();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    Pump();

    int subscribe = IndexOf("subscribe-organizer", requestsBefore);
    ASSERT_GE(subscribe, 0);
    // Only one subscribe request was made, so the second start sent nothing.
    EXPECT_EQ(IndexOf("subscribe-organizer", subscribe + 1), -1);
    // The organizers' download follows the subscription, after it in the request log.
    EXPECT_GT(IndexOf("get-users-organizers", subscribe), subscribe);
    std::vector<test_service::ApiRequest> all = accounts_.Requests();
    EXPECT_EQ(test_service::FieldValue(all[subscribe].Fields, "pimSrvPos"), "0");
    EXPECT_EQ(test_service::FieldValue(all[subscribe].Fields, "Subscribe"), "1");
    {
        TNModelReadGuard lock;
        const TNPIMOrganizer* organizer = PIM[0]->Organizers.GetOrganizerByID(601);
        ASSERT_NE(organizer, nullptr);
        EXPECT_EQ(organizer->Origin, 50u);
        EXPECT_EQ(organizer->Subscribe, 1u);
    }
    EXPECT_EQ(windows_.organizersToOpen, (std::vector<std::pair<int32_t, uint32_t>>{{0, 601}}));
    // The organizers' download posts tags of its own, and a tag still
    // waiting is not queued twice: each of the three arrives, 10 before 4.
    auto reported = [&] {
        std::vector<int16_t> tags = TagsSince(tagsBefore);
        auto open = std::find(tags.begin(), tags.end(), __uiOpenEditedOrganizer);
        return open != tags.end() && std::find(open, tags.end(), __uiUpdateShownData) != tags.end() &&
               std::find(tags.begin(), tags.end(), __uiUpdateSubscribedOrganizers) != tags.end();
    };
    EXPECT_TRUE(RunUntil(reported)) << ::testing::PrintToString(TagsSince(tagsBefore));
    // A successful subscription shows no box.
    EXPECT_TRUE(windows_.boxes.empty());
    ASSERT_FALSE(windows_.cursor.empty());
    // The wait cursor is set first and reset last.
    EXPECT_EQ(windows_.cursor.front(), "wait");
    EXPECT_EQ(windows_.cursor.back(), "default");

    // Refused: the service's text in a warning box, nothing opened.
    job = new TLogin();
    job->Tag = 10;
    job->OrganizerID = 602;
    job->Value = 1;
    // A refused subscription: RunJob waits for the job and pumps what it posted.
    RunJob(job);
    ASSERT_EQ(windows_.boxes.size(), 1u);
    EXPECT_EQ(windows_.boxes[0], "Chyba|Tento kalend\xE1\xF8 nen\xED ve\xF8"
                                 "ejn\xFD.");
    // Still only the entry from the first subscription.
    EXPECT_EQ(windows_.organizersToOpen.size(), 1u);
    EXPECT_EQ(windows_.cursor.back(), "default");
    // No box or cursor call came from a job thread during this whole test.
    EXPECT_FALSE(windows_.offMainThread);
    EXPECT_FALSE(g.runningSubscribeOrganizer);
}

// Both failures return false and show a box: a 502 status shows the connection message, and a
// refusal with empty text shows the handshake message.
TEST_F(AccountActionsTest, ASubscriptionWithoutTheServiceSaysSo)
{
    SignIn();
    accounts_.ArmApiFault("subscribe-organizer", test_service::ApiFault::WithStatus(502));
    EXPECT_FALSE(g.Sync2SubscribeOrganizer(601, 0, 1));
    // Pump runs the main-thread work before the box is checked.
    Pump();
    ASSERT_EQ(windows_.boxes.size(), 1u);
    EXPECT_EQ(windows_.boxes[0], "Chyba|Pro tuto akci mus\xEDte b\xFDt p\xF8ipojeni k internetu!");
    accounts_.ArmApiFault("subscribe-organizer", test_service::ApiFault::Refuse(""));
    EXPECT_FALSE(g.Sync2SubscribeOrganizer(601, 0, 1));
    Pump();
    ASSERT_EQ(windows_.boxes.size(), 2u);
    EXPECT_EQ(windows_.boxes[1], "Chyba|N\xEC"
                                 "co se nepovedlo (hodnota handshake = false).\nZkuste akci zopakovat.");
}

// Postponing an alert by 30 minutes sends postpone-alert, then get-users-data. The downloaded
// alert timestamp ends up on the local alert, and PostponePending is cleared.
TEST_F(AccountActionsTest, PostponedAlertIsFollowedByAFastPass)
{
    uint32_t record = sync_.SeedRecord(501, "Porada");
    uint32_t alert = sync_.Seed(test_service::kAlerts, {{"UserID", std::to_string(kAliceID)},
                                                        {"OrganizerID", "501"},
                                                        {"RecordID", std::to_string(record)},
                                                        {"Type", "1"},
                                                        {"AlertTimestamp", "1000"}});
    SignIn();
    {
        // As the postpone command leaves the alert for its job.
        TNModelWriteGuard lock;
        TNPIMAlert& local = *PIM[0]->Alerts.Items[PIM[0]->Alerts.GetAlertPosByID(alert)];
        local.PostponePending = true;
        // The local alert already has the postponed time, as the command leaves it before the job
        // runs.
        local.AlertTimestamp = static_cast<uint32_t>(plat::UnixSeconds() + 30 * 60);
    }
    size_t from = accounts_.Requests().size();
    auto* job = new TLogin();
    job->Tag = 8;
    job->AlertID = alert;
    job->AlertUserID = kAliceID;
    job->OrganizerID = 501;
    job->RecordID = record;
    job->AlertType = 1;
    // Minutes to postpone, sent as PostponeMinutes.
    job->Value = 30;
    int64_t before = plat::UnixSeconds();
    RunJob(job);
    ASSERT_TRUE(RunUntilIdle());
    int postpone = IndexOf("postpone-alert", from);
    ASSERT_GE(postpone, 0);
    std::vector<test_service::ApiRequest> all = accounts_.Requests();
    EXPECT_EQ(test_service::FieldValue(all[postpone].Fields, "PostponeMinutes"), "30");
    EXPECT_EQ(test_service::FieldValue(all[postpone].Fields, "AlertUserID"), std::to_string(kAliceID));
    EXPECT_GT(IndexOf("get-users-data", postpone), postpone);
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kAlerts, alert, stored));
    // 30 minutes × 60 = 1800 seconds after the time taken before the job ran.
    EXPECT_GE(static_cast<int64_t>(stored.Number("AlertTimestamp")), before + 1800);
    TNModelReadGuard lock;
    int32_t pos = PIM[0]->Alerts.GetAlertPosByID(alert);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(static_cast<int64_t>(PIM[0]->Alerts.Items[pos]->AlertTimestamp), stored.Number("AlertTimestamp"));
    EXPECT_FALSE(PIM[0]->Alerts.Items[pos]->PostponePending);
}

// A fake clock starting from the current time lets the test step past the 12-hour limit without
// waiting.
TEST_F(AccountActionsTest, StatisticsGoOutByTheirRules)
{
    plat::testing::FakeClock clock(plat::UnixMilliseconds());
    plat::SetClock(&clock);
    // The new-account button (job 3), twice: each click is reported.
    for (int i = 0; i < 2; ++i) {
        auto* job = new TLogin();
        job->Tag = 3;
        RunJob(job);
    }
    EXPECT_EQ(actions_.StatsCount("newaccountbuttonclick"), 2);

    // Once per run, and again only after a failure.
    accounts_.ArmApiFault("send-stats", test_service::ApiFault::CloseBeforeAnswer());
    // The first report fails, because the connection closes before the answer. The second call
    // sends it again, and the third sends nothing, so the count stays at 1.
    EXPECT_FALSE(g.SendStatsToServer_EmptyLoginWindowShown(0));
    EXPECT_TRUE(g.SendStatsToServer_EmptyLoginWindowShown(0));
    EXPECT_TRUE(g.SendStatsToServer_EmptyLoginWindowShown(0));
    EXPECT_EQ(actions_.StatsCount("emptyloginwindowshown"), 1);

    // Extended: only when the account allows it, at most every 12 hours.
    TNString text("Zentor: 3 \xFAkoly & 2 pozn\xE1mky");
    // Refused while the account does not allow extended statistics.
    EXPECT_FALSE(g.SendStatsToServer_ExtendedStats(text, 0));
    g.UpdateAccount([](TNAccount& account) { account.SendExtendedStats = 1; });
    const struct {
        int64_t advanceSeconds;
        int expectedCount;
    } steps[] = {{0, 1}, {3600, 1}, {43200 - 3600, 1}, {1, 2}, {60, 2}};
    for (const auto& step : steps) {
        // Advance takes milliseconds, so the step's seconds are multiplied by 1000.
        clock.Advance(step.advanceSeconds * 1000);
        g.SendStatsToServer_ExtendedStats(text, 0);
        EXPECT_EQ(actions_.StatsCount("extended-stats"), step.expectedCount) << step.advanceSeconds;
    }
    EXPECT_EQ(actions_.LastExtendedStats(), "Zentor: 3 \xFAkoly & 2 pozn\xE1mky");
    // None of the reports carries a user id.
    for (const test_service::ApiRequest& report : accounts_.RequestsNamed("send-stats"))
        EXPECT_TRUE(test_service::FieldValue(report.Fields, "UserID").empty());
    // Restores the real clock, so later tests don't run on the fake one.
    plat::SetClock(nullptr);
}

// A weekly series: a master and three occurrences. Deleting from the middle occurrence with Value
// 2 sends the master id and What=2, and after the download the chosen occurrence and the later one
// are deleted, while the master and the earlier one stay.
TEST_F(AccountActionsTest, SeriesDeletionComesBackWithTheNextDownload)
{
    uint32_t master = sync_.Seed(test_service::kRecords, {{"OrganizerID", "501"},
                                                          {"Text", "S\xE9rie"},
                                                          {"HasBegin", "1"},
                                                          {"DateBegin", "2026-01-05"},
                                                          {"TimeBegin", "10:00:00"}});
    std::vector<uint32_t> occurrences;
    for (const char* date : {"2026-01-05", "2026-01-12", "2026-01-19"})
        occurrences.push_back(sync_.Seed(test_service::kRecords, {{"OrganizerID", "501"},
                                                                  {"Text", "S\xE9rie"},
                                                                  {"RecurrenceMasterID", std::to_string(master)},
                                                                  {"HasBegin", "1"},
                                                                  {"DateBegin", date},
                                                                  {"TimeBegin", "10:00:00"}}));
    SignIn();
    auto* job = new TLogin();
    job->Tag = 5;
    job->RecordID = occurrences[1];
    job->Value = 2;
    RunJob(job);
    std::vector<test_service::ApiRequest> sent = accounts_.RequestsNamed("delete-recurring-record");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "RecordID"), std::to_string(occurrences[1]));
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "RecurrenceMasterID"), std::to_string(master));
    EXPECT_EQ(test_service::FieldValue(sent[0].Fields, "What"), "2");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Record(master)->Deleted, 0u);
    EXPECT_EQ(Record(occurrences[0])->Deleted, 0u);
    EXPECT_GT(Record(occurrences[1])->Deleted, 0u);
    EXPECT_GT(Record(occurrences[2])->Deleted, 0u);
    EXPECT_TRUE(service_.Violations().empty());
}

// Gone by the time the job runs: no request with a master id of 0.
TEST_F(AccountActionsTest, SeriesDeletionOfARecordGoneSendsNothing)
{
    SignIn();
    auto* job = new TLogin();
    job->Tag = 5;
    // An id the model does not hold.
    job->RecordID = 987654;
    job->Value = 2;
    RunJob(job);
    EXPECT_TRUE(accounts_.RequestsNamed("delete-recurring-record").empty());
}

// The search job's hand-overs as the page got them.
struct SearchHandOver {
    // Text of each handed-over item, in order.
    std::vector<std::string> texts;
    // How many handed-over items were virtual, compared below with the name-day matches.
    int32_t virtualCount = 0;
    // Thread that ran the hook, so the test can check it was the main thread.
    std::thread::id thread;
};
// Shared with the hook, which runs outside the fixture.
std::mutex searchMutex;
std::vector<SearchHandOver> searchHandOvers;

// Copies the first count items of the list, and takes the lock only to append the finished record.
void RecordSearchResults(std::shared_ptr<TNPIMRecordList> results, int32_t count)
{
    SearchHandOver handOver;
    handOver.thread = std::this_thread::get_id();
    for (int32_t i = 0; i < count; ++i) {
        handOver.texts.emplace_back(results->Items[i]->Text.View());
        handOver.virtualCount += results->Items[i]->Virtual ? 1 : 0;
    }
    std::lock_guard<std::mutex> guard(searchMutex);
    searchHandOvers.push_back(std::move(handOver));
}

// Two searches started close together: one runs and one ends at once. The result goes to the page
// once, on the main thread, with the name days for the search text and the one matching record.
TEST_F(AccountActionsTest, TwoQuickSearchesRunOneAndHandItToTheMainThread)
{
    sync_.SeedRecord(501, "Hana má narozeniny");
    sync_.SeedRecord(502, "Porada");
    SignIn();
    PagesHooks.HandOverSearchResults = &RecordSearchResults;
    searchHandOvers.clear();
    TNDayNames names;
    ASSERT_TRUE(names.FillDayNames());
    std::vector<TNDayNameMatch> nameDays;
    // The name-day matches for "hana" give the expected number of virtual items.
    ASSERT_TRUE(names.SearchDayNames("hana", nameDays));
    ASSERT_FALSE(nameDays.empty());

    g.SetSearchText(TNString("hana"));
    // Two server positions: the name days still come once.
    int32_t servers = App.PimServersCount;
    // Restored after the wait below, once neither search is running.
    App.PimServersCount = 2;
    {
        // The first search waits for the model inside; the second finds it
        // running and ends.
        TNModelWriteGuard lock;
        auto* first = new TLogin();
        first->Tag = 7;
        ASSERT_TRUE(first->Resume());
        ASSERT_TRUE(PumpUntil([] { return g.runningSearch.load(); }));
        auto* second = new TLogin();
        second->Tag = 7;
        ASSERT_TRUE(second->Resume());
        // The running count drops to 1 when the second search has ended, while the first is still
        // blocked on the write guard.
        ASSERT_TRUE(PumpUntil([] { return plat::RunningThreadCount() == 1; }));
    }
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    App.PimServersCount = servers;
    // Nothing is handed over before the main loop runs, so the hand-over was posted to the main
    // thread.
    EXPECT_TRUE(searchHandOvers.empty());
    Pump();
    ASSERT_EQ(searchHandOvers.size(), 1u);
    const SearchHandOver& found = searchHandOvers[0];
    EXPECT_EQ(found.thread, std::this_thread::get_id());
    EXPECT_EQ(found.virtualCount, static_cast<int32_t>(nameDays.size()));
    // One text per name-day match, plus the single record that matches the search.
    ASSERT_EQ(found.texts.size(), nameDays.size() + 1);
    EXPECT_EQ(std::count(found.texts.begin(), found.texts.end(), "Hana m\xE1 narozeniny"), 1);
    // Unhooks the recorder so later tests do not write into the globals.
    PagesHooks.HandOverSearchResults = nullptr;
}

} // namespace
} // namespace online_test
