/*
 * Lists one folder through readdir and takes each entry's kind from the listing, with fstatat as
 * the fallback. ListDirectory keeps every entry but the two dot names and leaves the kind to
 * kindOf. ReadDirectory keeps only folders and regular files, can add times, and reports a read
 * error instead of a partial list. Both stat with AT_SYMLINK_NOFOLLOW, so a link is never taken
 * for its target.
 */
#include "platform/dirlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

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
      // An entry that cannot be statted, say because it was just deleted, stays in the list as
      // kOther.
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

namespace {
// Lets unique_ptr close the stream on every return from ReadDirectory, errors included.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
}  // namespace

base::Result<std::vector<DirEntry>> ReadDirectory(const std::string& dir, bool withTimes) {
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return base::Errorf("open %s: %s", dir.c_str(), std::strerror(errno));
  const int fd = ::dirfd(d.get());
  std::vector<DirEntry> items;
  while (true) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared each round because a failed fstatat may have left a value there.
    errno = 0;
    struct dirent* ent = ::readdir(d.get());
    if (ent == nullptr) {
      if (errno != 0) return base::Errorf("readdir %s: %s", dir.c_str(), std::strerror(errno));
      break;
    }
    const char* name = ent->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = ent->d_type;
    if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;  // links, devices, pipes
    // The stat is one system call per entry: made only for the times, or
    // where the listing left the kind out.
    struct stat st{};
    const bool statOk = (withTimes || type == DT_UNKNOWN) && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (type == DT_UNKNOWN) {
      if (!statOk) continue;  // the kind cannot be told
      if (S_ISDIR(st.st_mode)) {
        type = DT_DIR;
      } else if (S_ISREG(st.st_mode)) {
        type = DT_REG;
      } else {
        continue;
      }
    }
    DirEntry item{name, type == DT_DIR ? EntryKind::kDirectory : EntryKind::kRegular};
    // An unknown kind forces a stat, so such an entry carries a time even without withTimes. When
    // the stat fails for a known kind, the entry stays and HasTime remains false.
    if (statOk) {
      item.HasTime = true;
      // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
      item.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace platform
