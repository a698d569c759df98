// The calendar page on the signed-in window: switching views, the date
// steps, the month range, the layout with the filter column, the filter
// itself, the day-box modes and the drawn backgrounds.

#include "tests/mainwindow/pages_fixture.h"

#include "foundation/common.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/pages/calendar_dates.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/mouse.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "view/daybox_fill.h"
#include "view/daybox_metrics.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace shell_test {
namespace {

// Drives the calendar page of the signed-in main window through the shared PagesTest fixture and
// checks results through view components looked up by name, the Setup store, log-line counts and
// drawn pixels. CalendarPage signs in, stores the filter column as hidden, and subscribes and
// selects the organizer, so a test that wants the column sets calendarShowFilter before calling
// Open. Open stores the view mode before clicking the calendar tab, so the page is built in that
// mode. Helpers read which scroll boxes show, press toolbar view buttons, find record cards by
// component name and append author rows. CalendarRefresh swaps in pages that record layout calls,
// and CalendarGolden pins the clock and zone and compares the drawn desk with stored images.
const char* const kScrollboxes[] = {"scrollCalendar_Day", "scrollCalendar_WorkWeek", "scrollCalendar_Week",
                                    "scrollCalendar_Month"};

// Base fixture of the file. CalendarRefresh and CalendarGolden derive from it, so this SetUp runs
// before their own pages or records are added.
class CalendarPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The lines after this work on Account(0) and its organizers, so they follow the sign-in.
        SignIn();
        ::Setup.SetValue("calendarShowFilter", 0, TNSetupItem::kInt32);
        // Dereferenced without a check, so the signed-in account must hold the organizer
        // kOrganizerID.
        TNPIMOrganizer& organizer = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
        organizer.Subscribe = 1;
        organizer.Selected = true;
    }

    void Open(int32_t mode)
    {
        // The mode numbers used in this file are 1 day, 2 work week, 3 week and 4 month, as the
        // stored values in the switching test show. Other values fall back to the day box.
        Main().calendarViewBy = mode;
        Click(TfrmMainDLMR1::kCalendar);
    }

    // The scroll boxes shown, as a 4-letter mask: "---M" for only the month.
    std::string Visible()
    {
        std::string mask;
        // Each letter pairs with the entry of kScrollboxes at the same index. E marks the full
        // week, because W already marks the work week.
        const char letters[] = "DWEM";
        for (int i = 0; i < 4; ++i) {
            TNViewItem* box = View.GetComponent(kScrollboxes[i]);
            // A box counts as shown only if its component exists and its panel is visible. A
            // missing component reads as '-'.
            mask += box != nullptr && box->Panel.Get()->Visible() ? letters[i] : '-';
        }
        return mask;
    }

    void PressViewBy(const char* item, plat::TMouseButton button = plat::TMouseButton::mbLeft)
    {
        // The toolbar component name is "toolbarCalendar_" plus the item, for example
        // toolbarCalendar_View_ByWeek.
        TNViewItem* pressed = View.GetComponent((std::string("toolbarCalendar_") + item).c_str());
        // An ASSERT failing here returns from this helper only, so the calling test goes on with
        // its next line.
        ASSERT_NE(pressed, nullptr) << item;
        // Passes the button's title label as the sender, as a mouse press on the label would. The
        // button defaults to the left one.
        Main().calendarViewByMouseDown(pressed->TitleLabel.Get(), button);
    }

    // Whether the day box holds a card of that record.
    static bool HasCard(const char* daybox, uint32_t id)
    {
        // A card matches as <daybox>_recordCmp_<anything>_<id>. The underscore that starts the
        // suffix keeps id 1 from matching a name ending in _21.
        const std::string prefix = std::string(daybox) + "_recordCmp_";
        const std::string suffix = "_" + std::to_string(id);
        // Scans every view item and skips empty slots and unnamed items, so the check does not
        // depend on the order cards were made.
        for (int32_t i = 0; i < View.ItemsCount; ++i) {
            const TNViewItem* item = View.Items[i];
            if (item == nullptr || item->Name.Text == nullptr)
                continue;
            const std::string name = item->Name.Text;
            if (name.rfind(prefix, 0) == 0 && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        }
        return false;
    }

    // Grows the organizer filter list by one and fills that entry's kind, author id, name and
    // shown flag. Tests later index FilterListShown by the order in which authors were added here.
    void AddAuthor(uint32_t id, const char* name, uint8_t shown)
    {
        TNPIMOrganizers& list = Account(0).Organizers;
        const auto at = static_cast<size_t>(list.ResizeFilterListStruct_AddOneItem());
        list.FilterListKind[at] = TNPIMOrganizers::kFilterAuthor;
        list.FilterListAuthorID[at] = id;
        list.FilterListName[at] = TNString(name);
        list.FilterListShown[at] = shown;
    }
};

// Opening in mode 4 shows only the month box. Pressing the active button logs no new month fill,
// and a right press changes nothing. Each left press shows one box and stores its mode both in
// Setup and on the window.
TEST_F(CalendarPage, SwitchingShowsOneViewAndStoresTheMode)
{
    Open(4);
    EXPECT_EQ(Visible(), "---M");
    EXPECT_EQ(View.GetComponent("toolbarCalendar_View_ByMonth")->Active, 1);

    // Comparing this count with the count after the press shows whether the month view was filled
    // again.
    const int monthUpdates = LogCount("[UpdateActuallyShownData_MonthView][BEGIN]");
    PressViewBy("View_ByMonth");
    EXPECT_EQ(LogCount("[UpdateActuallyShownData_MonthView][BEGIN]"), monthUpdates) << "(4, 4) refreshes nothing";

    PressViewBy("View_ByWeek", plat::TMouseButton::mbRight);
    EXPECT_EQ(Visible(), "---M") << "only the left button";

    struct Step {
        const char* button;
        const char* visible;
        int32_t stored;
    };
    // Starting from the month, the steps visit each other view and then return to it, so every
    // press changes the mode.
    const Step steps[] = {{"View_ByWeek", "--E-", 3},
                          {"View_ByDay", "D---", 1},
                          {"View_ByWorkWeek", "-W--", 2},
                          {"View_ByMonth", "---M", 4}};
    for (const Step& step : steps) {
        PressViewBy(step.button);
        EXPECT_EQ(Visible(), step.visible) << step.button;
        EXPECT_EQ(::Setup.GetInt("calendarViewBy"), step.stored) << step.button;
        EXPECT_EQ(Main().calendarViewBy, step.stored);
        EXPECT_EQ(View.GetComponent((std::string("toolbarCalendar_") + step.button).c_str())->Active, 1);
    }
}

