#include "privatefile/privatefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "paths/filepath.h"

namespace privatefile {

namespace {

base::Error osError(const char* op, const std::string& path, int err) {
  return base::Errorf("%s %s: %s", op, path.c_str(), std::strerror(err));
}

// mkdir -p with 0700 for every folder it creates.
base::Status makeDirs(const std::string& dir) {
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return base::Ok();
    return osError("mkdir", dir, ENOTDIR);
  }
  std::string parent = paths::Dir(dir);
  if (parent != dir) {
    base::Status s = makeDirs(parent);
    if (!s) return s;
  }
  if (mkdir(dir.c_str(), 0700) != 0) {
    int err = errno;
    // Someone else may have created it meanwhile; a folder is all we need.
    if (err == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return base::Ok();
    return osError("mkdir", dir, err);
  }
  return base::Ok();
}

std::string randomPart() {
  std::random_device rd;
  return std::to_string(rd());
}

// Writes all of `bytes`, resuming after short writes and interruptions.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Owns the temporary file until it is renamed: closes it if still open and
// removes its name on every way out. After a successful rename the name is
// gone and the unlink does nothing.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int Close() {
    int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

base::Status EnsureDir(std::string_view path) {
  std::string dir = paths::Dir(path);
  base::Status made = makeDirs(dir);
  if (!made) return made;
  if (chmod(dir.c_str(), 0700) != 0) return osError("chmod", dir, errno);
  return base::Ok();
}

base::Status WriteAtomic(std::string_view path, std::string_view bytes) {
  return WriteAtomicWith(path, [bytes](const PieceWriter& write) { return write(bytes); });
}

base::Status WriteAtomicWith(std::string_view path,
                             const std::function<base::Status(const PieceWriter&)>& produce) {
  base::Status ensured = EnsureDir(path);
  if (!ensured) return ensured;

  const std::string target(path);
  const std::string dir = paths::Dir(target);
  const std::string prefix = "." + paths::Base(target) + ".";
  int fd = -1;
  std::string tmpPath;
  // O_EXCL never opens an existing file; a clash just draws another name.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    tmpPath = paths::Join({dir, prefix + randomPart() + ".tmp"});
    fd = open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return osError("open", tmpPath, errno);
  TempFile tmp(fd, tmpPath);

  if (fchmod(tmp.fd(), 0600) != 0) return osError("chmod", tmp.path(), errno);
  const PieceWriter write = [&tmp](std::string_view piece) -> base::Status {
    if (int err = writeAll(tmp.fd(), piece); err != 0) return osError("write", tmp.path(), err);
    return base::Ok();
  };
  if (base::Status produced = produce(write); !produced) return produced;
  if (fsync(tmp.fd()) != 0) return osError("sync", tmp.path(), errno);
  if (int err = tmp.Close(); err != 0) return osError("close", tmp.path(), err);
  if (rename(tmp.path().c_str(), target.c_str()) != 0) {
    int err = errno;
    return base::Errorf("rename %s %s: %s", tmp.path().c_str(), target.c_str(), std::strerror(err));
  }
  return base::Ok();
}

}  // namespace privatefile
