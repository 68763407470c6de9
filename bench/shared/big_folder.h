// A temporary folder of many empty files with mixed-case names and
// extensions, made once per benchmark program and removed at its end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class BigFolder {
 public:
  // `dotEvery` > 0 makes every dotEvery-th name a dot file.
  BigFolder(const std::string& prefix, int files, int dotEvery) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    for (int i = 0; i < files; ++i) {
      const std::string file = path_ + "/" + nameOf(i, files, dotEvery);
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  ~BigFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BigFolder(const BigFolder&) = delete;
  BigFolder& operator=(const BigFolder&) = delete;
  const std::string& path() const { return path_; }

  // Names with mixed case and extensions, so every sort order has real work to do.
  static std::string nameOf(int i, int files, int dotEvery) {
    static const char* const kExt[] = {".txt", ".go", ".MD", ".cpp", "", ".json"};
    std::string name = (i % 3 == 0 ? "File_" : "file-") + std::to_string((i * 7919) % files);
    if (dotEvery > 0 && i % dotEvery == 0) name = "." + name;
    return name + kExt[i % 6];
  }

 private:
  std::string path_;
};

}  // namespace bench