// Mode 6 has no box of its own. It shows the day box, and no toolbar button is active.
TEST_F(CalendarPage, ModesWithoutAViewShowTheOneDayView)
{
    Open(6);
    EXPECT_EQ(Visible(), "D---");
    for (const char* name : {"View_ByDay", "View_ByWorkWeek", "View_ByWeek", "View_ByMonth"})
        EXPECT_NE(View.GetComponent((std::string("toolbarCalendar_") + name).c_str())->Active, 1) << name;

    PressViewBy("View_ByWorkWeek");
    EXPECT_EQ(Visible(), "-W--") << "the one-day view shown for mode 6 is hidden";

    // Going through modes 2, 1 and then 6 leaves the day box as the only one shown.
    Main().ShowCalendarView(2, 1);
    Main().ShowCalendarView(1, 6);
    EXPECT_EQ(Visible(), "D---") << "1 and 6 share the one-day view";
}

// The work week runs from day 10 to day 14. Next moves it one week to 17–21. Two previous clicks
// move it to day 3, and today moves it back to 10. In the day view, next moves the shown day from
// 11 to 12, starting at hour 0.
TEST_F(CalendarPage, DateStepsMoveTheShownRangeAndStopTheReturnToToday)
{
    Open(2);
    TNViewItem* daybox = View.GetComponent("scrollCalendar_WorkWeekDaybox");
    ASSERT_NE(daybox, nullptr);
    EXPECT_EQ(daybox->Times[0].Den, 10);
    EXPECT_EQ(daybox->Times[1].Den, 14);

    // The timer is turned on before each step, so the EXPECT_FALSE that follows shows that the
    // step itself turned it off.
    Main().timerSetCalendarToToday->SetEnabled(true);
    Main().calendarNextClick();
    EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
    EXPECT_EQ(daybox->Times[0].Den, 17);
    EXPECT_EQ(daybox->Times[1].Den, 21);
    // The date caption on the toolbar follows the moved range.
    EXPECT_EQ(View.GetComponent("toolbarCalendar_ShownDate")->Labels[0].Get()->Caption(), "března 2025");

    Main().timerSetCalendarToToday->SetEnabled(true);
    Main().calendarPreviousClick();
    Main().calendarPreviousClick();
    EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
    EXPECT_EQ(daybox->Times[0].Den, 3);

    Main().timerSetCalendarToToday->SetEnabled(true);
    Main().calendarTodayClick();
    EXPECT_FALSE(Main().timerSetCalendarToToday->Enabled());
    EXPECT_EQ(daybox->Times[0].Den, 10);

    PressViewBy("View_ByDay");
    Main().calendarNextClick();
    EXPECT_EQ(Main().calendarShownDay.Den, 12);
    EXPECT_EQ(Main().calendarShownDay.Hodina, 0);
    EXPECT_EQ(View.GetComponent("scrollCalendar_DayDaybox")->Times[0].Den, 12);
}

// The record sits at hour 20 on day 31, the month's last day. With weeks starting on Monday, that
// month fills five rows, and the box's range ends on day 31. The card must still be made for that
// late hour.
TEST_F(CalendarPage, MonthBoxKeepsTheRecordsOfItsLastSunday)
{
    AddRecord(Account(0), {.ID = 9001, .Type = 3, .Year = 2024, .Month = 3, .Day = 31, .Hour = 20});
    Open(4);
    TNViewItem* daybox = View.GetComponent("scrollCalendar_MonthDaybox");
    ASSERT_NE(daybox, nullptr);
    TNTime march;
    march.SetDate(1, 3, 2024);
    // Sets the month box's date directly, without the toolbar steps.
    Main().SetMonthViewDayboxDate(daybox, &march);
    EXPECT_EQ(daybox->MonthRows, 5);
    EXPECT_EQ(daybox->Times[1].Den, 31);
    // The cards are built by the refresh, not by setting the date.
    Main().RefreshAllDayboxes("test");
    EXPECT_TRUE(HasCard("scrollCalendar_MonthDaybox", 9001));
}

TEST_F(CalendarPage, AMonthCellHoldsTheCardsThatFitAndATallerMonthMore)
{
    // Forty records on Tuesday 11 March, far more than its cell shows.
    for (uint32_t i = 0; i < 40; ++i)
        AddRecord(Account(0), {.ID = 9500 + i, .Type = 3, .Day = 11, .Hour = static_cast<int32_t>(i % 24)});
    Open(4);
    // Counts again on each call, so the same lambda gives fresh numbers after the resize. "made"
    // counts card components that exist, and "seen" counts cards with non-empty bounds.
    const auto cards = [] {
        int32_t made = 0;
        int32_t seen = 0;
        for (uint32_t id = 9500; id < 9540; ++id) {
            const plat::TRect bounds = CardBounds("scrollCalendar_MonthDaybox", id);
            made += HasCard("scrollCalendar_MonthDaybox", id) ? 1 : 0;
            seen += bounds.Width() > 0 && bounds.Height() > 0 ? 1 : 0;
        }
        return std::pair<int32_t, int32_t>{made, seen};
    };
    const auto [made, seen] = cards();
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, 40);
    // Equal counts mean that every card that exists is actually shown. Fewer than 40 shown means
    // the cell cuts the list short.
    EXPECT_EQ(made, seen) << "no card is made that its cell cannot show";

    // A taller window fills the month again, with more cards in the cell.
    Main().SetHeight(Main().Height() + 400);
    // Resizes the way the window's resize handler would. The month is refilled for the new height,
    // not just stretched.
    Main().ResizeDayboxes();
    const auto [madeTaller, seenTaller] = cards();
    EXPECT_GT(seenTaller, seen);
    EXPECT_EQ(madeTaller, seenTaller);
}

