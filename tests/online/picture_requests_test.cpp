// The picture requests and the picture cache, through the real transport
// against the test service's item store and picture files.

#include "foundation/dirs.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/login.h"
#include "online/window_state.h"
#include "platform/core/disk.h"
#include "platform/core/file.h"
#include "platform/core/thread.h"
#include "platform/testing/fake_clock.h"
#include "tests/online/sync_world.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace online_test {
namespace {

// Status texts arrive from whichever thread sets them, so the list is guarded by a mutex.
std::mutex statusMutex;
std::vector<std::string> statusTexts;

// Replaces the status-bar hook. Each call is recorded as "item:text", for example "7:" for an
// empty text on item 7.
void RecordStatusText(int32_t item, const char* text)
{
    std::lock_guard<std::mutex> guard(statusMutex);
    statusTexts.push_back(std::to_string(item) + ":" + text);
}

// Read by the pass's threads while a test changes it.
std::atomic<uint64_t> fakeFreeBytes{0};
// The free-space provider always succeeds and reports whatever the test last stored in
// fakeFreeBytes.
bool FakeFreeSpace(const std::string&, uint64_t& bytes)
{
    bytes = fakeFreeBytes;
    return true;
}

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

class PictureRequestTest : public SyncWorld {
protected:
    void SetUp() override
    {
        SyncWorld::SetUp();
        // The service serves picture files. Pictures 42 and 43 hold the fixture bytes, and any
        // other id, such as 77, is unknown to it.
        sync_.ServePictures(service_);
        jpeg_ = testing_support::ReadFixture("picture.jpg");
        ASSERT_FALSE(jpeg_.empty());
        sync_.SeedPicture(42, jpeg_);
        sync_.SeedPicture(43, jpeg_);
        statusTexts.clear();
        ViewHooks.SetStatusBarText = &RecordStatusText;
        // Pictures are asked for only with 3 GiB free: plenty here, so that
        // a nearly full disk of the machine decides nothing.
        fakeFreeBytes = 100 * kGiB;
        plat::SetFreeSpaceProvider(&FakeFreeSpace);
    }
    void TearDown() override
    {
        // Both hooks go back to null after the base teardown, so no later test calls into this
        // fixture's state.
        SyncWorld::TearDown();
        ViewHooks.SetStatusBarText = nullptr;
        plat::SetFreeSpaceProvider(nullptr);
    }

    // Seeds a record in organizer 501 whose main picture is `picture`.
    uint32_t SeedPictured(uint32_t id, uint32_t picture)
    {
        return sync_.Seed(test_service::kRecords,
                          {{"OrganizerID", "501"}, {"Text", "Obr\xE1zek"}, {"MainPicture", std::to_string(picture)}},
                          id);
    }

    std::string Folder(uint32_t record) const
    {
        return std::string(Dirs.UserDir.View()) + "127.0.0.1:" + std::to_string(service_.Port()) + "/Pictures/501/" +
               std::to_string(record) + "/";
    }

    // Sets the picture widths asked for, under the write lock. std::copy writes into
    // PictureWidths, so the list must fit that array.
    void SetRecordWidths(const std::vector<int32_t>& widths)
    {
        TNModelWriteGuard lock;
        TNPIMRecords& records = *PIM[0]->Records;
        records.PictureWidthsCount = static_cast<int32_t>(widths.size());
        std::copy(widths.begin(), widths.end(), records.PictureWidths);
    }

    // The tables expect the picture id here after a success, and 1 after a 404 or a refused
    // address.
    uint32_t LastMainPicture(uint32_t id) const
    {
        TNModelReadGuard lock;
        return PIM[0]->Records->GetRecordByID(id)->Extras().lastMainPicture;
    }

    size_t PictureRequests() const { return accounts_.RequestsNamed("get-record-picture").size(); }

