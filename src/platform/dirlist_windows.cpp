#include "platform/dirlist.h"
#include "platform/winapi.h"

namespace platform {

namespace {
// Lists `dir`; false with the system's error code when it cannot be opened.
// The listing carries kinds and times, so no entry needs a call of its own.
bool list(const std::string& dir, std::vector<DirEntry>& out, DWORD* error) {
  std::string pattern = dir;
  if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileExW(win::FilePath(pattern).c_str(), FindExInfoBasic, &data,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return *error == ERROR_FILE_NOT_FOUND;  // an empty drive root
  }
  do {
    std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    EntryKind kind = EntryKind::kRegular;
    // A link or junction is a reparse point: listed as what it is, never followed.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind = EntryKind::kOther;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = EntryKind::kDirectory;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
      kind = EntryKind::kOther;
    }
    out.push_back(DirEntry{win::Narrow(name), kind, true, win::UnixNanoseconds(data.ftLastWriteTime)});
  } while (::FindNextFileW(h, &data));
  *error = ::GetLastError();
  ::FindClose(h);
  return true;
}
}  // namespace

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  DWORD error = 0;
  return list(dir, out, &error);
}

base::Result<std::vector<DirEntry>> ReadDirectory(const std::string& dir, bool /*withTimes*/) {
  std::vector<DirEntry> all;
  DWORD error = 0;
  if (!list(dir, all, &error)) return base::Errorf("open %s: %s", dir.c_str(), win::ErrorText(error).c_str());
  if (error != ERROR_NO_MORE_FILES && error != 0) {
    return base::Errorf("readdir %s: %s", dir.c_str(), win::ErrorText(error).c_str());
  }
  std::vector<DirEntry> items;
  for (DirEntry& e : all) {
    if (e.Kind != EntryKind::kOther) items.push_back(std::move(e));
  }
  return items;
}

}  // namespace platform
