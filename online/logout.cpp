#include "online/global.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/folder_helper.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/auto_update.h"
#include "online/hooks.h"
#include "online/session_hooks.h"
#include "online/window_calls.h"
#include "online/window_state.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"
#include "platform/core/thread.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t kPollMs = 25;
constexpr int32_t kPolls = 400;
// Pending changes may take this long to go up: with the rest of the log-out,
// the user learns of a reset that kept the data file within 25 s.
constexpr int64_t kSendForMs = 20000;
// As long as WaitForWorkers.
constexpr int64_t kWorkersEndForMs = kPolls * kPollMs;

// The log-out runs on the main thread: the window entries are called at
// once, in the order of its steps, not posted.
template <class Entry, class... Args> void CallWindow(Entry entry, Args... args)
{
    if (entry != nullptr)
        entry(args...);
}

// Threads that may still touch the signed-in account. The update thread
// serves the program, not the account, and may download for minutes.
bool AccountWorkersRunning()
{
    std::vector<std::string> names = plat::RunningThreadNames();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name != kUpdateThreadName; });
}

void WaitForWorkers()
{
    for (int32_t poll = 1; poll <= kPolls; ++poll) {
        if (g.OnlineThreadRunning == 0 && !AccountWorkersRunning())
            return;
        if (poll >= 10)
            LogTextInt("[g.OdhlasUzivatele] Waiting for the online thread and the jobs... ", poll);
        plat::SleepMilliseconds(kPollMs);
    }
    LogText("[g.OdhlasUzivatele][ERROR] The online thread or a job still runs; going on");
}

void WaitForSave(TNPIM& pim)
{
    int32_t poll = 0;
    while (pim.SavingPimNow && poll < kPolls) {
        ++poll;
        if (poll >= 10)
            LogTextInt("[g.OdhlasUzivatele] Waiting for PIM[pim_srv_pos]->SavingPimNow... ", poll);
        plat::SleepMilliseconds(kPollMs);
    }
    if (!pim.SavingPimNow)
        return;
    // The flag stays: a save always clears it when it ends, and holds the
    // model lock meanwhile, so waiting for the lock waits for the save.
    LogText("[g.OdhlasUzivatele][ERROR] Resetting PIM[pim_srv_pos]->SavingPimNow");
    while (pim.SavingPimNow) {
        {
            TNModelWriteGuard running;
        }
        plat::SleepMilliseconds(1);
    }
}

// Changes the service does not have yet, whether or not they are backing off:
// uploads, and answers to alerts.
bool UnsentChanges()
{
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        int32_t type = 0;
        TNString scratch;
        if (PIM[p] != nullptr && PIM[p]->GetDataToSync(&type, &scratch) != 0)
            return true;
    }
    return g.AlertAnswersWaiting();
}

bool SaveUserList()
{
    std::string folder = TNGlobal::EnterUsersFolder();
    return !folder.empty() && Uzivatele.Save(folder);
}

} // namespace

void TNGlobal::SaveBeforeClosingWait()
{
    Guarded("[TNGlobal::SaveBeforeClosingWait]", [&] {
        if (WindowState.IsActivePage("Login"))
            return;
        LogText("[g.SaveBeforeClosingWait][BEGIN]");
        CallWindow(PagesHooks.SaveEditedNote, 2);
        CallWindow(MainWindowHooks.UlozHodnotyNastaveni, true);
        SaveUserList();
        // A data set is skipped while the pass applies an answer; the pass
        // saves what it applied, or the log-out does.
        for (int32_t p = 0; p < PIM.Count(); ++p) {
            if (TNPIM* pim = PIM[p])
                pim->Save(false, false);
        }
        Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
        LogText("[g.SaveBeforeClosingWait][END]");
    });
}

bool TNGlobal::OdhlasUzivatele(bool closing_application)
{
    if (!BeginLogOut(closing_application))
        return true;
    while (!closing_application && LogOutWait() != TNLogOutStep::Done)
        plat::SleepMilliseconds(kPollMs);
    return EndLogOut(closing_application);
}

