// Record lists: the date label and colours of a card, where a scrolled list
// starts, and the pool of cards a list paints with.

#include "mainwindow/pages/record_lists.h"

#include "foundation/common.h"
#include "model/pim.h"
#include "model/record_lists.h"
#include "model/records.h"
#include "model/tags.h"
#include "model/tags_assign.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/record_card.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// Hour 99, the default, marks a begin without a time. The "today without a time" case shows no
// time, while hour 0 still shows "00:00".
TNTime At(int day, int month, int year, int hour = 99, int minute = 0)
{
    TNTime time;
    time.SetDate(day, month, year);
    time.Hodina = static_cast<uint16_t>(hour);
    time.Minuta = static_cast<uint16_t>(minute);
    time.Sekunda = 0;
    return time;
}

TEST(CardDateLabel, TextAndColoursFollowTheBeginAgainstTodayAndTomorrow)
{
    const TNTime today = At(12, 3, 2025);
    const TNTime tomorrow = At(13, 3, 2025);
    struct Case {
        const char* name;
        bool hasBegin;
        TNTime begin;
        const char* text;
        plat::TColor background;
        plat::TColor textColor;
    };
    // Today is green with white text, tomorrow yellow, past navy with white text, and future white
    // with black text. The year is added only when it differs from today's. No begin gives an
    // empty text and zero colours.
    const Case cases[] = {
        {"today with a time", true, At(12, 3, 2025, 14, 30), " DNES 14:30 ", 0x77CA90, 0xFFFFFF},
        {"today without a time", true, At(12, 3, 2025), " DNES ", 0x77CA90, 0xFFFFFF},
        {"tomorrow", true, At(13, 3, 2025, 9, 0), " ZÍTRA 09:00 ", 0xE9C057, 0xFFFFFF},
        {"past, this year", true, At(3, 2, 2025, 8, 0), " 3.2. 08:00 ", 0x000080, 0xFFFFFF},
        {"past, another year, undated", true, At(3, 2, 2024), " 3.2.2024 ", 0x000080, 0xFFFFFF},
        {"later this year", true, At(20, 4, 2025), " 20.4. ", 0xFFFFFF, 0x000000},
        {"later, another year", true, At(20, 4, 2026), " 20.4.2026 ", 0xFFFFFF, 0x000000},
        {"midnight is a time", true, At(20, 4, 2025, 0, 0), " 20.4. 00:00 ", 0xFFFFFF, 0x000000},
        {"no begin", false, At(12, 3, 2025, 14, 30), "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TNCardDateLabel label = CardDateLabel(c.hasBegin, c.begin, today, tomorrow);
        EXPECT_EQ(label.Text, c.text);
        EXPECT_EQ(label.Background, c.background);
        EXPECT_EQ(label.TextColor, c.textColor);
    }
    // Across a year boundary, a begin of 1.1.2026 equals the given tomorrow, so the tomorrow label
    // wins over the other-year date form.
    EXPECT_EQ(CardDateLabel(true, At(1, 1, 2026), At(31, 12, 2025), At(1, 1, 2026)).Text, " ZÍTRA ");
}

TEST(CardColorCombination, TasksByImportanceNotesAndOrganizersTheirOwn)
{
    // Types 1 and 111 map by importance: 10 gives 4, 99 gives 5, -10 gives 6, 0 gives 2. Types 2
    // and 222 give 3 and any other type (17) gives 1, whatever the importance.
    for (int32_t type : {1, 111}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CardColorCombination(type, 10), 4);
        EXPECT_EQ(CardColorCombination(type, 99), 5);
        EXPECT_EQ(CardColorCombination(type, -10), 6);
        EXPECT_EQ(CardColorCombination(type, 0), 2);
    }
    EXPECT_EQ(CardColorCombination(2, 99), 3);
    EXPECT_EQ(CardColorCombination(222, 10), 3);
    EXPECT_EQ(CardColorCombination(17, 99), 1);
}

