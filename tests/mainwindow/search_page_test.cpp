// The search page: which list a found record goes to and how each list is
// sorted, the placeholder of an empty list, starting job 7 from the page and
// the header, and the hand-over of the job's results to the lists.

#include "mainwindow/pages/search_page.h"

#include "foundation/pim_array.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/login.h"
#include "platform/core/main_loop.h"
#include "platform/gui/button.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One record as the partition sees it.
std::unique_ptr<TNPIMRecord> Found(uint32_t id, int32_t type, int32_t day, int32_t hour, int32_t minute = 0,
                                   uint32_t changed = 0)
{
    // Created is set to the ID, so within the same begin a lower ID counts as created earlier.
    auto record = std::make_unique<TNPIMRecord>();
    record->ID = id;
    record->Type = type;
    record->Changed = changed;
    record->Created = id;
    // A day of 0 means no begin; dated records fall in March 2025 at the given hour and minute.
    record->HasBegin = day != 0;
    if (record->HasBegin) {
        record->Begin.SetDate(day, 3, 2025);
        record->Begin.NastavCas(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute));
    }
    return record;
}

std::vector<uint32_t> Ids(const TNSearchPartition& partition, TNSearchList list)
{
    std::vector<uint32_t> ids;
    // Only the first Counts[list] entries of a list belong to the partition, so only those are
    // read.
    for (int32_t i = 0; i < partition.Counts[list]; ++i)
        ids.push_back(partition.Lists[list].Items[static_cast<size_t>(i)]->ID);
    return ids;
}

TEST(SearchPartition, EachRecordGoesToOneListSortedAsShown)
{
    // Now is 12 March 2025 10:00.
    TNTime dayStart;
    // The partition compares against the start of the day, 12 March 00:00, so an event earlier
    // that day still counts as present.
    dayStart.SetDate(12, 3, 2025);
    dayStart.NastavCas(0, 0);
    std::vector<std::unique_ptr<TNPIMRecord>> owned;
    owned.push_back(Found(1, rtEvent, 12, 8));        // earlier today: present
    owned.push_back(Found(2, rtEvent, 11, 23, 59));   // yesterday 23:59: past
    owned.push_back(Found(3, rtTask, 0, 0, 0, 500));  // undated task: other
    owned.push_back(Found(4, 20, 0, 0));              // a person
    owned.push_back(Found(5, 31, 10, 9));             // a page, even dated
    owned.push_back(Found(6, rtEvent, 1, 9));         // past, older
    owned.push_back(Found(7, rtEvent, 9, 9));         // past, between
    owned.push_back(Found(8, rtEvent, 20, 9));        // future, later
    owned.push_back(Found(9, rtEvent, 12, 8));        // present, same begin, created later
    owned.push_back(Found(10, rtNote, 0, 0, 0, 900)); // other, most recent change
    owned.push_back(Found(11, rtTask, 0, 0, 0, 100)); // other, oldest change
    owned.push_back(Found(12, 32, 0, 0));             // beyond the external types
    TNPIMRecordList found;
    int32_t count = 0;
    for (auto& record : owned) {
        // Append raises count itself. The null entry after record 4 checks that an empty slot is
        // skipped and not filed.
        found.Append(record.get(), &count);
        if (record->ID == 4)
            found.Append(nullptr, &count);
    }

    TNSearchPartition partition;
    PartitionSearchResults(found, count, dayStart, &partition);
    // Past is ordered by begin, latest first: 11 March 23:59 (2), then the 9th (7), then the 1st
    // (6).
    EXPECT_EQ(Ids(partition, slPast), (std::vector<uint32_t>{2, 7, 6})) << "latest first";
    // 1 and 9 have the same begin, so the earlier creation (ID 1) comes first, then 8 on the 20th.
    EXPECT_EQ(Ids(partition, slFuture), (std::vector<uint32_t>{1, 9, 8})) << "begin, then created";
    // Other is ordered by Changed descending: 900 (10), 500 (3), 100 (11), 0 (12). Type 32 falls
    // here, outside the external types.
    EXPECT_EQ(Ids(partition, slOther), (std::vector<uint32_t>{10, 3, 11, 12})) << "most recent change first";
    EXPECT_EQ(Ids(partition, slExternal), (std::vector<uint32_t>{4, 5})) << "found order, NULL skipped";
}