// For each view, the card's bounds after a resize must differ from those before it and equal those
// after a full refresh. This shows that the resize moves the card just as a fresh fill would place
// it.
TEST_F(CalendarPage, AResizedViewPlacesTheCardsAsAFreshFillDoes)
{
    // Tuesday 11 March 2025, today: in the one-day, week and month views.
    AddRecord(Account(0), {.ID = 9002, .Type = 3, .Day = 11, .Hour = 9});
    const int32_t width = Main().Width();
    // What the window's resize timer does after the user widened it, and the
    // filter menu's left column narrowing the views.
    const std::function<void()> widen = [&] {
        Main().SetWidth(width + 400);
        Main().ResizeDayboxes();
    };
    const std::function<void()> filterColumn = [&] { Main().pmnuCalendarFilter_ShowAsLeftColumnClick(); };
    struct Case {
        const char* button;
        const char* daybox;
        // Holds a reference, so widen and filterColumn must outlive the loop. They are locals of
        // the test body.
        const std::function<void()>& resize;
    };
    Open(1);
    for (const Case& c : {Case{"View_ByDay", "scrollCalendar_DayDaybox", widen},
                          Case{"View_ByWeek", "scrollCalendar_WeekDaybox", widen},
                          Case{"View_ByMonth", "scrollCalendar_MonthDaybox", widen},
                          Case{"View_ByWeek", "scrollCalendar_WeekDaybox", filterColumn}}) {
        // Each case starts from the first width and the NoShow handler, which undoes the width or
        // filter column left by the previous case.
        Main().SetWidth(width);
        Main().pmnuCalendarFilter_NoShowClick();
        PressViewBy(c.button);
        const plat::TRect before = CardBounds(c.daybox, 9002);
        ASSERT_GT(before.Width(), 0) << c.daybox;
        c.resize();
        const plat::TRect resized = CardBounds(c.daybox, 9002);
        // The refresh after reading "resized" gives the reference placement of a fresh fill.
        Main().RefreshAllDayboxes("test");
        const plat::TRect fresh = CardBounds(c.daybox, 9002);
        EXPECT_NE(fresh, before) << c.daybox << ": the card moves with its column";
        EXPECT_EQ(resized, fresh) << c.daybox;
    }
}

// With a 200-pixel column, the views take the width less 200, on the side away from the column.
// The filter box is 193 wide in both cases. It sits at 7 in a right column and at 0 in a left one,
// so its 7-pixel gap faces the views.
TEST_F(CalendarPage, LayoutPlacesTheFilterColumnBesideTheViews)
{
    ::Setup.SetValue("calendarFilterWidth", 200, TNSetupItem::kInt32);
    Open(3);
    const int32_t width = Main().gDesk->Width();
    struct Case {
        int32_t show;
        int32_t columnLeft;
        int32_t viewsLeft;
        int32_t boxLeft;
    };
    // Show value 2 puts the column on the right, at width − 200, with the views at 0. Value 1 puts
    // it on the left, at 0, with the views at 200.
    for (const Case& c : {Case{2, width - 200, 0, 7}, Case{1, 0, 200, 0}}) {
        ::Setup.SetValue("calendarShowFilter", c.show, TNSetupItem::kInt32);
        // The column is rebuilt and laid out after each Setup change, so the new side takes
        // effect.
        Main().CreateCalendarComponents_Filter();
        Main().ResizeCalendarComponents();
        TNViewItem* box = View.GetComponent("scrollCalendar_Filter");
        ASSERT_NE(box, nullptr);
        plat::TWinControl* column = box->Panel.Get()->Parent();
        EXPECT_EQ(column->Left(), c.columnLeft) << c.show;
        EXPECT_EQ(column->Width(), 200) << c.show;
        EXPECT_EQ(box->Panel.Get()->Left(), c.boxLeft) << c.show;
        EXPECT_EQ(box->Panel.Get()->Width(), 193) << c.show;
        plat::TPanel* week = View.GetComponent("scrollCalendar_Week")->Panel.Get();
        EXPECT_EQ(week->Left(), c.viewsLeft) << c.show;
        EXPECT_EQ(week->Width(), width - 200) << c.show;
    }
    // Closing stores 0, deletes the filter box and gives the week view the whole desk width again.
    Main().btnCalendarFilterCloseClick();
    EXPECT_EQ(::Setup.GetInt("calendarShowFilter"), 0);
    EXPECT_EQ(View.GetComponent("scrollCalendar_Filter"), nullptr);
    EXPECT_EQ(View.GetComponent("scrollCalendar_Week")->Panel.Get()->Width(), width);
}