TEST(FirstVisibleItem, FromTheOffsetOrCountedBackFromTheEnd)
{
    // Tops are 0, 20, 50, 75 and 115, and the box is 50 px. The last full screen starts at 125 -
    // 50 = 75. Offset 74 lies in item 2 (50..75), while offset 100 is past 75, so it counts back
    // to item 3.
    const std::vector<int32_t> measured = {20, 30, 25, 40, 10}; // 125 in all
    // -1 marks an unmeasured height. Only 50 px are known, so offset 70 falls past them onto the
    // first unmeasured item, index 2.
    const std::vector<int32_t> partly = {20, 30, -1, -1, -1};
    struct Case {
        const char* name;
        const std::vector<int32_t>* heights;
        int32_t offset;
        int32_t first;
    };
    const Case cases[] = {
        {"offset 0", &measured, 0, 0},
        {"on an item's top", &measured, 20, 1},
        {"inside an item", &measured, 35, 1},
        {"the last full screen starts inside item 2", &measured, 74, 2},
        {"beyond the last full screen: the last 50 px hold items 3 and 4", &measured, 100, 3},
        {"inside the measured part", &partly, 35, 1},
        {"beyond the measured part: the first unmeasured item", &partly, 70, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstVisibleItem(c.offset, 50, c.heights->data(), static_cast<int32_t>(c.heights->size())), c.first);
    }
    // With no heights at all, the first visible item is 0 whatever the offset.
    EXPECT_EQ(FirstVisibleItem(30, 50, nullptr, 0), 0);
    // The pool is the height divided by the unit, rounded down: 1024 / 25 = 40.96 gives 40. 10 /
    // 25 would give 0, yet the pool has at least 1 card.
    EXPECT_EQ(RecordsPoolSizeFor(1024, 25), 40);
    EXPECT_EQ(RecordsPoolSizeFor(10, 25), 1);
}

class RecordListTest : public PagesTest {
protected:
    static constexpr int32_t kBoxHeight = 300;

    // Today is refreshed because card labels compare against it. The 400x300 scrollbox gets a pool
    // of cards named "scrollTestList_recordCmp<n>", which Slot looks up.
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        c.RefreshToday();
        Main().pHpDesk->SetVisible(true);
        Main().pHpDesk->SetBounds(0, 0, 600, 500);
        list_ = View.CreateComponent(cmpScrollbox, "scrollTestList", &Main(), Main().pHpDesk, 0, "", 1, -1, nullptr,
                                     nullptr, 3);
        ASSERT_NE(list_, nullptr);
        list_->ListKind = 1;
        list_->FrameWidth = 0;
        list_->FrameInset = 0;
        View.ResizeScrollbox(list_, 0, 0, 400, kBoxHeight, true, 1, 0, "test");
        Main().CreateRecordsPool(list_);
    }

    // `count` tasks in the first data set, "Úkol <n>" with ids from 1.
    void AddTasks(int32_t count)
    {
        TNPIMRecords& records = *Account(0).Records;
        // New ids continue from the current count plus one, so repeated calls keep ids unique and
        // in record order. NoteIDChanged is called for each new item after its ID is set.
        const int32_t first = records.Count;
        ASSERT_TRUE(records.Resize(first + count));
        for (int32_t i = 0; i < count; ++i) {
            TNPIMRecord& record = *records.Items[first + i];
            record.ID = static_cast<uint32_t>(first + i + 1);
            record.Type = rtTask;
            record.Text.Set(("Úkol " + std::to_string(first + i + 1)).c_str());
            records.NoteIDChanged(first + i);
        }
    }

    // The list shows every record of the first data set.
    void ListAll()
    {
        TNPIMRecords& records = *Account(0).Records;
        TNPIMRecordList result;
        int32_t count = 0;
        // Append counts the records into `count`, which SetListRecords is then given along with
        // the list.
        for (int32_t i = 0; i < records.Count; ++i)
            result.Append(records.Items[i], &count);
        Main().SetListRecords(list_, result, count);
    }

    TNViewItem* Slot(int32_t slot)
    {
        return View.GetComponent(("scrollTestList_recordCmp" + std::to_string(slot)).c_str());
    }
    TNViewInner& Inner() { return *View.GetActiveInner(list_); }
    int32_t CardCount() const
    {
        int32_t cards = 0;
        // `rfind(prefix, 0) == 0` is a prefix test, so only this list's cards are counted.
        for (int32_t i = 0; i < View.ItemsCount; ++i) {
            // The test list's cards; the home page's task list has its own.
            if (View.Items[i] != nullptr && View.Items[i]->Type == cmpRecord &&
                std::string(View.Items[i]->Name.Text).rfind("scrollTestList_", 0) == 0)
                ++cards;
        }
        return cards;
    }
    void Paint() { Main().PaintRecordsComponentsList(list_, false, "test", false); }

    TNViewItem* list_ = nullptr;
};

