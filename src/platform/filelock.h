// Advisory locks that let several running copies of the program take turns
// on a file they all rewrite (the session file).
//
// The lock is an exclusive flock() on a separate lock file beside the shared
// file, never on the shared file itself: that one is replaced by rename, so a
// lock on it would be lost with the old inode. The lock file is left in place
// when the lock is released; removing it would let a newcomer lock a fresh
// file while an older holder still locks the removed one. flock() locks
// belong to the open file, so two threads of one process exclude each other
// too, and the system drops the lock when its holder dies, even by SIGKILL.
// On Windows it is LockFileEx on the lock file's handle, which behaves alike:
// it belongs to the handle and dies with the process.
#pragma once

#include <chrono>
#include <string>

#include "base/error.h"

namespace platform {

class FileLock {
 public:
  // Locks `path` (created with permission 0600 when missing), waiting for
  // another holder as long as `wait`, or without limit when `wait` is
  // negative. Usable from a fatal-signal handler with a bounded wait: it
  // allocates only for an error.
  static base::Result<FileLock> Acquire(const std::string& path,
                                        std::chrono::milliseconds wait = std::chrono::milliseconds(-1));

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
