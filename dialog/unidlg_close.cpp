// OK, Close and the end of a dialog: the savers by key, the close rules, the
// clean-up and the wait for the dialog's background update.

#include "dialog/unidlg.h"

#include "dialog/selectorfrm.h"
#include "dialog/unidlg_pages.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "mainwindow/main_window.h"
#include "model/record.h"
#include "online/global.h"
#include "platform/core/clock.h"
#include "platform/gui/screen.h"
#include "platform/gui/timer.h"
#include "view/view.h"

#include <string>

namespace {

constexpr int32_t kWaitPasses = 400;
constexpr int32_t kFirstLoggedPass = 10;
constexpr int64_t kPollMilliseconds = 25;

// A basic-profile dialog opened with i1 equal to 1 is mandatory: its Close must store the page
// before the dialog may go.
bool MandatoryProfile(const TfrmUnidlgDLMR1& dialog)
{
    return dialog.Key == "BasicProfileSettings" && dialog.i1() == 1;
}

} // namespace

// OK has three paths: a page marked as saving nothing just closes, a page with a saver closes only
// when it returns true, and any other page stores the plain settings.
void TfrmUnidlgDLMR1::btnUlozitClick()
{
    Guarded("[TfrmUnidlgDLMR1::btnUlozitClick]", [&] {
        bool ok = true;
        bool plain = true;
        // SavesNothing is tested first, so a row that has both that mark and a saver never runs
        // the saver.
        if (page_ != nullptr && page_->SavesNothing) {
            plain = false;
        } else if (page_ != nullptr && page_->Save) {
            plain = false;
            ok = page_->Save(*this);
        }
        if (!ok)
            return;
        if (plain)
            SavePlainSettings();
        // MB() reads this field to return 1 for a box confirmed with OK.
        if (Key == "MB")
            MessageBoxFields.Result = 1;
        // With saved set, FormCloseQuery skips PrepareClose, so a mandatory profile is not saved a
        // second time on Close. mayClose is set to 1 so an earlier refused close does not block
        // this one.
        saved = 1;
        mayClose = 1;
        closeAttemptPrepared_ = true;
        Close();
    });
}

// Stores the main window's values and, once a user is signed in (there is a
// settings file), saves the settings and the user list as the log-out does.
void TfrmUnidlgDLMR1::SavePlainSettings()
{
    if (frmMainDLMR1 != nullptr)
        frmMainDLMR1->UlozHodnotyNastaveni(true);
    // An empty settings path means no user is signed in, so only the main window's in-memory
    // values change.
    if (Dirs.UsersSetupFile.IsEmpty())
        return;
    Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
    const std::string folder = TNGlobal::EnterUsersFolder();
    if (!folder.empty())
        Uzivatele.Save(folder);
}

bool TfrmUnidlgDLMR1::PrepareClose()
{
    // The save runs with savingOnClose set so the saver can tell it came from Close. A page
    // without a saver counts as not stored, and mayClose 0 then makes FormCloseQuery refuse the
    // close.
    if (saved == 0 && MandatoryProfile(*this)) {
        savingOnClose = true;
        const bool stored = page_ != nullptr && page_->Save && page_->Save(*this);
        savingOnClose = false;
        mayClose = stored ? 1 : 0;
        if (!stored)
            return false;
    }
    if (Key == "NewUser" && frmMainDLMR1 != nullptr) {
        frmMainDLMR1->timerOnline->SetTag(999);
        frmMainDLMR1->timerOnline->SetEnabled(false);
    }
    return true;
}

void TfrmUnidlgDLMR1::btnZavritClick()
{
    Guarded("[TfrmUnidlgDLMR1::btnZavritClick]", [&] {
        if (!PrepareClose())
            return;
        // The close query this attempt runs must not run the rules again.
        closeAttemptPrepared_ = true;
        Close();
    });
}

void TfrmUnidlgDLMR1::mnuKonecClick()
{
    Close();
}

