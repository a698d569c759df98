// Runs under Xvfb (CTest label "xvfb"): a log-out waits for a note to go up
// while the service holds every request. What the user types meanwhile is
// in the record file as at any other time, and a question opened meanwhile
// holds nothing back: a copy killed while the log-out still waits has it
// all at its next start, and sends the note once the service answers.
// With file syncs slowed (a preloaded shim), a reset's log-out sends every
// one of ten waiting tasks, though each confirmation takes a while to reach
// the disk, and then resets the record file.
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace real_program;

// Places in the main window's client area: the control bar's Notes button,
// the Notes list's add button and the note editor.
constexpr plat::TPoint kNotesControl{52, 366};
constexpr plat::TPoint kNotesAdd{600, 122};
constexpr plat::TPoint kEditor{900, 400};

constexpr const char* kBefore = "Koupit barvy";
constexpr const char* kDuring = " a stetce";
constexpr const char* kNoteSaved = "[SaveEditedNote][END]";
constexpr const char* kNotesFilled = "[timerNotesAfterTagSelectTimer][END]";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";
constexpr const char* kLogOutBegins = "[g.OdhlasUzivatele][BEGIN] closing_application = 0";
constexpr const char* kFinalSave = "[g.OdhlasUzivatele] Calling PIM[pim_srv_pos]->Save(true)";
constexpr const char* kSendingEnds = "[g.OdhlasUzivatele] The sending ends: ";
constexpr const char* kFileKept = "[g.OdhlasUzivatele] The data file is kept";
constexpr const char* kLastPage = ", next page at once = 0";
constexpr const char* kUploadBegins = "[TNGlobal::Sync2Upsync][BEGIN] PIM[0]->GetDataToSync() upload_sync_id = ";
// A confirmation's save syncs the data and the index file: at this lag it
// outlasts the pause between two turns of the log-out's wait, and ten
// uploads still fit in the time the log-out gives them.
constexpr const char* kSyncLagMs = "300";

class LogOutWaitOnScreen : public RealProgramOnScreen {
protected:
    void TearDown() override
    {
        unsetenv("LD_PRELOAD");
        unsetenv("DALMORA_SLOW_SYNC_FOLDER");
        unsetenv("DALMORA_SLOW_SYNC_MS");
        if (asanOptions_)
            setenv("ASAN_OPTIONS", asanOptions_->c_str(), 1);
        RealProgramOnScreen::TearDown();
    }

    // Every later start of the program syncs the files of the user's folder
    // slowly. Only the program takes the shim: it is preloaded into what
    // this process starts while LD_PRELOAD is set.
    void SlowTheSyncs()
    {
        ASSERT_EQ(setenv("DALMORA_SLOW_SYNC_FOLDER", UserFolder().c_str(), 1), 0);
        ASSERT_EQ(setenv("DALMORA_SLOW_SYNC_MS", kSyncLagMs, 1), 0);
        const char* asan = std::getenv("ASAN_OPTIONS");
        asanOptions_ = asan != nullptr ? asan : "";
        // A sanitizer's runtime otherwise insists on coming first.
        ASSERT_EQ(setenv("ASAN_OPTIONS", (*asanOptions_ + ":verify_asan_link_order=0").c_str(), 1), 0);
    }

    // The program started again on the data left, with the shim, until the
    // service holds the first upload of its first pass: StartSignedIn would
    // wait for that pass's end.
    std::unique_ptr<testenv::Child> StartWithTheFirstUploadHeld()
    {
        const std::string before = ProgramLog();
        copyLogFrom_ = before.size();
        setenv("LD_PRELOAD", DALMORA_DISK_FAULT_SHIM, 1);
        auto copy = std::make_unique<testenv::Child>();
        const bool spawned = copy->Spawn({program_});
        unsetenv("LD_PRELOAD");
        EXPECT_TRUE(spawned);
        EXPECT_TRUE(WaitForMainWindow(*copy));
        EXPECT_TRUE(WaitForLog(kHomePage, Count(before, kHomePage) + 1, kScreenHangMs));
        EXPECT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; }, kScreenHangMs)) << "no upload reached the service";
        return copy;
    }

    int Logged(const std::string& line) { return Count(ProgramLog(), line); }
    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    std::optional<std::string> asanOptions_;
};

