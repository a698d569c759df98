/*
 * Tests the dialog shell TfrmUnidlgDLMR1 through the DialogTest fixture. AddPage registers a page,
 * optionally with a builder that may refuse; OnShown hooks run once a key's dialog is shown; Open,
 * UniDialog or MB runs the modal loop and returns its answer. The cases cover nested dialogs with
 * their slots, parents and depth, the depth limit for boxes, unknown keys and refusing builders,
 * OK and Close together with a page's saver, the clean-up and record timer on close, and the wait
 * on the edited-record flag. They also cover later activations, the restore message, a box's look,
 * and looking the caller item and parent record up again at each use. LogCount tells which
 * internal steps ran.
 */
#include "foundation/dirs.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/core/main_loop.h"
#include "platform/gui/button.h"
#include "platform/gui/label.h"
#include "platform/gui/notebook.h"
#include "platform/gui/panel.h"
#include "platform/gui/timer.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/gui_harness.h"
#include "tests/dialog/dialog_fixture.h"
#include "view/view.h"
#include "view/view_item.h"

#include <filesystem>

namespace dialog_test {
namespace {

using UniDialogShellTest = DialogTest;

// One snapshot is taken per window opened in the nesting test. It holds the key, slot, Tag, parent
// slot and the main window's dialog depth at build time.
struct OpenFact {
    std::string key;
    int32_t slot;
    int64_t tag;
    int32_t parent;
    int32_t depth;
};

TEST_F(UniDialogShellTest, NestedDialogsFollowTheStackThreeDeep)
{
    std::vector<OpenFact> facts;
    AddPage("Test", [&](TfrmUnidlgDLMR1& dialog) {
        facts.push_back({dialog.Key, dialog.SlotIndex, dialog.Tag(), dialog.ParentIndex(), Main().DialogDepth()});
        return true;
    });
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_EQ(UniDialogInSlot(dialog.SlotIndex), &dialog);
        // The dialogs in slots 0 and 1 each open another Test dialog from themselves. Slot 2 asks
        // the main window for a box instead, so nesting reaches three dialogs plus the box.
        if (dialog.SlotIndex < 2)
            dialog.UniDialog("Test", 0, 0, 0, 0, 0, 0, 0, 0);
        else
            Main().MB("Zpráva hlavního okna", "Info", 0);
        dialog.Close();
    });
    OnShown("MB", [&](TfrmUnidlgDLMR1& box) {
        facts.push_back({box.Key, box.SlotIndex, box.Tag(), box.ParentIndex(), Main().DialogDepth()});
        box.Close();
    });

    EXPECT_EQ(Open("Test"), 0);
    ASSERT_EQ(facts.size(), 4u);
    // The nested dialogs take slots 0, 1 and 2, each with Tag equal to its slot and with the slot
    // below as parent. The main window's box takes slot 3 with parent -1, yet it still raises the
    // depth to 4.
    const OpenFact expected[] = {
        {"Test", 0, 0, -1, 1}, {"Test", 1, 1, 0, 2}, {"Test", 2, 2, 1, 3}, {"MB", 3, 3, -1, 4}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(facts[i].key, expected[i].key);
        EXPECT_EQ(facts[i].slot, expected[i].slot);
        EXPECT_EQ(facts[i].tag, expected[i].tag);
        EXPECT_EQ(facts[i].parent, expected[i].parent);
        EXPECT_EQ(facts[i].depth, expected[i].depth);
    }
    EXPECT_EQ(Main().DialogDepth(), 0);
    EXPECT_EQ(UniDialogInSlot(0), nullptr);
    EXPECT_EQ(LogCount("[UniDialog][BringToFront][A]"), 1) << "only the outermost brings the main window back";
}

TEST_F(UniDialogShellTest, AMessageBoxFromDepth31IsRefused)
{
    AddPage("Test");
    int32_t answer = -2;
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        answer = dialog.MB("Chybí název.", "Chyba", 0x30);
        dialog.Close();
    });
    // With the depth forced to 31, the Test page still shows, but its box is refused. MB answers 0
    // and an error box goes to the box recorder instead. The depth is set back to 0 right after
    // Open.
    Main().SetDialogDepthForTest(31);
    EXPECT_EQ(Open("Test"), 31);
    Main().SetDialogDepthForTest(0);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Dialogové okno se nepodařilo otevřít!");
    EXPECT_EQ(boxes_->boxes[0].caption, "CHYBA");
    EXPECT_EQ(shown, (std::vector<std::string>{"Test"}));
}