// Two authors are added with both shown. Record 9101 keeps its default author, and 9102 is given
// author 78.
TEST_F(CalendarPage, FilterShowsOnlyTheTickedAuthorsOnTheCalendar)
{
    constexpr uint32_t kOther = 78;
    AddAuthor(kUserID, "Alice", 1);
    AddAuthor(kOther, "Bob", 1);
    AddRecord(Account(0), {.ID = 9101, .Type = 3, .Day = 11, .Hour = 9});
    const int32_t bobsPos = AddRecord(Account(0), {.ID = 9102, .Type = 3, .Day = 11, .Hour = 14});
    RecordAt(Account(0), bobsPos).CreatedByUserID = kOther;
    ::Setup.SetValue("calendarShowFilter", 1, TNSetupItem::kInt32);
    Open(3);
    ASSERT_NE(View.GetComponent("scrollCalendar_Filter"), nullptr);
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9102));

    // A click on Bob's name: only Bob.
    TNViewItem* bob = View.GetComponent("btnCalendarFilterAuthors78");
    // Author rows are named by author id, and 77 is the row of kUserID.
    TNViewItem* alice = View.GetComponent("btnCalendarFilterAuthors77");
    TNViewItem* all = View.GetComponent("btnCalendarFilterAuthors_SelectAll");
    ASSERT_NE(bob, nullptr);
    ASSERT_NE(alice, nullptr);
    Main().btnCalendarFilterAuthorClick(bob);
    // FilterListShown[0] is the first author added here. AuthorFilterOn reports the view hook as
    // filtering.
    EXPECT_EQ(Main().calendarFilterAllSelected, 0);
    EXPECT_EQ(alice->Marked, 0);
    EXPECT_EQ(all->Marked, 0);
    EXPECT_EQ(Account(0).Organizers.FilterListShown[0], 0);
    EXPECT_FALSE(HasCard("scrollCalendar_WeekDaybox", 9101));
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9102));
    EXPECT_TRUE(ViewMainHooks.AuthorFilterOn());

    // Off the calendar every record passes.
    RecordAt(Account(0), bobsPos).CreatedByUserID = kUserID;
    // The record now belongs to the unticked author, so it is rejected while the calendar is
    // active. On the home page the same record passes, and a null record is rejected either way.
    // The active page and the author are then restored.
    EXPECT_FALSE(Main().RecordIsVisibleByFilter(&RecordAt(Account(0), bobsPos)));
    Main().controlActive = TfrmMainDLMR1::kHomepage;
    EXPECT_TRUE(Main().RecordIsVisibleByFilter(&RecordAt(Account(0), bobsPos)));
    EXPECT_FALSE(Main().RecordIsVisibleByFilter(nullptr));
    Main().controlActive = TfrmMainDLMR1::kCalendar;
    RecordAt(Account(0), bobsPos).CreatedByUserID = kOther;

    // Ticking the last unticked author selects all again.
    alice->Marked = 1;
    Main().btnCalendarFilterAuthorCheckboxChange(alice);
    EXPECT_EQ(Main().calendarFilterAllSelected, 1);
    EXPECT_EQ(all->Marked, 1);
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9101));

    // Select all toggles every author.
    Main().btnCalendarFilterAuthors_SelectAllClick();
    EXPECT_EQ(alice->Marked, 0);
    EXPECT_EQ(bob->Marked, 0);
    EXPECT_FALSE(HasCard("scrollCalendar_WeekDaybox", 9101));
    EXPECT_FALSE(HasCard("scrollCalendar_WeekDaybox", 9102));

    // Closing shows every author again, and the list says so.
    Main().btnCalendarFilterCloseClick();
    EXPECT_EQ(::Setup.GetInt("calendarShowFilter"), 0);
    EXPECT_EQ(Main().calendarFilterAllSelected, 1);
    // FilterListShown[1] is author 78, the author of 9102.
    EXPECT_EQ(Account(0).Organizers.FilterListShown[1], 1);
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9101));
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9102));
}

// Whenever it opens, the column reads as the calendar shows: with every
// author shown each box is ticked, and unticking one hides that one alone.
TEST_F(CalendarPage, TheFilterColumnTellsWhatTheCalendarShows)
{
    constexpr uint32_t kOther = 78;
    constexpr uint32_t kThird = 79;
    // The account's names are set so that the caption of kUserID's own row can be checked against
    // the account, last name first. The name stored in the list is not used for it.
    g.UpdateAccount([](TNAccount& account) {
        account.FirstName.Set("Alena");
        account.LastName.Set("Dvořáková");
    });
    // The stored shown flags are mixed (0, 0, 1), yet the opened column ticks every box.
    AddAuthor(kUserID, "Uživatel s ID 77", 0);
    AddAuthor(kOther, "Bob", 0);
    AddAuthor(kThird, "Cyril", 1);
    AddRecord(Account(0), {.ID = 9101, .Type = 3, .Day = 11, .Hour = 9});
    for (uint32_t author : {kOther, kThird}) {
        // Record ids are 9100 plus the author, so 9178 belongs to author 78 and 9179 to author 79.
        const int32_t pos = AddRecord(Account(0), {.ID = 9100 + author, .Type = 3, .Day = 11, .Hour = 14});
        RecordAt(Account(0), pos).CreatedByUserID = author;
    }
    Open(3);
    const auto ticks = [] {
        std::vector<int> marks;
        for (const char* name : {"btnCalendarFilterAuthors_SelectAll", "btnCalendarFilterAuthors77",
                                 "btnCalendarFilterAuthors78", "btnCalendarFilterAuthors79"}) {
            const TNViewItem* button = View.GetComponent(name);
            marks.push_back(button != nullptr ? button->Marked : -1);
        }
        return marks;
    };
    // A second round after closing must read the same as the first, so closing leaves nothing
    // behind that the next opening would show.
    for (int round = 0; round < 2; ++round) {
        Main().pmnuCalendarFilter_ShowAsLeftColumnClick();
        EXPECT_EQ(ticks(), (std::vector<int>{1, 1, 1, 1})) << round;
        EXPECT_EQ(View.GetComponent("btnCalendarFilterAuthors77")->Label(2)->Caption(), "Dvořáková Alena");

        TNViewItem* bob = View.GetComponent("btnCalendarFilterAuthors78");
        bob->Marked = 0;
        Main().btnCalendarFilterAuthorCheckboxChange(bob);
        // Unticking author 78 unticks select-all and that row only, and hides only card 9178.
        EXPECT_EQ(ticks(), (std::vector<int>{0, 1, 0, 1})) << round;
        EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9101)) << round;
        EXPECT_FALSE(HasCard("scrollCalendar_WeekDaybox", 9178)) << round;
        EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9179)) << round;
        Main().btnCalendarFilterCloseClick();
        EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9178)) << round;
    }

    // Reopened while a filter is on, the column shows that filter.
    Main().pmnuCalendarFilter_ShowAsLeftColumnClick();
    // A click on author 79's name leaves only that author shown. The column is then destroyed and
    // rebuilt without the close handler, and it must reflect that filter.
    Main().btnCalendarFilterAuthorClick(View.GetComponent("btnCalendarFilterAuthors79"));
    Main().DestroyCalendarComponents_Filter();
    Main().CreateCalendarComponents_Filter();
    EXPECT_EQ(ticks(), (std::vector<int>{0, 0, 0, 1}));
    // Resets the account to a default-constructed one, so later tests do not see the changed
    // names.
    g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
}

