/*
 * Takes an exclusive LockFileEx lock and keeps it for as long as a FileLock object lives. The
 * handle is stored as an int in the shared fd_ field, with -1 meaning empty, and asHandle turns it
 * back before closing.
 */
#include "platform/filelock.h"
#include "platform/winapi.h"

namespace platform {

namespace {
HANDLE asHandle(int h) { return win::IntToHandle(h); }
}  // namespace

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  // Shared for reading and writing, so every copy of the program opens it.
  HANDLE h = ::CreateFileW(win::FilePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return base::Errorf("lock %s: %s", path.c_str(), win::ErrorText(::GetLastError()).c_str());
  }
  const bool forever = wait.count() < 0;
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    // Zeroed for each attempt, so the lock starts at offset 0. The copies exclude each other
    // because they all ask for the same single byte.
    OVERLAPPED at{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (forever ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(h, flags, 0, 1, 0, &at)) return FileLock(win::HandleToInt(h));
    const DWORD err = ::GetLastError();
    // A lock violation is the answer to a failed immediate attempt; other errors, or a failure of
    // the unlimited wait, end the call.
    if (err != ERROR_LOCK_VIOLATION || forever) {
      ::CloseHandle(h);
      return base::Errorf("lock %s: %s", path.c_str(), win::ErrorText(err).c_str());
    }
    // A negative wait has already left the loop on failure, so the cast to unsigned sees only
    // values from 0 up.
    if (::GetTickCount64() - start >= static_cast<ULONGLONG>(wait.count())) {
      ::CloseHandle(h);
      return base::Errorf("lock %s: still held by another process", path.c_str());
    }
    ::Sleep(5);
  }
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ != -1) ::CloseHandle(asHandle(fd_));
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the handle releases the lock it holds.
  if (fd_ != -1) ::CloseHandle(asHandle(fd_));
}

}  // namespace platform