TEST_F(UniDialogShellTest, KeysWithoutAPageAndRefusingBuildersShowNothing)
{
    TfrmUnidlgDLMR1* built = nullptr;
    plat::TWeakRef<plat::TForm> refused;
    AddPage("Refusing", [&](TfrmUnidlgDLMR1& dialog) {
        refused = &dialog;
        // The builder creates a component and then returns false. The test expects both the form
        // and that component to be freed.
        View.CreateComponent(11, "editRefusing", &dialog, &dialog, 0, "", 0, dialog.SlotIndex, nullptr, nullptr, 0);
        built = &dialog;
        return false;
    });
    const struct {
        const char* key;
        const char* line;
    } cases[] = {
        {"EnterPassword", "[AktivujDialog][ERROR] No page for the key: EnterPassword"},
        {"Nesmysl", "[AktivujDialog][ERROR] No page for the key: Nesmysl"},
        {"Refusing", nullptr},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.key);
        const int before = LogCount("[UniDialog][BringToFront][A]");
        // Every key gives 0. The unknown keys each log one error line, and the refusing builder
        // logs none. In all three cases the main window is brought back, because no dialog is left
        // open.
        EXPECT_EQ(Open(item.key), 0);
        if (item.line != nullptr) {
            EXPECT_EQ(LogCount(item.line), 1);
        }
        EXPECT_EQ(LogCount("[UniDialog][BringToFront][A]"), before + 1) << "count 0 brings the main window back";
        EXPECT_EQ(Main().DialogDepth(), 0);
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(built, nullptr);
    EXPECT_FALSE(refused) << "the refused form is freed";
    EXPECT_EQ(View.GetComponent("editRefusing"), nullptr) << "and its components with it";
}

// ---------------------------------------------------------------------------
// OK and Close

