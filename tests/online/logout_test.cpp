#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/local_ids.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/headless_host.h"
#include "online/hooks.h"
#include "online/session_hooks.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/disk.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"
#include "platform/core/thread.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/online_world.h"
#include "tests/online/sync_world.h"
#include "tests/service/account_actions.h"
#include "tests/service/form_decoder.h"
#include "tests/service/one_shot_routes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online_test {
namespace {

std::vector<std::string>* windowCalls = nullptr;

class LogoutTest : public OnlineWorld {
protected:
    LogoutTest() : routes_(service_, accounts_) {}
    void SetUp() override
    {
        OnlineWorld::SetUp();
        test_service::Account bob;
        bob.UserID = 1002;
        bob.Password = "b";
        bob.UserName = "bob";
        bob.Email = "bob@example.test";
        bob.MainOrganizer = 502;
        accounts_.AddAccount(bob);
        windowCalls = &calls_;
        PagesHooks.SaveEditedNote = [](int32_t mode) { windowCalls->push_back("note " + std::to_string(mode)); };
        SessionHooks.StopClockAndOnlineTimers = [] { windowCalls->push_back("timers off"); };
        MainWindowHooks.CloseNotWindow = [](int32_t slot) { windowCalls->push_back("close " + std::to_string(slot)); };
        ViewHooks.DeleteAllDeletableComponents = [] { windowCalls->push_back("delete components"); };
    }
    void TearDown() override
    {
        SessionHooks = TNSessionHooks{};
        OnlineWorld::TearDown();
        windowCalls = nullptr;
    }

    // Signs in through the login page's job and continuation.
    void SignIn(TNHeadlessHost& host, const char* login, const char* password)
    {
        ASSERT_TRUE(host.SignIn(login, password));
        ASSERT_TRUE(PumpUntil([] { return g.UserLoginStatus == 1; }));
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        Pump();
        WindowState.SetActivePage("Dnes");
    }

    void LoadStored(TNUsers& stored)
    {
        std::string file = UsersFile();
        EXPECT_TRUE(stored.Load(file.substr(0, file.rfind('/') + 1)));
    }

    void AddDueAlert(uint32_t id)
    {
        TNModelWriteGuard lock;
        TNPIM& pim = *PIM[0];
        ASSERT_TRUE(pim.Records->Resize(pim.Records->Count + 1));
        pim.Records->Items[pim.Records->Count - 1]->ID = 101;
        pim.Records->NoteIDChanged(pim.Records->Count - 1);
        ASSERT_TRUE(pim.Alerts.Resize(pim.Alerts.Count + 1));
        TNPIMAlert& alert = *pim.Alerts.Items[pim.Alerts.Count - 1];
        alert.ID = id;
        alert.RecordID = 101;
        alert.Type = 1;
        alert.AlertTimestamp = static_cast<uint32_t>(plat::UnixSeconds() - 10);
        pim.Alerts.NoteIDChanged(pim.Alerts.Count - 1);
    }

    test_service::OneShotRoutes routes_;
    std::vector<std::string> calls_;
};

TEST_F(LogoutTest, OnTheLoginPageNothingChanges)
{
    MakeActiveUser(kAliceID, kAliceLogin, kAlicePassword);
    g.UserLoginStatus = 1;
    WindowState.SetActivePage("Login");
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(Uzivatele.AktivniUzivatel, 0);
    EXPECT_EQ(g.UserLoginStatus, 1);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(LogoutTest, ClosingKeepsTheUserAndLoggingOutForgetsIt)
{
    TNHeadlessHost host;
    SignIn(host, kAliceLogin, kAlicePassword);
    g.SetUpdateUiTag(__uiUpdateShownData, 0);

    EXPECT_TRUE(g.OdhlasUzivatele(true));
    TNUsers kept;
    LoadStored(kept);
    TNUser alice;
    ASSERT_TRUE(kept.GetUser(kept.AktivniUzivatel, &alice));
    EXPECT_EQ(std::string(alice.Password.View()), kAlicePassword);

    WindowState.SetActivePage("Dnes");
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    TNUsers forgotten;
    LoadStored(forgotten);
    EXPECT_EQ(forgotten.AktivniUzivatel, -1);
    ASSERT_TRUE(forgotten.GetUser(0, &alice));
    EXPECT_TRUE(alice.Password.IsEmpty());
    EXPECT_EQ(Uzivatele.AktivniUzivatel, -1);
    EXPECT_EQ(g.UserLoginStatus, 0);
    EXPECT_EQ(PIM[0]->Records->Count, 0);
    EXPECT_EQ(PIM[0]->Alerts.Count, 0);
    EXPECT_EQ(g.uiTags.Count(), 0);
    EXPECT_EQ(::Setup.Count(), 0);
    EXPECT_TRUE(g.Account().Password.IsEmpty());
    EXPECT_EQ(calls_.front(), "note 2");
    EXPECT_EQ(calls_.back(), "delete components");
}

// "Ukončit" while the user's log-out waits takes that log-out over: the
// program closes at once, and the user is forgotten all the same, or the
// next start would sign in again.
TEST_F(LogoutTest, AnExitThatTakesOverALogOutForgetsTheUser)
{
    TNHeadlessHost host;
    SignIn(host, kAliceLogin, kAlicePassword);
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.BeginLogOut(false));
    EXPECT_TRUE(g.OdhlasUzivatele(true));
    TNUsers stored;
    LoadStored(stored);
    EXPECT_EQ(stored.AktivniUzivatel, -1);
    TNUser alice;
    ASSERT_TRUE(stored.GetUser(0, &alice));
    EXPECT_TRUE(alice.Password.IsEmpty());

    // A later exit on its own keeps the user again.
    SignIn(host, kAliceLogin, kAlicePassword);
    EXPECT_TRUE(g.OdhlasUzivatele(true));
    TNUsers kept;
    LoadStored(kept);
    ASSERT_TRUE(kept.GetUser(kept.AktivniUzivatel, &alice));
    EXPECT_EQ(std::string(alice.Password.View()), kAlicePassword);
}

TEST_F(LogoutTest, LateAnswerOfTheOldSignInIsDropped)
{
    TNHeadlessHost host;
    SignIn(host, kAliceLogin, kAlicePassword);
    AddDueAlert(11);
    routes_.MarkAlertHandled(11);
    // Held until the client gives up, which only the log-out makes it do
    // before the time-out.
    ScopedTransportConfig config(PatientTimeouts());
    service_.ArmFault(test_service::AccountService::kApiPath, test_service::Fault::Stall(0));
    size_t before = service_.Requests().size();
    ASSERT_TRUE(g.StartDisplayAlerts());
    // The request is on its way when the log-out starts.
    ASSERT_TRUE(PumpUntil([&] { return service_.Requests().size() > before; }));

    // The log-out waits for the job at most 10 s, far less than the
    // request's time-out: the job ended within that wait only if the
    // log-out cut its request off.
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(LogLinesContaining("The online thread or a job still runs"), 0);
    service_.DisarmFaults();
    EXPECT_EQ(LogLinesContaining("[g.DisplayAlerts][DROPPED]"), 1);

    SignIn(host, "bob@example.test", "b");
    EXPECT_EQ(Uzivatele.ActiveUserID(), 1002u);
    EXPECT_EQ(PIM[0]->Alerts.Count, 0);
    EXPECT_EQ(std::string(g.OneShotLogin().View()), "bob@example.test");
}

TEST_F(LogoutTest, FinalSaveWaitsForASaveThatRunsLong)
{
    TNHeadlessHost host;
    SignIn(host, kAliceLogin, kAlicePassword);
    AddDueAlert(11);
    PIM[0]->Alerts.QueueForSave(0);

    // Another save still runs when the log-out's 10 s have passed, and ends
    // a while later.
    plat::testing::FakeClock clock(plat::UnixMilliseconds());
    plat::SetClock(&clock);
    int64_t bound = clock.UnixMilliseconds() + 10000;
    PIM[0]->SavingPimNow = true;
    std::atomic<bool> released{false};
    std::thread other([&] {
        // Past its polls the log-out waits on, a millisecond at a time; the
        // limit only stops a hung test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto waitsOn = [&] {
            const std::vector<int64_t> sleeps = clock.Sleeps();
            return clock.UnixMilliseconds() >= bound && !sleeps.empty() && sleeps.back() == 1;
        };
        while (!waitsOn() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
        PIM[0]->SavingPimNow = false;
    });
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_TRUE(released);
    other.join();
    plat::SetClock(nullptr);
    EXPECT_EQ(LogLinesContaining("[g.OdhlasUzivatele][ERROR] Resetting PIM[pim_srv_pos]->SavingPimNow"), 1);
    // The final save ran, after the other one.
    EXPECT_EQ(LogLinesContaining("[TNPIM::Save][RETURN] SavingPimNow = true"), 0);
    EXPECT_EQ(LogLinesContaining("[PIM::Save] close_ra_file = 1"), 1);
}

// A pass of alice's whose get-records answer is held while she logs out
// and bob signs in.
class LogoutDuringPassTest : public SyncWorld {
protected:
    void SetUp() override
    {
        SyncWorld::SetUp();
        test_service::Account bob;
        bob.UserID = 1002;
        bob.Password = "b";
        bob.UserName = "bob";
        bob.Email = "bob@example.test";
        bob.MainOrganizer = 503;
        accounts_.AddAccount(bob);
        sync_.AddOrganizer(503, 1002, 1, 1, "Bob");
    }

