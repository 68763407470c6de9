/*
 * Writes files and moves or creates paths, with the steps ordered so that a failure does as little
 * damage as possible. WriteFileInPlace goes through reserve, overwrite, cut and flush on one
 * descriptor, while WriteFileExclusive creates a new file and deletes it if writing or closing
 * fails. RenameNoReplace leaves the test for an existing target to the kernel, so no other process
 * can slip in between test and move.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

base::Error errnoError(const std::string& op, const std::string& path, int err) {
  return base::Error::New(op + " " + path + ": " + ::strerror(err));
}

// Repeats after short writes: if 4 of 10 bytes are taken, the next call sends 6 from offset 4. A
// result of 0 counts as EIO, or the loop could spin forever.
bool writeAllAt(int fd, std::string_view data, int& err) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + off, data.size() - off, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

base::Status WriteFileInPlace(const std::string& path, std::string_view data, int mode) {
  // No O_TRUNC, which would throw the old content away before the space is reserved.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return errnoError("open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return errnoError("stat", path, err);
  }
  const off_t newSize = static_cast<off_t>(data.size());
  if (S_ISREG(st.st_mode) && newSize > st.st_size) {
    // Reserve without changing the visible size: if the disk is full the old
    // content is still all there. Filesystems without fallocate get a plain write.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0) {
      int err = errno;
      if (err != EOPNOTSUPP && err != ENOSYS) {
        ::close(fd);
        return errnoError("write", path, err);
      }
    }
  }
  int err = 0;
  if (!writeAllAt(fd, data, err)) {
    ::close(fd);
    return errnoError("write", path, err);
  }
  // Needed when the text shrinks: 5 bytes written over 9 would otherwise leave the last 4 old ones
  // at the end.
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, newSize) != 0) {
    err = errno;
    ::close(fd);
    return errnoError("truncate", path, err);
  }
  if (S_ISREG(st.st_mode) && ::fdatasync(fd) != 0) {
    err = errno;
    ::close(fd);
    return errnoError("sync", path, err);
  }
  if (::close(fd) != 0) return errnoError("close", path, errno);
  return base::Ok();
}

base::Status WriteFileExclusive(const std::string& path, std::string_view data, int mode) {
  // O_EXCL makes the check and the creation one step, and it also refuses a symbolic link, even a
  // dangling one.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errnoError("open", path, errno);
  int err = 0;
  std::string op;
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      op = "write";
      break;
    }
    off += static_cast<size_t>(n);
  }
  // close runs even after a failed write; testing err second keeps the first failure as the one
  // reported.
  if (::close(fd) != 0 && err == 0) {
    err = errno;
    op = "close";
  }
  if (err != 0) {
    ::unlink(path.c_str());
    return errnoError(op, path, err);
  }
  return base::Ok();
}

base::Result<bool> RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EEXIST) return false;
  if (err != EINVAL && err != ENOSYS) return errnoError("rename", from, err);
  // A file system without the no-replace rename: a hard link is created only
  // where nothing exists, and the old name goes once the new one holds the file.
  if (::link(from.c_str(), to.c_str()) != 0) {
    err = errno;
    if (err == EEXIST) return false;
    return errnoError("rename", from, err);
  }
  // If this fails, both names refer to the file and the caller gets an error, not true.
  if (::unlink(from.c_str()) != 0) return errnoError("rename", from, errno);
  return true;
}

base::Status MakeDirectories(const std::string& path, int mode) {
  if (path.empty()) return base::Ok();
  std::string partial;
  size_t pos = 0;
  // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one is skipped. Each pass starts
  // after the last slash found, and pos ends past the size.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    pos = next + 1;
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      return errnoError("mkdir", partial, errno);
    }
  }
  struct stat st;
  // mkdir also gives EEXIST for something that isn't a folder, so the final path is checked once
  // more.
  if (::stat(path.c_str(), &st) != 0) return errnoError("mkdir", path, errno);
  if (!S_ISDIR(st.st_mode)) return errnoError("mkdir", path, ENOTDIR);
  return base::Ok();
}

}  // namespace platform
