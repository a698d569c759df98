// Runs under Xvfb (CTest label "xvfb"): the demo's first alert falls due
// while the record editor is open; its "Beru na vědomí" closes it beside the
// editor, and the service learns that it was answered; its "Otevřít" leaves
// the task being typed alone and opens the alert's record once the editor
// has closed.
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace real_program;

// The demo's alert due a minute after the service starts.
constexpr const char* kAlertText = "Zavolat mamince";
constexpr const char* kAlertShown = "[frmNotDLMR1[";
// "Beru na vědomí" in an alert window of a one-line text, from its top left
// corner.
constexpr plat::TPoint kAcceptLink{319, 65};
// "Otevřít" in the same window.
constexpr plat::TPoint kOpenLink{398, 65};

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
    // The service's listing of the record: its change stamp, deletion and
    // text; empty without one.
    std::string ServiceRecordState(uint32_t recordId)
    {
        for (const ServiceItem& record : ServiceItems(kServiceRecords, "Text")) {
            if (record.id == recordId)
                return std::to_string(record.changed) + " " + (record.deleted ? "deleted " : "") + record.value;
        }
        return {};
    }
    int ServiceRecordsWithText(const std::string& text)
    {
        int count = 0;
        for (const ServiceItem& record : ServiceItems(kServiceRecords, "Text"))
            count += record.value == text ? 1 : 0;
        return count;
    }
    // The alert window, painted, so that a click meets its links.
    void WaitForTheAlert(pid_t pid, ScreenWindow& alert)
    {
        ASSERT_TRUE(WaitForAlertWindow(pid, alert, 90000)) << "no alert window within 90 s of the start";
        SettledScreenPng(alert.area);
    }
    void ClickLinkAndWaitUntilTheAlertLeaves(const ScreenWindow& alert, plat::TPoint link)
    {
        ASSERT_TRUE(ClickAt(alert.area.Left + link.x, alert.area.Top + link.y));
        EXPECT_TRUE(testenv::WaitUntil([&] {
            const std::optional<plat::TRect> area = WindowArea(alert.id);
            return !area || area->Right <= 0;
        })) << "the alert window stayed on the screen";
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
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid, alert));
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);
    ASSERT_FALSE(ServiceAlertOfRecordAnswered(record));

    ASSERT_NO_FATAL_FAILURE(ClickLinkAndWaitUntilTheAlertLeaves(alert, kAcceptLink));
    EXPECT_EQ(IdsOf(VisibleWindowsOf(pid)).count(editor.id), 1u) << "the editor closed with the alert";
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceAlertOfRecordAnswered(record); }, 60000))
        << "the answer never reached the service";

    EXPECT_TRUE(ExitedWithZero(RunClosingUtility()));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status));
}

// The editor keeps the task and every letter typed before and after the
// click; "Uložit" saves that task and nothing else; the alert's record opens
// in an editor of its own once the first has closed.
TEST_F(AlertBesideEditorOnScreen, OpeningTheAlertWhileATaskIsTypedSavesTheTaskAndOpensTheAlertAfterIt)
{
    constexpr const char* kTyped = "Objednat servis kola";
    auto copy = StartSignedIn();
    const pid_t pid = copy->Pid();
    ASSERT_NE(FocusedMainWindow(pid).id, 0u);
    ScreenWindow editor;
    ASSERT_TRUE(OpenNewTaskEditor(pid, editor));
    ASSERT_TRUE(TypeText("Objednat servis"));

    ScreenWindow alert;
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid, alert));
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);
    const std::string recordBefore = ServiceRecordState(record);
    ASSERT_NO_FATAL_FAILURE(ClickLinkAndWaitUntilTheAlertLeaves(alert, kOpenLink));

    // The rest of the title goes into the same editor, which then saves.
    ASSERT_TRUE(FocusWindow(editor.id));
    ASSERT_TRUE(TypeText(" kola"));
    const std::set<uint64_t> beforeSave = IdsOf(VisibleWindowsOf(pid));
    ASSERT_TRUE(SaveEditor(pid, editor));
    ScreenWindow opened;
    EXPECT_TRUE(WaitForNewWindow(pid, beforeSave, opened, "Upravit")) << "the alert's record did not open";
    EXPECT_GE(Count(ProgramLog(), "[TfrmMainDLMR1::EditRecord][BEGIN] record->ID = " + std::to_string(record)), 1);

    uint32_t task = 0;
    ASSERT_TRUE(testenv::WaitUntil([&] { return (task = ServiceRecordWithText(kTyped)) != 0; }, 60000))
        << "the typed task never reached the service\n"
        << UploadDiagnosis();
    EXPECT_EQ(ServiceField(task, "Type"), "1");
    // One more pass: anything the save wrote elsewhere has reached the
    // service by then.
    ASSERT_TRUE(WaitForLog(kPassEnd, Count(ProgramLog(), kPassEnd) + 1, 60000));
    EXPECT_EQ(ServiceRecordState(record), recordBefore);
    EXPECT_EQ(ServiceRecordsWithText(kAlertText), 1);
    EXPECT_EQ(ServiceRecordsWithText(kTyped), 1);

    EXPECT_TRUE(ExitedWithZero(RunClosingUtility()));
    int status = -1;
    ASSERT_TRUE(copy->Wait(status, 6000));
}

} // namespace