TEST_F(LogOutWaitOnScreen, WhatIsTypedWhileALogOutWaitsSurvivesAKillAndGoesUpOnce)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    const ScreenWindow main = FocusedMainWindow(pid);
    ASSERT_NE(main.id, 0u);
    ASSERT_TRUE(ClickIn(main, kNotesControl));
    ASSERT_TRUE(WaitForLog(kNotesFilled, 1)) << "the Notes page did not fill";
    const int adds = Logged("[btnNotesListAddClick]");
    ASSERT_TRUE(ClickIn(main, kNotesAdd));
    ASSERT_TRUE(WaitForLog("[btnNotesListAddClick]", adds + 1)) << "the add button was not hit";
    ASSERT_TRUE(ClickIn(main, kEditor));

    // The service stops answering; a new note is the change the log-out
    // waits for.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=*&kind=delay&ms=-1&times=always"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; })) << "no pass reached the service";
    const int notesSaved = Logged(kNoteSaved);
    ASSERT_TRUE(TypeText(kBefore));
    ASSERT_TRUE(WaitForLog(kNoteSaved, notesSaved + 1)) << "the note was not saved";
    const int loginPages = Logged(kLoginPageShown);
    ASSERT_TRUE(LogOutByTheMenu(pid));

    // While it waits: the note typed on (its editor saves it as a record a
    // second after the last key), then the reset's question left open.
    const uintmax_t sizeBefore = std::filesystem::file_size(RecordFile());
    const size_t waitFrom = ProgramLog().size();
    // Below the one line of the note: the caret goes to its end.
    ASSERT_TRUE(ClickIn(main, kEditor));
    ASSERT_TRUE(TypeText(kDuring));
    // The editor's save refills the Notes list, which would close a menu
    // opened meanwhile.
    ASSERT_TRUE(WaitForLog(kNoteSaved, notesSaved + 2)) << "the note typed on was not saved";
    // The menu's keys go to the window, not to the editor: the Notes page
    // is chosen again.
    const int fills = Logged(kNotesFilled);
    ASSERT_TRUE(ClickIn(main, kNotesControl));
    ASSERT_TRUE(WaitForLog(kNotesFilled, fills + 1)) << "the Notes page did not fill again";
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    // The note reaches the record file while the log-out still waits.
    ASSERT_TRUE(testenv::WaitUntil([&] {
        const std::string log = ProgramLog();
        const size_t noteSaved = log.find(kNoteSaved, waitFrom);
        return noteSaved != std::string::npos && log.find(kSaveEnd, noteSaved) != std::string::npos &&
               std::filesystem::file_size(RecordFile()) > sizeBefore;
    })) << "the note typed during the wait did not reach the record file";
    EXPECT_EQ(Logged(kFinalSave), 0) << "written only by the log-out's end";
    EXPECT_EQ(Logged(kLoginPageShown), loginPages) << "the log-out ended under the question";
    ASSERT_TRUE(copy->Signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    const std::string note = std::string(kBefore) + kDuring;
    EXPECT_TRUE(NoteStored(note)) << "the note is not in the record file";
    EXPECT_EQ(LiveServiceNotesWithText(note), 0);

    // The service answers again: the next start has the note and sends it,
    // once.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    auto again = StartSignedIn();
    EXPECT_TRUE(testenv::WaitUntil([&] { return LiveServiceNotesWithText(note) > 0; }, kScreenHangMs))
        << UploadDiagnosis();
    EXPECT_TRUE(ClosingUtilityEnds(*again));
    EXPECT_EQ(LiveServiceNotesWithText(note), 1);
    EXPECT_TRUE(NoteStored(note));
}

