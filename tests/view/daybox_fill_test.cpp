/*
 * Tests how the calendar day box is filled with record cards in day, week, month and home layouts,
 * driving View.UpdateDaybox through a scroll box built by the fixture and checking card names,
 * rectangles, columns, captions and hints. The fixture owns a data set with one organizer, makes
 * events that belong to it, and hooks the pictures job and the scroll call so tests can count
 * them. A fill rebuilds cards only when the change flag, a setting or the shown range calls for
 * it; otherwise only the red time line moves. Separate tests check the month grid sizes, the
 * dynamic home layout's minute table, and two golden images drawn with real fonts.
 */
#include "foundation/setup.h"
#include "foundation/time.h"
#include "model/event_types.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "online/window_state.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/text_metrics.h"
#include "tests/support/golden_paths.h"
#include "tests/view/view_fixture.h"
#include "view/daybox_fill.h"
#include "view/image_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace view_test {
namespace {

// Every record made by Event belongs to the organizer with this ID, so a record's visibility
// follows that one organizer's flags.
constexpr uint32_t kOrganizer = 10;

// A calendar page: a scroll box 755 wide with a day box in its content, an
// all-day bar in its third bar, and the first data set with one selected
// organizer.
class DayboxFillTest : public ViewTest {
protected:
    // Builds one subscribed, selected organizer and resets the change flag, the queued UI tags and
    // the hidden-records setting, so a test starts with no pending rebuild and hidden records not
    // shown.
    void SetUp() override
    {
        ViewTest::SetUp();
        // The desk is 755 wide, the width the column arithmetic in every test starts from.
        Desk()->SetBounds(0, 0, 755, 2000);
        MakeDayboxBackgrounds();
        TNPIM& pim = set_.Pim();
        // Fails the test at once if the organizer list can't grow, since organizer_ would be
        // unset.
        ASSERT_TRUE(pim.Organizers.Resize(1));
        organizer_ = pim.Organizers.Items[0];
        organizer_->ID = kOrganizer;
        organizer_->Subscribe = 1;
        organizer_->Selected = true;
        // Zero means no change is pending; tests set it to 1 or 2 to ask for a rebuild.
        g.someRecordChangedSoUpdateViews = 0;
        g.uiTags.Clear();
        ::Setup.SetValue("Settings_ShowHiddenRecords", 0, TNSetupItem::kBool);

        // The hooks below are captureless lambdas, so they reach this fixture through the static
        // current pointer rather than a capture.
        current = this;
        // Each rebuild counts here; a call with nothing changed must leave the count alone.
        ViewMainHooks.StartPicturesJob = [] { ++current->picturesJobs_; };
        ViewMainHooks.ScrollWheelableTo = [](int32_t position, const char*) {
            current->scrolls_.push_back(position);
            return true;
        };
    }
    // Clears the flag and tags again so a test that leaves a rebuild pending can't leak it into
    // the next one.
    void TearDown() override
    {
        g.someRecordChangedSoUpdateViews = 0;
        g.uiTags.Clear();
        ViewTest::TearDown();
        // Cleared after the base teardown, which may still fire a hook that reads current.
        current = nullptr;
    }

    // A calendar view of `mode` from first to last (inclusive).
    void BuildView(int32_t mode, int32_t day, int32_t month, int32_t year, int32_t days, int32_t frameHeight = 600)
    {
        // The frame's height sets how tall the visible part of the day box is; the home-day tests
        // pass 480 or 500 instead of 600.
        scroll_ = MakeScrollbox("scrollWeek", Desk());
        View.ResizeScrollbox(scroll_, 0, 0, 755, frameHeight, true, 1, 0, "test");
        plat::TWinControl* content = scroll_->Inners[0]->ContentPanel.Get();
        daybox_ = View.CreateComponent(cmpDaybox, "scrollWeek_daybox", MainForm(), content, 0, "", 1, -1, nullptr,
                                       scroll_, 3);
        ASSERT_NE(daybox_, nullptr);
        // The scroll box finds its day box and all-day bar through these items, so both must be
        // set before a fill.
        scroll_->DayboxItem = daybox_;
        daybox_->daybox_mode = mode;
        daybox_->Panel.Get()->SetBounds(0, 0, 755, frameHeight);
        // The all-day bar starts at height 0; a fill shows it and gives it height only when some
        // card lands in it.
        bar_ = View.CreateComponent(cmpToolbar, "scrollWeek_allday", MainForm(), scroll_->ThirdBarPanel.Get(), 0, "", 1,
                                    -1, nullptr, scroll_, 3);
        bar_->LayoutCode = 0;
        bar_->Panel.Get()->SetBounds(0, 0, 755, 0);
        scroll_->ThirdBarItem = bar_;
        // Times[1] is days − 1 after Times[0], so a seven-day view from 4 March ends on 10 March.
        daybox_->Times[0].SetDateTime(day, month, 0, 0, 0, year);
        daybox_->Times[1].Copy(&daybox_->Times[0]);
        daybox_->Times[1].AddDays(days - 1);
    }

    TNPIMRecord& Event(uint32_t id, const char* text, int32_t day, int32_t month, int32_t year, int32_t hour,
                       int32_t minute, int32_t minutes, int32_t type = 3)
    {
        // Adds a record with the given begin and, when minutes > 0, an end that many minutes
        // later; hour 99 with minutes 0 makes an all-day record with no end.
        TNPIMRecord& record = set_.NewRecord();
        record.ID = id;
        record.Type = type;
        record.Text = TNString(text);
        record.OrganizerID = kOrganizer;
        record.Organizer = organizer_;
        // Changed follows the ID, so each record carries a distinct change stamp.
        record.Changed = id;
        record.HasBegin = true;
        record.Begin.SetDateTime(day, month, 0, minute, hour, year);
        // The timestamp is computed here because the end below is derived from Begin.Timestamp.
        record.Begin.GetTimestamp();
        if (minutes > 0) {
            record.HasEnd = true;
            // The end is the begin plus real elapsed seconds, so across a clock change the end's
            // clock time differs from begin plus minutes.
            record.End.SetTimestamp(record.Begin.Timestamp + int64_t{minutes} * 60);
            record.End.GetTimestamp();
            record.EventLength = minutes;
        }
        // Registers the new record's ID at the last index, so lookups by ID such as GetShownRecord
        // can find it.
        set_.Pim().Records->NoteIDChanged(set_.Pim().Records->Count - 1);
        record.AddToAllDays();
        return record;
    }

