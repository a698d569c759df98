// The Pages page and the organizer page: which column an organizer stands
// in, the layout, the rebuild only on a change, the toolbar by rights,
// opening an organizer, the hourly request for a public organizer's
// records, subscribing, the calendars menu, the organizer popup, the click
// machinery and the main menu's service items.

#include "mainwindow/pages/pages_page.h"

#include "foundation/app_info.h"
#include "foundation/pim_array.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "model/users_rights.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/core/main_loop.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/gui_harness.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks PagesColumnOf case by case. Origin 1 or 10 always lands in Mine, even with Subscribe 0.
// At Origin 50 the Subscribe value decides: 10 and 20 go to Mine, 5 to Available and 1 to
// Subscribed. So (50, 5) and (50, 1) differ only in Subscribe yet end in different columns. Zero
// or negative values give pcNone.
TEST(PagesColumn, ByOriginAndSubscribe)
{
    struct Case {
        int32_t origin;
        int32_t subscribe;
        TNPagesColumn column;
    };
    const Case cases[] = {
        {1, 1, pcMine},       {10, 1, pcMine},       {50, 10, pcMine},      {50, 20, pcMine},
        {50, 5, pcAvailable}, {50, 1, pcSubscribed}, {20, 1, pcSubscribed}, {0, 0, pcNone},
        {-1, 0, pcNone},      {0, -3, pcNone},       {1, 0, pcMine},
    };
    // The origin and subscribe printed after a failure name the case, because the table has no
    // labels.
    for (const Case& c : cases)
        EXPECT_EQ(PagesColumnOf(c.origin, c.subscribe), c.column) << c.origin << "," << c.subscribe;
}

// Of 300, the three columns get 286 in all, and the last is one wider than the other two.
// OrganizerListWidth returns 740 less than 1000 for 1000 but exactly 500 - 260 for 500, and clamps
// to 0 for 100 instead of going negative. Only 1 and 2 pick a mode of their own; every other
// value, including 5 and -1, falls back to the lists.
TEST(PagesColumn, WidthsAndModes)
{
    const TNPagesColumnWidths widths = PagesColumnWidths(300);
    EXPECT_EQ(widths.Mine, 95);
    EXPECT_EQ(widths.Subscribed, 95);
    EXPECT_EQ(widths.Available, 96);
    EXPECT_EQ(OrganizerListWidth(1000, 260), 700);
    EXPECT_EQ(OrganizerListWidth(500, 260), 240);
    EXPECT_EQ(OrganizerListWidth(100, 260), 0);
    EXPECT_EQ(PagesShowingModeOf(5), kPagesLists);
    EXPECT_EQ(PagesShowingModeOf(-1), kPagesLists);
    EXPECT_EQ(PagesShowingModeOf(1), kPagesOrganizer);
    EXPECT_EQ(PagesShowingModeOf(2), kPagesRecord);
}

// Three Czech plural forms: 1 has one, 3 and 4 share a second, and 5 and 22 take the third. The
// form follows the whole number, not its last digit, so 22 does not take the form of 2. Zero gives
// an empty string, so no count is shown.
TEST(PagesToolbar, SubscribersPlural)
{
    EXPECT_EQ(SubscribersText(1), "1 odběratel");
    EXPECT_EQ(SubscribersText(3), "3 odběratelé");
    EXPECT_EQ(SubscribersText(4), "4 odběratelé");
    EXPECT_EQ(SubscribersText(5), "5 odběratelů");
    EXPECT_EQ(SubscribersText(22), "22 odběratelů");
    EXPECT_EQ(SubscribersText(0), "");
}

// The end is one year on, then two days more. 31.12.2025 gives 31.12.2026, plus two gives
// 2.1.2027. 28.2.2023 gives 28.2.2024, and 2024 has a 29 February, so plus two gives 1.3.2024.
TEST(OrganizerPeriod, EndsOnTheSameDayNextYearTwoDaysOn)
{
    struct Case {
        int32_t day, month, year;
        int32_t endDay, endMonth, endYear;
    };
    const Case cases[] = {
        {29, 2, 2024, 2, 3, 2025}, // clamped to 28 February, not rolled to 1 March
        {11, 3, 2025, 13, 3, 2026},
        {31, 12, 2025, 2, 1, 2027}, // across the year's end
        {28, 2, 2023, 1, 3, 2024},  // into a leap year's 29 February
    };
    for (const Case& c : cases) {
        // A default TNTime gets only its date set, so only Den, Mesic and Rok are compared below.
        TNTime today;
        today.SetDate(c.day, c.month, c.year);
        const TNTime end = OrganizerPeriodEnd(today);
        EXPECT_EQ(end.Den, c.endDay) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(end.Mesic, c.endMonth) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(end.Rok, c.endYear) << c.day << "." << c.month << "." << c.year;
    }
}

// The organizer's name is percent-encoded, with '/' and '?' encoded too, so "../a?" stays one path
// segment. An empty name falls back to the numeric ID.
TEST(OrganizerWebAddress, NameEncodedOrId)
{
    EXPECT_EQ(OrganizerWebAddress("https", "example.test", "a b", 42), "https://example.test/kalendare/a%20b/");
    EXPECT_EQ(OrganizerWebAddress("https", "example.test", "", 42), "https://example.test/kalendare/42/");
    EXPECT_EQ(OrganizerWebAddress("http", "x.test", "../a?", 1), "http://x.test/kalendare/..%2Fa%3F/");
}