TEST(SearchPartition, PlaceholderByMode)
{
    struct Case {
        int32_t mode;
        const char* text;
        int32_t type;
    };
    // Mode 6 gives the loading text with type 126; the others give type 127, and mode 0 falls back
    // to the same text as mode 4.
    const Case cases[] = {
        {3, "Žádné stránky ani kalendáře k zobrazení", 127},
        {4, "Žádné výsledky", 127},
        {5, "Žádné události k zobrazení", 127},
        {6, "Nahrávám...", 126},
        {0, "Žádné výsledky", 127},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TNPIMRecord> record = NoResultsRecord(c.mode);
        EXPECT_STREQ(record->Text.Text, c.text) << c.mode;
        EXPECT_EQ(record->Type, c.type) << c.mode;
        EXPECT_FALSE(record->HasBegin);
    }
}

} // namespace

namespace shell_test {
namespace {

// The order matches the list indices used by Inner and Listed: 0 past, 1 future, 2 other, 3
// external.
const char* const kLists[] = {"scrollSearchPast", "scrollSearchFuture", "scrollSearchOther", "scrollSearchExternal"};

// Runs a job's body on the calling thread.
class JobBody final : public TLogin {
public:
    using TLogin::RunJob;
};

// Fixture for the search page of a signed-in window with the header built. Search starts job 7 and
// the hand-over hook fills the lists; Listed and FirstText read what each list then shows.
class SearchPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        Main().settingsApplied = 1;
        Main().CreateHeaderComponents();
        g.SetSearchText(TNString(""));
        // Opening the page with an empty text and leaving it again builds the page without
        // starting a search.
        Click(TfrmMainDLMR1::kSearch);
        Click(TfrmMainDLMR1::kHomepage);
        ASSERT_EQ(Jobs7(), 0) << "no text, no search";
    }

    int Jobs7() const
    {
        int count = 0;
        // Only jobs tagged 7 are counted, so other jobs the window queues do not disturb the
        // counts.
        for (const TNPageJob& job : jobs_)
            count += job.Tag == 7 ? 1 : 0;
        return count;
    }

    static void Type(const char* edit, const char* text)
    {
        plat::TFlatEdit* control = View.GetComponent(edit)->Edits[0].Get();
        control->SetText(text);
        // The text and Tag 1 are set as an edit would leave them after typing.
        control->SetTag(1);
    }
    void TearDown() override
    {
        // The search text lives in g, so it is emptied again and the next test starts with no
        // text.
        g.SetSearchText(TNString(""));
        PagesTest::TearDown();
    }
    // The button's title label is passed as the sender, as a real click on the button would do.
    static plat::TComponent* Overlay(const char* button) { return View.GetComponent(button)->TitleLabel.Get(); }

    static TNViewInner& Inner(int list) { return *View.GetActiveInner(View.GetComponent(kLists[list])); }
    static std::vector<uint32_t> Listed(int list)
    {
        std::vector<uint32_t> ids;
        TNViewInner& inner = Inner(list);
        for (int32_t i = 0; i < inner.ListItemsCount; ++i)
            ids.push_back(inner.Records->Items[i]->ID);
        return ids;
    }
    static std::string FirstText(int list)
    {
        TNViewInner& inner = Inner(list);
        // The result is "" when the list is empty or its first record has no text.
        return inner.ListItemsCount > 0 && inner.Records->Items[0]->Text.Text != nullptr
                   ? inner.Records->Items[0]->Text.Text
                   : "";
    }
    // The page starts job 7 for the text.
    void Search(const char* text)
    {
        g.SetSearchText(TNString(text));
        const int before = Jobs7();
        // Each call must start exactly one new job; the ASSERT stops only this helper, and the
        // test then goes on.
        Main().UpdateSearch(0);
        ASSERT_EQ(Jobs7(), before + 1);
    }
    // Runs what was posted to the main loop.
    static void Drain()
    {
        // The quit is posted here, and Run processes the posted callbacks until that quit stops
        // the loop.
        Loop().Post([] { Loop().Quit(); });
        Loop().Run();
    }
};