    // Every test goes through this one call; whether it rebuilds depends on the change flag and
    // what else changed since the last fill.
    void Fill() { View.UpdateDaybox(daybox_, scroll_, 10); }

    std::vector<TNViewItem*> Cards(TNViewItem* parent) const
    {
        std::vector<TNViewItem*> cards;
        for (int32_t i = 0; i < parent->ChildrenCount; ++i) {
            if (parent->Children[i] != nullptr && parent->Children[i]->Type == cmpRecord)
                cards.push_back(parent->Children[i]);
        }
        return cards;
    }

    // Cards are found by name: day position, the view's day count and the record ID, so the same
    // record on two days gives two distinct cards.
    TNViewItem* Card(int32_t dayPos, int32_t days, uint32_t id) const
    {
        const std::string name = "scrollWeek_daybox_recordCmp_" + std::to_string(dayPos) + "of" + std::to_string(days) +
                                 "_" + std::to_string(id);
        return View.GetComponent(name.c_str());
    }

    // "name: left, top, width, height" of every card under the parent, in
    // the order of the parent's children, the common prefix of names cut.
    std::vector<std::string> CardRects(TNViewItem* parent) const
    {
        std::vector<std::string> rects;
        for (TNViewItem* card : Cards(parent)) {
            const plat::TRect r = card->Panel.Get()->BoundsRect();
            std::string name(card->Name.View());
            // "recordCmp_" is 10 characters, so the name keeps only "2of7_5001"-style suffixes,
            // matching the golden lists.
            name.erase(0, name.rfind("recordCmp_") + 10);
            rects.push_back(name + ": " + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
                            std::to_string(r.Width()) + ", " + std::to_string(r.Height()));
        }
        return rects;
    }

