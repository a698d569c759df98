#pragma once

// A user's data set as the program left it, loaded with the model's own
// loader in this process, whose program globals must be constructed. Only
// once the program has ended: the loader repairs what it finds, and would
// do so under a running program.
#include <cstdint>
#include <functional>
#include <string>

class TNPIM;

namespace real_program {

// Loads the data set in `userFolder` of the user with this id and login,
// signed in at the service `webDomain` names, and hands it to `read`. False
// when the program's data sets could not be made.
bool ReadUserData(const std::string& userFolder, uint32_t userID, const char* login, const char* webDomain,
                  const std::function<void(TNPIM& pim)>& read);

} // namespace real_program