    int RecordsOfOrganizer(uint32_t organizerId) const
    {
        TNModelReadGuard lock;
        int count = 0;
        for (int32_t i = 0; i < PIM[0]->Records->Count; ++i)
            if (PIM[0]->Records->Items[i]->OrganizerID == organizerId)
                ++count;
        return count;
    }
};

TEST_F(LogoutDuringPassTest, HeldAnswerOfTheOldSignInReachesNobody)
{
    sync_.SeedRecord(501, "Alenin zaznam");
    SignIn();
    ASSERT_EQ(RecordsOfOrganizer(501), 1);
    WindowState.SetActivePage("Dnes");

    // Only the log-out may end the held request.
    ScopedTransportConfig config(PatientTimeouts());
    sync_.SeedRecord(501, "Dalsi Alenin zaznam");
    // Held at the service until it stops: only the log-out ends the request.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Hold());
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return accounts_.Held() == 1; }));

    // The pass ended within the log-out's wait for it (at most 10 s, far
    // less than the request's time-out) only if the log-out cut it off.
    EXPECT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(LogLinesContaining("The online thread or a job still runs"), 0);
    EXPECT_EQ(LogLinesContaining("[g.PostToApi][DROPPED]"), 1);
    EXPECT_EQ(g.OnlineThreadRunning, 0);
    // Cut off, it says nothing about the connection.
    EXPECT_EQ(g.Online, 1);
    int16_t tag = 0;
    uint32_t param = 0;
    while (g.uiTags.Take(&tag, &param))
        EXPECT_NE(tag, __uiOfflineOrDownloadError);

    size_t bobsFirst = accounts_.Requests().size();
    ASSERT_TRUE(host_->SignIn("bob@example.test", "b"));
    ASSERT_TRUE(RunUntil([] { return g.UserLoginStatus == 1; }));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Uzivatele.ActiveUserID(), 1002u);
    EXPECT_EQ(RecordsOfOrganizer(501), 0);
    std::vector<test_service::ApiRequest> requests = accounts_.Requests();
    ASSERT_GT(requests.size(), bobsFirst);
    for (size_t i = bobsFirst; i < requests.size(); ++i) {
        std::string userId = test_service::FieldValue(requests[i].Fields, "UserID");
        EXPECT_TRUE(userId.empty() || userId == "1002") << requests[i].Name << " UserID " << userId;
    }
}

// Alice's log-out with a record typed just before it, against the service.
// The record of that text in the data set, 0 when none.
uint32_t LocalId(const std::string& text)
{
    TNModelReadGuard lock;
    for (int32_t i = 0; i < PIM[0]->Records->Count; ++i)
        if (PIM[0]->Records->Items[i]->Text.View() == text)
            return PIM[0]->Records->Items[i]->ID;
    return 0;
}

class LogoutSendsTest : public SyncWorld {
protected:
    bool OnService(const std::string& text) const
    {
        for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords))
            if (item.Deleted == 0 && item.Field("Text") == text)
                return true;
        return false;
    }
    // After a start, the service and the data file hold the newer text and
    // not the older one.
    void ExpectOnlyTheNewerAfterAStart(const std::string& older, const std::string& newer);
    bool Local(const std::string& text) const
    {
        TNModelReadGuard lock;
        for (int32_t i = 0; i < PIM[0]->Records->Count; ++i)
            if (PIM[0]->Records->Items[i]->Text.View() == text)
                return true;
        return false;
    }
    std::string RecordFile() const { return raf.Items[static_cast<size_t>(PIM[0]->RecordFileSlot())]->raFile; }
    // "Beru na vědomí" to a new alert of the data set, not sent yet.
    void AcceptUnsent(int32_t position, uint32_t id)
    {
        TNModelWriteGuard lock;
        TNPIMAlerts& alerts = PIM[position]->Alerts;
        ASSERT_TRUE(alerts.Resize(alerts.Count + 1));
        TNPIMAlert& alert = *alerts.Items[alerts.Count - 1];
        alert.ID = id;
        alert.Deleted = TNPIMAlert::kDeletedByUser;
        alert.DeletePending = true;
        alerts.NoteIDChanged(alerts.Count - 1);
        alerts.QueueForSave(alerts.Count - 1);
    }
    int Count(const std::string& name) const { return static_cast<int>(accounts_.RequestsNamed(name).size()); }
    // A whole pass, until nothing of it runs any more.
    void OnePassToItsEnd()
    {
        const int before = Count("get-users-organizers");
        g.FastSync("test");
        ASSERT_TRUE(RunUntil([&] {
            return Count("get-users-organizers") > before && g.NewSyncWanted == 0 && g.OnlineThreadRunning == 0 &&
                   plat::RunningThreadCount() == 0;
        }));
    }
    // A new record of that text, gone up: its service id in `id`.
    void RecordOnTheService(const std::string& text, uint32_t* id)
    {
        ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        g.FastSync("test");
        ASSERT_TRUE(RunUntilIdle());
        *id = LocalId(text);
        ASSERT_TRUE(*id != 0 && *id < kFirstLocalID);
    }
    void SignInAgain()
    {
        ASSERT_TRUE(host_->SignIn(kAliceLogin, kAlicePassword));
        ASSERT_TRUE(RunUntil([] { return g.UserLoginStatus == 1; }));
        ASSERT_TRUE(RunUntilIdle());
    }
    void LoadedAgainBeforeTheMatch(const std::string& text, bool stored, uint32_t* id);
};

// Why the pending record could not go up before the log-out.
struct NotSent {
    const char* name;
    std::function<void(test_service::AccountService&)> make;
};
const NotSent kSentOrNot[] = {
    {"online", nullptr},
    {"refused", [](auto& accounts) { accounts.ArmApiFault("upsync", test_service::ApiFault::Refuse()); }},
    {"offline", [](auto&) { g.Online = 0; }},
};

// What is pending goes up before the log-out; what cannot stays in the data
// file and goes up at the user's next sign-in.
TEST_F(LogoutSendsTest, ALogOutSendsWhatIsPendingFirst)
{
    for (const NotSent& row : kSentOrNot) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Porada ") + row.name;
        SignIn();
        WindowState.SetActivePage("Dnes");
        ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        if (row.make)
            row.make(accounts_);
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        EXPECT_EQ(OnService(text), row.make == nullptr) << "at the log-out";
        SignInAgain();
        EXPECT_TRUE(OnService(text)) << "after the next sign-in";
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// The reset removes the record file and its index after the last save; the
// next sign-in downloads everything again. Changes the service does not have
// are sent first, or keep the file.
TEST_F(LogoutSendsTest, TheDataFileResetStartsAnewWithoutLosingChanges)
{
    sync_.SeedRecord(501, "Na serveru");
    for (const NotSent& row : kSentOrNot) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Zmena ") + row.name;
        SignIn();
        WindowState.SetActivePage("Dnes");
        const std::string file = RecordFile();
        const std::string index = raf.Items[static_cast<size_t>(PIM[0]->RecordFileSlot())]->raIndexFile;
        ASSERT_TRUE(std::filesystem::exists(file));
        ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        if (row.make)
            row.make(accounts_);
        g.SessionEnd.AskForReset();
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        const bool sent = row.make == nullptr;
        EXPECT_EQ(OnService(text), sent);
        EXPECT_EQ(std::filesystem::exists(file), !sent);
        EXPECT_EQ(std::filesystem::exists(index), !sent);
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(),
                  sent ? TNSessionEnd::ResetOutcome::Done : TNSessionEnd::ResetOutcome::ChangesKept);
        SignInAgain();
        EXPECT_TRUE(Local("Na serveru"));
        EXPECT_TRUE(Local(text));
        EXPECT_TRUE(OnService(text));
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// An answer to an alert that the service has not confirmed keeps the file
// at a reset too: the next sign-in sends it. This service refuses the
// acceptance, as it would one of an alert it deleted already, and cannot
// say whether it has the alert handled: the user is told just that. The
// log-out asks again within its bound, but not at every turn of its wait.
TEST_F(LogoutSendsTest, AnUnconfirmedAlertAnswerKeepsTheDataFileAtAReset)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    const std::string file = RecordFile();
    ASSERT_NO_FATAL_FAILURE(AcceptUnsent(0, 77001));
    g.SessionEnd.AskForReset();
    const int asked = Count("get-alert-on-display-status");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::ChangesUnconfirmed);
    // About once a second over the log-out's 20 s.
    EXPECT_LE(Count("get-alert-on-display-status") - asked, 30);
}

