/*
 * Takes an exclusive flock on a lock file and ties it to the lifetime of a FileLock object.
 * Acquire opens the descriptor, tries the lock until it succeeds or time runs out, and hands the
 * descriptor to the object, which closes it on destruction or when another lock is moved in.
 */
#include "platform/filelock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace platform {

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return base::Errorf("lock %s: %s", path.c_str(), ::strerror(errno));
  const bool forever = wait.count() < 0;
  struct timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (::flock(fd, forever ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
    const int err = errno;
    if (err == EINTR) continue;
    // With a bounded wait, EWOULDBLOCK means another holder has the lock, and it is the one error
    // worth retrying.
    if (err != EWOULDBLOCK || forever) {
      ::close(fd);
      return base::Errorf("lock %s: %s", path.c_str(), ::strerror(err));
    }
    struct timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and still adds up: from 1.9 s to 2.1 s is 1000 -
    // 800 = 200 ms.
    const long long waitedMs =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
    // Checked after an attempt, so a wait of 0 still tries once.
    if (waitedMs >= wait.count()) {
      ::close(fd);
      return base::Errorf("lock %s: still held by another process", path.c_str());
    }
    // flock has no timeout of its own; a bounded wait polls.
    struct timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // A lock already held here is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
