#include "platform/wakepipe.h"
#include "platform/winapi.h"

namespace platform {

// A manual-reset event: set by Wake(), waited on by the loop, reset by Drain().
base::Result<std::unique_ptr<WakePipe>> WakePipe::Create() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    return base::Errorf("could not create a wake-up event: %s", win::ErrorText(::GetLastError()).c_str());
  }
  const int h = win::HandleToInt(event);
  return std::unique_ptr<WakePipe>(new WakePipe(h, h));
}

WakePipe::~WakePipe() { ::CloseHandle(win::IntToHandle(readFd_)); }

void WakePipe::Wake() { ::SetEvent(win::IntToHandle(writeFd_)); }

void WakePipe::Drain() { ::ResetEvent(win::IntToHandle(readFd_)); }

}  // namespace platform
