// The share-with, edit-tag and edit-organizer pages as they are drawn.

#include "dialog/share_with_page.h"
#include "model/contacts.h"
#include "model/groups.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/records.h"
#include "platform/gui/button.h"
#include "platform/gui/list_box.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/support/golden_paths.h"
#include "view/image_table.h"

#include <cstdio>

namespace shell_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;
// Id of the organizer that EditingAnExistingOrganizer adds and then opens.
constexpr uint32_t kOwnPage = 601;

// Before each test, sets a fixed user organizer, its title, and the web protocol and domain
// entries, so every run draws the pages from the same account state that the goldens were made
// from.
class OrganizerPagesLookTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        g.UpdateAccount([](TNAccount& account) { account.UserOrganizerID = kOrganizerID; });
        Account(0).Organizers.Items[0]->Title.Set("alice");
        // The account and the records object each hold the user's organizer id, and both are set
        // to kOrganizerID.
        Account(0).Records->UserOrganizerID = kOrganizerID;
        // snprintf is bounded by the array's size, so the text is cut short rather than
        // overrunning, and it always ends with a terminator.
        std::snprintf(App.WebProtocol[0], sizeof App.WebProtocol[0], "https");
        std::snprintf(App.WebDomain[0], sizeof App.WebDomain[0], "dalmora.example");
    }
};

TEST_F(OrganizerPagesLookTest, ShareWithTwoGroupsAndOneContactTicked)
{
    // Plain squares for the icons, so that the probe knows their colour.
    ImageTable.CreateBlankImage("imgSkupina", 16, 16, 0x0000CC);
    // This colour differs from the group icon's, so a probe can tell which list's icon it hit.
    ImageTable.CreateBlankImage("imgKontakt", 16, 16, 0x00CC00);
    TNPIM& set = Account(0);
    const char* groups[] = {"Kolegové", "Rodina", "Sousedé"};
    // Ids 3, 4 and 5 match the shareGroups entries added in the step, so groups 3 and 5 are drawn
    // ticked and group 4 is not.
    ASSERT_TRUE(set.Groups.Resize(3));
    for (uint32_t i = 0; i < 3; ++i) {
        set.Groups.Items[i]->ID = 3 + i;
        set.Groups.Items[i]->Title.Set(groups[i]);
    }
    ASSERT_TRUE(set.Contacts.Resize(2));
    set.Contacts.Items[0]->ID = 301;
    set.Contacts.Items[0]->ContactUserID = 1001;
    set.Contacts.Items[0]->FirstName.Set("Jan");
    set.Contacts.Items[0]->LastName.Set("Novák");
    set.Contacts.Items[1]->ID = 302;
    set.Contacts.Items[1]->ContactUserID = 1002;
    set.Contacts.Items[1]->DisplayAs.Set("Eva S.");
    // The step runs once for each dialog that is opened. For EditRecord it fills the tick lists
    // and opens ShareWith from inside itself, which calls the step again for the ShareWith page.
    step = [&](TfrmUnidlgDLMR1& dialog) {
        if (dialog.Key == "EditRecord") {
            dialog.shareGroups.Clear();
            dialog.shareGroups.Add(3, true);
            dialog.shareGroups.Add(4, false);
            dialog.shareGroups.Add(5, true);
            dialog.shareContacts.Clear();
            dialog.shareContacts.Add(301, false);
            dialog.shareContacts.Add(302, true);
            dialog.UniDialog("ShareWith", 0, 0, 0, 0, 0, 0, 0, 0);
            return;
        }
        plat::TListBox& list = *dialog.shareWithPage->list5Skupiny;
        plat::TListBox& contacts = *dialog.shareWithPage->list5Kontakty;
        plat::testing::Flush();
        // Lines are 28 pixels high, so line n is probed at its middle, y = 28 * n + 14. The x of
        // 150 lies past the icon, on the line's background.
        EXPECT_EQ(plat::testing::Probe(list, 150, 14), plat::TColor(0x996600)) << "a ticked line";
        EXPECT_EQ(plat::testing::Probe(list, 150, 28 + 14), plat::TColor(0xFFFFFF)) << "an unticked line";
        EXPECT_EQ(plat::testing::Probe(list, 150, 56 + 14), plat::TColor(0x996600));
        EXPECT_EQ(plat::testing::Probe(list, 6 + 2, 28 + 6 + 2), plat::TColor(0x0000CC)) << "the icon at 6, 6";
        EXPECT_EQ(plat::testing::Probe(contacts, 6 + 2, 28 + 6 + 2), plat::TColor(0x00CC00));
        // Contact 301 is not ticked, so its line keeps the plain background.
        EXPECT_EQ(plat::testing::Probe(contacts, 150, 14), plat::TColor(0xFFFFFF));
        EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "share_with.png", kOutput));
        // A click repaints its line at once.
        list.SetItemIndex(1);
        list.OnClick(&list);
        plat::testing::Flush();
        EXPECT_EQ(plat::testing::Probe(list, 150, 28 + 14), plat::TColor(0x996600));
    };
    Main().UniDialog("EditRecord", nullptr, 0, 0, 0, 3, 0, 0, 0, 0);
    step = nullptr;
    // opened lists each dialog key in the order shown, so ShareWith must follow EditRecord.
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord", "ShareWith"}));
}

TEST_F(OrganizerPagesLookTest, EditingAnExistingOrganizer)
{
    TNPIMOrganizer& page = AddOrganizer(Account(0), kOwnPage, 10, 1);
    page.Title.Set("Tréninky oddílu");
    page.Note.Set("Rozpis tréninků a zápasů");
    page.Name.Set("treninky-oddilu");
    page.Type = 1;
    page.Visibility = 3;
    Open(
        "EditOrganizer",
        [&](TfrmUnidlgDLMR1& dialog) {
            plat::testing::Flush();
            EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "edit_organizer.png", kOutput));
        },
        static_cast<int32_t>(kOwnPage));
}

TEST_F(OrganizerPagesLookTest, ANewTag)
{
    Open("EditTag", [&](TfrmUnidlgDLMR1& dialog) {
        View.SetText("edit4Title", "Výlety", false, 0);
        plat::testing::Flush();
        EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "edit_tag.png", kOutput));
    });
}

} // namespace
} // namespace shell_test