TEST_F(UniDialogShellTest, OkAndCloseFollowTheSaverAndTheKey)
{
    struct Case {
        const char* name;
        const char* key;
        int saverAnswer; // -1: no saver
        bool clickOk;
        bool closes;
        uint8_t saved;
        int saverCalls;
    };
    // A saver answering false keeps the dialog open with saved 0, and one answering true closes it
    // with saved 1. The close button never calls the saver and leaves saved at 0.
    const Case cases[] = {
        {"a failing save keeps the dialog", "Saving", 0, true, false, 0, 1},
        {"a good save closes", "Saving", 1, true, true, 1, 1},
        {"Close runs no saver", "Saving", 1, false, true, 0, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        int calls = 0;
        TNUniDialogPage& page = AddPage(item.key);
        page.Save = [&](TfrmUnidlgDLMR1&) {
            ++calls;
            return item.saverAnswer == 1;
        };
        bool stillOpen = false;
        // saved starts at 9, a value neither outcome produces, so the check proves the dialog
        // wrote it.
        uint8_t saved = 9;
        OnShown(item.key, [&](TfrmUnidlgDLMR1& dialog) {
            (item.clickOk ? dialog.btnUlozit : dialog.btnZavrit)->Click();
            // ModalResult still being mrNone after the click means the click did not close the
            // dialog. The hook then closes it so that Open can return.
            stillOpen = dialog.ModalResult() == plat::mrNone;
            saved = dialog.saved;
            if (stillOpen)
                dialog.Close();
        });
        Open(item.key);
        EXPECT_EQ(calls, item.saverCalls);
        EXPECT_EQ(stillOpen, !item.closes);
        EXPECT_EQ(saved, item.saved);
    }
}

TEST_F(UniDialogShellTest, TheMessageBoxOkSavesTheSettingsAndTheAboutPageSavesNothing)
{
    RememberAccount("jana", "heslo", false);
    const std::string users = TNGlobal::EnterUsersFolder() + "users-online.dat";
    // The users file written for the remembered account is deleted, so its return later proves
    // that a save wrote it.
    ASSERT_TRUE(std::filesystem::remove(users));
    const std::string settings = home_.Path() + "setup-test.dat";
    Dirs.UsersSetupFile.Set(settings.c_str());
    OnShown("MB", [](TfrmUnidlgDLMR1& box) { box.btnZavrit->Click(); });
    // The About page's OK goes through btnUlozitClick and must write neither the settings file nor
    // the users file.
    OnShown("OProgramu", [](TfrmUnidlgDLMR1& about) { about.btnUlozitClick(); });

    EXPECT_EQ(Open("OProgramu"), 0);
    EXPECT_FALSE(std::filesystem::exists(settings));
    EXPECT_FALSE(std::filesystem::exists(users));

    EXPECT_EQ(Main().MB("Hotovo.", "Info", 0), 1) << "OK confirms";
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_TRUE(std::filesystem::exists(users));
    Dirs.UsersSetupFile.Set("");

    OnShown("MB", [](TfrmUnidlgDLMR1& box) { box.Close(); });
    EXPECT_EQ(Main().MB("Hotovo.", "Info", 0), 0) << "any other close leaves 0";
}

TEST_F(UniDialogShellTest, TheNewAccountPageStopsTheOnlineTimerOnClose)
{
    AddPage("NewUser");
    Main().timerOnline->SetEnabled(true);
    OnShown("NewUser", [](TfrmUnidlgDLMR1& dialog) { dialog.btnZavrit->Click(); });
    Open("NewUser");
    EXPECT_FALSE(Main().timerOnline->Enabled());
    // Closing the NewUser page both stops timerOnline and leaves its Tag at 999.
    EXPECT_EQ(Main().timerOnline->Tag(), 999);
}

TEST_F(UniDialogShellTest, AMandatoryProfileSaveRunsOncePerCloseAttempt)
{
    int calls = 0;
    bool succeed = false;
    TNUniDialogPage& page = AddPage("BasicProfileSettings");
    page.Save = [&](TfrmUnidlgDLMR1&) {
        ++calls;
        return succeed;
    };
    std::vector<int> callsAfter;
    OnShown("BasicProfileSettings", [&](TfrmUnidlgDLMR1& dialog) {
        // The first attempt through the button runs the mandatory save once. That save fails, so
        // the dialog stays open with calls at 1.
        dialog.btnZavrit->Click();
        callsAfter.push_back(calls);
        // The window's close button (or WM_CLOSE): the close query runs once
        // the script has returned to the modal loop.
        dialog.Close();
        // This work is posted to the loop, so it runs after the close query raised by Close has
        // had its turn. By then calls is 2 and the dialog is still visible. A succeeding save then
        // makes the third call and closes the dialog.
        Loop().Post([&] {
            callsAfter.push_back(calls);
            EXPECT_TRUE(dialog.Visible());
            succeed = true;
            dialog.btnZavrit->Click();
        });
    });
    Open("BasicProfileSettings", 1, 0);
    EXPECT_EQ(callsAfter, (std::vector<int>{1, 2}));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Main().DialogDepth(), 0);
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(UniDialogShellTest, TheCloseCleansUpAndArmsTheRecordTimer)
{
    struct Case {
        const char* name;
        uint32_t recordToOpen;
        uint8_t addSomethingElse;
        int kind;
        bool armed;
        int64_t tag;
    };
    // With recordToOpen 0, the timer stays off with Tag -1. A record id arms the timer with that
    // id as its Tag. In add-something-else mode, a chosen kind (7) gives Tag 0, and no kind gives
    // the record id 15.
    const Case cases[] = {
        {"nothing to open", 0, 0, 0, false, -1},
        {"a record to open", 4200000007u, 0, 0, true, 4200000007},
        {"a kind chosen in add-something-else mode", 15, 1, 7, true, 0},
        {"add-something-else mode without a kind", 15, 1, 0, true, 15},
    };
    AddPage("Test", [](TfrmUnidlgDLMR1& dialog) {
        View.CreateComponent(11, "editTestPage", &dialog, &dialog, 0, "", 0, dialog.SlotIndex, nullptr, nullptr, 0);
        dialog.workingRecord = std::make_unique<TNPIMRecord>();
        return true;
    });
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The timer is reset before each case, so its armed state and Tag can only come from that
        // case's own close.
        Main().timerEditRecord->SetEnabled(false);
        Main().timerEditRecord->SetTag(-1);
        Main().addSomethingElseType = item.kind;
        bool componentThere = false;
        OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
            componentThere = View.GetComponent("editTestPage") != nullptr;
            dialog.recordToOpenAfterClose = item.recordToOpen;
            dialog.addSomethingElseMode = item.addSomethingElse;
            dialog.btnZavrit->Click();
        });
        Open("Test");
        EXPECT_TRUE(componentThere);
        // The page's component existed while the dialog was shown and is gone once the dialog has
        // closed.
        EXPECT_EQ(View.GetComponent("editTestPage"), nullptr);
        EXPECT_EQ(Main().timerEditRecord->Enabled(), item.armed);
        EXPECT_EQ(Main().timerEditRecord->Tag(), item.tag);
        EXPECT_EQ(Main().windowTable[1], nullptr);
    }
    Main().addSomethingElseType = 0;
    Main().timerEditRecord->SetEnabled(false);
    // FormClose logs its end once per case, four times in all.
    EXPECT_EQ(LogCount("[Unidlg::FormClose][END]"), 4);
}

