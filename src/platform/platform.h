// The operating-system layer. Each facility has its own header in this
// folder, with a POSIX implementation (file.cpp) and a Windows one
// (file_windows.cpp); nothing outside src/platform/ calls the system's
// console, signal, process, file or recycle-bin interfaces directly.
#pragma once

#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The process environment as a map; an entry without "=" is skipped and a
// later entry with the same name replaces an earlier one.
std::unordered_map<std::string, std::string> Environment();

// The command-line arguments after the program's name, as UTF-8. On POSIX
// these are argv as given; on Windows they are read from the wide command
// line, since argv holds them in the legacy code page.
std::vector<std::string> Arguments(int argc, char** argv);

// `when` in the local time zone; false when it cannot be converted.
bool LocalTime(std::time_t when, std::tm* out);

// The current working directory, or an empty text when it cannot be read.
std::string WorkingDirectory();

}  // namespace platform