// A status check that never went out (the sign-in it served ended first, as
// a log-out's cut-off ends it) tells nothing: the answer stays one the
// service may have, and a reset says just that, not that it was not sent.
TEST_F(LogoutSendsTest, AStatusCheckThatNeverWentOutLeavesTheAnswerUnconfirmed)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    ASSERT_NO_FATAL_FAILURE(AcceptUnsent(0, 77001));
    // The service refuses the acceptance: it may have the alert handled.
    g.SendAlertAnswersBeforeEnd(plat::MonotonicMilliseconds() + 60000);
    ASSERT_TRUE(g.AlertAnswerMayBeStored());
    const int asked = Count("get-alert-on-display-status");
    {
        const TNSignInScope served;
        ++g.SignInGeneration;
        g.SendAlertAnswersBeforeEnd(plat::MonotonicMilliseconds() + 60000);
    }
    EXPECT_EQ(Count("get-alert-on-display-status"), asked) << "the check went out";
    EXPECT_TRUE(g.AlertAnswerMayBeStored());
}

// Only the first data set's acceptances ever go up: one in a second data set
// never keeps the data file at a reset, or every reset would be refused.
TEST_F(LogoutSendsTest, AnAcceptanceThatNeverGoesUpDoesNotKeepTheDataFileAtAReset)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    const std::string file = RecordFile();
    ASSERT_TRUE(PIM.Append(FoundationHooks.CreatePIM(1)));
    ASSERT_NO_FATAL_FAILURE(AcceptUnsent(1, 77002));
    EXPECT_FALSE(g.AlertAnswersWaiting());
    g.SessionEnd.AskForReset();
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Alice's log-out against a service that takes the answers to alerts too,
// and sends an accepted alert's tombstone with the next download.
class LogoutAlertAnswersTest : public LogoutSendsTest {
protected:
    void SetUp() override
    {
        LogoutSendsTest::SetUp();
        routes_.OnAlertDeleted([this](uint32_t id) { sync_.Tombstone(test_service::kAlerts, id); });
    }
    // A desktop alert of the record, due in an hour (none rings meanwhile).
    uint32_t SeedAlert(uint32_t record)
    {
        return sync_.Seed(test_service::kAlerts, {{"UserID", std::to_string(kAliceID)},
                                                  {"OrganizerID", "501"},
                                                  {"RecordID", std::to_string(record)},
                                                  {"Type", "1"},
                                                  {"AlertTimestamp", std::to_string(plat::UnixSeconds() + 3600)}});
    }
    // As "Beru na vědomí", or a postpone, leaves the alert for the service.
    void Answer(uint32_t id, bool accepted, uint32_t postponedTo = 0)
    {
        TNModelWriteGuard lock;
        TNPIMAlerts& alerts = PIM[0]->Alerts;
        const int32_t pos = alerts.GetAlertPosByID(id);
        ASSERT_GE(pos, 0);
        TNPIMAlert& alert = *alerts.Items[pos];
        if (accepted) {
            alert.Deleted = TNPIMAlert::kDeletedByUser;
            alert.DeletePending = true;
        } else {
            alert.AlertTimestamp = postponedTo;
            alert.PostponePending = true;
        }
        alerts.QueueForSave(pos);
    }
    bool AnswerPending() const { return g.AlertAnswersWaiting(); }

    test_service::OneShotRoutes routes_{service_, accounts_};
    test_service::AccountActions actions_{accounts_, sync_, &routes_};
};

// A reset asked for right after an alert was accepted and another
// postponed: the log-out sends both answers, once each, and the data file
// goes. A service that answers neither keeps the file, and the log-out
// still ends; the user is not told that what went out was not sent.
TEST_F(LogoutAlertAnswersTest, ALogOutSendsTheAnswersToAlertsBeforeTheReset)
{
    const struct {
        const char* name;
        bool answering;
    } rows[] = {{"answering", true}, {"silent", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t record = sync_.SeedRecord(501, std::string("Porada ") + row.name);
        const uint32_t accepted = SeedAlert(record);
        const uint32_t postponed = SeedAlert(record);
        SignIn();
        WindowState.SetActivePage("Dnes");
        const std::string file = RecordFile();
        const auto postponedTo = static_cast<uint32_t>(plat::UnixSeconds() + 2 * 3600);
        Answer(accepted, true);
        Answer(postponed, false, postponedTo);
        if (!row.answering) {
            for (const char* name : {"delete-accepted-alert", "postpone-alert"})
                accounts_.ArmApiFault(name, test_service::ApiFault::Hold(), test_service::kAlways);
        }
        const size_t acceptsBefore = accounts_.RequestsNamed("delete-accepted-alert").size();
        const size_t postponesBefore = accounts_.RequestsNamed("postpone-alert").size();

        g.SessionEnd.AskForReset();
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        EXPECT_EQ(std::filesystem::exists(file), !row.answering);
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(),
                  row.answering ? TNSessionEnd::ResetOutcome::Done : TNSessionEnd::ResetOutcome::ChangesUnconfirmed);
        if (row.answering) {
            EXPECT_EQ(accounts_.RequestsNamed("delete-accepted-alert").size() - acceptsBefore, 1u);
            EXPECT_EQ(accounts_.RequestsNamed("postpone-alert").size() - postponesBefore, 1u);
            test_service::StoredItem stored;
            ASSERT_TRUE(sync_.Find(test_service::kAlerts, accepted, stored));
            EXPECT_NE(stored.Deleted, 0);
            ASSERT_TRUE(sync_.Find(test_service::kAlerts, postponed, stored));
            EXPECT_GE(stored.Number("AlertTimestamp"), postponedTo - 60u);
        }
        accounts_.DisarmApiFaults();
        accounts_.ReleaseHeld();
    }
}

// The service deleted the accepted alert already (an answer sent again
// after a kill, or an alert accepted elsewhere) and refuses the answer: the
// tombstone the next download brings ends the answer, and a reset is no
// longer refused for it.
TEST_F(LogoutAlertAnswersTest, ADownloadedTombstoneEndsAnAnswerTheServiceRefuses)
{
    const uint32_t alert = SeedAlert(sync_.SeedRecord(501, "Porada"));
    SignIn();
    WindowState.SetActivePage("Dnes");
    const std::string file = RecordFile();
    Answer(alert, true);
    accounts_.ArmApiFault("delete-accepted-alert", test_service::ApiFault::Refuse(), test_service::kAlways);
    ASSERT_TRUE(sync_.Tombstone(test_service::kAlerts, alert));
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(AnswerPending());

    g.SessionEnd.AskForReset();
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A note typed while the log-out waits, after its first save of the edited
// note, goes with its final save: the hook stands for the notes editor,
// which commits what was typed when its note is saved.
std::function<void()> saveEditedNote;

TEST_F(LogoutSendsTest, ANoteTypedWhileALogOutWaitsGoesWithItsFinalSave)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    std::string typed;
    saveEditedNote = [&] {
        if (!typed.empty()) {
            ASSERT_NE(NewRecord(501, typed.c_str()), 0u);
        }
        typed.clear();
    };
    PagesHooks.SaveEditedNote = [](int32_t) { saveEditedNote(); };
    TNScopeExit unhooked([] {
        PagesHooks.SaveEditedNote = nullptr;
        saveEditedNote = nullptr;
    });
    ASSERT_TRUE(g.BeginLogOut(false));
    typed = "Psano pri odhlaseni";
    while (g.LogOutWait() != TNLogOutStep::Done)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(g.EndLogOut(false));
    SignInAgain();
    EXPECT_TRUE(Local("Psano pri odhlaseni"));
}

// Each data sync of a record file takes a while, as on a slow disk.
class SlowSyncs : public plat::WriteRecorder {
public:
    void OnWrite(const std::string&, uint64_t, std::string_view) override {}
    void OnTruncate(const std::string&, uint64_t) override {}
    void OnSync(const std::string&) override { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
};

// Every upload's confirmation is saved before the next goes up; a turn of
// the log-out that falls in such a save takes it for more to come. All ten
// go up well within the log-out's time, and the reset asked with it resets.
TEST_F(LogoutSendsTest, ALogOutSendsEveryPendingChangeWhileTheConfirmationsAreSavedSlowly)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    const std::string file = RecordFile();
    constexpr int kChanges = 10;
    for (int i = 0; i < kChanges; ++i)
        ASSERT_NE(NewRecord(501, ("Pomalu " + std::to_string(i)).c_str()), 0u);
    SlowSyncs slow;
    plat::SetWriteRecorder(&slow);
    g.SessionEnd.AskForReset();
    const bool loggedOut = g.OdhlasUzivatele(false);
    plat::SetWriteRecorder(nullptr);
    ASSERT_TRUE(loggedOut);
    for (int i = 0; i < kChanges; ++i)
        EXPECT_TRUE(OnService("Pomalu " + std::to_string(i))) << i;
    EXPECT_EQ(LogLinesContaining("[g.OdhlasUzivatele] The sending ends: nothing pending can go up"), 1);
    EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Whether anything is pending is asked on the main thread at each turn of
// the log-out: a data set held by another thread is taken for an upload
// under way, not waited for.
TEST_F(LogoutSendsTest, ALogOutTurnDoesNotWaitForTheModelLock)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    ASSERT_NE(NewRecord(501, "Behem zamku"), 0u);
    ASSERT_TRUE(g.BeginLogOut(false));

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    bool released = false;
    std::thread holder([&] {
        TNModelWriteGuard lock;
        std::unique_lock<std::mutex> guard(mutex);
        held = true;
        changed.notify_all();
        // Let go by the test, or after 5 s by itself.
        changed.wait_for(guard, std::chrono::seconds(5), [&] { return release; });
        released = true;
    });
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return held; });
    }
    const TNLogOutStep step = g.LogOutWait();
    bool heldThroughTheTurn = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        heldThroughTheTurn = !released;
        release = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(heldThroughTheTurn) << "the turn waited for the lock";
    EXPECT_EQ(step, TNLogOutStep::SendingChanges);

    // The log-out's own bounds end its wait.
    while (g.LogOutWait() != TNLogOutStep::Done)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(g.EndLogOut(false));
    EXPECT_TRUE(OnService("Behem zamku"));
}

