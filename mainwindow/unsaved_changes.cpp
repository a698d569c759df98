// Changes the data file does not take (a full disk): the user is told, and
// neither a log-out nor the exit drops them without asking.

#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "mainwindow/dialog_bridge.h"
#include "mainwindow/main_window.h"
#include "model/pim.h"
#include "online/global.h"
#include "platform/core/clock.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/notebook.h"
#include "platform/gui/timer.h"

#include <algorithm>
#include <string>
#include <vector>

void TfrmMainDLMR1::WatchSaveFailure()
{
    const bool failing = g.SaveFailing();
    const bool began = failing != (g.SaveFailingShown != 0);
    if (began)
        g.ShowSaveFailing(failing);
    // The message comes when saving begins to fail, and again when a change
    // the user was not told of is at risk.
    if (!failing) {
        saveFailureToldLater_ = false;
        return;
    }
    if (!began && !g.NewChangeAtRisk() && !saveFailureToldLater_)
        return;
    // A message put off for the typing may have been overtaken by the
    // question before a log-out or the exit, which named it all.
    if (g.AllAtRiskToldOf()) {
        saveFailureToldLater_ = false;
        return;
    }
    // Not while a note is being typed: the box would take the keys (a
    // space closes it unread). It comes at the first pause, after the
    // typing's own save, and names that too.
    saveFailureToldLater_ = NoteTypingUnsaved() || UserChangesStillToTry();
    if (saveFailureToldLater_)
        return;
    // Kept while a dialog is open: the message does not land in an editor
    // the user is typing into. Never asked from the saver's own tick, which
    // goes on trying while the message waits for its OK.
    KeepRequest("save failure", [this] {
        if (!g.SaveFailing() || g.AllAtRiskToldOf())
            return;
        if (NoteTypingUnsaved() || UserChangesStillToTry()) {
            saveFailureToldLater_ = true;
            return;
        }
        const std::string message = g.TakeSaveFailureMessage();
        // What the user was told, on one line: a later message names only
        // what this one did not.
        std::string oneLine = message;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        LogWrite("[TfrmMainDLMR1::WatchSaveFailure] Told: ", oneLine.c_str(), false);
        MessageBoxShown = 1;
        TNScopeExit closed([] { MessageBoxShown = 0; });
        plat::MessageBox(message, "Chyba", plat::MB_OK | plat::MB_ICONERROR | plat::MB_NOTYPEAHEAD);
        LogText("[TfrmMainDLMR1::WatchSaveFailure] The message was closed");
    });
}

bool TfrmMainDLMR1::NoteTypingUnsaved() const
{
    // A save comes a second after the last key: a user who goes on typing
    // after it is typing still.
    constexpr int64_t kTypingPauseMs = 3000;
    const bool saveWaits = timerNotesSaveEditedNote != nullptr && timerNotesSaveEditedNote->Enabled();
    return saveWaits || plat::MonotonicMilliseconds() - lastNoteKeyMs_ < kTypingPauseMs;
}

bool TfrmMainDLMR1::UserChangesStillToTry() const
{
    // The settings' own save comes every minute and often fails first; a
    // change of the user's waiting in the queue is tried within a second,
    // and one message then names both. A save under way has taken its
    // changes out of the queue and does not know yet whether they went in.
    const TNPIM* pim = PIM[0];
    return pim != nullptr && !pim->WritesFailing() && (pim->HasUnsavedChanges() || pim->SavingPimNow);
}

bool TfrmMainDLMR1::AskToLoseUnsavedChanges(const char* question)
{
    MessageBoxShown = 1;
    TNScopeExit closed([] { MessageBoxShown = 0; });
    // An exit joined the log-out: the one question is the exit's.
    const bool exitJoined = g.SessionEnd.ExitJoined();
    const std::string text =
        exitJoined ? g.LoseChangesQuestion(g.ChangesAtRisk(), true) : std::string(question != nullptr ? question : "");
    const bool lose =
        plat::MessageBox(text, "Chyba", plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) == plat::IDYES;
    // The end of the session closed it: nobody is there to answer.
    if (g.SessionEnd.ExitJoined() && g.SessionEnd.NobodyToAsk())
        return true;
    if (g.SessionEnd.ExitJoined())
        LogTextInt("[TfrmMainDLMR1::AskToLoseUnsavedChanges] Changes at risk; the exit goes on = ", lose ? 1 : 0);
    return lose;
}

void TfrmMainDLMR1::ResumeAfterCancelledLogOut()
{
    // A window closed under the log-out's question starts nothing again.
    if (formClosed_ || g.Close != 0) {
        LogText("[TfrmMainDLMR1::ResumeAfterCancelledLogOut] The window has closed; nothing resumes");
        return;
    }
    LogText("[TfrmMainDLMR1::ResumeAfterCancelledLogOut] The user stays signed in");
    SetBorderIcons(BorderIcons() | plat::biMaximize);
    RegisterHotkeysFromSettings();
    StartClock();
    timerOnline->SetTag(0);
    g.OnlineTimerTag = 0;
    timerSaveChanges->SetEnabled(true);
    RunOnlineNow();
}

bool TfrmMainDLMR1::ExitMayLoseChanges()
{
    if (g.SessionEnd.ExitAgreedToLose() || gDesk->ActivePage() == "Login")
        return true;
    const std::vector<TNChangeAtRisk> atRisk = g.SaveAndListChangesAtRisk();
    if (atRisk.empty())
        return true;
    // The end of the session, the closing utility or a fatal error.
    if (g.SessionEnd.NobodyToAsk()) {
        g.TakeLastChance();
        return true;
    }
    MessageBoxShown = 1;
    TNScopeExit closed([] { MessageBoxShown = 0; });
    g.NoteToldOf(atRisk);
    const bool agreed = plat::MessageBox(g.LoseChangesQuestion(atRisk, true), "Chyba",
                                         plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2) == plat::IDYES;
    // The end of the session closed the question: the exit goes on with
    // nobody to ask, and what is at risk takes its last chance.
    if (g.SessionEnd.NobodyToAsk()) {
        LogText("[TfrmMainDLMR1::ExitMayLoseChanges] The end of the session closed the question");
        g.TakeLastChance();
        return true;
    }
    g.SessionEnd.SetExitAgreedToLose(agreed);
    LogTextInt("[TfrmMainDLMR1::ExitMayLoseChanges] Changes at risk; the exit goes on = ", agreed ? 1 : 0);
    return agreed;
}