// Rows start at top 0 and are 23 pixels apart, in order: select-all, then each author as added.
// Clicking an author's title shows that author alone.
TEST_F(CalendarPage, TheFilterColumnsAuthorRowsStandOneBelowAnotherAndEachIsClickable)
{
    for (uint32_t id : {kUserID, 78u, 79u})
        AddAuthor(id, ("Autor " + std::to_string(id)).c_str(), 1);
    Open(3);
    Main().pmnuCalendarFilter_ShowAsLeftColumnClick();
    int32_t top = 0;
    for (const char* name : {"btnCalendarFilterAuthors_SelectAll", "btnCalendarFilterAuthors77",
                             "btnCalendarFilterAuthors78", "btnCalendarFilterAuthors79"}) {
        TNViewItem* row = View.GetComponent(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->Panel.Get()->Visible()) << name;
        EXPECT_GT(row->Panel.Get()->Width(), 0) << name;
        EXPECT_EQ(row->Panel.Get()->Top(), top) << name;
        top += 23;
    }
    for (uint32_t id : {kUserID, 78u, 79u}) {
        TNViewItem* row = View.GetComponent(("btnCalendarFilterAuthors" + std::to_string(id)).c_str());
        // Calls the label's OnClick with the label as sender, as a click would.
        row->TitleLabel.Get()->OnClick(row->TitleLabel.Get());
        // After each click, FilterListShown is 1 exactly at the clicked author's index and 0
        // everywhere else.
        for (int32_t at = 0; at < 3; ++at)
            EXPECT_EQ(Account(0).Organizers.FilterListShown[static_cast<size_t>(at)],
                      Account(0).Organizers.FilterListAuthorID[static_cast<size_t>(at)] == id ? 1 : 0)
                << id;
    }
}

// An activation of the window between two resizes (a click, a closed menu)
// leaves the rows of a column opened after it in the form's colour.
TEST_F(CalendarPage, FilterRowsOpenedAfterAnActivationTakeTheFormsColour)
{
    AddAuthor(kUserID, "Autor", 1);
    Open(3);
    // FormActivate runs before the column is opened, so the rows are built after the activation.
    Main().FormActivate();
    Main().pmnuCalendarFilter_ShowAsLeftColumnClick();
    for (const char* name : {"btnCalendarFilterAuthors_SelectAll", "btnCalendarFilterAuthors77"}) {
        TNViewItem* row = View.GetComponent(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->Panel.Get()->Color(), View.FormColor) << name;
    }
}

// Each column of the week views names its own day.
TEST_F(CalendarPage, WeekColumnsShowEachDaysOwnDateAndName)
{
    // Expected captions of the day-name row, from the first column onward.
    const char* const names[] = {"Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle"};
    Open(2);
    // The work week has five columns (days 10–14) and the week has seven (days 10–16).
    for (const auto& [button, base, days] : {std::tuple{"View_ByWorkWeek", "scrollCalendar_WorkWeek", 5},
                                             std::tuple{"View_ByWeek", "scrollCalendar_Week", 7}}) {
        PressViewBy(button);
        for (int32_t day = 0; day < days; ++day) {
            const std::string index = std::to_string(day);
            TNViewItem* title = View.GetComponent((std::string(base) + "Toolbar_DayTitle" + index).c_str());
            TNViewItem* name = View.GetComponent((std::string(base) + "Toolbar2_DayName" + index).c_str());
            ASSERT_NE(title, nullptr) << base << day;
            ASSERT_NE(name, nullptr) << base << day;
            const std::string date = std::to_string(10 + day) + ".";
            // Column 1 is day 11, today, and its caption gets the " DNES " prefix. So column 0
            // reads " 10." and column 1 reads " DNES 11.".
            EXPECT_EQ(title->Label(2)->Caption(), (day == 1 ? " DNES " : " ") + date) << base << day;
            EXPECT_EQ(name->Label(2)->Caption(), names[day]) << base << day;
        }
    }
}

// The popup appears at the button panel's lower-left corner in screen coordinates. The press
// position (3, 4) does not move it. With stored value 2, only the right-column item is checked.
TEST_F(CalendarPage, FilterMenuPopsUpUnderTheButtonWithTheStoredItemChecked)
{
    Open(3);
    ::Setup.SetValue("calendarShowFilter", 2, TNSetupItem::kInt32);
    TNViewItem* button = View.GetComponent("toolbarCalendar_calendarShowFilterMenuButton");
    ASSERT_NE(button, nullptr);
    plat::TPanel* panel = button->Panel.Get();
    Main().showCalendarFilterMenuButtonMouseDown(button->TitleLabel.Get(), plat::TMouseButton::mbLeft, 3, 4);
    // menus_ records each popup request, so exactly one request must come from the press.
    ASSERT_EQ(menus_->popups.size(), 1u);
    const plat::TPoint corner = panel->ClientToScreen(plat::TPoint{0, panel->Height()});
    EXPECT_EQ(menus_->popups[0].x, corner.x);
    EXPECT_EQ(menus_->popups[0].y, corner.y);
    EXPECT_TRUE(Main().popupCalendarFilterMenu->FindByName("pmnuCalendarFilter_ShowAsRightColumn")->Checked());
    EXPECT_FALSE(Main().popupCalendarFilterMenu->FindByName("pmnuCalendarFilter_NoShow")->Checked());
}

// The components are deleted without their handlers, as a log-out would leave them. Then the
// destroy hook and the page-state reset run, and a fresh build must bring back the toolbar, the
// month view and its card.
TEST_F(CalendarPage, SecondSignInBuildsTheToolbarAndViewsAgain)
{
    AddRecord(Account(0), {.ID = 9201, .Type = 3, .Day = 12, .Hour = 9});
    Open(4);
    EXPECT_TRUE(HasCard("scrollCalendar_MonthDaybox", 9201));
    // What the log-out leaves: every component gone, then the hook.
    for (const char* name : {"toolbarCalendar", "scrollCalendar_MonthDaybox", "scrollCalendar_Month"})
        View.DeleteComponent(name, false);
    ASSERT_NE(PagesHooks.DestroyCalendarComponents, nullptr);
    // Set to 0 first, so the reset visibly restores 1.
    Main().calendarFilterAllSelected = 0;
    PagesHooks.DestroyCalendarComponents();
    Main().Pages().ClearSignedInPageState();
    EXPECT_EQ(Main().calendarFilterAllSelected, 1) << "the author filter of the last sign-in";

    Main().CreateCalendarComponents();
    EXPECT_NE(View.GetComponent("toolbarCalendar"), nullptr);
    EXPECT_EQ(Visible(), "---M");
    EXPECT_TRUE(HasCard("scrollCalendar_MonthDaybox", 9201));
}