// Every write fails while the test runs, as on a full disk; the disk has
// space again when it ends.
struct FullDisk {
    FullDisk() { plat::FailAllWrites(true); }
    ~FullDisk() { plat::FailAllWrites(false); }
};

// The answer the log-out's question gets, and what it asked.
bool loseChanges = false;
std::string lossQuestion;
int resumed = 0;

struct LossHooks {
    LossHooks()
    {
        lossQuestion.clear();
        resumed = 0;
        SessionHooks.AskToLoseUnsavedChanges = [](const char* question) {
            lossQuestion = question;
            return loseChanges;
        };
        SessionHooks.ResumeAfterCancelledLogOut = [] { ++resumed; };
    }
    ~LossHooks() { SessionHooks = TNSessionHooks{}; }
};

int OnServiceCount(const test_service::SyncService& sync, const std::string& text)
{
    int count = 0;
    for (const test_service::StoredItem& item : sync.Items(test_service::kRecords))
        count += item.Deleted == 0 && item.Field("Text") == text ? 1 : 0;
    return count;
}

void LogoutSendsTest::ExpectOnlyTheNewerAfterAStart(const std::string& older, const std::string& newer)
{
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(OnServiceCount(sync_, newer), 1);
    EXPECT_EQ(OnServiceCount(sync_, older), 0);
    EXPECT_TRUE(Local(newer));
    EXPECT_FALSE(Local(older));
}

struct FullDiskLogOut {
    const char* name;
    bool reset;
    // The user's answer to losing the changes.
    bool lose;
};
const FullDiskLogOut kFullDiskLogOuts[] = {
    {"log-out, stays", false, false},
    {"reset, stays", true, false},
    {"log-out, loses", false, true},
    {"reset, loses", true, true},
};

// A new record the disk would not take is not sent either (it goes up only
// from the data file). A log-out or a reset then asks before it loses it:
// "Ne" keeps the user signed in with it, and once the disk takes it again it
// is written and goes up once; "Ano" logs out, and no message claims the
// change kept.
TEST_F(LogoutSendsTest, WhenTheDiskTakesNothingALogOutAsksBeforeItLosesAChange)
{
    for (const FullDiskLogOut& row : kFullDiskLogOuts) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Plny disk ") + row.name;
        SignIn();
        WindowState.SetActivePage("Dnes");
        LossHooks hooks;
        loseChanges = row.lose;
        {
            FullDisk full;
            ASSERT_NE(NewRecord(501, text.c_str()), 0u);
            g.SessionEnd.TakeResetWanted();
            if (row.reset)
                g.SessionEnd.AskForReset();
            EXPECT_EQ(g.OdhlasUzivatele(false), row.lose);
            EXPECT_EQ(OnServiceCount(sync_, text), 0);
            EXPECT_NE(lossQuestion.find(text), std::string::npos) << lossQuestion;
        }
        if (row.lose) {
            EXPECT_EQ(g.UserLoginStatus, 0);
            EXPECT_EQ(g.SessionEnd.TakeResetOutcome(),
                      row.reset ? TNSessionEnd::ResetOutcome::ChangesLost : TNSessionEnd::ResetOutcome::Done);
            EXPECT_EQ(resumed, 0);
            continue;
        }
        EXPECT_EQ(g.UserLoginStatus, 1);
        EXPECT_FALSE(g.SessionEnd.LogOutUnderWay());
        EXPECT_EQ(resumed, 1);
        EXPECT_TRUE(Local(text));
        EXPECT_FALSE(g.SessionEnd.ResetWanted()) << "a later log-out would reset";
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
        // Space again: the saver writes it, the log-out sends it.
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        EXPECT_FALSE(PIM[0]->WritesFailing());
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        EXPECT_EQ(OnServiceCount(sync_, text), 1);
        SignInAgain();
        EXPECT_TRUE(Local(text));
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(OnServiceCount(sync_, text), 1);
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// Whether any upload carried the text.
bool EverSent(const test_service::AccountService& accounts, const std::string& text)
{
    for (const test_service::ApiRequest& request : accounts.RequestsNamed("upsync"))
        if (test_service::FieldValue(request.Fields, "Text") == text)
            return true;
    return false;
}

// An upload that went out and got no answer in time may be stored: a reset
// keeps the data file and tells the user that whether the service has the
// change could not be found out, never that it was not sent. A new record's
// upload and an edit's.
TEST_F(LogoutSendsTest, AnUploadWithNoAnswerKeepsTheDataFileAtAResetUnconfirmed)
{
    for (const bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "an edit" : "a new record");
        const std::string text = std::string("Bez odpovedi ") + (edit ? "uprava" : "novy");
        SignIn();
        WindowState.SetActivePage("Dnes");
        const std::string file = RecordFile();
        uint32_t id = 0;
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(RecordOnTheService("Puvodni", &id));
        }
        accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold(), test_service::kAlways);
        if (edit)
            EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(text.c_str()); });
        else
            ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        g.SessionEnd.AskForReset();
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        EXPECT_GT(accounts_.Held(), 0) << "nothing went out";
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::ChangesUnconfirmed);
        accounts_.DisarmApiFaults();
        accounts_.ReleaseHeld();
    }
}

// A record edited twice: the first edit is on disk and waits for the
// service, the second is made on a full disk. The second goes up only once
// it is on disk, so no confirmation the disk refuses can leave the first to
// go up over it later. The log-out names it: "Ne" keeps it, and with space
// again it is written and sent; "Ano" drops it, and the service keeps the
// first edit, as the data file does.
TEST_F(LogoutSendsTest, AnOlderEditNeverGoesUpOverANewerOneOnAFullDisk)
{
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "loses" : "stays");
        const std::string original = std::string("Puvodni ") + (lose ? "a" : "b");
        const std::string first = std::string("Prvni uprava ") + (lose ? "a" : "b");
        const std::string second = std::string("Druha uprava ") + (lose ? "a" : "b");
        SignIn();
        WindowState.SetActivePage("Dnes");
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(RecordOnTheService(original, &id));
        // No pass runs between the edits: the first waits in the data file.
        EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(first.c_str()); });
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
        LossHooks hooks;
        loseChanges = lose;
        {
            FullDisk full;
            EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(second.c_str()); });
            ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
            EXPECT_FALSE(EverSent(accounts_, second)) << "sent before it was on disk";
            EXPECT_EQ(g.OdhlasUzivatele(false), lose);
            EXPECT_NE(lossQuestion.find(second), std::string::npos) << lossQuestion;
        }
        if (!lose) {
            g.SaveQueuedChanges();
            ASSERT_TRUE(plat::WaitForRunningThreads(60000));
            ASSERT_TRUE(g.OdhlasUzivatele(false));
        }
        SignInAgain();
        const std::string kept = lose ? first : second;
        EXPECT_EQ(OnServiceCount(sync_, kept), 1);
        EXPECT_TRUE(Local(kept));
        EXPECT_EQ(OnServiceCount(sync_, lose ? second : first), 0);
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// What reaches the service while the disk takes nothing after a record's
// first edit was written and waits for upload.
struct LaterOnService {
    const char* name;
    const char* suffix;
    // True when the second edit is the user's, made on the full disk and
    // sent as the session ends; false when the first edit goes up from the
    // data file and another device changes the record afterwards.
    bool lastChance;
    // The record is new, written offline under its temporary id.
    bool newRecord;
};
const LaterOnService kLaterOnService[] = {
    {"the user's second edit sent as the session ends", " a", true, false},
    {"a new record's second edit sent as the session ends", " n", true, true},
    {"another device's change after the first edit went up", " b", false, false},
};

