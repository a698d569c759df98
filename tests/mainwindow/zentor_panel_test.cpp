// The Zentor panel on the signed-in window: its build, layout and update,
// the organizer list, the upcoming rows, the period buttons with their
// menus, the week-row count and the clock with seconds.

#include "tests/mainwindow/pages_fixture.h"

#include "foundation/app_info.h"
#include "foundation/globals.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/pages/zentor_rules.h"
#include "model/model_lock.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/session_hooks.h"
#include "online/transport.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "tests/service/account_actions.h"
#include "tests/service/account_service.h"
#include "tests/service/sync_service.h"
#include "tests/service/test_service.h"
#include "tests/support/task_syscall.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace shell_test {
namespace {

// The pages of the fixture, counting the day boxes' refreshes.
class ZentorPages : public WatchingPages {
public:
    // Counts every call to RefreshAllDayboxes made through these pages; tests zero it right before
    // an action and then expect exactly one refresh from that action.
    int Refreshes = 0;
    // Counts first and then hands on to the base, so the base's own record of the call still
    // happens.
    void RefreshAllDayboxes(const char* caller) override
    {
        ++Refreshes;
        WatchingPages::RefreshAllDayboxes(caller);
    }
};

// SetDate takes the day first and the year last, so the arguments are reordered here; for example
// At(2025, 3, 12, 10) gives 12 March 2025 at 10:00 with zero minutes.
TNTime At(int y, int m, int d, uint16_t hour = 0, uint16_t minute = 0)
{
    TNTime t;
    t.SetDate(d, m, y);
    t.NastavCas(hour, minute);
    return t;
}

std::string Caption(const char* name)
{
    TNViewItem* item = View.GetComponent(name);
    plat::TLabel* label = item != nullptr ? item->Label(2) : nullptr;
    return label != nullptr ? label->Caption() : "<none>";
}

// The signed-in window at a fixed clock, with one subscribed own organizer titled "Alice" under
// the user name "alice". Most tests call Build and then act through the window's handlers, the
// view's components or the timers.
class ZentorPanel : public PagesTest {
protected:
    // The window builds its pages through this override, so Counted can cast them back; a
    // dynamic_cast of a reference throws std::bad_cast if the pages were built otherwise.
    std::unique_ptr<TNWindowPages> NewPages() override { return std::make_unique<ZentorPages>(); }
    ZentorPages& Counted() { return dynamic_cast<ZentorPages&>(Main().Pages()); }

    void SetUp() override
    {
        // Earlier tests of the process leave their settings behind; the
        // first test's fixture builds the settings fresh.
        if (GlobalsConstructed())
            ::Setup.Reset();
        // The clock is set after the base set-up and before the sign-in, so everything the sign-in
        // builds already sees 12 March 2025 at 10:00.
        PagesTest::SetUp();
        SetNow(At(2025, 3, 12, 10));
        SignIn();
        // The user name is the prefix of the per-user setting keys, such as
        // "alice_ShowOrganizer502" used below.
        g.UpdateAccount([](TNAccount& account) { account.UserName.Set("alice"); });
        TNPIMOrganizer& own = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
        own.Subscribe = 1;
        own.ReadableTitle.Set("Alice");
        g.ResetDefaultOrderList();
        // The last organizer check lies one hour back, well inside twelve hours, so ordinary
        // updates ask for no check; only TwelveHourRuleAsksForTheOrganizerCheck moves it back.
        g.LastOrganizersCheckTime = At(2025, 3, 12, 9).Timestamp;
    }

    void TearDown() override
    {
        // The settings are cleared only after the base tear-down, so anything that stores settings
        // while the window closes is cleared too.
        PagesTest::TearDown();
        ::Setup.Reset();
    }

    // The fake clock takes whole Unix seconds, the unit TNTime::Timestamp holds.
    void SetNow(const TNTime& now) { (*clock_)->SetUnixSeconds(now.Timestamp); }

    // The week count must be set before CreateZentorComponents, which decides from it how many day
    // buttons to make; UpdateZentor(true) then fills the captions, marks and lists.
    void Build(int32_t weeks = 3)
    {
        Main().zentorWeeksByDaysCount = weeks;
        Main().CreateZentorComponents();
        Main().UpdateZentor(true);
    }

    TNPIMOrganizer& AddListed(uint32_t id, const char* title)
    {
        // The stats report further down shows the 10 as the organizer's Origin and the 1 as its
        // Subscribe value, so this adds an organizer that the panel lists.
        TNPIMOrganizer& organizer = AddOrganizer(Account(0), id, 10, 1);
        organizer.ReadableTitle.Set(title);
        return organizer;
    }

    // Only the IDs are kept, in list order and without the account position, so one id listed for
    // two accounts appears twice.
    std::vector<uint32_t> ShownIds()
    {
        std::vector<uint32_t> ids;
        for (const TNZentorOrganizerRef& shown : Main().zentorShownOrganizers)
            ids.push_back(shown.ID);
        return ids;
    }

    // Used with the UI tag 12, which the organizer list sends each time its contents are pushed.
    int Count(const std::vector<int16_t>& tags, int16_t tag)
    {
        return static_cast<int>(std::count(tags.begin(), tags.end(), tag));
    }

    // A click on the check mark of a check button.
    static void ClickCheckMark(TNViewItem* button)
    {
        // A fatal assertion in a helper returns only from the helper; the calling test goes on.
        ASSERT_NE(button, nullptr);
        // The check mark is the button's hint label, and its click handler is invoked directly
        // with the label as sender.
        plat::TLabel* mark = button->HintLabel.Get();
        ASSERT_NE(mark, nullptr);
        mark->OnClick(mark);
    }

