// Whether a Windows test runs under wine, for the few checks that need a
// part of Windows wine does not have (a job's memory limit is not enforced
// there).
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace testing_support {
inline bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
}  // namespace testing_support
#endif