// Table of toolbar states by showing mode, rights, contact flag and subscriber count. Modes 0 and
// 7 both act as the lists and show only the new-page button. Mode 2 shows only the title. Without
// rights only the title is shown. "contributor 60" and "rights 59" differ only in Role, and that
// flips both the add button and the properties button.
TEST(PagesToolbar, ByModeRightsAndRelation)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool rights;
        int32_t role;
        int32_t origin;
        int32_t subscribe;
        bool contact;
        uint32_t subscribers;
        // Title, new page, add, subscribe, offered, count, properties.
        bool title, addPage, add, sub, offered, count, props;
    };
    const Case cases[] = {
        {"lists", 0, true, 100, 1, 1, false, 3, false, true, false, false, false, false, false},
        {"unknown mode as lists", 7, true, 100, 1, 1, false, 3, false, true, false, false, false, false, false},
        {"record", 2, true, 100, 1, 1, false, 3, true, false, false, false, false, false, false},
        {"own main calendar", 1, true, 100, 1, 1, false, 0, true, false, true, false, false, false, true},
        {"own page", 1, true, 100, 10, 1, false, 1, true, false, true, false, false, true, true},
        {"contributor 60", 1, true, 60, 50, 10, false, 5, true, false, true, true, false, true, true},
        {"rights 59", 1, true, 59, 50, 10, false, 5, true, false, false, true, false, true, false},
        {"subscribed", 1, true, 0, 50, 1, false, 22, true, false, false, true, false, true, false},
        {"invited", 1, true, 0, 50, 5, false, 0, true, false, false, true, true, false, false},
        {"public, none", 1, true, 0, 50, 0, false, 0, true, false, false, true, true, false, false},
        {"another user's page", 1, true, 0, 20, 1, false, 0, true, false, false, true, false, false, false},
        {"a contact's own page", 1, true, 0, 20, 0, true, 0, true, false, false, false, true, false, false},
        {"contact, not a user page", 1, true, 0, 50, 0, true, 0, true, false, false, true, true, false, false},
        {"no rights", 1, false, 0, 0, 0, false, 0, true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TNUsersRights rights;
        rights.Role = c.role;
        rights.Origin = c.origin;
        rights.Subscribe = c.subscribe;
        // A case without rights passes nullptr, the state before the account knows the organizer.
        const TNPagesToolbar bar = PagesToolbarFor(c.mode, c.rights ? &rights : nullptr, c.contact, c.subscribers);
        EXPECT_EQ(bar.OrganizerTitle, c.title) << c.name;
        EXPECT_EQ(bar.AddNewCalendarOrPage, c.addPage) << c.name;
        EXPECT_EQ(bar.AddSomethingNew, c.add) << c.name;
        EXPECT_EQ(bar.Subscribe, c.sub) << c.name;
        // SubscribeOffered is checked only where the Subscribe button is shown. Where it is
        // hidden, the offered column of the case is ignored.
        if (c.sub) {
            EXPECT_EQ(bar.SubscribeOffered, c.offered) << c.name;
        }
        EXPECT_EQ(bar.SubscribersCount, c.count) << c.name;
        EXPECT_EQ(bar.Properties, c.props) << c.name;
        // No case expects the invite-users button.
        EXPECT_FALSE(bar.InviteUsers) << c.name;
    }
}

// Below role 60 the popup has one item, captioned with the organizer's title. At 60 it has nine
// items: spacers captioned "-", and Properties last at index 8. Every item name is kPopupPrefix
// plus the item.
TEST(OrganizerPopup, ItemsByRightsAndChoiceByName)
{
    const std::vector<TNPopupItem> few = OrganizerPopupItems(59, "Práce");
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few[0].Name, "pmnuZentorSubscribedOrganizer_ShowOrganizer");
    EXPECT_EQ(few[0].Caption, "Práce");
    const std::vector<TNPopupItem> all = OrganizerPopupItems(60, "Práce");
    std::vector<std::string> names;
    for (const TNPopupItem& item : all)
        names.push_back(item.Name.substr(std::string(kPopupPrefix).size()));
    EXPECT_EQ(names, (std::vector<std::string>{"ShowOrganizer", "Space1", "NewEvent", "NewTask", "NewNote",
                                               "NewBirthday", "NewAnniversary", "Space2", "Properties"}));
    EXPECT_EQ(all[1].Caption, "-");
    EXPECT_EQ(all[8].Caption, "Vlastnosti...");

    struct Case {
        const char* name;
        TNPopupChoice choice;
    };
    // Unknown names, whether they carry the prefix (Settings) or not, map to NewEvent. NewEvent is
    // the fallback choice.
    const Case cases[] = {
        {"pmnuZentorSubscribedOrganizer_ShowOrganizer", TNPopupChoice::ShowOrganizer},
        {"pmnuZentorSubscribedOrganizer_Properties", TNPopupChoice::Properties},
        {"pmnuZentorSubscribedOrganizer_NewTask", TNPopupChoice::NewTask},
        {"pmnuZentorSubscribedOrganizer_NewNote", TNPopupChoice::NewNote},
        {"pmnuZentorSubscribedOrganizer_NewBirthday", TNPopupChoice::NewBirthday},
        {"pmnuZentorSubscribedOrganizer_NewAnniversary", TNPopupChoice::NewAnniversary},
        {"pmnuZentorSubscribedOrganizer_NewEvent", TNPopupChoice::NewEvent},
        {"pmnuZentorSubscribedOrganizer_Settings", TNPopupChoice::NewEvent},
        {"somethingElse", TNPopupChoice::NewEvent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopupChoiceOf(c.name), c.choice) << c.name;
}

// Only the digits after the last underscore count. A non-digit, nothing after the underscore, or
// no underscore at all gives -1. 0 is a valid account.
TEST(CalendarMenu, AccountFromTheDigitsAfterTheLastUnderscore)
{
    EXPECT_EQ(CalendarMenuAccount("mnuCalendar_501_0"), 0);
    EXPECT_EQ(CalendarMenuAccount("mnuCalendar_501_7"), 7);
    EXPECT_EQ(CalendarMenuAccount("mnuCalendar_501_x"), -1);
    EXPECT_EQ(CalendarMenuAccount("mnuCalendar_501_"), -1);
    EXPECT_EQ(CalendarMenuAccount("mnuCalendar"), -1);
}

} // namespace