// Each mode's row height and second metric land in ViewMetrics[1] and [2]. Even modes 2–6 and
// 12–16 each check one menu item. Modes 0, 8, 10 and 18 change nothing and check nothing. Other
// values log an error and fall back to the values of mode 4.
TEST_F(CalendarPage, DayboxModesSetTheSizesAndTheirMenuItem)
{
    struct Case {
        int32_t mode;
        int32_t rowHeight;
        int32_t second;
        const char* checked;
        bool logged;
    };
    const Case cases[] = {
        {2, 15, 8, "pmnuHPDayboxModeDynamic_small", false},
        {4, 20, 10, "pmnuHPDayboxModeDynamic_normal", false},
        {6, 23, 10, "pmnuHPDayboxModeDynamic_big", false},
        {12, 15, 8, "pmnuHPDayboxModeStandard_small", false},
        {14, 20, 10, "pmnuHPDayboxModeStandard_normal", false},
        {16, 23, 10, "pmnuHPDayboxModeStandard_big", false},
        {0, 1, 2, nullptr, false},
        {8, 1, 2, nullptr, false},
        {10, 1, 2, nullptr, false},
        {18, 1, 2, nullptr, false},
        {3, 20, 10, "pmnuHPDayboxModeDynamic_normal", true},
        {19, 20, 10, "pmnuHPDayboxModeDynamic_normal", true},
        {-1, 20, 10, "pmnuHPDayboxModeDynamic_normal", true},
    };
    plat::TMenuItem* menu = Main().pmnuHPDayboxMode;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Caption(), "Zobrazení kalendáře");
    for (const Case& c : cases) {
        // Seeded with 1 and 2 each round, so a mode that changes nothing leaves exactly these
        // values.
        Account(0).ViewMetrics[1] = 1;
        Account(0).ViewMetrics[2] = 2;
        const int logged = LogCount("[TfrmMainDLMR1::SetUpDayboxModeValues][ERROR] Unknown mode = ");
        Main().SetUpDayboxModeValues(c.mode, false);
        EXPECT_EQ(Account(0).ViewMetrics[1], c.rowHeight) << c.mode;
        EXPECT_EQ(Account(0).ViewMetrics[2], c.second) << c.mode;
        EXPECT_EQ(LogCount("[TfrmMainDLMR1::SetUpDayboxModeValues][ERROR] Unknown mode = ") - logged, c.logged ? 1 : 0)
            << c.mode;
        int checkedCount = 0;
        // Counts every checked item, so a stale check from an earlier mode would also fail the
        // test.
        for (int i = 0; i < menu->Count(); ++i) {
            plat::TMenuItem* item = menu->Items(i);
            if (item->Checked()) {
                ++checkedCount;
                EXPECT_EQ(item->Name(), c.checked) << c.mode;
            }
        }
        EXPECT_EQ(checkedCount, c.checked != nullptr ? 1 : 0) << c.mode;
    }
    // With true, the call also stores the mode in Setup.
    Main().SetUpDayboxModeValues(12, true);
    EXPECT_EQ(::Setup.GetInt("homepageCalendarDayboxMode"), 12);
}

TEST_F(CalendarPage, OnlyTheShownRowHeightsHourBackgroundIsDrawnAndOnlyOnce)
{
    auto background = [](int32_t rowHeight) {
        // The name uses four rows per hour, so a row height of 20 gives "bgCalendarOneDay80".
        return ImageTable.GetImage(("bgCalendarOneDay" + std::to_string(4 * rowHeight)).c_str(), true);
    };
    Open(View_ByMonth);
    PressViewBy("View_ByWeek");
    ASSERT_EQ(Visible(), "--E-");
    plat::TImage* drawn = background(DayboxMetrics().RowHeight);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Width(), plat::Screen::Width());
    // Row heights that no shown view uses have no image in the table.
    for (int32_t rowHeight : {10, 15, 23, 30})
        EXPECT_EQ(background(rowHeight), nullptr) << "row height " << rowHeight << " is not shown";
    TNViewItem* daybox = View.GetComponent("scrollCalendar_WeekDaybox");
    ASSERT_NE(daybox, nullptr);
    plat::TCanvas& shown = daybox->Images[1].Get()->Picture().Bitmap().Canvas();
    // Four rows below the top, at y = 4 × RowHeight, is the 01:00 hour line.
    EXPECT_EQ(shown.Pixel(10, 4 * DayboxMetrics().RowHeight), 0xEBEBEBu) << "the hour line of 01:00";

    PressViewBy("View_ByMonth");
    PressViewBy("View_ByDay");
    ASSERT_EQ(Visible(), "D---");
    // The day view reuses the image the week view drew, so the table still holds the same pointer.
    EXPECT_EQ(background(DayboxMetrics().RowHeight), drawn) << "drawn once";
}