bool TNGlobal::BeginLogOut(bool closing_application)
{
    return Guarded("[TNGlobal::OdhlasUzivatele]", false, [&] {
        // 1.-2. The windows learn of the log-out; the hot keys go.
        LogTextInt("[g.OdhlasUzivatele][BEGIN] closing_application = ", closing_application ? 1 : 0);
        CallWindow(ViewHooks.SetClosing, closing_application);
        CallWindow(MainWindowHooks.UnregisterAllHotkeys);
        CallWindow(MainWindowHooks.DropKeptRequests);
        if (WindowState.IsActivePage("Login")) {
            // Nobody is signed in: a reset asked for has nothing to reset,
            // and must not wait for the next sign-in's log-out.
            SessionEnd.TakeResetWanted();
            LogWrite("[g.OdhlasUzivatele][END] frmMainDLMR1->gDesk->ActivePage = ", "Login", false);
            return false;
        }
        SessionEnd.BeginLogOut(closing_application, plat::MonotonicMilliseconds(), kSendForMs);
        logOutAnswerRetryAtMs_ = 0;
        // 3. An open note is saved first.
        LogText("[g.OdhlasUzivatele] BEFORE SaveEditedNote");
        CallWindow(PagesHooks.SaveEditedNote, 2);
        LogText("[g.OdhlasUzivatele] AFTER SaveEditedNote");
        return true;
    });
}

// What is pending goes up before the log-out, while the sign-in holds:
// afterwards it would wait for this user's next sign-in on this computer.
// Offline or refused (backing off), it stays in the data file; a running
// download is not waited for.
bool TNGlobal::PendingChangesCanGoUp()
{
    if (const char* reason = SendingEndsBecause()) {
        LogWrite("[g.OdhlasUzivatele] The sending ends: ", reason, false);
        return false;
    }
    const int64_t now = plat::MonotonicMilliseconds();
    if (SessionEnd.SendingLeftMs(now) <= 0) {
        // How long it really sent: a bound met early points at the clock.
        const int64_t sentForMs = now - SessionEnd.SendingBeganMs();
        LogTextInt("[g.OdhlasUzivatele][ERROR] The pending changes did not go up in time; they stay in the data "
                   "file; ms sent for = ",
                   static_cast<int32_t>(std::min<int64_t>(sentForMs, INT32_MAX)));
        return false;
    }
    if (OnlineThreadRunning == 0)
        OnlineTimerFired();
    return true;
}

int64_t TNGlobal::LogOutSendingLeftMs() const
{
    return SessionEnd.SendingLeftMs(plat::MonotonicMilliseconds());
}

const char* TNGlobal::SendingEndsBecause()
{
    if (Close != 0)
        return "the program closes";
    if (Online == 0)
        return "offline";
    if (UserLoginStatus != 1)
        return "nobody signed in";
    if (!UploadMayGoOn())
        return "nothing pending can go up";
    return nullptr;
}

// 4. No answer of this sign-in is applied from now on; requests still on the
// network are cut off by their cancel check, and its workers send no more.
void TNGlobal::CutOffSignIn()
{
    CallWindow(SessionHooks.StopClockAndOnlineTimers);
    ++SignInGeneration;
    SessionEnd.CutOff(plat::MonotonicMilliseconds() + kWorkersEndForMs);
}

TNLogOutStep TNGlobal::LogOutWait()
{
    return Guarded("[TNGlobal::LogOutWait]", TNLogOutStep::Done, [&] {
        if (SessionEnd.Is(TNSessionEnd::Phase::Sending)) {
            if (PendingChangesCanGoUp())
                return TNLogOutStep::SendingChanges;
            CutOffSignIn();
        }
        if (OnlineThreadRunning == 0 && !AccountWorkersRunning())
            return TNLogOutStep::Done;
        if (plat::MonotonicMilliseconds() < SessionEnd.WorkersUntilMs())
            return TNLogOutStep::EndingWork;
        LogText("[g.OdhlasUzivatele][ERROR] The online thread or a job still runs; going on");
        return TNLogOutStep::Done;
    });
}

bool TNGlobal::EndLogOut(bool closing_application)
{
    return Guarded("[TNGlobal::OdhlasUzivatele]", false, [&] {
        // 4. The log-out in steps has ended the sign-in and waited already.
        if (SessionEnd.Is(TNSessionEnd::Phase::Sending)) {
            CutOffSignIn();
            WaitForWorkers();
        }
        SessionEnd.BeginFinalSave();
        // 5.-6. Under the job lock: the alert windows close.
        CloseAlertWindows();
        // 7.-9. What the user left, the window's values, the users and the
        // settings saved; what the disk will not take is asked about.
        const FinalSave finalSave = SaveBeforeLogOut(closing_application);
        if (finalSave == FinalSave::UserStays) {
            ResumeAfterCancelledLogOut();
            return false;
        }
        CloseDataFiles(ResetStillWanted(finalSave));
        // 10.-12. At the end of the run the data go with the program's
        // objects: emptying a large set record by record here only delays
        // the exit.
        if (!closing_application) {
            LogText("Calling PIM[0]->CleanAll()");
            if (PIM[0] != nullptr)
                PIM[0]->CleanAll();
        }
        LogText("Calling Setup.Save()");
        Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
        LogText("Calling ZavriInfoPanel()");
        TNWindowCalls::ZavriInfoPanel();
        SetNotifyConstantlyRecord(nullptr);
        // 13.-15. The data of the session emptied, unless the program closes;
        // the user forgotten, also when the exit took over the user's log-out.
        ForgetSignedInUser(closing_application);
        // 16. The signed-in windows go, unless the program closes anyway.
        if (!closing_application)
            DestroySignedInWindows();
        // 17.-19. A new sign-in starts as after construction.
        ResetForNextSignIn(closing_application);
        return true;
    });
}