    // The title label lies over a button and carries its mouse handlers; null when the component
    // does not exist.
    plat::TLabel* Overlay(const char* name)
    {
        TNViewItem* item = View.GetComponent(name);
        return item != nullptr ? item->TitleLabel.Get() : nullptr;
    }
};

TEST_F(ZentorPanel, BuildsTheStripForTheWeekCountAndNoYearOrQuarterButtons)
{
    // Day buttons are numbered from 07 upward, seven per week row: one week row ends at 13 and
    // four end at 34 (07 + 7 × 4 − 1), and the next number must not exist.
    const struct {
        int32_t weeks;
        const char* last;
        const char* beyond;
    } cases[] = {{1, "btnZentorDay13", "btnZentorDay14"}, {4, "btnZentorDay34", "btnZentorDay35"}};
    for (const auto& c : cases) {
        View.DeleteComponent("btnZentorDay13", false);
        Build(c.weeks);
        // No day button is numbered below 07, whatever the week count.
        EXPECT_NE(View.GetComponent("btnZentorDay07"), nullptr) << c.weeks;
        EXPECT_NE(View.GetComponent(c.last), nullptr) << c.weeks;
        EXPECT_EQ(View.GetComponent(c.beyond), nullptr) << c.weeks;
        EXPECT_EQ(View.GetComponent("btnZentorDay06"), nullptr) << c.weeks;
        for (const char* name : {"btnZentorY0", "btnZentorY2", "btnZentorQ0", "btnZentorQ3"})
            EXPECT_EQ(View.GetComponent(name), nullptr) << name;
        // Buttons 08 to 35 are removed after each case, so the next Build starts without the day
        // buttons of the previous count; 07 is kept.
        for (int i = 8; i <= 35; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "btnZentorDay%02d", i);
            View.DeleteComponent(name, false);
        }
    }
    // These captions come from the last case's build and from the clock set in SetUp: the month
    // buttons name this month and the month two months on.
    EXPECT_EQ(Caption("btnZentorNextWeek"), "Příští týden");
    EXPECT_EQ(Caption("btnZentorDayName00"), "Po");
    EXPECT_EQ(Caption("btnZentorThisMonth"), "Březen");
    EXPECT_EQ(Caption("btnZentorInTwoMonths"), "Květen");
}

TEST_F(ZentorPanel, LaysOutRowsByTheShownEvents)
{
    Build();
    TNViewItem* add = View.GetComponent("btnZentorAdd");
    ASSERT_NE(add, nullptr);
    // The add button's width is taken once and must not change with the panel width or the number
    // of rows.
    const int32_t addWidth = add->Panel.Get()->Width();
    const struct {
        int32_t events;
        int32_t width;
    } cases[] = {{0, 100}, {1, 301}, {2, 245}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.events; ++i)
            AddRecord(Account(0), {static_cast<uint32_t>(900 + i), 0, kOrganizerID, 2025, 3, 12, 11 + i, "Schůzka"});
        // The shown events are refreshed first, because the layout places only the rows that have
        // an event.
        Main().zentorGetUpcomingEvents(false);
        // Of these arguments only 600, where the organizer list must end, and the panel width are
        // checked below.
        Main().ResizeZentor(1000, 700, 600, c.width);
        // The first row's top is expected 3 pixels below 66, that is at 69; each further shown row
        // sits 3 pixels below the bottom of the one before it.
        int32_t bottom = 14 + 52;
        for (int i = 0; i < 2; ++i) {
            plat::TPanel* row = View.GetComponent(i == 0 ? "btnZentorEvent00" : "btnZentorEvent01")->Panel.Get();
            if (i < c.events) {
                EXPECT_EQ(row->Top(), bottom + 3) << c.events << " row " << i;
                bottom = row->Top() + row->Height();
            } else {
                // An unused row is parked at -999 on both axes rather than removed.
                EXPECT_EQ(row->Left(), -999) << c.events << " row " << i;
                EXPECT_EQ(row->Top(), -999) << c.events << " row " << i;
            }
        }
        plat::TPanel* addPanel = add->Panel.Get();
        EXPECT_EQ(addPanel->Top(), bottom + 3) << c.events;
        // The add button is right-aligned to the panel width.
        EXPECT_EQ(addPanel->Left() + addPanel->Width(), c.width) << c.events;
        EXPECT_EQ(addPanel->Width(), addWidth);
        plat::TPanel* firstDay = View.GetComponent("btnZentorDayName00")->Panel.Get();
        // The day names start 4 pixels below the add button, so the whole strip moves down with
        // each shown row.
        EXPECT_EQ(firstDay->Top(), addPanel->Top() + addPanel->Height() + 4) << c.events;
        const TNZentorColumns columns = ZentorThreeColumns(c.width);
        plat::TPanel* thisWeek = View.GetComponent("btnZentorThisWeek")->Panel.Get();
        plat::TPanel* inTwo = View.GetComponent("btnZentorInTwoWeeks")->Panel.Get();
        // With three week rows the last day button is 27 (07 + 21 − 1); the week buttons start 12
        // pixels below it.
        plat::TPanel* lastDay = View.GetComponent("btnZentorDay27")->Panel.Get();
        EXPECT_EQ(thisWeek->Top(), lastDay->Top() + lastDay->Height() + 12) << c.events;
        EXPECT_EQ(thisWeek->Width(), columns.Width[0]) << c.width;
        EXPECT_EQ(inTwo->Left(), columns.Left[2]) << c.width;
        EXPECT_EQ(inTwo->Width(), columns.Width[2]) << c.width;
        plat::TPanel* month = View.GetComponent("btnZentorThisMonth")->Panel.Get();
        plat::TPanel* past = View.GetComponent("btnZentorYesterday")->Panel.Get();
        EXPECT_GT(month->Top(), thisWeek->Top());
        EXPECT_GT(past->Top(), month->Top());
        plat::TPanel* list = View.GetComponent("scrollZentorSubscribed")->Panel.Get();
        EXPECT_GT(list->Top(), past->Top() + past->Height());
        // The subscribed list takes the remaining height down to the bottom given to ResizeZentor.
        EXPECT_EQ(list->Top() + list->Height(), 600) << c.events;
    }
    // A width of 100 leaves 34 pixels for the third column.
    EXPECT_EQ(ZentorThreeColumns(100).Width[2], 34);
}

TEST_F(ZentorPanel, TodayCardAndTheMinuteTickOfTheClock)
{
    Build();
    TNViewItem* today = View.GetComponent("btnZentorToday");
    ASSERT_NE(today, nullptr);
    // The set date is Wednesday 12 March 2025, so the card shows that weekday, the day with a dot,
    // the month and the ISO-style week number taken from GetWeekOfYear.
    EXPECT_EQ(today->Labels[0].Get()->Caption(), "St");
    EXPECT_EQ(today->Labels[1].Get()->Caption(), "12. ");
    EXPECT_EQ(today->Labels[2].Get()->Caption(), "března");
    EXPECT_EQ(today->Labels[3].Get()->Caption(), std::to_string(At(2025, 3, 12).GetWeekOfYear()) + ". TÝDEN");
    EXPECT_EQ(View.ClockLabel.Get()->Caption(), "10:00");

    // The number of UpdateZentor runs is noted before the clock starts, to prove that the minute
    // tick does not run the whole update.
    const int updates = LogCount("[TfrmMainDLMR1::UpdateZentor][BEGIN]");
    Main().StartClock();
    // The clock is moved on seven minutes, and the timers are then advanced by the same seven
    // minutes in milliseconds, so the ticks read the new time.
    SetNow(At(2025, 3, 12, 10, 7));
    timers_->Advance(7 * 60 * 1000);
    EXPECT_EQ(View.ClockLabel.Get()->Caption(), "10:07");
    // The tick only rewrote the clock label: the count of update runs is unchanged.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::UpdateZentor][BEGIN]"), updates);
}