TEST_F(RecordListTest, ALongListPaintsWithThePoolAndTheWheelMovesItOneRowAStep)
{
    // The pool size comes from 1024 divided by the smallest card height unit. It is the number of
    // cards, no matter how many records are listed later.
    const int32_t pool = Main().RecordsPoolSize();
    EXPECT_GT(Main().smallestCardHeightUnit, 0);
    EXPECT_EQ(pool, 1024 / Main().smallestCardHeightUnit);
    EXPECT_EQ(CardCount(), pool);
    AddTasks(1000);
    ListAll();
    Paint();
    EXPECT_EQ(Slot(0)->record_id, 1u);
    EXPECT_GT(Inner().VisibleRows, 0);

    plat::TJvPanel* frame = list_->Scrollbox.Get();
    // Each wheel notch sets `timerScrollbarMove`'s Tag to 1. Firing the timer moves slot 0 one
    // record down and resets the Tag. Slot 0's top then equals minus the content panel's top, so
    // the first card sits at the visible top.
    for (uint32_t step = 1; step <= 100; ++step) {
        plat::testing::MouseWheel(*frame, 20, 20, -120);
        plat::testing::Flush();
        EXPECT_EQ(Main().timerScrollbarMove->Tag(), 1) << step;
        timers_->Advance(1);
        ASSERT_EQ(Slot(0)->record_id, step + 1) << step;
        EXPECT_EQ(Main().timerScrollbarMove->Tag(), 0);
        EXPECT_EQ(Slot(0)->Panel.Get()->Top(), -Inner().ContentPanel.Get()->Top()) << step;
    }
    // A hundred steps over a thousand records create no extra cards, and the wheel's component id
    // ends cleared.
    EXPECT_EQ(CardCount(), pool);
    EXPECT_EQ(Main().wheelMovedComponentId, 0u);
}

TEST_F(RecordListTest, AShortListHidesTheRestAndAnEmptyOneIsAsHighAsTheBox)
{
    AddTasks(3);
    ListAll();
    Paint();
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(Slot(slot)->Panel.Get()->Visible());
        EXPECT_EQ(Slot(slot)->record_id, static_cast<uint32_t>(slot + 1));
    }
    // Unused slots are hidden, and their `UIntValue` and `record_id` are zeroed.
    for (int32_t slot = 3; slot < Main().RecordsPoolSize(); ++slot) {
        EXPECT_FALSE(Slot(slot)->Panel.Get()->Visible()) << slot;
        EXPECT_EQ(Slot(slot)->UIntValue, 0u) << slot;
        EXPECT_EQ(Slot(slot)->record_id, 0u) << slot;
    }

    TNPIMRecordList none;
    Main().SetListRecords(list_, none, 0);
    Paint();
    EXPECT_FALSE(Slot(0)->Panel.Get()->Visible());
    // An empty list's content panel is made as high as the scrollbox itself.
    EXPECT_EQ(Inner().ContentPanel.Get()->Height(), list_->Scrollbox.Get()->Height());
}