void TNGlobal::CloseAlertWindows()
{
    TNUiJobLock lock = WaitUntilSyncJobIsDone("[g.OdhlasUzivatele]", 1);
    LogText("[g.OdhlasUzivatele] Close notification windows");
    for (int32_t slot = 0; slot < TNWindowState::kNotWindowSlots; ++slot)
        CallWindow(MainWindowHooks.CloseNotWindow, slot);
    AlertDisplay.Reset();
}

TNGlobal::FinalSave TNGlobal::SaveBeforeLogOut(bool closing_application)
{
    // What the user typed or committed while the log-out waited goes with
    // the final save, and no save of the queue runs beside it. The exit's
    // log-out does not wait.
    if (!closing_application)
        CallWindow(PagesHooks.SaveEditedNote, 2);
    StopSavingQueuedChanges();
    LogText("Calling frmMainDLMR1->UlozHodnotyNastaveni(true);");
    CallWindow(MainWindowHooks.UlozHodnotyNastaveni, true);
    LogText("Calling Uzivatele.Save();");
    SaveUserList();
    return SaveFinally(closing_application);
}

// A reset asked for by the user: the data files go with the last save, which
// closes them, so the next sign-in downloads everything again. Changes the
// service does not have would go with them: the files stay then, and the
// user is told.
bool TNGlobal::ResetStillWanted(FinalSave finalSave)
{
    if (!SessionEnd.TakeResetWanted())
        return false;
    if (!UnsentChanges())
        return true;
    LogText("[g.OdhlasUzivatele] The data file is kept: changes not on the service yet");
    // A change whose request got no answer may be on the service: the user
    // is not told it was not sent.
    const bool unconfirmed = ChangeMayBeStored();
    if (unconfirmed)
        LogText("[g.OdhlasUzivatele] Whether the service has them could not be found out");
    SessionEnd.SetResetOutcome(finalSave == FinalSave::ChangesLost ? TNSessionEnd::ResetOutcome::ChangesLost
                               : unconfirmed                       ? TNSessionEnd::ResetOutcome::ChangesUnconfirmed
                                                                   : TNSessionEnd::ResetOutcome::ChangesKept);
    return false;
}

bool TNGlobal::ChangeMayBeStored()
{
    if (AlertAnswerMayBeStored())
        return true;
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        if (!maybeStored_.empty() || !uploadsOnTheWay_.empty())
            return true;
    }
    TNPIM* pim = PIM[0];
    return pim != nullptr && pim->Records != nullptr && pim->Records->AnyUnansweredUpload();
}

bool TNGlobal::UploadMayBeStored(int32_t uploadCode, uint32_t id) const
{
    {
        std::lock_guard<std::mutex> guard(maybeStoredMutex_);
        if (maybeStored_.count({uploadCode, id}) != 0 || uploadsOnTheWay_.count({uploadCode, id}) != 0)
            return true;
    }
    const TNPIM* pim = PIM[0];
    return uploadCode == TNPIM::kUploadRecords && pim != nullptr && pim->Records != nullptr &&
           pim->Records->UploadUnanswered(id);
}

void TNGlobal::CloseDataFiles(bool reset)
{
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        TNPIM* pim = PIM[p];
        if (pim == nullptr)
            continue;
        LogTextInt("[g.OdhlasUzivatele] Calling PIM[pim_srv_pos]->Save(true); pim_srv_pos = ", p);
        WaitForSave(*pim);
        pim->Save(true, SaveFinalSwitch || reset);
        // A save that could not run left the files open.
        if (reset && pim->RecordFileSlot() >= 0)
            raf.closeFile(pim->RecordFileSlot(), true);
    }
}

