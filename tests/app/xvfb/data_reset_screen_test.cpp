// Runs under Xvfb (CTest label "xvfb"): "Nápověda", "Resetovat datový
// soubor..." answered "Ano" right after a task was saved. The task reaches
// the service before the record file goes with the log-out, and the next
// sign-in through the login page downloads everything again into a new
// record file. With the task's upload held, the window answers while the
// log-out waits, and the file stays. An alert's "Beru na vědomí" just before
// goes up with the log-out too, and a slow service's never makes the reset
// say something untrue.
#include "model/pim.h"
#include "model/records.h"
#include "platform/core/bus_client.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kTaskText = "Vyzvednout vysvedceni";
constexpr const char* kLastPage = ", next page at once = 0";
constexpr const char* kLogOutBegins = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
constexpr const char* kSendingRanOut = "The pending changes did not go up in time";
// A message no window acts on: only whether the main thread answers counts.
constexpr uint32_t kNoOperation = 0;
constexpr const char* kAlertText = "Klice";
constexpr const char* kUnconfirmed = "Whether the service has them could not be found out";
constexpr const char* kAnswerSent = "[TNDownload::Post][DATA]  ApiReq=delete%2Daccepted%2Dalert";
// "Beru na vědomí" in an alert window of a one-line text, from its top left
// corner.
constexpr plat::TPoint kAcceptLink{319, 65};

class DataResetOnScreen : public RealProgramOnScreen {
protected:
    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    // Starts the program with an alert of the service's due at once, its
    // window shown; the alert's record on the service.
    void StartWithAnAlertShown(std::unique_ptr<testenv::Child>& copy, ScreenWindow& alert, uint32_t& record)
    {
        ASSERT_TRUE(WithdrawServiceAlerts());
        ASSERT_TRUE(AddServiceAlert(1, kAlertText));
        copy = StartSignedIn();
        ASSERT_NE(FocusedMainWindow(copy->Pid()).id, 0u);
        ASSERT_TRUE(WaitForAlertWindow(copy->Pid(), alert, kScreenHangMs)) << "the alert did not show";
        SettledScreenPng(alert.area);
        record = ServiceRecordWithText(kAlertText);
        ASSERT_NE(record, 0u);
    }

    // The service has the alert of the record answered.
    bool Answered(uint32_t record)
    {
        for (const ServiceItem& item : ServiceItems(kServiceAlerts, "RecordID"))
            if (item.value == std::to_string(record))
                return item.deleted;
        return false;
    }
};

TEST_F(DataResetOnScreen, TheResetSendsATaskSavedJustBeforeAndDownloadsEverythingAgain)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_TRUE(std::filesystem::exists(RecordFile()));
    // The first sign-in found an empty data folder: what it downloaded is
    // everything.
    const int downloadedAtStart = DownloadedSoFar();
    ASSERT_GT(downloadedAtStart, 0);

    ASSERT_TRUE(SaveNewTask(pid, kTaskText));

    // At once, before a pass can take the task up: the reset, and "Ano".
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "no log-out after Ano";

    // The task went up first; the record file went with the log-out.
    EXPECT_NE(ServiceRecordWithText(kTaskText), 0u) << UploadDiagnosis();
    EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "the reset left the record file";
    EXPECT_EQ(Count(ProgramLog(), "The data file is kept"), 0);

    // Signed in again, everything the service holds comes down once more.
    const int lastPages = Count(ProgramLog(), kLastPage);
    ASSERT_TRUE(SignInOnTheLoginPage(pid));
    ASSERT_TRUE(WaitForLog(kLastPage, lastPages + 1, kScreenHangMs)) << "no download after the sign-in";
    EXPECT_GE(DownloadedSoFar() - downloadedAtStart, downloadedAtStart) << "not everything came down again";
    EXPECT_TRUE(std::filesystem::exists(RecordFile()));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(StoredRecordText(ServiceRecordWithText(kTaskText)), kTaskText);
}

