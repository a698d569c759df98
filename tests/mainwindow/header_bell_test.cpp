/*
 * Checks the main window's header bell: which contact requests and notifications it counts as new,
 * the object-data requests it queues for missing names or organizers, the text of each
 * notification, the popup menu it builds, and what clicking that menu's items does. The fixture
 * loads two bell pictures that the tests tell apart by width, lays out the header, and empties
 * requests, notifications, contacts and object data; table-driven tests call Clear before each row
 * so rows don't see each other's items. Item clicks use the menu items the last OpenBell built, so
 * OpenBell runs first. The last tests hold the model write lock on another thread to show the main
 * thread skips or defers work instead of waiting, with deferred clicks run in order once the
 * timers advance.
 */
#include "foundation/app_info.h"
#include "foundation/local_clock.h"
#include "mainwindow/dialog_bridge.h"
#include "model/contacts.h"
#include "model/contacts_requests.h"
#include "model/model_lock.h"
#include "model/notifications.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/object_data.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/panel.h"
#include "platform/gui/tray_icon.h"
#include "tests/mainwindow/header_fixture.h"
#include "view/hooks.h"
#include "view/image_table.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {
namespace {

// kJan is used as a contact's id and as a sender's user id; kLunch is a record id that
// notifications point at.
constexpr uint32_t kJan = 1002;
constexpr uint32_t kLunch = 50;

// Ids the OpenSideboard hook was called with, in order; global so the capture-less hook lambda can
// append to it, and emptied in each SetUp.
std::vector<uint32_t> sideboardOpened;

class HeaderBellTest : public HeaderTest {
protected:
    void SetUp() override
    {
        HeaderTest::SetUp();
        sideboardOpened.clear();
        // Opening a sideboard is replaced by recording the record id, so tests can check which
        // record a click opens.
        ViewMainHooks.OpenSideboard = [](uint32_t id, int32_t) { sideboardOpened.push_back(id); };
        // Two pictures the bell can be told apart by.
        ImageTable.LoadImageFromFile("imgBell24", DALMORA_TEST_DATA_DIR "../../gui/data/sample.png");
        ImageTable.LoadImageFromFile("imgBellWithRedDot24", DALMORA_TEST_DATA_DIR "../../gui/data/half_red.png");
        // The header gets its size before its components are created in it.
        Main().pHeader->SetBounds(0, 0, 1000, 63);
        Main().CreateHeaderComponents();
        // Every test starts with no requests, notifications, contacts or pending object data.
        Clear();
    }
    void TearDown() override
    {
        ViewMainHooks.OpenSideboard = nullptr;
        HeaderTest::TearDown();
    }
    void Clear()
    {
        data_->Pim().Notifications.Resize(0);
        data_->Pim().ContactsRequests.Resize(0);
        data_->Pim().Contacts.Resize(0);
        g.ObjectData.Clear();
    }
    // Takes out every pending object-data request, deleting each as it goes, so a row's check sees
    // only what that row's UpdateHeaderBell queued.
    static std::vector<TNObjectDataList::Entry> Pending()
    {
        std::vector<TNObjectDataList::Entry> entries;
        TNObjectDataList::Entry entry;
        // Each look marks the first one done, so they come one by one.
        while (g.ObjectData.FirstPending(&entry)) {
            entries.push_back(entry);
            g.DeleteObjectData(entry.type, entry.id, entry.pim_srv_pos);
        }
        return entries;
    }
    // The menu the bell opens, with its items' names and captions.
    plat::PopupRecord OpenBell()
    {
        menus_->popups.clear();
        Main().btnHeaderBellMouseDown(Overlay("btnHeaderBell"), plat::TMouseButton::mbLeft, 2, 2);
        EXPECT_EQ(menus_->popups.size(), 1u);
        return menus_->popups.empty() ? plat::PopupRecord{} : menus_->popups[0];
    }
    // Finds an item by name in the bell menu that the last OpenBell built; null when no such item
    // exists.
    plat::TMenuItem* BellItem(const char* name) { return Main().headerMenus[TfrmMainDLMR1::hmBell]->FindByName(name); }
    // The width of the picture the bell button shows, which differs between the plain bell and the
    // red-dot bell.
    int32_t BellIconWidth() { return Item("btnHeaderBell")->Images[1].Get()->Picture().Width(); }
};

TEST_F(HeaderBellTest, CountsOnlyWhatIsNewAndAsksForMissingDetails)
{
    // Emailed stamps are set relative to now: a notification e-mailed 1799 s ago still counts, one
    // e-mailed 1800 s ago does not.
    const int64_t now = TNLocalClock::Now();
    struct Row {
        const char* name;
        std::function<void(HeaderBellTest&)> seed;
        int32_t count;
        // The object-data request made (type, id); type 0 = none.
        uint8_t requestType;
        uint32_t requestId;
    };
    // Requests count only when open (not deleted, not answered), named, and with any profile
    // picture on disk matching its number (state 5 counts for picture 5, not for 6). A request
    // without a name queues a type 1 request for its own id; a notification lacking a sender name
    // from a non-contact, or an invitation lacking an organizer name, queues a type 2 request for
    // the notification's id.
    const Row rows[] = {
        {"open request", [](HeaderBellTest& t) { t.AddRequest(1, "Eva Malá"); }, 1, 0, 0},
        {"deleted request", [](HeaderBellTest& t) { t.AddRequest(1, "Eva Malá").Deleted = 100; }, 0, 0, 0},
        {"answered request", [](HeaderBellTest& t) { t.AddRequest(1, "Eva Malá").AcceptanceType = 1; }, 0, 0, 0},
        {"request without name", [](HeaderBellTest& t) { t.AddRequest(7, ""); }, 0, 1, 7},
        {"picture pending", [](HeaderBellTest& t) { t.AddRequest(1, "Eva").ProfilePicture = 5; }, 0, 0, 0},
        // The picture fetch's word names the picture it found on disk.
        {"picture downloaded",
         [](HeaderBellTest& t) {
             TNPIMContactsRequest& r = t.AddRequest(1, "Eva");
             r.ProfilePicture = 5;
             r.ProfilePictureState = 5;
         },
         1, 0, 0},
        {"an older picture on disk",
         [](HeaderBellTest& t) {
             TNPIMContactsRequest& r = t.AddRequest(1, "Eva");
             r.ProfilePicture = 6;
             r.ProfilePictureState = 5;
         },
         0, 0, 0},
        {"unread notification", [](HeaderBellTest& t) { t.AddNotification(20, 99, "Jan"); }, 1, 0, 0},
        {"read notification", [](HeaderBellTest& t) { t.AddNotification(20, 99, "Jan").Read = 100; }, 0, 0, 0},
        {"deleted notification", [](HeaderBellTest& t) { t.AddNotification(20, 99, "Jan").Deleted = 100; }, 0, 0, 0},
        {"e-mailed 1799 s ago",
         [now](HeaderBellTest& t) { t.AddNotification(20, 99, "Jan").Emailed = static_cast<int32_t>(now - 1799); }, 1,
         0, 0},
        {"e-mailed 1800 s ago",
         [now](HeaderBellTest& t) { t.AddNotification(20, 99, "Jan").Emailed = static_cast<int32_t>(now - 1800); }, 0,
         0, 0},
        {"no sender, not a contact", [](HeaderBellTest& t) { t.AddNotification(21, 99, "").Settings_SenderUserID = 5; },
         0, 2, 21},
        {"invitation without organizer", [](HeaderBellTest& t) { t.AddNotification(23, 12, "Eva"); }, 0, 2, 23},
        {"no sender, a contact",
         [](HeaderBellTest& t) {
             // The trailing space after the last name is not kept: the composed name checked after
             // the loop is "Jan Novák".
             t.AddContact(kJan, "Jan", "", "Novák ");
             t.AddNotification(22, 99, "").Settings_SenderUserID = kJan;
         },
         1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clear();
        row.seed(*this);
        // The returned count must equal the sum of the two header counters.
        EXPECT_EQ(Main().UpdateHeaderBell(), row.count);
        EXPECT_EQ(Main().headerContactRequestsCount + Main().headerNotificationsCount, row.count);
        const std::vector<TNObjectDataList::Entry> pending = Pending();
        if (row.requestType == 0) {
            EXPECT_TRUE(pending.empty());
        } else {
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_EQ(pending[0].type, row.requestType);
            EXPECT_EQ(pending[0].id, row.requestId);
        }
    }
    // The sender composed from the contact's name parts (the last row's) is
    // kept.
    ASSERT_NE(data_->Pim().Notifications.GetItemByID(22), nullptr);
    EXPECT_EQ(data_->Pim().Notifications.GetItemByID(22)->FullName.View(), "Jan Novák");
}

TEST_F(HeaderBellTest, WritesEachNotificationsText)
{
    AddContact(kJan, "Jan", "", "Novák");
    AddRecord(kLunch, 3, "Oběd");
    struct Row {
        const char* name;
        int32_t type;
        uint32_t sender;
        uint32_t record;
        const char* data;
        const char* organizer;
        const char* fullName;
        const char* text;
    };
    // Type 10 is a shared record, 11 a changed record with Settings_Data shown in brackets, 12 a
    // calendar invitation; an unknown sender or record yields fallback wording plus a diagnostic
    // tail, a changed record that is gone yields an empty string, and the organizer's "&" is
    // doubled.
    const Row rows[] = {
        {"shared", 10, kJan, kLunch, "", "", "Jan Novák", "Jan Novák s Vámi sdílí událost Oběd"},
        {"shared, record gone", 10, kJan, 77, "", "", "Jan Novák",
         "Jan Novák s Vámi sdílí ... Neznámý záznam [Záznam již nejspíš neexistuje] [GetNotificationText][n->Type=10] "
         "n->Settings_RecordID = 77"},
        {"shared, sender not a contact", 10, 5, kLunch, "", "", "Eva",
         "Neznámý kontakt s Vámi sdílí událost Oběd [GetNotificationText][n->Type=10] n->Settings_RecordID = 50"},
        {"changed, three fields", 11, kJan, kLunch, "3", "", "Jan Novák",
         "Uživatel Jan Novák změnil událost \"Oběd\" [3]"},
        {"changed, unknown sender", 11, 5, kLunch, "1", "", "Eva", "Záznam (událost) \"Oběd\" byl změněn"},
        {"changed, record gone", 11, kJan, 77, "", "", "Jan Novák", ""},
        {"invitation from a non-contact", 12, 5, 0, "", "Rodina", "Eva Malá",
         "Uživatel Eva Malá Vás zve k odběru kalendáře \"Rodina\""},
        {"invitation from a contact", 12, kJan, 0, "", "A & B", "Jan Novák",
         "Uživatel Jan Novák Vás zve k odběru kalendáře \"A && B\""},
        {"other type", 99, kJan, 0, "", "", "Jan", "[GetNotificationText][DEFAULT] n->Type = 99"},
    };
    uint32_t id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh id from 101 up, so rows never reuse a notification.
        TNPIMNotification& n = AddNotification(++id, row.type, row.fullName, row.record);
        n.Settings_SenderUserID = row.sender;
        n.Settings_Data.Set(row.data);
        n.OrganizerName.Set(row.organizer);
        EXPECT_EQ(Main().GetNotificationText(&n, 0), row.text);
        // Writing the text marks none of these notifications read.
        EXPECT_EQ(n.Read, 0);
    }

    // Record and sender both gone: every notification of the record is read.
    TNPIMNotification& orphan = AddNotification(200, 10, "Eva", 88);
    orphan.Settings_SenderUserID = 5;
    TNPIMNotification& sibling = AddNotification(201, 11, "Eva", 88);
    // With both the record and the sender gone, the text is not empty, and the orphan and the
    // sibling of the same record 88 are both marked read.
    EXPECT_NE(Main().GetNotificationText(&orphan, 0), "");
    EXPECT_NE(orphan.Read, 0);
    EXPECT_NE(sibling.Read, 0);

    // Request text doubles the ampersand as notification text does; a null request gives an empty
    // string.
    EXPECT_EQ(Main().GetContactsRequestText(&AddRequest(1, "Eva & Jan")),
              "Uživatel 'Eva && Jan' Vás žádá o přidání do kontaktů");
    EXPECT_EQ(Main().GetContactsRequestText(nullptr), "");
}

TEST_F(HeaderBellTest, AnInvitationFromSomeoneNotAContactIsKept)
{
    TNPIMNotification& n = AddNotification(30, 12, "Eva Malá");
    n.OrganizerName.Set("Rodina");
    n.Settings_SenderUserID = 5;
    // An invitation from a non-contact is counted and not deleted; with no request in the menu,
    // caption 0 is the mark-all item and caption 1 is the invitation.
    EXPECT_EQ(Main().UpdateHeaderBell(), 1);
    EXPECT_EQ(n.Deleted, 0);
    const plat::PopupRecord bell = OpenBell();
    ASSERT_GE(bell.captions.size(), 2u);
    EXPECT_EQ(bell.captions[1], "Uživatel Eva Malá Vás zve k odběru kalendáře \"Rodina\"");
}

TEST_F(HeaderBellTest, TheMenuListsRequestsNotificationsAndReadOnes)
{
    AddRequest(1, "Eva Malá");
    for (uint32_t id = 10; id < 15; ++id)
        AddNotification(id, 99, "Jan");
    AddNotification(15, 99, "Jan").Read = 100;
    AddNotification(16, 12, "Eva").OrganizerName.Set("A & B");
    plat::PopupRecord bell = OpenBell();
    // Requests come first, then the mark-all item, then the unread notifications in id order (the
    // invitation 16 among them), then a spacer and the read ones; names end in the account's
    // server position, here 0.
    const std::vector<std::string> expected = {"pmnuHeaderBell_ContactsRequestId1_0",
                                               "pmnuHeaderBell_MarkAllNotificationsAsRead",
                                               "pmnuHeaderBell_NotificationId10_0",
                                               "pmnuHeaderBell_NotificationId11_0",
                                               "pmnuHeaderBell_NotificationId12_0",
                                               "pmnuHeaderBell_NotificationId13_0",
                                               "pmnuHeaderBell_NotificationId14_0",
                                               "pmnuHeaderBell_NotificationId16_0",
                                               "pmnuHeaderBell_AlreadyReadNotificationsSpacer",
                                               "pmnuHeaderBell_NotificationId15_0"};
    EXPECT_EQ(bell.items, expected);
    // Six counted: five unread type 99 notifications plus the invitation; read notification 15 is
    // left out of the count.
    EXPECT_EQ(bell.captions[1], "Označit vše následující jako přečtené (6 notifikací):");
    // The ampersand shows as itself.
    EXPECT_EQ(bell.captions[7], "Uživatel Eva Vás zve k odběru kalendáře \"A & B\"");
    // The request item's Tag carries the request's id.
    EXPECT_EQ(BellItem("pmnuHeaderBell_ContactsRequestId1_0")->Tag(), 1);

    Clear();
    AddNotification(10, 99, "Jan");
    AddNotification(11, 99, "Jan");
    bell = OpenBell();
    EXPECT_EQ(bell.captions[0], "Označit vše následující jako přečtené (2 notifikace):");

    Clear();
    bell = OpenBell();
    // With nothing new the menu has a single caption, and the profile-settings item exists but has
    // no click handler.
    EXPECT_EQ(bell.captions, std::vector<std::string>{"Nemáte žádná nová upozornění"});
    EXPECT_FALSE(static_cast<bool>(BellItem("pmnuHeaderBell_BasicProfileSettings")->OnClick));
}

// Czech counts 1 to 4 with one ending and the rest with another.
TEST_F(HeaderBellTest, TheMarkAllItemCountsInCzech)
{
    struct Case {
        uint32_t count;
        const char* caption;
    };
    // 1 and 4 sit at the ends of the "notifikace" range and 5 is the first count with the other
    // ending.
    const Case cases[] = {
        {1, "Označit vše následující jako přečtené (1 notifikace):"},
        {4, "Označit vše následující jako přečtené (4 notifikace):"},
        {5, "Označit vše následující jako přečtené (5 notifikací):"},
    };
    for (const Case& c : cases) {
        Clear();
        for (uint32_t id = 10; id < 10 + c.count; ++id)
            AddNotification(id, 99, "Jan");
        const plat::PopupRecord bell = OpenBell();
        ASSERT_FALSE(bell.captions.empty()) << c.count;
        EXPECT_EQ(bell.captions[0], c.caption) << c.count;
    }
}

TEST_F(HeaderBellTest, TheBellAndTrayIconFollowOnlyAChangedCount)
{
    // The plain bell's width, taken before any notification exists.
    const int32_t plain = BellIconWidth();
    for (uint32_t id = 10; id < 13; ++id)
        AddNotification(id, 99, "Jan");
    EXPECT_EQ(Main().UpdateHeaderBell(), 3);
    EXPECT_NE(BellIconWidth(), plain);
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconUnread);

