// Saves that fail (a full disk): what the user is told, and what happens to
// changes that neither the data file nor the service has when the data sets
// are about to go.

#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/pim.h"
#include "online/global.h"
#include "online/window_calls.h"

#include <string>
#include <vector>

namespace {

// Panel 8 of the main status bar, counted from 0, as the pictures' disk
// warning uses it.
constexpr int32_t kWarningItem = 7;
constexpr const char* kSaveFailingTitle = "Změny se neukládají na disk";
constexpr const char* kSaveFailingHint =
    "Změny se nedaří uložit na disk. Uvolněte na disku místo; program je uloží, jakmile to půjde.";
constexpr const char* kNotSaved = "Změny se nepodařilo uložit na disk.\n\n";
// The changes named in a message; the rest are only counted.
constexpr size_t kChangesNamed = 8;
// The settings' id among the changes at risk.
constexpr uint32_t kSettingsChange = 1;

// How many changes are at risk, and the first of them in words: those
// neither here nor on the service under one heading, those the service has
// (an older copy here would go up over them) under another.
std::string DescribeChangesAtRisk(const std::vector<TNChangeAtRisk>& atRisk)
{
    std::string text;
    size_t named = 0;
    for (const bool onTheService : {false, true}) {
        const auto count = std::count_if(atRisk.begin(), atRisk.end(), [&](const TNChangeAtRisk& change) {
            return change.OnTheService == onTheService;
        });
        if (count == 0)
            continue;
        if (!text.empty())
            text += "\n\n";
        text += onTheService ? "Změny, které jsou na serveru Dalmora, ale nejsou uloženy v tomto počítači: "
                             : "Změny, které nejsou uloženy v tomto počítači ani na serveru Dalmora: ";
        text += std::to_string(count);
        for (const TNChangeAtRisk& change : atRisk) {
            if (change.OnTheService != onTheService)
                continue;
            if (named == kChangesNamed) {
                text += "\n…";
                break;
            }
            text += "\n" + change.Text;
            ++named;
        }
    }
    return text;
}

} // namespace

bool TNGlobal::SaveFailing() const
{
    if (UploadAttempts.WriteFailing() || Setup.WriteFailing() || Uzivatele.WriteFailing())
        return true;
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        if (PIM[p] != nullptr && PIM[p]->WritesFailing())
            return true;
    }
    return false;
}

void TNGlobal::ShowSaveFailing(bool failing)
{
    if (SaveFailingShown.exchange(failing ? 1 : 0) == (failing ? 1 : 0))
        return;
    // Each failure the status bar shows anew is one the user has yet to be told of.
    saveFailureToldOf_ = false;
    LogText(failing ? "[g.ShowSaveFailing] The data set cannot be saved" : "[g.ShowSaveFailing] Saved again");
    if (failing) {
        TNWindowCalls::SetStatusBarText(kWarningItem, kSaveFailingTitle);
        TNWindowCalls::SetStatusBarHint(kWarningItem, kSaveFailingHint);
    } else {
        // A later episode names its changes afresh.
        {
            std::lock_guard<std::mutex> guard(atRiskToldMutex_);
            atRiskTold_.clear();
        }
        newChangeAtRisk_ = false;
        // The pictures' warning had to wait for the panel.
        const bool diskWarning = DiskSpaceWarningShown != 0;
        DiskSpaceWarningShown = 0;
        TNWindowCalls::SetStatusBarText(kWarningItem, "");
        TNWindowCalls::SetStatusBarHint(kWarningItem, "");
        if (diskWarning)
            ShowDiskSpaceWarning(true);
    }
    TNWindowCalls::ResizeMainStatusBar();
}

std::vector<TNChangeAtRisk> TNGlobal::ChangesAtRisk()
{
    std::vector<TNChangeAtRisk> atRisk;
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        TNPIM* pim = PIM[p];
        if (pim == nullptr || !pim->WritesFailing())
            continue;
        std::vector<TNChangeAtRisk> ofSet = pim->ChangesAtRisk();
        atRisk.insert(atRisk.end(), ofSet.begin(), ofSet.end());
    }
    // The user list holds no change of the user's, only who signs in.
    if (Setup.WriteFailing())
        atRisk.push_back({0, 0, kSettingsChange, "nastavení programu"});
    return atRisk;
}

