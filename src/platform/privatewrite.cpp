/*
 * Holds a newly created, owner-only temporary file as a descriptor and a name, and moves it over a
 * target with one rename. The intended order is Create, Write, Sync, Close, ReplaceInto; Sync has
 * to come before Close because it needs the open descriptor. The object owns both parts, and its
 * destructor closes and unlinks whatever has not been given up by then.
 */
#include "platform/privatewrite.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
base::Error osError(const char* op, const std::string& path, int err) {
  return base::Errorf("%s %s: %s", op, path.c_str(), ::strerror(err));
}
}  // namespace

const base::Error& PrivateTempFile::ErrExists() {
  static const base::Error exists = base::Error::New("file exists");
  return exists;
}

base::Result<PrivateTempFile> PrivateTempFile::Create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) return base::Error::Wrap(osError("open", path, err).message(), ErrExists());
    return osError("open", path, err);
  }
  // From here on the destructor closes and unlinks the file, so a failed fchmod leaves nothing
  // behind.
  PrivateTempFile file(fd, path);
  // The mode given to open() passes through the umask; this one does not.
  if (::fchmod(fd, 0600) != 0) return osError("chmod", path, errno);
  return file;
}

PrivateTempFile::PrivateTempFile(PrivateTempFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  // Emptying the source keeps its destructor from closing the descriptor or deleting the file that
  // the new object now owns.
  other.handle_ = -1;
  other.path_.clear();
}

PrivateTempFile::~PrivateTempFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (!path_.empty()) ::unlink(path_.c_str());
}

base::Status PrivateTempFile::Write(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("write", path_, errno);
    }
    // A write may be partial: 4096 of 10000 bytes taken leaves 5904 for the next turn.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return base::Ok();
}

base::Status PrivateTempFile::Sync() {
  if (::fsync(static_cast<int>(handle_)) != 0) return osError("sync", path_, errno);
  return base::Ok();
}

base::Status PrivateTempFile::Close() {
  int rc = ::close(static_cast<int>(handle_));
  // Cleared even when close fails, so the destructor does not close a number that may have been
  // reused.
  handle_ = -1;
  if (rc != 0) return osError("close", path_, errno);
  return base::Ok();
}

base::Status PrivateTempFile::ReplaceInto(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    int err = errno;
    return base::Errorf("rename %s %s: %s", path_.c_str(), target.c_str(), ::strerror(err));
  }
  path_.clear();
  return base::Ok();
}

}  // namespace platform
