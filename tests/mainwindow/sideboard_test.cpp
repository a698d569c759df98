// The record side panel: its rows for a record, the new-subtask rule, the
// subtask buttons, the row stacking, the slide in, and the picture with
// job 9.

#include "mainwindow/pages/sideboard.h"

#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/ui_tags.h"
#include "platform/core/file.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/pages_fixture.h"
#include "tests/support/files.h"
#include "view/hooks.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Tests the record side panel in two layers. The free functions get table checks: the author and
// title captions, the rule for offering a new subtask, where the picture sits and its state. The
// Sideboard fixture signs in, builds the panel's components and turns hidden records off. It then
// opens the panel on records added per test and reads rows through their labels and panel sizes,
// driving the fake timers for the slide in and the deferred openings. SideboardPicture adds
// records with and without a main picture and points the user folder at a test home, where
// CachePicture writes the file that job 9 leaves. A refill of the open panel then shows that file
// or its absence.
TEST(SideboardRows, AuthorCaption)
{
    // Each case gives the creator's id, the contact and calendar names (null when unknown) and the
    // expected caption; 77 is passed as the signed-in user.
    struct Case {
        const char* name;
        uint32_t creator;
        const char* contact;
        const char* calendar;
        const char* caption;
    };
    // Traced: creator 77 equals the user 77, so there is no caption; for creator 12 a known
    // contact wins, then the calendar name, and with neither the raw id 12 is shown.
    const Case cases[] = {
        {"own record", 77, "Jana Nováková", "Můj kalendář", ""},
        {"a contact", 12, "Jana Nováková", "Firemní", "Autor: Jana Nováková"},
        {"unknown author, known calendar", 12, nullptr, "Firemní", "Kalendář: Firemní"},
        {"neither", 12, nullptr, nullptr, "Autor: 12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SideboardAuthorCaption(c.creator, 77, c.contact, c.calendar), c.caption) << c.name;
}

TEST(SideboardRows, TitleCaption)
{
    // A note uses its title argument, while a task ignores it ("ignored") and shows its text.
    EXPECT_EQ(SideboardTitleCaption(rtNote, "Nákup", "Nákup\nmléko"), "Nákup") << "a note's title";
    EXPECT_EQ(SideboardTitleCaption(rtTask, "ignored", "Zavolat"), "Zavolat");
    // An empty or null source falls back to the placeholder for every record type.
    EXPECT_EQ(SideboardTitleCaption(rtTask, nullptr, ""), "[Bez nadpisu]");
    EXPECT_EQ(SideboardTitleCaption(rtNote, "", "text"), "[Bez nadpisu]") << "a note without a title";
    EXPECT_EQ(SideboardTitleCaption(rtEvent, nullptr, nullptr), "[Bez nadpisu]");
}

TEST(SideboardRows, NewSubtaskOnlyOnARealEditableTopRecordOfATakingType)
{
    // Only types 1 and 3 take subtasks; 2, 7, 8 and 9 are probed as types that don't.
    const int32_t types[] = {1, 2, 3, 7, 8, 9};
    for (int32_t type : types) {
        const bool typeTakes = type == 1 || type == 3;
        for (bool isVirtual : {false, true}) {
            // Parent 0 marks a top record, and 5 stands for any parent. The loops cover 6 × 2 × 2
            // × 2 = 48 cases, with exactly one true case for each taking type.
            for (uint32_t parent : {0u, 5u}) {
                for (bool mayEdit : {false, true}) {
                    EXPECT_EQ(SideboardNewSubtaskAllowed(isVirtual, parent, type, mayEdit),
                              typeTakes && !isVirtual && parent == 0 && mayEdit)
                        << "type " << type << " virtual " << isVirtual << " parent " << parent << " edit " << mayEdit;
                }
            }
        }
    }
}

TEST(SideboardRows, PictureStandsUnderTheRowsInProportion)
{
    // The height keeps the picture's 800:600 proportion at width 258: 258 × 600 / 800 = 193.5,
    // expected 193, so it is rounded down. Top sits 7 below the 120 passed.
    const TNSideboardPictureBounds bounds = SideboardPictureBounds(300, 120, 800, 600);
    EXPECT_EQ(bounds.Left, 32);
    EXPECT_EQ(bounds.Top, 127);
    EXPECT_EQ(bounds.Width, 258);
    EXPECT_EQ(bounds.Height, 193);
    // A zero picture width yields zero height.
    EXPECT_EQ(SideboardPictureBounds(300, 0, 0, 600).Height, 0) << "no width, no height";
}

TEST(SideboardRows, PictureState)
{
    using S = TNSideboardPictureState;
    // From the cases, the arguments read as: the record has a picture, its file is at hand, and
    // the job ended. A missing file before the job ends means Loading.
    EXPECT_EQ(SideboardPictureState(false, false, false), S::NoPicture);
    EXPECT_EQ(SideboardPictureState(true, true, false), S::Shown);
    EXPECT_EQ(SideboardPictureState(true, false, false), S::Loading);
    EXPECT_EQ(SideboardPictureState(true, false, true), S::NoPicture) << "the job brought nothing";
    // A file at hand is shown whether or not the job ended.
    EXPECT_EQ(SideboardPictureState(true, true, true), S::Shown);
}

} // namespace

namespace shell_test {
namespace {

class Sideboard : public PagesTest {
protected:
    // Every test starts signed in, with the panel's components built and hidden records off; tests
    // that want hidden ones switch the setting on themselves.
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        Main().settingsApplied = 1;
        Main().CreateSideboardComponents();
        ::Setup.SetValue("Settings_ShowHiddenRecords", 0, TNSetupItem::kBool);
    }

    // The second argument is the account index, as in Account(0); the second-account test passes 1
    // directly.
    void Open(uint32_t id, bool slideIn = false) { Main().Pages().OpenSideboard(id, 0, slideIn); }

    static TNViewItem* Row(const char* name) { return View.GetComponent(name); }
    static std::string Caption(const char* name)
    {
        TNViewItem* row = Row(name);
        plat::TLabel* text = row != nullptr ? row->Label(2) : nullptr;
        return text != nullptr ? text->Caption() : "<none>";
    }
    // Label 3 is the row's second line; it counts only while visible, otherwise it reads as empty.
    static std::string Second(const char* name)
    {
        TNViewItem* row = Row(name);
        plat::TLabel* text = row != nullptr ? row->Label(3) : nullptr;
        return text != nullptr && text->Visible() ? text->Caption() : "";
    }
    // A row the stacking showed has a size; a collapsed one has none.
    static bool Shown(const char* name)
    {
        TNViewItem* row = Row(name);
        return row != nullptr && row->Panel.Get()->Width() > 0 && row->Panel.Get()->Height() > 0;
    }
    static int32_t Top(const char* name) { return Row(name)->Panel.Get()->Top(); }
    // One call of this resize on the panel's scrollbox at 300 × 500 is what the stacking tests
    // count as a layout.
    void Layout() { View.ResizeScrollbox(Row("scrollSideboard"), 0, 0, 300, 500, true, 1, 0, "test"); }
};

TEST_F(Sideboard, RowsFollowTheRecord)
{
    // Year 0 gives the task no begin, which is why its time row stays collapsed.
    AddRecord(Account(0), {.ID = 1, .Type = rtTask, .Year = 0, .Text = "Zavolat"});
    AddRecord(Account(0), {.ID = 2, .Type = rtEvent, .Text = ""});
    // Record 3 is created by user 12 rather than the signed-in user, so the author row shows. With
    // no contact known for 12, it falls to the calendar caption.
    TNPIMRecord& other = RecordAt(Account(0), AddRecord(Account(0), {.ID = 3, .Year = 0, .Text = "Cizí"}));
    other.CreatedByUserID = 12;
    // Both the markup and the plain note are set, so the caption can show which one the row reads.
    other.Note.Set("<p>Poznámka</p>");
    other.PlainNote.Set("Poznámka");

    Open(1);
    EXPECT_TRUE(Main().pSideboard->Visible());
    EXPECT_EQ(Caption("btnSideboardRecordText"), "Zavolat");
    EXPECT_FALSE(Shown("btnSideboardRecordTime")) << "no begin";
    EXPECT_FALSE(Shown("btnSideboardAuthor")) << "own record";
    EXPECT_FALSE(Shown("btnSideboardRecordNote")) << "no note";
    EXPECT_TRUE(Shown("btnSideboardRecordHyperlink"));
    EXPECT_EQ(Caption("btnSideboardRecordHyperlink"), "Otevřít na webu");

    Open(2);
    EXPECT_EQ(Caption("btnSideboardRecordText"), "[Bez nadpisu]");
    EXPECT_TRUE(Shown("btnSideboardRecordTime"));
    EXPECT_EQ(Caption("btnSideboardRecordTime"), "10.03.2025 v 10:00");

    Open(3);
    EXPECT_TRUE(Shown("btnSideboardAuthor"));
    EXPECT_EQ(Caption("btnSideboardAuthor"),
              "Kalendář: " + std::string(Account(0).Organizers.GetReadableTitleByID(kOrganizerID).Text));
    EXPECT_TRUE(Shown("btnSideboardRecordNote"));
    EXPECT_EQ(Caption("btnSideboardRecordNote"), "Poznámka") << "the plain note, never the markup";
    // The rows stack downward in the order author, note, link.
    EXPECT_GT(Top("btnSideboardRecordNote"), Top("btnSideboardAuthor"));
    EXPECT_GT(Top("btnSideboardRecordHyperlink"), Top("btnSideboardRecordNote"));
}

TEST_F(Sideboard, TitleStaysWhenTheRecordMayNotBeEdited)
{
    // The record in organizer 600 may not be edited, as the second caption below shows.
    AddOrganizer(Account(0), 600, 50, 1);
    AddRecord(Account(0), {.ID = 4, .OrganizerID = 600, .Year = 0, .Text = "Sdílený úkol"});
    Open(4);
    EXPECT_EQ(Caption("btnSideboardRecordText"), "Sdílený úkol");
    EXPECT_EQ(Second("btnSideboardRecordText"), "Nelze editovat ");
    TNViewItem* add = Row("scrollSideboardToolbar_NewSubrecord");
    ASSERT_NE(add, nullptr);
    // The same button object is checked again after opening record 5. The panel keeps the button
    // across openings and only switches its state and carried id.
    EXPECT_EQ(add->Enabled, 0);
    EXPECT_EQ(add->CarriedRecordId, 0u);

    AddRecord(Account(0), {.ID = 5, .Year = 0, .Text = "Můj úkol"});
    Open(5);
    EXPECT_EQ(Second("btnSideboardRecordText"), "");
    EXPECT_EQ(add->Enabled, 1);
    EXPECT_EQ(add->CarriedRecordId, 5u);
}

TEST_F(Sideboard, ASecondAccountsRecordTakesItsSubtaskAndOpensItsOrganizerThere)
{
    TNPIM& second = SecondAccount();
    AddRecord(second, {.ID = 7, .OrganizerID = kOrganizerID, .Year = 0, .Text = "Úkol druhého účtu"});
    // Account index 1, the second account, holding record 7.
    Main().Pages().OpenSideboard(7, 1, false);
    TNViewItem* add = Row("scrollSideboardToolbar_NewSubrecord");
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->CarriedRecordId, 7u);

    // The editor opening carries the parent id in Params[2] and the parent's account index in
    // Params[5].
    Main().btnSideboardNewSubrecordClick(add);
    ASSERT_EQ(bridge_.openings.size(), 1u) << "no editor for the subtask";
    EXPECT_EQ(bridge_.openings[0].Key, "EditRecord");
    EXPECT_EQ(bridge_.openings[0].Params[2], 7) << "the parent";
    EXPECT_EQ(bridge_.openings[0].Params[5], 1) << "the parent's account";
    // A view's new subtask of it, which names only the parent, too.
    ASSERT_TRUE(ViewMainHooks.EditRecord);
    // The hook gets only the parent id, yet its opening also carries account 1.
    ViewMainHooks.EditRecord(nullptr, 7, nullptr);
    ASSERT_EQ(bridge_.openings.size(), 2u);
    EXPECT_EQ(bridge_.openings[1].Params[2], 7);
    EXPECT_EQ(bridge_.openings[1].Params[5], 1);

    // The organizer is opened in account 1, as the logged call's first number shows.
    Main().btnSideboardOpenPageOrCalendarClick();
    EXPECT_EQ(Watched().Count("Pages_ShowCalendarOrPage 1 " + std::to_string(kOrganizerID)), 1);
}

TEST_F(Sideboard, SubtasksByTheHiddenSettingAndNoLeftOverButton)
{
    AddRecord(Account(0), {.ID = 10, .Year = 0, .Text = "Rodič"});
    // Record 12 is deleted and 13 is hidden; both are children of 10, alongside 11.
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 11, .Year = 0, .Text = "První"})).ParentID = 10;
    TNPIMRecord& deleted = RecordAt(Account(0), AddRecord(Account(0), {.ID = 12, .Year = 0, .Text = "Smazaný"}));
    deleted.ParentID = 10;
    deleted.Deleted = static_cast<uint32_t>(kNow);
    TNPIMRecord& hidden = RecordAt(Account(0), AddRecord(Account(0), {.ID = 13, .Year = 0, .Text = "Skrytý"}));
    hidden.ParentID = 10;
    hidden.Hidden = true;

    ::Setup.SetValue("Settings_ShowHiddenRecords", 1, TNSetupItem::kBool);
    // With hidden records shown, the deleted child is still left out: two buttons, in the order
    // 11, 13, each carrying its record id in UIntValue.
    Open(10);
    ASSERT_EQ(Main().sideboardSubrecordsCount, 2);
    EXPECT_EQ(Caption("btnSideboardSubrecord0"), "První");
    EXPECT_EQ(Caption("btnSideboardSubrecord1"), "Skrytý");
    EXPECT_EQ(Row("btnSideboardSubrecord1")->UIntValue, 13u);
    EXPECT_GT(Top("btnSideboardSubrecord1"), Top("btnSideboardSubrecord0"));

    ::Setup.SetValue("Settings_ShowHiddenRecords", 0, TNSetupItem::kBool);
    // Turning hidden records off leaves one button, and the second button is removed, not just
    // hidden.
    Open(10);
    EXPECT_EQ(Main().sideboardSubrecordsCount, 1);
    EXPECT_EQ(Caption("btnSideboardSubrecord0"), "První");
    EXPECT_EQ(Row("btnSideboardSubrecord1"), nullptr) << "the old button is gone";

    // A child has no subtask buttons; instead the parent row shows its parent's title.
    Open(11);
    EXPECT_EQ(Main().sideboardSubrecordsCount, 0);
    EXPECT_EQ(Row("btnSideboardSubrecord0"), nullptr);
    EXPECT_TRUE(Shown("btnSideboardParentRecord"));
    EXPECT_EQ(Caption("btnSideboardParentRecord"), "Rodič");
}

