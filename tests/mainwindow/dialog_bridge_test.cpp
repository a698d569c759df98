/*
 * Drives the main window's UniDialog bridge, which makes a dialog through the factory, gives it a
 * key and eight parameters, activates it, shows it modally and frees it. BridgedDialog keeps
 * static counters and hooks so that a test can open further dialogs inside AktivujDialog, throw,
 * or answer false, while ScopedModalScript closes every modal form at once. The checks cover
 * parameter clamping, the limit of 32 nested dialogs, clean-up after an exception, which open
 * brings the main window forward, timers ticking under a modal loop, the MB wrapper, the parent
 * index, a second copy's restore message over the form bus, and questions from timers shown only
 * after their handler returns.
 */
#include "dialog/unidlg.h"
#include "foundation/app_info.h"
#include "foundation/program_start.h"
#include "foundation/users.h"
#include "mainwindow/dialog_bridge.h"
#include "online/global.h"
#include "online/ui_tags.h"
#include "platform/core/bus_client.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/form_bus.h"
#include "platform/gui/label.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"
#include "tests/gui/gui_test_support.h"
#include "tests/mainwindow/shell_fixture.h"

#include <filesystem>
#include <future>
#include <stdexcept>

namespace shell_test {
namespace {

// A dialog that records what it was given and answers as told.
class BridgedDialog final : public TNUniDialogForm {
public:
    // made and freed count constructions and destructions; equal counts show that the bridge freed
    // every dialog it made.
    BridgedDialog() : TNUniDialogForm(nullptr) { ++made; }
    ~BridgedDialog() override { ++freed; }
    const char* ClassName() const override { return "BridgedDialog"; }
    bool AktivujDialog() override
    {
        last = this;
        // All eight parameters are copied so they can be compared after the dialog is gone.
        lastParams.assign(Params, Params + 8);
        lastKey = Key;
        // during runs inside activation, so a nested Open from here happens while this dialog
        // still holds its slot.
        if (during)
            during(*this);
        // The throw comes after during, so a test can still look at the dialog first.
        if (throws)
            throw std::runtime_error("page failed");
        return answer;
    }

    static inline int made = 0;
    static inline int freed = 0;
    static inline bool answer = true;
    static inline bool throws = false;
    static inline BridgedDialog* last = nullptr;
    static inline std::vector<int32_t> lastParams;
    static inline std::string lastKey;
    static inline std::function<void(BridgedDialog&)> during;
};

class DialogBridgeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The statics live across tests, so each one is put back to its default.
        BridgedDialog::made = BridgedDialog::freed = 0;
        BridgedDialog::answer = true;
        BridgedDialog::throws = false;
        BridgedDialog::during = nullptr;
        SetUniDialogFactory([]() -> TNUniDialogForm* { return new BridgedDialog(); });
        // Every modal dialog closes itself at once.
        Script([](plat::TForm& form) { form.SetModalResult(plat::mrOk); });
        Main().Show();
    }
    void TearDown() override
    {
        modal_.reset();
        SetUniDialogFactory(nullptr);
        ShellTest::TearDown();
    }
    // One script at a time: the old one goes before the new one is set.
    void Script(std::function<void(plat::TForm&)> script)
    {
        modal_.reset();
        modal_ = std::make_unique<plat::testing::ScopedModalScript>(std::move(script));
    }
    // Passes 1 to 8 under the key Proxy, except the sixth, the server position, which a test can
    // vary.
    int32_t Open(int32_t p6 = 0) { return Main().UniDialog("Proxy", nullptr, 1, 2, 3, 4, 5, p6, 7, 8); }

    std::unique_ptr<plat::testing::ScopedModalScript> modal_;
};

TEST_F(DialogBridgeTest, TheServerPositionIsClampedAndTheOthersPassUnchanged)
{
    // -1 is below the range and PimServersCount is past its end, so both come back as 0, just as 0
    // itself does.
    for (int32_t p6 : {-1, App.PimServersCount, 0}) {
        SCOPED_TRACE(p6);
        EXPECT_EQ(Open(p6), 0);
        EXPECT_EQ(BridgedDialog::lastParams, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 7, 8}));
        EXPECT_EQ(BridgedDialog::lastKey, "Proxy");
    }
    // Every dialog made was freed, no depth is left, and the first slot is empty again.
    EXPECT_EQ(BridgedDialog::made, BridgedDialog::freed);
    EXPECT_EQ(Main().DialogDepth(), 0);
    EXPECT_EQ(frmUnidlgDLMR1[0], nullptr);
}