// "Beru na vědomí", then at once the reset and "Ano", the service
// answering: the answer goes up before the record file goes, once, and the
// user is told nothing. The download of the pass the click starts takes a
// few seconds, so that the log-out begins while it runs.
TEST_F(DataResetOnScreen, TheResetSendsAnAlertAcceptedJustBeforeAndResets)
{
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow alert;
    uint32_t record = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAnAlertShown(copy, alert, record));
    const pid_t pid = copy->Pid();
    auto answered = [&] { return Answered(record); };
    ASSERT_FALSE(answered());

    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=get-records&kind=delay&ms=3000&times=1"), "done\n");
    const std::string before = ProgramLog();
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "no log-out after Ano";

    EXPECT_TRUE(answered()) << "the answer did not reach the service";
    EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "the reset left the record file";
    EXPECT_EQ(Count(ProgramLog(), "The data file is kept"), 0);
    EXPECT_EQ(Count(ProgramLog(), kAnswerSent) - Count(before, kAnswerSent), 1);
    EXPECT_TRUE(EndsOnSigterm(*copy));
}

// A service that answers every request only after 6 s: "Beru na vědomí",
// then at once the reset and "Ano". The log-out's wait may or may not see
// the answer through; either the reset is done, or the user is told the
// truth: never that a change the service then has was not sent.
TEST_F(DataResetOnScreen, WithEveryAnswerSixSecondsLateTheResetSaysNothingUntrueOfAnAnswer)
{
    std::unique_ptr<testenv::Child> copy;
    ScreenWindow alert;
    uint32_t record = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithAnAlertShown(copy, alert, record));
    const pid_t pid = copy->Pid();
    auto answered = [&] { return Answered(record); };

    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=*&kind=delay&ms=6000&times=always"), "done\n");
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "no log-out after Ano";

    const bool kept = std::filesystem::exists(RecordFile());
    if (kept) {
        ScreenWindow told;
        EXPECT_TRUE(WaitForNewWindow(pid, known, told, "Resetovat", kScreenHangMs)) << "the user was told nothing";
    }
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    EXPECT_TRUE(testenv::WaitUntil(answered, kScreenHangMs)) << "the answer never reached the service";
    if (kept) {
        EXPECT_EQ(Count(ProgramLog(), kUnconfirmed), 1) << "told that the answer the service has was not sent";
    }
    EXPECT_TRUE(EndsOnSigterm(*copy));
}

// The service holds the upload of a task saved just before the reset: after
// "Ano" the window goes on answering while the log-out waits for the task to
// go up; when the wait runs out the record file is kept and the user told.
TEST_F(DataResetOnScreen, WithTheUploadHeldTheWindowAnswersAndTheUserIsToldTheFileStays)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=delay&ms=-1&times=always"), "done\n");
    ASSERT_TRUE(SaveNewTask(pid, kTaskText));
    ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; }))
        << "the task never went out";

    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    const int logOuts = Count(ProgramLog(), kLogOutBegins);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLogOutBegins, logOuts + 1)) << "no log-out after Ano";

    // The main window answers while the log-out waits.
    plat::BusWindow main;
    for (const plat::BusWindow& window : plat::ListBusWindows("TfrmMainDLMR1"))
        main = window.pid == pid ? window : main;
    ASSERT_EQ(main.pid, pid);
    int64_t result = 0;
    ASSERT_EQ(plat::SendBusMessage(main, kNoOperation, 0, 0, testenv::kHangMs, result), plat::BusSendResult::Answered);
    EXPECT_EQ(Count(ProgramLog(), kSendingRanOut), 0) << "answered only once the wait was over";

    // The wait runs out; the file stays, and the user is told so.
    ScreenWindow told;
    ASSERT_TRUE(WaitForNewWindow(pid, known, told, "Resetovat", kScreenHangMs)) << "the user was told nothing";
    EXPECT_EQ(Count(ProgramLog(), kSendingRanOut), 1);
    EXPECT_EQ(Count(ProgramLog(), "The data file is kept"), 1);
    EXPECT_TRUE(std::filesystem::exists(RecordFile()));
    ASSERT_TRUE(FocusWindow(told.id));
    ASSERT_TRUE(PressKeys("Return"));
    EXPECT_TRUE(WaitUntilUnmapped(pid, told.id));
    // On the login page a close ends the copy at once, before the closing
    // utility would grant it its grace: a signal ends it as the session does.
    ASSERT_TRUE(copy->Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    EXPECT_TRUE(ExitedWithZero(status)) << status;
}

} // namespace