    // Lets the captureless hook lambdas reach the running fixture; null outside a test.
    static inline DayboxFillTest* current = nullptr;
    model_test::DataSet set_;
    TNPIMOrganizer* organizer_ = nullptr;
    TNViewItem* scroll_ = nullptr;
    TNViewItem* daybox_ = nullptr;
    TNViewItem* bar_ = nullptr;
    int picturesJobs_ = 0;
    std::vector<int32_t> scrolls_;
};

TEST_F(DayboxFillTest, WeekCardsByTimeAndOverlap)
{
    // Seven days from Monday 4 March 2024 with 80 pixels an hour, so a card's top is its begin
    // hour times 80.
    BuildView(34, 4, 3, 2024, 7);
    // 5001 10:00–11:00 and 5002 10:30–12:00 overlap, so they share one column group of two on 6
    // March, day position 2.
    Event(5001, "Schůzka", 6, 3, 2024, 10, 0, 60);
    Event(5002, "Porada", 6, 3, 2024, 10, 30, 90);
    // 22:00 for four hours crosses midnight: two hours stay on 4 March, the rest goes on to 5
    // March.
    Event(5003, "Noční", 4, 3, 2024, 22, 0, 240);
    Event(5004, "Celý den", 5, 3, 2024, 99, 0, 0);
    Fill();

    // Column width: (755 - 55 - 6) / 7 - 7 = 92.
    TNViewItem* first = Card(2, 7, 5001);
    TNViewItem* second = Card(2, 7, 5002);
    ASSERT_NE(first, nullptr) << "scrollWeek_daybox_recordCmp_2of7_5001";
    ASSERT_NE(second, nullptr);
    // Two columns with 3 pixels between share the 92-pixel day: (92 − 3) / 2 = 44 each, the second
    // starting 47 to the right.
    const int32_t w = (92 - 3) / 2;
    EXPECT_EQ(first->Panel.Get()->Width(), w);
    EXPECT_EQ(second->Panel.Get()->Width(), w);
    EXPECT_EQ(second->Panel.Get()->Left() - first->Panel.Get()->Left(), w + 3);
    // Day position 2 starts after a 55-pixel hour column and two days of 92 plus a 7-pixel gap: 55
    // + 2 × 99 = 253.
    EXPECT_EQ(first->Panel.Get()->Left(), (7 + 92) * 2 + 55);
    // 10:00 × 80 pixels an hour = 800.
    EXPECT_EQ(first->Panel.Get()->Top(), 800);
    EXPECT_EQ(first->ColumnsCount, 2);
    EXPECT_EQ(second->ColumnPos, 1);

    TNViewItem* night = Card(0, 7, 5003);
    ASSERT_NE(night, nullptr);
    // 22 × 80 = 1760, and the card is cut at midnight: 2 hours × 80 = 160 rather than 320.
    EXPECT_EQ(night->Panel.Get()->Top(), 1760);
    EXPECT_EQ(night->Panel.Get()->Height(), 160);
    EXPECT_EQ(night->ParentItem, daybox_);
    // The same record gets a second card on day position 1, under the all-day bar rather than in
    // the grid.
    TNViewItem* nextDay = Card(1, 7, 5003);
    ASSERT_NE(nextDay, nullptr);
    EXPECT_EQ(nextDay->ParentItem, bar_) << "the rest of the night lies in the all-day bar";
    TNViewItem* allDay = Card(1, 7, 5004);
    ASSERT_NE(allDay, nullptr);
    EXPECT_EQ(allDay->ParentItem, bar_) << "hour 99 is all-day";
    EXPECT_EQ(scroll_->ThirdBarShown, 1);
    EXPECT_GT(scroll_->ThirdBarHeight, 0);
    // Cards in the grid are 5001, 5002 and the first part of 5003; the all-day record and the
    // night's second part hang on the bar.
    EXPECT_EQ(Cards(daybox_).size(), 3u) << "an empty day has no cards";
    EXPECT_EQ(first->TitleLabel.Get()->Caption(), "Schůzka");
    // The hint carries time, text, begin, end and length in minutes; the all-day hint below has
    // only a date and no end.
    EXPECT_EQ(first->CaptionLabel.Get()->Hint(),
              "10:00\nSchůzka\nOd: 06.03.2024 10:00\nDo: 06.03.2024 11:00\nDélka v minutách: 60");
    EXPECT_EQ(allDay->CaptionLabel.Get()->Hint(), "Celý den\nOd: 05.03.2024");
}

// On the days the clocks change the grid counts clock time, as its hour
// labels and the red line do: a card stands at its own hour and reaches the
// hour it ends, whatever hour went missing or came twice. The change falls
// on the Sunday, the week's last column; 80 pixels an hour.
struct ClockChangeCard {
    uint32_t id;
    int32_t hour;
    int32_t minute;
    int32_t minutes;
    // Expected top and height in pixels at 80 an hour, both by clock time.
    int32_t top;
    int32_t height;
};
struct ClockChangeDay {
    const char* name;
    int32_t weekStart;
    int32_t month;
    std::vector<ClockChangeCard> cards;
};

// Runs the same check for each ClockChangeDay below, named by its name field.
class DayboxClockChangeTest : public DayboxFillTest, public ::testing::WithParamInterface<ClockChangeDay> {};

TEST_P(DayboxClockChangeTest, CardsStandAtTheirClockTime)
{
    const ClockChangeDay& day = GetParam();
    // A week in 2027 starting on day.weekStart, whose Sunday, six days on, carries the change.
    BuildView(34, day.weekStart, day.month, 2027, 7);
    // Each card goes on the week's last day, day position 6.
    for (const ClockChangeCard& c : day.cards)
        Event(c.id, "Hodiny", day.weekStart + 6, day.month, 2027, c.hour, c.minute, c.minutes);
    Fill();
    for (const ClockChangeCard& c : day.cards) {
        SCOPED_TRACE(c.id);
        TNViewItem* card = Card(6, 7, c.id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Panel.Get()->Top(), c.top);
        EXPECT_EQ(card->Panel.Get()->Height(), c.height);
    }
}

// Spring: 1:30 plus 60 elapsed minutes ends at 03:30 clock time, so top 1.5 × 80 = 120 and height
// 2 hours × 80 = 160. Autumn: 1:30 plus 120 elapsed minutes ends at the second 02:30, so the card
// spans one clock hour, 80 pixels.
INSTANTIATE_TEST_SUITE_P(
    DayboxFill, DayboxClockChangeTest,
    ::testing::Values(
        // 01:00-01:30; 01:30-03:30, an hour long; 09:00-10:00.
        ClockChangeDay{"spring", 22, 3, {{1, 1, 0, 30, 80, 40}, {2, 1, 30, 60, 120, 160}, {3, 9, 0, 60, 720, 80}}},
        // 01:30-02:30 of the second 02:00; 10:00-11:00.
        ClockChangeDay{"autumn", 25, 10, {{1, 1, 30, 120, 120, 80}, {2, 10, 0, 60, 800, 80}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A record shares a column group only with one it begins inside: one that
// begins as another ends stands beside it at full width. A case a day.
TEST_F(DayboxFillTest, RecordsShareColumnsOnlyWhenOneBeginsInsideAnother)
{
    struct Case {
        const char* name;
        int32_t secondHour;
        int32_t secondMinute;
        int32_t columns;
    };
    // Each case goes on its own day: day 0 back to back (B at 11:00 as A ends), day 1 B at 10:59,
    // day 2 both at 10:00.
    const Case cases[] = {
        {"back to back", 11, 0, 1},
        {"a minute inside", 10, 59, 2},
        {"the same beginning", 10, 0, 2},
    };
    BuildView(34, 4, 3, 2024, 7);
    for (int32_t day = 0; day < 3; ++day) {
        const Case& c = cases[day];
        // IDs 1 and 2, 11 and 12, 21 and 22, so each day's pair is distinct.
        const uint32_t first = 10u * static_cast<uint32_t>(day) + 1;
        Event(first, "A", 4 + day, 3, 2024, 10, 0, 60);
        Event(first + 1, "B", 4 + day, 3, 2024, c.secondHour, c.secondMinute, 60);
    }
    Fill();
    // Columns 92 wide, 3 apart inside a group.
    for (int32_t day = 0; day < 3; ++day) {
        const Case& c = cases[day];
        SCOPED_TRACE(c.name);
        // One column leaves the full 92; two leave (92 − 3) / 2 = 44.
        const int32_t w = (92 - 3 * (c.columns - 1)) / c.columns;
        const uint32_t first = 10u * static_cast<uint32_t>(day) + 1;
        for (uint32_t id : {first, first + 1}) {
            TNViewItem* card = Card(day, 7, id);
            ASSERT_NE(card, nullptr) << id;
            EXPECT_EQ(card->ColumnsCount, c.columns) << id;
            EXPECT_EQ(card->Panel.Get()->Width(), w) << id;
            // Day d starts at 55 + 99 d, and column p moves p × (w + 3) to the right inside it.
            EXPECT_EQ(card->Panel.Get()->Left(), 55 + day * (92 + 7) + card->ColumnPos * (w + 3)) << id;
        }
    }
}

// An hour crowded past what its column can part: the records whose group
// leaves them no width get no card; a group one smaller gets cards a pixel
// wide. A second fill replaces every card of the first.
TEST_F(DayboxFillTest, ACrowdedHourMakesNoCardsTooNarrowToBeSeen)
{
    BuildView(34, 4, 3, 2024, 7);
    // Columns 92 wide, 3 apart: a group of 24 leaves (92 - 69) / 24 = 0.
    constexpr uint32_t kCrowded = 24;
    // 24 records at 10:00 on 4 March, and 23 on 5 March at the same hour.
    for (uint32_t i = 0; i < kCrowded; ++i) {
        Event(100 + i, "Plno", 4, 3, 2024, 10, 0, 60);
        if (i + 1 < kCrowded)
            Event(200 + i, "Skoro plno", 5, 3, 2024, 10, 0, 60);
    }
    Event(300, "Volno", 4, 3, 2024, 15, 0, 60);
    // Filling twice without setting the change flag must give the same cards both times.
    for (int fill = 1; fill <= 2; ++fill) {
        SCOPED_TRACE(fill);
        Fill();
        // A group of 24 leaves (92 − 3 × 23) / 24 = 23 / 24 = 0 pixels, so none of them gets a
        // card.
        for (uint32_t i = 0; i < kCrowded; ++i)
            EXPECT_EQ(Card(0, 7, 100 + i), nullptr) << i;
        // A group of 23 leaves (92 − 66) / 23 = 1 pixel, so each of these is one pixel wide.
        for (uint32_t i = 0; i + 1 < kCrowded; ++i) {
            TNViewItem* card = Card(1, 7, 200 + i);
            ASSERT_NE(card, nullptr) << i;
            // The 15:00 record stands alone on 4 March and keeps the whole 92.
            EXPECT_EQ(card->Panel.Get()->Width(), 1) << i;
        }
        TNViewItem* alone = Card(0, 7, 300);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->Panel.Get()->Width(), 92);
        // 23 one-pixel cards plus the single 15:00 card make 24, the same number as kCrowded.
        EXPECT_EQ(Cards(daybox_).size(), static_cast<size_t>(kCrowded));
    }
}

TEST_F(DayboxFillTest, AThirdRecordInsideTheFirstJoinsTheGroup)
{
    // One day, 6 March, so the whole width past the hour column belongs to it.
    BuildView(14, 6, 3, 2024, 1);
    Event(1, "A", 6, 3, 2024, 10, 0, 120);
    Event(2, "B", 6, 3, 2024, 10, 15, 15);
    // C begins at 11:00, after B has ended at 10:30 but inside A's 10:00–12:00, so it joins A's
    // group rather than starting its own.
    Event(3, "C", 6, 3, 2024, 11, 0, 30);
    Fill();
    // One day: (755 - 55) - 7 = 693 for the group of three.
    const int32_t w = (693 - 6) / 3;
    for (uint32_t id : {1u, 2u, 3u}) {
        TNViewItem* card = Card(0, 1, id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->ColumnsCount, 3) << id;
        EXPECT_EQ(card->Panel.Get()->Width(), w) << id;
        EXPECT_EQ(card->Panel.Get()->Left(), 55 + static_cast<int32_t>(id - 1) * (w + 3)) << id;
    }
}

TEST_F(DayboxFillTest, WhichRecordsAreShown)
{
    BuildView(14, 6, 3, 2024, 1);
    // A hidden record shows only while Settings_ShowHiddenRecords is on; a deleted one never
    // shows.
    TNPIMRecord& hidden = Event(1, "Skrytý", 6, 3, 2024, 8, 0, 30);
    hidden.Hidden = true;
    Event(2, "Smazaný", 6, 3, 2024, 9, 0, 30).Deleted = 1;
    Event(3, "Viditelný", 6, 3, 2024, 10, 0, 30);
    Fill();
    // With the setting off, only the visible record 3 gets a card.
    EXPECT_EQ(Card(0, 1, 1), nullptr);
    EXPECT_EQ(Card(0, 1, 2), nullptr);
    EXPECT_NE(Card(0, 1, 3), nullptr);

    ::Setup.SetValue("Settings_ShowHiddenRecords", 1, TNSetupItem::kBool);
    // No change flag is set: changing the setting alone is enough to make this fill rebuild.
    Fill();
    EXPECT_NE(Card(0, 1, 1), nullptr) << "the setting changed: a rebuild";
    ::Setup.SetValue("Settings_ShowHiddenRecords", 0, TNSetupItem::kBool);

    struct Case {
        uint32_t deleted, subscribe;
        bool selected;
        uint32_t origin;
        bool shown;
    };
    // Deleted or unsubscribed hides the organizer's records, an unselected one hides them too, and
    // a nonzero Origin shows them even when unselected.
    const Case cases[] = {
        {0, 1, true, 0, true},   {1, 1, true, 0, false},  {0, 0, true, 0, false},
        {0, 1, false, 0, false}, {0, 1, false, 20, true},
    };
    for (const Case& c : cases) {
        organizer_->Deleted = c.deleted;
        organizer_->Subscribe = c.subscribe;
        organizer_->Selected = c.selected;
        organizer_->Origin = c.origin;
        // Changing organizer flags doesn't count as a change by itself, so each case asks for a
        // rebuild.
        g.someRecordChangedSoUpdateViews = 1;
        Fill();
        EXPECT_EQ(Card(0, 1, 3) != nullptr, c.shown) << c.deleted << c.subscribe << c.selected << c.origin;
    }

    // Static so the captureless hook lambdas can read and count them.
    static int asked = 0;
    static bool filterOn = false;
    asked = 0;
    // The record filter is consulted only when this hook reports the filter on; it rejects record
    // 3 alone.
    ViewMainHooks.AuthorFilterOn = [] { return filterOn; };
    ViewMainHooks.RecordIsVisibleByFilter = [](TNPIMRecord* record) {
        ++asked;
        return record->ID != 3;
    };
    g.someRecordChangedSoUpdateViews = 1;
    Fill();
    // With the filter off, the filter hook is never called.
    EXPECT_EQ(asked, 0) << "asked only while the filter is on";
    // Once on, record 3 is filtered out.
    filterOn = true;
    g.someRecordChangedSoUpdateViews = 1;
    Fill();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(Card(0, 1, 3), nullptr);
}

TEST_F(DayboxFillTest, OnlyTheFirst1440RecordsOfADay)
{
    BuildView(14, 6, 3, 2024, 1);
    // A minute each, side by side: every one is wide enough to be seen.
    for (uint32_t id = 1; id <= 1441; ++id) {
        // IDs 1 to 1440 take every minute of the day once; ID 1441 wraps back to 00:00 beside ID
        // 1.
        const int32_t minute = static_cast<int32_t>((id - 1) % 1440);
        Event(id, "x", 6, 3, 2024, minute / 60, minute % 60, 1);
    }
    Fill();
    // The 1441st record of the day gets no card.
    EXPECT_EQ(Cards(daybox_).size(), 1440u);
}

TEST_F(DayboxFillTest, UnchangedCallsRebuildNothingButPlaceTheRedline)
{
    // Now is 10:00 on 6 March, inside the 4–10 March week, so the red line shows and the view
    // scrolls to it once.
    SetNow(6, 3, 2024, 10, 0);
    BuildView(34, 4, 3, 2024, 7);
    Event(1, "A", 6, 3, 2024, 9, 0, 30);
    Fill();
    // The first fill always rebuilds and starts one pictures job.
    EXPECT_EQ(picturesJobs_, 1);
    TNViewItem* card = Card(2, 7, 1);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(daybox_->FramePanel2.Get()->Visible());
    // The Tag on FramePanel1 records that the scroll to the line was done, so later fills don't
    // scroll again.
    EXPECT_EQ(daybox_->FramePanel1.Get()->Tag(), 1) << "scrolled to the line once";
    ASSERT_FALSE(scrolls_.empty());
    EXPECT_EQ(scrolls_.back(), daybox_->FramePanel2.Get()->Tag());
    const size_t scrolled = scrolls_.size();

    // Only the clock moves: no record changed, so the cards stay and only the line is placed
    // again.
    SetNow(6, 3, 2024, 11, 0);
    Fill();
    EXPECT_EQ(picturesJobs_, 1) << "nothing changed: no rebuild, no pictures job";
    EXPECT_EQ(Card(2, 7, 1), card) << "the same card";
    // 11:00 is 660 minutes, 44 quarters of 20 pixels: (660 × 100 / 15 × 20) / 100 = 880, the same
    // as 11 × 80.
    EXPECT_EQ(daybox_->FramePanel2.Get()->Top(), (660 * 100 / 15 * 20) / 100) << "the line still moves";
    EXPECT_EQ(scrolls_.size(), scrolled);

    // Midnight at the end of 10 March still counts as inside the week, so the line stays shown.
    SetNow(11, 3, 2024, 0, 0);
    Fill();
    EXPECT_TRUE(daybox_->FramePanel2.Get()->Visible()) << "the last day's next midnight is included";
    // One minute past and one minute before the week both hide the line.
    SetNow(11, 3, 2024, 0, 1);
    Fill();
    EXPECT_FALSE(daybox_->FramePanel2.Get()->Visible());
    SetNow(3, 3, 2024, 23, 59);
    Fill();
    EXPECT_FALSE(daybox_->FramePanel2.Get()->Visible());

    // A value of 2 forces a rebuild, drops to 1 and queues a fast sync and a shown-data update.
    g.someRecordChangedSoUpdateViews = 2;
    Fill();
    EXPECT_EQ(picturesJobs_, 2) << "forced";
    // Left at 1, it makes the next fill rebuild once more.
    EXPECT_EQ(g.someRecordChangedSoUpdateViews.load(), 1);
    EXPECT_EQ(TakeQueuedUiTags(), (std::vector<int16_t>{__uiFastSync, __uiUpdateShownData_NoSync}));
    // This rebuild clears the flag to 0 and queues no tags.
    Fill();
    EXPECT_EQ(picturesJobs_, 3);
    EXPECT_EQ(g.someRecordChangedSoUpdateViews.load(), 0);
    EXPECT_TRUE(TakeQueuedUiTags().empty());
}

TEST_F(DayboxFillTest, BusyByteAndMissingData)
{
    BuildView(14, 6, 3, 2024, 1);
    Event(1, "A", 6, 3, 2024, 9, 0, 30);
    // Static so the hook lambda can read it without a capture; the hook throws while it is true.
    static bool fail = true;
    fail = true;
    ViewMainHooks.AuthorFilterOn = [] { return true; };
    ViewMainHooks.RecordIsVisibleByFilter = [](TNPIMRecord*) -> bool {
        if (fail)
            throw std::runtime_error("filter failed");
        return true;
    };
    // The filter throws during the fill, which must still leave FillBusy at 0.
    Fill();
    EXPECT_EQ(daybox_->FillBusy, 0) << "cleared on the way out";
    fail = false;
    g.someRecordChangedSoUpdateViews = 1;
    Fill();
    EXPECT_NE(Card(0, 1, 1), nullptr) << "the next call rebuilds";

    // A fill that finds FillBusy already set returns before doing anything, so the pending change
    // flag is left untouched.
    daybox_->FillBusy = 1;
    g.someRecordChangedSoUpdateViews = 1;
    Fill();
    EXPECT_EQ(g.someRecordChangedSoUpdateViews.load(), 1) << "a re-entrant call returns at once";
    daybox_->FillBusy = 0;

    // Three forced rebuilds in a row must replace the cards, not add to them.
    for (int round = 0; round < 3; ++round) {
        g.someRecordChangedSoUpdateViews = 1;
        Fill();
    }
    // One card in the grid and none in the all-day bar: earlier rebuilds left nothing behind.
    EXPECT_EQ(Cards(daybox_).size(), 1u) << "only the current cards";
    EXPECT_EQ(Cards(bar_).size(), 0u);
}

TEST_F(DayboxFillTest, WithoutTheFirstDataSetNothingIsRead)
{
    TNPIM* pim = PIM[0];
    ASSERT_NE(pim, nullptr);
    BuildView(14, 6, 3, 2024, 1);
    Event(1, "A", 6, 3, 2024, 9, 0, 30);
    // The data set array emptied, as after a failed load; the set itself
    // lives on and goes back in.
    ASSERT_EQ(PIM.Count(), 1);
    // The empty deleter leaves the data set alive, so it can be put back afterwards.
    PIM.Clear([](TNPIM*) {});
    Fill();
    // With no first data set the fill logs this error once and reads nothing.
    EXPECT_EQ(log_.CountContaining("[UpdateDaybox][ERROR] PIM[0] = NULL"), 1);
    EXPECT_EQ(daybox_->FillBusy, 0);
    // Restores the array so teardown finds the set where it was.
    ASSERT_TRUE(PIM.Append(pim));
}

TEST_F(DayboxFillTest, AnniversariesBirthdaysAndEventTypes)
{
    BuildView(14, 5, 3, 2024, 1);
    // The type 7 master from 2000 and its virtual copy on the shown day; MasterPos 0 points at the
    // master, the first record added.
    Event(7000, "Svatba", 5, 3, 2000, 99, 0, 0, 7);
    // The copy is the one that gets a card, with the title counting 2024 − 2000 = 24.
    TNPIMRecord& copy = Event(7001, "Svatba", 5, 3, 2024, 99, 0, 0, 7);
    copy.Virtual = true;
    copy.MasterPos = 0;
    TNPIMRecord& birthday = Event(8001, "Jana", 5, 3, 2024, 99, 0, 0, 8);
    (void)birthday;
    TNPIM& pim = set_.Pim();
    ASSERT_TRUE(pim.EventTypes.Resize(1));
    // Event type 3 with ShowBeforeText puts its DisplayTitle before the record's text, as "Typ:
    // Text".
    pim.EventTypes.Items[0]->ID = 3;
    pim.EventTypes.Items[0]->ShowBeforeText = true;
    pim.EventTypes.Items[0]->DisplayTitle = TNString("Typ");
    Event(9001, "Text", 5, 3, 2024, 10, 0, 30).EventType = 3;
    Fill();
    TNViewItem* anniversary = View.GetComponent("scrollWeek_daybox_recordCmp_0of1_7001");
    ASSERT_NE(anniversary, nullptr);
    EXPECT_EQ(anniversary->TitleLabel.Get()->Caption(), "[2000] Svatba (24. výročí)");
    // The shown-record list holds the master, not the virtual copy, as the pictures job looks
    // records up there.
    EXPECT_GE(View.GetShownRecord(7000), 0) << "the master is listed for the pictures";
    EXPECT_EQ(View.GetShownRecord(7001), -1);
    TNViewItem* born = View.GetComponent("scrollWeek_daybox_recordCmp_0of1_8001");
    ASSERT_NE(born, nullptr);
    // The type 8 record's title carries its own year.
    EXPECT_EQ(born->TitleLabel.Get()->Caption(), "[2024] Jana");
    EXPECT_EQ(Card(0, 1, 9001)->TitleLabel.Get()->Caption(), "Typ: Text");
}

TEST_F(DayboxFillTest, DayTitleColoursAndDayNames)
{
    TNViewItem* title = MakeItem(cmpButton, "title", Desk());
    struct Case {
        int32_t day;
        plat::TColor color;
    };
    // Now is 15 June 2024; each case shows one day and expects the left column button's colour for
    // it.
    const Case cases[] = {{15, 0xF2F9F4}, {16, 0xFBF9F1}, {17, 0xFBF9F1}, {14, 0xE6E6F2}, {18, 0xFFFFFF}};
    SetNow(15, 6, 2024, 12, 0);
    BuildView(14, 15, 6, 2024, 1);
    scroll_->LeftColumnButtonItem = title;
    TNViewItem* names = View.CreateComponent(cmpToolbar, "scrollWeek_names", MainForm(), scroll_->TopBarPanel.Get(), 0,
                                             "", 1, -1, nullptr, scroll_, 3);
    // The top-bar toolbar with this layout code is where the fill looks for the DayName item.
    names->LayoutCode = 777;
    scroll_->TopBarItem = names;
    TNViewItem* dayName = MakeItem(cmpButton, "scrollWeek_names_DayName", names->Panel.Get());
    for (const Case& c : cases) {
        // A one-day view on the case's day; moving Times changes the shown range, so each fill
        // rebuilds.
        daybox_->Times[0].SetDateTime(c.day, 6, 0, 0, 0, 2024);
        daybox_->Times[1].Copy(&daybox_->Times[0]);
        Fill();
        EXPECT_EQ(title->NormalStart, c.color) << c.day;
    }
    // The fill writes the first day's name-day text into label 2 of the DayName item.
    ASSERT_NE(dayName->Label(2), nullptr);
    EXPECT_FALSE(dayName->Label(2)->Caption().empty()) << "the name-day text of the first day";
}

TEST_F(DayboxFillTest, MonthGridAndCells)
{
    BuildView(44, 1, 3, 2024, 35, 500);
    daybox_->Panel.Get()->SetBounds(0, 0, 700, 500);
    // 700 / 7 and 500 / 5 split evenly: every column and row is 100.
    EXPECT_TRUE(View.CalcWidthsAnsHeightsOfMonthViewCalendar(daybox_, 700, 500, 7, 5));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(daybox_->MonthColumnWidths[i], 100);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(daybox_->MonthRowHeights[i], 100);
    EXPECT_TRUE(View.CalcWidthsAnsHeightsOfMonthViewCalendar(daybox_, 701, 500, 7, 5));
    // 701 leaves one pixel over, which goes to the first column: 101, then 100s.
    EXPECT_EQ(daybox_->MonthColumnWidths[0], 101);
    EXPECT_EQ(daybox_->MonthColumnWidths[1], 100);
    // Zero rows and eight columns are both refused and logged.
    EXPECT_FALSE(View.CalcWidthsAnsHeightsOfMonthViewCalendar(daybox_, 700, 500, 7, 0));
    EXPECT_FALSE(View.CalcWidthsAnsHeightsOfMonthViewCalendar(daybox_, 700, 500, 8, 5));
    // The error lines logged across the two refused calls come to four in all.
    EXPECT_EQ(log_.CountContaining("[TNView::CalcWidthsAnsHeightsOfMonthViewCalendar][ERROR]"), 4);

    daybox_->MonthRows = 5;
    // Six records on 9 March from 09:05 to 14:05, one an hour; only the first five fit in the
    // cell.
    for (uint32_t id = 1; id <= 6; ++id)
        Event(id, "Akce", 9, 3, 2024, 8 + static_cast<int32_t>(id), 5, 30);
    Fill();
    // 9 March is day position 8: second row, second column.
    TNViewItem* fifth = Card(8, 35, 5);
    // 1 March is position 0, so 9 March is position 8: row 8 / 7 = 1, column 8 % 7 = 1, left 100.
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(Card(8, 35, 6), nullptr) << "n = 5 does not fit its cell: no card is made for it";
    EXPECT_EQ(fifth->MonthPos, 4);
    EXPECT_EQ(fifth->Panel.Get()->Width(), 93);
    EXPECT_EQ(fifth->Panel.Get()->Height(), 15);
    EXPECT_EQ(fifth->Panel.Get()->Left(), 100);
    // Row 1's top 100, a 16-pixel day heading, four cards of 16 before this one and a pixel: 181.
    EXPECT_EQ(fifth->Panel.Get()->Top(), 16 + 100 + 16 * 4 + 1);
    EXPECT_EQ(fifth->Labels[1].Get()->Caption(), "13:05");
}

TEST_F(DayboxFillTest, HomePagePadsAndMinuteTable)
{
    // The home layout fitted into a 500-pixel frame with one 8:00 record.
    BuildView(4, 6, 3, 2024, 1, 500);
    Event(1, "A", 6, 3, 2024, 8, 0, 60);
    Fill();
    TNViewItem* card = Card(0, 1, 1);
    ASSERT_NE(card, nullptr);
    // The empty hours before the record shrink to one 20-pixel row.
    EXPECT_EQ(card->Panel.Get()->Top(), 20) << "top pad of one row";
    EXPECT_EQ(card->Panel.Get()->Height(), 80);
    ASSERT_NE(daybox_->MinuteTops, nullptr);
    // The minute table maps each minute to a y: 480 (08:00) is 20, 540 (09:00) is 20 + 80.
    EXPECT_EQ(daybox_->MinuteTops[480], 20.0f);
    EXPECT_EQ(daybox_->MinuteTops[540], 100.0f);
    // After the record only a 20-pixel pad follows, so the day's content ends at 120.
    EXPECT_EQ(daybox_->MinuteTops[1440], 120.0f) << "record, then a bottom pad of one row";
    // 120 is shorter than the frame, so the box is stretched to the frame's height.
    EXPECT_EQ(daybox_->Panel.Get()->Height(), scroll_->Scrollbox.Get()->Height()) << "at least the frame's height";
}

TEST(DayboxDynamicLayout, GapsShrinkAndTheMinuteTableRises)
{
    // Runs at 06:00 (60 min), 12:00 (60 min) and 20:00 (30 min); a row 20.
    TNPIMRecord records[4];
    // The day holds four records whose begins and lengths are set by hand, with no fill at all.
    TNDayboxDay day;
    for (TNPIMRecord& record : records)
        day.Records.push_back(&record);
    // Prepare sizes the per-record arrays, so Begin, Length, Group and Offset can be indexed up to
    // 3.
    day.Prepare();
    const int32_t begins[] = {360, 720, 720, 1200};
    const int32_t lengths[] = {60, 60, 30, 30};
    for (size_t i = 0; i < 4; ++i) {
        day.Begin[i] = begins[i];
        day.Length[i] = lengths[i];
    }
    // The two runs at 12:00 form a group: the second follows the first.
    day.Groups = {{1, 2}};
    day.Group[1] = day.Group[2] = 0;
    // Record 2 at 12:00 is tied to record 1 in the group, so its segment shares record 1's top.
    day.Offset[2] = 50;
    // One entry per minute from 00:00 to 24:00 inclusive.
    float minutes[1441];

    struct Case {
        int32_t available;
        std::vector<int32_t> gaps;
    };
    // Heights 80 + 80 + 40 = 200, pads 20 + 20; the gaps after the runs of
    // 06:00 and 12:00 are 300 and 420 minutes, 400 and 560 px.
    const Case cases[] = {
        {5000, {400, 560, 0, 0}},
        // Room 300 - 40 - 200 = 60 > 2 rows: in proportion, 960 * 100 / 60.
        {300, {400 * 100 / (960 * 100 / 60), 560 * 100 / (960 * 100 / 60), 0, 0}},
        // Room 40 - 40 - 200 < 2 rows: a row each.
        {40, {20, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        // Lays out the day with 20-pixel rows in c.available pixels and writes the minute table.
        const TNDayboxDynamicLayout layout =
            Daybox_RecalcBeginsAndHeights_ModeDynamic(day, 20, c.available, false, minutes);
        ASSERT_EQ(layout.Segments.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(layout.Segments[i].GapPixels, c.gaps[i]) << c.available << " " << i;
        // Record 2's segment follows record 1, standing at the same top.
        EXPECT_EQ(layout.Segments[2].Anchor, 1);
        EXPECT_EQ(layout.Segments[2].Top, layout.Segments[1].Top);
        EXPECT_EQ(minutes[1440], static_cast<float>(layout.TotalHeight));
        // The table must never go back up: a later minute is never above an earlier one.
        int decreases = 0;
        for (int m = 1; m <= 1440; ++m)
            decreases += minutes[m - 1] > minutes[m] ? 1 : 0;
        EXPECT_EQ(decreases, 0);
        TNViewItem box;
        box.daybox_mode = 4;
        box.MinuteTops = minutes;
        for (const TNDayboxSegment& segment : layout.Segments) {
            // Segments that follow another have no begin of their own to click on.
            if (segment.Anchor >= 0)
                continue;
            // A click at a segment's top must read back its starting minute through the table.
            box.ClickY = segment.Top;
            int32_t hour = 0, minute = 0;
            EXPECT_EQ(box.GetTimeFromClickPos(&hour, &minute), segment.StartMinute) << c.available;
        }
        // The table is the test's own.
        box.MinuteTops = nullptr;
    }

    // Two runs at the same minute, and one that ends at midnight: no
    // breakpoint distance of 0 reaches the table.
    day.Groups.clear();
    // No groups this time, and every record stands alone.
    day.Group.assign(4, -1);
    day.Offset.assign(4, 0);
    // Two begins at 600, and 23:00 plus 60 ends exactly at 1440.
    day.Begin = {600, 600, 700, 1380};
    day.Length = {30, 30, 30, 60};
    const TNDayboxDynamicLayout layout = Daybox_RecalcBeginsAndHeights_ModeDynamic(day, 20, 5000, true, minutes);
    // A breakpoint distance of 0 used as a divisor would put an infinity or NaN in the table,
    // which isfinite catches.
    for (int m = 0; m <= 1440; ++m)
        ASSERT_TRUE(std::isfinite(minutes[m])) << m;
    EXPECT_EQ(minutes[1440], static_cast<float>(layout.TotalHeight));
}

TEST_F(DayboxFillTest, AnEmptyHomeDayReusesItsBackground)
{
    // A home day with no records at all, in a 480-pixel frame.
    BuildView(4, 6, 3, 2024, 1, 480);
    Fill();
    // An empty day draws from this shared background instead of one of its own.
    plat::TImage* empty = ImageTable.GetImage("bgCalendarOneDay_ModeDynamic_Empty", true);
    ASSERT_NE(empty, nullptr);
    const int32_t frame = scroll_->Scrollbox.Get()->Height();
    // The empty background matches the frame's height and the box's width.
    EXPECT_EQ(empty->Height(), frame);
    EXPECT_EQ(empty->Width(), daybox_->Panel.Get()->Width());
    EXPECT_EQ(daybox_->Panel.Get()->Height(), frame);
    g.someRecordChangedSoUpdateViews = 1;
    Fill();
    // A forced rebuild with nothing changed in size keeps the image object instead of making a new
    // one.
    EXPECT_EQ(ImageTable.GetImage("bgCalendarOneDay_ModeDynamic_Empty", true), empty) << "same object";
    // With no records the day is split evenly: 480 / 24 = 20 pixels an hour.
    EXPECT_FLOAT_EQ(daybox_->MinuteTops[60], frame / 24.0f) << "24 equal hours";
}

// The background is as wide as the day box, not the screen (a day of a
// large account makes it thousands of pixels tall), and follows the box
// when it is resized.
TEST_F(DayboxFillTest, AHomeDayBackgroundIsAsWideAsItsBox)
{
    BuildView(4, 6, 3, 2024, 1, 480);
    // Sets the box's width, forces a rebuild and checks the named background matches the box's
    // width and height.
    const auto fillAt = [&](int32_t width, const char* image) {
        SCOPED_TRACE(std::string(image) + " at " + std::to_string(width));
        daybox_->Panel.Get()->SetWidth(width);
        g.someRecordChangedSoUpdateViews = 1;
        Fill();
        const plat::TImage* background = ImageTable.GetImage(image, true);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->Width(), width);
        EXPECT_EQ(background->Height(), daybox_->Panel.Get()->Height());
    };
    // The empty background follows the box's width when it shrinks from 755 to 420.
    fillAt(755, "bgCalendarOneDay_ModeDynamic_Empty");
    fillAt(420, "bgCalendarOneDay_ModeDynamic_Empty");
    // With a record the day switches to the non-empty background, which also follows each width.
    Event(1, "A", 6, 3, 2024, 8, 0, 60);
    fillAt(420, "bgCalendarOneDay_ModeDynamic");
    fillAt(755, "bgCalendarOneDay_ModeDynamic");
}

} // namespace
} // namespace view_test

namespace view_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

// Real fonts, as the program draws.
TEST_F(DayboxFillTest, GoldenWeekOfTwentyRecords)
{
    // Measures text with the real fonts rather than fixed metrics, so the drawing matches the
    // golden image.
    plat::TextMetrics::SetFixed(false);
    BuildView(34, 4, 3, 2024, 7, 900);
    // Fits the day box to 755 by 900 before records are added.
    View.ResizeDaybox(daybox_, 0, 0, 755, 900, true, true, false);
    uint32_t id = 1;
    // Three that overlap on Tuesday, two that last several days.
    Event(id++, "Porada", 5, 3, 2024, 9, 0, 90);
    // 09:30 inside the 09:00–10:30 meeting, then 10:00 inside it too: with the 09:00 record from
    // the loop, Tuesday 9:00 holds four.
    Event(id++, "Telefonát", 5, 3, 2024, 9, 30, 30);
    Event(id++, "Oběd", 5, 3, 2024, 10, 0, 60);
    // Runs 6 to 8 March with hour 99 on both ends, so it goes to the all-day bar and gets no grid
    // card.
    Event(id++, "Konference", 6, 3, 2024, 99, 0, 0).End.SetDateTime(8, 3, 0, 0, 99, 2024);
    Event(id++, "Noční směna", 7, 3, 2024, 20, 0, 720);
    // Record i goes on day 4 + i % 7 at hours[i], so IDs 6 to 20 spread over the week.
    const int32_t hours[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 5, 7, 3, 1};
    for (int32_t i = 0; i < 15; ++i)
        Event(id++, "Schůzka", 4 + i % 7, 3, 2024, hours[i], 0, 45);
    Fill();
    // The golden's tolerance is for glyph edges: the cards stand exactly.
    // Day d's column starts at 55 + 99 d and is 92 wide, an hour is 80
    // pixels; a group of n shares the column with 3 pixels between (Tuesday
    // 9:00 holds four of 20).
    const std::vector<std::string> weekCards = {
        "0of7_6: 55, 80, 44, 60",     "0of7_20: 102, 80, 44, 60",  "0of7_13: 55, 640, 92, 60",
        "1of7_7: 154, 160, 92, 60",   "1of7_1: 154, 720, 20, 120", "1of7_14: 177, 720, 20, 60",
        "1of7_2: 200, 760, 20, 40",   "1of7_3: 223, 800, 20, 80",  "2of7_8: 253, 240, 92, 60",
        "2of7_15: 253, 800, 92, 60",  "3of7_16: 352, 160, 92, 60", "3of7_9: 352, 320, 92, 60",
        "3of7_5: 352, 1600, 92, 320", "4of7_10: 451, 400, 44, 60", "4of7_17: 498, 400, 44, 60",
        "5of7_11: 550, 480, 92, 60",  "5of7_18: 550, 560, 92, 60", "6of7_19: 649, 240, 92, 60",
        "6of7_12: 649, 560, 92, 60"};
    // For example "1of7_1": Tuesday starts at 55 + 99 = 154, 9:00 is 720, 90 minutes is 120, and a
    // group of four leaves (92 − 9) / 4 = 20 wide.
    EXPECT_EQ(CardRects(daybox_), weekCards);
    MainForm()->Show();
    // Compares the drawn panel with the stored image and writes the drawn one to the output path.
    EXPECT_TRUE(plat::testing::MatchesGolden(*daybox_->Panel.Get(), kGoldens + "daybox_week_filled.png", kOutput));
}

TEST_F(DayboxFillTest, GoldenMonthCellOfFiveRecords)
{
    // Real fonts again, for the month cell golden.
    plat::TextMetrics::SetFixed(false);
    BuildView(44, 4, 3, 2024, 35, 500);
    // 700 by 500 gives 100-pixel cells for seven columns and five rows.
    daybox_->Panel.Get()->SetBounds(0, 0, 700, 500);
    daybox_->Panel.Get()->SetColor(plat::clWhite);
    // Five rows, so 4 March falls in the first cell at position 0.
    daybox_->MonthRows = 5;
    // Five records 09:00 to 13:00, the number that fits one cell.
    for (uint32_t id = 1; id <= 5; ++id)
        Event(id, "Akce", 4, 3, 2024, 8 + static_cast<int32_t>(id), 0, 30);
    Fill();
    // One under the other in the first cell, 16 pixels apart.
    const std::vector<std::string> monthCards = {"0of35_1: 0, 17, 93, 15", "0of35_2: 0, 33, 93, 15",
                                                 "0of35_3: 0, 49, 93, 15", "0of35_4: 0, 65, 93, 15",
                                                 "0of35_5: 0, 81, 93, 15"};
    // Each card is 16 below the last: 16 + 1 + 16 k, from 17 to 81.
    EXPECT_EQ(CardRects(daybox_), monthCards);
    MainForm()->Show();
    EXPECT_TRUE(plat::testing::MatchesGolden(*daybox_->Panel.Get(), kGoldens + "daybox_month_cell.png", kOutput));
}

} // namespace
} // namespace view_test
