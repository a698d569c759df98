// The Tasks page's controls: the layout, the tag column's selection and
// buttons, the list's title and the two menus.

#include "foundation/setup.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/pages/page_lists.h"
#include "model/pim.h"
#include "model/tags.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/pages_fixture.h"
#include "tests/support/golden_paths.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// The four special buttons of the tag column. Their selected state is kept as bool settings under
// these names.
constexpr const char* kSpecialNames[] = {"btnTasksTags_Scheduled", "btnTasksTags_Important", "btnTasksTags_AllTasks",
                                         "btnTasksTags_WithoutTag"};

class TasksPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Every special selection is cleared before All tasks is set. Each test therefore starts
        // with only that button selected, whatever an earlier test stored.
        for (const char* name : kSpecialNames)
            ::Setup.SetValue(name, 0, TNSetupItem::kBool);
        ::Setup.SetValue("btnTasksTags_AllTasks", 1, TNSetupItem::kBool);
        AddTag(300, "Nákup");
        AddTag(301, "Doma");
        SignIn();
    }
    void OpenTasks()
    {
        // The list is filled from a timer, so one tick follows the click.
        Click(TfrmMainDLMR1::kTasks);
        timers_->Advance(1);
    }
    // Appends a tag to the given account's list. NoteIDChanged is called for the new index only
    // after the ID is set on it.
    TNPIMTag& AddTag(uint32_t id, const char* title, int32_t account = 0)
    {
        TNPIMTags& tags = Account(account).Tags;
        EXPECT_TRUE(tags.Resize(tags.Count + 1));
        TNPIMTag& tag = *tags.Items[tags.Count - 1];
        tag.ID = id;
        tag.OrganizerID = kOrganizerID;
        tag.Title.Set(title);
        tags.NoteIDChanged(tags.Count - 1);
        return tag;
    }
    // The column's buttons as (name, caption), in order.
    std::vector<std::pair<std::string, std::string>> Buttons()
    {
        std::vector<std::pair<std::string, std::string>> buttons;
        // Buttons come in the order of View.Items, kept only when their parent is the tag column.
        // The caption is read from the button's label 2.
        TNViewItem* column = View.GetComponent("scrollTasksTags");
        for (int32_t i = 0; i < View.ItemsCount; ++i) {
            TNViewItem* item = View.Items[i];
            if (item != nullptr && item->Type == cmpButton && item->ParentItem == column)
                buttons.emplace_back(item->Name.Text, item->Label(2)->Caption());
        }
        return buttons;
    }
    void ClickButton(const char* name)
    {
        TNViewItem* button = View.GetComponent(name);
        ASSERT_NE(button, nullptr) << name;
        button->TitleLabel.Get()->OnClick(button->TitleLabel.Get());
    }
    // A button counts as selected only when Selected is exactly 1.
    bool Selected(const char* name) { return View.GetComponent(name)->Selected == 1; }
    std::string ListTitle()
    {
        TNViewItem* title = View.GetComponent("scrollTasksListToolbar_SelectedTagTitle");
        // A title without label 2 reads as an empty string.
        return title->Label(2) != nullptr ? title->Label(2)->Caption() : "";
    }
    // Each fill of the list logs this caller line once, so the count tells how many fills ran.
    int Fills() const { return LogCount("caller = TfrmMainDLMR1::timerTasksAfterTagSelectTimer_A"); }
};

