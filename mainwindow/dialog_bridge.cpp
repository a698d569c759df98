/*
 * Opens the main window's modal dialogs and holds back work that must wait until none is open.
 * UniDialog takes the next slot in frmUnidlgDLMR1 by nesting depth and builds the dialog through
 * the factory given to SetUniDialogFactory. It runs the dialog modally, then frees the slot and
 * calls ResumeKeptRequests on every way out. Requests that arrive while dialogs, message boxes or
 * dialog-opening timers are active are queued by key. timerKeptRequests runs them one per turn,
 * each posted to the main thread so that its own modal loop does not run inside the timer handler.
 * A waiting log-out or an exit drops queued work instead of running it.
 */
#include "mainwindow/dialog_bridge.h"

#include "foundation/app_info.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "mainwindow/main_window.h"
#include "online/global.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"
#include "platform/gui/main_thread.h"
#include "platform/gui/messages.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "platform/gui/tray_icon.h"

#include <algorithm>
#include <memory>

// Open dialogs by slot, indexed by nesting depth; ParentSlotOf accepts an entry only if it matches
// the dialog's SlotIndex.
TNUniDialogForm* frmUnidlgDLMR1[kUniDialogSlots] = {};
// Shared between MB and the "MB" dialog: MB writes Text and Caption and reads Result back.
TNMessageBoxFields MessageBoxFields;
// Set to 1 only while UniDialog's own error box is up.
std::atomic<uint8_t> MessageBoxShown{0};

namespace {

TNUniDialogFactory dialogFactory = nullptr;

// The slot of the open dialog that is the sender or holds it; -1 for the
// main window, its controls and no sender.
int32_t ParentSlotOf(plat::TComponent* sender)
{
    // Walks up the owner chain so that a control nested inside a dialog still finds it. For each
    // control, its parent form is also tried.
    for (plat::TComponent* at = sender; at != nullptr; at = at->Owner()) {
        auto* dialog = dynamic_cast<TNUniDialogForm*>(at);
        if (dialog == nullptr) {
            if (auto* control = dynamic_cast<plat::TControl*>(at);
                control != nullptr && control->ParentForm() != nullptr)
                dialog = dynamic_cast<TNUniDialogForm*>(control->ParentForm());
        }
        // Only a dialog still registered in its own slot counts, so a leftover child of a closed
        // dialog gives -1.
        if (dialog != nullptr && dialog->SlotIndex >= 0 && dialog->SlotIndex < kUniDialogSlots &&
            frmUnidlgDLMR1[dialog->SlotIndex] == dialog)
            return dialog->SlotIndex;
    }
    return -1;
}

} // namespace

// Always returns false; both arguments are ignored.
bool TNUniDialogForm::RemoveFromShareWith(int32_t, uint32_t)
{
    return false;
}

void SetUniDialogFactory(TNUniDialogFactory factory)
{
    dialogFactory = factory;
}