namespace shell_test {
namespace {

// Index order used by Column and OwnedOf: 0 is Mine, 1 Subscribed, 2 Available, as the
// expectations in the column test show.
constexpr const char* kColumns[] = {"scrollPagesMine", "scrollPagesSubscribed", "scrollPagesAvailable"};

// Fixture for the page tests, over PagesTest and its fakes for jobs, message boxes, menus, timers,
// the clock and the bridge.
class PagesPage : public PagesTest {
protected:
    // The popular list and the list stamps are cleared before sign-in, so each test starts without
    // popular organizers and with stamps at 0. The rebuild test shows that a zero stamp forces a
    // rebuild.
    void SetUp() override
    {
        PagesTest::SetUp();
        g.AvailableOrganizers.reset();
        for (auto& stamp : WindowState.OrganizerListStamps)
            stamp.store(0);
        SignIn();
        Main().settingsApplied = 1;
    }
    // Clears the global state that tests share: the popular list, the request queue, login, online
    // and the alert worker flag. Without this, the next test would see queued requests and a
    // signed-in state.
    void TearDown() override
    {
        g.AvailableOrganizers.reset();
        g.apiQueueRequests.Clear();
        g.UserLoginStatus = 0;
        g.Online = 0;
        g.AlertDisplay.WorkerBusy = false;
        PagesTest::TearDown();
    }

    // Adds an organizer to the given account's set and gives it a title. Tests then set Deleted or
    // Name on the returned reference.
    TNPIMOrganizer& Organizer(TNPIM& set, uint32_t id, uint32_t origin, uint32_t subscribe, const char* title)
    {
        TNPIMOrganizer& organizer = AddOrganizer(set, id, origin, subscribe);
        organizer.Title.Set(title);
        return organizer;
    }
    // Creates the global popular list on first use, marked NeverSaved. It then grows the list by
    // one and fills the new last item: owner 900, Origin and Subscribe 0, the given account
    // position.
    TNPIMOrganizer& Popular(uint32_t id, const char* title, int32_t pimSrvPos = 0)
    {
        if (g.AvailableOrganizers == nullptr) {
            g.AvailableOrganizers = std::make_unique<TNPIMOrganizers>();
            g.AvailableOrganizers->NeverSaved = true;
        }
        TNPIMOrganizers& list = *g.AvailableOrganizers;
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // reference.
        EXPECT_TRUE(list.Resize(list.Count + 1));
        TNPIMOrganizer& organizer = *list.Items[list.Count - 1];
        organizer.ID = id;
        organizer.pim_srv_pos = pimSrvPos;
        organizer.UserID = 900;
        organizer.Origin = 0;
        organizer.Subscribe = 0;
        organizer.Title.Set(title);
        return organizer;
    }
    void OpenPages() { Click(TfrmMainDLMR1::kPages); }
    // Runs what was posted: a chosen menu item's click comes after its menu.
    static void RunPosted()
    {
        // Quit is posted behind everything already queued, so Run handles those posts first and
        // then returns.
        Loop().Post([] { Loop().Quit(); });
        Loop().Run();
    }