void TNGlobal::ForgetSignedInUser(bool closing_application)
{
    const bool forgetUser = SessionEnd.TakeExitTookOver() || !closing_application;
    if (!closing_application) {
        LogText("Calling c.ClearAllYears()");
        c.ClearAllYears();
    }
    if (forgetUser) {
        LogText("Calling VYCISTENI POLI");
        int32_t active = Uzivatele.AktivniUzivatel;
        Uzivatele.UpdateUser(active, [](TNUser& user) {
            user.Password.Set("");
            user.Flag1 = 0;
            user.Time.SetTimestamp(0);
        });
    }
    if (!closing_application) {
        InstIdConfirmed = 0;
        UserLoginStatus = 0;
    }
    LogText("Calling Uzivatele.Save()");
    if (forgetUser) {
        Uzivatele.SelectedIndex = Uzivatele.AktivniUzivatel.load();
        Uzivatele.AktivniUzivatel = -1;
    }
    SaveUserList();
}

void TNGlobal::DestroySignedInWindows()
{
    CallWindow(SessionHooks.StopZentorSeconds);
    LogText("Calling View.DeleteAllDeletableComponents()");
    CallWindow(ViewHooks.DeleteAllDeletableComponents);
    LogText("Finished View.DeleteAllDeletableComponents()");
    CallWindow(PagesHooks.DestroyCalendarComponents);
    for (const char* line :
         {"Finished DestroyCalendarComponents_Filter()", "Finished DestroyCalendarComponents_OneDayView()",
          "Finished DestroyCalendarComponents_WorkWeekView()", "Finished DestroyCalendarComponents_WeekView()",
          "Finished DestroyCalendarComponents_MonthView()", "Finished DestroyCalendarComponents_QuartalView()",
          "Finished DestroyCalendarComponents_YearView()",
          "Finished frmMainDLMR1->DestroyCalendarComponents_OneDayView etc."})
        LogText(line);
}

// As after construction, but for the installation id, the announced version
// and the update.
void TNGlobal::ResetForNextSignIn(bool closing_application)
{
    UpdateAccount([](TNAccount& account) { account = TNAccount(); });
    SetLoginResultText(TNString());
    SetLoginTransportReason(std::string());
    uiTags.Clear();
    LogText("Calling Setup.Clear()");
    Setup.Clear();
    UiUpdateIsRunning = 0;
    apiQueueRequests.Clear();
    UploadBackOff.Clear();
    AlertStatusBackOff.Clear();
    AlertAnswerBackOff.Clear();
    NewSyncWanted = 0;
    DoUploadSync = 0;
    LastSyncTime = 0;
    ArrayLimit = 0;
    SyncInterval = kDefaultSyncInterval;
    IdleStatus = 0;
    LastShownConnectionState = 0;
    // 18.-19. The session's flags reset for the next sign-in.
    LogText("[g.OdhlasUzivatele][END] Calling time(&c.LogCounter);");
    if (!closing_application) {
        ResetSessionFlags();
        c.LogCounter = plat::UnixSeconds();
    }
    SaveFinalSwitch = false;
    SessionEnd.LoggedOut();
    ResumeSavingQueuedChanges();
    CallWindow(SessionHooks.SetAfterOnlineLoginTag, 0);
}

// The final save. What it cannot write and the service does not have would
// go with the data set: the user decides whether to log out all the same.
// The exit has asked before it began. Nobody answers at the end of the
// session (also when it closed the question): what is at risk takes its
// last chance, and what it loses is logged.
TNGlobal::FinalSave TNGlobal::SaveFinally(bool closing_application)
{
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        if (TNPIM* pim = PIM[p]) {
            WaitForSave(*pim);
            pim->Save(false, false);
        }
    }
    WriteAgainWhatFailed();
    std::vector<TNChangeAtRisk> atRisk = ChangesAtRisk();
    if (atRisk.empty())
        return FinalSave::AllKept;
    if (!closing_application && !SessionEnd.NobodyToAsk() && !UserAgreesToLose(atRisk))
        return FinalSave::UserStays;
    if (SessionEnd.NobodyToAsk()) {
        TakeLastChance();
        atRisk = ChangesAtRisk();
    }
    LogUploadsNotSafe();
    LogLostChanges(atRisk);
    return FinalSave::ChangesLost;
}

bool TNGlobal::UserAgreesToLose(const std::vector<TNChangeAtRisk>& atRisk)
{
    const std::string question = LoseChangesQuestion(atRisk, false);
    NoteToldOf(atRisk);
    // The log shows what the user was asked to give up, in the words
    // the question named it by.
    LogWrite("[g.OdhlasUzivatele] Asking: ", question.c_str(), false);
    bool lose = false;
    if (SessionHooks.AskToLoseUnsavedChanges != nullptr) {
        const TNSessionEnd::TNAsking asking(SessionEnd);
        lose = SessionHooks.AskToLoseUnsavedChanges(question.c_str());
    }
    // The end of the session closed the question: nobody answered it.
    if (!lose && !SessionEnd.NobodyToAsk()) {
        LogTextInt("[g.OdhlasUzivatele] The user stays signed in; changes neither on disk nor on the service: ",
                   static_cast<int32_t>(atRisk.size()));
        return false;
    }
    return true;
}

