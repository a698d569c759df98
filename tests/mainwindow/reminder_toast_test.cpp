/*
 * Tests the toast that keeps reminding of the urgent record held in g. timerHint drives it, and
 * its Tag holds the phase: 1 slide-in, 2 hold, 3 slide-out, 4 a final tick, 0 idle. Each test sets
 * the record with UseRecord, calls Start to arm the timer and fire its first tick, then advances
 * the harness clock to step through the phases. The slide-in ticks every 28 ms and the slide-out
 * every 10 ms; each tick moves alpha by 15 and the top edge by 7 pixels. A click or a hover on the
 * labels changes the phase from outside.
 */
#include "tests/mainwindow/alert_fixture.h"

#include "mainwindow/hint_window.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/tags.h"
#include "model/tags_assign.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/core/clock.h"
#include "platform/gui/label.h"
#include "platform/gui/screen.h"
#include "platform/gui/shape.h"
#include "platform/gui/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace shell_test {
namespace {

// The layout checks assume this screen width: centring and the width cap are both computed from
// it.
constexpr int kScreenWidth = 1280;

class ReminderToast : public AlertTest {
protected:
    void TearDown() override
    {
        // The record's ParentPIM points into data_, so the global reference to it is dropped
        // before the base teardown.
        g.SetNotifyConstantlyRecord(nullptr);
        AlertTest::TearDown();
    }

    // The urgent record the toast shows, as the sign-in job keeps it.
    void UseRecord(const std::string& text, uint32_t id = 77)
    {
        auto record = std::make_shared<TNPIMRecord>();
        record->ID = id;
        record->ParentPIM = &data_->Pim();
        // Importance 99 gives the record the highest of the menu's importance levels.
        record->Importance = 99;
        record->Text.Set(text.c_str());
        g.SetNotifyConstantlyRecord(record);
    }

    // g's start of the toast, then its first tick.
    void Start()
    {
        MainWindowHooks.ArmHintTimer(0, 2500);
        // ArmHintTimer only schedules the first tick; advancing the full 2500 ms fires it, and the
        // toast enters phase 1.
        timers_->Advance(2500);
    }

    // The timer's Tag is the toast's phase, so reading it gives the state machine's position.
    int64_t State() { return Main().timerHint->Tag(); }
    TfrmHint& Hint() { return *Main().frmHint; }
};

TEST_F(ReminderToast, SlidesInHoldsSlidesOutAndResets)
{
    UseRecord("Zaplatit nájem");
    Start();
    ASSERT_NE(Main().frmHint, nullptr);
    EXPECT_EQ(Main().lastToastTime, plat::UnixSeconds());
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Hint().AlphaBlendValue(), 0);
    const int top = Hint().Top();
    // Slide-in starts with the window exactly its own height above the screen, fully transparent
    // and not yet mapped.
    EXPECT_EQ(top, -Hint().Height());
    EXPECT_FALSE(plat::testing::WindowMapped(Hint()));

    // After 17 ticks of 28 ms the alpha reaches 15 × 17 = 255 and the top has moved down 7 × 17 =
    // 119 pixels.
    for (int step = 1; step <= 17; ++step) {
        timers_->Advance(28);
        EXPECT_EQ(Hint().AlphaBlendValue(), std::min(15 * step, 255)) << step;
        EXPECT_EQ(Hint().Top(), top + 7 * step) << step;
    }
    // The 18th tick switches to the hold, which lasts one 4000 ms interval.
    timers_->Advance(28);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Main().timerHint->Interval(), 4000u);
    timers_->Advance(3999);
    EXPECT_EQ(State(), 2);
    timers_->Advance(1);
    EXPECT_EQ(State(), 3);

    for (int step = 1; step <= 17; ++step) {
        timers_->Advance(10);
        EXPECT_EQ(Hint().AlphaBlendValue(), 255 - 15 * step) << step;
        EXPECT_EQ(Hint().Top(), top + 7 * (17 - step)) << step;
    }
    // Once the fade-out is done, one tick moves to phase 4 and the next returns to 0 and stops the
    // timer.
    timers_->Advance(10);
    EXPECT_EQ(State(), 4);
    timers_->Advance(10);
    EXPECT_EQ(State(), 0);
    EXPECT_FALSE(Main().timerHint->Enabled());
    EXPECT_EQ(Hint().AlphaBlendValue(), 0);
}