// Ten tasks wait for the service when the reset is asked; each confirmation
// of an upload takes a while to reach the disk. The log-out goes on sending
// through those saves until all ten are up, so the reset resets.
TEST_F(LogOutWaitOnScreen, AResetSendsTenWaitingTasksThroughSlowSavesAndResets)
{
    constexpr int kTasks = 10;
    const auto text = [](int i) { return "Pomalu ulozit " + std::to_string(i); };
    auto copy = StartSignedIn();
    const int downloadedAtStart = DownloadedSoFar();
    ASSERT_GT(downloadedAtStart, 0);
    pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);

    // The service holds every request while the tasks are made: they are
    // in the record file and none is on the service. No upload goes out, so
    // none may have been stored, and the next run sends all ten at once.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=*&kind=delay&ms=-1&times=always"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() > 0; })) << "no pass reached the service";
    for (int i = 0; i < kTasks; ++i)
        ASSERT_TRUE(SaveNewTask(pid, text(i))) << i;
    ASSERT_EQ(Logged(kUploadBegins), 0) << "an upload went out while the service held every request";
    ASSERT_TRUE(ClosingUtilityEnds(*copy));
    int stored = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t r = 0; r < pim.Records->Count; ++r) {
            const char* task = pim.Records->Items[r]->Text.Text;
            for (int i = 0; i < kTasks; ++i)
                stored += task != nullptr && text(i) == task ? 1 : 0;
        }
    });
    ASSERT_EQ(stored, kTasks);
    for (int i = 0; i < kTasks; ++i)
        ASSERT_EQ(LiveServiceRecordsWithText(text(i)), 0) << i;

    // Started again with slow syncs, its first upload held: all ten still
    // wait when the reset is asked and answered "Ano". What the last run
    // left held is let go first, to count only the new run's upload.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-release"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return HeldAtService() == 0; })) << "the held requests were not let go";
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=delay&ms=-1&times=always"), "done\n");
    SlowTheSyncs();
    copy = StartWithTheFirstUploadHeld();
    pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ScreenWindow question;
    ASSERT_TRUE(AskForTheReset(pid, question));
    const int logOuts = Logged(kLogOutBegins);
    const int loginPages = Logged(kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLogOutBegins, logOuts + 1)) << "no log-out after Ano";
    EXPECT_EQ(Logged(kSendingEnds), 0) << "the sending ended while the service held the first task";

    // The service answers again: the log-out sends all ten, then resets.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-release"), "done\n");
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "the log-out did not end";
    for (int i = 0; i < kTasks; ++i)
        EXPECT_EQ(LiveServiceRecordsWithText(text(i)), 1) << i << "\n" << UploadDiagnosis();
    EXPECT_EQ(Logged(std::string(kSendingEnds) + "nothing pending can go up"), 1) << LogFrom(kLogOutBegins);
    EXPECT_EQ(Logged(kFileKept), 0);
    EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "the reset kept the record file";

    // Signed in again, everything comes down once more, the ten tasks too.
    const int downloadedBefore = DownloadedSoFar();
    const int lastPages = Logged(kLastPage);
    ASSERT_TRUE(SignInOnTheLoginPage(pid));
    ASSERT_TRUE(WaitForLog(kLastPage, lastPages + 1, kScreenHangMs)) << "no download after the sign-in";
    EXPECT_GE(DownloadedSoFar() - downloadedBefore, downloadedAtStart + kTasks) << "not everything came down again";
    // No message told the user the file was kept.
    EXPECT_TRUE(VisibleWindowsOf(pid, "Resetovat").empty());
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    for (int i = 0; i < kTasks; ++i)
        EXPECT_EQ(StoredRecordText(ServiceRecordWithText(text(i))), text(i)) << i;
}

} // namespace
