#include <io.h>

#include <algorithm>

#include "platform/streams.h"
#include "platform/winapi.h"

namespace platform {

base::Result<size_t> ReadSome(int fd, char* buf, size_t size) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return base::Errorf("read: %s", win::ErrorText(ERROR_INVALID_HANDLE).c_str());
  DWORD got = 0;
  if (!::ReadFile(h, buf, static_cast<DWORD>(std::min<size_t>(size, 1u << 30)), &got, nullptr)) {
    DWORD err = ::GetLastError();
    // The writer closed its end: that is the end of input, not a failure.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return size_t{0};
    return base::Errorf("read: %s", win::ErrorText(err).c_str());
  }
  return static_cast<size_t>(got);
}

bool WriteFully(int fd, std::string_view data) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  while (!data.empty()) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    if (!::WriteFile(h, data.data(), chunk, &wrote, nullptr) || wrote == 0) return false;
    data.remove_prefix(wrote);
  }
  return true;
}

void LimitProcessMemory(size_t bytes) {
  // A job of its own, inside the parent's job when there is one (jobs nest).
  // The handle stays open for the life of the process, which keeps the job.
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limits.ProcessMemoryLimit = bytes;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
    ::CloseHandle(job);
  }
}

}  // namespace platform