TEST_F(ReminderToast, CloseDuringTheSlideInReversesFromWhereItIs)
{
    UseRecord("Zaplatit nájem");
    Start();
    const int top = Hint().Top();
    for (int step = 0; step < 5; ++step)
        timers_->Advance(28);
    // Five slide-in ticks give an alpha of 5 × 15 = 75, the starting point for the reverse.
    ASSERT_EQ(Hint().AlphaBlendValue(), 75);
    Main().frmHint->lblClose->Click();
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(Main().timerHint->Interval(), 1u);
    // The fade-out starts from the current alpha and position, so five 10 ms ticks bring it back
    // to 0 and to the starting top.
    for (int step = 1; step <= 5; ++step) {
        timers_->Advance(10);
        EXPECT_EQ(Hint().AlphaBlendValue(), 75 - 15 * step);
        EXPECT_EQ(Hint().Top(), top + 7 * (5 - step));
    }
    timers_->Advance(10);
    timers_->Advance(10);
    EXPECT_EQ(State(), 0);
    EXPECT_FALSE(Main().timerHint->Enabled());
}

TEST_F(ReminderToast, HoveringHoldsItAndALateLeaveBringsNothingBack)
{
    UseRecord("Zaplatit nájem");
    Start();
    for (int step = 0; step < 18; ++step)
        timers_->Advance(28);
    ASSERT_EQ(State(), 2);
    // 3000 ms of the hold have passed, so the later 3999 + 1 ms proves that leaving restarted the
    // full time.
    timers_->Advance(3000);

    // While the pointer is over the text, the text gets a highlight colour and the hold does not
    // expire, even after 60 s.
    Hint().lblText->MouseEnter();
    EXPECT_EQ(Hint().lblText->Font().Color(), 0xC80000u);
    timers_->Advance(60000);
    EXPECT_EQ(State(), 2);
    Hint().lblText->MouseLeave();
    EXPECT_EQ(Hint().lblText->Font().Color(), plat::clBlack);
    // The hold starts again with its full time.
    timers_->Advance(3999);
    EXPECT_EQ(State(), 2);
    timers_->Advance(1);
    EXPECT_EQ(State(), 3);

    // 19 ticks are 17 fade steps plus phase 4 plus the return to 0.
    for (int step = 0; step < 19; ++step)
        timers_->Advance(10);
    ASSERT_EQ(State(), 0);
    // Unmapping the window sends a leave; the toast stays away.
    Hint().lblClose->MouseLeave();
    Hint().lblText->MouseLeave();
    EXPECT_FALSE(Main().timerHint->Enabled());
    timers_->Advance(5000);
    EXPECT_EQ(Hint().AlphaBlendValue(), 0);
    EXPECT_EQ(State(), 0);
}

// For a short text the client width is 286 and the window is centred: 1280 / 2 − 143 = 497. The
// height is the text plus two 16-pixel margins, a 16-pixel close row and 6 pixels.
TEST_F(ReminderToast, TheWindowFitsItsText)
{
    UseRecord("Krátce");
    Start();
    EXPECT_EQ(Hint().ClientWidth(), 286);
    EXPECT_EQ(Hint().Left(), kScreenWidth / 2 - 143);
    const plat::TLabel& text = *Hint().lblText;
    EXPECT_EQ(text.Left(), (286 - text.Width()) / 2);
    EXPECT_EQ(Hint().ClientHeight(), text.Height() + 2 * 16 + 16 + 6);
    EXPECT_EQ(Hint().shpOuter->BoundsRect(), (plat::TRect{0, 0, 286, Hint().ClientHeight()}));
    EXPECT_EQ(Hint().shpInner->BoundsRect(), (plat::TRect{1, 1, 285, Hint().ClientHeight() - 1}));
    const plat::TLabel& close = *Hint().lblClose;
    EXPECT_EQ(close.Caption(), "[X]");
    // The right edge of the close label lines up with the right edge of the text, and the help
    // label sits 6 pixels to its left.
    EXPECT_EQ(close.Left() + close.Width() - 1, text.Left() + text.Width());
    EXPECT_EQ(close.Top(), 16 + text.Height() + 4);
    EXPECT_EQ(Hint().lblHelp->Left(), close.Left() - Hint().lblHelp->Width() - 6);

    // A text wider than the screen is cut to the screen less 72 pixels.
    UseRecord(std::string(400, 'W'));
    Start();
    EXPECT_EQ(Hint().lblText->Width(), kScreenWidth - 72);
    // The 1208-pixel text plus 36 pixels of margin gives a client width of 1244.
    EXPECT_EQ(Hint().ClientWidth(), kScreenWidth - 72 + 36);
}

