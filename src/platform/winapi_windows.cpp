/*
 * Implements the helpers through which the Windows layer passes paths, error codes, file times and
 * access lists. Text crosses the border through Wide and Narrow, and FilePath builds on Wide to
 * extend long paths. Failing calls leave a system code, which ErrorText turns into words and
 * ToErrno into an errno value. OwnerOnlyAcl owns the list it builds and frees it when destroyed,
 * so the object must outlive each use of the pointer from acl().
 */
#include "platform/winapi.h"

#include <aclapi.h>

#include <cerrno>
#include <vector>

#include "platform/widepath.h"

namespace platform::win {

namespace {
// Below this length every call takes the path as it is; the limit for a
// folder is 12 units under the classic 260, to leave room for a file name.
constexpr size_t kClassicLimit = 248;
}  // namespace

std::wstring Wide(std::string_view utf8) {
  std::u16string w = ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

std::string Narrow(std::wstring_view wide) {
  std::u16string w(wide.begin(), wide.end());
  return FromUtf16(w);
}

// Short paths pass through unchanged. Long ones are made absolute first, because the prefixed form
// switches off the handling of "." and ".." and of relative paths. If resolving fails, the plain
// path is returned and the file call itself reports the problem.
std::wstring FilePath(std::string_view path) {
  std::wstring w = Wide(path);
  if (w.size() < kClassicLimit) return w;
  DWORD need = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (need == 0) return w;
  std::vector<wchar_t> full(need + 1);
  DWORD got = ::GetFullPathNameW(w.c_str(), need + 1, full.data(), nullptr);
  if (got == 0 || got > need) return w;
  std::u16string form = LongPathForm(std::u16string(full.data(), full.data() + got));
  return std::wstring(form.begin(), form.end());
}

std::string ErrorText(DWORD code) {
  wchar_t* buf = nullptr;
  // With the allocate flag the system stores a new buffer's address in buf, hence the cast;
  // LocalFree must release it.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n > 0 && buf != nullptr) text = Narrow(std::wstring_view(buf, n));
  if (buf != nullptr) ::LocalFree(buf);
  // System messages usually end in a full stop and a line break, which would not fit inside a
  // longer message.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

int64_t UnixNanoseconds(FILETIME t) {
  // 100-nanosecond steps from 1601-01-01 to 1970-01-01.
  constexpr int64_t kEpochDelta = 116444736000000000LL;
  int64_t ticks = (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // A time one second after the epoch is 10,000,000 ticks past the delta, giving 1,000,000,000 ns.
  // Earlier times come out negative.
  return (ticks - kEpochDelta) * 100;
}

DWORD OwnerOnlyAcl::Build(bool inheritable) {
  // The current user's security identifier, from the process token.
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return ::GetLastError();
  DWORD need = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &need);
  // The first query only reports the size, since the identifier varies in length. The bytes stay
  // in user_ because the trustee below points into them.
  user_.resize(need);
  const BOOL got = need > 0 && ::GetTokenInformation(token, TokenUser, user_.data(), need, &need);
  // Read before CloseHandle, which may change the last error.
  const DWORD err = ::GetLastError();
  ::CloseHandle(token);
  if (!got) return err;
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = inheritable ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid);
  // With no old list to merge, the new one holds this single entry.
  return ::SetEntriesInAclW(1, &access, nullptr, &acl_);
}

OwnerOnlyAcl::~OwnerOnlyAcl() {
  if (acl_ != nullptr) ::LocalFree(acl_);
}

int ToErrno(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    // Also catches code 0, so a caller testing for nonzero still sees a failure.
    default:
      return EIO;
  }
}

}  // namespace platform::win
