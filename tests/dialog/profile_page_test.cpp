// The basic profile page: its checks, the names sent at once and kept for
// the next pass when the service refuses, and the mandatory dialog.

#include "dialog/account_pages.h"
#include "model/model_lock.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/tray_icon.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/service/form_decoder.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace shell_test {
namespace {

// Drives the profile page of the account dialog and checks what it shows, which typed names raise
// a message box, what reaches the in-process service and what is left in the shared account state
// `g`. The helpers work as a pair: StoreNames seeds the stored names, and Save types two names and
// presses the save button inside an opened dialog. Results are read back through `boxes`, `Sent`
// and `g`, which build up across the rows of one test, so each row clears or counts them before it
// acts. The mandatory case is reached through the main window's clock tick instead of Open, and
// the `step` callback does the typing.
class ProfilePageTest : public AccountPagesTest {
protected:
    void StoreNames(const char* first, const char* last)
    {
        // Both stored names are written in one account update so every table row starts from known
        // names; the pending NewFirstName and NewLastName fields are left as they are.
        g.UpdateAccount([&](TNAccount& account) {
            account.FirstName.Set(first);
            account.LastName.Set(last);
        });
    }

    // Types the names and presses OK; whether the dialog closed.
    bool Save(const char* first, const char* last, int32_t mandatory = 0)
    {
        // The outcome is captured inside the callback, right after the click, while the dialog is
        // still open.
        bool closed = false;
        Open(
            "BasicProfileSettings",
            [&](TfrmUnidlgDLMR1& dialog) {
                dialog.profilePage->edit11FirstName->SetText(first);
                dialog.profilePage->edit11LastName->SetText(last);
                dialog.btnUlozit->Click();
                // A nonzero `saved` after the click counts as the dialog having closed on OK; a
                // failed name check leaves it at zero.
                closed = dialog.saved != 0;
                // A mandatory dialog stays until names are stored (see the mandatory test), so
                // `saved` is set by hand to let this pass end; `closed` was taken first and still
                // reports the real outcome.
                if (!closed && mandatory != 0)
                    dialog.saved = 1;
            },
            mandatory);
        return closed;
    }
};

TEST_F(ProfilePageTest, ShowsTheStoredOrPendingNamesAndTheAccount)
{
    // Only the pending first name is set next to a stored last name, so the first edit must show
    // NewFirstName while FirstName is empty.
    g.UpdateAccount([](TNAccount& account) {
        account.NewFirstName.Set("Jana");
        account.LastName.Set("Dvořáková");
        account.UserName.Set(kLogin);
        account.Email.Set("alice@example.test");
    });
    Open("BasicProfileSettings", [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(dialog.profilePage->edit11FirstName->Text(), "Jana");
        EXPECT_EQ(dialog.profilePage->edit11LastName->Text(), "Dvořáková");
        EXPECT_EQ(dialog.profilePage->label11UserID->Caption(), std::to_string(kUserID));
        EXPECT_EQ(dialog.profilePage->label11Username->Caption(), kLogin);
        EXPECT_EQ(dialog.profilePage->label11Email->Caption(), "alice@example.test");
        // Focus is expected to start in the first-name edit.
        EXPECT_EQ(dialog.ActiveControl(), dialog.profilePage->edit11FirstName);
    });
}

TEST_F(ProfilePageTest, ChecksTheNamesAndSendsOnlyAChange)
{
    struct Row {
        const char* name;
        const char* storedFirst;
        const char* storedLast;
        const char* first;
        const char* last;
        bool closes;
        const char* box;
        const char* sentFirst;
        const char* sentLast;
    };
    // Each row gives the stored names, the typed names, whether the dialog closes, the one
    // expected box text and the names expected in the request; a null sentFirst means no request.
    // For example, typed " Novák " against stored "Novák" counts as unchanged after trimming, so
    // the dialog closes and nothing is sent.
    const Row rows[] = {
        {"blanks are trimmed", "", "", "  Jan ", " Novák", true, nullptr, "Jan", "Novák"},
        {"unchanged names", "Jan", "Novák", "Jan", " Novák ", true, nullptr, nullptr, nullptr},
        {"an empty first name", "", "", "  ", "Novák", false, "Chyba: Položka \"Křestní jméno\" nesmí být prázdná!",
         nullptr, nullptr},
        {"an empty last name", "Jan", "Novák", "Jan", "", false, "Chyba: Položka \"Příjmení\" nesmí být prázdná!",
         nullptr, nullptr},
        {"an ampersand", "Jan", "Novák", "Anna & Jan", "Nováková", true, nullptr, "Anna & Jan", "Nováková"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoreNames(row.storedFirst, row.storedLast);
        // Both the boxes and the request log carry over from earlier rows, so the boxes are
        // cleared and the request count is taken before the save.
        boxes.clear();
        const size_t sentBefore = Sent("save-basic-profile-settings").size();
        EXPECT_EQ(Save(row.first, row.last), row.closes);
        if (row.box != nullptr) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], row.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        const auto sent = Sent("save-basic-profile-settings");
        if (row.sentFirst == nullptr) {
            EXPECT_EQ(sent.size(), sentBefore);
            continue;
        }
        ASSERT_EQ(sent.size(), sentBefore + 1);
        EXPECT_EQ(test_service::FieldValue(sent.back().Fields, "FirstName"), row.sentFirst);
        EXPECT_EQ(test_service::FieldValue(sent.back().Fields, "LastName"), row.sentLast);
        // After a sent save, the stored FirstName must equal the sent value, the pending flag must
        // be back at 0, and an organizer refresh must have been requested.
        EXPECT_EQ(std::string(g.Account().FirstName.View()), row.sentFirst) << "the service's answer taken";
        EXPECT_EQ(g.pleaseSaveBasicProfileSettings.load(), 0);
        EXPECT_EQ(Sent("get-users-organizers").empty(), false);
    }
}

TEST_F(ProfilePageTest, ARefusedSaveStaysPendingForTheNextPass)
{
    // With the save refused, the dialog still closes, pleaseSaveBasicProfileSettings is raised to
    // 1 and the typed names stay in the New* fields for a later pass.
    accounts_.ArmApiFault("save-basic-profile-settings", test_service::ApiFault::Refuse());
    EXPECT_TRUE(Save("Jan", "Novák"));
    EXPECT_EQ(g.pleaseSaveBasicProfileSettings.load(), 1);
    EXPECT_EQ(std::string(g.Account().NewFirstName.View()), "Jan");
    EXPECT_EQ(std::string(g.Account().NewLastName.View()), "Novák");
}

TEST_F(ProfilePageTest, AMandatoryDialogStaysUntilNamesAreStored)
{
    // Pressing close first must leave the dialog visible; only the valid save that follows lets it
    // go.
    bool stayed = false;
    // The clock's prompt opens it, with the mandatory flag, for a signed-in
    // user without names.
    step = [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(dialog.Key, "BasicProfileSettings");
        dialog.btnZavrit->Click();
        stayed = dialog.Visible();
        dialog.profilePage->edit11FirstName->SetText("Jan");
        dialog.profilePage->edit11LastName->SetText("Novák");
        dialog.btnUlozit->Click();
    };
    // The application is shown before the clock tick fires, and that tick is the path that opens
    // the mandatory dialog.
    Main().trayIcon->ShowApplication();
    Main().timerHodinyTimer();
    // Asked from the loop once the tick has returned.
    plat::testing::Flush();
    // `step` is cleared so that no later dialog is driven by this callback.
    step = nullptr;
    ASSERT_EQ(opened, std::vector<std::string>{"BasicProfileSettings"});
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(boxes.empty());
    // `rfind(..., 0) == 0` is a prefix test: the first box must begin with the mandatory notice.
    EXPECT_EQ(boxes[0].rfind("Nastavte svůj profil: Toto okno nelze zavřít", 0), 0u) << boxes[0];
    EXPECT_EQ(Sent("save-basic-profile-settings").size(), 1u);
}

TEST_F(ProfilePageTest, TheModelLockIsFreeDuringBothRequests)
{
    std::atomic<int> freeDuring{0};
    // The probe runs inside each service request and tries the model write lock from another
    // thread without waiting, so the counter rises only if the dialog holds no model lock while it
    // waits for the answer. The join finishes the check before the reply goes back.
    auto probe = [&](const test_service::FormFields&, const test_service::Account*) {
        std::thread other([&] {
            TNModelWriteGuard lock(std::try_to_lock);
            if (lock.Held())
                ++freeDuring;
        });
        other.join();
        return std::string("<handshake>1</handshake><success>1</success>");
    };
    accounts_.RouteApi("save-basic-profile-settings", probe);
    accounts_.RouteApi("get-users-organizers", probe);
    EXPECT_TRUE(Save("Jan", "Novák"));
    // Both routes use the probe, so 2 means that the save and the organizer refresh both ran with
    // the lock free.
    EXPECT_EQ(freeDuring.load(), 2);
}

} // namespace
} // namespace shell_test
