// Runs under Xvfb (CTest label "xvfb"): the service's message for users
// left waiting for its OK while an alert falls due. The clock that showed it
// goes on beneath it, minute by minute, and the alert window shows on time
// beside it.
#include "platform/core/clock.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kAlertText = "Vyjezd";
// The box's caption, "Zpráva pro uživatele Dalmora", as a title search
// takes it.
constexpr const char* kMessageTitle = "Zpr";
constexpr const char* kClockTick = "[TfrmMainDLMR1::timerHodinyTimer][BEGIN]";
constexpr int kMinuteMs = 60 * 1000;
// The clock looks this far ahead at each minute: an alert due later than
// that after the box opened is armed only by a minute step beneath it.
constexpr int64_t kClockLookAhead = 61;
// How late an alert window may show after its time.
constexpr int64_t kAlertShowsWithin = 10;
// How long the message waits for its OK.
constexpr int kMinutesOpen = 3;

class MessageForUsersOnScreen : public RealProgramOnScreen {
protected:
    void TearDown() override
    {
        copy_.reset();
        RealProgramOnScreen::TearDown();
    }

    std::unique_ptr<testenv::Child> copy_;
};

TEST_F(MessageForUsersOnScreen, TheMinutesGoOnAndAnAlertShowsOnTimeBeneathTheOpenMessage)
{
    // The message comes with the sign-in's account block and shows at the
    // clock's first full minute; the alert falls due minutes after the
    // start, in the middle of a minute, so that only a minute step beneath
    // the box arms it.
    ASSERT_TRUE(WithdrawServiceAlerts());
    ASSERT_EQ(Get(baseUrl_ + "/__test/demo/message?id=77&text=Odstavka"), "posted 77\n");
    const int64_t due = AddServiceAlertMidMinute(200, kAlertText).due;
    ASSERT_NE(due, 0);
    copy_ = StartSignedIn();
    const pid_t pid = copy_->Pid();

    ScreenWindow box;
    ASSERT_TRUE(WaitForNewWindow(pid, {}, box, kMessageTitle, kMinuteMs + kScreenHangMs)) << "no message for users";
    const int64_t opened = plat::UnixSeconds();
    const int ticksAtOpen = Count(ProgramLog(), kClockTick);
    ASSERT_GT(due - opened, kClockLookAhead) << "the start took too long for the alert to fall due beneath the box";

    // The alert, on time, beside the box.
    ScreenWindow alert;
    ASSERT_TRUE(WaitForAlertWindow(pid, alert, static_cast<int>((due - plat::UnixSeconds()) * 1000) + kScreenHangMs))
        << "no alert window";
    EXPECT_LE(plat::UnixSeconds() - due, kAlertShowsWithin) << "the alert showed late";

    // Three minutes beneath the box, which still waits, and a minute step
    // in each.
    EXPECT_TRUE(WaitForLog(kClockTick, ticksAtOpen + kMinutesOpen, kMinutesOpen * kMinuteMs + kScreenHangMs))
        << "the clock stood still beneath the message";
    while (plat::UnixSeconds() - opened < kMinutesOpen * 60)
        plat::SleepMilliseconds(1000);
    EXPECT_EQ(IdsOf(VisibleWindowsOf(pid)).count(box.id), 1u) << "the message did not wait for its OK";
    EXPECT_EQ(VisibleWindowsOf(pid, kMessageTitle).size(), 1u) << "the message showed twice";

    ASSERT_TRUE(FocusWindow(box.id));
    ASSERT_TRUE(PressKeys("Return"));
    EXPECT_TRUE(WaitUntilUnmapped(pid, box.id)) << "the message took no OK";
    EXPECT_TRUE(ClosingUtilityEnds(*copy_));
}

} // namespace