TEST_F(CalendarPage, HourBackgroundHasItsLabelsAndLines)
{
    plat::TImage* image = Daybox_CreateHourRowsBackground("bgCalendarOneDayTest", 20);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageTable.GetImage("bgCalendarOneDayTest", true), image) << "kept in the table";
    EXPECT_EQ(image->Width(), plat::Screen::Width());
    // 24 hours × 4 rows × 20 pixels gives 1920, and the image is one pixel taller than that.
    EXPECT_EQ(image->Height(), 1921);
    plat::TCanvas& canvas = image->Picture().Bitmap().Canvas();
    EXPECT_EQ(canvas.Pixel(54, 10), 0xEBEBEBu);
    EXPECT_EQ(canvas.Pixel(10, 80), 0xEBEBEBu) << "an hour line";
    // At y = 20, the first quarter line, x = 10 lies in the time column and is left blank. The
    // line shows at x = 60, right of the column line at x = 54.
    EXPECT_EQ(canvas.Pixel(10, 20), plat::clWhite) << "a quarter line starts at the time column";
    EXPECT_EQ(canvas.Pixel(60, 20), 0xEBEBEBu);
    int dark = 0;
    // Counts non-background pixels in the box where the first hour label is drawn.
    for (int x = 22; x < 54; ++x)
        for (int y = 4; y < 18; ++y)
            dark += canvas.Pixel(x, y) != plat::clWhite ? 1 : 0;
    EXPECT_GT(dark, 10) << "the label 00:00";
}

TEST_F(CalendarPage, MonthBackgroundShadesOtherMonthsAndToday)
{
    Open(4);
    TNViewItem* daybox = View.GetComponent("scrollCalendar_MonthDaybox");
    ASSERT_NE(daybox, nullptr);
    // The pixel checks place the day columns 100 pixels apart across the 700 passed. So column 5
    // (x 500–599) is the first day of the month.
    Main().CreateDynamicImage_CalendarMonth("bgCalendarOneMonthTest", 700, daybox, 500);
    plat::TImage* image = ImageTable.GetImage("bgCalendarOneMonthTest", true);
    ASSERT_NE(image, nullptr);
    plat::TCanvas& canvas = image->Picture().Bitmap().Canvas();
    // March 2025 from Monday 24 February; today is Tuesday 11 March.
    EXPECT_EQ(daybox->MonthRows, 6);
    // The first cell belongs to the previous month and is shaded.
    EXPECT_EQ(canvas.Pixel(50, 60), 0xF7F5F3u) << "24 February";
    EXPECT_EQ(canvas.Pixel(5 * 100 + 50, 60), plat::clWhite) << "1 March";
    // Today's cell is in row 2, column 1. Its top assumes rows of equal height.
    const int32_t todayTop = 2 * daybox->MonthRowHeights[0];
    // Only a band at the top of today's cell is coloured. Lower down, the cell is white.
    EXPECT_EQ(canvas.Pixel(150, todayTop + 8), 0x77CA90u) << "today's band";
    EXPECT_EQ(canvas.Pixel(150, todayTop + 40), plat::clWhite);
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

// The program's pages, noting the page layouts they are asked for.
class LayoutPages : public WatchingPages {
public:
    // Each override only records a tag, so a test sees which page layout was asked for without
    // anything being laid out.
    void ResizeHomepageComponents() override { Note("home"); }
    void ResizeCalendarComponents() override { Note("calendar"); }
    void ResizeTasksComponents(int32_t) override { Note("tasks"); }
    void ResizeNotesComponents() override { Note("notes"); }
    void ResizePagesComponents() override { Note("pages"); }
    void ResizeSearchComponents() override { Note("search"); }

private:
    // Calls is read back through Watched() and cleared by the test before each case.
    void Note(const char* call) { Calls.push_back(call); }
};

class CalendarRefresh : public CalendarPage {
protected:
    // The base fixture builds its pages from this factory, so the window gets the recording pages.
    std::unique_ptr<TNWindowPages> NewPages() override { return std::make_unique<LayoutPages>(); }
};

TEST_F(CalendarRefresh, ResizeDayboxesLaysOutTheShownPage)
{
    struct Case {
        int8_t view;
        const char* layout;
    };
    // Each active page value maps to one layout call, for example 88 to the search page. Value 5
    // asks for none.
    for (const Case& c : {Case{1, "home"}, Case{2, "calendar"}, Case{3, "tasks"}, Case{4, "notes"}, Case{7, "pages"},
                          Case{88, "search"}, Case{5, nullptr}}) {
        Watched().Calls.clear();
        Main().controlActive = c.view;
        Main().ResizeDayboxes();
        const std::vector<std::string> expected =
            c.layout != nullptr ? std::vector<std::string>{c.layout} : std::vector<std::string>{};
        EXPECT_EQ(Watched().Calls, expected) << int(c.view);
    }
}

// With RefreshInhibited set, the refresh leaves the cache entry marked valid. Without it, the
// refresh clears the entry and rebuilds the box, so a record added directly shows up. No view
// switch is logged.
TEST_F(CalendarPage, RefreshRebuildsEveryDayboxUnlessInhibited)
{
    Open(3);
    TNViewItem* week = View.GetComponent("scrollCalendar_WeekDaybox");
    ASSERT_NE(week, nullptr);
    const int updates = LogCount("[ShowCalendarView][BEGIN]");
    // Marked valid by hand, so a change to 0 shows the refresh ran.
    Account(0).ViewCache[1].valid = 1;
    View.RefreshInhibited = 1;
    Main().RefreshAllDayboxes("test");
    EXPECT_EQ(Account(0).ViewCache[1].valid, 1u) << "inhibited";
    View.RefreshInhibited = 0;
    // A record added behind the day box's back shows only after a rebuild.
    AddRecord(Account(0), {.ID = 9301, .Type = 3, .Day = 12, .Hour = 9});
    Main().RefreshAllDayboxes("test");
    EXPECT_EQ(Account(0).ViewCache[1].valid, 0u);
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9301));
    EXPECT_EQ(LogCount("[ShowCalendarView][BEGIN]"), updates);
}

