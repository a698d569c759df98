/*
 * Tests the daybox view item. The fixture builds a 755 px wide desk, the day backgrounds and a
 * daybox sized for seven days. Each test then drives a TNView entry point (ResizeDaybox,
 * ResizeScrollbox or UpdateRedline) or simulated mouse input, and checks the geometry, pixels, log
 * lines and hook calls that result. The red line and its time label are the daybox's FramePanel2
 * and FramePanel1, and its painted background is Images[1]; the accessors give them readable
 * names. SetNow fixes the clock, so the line's place depends only on the time of day, the mode and
 * the panel height.
 */
#include "foundation/time.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/text_metrics.h"
#include "platform/testing/gui_seams.h"
#include "tests/support/golden_paths.h"
#include "tests/view/view_fixture.h"
#include "view/image_table.h"

#include <cstdlib>
#include <string>

namespace view_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

class DayboxTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        Desk()->SetBounds(0, 0, 755, 2000);
        MakeDayboxBackgrounds();
        daybox_ = MakeItem(cmpDaybox, "daybox", Desk());
        // The daybox is sized for seven days before any test runs. The week cases below place the
        // line in one of seven 100 px columns.
        daybox_->ResizeAllDays(7);
    }

    plat::TJvPanel* Line() const { return daybox_->FramePanel2.Get(); }
    plat::TJvPanel* TimeLabel() const { return daybox_->FramePanel1.Get(); }
    plat::TImage* Picture() const { return daybox_->Images[1].Get(); }

    TNViewItem* daybox_ = nullptr;
};

TEST_F(DayboxTest, CreatesHiddenMarkersAndLaysOutByWidth)
{
    // The line and label exist from creation but stay hidden until shown. The label starts at
    // "00:00" with a white font, and the line has colour 255.
    EXPECT_FALSE(Line()->Visible());
    EXPECT_FALSE(TimeLabel()->Visible());
    EXPECT_EQ(TimeLabel()->Caption(), "00:00");
    EXPECT_EQ(Line()->Color(), 255u);
    EXPECT_EQ(TimeLabel()->Font().Color(), 0xFFFFFFu);
    EXPECT_EQ(daybox_->Panel.Get()->Parent(), Desk());

    // Width rule for the fourth argument. With -1 the panel reaches the desk's right edge: 500 -
    // 10 = 490. With -2 it also keeps a right margin equal to the left: 500 - 10 - 10 = 480, and
    // with left 40 it is 500 - 40 - 40 = 420. The picture takes the panel's width.
    Desk()->SetWidth(500);
    daybox_->daybox_mode = 14;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 10, 0, -1, 300, false, true, false));
    EXPECT_EQ(daybox_->Panel.Get()->Width(), 490);
    EXPECT_EQ(Picture()->Width(), 490);
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 10, 0, -2, 300, false, false, false));
    EXPECT_EQ(daybox_->Panel.Get()->Width(), 480);

    // When the first bool argument is false, a change of only left and top does not count as a
    // change. The call returns false and the panel stays at left 10; passing true applies the
    // move.
    EXPECT_FALSE(View.ResizeDaybox(daybox_, 40, 5, -2, 300, false, false, false)) << "left and top are not compared";
    EXPECT_EQ(daybox_->Panel.Get()->Left(), 10);
    EXPECT_TRUE(View.ResizeDaybox(daybox_, 40, 5, -2, 300, true, false, false));
    EXPECT_EQ(daybox_->Panel.Get()->Left(), 40);
    EXPECT_EQ(daybox_->Panel.Get()->Width(), 420);
}

