/*
 * Hands over the process's environment, arguments, local time and working folder as C++ values,
 * taken from POSIX calls and globals.
 */
#include <unistd.h>

#include <climits>

#include "platform/platform.h"

extern char** environ;

namespace platform {

std::unordered_map<std::string, std::string> Environment() {
  std::unordered_map<std::string, std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    // The first "=" splits, so "A=b=c" gives A the value "b=c".
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool LocalTime(std::time_t when, std::tm* out) { return ::localtime_r(&when, out) != nullptr; }

std::string WorkingDirectory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::string();
  return std::string(buf);
}

}  // namespace platform