TEST_F(DialogBridgeTest, The33rdNestedDialogIsRefusedWithoutAWindow)
{
    int32_t deepest = -2;
    int32_t refused = -2;
    // Each dialog opens one more until slot 31, the 32nd, which then tries a 33rd.
    BridgedDialog::during = [&](BridgedDialog& dialog) {
        if (dialog.SlotIndex < 31) {
            Open();
        } else {
            deepest = dialog.SlotIndex;
            const int before = BridgedDialog::made;
            refused = Open();
            EXPECT_EQ(BridgedDialog::made, before) << "no form for the refused one";
        }
    };
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(deepest, 31);
    // The refused open returns -1 and shows one error box.
    EXPECT_EQ(refused, -1);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Dialogové okno se nepodařilo otevřít!");
    EXPECT_EQ(boxes_->boxes[0].caption, "CHYBA");
    EXPECT_EQ(boxes_->boxes[0].flags & 0xF0, 0x10u);
    // The depth falls back to 0 once all 32 dialogs have closed.
    EXPECT_EQ(Main().DialogDepth(), 0);
}

TEST_F(DialogBridgeTest, AThrowingPageLeavesTheSlotFreeTheCountZeroAndTheDefaultCursor)
{
    BridgedDialog::throws = true;
    // The bridge catches the exception and returns -1 instead of passing it on.
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(Main().DialogDepth(), 0);
    EXPECT_EQ(frmUnidlgDLMR1[0], nullptr);
    EXPECT_EQ(plat::Screen::Cursor(), plat::crDefault);
    // The throwing dialog is still freed.
    EXPECT_EQ(BridgedDialog::freed, 1);
    BridgedDialog::throws = false;
    EXPECT_EQ(Open(), 0) << "the bridge still opens dialogs";
}

TEST_F(DialogBridgeTest, OnlyTheOutermostDialogBringsTheMainWindowBack)
{
    BridgedDialog::during = [&](BridgedDialog& dialog) {
        if (dialog.SlotIndex == 0)
            Open();
    };
    Open();
    // Two dialogs but one BringToFront log: the nested one does not bring the window forward.
    EXPECT_EQ(LogCount("[UniDialog][BringToFront][A]"), 1);

    // A page that answers false is never shown; the window still comes back.
    BridgedDialog::during = nullptr;
    BridgedDialog::answer = false;
    int shown = 0;
    // shown counts modal runs, so 0 proves that the false answer skipped the modal loop.
    Script([&](plat::TForm& form) {
        ++shown;
        form.SetModalResult(plat::mrOk);
    });
    Open();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(LogCount("[UniDialog][BringToFront][A]"), 2);
}

TEST_F(DialogBridgeTest, MainWindowTimersTickDuringAModalDialog)
{
    int ticks = 0;
    auto* timer = new plat::TTimer(&Main());
    timer->SetInterval(50);
    timer->OnTimer = [&](plat::TComponent*) { ++ticks; };
    timer->SetEnabled(true);
    // While the form is modal, the script advances the fake timers twice by 50 ms, and the 50 ms
    // timer fires both times.
    Script([&](plat::TForm& form) {
        timers_->Advance(50);
        timers_->Advance(50);
        form.SetModalResult(plat::mrOk);
    });
    Open();
    EXPECT_EQ(ticks, 2);
}