TEST_F(SearchPage, TheSameTextSearchesOnceFromTheHeaderAndAgainOnEachFind)
{
    Type("editHeaderSearch", "schůzka");
    // The first find from the header starts a job and switches to the search page.
    Main().mnuFindClick(Overlay("btnHeaderFind"));
    EXPECT_EQ(Jobs7(), 1);
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kSearch);
    Main().mnuFindClick(Overlay("btnHeaderFind"));
    EXPECT_EQ(Jobs7(), 1) << "the header's same text";

    Main().btnSearchFindClick(Overlay("btnSearchFind"));
    EXPECT_EQ(Jobs7(), 2);
    Main().btnSearchFindClick(Overlay("btnSearchFind"));
    EXPECT_EQ(Jobs7(), 3) << "an explicit find always searches";
    uint16_t enter = 13;
    // 13 is the Enter key code passed to the page edit's key handler.
    Main().editSearchSearchKeyDown(View.GetComponent("editSearchSearch")->Edits[0].Get(), enter);
    EXPECT_EQ(Jobs7(), 4) << "Enter on the page's edit";

    Type("editHeaderSearch", "porada");
    // A different header text searches again and is copied into the page's own edit.
    Main().mnuFindClick(Overlay("btnHeaderFind"));
    EXPECT_EQ(Jobs7(), 5) << "another text";
    EXPECT_EQ(View.GetComponent("editSearchSearch")->Edits[0].Get()->Text(), "porada");
}

TEST_F(SearchPage, TheHandOverFillsTheFourListsAndShowsThePage)
{
    // Day 10 goes to past, day 11 at 8:00 to future, and the undated record to other; external
    // stays empty.
    AddRecord(Account(0), {.ID = 1, .Day = 10, .Text = "schůzka minulá"});
    AddRecord(Account(0), {.ID = 2, .Day = 11, .Hour = 8, .Text = "schůzka dnes"});
    AddRecord(Account(0), {.ID = 3, .Year = 0, .Text = "schůzka úkol"});
    auto results = std::make_shared<TNPIMRecordList>();
    int32_t count = 0;
    for (int32_t pos = 0; pos < Account(0).Records->Count; ++pos)
        results->Append(Account(0).Records->Items[pos], &count);
    Search("schůzka");
    PagesHooks.HandOverSearchResults(results, count);
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{3}));
    EXPECT_EQ(FirstText(3), "Žádné výsledky") << "an empty list shows one placeholder";
    EXPECT_EQ(Inner(3).ListItemsCount, 1);
    // The hand-over fills the lists at once, but the page is shown only when timerSearch fires,
    // with tag 1 armed.
    EXPECT_TRUE(Main().timerSearch->Enabled());
    EXPECT_EQ(Main().timerSearch->Tag(), 1);

    timers_->Advance(1);
    EXPECT_EQ(Main().controlActive, TfrmMainDLMR1::kSearch) << "the page comes up";
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{1})) << "showing keeps the lists";
    EXPECT_EQ(Main().timerSearch->Tag(), 0);
    // The first card of each list shows its record.
    for (int list = 0; list < 3; ++list) {
        TNViewItem* card = nullptr;
        for (int32_t i = 0; i < View.ItemsCount && card == nullptr; ++i) {
            TNViewItem* item = View.Items[i];
            if (item != nullptr && item->Type == cmpRecord && item->ParentItem == View.GetComponent(kLists[list]) &&
                item->Panel.Get() != nullptr && item->Panel.Get()->Visible())
                card = item;
        }
        ASSERT_NE(card, nullptr) << kLists[list];
        EXPECT_EQ(card->record_id, Listed(list)[0]) << kLists[list];
    }
}

