// The share-with page on the real dialog and model: the record editor's
// selection prepared, shown through the line map, ticked, handed back on
// OK and dropped on Storno, nested editors each with their own.

#include "dialog/share_with.h"
#include "dialog/share_with_page.h"
#include "dialog/unidlg.h"
#include "mainwindow/main_window.h"
#include "model/pim.h"
#include "model/records.h"
#include "model/sharing.h"
#include "online/hooks.h"
#include "platform/gui/button.h"
#include "platform/gui/list_box.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/hooks.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {
namespace {

// Drives the share-with page of the real record editor from tests. It adds groups, contacts and
// sharing items to account 0, then opens editors and pages through the universal dialog factory. A
// modal script installed in SetUp runs each opened dialog's queued step inside its modal loop. The
// helpers queue a step under a dialog key and then open that dialog, so the step must be queued
// first. Message boxes are answered automatically and collected so that each test can check none
// appeared.
class ShareWithPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        InstallUniversalDialog();
        Account(0).Records->UserOrganizerID = kOrganizerID;
        script_ = std::make_unique<plat::testing::ScopedModalScript>([this](plat::TForm& form) {
            // Forms other than the universal dialog pass through the script untouched.
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog == nullptr)
                return;
            // Message boxes are confirmed at once and their caption and text kept in boxes;
            // ShowClickCancelAndOk expects this list to stay empty.
            if (dialog->Key == "MB") {
                boxes.push_back(MessageBoxFields.Caption + ": " + MessageBoxFields.Text);
                dialog->btnUlozitClick();
                return;
            }
            // operator[] makes an empty queue for a key with no steps, so such a dialog runs
            // nothing and is simply closed below.
            std::vector<std::function<void(TfrmUnidlgDLMR1&)>>& queue = steps[dialog->Key];
            if (!queue.empty()) {
                // The step is taken off the queue before it runs, so a step may queue another step
                // under the same key for a nested dialog of that key, as
                // NestedEditorsKeepTheirOwnSelections does for "EditRecord".
                auto step = queue.front();
                queue.erase(queue.begin());
                step(*dialog);
            }
            // A step that left its dialog open, or a dialog with no step, is closed here so the
            // modal loop always ends and the caller continues.
            if (dialog->Visible())
                dialog->Close();
        });
    }

    void TearDown() override
    {
        // The script goes first, so no form is driven once the dialog factory and view hooks are
        // reset.
        script_.reset();
        SetUniDialogFactory(nullptr);
        ViewDialogHooks = TNViewDialogHooks{};
        PagesTest::TearDown();
    }

    void AddGroup(uint32_t id, const char* title)
    {
        TNPIMGroups& groups = Account(0).Groups;
        // ASSERT_TRUE in a void helper only returns from the helper; the test itself carries on.
        ASSERT_TRUE(groups.Resize(groups.Count + 1));
        groups.Items[groups.Count - 1]->ID = id;
        groups.Items[groups.Count - 1]->Title.Set(title);
    }

    // Sharing names a contact by its entry id, which differs from the
    // contact's user id.
    void AddContact(uint32_t id, const char* first, const char* last, const char* displayAs = "")
    {
        TNPIMContacts& contacts = Account(0).Contacts;
        ASSERT_TRUE(contacts.Resize(contacts.Count + 1));
        TNPIMContact& contact = *contacts.Items[contacts.Count - 1];
        contact.ID = id;
        // A user id 1000 above the entry id keeps the two apart, e.g. entry 1001 has user id 2001,
        // so an entry list holding 1001 shows that sharing keyed on the entry id.
        contact.ContactUserID = id + 1000;
        contact.FirstName.Set(first);
        contact.LastName.Set(last);
        contact.DisplayAs.Set(displayAs);
    }

    void Share(uint32_t recordId, int32_t type, uint32_t objectId, int32_t deleted = 0)
    {
        TNPIMSharing& sharing = Account(0).Sharing;
        ASSERT_TRUE(sharing.Resize(sharing.Count + 1));
        TNPIMSharingItem& item = *sharing.Items[sharing.Count - 1];
        // Item ids count from 9001, because Count already includes the new item.
        item.ID = 9000 + static_cast<uint32_t>(sharing.Count);
        item.RecordID = recordId;
        item.Type = type;
        item.ObjectID = objectId;
        item.Deleted = deleted;
    }

    // A new task in the editor; `during` runs in its loop.
    void EditNew(std::function<void(TfrmUnidlgDLMR1&)> during)
    {
        steps["EditRecord"].push_back(std::move(during));
        Main().UniDialog("EditRecord", nullptr, 0, 0, 0, 3, 0, 0, 0, 0);
    }

    // Opens the share-with page over `editor` with `during` in its loop.
    void OpenShareWith(TfrmUnidlgDLMR1& editor, std::function<void(TfrmUnidlgDLMR1&)> during)
    {
        steps["ShareWith"].push_back(std::move(during));
        // The page is opened from the editor itself with the record the editor is editing, so it
        // reads that editor's selection and not any other editor's.
        editor.UniDialog("ShareWith", static_cast<int32_t>(editor.EditedRecordId()), 0, 0, 0, 0, 0, 0, 0);
    }

    static plat::TListBox& Groups(TfrmUnidlgDLMR1& page) { return *page.shareWithPage->list5Skupiny; }
    static plat::TListBox& Contacts(TfrmUnidlgDLMR1& page) { return *page.shareWithPage->list5Kontakty; }

    // A click on a line as the user makes it: the line chosen, then OnClick.
    static void ClickLine(plat::TListBox& list, int line)
    {
        // Setting the index before OnClick matters: the page's click handler reads the current
        // line to pick the entry it flips.
        list.SetItemIndex(line);
        list.OnClick(&list);
    }

    std::vector<std::string> boxes;
    // One FIFO queue of steps per dialog key, consumed one step per opening of a dialog with that
    // key.
    std::map<std::string, std::vector<std::function<void(TfrmUnidlgDLMR1&)>>> steps;
    std::unique_ptr<plat::testing::ScopedModalScript> script_;
};