void TNGlobal::LogLostChanges(const std::vector<TNChangeAtRisk>& atRisk)
{
    for (const std::string& line : LostChangeLines(atRisk))
        LogWrite("[g.OdhlasUzivatele][ERROR] ", line.c_str(), false);
}

std::vector<std::string> TNGlobal::LostChangeLines(const std::vector<TNChangeAtRisk>& atRisk) const
{
    std::vector<std::string> lines;
    for (const TNChangeAtRisk& change : atRisk) {
        // The settings are no item of the data file.
        const char* type = change.Type != 0 ? RaftTypeName(change.Type) : "settings";
        // A request that got no answer may have been stored: that change is
        // not called lost.
        const char* fate = change.OnTheService ? "On the service, an older copy kept on disk: type = "
                           : change.UploadCode != 0 && UploadMayBeStored(change.UploadCode, change.ID)
                               ? "Not on disk, sent with no answer: perhaps on the service: type = "
                               : "Lost, neither on disk nor on the service: type = ";
        lines.push_back(std::string(fate) + type + "; ID = " + std::to_string(change.ID) +
                        (change.Text.empty() ? "" : "; Text = " + change.Text));
    }
    return lines;
}

void TNGlobal::LogUploadsNotSafe()
{
    for (const TNUploadSafety::Entry& entry : uploadSafety_.Entries()) {
        std::string item = std::to_string(entry.Type) + "; ID = " + std::to_string(entry.ID);
        if (entry.ConfirmedID != 0)
            item += "; confirmed as ID = " + std::to_string(entry.ConfirmedID) +
                    (entry.InJournal == TNUploadSafety::Journal::Named ? "; named in the journal"
                                                                       : "; named nowhere on disk");
        else
            item += entry.HeldBack == TNUploadSafety::Held::AttemptRefused ? "; its attempt not written down"
                                                                           : "; its change not written";
        LogWrite("[g.OdhlasUzivatele] Not safe on disk yet: type = ", item.c_str(), false);
    }
}

void TNGlobal::ResumeAfterCancelledLogOut()
{
    SessionEnd.StaysSignedIn();
    // The user stays signed in: the queue is saved again as always.
    ResumeSavingQueuedChanges();
    CallWindow(SessionHooks.ResumeAfterCancelledLogOut);
}

void TNGlobal::CutOffSignInForExit()
{
    LogText("[g.CutOffSignInForExit] Everything is saved; the requests on the network are cut off");
    CutOffSignIn();
}

void TNGlobal::CutOffSignInTry()
{
    LogText("[g.CutOffSignInTry] The sign-in's requests on the network are cut off");
    ++SignInGeneration;
}

void TNGlobal::EndLogOutSendingForExit()
{
    if (!SessionEnd.Is(TNSessionEnd::Phase::Sending))
        return;
    LogText("[g.OdhlasUzivatele] The sending ends: the exit joined the log-out");
    CutOffSignIn();
}

void TNGlobal::SetPortableDataFolder()
{
    Guarded("[TNGlobal::SetPortableDataFolder]", [&] {
        IsPortable = 0;
        Dirs.GoToAppDir();
        std::string program = EnteredFolderOfThread();
        std::string marker;
        if (!program.empty() && plat::ReadWholeFile(program + "portable.dat", marker) && !marker.empty() &&
            marker[0] == 1)
            IsPortable = 1;
        if (IsPortable != 0) {
            std::string users = program + "Users/";
            if (plat::CreateFolders(users) && plat::IsWritableFolder(users)) {
                EnterFolderForThread(users);
                DataRootFolder.Set(users);
            } else {
                LogWrite("[g.SetPortableDataFolder][ERROR] Cannot use ", users.c_str(), false);
                IsPortable = 0;
            }
        }
        if (IsPortable == 0) {
            TNString appData = FolderHelper.GetAppDataFolder();
            DataRootFolder.Set(appData.IsEmpty() ? std::string() : std::string(appData.View()) + "/");
        }
        if (DataRootFolder.IsEmpty()) {
            Dirs.GoToAppDir();
            DataRootFolder.Set(program);
        }
    });
}