TEST_F(ZentorPanel, DayStripTagsCaptionsAndMarks)
{
    const struct {
        TNTime now;
        int first;
        int month;
    } cases[] = {{At(2025, 3, 26, 10), 24, 3}, {At(2025, 10, 22, 10), 20, 10}};
    for (const auto& c : cases) {
        SetNow(c.now);
        // The shown calendar day is the Thursday, three days after the Monday, so only the fourth
        // button (i == 3) may be selected.
        Main().calendarShownDay = At(2025, c.month, c.first + 3);
        Build(1);
        for (int i = 0; i < 7; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "btnZentorDay%02d", 7 + i);
            TNViewItem* button = View.GetComponent(name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(Caption(name), std::to_string(c.first + i));
            // Each day button's title label carries that day's midnight timestamp, which
            // btnZentorDayClick later reads.
            EXPECT_EQ(button->TitleLabel.Get()->Tag(), At(2025, c.month, c.first + i).Timestamp) << name;
            EXPECT_EQ(button->Selected == 1, i == 3) << name;
            // Today's button is told apart by an outline that differs from button 07's; if today
            // were button 07 itself, the comparison would always match, so that case is counted as
            // framed separately. Here today is first + 2, so button 09 is framed.
            const bool framed = button->NormalOutline != View.GetComponent("btnZentorDay07")->NormalOutline ||
                                (i == 0 && c.now.Den == c.first);
            EXPECT_EQ(framed, c.now.Den == c.first + i) << name;
        }
        // The one-day view marks the day; the week view does not.
        Main().calendarViewBy = 1;
        // The calendar page is shown before each update, because the marks follow the calendar's
        // view; the test goes back to the home page so the next case starts there.
        Click(TfrmMainDLMR1::kCalendar);
        Main().UpdateZentor(false);
        EXPECT_EQ(View.GetComponent("btnZentorDay10")->Selected, 1);
        Main().calendarViewBy = 3;
        Click(TfrmMainDLMR1::kCalendar);
        Main().UpdateZentor(true);
        EXPECT_EQ(View.GetComponent("btnZentorDay10")->Selected, 0);
        Click(TfrmMainDLMR1::kHomepage);
    }
}

TEST_F(ZentorPanel, WeekAndMonthMarksFollowTheCalendar)
{
    Build();
    // Opening next week marks its button and takes the mark off this week; opening next month then
    // moves the mark to the month button.
    Main().btnZentorNextWeekClick();
    Main().UpdateZentor(false);
    EXPECT_EQ(View.GetComponent("btnZentorNextWeek")->Selected, 1);
    EXPECT_EQ(View.GetComponent("btnZentorThisWeek")->Selected, 0);
    Main().btnZentorNextMonthClick();
    Main().UpdateZentor(false);
    EXPECT_EQ(View.GetComponent("btnZentorNextMonth")->Selected, 1);
    EXPECT_EQ(View.GetComponent("btnZentorNextWeek")->Selected, 0);
    // With the home page shown, no period button is marked, whatever the calendar last showed.
    Click(TfrmMainDLMR1::kHomepage);
    Main().UpdateZentor(false);
    for (const char* name : {"btnZentorThisWeek", "btnZentorNextWeek", "btnZentorNextMonth", "btnZentorThisMonth"})
        EXPECT_EQ(View.GetComponent(name)->Selected, 0) << name;
}

TEST_F(ZentorPanel, OrganizerListListsRebuildsOnlyOnChangeAndKeepsSelection)
{
    AddListed(502, "Práce");
    // Origin 20 keeps this organizer out of the list even with a readable title.
    AddOrganizer(Account(0), 503, 20, 1).ReadableTitle.Set("Cizí stránka");
    // An invitation: no readable title can be made for it.
    AddOrganizer(Account(0), 504, 50, 5);
    // Subscribe 0 keeps this one out.
    AddOrganizer(Account(0), 505, 10, 0).ReadableTitle.Set("Neodebíraný");
    ::Setup.SetValue("alice_ShowOrganizer502", 0, TNSetupItem::kBool);
    // Drains the UI tags gathered so far, so the next count holds only this build's tags.
    TakeUiTags();
    // The flag forces the list to be built; the build clears it again.
    Main().zentorForceOrganizerList = true;
    Build();
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{kOrganizerID, 502}));
    // The shown list must match the organizers the online side is asked to check.
    EXPECT_EQ(ShownIds(), g.OrganizersToCheck());
    EXPECT_EQ(Count(TakeUiTags(), 12), 1);
    EXPECT_FALSE(Main().zentorForceOrganizerList);
    TNViewItem* alice = View.GetComponent("btnZentorOrganizers0");
    TNViewItem* work = View.GetComponent("btnZentorOrganizers1");
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(View.GetComponent("btnZentorOrganizers2"), nullptr);
    EXPECT_EQ(Caption("btnZentorOrganizers1"), "Práce");
    EXPECT_EQ(alice->Marked, 1);
    // The own organizer's button is ticked and shows its image 2 with a non-zero width.
    ASSERT_NE(alice->Images[2].Get(), nullptr);
    EXPECT_TRUE(alice->Images[2].Get()->Visible());
    EXPECT_GT(alice->Images[2].Get()->Width(), 0);
    EXPECT_EQ(work->Marked, 0);
    EXPECT_FALSE(Account(0).Organizers.GetOrganizerByID(502)->Selected);
    // Colour combinations are handed out in list order starting from 7.
    EXPECT_EQ(Account(0).Organizers.GetOrganizerByID(kOrganizerID)->ColorCombination, 7);
    EXPECT_EQ(Account(0).Organizers.GetOrganizerByID(502)->ColorCombination, 8);

    // Nothing changed: the same components, no tag 12, also over ten page
    // switches.
    const uint32_t aliceId = alice->ComponentId;
    const int rebuilds = LogCount("[TfrmMainDLMR1::UpdateZentor][ORGANIZER]");
    Main().UpdateZentor(true);
    for (int i = 0; i < 10; ++i)
        Click(i % 2 == 0 ? TfrmMainDLMR1::kTasks : TfrmMainDLMR1::kHomepage);
    EXPECT_EQ(Count(TakeUiTags(), 12), 0);
    EXPECT_EQ(View.GetComponent("btnZentorOrganizers0")->ComponentId, aliceId);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::UpdateZentor][ORGANIZER]"), rebuilds);

    // A new title refreshes in place and asks for the day boxes once.
    Account(0).Organizers.GetOrganizerByID(502)->ReadableTitle.Set("Práce 2");
    Main().UpdateZentor(true);
    EXPECT_EQ(Caption("btnZentorOrganizers1"), "Práce 2");
    // A changed title is written into the existing button: the rebuild log count stays the same,
    // while the list is pushed once more (tag 12).
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::UpdateZentor][ORGANIZER]"), rebuilds);
    EXPECT_EQ(Count(TakeUiTags(), 12), 1);

    // A new organizer rebuilds; after the sign-in's clearing the turn
    // starts from 7 again, past the colours the listed organizers hold; the
    // older "ShowOrganizer<pos>" "false" hides it.
    ::Setup.SetString("ShowOrganizer2", "false", TNSetupItem::kText8);
    // Clearing the signed-in state makes the colour turn start again from 7, but 7 and 8 are held
    // by the listed organizers, so the new one gets 9.
    Main().Pages().ClearSignedInPageState();
    AddListed(506, "Rodina");
    Main().UpdateZentor(true);
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{kOrganizerID, 502, 506}));
    // Adding an organizer rebuilds, which this log line counts three times.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::UpdateZentor][ORGANIZER]"), rebuilds + 3);
    EXPECT_EQ(Count(TakeUiTags(), 12), 1);
    EXPECT_EQ(Account(0).Organizers.GetOrganizerByID(506)->ColorCombination, 9);
    EXPECT_FALSE(Account(0).Organizers.GetOrganizerByID(506)->Selected);

    // Log-out and a second sign-in: the buttons are back.
    View.DeleteComponent("scrollZentorSubscribed", false);
    EXPECT_EQ(View.GetComponent("btnZentorOrganizers0"), nullptr);
    Build();
    EXPECT_NE(View.GetComponent("btnZentorOrganizers0"), nullptr);
    EXPECT_NE(View.GetComponent("btnZentorOrganizers2"), nullptr);
}