TEST_F(ShareWithPageTest, PrepareTicksOnlyLiveItemsOfTheRecordByKind)
{
    AddGroup(3, "Kolegové");
    AddGroup(4, "Smazaná");
    Account(0).Groups.Items[1]->Deleted = 1;
    AddGroup(5, "Rodina");
    AddContact(1001, "Jan", "Novák");
    AddContact(1002, "Eva", "Svobodová");
    struct Row {
        const char* name;
        uint32_t record;
        int32_t type;
        uint32_t object;
        int32_t deleted;
        std::vector<TNShareEntry> groups;
        std::vector<TNShareEntry> contacts;
    };
    // Each row shares record 920 through a single item, and groups 3 and 5 and contacts 1001 and
    // 1002 are the live candidates. Only an item of the right record, kind and live object, and
    // not deleted, ticks an entry. Deleted group 4 gets no entry at all, and a group item whose id
    // matches a contact ticks nothing.
    const Row rows[] = {
        {"a group of the record", 920, kShareGroup, 5, 0, {{3, 0}, {5, 1}}, {{1001, 0}, {1002, 0}}},
        {"a contact of the record", 920, kShareContact, 1002, 0, {{3, 0}, {5, 0}}, {{1001, 0}, {1002, 1}}},
        {"type 1 names a group even when a contact has that id",
         920,
         kShareGroup,
         1001,
         0,
         {{3, 0}, {5, 0}},
         {{1001, 0}, {1002, 0}}},
        {"another record's item", 921, kShareGroup, 5, 0, {{3, 0}, {5, 0}}, {{1001, 0}, {1002, 0}}},
        {"a deleted item", 920, kShareContact, 1001, 1, {{3, 0}, {5, 0}}, {{1001, 0}, {1002, 0}}},
        {"the deleted group's item", 920, kShareGroup, 4, 0, {{3, 0}, {5, 0}}, {{1001, 0}, {1002, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh one-item sharing per row keeps the rows independent of the account's own
        // sharing.
        TNPIMSharing sharing;
        ASSERT_TRUE(sharing.Resize(1));
        sharing.Items[0]->RecordID = row.record;
        sharing.Items[0]->Type = row.type;
        sharing.Items[0]->ObjectID = row.object;
        sharing.Items[0]->Deleted = row.deleted;
        TNShareList groups;
        TNShareList contacts;
        FillShareGroups(groups, Account(0), sharing, 920);
        FillShareContacts(contacts, Account(0), sharing, 920);
        EXPECT_EQ(groups.Entries(), row.groups);
        EXPECT_EQ(contacts.Entries(), row.contacts);
    }
}

TEST_F(ShareWithPageTest, ShowClickCancelAndOk)
{
    AddGroup(3, "Kolegové");
    AddGroup(5, "Rodina");
    AddContact(1001, "Jan", "Novák");
    AddContact(1002, "Eva", "Svobodová", "Evička");
    EditNew([&](TfrmUnidlgDLMR1& editor) {
        // The editor's selection is replaced by hand: group 3 unticked, group 5 ticked.
        editor.shareGroups.Clear();
        editor.shareGroups.Add(3, false);
        editor.shareGroups.Add(5, true);
        const std::vector<TNShareEntry> groupsBefore = editor.shareGroups.Entries();
        const std::vector<TNShareEntry> contactsBefore = editor.shareContacts.Entries();

        // Storno after clicks: the editor's selection stays.
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) {
            EXPECT_EQ(Groups(page).Items(), (std::vector<std::string>{"Kolegové", "Rodina"}));
            // A contact line is "first last" unless DisplayAs is set, which then stands alone.
            EXPECT_EQ(Contacts(page).Items(), (std::vector<std::string>{"Jan Novák", "Evička"}));
            ClickLine(Groups(page), 0);
            ClickLine(Contacts(page), 1);
            // The click ticked the page's own copy, yet Storno below leaves the editor's entries
            // as they were.
            EXPECT_TRUE(page.shareWithPage->groups.Checked(0));
            page.btnZavritClick();
        });
        EXPECT_EQ(editor.shareGroups.Entries(), groupsBefore);
        EXPECT_EQ(editor.shareContacts.Entries(), contactsBefore);

        // OK without clicks: equal.
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) { page.btnUlozitClick(); });
        EXPECT_EQ(editor.shareGroups.Entries(), groupsBefore);
        EXPECT_EQ(editor.shareContacts.Entries(), contactsBefore);

        // A click flips one entry, a second click on another line its own.
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) {
            ClickLine(Groups(page), 1);
            ClickLine(Contacts(page), 0);
            page.btnUlozitClick();
        });
        EXPECT_EQ(editor.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 0}, {5, 0}}));
        EXPECT_EQ(editor.shareContacts.Entries(), (std::vector<TNShareEntry>{{1001, 1}, {1002, 0}}));
    });
    EXPECT_TRUE(boxes.empty());
}

