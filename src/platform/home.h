// The user's home folder, for showing paths as "~/...".
#pragma once

#include <string>

namespace platform {

// The environment variable that names the home folder.
#ifdef _WIN32
inline constexpr const char* kHomeVariable = "USERPROFILE";
#else
inline constexpr const char* kHomeVariable = "HOME";
#endif

// The home folder variable when it is set and not empty, else the system's
// record of the current user (the password database; HOMEDRIVE and HOMEPATH
// on Windows), else an empty text (no home folder).
std::string HomeDirectory();

}  // namespace platform
