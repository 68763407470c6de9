#include "platform/dirlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace platform {

namespace {

EntryKind kindOf(DIR* d, const struct dirent* e) {
  switch (e->d_type) {
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_REG:
      return EntryKind::kRegular;
    case DT_UNKNOWN: {
      // Some file systems leave the kind out of the listing.
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kOther;
      if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
      if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
      return EntryKind::kOther;
    }
    default:
      return EntryKind::kOther;
  }
}

}  // namespace

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (const struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.push_back(DirEntry{e->d_name, kindOf(d, e)});
  }
  ::closedir(d);
  return true;
}

}  // namespace platform