// Every close passes through here: OK, Close, the menu and the window frame. The rules run unless
// OK already saved or Close already ran them. Their verdict is read from mayClose, not from
// PrepareClose's return.
void TfrmUnidlgDLMR1::FormCloseQuery(bool& canClose)
{
    canClose = Guarded("[TfrmUnidlgDLMR1::FormCloseQuery]", true, [&] {
        LogText("[Unidlg::FormCloseQuery][BEGIN]");
        if (saved == 0 && !closeAttemptPrepared_)
            PrepareClose();
        // The flag is cleared so that the next close attempt runs the rules again.
        closeAttemptPrepared_ = false;
        const bool may = mayClose != 0;
        // Page components are deleted only for an allowed close, so a refused close leaves the
        // page usable.
        if (may) {
            LogText("[Unidlg::FormCloseQuery] Before View.DeleteComponentsByFormHandle");
            View.DeleteComponentsByFormHandle(this);
            LogText("[Unidlg::FormCloseQuery] After View.DeleteComponentsByFormHandle");
        }
        LogWrite("[Unidlg::FormCloseQuery][END] CanClose = ", may ? "1" : "0", false);
        return may;
    });
}

void TfrmUnidlgDLMR1::FormClose()
{
    Guarded("[TfrmUnidlgDLMR1::FormClose]", [&] {
        LogText("[Unidlg::FormClose][BEGIN]");
        // The wait comes first, so no background step of this dialog is still running when the
        // working record is freed below.
        WaitForEditedRecordUpdate();
        // The entry is cleared only while it still points to this dialog.
        if (frmMainDLMR1 != nullptr && SlotIndex >= 0 && SlotIndex < TfrmMainDLMR1::kMaxDialogs &&
            frmMainDLMR1->windowTable[SlotIndex + 1] == this)
            frmMainDLMR1->windowTable[SlotIndex + 1] = nullptr;
        if (frmSelector != nullptr)
            frmSelector->AnchorClosing(this);
        if (frmMainDLMR1 != nullptr) {
            plat::TTimer* timer = frmMainDLMR1->timerEditRecord;
            // Adding something else takes precedence over reopening a record. For a reopen, the
            // timer's tag carries the record id and the account travels in timerEditRecordAccount.
            if (addSomethingElseMode != 0 && frmMainDLMR1->addSomethingElseType.load() != 0) {
                timer->SetTag(0);
                timer->SetEnabled(true);
            } else if (recordToOpenAfterClose > 0) {
                timer->SetTag(recordToOpenAfterClose);
                frmMainDLMR1->timerEditRecordAccount = AccountIndex();
                timer->SetEnabled(true);
            }
        }
        workingRecord.reset();
        if (Key == "NewUser")
            EndNewUserPage();
        LogText("[Unidlg::FormClose][END]");
    });
}

// Waits for the dialog's own background steps. Job 4 hands its copy only to
// the dialog whose id it carries, so its flag is the job's to clear.
void TfrmUnidlgDLMR1::WaitForEditedRecordUpdate()
{
    Guarded("[TfrmUnidlgDLMR1::WaitForEditedRecordUpdate]", [&] {
        // The flag's name is paired with it only for the log lines.
        struct Flag {
            std::atomic<bool>& value;
            const char* name;
        };
        const Flag flags[] = {{runningUpdateUniDlgUiTimer, "runningUpdateUniDlgUiTimer"},
                              {runningUpdateEditedRecord, "runningUpdateEditedRecord"},
                              {runningUpdateEditedSharing, "runningUpdateEditedSharing"}};
        const plat::TCursor before = plat::Screen::Cursor();
        plat::Screen::SetCursor(plat::crHourGlass);
        // The flags are waited for one after another. Each one may take up to 400 passes of 25 ms,
        // about 10 seconds, before it is forced false so the close cannot hang.
        for (const Flag& flag : flags) {
            for (int32_t pass = 1; flag.value.load(); ++pass) {
                if (pass > kWaitPasses) {
                    LogText((std::string("[TfrmUnidlgDLMR1::WaitForEditedRecordUpdate][ERROR] Resetting ") + flag.name)
                                .c_str());
                    flag.value.store(false);
                    break;
                }
                // Logging starts at pass 10, after nine sleeps (about 225 ms), so short waits
                // leave no trace.
                if (pass >= kFirstLoggedPass)
                    LogWrite(
                        (std::string("[TfrmUnidlgDLMR1::WaitForEditedRecordUpdate] Waiting for ") + flag.name + "... ")
                            .c_str(),
                        std::to_string(pass).c_str(), false);
                plat::SleepMilliseconds(kPollMilliseconds);
            }
        }
        // The cursor goes back to whatever it was before the wait, not to a default.
        plat::Screen::SetCursor(before);
    });
}