TEST_F(RecordListTest, MeasuringGoesOnInTheBoxTimerUntilEveryHeightIsSet)
{
    const int32_t pool = Main().RecordsPoolSize();
    // With 3 * pool + 5 rows, the first paint measures only as many rows as there are cards. Row
    // `pool` stays at -1 until the box timer's passes measure the rest, so up to 10 ticks are
    // allowed.
    AddTasks(3 * pool + 5);
    ListAll();
    Paint();
    const int32_t count = Inner().ListItemsCount;
    EXPECT_EQ(Inner().Heights[pool - 1] > 0, true);
    EXPECT_EQ(Inner().Heights[pool], -1);
    for (int pass = 0; pass < 10 && Inner().Heights[count - 1] < 0; ++pass)
        timers_->Advance(1);
    int64_t sum = 0;
    // Each top is the running sum of the heights above it, and the content panel's height is the
    // total.
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_GT(Inner().Heights[i], 0) << i;
        EXPECT_EQ(Inner().Tops[i], sum) << i;
        sum += Inner().Heights[i];
    }
    EXPECT_EQ(Inner().ContentPanel.Get()->Height(), sum);
    EXPECT_FALSE(list_->RepaintTimer.Get()->Enabled());
    // The measuring passes left the shown rows where they were.
    EXPECT_EQ(Slot(0)->record_id, 1u);
    EXPECT_EQ(Slot(0)->Panel.Get()->Top(), 0);
}

// Refills keep the heights of cards that come out the same and measure the
// rest; the heights kept equal what a measuring from scratch gives.
TEST_F(RecordListTest, ARefillMeasuresOnlyTheCardsThatComeOutDifferent)
{
    // Paints are counted as the sum of the slots' PaintCount. A refill's cost is the paints that
    // ListAll plus measuring add.
    const int32_t pool = Main().RecordsPoolSize();
    const auto paints = [&] {
        uint64_t sum = 0;
        for (int32_t slot = 0; slot < pool; ++slot)
            sum += Slot(slot)->PaintCount;
        return sum;
    };
    const auto measureAll = [&] {
        Paint();
        for (int pass = 0; pass < 100 && Inner().Heights[Inner().ListItemsCount - 1] < 0; ++pass)
            timers_->Advance(1);
        ASSERT_GE(Inner().Heights[Inner().ListItemsCount - 1], 0);
    };
    const auto refill = [&] {
        const uint64_t before = paints();
        ListAll();
        measureAll();
        return paints() - before;
    };
    AddTasks(3 * pool);
    ListAll();
    measureAll();
    const uint64_t unchanged = refill();
    EXPECT_LE(unchanged, static_cast<uint64_t>(pool)) << "no more than the shown cards are painted again";

    TNPIMTags& tags = Account(0).Tags;
    ASSERT_TRUE(tags.Resize(tags.Count + 1));
    TNPIMTag& tag = *tags.Items[tags.Count - 1];
    tag.ID = 7;
    tag.Title.Set("Práce");
    tags.NoteIDChanged(tags.Count - 1);
    // A row far below the shown ones, so only its measuring paints it.
    const int32_t row = 2 * pool + 3;
    TNPIMRecord& record = *Account(0).Records->Items[row];
    const int32_t oneLine = Inner().Heights[row];
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text grows to several lines",
         [&] {
             record.Text.Set(
                 "Zavolat do servisu kvůli opravě kotle a domluvit termín návštěvy technika na příští týden "
                 "nejlépe dopoledne, jinak odpoledne po třetí hodině");
         }},
        {"finished", [&] { record.Finished = 1; }},
        {"importance", [&] { record.Importance = 99; }},
        {"begin today",
         [&] {
             record.HasBegin = true;
             record.Begin = c.CopyOfToday();
         }},
        {"place", [&] { record.Place.Set("Brno"); }},
        {"note", [&] { record.Note.Set("Vzít doklady"); }},
        {"alert", [&] { record.AlertType0 = 1; }},
        {"tag assigned", [&] { Account(0).TagsAssign.AddAssign(record.ID, tag.ID, 0); }},
        {"tag renamed", [&] { tag.Title.Set("Práce a ještě mnohem delší název štítku"); }},
        {"another record added", [&] { AddTasks(1); }},
    };
    // The changes pile up without being undone. Each refill must paint just one card more than an
    // unchanged refill, for the single card that now comes out different. The added record
    // likewise needs one measuring.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        EXPECT_EQ(refill(), unchanged + 1);
    }
    EXPECT_GT(Inner().Heights[row], oneLine) << "the longer text's new height";

    // A measuring from scratch (a new width forgets every height) agrees.
    const std::vector<int32_t> kept(Inner().Heights, Inner().Heights + Inner().ListItemsCount);
    // Setting MeasuredWidth to -1 forgets every height. The full remeasure must then equal the
    // heights the refills kept.
    Inner().MeasuredWidth = -1;
    measureAll();
    for (int32_t i = 0; i < Inner().ListItemsCount; ++i)
        ASSERT_EQ(Inner().Heights[i], kept[static_cast<size_t>(i)]) << i;
}

