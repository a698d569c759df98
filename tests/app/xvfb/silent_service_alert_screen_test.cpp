// Runs under Xvfb (CTest label "xvfb"): alerts while the service takes every
// request and answers none, as a stopped one does. "Beru na vědomí" then is
// in the record file at once: a copy killed or quit before the service
// answered sends it at its next start, once, and the alert never rings
// again, not even after a reset downloads everything anew. An alert that
// falls due meanwhile shows within seconds of its time.
#include "model/alerts.h"
#include "model/pim.h"
#include "platform/core/clock.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kAlertText = "Vypadek";
constexpr const char* kHoldEveryRequest = "/__test/api-fault?name=*&kind=delay&ms=-1&times=always";
constexpr const char* kAnswerSent = "[TNDownload::Post][DATA]  ApiReq=delete%2Daccepted%2Dalert";
constexpr const char* kAlertShown = "]][BringToFront]";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";
constexpr const char* kLastPage = ", next page at once = 0";
constexpr const char* kRecordsEnd = "[TNGlobal::Sync2Records][END]";
constexpr int kMinuteMs = 60 * 1000;
// "Beru na vědomí" in an alert window of a one-line text, from its top left
// corner.
constexpr plat::TPoint kAcceptLink{319, 65};

class SilentServiceAlertsOnScreen : public RealProgramOnScreen {
protected:
    // The service's alert of the record; id 0 when it has none.
    ServiceItem ServiceAlertOf(uint32_t recordId, const std::string& field)
    {
        for (const ServiceItem& alert : ServiceItems(kServiceAlerts, "RecordID")) {
            if (alert.value == std::to_string(recordId)) {
                for (const ServiceItem& item : ServiceItems(kServiceAlerts, field)) {
                    if (item.id == alert.id)
                        return item;
                }
            }
        }
        return {};
    }
    bool ServiceHasTheAnswer(uint32_t recordId) { return ServiceAlertOf(recordId, "RecordID").deleted; }
    // How often the log holds `needle` from `from` on.
    int CountSince(size_t from, const std::string& needle) const
    {
        const std::string log = ProgramLog();
        return Count(from < log.size() ? log.substr(from) : std::string(), needle);
    }
    // Whether the record file holds the alert accepted and not confirmed.
    bool StoredAnswerPending(uint32_t recordId)
    {
        bool pending = false;
        ReadStoredData([&](TNPIM& pim) {
            for (int32_t i = 0; i < pim.Alerts.Count; ++i) {
                const TNPIMAlert& alert = *pim.Alerts.Items[i];
                pending = pending || (alert.RecordID == recordId && alert.DeletePending);
            }
        });
        return pending;
    }
    // Only the test's alert, due at once: the demo's would ring meanwhile.
    void StartWithTheAlertShown(ScreenWindow& alert)
    {
        ASSERT_TRUE(WithdrawServiceAlerts());
        ASSERT_TRUE(AddServiceAlert(1, kAlertText));
        copy_ = StartSignedIn();
        pid_ = copy_->Pid();
        ASSERT_NE(FocusedMainWindow(pid_).id, 0u);
        ASSERT_TRUE(WaitForAlertWindow(pid_, alert, kScreenHangMs)) << "the alert did not show";
        SettledScreenPng(alert.area);
    }
    // A copy a test left running ends before the fixture's folders go.
    void TearDown() override
    {
        copy_.reset();
        RealProgramOnScreen::TearDown();
    }

    std::unique_ptr<testenv::Child> copy_;
    pid_t pid_ = 0;
};

// How the copy that answered the alert ends.
enum class Ending { Killed, Quit };

class AnsweredAlertOfASilentServiceOnScreen : public SilentServiceAlertsOnScreen,
                                              public ::testing::WithParamInterface<Ending> {
protected:
    // Killed as by a crash, or "Soubor", "Ukončit aplikaci".
    void End()
    {
        if (GetParam() == Ending::Killed) {
            ASSERT_TRUE(copy_->Signal(SIGKILL));
        } else {
            ScreenWindow menu;
            ASSERT_NE(FocusedMainWindow(pid_).id, 0u);
            const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid_));
            ASSERT_TRUE(PressKeys("alt+s"));
            ASSERT_TRUE(WaitForNewMenu(pid_, known, menu)) << "no menu opened";
            // Its last item.
            ASSERT_TRUE(PressKeys("Up"));
            ASSERT_TRUE(PressKeys("Return"));
        }
        // The exit waits on the silent service for a bounded while.
        int status = -1;
        ASSERT_TRUE(copy_->Wait(status, 3 * kScreenHangMs)) << "the copy did not end";
    }
};

