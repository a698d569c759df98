// The contact request page: what it shows of another user's request, and
// the accept and ignore answers kept in the data set for the online pass.

#include "foundation/dirs.h"
#include "model/contacts.h"
#include "model/contacts_requests.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/online_steps.h"
#include "platform/gui/button.h"
#include "platform/gui/image.h"
#include "platform/gui/label.h"
#include "platform/gui/picture.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/support/files.h"
#include "view/image_table.h"
#include "view/view_item.h"

#include <filesystem>

namespace shell_test {
namespace {

// Every request this fixture adds carries this id, and the bell's item carries it in its Tag.
constexpr uint32_t kRequestID = 9100;
// The requester's user id, which also names the folder its profile picture files are written to.
constexpr uint32_t kRequesterID = 88;

class ContactRequestTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        ImageTable.CreateBlankImage("imgUserPhotoBlankHeader32", 32, 32, 0);
        savedUserDir_ = Dirs.UserDir;
        // The user folder is moved to the fixture's home folder, so the picture files the test
        // writes and removes land there; TearDown puts the old folder back before the base
        // TearDown.
        Dirs.UserDir = TNString(home_.Path().c_str());
    }

    void TearDown() override
    {
        Dirs.UserDir = savedUserDir_;
        AccountPagesTest::TearDown();
    }

    // Grows the account's list by one and fills the new last item; a failed Resize is reported
    // without stopping the test.
    TNPIMContactsRequest& AddRequest(const char* fullName, int32_t account = 0)
    {
        TNPIMContactsRequests& requests = Account(account).ContactsRequests;
        EXPECT_TRUE(requests.Resize(requests.Count + 1));
        TNPIMContactsRequest& request = *requests.Items[requests.Count - 1];
        request.ID = kRequestID;
        request.UserID = kRequesterID;
        request.ContactUserID = kUserID;
        request.FullName.Set(fullName);
        return request;
    }

    // The bell's opener: the request id rides in the item's Tag, the
    // account in the last character of its name.
    void OpenFromBell(std::function<void(TfrmUnidlgDLMR1&)> during, int32_t account = 0)
    {
        // A local button with no owner; the name's last character, "0" or "1", selects the
        // account.
        plat::TButton item(nullptr);
        item.SetName("btnContactRequest_" + std::to_string(account));
        item.SetTag(kRequestID);
        step = std::move(during);
        Main().btnContactRequestClick(&item);
        step = nullptr;
    }

    static std::string LabelText(const char* name)
    {
        TNViewItem* item = View.GetComponent(name);
        return item != nullptr && item->Label(4) != nullptr ? item->Label(4)->Caption() : "<none>";
    }

    static int PictureWidth()
    {
        TNViewItem* item = View.GetComponent("img12ProfilePicture");
        // -1 when there is no item or no picture in its second image slot.
        return item != nullptr && item->Images[1].Get() != nullptr ? item->Images[1]->Picture().Width() : -1;
    }

    int QueuedRequests()
    {
        int count = 0;
        // Only entries with this id count; ForgetQueue empties the queue between rows.
        for (const QueueEntry& entry : QueuedItems())
            count += entry.ID == kRequestID ? 1 : 0;
        return count;
    }

    TNString savedUserDir_;
};

TEST_F(ContactRequestTest, AnUnknownRequestIsReportedAndNoWindowOpens)
{
    // No request was added, so the bell's id matches nothing: one error box and no page.
    OpenFromBell(nullptr);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Chyba: Požadavek kontaktu nebyl nalezen.");
    EXPECT_EQ(MessageBoxFields.Caption, "Chyba");
}

