/*
 * Shows the connection state and the version in the main status bar, writes the autostart entry,
 * and turns input idleness into a status of 1, 2 or 3 that can start the close for an update. Each
 * method runs its body inside Guarded with a tag naming it. The connection and idle methods
 * compare against the last shown or last returned value, so repainting, logging and the update
 * check happen only on a change.
 */
#include "online/global.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/setup.h"
#include "foundation/time.h"
#include "online/window_calls.h"
#include "platform/core/autostart.h"
#include "platform/core/codepage.h"
#include "platform/core/paths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Panels 1 and 2 of the main status bar show the connection and the version.
constexpr int32_t kConnectionItem = 0;
constexpr int32_t kVersionItem = 1;
// Start and end colours of the connection panel's gradient: the green pair when online, the red
// pair when not.
constexpr uint32_t kGreenFrom = 0x0000FF00;
constexpr uint32_t kGreenTo = 0x00008000;
constexpr uint32_t kRedFrom = 0x000000FF;
constexpr uint32_t kRedTo = 0x00000080;

std::string NowText()
{
    TNTime now;
    now.SetNow();
    return now.ToAnsiString();
}

// Measures with a null buffer first, then writes into a string of exactly that size; the size + 1
// lets snprintf put its terminator in the string's own end slot. A negative measure gives an empty
// text, and formats with one %s ignore the second text.
std::string Format(const char* format, const std::string& first, const std::string& second = "")
{
    int size = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, first.c_str(), second.c_str());
    return text;
}

} // namespace

bool TNGlobal::SetAutorun(uint8_t enable, uint8_t withPrefix)
{
    return Guarded("[TNGlobal::SetAutorun]", false, [&] {
        // The prefixed name is used only when the vendor prefix is longer than 3 characters.
        std::string name = App.ApplicationName;
        if (withPrefix != 0 && std::strlen(App.VendorPrefix) > 3)
            name = std::string(App.VendorPrefix) + " " + App.ApplicationName;
        std::string entryName = plat::Cp1250ToUtf8(name);
        // The entry is removed first, so enable 0 only removes it and enable 1 writes a fresh one.
        // Failures are only logged, and the method still returns true.
        if (!plat::RemoveAutostartEntry(entryName))
            LogWrite("[g.SetAutorun][ERROR] cannot remove ", name.c_str(), false);
        if (enable != 0) {
            std::string program = plat::ProgramFile();
            if (!program.empty() && !plat::WriteAutostartEntry(entryName, program, " -autorun"))
                LogWrite("[g.SetAutorun][ERROR] cannot write ", name.c_str(), false);
        }
        return true;
    });
}

void TNGlobal::UpdateConnectionStatusText(int32_t state, uint8_t secure, uint8_t force)
{
    Guarded("[TNGlobal::UpdateConnectionStatusText]", [&] {
        // The caller's word alone is not enough: only an https address is
        // secure.
        bool reallySecure = secure != 0 && std::strncmp(App.ApiUrl[0], "https://", 8) == 0;
        std::string text;
        if (state == 1 && reallySecure)
            text = Format("Aplikace je připojena k serveru %s zabezpečeným kanálem.\nPoslední synchronizace: %s",
                          App.WebDomainText, NowText());
        else if (state == 1)
            text = Format("Aplikace je připojena k serveru %s nešifrovaným kanálem.\nPoslední synchronizace: %s",
                          App.WebDomainText, NowText());
        else
            text = Format("Aplikace není připojena k serveru\nJste připojeni k internetu?\nPoslední pokus o "
                          "připojení: %s",
                          NowText());
        uint8_t online = Online;
        // Repaints when forced, when Online differs from what was last shown, or when this state's
        // online-ness differs from Online. With Online 1, last shown 1 and state 0, the third test
        // triggers.
        bool changed = force != 0 || online != LastShownConnectionState || (state == 1) != (online == 1);
        if (changed) {
            LogText(state == 1 ? "[g.UpdateConnectionStatusText] the status bar shows: online"
                               : "[g.UpdateConnectionStatusText] the status bar shows: offline");
            if (state == 1)
                TNWindowCalls::SetStatusBarGradient(kConnectionItem, kGreenFrom, kGreenTo);
            else
                TNWindowCalls::SetStatusBarGradient(kConnectionItem, kRedFrom, kRedTo);
            Online = state == 1 ? 1 : 0;
            LastShownConnectionState = Online.load();
        }
        // The hint is set on every call, so its time text is refreshed even when nothing else
        // changes.
        TNWindowCalls::SetStatusBarHint(kConnectionItem, text.c_str());
    });
}

void TNGlobal::UpdateStatusBarVersion(bool force)
{
    Guarded("[TNGlobal::UpdateStatusBarVersion]", [&] {
        if (!force && ShownVersionMajor == App.VersionMajor && ShownVersionMinor == App.VersionMinor)
            return;
        char text[32];
        // The minor number is padded to two digits: 3 and 7 give 3.07.
        std::snprintf(text, sizeof text, "%d.%02d", App.VersionMajor, App.VersionMinor);
        TNWindowCalls::SetStatusBarText(kVersionItem, text);
        TNWindowCalls::ResizeMainStatusBar();
        ShownVersionMajor = App.VersionMajor;
        ShownVersionMinor = App.VersionMinor;
    });
}

void TNGlobal::StartUrgentImportanceHintTimer(const TNPIMRecord* record)
{
    Guarded("[TNGlobal::StartUrgentImportanceHintTimer]", [&] {
        if (record != nullptr && Setup.GetBool("Settings_UseUrgentImportanceFnc"))
            TNWindowCalls::ArmHintTimer(0, 2500);
    });
}

int32_t TNGlobal::GetUserIdleStatus()
{
    return Guarded("[TNGlobal::GetUserIdleStatus]", 0, [&] {
        int64_t mark = InputTimeMark;
        if (mark > 0 && mark < static_cast<int64_t>(TNCommon::GetLastInputSeconds())) {
            if (FirstInput != 0)
                InputSeen = 1;
            FirstInput = 0;
        }
        auto idle = static_cast<int32_t>(TNCommon::GetIdleSeconds());
        IdleSeconds = idle;
        int32_t idleFrom = App.IsDev != 0 ? 15 : 120;
        int32_t awayFrom = App.IsDev != 0 ? 300 : 600;
        // Outside dev builds, 119 s idle gives 1, 200 s gives 2 and 600 s gives 3; dev builds use
        // 15 and 300 instead.
        int32_t status = idle >= awayFrom ? 3 : idle >= idleFrom ? 2 : 1;
        // Returning early when the status is unchanged confines the hint timer and the update
        // check to the moment of a change.
        if (IdleStatus.exchange(status) == status)
            return status;
        if (status == 1)
            StartUrgentImportanceHintTimer(NotifyConstantlyRecord().get());
        if (UpdatePending != 0) {
            // The program closes for the update only while the user is away.
            if ((status >= 2 || App.IsDev != 0) && NoIdleUpdate == 0 && TNCommon::IsVistaOrLater()) {
                App.UpdateReady = 1;
                LogWrite("[g.GetUserIdleStatus][AutoUpdate][Aktualizace] ", "schtasks WantUpdate", false);
                CloseForUpdate = 1;
                SetUpdateUiTag(__uiCloseApplication, 0);
            }
        } else {
            InputSeen = 1;
        }
        return status;
    });
}
