// The Tasks page's list fill: titles and sorts by selection, what is
// collected, and when the shown list is replaced.

#include "mainwindow/pages/tasks_page.h"

#include "foundation/users.h"
#include "model/pim.h"
#include "model/record_lists.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace shell_test {
namespace {

TEST(TasksSelection, TitlesAndSortsBySelectionId)
{
    struct Case {
        uint32_t id;
        const char* tagTitle;
        bool hasTitle;
        const char* title;
        TNRecordListSort sort;
    };
    // The four special IDs, kMaxId down to kMaxId - 3, each have a fixed title with the count and
    // their own sort. kMaxId - 4 and 0 get no title and no sort, even when there is a tag title.
    // An ordinary ID uses the tag's title; without one it has no title but still the default sort.
    const Case cases[] = {
        {kMaxId, nullptr, true, "Naplánované úkoly (3)", TNPIM::SortRecords_Scheduled},
        {kMaxId - 1, nullptr, true, "Důležité úkoly (3)", TNPIM::SortRecords_Important},
        {kMaxId - 2, nullptr, true, "Všechny úkoly (3)", TNPIM::SortRecords_Default},
        {kMaxId - 3, nullptr, true, "Úkoly bez štítku (3)", TNPIM::SortRecords_Default},
        {kMaxId - 4, "Nákup", false, "", nullptr},
        {0, "Nákup", false, "", nullptr},
        {17, "Nákup", true, "Nákup (3)", TNPIM::SortRecords_Default},
        {17, nullptr, false, "", TNPIM::SortRecords_Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TNTasksSelection selection = TasksSelectionFor(c.id, c.tagTitle, 3);
        EXPECT_EQ(selection.HasTitle, c.hasTitle);
        EXPECT_EQ(selection.Title, c.title);
        EXPECT_EQ(selection.Sort, c.sort);
    }
}

TEST(TasksReload, OnlyAChangedListIsReplaced)
{
    TNPIMRecord a(nullptr), b(nullptr), other(nullptr);
    a.ID = 1;
    a.Changed = 100;
    b.ID = 2;
    b.Changed = 100;
    other.ID = 3;
    TNPIMRecordList list;
    int32_t count = 0;
    list.Append(&a, &count);
    list.Append(&b, &count);
    // The snapshot of what is shown is taken once. Each check below changes one thing against it
    // and then puts it back.
    const std::vector<TNShownRow> shown = ShownRowsOf(list, count);

    // The two IDs are the one the rows were shown for and the one asked for now. Only this first
    // call, with everything equal, needs no reload.
    EXPECT_FALSE(RecordListNeedsReload(&shown, 9, list, count, 9)) << "the same list";
    EXPECT_TRUE(RecordListNeedsReload(nullptr, 9, list, count, 9)) << "nothing shown yet";
    EXPECT_TRUE(RecordListNeedsReload(&shown, 8, list, count, 9)) << "another selection";
    b.Changed = 101;
    // The pointers are unchanged here, so an edit in place is caught only through the Changed
    // stamp.
    EXPECT_TRUE(RecordListNeedsReload(&shown, 9, list, count, 9)) << "a record edited in place";
    b.Changed = 100;
    list.Items[1] = &other;
    EXPECT_TRUE(RecordListNeedsReload(&shown, 9, list, count, 9)) << "another record at a position";
    list.Items[1] = &b;
    list.Append(&other, &count);
    // After this Append the count is 3, while the snapshot has 2 rows.
    EXPECT_TRUE(RecordListNeedsReload(&shown, 9, list, count, 9)) << "another count";
}

class TasksCollect : public PagesTest {};

TEST_F(TasksCollect, AllTasksOfEveryDataSet)
{
    AddRecord(Account(0), {.ID = 11, .Year = 0, .Text = "Běžný"});
    AddRecord(Account(0), {.ID = 12, .Year = 0, .Text = "Druhý"});
    AddRecord(Account(0), {.ID = 13, .Type = rtEvent, .Text = "Schůzka"});
    AddRecord(SecondAccount(), {.ID = 21, .Year = 0, .Text = "Druhý účet"});

    TNPIMRecordList list;
    int32_t count = 0;
    TNTasksSelection selection;
    // kMaxId - 2 is All tasks. The event is left out and the second account's task is counted, 3
    // in all. The title comes back through the selection pointer.
    EXPECT_EQ(CollectTasks(kMaxId - 2, nullptr, false, 0, &list, &count, &selection), 3);
    EXPECT_EQ(selection.Title, "Všechny úkoly (3)");
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(list.Items[static_cast<size_t>(i)]->ID);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 13u), 0) << "an event is no task";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 21u), 1) << "the second account's task";
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