int32_t TfrmMainDLMR1::UniDialog(const char* key, plat::TComponent* sender, int32_t p1, int32_t p2, int32_t p3,
                                 int32_t p4, int32_t p5, int32_t p6, int32_t p7, int32_t p8)
{
    // Returns the slot it used, or -1 when a log-out is waiting, the depth limit is reached, no
    // factory is set or the factory returns null.
    return Guarded("[TfrmMainDLMR1::UniDialog]", -1, [&]() -> int32_t {
        // The account a dialog would show is going away.
        if (g.SessionEnd.LogOutWaiting()) {
            LogWrite("[TfrmMainDLMR1::UniDialog][RETURN] a log-out is under way: ", key, false);
            return -1;
        }
        plat::Screen::SetCursor(plat::crHourGlass);
        // p6 must index a PIM server; an out-of-range value becomes 0.
        if (p6 < 0 || p6 >= App.PimServersCount)
            p6 = 0;
        if (dialogDepth_ >= kMaxDialogs || dialogFactory == nullptr) {
            plat::Screen::SetCursor(plat::crDefault);
            MessageBoxShown = 1;
            plat::MessageBox("Dialogové okno se nepodařilo otevřít!", "CHYBA", plat::MB_ICONERROR);
            MessageBoxShown = 0;
            return -1;
        }

        // Whatever the page or its modal loop throws, the slot is freed,
        // the count goes back and the cursor is the default again.
        const int32_t slot = dialogDepth_++;
        // Slots fill in nesting order: the first dialog takes slot 0, and one opened from it takes
        // slot 1. The destructor undoes this call's registration, however the call ends.
        struct FreeSlot {
            TfrmMainDLMR1& form;
            int32_t slot;
            plat::TOwned<TNUniDialogForm> dialog;
            ~FreeSlot()
            {
                dialog.reset();
                frmUnidlgDLMR1[slot] = nullptr;
                // windowTable is offset by one from the slot, so slot 0 is entry 1.
                form.windowTable[slot + 1] = nullptr;
                --form.dialogDepth_;
                plat::Screen::SetCursor(plat::crDefault);
                // Closing a dialog is what lets queued requests run again.
                form.ResumeKeptRequests();
            }
        } guard{*this, slot, plat::TOwned<TNUniDialogForm>(dialogFactory())};
        TNUniDialogForm* dialog = guard.dialog.get();
        if (dialog == nullptr)
            return -1;
        frmUnidlgDLMR1[slot] = dialog;

        // -1 when the dialog is opened from the main window or with no sender.
        dialog->CallerTag = ParentSlotOf(sender);
        dialog->SlotIndex = slot;
        dialog->Key = key != nullptr ? key : "";
        const int32_t params[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
        for (int i = 0; i < 8; ++i)
            dialog->Params[i] = params[i];
        Guarded("[TfrmMainDLMR1::UniDialog_Font]", [&] {
            dialog->Font().SetName(Font().Name());
            dialog->Font().SetSize(Font().Size());
        });

        // AktivujDialog decides whether the dialog shows at all. Either way the cursor returns to
        // default before any modal loop.
        if (dialog->AktivujDialog()) {
            plat::Screen::SetCursor(plat::crDefault);
            dialog->ShowModal();
        } else {
            plat::Screen::SetCursor(plat::crDefault);
        }
        // The dialog is destroyed and unregistered here, before the main window is raised below.
        guard.dialog.reset();
        frmUnidlgDLMR1[slot] = nullptr;

        // The depth is not yet decremented at this point, so the test holds only for the outermost
        // dialog. Focus is not taken while a control click is switching views.
        if (dialogDepth_ - 1 == 0) {
            Show();
            LogText("[UniDialog][BringToFront][A]");
            BringToFront();
            if (controlClickBusy == 0) {
                LogText("[UniDialog][BringToFront][B]");
                SetFocus();
            }
            BringToForeground();
        }
        return slot;
    });
}

int32_t TfrmMainDLMR1::MB(const char* text, const char* caption, int32_t kind)
{
    MessageBoxFields.Text = text != nullptr ? text : "";
    MessageBoxFields.Caption = caption != nullptr ? caption : "";
    MessageBoxFields.Result = 0;
    // kind travels in p8. Result stays 0 if the dialog never writes it, as when the dialog fails
    // to open.
    UniDialog("MB", this, 0, 0, 0, 0, 0, 0, 0, kind);
    return MessageBoxFields.Result;
}

// Runs the request at once only when nothing could come before it or sit above it: no log-out
// waiting, no dialog or message box open, no earlier request queued or running, and no
// dialog-opening timer armed. Otherwise the request is queued.
void TfrmMainDLMR1::RunOrKeepRequest(const std::string& key, std::function<void()> request)
{
    Guarded("[TfrmMainDLMR1::RunOrKeepRequest]", [&] {
        if (!g.SessionEnd.LogOutWaiting() && !DialogsOpen() && keptRequests_.empty() && !keptRequestRunning_ &&
            !DialogOpeningArmed()) {
            request();
            return;
        }
        KeepRequest(key, std::move(request));
    });
}

void TfrmMainDLMR1::KeepRequest(const std::string& key, std::function<void()> request)
{
    Guarded("[TfrmMainDLMR1::KeepRequest]", [&] {
        if (g.SessionEnd.LogOutWaiting()) {
            LogWrite("[TfrmMainDLMR1::KeepRequest][RETURN] a log-out is under way: ", key.c_str(), false);
            return;
        }
        // Keys are unique in the queue: a later request with a queued key is dropped, and the
        // first one is kept.
        const bool keptAlready = std::any_of(keptRequests_.begin(), keptRequests_.end(),
                                             [&](const KeptRequest& kept) { return kept.Key == key; });
        if (!keptAlready)
            keptRequests_.push_back({key, std::move(request)});
        LogWrite("[TfrmMainDLMR1::KeepRequest] kept until the dialogs close: ", key.c_str(), false);
        // With a dialog open, the top dialog is brought forward; otherwise the timer is armed to
        // drain the queue.
        if (dialogDepth_ != 0)
            BringTopDialogToFront();
        else
            ResumeKeptRequests();
    });
}

void TfrmMainDLMR1::BringTopDialogToFront()
{
    // Searches from the highest used slot downward for the topmost visible dialog.
    for (int32_t slot = std::min(dialogDepth_, kUniDialogSlots) - 1; slot >= 0; --slot) {
        TNUniDialogForm* dialog = frmUnidlgDLMR1[slot];
        if (dialog == nullptr || !dialog->Visible())
            continue;
        // A dialog stands over the main window: a hidden or minimised one
        // comes back with it.
        if (!Visible() || WindowState() == plat::TWindowState::wsMinimized) {
            trayIcon->SetTag(1);
            trayIcon->ShowApplication();
        }
        dialog->BringToForeground();
        return;
    }
}

// Counts the platform's own message boxes as well as UniDialog's dialogs.
bool TfrmMainDLMR1::DialogsOpen() const
{
    return dialogDepth_ != 0 || plat::OpenMessageBoxes() != 0;
}

void TfrmMainDLMR1::ResumeKeptRequests()
{
    // Only arms the timer; the requests themselves run later from timerKeptRequestsTimer.
    if (timerKeptRequests != nullptr && !keptRequests_.empty() && !DialogsOpen() && !keptRequestRunning_)
        timerKeptRequests->SetEnabled(true);
}

void TfrmMainDLMR1::DropKeptRequests()
{
    if (!keptRequests_.empty())
        LogTextInt("[TfrmMainDLMR1::DropKeptRequests] dropped: ", static_cast<int32_t>(keptRequests_.size()));
    keptRequests_.clear();
    toastRecordToOpen_ = {};
    // Disarms the queue timer and both dialog-opening timers, so nothing queued or armed runs
    // afterwards.
    for (plat::TTimer* timer : {timerKeptRequests, timerEditRecord, timerAddSomethingNew}) {
        if (timer != nullptr)
            timer->SetEnabled(false);
    }
}

// With dialogs open, the log-out becomes the only queued request and the dialogs are closed. Each
// closing dialog's FreeSlot calls ResumeKeptRequests, and once none is left the timer runs the
// log-out. The request is pushed directly because KeepRequest refuses requests while a log-out is
// waiting.
void TfrmMainDLMR1::LogOutForTheService(std::function<void()> logOut)
{
    if (!DialogsOpen()) {
        logOut();
        return;
    }
    // Kept requests would run first, opening an editor again.
    DropKeptRequests();
    keptRequests_.push_back({"service log out", std::move(logOut)});
    LogText("[TfrmMainDLMR1::LogOutForTheService] closing the dialogs first");
    CloseDialogsAndQuestions();
}

void TfrmMainDLMR1::CloseDialogsAndQuestions()
{
    // A question's loop runs over the dialogs' own: it goes first, and what
    // asked it learns no "Ano" that would act on the leaving user's data.
    plat::CloseMessageBoxes();
    // Dialogs are closed top-down, newest first.
    for (int32_t slot = std::min(dialogDepth_, kUniDialogSlots) - 1; slot >= 0; --slot) {
        if (TNUniDialogForm* dialog = frmUnidlgDLMR1[slot])
            dialog->Perform(plat::WM_CLOSE, 0, 0);
    }
}

// True while either dialog-opening timer is pending, so queued requests wait for the dialog it
// will open.
bool TfrmMainDLMR1::DialogOpeningArmed() const
{
    return (timerEditRecord != nullptr && timerEditRecord->Enabled()) ||
           (timerAddSomethingNew != nullptr && timerAddSomethingNew->Enabled());
}

void TfrmMainDLMR1::timerKeptRequestsTimer()
{
    // One-shot: the timer is disarmed on entry and re-armed by ResumeKeptRequests, here or after
    // the posted run, while work remains.
    timerKeptRequests->SetEnabled(false);
    Guarded("[TfrmMainDLMR1::timerKeptRequestsTimer]", [&] {
        // An exit closes the dialogs; what waited for them goes with it.
        if (g.Close != 0) {
            keptRequests_.clear();
            return;
        }
        // A dialog's own opening goes first and arms this turn again.
        if (DialogsOpen() || keptRequestRunning_ || DialogOpeningArmed() || keptRequests_.empty())
            return;
        // Run from the loop: a request that asks would hold this timer.
        keptRequestRunning_ = true;
        // keptRequestRunning_ stops other turns from posting a second run until RunNextKeptRequest
        // clears it. The weak reference makes the posted call do nothing if the window is gone by
        // then.
        plat::TWeakRef<TfrmMainDLMR1> self(this);
        plat::RunOnMainThread([self] {
            if (TfrmMainDLMR1* form = self.Get())
                form->RunNextKeptRequest();
        });
    });
    ResumeKeptRequests();
}

void TfrmMainDLMR1::RunNextKeptRequest()
{
    Guarded("[TfrmMainDLMR1::RunNextKeptRequest]", [&] {
        TNScopeExit done([this] { keptRequestRunning_ = false; });
        if (g.Close != 0) {
            keptRequests_.clear();
            return;
        }
        // Opened since the turn chose it: it waits for that dialog's close.
        if (DialogsOpen() || DialogOpeningArmed() || keptRequests_.empty())
            return;
        // Removed before it runs, so a request that fails or re-enters is not run twice and may
        // queue itself again under the same key.
        KeptRequest next = std::move(keptRequests_.front());
        keptRequests_.pop_front();
        LogWrite("[TfrmMainDLMR1::timerKeptRequestsTimer] runs: ", next.Key.c_str(), false);
        next.Run();
    });
    // Arms the next turn, so one request runs per timer turn.
    ResumeKeptRequests();
}

void TfrmMainDLMR1::AskFromLoop(const std::string& key, std::function<void()> ask)
{
    // A key that is already pending is ignored until its question has run.
    if (!questionsAsked_.insert(key).second)
        return;
    plat::TWeakRef<TfrmMainDLMR1> self(this);
    // Posted so the question's modal loop runs from the main loop rather than inside the caller.
    plat::RunOnMainThread([self, key, ask = std::move(ask)] {
        if (self.Get() == nullptr)
            return;
        if (g.Close == 0) {
            LogWrite("[TfrmMainDLMR1::AskFromLoop] asks: ", key.c_str(), false);
            Guarded("[TfrmMainDLMR1::AskFromLoop]", ask);
        }
        // The window may have gone inside the question's loop.
        if (TfrmMainDLMR1* form = self.Get())
            form->questionsAsked_.erase(key);
    });
}