// A calendar keeps its colour from one run to the next, though the next run
// lists the organizers in the record file's order: an organizer saved again
// (a download that changed it) moves behind one subscribed after it. A
// calendar subscribed after the restart takes a colour nobody holds.
TEST_F(ZentorPanel, OrganizerKeepsItsColourAfterARestart)
{
    TNPIMOrganizers& organizers = Account(0).Organizers;
    // A fatal assertion inside the lambda returns only from the lambda.
    auto save = [&](uint32_t id) {
        ASSERT_TRUE(organizers.SaveOrganizerByID(id, false));
        ASSERT_TRUE(Account(0).Save(false, false));
    };
    // Sets the stored Title as well as the readable title.
    auto subscribe = [&](uint32_t id, const char* title) { AddListed(id, title).Title.Set(title); };
    // Each listed organizer's colour combination and the colour its button shows.
    auto shown = [&] {
        std::map<uint32_t, std::pair<int, plat::TColor>> colours;
        for (size_t i = 0; i < Main().zentorShownOrganizers.size(); ++i) {
            const uint32_t id = Main().zentorShownOrganizers[i].ID;
            TNViewItem* button = View.GetComponent(("btnZentorOrganizers" + std::to_string(i)).c_str());
            colours[id] = {organizers.GetOrganizerByID(id)->ColorCombination,
                           button != nullptr ? button->NormalStart : plat::TColor{}};
        }
        return colours;
    };
    organizers.GetOrganizerByID(kOrganizerID)->Title.Set("Alice");
    subscribe(603, "Sousedská zahrada");
    save(kOrganizerID);
    save(603);
    Build();
    subscribe(601, "Státní svátky");
    save(601);
    // Organizer 601 joins the list already built, so it takes the next colour, 9, after the
    // garden's 8.
    Main().UpdateZentor(true);
    // A download changes the garden: its new copy goes behind the holidays.
    save(603);
    const auto given = shown();
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given.at(603).first, 8);
    EXPECT_EQ(given.at(601).first, 9);
    EXPECT_NE(given.at(603).second, given.at(601).second);

    // The next run: the settings and the data file read back from disk, the
    // organizers made afresh in the file's order.
    const std::string settingsFile = data_->UserFolder() + "/settings";
    ASSERT_TRUE(::Setup.Save(Uzivatele, settingsFile));
    ::Setup.Reset();
    ASSERT_TRUE(::Setup.Load(Uzivatele, settingsFile));
    data_->Reopen();
    // The organizers are cleared and loaded from the reopened data file, which now gives own,
    // holidays, garden; index 1 being 601 proves the new order.
    organizers.Clear();
    Account(0).Load(nullptr);
    ASSERT_EQ(organizers.Count, 3);
    ASSERT_EQ(organizers.Items[1]->ID, 601u);
    // Clearing the page state makes the update treat the list as new, so the colours must come
    // from what was kept rather than from the old list.
    Main().Pages().ClearSignedInPageState();
    Main().UpdateZentor(true);
    EXPECT_EQ(shown(), given);

    // A calendar subscribed now takes a colour no other holds.
    subscribe(604, "Divadlo Na Rohu");
    Main().UpdateZentor(true);
    // With 7, 8 and 9 held, the next free combination is 10.
    EXPECT_EQ(organizers.GetOrganizerByID(604)->ColorCombination, 10);
}

// Two accounts may hold one organizer id: the list that takes the other
// account's organizer in the same place is a new list, and its button and
// menu item act on that account.
TEST_F(ZentorPanel, TheSameIdOfAnotherAccountRebuildsTheList)
{
    Build();
    // Each reference pairs an account position with an organizer id; here position 0.
    ASSERT_EQ(Main().zentorShownOrganizers, (std::vector<TNZentorOrganizerRef>{{0, kOrganizerID}}));
    Account(0).Organizers.GetOrganizerByID(kOrganizerID)->Subscribe = 0;
    TNPIMOrganizer& second = *SecondAccount().Organizers.GetOrganizerByID(kOrganizerID);
    second.Subscribe = 1;
    second.ReadableTitle.Set("Druhý");
    // Account 0 no longer lists the id and account 1 now does, so the one list entry keeps its id
    // and changes only its account.
    Main().UpdateZentor(true);

    EXPECT_EQ(Main().zentorShownOrganizers, (std::vector<TNZentorOrganizerRef>{{1, kOrganizerID}}));
    TNViewItem* button = View.GetComponent("btnZentorOrganizers0");
    ASSERT_NE(button, nullptr);
    // The button carries the account position, so a click on it acts on account 1.
    EXPECT_EQ(button->pimSrvPos, 1);
    ASSERT_NE(Main().mnuCalendars, nullptr);
    // Menu item names end in the id and the account position, so only the item for position 1 may
    // exist.
    EXPECT_NE(Main().mnuCalendars->FindByName("mnuCalendars_OrganizerId" + std::to_string(kOrganizerID) + "_1"),
              nullptr);
    EXPECT_EQ(Main().mnuCalendars->FindByName("mnuCalendars_OrganizerId" + std::to_string(kOrganizerID) + "_0"),
              nullptr);
}
TEST_F(ZentorPanel, OrganizerListCapsEachAccountAt256)
{
    // Together with the own organizer, account 0 now holds 301 listed organizers.
    for (uint32_t id = 1000; id < 1300; ++id)
        AddListed(id, "Kalendář");
    std::vector<TNPIM*> accounts{&Account(0), &SecondAccount()};
    SecondAccount().Organizers.GetOrganizerByID(kOrganizerID)->Subscribe = 1;
    SecondAccount().Organizers.GetOrganizerByID(kOrganizerID)->ReadableTitle.Set("Druhý");
    // Called without any UI: 256 entries from account 0 and then the second account's single entry
    // make 257.
    const std::vector<TNZentorOrganizerRef> listed = CollectZentorOrganizers(accounts);
    ASSERT_EQ(listed.size(), 257u);
    EXPECT_EQ(listed[255].PimSrvPos, 0);
    EXPECT_EQ(listed[256], (TNZentorOrganizerRef{1, kOrganizerID}));
}