    // Defaulted equality lets a whole column be compared with one EXPECT_EQ.
    struct Entry {
        uint32_t ID;
        std::string Text;
        bool operator==(const Entry&) const = default;
    };
    // Reads the active inner view of the column. A missing inner view or record list gives an
    // empty vector, and a null text becomes "".
    static std::vector<Entry> Column(int index)
    {
        std::vector<Entry> entries;
        TNViewInner* inner = View.GetActiveInner(View.GetComponent(kColumns[index]));
        for (int32_t i = 0; inner != nullptr && inner->Records != nullptr && i < inner->Records->Count; ++i) {
            const TNPIMRecord* record = inner->Records->Items[i];
            entries.push_back({record->ID, record->Text.Text != nullptr ? record->Text.Text : ""});
        }
        return entries;
    }
    // Returns the owned record list pointer. The tests compare it for identity to tell a rebuild
    // from a kept list.
    static const TNPIMRecordList* OwnedOf(int index)
    {
        return View.GetActiveInner(View.GetComponent(kColumns[index]))->OwnedRecords.get();
    }
    // An organizer button as the Zentor panel makes one.
    plat::TComponent* Button(uint32_t organizerId, int32_t pimSrvPos = 0, const char* name = "btnTestOrganizer")
    {
        // Creates the button on pPagesDesk and stores the organizer ID and account position on the
        // view item. The click handlers read these through the title label that is returned.
        TNViewItem* button =
            View.CreateComponent(cmpButton, name, &Main(), Main().pPagesDesk, 0, "", 1, -1, nullptr, nullptr, 3);
        button->UIntValue = organizerId;
        button->pimSrvPos = pimSrvPos;
        return button->TitleLabel.Get();
    }
    // Counts queued requests that match the public-records name, the data string
    // "&OrganizerID=<id>" and the queue function code. Consuming a request removes it, which
    // stands for the request having gone out.
    int QueuedPublicRequests(uint32_t organizerId) const
    {
        int count = 0;
        for (int32_t i = 0; i < g.apiQueueRequests.Count(); ++i) {
            const TNQueuedRequest request = g.apiQueueRequests.At(i);
            count += request.Name == "get-available-records-of-public-organizer" &&
                             request.Data == "&OrganizerID=" + std::to_string(organizerId) &&
                             request.FunctionCode == TNGlobal::kQueuePublicOrganizerRecords
                         ? 1
                         : 0;
        }
        return count;
    }
};

TEST_F(PagesPage, ColumnsByRelationPopularOnceInvitationFirst)
{
    // Items[0] is the account's main organizer, ID 500 as the expectations show. Subscribe 1 puts
    // it in Mine.
    Account(0).Organizers.Items[0]->Subscribe = 1;
    Account(0).Organizers.Items[0]->Title.Set("Alice");
    Organizer(Account(0), 502, 10, 1, "Práce");
    Organizer(Account(0), 503, 50, 10, "Přispívám");
    Organizer(Account(0), 504, 50, 20, "Spravuji");
    // Subscribe 2 at Origin 50 lands in Subscribed, listed after the Subscribe 1 entries.
    Organizer(Account(0), 510, 50, 2, "Jiný vztah");
    Organizer(Account(0), 506, 50, 1, "Odebíraný");
    Organizer(Account(0), 507, 20, 1, "Stránka uživatele");
    Organizer(Account(0), 505, 50, 5, "Pozvánka");
    // (0, 0) belongs to no column and must appear nowhere.
    Organizer(Account(0), 508, 0, 0, "Nikde");
    // Deleted is set after adding, so the deleted organizer must be left out of every column.
    Organizer(Account(0), 509, 50, 1, "Smazaný").Deleted = 1;
    // 506 is both subscribed and popular. It must appear only once, in Subscribed.
    Popular(506, "Odebíraný");
    Popular(601, "Veřejná stránka");
    Popular(602, "Smazaná veřejná").Deleted = 1;
    OpenPages();

    EXPECT_EQ(Column(0), (std::vector<Entry>{{500, "Alice"}, {502, "Práce"}, {503, "Přispívám"}, {504, "Spravuji"}}));
    EXPECT_EQ(Column(1), (std::vector<Entry>{{506, "Odebíraný"}, {507, "Stránka uživatele"}, {510, "Jiný vztah"}}))
        << "Subscribe 1 first, then list order";
    EXPECT_EQ(Column(2), (std::vector<Entry>{{505, "Pozvánka"}, {601, "Veřejná stránka"}}))
        << "the invitation above the popular ones; a listed one not again";
    // The first Mine card is a record made for the organizer: Type 222, OrganizerID 500, account
    // 0, and zero timestamps.
    const TNPIMRecord& entry = *View.GetActiveInner(View.GetComponent(kColumns[0]))->Records->Items[0];
    EXPECT_EQ(entry.Type, 222);
    EXPECT_EQ(entry.OrganizerID, 500u);
    EXPECT_EQ(entry.GetParentPIMPos(), 0);
    EXPECT_EQ(entry.Changed, 0u);
    EXPECT_EQ(entry.Created, 0u);
}

// No popular list has been loaded, so Available holds a single loading card. The second account's
// main organizer follows the first in Mine with parent position 1. Subscribed, which has no
// organizers, still gets one card.
TEST_F(PagesPage, LoadingPlaceholderBeforeThePopularListAndSecondAccountEntries)
{
    Account(0).Organizers.Items[0]->Subscribe = 1;
    TNPIM& second = SecondAccount();
    second.Organizers.Items[0]->Subscribe = 1;
    second.Organizers.Items[0]->Title.Set("Druhý účet");
    OpenPages();
    ASSERT_EQ(Column(2).size(), 1u);
    EXPECT_EQ(Column(2)[0].Text, "Nahrávám...");
    ASSERT_EQ(Column(0).size(), 2u);
    const TNPIMRecord& other = *View.GetActiveInner(View.GetComponent(kColumns[0]))->Records->Items[1];
    EXPECT_EQ(other.GetParentPIMPos(), 1) << "the entry knows its account";
    EXPECT_EQ(Column(1).size(), 1u) << "an empty column gets its placeholder card";
}

// Rebuilds are tracked through OwnedOf(0). It stays the same pointer when nothing changed, and it
// changes when an organizer is added, when its stamp is zeroed, or when shown data is replaced.
TEST_F(PagesPage, RebuildsOnlyOnAChangeOfTheOrganizers)
{
    Account(0).Organizers.Items[0]->Subscribe = 1;
    Popular(601, "Veřejná stránka");
    OpenPages();
    const TNPIMRecordList* first = OwnedOf(0);
    ASSERT_NE(first, nullptr);
    Main().UpdatePages();
    EXPECT_EQ(OwnedOf(0), first) << "nothing changed: nothing rebuilt";
    // The toolbar is refreshed on each call, even without a rebuild, so the END log appears at
    // least twice.
    EXPECT_GE(LogCount("[UpdatePages][END]"), 2) << "the toolbar is refreshed each time";

    // A server answer parsed by Organizers.Add. Origin 50 with Subscribe 1 sends organizer 611 to
    // Subscribed.
    TNString answer("<ID>611</ID><Origin>50</Origin><Subscribe>1</Subscribe><UserID>900</UserID>"
                    "<Title>Nový odběr</Title><Changed>1741600000</Changed>");
    ASSERT_GE(Account(0).Organizers.Add(&answer, false), 0);
    Main().UpdatePages();
    EXPECT_NE(OwnedOf(0), first) << "an organizer added through an answer";
    EXPECT_EQ(Column(1), (std::vector<Entry>{{611, "Nový odběr"}}));

    const TNPIMRecordList* second = OwnedOf(0);
    Main().UpdatePages();
    EXPECT_EQ(OwnedOf(0), second);
    // Zeroing stamp 0 alone forces the next UpdatePages to rebuild.
    WindowState.OrganizerListStamps[0].store(0);
    Main().UpdatePages();
    EXPECT_NE(OwnedOf(0), second) << "the subscription's snapshot 0";

    const TNPIMRecordList* third = OwnedOf(0);
    // Replaced data leaves the cards pointing into old sets, so a rebuild is needed even with
    // equal stamps.
    TNView::NoteShownDataReplaced();
    Main().UpdatePages();
    EXPECT_NE(OwnedOf(0), third) << "a load replaced the data sets the entries point into";
}

// 601 is only in the popular list and still opens, with the Subscribe button shown. 508 with (0,
// 0) is not popular and is refused, which leaves the lists. Account 7 is treated as 0 when there
// is only one account.
TEST_F(PagesPage, OpensAnOrganizerByTheRules)
{
    Popular(601, "Veřejná stránka");
    Organizer(Account(0), 508, 0, 0, "Bez vztahu");
    OpenPages();

    EXPECT_TRUE(Main().Pages_ShowCalendarOrPage(0, 601)) << "only in the popular list";
    EXPECT_EQ(Main().pagesShowingMode, kPagesOrganizer);
    EXPECT_TRUE(View.IsShown(View.GetComponent("toolbarPages_Subscribe")));

    EXPECT_FALSE(Main().Pages_ShowCalendarOrPage(0, 508)) << "(0, 0), not popular";
    EXPECT_EQ(Main().pagesShowingMode, kPagesLists);

    EXPECT_TRUE(Main().Pages_ShowCalendarOrPage(7, kOrganizerID)) << "account 7 with one account counts as 0";
    TNViewItem* list = View.GetComponent("scrollPagesOrganizer");
    // Times holds the period: from day 11, and to 13.3.2026, which is OrganizerPeriodEnd of
    // 11.3.2025.
    EXPECT_EQ(list->Times[0].Den, 11);
    EXPECT_EQ(list->Times[1].Den, 13);
    EXPECT_EQ(list->Times[1].Rok, 2026);
    // Setting the end to 2030 by hand and reopening shows that the same organizer keeps its period
    // and is not looked up again.
    list->Times[1].SetDate(1, 1, 2030);
    EXPECT_TRUE(Main().Pages_ShowCalendarOrPage(0, kOrganizerID));
    EXPECT_EQ(list->Times[1].Rok, 2030) << "the same organizer again is not looked up anew";

    // A record of another organizer leaves the list; one of this one makes
    // it fill again.
    list->ChangeStamp = 7;
    // A change on another organizer leaves ChangeStamp at 7. A change on the shown organizer
    // zeroes it, so the list fills again.
    Main().Pages().OrganizerRecordChanged(601);
    EXPECT_EQ(list->ChangeStamp, 7u);
    Main().Pages().OrganizerRecordChanged(kOrganizerID);
    EXPECT_EQ(list->ChangeStamp, 0u);

    // The sign-in forgets the shown organizer and the snapshots.
    WindowState.OrganizerListStamps[0].store(5);
    // Clearing the signed-in state zeroes the stamps, drops the shown organizer and returns to the
    // lists.
    Main().Pages().ClearSignedInPageState();
    EXPECT_EQ(WindowState.OrganizerListStamps[0].load(), 0u);
    EXPECT_EQ(Main().ShownOrganizer(), nullptr);
    EXPECT_EQ(Main().pagesShowingMode, kPagesLists);
}

TEST_F(PagesPage, ADeletedOrganizerGivesWayToTheListsAtTheNextRefresh)
{
    TNPIMOrganizer& calendar = Organizer(Account(0), 508, 10, 1, "Výlety");
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 508));
    // A list counts as shown when the parent of its panel is visible.
    const auto panelUp = [](const char* list) { return View.GetComponent(list)->Panel.Get()->Parent()->Visible(); };
    ASSERT_TRUE(panelUp("scrollPagesOrganizer"));
    ASSERT_FALSE(panelUp("scrollPagesMine"));

