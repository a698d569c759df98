// The account pages as they are drawn: the wizard refusing a password, a
// contact request with its whole profile, the primary e-mail change.

#include "dialog/account_pages.h"
#include "model/contacts_requests.h"
#include "model/pim.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/support/golden_paths.h"
#include "view/image_table.h"

namespace shell_test {
namespace {

using golden_paths::kGoldens;
using golden_paths::kOutput;

// Uses the account pages' fixture unchanged; each test opens one page, draws it and matches it
// against a golden picture.
class AccountPagesLookTest : public AccountPagesTest {};

TEST_F(AccountPagesLookTest, TheWizardRefusingAPassword)
{
    // Signed out, with a user path already set, as the new-user wizard starts.
    g.UserLoginStatus = 0;
    g.NewAccount.Update([](TNNewAccountState::Texts& texts) { texts.UserPath.Set("novy-uzivatel"); });
    Open("NewUser", [&](TfrmUnidlgDLMR1& dialog) {
        TNNewUserPage& page = *dialog.newUserPage;
        // Straight to the password step, as Continue from a free name goes.
        dialog.Params[1] = 1;
        // The fixture's timers move on 500 ms and then in four 50 ms steps, so the page's timed
        // work has run before the text is typed.
        timers_->Advance(500);
        for (int i = 0; i < 4; ++i)
            timers_->Advance(50);
        // A password with a space and symbols, which the wizard refuses.
        page.edit6Value->SetText("a b!?&+_");
        plat::testing::Flush();
        EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "new_account_password.png", kOutput));
    });
}

TEST_F(AccountPagesLookTest, AContactRequestWithItsWholeProfile)
{
    // A plain grey 32x32 picture under that name, so the golden picture does not depend on an
    // image file.
    ImageTable.CreateBlankImage("imgUserPhotoBlankHeader32", 32, 32, 0xC0C0C0);
    TNPIMContactsRequests& requests = Account(0).ContactsRequests;
    ASSERT_TRUE(requests.Resize(1));
    TNPIMContactsRequest& request = *requests.Items[0];
    request.ID = 9100;
    request.FullName.Set("Jan Novák");
    request.Bio.Set("Fotograf a cestovatel.");
    request.Web.Set("https://jan.example/");
    request.Company.Set("Novák & syn");
    request.City.Set("Brno");
    // The request's id 9100 goes in as i1 to choose which request the page shows.
    Open(
        "ContactRequest",
        [&](TfrmUnidlgDLMR1& dialog) {
            plat::testing::Flush();
            EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "contact_request.png", kOutput));
        },
        9100);
}

TEST_F(AccountPagesLookTest, ThePrimaryEmailChange)
{
    g.UpdateAccount([](TNAccount& account) { account.Email.Set("alice@example.test"); });
    // i1 is 1 for this page.
    Open(
        "ChangeEmail",
        [&](TfrmUnidlgDLMR1& dialog) {
            plat::testing::Flush();
            EXPECT_TRUE(plat::testing::MatchesGolden(dialog, kGoldens + "change_email.png", kOutput));
        },
        1);
}

} // namespace
} // namespace shell_test
