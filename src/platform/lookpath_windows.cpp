/*
 * Resolves a program name to a path by testing candidates in search order. The name is completed
 * by withExe once, before the choice between a given path and a search, so both branches test the
 * same file name. Here a candidate counts when it exists and is not a folder; no execute
 * permission is checked.
 */
#include "platform/lookpath.h"
#include "platform/winapi.h"

namespace platform {

namespace {

bool isFile(const std::string& path) {
  DWORD attrs = ::GetFileAttributesW(win::FilePath(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool isAbsolute(const std::string& dir) {
  // Accepts "C:\bin" and "\\server\share", but not "C:bin", which depends on the drive's current
  // folder.
  return (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) ||
         (dir.size() >= 2 && (dir[0] == '\\' || dir[0] == '/') && (dir[1] == '\\' || dir[1] == '/'));
}

// A name without an extension is tried as a program: "curl" finds "curl.exe".
std::string withExe(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("/\\");
  // A dot counts only after the last separator: "tools.d\run" becomes "tools.d\run.exe", while
  // "run.bat" stays as it is.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return name;
  return name + ".exe";
}

}  // namespace

base::Result<std::string> LookPath(const std::string& name, const std::string& searchPath) {
  const std::string file = withExe(name);
  if (name.find_first_of("/\\") != std::string::npos) {
    if (isFile(file)) return file;
    return base::Errorf("%s: not an executable file", name.c_str());
  }
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(';', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string dir = searchPath.substr(start, end - start);
    // As on POSIX, a relative entry never picks a program up from the working folder.
    if (isAbsolute(dir)) {
      std::string candidate = dir.back() == '\\' || dir.back() == '/' ? dir + file : dir + "\\" + file;
      if (isFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return base::Errorf("%s: executable file not found in %%PATH%%", name.c_str());
}

}  // namespace platform