    // The delete's answer: the organizers fetched again, the shown data refreshed.
    calendar.Deleted = 1;
    // Raising the sync stamp marks the organizer list as changed, as a fresh fetch would.
    Account(0).Organizers.RaiseSyncStamp();
    Main().UpdateActuallyShownData("test");
    EXPECT_EQ(Main().pagesShowingMode, kPagesLists);
    EXPECT_FALSE(panelUp("scrollPagesOrganizer"));
    EXPECT_TRUE(panelUp("scrollPagesMine"));
    for (const Entry& entry : Column(0))
        EXPECT_NE(entry.ID, 508u);
}

// Three events of 601 around today, 11.3.2025. The one on the 10th is dropped as past. The 11th at
// 15:00 comes before the 12th because records are sorted by begin. Opening queues one
// public-records request. After it is consumed, the next request is due only 60 minutes later.
TEST_F(PagesPage, ShowsTheOrganizersRecordsAndAsksForPublicOnesOnceAnHour)
{
    Popular(601, "Veřejná stránka");
    AddRecord(Account(0), {9001, rtEvent, 601, 2025, 3, 12, 9, "Koncert"});
    AddRecord(Account(0), {9002, rtEvent, 601, 2025, 3, 10, 9, "Včerejší"});
    AddRecord(Account(0), {9003, rtEvent, 601, 2025, 3, 11, 15, "Dnešní"});
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 601));
    EXPECT_EQ(QueuedPublicRequests(601), 1) << "at t";
    TNViewInner* inner = View.GetActiveInner(View.GetComponent("scrollPagesOrganizer"));
    ASSERT_NE(inner->Records, nullptr);
    ASSERT_EQ(inner->Records->Count, 2);
    EXPECT_EQ(inner->Records->Items[0]->ID, 9003u) << "from today on, by begin";
    EXPECT_EQ(inner->Records->Items[1]->ID, 9001u);

    // The first request went out; the queue holds live requests only.
    g.apiQueueRequests.Consume(0);
    (*clock_)->Advance(10 * 60 * 1000);
    Main().UpdatePages();
    EXPECT_EQ(QueuedPublicRequests(601), 0) << "not at t + 10 min";
    (*clock_)->Advance(50 * 60 * 1000);
    Main().UpdatePages();
    EXPECT_EQ(QueuedPublicRequests(601), 1) << "again at t + 60 min";
}

// An empty organizer waits for its records while their request is queued,
// and says it has none once the request went out.
TEST_F(PagesPage, AnEmptyOrganizerStopsLoadingOnceItsRequestIsAnswered)
{
    // An own page with no records. A records request is still queued for it.
    Organizer(Account(0), 508, 10, 1, "Nový kalendář");
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 508));
    // Returns the text of the single card, or an empty string when the list holds anything else.
    const auto shown = [] {
        TNViewInner* inner = View.GetActiveInner(View.GetComponent("scrollPagesOrganizer"));
        return inner->Records != nullptr && inner->Records->Count == 1 && inner->Records->Items[0]->Text.Text != nullptr
                   ? std::string(inner->Records->Items[0]->Text.Text)
                   : std::string();
    };
    ASSERT_EQ(QueuedPublicRequests(508), 1);
    EXPECT_EQ(shown(), "Nahrávám...");
    Main().UpdatePages();
    EXPECT_EQ(shown(), "Nahrávám...") << "still queued";
    // Once the request left the queue, the next refresh replaces the loading card with the
    // no-events card.
    g.apiQueueRequests.Consume(0);
    Main().UpdatePages();
    EXPECT_EQ(shown(), "Žádné události k zobrazení");
}

