// How the side panel and the search page look, with the program's own
// pictures, against golden images.

#include "foundation/app_info.h"
#include "foundation/program_start.h"
#include "foundation/setup.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace shell_test {
namespace {

// A run outside development, for the length of a test.
struct ScopedDevFlag {
    // Clears App.IsDev for the scope, and the destructor restores the saved value for later cases.
    ScopedDevFlag() : saved(App.IsDev) { App.IsDev = 0; }
    ~ScopedDevFlag() { App.IsDev = saved; }
    decltype(App.IsDev) saved;
};

class PagesLook : public PagesTest {
protected:
    void SetUp() override
    {
        // The folder is set before PagesTest::SetUp, so the program's pictures come from the
        // build's app folder. TearDown clears it only after the parent's teardown.
        SetProgramFolderForTest(DALMORA_BINARY_DIR "app/");
        PagesTest::SetUp();
        SignIn();
        // Hidden records are not shown, the calendar filter is off and the search is empty. The
        // own organizer is subscribed and selected, so its records appear.
        Main().settingsApplied = 1;
        ::Setup.SetValue("Settings_ShowHiddenRecords", 0, TNSetupItem::kBool);
        ::Setup.SetValue("calendarShowFilter", 0, TNSetupItem::kInt32);
        g.SetSearchText(TNString(""));
        TNPIMOrganizer& organizer = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
        organizer.Subscribe = 1;
        organizer.Selected = true;
    }
    void TearDown() override
    {
        // Cleared before the parent teardown, so the next case starts with no search.
        g.SetSearchText(TNString(""));
        PagesTest::TearDown();
        SetProgramFolderForTest("");
    }
    static std::string Golden(const char* name) { return DALMORA_TEST_DATA_DIR "pages/" + std::string(name); }
    static std::string Output() { return DALMORA_BINARY_DIR "gui-test-output"; }
};

TEST_F(PagesLook, TheSidePanelOverTheWeekViewListsTheVisibleSubtask)
{
    // Record 1 is dated 11 March at 9:00. Records 2 and 3 are undated subtasks of it, and 3 is
    // hidden, so only 2 should be listed under the setup above.
    AddRecord(Account(0), {.ID = 1, .Day = 11, .Hour = 9, .Text = "Připravit schůzku s dodavatelem"});
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 2, .Year = 0, .Text = "Zarezervovat zasedačku"})).ParentID = 1;
    TNPIMRecord& hidden = RecordAt(Account(0), AddRecord(Account(0), {.ID = 3, .Year = 0, .Text = "Skrytý podúkol"}));
    hidden.ParentID = 1;
    hidden.Hidden = true;
    Main().calendarViewBy = 3;
    Click(TfrmMainDLMR1::kCalendar);
    Main().CreateSideboardComponents();
    // The page switch's own deferred steps run first.
    for (int step = 0; step < 10; ++step)
        timers_->Advance(100);
    Main().Pages().OpenSideboard(1, 0, true);
    // The first tick advances 250 and the other eleven 25 each, 525 in all. The assert below
    // checks that the slide has reached its final left before the picture is taken.
    for (int tick = 0; tick < 12; ++tick)
        timers_->Advance(25 * (tick == 0 ? 10 : 1));
    ASSERT_EQ(Main().pSideboard->Left(), Main().SideboardFinalLeft());
    // Pending drawing is flushed before the window is compared with the golden image.
    plat::testing::Flush();
    EXPECT_TRUE(plat::testing::MatchesGolden(Main(), Golden("sideboard_week.png"), Output()));
}