TEST_F(DialogBridgeTest, TheMessageBoxOpensTheMBPageWithItsTextCaptionAndFlags)
{
    std::string caption;
    std::string text;
    // MessageBoxFields carries the text and caption to the MB page and its Result back.
    BridgedDialog::during = [&](BridgedDialog&) {
        caption = MessageBoxFields.Caption;
        text = MessageBoxFields.Text;
        MessageBoxFields.Result = 1;
    };
    // Preset to 7, so a result of 1 can only come from the page.
    MessageBoxFields.Result = 7;
    EXPECT_EQ(Main().MB("Uloženo.", "Informace", 0x30), 1);
    EXPECT_EQ(BridgedDialog::lastKey, "MB");
    // The flags land in the eighth parameter and the others are zero.
    EXPECT_EQ(BridgedDialog::lastParams, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0x30}));
    EXPECT_EQ(caption, "Informace");
    EXPECT_EQ(text, "Uloženo.");

    // A page that is not shown leaves the result cleared.
    BridgedDialog::during = nullptr;
    BridgedDialog::answer = false;
    // The 1 written by the first call does not carry over to this one.
    EXPECT_EQ(Main().MB("Text", "Titulek", 0), 0);
}

TEST_F(DialogBridgeTest, TheParentIndexIsTheSlotOfTheDialogThatIsOrHoldsTheSender)
{
    std::vector<int32_t> parents;
    BridgedDialog::during = [&](BridgedDialog& dialog) {
        parents.push_back(dialog.CallerTag);
        if (dialog.SlotIndex == 0) {
            // The sender is the slot-0 dialog itself, so the nested dialog's parent is 0.
            Main().UniDialog("Proxy", &dialog, 0, 0, 0, 0, 0, 0, 0, 0);
        } else if (dialog.SlotIndex == 1) {
            // A control owned by the slot-1 dialog counts as that dialog, so the parent is 1.
            auto* control = new plat::TLabel(&dialog);
            control->SetTag(5);
            Main().UniDialog("Proxy", control, 0, 0, 0, 0, 0, 0, 0, 0);
            // The main window and its controls read as no dialog.
            Main().MB("Text", "Titulek", 0);
        }
    };
    Main().SetTag(0);
    Main().UniDialog("Proxy", &Main(), 0, 0, 0, 0, 0, 0, 0, 0);
    // -1 for the main window, 0 and 1 for the nested opens, and -1 for MB.
    EXPECT_EQ(parents, (std::vector<int32_t>{-1, 0, 1, -1}));
}

} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