TEST_F(DayboxTest, HeightFollowsTheScrollFrame)
{
    // With HeightFollowsParent set, the requested 1000 px height is replaced by the height of the
    // parent's scroll frame. Once the flag is cleared, the requested 1000 is used again.
    TNViewItem* box = MakeItem(cmpScrollbox, "scrollCal", Desk());
    ASSERT_TRUE(View.ResizeScrollbox(box, 0, 0, 755, 404, true, 1, 0, "test"));
    daybox_->ParentItem = box;
    daybox_->HeightFollowsParent = 1;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 0, 0, 700, 1000, true, false, false));
    EXPECT_EQ(daybox_->Panel.Get()->Height(), box->Scrollbox.Get()->Height());
    daybox_->HeightFollowsParent = 0;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 0, 0, 700, 1000, true, false, false));
    EXPECT_EQ(daybox_->Panel.Get()->Height(), 1000);
}

TEST_F(DayboxTest, WeekBackgroundHasDaySeparators)
{
    // A height of -1 lets the background decide the height: 1920 px is 24 hours at 80 px each.
    // Column borders at x = 54 + 100 * i are grey and the pixel just right of each is white. The
    // cached bgCalendarOneDay80 entry is checked blank at x 54, so the separators go only onto the
    // daybox's own picture.
    daybox_->daybox_mode = 34;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 0, 0, 755, -1, true, false, false));
    ASSERT_EQ(Picture()->Height(), 1920) << "the 80 px hour background";
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Picture()->Picture().Bitmap().Canvas().Pixel(54 + i * 100, 700), 0xEBEBEBu);
        EXPECT_EQ(Picture()->Picture().Bitmap().Canvas().Pixel(55 + i * 100, 700), plat::clWhite);
    }
    EXPECT_EQ(ImageTable.GetImage("bgCalendarOneDay80", true)->Picture().Bitmap().Canvas().Pixel(54, 700),
              plat::clWhite)
        << "the cached image stays blank";
}

TEST_F(DayboxTest, RedLineByGroup)
{
    Desk()->SetBounds(0, 0, 755, 2000);
    daybox_->Panel.Get()->SetBounds(0, 0, 755, 1920);
    // MinuteTops holds one top for each minute from 0 to 1440. The values m * 1.25 + 0.7 differ
    // from the panel's 1920 / 1440 scale, so each case shows which source its mode reads.
    daybox_->MinuteTops = static_cast<float*>(std::malloc(1441 * sizeof(float)));
    for (int m = 0; m <= 1440; ++m)
        daybox_->MinuteTops[m] = m * 1.25f + 0.7f;
    // Worked numbers. In modes 14 and 34 the top is minutes * 1920 / 1440, truncated: 23:59 gives
    // 1439 * 4/3 = 1918.67, so 1918, and 10:30 gives 840. Mode 4 reads MinuteTops: 630 * 1.25 +
    // 0.7 = 788.2, so 788. Week columns are 100 wide from 55. The 16th is a Sunday (55 + 6 * 100 =
    // 655) and the 12th a Wednesday (255). The label sits 5 px above the line unless its 11 px
    // would pass the panel's bottom: then it is 1920 - 11 = 1909.
    struct Case {
        const char* name;
        int32_t mode;
        int32_t day, hour, minute;
        int32_t left, top, width;
        int32_t labelTop;
    } cases[] = {
        {"one day at 23:59", 14, 12, 23, 59, 54, 1918, 700, 1909},
        {"week on a Sunday", 34, 16, 10, 30, 655, 840, 100, 835},
        {"week on a Wednesday", 34, 12, 10, 30, 255, 840, 100, 835},
        {"dynamic takes the table truncated", 4, 12, 10, 30, 54, 788, 700, 783},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        daybox_->daybox_mode = test.mode;
        SetNow(test.day, 6, 2024, test.hour, test.minute);
        EXPECT_TRUE(View.UpdateRedline(daybox_));
        EXPECT_EQ(Line()->Left(), test.left);
        EXPECT_EQ(Line()->Top(), test.top);
        EXPECT_EQ(Line()->Width(), test.width);
        EXPECT_EQ(Line()->Height(), 1);
        // The 38 px label sits directly left of the line in every mode.
        EXPECT_EQ(TimeLabel()->Left(), test.left - 38);
        EXPECT_EQ(TimeLabel()->Top(), test.labelTop) << "5 above the line, clamped to the panel";
        EXPECT_EQ(TimeLabel()->Width(), 38);
        EXPECT_EQ(TimeLabel()->Height(), 11);
    }
    EXPECT_EQ(TimeLabel()->Caption(), "10:30");
    // The caption is left from the last case, 10:30.
    EXPECT_EQ(log_.CountContaining("[TNView::UpdateRedline] ParentItem = NULL"), 3);

    // At midnight the line is at top 0. Its label would start at -5, so it is clamped to 0.
    SetNow(12, 6, 2024, 0, 0);
    daybox_->daybox_mode = 14;
    View.UpdateRedline(daybox_);
    EXPECT_EQ(TimeLabel()->Top(), 0) << "clamped to the top";
    EXPECT_EQ(TimeLabel()->Caption(), "00:00");

    // Modes 44 and 54 both return true without moving the line. 44 draws no line, while 54 reaches
    // the unhandled group 5 and logs it once.
    const int32_t top = Line()->Top();
    daybox_->daybox_mode = 44;
    EXPECT_TRUE(View.UpdateRedline(daybox_)) << "month: no line";
    daybox_->daybox_mode = 54;
    EXPECT_TRUE(View.UpdateRedline(daybox_));
    EXPECT_EQ(log_.CountContaining("[UpdateRedline][ERROR] Unhandled DayboxModeGroup = 5"), 1);
    EXPECT_EQ(Line()->Top(), top);

    // With no day shown there is no column for the line, and UpdateRedline fails.
    daybox_->shownDaysCount = 0;
    EXPECT_FALSE(View.UpdateRedline(daybox_)) << "no day shown";
}