TEST_F(TasksPage, TheColumnAndTheListFillTheDeskBelowTheStrip)
{
    AddRecord(Account(0), {.ID = 11, .Year = 0, .Text = "Koupit chléb"});
    AddRecord(Account(0), {.ID = 12, .Year = 0, .Text = "Zalít květiny"});
    OpenTasks();
    // Both panels start below the page strip and reach the bottom of the desk. The column is 256
    // wide and the list starts at 263, leaving a 7 pixel gap. The list takes the rest of the
    // desk's width, here width - 263.
    const int32_t top = kPageStripHeight;
    const int32_t height = Main().pTasksDesk->ClientHeight() - top;
    const int32_t width = Main().gDesk->Width();
    const plat::TPanel& column = *View.GetComponent("scrollTasksTags")->Panel.Get();
    const plat::TPanel& list = *View.GetComponent("scrollTasksList")->Panel.Get();
    EXPECT_EQ(std::vector<int32_t>({column.Left(), column.Top(), column.Width(), column.Height()}),
              std::vector<int32_t>({0, top, 256, height}));
    EXPECT_EQ(std::vector<int32_t>({list.Left(), list.Top(), list.Width(), list.Height()}),
              std::vector<int32_t>({263, top, width - 263, height}));
    // The title counts the two tasks. The six buttons are the four special ones plus the two tags
    // from SetUp.
    EXPECT_EQ(ListTitle(), "Všechny úkoly (2)");
    EXPECT_EQ(Buttons().size(), 6u);
    EXPECT_TRUE(Selected("btnTasksTags_AllTasks"));
}

TEST_F(TasksPage, ASelectedButtonStoresItsStateAndAClickOnItAgainDoesNothing)
{
    OpenTasks();
    ClickButton("btnTasksTags_Important");
    EXPECT_TRUE(::Setup.GetBool("btnTasksTags_Important"));
    EXPECT_FALSE(::Setup.GetBool("btnTasksTags_AllTasks"));
    EXPECT_FALSE(Selected("btnTasksTags_AllTasks"));
    // The click arms the fill timer with the selection's ID. Important is kMaxId - 1, the ID that
    // TasksSelectionFor titles as important tasks.
    EXPECT_EQ(Main().timerTasksAfterTagSelect->Tag(), static_cast<int64_t>(kMaxId - 1));
    timers_->Advance(1);
    EXPECT_EQ(Main().tasksLastListedId, kMaxId - 1);

    ForgetQueue();
    // Selecting a tag marks the tag itself, clears the special button's setting and puts tag 300
    // among the queued items. It does not set PleaseSync.
    ClickButton("btnTasksTags0_300");
    EXPECT_TRUE(Account(0).Tags.GetTagByID(300)->SelectedOnTasksPage);
    EXPECT_FALSE(Account(0).Tags.GetTagByID(300)->PleaseSync) << "a mark is no change to upload";
    EXPECT_FALSE(::Setup.GetBool("btnTasksTags_Important"));
    const std::vector<QueueEntry> queued = QueuedItems();
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(), [](const QueueEntry& e) { return e.ID == 300; }));
    timers_->Advance(1);

    // Clicking the button that is already selected keeps it selected. It arms no timer, runs no
    // fill and queues nothing.
    const int fills = Fills();
    ForgetQueue();
    ClickButton("btnTasksTags0_300");
    EXPECT_TRUE(Selected("btnTasksTags0_300"));
    EXPECT_FALSE(Main().timerTasksAfterTagSelect->Enabled());
    timers_->Advance(1);
    EXPECT_EQ(Fills(), fills);
    EXPECT_TRUE(QueuedItems().empty());
}

TEST_F(TasksPage, TwoStoredSelectionsKeepTheLastOneMet)
{
    // Both All tasks (from SetUp) and tag 301 are stored as selected, and the page ends on 301.
    // Its title counts zero because no task was added.
    Account(0).Tags.GetTagByID(301)->SelectedOnTasksPage = true;
    OpenTasks();
    EXPECT_EQ(Main().tasksSelectedId, 301u);
    EXPECT_EQ(Main().tasksLastListedId, 301u);
    EXPECT_EQ(ListTitle(), "Doma (0)");
}