TEST_F(Sideboard, OnlyTheFirstTwoLayoutsStackTheRows)
{
    AddRecord(Account(0), {.ID = 20, .Year = 0, .Text = "Úkol"});
    Open(20);
    Layout();
    // Opening plus one layout brings the counter to 2, the last count that stacks the rows.
    EXPECT_EQ(Main().sideboardLayoutCounter, 2);
    const int32_t linkTop = Top("btnSideboardRecordHyperlink");
    // Changing the time row's value would move the link if this third layout stacked again.
    Row("btnSideboardRecordTime")->UIntValue = 20;
    Layout();
    EXPECT_EQ(Top("btnSideboardRecordHyperlink"), linkTop) << "a third layout moves no row";

    // The refill reads record 20 again, so the altered value is replaced and the stacking gives
    // the same top.
    Main().ReopenSideboard();
    EXPECT_EQ(Top("btnSideboardRecordHyperlink"), linkTop) << "the refill reads the record again";
}

TEST_F(Sideboard, SlidesInToTwoPixelsFromTheRightEdge)
{
    AddRecord(Account(0), {.ID = 30, .Year = 0, .Text = "Úkol"});
    for (int width : {800, 1001}) {
        SCOPED_TRACE(width);
        // The panel is hidden before the resize, since a window resize closes an open panel.
        Main().HideSideboard();
        Main().SetBounds(0, 0, width, 600);
        // The resize's own deferred steps run first.
        for (int step = 0; step < 10; ++step)
            timers_->Advance(100);
        // The panel starts at the client width, just off the right edge.
        const int32_t client = Main().ClientWidth();
        Open(30, true);
        plat::TPanel& panel = *Main().pSideboard;
        EXPECT_TRUE(panel.Visible());
        EXPECT_EQ(panel.Left(), client) << "just outside the client area";
        EXPECT_EQ(panel.Top(), Main().pDesk->Top());
        EXPECT_EQ(panel.Height(), Main().pDesk->Height());
        // Nothing moves for the first 249 ms; at 250 ms the slide takes its first 50 px step, then
        // 50 px every 25 ms.
        timers_->Advance(249);
        EXPECT_EQ(panel.Left(), client);
        timers_->Advance(1);
        EXPECT_TRUE(panel.Visible());
        EXPECT_EQ(panel.Left(), client - 50);
        timers_->Advance(25);
        EXPECT_EQ(panel.Left(), client - 100);
        // Each due timer fires once per step.
        for (int tick = 0; tick < 20; ++tick)
            timers_->Advance(25);
        // The slide stops at the panel's 300 px width plus a 2 px margin rather than overshooting
        // by whole steps, and the timer turns itself off.
        EXPECT_EQ(panel.Left(), client - 300 - 2);
        EXPECT_FALSE(Main().timerSideboard->Enabled());
    }
}