TEST_F(DayboxTest, RedLineOutOfViewSetsTheScrollOffset)
{
    // A scrollbox 404 px high shows 400 px. The 1920 px one-day panel gives 4/3 px per minute.
    TNViewItem* box = MakeItem(cmpScrollbox, "scrollCal", Desk());
    ASSERT_TRUE(View.ResizeScrollbox(box, 0, 0, 755, 404, true, 1, 0, "test"));
    ASSERT_EQ(box->Scrollbox.Get()->Height(), 400);
    daybox_->ParentItem = box;
    daybox_->daybox_mode = 14;
    daybox_->Panel.Get()->SetBounds(0, 0, 755, 1920);

    // 12:30 is 750 minutes, so the line's top is 1000, well below the 400 px shown. Tag then holds
    // 80 - 1000, the scroll offset that brings the line to 80 px from the top. The label follows
    // the line out of sight.
    SetNow(12, 6, 2024, 12, 30);
    EXPECT_TRUE(View.UpdateRedline(daybox_));
    EXPECT_EQ(Line()->Top(), 1000);
    EXPECT_EQ(Line()->Tag(), 80 - 1000);
    EXPECT_EQ(TimeLabel()->Top(), 1000 - 5) << "the label goes out of sight with the line";

    // 03:00 is at 240, inside the 400 px view, so no scroll offset is stored.
    SetNow(12, 6, 2024, 3, 0);
    EXPECT_TRUE(View.UpdateRedline(daybox_));
    EXPECT_EQ(Line()->Tag(), 0);
    EXPECT_EQ(TimeLabel()->Top(), 240 - 5);

    // At 04:59 the line is just in sight (400 px shown); by 05:30 it has
    // left the bottom edge, and the 04:59 label must not stay in sight.
    SetNow(12, 6, 2024, 4, 59);
    EXPECT_TRUE(View.UpdateRedline(daybox_));
    EXPECT_EQ(Line()->Tag(), 0);
    EXPECT_LT(TimeLabel()->Top(), 400);
    // 05:30 is 330 minutes, so the top is 440, past the 400 px edge. The offset is set and the
    // label moves below the edge with it.
    SetNow(12, 6, 2024, 5, 30);
    EXPECT_TRUE(View.UpdateRedline(daybox_));
    EXPECT_EQ(Line()->Top(), 440);
    EXPECT_EQ(Line()->Tag(), 80 - 440) << "out of sight";
    EXPECT_GE(TimeLabel()->Top(), 400);
    EXPECT_EQ(TimeLabel()->Caption(), "05:30");
}

