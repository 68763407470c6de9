// The POSIX layer. Each facility has its own header in this folder; nothing
// outside src/platform/ calls termios, signals, process or trash APIs directly,
// so a Windows console port replaces only this folder.
#pragma once

#include <string>
#include <unordered_map>

namespace platform {

// The process environment as a map; an entry without "=" is skipped and a
// later entry with the same name replaces an earlier one.
std::unordered_map<std::string, std::string> Environment();

// The current working directory, or an empty text when it cannot be read.
std::string WorkingDirectory();

}  // namespace platform