// The confirmation of what went up cannot be written, so the data file keeps
// the first edit marked for upload. At the next start it must not go up over
// the newer text: the service and the data file end with the newer one.
TEST_F(LogoutSendsTest, AConfirmationTheDiskRefusedNeverLetsAnOlderCopyGoUp)
{
    for (const LaterOnService& row : kLaterOnService) {
        SCOPED_TRACE(row.name);
        const std::string original = std::string("Puvodni") + row.suffix;
        const std::string first = std::string("Prvni uprava") + row.suffix;
        const std::string newer = std::string("Novejsi text") + row.suffix;
        SignIn();
        WindowState.SetActivePage("Dnes");
        uint32_t id = 0;
        if (row.newRecord) {
            g.Online = 0;
            id = NewRecord(501, first.c_str());
            ASSERT_GE(id, kFirstLocalID);
        } else {
            ASSERT_NO_FATAL_FAILURE(RecordOnTheService(original, &id));
            // No pass runs between here and the full disk: the edit waits in
            // the data file.
            EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(first.c_str()); });
        }
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
        {
            FullDisk full;
            g.Online = 1;
            if (row.lastChance)
                EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(newer.c_str()); });
            ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
            if (row.lastChance) {
                EXPECT_EQ(OnServiceCount(sync_, newer), 0) << "sent before it was on disk";
                g.SaveAndListChangesAtRisk();
                g.SendChangesAtRiskBeforeEnd();
            } else {
                ASSERT_EQ(OnServiceCount(sync_, first), 1) << "the first edit goes up from the data file";
                ASSERT_TRUE(sync_.Change(test_service::kRecords, id, {{"Text", newer}}));
            }
            ASSERT_EQ(OnServiceCount(sync_, newer), 1);
            ASSERT_TRUE(g.OdhlasUzivatele(true));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheNewerAfterAStart(first, newer));
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        EXPECT_FALSE(PIM[0]->HasUnsavedChanges()) << "the data file holds the newer text";
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// Every write fails, over bytes a file holds too (the confirmations'
// journal included), as on a disk that fails or was remounted read-only.
struct DiskRefusingEverything {
    DiskRefusingEverything()
    {
        plat::FailAllWrites(true);
        plat::FailWritesInPlace(true);
    }
    ~DiskRefusingEverything()
    {
        plat::FailWritesInPlace(false);
        plat::FailAllWrites(false);
    }
};

std::string toldOfCopies;

// How many uploads carried the text over the record of that id.
int SentOver(const test_service::AccountService& accounts, const std::string& text, uint32_t id)
{
    int count = 0;
    for (const test_service::ApiRequest& request : accounts.RequestsNamed("upsync"))
        count += test_service::FieldValue(request.Fields, "Text") == text &&
                         test_service::FieldValue(request.Fields, "UpSyncID") == std::to_string(id)
                     ? 1
                     : 0;
    return count;
}

// A record's first edit goes up from the data file while the disk refuses
// every write, its confirmation and the journal's slot included. Another
// device then changes the record, and its text comes down; the program ends
// before the disk takes anything. At the next start the data file's first
// edit must not go up over the other text: the record keeps the other
// device's text on both sides, the edit stays as a record of its own, and
// the user is told.
TEST_F(LogoutSendsTest, AnEditWhoseConfirmationNothingKeptNeverGoesUpOverANewerCopy)
{
    const std::string original = "Puvodni v";
    const std::string first = "Prvni uprava v";
    const std::string newer = "Novejsi text v";
    toldOfCopies.clear();
    FoundationHooks.MessageBox = [](const char* text, const char*, uint32_t) {
        toldOfCopies += text;
        return int32_t{mrOk};
    };
    SignIn();
    WindowState.SetActivePage("Dnes");
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RecordOnTheService(original, &id));
    // No pass runs between here and the failing disk: the edit waits in the
    // data file.
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(first.c_str()); });
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
    {
        DiskRefusingEverything refusing;
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_EQ(OnServiceCount(sync_, first), 1) << "the first edit goes up from the data file";
        const std::vector<TNChangeAtRisk> atRisk = g.SaveAndListChangesAtRisk();
        ASSERT_EQ(atRisk.size(), 1u);
        ASSERT_TRUE(atRisk[0].OnTheService) << "nothing names the copy that went up";
        ASSERT_TRUE(sync_.Change(test_service::kRecords, id, {{"Text", newer}}));
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_TRUE(Local(newer)) << "the other device's text came down";
        ASSERT_TRUE(g.OdhlasUzivatele(true));
    }
    ASSERT_EQ(SentOver(accounts_, first, id), 1);
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SentOver(accounts_, first, id), 1) << "the older edit went up over the newer text";
    test_service::StoredItem onService;
    ASSERT_TRUE(sync_.Find(test_service::kRecords, id, onService));
    EXPECT_EQ(onService.Field("Text"), newer);
    EXPECT_EQ(LocalId(newer), id);
    // Which text is newer cannot be told here: the edit is kept as a record
    // of its own, on both sides, and the user is told of it.
    EXPECT_EQ(OnServiceCount(sync_, first), 1);
    EXPECT_NE(LocalId(first), 0u);
    EXPECT_NE(LocalId(first), id);
    EXPECT_NE(toldOfCopies.find(first), std::string::npos) << toldOfCopies;
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_FALSE(PIM[0]->HasUnsavedChanges());
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    FoundationHooks.MessageBox = nullptr;
}

// A new record whose upload answer was lost is confirmed by the copy the
// next download brings, while the disk takes nothing, and another device
// then changes it. The data file still holds the record's first text under
// its temporary id: at the next start it must not go up over the newer one.
TEST_F(LogoutSendsTest, AConfirmationByADownloadedCopyTheDiskRefusedNeverLetsAnOlderCopyGoUp)
{
    const std::string first = "Prvni text c";
    const std::string newer = "Novejsi text c";
    SignIn();
    WindowState.SetActivePage("Dnes");
    g.Online = 0;
    const uint32_t id = NewRecord(501, first.c_str());
    ASSERT_GE(id, kFirstLocalID);
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
    g.Online = 1;
    accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
    // The copy comes down on the full disk, not in the pass that lost the
    // answer. Every time: libcurl sends a request once more when a
    // kept-alive connection closes without an answer.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::CloseBeforeAnswer(), test_service::kAlways);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil(
        [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
    accounts_.DisarmApiFaults();
    uint32_t serviceId = 0;
    for (const test_service::StoredItem& item : sync_.Items(test_service::kRecords)) {
        if (item.Field("Text") == first)
            serviceId = item.ID;
    }
    ASSERT_NE(serviceId, 0u) << "the service stored it; its answer was lost";
    ASSERT_EQ(LocalId(first), id);
    {
        FullDisk full;
        const int before = Count("get-records");
        g.FastSync("test");
        ASSERT_TRUE(RunUntil([&] {
            return Count("get-records") > before && g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0 &&
                   g.NewSyncWanted == 0;
        }));
        ASSERT_EQ(LocalId(first), serviceId) << "confirmed by its downloaded copy";
        ASSERT_TRUE(sync_.Change(test_service::kRecords, serviceId, {{"Text", newer}}));
        ASSERT_TRUE(g.OdhlasUzivatele(true));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheNewerAfterAStart(first, newer));
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
}

// An edit made after a confirmation the disk refused, and written once the
// disk takes it, is the user's change: it goes up at the next start.
TEST_F(LogoutSendsTest, AnEditWrittenAfterAnUnsavedConfirmationStillGoesUp)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RecordOnTheService("Puvodni c", &id));
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set("Prvni uprava c"); });
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    {
        FullDisk full;
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_EQ(OnServiceCount(sync_, "Prvni uprava c"), 1);
        // Nothing more goes up in this run.
        g.Online = 0;
    }
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set("Druha uprava c"); });
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(OnServiceCount(sync_, "Druha uprava c"), 1);
    EXPECT_TRUE(Local("Druha uprava c"));
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
}

// The journal names the copy of the data file that a refused confirmation
// covers. A later edit written over it, with the program killed before the
// journal's slot was written over (here: the journal put back as it was),
// is not that copy: it goes up at the next start.
TEST_F(LogoutSendsTest, AJournalEntryConfirmsOnlyTheCopyTheFileHeldWhenItWasNoted)
{
    const std::string first = "Prvni uprava e";
    const std::string second = "Druha uprava e";
    SignIn();
    WindowState.SetActivePage("Dnes");
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RecordOnTheService("Puvodni e", &id));
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(first.c_str()); });
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    std::string journal = RecordFile();
    journal.replace(journal.rfind(".dld"), 4, ".confirmed");
    std::string named;
    {
        FullDisk full;
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_EQ(OnServiceCount(sync_, first), 1);
        // Nothing more goes up in this run.
        g.Online = 0;
        ASSERT_TRUE(plat::ReadWholeFile(journal, named));
    }
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(second.c_str()); });
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
    Restart(false, [&] { ASSERT_TRUE(plat::WriteFileAtomically(journal, named)); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(OnServiceCount(sync_, second), 1) << "confirmed as the copy that went up";
    EXPECT_EQ(OnServiceCount(sync_, first), 0);
    EXPECT_TRUE(Local(second));
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
}

// Without its journal (here a folder stands where the file would be made),
// a confirmation the disk refused is named nowhere: it is a change at risk,
// told as one the service has, kept by "Ne" and written once there is space.
TEST_F(LogoutSendsTest, AConfirmationNamedNowhereIsAChangeAtRisk)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RecordOnTheService("Puvodni d", &id));
    EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set("Prvni uprava d"); });
    std::string journal = RecordFile();
    journal.replace(journal.rfind(".dld"), 4, ".confirmed");
    Restart(true, [&] {
        std::filesystem::remove(journal);
        std::filesystem::create_directory(journal);
    });
    ASSERT_FALSE(HasFatalFailure());
    LossHooks hooks;
    loseChanges = false;
    {
        FullDisk full;
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_EQ(OnServiceCount(sync_, "Prvni uprava d"), 1);
        const std::vector<TNChangeAtRisk> atRisk = g.ChangesAtRisk();
        ASSERT_EQ(atRisk.size(), 1u);
        EXPECT_EQ(atRisk[0].UploadCode, 0) << "nothing to send at the end of the session";
        EXPECT_TRUE(atRisk[0].OnTheService) << "not to be logged as lost everywhere";
        EXPECT_FALSE(g.OdhlasUzivatele(false));
        EXPECT_NE(
            lossQuestion.find("„Prvni uprava d“ (na serveru Dalmora je, ale v tomto počítači zůstala starší verze"),
            std::string::npos)
            << lossQuestion;
        // A new record the data file never held leaves no copy there to go
        // up again once it went up as the session ends.
        ASSERT_NE(NewRecord(501, "Novy d"), 0u);
        g.SendChangesAtRiskBeforeEnd();
        ASSERT_EQ(OnServiceCount(sync_, "Novy d"), 1);
        EXPECT_EQ(g.ChangesAtRisk().size(), 1u);
    }
    EXPECT_EQ(g.UserLoginStatus, 1);
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(g.ChangesAtRisk().empty());
    WindowState.SetActivePage("Dnes");
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    std::filesystem::remove(journal);
}

