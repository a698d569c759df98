// Requests from the windows an open dialog leaves usable (the alert window,
// the reminder toast, the tray menu and icon, the global hot keys, a second
// copy's restore), fired while the record editor holds a record with a typed
// title: none reaches into the editor, which saves what was typed into its
// own record; those that would open a dialog or change what lies under it
// bring the editor to the front and run once it has closed, in order.

#include "dialog/unidlg.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/hint_window.h"
#include "mainwindow/main_window.h"
#include "mainwindow/not_window.h"
#include "model/alerts.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/ui_tags.h"
#include "platform/core/clock.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/label.h"
#include "platform/gui/menu.h"
#include "platform/gui/messages.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "platform/testing/gui_harness.h"
#include "platform/testing/gui_seams.h"
#include "tests/mainwindow/pages_fixture.h"
#include "view/hooks.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace shell_test {
namespace {

constexpr uint32_t kEditedID = 10;
constexpr uint32_t kAlertRecordID = 20;
constexpr uint32_t kToastRecordID = 30;
constexpr uint32_t kAlertID = 70;
constexpr const char* kTyped = "Porada týmu s dodavatelem";
constexpr plat::WPARAM kAddSomethingNewKey = 105;
constexpr plat::WPARAM kMainWindowKey = 101;
constexpr plat::WPARAM kNotepadKey = 106;
constexpr plat::WPARAM kLeftKey = 107;
constexpr plat::WPARAM kRightKey = 108;
constexpr plat::WPARAM kHomeKey = 109;

class OutsideRequests : public PagesTest {
public:
    using Step = std::function<void(TfrmUnidlgDLMR1&)>;
    using PagesTest::Main;
    using PagesTest::Watched;

    void SetUp() override
    {
        PagesTest::SetUp();
        InstallUniversalDialog();
        answers_ = std::make_unique<plat::testing::MessageBoxResponder>();
        TNPIMOrganizer& own = *Account(0).Organizers.Items[0];
        own.Subscribe = 1;
        own.Selected = true;
        Account(0).Records->UserOrganizerID = kOrganizerID;
        AddRecord(Account(0), {.ID = kEditedID, .OrganizerID = kOrganizerID, .Text = "Porada týmu"});
        AddRecord(Account(0), {.ID = kAlertRecordID, .OrganizerID = kOrganizerID, .Text = "Vyzvednout balík"});
        AddRecord(Account(0), {.ID = kToastRecordID, .OrganizerID = kOrganizerID, .Text = "Zaplatit nájem"});
        ForgetQueue();
        // Each editor runs the next step, or closes; a message box agrees.
        script_ = std::make_unique<plat::testing::ScopedModalScript>([this](plat::TForm& form) {
            auto* dialog = dynamic_cast<TfrmUnidlgDLMR1*>(&form);
            if (dialog == nullptr)
                return;
            if (dialog->Key == "MB") {
                boxes.push_back(MessageBoxFields.Text);
                dialog->btnUlozitClick();
                return;
            }
            opened.push_back(dialog->Key + " " + std::to_string(dialog->i1()));
            if (!steps.empty()) {
                const Step step = std::move(steps.front());
                steps.pop_front();
                step(*dialog);
            }
            if (dialog->Visible())
                dialog->Close();
        });
        SignIn();
        Main().trayIcon->ShowApplication();
        ShowAlert();
        ShowToast();
        logMark_ = LogText().size();
    }

    void TearDown() override
    {
        script_.reset();
        answers_.reset();
        SetUniDialogFactory(nullptr);
        ViewDialogHooks = TNViewDialogHooks{};
        g.Close = 0;
        g.AlertDisplay.Reset();
        PagesTest::TearDown();
    }