    std::string jpeg_;
};

TEST_F(PictureRequestTest, RecordPicturesTable)
{
    SeedPictured(9001, 42);
    SeedPictured(9002, 43);
    SeedPictured(9003, 42);
    SeedPictured(9004, 77);
    SignIn();
    // 9002's picture is already in the cache.
    std::filesystem::create_directories(Folder(9002));
    ASSERT_TRUE(plat::WriteFileAtomically(Folder(9002) + "43.jpg", jpeg_));

    struct Row {
        const char* name;
        uint32_t record;
        std::vector<int32_t> widths;
        size_t requests;
        std::vector<std::string> files;
        uint32_t last;
    };
    // A first fetch stores the picture plus one "-w<width>" file per width. A repeat, or a file
    // already on disk, asks for nothing. Picture 77 gives a 404 with no files and is not asked for
    // again at once.
    const Row rows[] = {
        {"widths 64 and 128", 9001, {64, 128}, 1, {"42.jpg", "42-w64.jpg", "42-w128.jpg"}, 42},
        {"already fetched", 9001, {64, 128}, 0, {"42.jpg", "42-w64.jpg", "42-w128.jpg"}, 42},
        {"file on disk", 9002, {64, 128}, 0, {"43.jpg"}, 43},
        {"no widths", 9003, {}, 1, {"42.jpg"}, 42},
        {"unknown picture (404)", 9004, {64}, 1, {}, 1},
        {"404 not asked again at once", 9004, {64}, 0, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetRecordWidths(row.widths);
        size_t before = PictureRequests();
        g.Sync2GetOneRecordPictures(row.record);
        EXPECT_EQ(PictureRequests() - before, row.requests);
        // Every expected file must hold the fixture bytes, and the folder must hold exactly those
        // files and no others.
        for (const std::string& file : row.files)
            EXPECT_EQ(testing_support::ReadFile(Folder(row.record) + file), jpeg_) << file;
        size_t held = 0;
        if (std::filesystem::exists(Folder(row.record)))
            for (const auto& entry : std::filesystem::directory_iterator(Folder(row.record)))
                held += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(held, row.files.size());
        EXPECT_EQ(LastMainPicture(row.record), row.last);
    }

    // The raw bodies carry the request name percent-encoded. Three posts are expected: for 9001,
    // 9003 and 9004.
    std::vector<test_service::LoggedRequest> posts;
    for (const test_service::LoggedRequest& logged : service_.Requests())
        if (logged.Body.find("get%2Drecord%2Dpicture") != std::string::npos)
            posts.push_back(logged);
    ASSERT_EQ(posts.size(), 3u);
    // The widths travel percent-encoded as "64%3B128%3B", with their count of 2.
    EXPECT_NE(posts[0].Body.find("&RecordID=9001&OrganizerID=501&RequestedWidthsCount=2&RequestedWidths=64%3B128%3B"),
              std::string::npos)
        << posts[0].Body;
    // With no widths the body ends in an empty RequestedWidths field.
    const std::string noWidths = "&RecordID=9003&OrganizerID=501&RequestedWidthsCount=0&RequestedWidths=";
    ASSERT_GE(posts[1].Body.size(), noWidths.size());
    EXPECT_EQ(posts[1].Body.substr(posts[1].Body.size() - noWidths.size()), noWidths);
    EXPECT_TRUE(service_.Violations().empty());
}

TEST_F(PictureRequestTest, OnlyHttpAddressesAreFetched)
{
    SeedPictured(9001, 42);
    SignIn();
    const std::string port = std::to_string(service_.Port());
    // A file URL, an ftp URL on the service's own port, and a bare path: none of them is http.
    for (const std::string& address : {std::string("file:///x.jpg"), "ftp://127.0.0.1:" + port + "/pictures/42.jpg",
                                       std::string("/pictures/42.jpg")}) {
        SCOPED_TRACE(address);
        // The answer names the address; the lambda captures it by reference, which stays valid
        // within this iteration.
        accounts_.RouteApi("get-record-picture", [&](const test_service::FormFields&, const test_service::Account*) {
            return "<handshake>1</handshake>" + test_service::Element("picture-url", address);
        });
        service_.ClearLogs();
        g.Sync2GetOneRecordPictures(9001);
        // Every logged request is a POST, so no download of the picture was attempted. Nothing is
        // stored, and lastMainPicture is 1.
        for (const test_service::LoggedRequest& logged : service_.Requests())
            EXPECT_EQ(logged.Method, "POST") << logged.Target;
        EXPECT_FALSE(std::filesystem::exists(Folder(9001) + "42.jpg"));
        EXPECT_EQ(LastMainPicture(9001), 1u);
    }
}

// A picture the service gives no usable address for is asked for again
// after a wait that doubles from a minute up to an hour, not at every look,
// and its failure is logged once; a picture that then comes is shown.
TEST_F(PictureRequestTest, ARefusedPictureIsAskedForAHandfulOfTimesAnHourAndLoggedOnce)
{
    SeedPictured(9001, 42);
    SignIn();
    // A bare file name, not an http address, is refused.
    accounts_.RouteApi("get-record-picture", [](const test_service::FormFields&, const test_service::Account*) {
        return "<handshake>1</handshake>" + test_service::Element("picture-url", "42.jpg");
    });
    // The fake clock starts at the current time, and each step advances it by 6000 ms.
    plat::testing::ScopedFakeClock clock(plat::UnixSeconds());
    const size_t before = PictureRequests();
    // A look every 6 s for an hour: at 0, 1, 3, 7, 15 and 31 minutes.
    for (int second = 0; second < 3600; second += 6) {
        g.Sync2GetOneRecordPictures(9001);
        clock->Advance(6000);
    }
    // Six requests in the hour, matching the doubling waits.
    EXPECT_EQ(PictureRequests() - before, 6u);
    EXPECT_EQ(LogLinesContaining("picture-url refused: 42.jpg"), 1);

    // Once the wait has run out, a full http address is fetched and shown.
    accounts_.RouteApi("get-record-picture", [&](const test_service::FormFields&, const test_service::Account*) {
        return "<handshake>1</handshake>" +
               test_service::Element("picture-url", service_.BaseUrl() + "/pictures/42.jpg");
    });
    clock->Advance(TNGlobal::kPictureLongestDelayMs);
    g.Sync2GetOneRecordPictures(9001);
    EXPECT_EQ(testing_support::ReadFile(Folder(9001) + "42.jpg"), jpeg_);
    EXPECT_EQ(LastMainPicture(9001), 42u);
}

TEST_F(PictureRequestTest, TooLittleFreeSpaceAsksForNothingUntilTheNextGoodCheck)
{
    SeedPictured(9001, 42);
    SignIn();
    // The threshold is 3 GiB: one byte short asks for nothing and puts a text on status item 7.
    fakeFreeBytes = 3 * kGiB - 1;
    g.Sync2GetOneRecordPictures(9001);
    // Pump runs the main-loop tasks queued by the call before the counts are read.
    Pump();
    EXPECT_EQ(PictureRequests(), 0u);
    {
        std::lock_guard<std::mutex> guard(statusMutex);
        ASSERT_EQ(statusTexts.size(), 1u);
        EXPECT_EQ(statusTexts[0], "7:Málo místa na disku");
    }
    // At exactly 3 GiB the picture is fetched, and item 7's text is cleared with an empty string.
    fakeFreeBytes = 3 * kGiB;
    g.Sync2GetOneRecordPictures(9001);
    Pump();
    EXPECT_EQ(PictureRequests(), 1u);
    EXPECT_EQ(LastMainPicture(9001), 42u);
    std::lock_guard<std::mutex> guard(statusMutex);
    ASSERT_EQ(statusTexts.size(), 2u);
    EXPECT_EQ(statusTexts[1], "7:");
}

// The tags a job posted, by running it and taking them on the main loop.
class PictureJobTest : public PictureRequestTest {
protected:
    // Counts the __uiUpdateShownData_NoSync tags taken on the main loop before and after running
    // one TLogin job with the given tag and record.
    int RunJobCountingTag9(int32_t tag, uint32_t recordId)
    {
        auto count = [&] {
            auto taken = host_->TakenTags();
            return static_cast<int>(std::count_if(taken.begin(), taken.end(), [](const auto& entry) {
                return entry.first == __uiUpdateShownData_NoSync;
            }));
        };
        Pump();
        int before = count();
        auto* job = new TLogin();
        job->Tag = tag;
        job->RecordID = recordId;
        // Resume starts the job's thread. The test then waits for all running threads and pumps
        // until no UI tag is left, so every tag posted has been taken.
        EXPECT_TRUE(job->Resume());
        EXPECT_TRUE(plat::WaitForRunningThreads(60000));
        EXPECT_TRUE(PumpUntil([] { return g.uiTags.Count() == 0; }));
        return count() - before;
    }
};

TEST_F(PictureJobTest, Job6PostsATagOnlyWhenSomethingCameAndJob9Always)
{
    SeedPictured(9001, 42);
    SignIn();
    // Nothing on screen, no organizer icons: nothing comes.
    EXPECT_EQ(RunJobCountingTag9(6, 0), 0);
    // Job 9 posts the tag on every run, even the second one that fetches nothing; only one picture
    // request is made.
    EXPECT_EQ(RunJobCountingTag9(9, 9001), 1);
    EXPECT_EQ(RunJobCountingTag9(9, 9001), 1);
    EXPECT_EQ(PictureRequests(), 1u);

    // An organizer icon comes with job 6.
    sync_.Change(test_service::kOrganizers, 501, {{"CalendarIcon", "43"}});
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(RunJobCountingTag9(6, 0), 1);
    const std::string folder =
        std::string(Dirs.UserDir.View()) + "127.0.0.1:" + std::to_string(service_.Port()) + "/Organizers/501/";
    EXPECT_EQ(testing_support::ReadFile(folder + "43.jpg"), jpeg_);
    EXPECT_EQ(testing_support::ReadFile(folder + "43-w720.jpg"), jpeg_);
}

TEST_F(PictureJobTest, Job6WalksTheShownRecordsSnapshot)
{
    SeedPictured(9001, 42);
    SeedPictured(9002, 43);
    SignIn();
    // Job 6 fetches the main pictures of both shown records, with no __uiUpdateShownData_NoSync
    // tag expected. The snapshot is then emptied so it does not outlast this test.
    WindowState.SetShownRecords({{9001, 0}, {9002, 0}});
    EXPECT_EQ(RunJobCountingTag9(6, 0), 0);
    EXPECT_EQ(LastMainPicture(9001), 42u);
    EXPECT_EQ(LastMainPicture(9002), 43u);
    WindowState.SetShownRecords({});
}

TEST_F(PictureRequestTest, ProfilePicturesOfContactsRequestsAndTheUser)
{
    sync_.SeedPicture(50, jpeg_);
    sync_.SeedPicture(51, jpeg_);
    sync_.SeedPicture(52, jpeg_);
    // Contact Bob (user 2002) has picture 50, and Cyril's contact request has picture 51.
    sync_.Seed(test_service::kContacts, {{"UserID", std::to_string(kAliceID)},
                                         {"ContactUserID", "2002"},
                                         {"FirstName", "Bob"},
                                         {"ProfilePicture", "50"}});
    uint32_t request = sync_.Seed(test_service::kContactsRequests, {{"UserID", "3003"},
                                                                    {"ContactUserID", std::to_string(kAliceID)},
                                                                    {"FullName", "Cyril"},
                                                                    {"ProfilePicture", "51"}});
    SignIn();
    const std::string profiles =
        std::string(Dirs.UserDir.View()) + "127.0.0.1:" + std::to_string(service_.Port()) + "/Profiles/";
    // The contact's picture gets a 64-wide copy; the contact request's picture gets none, and its
    // requests carry an empty RequestedWidths.
    EXPECT_EQ(testing_support::ReadFile(profiles + "2002/50.jpg"), jpeg_);
    EXPECT_EQ(testing_support::ReadFile(profiles + "2002/50-w64.jpg"), jpeg_);
    EXPECT_EQ(testing_support::ReadFile(profiles + "3003/51.jpg"), jpeg_);
    EXPECT_FALSE(std::filesystem::exists(profiles + "3003/51-w64.jpg"));
    for (const test_service::ApiRequest& asked : accounts_.RequestsNamed("get-user-profile-picture")) {
        bool contactRequest = test_service::FieldValue(asked.Fields, "ContactUserID") == "3003";
        EXPECT_EQ(test_service::FieldValue(asked.Fields, "RequestedWidths").empty(), contactRequest);
    }

    // A new picture of the contact request comes with a download: Add
    // resets its state and the next pass fetches it.
    sync_.Change(test_service::kContactsRequests, request, {{"ProfilePicture", "52"}});
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(testing_support::ReadFile(profiles + "3003/52.jpg"), jpeg_);
    TNModelReadGuard lock;
    // ProfilePictureState holds the new picture id, 52.
    EXPECT_EQ(PIM[0]->ContactsRequests.GetItemByID(request)->ProfilePictureState, 52);
}

TEST_F(PictureJobTest, TheUsersOwnPictureAndThePublicOrganizersIcons)
{
    // Bob has a profile picture.
    test_service::Account bob;
    // Bob owns organizer 601 and profile picture 44. Public organizer 700 has calendar icon 45.
    bob.UserID = 1002;
    bob.Password = "heslo";
    bob.UserName = "bob";
    bob.Email = "bob@example.test";
    bob.MainOrganizer = 601;
    bob.ProfilePicture = 44;
    accounts_.AddAccount(bob);
    sync_.AddOrganizer(601, 1002, 1, 1, "Bob");
    sync_.SeedPicture(44, jpeg_);
    sync_.SeedPicture(45, jpeg_);
    sync_.AddOrganizer(700, 5005, 1, 1,
                       "Ve\xF8"
                       "ejn\xFD");
    sync_.Change(test_service::kOrganizers, 700, {{"Visibility", "1"}, {"CalendarIcon", "45"}});
    ASSERT_TRUE(host_->SignIn("bob@example.test", "heslo"));
    // Waits for the login status to reach 1, then for the sign-in's passes to finish.
    ASSERT_TRUE(RunUntil([] { return g.UserLoginStatus == 1; }));
    ASSERT_TRUE(RunUntilIdle());
    const std::string domain = std::string(Dirs.UserDir.View()) + "127.0.0.1:" + std::to_string(service_.Port()) + "/";
    // Bob's own picture is stored with a 256-wide copy, and ProfilePictureFetched holds 44. A
    // __uiUpdateHeaderUser tag is expected among those taken.
    EXPECT_EQ(testing_support::ReadFile(domain + "Profiles/1002/44.jpg"), jpeg_);
    EXPECT_EQ(testing_support::ReadFile(domain + "Profiles/1002/44-w256.jpg"), jpeg_);
    EXPECT_EQ(g.Account().ProfilePictureFetched, 44u);
    auto taken = host_->TakenTags();
    EXPECT_NE(
        std::find_if(taken.begin(), taken.end(), [](const auto& entry) { return entry.first == __uiUpdateHeaderUser; }),
        taken.end());
    // Fetched once: later passes ask for nothing.
    g.FastSync("test");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(accounts_.RequestsNamed("get-user-profile-picture").size(), 1u);

    // The first job 6 fetches the public icon and its 16-wide copy and posts one tag. A second run
    // fetches nothing and posts none, so one organizer picture request in all.
    EXPECT_EQ(RunJobCountingTag9(6, 0), 1);
    EXPECT_EQ(testing_support::ReadFile(domain + "Organizers/700/45.jpg"), jpeg_);
    EXPECT_EQ(testing_support::ReadFile(domain + "Organizers/700/45-w16.jpg"), jpeg_);
    EXPECT_EQ(RunJobCountingTag9(6, 0), 0);
    EXPECT_EQ(accounts_.RequestsNamed("get-organizer-picture").size(), 1u);
}

} // namespace
} // namespace online_test