// The requester's picture shows once the picture fetch found it on disk
// (its word is the picture's id); otherwise the blank portrait.
TEST_F(ContactRequestTest, ShowsTheRequestersProfileAsPlainText)
{
    constexpr uint32_t kPicture = 552;
    constexpr int kBlank = 32;
    // The fixture picture's own width, read straight from the file; it must differ from the
    // blank's 32 so the rows can tell the two apart.
    const int onDisk = [] {
        plat::TPicture picture;
        picture.LoadFromFile(std::string(DALMORA_TEST_DATA_DIR) + "profile.jpg");
        return picture.Width();
    }();
    ASSERT_GT(onDisk, 0);
    ASSERT_NE(onDisk, kBlank);
    const std::string file = ProfilePictureFolder(kRequesterID) + std::to_string(kPicture) + ".jpg";
    struct Row {
        const char* name;
        bool full;
        uint32_t picture;
        int32_t pictureState;
        bool fileThere;
        int expectedWidth;
    };
    // The picture shows only when the state equals the picture's id and the file is there: state 1
    // with the file, or the matching state without it, both give the blank.
    const Row rows[] = {
        {"only a name, no picture", false, 0, 1, false, kBlank},
        {"all five texts and the picture on disk", true, kPicture, kPicture, true, onDisk},
        {"a picture still to fetch", false, kPicture, 1, true, kBlank},
        {"the word names the picture, the file is gone", false, kPicture, kPicture, false, kBlank},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Account(0).ContactsRequests.Clear();
        // Removed before each row, so a file written for an earlier row cannot carry over.
        std::filesystem::remove(file);
        if (row.fileThere)
            testing_support::WriteFile(file, testing_support::ReadFixture("profile.jpg"));
        TNPIMContactsRequest& request = AddRequest("Jan Novák");
        if (row.full) {
            // Markup, a query string with "&" and an ampersand in the company must come back
            // unchanged, as plain text.
            request.Bio.Set("<b>x</b>");
            request.Web.Set("https://example.test/?a=1&b=2");
            request.Company.Set("Anna & Jan");
            request.City.Set("Brno");
        }
        request.ProfilePicture = row.picture;
        request.ProfilePictureState = row.pictureState;
        std::vector<std::string> labels;
        int width = 0;
        std::string caption;
        opened.clear();
        OpenFromBell([&](TfrmUnidlgDLMR1& dialog) {
            caption = dialog.Caption();
            for (const char* name : {"label12FullName", "label12Bio", "label12Web", "label12Company", "label12City"})
                labels.push_back(LabelText(name));
            width = PictureWidth();
            EXPECT_NE(LabelText("label12Info").find("Uživatel Jan Novák Vás žádá"), std::string::npos);
            EXPECT_TRUE(dialog.btnVymazat->Visible());
            EXPECT_EQ(dialog.btnUlozit->Caption(), "Přidat uživatele do mých kontaktů");
        });
        ASSERT_EQ(opened, std::vector<std::string>{"ContactRequest"});
        EXPECT_EQ(caption, "Požadavek kontaktu");
        EXPECT_EQ(width, row.expectedWidth);
        if (row.full) {
            EXPECT_EQ(labels, (std::vector<std::string>{"Jan Novák", "<b>x</b>", "https://example.test/?a=1&b=2",
                                                        "Anna & Jan", "Brno"}));
            // After the page has closed, its label is no longer found among the components.
            TNViewItem* company = View.GetComponent("label12Company");
            EXPECT_EQ(company, nullptr) << "closed with the dialog";
        } else {
            EXPECT_EQ(labels, (std::vector<std::string>{"Jan Novák", "<none>", "<none>", "<none>", "<none>"}));
        }
        EXPECT_EQ(QueuedRequests(), 0) << "closing sends no answer";
    }
}