    // The alert of the second record in its window, as the alert display
    // hands it over.
    void ShowAlert()
    {
        Main().StartPostponeJob = [this](const TNPostponeJob& job) { postponed.push_back(job); };
        Main().WakeMonitor = [] {};
        g.AlertDisplay.Reset();
        g.updatingUiTagsNow = 0;
        TNPIMAlerts& alerts = Account(0).Alerts;
        ASSERT_TRUE(alerts.Resize(alerts.Count + 1));
        TNPIMAlert& alert = *alerts.Items[alerts.Count - 1];
        alert.ID = kAlertID;
        alert.RecordID = kAlertRecordID;
        alert.UserID = kUserID;
        alert.OrganizerID = kOrganizerID;
        alert.Type = 1;
        alerts.NoteIDChanged(alerts.Count - 1);
        g.AlertDisplay.NotAlertID = kAlertID;
        g.AlertDisplay.NotValue = 1;
        MainWindowHooks.ArmNotTimer(1, 1);
        timers_->Advance(0);
        timers_->Advance(50);
        ASSERT_NE(AlertWindow(), nullptr);
    }

    // The toast on the third record, slid in.
    void ShowToast()
    {
        auto record = std::make_shared<TNPIMRecord>(&Account(0));
        record->ID = kToastRecordID;
        record->Importance = 99;
        record->Text.Set("Zaplatit nájem");
        g.SetNotifyConstantlyRecord(record);
        MainWindowHooks.ArmHintTimer(0, 2500);
        timers_->Advance(2500);
        ASSERT_NE(Main().frmHint, nullptr);
    }

    // The toast shows another record of the first account.
    void ToastMovesOnTo(uint32_t id)
    {
        auto next = std::make_shared<TNPIMRecord>(&Account(0));
        next->ID = id;
        g.SetNotifyConstantlyRecord(next);
    }

    int32_t AlertSlot()
    {
        for (int32_t slot = 0; slot < TfrmMainDLMR1::kNotSlots; ++slot) {
            if (Main().notSlots[slot].Kind == 1 && Main().notSlots[slot].AlertID == kAlertID)
                return slot;
        }
        return -1;
    }
    TfrmNotDLMR1* AlertWindow()
    {
        const int32_t slot = AlertSlot();
        return slot >= 0 ? Main().notSlots[slot].Window : nullptr;
    }
    bool AlertAnswered()
    {
        const int32_t pos = Account(0).Alerts.GetAlertPosByID(kAlertID);
        return pos >= 0 && Account(0).Alerts.Items[pos]->Deleted == TNPIMAlert::kDeletedByUser;
    }

    // The editor on the first record, its title typed over, `during` run in
    // it, then "Uložit"; then the turns of the loop after it.
    void EditTypeAndSave(const Step& during)
    {
        steps.push_front([&](TfrmUnidlgDLMR1& editor) {
            View.SetText("memo3Text", kTyped, false, 0);
            during(editor);
            EXPECT_EQ(Main().DialogDepth(), 1);
            EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10"})) << "no dialog opened over the editor";
            EXPECT_EQ(View.GetText("memo3Text"), kTyped);
            ASSERT_NE(editor.workingRecord, nullptr);
            EXPECT_EQ(editor.workingRecord->ID, kEditedID);
            editor.btnUlozitClick();
        });
        int32_t pos = -1;
        Main().EditRecord(Main().GetRecordWithPos(0, kEditedID, pos), 0, 0, nullptr, 0, 0);
        EXPECT_EQ(Main().DialogDepth(), 0);
        EXPECT_EQ(Text(kEditedID), kTyped);
        // Read before the kept requests run: a kept log-out takes the data
        // away.
        alertTextAtClose = Text(kAlertRecordID);
        // A kept request may arm a timer of its own, due a turn later.
        Turns(10);
    }

    // Turns of the loop: what was posted runs, then what fell due.
    void Turns(int count)
    {
        for (int turn = 0; turn < count; ++turn) {
            plat::testing::Flush();
            timers_->Advance(1);
        }
    }