TEST_F(CalendarPage, HiddenViewsAreRefilledAndLaidOutOnlyWhenForced)
{
    Open(4);
    PressViewBy("View_ByWeek");
    // The week of Tuesday 11 March 2025.
    TNViewItem* week = View.GetComponent("scrollCalendar_WeekDaybox");
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->Times[0].Den, 10);
    EXPECT_EQ(week->Times[0].Hodina, 0);
    EXPECT_EQ(week->Times[0].Minuta, 0);
    EXPECT_EQ(week->Times[1].Den, 16);
    // The fill counts days from midnight; the range the view was created
    // with ends at Sunday 24:00.
    EXPECT_EQ(LogCount("[CreateCalendarComponents_WeekView] ThisWeekMonday = 10.03.2025 00:00:00"), 1);
    EXPECT_EQ(LogCount("[CreateCalendarComponents_WeekView] ThisWeekSunday = 16.03.2025 24:00:00"), 1);

    // The month view is hidden now.
    plat::TPanel* month = View.GetComponent("scrollCalendar_Month")->Panel.Get();
    // Built from left, top, right and bottom, and read before the bounds are spoiled, so the
    // forced layout can be compared with it.
    const plat::TRect laidOut{month->Left(), month->Top(), month->Left() + month->Width(),
                              month->Top() + month->Height()};
    month->SetBounds(1, 1, 10, 10);
    // Passing false lays out no hidden view, and true forces it. The update call below follows the
    // same rule for the month fill.
    Main().ResizeCalendarView(4, false);
    EXPECT_EQ(month->Width(), 10) << "an unchanged desk lays out no hidden view";
    Main().ResizeCalendarView(4, true);
    EXPECT_EQ(month->Left(), laidOut.Left);
    EXPECT_EQ(month->Width(), laidOut.Width());

    const int fills = LogCount("[UpdateActuallyShownData_MonthView][BEGIN]");
    Main().UpdateCalendarView(4, false);
    EXPECT_EQ(LogCount("[UpdateActuallyShownData_MonthView][BEGIN]"), fills);
    Main().UpdateCalendarView(4, true);
    EXPECT_EQ(LogCount("[UpdateActuallyShownData_MonthView][BEGIN]"), fills + 1);
}

TEST_F(CalendarPage, RedlinesAnswerTheLastBuiltViewsDaybox)
{
    Main().DestroyCalendarComponents();
    // With the calendar components gone, the home page's box is the one returned. Once that is
    // deleted too, null is returned.
    EXPECT_EQ(Main().UpdateAllRedlines(), View.GetComponent("scrollHpCalendarDaybox")) << "the home page's only";
    View.DeleteComponent("scrollHpCalendarDaybox", false);
    EXPECT_EQ(Main().UpdateAllRedlines(), nullptr);
    Open(3);
    // After Open(3) and then CreateCalendarView(1), the week box is the one returned.
    Main().CreateCalendarView(1);
    EXPECT_EQ(Main().UpdateAllRedlines(), View.GetComponent("scrollCalendar_WeekDaybox"));
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

// The calendar page as drawn, on Wednesday 12 March 2025 at 10:00, with a
// few events of the week and of the month.
class CalendarGolden : public CalendarPage {
protected:
    // Adjacent literals are joined, so DALMORA_TEST_DATA_DIR must expand to a string literal.
    static std::string Golden(const char* name) { return DALMORA_TEST_DATA_DIR "calendar/" + std::string(name); }
    static std::string Output() { return DALMORA_BINARY_DIR "gui-test-output"; }

    // The goldens show Prague's wall clock, whatever the machine's zone.
    void SetUp() override
    {
        // The zone is set before the base SetUp and reset after the base TearDown, so sign-in,
        // drawing and cleanup all run under it.
        zone_.emplace();
        CalendarPage::SetUp();
        (**clock_).SetUnixSeconds(kNow + 86400);
        AddRecord(Account(0), {.ID = 9401, .Type = 3, .Day = 10, .Hour = 9, .Text = "Porada týmu"});
        AddRecord(Account(0), {.ID = 9402, .Type = 3, .Day = 12, .Hour = 14, .Text = "Zubař"});
        AddRecord(Account(0), {.ID = 9403, .Type = 3, .Day = 14, .Hour = 8, .Text = "Cesta do Brna"});
        AddRecord(Account(0), {.ID = 9404, .Type = 3, .Day = 27, .Hour = 16, .Text = "Koncert"});
    }
    void TearDown() override
    {
        CalendarPage::TearDown();
        zone_.reset();
    }

private:
    std::optional<ScopedPragueZone> zone_;
};

TEST_F(CalendarGolden, MonthViewOfMarch)
{
    Open(4);
    EXPECT_TRUE(HasCard("scrollCalendar_MonthDaybox", 9404));
    // Writes output under Output() and compares the drawn calendar desk with the stored image.
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pCalendarDesk, Golden("month_march_2025.png"), Output()));
}

TEST_F(CalendarGolden, WeekViewWithTheRedLine)
{
    Open(3);
    EXPECT_EQ(View.GetComponent("scrollCalendar_WeekDaybox")->Times[0].Den, 10);
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pCalendarDesk, Golden("week_10_march_2025.png"), Output()));
}

// The column is stored as a 200-pixel left column before the first Open. Unticking author 78
// removes card 9405 but keeps card 9401.
TEST_F(CalendarGolden, WeekViewWithoutAnUntickedAuthor)
{
    constexpr uint32_t kOther = 78;
    AddAuthor(kUserID, "Alice", 1);
    AddAuthor(kOther, "Bob", 1);
    const int32_t bobsPos =
        AddRecord(Account(0), {.ID = 9405, .Type = 3, .Day = 11, .Hour = 11, .Text = "Oběd s Bobem"});
    RecordAt(Account(0), bobsPos).CreatedByUserID = kOther;
    ::Setup.SetValue("calendarShowFilter", 1, TNSetupItem::kInt32);
    ::Setup.SetValue("calendarFilterWidth", 200, TNSetupItem::kInt32);
    Open(3);
    // The column built by the first opening has its place at once.
    TNViewItem* column = View.GetComponent("scrollCalendar_Filter");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Panel.Get()->Parent()->Width(), 200);
    EXPECT_EQ(column->Panel.Get()->Parent()->Left(), 0);
    TNViewItem* bob = View.GetComponent("btnCalendarFilterAuthors78");
    ASSERT_NE(bob, nullptr);
    bob->Marked = 0;
    Main().btnCalendarFilterAuthorCheckboxChange(bob);
    EXPECT_FALSE(HasCard("scrollCalendar_WeekDaybox", 9405));
    EXPECT_TRUE(HasCard("scrollCalendar_WeekDaybox", 9401));
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pCalendarDesk, Golden("week_filter_left.png"), Output()));
}

} // namespace
} // namespace shell_test