TEST_F(UniDialogShellTest, TheCloseWaitsForTheDialogsOwnFlagsOnly)
{
    AddPage("Test");
    plat::testing::ScopedFakeClock clock(1781157600);
    bool stillSet = true;
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        dialog.runningUpdateEditedRecord = true;
        // With the flag set and nothing clearing it, the wait polls 400 times at 25 ms each, 10
        // seconds in all, before it resets the flag and logs the error.
        dialog.WaitForEditedRecordUpdate();
        stillSet = dialog.runningUpdateEditedRecord.load();
        dialog.btnZavrit->Click();
    });
    Open("Test");
    EXPECT_FALSE(stillSet);
    const std::vector<int64_t> sleeps = clock->Sleeps();
    EXPECT_EQ(sleeps.size(), 400u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](int64_t ms) { return ms == 25; }));
    EXPECT_EQ(LogCount("[TfrmUnidlgDLMR1::WaitForEditedRecordUpdate] Waiting for runningUpdateEditedRecord... "), 391);
    EXPECT_EQ(LogCount("Waiting for runningUpdateEditedRecord... 9\r\n"), 0);
    EXPECT_EQ(LogCount("Waiting for runningUpdateEditedRecord... 10\r\n"), 1);
    EXPECT_EQ(LogCount("[TfrmUnidlgDLMR1::WaitForEditedRecordUpdate][ERROR] Resetting runningUpdateEditedRecord"), 1);

    // Job 4 still running: its flag is the job's, the close does not poll.
    g.runningLoadOneRecord = true;
    OnShown("Test", [](TfrmUnidlgDLMR1& dialog) { dialog.btnZavrit->Click(); });
    Open("Test");
    // The sleep count stays at 400, so this close added no polls of its own.
    EXPECT_EQ(clock->Sleeps().size(), 400u);
    EXPECT_TRUE(g.runningLoadOneRecord.load());
    g.runningLoadOneRecord = false;
}

// ---------------------------------------------------------------------------
// Activation

TEST_F(UniDialogShellTest, ALaterActivationKeepsThePageAsItIs)
{
    int setUps = 0;
    TNUniDialogPage& page = AddPage("Test");
    // The page set-up must run only once, even though the dialog is activated again after About
    // and after each box closes.
    page.Activate = [&](TfrmUnidlgDLMR1&) { ++setUps; };
    std::string boxText;
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        dialog.mnuOProgramuClick(); // Shift+F1
        EXPECT_EQ(setUps, 1);
        dialog.MB("Název chybí.", "Chyba", 0x30);
        dialog.Close();
    });
    OnShown("OProgramu", [](TfrmUnidlgDLMR1& about) {
        about.mnuOProgramuClick(); // no second About over the About page
        about.Close();
    });
    // A main-window timer opens a box over the dialog's box.
    auto* timer = new plat::TTimer(&Main());
    timer->SetEnabled(false);
    timer->SetInterval(100);
    // The timer disables itself before opening its box, so it cannot fire again while that box's
    // loop runs.
    timer->OnTimer = [&](plat::TComponent* sender) {
        static_cast<plat::TTimer*>(sender)->SetEnabled(false);
        Main().MB("Synchronizace hotova.", "Info", 0);
    };
    OnShown("MB", [&](TfrmUnidlgDLMR1& box) {
        // Only the dialog's own box starts the timer. The timer's box just closes.
        if (box.labelMB->Caption() == "Název chybí.") {
            timer->SetEnabled(true);
            timers_->Advance(100);
            // After the box from the main window has opened over it and been handled, the first
            // box must still show its own text.
            boxText = box.labelMB->Caption();
        }
        box.Close();
    });
    Open("Test");
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(boxText, "Název chybí.");
    // Four windows are shown in this order: the page, About, the dialog's box and the timer's box.
    // The second About request, made from the About page, never shows.
    EXPECT_EQ(shown, (std::vector<std::string>{"Test", "OProgramu", "MB", "MB"}));
}

// A second copy's restore that reaches an open dialog shows the main window
// with the dialog in front; the main window restores itself once the dialog
// has closed.
TEST_F(UniDialogShellTest, TheRestoreMessageActivatesTheDialogAndRestoresTheMainWindowAfterIt)
{
    AddPage("Test");
    bool active = false;
    bool mainShown = false;
    int restoresWhileOpen = -1;
    OnShown("Test", [&](TfrmUnidlgDLMR1& dialog) {
        Main().Activate();
        // The restore message answers 1, puts the dialog in front and shows the hidden main
        // window. The main window's own restore has not run while the dialog is open, as the log
        // count of 0 shows.
        EXPECT_EQ(dialog.Perform(plat::WM_DALMORA_RESTORE, 0, 0), 1);
        active = plat::Application::ActiveForm() == &dialog;
        mainShown = Main().Visible();
        restoresWhileOpen = LogCount("[TfrmMainDLMR1::RestoreApplication]");
        dialog.Close();
    });
    Main().Hide();
    Open("Test");
    EXPECT_TRUE(active);
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(restoresWhileOpen, 0);
    // The kept restore's turn, then its run from the loop.
    timers_->Advance(1);
    plat::testing::Flush();
    EXPECT_EQ(LogCount("[TfrmMainDLMR1::RestoreApplication]"), 1);
}

} // namespace
} // namespace dialog_test

