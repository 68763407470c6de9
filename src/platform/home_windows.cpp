/*
 * Finds the user's home folder from environment variables, converted from wide text.
 */
#include "platform/home.h"

#include <cstdlib>

#include "platform/winapi.h"

namespace platform {

namespace {
std::string variable(const wchar_t* name) {
  // The first call counts the terminating null, the second doesn't: a 5-character value gives need
  // 6 and got 5. A value that grew in between yields an empty text.
  DWORD need = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (need == 0) return {};
  std::wstring buf(need, L'\0');
  DWORD got = ::GetEnvironmentVariableW(name, buf.data(), need);
  if (got == 0 || got >= need) return {};
  buf.resize(got);
  return win::Narrow(buf);
}
}  // namespace

std::string HomeDirectory() {
  if (std::string profile = variable(L"USERPROFILE"); !profile.empty()) return profile;
  std::string drive = variable(L"HOMEDRIVE");
  std::string path = variable(L"HOMEPATH");
  if (!drive.empty() && !path.empty()) return drive + path;
  return {};
}

}  // namespace platform
