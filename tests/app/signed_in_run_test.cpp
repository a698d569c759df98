// The delivered program, signed in automatically for a remembered account
// against the test service on loopback, ended and shown from outside: by the
// closing utility, by SIGTERM, by its window's close and by a second copy.
#include "killer/closing_utility.h"
#include "tests/app/real_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace real_program;
using SteadyClock = std::chrono::steady_clock;

constexpr uint32_t kChangedRecord = 9001;
constexpr const char* kChangedText = "Zmeneno jinde";
constexpr const char* kChangedTextInQuery = "Zmeneno%20jinde";
constexpr const char* kRecordsDownloaded = "records downloaded = ";
constexpr const char* kReallySaved = "[TNPIM::Save][FINISH] really_saved = ";

// The numbers that follow `key` in the log, in order.
std::vector<int> NumbersAfter(const std::string& log, const std::string& key)
{
    std::vector<int> numbers;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + key.size()))
        numbers.push_back(std::atoi(log.c_str() + at + key.size()));
    return numbers;
}

int LastNumberAfter(const std::string& log, const std::string& key)
{
    const std::vector<int> numbers = NumbersAfter(log, key);
    return numbers.empty() ? 0 : numbers.back();
}

int SumOfNumbersAfter(const std::string& log, const std::string& key)
{
    int sum = 0;
    for (int number : NumbersAfter(log, key))
        sum += number;
    return sum;
}

// A file's identity and last change: an atomic rewrite changes the one or
// the other (a freed inode number may come back). Zeros when missing.
struct FileVersion {
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const FileVersion& other) const
    {
        return inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileVersion VersionOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_ino, info.st_mtim};
}

class SignedInRun : public RealProgram {
protected:
    // The log of the copy StartSignedIn started last.
    std::string CopyLog() const { return ProgramLog().substr(copyLogFrom_); }

    // Another party changes a record on the service; waits until a run of
    // the program has downloaded it and ended, and the screen updates it
    // queued are worked off: the copy is idle then.
    void ChangeOnTheServiceAndWaitForTheDownload()
    {
        const int changesBefore = Count(ProgramLog(), kRecordsChanged);
        ASSERT_EQ(Get(baseUrl_ + "/__test/sync/change?type=1&id=" + std::to_string(kChangedRecord) +
                      "&Text=" + kChangedTextInQuery),
                  "changed\n");
        ASSERT_TRUE(WaitForLog(kRecordsChanged, changesBefore + 1)) << ProgramLog();
        const std::string log = ProgramLog();
        const size_t downloaded = log.rfind(kRecordsChanged);
        ASSERT_TRUE(testenv::WaitUntil([&] { return ProgramLog().find(kRunEnd, downloaded) != std::string::npos; }));
        ASSERT_TRUE(WaitForScreenUpdates());
    }

    // The files the end of the run must rewrite, as they are now.
    struct Written {
        FileVersion users;
        FileVersion settings;
    };
    Written WrittenNow() const { return {VersionOf(UsersListPath()), VersionOf(SettingsPath())}; }

    // The end of a signed-in run: exit status 0 with the close's END line,
    // after it only the end of the process, the change in the data file and
    // the settings and the user list written anew.
    void ExpectAnOrderlyEnd(int status, const Written& before)
    {
        const std::string log = ProgramLog();
        EXPECT_TRUE(ExitedWithZero(status)) << status;
        EXPECT_EQ(Count(log, kEndLine), 1) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        EXPECT_NE(log.find("[g.OdhlasUzivatele][BEGIN] closing_application = 1"), std::string::npos);
        // After it only the window and the program's objects go.
        const std::vector<std::string> after = LinesAfterTheEnd();
        ASSERT_FALSE(after.empty());
        EXPECT_NE(after.back().find(kLastLine), std::string::npos) << after.back();
        for (const std::string& line : after) {
            const bool teardown =
                line.find("Destroy]") != std::string::npos || line.find("[TNPIMRecords::Resize]") != std::string::npos;
            EXPECT_TRUE(teardown) << "logged after the END line: " << line;
        }
        ExpectEverythingSaved(before);
    }

    // The user list and the settings written anew, the downloaded change in
    // the data file.
    void ExpectEverythingSaved(const Written& before)
    {
        const Written written = WrittenNow();
        EXPECT_FALSE(written.users == before.users) << "the user list was written";
        EXPECT_FALSE(written.settings == before.settings) << "the settings were written";
        EXPECT_NE(written.settings.inode, 0u);
        EXPECT_EQ(StoredRecordText(kChangedRecord), kChangedText);
    }
};

// A first download is written as it comes in: a copy killed once it is
// shown starts again from its record file, without downloading it all again.
TEST_F(SignedInRun, ACopyKilledAfterItsFirstDownloadStartsFromItsRecordFile)
{
    auto copy = StartSignedIn();
    const int downloaded = LastNumberAfter(CopyLog(), kRecordsDownloaded);
    ASSERT_GT(downloaded, 200) << "the demo account's records";
    // Every item downloaded is written before the kill: the saves since the
    // start wrote at least as many.
    ASSERT_TRUE(testenv::WaitUntil([&] { return SumOfNumbersAfter(CopyLog(), kReallySaved) >= downloaded; }))
        << "what came down is not on disk";
    ASSERT_TRUE(copy->Signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));

    auto again = StartSignedIn();
    EXPECT_LT(LastNumberAfter(CopyLog(), kRecordsDownloaded), downloaded / 10) << "everything came down again";
    EXPECT_TRUE(ClosingUtilityEnds(*again));
}