TEST_F(PagesLook, TheZentorPanelShowsTwoEventsTheStripAndTwoCalendars)
{
    g.UpdateAccount([](TNAccount& account) { account.UserName.Set("alice"); });
    g.ResetDefaultOrderList();
    Account(0).Organizers.GetOrganizerByID(kOrganizerID)->ReadableTitle.Set("Alice");
    // A second calendar, 502, with origin 10 and subscribe 1, holds the 13:00 lunch next to the
    // user's 11:00 meeting.
    TNPIMOrganizer& work = AddOrganizer(Account(0), 502, 10, 1);
    work.ReadableTitle.Set("Práce");
    AddRecord(Account(0), {.ID = 1, .Day = 11, .Hour = 11, .Text = "Porada týmu"});
    AddRecord(Account(0), {.ID = 2, .OrganizerID = 502, .Day = 11, .Hour = 13, .Text = "Oběd s klientem"});
    Main().zentorWeeksByDaysCount = 3;
    Main().CreateZentorComponents();
    Main().UpdateZentor(true);
    plat::testing::Flush();
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pZentor, Golden("zentor_panel.png"), Output()));
}

TEST_F(PagesLook, TheSearchPageShowsResultsInAllFourLists)
{
    AddRecord(Account(0), {.ID = 1, .Day = 3, .Text = "Schůzka s účetní"});
    AddRecord(Account(0), {.ID = 2, .Day = 14, .Hour = 15, .Text = "Schůzka rodičů ve škole"});
    AddRecord(Account(0), {.ID = 3, .Year = 0, .Text = "Připravit podklady na schůzku"});
    AddRecord(Account(0), {.ID = 4, .Type = 20, .Year = 0, .Text = "Klub Schůzka"});
    Main().CreateHeaderComponents();
    Click(TfrmMainDLMR1::kSearch);
    // Every record of account 0 goes into the results, with count kept by Append. They are handed
    // over below as if the search job had found them.
    auto results = std::make_shared<TNPIMRecordList>();
    int32_t count = 0;
    for (int32_t pos = 0; pos < Account(0).Records->Count; ++pos)
        results->Append(Account(0).Records->Items[pos], &count);
    g.SetSearchText(TNString("schůzka"));
    Main().UpdateSearch(0);
    // UpdateSearch must start exactly one job. Jobs are not run inline here, so the results are
    // passed by hand and one timer tick lets the page take them.
    ASSERT_EQ(jobs_.size(), 1u);
    PagesHooks.HandOverSearchResults(results, count);
    timers_->Advance(1);
    plat::testing::Flush();
    EXPECT_TRUE(plat::testing::MatchesGolden(*Main().pSearchDesk, Golden("search_page.png"), Output()));
}

TEST_F(PagesLook, ThePagesPageShowsItsThreeColumns)
{
    const ScopedDevFlag notDev;
    Account(0).Organizers.GetOrganizerByID(kOrganizerID)->Title.Set("Alice");
    // Each added organizer belongs to user 900 unless changed. 502 is given back to kUserID, so it
    // is the user's own.
    const auto organizer = [this](uint32_t id, uint32_t origin, uint32_t subscribe, const char* title) {
        TNPIMOrganizer& added = AddOrganizer(Account(0), id, origin, subscribe);
        added.Title.Set(title);
        added.UserID = 900;
        return &added;
    };
    organizer(502, 10, 1, "Práce")->UserID = kUserID;
    organizer(506, 50, 1, "Divadlo Na Rohu")->SubscribersCount = 3;
    organizer(505, 50, 5, "Sousedská zahrada");
    // A one-entry list of available organizers. The match result is kept so the global list is
    // reset before the check.
    g.AvailableOrganizers = std::make_unique<TNPIMOrganizers>();
    g.AvailableOrganizers->NeverSaved = true;
    ASSERT_TRUE(g.AvailableOrganizers->Resize(1));
    TNPIMOrganizer& popular = *g.AvailableOrganizers->Items[0];
    popular.ID = 601;
    popular.UserID = 901;
    popular.Title.Set("Turistický oddíl");
    Click(TfrmMainDLMR1::kPages);
    for (int step = 0; step < 10; ++step)
        timers_->Advance(100);
    plat::testing::Flush();
    const bool matches = plat::testing::MatchesGolden(Main(), Golden("pages_lists.png"), Output());
    g.AvailableOrganizers.reset();
    EXPECT_TRUE(matches);
}