TEST_F(Sideboard, AnOpenPanelFollowsThePageAreaAndStacksItsRowsAnew)
{
    AddRecord(Account(0), {.ID = 33, .Year = 0, .Text = "Úkol"});
    Open(33);
    Layout();
    ASSERT_EQ(Main().sideboardLayoutCounter, 2);
    // After two layouts, the time row gets a value and a title it lacked, so only a fresh stacking
    // can show it.
    Row("btnSideboardRecordTime")->UIntValue = 33;
    View.SetButtonTitle(Row("btnSideboardRecordTime"), "11.03.2025 v 10:00", "", 0, 0, true, false);
    // The page area shrinks (an information strip opens above it).
    plat::TPanel& desk = *Main().pDesk;
    // Shrinking the page area by 40 px moves the open panel to the area's new top and height, and
    // the rows are stacked again.
    desk.SetBounds(desk.Left(), desk.Top() + 40, desk.Width(), desk.Height() - 40);
    ASSERT_TRUE(Main().pSideboard->Visible());
    EXPECT_EQ(Main().pSideboard->Top(), desk.Top());
    EXPECT_EQ(Main().pSideboard->Height(), desk.Height());
    EXPECT_EQ(Main().pSideboard->Left(), Main().ClientWidth() - 300 - 2);
    EXPECT_TRUE(Shown("btnSideboardRecordTime")) << "the rows were stacked again";

    // A resize of the window closes the panel, as Esc does.
    Main().SetBounds(0, 0, 900, 650);
    for (int step = 0; step < 10; ++step)
        timers_->Advance(100);
    EXPECT_FALSE(Main().pSideboard->Visible());
    EXPECT_EQ(Main().sideboardLayoutCounter, 0);
}

