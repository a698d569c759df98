// Runs under Xvfb (CTest label "xvfb"): a task goes up and the program ends.
// In the next run a second task's upload is cut off before the service
// stores it, and the program is killed while the task waits out that
// attempt. At the next start the program asks the service what the attempt
// stored under the task's temporary id: the second task never has the
// first's, so the service names nothing, and both tasks end once on each
// side with their own texts.
#include "foundation/local_ids.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace real_program;

constexpr const char* kFirstTask = "Prvni ukol";
constexpr const char* kSecondTask = "Druhy ukol";
constexpr const char* kConfirmed = "[TNGlobal::Sync2Upsync][CONFIRMED] type = ";
constexpr const char* kAnswerLost = "[TNGlobal::Sync2Upsync][BACK_OFF] upload_sync_id = ";
// The cut attempt holds the task's next upload one transport time-out
// (120 s) from the attempt; this only catches an upload that never comes.
constexpr int kAfterTheHoldMs = 300000;

class NewRecordAfterARestartOnScreen : public RealProgramOnScreen {};

TEST_F(NewRecordAfterARestartOnScreen, ASecondTaskCutOffBeforeTheServiceStoredItLeavesTheFirstAlone)
{
    auto copy = StartSignedIn();
    ASSERT_NE(FocusedMainWindow(copy->Pid()).id, 0u);
    ASSERT_TRUE(SaveNewTask(copy->Pid(), kFirstTask));
    ASSERT_TRUE(WaitForLog(kConfirmed, 1)) << UploadDiagnosis();
    ASSERT_EQ(LiveServiceRecordsWithText(kFirstTask), 1);
    ASSERT_TRUE(ClosingUtilityEnds(*copy));

    copy = StartSignedIn();
    ASSERT_NE(FocusedMainWindow(copy->Pid()).id, 0u);
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-fault?name=upsync&kind=close&times=always"), "done\n");
    const int lostBefore = Count(ProgramLog(), kAnswerLost);
    ASSERT_TRUE(SaveNewTask(copy->Pid(), kSecondTask));
    ASSERT_TRUE(WaitForLog(kAnswerLost, lostBefore + 1)) << UploadDiagnosis();
    ASSERT_TRUE(copy->Signal(SIGKILL));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
    ASSERT_EQ(Get(baseUrl_ + "/__test/api-disarm"), "done\n");
    ASSERT_EQ(LiveServiceRecordsWithText(kSecondTask), 0) << "the service stored the cut upload";

    copy = StartSignedIn();
    ASSERT_TRUE(testenv::WaitUntil([&] { return LiveServiceRecordsWithText(kSecondTask) > 0; }, kAfterTheHoldMs))
        << UploadDiagnosis();
    // The pass that took the task up ends before the program does.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, kScreenHangMs));
    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    EXPECT_EQ(LiveServiceRecordsWithText(kFirstTask), 1) << "the second task went up over the first";
    EXPECT_EQ(LiveServiceRecordsWithText(kSecondTask), 1);
    std::map<std::string, std::vector<uint32_t>> stored;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            if (record == nullptr || record->ID == 0 || record->Virtual || record->Deleted != 0)
                continue;
            const std::string text(record->Text.View());
            if (text == kFirstTask || text == kSecondTask)
                stored[text].push_back(record->PleaseSync ? 0 : record->ID);
        }
    });
    for (const char* text : {kFirstTask, kSecondTask}) {
        ASSERT_EQ(stored[text].size(), 1u) << text;
        EXPECT_NE(stored[text][0], 0u) << text << " still to go up";
        EXPECT_LT(stored[text][0], kFirstLocalID) << text;
    }
}

} // namespace
