/*
 * Writes files and moves or creates paths with Win32 calls, in the same step order as on POSIX.
 * Failures are worded by lastError from the thread's last error code, so that code has to survive
 * until the message is built. For this reason the error is made before the handle is closed, and
 * helpers that detect a failure themselves set a code first.
 */
#include "platform/files.h"

#include <algorithm>
#include <optional>

#include "platform/winapi.h"

namespace platform {

namespace {

// Call it straight after the failing call; another system call in between may replace the code.
base::Error lastError(const std::string& op, const std::string& path) {
  return base::Error::New(op + " " + path + ": " + win::ErrorText(::GetLastError()));
}

bool writeAll(HANDLE h, std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // three calls when each is written in full.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - off, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(h, data.data() + off, chunk, &wrote, nullptr)) return false;
    // Success with nothing written would loop forever, and it leaves no error code of its own.
    if (wrote == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    off += wrote;
  }
  return true;
}

bool isSep(char c) { return c == '/' || c == '\\'; }

}  // namespace

// The permission modes of the POSIX side have no meaning for these files: a
// new file takes the folder's inherited access, as every editor's save does.
base::Status WriteFileInPlace(const std::string& path, std::string_view data, int /*mode*/) {
  // OPEN_ALWAYS keeps existing content, which the reservation below relies on. Others may read
  // meanwhile but can't open the file for writing.
  HANDLE h = ::CreateFileW(win::FilePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError("open", path);
  LARGE_INTEGER oldSize{};
  ::GetFileSizeEx(h, &oldSize);
  LARGE_INTEGER newSize{};
  newSize.QuadPart = static_cast<LONGLONG>(data.size());
  if (newSize.QuadPart > oldSize.QuadPart) {
    // Reserve the space first: a full disk fails here, with the old text intact.
    FILE_ALLOCATION_INFO alloc{};
    alloc.AllocationSize = newSize;
    // Only a full disk stops the save here. After another failure, such as a file system that
    // can't reserve, the plain write goes ahead.
    if (!::SetFileInformationByHandle(h, FileAllocationInfo, &alloc, sizeof alloc) &&
        ::GetLastError() == ERROR_DISK_FULL) {
      base::Error e = lastError("write", path);
      ::CloseHandle(h);
      return e;
    }
  }
  if (!writeAll(h, data)) {
    base::Error e = lastError("write", path);
    ::CloseHandle(h);
    return e;
  }
  // SetEndOfFile cuts at the current position, so the pointer is placed at the new length first.
  if (!::SetFilePointerEx(h, newSize, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
    base::Error e = lastError("truncate", path);
    ::CloseHandle(h);
    return e;
  }
  if (!::FlushFileBuffers(h)) {
    base::Error e = lastError("sync", path);
    ::CloseHandle(h);
    return e;
  }
  if (!::CloseHandle(h)) return lastError("close", path);
  return base::Ok();
}

base::Status WriteFileExclusive(const std::string& path, std::string_view data, int /*mode*/) {
  const std::wstring wide = win::FilePath(path);
  // CREATE_NEW fails when the name exists, and the share mode of 0 keeps others out until the
  // handle is closed.
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError("open", path);
  std::optional<base::Error> failure;
  if (!writeAll(h, data)) failure = lastError("write", path);
  // CloseHandle comes first in the test so that it runs even after a failed write; an earlier
  // failure is not replaced.
  if (!::CloseHandle(h) && !failure) failure = lastError("close", path);
  // Deletion has to wait for the close, since the handle was opened without delete sharing.
  if (failure) {
    ::DeleteFileW(wide.c_str());
    return *failure;
  }
  return base::Ok();
}

base::Result<bool> RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing target.
  if (::MoveFileExW(win::FilePath(from).c_str(), win::FilePath(to).c_str(), 0)) return true;
  // Kept in a variable and put back before lastError reads it, so the comparison and the message
  // use the same code.
  DWORD err = ::GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  ::SetLastError(err);
  return lastError("rename", from);
}

base::Status MakeDirectories(const std::string& path, int /*mode*/) {
  if (path.empty()) return base::Ok();
  // Skip the root part ("C:\", "\\server\share\"), which is never created.
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    pos = 2;
  } else if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
    size_t server = path.find_first_of("/\\", 2);
    size_t share = server == std::string::npos ? std::string::npos : path.find_first_of("/\\", server + 1);
    pos = share == std::string::npos ? path.size() : share;
  }
  while (pos <= path.size()) {
    // Searching from pos + 1 steps over the separator found last time. For "C:\a\b" pos starts at
    // 2, and the prefixes are "C:\a" and "C:\a\b".
    size_t next = path.find_first_of("/\\", pos + 1);
    if (next == std::string::npos) next = path.size();
    std::string partial = path.substr(0, next);
    pos = next;
    // Skips prefixes that a doubled separator or a bare drive would produce.
    if (!partial.empty() && !isSep(partial.back()) && partial.back() != ':') {
      if (!::CreateDirectoryW(win::FilePath(partial).c_str(), nullptr) &&
          ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return lastError("mkdir", partial);
      }
    }
    if (next == path.size()) break;
  }
  // ERROR_ALREADY_EXISTS is also given for a plain file, so the result must be confirmed to be a
  // folder.
  DWORD attrs = ::GetFileAttributesW(win::FilePath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastError("mkdir", path);
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetLastError(ERROR_DIRECTORY);
    return lastError("mkdir", path);
  }
  return base::Ok();
}

}  // namespace platform