// Only records inside the period count, and at most 64 of them, the nearest first.
TEST_F(PagesPage, ShowsTheNearestSixtyFourRecordsOfThePeriodOnly)
{
    Popular(602, "Plná stránka");
    // First in the collection: a record after the period's end.
    AddRecord(Account(0), {9100, rtEvent, 602, 2027, 1, 5, 9, "Za dva roky"});
    // Seventy within the period, the latest first.
    for (int i = 69; i >= 0; --i)
        AddRecord(Account(0),
                  {9101u + static_cast<uint32_t>(i), rtEvent, 602, 2025, 4 + i / 28, 1 + i % 28, 9, "Akce"});
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 602));
    TNViewInner* inner = View.GetActiveInner(View.GetComponent("scrollPagesOrganizer"));
    ASSERT_NE(inner->Records, nullptr);
    ASSERT_EQ(inner->Records->Count, 64);
    for (int32_t i = 0; i < inner->Records->Count; ++i)
        EXPECT_EQ(inner->Records->Items[i]->ID, 9101u + static_cast<uint32_t>(i)) << i;
}

// Subscribing to 601 adds one job with Tag 10, the organizer and Value 1, and shows no message
// box. Unsubscribing from 506 asks first. With No, nothing happens and the organizer stays shown.
// With Yes, a job with Value 0 is added and the page returns to the lists.
TEST_F(PagesPage, SubscribesThroughTheJobAndUnsubscribesAfterAYes)
{
    Popular(601, "Veřejná stránka");
    Organizer(Account(0), 506, 50, 1, "Odebíraný");
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 601));
    Main().btnOrganizerSubscribeClick();
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(jobs_[0].Tag, 10);
    EXPECT_EQ(jobs_[0].OrganizerID, 601u);
    EXPECT_EQ(jobs_[0].Value, 1);
    EXPECT_TRUE(boxes_->boxes.empty()) << "subscribing asks nothing";

    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 506));
    // The fake box returns the queued answer to the next question.
    boxes_->answers.push_back(plat::IDNO);
    Main().btnOrganizerSubscribeClick();
    EXPECT_EQ(jobs_.size(), 1u) << "No: nothing";
    EXPECT_EQ(Main().pagesShowingMode, kPagesOrganizer);
    boxes_->answers.push_back(plat::IDYES);
    Main().btnOrganizerSubscribeClick();
    ASSERT_EQ(jobs_.size(), 2u);
    EXPECT_EQ(jobs_[1].Value, 0);
    EXPECT_EQ(jobs_[1].OrganizerID, 506u);
    EXPECT_EQ(Main().pagesShowingMode, kPagesLists) << "then the lists";
}

// Once subscribed, the account knows the page with the user's rights: the
// toolbar follows at once, and an invited user subscribes without a question.
TEST_F(PagesPage, TheToolbarFollowsASubscriptionAndAnInvitationIsAccepted)
{
    // Reads the caption from label 2 of the Subscribe button, or an empty string if there is none.
    const auto subscribeCaption = [] {
        TNViewItem* button = View.GetComponent("toolbarPages_Subscribe");
        return button != nullptr && button->Label(2) != nullptr ? button->Label(2)->Caption() : std::string();
    };
    Popular(601, "Veřejná stránka");
    OpenPages();
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 601));
    EXPECT_EQ(subscribeCaption(), "Přihlásit k odběru");
    // The account now holds 601 with Subscribe 1, so reopening it shows the unsubscribe caption.
    Organizer(Account(0), 601, 50, 1, "Veřejná stránka");
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 601));
    EXPECT_EQ(subscribeCaption(), "Odhlásit odběr");

    // Subscribe 5 is an invitation. It shows the subscribe caption, and the click sends Value 1
    // without asking.
    Organizer(Account(0), 507, 50, 5, "Pozvánka");
    ASSERT_TRUE(Main().Pages_ShowCalendarOrPage(0, 507));
    EXPECT_EQ(subscribeCaption(), "Přihlásit k odběru");
    Main().btnOrganizerSubscribeClick();
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(jobs_[0].Value, 1) << "the invitation is accepted";
    EXPECT_TRUE(boxes_->boxes.empty()) << "no unsubscribe question";
}

// Menu items differ only in the digits after the last underscore, and the Tag carries the
// organizer ID. "x" does nothing and logs nothing. 7 logs an error and does not open, unlike the
// direct call, which treated 7 as 0. 0 opens the organizer.
TEST_F(PagesPage, CalendarsMenuItemsByAccountDigit)
{
    Organizer(Account(0), 502, 10, 1, "Práce");
    OpenPages();
    struct Case {
        const char* name;
        bool opens;
        bool logged;
    };
    const Case cases[] = {
        {"mnuCalendar_502_x", false, false}, {"mnuCalendar_502_7", false, true}, {"mnuCalendar_502_0", true, false}};
    for (const Case& c : cases) {
        // Returns to the lists first, so each case starts from the same mode.
        Main().mnuShowAllOrganizersClick();
        const int before = LogCount("[TfrmMainDLMR1::mnuCalendarClick][ERROR] pim_srv_pos = ");
        auto* item = new plat::TMenuItem(&Main());
        item->SetName(c.name);
        item->SetTag(502);
        Main().mnuCalendarClick(*item);
        item->Free();
        EXPECT_EQ(Main().pagesShowingMode == kPagesOrganizer, c.opens) << c.name;
        EXPECT_EQ(LogCount("[TfrmMainDLMR1::mnuCalendarClick][ERROR] pim_srv_pos = ") > before, c.logged) << c.name;
    }
}