    // The same count again touches neither.
    Main().trayIcon->SetIconIndex(App.TrayIconOffline);
    // IconShown is zeroed so a redraw of the bell would show up as a change.
    Item("btnHeaderBell")->IconShown = 0;
    EXPECT_EQ(Main().UpdateHeaderBell(), 3);
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconOffline);
    EXPECT_EQ(Item("btnHeaderBell")->IconShown, 0);

    // A pass's online tag keeps the unread icon while the bell shows items.
    Main().DispatchUiTag(__uiOnlineAndLogged, 0);
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconUnread);

    Clear();
    EXPECT_EQ(Main().UpdateHeaderBell(), 0);
    EXPECT_EQ(BellIconWidth(), plain);
    EXPECT_EQ(Main().trayIcon->IconIndex(), App.TrayIconNormal);
}

TEST_F(HeaderBellTest, ARefreshDoesNotRunTwiceAtOnceNorBesideASyncJob)
{
    AddNotification(10, 99, "Jan");
    // While bellRefreshBusy is set or a sync job runs, UpdateHeaderBell returns -1 and counts
    // nothing.
    Main().bellRefreshBusy = 1;
    EXPECT_EQ(Main().UpdateHeaderBell(), -1);
    Main().bellRefreshBusy = 0;
    c.SyncJobRunning = 1;
    EXPECT_EQ(Main().UpdateHeaderBell(), -1);
    c.SyncJobRunning = 0;
    EXPECT_EQ(Main().bellRefreshBusy, 0) << "a skipped refresh leaves the byte as it found it";
    EXPECT_EQ(Main().UpdateHeaderBell(), 1);
    EXPECT_EQ(Main().bellRefreshBusy, 0);

    // A load holding the data on another thread: the main thread does not
    // wait for it.
    std::promise<void> held;
    std::promise<void> release;
    // The loader takes the write lock and only then fulfils held, so the main thread's call below
    // runs while the lock is certainly taken.
    std::thread loader([&] {
        TNModelWriteGuard model;
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // -1 here means the bell gave up at once rather than blocking on the lock.
    EXPECT_EQ(Main().UpdateHeaderBell(), -1);
    release.set_value();
    loader.join();
    EXPECT_EQ(Main().bellRefreshBusy, 0);
    EXPECT_EQ(Main().UpdateHeaderBell(), 1);
}

TEST_F(HeaderBellTest, ANotificationItemMarksItsRecordReadAndOpensIt)
{
    AddRecord(kLunch, 3, "Oběd");
    AddNotification(123, 10, "Jan", kLunch);
    TNPIMNotification& other = AddNotification(124, 11, "Jan", kLunch);
    OpenBell();
    g.NewSyncWanted = 0;
    // Clicking a notification marks it and every other notification of the same record read, opens
    // that record's sideboard and asks for a sync.
    Main().btnBellNotificationClick(BellItem("pmnuHeaderBell_NotificationId123_0"));
    EXPECT_NE(data_->Pim().Notifications.GetItemByID(123)->Read, 0);
    EXPECT_NE(other.Read, 0);
    EXPECT_EQ(sideboardOpened, std::vector<uint32_t>{kLunch});
    EXPECT_EQ(g.NewSyncWanted, 1);
    EXPECT_GE(LogCount("[TfrmMainDLMR1::UpdateHeader][BEGIN]"), 1);

    // A name without a valid position logs and does nothing else.
    for (const char* name : {"pmnuHeaderBell_NotificationId125_x", "pmnuHeaderBell_NotificationId125_1"}) {
        SCOPED_TRACE(name);
        plat::TOwned<plat::TMenuItem> item(new plat::TMenuItem(nullptr));
        item->SetName(name);
        g.NewSyncWanted = 0;
        const int before = LogCount("[TfrmMainDLMR1::btnBellNotificationClick][ERROR] pim_srv_pos = ");
        Main().btnBellNotificationClick(item.get());
        EXPECT_EQ(LogCount("[TfrmMainDLMR1::btnBellNotificationClick][ERROR] pim_srv_pos = "), before + 1);
        EXPECT_EQ(g.NewSyncWanted, 0);
    }
    // Both malformed names also log the name error, hence two such lines in all.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::btnBellNotificationClick][ERROR] (TMenuItem *)Sender)->Name = "), 2);
}

TEST_F(HeaderBellTest, AnInvitationItemOpensTheOrganizerOrItsWebPage)
{
    TNPIMNotification& n = AddNotification(40, 12, "Eva");
    n.OrganizerName.Set("Rodina");
    n.Settings_OrganizerID = 601;
    OpenBell();
    Main().btnBellNotificationClick(BellItem("pmnuHeaderBell_NotificationId40_0"));
    EXPECT_NE(n.Read, 0);
    // The page call names the server position and then the organizer id.
    EXPECT_EQ(Pages().Count("Pages_ShowCalendarOrPage 0 601"), 1);

    // A second account's invitation opens the organizer in that account.
    auto* second = new TNPIM(1);
    // A second account is appended and PimServersCount raised to 2 so the bell includes it; the
    // count goes back to 1 after the click.
    ASSERT_TRUE(PIM.Append(second));
    App.PimServersCount = 2;
    const int32_t pos = second->Notifications.PosForIDOrAppend(41);
    ASSERT_GE(pos, 0);
    TNPIMNotification& other = *second->Notifications.Items[pos];
    other.ID = 41;
    other.Type = 12;
    other.Settings_OrganizerID = 602;
    OpenBell();
    // The suffix 1 is the second account's server position.
    plat::TMenuItem* item = BellItem("pmnuHeaderBell_NotificationId41_1");
    ASSERT_NE(item, nullptr);
    Main().btnBellNotificationClick(item);
    App.PimServersCount = 1;
    EXPECT_NE(other.Read, 0);
    EXPECT_EQ(Pages().Count("Pages_ShowCalendarOrPage 1 602"), 1);
}

TEST_F(HeaderBellTest, MarkAllReadsOnlyWhatTheBellCountsWhenConfirmed)
{
    const int64_t now = TNLocalClock::Now();
    TNPIMNotification& counted = AddNotification(10, 99, "Jan");
    TNPIMNotification& noSender = AddNotification(11, 99, "");
    noSender.Settings_SenderUserID = 5;
    TNPIMNotification& old = AddNotification(12, 99, "Jan");
    old.Emailed = static_cast<int32_t>(now - 4000);
    OpenBell();
    plat::TMenuItem* markAll = BellItem("pmnuHeaderBell_MarkAllNotificationsAsRead");
    ASSERT_NE(markAll, nullptr);

    // Answering No leaves every notification unread and sets no mark-all flag for the server.
    boxes_->answers.push_back(plat::IDNO);
    Main().btnBellNotificationClick(markAll);
    EXPECT_EQ(counted.Read, 0);
    EXPECT_FALSE(data_->Pim().pleaseMarkAllNotificationsAsRead);

    boxes_->answers.push_back(plat::IDYES);
    g.NewSyncWanted = 0;
    Main().btnBellNotificationClick(markAll);
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[1].text, "Opravdu si přejete označit všechny notifikace jako přečtené?");
    EXPECT_EQ(boxes_->boxes[1].caption, "Označit vše jako přečtené");
    EXPECT_NE(counted.Read, 0);
    // Mark-all reads only what the bell counts: a notification from a non-contact without a sender
    // name, and one e-mailed 4000 s ago, stay unread.
    EXPECT_EQ(noSender.Read, 0);
    EXPECT_EQ(old.Read, 0);
    // The flag asks the next sync to mark all as read on the server, and a sync is requested.
    EXPECT_TRUE(data_->Pim().pleaseMarkAllNotificationsAsRead);
    EXPECT_EQ(g.NewSyncWanted, 1);
}

// Another thread holds the data, as a load does, until Release or a minute:
// only a main thread that waited for the data makes it give up.
class DataHeldElsewhere {
public:
    DataHeldElsewhere()
        : thread_([this] {
              TNModelWriteGuard model;
              held_.set_value();
              // timedOut_ is atomic because the holder thread writes it and the main thread reads
              // it; it becomes true only if 60 s pass without Release.
              timedOut_ = release_.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::timeout;
          })
    {
        // The constructor returns only once the other thread holds the lock.
        held_.get_future().wait();
    }
    ~DataHeldElsewhere() { Release(); }
    // Whether the holder gave the data up by itself: the main thread waited.
    bool TimedOut() const { return timedOut_; }
    void Release()
    {
        // After the first join the thread is no longer joinable, so a second Release and the
        // destructor's call return at once.
        if (!thread_.joinable())
            return;
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> held_;
    std::promise<void> release_;
    std::atomic<bool> timedOut_{false};
    // Declared last so the promises and the flag are constructed before the thread that uses them
    // starts.
    std::thread thread_;
};

TEST_F(HeaderBellTest, TheBellNeverWaitsForTheDataOnTheMainThread)
{
    AddRecord(kLunch, 3, "Oběd");
    TNPIMNotification& shared = AddNotification(123, 10, "Jan", kLunch);
    TNPIMNotification& other = AddNotification(124, 99, "Jan");
    OpenBell();
    plat::TMenuItem* item = BellItem("pmnuHeaderBell_NotificationId123_0");
    plat::TMenuItem* markAll = BellItem("pmnuHeaderBell_MarkAllNotificationsAsRead");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(markAll, nullptr);

    // While the load holds the data, the bell opens no menu and neither click marks anything or
    // opens a sideboard.
    DataHeldElsewhere load;
    menus_->popups.clear();
    Main().btnHeaderBellMouseDown(Overlay("btnHeaderBell"), plat::TMouseButton::mbLeft, 2, 2);
    EXPECT_TRUE(menus_->popups.empty()) << "no menu while the data are busy";
    Main().btnBellNotificationClick(item);
    boxes_->answers.push_back(plat::IDYES);
    Main().btnBellNotificationClick(markAll);
    // Had the main thread blocked on the lock, the holder would have timed out instead of being
    // released.
    EXPECT_FALSE(load.TimedOut()) << "the main thread waited for the data";
    EXPECT_EQ(shared.Read, 0);
    EXPECT_EQ(other.Read, 0);
    EXPECT_TRUE(sideboardOpened.empty());

    // Once the data are free, the clicks take effect in their order.
    load.Release();
    g.NewSyncWanted = 0;
    // Advancing the timers runs the deferred clicks once the lock is free: the item click, then
    // the confirmed mark-all.
    timers_->Advance(100);
    EXPECT_NE(shared.Read, 0);
    EXPECT_NE(other.Read, 0);
    EXPECT_TRUE(data_->Pim().pleaseMarkAllNotificationsAsRead);
    EXPECT_EQ(sideboardOpened, std::vector<uint32_t>{kLunch});
    EXPECT_EQ(g.NewSyncWanted, 1);
    // The bell menu opens again once the data are free.
    OpenBell();
}

// Takes the key and parameters it is opened with and shows nothing.
class KeyDialog final : public TNUniDialogForm {
public:
    KeyDialog() : TNUniDialogForm(nullptr) {}
    const char* ClassName() const override { return "KeyDialog"; }
    // Copies the key and the first eight parameters into static fields, which stay readable after
    // the dialog is gone, and returns false.
    bool AktivujDialog() override
    {
        key = Key;
        params.assign(Params, Params + 8);
        return false;
    }
    static inline std::string key;
    static inline std::vector<int32_t> params;
};

TEST_F(HeaderBellTest, AContactRequestItemOpensItsDialog)
{
    // Every dialog opened is a KeyDialog until the factory is reset after the click.
    SetUniDialogFactory([]() -> TNUniDialogForm* { return new KeyDialog(); });
    AddRequest(9, "Eva Malá");
    OpenBell();
    Main().btnContactRequestClick(BellItem("pmnuHeaderBell_ContactsRequestId9_0"));
    SetUniDialogFactory(nullptr);
    EXPECT_EQ(KeyDialog::key, "ContactRequest");
    ASSERT_EQ(KeyDialog::params.size(), 8u);
    EXPECT_EQ(KeyDialog::params[5], 0) << "the server position";
    EXPECT_EQ(KeyDialog::params[0], 9) << "the request";
}

} // namespace
} // namespace shell_test