// A new record made on a full disk goes up as the session ends only once
// its temporary id is marked as gone out: the installation's file takes the
// mark over the room it was made with, as a full disk still does. A file that
// takes no write at all keeps the record back: a later run would hand its id
// out again, and the service take that record for this one.
struct MarkAtTheEnd {
    const char* name;
    // A folder stands where the installation's file is.
    bool noWrite;
};
const MarkAtTheEnd kMarksAtTheEnd[] = {
    {"the full disk takes the mark in the file's room", false},
    {"the installation's file takes no write", true},
};

TEST_F(LogoutSendsTest, ANewRecordGoesUpAsTheSessionEndsOnlyWithItsTemporaryIdMarked)
{
    const std::string file = plat::CommonAppDataFolder() + App.DirProducer + "/" + App.DirName + "/instid.dat";
    for (const MarkAtTheEnd& row : kMarksAtTheEnd) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Nova na konci ") + (row.noWrite ? "b" : "a");
        SignIn();
        WindowState.SetActivePage("Dnes");
        std::string installation;
        ASSERT_TRUE(plat::ReadWholeFile(file, installation));
        if (row.noWrite) {
            ASSERT_TRUE(std::filesystem::remove(file));
            ASSERT_TRUE(std::filesystem::create_directory(file));
            ASSERT_TRUE(plat::WriteFileAtomically(file + "/obstacle", "x"));
        }
        uint32_t id = 0;
        {
            FullDisk full;
            id = NewRecord(501, text.c_str());
            ASSERT_GE(id, kFirstLocalID);
            ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
            ASSERT_EQ(OnServiceCount(sync_, text), 0) << "sent before it was on disk";
            g.SaveAndListChangesAtRisk();
            g.SendChangesAtRiskBeforeEnd();
            EXPECT_EQ(OnServiceCount(sync_, text), row.noWrite ? 0 : 1);
        }
        if (row.noWrite) {
            std::filesystem::remove_all(file);
            ASSERT_TRUE(plat::WriteFileAtomically(file, installation));
        }
        const std::map<int32_t, uint32_t> marks = Dirs.LoadTemporaryIdMarks();
        const auto mark = marks.find(TNPIM::kUploadRecords);
        EXPECT_EQ(mark != marks.end() && mark->second >= id, !row.noWrite) << "the mark on disk";
        // With space again the record is written, and goes up once.
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        EXPECT_EQ(OnServiceCount(sync_, text), 1);
    }
}

struct NamedAtRisk {
    const char* name;
    // Makes the change while the disk takes nothing.
    std::function<void()> make;
    // The words the question names it by.
    const char* named;
    // The change is on disk.
    std::function<bool()> written;
};

// Every kind of change the disk would not take is named in the log-out's
// question in words the user knows; "Ne" keeps it, and with space again the
// saver writes it and the notice of the failing saves goes.
TEST_F(LogoutSendsTest, TheLogOutNamesEveryChangeTheDiskWouldNotTake)
{
    const NamedAtRisk rows[] = {
        {"a note by its first words",
         [this] {
             const uint32_t id = NewRecord(501, "");
             EditRecord(id, [](TNPIMRecord& record) {
                 record.Type = rtNote;
                 record.Note.Set("Koupit barvy a stetce\r\na jeste papir");
             });
         },
         "Koupit barvy a stetce", [] { return !PIM[0]->HasUnsavedChanges(); }},
        {"an accepted alert by its record",
         [this] {
             const uint32_t recordId = NewRecord(501, "Zubar");
             TNModelWriteGuard lock;
             TNPIMAlerts& alerts = PIM[0]->Alerts;
             ASSERT_TRUE(alerts.Resize(alerts.Count + 1));
             TNPIMAlert& alert = *alerts.Items[alerts.Count - 1];
             alert.ID = 77002;
             alert.RecordID = recordId;
             alert.Deleted = TNPIMAlert::kDeletedByUser;
             alert.DeletePending = true;
             alerts.NoteIDChanged(alerts.Count - 1);
             alerts.QueueForSave(alerts.Count - 1);
         },
         "upozornění k záznamu „Zubar“", [] { return !PIM[0]->HasUnsavedChanges(); }},
        {"the settings",
         [] {
             ::Setup.SetValue("Settings_TestValue", 7, TNSetupItem::kInt32);
             EXPECT_FALSE(::Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View())));
         },
         "nastavení programu", [] { return !::Setup.WriteFailing(); }},
    };
    for (const NamedAtRisk& row : rows) {
        SCOPED_TRACE(row.name);
        SignIn();
        WindowState.SetActivePage("Dnes");
        LossHooks hooks;
        loseChanges = false;
        {
            FullDisk full;
            row.make();
            EXPECT_FALSE(g.OdhlasUzivatele(false));
            EXPECT_NE(lossQuestion.find(row.named), std::string::npos) << lossQuestion;
            EXPECT_TRUE(g.SaveFailing());
        }
        EXPECT_EQ(g.UserLoginStatus, 1);
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        EXPECT_TRUE(row.written());
        EXPECT_FALSE(g.SaveFailing()) << "the notice stays after space came back";
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// Space freed with nothing else happening: the saver, trying again, writes
// what waited and sends at once the new record the passes held back for the
// disk, not with the next ordinary pass.
TEST_F(LogoutSendsTest, SpaceFreedIsUsedAtOnce)
{
    accounts_.SetSyncInterval(1200);
    SignIn();
    WindowState.SetActivePage("Dnes");
    {
        FullDisk full;
        ASSERT_NE(NewRecord(501, "Drzeno pro disk"), 0u);
        ASSERT_NO_FATAL_FAILURE(OnePassToItsEnd());
        ASSERT_FALSE(OnService("Drzeno pro disk"));
    }
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_FALSE(g.SaveFailing());
    // Only the pass the saver asked for can send it: the next ordinary one
    // is twenty minutes away.
    EXPECT_TRUE(RunUntil([&] { return OnService("Drzeno pro disk"); }, 20000));
}

// The data folder's space as the file system would tell it.
std::atomic<uint64_t> freeBytes{0};
bool FreeBytes(const std::string&, uint64_t& bytes)
{
    bytes = freeBytes.load();
    return true;
}

// After a failed save the saver waits before it tries again, but not for
// space freed meanwhile: what waited is written at once.
TEST_F(LogoutSendsTest, TheSaversWaitEndsForSpaceFreed)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    plat::SetFreeSpaceProvider(&FreeBytes);
    TNScopeExit realSpace([] { plat::SetFreeSpaceProvider(nullptr); });
    freeBytes = 0;
    {
        FullDisk full;
        ASSERT_NE(NewRecord(501, "Pred uvolnenim"), 0u);
        g.SaveQueuedChanges();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        ASSERT_TRUE(PIM[0]->WritesFailing());
    }
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_TRUE(g.SaveFailing()) << "tried again although nothing changed";
    freeBytes = 1 << 20;
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    EXPECT_FALSE(g.SaveFailing());
    EXPECT_FALSE(PIM[0]->HasUnsavedChanges());
}

// The message names what is at risk once; a change put at risk after it
// brings the message again, naming it.
TEST_F(LogoutSendsTest, ASaveFailureMessageComesAgainForAChangeNotToldOf)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    FullDisk full;
    ASSERT_NE(NewRecord(501, "Prvni v ohrozeni"), 0u);
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_TRUE(g.SaveFailing());
    const std::string message = g.TakeSaveFailureMessage();
    EXPECT_NE(message.find("Prvni v ohrozeni"), std::string::npos) << message;
    EXPECT_FALSE(g.NewChangeAtRisk());
    g.NoteChangesAtRisk();
    EXPECT_FALSE(g.NewChangeAtRisk()) << "told of twice";

    // Settings the program changed itself bring no second message; the
    // questions name them.
    ::Setup.SetString("SettingsLastPage", "Poznamky", TNSetupItem::kText32);
    EXPECT_FALSE(::Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View())));
    ASSERT_TRUE(::Setup.WriteFailing());
    g.NoteChangesAtRisk();
    EXPECT_FALSE(g.NewChangeAtRisk()) << "told again of the settings alone";

    ASSERT_NE(NewRecord(501, "Druha v ohrozeni"), 0u);
    g.NoteChangesAtRisk();
    EXPECT_TRUE(g.NewChangeAtRisk());
    const std::string again = g.TakeSaveFailureMessage();
    EXPECT_NE(again.find("Druha v ohrozeni"), std::string::npos) << again;
    EXPECT_NE(again.find("nastavení programu"), std::string::npos) << again;
    EXPECT_FALSE(g.NewChangeAtRisk());
}