TEST_F(Sideboard, EscapeAndTheCloseButtonHideThePanel)
{
    AddRecord(Account(0), {.ID = 31, .Year = 0, .Text = "Úkol"});
    Open(31);
    // A mouse-down on the form hides the panel and clears the record id.
    Main().FormMouseDown();
    EXPECT_FALSE(Main().pSideboard->Visible());
    EXPECT_EQ(Main().sideboardRecordId, 0u);
    Open(31);
    Main().btnSideboardCloseClick();
    EXPECT_FALSE(Main().pSideboard->Visible());
}

TEST_F(Sideboard, ASecondClickOnTheSameSearchResultCloses)
{
    AddRecord(Account(0), {.ID = 32, .Year = 0, .Text = "Úkol"});
    // Only while search is the active control does reopening the same record with a slide in
    // toggle the panel.
    Main().controlActive = TfrmMainDLMR1::kSearch;
    Open(32, true);
    EXPECT_TRUE(Main().pSideboard->Visible());
    Open(32, true);
    EXPECT_FALSE(Main().pSideboard->Visible());
    Open(32, true);
    EXPECT_TRUE(Main().pSideboard->Visible()) << "a third click opens it again";
    // ReopenSideboard refills in place and never toggles.
    Main().ReopenSideboard();
    EXPECT_TRUE(Main().pSideboard->Visible()) << "the refill in place is no click";
}