TEST_F(SignedInRun, TheDemoAlertDueAMinuteAfterTheStartOpensItsWindowInTime)
{
    // The service started in SetUp; its first alert falls due a minute
    // later, so surely a minute from here. A pass looks for due alerts: the
    // one running when it fell due may miss it, the next opens it, and its
    // window may come after that pass's end line. Found only at the clock's
    // next whole minute, it would open passes later.
    constexpr const char* kOpened = "]][BringToFront]";
    const auto surelyDue = SteadyClock::now() + std::chrono::minutes(1);
    auto copy = StartSignedIn();
    std::this_thread::sleep_until(surelyDue);
    const int passesWhenDue = Count(ProgramLog(), kPassEnd);
    ASSERT_TRUE(WaitForLog(kOpened, 1, 60000 + testenv::kHangMs)) << ProgramLog();
    const std::string log = ProgramLog();
    EXPECT_LE(Count(log.substr(0, log.find(kOpened)), kPassEnd) - passesWhenDue, 2) << log;
    EXPECT_NE(ProgramLog().find("ApiReq=get%2Dalert%2Don%2Ddisplay%2Dstatus"), std::string::npos);
    ASSERT_TRUE(copy->Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    EXPECT_TRUE(ExitedWithZero(status));
}

TEST_F(SignedInRun, TheClosingUtilityEndsItWithEverythingSaved)
{
    auto copy = StartSignedIn();
    ChangeOnTheServiceAndWaitForTheDownload();
    const Written before = WrittenNow();

    // The hide on WM_CLOSE starts a pass, which the close waits for once it
    // has saved: the grace, bounded only to catch a hang, lets it end.
    EXPECT_EQ(RunClosingUtilitySteps(testenv::kHangMs), 0);
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    ExpectAnOrderlyEnd(status, before);
}

TEST_F(SignedInRun, APassTheServiceHoldsIsCutOffAndTheClosingUtilityFindsAnOrderlyEnd)
{
    auto copy = StartSignedIn();
    ChangeOnTheServiceAndWaitForTheDownload();
    const Written before = WrittenNow();
    // The service now holds every pass until it stops. The window's close
    // hides it and starts a pass; the exit saves, then cuts the held pass
    // off instead of waiting for it, and ends within the utility's grace.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=get-users-organizers&kind=delay&ms=-1&times=always"), "done\n");
    SendClose();
    ASSERT_TRUE(testenv::WaitUntil([&] { return std::atoi(Get(baseUrl_ + "/__test/api-held").c_str()) > 0; }))
        << "no pass reached the held request";
    EXPECT_EQ(RunClosingUtilitySteps(testenv::kHangMs), 0);
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    ExpectAnOrderlyEnd(status, before);
    const std::string log = ProgramLog();
    EXPECT_NE(log.find("[g.CutOffSignInForExit]"), std::string::npos) << "the held pass was not cut off";
    EXPECT_EQ(log.find("[TfrmMainDLMR1::timerCloseAppTimer][ERROR]"), std::string::npos) << "the exit waited for its bound";
}

TEST_F(SignedInRun, SigtermEndsItWithEverythingSaved)
{
    auto copy = StartSignedIn();
    ChangeOnTheServiceAndWaitForTheDownload();
    const Written before = WrittenNow();

    ASSERT_TRUE(copy->Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status, 25000 + testenv::kHangMs));
    EXPECT_TRUE(ExitedWithZero(status)) << status;
    // The end waits for a pass in progress and no more: had it waited out
    // its bound for the online thread, it would have said so.
    EXPECT_EQ(Count(ProgramLog(), "The online thread did not end; closing."), 0);
    ExpectAnOrderlyEnd(status, before);
}

TEST_F(SignedInRun, TheCloseButtonHidesItAndASecondCopyShowsItAgain)
{
    auto copy = StartSignedIn();
    SendClose();
    EXPECT_TRUE(WaitForLog("[FormCloseQuery][END] CanClose = 0", 1));
    // Offscreen there is no tray to hide in: the window goes to the task bar.
    EXPECT_NE(LogFrom("[FormCloseQuery][BEGIN]").find("[TrayIcon::HideApplication]"), std::string::npos);
    // That it runs on, the second copy's restore below shows: only a running
    // copy answers it.
    int status = 0;
    EXPECT_FALSE(copy->Wait(status, 0)) << "it runs on";
    EXPECT_EQ(Count(ProgramLog(), "[FormClose][BEGIN]"), 0);

    // A second copy shows it and ends.
    testenv::Child second;
    ASSERT_TRUE(second.Spawn({program_}));
    ASSERT_TRUE(second.Wait(status));
    EXPECT_TRUE(ExitedWithZero(status));
    EXPECT_TRUE(WaitForLog("[RestoreMainWindow] wmRestoreMainWindow received.", 1));
    // Brought to the front, which only a visible window is.
    EXPECT_TRUE(testenv::WaitUntil([&] {
        return LogFrom("[RestoreMainWindow]").find("[TfrmMainDLMR1::SetMainWindowAsForeground][BringToFront]") !=
               std::string::npos;
    }));
    EXPECT_FALSE(copy->Wait(status, 0)) << "the first copy runs on";

    ASSERT_TRUE(copy->Signal(SIGTERM));
    ASSERT_TRUE(copy->Wait(status));
    EXPECT_TRUE(ExitedWithZero(status));
}

} // namespace