// The end of the session closes the log-out's question unanswered: what is
// at risk takes its last chance, as at any end with nobody to ask, and only
// what cannot go up either is logged as lost.
TEST_F(LogoutSendsTest, TheEndOfTheSessionUnderTheLogOutsQuestionSendsWhatIsAtRisk)
{
    const std::string text = "Konec relace pod otazkou";
    SignIn();
    WindowState.SetActivePage("Dnes");
    LossHooks hooks;
    SessionHooks.AskToLoseUnsavedChanges = [](const char* question) {
        lossQuestion = question;
        // As the end of the session closes the question.
        c.ExitAllowed = 1;
        g.SessionEnd.SetNobodyToAsk(true);
        return false;
    };
    {
        FullDisk full;
        ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        EXPECT_TRUE(g.OdhlasUzivatele(false));
        c.ExitAllowed = 0;
        g.SessionEnd.SetNobodyToAsk(false);
    }
    EXPECT_NE(lossQuestion.find(text), std::string::npos) << lossQuestion;
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(OnServiceCount(sync_, text), 1);
}

// A downloaded update lets the exit end the program at once, but the user is
// still there: a log-out the user asks for still asks before it loses a
// change, and "Ne" keeps the user signed in with it.
TEST_F(LogoutSendsTest, ALogOutAfterAnUpdateCameStillAsksBeforeItLosesAChange)
{
    const std::string text = "Po stazeni aktualizace";
    SignIn();
    WindowState.SetActivePage("Dnes");
    LossHooks hooks;
    loseChanges = false;
    c.ExitAllowed = 1;
    TNScopeExit exitAllowed([] { c.ExitAllowed = 0; });
    {
        FullDisk full;
        ASSERT_NE(NewRecord(501, text.c_str()), 0u);
        EXPECT_FALSE(g.OdhlasUzivatele(false));
    }
    EXPECT_NE(lossQuestion.find(text), std::string::npos) << lossQuestion;
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(g.UserLoginStatus, 1);
    EXPECT_TRUE(Local(text));
}

struct SessionEnd {
    const char* name;
    std::function<void(test_service::AccountService&)> make;
};
const SessionEnd kSessionEnds[] = {
    {"answering", nullptr},
    {"refusing", [](auto& accounts) { accounts.ArmApiFault("upsync", test_service::ApiFault::Refuse()); }},
};

// At the end of the session nobody answers a question: a change the disk
// would not take goes up before the program ends, once; only what cannot
// go up either is lost (the log, on the same full disk, cannot tell).
TEST_F(LogoutSendsTest, AtTheEndOfTheSessionWhatTheDiskWouldNotTakeGoesUpFirst)
{
    for (const SessionEnd& row : kSessionEnds) {
        SCOPED_TRACE(row.name);
        const std::string text = std::string("Konec relace ") + row.name;
        SignIn();
        WindowState.SetActivePage("Dnes");
        {
            FullDisk full;
            ASSERT_NE(NewRecord(501, text.c_str()), 0u);
            if (row.make)
                row.make(accounts_);
            ASSERT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0; }));
            // The exit saves once more before it looks for changes at risk.
            ASSERT_EQ(g.SaveAndListChangesAtRisk().size(), 1u);
            g.SendChangesAtRiskBeforeEnd();
            // What is still at risk is what the closing log-out logs as lost.
            EXPECT_EQ(g.ChangesAtRisk().size(), row.make == nullptr ? 0u : 1u);
            ASSERT_TRUE(g.OdhlasUzivatele(true));
        }
        const bool sent = row.make == nullptr;
        EXPECT_EQ(OnServiceCount(sync_, text), sent ? 1 : 0);
        accounts_.DisarmApiFaults();
        Restart(false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(Local(text), sent);
        EXPECT_EQ(OnServiceCount(sync_, text), sent ? 1 : 0);
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// A new record left pending in the data file, loaded again by the next
// start, whose first download has not reached its match with the new items
// yet (the service refuses the records' download): the service answers
// everything else, until the test disarms the faults. `stored`: the service
// stored the record in the earlier run and its answer was lost.
void LogoutSendsTest::LoadedAgainBeforeTheMatch(const std::string& text, bool stored, uint32_t* id)
{
    SignIn();
    WindowState.SetActivePage("Dnes");
    g.Online = 0;
    *id = NewRecord(501, text.c_str());
    ASSERT_GE(*id, kFirstLocalID);
    g.SaveQueuedChanges();
    ASSERT_TRUE(plat::WaitForRunningThreads(60000));
    ASSERT_FALSE(PIM[0]->HasUnsavedChanges());
    g.Online = 1;
    // No download of this run or the next brings the copy.
    accounts_.ArmApiFault("get-records", test_service::ApiFault::Refuse(), test_service::kAlways);
    if (stored) {
        accounts_.ArmApiFault("upsync", test_service::ApiFault::CommitThenClose());
        g.FastSync("test");
        ASSERT_TRUE(RunUntil(
            [] { return g.SyncCounters.Failed[TNPIM::kUploadRecords].load() >= 1 && g.OnlineThreadRunning == 0; }));
        ASSERT_EQ(OnServiceCount(sync_, text), 1) << "the service stored it; its answer was lost";
    }
    const int downloads = Count("get-records");
    Restart(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([&] {
        return Count("get-records") > downloads && g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0;
    }));
    ASSERT_TRUE(g.MatchNewItemsFirst);
    ASSERT_EQ(LocalId(text), *id);
    WindowState.SetActivePage("Dnes");
}

// What happens before the last chance.
struct LoadedAgainAtTheEnd {
    const char* name;
    const char* suffix;
    bool stored;
    // The service does not answer the first chance's look.
    bool firstLookUnanswered;
};
const LoadedAgainAtTheEnd kLoadedAgainAtTheEnd[] = {
    {"never sent", " a", false, false},
    {"stored in the earlier run, its answer lost", " b", true, false},
    {"the first chance's look unanswered", " c", false, true},
};

// The first download's match has not come when the session ends with
// nobody to ask, and the disk took nothing of an edit of a new record
// loaded again: the last chance asks the service what the record's
// temporary id stored and sends the edit, once. A chance that could send
// nothing is not spent: the closing log-out takes it again.
TEST_F(LogoutSendsTest, TheLastChanceDoesNotWaitForTheFirstDownloadsMatch)
{
    for (const LoadedAgainAtTheEnd& row : kLoadedAgainAtTheEnd) {
        SCOPED_TRACE(row.name);
        const std::string first = std::string("Nacteno znovu") + row.suffix;
        const std::string newer = std::string("Na konci relace") + row.suffix;
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(LoadedAgainBeforeTheMatch(first, row.stored, &id));
        {
            FullDisk full;
            EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(newer.c_str()); });
            ASSERT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0; }));
            ASSERT_EQ(g.SaveAndListChangesAtRisk().size(), 1u);
            c.ExitAllowed = 1;
            g.SessionEnd.SetNobodyToAsk(true);
            if (row.firstLookUnanswered)
                accounts_.ArmApiFault("get-one-record", test_service::ApiFault::CloseBeforeAnswer(),
                                      test_service::kAlways);
            ASSERT_TRUE(g.MatchNewItemsFirst);
            g.TakeLastChance();
            // Its worker may outlast its bound on a busy machine.
            ASSERT_TRUE(plat::WaitForRunningThreads(60000));
            EXPECT_EQ(g.LastChance.Taken(), !row.firstLookUnanswered);
            EXPECT_EQ(g.ChangesAtRisk().empty(), !row.firstLookUnanswered);
            accounts_.DisarmApiFaults();
            // The closing log-out's final save.
            ASSERT_TRUE(g.OdhlasUzivatele(true));
            c.ExitAllowed = 0;
            g.SessionEnd.SetNobodyToAsk(false);
        }
        EXPECT_EQ(OnServiceCount(sync_, newer), 1);
        EXPECT_EQ(OnServiceCount(sync_, first), 0);
        Restart(false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(OnServiceCount(sync_, newer), 1) << "after the next start";
        EXPECT_EQ(OnServiceCount(sync_, first), 0) << "after the next start";
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// At the end of the session an edit the disk did not take goes up, and the
// service holds it past the bound: it may be stored, and the log says so
// rather than call it lost.
TEST_F(LogoutSendsTest, AnEditSentAtTheEndWithNoAnswerIsNotCalledLost)
{
    const std::string edited = "Na konci bez odpovedi";
    SignIn();
    WindowState.SetActivePage("Dnes");
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(RecordOnTheService("Pred koncem", &id));
    {
        FullDisk full;
        EditRecord(id, [&](TNPIMRecord& record) { record.Text.Set(edited.c_str()); });
        ASSERT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0; }));
        ASSERT_EQ(g.SaveAndListChangesAtRisk().size(), 1u);
        EXPECT_EQ(g.LostChangeLines(g.ChangesAtRisk()).front().rfind("Lost, neither on disk nor on the service", 0), 0u)
            << "never sent";
        accounts_.ArmApiFault("upsync", test_service::ApiFault::Hold(), test_service::kAlways);
        c.ExitAllowed = 1;
        g.SessionEnd.SetNobodyToAsk(true);
        g.TakeLastChance();
        ASSERT_TRUE(RunUntil([this] { return accounts_.Held() > 0; })) << "nothing went out";
        // Its answer still awaited, or the wait given up: the same.
        const std::vector<std::string> lines = g.LostChangeLines(g.ChangesAtRisk());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().rfind("Not on disk, sent with no answer: perhaps on the service", 0), 0u)
            << lines.front();
        accounts_.DisarmApiFaults();
        accounts_.ReleaseHeld();
        ASSERT_TRUE(plat::WaitForRunningThreads(60000));
        ASSERT_TRUE(g.OdhlasUzivatele(true));
        c.ExitAllowed = 0;
        g.SessionEnd.SetNobodyToAsk(false);
    }
}

