// Shared helpers of the Windows layer: paths for the wide file calls and
// error texts. Included only by the *_windows.cpp files of this folder.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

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

// Queues a redraw on the signal queue (the console reports a resize as an
// input record, not as a signal).
void PostRedraw();

}  // namespace platform::win