TEST_F(RecordListTest, ACardShowsItsRecordsDateLabelTitleAndColours)
{
    AddTasks(2);
    TNPIMRecord& important = *Account(0).Records->Items[0];
    important.Importance = 99;
    important.HasBegin = true;
    // The expected today label holds only when the refreshed today is 11.3.2025. Importance 99
    // gives colour combination 5, as in the table above.
    important.Begin = At(11, 3, 2025, 14, 30);
    TNPIMRecord& note = *Account(0).Records->Items[1];
    note.Type = rtNote;
    note.Text.Set("");
    note.PlainText.Set("");
    note.PlainNote.Set("Nákup\nmléko");
    note.Note.Set("Nákup<br />mléko");
    note.SearchablePlainNote.Set("nakup\nmleko");
    ListAll();
    Paint();
    EXPECT_EQ(Slot(0)->Labels[1].Get()->Caption(), " DNES 14:30 ");
    EXPECT_EQ(Slot(0)->Labels[1].Get()->Color(), 0x77CA90u);
    EXPECT_EQ(Slot(0)->TitleLabel.Get()->Caption(), "Úkol 1");
    EXPECT_EQ(Slot(0)->ColorCombination, 5);
    EXPECT_EQ(Slot(1)->Labels[1].Get()->Caption(), "");
    EXPECT_EQ(Slot(1)->ColorCombination, 2);
    // The title is taken from the plain note's first line, not from the folded search form.
    EXPECT_EQ(Slot(1)->TitleLabel.Get()->Caption(), "Nákup") << "the readable text, not the folded search form";

    // A null record yields no component.
    EXPECT_EQ(Main().UpdateRecordComponent(0, nullptr, 1, list_), nullptr);
}

