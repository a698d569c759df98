// Runs under Xvfb (CTest label "xvfb"): a service that answers every
// request, each only after 4 s. The display's check of a due alert gives up
// sooner, as do the answers to alerts; a slow service is no offline one,
// though: the status bar never says offline, the alert shows on time, and a
// log-out sends the task made meanwhile.
#include "platform/core/clock.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kAlertText = "Zpozdeni";
constexpr const char* kTaskText = "Odeslat pri odhlaseni";
constexpr const char* kSlowEveryRequest = "/__test/api-fault?name=*&kind=delay&ms=4000&times=always";
constexpr const char* kOfflineShown = "[g.UpdateConnectionStatusText] the status bar shows: offline";
constexpr const char* kOwnBoundRanOut = "[g.PostToApi][SLOW]";
constexpr const char* kLogOutBegins = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
constexpr const char* kSendingEnds = "[g.OdhlasUzivatele] The sending ends: ";
constexpr const char* kRecordsEnd = "[TNGlobal::Sync2Records][END]";

class SlowServiceOnScreen : public RealProgramOnScreen {
protected:
    void TearDown() override
    {
        copy_.reset();
        RealProgramOnScreen::TearDown();
    }

    int Logged(const std::string& line) const { return Count(ProgramLog(), line); }
    // How often the log holds `line` from `from` up to the first `until`.
    int LoggedBetween(size_t from, const std::string& until, const std::string& line) const
    {
        const std::string log = ProgramLog();
        if (from >= log.size())
            return 0;
        const size_t end = log.find(until, from);
        return Count(log.substr(from, end == std::string::npos ? std::string::npos : end - from), line);
    }

    std::unique_ptr<testenv::Child> copy_;
};

TEST_F(SlowServiceOnScreen, NeverSaysOfflineShowsTheDueAlertAndALogOutSendsWhatIsPending)
{
    ASSERT_TRUE(WithdrawServiceAlerts());
    copy_ = StartSignedIn();
    const pid_t pid = copy_->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    // Due well inside a minute: the clock's tick at the full minute runs
    // the display too.
    const auto [record, due] = AddServiceAlertMidMinute(25, kAlertText);
    ASSERT_NE(due, 0);
    // The alert and then its record come down at the service's usual pace.
    ASSERT_TRUE(WaitForLog("<RecordID>" + std::to_string(record) + "</RecordID>", 1, kScreenHangMs))
        << "the alert did not come down";
    ASSERT_TRUE(WaitForLog(kRecordsEnd, Logged(kRecordsEnd) + 1, kScreenHangMs)) << "the records did not come down";
    const size_t slowFrom = ProgramLog().size();
    ASSERT_EQ(Get(baseUrl_ + kSlowEveryRequest), "done\n");
    ASSERT_LT(plat::UnixSeconds(), due) << "the alert fell due before the service slowed down";

    // The display's check gives up on the slow service and shows the alert.
    ScreenWindow alert;
    ASSERT_TRUE(WaitForAlertWindow(pid, alert, static_cast<int>((due - plat::UnixSeconds()) * 1000) + kScreenHangMs))
        << "no alert window";
    EXPECT_LE(plat::UnixSeconds() - due, testenv::kHangMs / 1000) << "the alert showed late";

    // A new task, saved right after a run of the pass ended: the pass it
    // asks for sends it first, so the log-out waits for one slow pass, not
    // for the downloads of one under way.
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText(kTaskText));
    ASSERT_TRUE(WaitForLog(kRunEnd, Logged(kRunEnd) + 1, kScreenHangMs)) << "no run of the pass ended";
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(EditorClosesAfterItsSave(pid, known, editor));
    const int loginPages = Logged(kLoginPageShown);
    ASSERT_TRUE(LogOutByTheMenu(pid));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "the log-out did not end";

    EXPECT_EQ(LiveServiceRecordsWithText(kTaskText), 1) << UploadDiagnosis();
    EXPECT_EQ(Logged(std::string(kSendingEnds) + "offline"), 0) << LogFrom(kLogOutBegins);
    // While signed in: the log-out's end cuts off what is still on the way.
    EXPECT_EQ(LoggedBetween(slowFrom, kSendingEnds, kOfflineShown), 0) << "the status bar said offline";
    // Else the walk never met a request's own bound, and showed nothing.
    EXPECT_GT(LoggedBetween(slowFrom, kSendingEnds, kOwnBoundRanOut), 0);
    EXPECT_TRUE(EndsOnSigterm(*copy_));
}

} // namespace
