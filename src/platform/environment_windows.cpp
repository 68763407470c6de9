#include <vector>

#include "platform/platform.h"
#include "platform/winapi.h"

#include <shellapi.h>

namespace platform {

std::unordered_map<std::string, std::string> Environment() {
  std::unordered_map<std::string, std::string> env;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return env;
  for (const wchar_t* e = block; *e != L'\0';) {
    std::wstring_view entry(e);
    e += entry.size() + 1;
    // Entries such as "=C:=C:\work" (the working folder of each drive) start
    // with "=" and are not variables.
    size_t eq = entry.find(L'=', 1);
    if (entry.empty() || entry[0] == L'=' || eq == std::wstring_view::npos) continue;
    // Names are case-blind on Windows ("Path" is PATH); kept in capitals so
    // that a lookup by the usual name finds them.
    std::string name = win::Narrow(entry.substr(0, eq));
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    env[name] = win::Narrow(entry.substr(eq + 1));
  }
  ::FreeEnvironmentStringsW(block);
  return env;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(win::Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

bool LocalTime(std::time_t when, std::tm* out) { return ::localtime_s(out, &when) == 0; }

std::string WorkingDirectory() {
  DWORD need = ::GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return std::string();
  std::vector<wchar_t> buf(need + 1);
  DWORD got = ::GetCurrentDirectoryW(need + 1, buf.data());
  if (got == 0 || got > need) return std::string();
  std::string dir = win::Narrow(std::wstring_view(buf.data(), got));
  // The long form is how the system hands back a deep folder; shown paths
  // and joined names want the plain one.
  if (dir.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + dir.substr(8);
  if (dir.rfind("\\\\?\\", 0) == 0) return dir.substr(4);
  return dir;
}

}  // namespace platform