TEST_P(AnsweredAlertOfASilentServiceOnScreen, TheAnswerGoesUpOnceAtTheNextStartAndTheAlertNeverRingsAgain)
{
    ScreenWindow alert;
    ASSERT_NO_FATAL_FAILURE(StartWithTheAlertShown(alert));
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);

    // The service stops answering; the answer is saved at once and goes out
    // into the silence: from the pass the click starts, or, while that pass
    // waits on an earlier request, from the clock's next full minute.
    ASSERT_EQ(Get(baseUrl_ + kHoldEveryRequest), "done\n");
    const size_t clicked = ProgramLog().size();
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    ASSERT_TRUE(
        testenv::WaitUntil([&] { return CountSince(clicked, kSaveEnd) > 0 && CountSince(clicked, kAnswerSent) > 0; },
                           kMinuteMs + kScreenHangMs))
        << "the answer was not saved and sent";
    ASSERT_NO_FATAL_FAILURE(End());
    EXPECT_TRUE(StoredAnswerPending(record)) << "the record file lost the answer";
    ASSERT_FALSE(ServiceHasTheAnswer(record));

    // The service answers again: the next start sends the answer, once, and
    // the alert does not ring.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    const size_t restarted = ProgramLog().size();
    copy_ = StartSignedIn();
    pid_ = copy_->Pid();
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceHasTheAnswer(record); }, kScreenHangMs))
        << "the answer never reached the service";
    // One more pass: a second send would have gone out by its end.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, kScreenHangMs));
    EXPECT_EQ(CountSince(restarted, kAnswerSent), 1);

    // The reset downloads everything again: the alert comes down answered.
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid_, question));
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "no log-out after Ano";
    const int lastPages = Count(ProgramLog(), kLastPage);
    ASSERT_TRUE(SignInOnTheLoginPage(pid_));
    ASSERT_TRUE(WaitForLog(kLastPage, lastPages + 1, kScreenHangMs)) << "no download after the sign-in";
    // Each pass ends with a display, and the download takes a few passes
    // after its last page of records: five passes later the alert has had
    // its chance to ring.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 5, kScreenHangMs));
    EXPECT_EQ(CountSince(restarted, kAlertShown), 0) << "the answered alert rang again";
    EXPECT_EQ(CountSince(restarted, kAnswerSent), 1);
    EXPECT_TRUE(ClosingUtilityEnds(*copy_));
}

INSTANTIATE_TEST_SUITE_P(Endings, AnsweredAlertOfASilentServiceOnScreen,
                         ::testing::Values(Ending::Killed, Ending::Quit),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::Killed ? "Killed" : "Quit";
                         });

// The service stops answering before the alert falls due: the display asks
// it whether the alert was handled elsewhere, gets no answer, and shows the
// alert within seconds of its time.
TEST_F(SilentServiceAlertsOnScreen, AnAlertDueWhileTheServiceIsSilentShowsOnTime)
{
    ASSERT_TRUE(WithdrawServiceAlerts());
    copy_ = StartSignedIn();
    pid_ = copy_->Pid();
    ASSERT_NE(FocusedMainWindow(pid_).id, 0u);
    // Due well inside a minute: the clock's tick at the full minute runs
    // the display too, and would hide a display that waits on the pass.
    const auto [record, due] = AddServiceAlertMidMinute(25, kAlertText);
    ASSERT_NE(due, 0);
    // The copy has the alert, and then its record, before the service stops
    // answering: a pass fetches the alerts before the records, and an alert
    // whose record never came has nothing to show.
    ASSERT_TRUE(WaitForLog("<RecordID>" + std::to_string(record) + "</RecordID>", 1, kScreenHangMs))
        << "the alert did not come down";
    ASSERT_TRUE(WaitForLog(kRecordsEnd, Count(ProgramLog(), kRecordsEnd) + 1, kScreenHangMs))
        << "the records did not come down";
    ASSERT_EQ(Get(baseUrl_ + kHoldEveryRequest), "done\n");
    ASSERT_LT(plat::UnixSeconds(), due) << "the alert fell due before the service stopped answering";

    ScreenWindow alert;
    ASSERT_TRUE(WaitForAlertWindow(pid_, alert, static_cast<int>((due - plat::UnixSeconds()) * 1000) + kScreenHangMs))
        << "no alert window";
    // A bound that only a wait for the transport's time-outs (a minute and
    // more) would break.
    EXPECT_LE(plat::UnixSeconds() - due, testenv::kHangMs / 1000) << "the alert showed late";
    // Its exit would wait on the silent service, which is not what this
    // test looks at.
    ASSERT_TRUE(copy_->Signal(SIGKILL));
    int status = -1;
    EXPECT_TRUE(copy_->Wait(status));
}

} // namespace