TEST_F(Sideboard, SubtaskClickOpensThePanelOnItByItsTimer)
{
    AddRecord(Account(0), {.ID = 40, .Year = 0, .Text = "Rodič"});
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 41, .Year = 0, .Text = "Dítě"})).ParentID = 40;
    Open(40);
    // The click hides the panel first; the opening on child 41 waits for a 1 ms timer.
    Main().btnSideboardSubRecordClick(Row("btnSideboardSubrecord0"));
    EXPECT_FALSE(Main().pSideboard->Visible());
    timers_->Advance(1);
    EXPECT_TRUE(Main().pSideboard->Visible());
    EXPECT_EQ(Main().sideboardRecordId, 41u);
}

TEST_F(Sideboard, ATaskClickedTwiceOnTheTasksPageListsItsVisibleSubtask)
{
    // All tag filters except All tasks are off, so the task's card is listed.
    for (const char* name : {"btnTasksTags_Scheduled", "btnTasksTags_Important", "btnTasksTags_WithoutTag"})
        ::Setup.SetValue(name, 0, TNSetupItem::kBool);
    ::Setup.SetValue("btnTasksTags_AllTasks", 1, TNSetupItem::kBool);
    AddRecord(Account(0), {.ID = 60, .Year = 0, .Text = "Naplánovat výlet"});
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 61, .Year = 0, .Text = "Koupit jízdenky"})).ParentID = 60;
    TNPIMRecord& hidden = RecordAt(Account(0), AddRecord(Account(0), {.ID = 62, .Year = 0, .Text = "Zabalit stan"}));
    hidden.ParentID = 60;
    hidden.Hidden = true;
    Click(TfrmMainDLMR1::kTasks);
    timers_->Advance(1);
    TNViewItem* list = View.GetComponent("scrollTasksList");
    ASSERT_NE(list, nullptr);
    TNViewItem* card = nullptr;
    // The card is the visible record item for record 60 placed directly in the tasks list.
    for (int32_t i = 0; i < View.ItemsCount && card == nullptr; ++i) {
        TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Type == cmpRecord && item->ParentItem == list && item->record_id == 60 &&
            item->Panel.Get()->Visible())
            card = item;
    }
    ASSERT_NE(card, nullptr) << "the task's card";
    // The first click on a card only selects it; the second one opens the panel.
    Main().recordClick(card->Panel.Get());
    EXPECT_FALSE(Main().pSideboard->Visible()) << "the first click selects";
    Main().recordClick(card->Panel.Get());
    ASSERT_TRUE(Main().pSideboard->Visible());
    EXPECT_EQ(Main().sideboardRecordId, 60u);
    // The hidden subtask 62 stays out because SetUp turned hidden records off.
    ASSERT_EQ(Main().sideboardSubrecordsCount, 1);
    EXPECT_EQ(Caption("btnSideboardSubrecord0"), "Koupit jízdenky");
}

