// Runs under Xvfb (CTest label "xvfb"): a log-out waits for a note to go up
// while the service holds every request. What the user types meanwhile is
// in the record file as at any other time, and a question opened meanwhile
// holds nothing back: a copy killed while the log-out still waits has it
// all at its next start, and sends the note once the service answers.
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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

class LogOutWaitOnScreen : public RealProgramOnScreen {
protected:
    int Held() { return std::atoi(Get(baseUrl_ + "/__test/api-held").c_str()); }
    int Logged(const std::string& line) { return Count(ProgramLog(), line); }
    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    // Notes with this text on the service.
    int OnService(const std::string& text)
    {
        int count = 0;
        for (const ServiceItem& item : ServiceItems(kServiceRecords, "Note"))
            count += !item.deleted && item.value == text ? 1 : 0;
        return count;
    }

    bool Stored(const std::string& text)
    {
        bool found = false;
        ReadStoredData([&](TNPIM& pim) {
            for (int32_t i = 0; i < pim.Records->Count; ++i) {
                const char* note = pim.Records->Items[i]->PlainNote.Text;
                found = found || (note != nullptr && text == note);
            }
        });
        return found;
    }

    // "Soubor", "Odhlásit uživatele": second from the menu's end.
    ::testing::AssertionResult LogOutByTheMenu(pid_t pid)
    {
        const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
        ScreenWindow menu;
        if (!PressKeys("alt+s") || !WaitForNewMenu(pid, known, menu))
            return ::testing::AssertionFailure() << "Alt+S opened no menu";
        const int logOuts = Logged(kLogOutBegins);
        if (!PressKeys("Up") || !PressKeys("Up") || !PressKeys("Return") || !WaitForLog(kLogOutBegins, logOuts + 1))
            return ::testing::AssertionFailure() << "no log-out began";
        return ::testing::AssertionSuccess();
    }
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
    ASSERT_TRUE(testenv::WaitUntil([&] { return Held() > 0; })) << "no pass reached the service";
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
    EXPECT_TRUE(Stored(note)) << "the note is not in the record file";
    EXPECT_EQ(OnService(note), 0);

    // The service answers again: the next start has the note and sends it,
    // once.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    auto again = StartSignedIn();
    EXPECT_TRUE(testenv::WaitUntil([&] { return OnService(note) > 0; }, kScreenHangMs)) << UploadDiagnosis();
    EXPECT_TRUE(ClosingUtilityEnds(*again));
    EXPECT_EQ(OnService(note), 1);
    EXPECT_TRUE(Stored(note));
}

} // namespace