// A reader (506) gets the single-item popup, a contributor (503) the full one. Each choice opens
// the matching editor through the bridge once the posted click has run.
TEST_F(PagesPage, PopupByRightsAndItsChoices)
{
    Organizer(Account(0), 503, 50, 10, "Přispívám");
    Organizer(Account(0), 506, 50, 1, "Odebíraný");
    OpenPages();
    Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, Button(506, 0, "btnReader"));
    ASSERT_EQ(menus_->popups.size(), 1u);
    EXPECT_EQ(menus_->popups[0].items.size(), 1u) << "rights below 60";

    plat::TComponent* button = Button(503, 0, "btnContributor");
    Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, button);
    ASSERT_EQ(menus_->popups.size(), 2u);
    EXPECT_EQ(menus_->popups[1].items.size(), 9u) << "rights 60";

    struct Case {
        const char* item;
        const char* key;
        int32_t kind;
    };
    const Case cases[] = {
        {"Properties", "EditOrganizer", -1},
        {"NewTask", "EditRecord", rtTask},
        {"NewBirthday", "EditRecord", rtBirthday},
        {"NewAnniversary", "EditRecord", rtAnniversary},
        {"NewEvent", "EditRecord", 0},
    };
    for (const Case& c : cases) {
        bridge_.openings.clear();
        // The fake menu returns this item as the chosen one.
        menus_->choose = std::string(kPopupPrefix) + c.item;
        Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, button);
        RunPosted();
        ASSERT_EQ(bridge_.openings.size(), 1u) << c.item;
        const BridgeRecorder::Opening& opening = bridge_.openings[0];
        EXPECT_EQ(opening.Key, c.key) << c.item;
        // Properties opens the organizer editor with (503, 0). A new-record item opens the record
        // editor with ID 0, the kind at index 3 (0 for an event) and the organizer at index 6.
        if (c.kind < 0) {
            EXPECT_EQ(opening.Params[0], 503) << c.item;
            EXPECT_EQ(opening.Params[1], 0) << c.item;
        } else {
            EXPECT_EQ(opening.Params[0], 0) << c.item << ": a new record";
            EXPECT_EQ(opening.Params[3], c.kind) << c.item;
            EXPECT_EQ(opening.Params[6], 503) << c.item << ": in the organizer";
        }
    }

    // The button gone with a refill before the chosen item runs.
    bridge_.openings.clear();
    menus_->choose = std::string(kPopupPrefix) + "Properties";
    // The button is deleted while the menu is open. When the posted click then runs, it must open
    // nothing.
    menus_->during = [] { View.DeleteComponent("btnContributor", false); };
    Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, button);
    RunPosted();
    EXPECT_TRUE(bridge_.openings.empty());
}

// Finds the organizer's card among the view items: type cmpRecord, UIntValue 502, DisplayType 222.
// A right click must give the nine-item organizer popup. A left click must open the organizer
// exactly once.
TEST_F(PagesPage, AListCardOpensItsOrganizerAndItsRightButtonTheOrganizerPopup)
{
    Organizer(Account(0), 502, 10, 1, "Práce");
    OpenPages();
    TNViewItem* card = nullptr;
    for (int32_t i = 0; i < View.ItemsCount && card == nullptr; ++i) {
        TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Type == cmpRecord && item->UIntValue == 502 && item->DisplayType == 222)
            card = item;
    }
    ASSERT_NE(card, nullptr);
    Main().recordMouseUp(card->TitleLabel.Get(), plat::TMouseButton::mbRight);
    ASSERT_EQ(menus_->popups.size(), 1u);
    EXPECT_EQ(menus_->popups[0].items.size(), 9u) << "the organizer's menu, not the record's";
    Main().recordClick(card->TitleLabel.Get());
    EXPECT_EQ(Main().pagesShowingMode, kPagesOrganizer);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 502"), 1);
}

// Organizer 703 lives in account 1. Its NewNote switches to the notes view with an empty note
// (UIntValue 0) bound to account 1.
TEST_F(PagesPage, NewNoteFromThePopupGoesToTheOrganizersAccount)
{
    TNPIM& second = SecondAccount();
    Organizer(second, 703, 10, 1, "Druhý");
    OpenPages();
    menus_->choose = std::string(kPopupPrefix) + "NewNote";
    Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, Button(703, 1));
    RunPosted();
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kNotes);
    TNViewItem* memo = View.GetComponent("memoNotesNote");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->UIntValue, 0u) << "an empty new note";
    EXPECT_EQ(memo->pimSrvPos, 1);
}

// A hundred right clicks show a hundred popups but leave only one popup component on the form, so
// the menu is reused rather than added anew.
TEST_F(PagesPage, OnePopupMenuAfterManyRightClicks)
{
    Organizer(Account(0), 503, 50, 10, "Přispívám");
    OpenPages();
    plat::TComponent* button = Button(503);
    const auto popups = [&] {
        int count = 0;
        for (int i = 0; i < Main().ComponentCount(); ++i)
            count += Main().Components(i)->Name() == "popupSubscribedOrganizer" ? 1 : 0;
        return count;
    };
    for (int i = 0; i < 100; ++i)
        Main().btnSubscribedCalendarMouseUp(plat::TMouseButton::mbRight, button);
    EXPECT_EQ(popups(), 1);
    EXPECT_EQ(menus_->popups.size(), 100u);
}

// A single click opens only when the timer fires, between 200 and 260 ms, and only once. Click
// plus double click with rights 60 opens the record editor and no view. Below 60, the double click
// adds no editor, and the view opens once.
TEST_F(PagesPage, ClickOpensAfterTheDoubleClickTimeDoubleClickAddsWithRights)
{
    Organizer(Account(0), 503, 50, 10, "Přispívám");
    Organizer(Account(0), 506, 50, 1, "Odebíraný");
    OpenPages();
    Watched().Calls.clear();
    plat::TComponent* contributor = Button(503, 0, "btnContributor");
    Main().btnSubscribedCalendarClick(contributor);
    timers_->Advance(200);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 503"), 0) << "not before 250 ms";
    timers_->Advance(60);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 503"), 1);
    timers_->Advance(1000);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 503"), 1) << "once";

    Main().btnSubscribedCalendarClick(contributor);
    Main().btnSubscribedCalendarDblClick(contributor);
    timers_->Advance(1000);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 503"), 1) << "a double click with rights opens no view";
    EXPECT_EQ(bridge_.Count("EditRecord"), 1);

    plat::TComponent* reader = Button(506, 0, "btnReader");
    Main().btnSubscribedCalendarClick(reader);
    Main().btnSubscribedCalendarDblClick(reader);
    timers_->Advance(1000);
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 0 506"), 1) << "below 60 the view, once";
    EXPECT_EQ(bridge_.Count("EditRecord"), 1);
}

