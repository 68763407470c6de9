/*
 * Resolves a program name to a path by testing candidates in search order and returning the first
 * that passes isExecutable.
 */
#include "platform/lookpath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isExecutable(const std::string& path) {
  struct stat st {};
  // The regular-file test matters because folders usually carry execute permission too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

base::Result<std::string> LookPath(const std::string& name, const std::string& searchPath) {
  if (name.find('/') != std::string::npos) {
    if (isExecutable(name)) return name;
    return base::Errorf("%s: not an executable file", name.c_str());
  }
  size_t start = 0;
  // For "/bin::/usr/bin" the entries are "/bin", "" and "/usr/bin"; the empty one fails the
  // leading-slash test.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string dir = searchPath.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
      if (isExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return base::Errorf("%s: executable file not found in $PATH", name.c_str());
}

}  // namespace platform
