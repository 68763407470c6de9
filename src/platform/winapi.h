// Shared helpers of the Windows layer: paths for the wide file calls and
// error texts. Included only by the *_windows.cpp files of this folder.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

// `path` (UTF-8) as the wide file calls want it: "/" and "\" both separate,
// and a path too long for the classic limit gets the "\\?\" form.
std::wstring FilePath(std::string_view path);

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// Handles travel through the interfaces as int, like descriptors: the system
// keeps them within 32 bits so that the round trip is exact.
inline int HandleToInt(HANDLE h) { return static_cast<int>(::HandleToLong(h)); }
inline HANDLE IntToHandle(int h) { return ::LongToHandle(h); }

// The system's text for an error code, on one line.
std::string ErrorText(DWORD code);

// Maps the common file errors to errno values, for callers whose contract
// reports errno codes or tells "does not exist" apart.
int ToErrno(DWORD code);

// A file time as nanoseconds since 1970-01-01 UTC.
int64_t UnixNanoseconds(FILETIME t);

// An access list that grants the current user alone full control (for a
// folder, inherited by what is made in it), as the owner-only rule of the
// program's own files wants. Holds what the list points into.
class OwnerOnlyAcl {
 public:
  // ERROR_SUCCESS or the system's error code.
  DWORD Build(bool inheritable);
  OwnerOnlyAcl() = default;
  OwnerOnlyAcl(const OwnerOnlyAcl&) = delete;
  OwnerOnlyAcl& operator=(const OwnerOnlyAcl&) = delete;
  ~OwnerOnlyAcl();
  PACL acl() const { return acl_; }

 private:
  std::vector<unsigned char> user_;
  PACL acl_ = nullptr;
};

// Queues a redraw on the signal queue (the console reports a resize as an
// input record, not as a signal).
void PostRedraw();

}  // namespace platform::win