TEST_F(TasksPage, TagsRenamedOrDeletedThroughTheModelShowInTheColumn)
{
    OpenTasks();
    Account(0).Tags.GetTagByID(300)->Title.Set("Velký nákup");
    Account(0).Tags.GetTagByID(301)->Deleted = 1;
    // The rename and the deletion reach the column only through UpdateActuallyShownData and one
    // timer tick.
    Main().UpdateActuallyShownData("test");
    timers_->Advance(1);
    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 5u);
    // The four special buttons come before the tags, so the renamed tag is the fifth. The deleted
    // tag's component is gone from the view.
    EXPECT_EQ(buttons[4], std::make_pair(std::string("btnTasksTags0_300"), std::string("Velký nákup")));
    EXPECT_EQ(View.GetComponent("btnTasksTags0_301"), nullptr);
}

TEST_F(TasksPage, ANewTagGetsItsButtonAndASpecialButtonCannotBeEdited)
{
    OpenTasks();
    // The script runs as the EditTag dialog opens and adds tag 302, as a user saving a new tag
    // would.
    bridge_.scripts["EditTag"] = [this](TNUniDialogForm&) { AddTag(302, "Práce"); };
    Main().pmnuTasksTagsNewTagClick();
    ASSERT_EQ(bridge_.Count("EditTag"), 1);
    // A new tag opens the dialog with all eight parameters zero. Its new button brings the column
    // to seven.
    EXPECT_EQ(bridge_.openings.back().Params, (std::array<int32_t, 8>{}));
    EXPECT_NE(View.GetComponent("btnTasksTags0_302"), nullptr);
    EXPECT_EQ(Buttons().size(), 7u);

    // All tasks is still selected, so Edit shows an error box instead of the dialog. The box's
    // icon travels in the eighth parameter.
    Main().pmnuTasksTagsEditTagClick();
    EXPECT_EQ(bridge_.Count("EditTag"), 1) << "a special button opens no dialog";
    ASSERT_EQ(bridge_.Count("MB"), 1);
    EXPECT_EQ(bridge_.openings.back().Params[7], static_cast<int32_t>(plat::MB_ICONERROR));
    EXPECT_EQ(MessageBoxFields.Text, "Tento štítek nemůže být upravován.");
    EXPECT_EQ(MessageBoxFields.Caption, "Upravit štítek");

    ClickButton("btnTasksTags0_300");
    Main().pmnuTasksTagsEditTagClick();
    ASSERT_EQ(bridge_.Count("EditTag"), 2);
    // With a tag selected, the dialog gets the tag ID in the first parameter and the account index
    // in the second.
    EXPECT_EQ(bridge_.openings.back().Params[0], 300) << "the tag in i1";
    EXPECT_EQ(bridge_.openings.back().Params[1], 0) << "its account in i2";
}

TEST_F(TasksPage, ATagOfTheSecondAccountIsEditedInItsAccount)
{
    SecondAccount();
    AddTag(400, "Chata", 1);
    OpenTasks();
    // Button names carry the account index and then the tag ID, so this button is tag 400 of
    // account 1.
    ClickButton("btnTasksTags1_400");
    Main().pmnuTasksTagsEditTagClick();
    ASSERT_EQ(bridge_.Count("EditTag"), 1);
    EXPECT_EQ(bridge_.openings.back().Params[0], 400);
    EXPECT_EQ(bridge_.openings.back().Params[1], 1);
}

TEST_F(TasksPage, TheTagMenuNeverShowsTheDeleteItem)
{
    OpenTasks();
    ClickButton("btnTasksTags0_300");
    // Both menu buttons are pressed, and the menu fixture records each popup's captions in order.
    Main().btnTasksTagsMenuMouseDown(nullptr, plat::TMouseButton::mbLeft);
    Main().btnTasksListMenuMouseDown(nullptr, plat::TMouseButton::mbLeft);
    ASSERT_EQ(menus_->popups.size(), 2u);
    EXPECT_EQ(menus_->popups[0].captions, (std::vector<std::string>{"Nový štítek...", "Upravit štítek..."}));
    EXPECT_EQ(menus_->popups[1].captions, (std::vector<std::string>{"Přidat nový úkol..."}));
}