namespace dialog_test {
namespace {

TEST_F(UniDialogShellTest, AMessageBoxWithThreeLinesLooksAsDesigned)
{
    AddPage("Test");
    plat::TRect boxBounds;
    OnShown("Test", [](TfrmUnidlgDLMR1& dialog) {
        dialog.MB("Záznam nelze uložit.\nChybí název záznamu.\nDoplňte jej a zkuste to znovu.", "Chyba", 0x30);
        dialog.Close();
    });
    OnShown("MB", [&](TfrmUnidlgDLMR1& box) {
        EXPECT_EQ(box.i8(), 0x30) << "the icon flags are kept";
        EXPECT_FALSE(box.pNadpis->Visible());
        boxBounds = box.BoundsRect();
        plat::testing::Flush();
        EXPECT_TRUE(plat::testing::MatchesGolden(box, std::string(DALMORA_TEST_DATA_DIR) + "message_box.png",
                                                 std::string(DALMORA_BINARY_DIR) + "gui-test-output"));
        box.Close();
    });
    Open("Test");
    // The bounds were taken inside the hook and are checked only after Open has returned.
    EXPECT_GE(boxBounds.Width(), 300);
    EXPECT_GE(boxBounds.Top, 30) << "inside the work area";
}

} // namespace
} // namespace dialog_test

namespace dialog_test {
namespace {

TEST_F(UniDialogShellTest, TheCallerItemAndTheParentRecordAreFoundAgainAtEachUse)
{
    // The caller item lives on the main window, not on the dialog, so deleting it leaves the
    // dialog open.
    TNViewItem* item =
        View.CreateComponent(cmpEdit, "editCaller", &Main(), Main().pHpDesk, 0, "", 0, -1, nullptr, nullptr, 0);
    ASSERT_NE(item, nullptr);
    const uint32_t id = item->ComponentId;
    AddPage("Parent", [](TfrmUnidlgDLMR1& dialog) {
        dialog.workingRecord = std::make_unique<TNPIMRecord>();
        dialog.workingRecord->ID = 1;
        return true;
    });
    AddPage("Child");
    std::vector<std::string> seen;
    OnShown("Parent", [&](TfrmUnidlgDLMR1& parent) {
        // CallerItem is looked up again on each call, so after the delete below it returns nullptr
        // instead of a stale pointer.
        seen.push_back(parent.CallerItem() == item ? "caller there" : "caller missing");
        // A refill during the modal loop deletes the clicked item.
        View.DeleteComponent("editCaller", false);
        seen.push_back(parent.CallerItem() == nullptr ? "caller gone" : "caller still read");
        // The last argument selects whether the child reaches the parent's working record. With 1
        // the child reads ID 1 and then ID 2; with 0 it gets no record.
        parent.UniDialog("Child", 0, 0, 0, 0, 0, 0, 0, 1);
        parent.UniDialog("Child", 0, 0, 0, 0, 0, 0, 0, 0);
        parent.Close();
    });
    int children = 0;
    OnShown("Child", [&](TfrmUnidlgDLMR1& child) {
        TfrmUnidlgDLMR1* parent = UniDialogInSlot(child.ParentIndex());
        if (++children == 1) {
            seen.push_back("record " + std::to_string(child.ParentWorkingRecord()->ID));
            // The service's copy replaces the parent's working record.
            parent->workingRecord = std::make_unique<TNPIMRecord>();
            parent->workingRecord->ID = 2;
            seen.push_back("record " + std::to_string(child.ParentWorkingRecord()->ID));
        } else {
            seen.push_back(child.ParentWorkingRecord() == nullptr ? "no record" : "a record");
        }
        child.Close();
    });
    // The caller item's component id is passed to the dialog, and CallerItem resolves it from the
    // view on each call.
    Main().UniDialog("Parent", nullptr, 0, 0, 0, 0, static_cast<int32_t>(id), 0, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"caller there", "caller gone", "record 1", "record 2", "no record"}));
}

} // namespace
} // namespace dialog_test
