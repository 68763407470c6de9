/*
 * Wraps the POSIX calls that describe, read and restrict a single path, turning a failed call into
 * an error value. Stat and Lstat share fill, which converts the system's record into a FileInfo,
 * so they differ only in whether a final link is followed. ReadRegularFile opens first and then
 * checks the open descriptor, so the type it approves belongs to the very file it goes on to read.
 */
#include "platform/fileinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

const base::Error ErrNotExist = base::Error::New("file does not exist");

namespace {

// ENOENT alone is wrapped around ErrNotExist, so callers can tell a missing path from other
// failures without comparing text.
base::Error pathError(const char* op, const std::string& path, int err) {
  std::string msg = std::string(op) + " " + path + ": " + ::strerror(err);
  if (err == ENOENT) return base::Error::Wrap(msg, ErrNotExist);
  return base::Error::New(msg);
}

FileInfo fill(const struct stat& st) {
  FileInfo r;
  r.Dev = static_cast<uint64_t>(st.st_dev);
  r.Ino = static_cast<uint64_t>(st.st_ino);
  r.Size = static_cast<int64_t>(st.st_size);
  // The nanosecond part is never negative, even before 1970: -1 s with 500000000 ns gives
  // -500000000.
  r.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  r.CtimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  r.IsDir = S_ISDIR(st.st_mode);
  r.IsRegular = S_ISREG(st.st_mode);
  r.IsSymlink = S_ISLNK(st.st_mode);
  return r;
}

// A big file is read into fresh memory, and touching it page by page costs
// more than the copy itself; asking for huge pages makes that 512 times fewer
// faults. Only a hint: where the system does not give them, nothing changes.
void adviseHugePages(char* data, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size < 2 * kHuge) return;
  // Start rounds up and end rounds down, so the advice stays inside the buffer. With data at 1 MiB
  // + 16 bytes and a size of 6 MiB, the range runs from 2 MiB to 6 MiB.
  const auto start = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

base::Result<FileInfo> Stat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return pathError("stat", path, errno);
  return fill(st);
}

base::Result<FileInfo> Lstat(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return pathError("stat", path, errno);
  return fill(st);
}

base::Result<std::string> ReadRegularFile(const std::string& path) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return pathError("open", path, errno);
  struct stat st;
  std::string out;
  if (::fstat(fd, &st) != 0) {
    // Saved before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    return pathError("stat", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return pathError("read", path, EISDIR);
    return base::Error::New("read " + path + ": not a regular file");
  }
  if (st.st_size > 0) {
    out.reserve(static_cast<size_t>(st.st_size));
    // Must follow reserve, which fixes the address, and precede the first append, which touches
    // the pages.
    adviseHugePages(out.data(), out.capacity());
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return pathError("read", path, err);
    }
    // The end is where read returns 0, not st_size, so a file that grew or reports size 0 is still
    // read whole.
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Status MakePrivate(const std::string& path, bool directory) {
  if (::chmod(path.c_str(), directory ? 0700 : 0600) != 0) return base::Error::New(::strerror(errno));
  return base::Ok();
}

}  // namespace platform