TEST_F(PagesPage, CalendarsMenuAfterFileAndClearKeepsThree)
{
    // File comes first, then Calendars. The add-organizer item is not under File.
    const std::vector<std::string> entries = plat::testing::MenuBarEntries(Main());
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "&Soubor");
    EXPECT_EQ(entries[1], plat::Cp1250ToUtf8("Kalendáře"));
    EXPECT_EQ(Main().MainMenu2->Items()->FindByName("mnuFile")->FindByName("mnuAddNewOrganizer"), nullptr);
    const std::vector<plat::testing::ShownMenuItem> calendars = plat::testing::MenuBarMenu(Main(), 1);
    // Calendars has three fixed items: show all, create new, and a separator.
    ASSERT_EQ(calendars.size(), 3u);
    EXPECT_EQ(calendars[0].text, plat::Cp1250ToUtf8("Ukázat všechny kalendáře a stránky"));
    EXPECT_EQ(calendars[1].text, plat::Cp1250ToUtf8("Vytvořit nový kalendář nebo stránku..."));
    EXPECT_EQ(calendars[2].text, "-");

    // Two organizer entries added as the page adds them, so Clear_mnuCalendars has something to
    // remove.
    for (const char* name : {"mnuCalendar_1_0", "mnuCalendar_2_0"}) {
        auto* item = new plat::TMenuItem(&Main());
        item->SetName(name);
        item->SetCaption(name);
        Main().mnuCalendars->Add(item);
    }
    // Clearing removes only the organizer entries and keeps the three fixed items.
    Main().Pages().Clear_mnuCalendars();
    EXPECT_EQ(Main().mnuCalendars->Count(), 3);

    Main().Pages().RunCommand(TNPageCommand::mnuAddNewOrganizerClick);
    ASSERT_EQ(bridge_.openings.size(), 1u);
    EXPECT_EQ(bridge_.openings[0].Key, "EditOrganizer");
    // Parameter 0 opens the editor for a new organizer.
    EXPECT_EQ(bridge_.openings[0].Params[0], 0) << "a new organizer";
}

// The service items are enabled only with login status 1 and a tag of online-and-logged or
// login-not-tested. Being offline, login 0 or login 2 disables them, even under the logged tag.
// mnuFind is set to a known state before each dispatch and must keep it.
TEST_F(PagesPage, MainMenuServiceItemsFollowTheConnection)
{
    plat::TMenuItem* bar = Main().MainMenu2->Items();
    const char* const service[] = {"mnuChangeEmail", "mnuChangePassword", "mnuBasicProfileSettings",
                                   "mnuAddNewOrganizer"};
    plat::TMenuItem* other = bar->FindByName("mnuFind");
    struct Case {
        int16_t tag;
        int32_t loginStatus;
        uint8_t online;
        bool enabled;
    };
    const Case cases[] = {
        {__uiOnlineAndLogged, 1, 1, true},          {__uiOfflineOrDownloadError, 1, 0, false},
        {__uiOnlineAndLoginNotTested, 0, 1, false}, {__uiOnlineAndLoginNotTested, 1, 1, true},
        {__uiOnlineAndLogged, 2, 1, false},
    };
    for (const Case& c : cases) {
        // mnuFind gets a state differing between cases, so any change by the dispatch would show.
        other->SetEnabled(c.tag != __uiOnlineAndLogged);
        g.UserLoginStatus = c.loginStatus;
        g.Online = c.online;
        Main().DispatchUiTag(c.tag, 0);
        g.Online = c.online;
        for (const char* name : service)
            EXPECT_EQ(bar->FindByName(name)->Enabled(), c.enabled) << c.tag << " " << name;
        EXPECT_EQ(other->Enabled(), c.tag != __uiOnlineAndLogged) << "every other item as it was";
    }
}

// A 60 s reset timer on the Pages view fires once: it switches itself off, shows the homepage and
// calls the today button once. Another 120 s changes nothing.
TEST_F(PagesPage, TheResetViewTimerReturnsToTheDefaultViewOnce)
{
    OpenPages();
    ASSERT_EQ(Main().controlActive, TfrmMainDLMR1::kPages);
    Watched().Calls.clear();
    Main().timerResetView->SetInterval(60000);
    Main().timerResetView->SetEnabled(true);
    timers_->Advance(60000);
    EXPECT_FALSE(Main().timerResetView->Enabled()) << "it switches itself off";
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kHomepage);
    EXPECT_EQ(Watched().Count("btnTodayTodayClick"), 1);
    timers_->Advance(120000);
    EXPECT_EQ(Watched().Count("btnTodayTodayClick"), 1);
}

TEST_F(PagesPage, OrganizerWebAddressOpensThroughTheWorker)
{
    // Name "a b" must be encoded in the address. The main organizer has no name set here and gets
    // the ID form.
    TNPIMOrganizer& organizer = Organizer(Account(0), 502, 10, 1, "Práce");
    organizer.Name.Set("a b");
    std::snprintf(App.WebProtocol[0], sizeof App.WebProtocol[0], "https");
    std::snprintf(App.WebDomain[0], sizeof App.WebDomain[0], "example.test");
    // The worker posts the opening to the main thread. Real time: the fake
    // clock's sleeps do not wait for the worker.
    const auto waitForOpened = [this](size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (shell_.Opened().size() < count && std::chrono::steady_clock::now() < until) {
            Loop().Post([] { Loop().Quit(); });
            Loop().Run();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Waits for the open-page worker to go idle, so the next opening starts on a free worker.
    const auto waitForWorker = [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g.OpenWebPageWorkerBusy.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    g.UserLoginStatus = 0;
    waitForWorker();
    // An alert display running on its own worker holds no page back.
    g.AlertDisplay.WorkerBusy = true;
    Main().Pages().OpenOrganizerWeb(502);
    waitForOpened(1);
    waitForWorker();
    Main().Pages().OpenOrganizerWeb(kOrganizerID);
    waitForOpened(2);
    EXPECT_EQ(shell_.Opened(), (std::vector<std::string>{"https://example.test/kalendare/a%20b/",
                                                         "https://example.test/kalendare/500/"}));
    EXPECT_TRUE(g.AlertDisplay.WorkerBusy) << "the page's worker leaves the display's flag alone";
}

} // namespace
} // namespace shell_test