TEST_F(DayboxTest, MouseHandlers)
{
    // The hooks take lambdas without captures, so the state they touch lives in statics. These are
    // reset at the start of each run.
    static TNViewItem* box = nullptr;
    static int32_t clickAtEscape = 0;
    static int edits = 0;
    static TNViewItem* origin = nullptr;
    box = daybox_;
    edits = 0;
    auto* popup = new plat::TPopupMenu(MainForm());
    static plat::TPopupMenu* menu = nullptr;
    menu = popup;
    // The escape hook copies ClickY at the moment it runs. Seeing the old value 7 proves the press
    // calls escape before storing the new position.
    ViewMainHooks.btnESCClick = [] { clickAtEscape = box->ClickY; };
    ViewMainHooks.popupDaybox = []() -> plat::TComponent* { return menu; };
    ViewMainHooks.EditRecord = [](TNPIMRecord* record, uint32_t, TNViewItem* from) {
        EXPECT_EQ(record, nullptr);
        ++edits;
        origin = from;
    };
    plat::testing::MenuRecorder menus;
    daybox_->daybox_mode = 34;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 0, 0, 755, 900, true, false, false));
    MainForm()->Show();
    plat::testing::MouseMove(*MainForm(), 790, 590);

    daybox_->ClickY = 7;
    plat::testing::MousePress(*Picture(), 120, 300);
    EXPECT_EQ(clickAtEscape, 7) << "escape runs before the position is stored";
    EXPECT_EQ(daybox_->ClickX, 120);
    EXPECT_EQ(daybox_->ClickY, 300);
    plat::testing::MouseRelease(*Picture(), 130, 310);
    EXPECT_EQ(daybox_->ClickX, 130);
    EXPECT_TRUE(menus.popups.empty()) << "left button";

    // A right click opens the menu returned by popupDaybox at the global cursor position (321,
    // 234), not at the click point (140, 320).
    plat::Mouse::SetCursorPos(plat::TPoint{321, 234});
    plat::testing::MousePress(*Picture(), 140, 320, plat::TMouseButton::mbRight);
    plat::testing::MouseRelease(*Picture(), 140, 320, plat::TMouseButton::mbRight);
    ASSERT_EQ(menus.popups.size(), 1u);
    EXPECT_EQ(menus.popups[0].menu, popup);
    EXPECT_EQ(menus.popups[0].x, 321);
    EXPECT_EQ(menus.popups[0].y, 234);

    // A double click asks EditRecord for a new record: no record is passed, and the daybox is the
    // origin.
    plat::testing::MouseDoubleClick(*Picture(), 200, 400);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(origin, daybox_);
}

// Real fonts, as the program draws.
TEST_F(DayboxTest, GoldenWeekWithRedLine)
{
    // Real font metrics, with the line and label shown because they start hidden. The whole panel
    // is compared with a stored golden image.
    plat::TextMetrics::SetFixed(false);
    SetNow(12, 6, 2024, 10, 30);
    daybox_->daybox_mode = 34;
    ASSERT_TRUE(View.ResizeDaybox(daybox_, 0, 0, 755, 900, true, false, false));
    Line()->Show();
    TimeLabel()->Show();
    MainForm()->Show();
    EXPECT_TRUE(plat::testing::MatchesGolden(*daybox_->Panel.Get(), kGoldens + "daybox_week.png", kOutput));
}

} // namespace
} // namespace view_test
