// Runs under Xvfb (CTest label "xvfb"): "Nápověda", "Resetovat datový
// soubor..." answered "Ano" right after a task was saved. The task reaches
// the service before the record file goes with the log-out, and the next
// sign-in through the login page downloads everything again into a new
// record file.
#include "model/pim.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kTaskText = "Vyzvednout vysvedceni";
constexpr const char* kLastPage = ", next page at once = 0";

class DataResetOnScreen : public RealProgramOnScreen {
protected:
    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    // The records downloaded since the program started, as the last page
    // of a download logs them.
    int DownloadedSoFar() const
    {
        static const std::regex taken(R"(records downloaded = (\d+), next page at once = 0)");
        const std::string log = ProgramLog();
        int last = 0;
        for (auto match = std::sregex_iterator(log.begin(), log.end(), taken); match != std::sregex_iterator(); ++match)
            last = std::stoi((*match)[1]);
        return last;
    }
};

TEST_F(DataResetOnScreen, TheResetSendsATaskSavedJustBeforeAndDownloadsEverythingAgain)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ASSERT_TRUE(std::filesystem::exists(RecordFile()));
    // The first sign-in found an empty data folder: what it downloaded is
    // everything.
    const int downloadedAtStart = DownloadedSoFar();
    ASSERT_GT(downloadedAtStart, 0);

    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText(kTaskText));
    std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(EditorClosesAfterItsSave(pid, known, editor));

    // At once, before a pass can take the task up: the help menu's reset,
    // third from its end whichever of its web entries show, and "Ano".
    known = IdsOf(VisibleWindowsOf(pid));
    ScreenWindow menu;
    ASSERT_TRUE(PressKeys("alt+v"));
    ASSERT_TRUE(WaitForNewMenu(pid, known, menu)) << "Alt+V opened no menu";
    known = IdsOf(VisibleWindowsOf(pid));
    for (int up = 0; up < 3; ++up)
        ASSERT_TRUE(PressKeys("Up"));
    ASSERT_TRUE(PressKeys("Return"));
    ScreenWindow question;
    ASSERT_TRUE(WaitForNewWindow(pid, known, question, "Resetovat")) << "the reset asked nothing";
    ASSERT_TRUE(FocusWindow(question.id));
    const int loginPages = Count(ProgramLog(), kLoginPageShown);
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(WaitForLog(kLoginPageShown, loginPages + 1, kScreenHangMs)) << "no log-out after Ano";

    // The task went up first; the record file went with the log-out.
    EXPECT_NE(ServiceRecordWithText(kTaskText), 0u) << UploadDiagnosis();
    EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "the reset left the record file";
    EXPECT_EQ(Count(ProgramLog(), "The data file is kept"), 0);

    // Signed in again, everything the service holds comes down once more.
    const int lastPages = Count(ProgramLog(), kLastPage);
    ASSERT_TRUE(SignInOnTheLoginPage(pid));
    ASSERT_TRUE(WaitForLog(kLastPage, lastPages + 1, kScreenHangMs)) << "no download after the sign-in";
    EXPECT_GE(DownloadedSoFar() - downloadedAtStart, downloadedAtStart) << "not everything came down again";
    EXPECT_TRUE(std::filesystem::exists(RecordFile()));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(StoredRecordText(ServiceRecordWithText(kTaskText)), kTaskText);
}

} // namespace