TEST_F(ZentorPanel, OrganizerWalkWaitsForTheOnlinePassChangingOrganizers)
{
    Build();
    ASSERT_EQ(ShownIds(), (std::vector<uint32_t>{kOrganizerID}));
    // A writer (as the pass applying a download) holds the model while it
    // grows the organizer list; the update started meanwhile must wait, give
    // the new organizers their readable titles and list them. The pass grows
    // the list once the update is blocked on the lock.
    std::atomic<bool> holding{false};
    // The id of the test thread is taken before the other thread starts, so that thread can watch
    // the test thread's current system call.
    const pid_t updater = gettid();
    std::thread pass([&] {
        // The write guard is held for the rest of this thread's function, including the additions
        // below.
        TNModelWriteGuard lock;
        holding = true;
        bool waiting = false;
        // Polls up to 6000 times 10 ms, that is 60 seconds, for the updating thread to sit in a
        // futex call, which is what blocking on the lock looks like.
        for (int i = 0; i < 6000 && !waiting; ++i) {
            waiting = testenv::CurrentSyscall(getpid(), updater) == SYS_futex;
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(waiting) << "the update never waited for the lock";
        // Sixty-four organizers, 600 to 663, with only a stored Title; the update must give them
        // readable titles itself.
        for (uint32_t id = 600; id < 664; ++id)
            AddOrganizer(Account(0), id, 10, 1).Title.Set("Nový");
    });
    // The update starts only once the lock is held, so it has to wait for the other thread.
    while (!holding)
        std::this_thread::yield();
    Main().zentorForceOrganizerList = true;
    Main().UpdateZentor(true);
    pass.join();
    // The own organizer plus the 64 added while the update waited give 65 entries, and the last
    // one is 663.
    ASSERT_EQ(Main().zentorShownOrganizers.size(), 65u);
    EXPECT_EQ(ShownIds().back(), 663u);
    EXPECT_NE(View.GetComponent("btnZentorOrganizers64"), nullptr);
}

TEST_F(ZentorPanel, UpcomingEventsLeaveALoadingDataSetAloneAndCountAfterIt)
{
    Build();
    AddRecord(Account(0), {900, 0, kOrganizerID, 2025, 3, 12, 11, "Schůzka"});
    // A load holds the data set until the refresh came back: a refresh that
    // waited for the lock would only return once the load let go.
    std::atomic<bool> holding{false};
    std::atomic<bool> refreshed{false};
    std::atomic<bool> releasedFirst{false};
    std::thread load([&] {
        // The loading flag is set before the lock is taken and cleared after it is let go.
        Account(0).LoadingPimNow = true;
        {
            TNModelWriteGuard lock;
            holding = true;
            // The lock is held until the refresh has returned, or for up to 60 seconds.
            for (int waited = 0; waited < 6000 && !refreshed; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // True only if the lock was let go before the refresh returned, that is, if the
            // refresh had to wait for it.
            releasedFirst = !refreshed;
        }
        Account(0).LoadingPimNow = false;
    });
    while (!holding)
        std::this_thread::yield();
    // Runs while the load holds the lock; it must return without taking it.
    Main().zentorGetUpcomingEvents(false);
    refreshed = true;
    load.join();
    EXPECT_FALSE(releasedFirst) << "the refresh waited for the load";
    // While loading, the data set is not read, so the first row stays empty (0).
    EXPECT_EQ(Main().zentorShownEvents[0], 0u);
    Main().zentorGetUpcomingEvents(false);
    // Once the load is done, the next refresh finds record 900.
    EXPECT_EQ(Main().zentorShownEvents[0], 900u);
}

// The extended statistics against the loopback service.
class ZentorStats : public ZentorPanel {
protected:
    // Members are built in their declaration order, which matches the order here, so each service
    // is handed objects already constructed.
    ZentorStats() : accounts_(service_), sync_(accounts_), actions_(accounts_, sync_) {}

    void SetUp() override
    {
        ZentorPanel::SetUp();
        // The transport is set up and the loopback service started before any address points at
        // it.
        InitTransport();
        ASSERT_TRUE(service_.Start());
        // The application info is kept, so TearDown can restore the server addresses changed
        // below.
        savedApp_ = App;
        // Two data sets, each reporting to its own service position.
        SecondAccount().Organizers.GetOrganizerByID(kOrganizerID)->Subscribe = 1;
        SecondAccount().Organizers.GetOrganizerByID(kOrganizerID)->ReadableTitle.Set("Druhý");
        // Both service positions point at the loopback service's port, so each data set reports to
        // it.
        for (int position = 0; position < 2; ++position) {
            std::snprintf(App.ApiProtocol[position], sizeof(App.ApiProtocol[position]), "http");
            std::snprintf(App.ApiDomain[position], sizeof(App.ApiDomain[position]), "127.0.0.1:%u/index.php",
                          service_.Port());
        }
        ASSERT_TRUE(BuildServerAddresses(App));
        // Zeroed times make the first update find the report due.
        for (auto& last : g.lastExtendedStatsTime)
            last = 0;
    }

    void TearDown() override
    {
        // Held requests are let go first, so a worker waiting on one can finish before
        // WaitForWorker gives up.
        accounts_.ReleaseHeld();
        WaitForWorker();
        App = savedApp_;
        g.UpdateAccount([](TNAccount& account) { account.SendExtendedStats = 0; });
        for (auto& last : g.lastExtendedStatsTime)
            last = 0;
        ZentorPanel::TearDown();
    }

    void Switch(bool on)
    {
        g.UpdateAccount([on](TNAccount& account) { account.SendExtendedStats = on ? 1 : 0; });
    }

    static void WaitForWorker()
    {
        // Waits up to 60 seconds for the report worker; the assertion then ends only this helper.
        for (int i = 0; i < 6000 && g.runningExtendedStats; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(g.runningExtendedStats);
    }

    // The "ExtendedStats" texts received, in order.
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> texts;
        // Of the send-stats requests, only those whose StatsType is extended-stats count.
        for (const test_service::ApiRequest& request : accounts_.RequestsNamed("send-stats"))
            if (test_service::FieldValue(request.Fields, "StatsType") == "extended-stats")
                texts.push_back(test_service::FieldValue(request.Fields, "ExtendedStats"));
        return texts;
    }

    test_service::TestService service_;
    test_service::AccountService accounts_;
    test_service::SyncService sync_;
    test_service::AccountActions actions_;
    TNAppInfo savedApp_{};
};

TEST_F(ZentorStats, SentOnAWorkerOncePerTwelveHoursAndOnlyWhenSwitchedOn)
{
    AddListed(502, "Práce");
    AddOrganizer(Account(0), 503, 20, 1).ReadableTitle.Set("Cizí stránka");
    AddOrganizer(Account(0), 504, 50, 5);
    // The service holds the first send-stats request without answering, so the report stays in
    // flight.
    accounts_.ArmApiFault("send-stats", test_service::ApiFault::Hold());
    Switch(true);

    // The update returns while the service holds the first report.
    Build();
    // The second account's organizer has the same id, so it appears twice.
    EXPECT_EQ(ShownIds(), (std::vector<uint32_t>{kOrganizerID, 502, kOrganizerID}));
    for (int i = 0; i < 6000 && accounts_.Held() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(accounts_.Held(), 1);
    EXPECT_TRUE(g.runningExtendedStats);
    // No report is recorded while the request is held, yet the update has already returned.
    EXPECT_TRUE(actions_.LastExtendedStats().empty());
    // Another update meanwhile starts no second report.
    Main().UpdateZentor(true);
    accounts_.ReleaseHeld();
    WaitForWorker();

    // Each data set's organizers: ID, writable, title length, Subscribe,
    // Origin.
    const std::vector<std::string> first = Reports();
    ASSERT_EQ(first.size(), 2u);
    // Five fields per organizer: 502 has title length 5 for "Práce", counting characters rather
    // than UTF-8 bytes, and 503 has 12; 504 has no title, Subscribe 5 and Origin 50. The first
    // report is account 0's and the second the other account's.
    EXPECT_EQ(first[0], "500;1;5;1;1;502;1;5;1;10;503;0;12;1;20;504;0;0;5;50;");
    EXPECT_EQ(first[1], "500;1;5;1;1;");
    EXPECT_EQ(actions_.StatsCount("extended-stats"), 2);

    // Within twelve hours nothing more; after them once more.
    (*clock_)->Advance(43200LL * 1000);
    Main().UpdateZentor(true);
    EXPECT_FALSE(g.runningExtendedStats);
    (*clock_)->Advance(1000);
    Main().UpdateZentor(true);
    WaitForWorker();
    // The second round sends one report per data set again: 2 + 2.
    EXPECT_EQ(Reports().size(), 4u);

    // Switched off: no report and no worker.
    Switch(false);
    (*clock_)->Advance(43201LL * 1000);
    Main().UpdateZentor(true);
    EXPECT_FALSE(g.runningExtendedStats);
    EXPECT_EQ(Reports().size(), 4u);
}

TEST_F(ZentorPanel, TwelveHourRuleAsksForTheOrganizerCheck)
{
    const int64_t now = At(2025, 3, 12, 10).Timestamp;
    // The second ask at the same time waits: a pass that could not check
    // would otherwise ask again at once.
    const struct {
        int64_t ago;
        bool asked;
    } cases[] = {{43200, true}, {43200, false}, {43199, false}};
    Build();
    for (const auto& c : cases) {
        g.LastOrganizersCheckTime = now - c.ago;
        // Both flags are cleared before each update, so each case sees only its own ask.
        g.pleaseCheckOrganizers = 0;
        g.NewSyncWanted = 0;
        Main().UpdateZentor(true);
        EXPECT_EQ(g.pleaseCheckOrganizers.load() == 1, c.asked) << c.ago;
        EXPECT_EQ(g.NewSyncWanted.load() == 1, c.asked) << c.ago;
    }
    // Ten minutes on it asks again.
    (*clock_)->Advance(600 * 1000);
    g.NewSyncWanted = 0;
    Main().UpdateZentor(true);
    EXPECT_EQ(g.NewSyncWanted.load(), 1);
}

TEST_F(ZentorPanel, CheckClickStoresTheSelectionAndRefreshesTheDayboxesOnce)
{
    AddListed(502, "Práce");
    Build();
    TNViewItem* work = View.GetComponent("btnZentorOrganizers1");
    ASSERT_NE(work, nullptr);
    // The build's own refreshes are not counted.
    Counted().Refreshes = 0;
    // With no stored setting, 502 starts ticked, so this click unticks it.
    ClickCheckMark(work);
    EXPECT_FALSE(Account(0).Organizers.GetOrganizerByID(502)->Selected);
    // The click stores the selection under the user-prefixed key, and the day boxes are refreshed
    // once.
    EXPECT_EQ(::Setup.Find("alice_ShowOrganizer502") >= 0, true);
    EXPECT_FALSE(::Setup.GetBool("alice_ShowOrganizer502"));
    EXPECT_EQ(Counted().Refreshes, 1);
    EXPECT_FALSE(Account(0).OrganizerIsSelected(502));
}

TEST_F(ZentorPanel, UpcomingRowsShowTheChosenRecordsAndOpenTheSidePanel)
{
    AddListed(502, "Práce");
    // Record 801 at 12:00 in organizer 502 and 802 at 11:00 in the own organizer; the rows go by
    // time, so 802 comes first.
    AddRecord(Account(0), {801, 0, 502, 2025, 3, 12, 12, "Oběd"});
    AddRecord(Account(0), {802, 0, kOrganizerID, 2025, 3, 12, 11, "Porada"});
    Build();
    EXPECT_EQ(Main().zentorShownEvents[0], 802u);
    EXPECT_EQ(Main().zentorShownEvents[1], 801u);
    TNViewItem* first = View.GetComponent("btnZentorEvent00");
    EXPECT_EQ(first->Label(2)->Caption(), "Porada");
    EXPECT_EQ(first->Label(3)->Caption(), "11:00");
    // The row's title label carries the record id, which btnZentorEventClick reads.
    EXPECT_EQ(first->TitleLabel.Get()->Tag(), 802);

    // Unticked, its records leave the rows at once; ticked, they are back.
    ClickCheckMark(View.GetComponent("btnZentorOrganizers1"));
    EXPECT_EQ(Main().zentorShownEvents[1], 0u);
    EXPECT_EQ(View.GetComponent("btnZentorEvent01")->Panel.Get()->Top(), -999);
    ClickCheckMark(View.GetComponent("btnZentorOrganizers1"));
    EXPECT_EQ(Main().zentorShownEvents[1], 801u);
    EXPECT_NE(View.GetComponent("btnZentorEvent01")->Panel.Get()->Top(), -999);
    // A third click unticks 502 again for the rest of the test.
    ClickCheckMark(View.GetComponent("btnZentorOrganizers1"));

    Watched().Calls.clear();
    // A label with tag -1 names no record, so the click opens nothing.
    plat::TLabel none(nullptr);
    none.SetTag(-1);
    Main().btnZentorEventClick(&none);
    EXPECT_EQ(Watched().Count("OpenSideboard 802 0 slide"), 0);
    Main().btnZentorEventClick(first->TitleLabel.Get());
    EXPECT_EQ(Watched().Count("OpenSideboard 802 0 slide"), 1);
}

TEST_F(ZentorPanel, PeriodHandlersOpenTheirViewsAndStopTheReturnToToday)
{
    Build();
    // Today is Wednesday 12 March 2025: last week starts on 3 March, this week on 10 March, next
    // week on 17 March, five weeks on on 14 April (10 March plus 35 days), next month on 1 April,
    // yesterday is 11 March.
    const struct {
        const char* name;
        void (TfrmMainDLMR1::*handler)();
        int32_t viewBy;
        TNTime from;
        bool stops;
    } cases[] = {
        {"last week", &TfrmMainDLMR1::btnZentorLastWeekClick, 3, At(2025, 3, 3), true},
        {"this week", &TfrmMainDLMR1::btnZentorThisWeekClick, 3, At(2025, 3, 10), true},
        {"next week", &TfrmMainDLMR1::btnZentorNextWeekClick, 3, At(2025, 3, 17), false},
        {"in five weeks", &TfrmMainDLMR1::btnZentorInFiveWeeksClick, 3, At(2025, 4, 14), false},
        {"next month", &TfrmMainDLMR1::btnZentorNextMonthClick, 4, At(2025, 4, 1), false},
        {"yesterday", &TfrmMainDLMR1::btnZentorYesterdayClick, 1, At(2025, 3, 11), true},
    };
    // Each case starts on the tasks page with the return-to-today timer on; handlers for today or
    // the past turn it off, those for the future leave it on.
    for (const auto& c : cases) {
        Click(TfrmMainDLMR1::kTasks);
        Main().timerSetCalendarToToday->SetEnabled(true);
        (Main().*c.handler)();
        EXPECT_EQ(Main().gDesk->ActivePage(), "Calendar") << c.name;
        EXPECT_EQ(Main().calendarViewBy, c.viewBy) << c.name;
        EXPECT_EQ(Main().timerSetCalendarToToday->Enabled(), !c.stops) << c.name;
        TNViewItem* daybox = Main().CalendarViewDaybox(c.viewBy);
        ASSERT_NE(daybox, nullptr) << c.name;
        // The month view holds its shown date in Times[3], the other views in Times[0].
        const TNTime& shown = c.viewBy == 4 ? daybox->Times[3] : daybox->Times[0];
        EXPECT_TRUE(SameDate(shown, c.from)) << c.name << " " << shown.ToAnsiString();
        if (c.viewBy == 3) {
            // A week view also holds its week's Sunday in Times[1].
            TNTime sunday = c.from;
            sunday.SetWeekSunday();
            EXPECT_TRUE(SameDate(daybox->Times[1], sunday)) << c.name;
        }
    }
    // The day view's title names the day it shows.
    Click(TfrmMainDLMR1::kTasks);
    Main().btnZentorBeforeYesterdayClick();
    ASSERT_EQ(Main().calendarViewBy, 1);
    TNViewItem* title = View.GetComponent("scrollCalendar_DayToolbar_ShownDate");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Label(2)->Caption(), "Předevčírem");

    // A day opens on the home page while it is shown.
    Click(TfrmMainDLMR1::kHomepage);
    // From the home page the day handler stays there and only sets the shown day, 10 March for two
    // days back.
    Main().btnZentorBeforeYesterdayClick();
    EXPECT_EQ(Main().gDesk->ActivePage(), "Homepage");
    EXPECT_TRUE(SameDate(Main().calendarShownDay, At(2025, 3, 10)));

    // The tray's five items reach the same handlers.
    Main().Pages().RunCommand(TNPageCommand::btnZentorNextWeekClick);
    EXPECT_EQ(Main().calendarViewBy, 3);
    EXPECT_TRUE(SameDate(Main().CalendarViewDaybox(3)->Times[0], At(2025, 3, 17)));
    Main().Pages().RunCommand(TNPageCommand::btnZentorTomorrowClick);
    EXPECT_TRUE(SameDate(Main().calendarShownDay, At(2025, 3, 13)));
    EXPECT_EQ(Main().calendarViewBy, 1);
}

// The views built in the background after a sign-in come a third of a second
// apart: one built while the user already shows a week or a month elsewhere
// keeps what the user opened.
TEST_F(ZentorPanel, ViewsBuiltAfterTheSignInKeepTheWeekAndMonthTheUserOpened)
{
    Build();
    // The user opens a week five weeks on and the next month before the hidden views are built.
    Main().btnZentorInFiveWeeksClick();
    Main().btnZentorNextMonthClick();
    Main().signedIn = 1;
    Main().timerCreateHiddenViews->SetTag(1);
    Main().timerCreateHiddenViews->SetEnabled(true);
    // Nine ticks of the timer's own interval are enough for every view, after which the timer
    // turns itself off.
    for (int tick = 0; tick < 9; ++tick)
        timers_->Advance(Main().timerCreateHiddenViews->Interval());
    ASSERT_FALSE(Main().timerCreateHiddenViews->Enabled()) << "every view was built";
    // The views already opened keep the user's week and month instead of being reset to today.
    EXPECT_TRUE(SameDate(Main().CalendarViewDaybox(3)->Times[0], At(2025, 4, 14)))
        << Main().CalendarViewDaybox(3)->Times[0].ToAnsiString();
    EXPECT_TRUE(SameDate(Main().CalendarViewDaybox(4)->Times[3], At(2025, 4, 1)))
        << Main().CalendarViewDaybox(4)->Times[3].ToAnsiString();
    // A view built only now starts at today's week.
    EXPECT_TRUE(SameDate(Main().CalendarViewDaybox(2)->Times[0], At(2025, 3, 10)))
        << Main().CalendarViewDaybox(2)->Times[0].ToAnsiString();
}

TEST_F(ZentorPanel, DayButtonOpensItsDayAtMidnight)
{
    Build();
    Click(TfrmMainDLMR1::kTasks);
    plat::TLabel day(nullptr);
    // A midnight timestamp as the day button's tag; the click must open that day at hour 0, in the
    // day view.
    day.SetTag(At(2025, 3, 30).Timestamp);
    Main().btnZentorDayClick(&day);
    EXPECT_EQ(Main().calendarShownDay.Den, 30);
    EXPECT_EQ(Main().calendarShownDay.Mesic, 3);
    EXPECT_EQ(Main().calendarShownDay.Hodina, 0);
    EXPECT_EQ(Main().calendarShownDay.Timestamp, At(2025, 3, 30).Timestamp);
    EXPECT_EQ(Main().calendarViewBy, 1);
}

TEST_F(ZentorPanel, MenusPopUpOnTheRightButtonAndRunTheirItems)
{
    Build();
    plat::TLabel* week = Overlay("btnZentorThisWeek");
    ASSERT_NE(week, nullptr);
    // The fake menus pick the item of this name as soon as a popup opens.
    menus_->choose = "pmnuZentorWeekBtn_NextWeek";
    week->OnMouseDown(week, plat::TMouseButton::mbRight, 0, 0, 0);
    // Runs the queued work, so the chosen item's action has taken effect before the checks.
    plat::testing::Flush();
    ASSERT_EQ(menus_->popups.size(), 1u);
    EXPECT_EQ(menus_->popups[0].items.size(), 12u);
    EXPECT_EQ(Main().calendarViewBy, 3);
    ASSERT_NE(Main().CalendarViewDaybox(3), nullptr);
    EXPECT_TRUE(SameDate(Main().CalendarViewDaybox(3)->Times[0], At(2025, 3, 17)));

    // An empty name chooses nothing, so the later popups are only recorded.
    menus_->choose = "";
    plat::TLabel* day = Overlay("btnZentorDay09");
    day->OnMouseDown(day, plat::TMouseButton::mbRight, 0, 0, 0);
    ASSERT_EQ(menus_->popups.size(), 2u);
    EXPECT_EQ(menus_->popups[1].items.size(), 39u);
    // Day items are named by date in year, month, day digits; the first item is 3 March.
    EXPECT_EQ(menus_->popups[1].items[0], "pmnuZentorDayBtn_20250303");

    plat::TLabel* month = Overlay("btnZentorNextMonth");
    month->OnMouseDown(month, plat::TMouseButton::mbRight, 0, 0, 0);
    EXPECT_EQ(menus_->popups.back().items.size(), 23u);

    // The left button opens nothing; a thousand menus leave one alive.
    menus_->popups.clear();
    // Only the right button opens a popup.
    week->OnMouseDown(week, plat::TMouseButton::mbLeft, 0, 0, 0);
    EXPECT_TRUE(menus_->popups.empty());
    for (int i = 0; i < 1000; ++i)
        week->OnMouseDown(week, plat::TMouseButton::mbRight, 0, 0, 0);
    int alive = 0;
    // Counts the window's components whose names start with "pmnuZentor"; rfind at position 0 is a
    // prefix test. One survivor after a thousand popups means each popup replaces the last.
    for (int i = 0; i < Main().ComponentCount(); ++i) {
        const plat::TComponent* child = Main().Components(i);
        if (child->Name().rfind("pmnuZentor", 0) == 0)
            ++alive;
    }
    EXPECT_EQ(alive, 1);
}

TEST_F(ZentorPanel, WeekRowCountChangesSignOutAndBadValuesBecomeThree)
{
    Build();
    plat::TMenuItem* menu = Main().mnuZentorWeeksByDaysCount;
    ASSERT_NE(menu, nullptr);
    // Items 0 to 3 stand for one to four week rows, so item 2 is the current three.
    ASSERT_EQ(menu->Count(), 4);
    const int logouts = LogCount("[g.OdhlasUzivatele][BEGIN]");
    // Choosing the count already set neither logs out nor stores a setting.
    menu->Items(2)->Click();
    EXPECT_EQ(LogCount("[g.OdhlasUzivatele][BEGIN]"), logouts);
    EXPECT_EQ(::Setup.Find("zentorWeeksByDaysCount"), -1);
    // A new count is stored, its item checked, and the user logged out.
    menu->Items(1)->Click();
    EXPECT_EQ(Main().zentorWeeksByDaysCount, 2);
    EXPECT_TRUE(menu->Items(1)->Checked());
    EXPECT_GT(LogCount("[g.OdhlasUzivatele][BEGIN]"), logouts);
    // A count of 0 or 7 is out of range and is reset to three, with item 2 checked.
    for (int32_t bad : {0, 7}) {
        Main().zentorWeeksByDaysCount = bad;
        Main().UpdateMenu_zentorWeeksByDaysCount();
        EXPECT_EQ(Main().zentorWeeksByDaysCount, 3) << bad;
        EXPECT_TRUE(menu->Items(2)->Checked()) << bad;
        EXPECT_FALSE(menu->Items(1)->Checked()) << bad;
    }
}

TEST_F(ZentorPanel, ClockShowsSecondsWhileTheMouseIsOverTheTodayCard)
{
    Build();
    plat::TLabel* overlay = Overlay("btnZentorToday");
    ASSERT_NE(overlay, nullptr);
    SetNow(At(2025, 3, 12, 10, 4));
    // Entering the today card starts the seconds timer.
    overlay->OnMouseEnter(overlay);
    EXPECT_TRUE(Main().timerZentorSeconds->Enabled());
    (*clock_)->Advance(5000);
    // The clock moved five seconds and one timer tick of a second shows 10:04:05, right-aligned 10
    // pixels inside the clock panel.
    timers_->Advance(1000);
    plat::TLabel* clock = View.ClockLabel.Get();
    EXPECT_EQ(clock->Caption(), "10:04:05");
    EXPECT_EQ(clock->Left() + clock->Width(), View.ClockPanel.Get()->Width() - 10);
    // Leaving stops the timer and the clock goes back to hours and minutes.
    overlay->OnMouseLeave(overlay);
    EXPECT_FALSE(Main().timerZentorSeconds->Enabled());
    EXPECT_EQ(clock->Caption(), "10:04");

    overlay->OnMouseEnter(overlay);
    ASSERT_NE(SessionHooks.StopZentorSeconds, nullptr);
    // The session hook stops the seconds timer just as leaving the card does.
    SessionHooks.StopZentorSeconds();
    EXPECT_FALSE(Main().timerZentorSeconds->Enabled());
}

} // namespace
} // namespace shell_test