class SideboardPicture : public Sideboard {
protected:
    void SetUp() override
    {
        Sideboard::SetUp();
        // Record 50 has picture 900, record 51 has none, and record 52 has picture 901.
        RecordAt(Account(0), AddRecord(Account(0), {.ID = 50, .Year = 0, .Text = "S obrázkem"}))
            .MutableExtras()
            .MainPicture = 900;
        AddRecord(Account(0), {.ID = 51, .Year = 0, .Text = "Bez obrázku"});
        RecordAt(Account(0), AddRecord(Account(0), {.ID = 52, .Year = 0, .Text = "Jiný obrázek"}))
            .MutableExtras()
            .MainPicture = 901;
        // One picture width of 258 is set, matching the picture bounds' width and the "-w258" file
        // names.
        Account(0).Records->PictureWidthsCount = 1;
        Account(0).Records->PictureWidths[0] = 258;
        // The user folder points at the test home for the test and is restored in TearDown.
        savedUserDir_ = Dirs.UserDir;
        Dirs.UserDir = TNString(home_.Path().c_str());
    }
    void TearDown() override
    {
        Dirs.UserDir = savedUserDir_;
        Sideboard::TearDown();
    }
    TNString savedUserDir_;
    // The record's picture file as job 9 leaves it.
    void CachePicture(uint32_t recordId, uint32_t pictureId)
    {
        // The folder path is: user folder, first web domain, then Pictures, the organizer id and
        // the record id. The file is named by the picture id with the width suffix.
        const std::string folder = std::string(Dirs.UserDir.Text) + App.WebDomain[0] + "/Pictures/" +
                                   std::to_string(kOrganizerID) + "/" + std::to_string(recordId) + "/";
        std::filesystem::create_directories(folder);
        const std::string jpeg = testing_support::ReadFixture("picture.jpg");
        ASSERT_FALSE(jpeg.empty());
        ASSERT_TRUE(plat::WriteFileAtomically(folder + std::to_string(pictureId) + "-w258.jpg", jpeg));
    }
    // Counts the queued jobs whose tag is 9.
    int Jobs9() const
    {
        int count = 0;
        for (const TNPageJob& job : jobs_)
            count += job.Tag == 9 ? 1 : 0;
        return count;
    }
    // A refill of the open panel, which reads the record and its picture file again.
    void Tag202() { Main().Pages().ReopenSideboard(); }
};

