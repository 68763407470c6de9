// A private folder for targets that need files, made once per fuzzing
// process under TMPDIR (scripts/fuzz.sh points it at memory when it can) and
// removed when the process ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& TempDir() {
  // Never destroyed, so the removal at exit can still read it.
  static const std::string& dir = *new std::string([] {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "vok-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempDir(), ignored);
    });
    return tmpl;
  }());
  return dir;
}

}  // namespace fuzz