// An empty result puts the type-127 "no results" placeholder into every list.
TEST_F(SearchPage, NothingFoundShowsOnePlaceholderPerList)
{
    Search("nic");
    PagesHooks.HandOverSearchResults(std::make_shared<TNPIMRecordList>(), 0);
    for (int list = 0; list < 4; ++list) {
        EXPECT_EQ(Inner(list).ListItemsCount, 1) << kLists[list];
        EXPECT_EQ(FirstText(list), "Žádné výsledky") << kLists[list];
        EXPECT_EQ(Inner(list).Records->Items[0]->Type, 127);
    }
}

TEST_F(SearchPage, ResultsOfAReplacedDataSetAreDropped)
{
    AddRecord(Account(0), {.ID = 1, .Text = "schůzka"});
    auto results = std::make_shared<TNPIMRecordList>();
    int32_t count = 0;
    results->Append(Account(0).Records->Items[0], &count);
    Search("schůzka");
    // Replacing the shown data between the search and its hand-over makes the results be dropped,
    // so only placeholders are shown.
    TNView::NoteShownDataReplaced();
    PagesHooks.HandOverSearchResults(results, count);
    for (int list = 0; list < 4; ++list)
        EXPECT_EQ(FirstText(list), "Žádné výsledky") << kLists[list];
}

TEST_F(SearchPage, AReloadSearchesTheShownTextAgain)
{
    AddRecord(Account(0), {.ID = 1, .Day = 12, .Text = "schůzka"});
    auto results = std::make_shared<TNPIMRecordList>();
    int32_t count = 0;
    results->Append(Account(0).Records->Items[0], &count);
    Search("schůzka");
    PagesHooks.HandOverSearchResults(results, count);
    timers_->Advance(1);
    ASSERT_EQ(Main().controlActive, TfrmMainDLMR1::kSearch);
    // Without a data replacement a refresh does not search again.
    Main().UpdateActuallyShownData("test");
    ASSERT_EQ(Jobs7(), 1) << "the same data: nothing searched again";

    // A new download or a new sign-in replaces the data the lists pointed into.
    TNView::NoteShownDataReplaced();
    Main().UpdateActuallyShownData("test");
    EXPECT_EQ(Jobs7(), 2) << "the page shown searches again";
    Main().UpdateActuallyShownData("test");
    EXPECT_EQ(Jobs7(), 2) << "once";

    // Away from the page meanwhile: its next showing searches.
    Click(TfrmMainDLMR1::kHomepage);
    TNView::NoteShownDataReplaced();
    Click(TfrmMainDLMR1::kSearch);
    EXPECT_EQ(Jobs7(), 3);
    EXPECT_EQ(std::string(g.SearchText().Text), "schůzka");
}

TEST_F(SearchPage, ARefreshSearchLeavesTheFocusWhereTheUserHasIt)
{
    AddRecord(Account(0), {.ID = 1, .Day = 12, .Text = "schůzka"});
    auto handOver = [&] {
        auto results = std::make_shared<TNPIMRecordList>();
        int32_t count = 0;
        results->Append(Account(0).Records->Items[0], &count);
        PagesHooks.HandOverSearchResults(results, count);
        timers_->Advance(1);
    };
    plat::TWinControl* edit = View.GetComponent("editSearchSearch")->Edits[0].Get();
    Search("schůzka");
    handOver();
    ASSERT_TRUE(edit->Focused()) << "the user's own search";

    // The user works on; a download replaces the data and the shown page searches again.
    Main().btnESC->SetFocus();
    TNView::NoteShownDataReplaced();
    Main().UpdateActuallyShownData("test");
    ASSERT_EQ(Jobs7(), 2);
    handOver();
    EXPECT_FALSE(edit->Focused());
    EXPECT_TRUE(Main().btnESC->Focused());
}

