// The display texts of organizers and whether the user may write in them.

#include "mainwindow/pages/organizer_titles.h"

#include "tests/mainwindow/pages_fixture.h"

#include "foundation/pim_array.h"
#include "model/contacts.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "online/global.h"

#include <gtest/gtest.h>

#include <string>

namespace shell_test {
namespace {

// Each case copies the base user's sources and changes one or two fields, so it shows which source
// wins once the earlier ones give no text, such as the title "Rodina" winning over the user's
// name.
TEST(OrganizerDisplayTitle, TakesTheFirstSourceThatGivesAText)
{
    TNOrganizerTitleSources user;
    user.ProfileSetUp = true;
    user.FirstName = "Jan";
    user.LastName = "Novák";
    user.OwnerID = 77;
    user.OwnerIsUser = true;
    user.Origin = 1;
    user.ID = 501;
    struct Case {
        const char* name;
        TNOrganizerTitleSources sources;
        const char* title;
    };
    // Takes the sources by value, so each change applies to a fresh copy and never leaks into
    // `user` or into the next case.
    auto with = [](TNOrganizerTitleSources s, auto change) {
        change(s);
        return s;
    };
    const Case cases[] = {
        {"the user's untitled main calendar", user, "Jan Novák"},
        {"a title", with(user, [](auto& s) { s.Title = "Rodina"; }), "Rodina"},
        {"the user's own other calendar", with(user, [](auto& s) { s.Origin = 10; }), "Jan Novák"},
        {"another owner's name",
         with(user,
              [](auto& s) {
                  s.OwnerIsUser = false;
                  s.OwnerContactName = "Eva Malá";
              }),
         "Eva Malá"},
        {"the user's own organizer",
         with(user,
              [](auto& s) {
                  s.OwnerID = 0;
                  s.UsersOwn = true;
              }),
         "Můj kalendář"},
        {"an owner without contact",
         with(user,
              [](auto& s) {
                  s.OwnerIsUser = false;
                  s.WebName = "rodina";
              }),
         "rodina"},
        {"nothing but the id",
         with(user,
              [](auto& s) {
                  s.OwnerID = 0;
                  s.ID = 77;
              }),
         "OrganizerID: 77"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrganizerDisplayTitle(c.sources), c.title) << c.name;
}

// Fixture that gives the signed-in account a name and makes kOrganizerID its own organizer.
class AccessibleOrganizer : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        g.UpdateAccount([](TNAccount& account) {
            account.FirstName.Set("Jan");
            account.LastName.Set("Novák");
            account.UserOrganizerID = kOrganizerID;
        });
    }
    void TearDown() override
    {
        // Resets the whole account, so no name or organizer id carries over into later tests.
        g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
        PagesTest::TearDown();
    }
    // Grows the first account's contacts by one and fills the new last item; a failed Resize ends
    // only this helper, through ASSERT_TRUE.
    void AddContact(uint32_t userId, const char* first, const char* last)
    {
        TNPIMContacts& contacts = Account(0).Contacts;
        ASSERT_TRUE(contacts.Resize(contacts.Count + 1));
        TNPIMContact& contact = *contacts.Items[contacts.Count - 1];
        contact.ContactUserID = userId;
        contact.FirstName.Set(first);
        contact.LastName.Set(last);
    }
};

TEST_F(AccessibleOrganizer, FillsTitlesAndTellsWhetherTheUserMayWrite)
{
    // Contact 88 is what gives "Eva Malá" to the organizers whose UserID is 88; UserID 99 has no
    // contact.
    AddContact(88, "Eva", "Malá");
    TNPIMOrganizer& own = *Account(0).Organizers.GetOrganizerByID(kOrganizerID);
    TNPIMOrganizer& followed = AddOrganizer(Account(0), 601, 50, 1);
    followed.UserID = 88;
    TNPIMOrganizer& cached = AddOrganizer(Account(0), 602, 10);
    // A ReadableTitle already set is expected to stay as it is.
    cached.ReadableTitle.Set("Dříve");
    TNPIMOrganizer& page = AddOrganizer(Account(0), 603, 20, 5);
    page.UserID = 88;
    TNPIMOrganizer& stranger = AddOrganizer(Account(0), 604, 20, 5);
    stranger.UserID = 99;
    struct Case {
        TNPIMOrganizer* organizer;
        bool accessible;
        const char* title;
        const char* owner;
    };
    const Case cases[] = {
        {&own, true, "Jan Novák", ""},  {&followed, false, "Eva Malá", ""}, {&cached, true, "Dříve", ""},
        {&page, false, "", "Eva Malá"}, {&stranger, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.organizer->ID);
        // Seeded with the opposite of the expected value, so the check proves that
        // GetAccessibleOrganizer wrote the flag.
        bool accessible = !c.accessible;
        Main().GetAccessibleOrganizer(c.organizer, accessible);
        EXPECT_EQ(accessible, c.accessible);
        EXPECT_EQ(c.organizer->ReadableTitle.View(), c.title);
        EXPECT_EQ(c.organizer->SecondTitle.View(), c.owner);
    }
    // Only the organizer without a contact, 604, is expected to log, once with its id and once
    // with its UserID.
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::GetAccessibleOrganizer][B][NULL] contact = NULL; organizer->ID = 604"), 1);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::GetAccessibleOrganizer][B][NULL] organizer->UserID = 99"), 1);
}

TEST_F(AccessibleOrganizer, LeavesMissingAndDeletedOrganizersAlone)
{
    // Starts true so that the checks below prove the call cleared it, both for null and for a
    // deleted organizer.
    bool accessible = true;
    Main().GetAccessibleOrganizer(nullptr, accessible);
    EXPECT_FALSE(accessible);
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::GetAccessibleOrganizer][ERROR] organizer = NULL"), 1);

    TNPIMOrganizer& deleted = AddOrganizer(Account(0), 605);
    deleted.Deleted = 1;
    accessible = true;
    Main().GetAccessibleOrganizer(&deleted, accessible);
    EXPECT_FALSE(accessible);
    // The deleted organizer is expected to get no title filled in.
    EXPECT_TRUE(deleted.ReadableTitle.IsEmpty());
}

} // namespace
} // namespace shell_test
