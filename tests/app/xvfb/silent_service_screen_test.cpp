// Runs under Xvfb (CTest label "xvfb"): the service stops answering while a
// pass waits on it. A task the user saves meanwhile is in the record file at
// once: a copy killed then still has it at its next start, and sends it once
// the service answers again.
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

constexpr const char* kTaskText = "Zavolat instalaterovi";
constexpr const char* kSaveEnd = "[TNPIM::Save][END]";

class SilentServiceOnScreen : public RealProgramOnScreen {
protected:
    int Held() { return std::atoi(Get(baseUrl_ + "/__test/api-held").c_str()); }

    std::string RecordFile() const { return UserFolder() + "pim-" + kWebDomain + ".dld"; }

    int OnService(const std::string& text)
    {
        int count = 0;
        for (const ServiceItem& item : ServiceItems(kServiceRecords, "Text"))
            count += !item.deleted && item.value == text ? 1 : 0;
        return count;
    }

    bool Stored(const std::string& text)
    {
        bool found = false;
        ReadStoredData([&](TNPIM& pim) {
            for (int32_t i = 0; i < pim.Records->Count; ++i)
                found = found || pim.Records->Items[i]->Text.View() == text;
        });
        return found;
    }
};

TEST_F(SilentServiceOnScreen, ATaskSavedWhileAPassWaitsSurvivesAKillAndGoesUpOnce)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    // Every request from here waits at the service until it stops; the
    // next ordinary pass waits on the network.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=*&kind=delay&ms=-1&times=always"), "done\n");
    ASSERT_TRUE(testenv::WaitUntil([&] { return Held() > 0; })) << "no pass reached the service";

    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText(kTaskText));
    const std::set<uint64_t> known = IdsOf(VisibleWindowsOf(pid));
    const uintmax_t sizeBefore = std::filesystem::file_size(RecordFile());
    const size_t committed = ProgramLog().size();
    ASSERT_TRUE(PressKeys("Return"));
    ASSERT_TRUE(EditorClosesAfterItsSave(pid, known, editor));
    // Written beside the waiting pass: the record file grows and a save
    // ends. Then killed as by a crash.
    ASSERT_TRUE(testenv::WaitUntil([&] {
        return std::filesystem::file_size(RecordFile()) > sizeBefore &&
               ProgramLog().find(kSaveEnd, committed) != std::string::npos;
    })) << "the task did not reach the record file while the pass waited";
    EXPECT_GT(Held(), 0) << "the pass no longer waits";
    ASSERT_TRUE(copy->Signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    EXPECT_TRUE(Stored(kTaskText)) << "the task is not in the record file";
    EXPECT_EQ(OnService(kTaskText), 0);

    // The service answers again: the next start has the task and sends it,
    // once.
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    auto again = StartSignedIn();
    EXPECT_TRUE(testenv::WaitUntil([&] { return OnService(kTaskText) > 0; }, kScreenHangMs)) << UploadDiagnosis();
    EXPECT_TRUE(ClosingUtilityEnds(*again));
    EXPECT_EQ(OnService(kTaskText), 1);
    EXPECT_TRUE(Stored(kTaskText));
}

} // namespace