TEST_F(ReminderToast, ShowsTheRecordsTagOrNone)
{
    UseRecord("Bez štítku");
    Start();
    const plat::TLabel& tag = *Hint().lblTag;
    // With no tag, the tag label is parked at −99 on every side with an empty caption.
    EXPECT_EQ(tag.BoundsRect(), (plat::TRect{-99, -99, -99, -99}));
    EXPECT_EQ(tag.Caption(), "");

    TNPIM& pim = data_->Pim();
    ASSERT_TRUE(pim.Tags.Resize(1));
    pim.Tags.Items[0]->ID = 812;
    pim.Tags.Items[0]->Title.Set("Domácnost");
    // Called after the ID of item 0 was changed in place.
    pim.Tags.NoteIDChanged(0);
    pim.TagsAssign.AddAssign(78, 812, 501);
    // Record 78 is the one the assignment above names, so the toast shows that tag's title.
    UseRecord("Se štítkem", 78);
    Start();
    EXPECT_EQ(tag.Caption(), "Domácnost");
    EXPECT_EQ(tag.Hint(), "Štítek");
    EXPECT_EQ(tag.Color(), 0xC8C3BEu);
    EXPECT_EQ(tag.Left(), Hint().lblText->Left());
    EXPECT_EQ(tag.Height(), 16);
    EXPECT_GT(tag.Width(), 6);
}

TEST_F(ReminderToast, WithoutARecordNothingShows)
{
    // With no record, Start leaves the timer off. The window exists but stays transparent and
    // unmapped.
    Start();
    EXPECT_FALSE(Main().timerHint->Enabled());
    EXPECT_EQ(State(), 0);
    ASSERT_NE(Main().frmHint, nullptr);
    EXPECT_EQ(Hint().AlphaBlendValue(), 0);
    EXPECT_FALSE(plat::testing::WindowMapped(Hint()));
}

TEST_F(ReminderToast, HelpExplainsAndTheTextOpensTheRecord)
{
    // The toast reminds a signed-in user.
    SignIn();
    UseRecord("Zaplatit nájem");
    Start();
    // Clicking help starts the slide-out and shows one explanation box. Its text is checked by its
    // opening and two fixed passages.
    Hint().lblHelp->Click();
    EXPECT_EQ(State(), 3);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].caption, "O antiprokrastinační funkci");
    const std::string& text = boxes_->boxes[0].text;
    EXPECT_EQ(text.rfind("Antiprokrastinační funkce Dalmora\n\nPokud libovolnému záznamu", 0), 0u);
    EXPECT_NE(text.find("desktopová verze Dalmora na záznam upozorňuje malým oknem"), std::string::npos);
    EXPECT_NE(text.find("\n\nNastavení funkce naleznete v hlavním okně Dalmora nahoře v menu Nastavení - "
                        "Antiprokrastinační funkce.\n"),
              std::string::npos);

    // The timer is switched off first, so Enabled afterwards proves the text click turned it on
    // again.
    Main().timerHint->SetEnabled(false);
    Hint().lblText->Click();
    EXPECT_EQ(State(), 3);
    EXPECT_TRUE(Main().timerHint->Enabled());
    // The record is opened through timerAddSomethingNew, armed with tag 1, rather than at once.
    EXPECT_EQ(Main().timerAddSomethingNew->Tag(), 1);
    EXPECT_TRUE(Main().timerAddSomethingNew->Enabled());
}

} // namespace
} // namespace shell_test