TEST_F(TasksPage, TheHiddenViewsBuildBothPagesOnce)
{
    // Building the two hidden views a second time must add no components: the count of non-null
    // view items stays the same.
    Main().Pages().CreateHiddenView(5);
    Main().Pages().CreateHiddenView(6);
    ASSERT_NE(View.GetComponent("scrollTasksTags"), nullptr);
    ASSERT_NE(View.GetComponent("memoNotesNote"), nullptr);
    const auto components = [] {
        int n = 0;
        for (int32_t i = 0; i < View.ItemsCount; ++i)
            n += View.Items[i] != nullptr ? 1 : 0;
        return n;
    };
    const int built = components();
    Main().Pages().CreateHiddenView(5);
    Main().Pages().CreateHiddenView(6);
    EXPECT_EQ(components(), built);
}

TEST_F(TasksPage, DraggingTheThumbHandsTheListToTheScrollTimerWhichShowsTheRowsThere)
{
    for (uint32_t id = 1; id <= 40; ++id)
        AddRecord(Account(0), {.ID = id, .Year = 0, .Text = "Úkol"});
    OpenTasks();
    TNViewItem* list = View.GetComponent("scrollTasksList");
    TNViewInner* inner = View.GetActiveInner(list);
    ASSERT_EQ(inner->ListItemsCount, 40);
    // All armed timers are run out first, so afterwards only the scroll timer moves the rows.
    while (timers_->ArmedCount() > 0)
        timers_->Advance(1);
    // Scrolling to -600 and calling OnScroll by hand hands the list to timerScrollbarMove through
    // its tag and handedOverListId. One tick then moves FirstRow past 0 and shows the record at
    // FirstRow in the first row component. The same tick resets the tag to 0.
    View.ScrollScrollboxTo(list, -600);
    ASSERT_NE(list->OnScroll, nullptr);
    list->OnScroll(list);
    EXPECT_EQ(Main().timerScrollbarMove->Tag(), 10);
    EXPECT_EQ(Main().handedOverListId, list->ComponentId);
    timers_->Advance(1);
    EXPECT_GT(inner->FirstRow, 0);
    TNViewItem* first = View.GetComponent("scrollTasksList_recordCmp0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->UIntValue, inner->Records->Items[inner->FirstRow]->ID);
    EXPECT_EQ(Main().timerScrollbarMove->Tag(), 0);
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

class TasksPageLook : public TasksPage {};

// The column with its selected button, the title with the count, and the
// cards in the colours of their importance with their date labels.
TEST_F(TasksPageLook, TheTasksPageAsItIsDrawn)
{
    // Today is refreshed first, before the dated tasks are added and drawn.
    c.RefreshToday();
    struct Task {
        uint32_t id;
        int32_t importance;
        int32_t day;
        int32_t hour;
        const char* text;
    };
    const Task tasks[] = {{11, 99, 11, 14, "Zaplatit nájem"},
                          {12, 10, 12, 9, "Připravit prezentaci"},
                          {13, 0, 3, 8, "Vrátit knihy"},
                          {14, -10, 0, 0, "Umýt okna"}};
    for (const Task& task : tasks) {
        // A day of 0 makes an undated task with Year 0; the others get a date in month 3 at the
        // given hour. Importance is set on the stored record after it is added.
        const int32_t pos = AddRecord(Account(0), {.ID = task.id,
                                                   .Year = task.day == 0 ? 0 : 2025,
                                                   .Month = 3,
                                                   .Day = task.day,
                                                   .Hour = task.hour,
                                                   .Text = task.text});
        RecordAt(Account(0), pos).Importance = task.importance;
    }
    OpenTasks();
    ASSERT_EQ(ListTitle(), "Všechny úkoly (4)");
    // The window is shown before the desk is compared with tasks_page.png.
    Main().Show();
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pTasksDesk, kGoldens + "tasks_page.png", kOutput));
}

} // namespace
} // namespace shell_test