TEST_F(PagesLook, AnOrganizerPageShowsItsTitleRelationAndRecords)
{
    const ScopedDevFlag notDev;
    // An organizer of user 900 with three subscribers, and two events of its own on 12 and 20
    // March.
    TNPIMOrganizer& organizer = AddOrganizer(Account(0), 506, 50, 1);
    organizer.Title.Set("Divadlo Na Rohu");
    organizer.UserID = 900;
    organizer.SubscribersCount = 3;
    AddRecord(Account(0), {.ID = 1, .Type = rtEvent, .OrganizerID = 506, .Day = 12, .Hour = 19, .Text = "Premiéra"});
    AddRecord(Account(0), {.ID = 2, .Type = rtEvent, .OrganizerID = 506, .Day = 20, .Hour = 18, .Text = "Čtení"});
    Click(TfrmMainDLMR1::kPages);
    // The page for organizer 506 in account 0 must open before its steps are run.
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 506));
    for (int step = 0; step < 10; ++step)
        timers_->Advance(100);
    plat::testing::Flush();
    EXPECT_TRUE(plat::testing::MatchesGolden(Main(), Golden("pages_organizer.png"), Output()));
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

// The Notes page's head buttons take their icons from the program's pictures.
TEST_F(PagesLook, TheNotesPageHeadsShowTheirIcons)
{
    Click(TfrmMainDLMR1::kNotes);
    // Each head button must have a picture 16 wide in image slot 1 and IconShown set.
    for (const char* name : {"scrollNotesListToolbar_Add", "scrollNotesNoteToolbar_Menu"}) {
        SCOPED_TRACE(name);
        TNViewItem* button = View.GetComponent(name);
        ASSERT_NE(button, nullptr);
        const plat::TImage* icon = button->Images[1].Get();
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon->Picture().Graphic(), nullptr);
        EXPECT_EQ(icon->Picture().Width(), 16);
        EXPECT_EQ(button->IconShown, 1);
    }
}

// Bar buttons with an icon and a caption show both whole, side by side.
TEST_F(PagesLook, BarButtonsShowTheirIconAndCaptionWhole)
{
    AddRecord(Account(0), {.ID = 1, .Year = 0, .Text = "Zavolat"});
    ::Setup.SetValue("calendarShowFilter", 1, TNSetupItem::kInt32);
    Main().calendarViewBy = 3;
    Click(TfrmMainDLMR1::kCalendar);
    Main().CreateSideboardComponents();
    // Opened without the slide, so the buttons are measured with no timer steps.
    Main().Pages().OpenSideboard(1, 0, false);
    for (const char* name :
         {"toolbarCalendar_Home", "scrollCalendar_FilterToolbar_FilterWindowTitle",
          "scrollCalendar_Filter_AuthorToolbar_FilterWindowTitle", "scrollSideboardToolbar_NewSubrecord"}) {
        SCOPED_TRACE(name);
        TNViewItem* button = View.GetComponent(name);
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->IconShown, 1);
        const plat::TPanel* panel = button->Panel.Get();
        // The face is in the button's own coordinates from 0,0. Icon and caption must both lie
        // inside it, and the icon must end at or before the caption's left edge.
        const plat::TRect face = plat::Bounds(0, 0, panel->Width(), panel->Height());
        const plat::TLabel* text = button->Label(2);
        EXPECT_FALSE(text->Caption().empty());
        const plat::TRect iconBounds = button->Images[1].Get()->BoundsRect();
        const plat::TRect textBounds = text->BoundsRect();
        for (const plat::TRect& part : {iconBounds, textBounds}) {
            EXPECT_GE(part.Left, face.Left);
            EXPECT_GE(part.Top, face.Top);
            EXPECT_LE(part.Right, face.Right);
            EXPECT_LE(part.Bottom, face.Bottom);
        }
        EXPECT_LE(iconBounds.Right, textBounds.Left) << "the icon before the caption";
    }
}

} // namespace
} // namespace shell_test