TEST_F(SideboardPicture, NoPictureNoJob)
{
    // A record with no picture shows the info row at once and queues no job.
    Open(51, true);
    EXPECT_EQ(Caption("btnSideboardPictureInfo"), "Záznam nemá obrázek");
    EXPECT_TRUE(Shown("btnSideboardPictureInfo"));
    EXPECT_EQ(Jobs9(), 0);
}

TEST_F(SideboardPicture, ACachedPictureShowsAtOnce)
{
    // With the file already cached, the image shows at width 258, and the square fixture gives a
    // height of 258, with no job.
    CachePicture(50, 900);
    Open(50, true);
    ASSERT_NE(Main().SideboardImage(), nullptr);
    EXPECT_EQ(Main().SideboardImage()->Width(), 258);
    EXPECT_EQ(Main().SideboardImage()->Height(), 258) << "a square picture";
    EXPECT_FALSE(Shown("btnSideboardPictureInfo"));
    EXPECT_EQ(Jobs9(), 0);
}

TEST_F(SideboardPicture, OneJobPerOpeningThenThePictureOrItsAbsence)
{
    // Without a file, opening shows the loading text and queues one job for record 50.
    Open(50, true);
    EXPECT_EQ(Caption("btnSideboardPictureInfo"), "Nahrávám obrázek...");
    ASSERT_EQ(Jobs9(), 1);
    EXPECT_EQ(jobs_.back().RecordID, 50u);

    // The job brought the picture.
    CachePicture(50, 900);
    // Once the file exists, a refill shows it. Further refills and ten seconds of timers queue no
    // second job.
    Tag202();
    EXPECT_NE(Main().SideboardImage(), nullptr);
    Tag202();
    EXPECT_EQ(Jobs9(), 1) << "the refill starts no second job";
    timers_->Advance(10000);
    EXPECT_EQ(Jobs9(), 1) << "an open panel loads nothing more";

    // A job that brought nothing.
    Open(52, true);
    EXPECT_EQ(Jobs9(), 2);
    Tag202();
    EXPECT_EQ(Caption("btnSideboardPictureInfo"), "Záznam nemá obrázek");
    EXPECT_EQ(Main().SideboardImage(), nullptr);
    EXPECT_EQ(Jobs9(), 2);
}

TEST_F(SideboardPicture, APanelMovedOnShowsItsOwnRecordWhenTheJobEnds)
{
    Open(50, true);
    ASSERT_EQ(Jobs9(), 1);
    // The panel moves to record 51 before job 9 for record 50 ends, so the refill shows 51's
    // state, not 50's picture.
    Open(51, true);
    CachePicture(50, 900);
    Tag202();
    EXPECT_EQ(Main().sideboardRecordId, 51u);
    EXPECT_EQ(Caption("btnSideboardPictureInfo"), "Záznam nemá obrázek");
    EXPECT_EQ(Main().SideboardImage(), nullptr);
    EXPECT_EQ(Jobs9(), 1);
}

} // namespace
} // namespace shell_test