// Builds the list scrollbox by hand: 400 by 120 inside a 600 by 500 desk, with a records pool and
// 30 undated tasks, so the list can be scrolled.
class TasksFill : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        Main().pTasksDesk->SetVisible(true);
        Main().pTasksDesk->SetBounds(0, 0, 600, 500);
        list_ = View.CreateComponent(cmpScrollbox, "scrollTasksList", &Main(), Main().pTasksDesk, 0, "", 1, -1, nullptr,
                                     nullptr, 3);
        ASSERT_NE(list_, nullptr);
        list_->ListKind = 1;
        View.ResizeScrollbox(list_, 0, 0, 400, 120, true, 1, 0, "test");
        Main().CreateRecordsPool(list_);
        for (uint32_t id = 1; id <= 30; ++id)
            AddRecord(Account(0), {.ID = id, .Year = 0, .Text = "Úkol"});
    }
    // The fill for that selection; how many times it painted.
    int Fill(uint32_t id)
    {
        // The log capture opened here counts only the paint lines of this one fill.
        model_test::LogCapture log;
        // The fill is driven the way a click drives it: the selection ID in the timer's tag, the
        // timer enabled, then one tick.
        Main().timerTasksAfterTagSelect->SetTag(id);
        Main().timerTasksAfterTagSelect->SetEnabled(true);
        timers_->Advance(1);
        return log.CountContaining("caller = TfrmMainDLMR1::timerTasksAfterTagSelectTimer_A");
    }
    // The content panel moves up as the list scrolls, so its negated Top is the scrolled distance.
    int32_t Offset() const { return -View.GetActiveInner(list_)->ContentPanel.Get()->Top(); }

    TNViewItem* list_ = nullptr;
};

TEST_F(TasksFill, TheSameListKeepsItsPlaceAndAChangedOneIsPaintedAgain)
{
    EXPECT_EQ(Fill(kMaxId - 2), 1);
    EXPECT_EQ(View.GetActiveInner(list_)->ListItemsCount, 30);
    EXPECT_EQ(Main().tasksLastListedId, kMaxId - 2);
    View.ScrollScrollboxTo(list_, -100);
    ASSERT_EQ(Offset(), 100);

    // An unchanged list gives 0 paints and keeps its scroll position. A newer stamp repaints but
    // keeps the place, while another selection starts again at the top.
    EXPECT_EQ(Fill(kMaxId - 2), 0) << "nothing changed";
    EXPECT_EQ(Offset(), 100);
    RecordAt(Account(0), 4).Changed += 60;
    EXPECT_EQ(Fill(kMaxId - 2), 1) << "a newer change stamp";
    EXPECT_EQ(Offset(), 100) << "the same selection keeps its place";
    EXPECT_EQ(Fill(kMaxId - 3), 1) << "another selection";
    EXPECT_EQ(Offset(), 0);
    // A 31st task changes the count, so even the same selection is painted again.
    AddRecord(Account(0), {.ID = 31, .Year = 0, .Text = "Nový"});
    EXPECT_EQ(Fill(kMaxId - 3), 1) << "another count";
    EXPECT_EQ(View.GetActiveInner(list_)->ListItemsCount, 31);
}

// The page lists finished tasks as the account's setting says, as the home
// page's list does.
TEST_F(TasksFill, TasksFinishedOnEarlierDaysFollowTheAccountsSetting)
{
    // Two finished tasks, one on day 10 and one on day 11. With a timeout of 1 the list has 31
    // rows: the 30 tasks plus one finished task. With 0 both are listed, 32 rows. The third case
    // shows that setting 1 again hides the extra one once more.
    const int32_t yesterday = AddRecord(Account(0), {.ID = 41, .Day = 10, .Text = "Včera hotový"});
    const int32_t today = AddRecord(Account(0), {.ID = 42, .Day = 11, .Text = "Dnes hotový"});
    RecordAt(Account(0), yesterday).Finished = 1;
    RecordAt(Account(0), today).Finished = 1;
    struct Case {
        const char* name;
        int32_t timeout;
        int32_t listed;
    };
    const Case cases[] = {{"earlier days hidden", 1, 31}, {"all listed", 0, 32}, {"hidden again", 1, 31}};
    for (const Case& c : cases) {
        Uzivatele.UpdateUser(Uzivatele.AktivniUzivatel, [&](TNUser& user) { user.FinishedTasksTimeout = c.timeout; });
        Fill(kMaxId - 2);
        EXPECT_EQ(View.GetActiveInner(list_)->ListItemsCount, c.listed) << c.name;
    }
}

} // namespace
} // namespace shell_test
