// Runs under Xvfb (CTest label "xvfb"): the service stores a new task's
// upload and closes the connection without answering. The download of the
// same pass brings the service's copy, which confirms the task there and
// then: the home page shows it as before the download, once, and the data
// file and the service hold it once.
#include "foundation/local_ids.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/picture.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace real_program;

// Today's column of the home page, in the main window, and the colour of
// the side line of each card of Alice's calendar in it. The task, which has
// no time, shows at the column's top; a copy beside it would add a side line
// as tall as the card.
const plat::TRect kTodayColumn = plat::Rect(410, 160, 785, 940);
constexpr plat::TColor kSideLine = 0x15D9F3;
// Less than a card's height: the line of the current time, which may move
// between two grabs, crosses the side lines in a row or two.
constexpr int kLessThanACard = 20;
constexpr const char* kTaskText = "Koupit chleba";
constexpr const char* kAnswerLost = "[TNGlobal::Sync2Upsync][BACK_OFF] upload_sync_id = ";
constexpr const char* kShownDataRefreshed =
    "[UpdateActuallyShownData][END] caller = timerUpdateUITimer (4, __uiUpdateShownData)";
constexpr const char* kEditorDone = "[TfrmMainDLMR1::EditRecord][END]";
constexpr const char* kAnyRefreshEnd = "[UpdateActuallyShownData][END]";
constexpr const char* kHoldTheNextDownload = "/__test/api-fault?name=get-records&kind=delay&ms=-1&times=1";

class LostAnswerOnScreen : public RealProgramOnScreen {
protected:
    // The pixels of a grab where a side line starts, all rows together.
    static int SideLineStarts(const std::string& png)
    {
        plat::TPicture picture;
        picture.LoadFromBytes(png, plat::TGraphicFormat::Png);
        plat::TCanvas& canvas = picture.Bitmap().Canvas();
        int starts = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 1; x < picture.Width(); ++x)
                starts += canvas.Pixel(x, y) == kSideLine && canvas.Pixel(x - 1, y) != kSideLine ? 1 : 0;
        return starts;
    }
};

TEST_F(LostAnswerOnScreen, ATaskWhoseAnswerWasLostShowsAndIsStoredOnce)
{
    // Both grabs show today's column of one day.
    WaitOutADayChangeWithin(120);
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);

    // Twice: libcurl sends a request once more on a new connection when a
    // kept-alive one closes without an answer. The download after it waits
    // at the service until the page has been seen as the saved task left it.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=commit-close&times=2"), "done\n");
    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText(kTaskText));
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_EQ(Get(baseUrl_ + kHoldTheNextDownload), "done\n");
    const size_t typed = ProgramLog().size();
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(EditorClosesAfterItsSave(pid, known, editor));
    // A pass under way when the task was saved downloads before it
    // uploads: its download goes on, and the next one waits instead.
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            if (ProgramLog().find(kAnswerLost) != std::string::npos)
                return true;
            if (HeldAtService() > 0) {
                Get(baseUrl_ + kHoldTheNextDownload);
                Get(baseUrl_ + "/__test/api-release");
            }
            return false;
        },
        kScreenHangMs))
        << UploadDiagnosis();
    EXPECT_EQ(LiveServiceRecordsWithText(kTaskText), 1);
    // The page takes the saved task at its refresh after the save, which a
    // busy main thread may run after the upload has already lost its answer.
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            const std::string log = ProgramLog();
            const size_t saved = log.find(kEditorDone, typed);
            return saved != std::string::npos && log.find(kAnyRefreshEnd, saved) != std::string::npos;
        },
        kScreenHangMs));
    ASSERT_TRUE(WaitForScreenUpdates());
    // A page still being painted on a busy machine shows fewer side lines,
    // never more: the saved page is the most a grab shows, seen twice.
    const plat::TRect column = AreaIn(main, kTodayColumn);
    int savedStarts = 0;
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            const int starts = SideLineStarts(SettledScreenPng(column));
            const bool again = starts > 0 && starts == savedStarts;
            savedStarts = std::max(savedStarts, starts);
            return again;
        },
        kScreenHangMs))
        << "no card of Alice's calendar today";

    // The pass that lost the answer downloads after it, and the page is
    // refreshed after that download.
    ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; }, kScreenHangMs)) << "no download after the upload";
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-release"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            const std::string log = ProgramLog();
            const size_t download = log.find(kRecordsChanged, log.find(kAnswerLost));
            return download != std::string::npos && log.find(kShownDataRefreshed, download) != std::string::npos;
        },
        kScreenHangMs));
    ASSERT_TRUE(WaitForScreenUpdates());
    EXPECT_LT(SideLineStarts(SettledScreenPng(column)), savedStarts + kLessThanACard)
        << "the task and its copy show side by side";

    // The second fault is left when the first met a new connection.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    int stored = 0;
    int confirmed = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            if (record == nullptr || record->ID == 0 || record->Virtual || record->Deleted != 0 ||
                record->Text.View() != kTaskText)
                continue;
            ++stored;
            confirmed += record->ID < kFirstLocalID && !record->PleaseSync ? 1 : 0;
        }
    });
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(LiveServiceRecordsWithText(kTaskText), 1);
}