    std::string Text(uint32_t id)
    {
        const TNPIMRecord* record = Account(0).Records->GetRecordByID(id);
        return record != nullptr ? std::string(record->Text.View()) : "(missing)";
    }
    int Logged(const std::string& text) const
    {
        const std::string log = LogText().substr(logMark_);
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    int Opened(const std::string& what) const
    {
        return static_cast<int>(std::count(opened.begin(), opened.end(), what));
    }
    void ClickTray(const char* item) { Main().popupTray->FindByName(item)->Click(); }

    std::deque<Step> steps;
    std::vector<std::string> opened;
    std::vector<std::string> boxes;
    std::vector<TNPostponeJob> postponed;
    // The alert's record once the editor had closed.
    std::string alertTextAtClose;
    std::unique_ptr<plat::testing::ScopedModalScript> script_;
    // Made after the shell's own, so that it answers.
    std::unique_ptr<plat::testing::MessageBoxResponder> answers_;

private:
    // Where the log stood once the windows had shown.
    size_t logMark_ = 0;
};

// One way in: how it is fired beside the editor, whether it waits for the
// editor, and what shows that it ran.
struct EntryPoint {
    const char* name;
    bool waits;
    std::function<void(OutsideRequests&, TfrmUnidlgDLMR1&)> fire;
    std::function<bool(OutsideRequests&)> ran;
};
// gtest prints a parameter it cannot name by its bytes.
void PrintTo(const EntryPoint& entry, std::ostream* out)
{
    *out << entry.name;
}

class EachEntryPoint : public OutsideRequests, public ::testing::WithParamInterface<EntryPoint> {};

const EntryPoint kEntryPoints[] = {
    {"AlertOpen", true, [](auto& t, auto&) { t.AlertWindow()->lblOpen->Click(); },
     [](auto& t) { return t.Opened("EditRecord 20") == 1; }},
    {"AlertAcknowledge", false, [](auto& t, auto&) { t.AlertWindow()->lblAccept->Click(); },
     [](auto& t) { return t.AlertAnswered() && t.AlertWindow() == nullptr; }},
    {"AlertPostpone", false, [](auto& t, auto&) { t.AlertWindow()->lblPostpone->Click(); },
     [](auto& t) { return t.postponed.size() == 1; }},
    {"AlertPostponeMenu", false,
     [](auto& t, auto&) {
         t.Main().nRemindMenuMouseDown(t.AlertSlot());
         t.Main().popupPostponeAlert->FindByName("pmnuPostponeAlert15")->Click();
     },
     [](auto& t) { return t.postponed.size() == 1 && t.postponed[0].Minutes == 15; }},
    {"ToastText", true, [](auto& t, auto&) { t.Main().frmHint->lblText->Click(); },
     [](auto& t) { return t.Opened("EditRecord 30") == 1; }},
    {"TrayOpen", true, [](auto& t, auto&) { t.ClickTray("pmnuShowApplication"); },
     [](auto& t) { return t.Logged("[TfrmMainDLMR1::RestoreApplication]") == 1; }},
    {"TrayAddSomethingNew", true, [](auto& t, auto&) { t.ClickTray("pmnuSystrayAddSomethingNew"); },
     [](auto& t) { return t.Opened("EditRecord 0") == 1; }},
    {"TrayToday", true, [](auto& t, auto&) { t.ClickTray("pmnuSystrayToday"); },
     [](auto& t) { return t.Watched().Count("btnTodayTodayClick") == 1; }},
    {"TrayLogOut", true,
     [](auto& t, auto&) {
         t.Main().signedIn = 1;
         t.ClickTray("pmnuUserLogout");
     },
     [](auto& t) { return t.Logged("[g.OdhlasUzivatele][BEGIN]") == 1; }},
    {"TrayHide", true, [](auto& t, auto&) { t.ClickTray("pmnuHide"); },
     [](auto& t) { return !t.Main().trayIcon->ApplicationVisible(); }},
    {"TrayIconClick", true, [](auto& t, auto&) { t.Main().trayIconMouseDown(plat::TMouseButton::mbLeft); },
     [](auto& t) { return t.Logged("[TfrmMainDLMR1::RestoreApplication]") == 1; }},
    {"HotKeyAddSomethingNew", true, [](auto& t, auto&) { t.Main().Perform(plat::WM_HOTKEY, kAddSomethingNewKey, 0); },
     [](auto& t) { return t.Opened("EditRecord 0") == 1; }},
    {"HotKeyMainWindow", true, [](auto& t, auto&) { t.Main().Perform(plat::WM_HOTKEY, kMainWindowKey, 0); },
     [](auto& t) { return t.Logged("caller = TfrmMainDLMR1::HotKey") == 1; }},
    {"SecondCopyToTheMainWindow", true, [](auto& t, auto&) { t.Main().Perform(plat::WM_DALMORA_RESTORE, 0, 0); },
     [](auto& t) { return t.Logged("[TfrmMainDLMR1::RestoreApplication]") == 1; }},
    {"SecondCopyToTheDialog", true,
     [](auto&, TfrmUnidlgDLMR1& editor) { editor.Perform(plat::WM_DALMORA_RESTORE, 0, 0); },
     [](auto& t) { return t.Logged("[TfrmMainDLMR1::RestoreApplication]") == 1; }},
};

TEST_P(EachEntryPoint, LeavesTheEditorAloneAndRunsNowOrOnceItHasClosed)
{
    const EntryPoint& entry = GetParam();
    EditTypeAndSave([&](TfrmUnidlgDLMR1& editor) {
        Main().Activate();
        entry.fire(*this, editor);
        EXPECT_EQ(entry.ran(*this), !entry.waits) << "ran while the editor was open";
        if (entry.waits) {
            EXPECT_EQ(plat::Application::ActiveForm(), &editor) << "the editor did not come to the front";
        }
    });
    EXPECT_TRUE(entry.ran(*this)) << "did not run once the editor had closed";
    EXPECT_EQ(alertTextAtClose, "Vyzvednout balík");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(OutsideRequests, EachEntryPoint, ::testing::ValuesIn(kEntryPoints),
                         [](const ::testing::TestParamInfo<EntryPoint>& info) { return info.param.name; });

// A question of the main window holds the requests as an open dialog does:
// none that waits runs inside the question's loop, and each runs once the
// question has been answered. The second copy's message to the dialog has no
// dialog to go to here.
class EachEntryPointBesideAQuestion : public OutsideRequests, public ::testing::WithParamInterface<EntryPoint> {};

std::vector<EntryPoint> EntryPointsWithoutADialog()
{
    std::vector<EntryPoint> entries;
    for (const EntryPoint& entry : kEntryPoints) {
        if (std::string(entry.name) != "SecondCopyToTheDialog")
            entries.push_back(entry);
    }
    return entries;
}

TEST_P(EachEntryPointBesideAQuestion, WaitsForTheAnswerAndRunsAfterIt)
{
    const EntryPoint& entry = GetParam();
    // Never shown: the rows that name a dialog get one to ignore.
    const plat::TOwned<TfrmUnidlgDLMR1> noDialog(new TfrmUnidlgDLMR1());
    bool asked = false;
    answers_->answers.push_back(plat::IDNO);
    answers_->during = [&] {
        if (std::exchange(asked, true))
            return;
        Main().Activate();
        entry.fire(*this, *noDialog);
        EXPECT_EQ(entry.ran(*this), !entry.waits) << "ran inside the question's loop";
        EXPECT_EQ(Main().DialogDepth(), 0) << "a dialog opened over the question";
    };
    EXPECT_FALSE(Main().DeleteRecordById(kEditedID, true, &Main(), 0));
    ASSERT_TRUE(asked);
    EXPECT_EQ(plat::OpenMessageBoxes(), 0);
    Turns(10);
    EXPECT_TRUE(entry.ran(*this)) << "did not run once the question was answered";
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(OutsideRequests, EachEntryPointBesideAQuestion,
                         ::testing::ValuesIn(EntryPointsWithoutADialog()),
                         [](const ::testing::TestParamInfo<EntryPoint>& info) { return info.param.name; });

// The data file's reset asks first: a hot key pressed meanwhile opens its new
// record after "Ne", not inside the question.
TEST_F(OutsideRequests, AHotKeyBesideTheResetQuestionRunsAfterTheAnswer)
{
    answers_->answers.push_back(plat::IDNO);
    answers_->during = [&] {
        Main().Perform(plat::WM_HOTKEY, kAddSomethingNewKey, 0);
        EXPECT_TRUE(opened.empty()) << "opened inside the question";
    };
    Main().mnuHelpResetDataFileClick();
    ASSERT_EQ(answers_->boxes.size(), 1u);
    EXPECT_EQ(answers_->boxes[0].caption, "Resetovat datový soubor");
    Turns(10);
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 0"}));
}

// Each click on the toast is kept by the record it showed: a second record
// clicked while the editor is open opens too, after the first; a repeated
// click on the same record opens it once.
TEST_F(OutsideRequests, EachToastClickOpensTheRecordItShowed)
{
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        Main().frmHint->lblText->Click();
        ToastMovesOnTo(kAlertRecordID);
        Main().frmHint->lblText->Click();
        Main().frmHint->lblText->Click();
    });
    Turns(10);
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10", "EditRecord 30", "EditRecord 20"}));
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// A postponed alert rings again once its new time comes, beside the open
// editor, though no other alert showed in between: the display's passes
// before that time leave it alone, the first pass after it opens its window.
TEST_F(OutsideRequests, APostponedAlertRingsAgainWhenItFallsDue)
{
    // The fixture handed the alert over itself; the display had shown it.
    g.AlertDisplay.LastShownAlertID = kAlertID;
    const auto displayPass = [&](int64_t seconds) {
        (*clock_)->Advance(seconds * 1000);
        g.DisplayAlerts();
        plat::testing::Flush();
        timers_->Advance(0);
        timers_->Advance(50);
    };
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        displayPass(1);
        AlertWindow()->lblPostpone->Click();
        ASSERT_EQ(AlertWindow(), nullptr);
        ASSERT_EQ(postponed.size(), 1u);
        const int32_t pos = Account(0).Alerts.GetAlertPosByID(kAlertID);
        ASSERT_GE(pos, 0);
        const int64_t due = Account(0).Alerts.Items[pos]->AlertTimestamp;
        ASSERT_GT(due, plat::UnixSeconds());
        displayPass(1);
        displayPass(due - plat::UnixSeconds() - 1);
        EXPECT_EQ(AlertWindow(), nullptr) << "rang before its new time";
        displayPass(due - plat::UnixSeconds() + 1);
        EXPECT_NE(AlertWindow(), nullptr) << "did not ring again";
    });
}

// Kept requests run in arrival order, each once: one that opens an editor
// holds the later ones until that editor has closed too.
TEST_F(OutsideRequests, KeptRequestsRunOnceEachInArrivalOrder)
{
    steps.push_back([&](TfrmUnidlgDLMR1&) {
        EXPECT_EQ(opened.back(), "EditRecord 20");
        EXPECT_EQ(Logged("[TfrmMainDLMR1::RestoreApplication]"), 1) << "only the alert's own restore";
    });
    steps.push_back([&](TfrmUnidlgDLMR1&) {
        EXPECT_EQ(opened.back(), "EditRecord 0");
        EXPECT_EQ(Watched().Count("btnTodayTodayClick"), 0) << "ran while the new record was open";
    });
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        AlertWindow()->lblOpen->Click();
        Main().Perform(plat::WM_HOTKEY, kAddSomethingNewKey, 0);
        ClickTray("pmnuSystrayToday");
        ClickTray("pmnuSystrayToday");
        Main().Perform(plat::WM_DALMORA_RESTORE, 0, 0);
        Main().Perform(plat::WM_DALMORA_RESTORE, 0, 0);
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10", "EditRecord 20", "EditRecord 0"}));
    EXPECT_EQ(Watched().Count("btnTodayTodayClick"), 1);
    EXPECT_EQ(Logged("[TfrmMainDLMR1::RestoreApplication]"), 2);
    EXPECT_EQ(Text(kAlertRecordID), "Vyzvednout balík");
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// The editor's own next record (its parent button) opens first: a kept
// request's editor open meanwhile would have it opened over itself.
TEST_F(OutsideRequests, TheEditorsOwnNextRecordOpensBeforeTheKeptOnes)
{
    Account(0).Records->GetRecordByID(kEditedID)->ParentID = kToastRecordID;
    const auto staysAlone = [&](TfrmUnidlgDLMR1&) {
        const size_t before = opened.size();
        timers_->Advance(300);
        EXPECT_EQ(Main().DialogDepth(), 1);
        EXPECT_EQ(opened.size(), before) << "a dialog opened over " << opened.back();
    };
    steps.push_back([&](TfrmUnidlgDLMR1&) {
        AlertWindow()->lblOpen->Click();
        TNViewItem* parent = View.GetComponent("btn3ParentRecord");
        ASSERT_NE(parent, nullptr);
        parent->OnButtonClick(parent);
    });
    steps.push_back(staysAlone);
    steps.push_back(staysAlone);
    int32_t pos = -1;
    Main().EditRecord(Main().GetRecordWithPos(0, kEditedID, pos), 0, 0, nullptr, 0, 0);
    // The turns right after the close, then the editor's own timer.
    Turns(10);
    timers_->Advance(300);
    Turns(10);
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10", "EditRecord 30", "EditRecord 20"}));
}

// The toast kept its click: the record it showed then opens, though the toast
// has moved on to another by the time the editor closes.
TEST_F(OutsideRequests, TheToastOpensTheRecordItShowedWhenClicked)
{
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        Main().frmHint->lblText->Click();
        ToastMovesOnTo(kAlertRecordID);
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10", "EditRecord 30"}));
}

// The record travels as its id: one gone while the editor was open is not
// opened, and nothing is said about it.
TEST_F(OutsideRequests, ARecordGoneMeanwhileIsNotOpened)
{
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        AlertWindow()->lblOpen->Click();
        TNPIMRecord& gone = *Account(0).Records->GetRecordByID(kAlertRecordID);
        gone.ID = kAlertRecordID + 1000;
        Account(0).Records->NoteIDChanged(Account(0).Records->GetRecordPosByID(kAlertRecordID + 1000));
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10"}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(answers_->boxes.empty());
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// The exit closes the open dialogs; what waited for them is dropped.
TEST_F(OutsideRequests, AnExitDropsTheKeptRequests)
{
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        AlertWindow()->lblOpen->Click();
        g.Close = 1;
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10"}));
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// A log-out kept behind the editor drops what was kept after it for the
// signed-in user: no editor opens over the login page for nobody.
TEST_F(OutsideRequests, ALogOutDropsWhatWasKeptForTheUser)
{
    Main().signedIn = 1;
    EditTypeAndSave([&](TfrmUnidlgDLMR1&) {
        ClickTray("pmnuUserLogout");
        Main().Perform(plat::WM_HOTKEY, kAddSomethingNewKey, 0);
        AlertWindow()->lblOpen->Click();
        Main().frmHint->lblText->Click();
        ClickTray("pmnuSystrayAddSomethingNew");
    });
    timers_->Advance(300);
    ASSERT_TRUE(LogOutEnds());
    EXPECT_EQ(Logged("[g.OdhlasUzivatele][BEGIN]"), 1);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10"}));
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// Signed out, what the tray, the hot keys and the toast ask for a user only
// brings the login page to the front: nothing opens over it, no page runs,
// and the home page keeps its day for the next sign-in. Left, Right and Home
// come only while the window is in front, and go on to the login page.
struct SignedOutRequest {
    const char* name;
    bool fronts;
    std::function<void(OutsideRequests&)> fire;
};
plat::LRESULT PressHotKey(OutsideRequests& t, plat::WPARAM id)
{
    return t.Main().Perform(plat::WM_HOTKEY, id, 0);
}
// With no field focused, as after a click on the page itself: in the login
// or password field the arrow keys would stay in the field anyway.
plat::LRESULT PressArrowHotKey(OutsideRequests& t, plat::WPARAM id)
{
    t.Main().SetActiveControl(nullptr);
    return PressHotKey(t, id);
}

const SignedOutRequest kSignedOutRequests[] = {
    {"TrayOpen", true, [](auto& t) { t.ClickTray("pmnuShowApplication"); }},
    {"TrayAddSomethingNew", true, [](auto& t) { t.ClickTray("pmnuSystrayAddSomethingNew"); }},
    {"TrayToday", true, [](auto& t) { t.ClickTray("pmnuSystrayToday"); }},
    {"TrayTomorrow", true, [](auto& t) { t.ClickTray("pmnuSystrayTomorrow"); }},
    {"TrayThisWeek", true, [](auto& t) { t.ClickTray("pmnuSystrayThisWeek"); }},
    {"TrayNextWeek", true, [](auto& t) { t.ClickTray("pmnuSystrayNextWeek"); }},
    {"TrayThisMonth", true, [](auto& t) { t.ClickTray("pmnuSystrayThisMonth"); }},
    {"TrayNextMonth", true, [](auto& t) { t.ClickTray("pmnuSystrayNextMonth"); }},
    {"TrayIconClick", true, [](auto& t) { t.Main().trayIconMouseDown(plat::TMouseButton::mbLeft); }},
    {"ToastText", true, [](auto& t) { t.Main().frmHint->lblText->Click(); }},
    {"HotKeyMainWindow", true, [](auto& t) { EXPECT_EQ(PressHotKey(t, kMainWindowKey), 1); }},
    {"HotKeyAddSomethingNew", true, [](auto& t) { EXPECT_EQ(PressHotKey(t, kAddSomethingNewKey), 1); }},
    {"HotKeyNotepad", true, [](auto& t) { EXPECT_EQ(PressHotKey(t, kNotepadKey), 1); }},
    {"HotKeyLeft", false, [](auto& t) { EXPECT_EQ(PressArrowHotKey(t, kLeftKey), 0) << "the key did not go on"; }},
    {"HotKeyRight", false, [](auto& t) { EXPECT_EQ(PressArrowHotKey(t, kRightKey), 0) << "the key did not go on"; }},
    {"HotKeyHome", false, [](auto& t) { EXPECT_EQ(PressArrowHotKey(t, kHomeKey), 0) << "the key did not go on"; }},
};

TEST_F(OutsideRequests, SignedOutTheRequestsForAUserOnlyShowTheLoginPage)
{
    Main().signedIn = 1;
    Main().btnTodayTodayClick();
    const std::string today = Main().calendarShownDay.ToYmdAnsiString();
    Main().mnuUserLogoutClick();
    ASSERT_TRUE(LogOutEnds());
    ASSERT_EQ(Main().gDesk->ActivePage(), "Login");
    EXPECT_EQ(Main().pmnuUserLogout->Caption(), "Odhlásit uživatele");
    EXPECT_FALSE(Main().pmnuUserLogout->Visible()) << "a log-out offered for nobody";
    for (const SignedOutRequest& request : kSignedOutRequests) {
        SCOPED_TRACE(request.name);
        if (request.fronts)
            Main().trayIcon->HideApplication();
        else
            Main().Activate();
        Watched().Calls.clear();
        request.fire(*this);
        Turns(10);
        EXPECT_TRUE(opened.empty()) << opened.front() << " opened over the login page";
        EXPECT_TRUE(Watched().Calls.empty()) << Watched().Calls.front() << " ran for nobody";
        EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
        EXPECT_EQ(Main().calendarShownDay.ToYmdAnsiString(), today);
        EXPECT_TRUE(Main().Visible());
        EXPECT_EQ(plat::Application::ActiveForm(), &Main());
        opened.clear();
    }
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// A log-out the service causes beside an open editor closes the editor
// first and then logs out: what was kept does not run, nothing stays over
// the login page.
struct ServiceLogOut {
    const char* name;
    std::function<void(OutsideRequests&)> fire;
    std::vector<std::string> boxes;
};
void PrintTo(const ServiceLogOut& way, std::ostream* out)
{
    *out << way.name;
}

class EachServiceLogOut : public OutsideRequests, public ::testing::WithParamInterface<ServiceLogOut> {};

const ServiceLogOut kServiceLogOuts[] = {
    {"SignInRefusedWhileOnline", [](OutsideRequests& t) { t.Main().DispatchUiTag(__uiOnlineButLoginFailed, 0); }, {}},
    {"AccountDeactivated",
     [](OutsideRequests& t) {
         Uzivatele.UpdateUser(Uzivatele.AktivniUzivatel, [](TNUser& user) { user.Deactivated = 1; });
         t.Main().DispatchUiTag(__uiDeactivatedUser, 0);
     },
     {"Tento uživatelský účet byl deaktivován.\nNyní budete ze Dalmora odhlášeni.\n"}},
    // The question closes first, unanswered: its "Ano" deletes nothing.
    {"SignInRefusedBesideAQuestion",
     [](OutsideRequests& t) {
         t.answers_->answers.push_back(plat::IDYES);
         t.answers_->during = [&t] { t.Main().DispatchUiTag(__uiOnlineButLoginFailed, 0); };
         EXPECT_FALSE(t.Main().DeleteRecordById(kAlertRecordID, true, &t.Main(), 0)) << "the question's Ano deleted";
         t.answers_->during = nullptr;
     },
     {}},
};

TEST_P(EachServiceLogOut, ClosesTheDialogsFirst)
{
    const ServiceLogOut& way = GetParam();
    Main().signedIn = 1;
    bool loggedOutUnderTheEditor = true;
    steps.push_back([&](TfrmUnidlgDLMR1&) {
        View.SetText("memo3Text", kTyped, false, 0);
        Main().Perform(plat::WM_HOTKEY, kAddSomethingNewKey, 0);
        way.fire(*this);
        loggedOutUnderTheEditor = Logged("[g.OdhlasUzivatele][BEGIN]") != 0;
        EXPECT_TRUE(boxes.empty()) << "a box over the editor";
    });
    int32_t pos = -1;
    Main().EditRecord(Main().GetRecordWithPos(0, kEditedID, pos), 0, 0, nullptr, 0, 0);
    Turns(10);
    timers_->Advance(300);
    ASSERT_TRUE(LogOutEnds());
    EXPECT_FALSE(loggedOutUnderTheEditor);
    EXPECT_EQ(Main().DialogDepth(), 0);
    EXPECT_EQ(Logged("[g.OdhlasUzivatele][BEGIN]"), 1);
    EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
    EXPECT_EQ(opened, (std::vector<std::string>{"EditRecord 10"}));
    EXPECT_EQ(boxes, way.boxes);
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

// A question of the main window alone holds that log-out as a dialog does:
// the question closes first, unanswered, and the log-out comes once it has
// gone, not under it.
TEST_F(OutsideRequests, AServiceLogOutClosesAQuestionFirst)
{
    Main().signedIn = 1;
    bool loggedOutUnderTheQuestion = true;
    answers_->answers.push_back(plat::IDYES);
    answers_->during = [&] {
        Main().DispatchUiTag(__uiOnlineButLoginFailed, 0);
        loggedOutUnderTheQuestion = Logged("[g.OdhlasUzivatele][BEGIN]") != 0;
    };
    EXPECT_FALSE(Main().DeleteRecordById(kEditedID, true, &Main(), 0)) << "the question's Ano deleted";
    answers_->during = nullptr;
    EXPECT_FALSE(loggedOutUnderTheQuestion);
    Turns(10);
    EXPECT_EQ(Logged("[g.OdhlasUzivatele][BEGIN]"), 1);
    ASSERT_TRUE(LogOutEnds());
    EXPECT_EQ(Main().gDesk->ActivePage(), "Login");
    EXPECT_EQ(Main().KeptRequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(OutsideRequests, EachServiceLogOut, ::testing::ValuesIn(kServiceLogOuts),
                         [](const ::testing::TestParamInfo<ServiceLogOut>& info) { return info.param.name; });

} // namespace
} // namespace shell_test
