// Dropped paths: the decoding of what a terminal sends for a dropped file,
// and its resolution against a workspace holding a file and a folder.
//
// Properties: a decoded path never holds CR, LF or NUL (a NUL would cut the
// path the system sees short of the one the editor shows); a resolved drop is
// an absolute, clean path naming an existing regular file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/check.h"
#include "common/tempdir.h"
#include "filedrop/filedrop.h"

namespace {

const std::string& workspace() {
  static const std::string ws = [] {
    const std::string dir = fuzz::TempDir() + "/work";
    std::filesystem::create_directories(dir + "/folder");
    std::ofstream(dir + "/dropped file.txt") << "x";
    std::ofstream(dir + "/folder/inner.md") << "y";
    return dir;
  }();
  return ws;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (std::optional<std::string> path = filedrop::decodeTerminalPath(text)) {
    FUZZ_CHECK(path->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
               "decoded path holds CR, LF or NUL");
  }
  const std::string resolved = filedrop::ResolveDroppedFile(text, workspace());
  if (!resolved.empty()) {
    FUZZ_CHECK(resolved.find('\0') == std::string::npos, "resolved path holds NUL");
    const std::filesystem::path p(resolved);
    FUZZ_CHECK(p.is_absolute() && p.lexically_normal() == p, "resolved path not clean: %s",
               resolved.c_str());
    struct stat st;
    FUZZ_CHECK(::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode),
               "resolved path names no regular file: %s", resolved.c_str());
  }
  return 0;
}