TEST_F(DialogBridgeTest, ASecondCopyGetsOneFromTheOpenDialogAndFromTheMainWindow)
{
    // Points XDG_RUNTIME_DIR at a fresh owner-only directory under the test's home for the bus;
    // the previous value is put back at the end.
    const std::string runtime = home_.Path() + "run";
    ASSERT_TRUE(std::filesystem::create_directories(runtime));
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string restoreRuntime = oldRuntime != nullptr ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    Main().ExportOnBus(App.MainWindowClass);
    ASSERT_TRUE(plat::FormBus::Start(Loop()));
    InstallUniversalDialog();

    std::vector<int64_t> answers;
    Script([&](plat::TForm& form) {
        // The asking runs on another thread so that the modal loop on this one can answer both bus
        // messages.
        auto asked = std::async(std::launch::async, [] {
            std::vector<int64_t> results;
            for (const char* windowClass : {kUniversalDialogClass, static_cast<const char*>(App.MainWindowClass)}) {
                for (const plat::BusWindow& window : plat::ListBusWindows(windowClass)) {
                    int64_t result = 0;
                    // Every window found under either class gets the restore message, waiting up
                    // to kHangMs; only answered sends are kept.
                    if (plat::SendBusMessage(window, kRestoreMainWindowMessage, 0, 0, plat::testing::kHangMs, result) ==
                        plat::BusSendResult::Answered)
                        results.push_back(result);
                }
            }
            return results;
        });
        // RunUntil keeps the loop turning until the asking thread is done, or for at most 60000
        // ms.
        EXPECT_TRUE(plat::testing::RunUntil(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        answers = asked.get();
        form.SetModalResult(plat::mrOk);
    });
    Main().MB("Text", "Titulek", 0);
    // One answer of 1 from the open MB dialog and one from the main window.
    EXPECT_EQ(answers, (std::vector<int64_t>{1, 1}));
    plat::FormBus::Stop();
    if (restoreRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", restoreRuntime.c_str(), 1);
}

// Every question a timer's tick brings is shown from the loop once that
// handler has returned: a box opened inside it would hold its timer (the
// minute clock, the pass's updates, the kept requests) until answered. A
// second ask of a question that waits is not a second box.
TEST_F(DialogBridgeTest, TheQuestionsTimersBringWaitForNoHandler)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> fire;
    };
    const Case cases[] = {
        {"the message for users, from the clock",
         [] {
             g.UpdateAccount([](TNAccount& account) {
                 account.MessageID = 50;
                 account.MessageType = 1;
                 account.MessageTitle.Set("Nadpis");
             });
             // Only the box is looked at: no report goes out.
             g.FlagMessageWorkerBusy = true;
         },
         [this] {
             Main().StartClock();
             timers_->Advance(60000);
         }},
        {"the profile prompt, from the clock",
         [this] {
             g.UserLoginStatus = 1;
             g.AlertDisplay.WorkerBusy = true;
             Main().trayIcon->ShowApplication();
         },
         [this] {
             Main().StartClock();
             timers_->Advance(60000);
         }},
        {"a kept request's question, from the kept requests' turn", [] {},
         [this] {
             // The kept request's body asks a yes/no question, which must still wait for the loop.
             Main().KeepRequest("question", [] { plat::MessageBox("Otázka", "Dotaz", plat::MB_YESNO); });
             timers_->Advance(10);
         }},
        {"the sign-in refusal, from the sign-in's answer",
         [] {
             g.loginResult = false;
             g.loginResNo = -1;
             g.SetLoginResultText(TNString("Chybné heslo"));
         },
         [this] {
             // With a failed login result set, arming this timer brings the sign-in refusal.
             Main().timerAfterOnlineLogin->SetTag(1);
             Main().timerAfterOnlineLogin->SetEnabled(true);
             timers_->Advance(10);
         }},
        {"the deactivated account, from the pass's updates",
         [this] {
             const int32_t index = RememberAccount("alice", "secret1", false);
             Uzivatele.UpdateUser(index, [](TNUser& user) { user.Deactivated = 1; });
             Main().signedIn = 1;
         },
         [this] {
             g.SetUpdateUiTag(__uiDeactivatedUser, 0);
             plat::testing::Flush();
             timers_->Advance(10);
             // A later pass's tag while the box waits.
             g.SetUpdateUiTag(__uiDeactivatedUser, 0);
             plat::testing::Flush();
             timers_->Advance(10);
         }},
    };
    int shown = 0;
    std::vector<int> handlersBeneath;
    // Counts each question shown and records how many timer handlers were running at that moment;
    // 0 means it came from the loop.
    const auto asked = [&] {
        ++shown;
        handlersBeneath.push_back(timers_->HandlersRunning());
        // Each tick beneath the question asks nothing a second time.
        for (int turn = 0; turn < 3; ++turn) {
            plat::testing::Flush();
            timers_->Advance(60000);
        }
    };
    // Questions may come as message boxes or as uni dialogs, so both run the same check.
    boxes_->during = asked;
    BridgedDialog::during = [&](BridgedDialog&) { asked(); };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        shown = 0;
        handlersBeneath.clear();
        // The account is cleared so that one row's message or names cannot trigger another row's
        // question.
        g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
        row.arrange();
        row.fire();
        // Five rounds of flushing and 10 ms let any question posted to the loop appear.
        for (int turn = 0; turn < 5; ++turn) {
            plat::testing::Flush();
            timers_->Advance(10);
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(handlersBeneath, std::vector<int>(1, 0)) << "asked inside a timer's handler";
        // Everything a row's arrange step set is undone so that the next row fires only its own
        // question.
        Main().timerHodiny->SetEnabled(false);
        g.UserLoginStatus = 0;
        g.FlagMessageWorkerBusy = false;
        g.AlertDisplay.WorkerBusy = false;
        Main().signedIn = 0;
        Uzivatele.Resize(0);
        Uzivatele.AktivniUzivatel = -1;
    }
    // The deactivated account's log-out follows its box.
    EXPECT_TRUE(LogOutEnds());
    // The account is cleared once more so the fixture's TearDown finds no message waiting.
    g.UpdateAccount([](TNAccount& account) { account = TNAccount(); });
}

} // namespace
} // namespace shell_test