// A new event's upload is stored without an answer, the user corrects its
// title 2 s later, and the download after the upload is held 12 s. The
// service's copy comes down with the old title, yet confirms the event by
// its attempt: the week view shows one card once the download is on the
// screen, long before the lost attempt's time-out. What the user then does
// with that card reaches the one event on the service and in the data file.
struct AfterTheCopyCase {
    const char* name;
    // The title typed over the card's; none: the card deleted.
    const char* newTitle;
};

void PrintTo(const AfterTheCopyCase& row, std::ostream* out)
{
    *out << row.name;
}

constexpr const char* kSentTitle = "Ztrata X2";
constexpr const char* kCorrectedTitle = "Ztrata X2 opraveno";
// The editor's "Smazat", left of "Uložit".
constexpr plat::TPoint kEditorDeleteButton{875, 641};
// A lost attempt holds the event's next upload one transport time-out
// (120 s); this only catches an upload that never comes.
constexpr int kAfterTheHoldMs = 300000;

class LostAnswerAfterAnEditOnScreen : public LostAnswerOnScreen,
                                      public ::testing::WithParamInterface<AfterTheCopyCase> {
protected:
    // The week view's column of the slot's day around the slot: two cards of
    // one time show side by side in it.
    static plat::TRect SlotColumn(const ScreenWindow& main)
    {
        const plat::TPoint slot = FreeWeekSlot();
        return AreaIn(main,
                      plat::Rect(slot.x - kWeekDayWidth / 2, slot.y - 40, slot.x + kWeekDayWidth / 2, slot.y + 80));
    }

    // The service's records with any of the titles.
    std::vector<ServiceItem> ServiceEvents(const std::vector<std::string>& titles)
    {
        std::vector<ServiceItem> found;
        for (const ServiceItem& item : ServiceItems(kServiceRecords, "Text"))
            if (std::find(titles.begin(), titles.end(), item.value) != titles.end())
                found.push_back(item);
        return found;
    }
};

