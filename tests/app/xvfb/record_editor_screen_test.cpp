// Runs under Xvfb (CTest label "xvfb"): a new user of the signed-in program
// adds a task from the menu with the keyboard only, and the task reaches the
// service and the data file.
#include "model/pim.h"
#include "model/records.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace real_program;

constexpr const char* kTaskText = "Zavolat do servisu";
// The demo account's own calendar.
constexpr const char* kAliceOrganizer = "501";

class RecordEditorOnScreen : public RealProgramOnScreen {};

TEST_F(RecordEditorOnScreen, ATaskAddedByTheKeyboardReachesTheServiceAndTheDataFile)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);

    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));

    // The text in the focused text field; importance and "Bez štítku" left
    // as they are; Enter saves.
    ASSERT_TRUE(TypeText(kTaskText));
    std::set<uint64_t> before = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(PressKeys("Return"));
    // The demo's calendar may be unticked in the list: the save then warns.
    ASSERT_TRUE(EditorClosesAfterItsSave(pid, before, editor));

    // The next pass takes the task to the service, into Alice's calendar.
    uint32_t id = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (id = ServiceRecordWithText(kTaskText)) != 0; }, 60000))
        << "the task never reached the service\n"
        << UploadDiagnosis();
    EXPECT_EQ(ServiceField(id, "OrganizerID"), kAliceOrganizer);
    EXPECT_EQ(ServiceField(id, "Type"), "1");
    // One more pass: the service's id is in the data set by then.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, 60000));

    EXPECT_TRUE(ClosingUtilityEnds(*copy));
    int found = 0;
    ReadStoredData([&](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord& record = *pim.Records->Items[i];
            if (record.Text.View() != std::string(kTaskText))
                continue;
            ++found;
            EXPECT_EQ(record.ID, id);
            EXPECT_EQ(record.Type, 1);
            EXPECT_EQ(record.OrganizerID, 501u);
            EXPECT_EQ(record.Importance, 0);
        }
    });
    EXPECT_EQ(found, 1) << "the task is not in the data file once";
}

} // namespace
