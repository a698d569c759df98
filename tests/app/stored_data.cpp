/*
 * Points the program's globals at one user's folder and web domain, makes that user the active
 * one, builds the data sets, then loads the first, hands it to the callback and closes its files.
 */
#include "tests/app/stored_data.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/record_file_set.h"
#include "foundation/users.h"
#include "model/pim.h"

#include <cstdio>

namespace real_program {

bool ReadUserData(const std::string& userFolder, uint32_t userID, const char* login, const char* webDomain,
                  const std::function<void(TNPIM& pim)>& read)
{
    App.PimServersCount = 1;
    std::snprintf(App.WebDomain[0], sizeof(App.WebDomain[0]), "%s", webDomain);
    Dirs.UserDir.Set(userFolder.c_str());
    TNString userLogin(login);
    TNString name(login);
    Uzivatele.AktivniUzivatel = Uzivatele.AddOrUpdate(&userLogin, &name, userID, 0, nullptr);
    const bool made = c.ResizePIM();
    if (made) {
        TNPIM& pim = *PIM[0];
        pim.Load(nullptr);
        read(pim);
        raf.closeAllFiles();
    }
    // The active user is reset on both paths, so a failed build leaves no active user either.
    Uzivatele.AktivniUzivatel = -1;
    return made;
}

} // namespace real_program
