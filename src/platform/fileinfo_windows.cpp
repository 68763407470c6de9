/*
 * Describes, reads and restricts one path through Win32 calls, reporting failures as error values.
 * Stat queries an opened handle and Lstat queries the path's own attributes; both pass the result
 * through fromAttributes, whose last argument says which of the two views it is given. Handle
 * closes what Stat and ReadRegularFile open on every return path. Dev, Ino and CtimeNs keep their
 * zero defaults here.
 */
#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/fileinfo.h"
#include "platform/winapi.h"

namespace platform {

const base::Error ErrNotExist = base::Error::New("file does not exist");

namespace {

// The Windows code is translated to an errno value first, so each code that maps to ENOENT carries
// the ErrNotExist identity.
base::Error pathError(const char* op, const std::string& path, DWORD code) {
  std::string msg = std::string(op) + " " + path + ": " + win::ErrorText(code);
  if (win::ToErrno(code) == ENOENT) return base::Error::Wrap(msg, ErrNotExist);
  return base::Error::New(msg);
}

FileInfo fromAttributes(DWORD attrs, FILETIME written, DWORD sizeHigh, DWORD sizeLow, bool entryItself) {
  FileInfo r;
  // The high half is widened before the shift, or its bits would be lost: high 1 and low 5 give
  // 4294967301.
  r.Size = (static_cast<int64_t>(sizeHigh) << 32) | sizeLow;
  r.MtimeNs = win::UnixNanoseconds(written);
  const bool reparse = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A link to a folder carries both the directory and the reparse attribute. Seen as the entry
  // itself it counts as a link and not a folder; seen through Stat it is a folder.
  r.IsDir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 && !(entryItself && reparse);
  r.IsSymlink = entryItself && reparse;
  r.IsRegular = !r.IsDir && !r.IsSymlink && !(attrs & FILE_ATTRIBUTE_DEVICE);
  if (r.IsDir) r.Size = 0;
  return r;
}

// Owns one handle. Keep it in a single variable, because a copy would close the same handle a
// second time.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

}  // namespace

base::Result<FileInfo> Stat(const std::string& path) {
  // Opened, so that a link reports what it points to.
  Handle f{::CreateFileW(win::FilePath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  // The error code is read while the return value is built, before the destructor of f runs, so
  // closing cannot disturb it.
  if (f.h == INVALID_HANDLE_VALUE) return pathError("stat", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(f.h, &info)) return pathError("stat", path, ::GetLastError());
  FileInfo r = fromAttributes(info.dwFileAttributes, info.ftLastWriteTime, info.nFileSizeHigh, info.nFileSizeLow,
                              false);
  // Attributes alone don't reveal a pipe or a console; the handle's type does.
  if (::GetFileType(f.h) != FILE_TYPE_DISK) r.IsRegular = false;
  return r;
}

base::Result<FileInfo> Lstat(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(win::FilePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return pathError("stat", path, ::GetLastError());
  }
  return fromAttributes(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow, true);
}

base::Result<std::string> ReadRegularFile(const std::string& path) {
  Handle f{::CreateFileW(win::FilePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE) return pathError("open", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(f.h, &info)) return pathError("stat", path, ::GetLastError());
  // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed on a folder, so folders have to be turned
  // away here.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return base::Error::New("read " + path + ": is a folder");
  }
  if (::GetFileType(f.h) != FILE_TYPE_DISK) return base::Error::New("read " + path + ": not a regular file");
  std::string out;
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The size only avoids regrowing the text; the loop below reads until ReadFile succeeds with 0
  // bytes.
  if (size > 0) out.reserve(static_cast<size_t>(size));
  std::vector<char> buf(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(f.h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
      return pathError("read", path, ::GetLastError());
    }
    if (got == 0) break;
    out.append(buf.data(), got);
  }
  return out;
}

base::Status MakePrivate(const std::string& path, bool directory) {
  win::OwnerOnlyAcl acl;
  if (DWORD rc = acl.Build(directory); rc != ERROR_SUCCESS) return base::Error::New(win::ErrorText(rc));
  // Protected: nothing is inherited from the parent folder, so the owner's
  // entry is the only one.
  std::wstring wide = win::FilePath(path);
  // This call returns its error code directly, so GetLastError is not consulted. The list belongs
  // to acl, which must outlive the call.
  DWORD rc = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, acl.acl(), nullptr);
  if (rc != ERROR_SUCCESS) return base::Error::New(win::ErrorText(rc));
  return base::Ok();
}

}  // namespace platform