// A group deleted by a download between the editor's prepare and the page:
// the page shows two lines, and the second line is the third group.
TEST_F(ShareWithPageTest, AGroupGoneMeanwhileKeepsLinesAndEntriesInStep)
{
    AddGroup(31, "A");
    AddGroup(32, "B");
    AddGroup(33, "C");
    const int32_t before = Account(0).Records->Count;
    EditNew([&](TfrmUnidlgDLMR1& editor) {
        ASSERT_EQ(editor.shareGroups.Count(), 3);
        // Group 32 is deleted after the editor prepared its three entries, so the page has two
        // lines for three entries.
        Account(0).Groups.Items[1]->Deleted = 1;
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) {
            EXPECT_EQ(Groups(page).Items(), (std::vector<std::string>{"A", "C"}));
            ClickLine(Groups(page), 1);
            page.btnUlozitClick();
        });
        EXPECT_EQ(editor.shareGroups.Entries(), (std::vector<TNShareEntry>{{31, 0}, {32, 0}, {33, 1}}));
        View.SetText("memo3Text", "Sdílený úkol", false, 0);
        editor.btnUlozitClick();
    });
    TNPIMRecords& records = *Account(0).Records;
    ASSERT_EQ(records.Count, before + 1);
    // Saving the record turns the ticked entries into its sharing request, so only group 33
    // appears.
    EXPECT_EQ(std::string(records.Items[records.Count - 1]->Extras().SharingRequest.View()), "&Sharing_Groups=33;");
}

TEST_F(ShareWithPageTest, LongListsHaveNoCap)
{
    for (uint32_t i = 0; i < 300; ++i)
        AddGroup(100 + i, ("Skupina " + std::to_string(i)).c_str());
    for (uint32_t i = 0; i < 600; ++i)
        AddContact(5000 + i, "Kontakt", std::to_string(i).c_str());
    EditNew([&](TfrmUnidlgDLMR1& editor) {
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) {
            ASSERT_EQ(Groups(page).Items().size(), 300u);
            ASSERT_EQ(Contacts(page).Items().size(), 600u);
            // The last lines map to the last entries, 299 and 599. The unticked neighbour 598
            // shows that the click did not land one line off.
            ClickLine(Groups(page), 299);
            ClickLine(Contacts(page), 599);
            page.btnUlozitClick();
        });
        EXPECT_TRUE(editor.shareGroups.Checked(299));
        EXPECT_TRUE(editor.shareContacts.Checked(599));
        EXPECT_FALSE(editor.shareContacts.Checked(598));
    });
}