// The same state, the user there: a log-out makes no download, so it asks
// the service about the new record itself, sends it within its bound and
// does not wait the bound out; a reset is done.
TEST_F(LogoutSendsTest, ALogOutBeforeTheFirstDownloadsMatchSendsANewRecordLoadedAgain)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "log-out");
        const std::string text = std::string("Pred prvnim stazenim ") + (reset ? "r" : "o");
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(LoadedAgainBeforeTheMatch(text, false, &id));
        const std::string file = RecordFile();
        const int late = LogLinesContaining("did not go up in time");
        if (reset)
            g.SessionEnd.AskForReset();
        ASSERT_TRUE(g.OdhlasUzivatele(false));
        accounts_.DisarmApiFaults();
        EXPECT_EQ(OnServiceCount(sync_, text), 1);
        EXPECT_EQ(LogLinesContaining("did not go up in time"), late) << "waited its bound out";
        if (reset) {
            EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        SignInAgain();
        EXPECT_TRUE(Local(text));
        EXPECT_EQ(OnServiceCount(sync_, text), 1) << "after the next sign-in";
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

// A reset asked for while the answer to an alert is still on the network,
// before a service that answers each request in 3.5 s: the log-out waits
// for it within its own bound, as it waits for an upload, and resets. The
// answer cut off by the alert display's own bound may be stored: the
// log-out asks the service before it sends it again, which a service that
// deleted the alert already would refuse.
TEST_F(LogoutAlertAnswersTest, AResetWaitsForAnAnswerStillOnItsWay)
{
    const struct {
        const char* name;
        bool refusesAgain;
    } rows[] = {{"the service takes it again", false}, {"the service refuses it again", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t accepted = SeedAlert(sync_.SeedRecord(501, std::string("Porada pomalu ") + row.name));
        SignIn();
        WindowState.SetActivePage("Dnes");
        const std::string file = RecordFile();
        const int acceptsBefore = Count("delete-accepted-alert");
        if (row.refusesAgain) {
            accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Delay(3500),
                                  test_service::kAlways);
            accounts_.ArmApiFault("delete-accepted-alert", test_service::ApiFault::Delay(3500));
            accounts_.ArmApiFault("delete-accepted-alert", test_service::ApiFault::Refuse(), test_service::kAlways);
        } else {
            accounts_.ArmApiFault("delete-accepted-alert", test_service::ApiFault::Delay(3500), test_service::kAlways);
        }
        Answer(accepted, true);
        // The alert display sends it with its own short bound.
        const int sentBefore = LogLinesContaining("ApiReq=delete%2Daccepted%2Dalert");
        std::thread display([] { g.SendAlertAnswers(); });
        ASSERT_TRUE(RunUntil([&] { return LogLinesContaining("ApiReq=delete%2Daccepted%2Dalert") > sentBefore; }));
        g.SessionEnd.AskForReset();
        const bool loggedOut = g.OdhlasUzivatele(false);
        display.join();
        ASSERT_TRUE(loggedOut);
        EXPECT_EQ(g.SessionEnd.TakeResetOutcome(), TNSessionEnd::ResetOutcome::Done);
        EXPECT_FALSE(std::filesystem::exists(file));
        test_service::StoredItem stored;
        ASSERT_TRUE(sync_.Find(test_service::kAlerts, accepted, stored));
        EXPECT_NE(stored.Deleted, 0);
        if (row.refusesAgain) {
            EXPECT_EQ(Count("delete-accepted-alert") - acceptsBefore, 1);
        }
        accounts_.DisarmApiFaults();
        ASSERT_TRUE(RunUntil([&] { return accounts_.InFlight() == 0; }));
    }
}

// "Beru na vědomí", and a reset 1.6 s later, while the pass the answer
// asked for downloads from a service that answers each request in 6 s: the
// pass starts no further download, and the answer gets what is left of the
// log-out's bound. Whatever the machine's speed, the user is never told
// that an answer the service has was not sent.
TEST_F(LogoutAlertAnswersTest, AResetRightAfterAnAnswerToASlowServiceSendsItFirst)
{
    const uint32_t accepted = SeedAlert(sync_.SeedRecord(501, "Porada u pomalého serveru"));
    SignIn();
    WindowState.SetActivePage("Dnes");
    const std::string file = RecordFile();
    accounts_.ArmApiFault(test_service::AccountService::kEveryRequest, test_service::ApiFault::Delay(6000),
                          test_service::kAlways);
    const int downloadsBefore = LogLinesContaining("Calling Sync2UsersOrganizers");
    const int recordsBefore = Count("get-records");
    Answer(accepted, true);
    g.FastSync("test");
    ASSERT_TRUE(RunUntil([&] { return LogLinesContaining("Calling Sync2UsersOrganizers") > downloadsBefore; }));
    plat::SleepMilliseconds(1600);
    g.SessionEnd.AskForReset();
    ASSERT_TRUE(g.OdhlasUzivatele(false));
    const TNSessionEnd::ResetOutcome outcome = g.SessionEnd.TakeResetOutcome();
    // What the service does with the requests still on their way is done.
    ASSERT_TRUE(RunUntil([&] { return accounts_.InFlight() == 0; }));
    test_service::StoredItem stored;
    ASSERT_TRUE(sync_.Find(test_service::kAlerts, accepted, stored));
    const bool onTheService = stored.Deleted != 0;
    EXPECT_EQ(LogLinesContaining("a log-out began: no further download"), 1);
    EXPECT_EQ(Count("get-records"), recordsBefore) << "a download started after the reset";
    if (outcome == TNSessionEnd::ResetOutcome::Done) {
        EXPECT_TRUE(onTheService);
        EXPECT_FALSE(std::filesystem::exists(file));
    } else {
        EXPECT_EQ(outcome, TNSessionEnd::ResetOutcome::ChangesUnconfirmed)
            << "the service has the answer: " << onTheService;
    }
    accounts_.DisarmApiFaults();
}

// At the end of the session nobody answers: an answer to an alert that the
// disk would not take goes up with the other changes at risk.
TEST_F(LogoutAlertAnswersTest, AtTheEndOfTheSessionAnAnswerTheDiskWouldNotTakeGoesUp)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "postponed");
        const uint32_t alert = SeedAlert(sync_.SeedRecord(501, accept ? "Konec prijato" : "Konec odlozeno"));
        SignIn();
        WindowState.SetActivePage("Dnes");
        const auto postponedTo = static_cast<uint32_t>(plat::UnixSeconds() + 2 * 3600);
        const size_t before = Count(accept ? "delete-accepted-alert" : "postpone-alert");
        {
            FullDisk full;
            // The pass that would send it is not waited for.
            accounts_.ArmApiFault("api-sync", test_service::ApiFault::Hold(), test_service::kAlways);
            Answer(alert, accept, postponedTo);
            ASSERT_EQ(g.SaveAndListChangesAtRisk().size(), 1u);
            accounts_.DisarmApiFaults();
            accounts_.ReleaseHeld();
            ASSERT_TRUE(RunUntil([] { return g.OnlineThreadRunning == 0 && plat::RunningThreadCount() == 0; }));
            c.ExitAllowed = 1;
            g.SessionEnd.SetNobodyToAsk(true);
            g.TakeLastChance();
            EXPECT_TRUE(g.ChangesAtRisk().empty());
            ASSERT_TRUE(g.OdhlasUzivatele(true));
            c.ExitAllowed = 0;
            g.SessionEnd.SetNobodyToAsk(false);
        }
        EXPECT_EQ(Count(accept ? "delete-accepted-alert" : "postpone-alert") - before, 1u);
        test_service::StoredItem stored;
        ASSERT_TRUE(sync_.Find(test_service::kAlerts, alert, stored));
        if (accept)
            EXPECT_NE(stored.Deleted, 0);
        else
            EXPECT_GE(stored.Number("AlertTimestamp"), postponedTo - 60u);
        Restart(false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RunUntilIdle());
        WindowState.SetActivePage("Dnes");
        ASSERT_TRUE(g.OdhlasUzivatele(false));
    }
}

} // namespace
} // namespace online_test