TEST_F(SearchPage, TheShownResultsLiveUntilTheNextSearchReplacesThem)
{
    std::weak_ptr<TNPIMRecordList> previous;
    for (int search = 0; search < 100; ++search) {
        auto results = std::make_shared<TNPIMRecordList>();
        int32_t count = 0;
        auto nameDay = std::make_unique<TNPIMRecord>();
        nameDay->ID = 9000 + static_cast<uint32_t>(search);
        nameDay->Type = rtDayNote;
        nameDay->HasBegin = true;
        nameDay->Begin.SetDate(20, 3, 2025);
        // AppendOwned gives the record to the list, so it lives exactly as long as the list does.
        ASSERT_TRUE(results->AppendOwned(std::move(nameDay), &count));
        Search(("jmeniny " + std::to_string(search)).c_str());
        std::weak_ptr<TNPIMRecordList> current = results;
        PagesHooks.HandOverSearchResults(std::move(results), count);
        // The previous result list expires once the next hand-over replaces it, so the shown lists
        // hold only the current one.
        EXPECT_TRUE(previous.expired()) << "search " << search;
        ASSERT_FALSE(current.expired()) << "the lists point into it";
        EXPECT_EQ(Listed(1), (std::vector<uint32_t>{9000u + static_cast<uint32_t>(search)}));
        timers_->Advance(1);
        previous = current;
    }
}

TEST_F(SearchPage, TheJobHandsItsResultsToTheMainThread)
{
    // The searchable text is stored folded.
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 1, .Day = 12, .Text = "schůzka zítra"}))
        .SearchablePlainText.Set("schuzka zitra");
    RecordAt(Account(0), AddRecord(Account(0), {.ID = 2, .Year = 0, .Text = "nákup"})).SearchablePlainText.Set("nakup");
    Search("schůzka");
    // The job runs on another thread; its results reach the lists only through work posted to the
    // main loop.
    std::thread worker([] {
        JobBody job;
        job.Tag = 7;
        job.RunJob();
    });
    worker.join();
    // After the worker finishes, the lists are still untouched, because nothing posted has run
    // yet.
    EXPECT_EQ(Inner(1).ListItemsCount, 0) << "nothing touched before the main loop runs";
    Drain();
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(FirstText(2), "Žádné výsledky");
}

// The thread each hand-over ran on, then the window's own entry.
std::vector<std::thread::id> handOverThreads;
// The hook is a plain function pointer, so the wrapper lambda cannot capture anything; the
// original hook and the thread log are kept in globals instead.
void (*windowHandOver)(std::shared_ptr<TNPIMRecordList>, int32_t) = nullptr;

TEST_F(SearchPage, SearchesWhileThePageIsResizedFillTheListsOnTheMainThread)
{
    // 40 records all match; their days, 1 + id % 28, spread them over past and future.
    for (uint32_t id = 1; id <= 40; ++id)
        RecordAt(Account(0),
                 AddRecord(Account(0), {.ID = id, .Day = static_cast<int32_t>(1 + id % 28), .Text = "schůzka"}))
            .SearchablePlainText.Set("schuzka");
    windowHandOver = PagesHooks.HandOverSearchResults;
    handOverThreads.clear();
    PagesHooks.HandOverSearchResults = [](std::shared_ptr<TNPIMRecordList> results, int32_t count) {
        handOverThreads.push_back(std::this_thread::get_id());
        windowHandOver(std::move(results), count);
    };
    for (int search = 0; search < 50; ++search) {
        // Search asserts a new job, so the last text is forgotten first and the same text searches
        // again.
        Main().ForgetLastSearchText();
        Search("schůzka");
        std::thread worker([] {
            JobBody job;
            job.Tag = 7;
            job.RunJob();
        });
        // The page is resized while the worker runs, to check that the hand-over still happens on
        // the main thread.
        for (int width = 600; width < 900; width += 60) {
            Main().gDesk->SetBounds(0, 0, width, 500);
            Main().ResizeSearchComponents();
        }
        worker.join();
        Drain();
        timers_->Advance(1);
        // Every record has a day, so past and future together must hold all 40.
        ASSERT_EQ(Inner(0).ListItemsCount + Inner(1).ListItemsCount, 40) << "search " << search;
    }
    PagesHooks.HandOverSearchResults = windowHandOver;
    EXPECT_EQ(handOverThreads.size(), 50u);
    // Each of the 50 hand-overs ran on the test's own thread, the one that drains the main loop.
    for (const std::thread::id& thread : handOverThreads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

} // namespace
} // namespace shell_test
