// The file primitives of trash.h on Windows. The recycle bin itself goes
// through the shell (recyclebin.h); these serve the explorer's moves, which
// share the never-replace rename, and report errno values like the POSIX side.
#include <algorithm>
#include <cerrno>

#include "platform/trash.h"
#include "platform/winapi.h"

namespace platform::trashfs {

namespace {
// Call this straight after the failing call, since a later system call can overwrite the thread's
// last error. ToErrno maps every unlisted code to EIO, so the result is never 0 and a failure
// cannot read as success.
int lastErrno() { return win::ToErrno(::GetLastError()); }

// Looks at the entry itself without following a link. Device, owner and sticky keep their zero
// defaults, and *out stays untouched on failure.
int describe(const std::string& path, Node* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(win::FilePath(path).c_str(), GetFileExInfoStandard, &data)) return lastErrno();
  *out = Node{};
  out->isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out->isSymlink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return 0;
}

// "C:\a\b" gives "C:\"; a path without a drive letter, such as a network share, comes back whole.
std::string rootOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  return path;
}
}  // namespace

int Lstat(const std::string& path, Node* out) { return describe(path, out); }

int Stat(const std::string& path, Node* out) {
  int rc = describe(path, out);
  if (rc == 0) out->isSymlink = false;
  return rc;
}

int ResolveDir(const std::string& dir, std::string* out) {
  std::wstring wide = win::FilePath(dir);
  // The sizing call counts the terminating null, the second call does not: "C:\x" needs 5 and then
  // gets 4. A result that is not smaller than the buffer therefore means the text did not fit.
  DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return lastErrno();
  std::wstring full(need, L'\0');
  DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return lastErrno();
  full.resize(got);
  *out = win::Narrow(full);
  return 0;
}

int MountTop(const std::string& realDir, std::string* out) {
  *out = rootOf(realDir);
  return 0;
}

// Recurses to the parent first, so folders appear from the top down. For "C:\a\b" it makes "C:\a",
// where the colon before the separator stops the recursion at the drive.
int MakeDirs(const std::string& path, unsigned /*mode*/) {
  if (path.empty()) return ENOENT;
  Node node;
  if (describe(path, &node) == 0) return node.isDir ? 0 : ENOTDIR;
  size_t sep = path.find_last_of("/\\");
  if (sep != std::string::npos && sep > 0 && path[sep - 1] != ':') {
    if (int rc = MakeDirs(path.substr(0, sep), 0)) return rc;
  }
  // Another process may make the folder after the check above, so "already exists" counts as
  // success.
  if (!::CreateDirectoryW(win::FilePath(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastErrno();
  }
  return 0;
}

int CreateExclusive(const std::string& path, std::string_view content, unsigned /*mode*/) {
  const std::wstring wide = win::FilePath(path);
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastErrno();
  size_t done = 0;
  while (done < content.size()) {
    DWORD wrote = 0;
    // WriteFile takes a 32-bit count, so large content goes out in pieces of at most 1 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    if (!::WriteFile(h, content.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      // Keep the error before cleaning up, because closing and deleting can replace it. The handle
      // was opened without sharing, so it must be closed before the delete can work.
      int err = lastErrno();
      ::CloseHandle(h);
      ::DeleteFileW(wide.c_str());
      return err;
    }
    done += wrote;
  }
  if (!::CloseHandle(h)) {
    int err = lastErrno();
    ::DeleteFileW(wide.c_str());
    return err;
  }
  return 0;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is an error.
  if (::MoveFileExW(win::FilePath(from).c_str(), win::FilePath(to).c_str(), 0)) return 0;
  // No copy flag is passed either, so a move to another volume fails, and ToErrno reports that as
  // EXDEV.
  return lastErrno();
}

int RemoveFile(const std::string& path) {
  return ::DeleteFileW(win::FilePath(path).c_str()) ? 0 : lastErrno();
}

// Matches the owner of 0 that describe() leaves in every Node.
uint32_t CurrentUid() { return 0; }

std::string LocalTimestamp(std::time_t when) {
  struct tm local {};
  if (::localtime_s(&local, &when) != 0) return "1970-01-01T00:00:00";
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(buf, n);
}

}  // namespace platform::trashfs