bool TNGlobal::WriteAgainWhatFailed()
{
    if (UploadAttempts.WriteFailing())
        UploadAttempts.WriteAgain();
    if (Setup.WriteFailing())
        Setup.Save(Uzivatele, std::string(Dirs.UsersSetupFile.View()));
    if (Uzivatele.WriteFailing()) {
        const std::string folder = EnterUsersFolder();
        if (!folder.empty())
            Uzivatele.Save(folder);
    }
    return !UploadAttempts.WriteFailing() && !Setup.WriteFailing() && !Uzivatele.WriteFailing();
}

void TNGlobal::NoteChangesAtRisk()
{
    const std::vector<TNChangeAtRisk> atRisk = ChangesAtRisk();
    std::lock_guard<std::mutex> guard(atRiskToldMutex_);
    for (const TNChangeAtRisk& change : atRisk) {
        // The settings alone bring the message no second time: the program
        // changes them itself (the page shown, the times of the passes), and
        // the questions before a log-out or the exit name them.
        if (change.Type != 0 && atRiskTold_.count({change.Type, change.ID}) == 0) {
            newChangeAtRisk_ = true;
            return;
        }
    }
}

void TNGlobal::NoteToldOf(const std::vector<TNChangeAtRisk>& atRisk)
{
    // The status bar shows it from now on: the message that saving began to
    // fail would only repeat it.
    if (SaveFailing())
        ShowSaveFailing(true);
    std::lock_guard<std::mutex> guard(atRiskToldMutex_);
    for (const TNChangeAtRisk& change : atRisk)
        atRiskTold_.insert({change.Type, change.ID});
    newChangeAtRisk_ = false;
    saveFailureToldOf_ = true;
}

std::string TNGlobal::TakeSaveFailureMessage()
{
    const std::vector<TNChangeAtRisk> atRisk = ChangesAtRisk();
    NoteToldOf(atRisk);
    return SaveFailureMessage(atRisk);
}

std::vector<TNChangeAtRisk> TNGlobal::SaveAndListChangesAtRisk()
{
    for (int32_t p = 0; p < PIM.Count(); ++p) {
        if (TNPIM* pim = PIM[p])
            pim->Save(false, false);
    }
    WriteAgainWhatFailed();
    return ChangesAtRisk();
}

std::string TNGlobal::SaveFailureMessage(const std::vector<TNChangeAtRisk>& atRisk) const
{
    // Built in steps: GCC 12 warns falsely about a long literal appended to
    // a temporary.
    std::string message = kNotSaved;
    if (atRisk.empty()) {
        message += "Uvolněte na disku místo. Program změny uloží, jakmile to bude možné. Změny, které už jsou na "
                   "serveru Dalmora, se neztratí. Další změny, které do té doby provedete, zůstanou jen v paměti: "
                   "program vás na ně upozorní.";
        return message;
    }
    message += DescribeChangesAtRisk(atRisk);
    message += "\n\nUvolněte na disku místo. Program změny uloží, jakmile to bude možné. Do té doby se neodhlašujte a "
               "program neukončujte, jinak o tyto změny přijdete.";
    return message;
}

std::string TNGlobal::LoseChangesQuestion(const std::vector<TNChangeAtRisk>& atRisk, bool exit) const
{
    const char* choice =
        exit ? "\n\nPokud nyní program ukončíte, o tyto změny přijdete. Necháte-li program spuštěný, uloží je, jakmile "
               "uvolníte na disku místo.\n\nChcete program přesto ukončit a o tyto změny přijít?"
             : "\n\nPokud se nyní odhlásíte, o tyto změny přijdete. Zůstanete-li přihlášeni, program je uloží, jakmile "
               "uvolníte na disku místo.\n\nChcete se přesto odhlásit a o tyto změny přijít?";
    return kNotSaved + DescribeChangesAtRisk(atRisk) + choice;
}

void TNGlobal::TakeLastChance()
{
    LastChance.Take();
}

bool TNGlobal::SendChangesAtRiskBeforeEnd()
{
    return LastChance.Send() != TNLastChance::Outcome::CouldNotLook;
}
