// Runs under Xvfb (CTest label "xvfb"): an alert falls due while the record
// editor is open; its "Beru na vědomí" closes it beside the
// editor, and the service learns that it was answered; its "Otevřít" leaves
// the task being typed alone and opens the alert's record once the editor
// has closed. Alerts that fall due under a window manager leave the keyboard
// with the editor.
#include "platform/testing/window_manager.h"
#include "tests/app/screen_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace real_program;

// The record of the alert that falls due beside the editor.
constexpr const char* kAlertText = "Zavolat";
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
        ASSERT_TRUE(WaitForAlertWindow(pid, alert, 90000)) << "no alert window within 90 s";
        SettledScreenPng(alert.area);
    }
    // A copy a test left running ends before the fixture's folders go.
    void TearDown() override
    {
        copy_.reset();
        RealProgramOnScreen::TearDown();
    }
    // The program signed in, with a new task's editor open in front.
    void StartWithTheTaskEditor()
    {
        copy_ = StartSignedIn();
        pid_ = copy_->Pid();
        ASSERT_NE(FocusedMainWindow(pid_).id, 0u);
        ASSERT_TRUE(OpenNewTaskEditor(pid_, editor_));
    }
    // The closing utility ends the program, which exits with 0.
    void EndWithTheClosingUtility() { EXPECT_TRUE(ClosingUtilityEnds(*copy_)); }
    void ClickLinkAndWaitUntilTheAlertLeaves(const ScreenWindow& alert, plat::TPoint link)
    {
        ASSERT_TRUE(ClickAt(alert.area.Left + link.x, alert.area.Top + link.y));
        EXPECT_TRUE(testenv::WaitUntil([&] {
            const std::optional<plat::TRect> area = WindowArea(alert.id);
            return !area || area->Right <= 0;
        })) << "the alert window stayed on the screen";
    }

    std::unique_ptr<testenv::Child> copy_;
    pid_t pid_ = 0;
    ScreenWindow editor_;
};

TEST_F(AlertBesideEditorOnScreen, AnAlertDueWhileTheEditorIsOpenIsAnsweredBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheTaskEditor());
    ASSERT_EQ(Count(ProgramLog(), kAlertShown), 0) << "an alert showed before the editor opened";

    // Due once the editor is open: the demo's own, a minute after the
    // service's start, fell due before it on a loaded machine.
    ASSERT_TRUE(AddServiceAlert(3, kAlertText));
    ScreenWindow alert;
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid_, alert));
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);
    ASSERT_FALSE(ServiceAlertOfRecordAnswered(record));

    ASSERT_NO_FATAL_FAILURE(ClickLinkAndWaitUntilTheAlertLeaves(alert, kAcceptLink));
    EXPECT_EQ(IdsOf(VisibleWindowsOf(pid_)).count(editor_.id), 1u) << "the editor closed with the alert";
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceAlertOfRecordAnswered(record); }, 60000))
        << "the answer never reached the service";

    EndWithTheClosingUtility();
}

// Under a window manager, as users run it, an alert that falls due while a
// task is typed leaves the keyboard with the editor: a manager focuses what
// it maps or what is clicked, and the next letters went to the alert. The
// first alert is answered by a click; the second falls due while typing goes
// on.
TEST_F(AlertBesideEditorOnScreen, AlertsFallingDueLeaveTheKeyboardWithTheEditor)
{
    plat::testing::WindowManagerOnDisplay manager;
    DALMORA_ENSURE_WINDOW_MANAGER(manager);
    ASSERT_NO_FATAL_FAILURE(StartWithTheTaskEditor());
    ASSERT_TRUE(TypeText("Zaplatit"));
    // Each read of the active window follows the manager's handling of what
    // came before it: a map or a click it has not seen yet decides nothing.
    ASSERT_TRUE(manager.Settled());
    ASSERT_EQ(manager.ActiveWindow(), editor_.id);

    ASSERT_TRUE(AddServiceAlert(3, "Prvni"));
    ScreenWindow first;
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid_, first));
    ASSERT_TRUE(manager.Settled());
    EXPECT_EQ(manager.ActiveWindow(), editor_.id) << "the first alert took the keyboard";
    // The manager may keep a parked window's place on the screen: the
    // service tells that the click answered the alert.
    ASSERT_TRUE(ClickAt(first.area.Left + kAcceptLink.x, first.area.Top + kAcceptLink.y));
    const uint32_t firstRecord = ServiceRecordWithText("Prvni");
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceAlertOfRecordAnswered(firstRecord); }, 60000))
        << "the click did not answer the first alert";
    ASSERT_TRUE(manager.Settled());
    EXPECT_EQ(manager.ActiveWindow(), editor_.id) << "the click on the alert kept the keyboard";

    ASSERT_TRUE(TypeText(" pojistku"));
    ASSERT_TRUE(AddServiceAlert(3, "Druhe"));
    ScreenWindow second;
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid_, second));
    ASSERT_TRUE(TypeText(" auta"));
    ASSERT_TRUE(manager.Settled());
    EXPECT_EQ(manager.ActiveWindow(), editor_.id) << "the second alert took the keyboard";

    // What decides: every letter reached the editor whatever the manager
    // focused in between. The save button lies where the manager placed the
    // editor in its frame.
    editor_.area = manager.OnScreen(static_cast<uint32_t>(editor_.id));
    ASSERT_GT(editor_.area.Width(), 0);
    ASSERT_TRUE(SaveEditor(pid_, editor_));
    EXPECT_TRUE(testenv::WaitUntil([&] { return ServiceRecordWithText("Zaplatit pojistku auta") != 0; }, 60000))
        << "the saved task lost letters typed beside the alerts\n"
        << UploadDiagnosis();

    EndWithTheClosingUtility();
}

// The editor keeps the task and every letter typed before and after the
// click; "Uložit" saves that task and nothing else; the alert's record opens
// in an editor of its own once the first has closed.
TEST_F(AlertBesideEditorOnScreen, OpeningTheAlertWhileATaskIsTypedSavesTheTaskAndOpensTheAlertAfterIt)
{
    constexpr const char* kTyped = "Objednat servis kola";
    ASSERT_NO_FATAL_FAILURE(StartWithTheTaskEditor());
    ASSERT_TRUE(TypeText("Objednat servis"));

    ASSERT_TRUE(AddServiceAlert(3, kAlertText));
    ScreenWindow alert;
    ASSERT_NO_FATAL_FAILURE(WaitForTheAlert(pid_, alert));
    const uint32_t record = ServiceRecordWithText(kAlertText);
    ASSERT_NE(record, 0u);
    const std::string recordBefore = ServiceRecordState(record);
    ASSERT_NO_FATAL_FAILURE(ClickLinkAndWaitUntilTheAlertLeaves(alert, kOpenLink));

    // The rest of the title goes into the same editor, which then saves.
    ASSERT_TRUE(FocusWindow(editor_.id));
    ASSERT_TRUE(TypeText(" kola"));
    const std::set<uint64_t> beforeSave = IdsOf(VisibleWindowsOf(pid_));
    ASSERT_TRUE(SaveEditor(pid_, editor_));
    ScreenWindow opened;
    EXPECT_TRUE(WaitForNewWindow(pid_, beforeSave, opened, "Upravit")) << "the alert's record did not open";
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

    EndWithTheClosingUtility();
}

} // namespace
