// Runs under Xvfb (CTest label "xvfb"): the demo's first alert falls due
// while the record editor is open; its "Beru na vědomí" closes it beside the
// editor, and the service learns that it was answered.
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace real_program;

// The demo's alert due a minute after the service starts.
constexpr const char* kAlertText = "Zavolat mamince";
constexpr const char* kAlertShown = "[frmNotDLMR1[";
// "Beru na vědomí" in an alert window of a one-line text, from its top left
// corner.
constexpr plat::TPoint kAcceptLink{319, 65};

class AlertBesideEditorOnScreen : public RealProgramOnScreen {
protected:
    // Whether the service holds the alert of the record as answered.
    bool ServiceAlertOfRecordAnswered(uint32_t recordId)
    {
        for (const ServiceItem& alert : ServiceItems(kServiceAlerts, "RecordID")) {
            if (alert.value == std::to_string(recordId))
                return alert.deleted;
        }
        return false;
    }
};

TEST_F(AlertBesideEditorOnScreen, AnAlertDueWhileTheEditorIsOpenIsAnsweredBesideIt)
{
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_EQ(Count(ProgramLog(), kAlertShown), 0) << "the alert showed before the editor opened";

    ScreenWindow alert;
    ASSERT_TRUE(WaitForAlertWindow(pid, alert, 90000)) << "no alert window within 90 s of the start";
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);
    ASSERT_FALSE(ServiceAlertOfRecordAnswered(record));

    SettledScreenPng(alert.area);
    ASSERT_TRUE(ClickAt(alert.area.Left + kAcceptLink.x, alert.area.Top + kAcceptLink.y));
    EXPECT_TRUE(testenv::WaitUntil([&] {
        const std::optional<plat::TRect> area = WindowArea(alert.id);
        return !area || area->Right <= 0;
    })) << "the alert window stayed on the screen";
    EXPECT_EQ(IdsOf(VisibleWindowsOf(pid)).count(editor.id), 1u) << "the editor closed with the alert";
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceAlertOfRecordAnswered(record); }, 60000))
        << "the answer never reached the service";

    EXPECT_TRUE(ExitedWithZero(RunClosingUtility()));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
}

} // namespace