TEST_F(ContactRequestTest, BothAnswersAreKeptAndQueuedForThePass)
{
    struct Row {
        const char* name;
        bool accept;
        int32_t acceptance;
        const char* request;
    };
    // Accept stores 1 and ignore stores 2; each answer is sent to the service under its own
    // request name.
    const Row rows[] = {
        {"accept", true, 1, "accept-contact-request"},
        {"ignore", false, 2, "ignore-contact-request"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Account(0).ContactsRequests.Clear();
        ForgetQueue();
        AddRequest("Jan Novák");
        // The service gets a matching contacts-request record, with the requester and this user,
        // before the pass sends the answer.
        sync_.Seed(test_service::kContactsRequests,
                   {{"UserID", std::to_string(kRequesterID)}, {"ContactUserID", std::to_string(kUserID)}}, kRequestID);
        OpenFromBell([&](TfrmUnidlgDLMR1& dialog) {
            if (row.accept)
                dialog.btnUlozit->Click();
            else
                dialog.btnVymazat->Click();
            EXPECT_EQ(dialog.saved, 1);
        });
        const TNPIMContactsRequest& request = *Account(0).ContactsRequests.GetItemByID(kRequestID);
        EXPECT_EQ(request.AcceptanceType, row.acceptance);
        // The timestamp stays 0 after the answer; only the acceptance type is set.
        EXPECT_EQ(request.AcceptanceTimestamp, 0);
        EXPECT_EQ(QueuedRequests(), 1);

        // The pass sends the answer kept in the data set.
        const size_t before = Sent(row.request).size();
        online::onlineIgnoreOrAcceptContactsRequests();
        EXPECT_EQ(Sent(row.request).size(), before + 1);
    }
}

TEST_F(ContactRequestTest, TheBellOpensTheRequestOfItsAccount)
{
    SecondAccount();
    AddRequest("Jan Novák", 0);
    // Both accounts hold a request with the same id, so only the account chosen by the bell's item
    // tells them apart.
    AddRequest("Eva Malá", 1);
    for (int32_t account : {0, 1}) {
        SCOPED_TRACE(account);
        std::string info;
        int32_t index = -1;
        OpenFromBell(
            [&](TfrmUnidlgDLMR1& dialog) {
                info = LabelText("label12FullName");
                index = dialog.AccountIndex();
                dialog.btnVymazat->Click();
            },
            account);
        EXPECT_EQ(index, account);
        EXPECT_EQ(info, account == 0 ? "Jan Novák" : "Eva Malá");
        EXPECT_EQ(Account(account).ContactsRequests.GetItemByID(kRequestID)->AcceptanceType, 2);
        // Account 0's pass leaves account 1 at 0; on the second pass, account 0 is already at 2
        // from the first.
        EXPECT_EQ(Account(1 - account).ContactsRequests.GetItemByID(kRequestID)->AcceptanceType, account == 0 ? 0 : 2);
    }
}

// A restart between the answer and the pass: the data set read back from
// its file still holds the ignore, and the pass then sends it.
TEST_F(ContactRequestTest, AnIgnoreSurvivesARestartBeforeThePass)
{
    AddRequest("Jan Novák");
    sync_.Seed(test_service::kContactsRequests,
               {{"UserID", std::to_string(kRequesterID)}, {"ContactUserID", std::to_string(kUserID)}}, kRequestID);
    ForgetQueue();
    OpenFromBell([&](TfrmUnidlgDLMR1& dialog) { dialog.btnVymazat->Click(); });
    // Written, the file read again from disk, and the set loaded from it.
    ASSERT_TRUE(Account(0).Save(false, false));
    data_->Reopen();
    Account(0).ContactsRequests.Clear();
    Account(0).Load(nullptr);

    const TNPIMContactsRequest* request = Account(0).ContactsRequests.GetItemByID(kRequestID);
    ASSERT_NE(request, nullptr) << "read back from the file";
    EXPECT_EQ(request->AcceptanceType, 2);
    EXPECT_EQ(request->AcceptanceTimestamp, 0);
    EXPECT_EQ(std::string(request->FullName.View()), "Jan Novák");
    online::onlineIgnoreOrAcceptContactsRequests();
    EXPECT_EQ(Sent("ignore-contact-request").size(), 1u);
    EXPECT_TRUE(Sent("accept-contact-request").empty());
}

TEST_F(ContactRequestTest, ARequestRemovedWhileOpenChangesNothing)
{
    AddRequest("Jan Novák");
    ForgetQueue();
    OpenFromBell([&](TfrmUnidlgDLMR1& dialog) {
        {
            // Cleared under the model's write lock while the page is still open; Save then finds
            // no request, so nothing is queued and no box shows.
            TNModelWriteGuard lock;
            Account(0).ContactsRequests.Clear();
        }
        dialog.btnUlozit->Click();
        EXPECT_EQ(dialog.saved, 1);
    });
    EXPECT_EQ(QueuedRequests(), 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace shell_test