TEST_F(RecordListTest, APaintAfterALoadReadsNoFreedRecordAndAsksForARefill)
{
    AddTasks(5);
    ListAll();
    Paint();
    // The data set was emptied and filled again (a load): the list's
    // pointers are older than the shown data.
    TNView::NoteShownDataReplaced();
    Account(0).Records->Resize(0);
    AddTasks(2);
    Paint();
    EXPECT_EQ(Inner().ListItemsCount, 0);
    EXPECT_FALSE(Slot(0)->Panel.Get()->Visible());
    // Listing again shows the two new records, and slot 2 stays hidden.
    ListAll();
    Paint();
    EXPECT_EQ(Slot(1)->record_id, 2u);
    EXPECT_FALSE(Slot(2)->Panel.Get()->Visible());
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

class ScrollRepaintTest : public RecordListTest {
protected:
    TNViewItem* EmptyList(const char* name)
    {
        // The signed-in home page's own list of that name goes first.
        View.DeleteComponent(name, false);
        TNViewItem* box =
            View.CreateComponent(cmpScrollbox, name, &Main(), Main().pHpDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        View.ResizeScrollbox(box, 0, 0, 200, 200, true, 1, 0, "test");
        TNPIMRecordList none;
        Main().SetListRecords(box, none, 0);
        return box;
    }
};

TEST_F(ScrollRepaintTest, TheTagAndTheViewChooseTheListAndTheCallers)
{
    // The home task fill the sign-in armed runs before the lists are made.
    timers_->Advance(1);
    EmptyList("scrollHpTasks");
    TNViewItem* tasks = EmptyList("scrollTasksList");
    EmptyList("scrollNotesList");
    struct Case {
        int64_t tag;
        int8_t view;
        bool handedOver;
        const char* paint;
        const char* layout;
        const char* defaultLog;
    };
    // Tag 1 paints and lays out, Tag 2 paints and lays out under different suffixes, and Tags 10,
    // 20 and 5 only paint. View 4 with Tag 1 or 10, and Tag 5 in view 1, act only when a list was
    // handed over. Otherwise they log their DEFAULT line.
    const Case cases[] = {
        {1, 1, false, "_A", "_A", nullptr},
        {1, 3, false, "_B", "_B", nullptr},
        {1, 4, true, "_C", "_C", nullptr},
        {1, 4, false, nullptr, nullptr, "[DEFAULT][A]"},
        {2, 1, false, "_G", "_D", nullptr},
        {10, 1, false, "_D", nullptr, nullptr},
        {10, 3, false, "_E", nullptr, nullptr},
        {10, 4, true, "_F", nullptr, nullptr},
        {10, 4, false, nullptr, nullptr, "[DEFAULT][B]"},
        {20, 3, false, "_H", nullptr, nullptr},
        {5, 1, true, "_I", nullptr, nullptr},
        {5, 1, false, nullptr, nullptr, "[DEFAULT][C]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " in view " + std::to_string(c.view));
        model_test::LogCapture log;
        Main().controlActive = c.view;
        // The handed-over id is either the tasks list's id or 0.
        Main().handedOverListId = c.handedOver ? tasks->ComponentId : 0;
        Main().timerScrollbarMove->SetTag(c.tag);
        Main().timerScrollbarMove->SetEnabled(true);
        timers_->Advance(5);
        // The timer ends disabled with Tag 0 in every case, including the ones that only log.
        EXPECT_FALSE(Main().timerScrollbarMove->Enabled());
        EXPECT_EQ(Main().timerScrollbarMove->Tag(), 0);
        const std::string caller = "TfrmMainDLMR1::timerScrollbarMoveTimer";
        EXPECT_EQ(log.CountContaining("[PaintRecordsComponentsList][BEGIN]"), c.paint != nullptr ? 1 : 0);
        if (c.paint != nullptr) {
            EXPECT_EQ(log.CountContaining(("[PaintRecordsComponentsList][BEGIN] caller = " + caller + c.paint).c_str()),
                      1);
        }
        EXPECT_EQ(log.CountContaining(("[TNView::ResizeScrollbox][END] " + caller).c_str()),
                  c.layout != nullptr ? 1 : 0);
        if (c.layout != nullptr) {
            EXPECT_EQ(log.CountContaining(("[TNView::ResizeScrollbox][END] " + caller + c.layout).c_str()), 1);
        }
        if (c.defaultLog != nullptr) {
            const std::string line = std::string("[timerScrollbarMoveTimer]") + c.defaultLog +
                                     " timerScrollbarMove->Tag = " + std::to_string(c.tag);
            EXPECT_EQ(log.CountContaining(line.c_str()), 1);
        }
    }
}

} // namespace
} // namespace shell_test