// The service's sharing of the record arriving while the page is open
// leaves the page's ticks alone; OK gives them back by id to the lists the
// arrival rebuilt, where a group deleted meanwhile is gone.
TEST_F(ShareWithPageTest, TicksSurviveTheServicesSharingArriving)
{
    AddGroup(3, "Kolegové");
    AddGroup(4, "Sousedé");
    AddGroup(5, "Rodina");
    RecordShape shape;
    shape.ID = 920;
    shape.Type = 3;
    shape.Text = "Porada";
    AddRecord(Account(0), shape);
    auto fromServer = std::make_shared<TNPIMSharing>();
    ASSERT_TRUE(fromServer->Resize(1));
    fromServer->Items[0]->ID = 9100;
    fromServer->Items[0]->RecordID = 920;
    fromServer->Items[0]->Type = kShareGroup;
    fromServer->Items[0]->ObjectID = 4;
    bool ran = false;
    steps["EditRecord"].push_back([&](TfrmUnidlgDLMR1& editor) {
        // Record 920 has no sharing items yet, so every group starts unticked.
        ASSERT_EQ(editor.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 0}, {4, 0}, {5, 0}}));
        OpenShareWith(editor, [&](TfrmUnidlgDLMR1& page) {
            ClickLine(Groups(page), 2);
            Account(0).Groups.Items[0]->Deleted = 1;
            auto record = std::make_shared<TNPIMRecord>();
            record->Copy(Account(0).Records->GetRecordByID(920));
            // The server's copy of the record arrives with sharing that ticks group 4. The timer
            // tick then applies it to the editor, rebuilding its lists without group 3, which was
            // deleted just before.
            DialogHooks.HandOverRecordFromServer(editor.SlotIndex, editor.DialogId, record, fromServer);
            editor.timerUpdateUniDlgUiTimer();
            EXPECT_EQ(editor.shareGroups.Entries(), (std::vector<TNShareEntry>{{4, 1}, {5, 0}}))
                << "the service's sharing reached the editor";
            // The page keeps its own ticks: group 4 stays unticked there although the service
            // ticked it.
            EXPECT_FALSE(page.shareWithPage->groups.Checked(1));
            EXPECT_TRUE(page.shareWithPage->groups.Checked(2)) << "the page's tick";
            page.btnUlozitClick();
        });
        // OK maps the page's ticks by id onto the rebuilt lists: group 5 ticked, group 4 unticked,
        // overriding the service's tick, and group 3 absent.
        EXPECT_EQ(editor.shareGroups.Entries(), (std::vector<TNShareEntry>{{4, 0}, {5, 1}}));
        ran = true;
    });
    // Opens the existing record 920 in the editor, not a new task as EditNew does; ran proves the
    // queued step executed.
    Main().UniDialog("EditRecord", nullptr, 920, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(ran);
}

TEST_F(ShareWithPageTest, NestedEditorsKeepTheirOwnSelections)
{
    AddGroup(3, "Kolegové");
    RecordShape shape;
    shape.ID = 920;
    shape.Type = 3;
    shape.Text = "Vnitřní";
    AddRecord(Account(0), shape);
    Share(920, kShareGroup, 3);
    EditNew([&](TfrmUnidlgDLMR1& outer) {
        // The new outer record has no sharing, while record 920 is shared with group 3.
        ASSERT_EQ(outer.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 0}}));
        // Queued before the nested open, so the inner editor for record 920, and not the outer
        // one, runs this step.
        steps["EditRecord"].push_back([&](TfrmUnidlgDLMR1& inner) {
            ASSERT_EQ(inner.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 1}}));
            OpenShareWith(inner, [&](TfrmUnidlgDLMR1& page) {
                EXPECT_TRUE(page.shareWithPage->groups.Checked(0)) << "the inner editor's tick";
                ClickLine(Groups(page), 0);
                page.btnUlozitClick();
            });
            // The inner editor's untick reached only the inner editor; the outer one is untouched.
            EXPECT_EQ(inner.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 0}}));
            EXPECT_EQ(outer.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 0}}));
        });
        outer.UniDialog("EditRecord", 920, 1, 0, 0, 0, 0, 0, 0);
        // Once the inner editor has closed, the outer editor's page shows the outer selection,
        // where one click ticks group 3 for it alone.
        OpenShareWith(outer, [&](TfrmUnidlgDLMR1& page) {
            ClickLine(Groups(page), 0);
            page.btnUlozitClick();
        });
        EXPECT_EQ(outer.shareGroups.Entries(), (std::vector<TNShareEntry>{{3, 1}}));
    });
}

} // namespace
} // namespace shell_test
