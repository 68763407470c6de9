// The user's home folder, for showing paths as "~/...".
#pragma once

#include <string>

namespace platform {

// HOME when it is set and not empty, else the password database's entry for
// the current user, else an empty text (no home folder).
std::string HomeDirectory();

}  // namespace platform