TEST_P(LostAnswerAfterAnEditOnScreen, TheCopyOfTheEditedEventShowsOnceAndTakesTheNextChange)
{
    const AfterTheCopyCase& row = GetParam();
    // The week after next stays on screen to the end.
    WaitOutADayChangeWithin(600);
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(OpenWeekView(main));

    // Twice: libcurl sends a request once more on a new connection when a
    // kept-alive one closes without an answer.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=commit-close&times=2"), "done\n");
    ScreenWindow editor;
    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    ASSERT_TRUE(TypeText(kSentTitle));
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=get-records&kind=delay&ms=12000"), "done\n");
    ASSERT_TRUE(SaveEditor(pid, editor));
    ASSERT_TRUE(WaitForLog(kAnswerLost, 1)) << UploadDiagnosis();
    ASSERT_EQ(LiveServiceRecordsWithText(kSentTitle), 1);
    ASSERT_TRUE(WaitForScreenUpdates());
    const plat::TRect column = SlotColumn(main);
    const int oneCard = SideLineStarts(SettledScreenPng(column));
    ASSERT_GT(oneCard, 0) << "no card of Alice's calendar at the slot";

    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    ASSERT_TRUE(PressKeys("ctrl+a"));
    ASSERT_TRUE(TypeText(kCorrectedTitle));
    ASSERT_TRUE(SaveEditor(pid, editor));

    // The held download, and the screen after it.
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            const std::string log = ProgramLog();
            return log.find(kRecordsChanged, log.find(kAnswerLost)) != std::string::npos;
        },
        kScreenHangMs));
    const auto downloaded = std::chrono::steady_clock::now();
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            const std::string log = ProgramLog();
            const size_t download = log.find(kRecordsChanged, log.find(kAnswerLost));
            return download != std::string::npos && log.find(kShownDataRefreshed, download) != std::string::npos;
        },
        kScreenHangMs));
    ASSERT_TRUE(WaitForScreenUpdates());
    EXPECT_LT(SideLineStarts(SettledScreenPng(column)), oneCard + kLessThanACard)
        << "the event and its copy show side by side";
    // How soon one card showed, for the record; no bound on a loaded machine.
    const auto oneCardAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - downloaded);
    RecordProperty("OneCardAfterTheDownloadMs", static_cast<int>(oneCardAfter.count()));
    std::printf("one card %lld ms after the download\n", static_cast<long long>(oneCardAfter.count()));
    EXPECT_EQ(LiveServiceRecordsWithText(kSentTitle), 1) << "the correction went up before the lost attempt's end";
    // The second fault is left when the first met a new connection.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");

    ASSERT_TRUE(EditFromWeekSlot(pid, main, editor));
    if (row.newTitle != nullptr) {
        ASSERT_TRUE(PressKeys("ctrl+a"));
        ASSERT_TRUE(TypeText(row.newTitle));
        ASSERT_TRUE(SaveEditor(pid, editor));
    } else {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ScreenWindow question;
        ASSERT_TRUE(ClickIn(editor, kEditorDeleteButton));
        ASSERT_TRUE(WaitForNewWindow(pid, known, question, "Smazat")) << "Smazat asked nothing";
        ASSERT_TRUE(FocusWindow(question.id));
        ASSERT_TRUE(PressKeys("Return"));
        ASSERT_TRUE(WaitUntilUnmapped(pid, editor.id)) << "the editor stayed open after the deletion";
    }
    std::vector<std::string> titles{kSentTitle, kCorrectedTitle};
    if (row.newTitle != nullptr)
        titles.emplace_back(row.newTitle);
    std::vector<ServiceItem> events;
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            events = ServiceEvents(titles);
            return events.size() == 1 &&
                   (row.newTitle != nullptr ? events[0].value == row.newTitle && !events[0].deleted
                                            : events[0].deleted);
        },
        kAfterTheHoldMs))
        << "the service holds " << events.size() << " such events\n"
        << UploadDiagnosis();

    // The pass that took the change up ends before the program does.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, kScreenHangMs));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(ServiceEvents(titles).size(), 1u);
    std::vector<std::pair<uint32_t, std::string>> stored;
    bool pending = false;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            if (record == nullptr || record->ID == 0 || record->Virtual || record->Deleted != 0 ||
                std::find(titles.begin(), titles.end(), std::string(record->Text.View())) == titles.end())
                continue;
            stored.emplace_back(record->ID, std::string(record->Text.View()));
            pending = pending || record->PleaseSync;
        }
    });
    if (row.newTitle != nullptr) {
        EXPECT_EQ(stored, (std::vector<std::pair<uint32_t, std::string>>{{events[0].id, row.newTitle}}));
        EXPECT_FALSE(pending);
    } else {
        EXPECT_TRUE(stored.empty()) << "the data file keeps the deleted event";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, LostAnswerAfterAnEditOnScreen,
                         ::testing::Values(AfterTheCopyCase{"Deleted", nullptr},
                                           AfterTheCopyCase{"EditedAgain", "Ztrata X2 potreti"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
