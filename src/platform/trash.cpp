/*
 * A thin layer over the POSIX file calls that the trash needs. The file operations return 0 or an
 * errno value, so a caller can branch on codes such as EEXIST, and hand results back through an
 * out pointer that is written only on success. Nothing is kept between calls.
 */
#include "platform/trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::trashfs {

static void fill(const struct stat& st, Node* out) {
  out->device = static_cast<uint64_t>(st.st_dev);
  out->owner = static_cast<uint32_t>(st.st_uid);
  out->isDir = S_ISDIR(st.st_mode);
  out->isSymlink = S_ISLNK(st.st_mode);
  out->sticky = (st.st_mode & S_ISVTX) != 0;
}

// Examines the link itself, so isSymlink can be true here; Stat follows links and describes the
// target instead.
int Lstat(const std::string& path, Node* out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  fill(st, out);
  return 0;
}

int Stat(const std::string& path, Node* out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  fill(st, out);
  return 0;
}

int ResolveDir(const std::string& dir, std::string* out) {
  char* resolved = ::realpath(dir.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  *out = resolved;
  std::free(resolved);
  return 0;
}

static std::string parentOf(const std::string& abs) {
  size_t slash = abs.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return abs.substr(0, slash);
}

// Climbs until the parent lies on another device: for /mnt/usb/a, with /mnt on a different device,
// it stops at /mnt/usb. The path must be absolute and resolved, since parents are found by cutting
// the text at the last slash.
int MountTop(const std::string& realDir, std::string* out) {
  struct stat st {};
  if (::stat(realDir.c_str(), &st) != 0) return errno;
  std::string top = realDir;
  while (top != "/") {
    std::string up = parentOf(top);
    struct stat pst {};
    if (::stat(up.c_str(), &pst) != 0) return errno;
    if (pst.st_dev != st.st_dev) break;
    top = up;
  }
  *out = top;
  return 0;
}

int MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return ENOENT;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (int rc = MakeDirs(path.substr(0, slash), mode)) return rc;
  }
  // EEXIST is tolerated because another process may create the name after the check above; the
  // stat below then confirms that it is a directory.
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno;
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int CreateExclusive(const std::string& path, std::string_view content, unsigned mode) {
  // O_EXCL fails with EEXIST on a taken name, even a dangling link, so success means this call
  // created the file. A failed write or close removes it again, leaving no partial content.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close and unlink can overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return err;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return err;
  }
  return 0;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  // Some file systems do not support the no-replace flag; fall back to a
  // check-then-rename, which is only racy against another trasher choosing the
  // very same name, and the exclusive info file already rules that out.
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat st {};
  // lstat rather than stat, so a dangling link at the target also counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

uint32_t CurrentUid() { return static_cast<uint32_t>(::getuid()); }

std::string LocalTimestamp(std::time_t when) {
  struct tm local {};
  if (::localtime_r(&when, &local) == nullptr) return "1970-01-01T00:00:00";
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(buf, n);
}

}  // namespace platform::trashfs
