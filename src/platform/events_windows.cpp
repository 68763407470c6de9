#include <algorithm>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/winapi.h"

namespace platform {

namespace {
// A character outside the basic plane comes as two key records; the first
// half waits here for the second.
char16_t pendingHigh = 0;

void appendUnit(std::u16string& text, char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (pendingHigh != 0) text.push_back(pendingHigh);
    pendingHigh = unit;
    return;
  }
  if (pendingHigh != 0) {
    text.push_back(pendingHigh);
    pendingHigh = 0;
  }
  text.push_back(unit);
}
}  // namespace

Readiness WaitForEvents(int signalFd, const int (&wakeFds)[kWakeSlots], int timeoutMs) {
  HANDLE handles[2 + kWakeSlots];
  int slotOf[2 + kWakeSlots];
  DWORD n = 0;
  handles[n] = win::IntToHandle(signalFd);
  slotOf[n++] = -2;
  handles[n] = ::GetStdHandle(STD_INPUT_HANDLE);
  slotOf[n++] = -1;
  for (int i = 0; i < kWakeSlots; ++i) {
    if (wakeFds[i] == -1) continue;
    handles[n] = win::IntToHandle(wakeFds[i]);
    slotOf[n++] = i;
  }
  Readiness r;
  DWORD got = ::WaitForMultipleObjects(n, handles, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (got == WAIT_TIMEOUT) return r;
  if (got >= WAIT_OBJECT_0 + n) {
    r.failed = true;
    return r;
  }
  // Report every ready source, as poll() does, not only the first one.
  for (DWORD i = 0; i < n; ++i) {
    if (i != got - WAIT_OBJECT_0 && ::WaitForSingleObject(handles[i], 0) != WAIT_OBJECT_0) continue;
    if (slotOf[i] == -2) r.signal = true;
    else if (slotOf[i] == -1) r.input = true;
    else r.wake[slotOf[i]] = true;
  }
  return r;
}

int WaitAny(std::initializer_list<int> fds, int timeoutMs) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
  DWORD n = 0;
  for (int fd : fds) {
    if (n < MAXIMUM_WAIT_OBJECTS) handles[n++] = win::IntToHandle(fd);
  }
  DWORD got = ::WaitForMultipleObjects(n, handles, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (got >= WAIT_OBJECT_0 + n) return -1;
  return static_cast<int>(got - WAIT_OBJECT_0);
}

long ReadInput(char* buf, size_t size) {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(in, &mode)) {
    // Not a console (a pipe or a file): plain bytes.
    DWORD got = 0;
    if (!::ReadFile(in, buf, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return static_cast<long>(got);
  }
  DWORD available = 0;
  if (!::GetNumberOfConsoleInputEvents(in, &available)) return 0;
  if (available == 0) return -1;
  // Each record holds at most one UTF-16 unit, which is at most 3 bytes of
  // UTF-8: read no more records than the buffer can take.
  DWORD want = std::min<DWORD>(available, static_cast<DWORD>(std::max<size_t>(size / 3, 1)));
  std::vector<INPUT_RECORD> records(want);
  DWORD read = 0;
  if (!::ReadConsoleInputW(in, records.data(), want, &read)) return 0;
  std::u16string text;
  for (DWORD i = 0; i < read; ++i) {
    const INPUT_RECORD& rec = records[i];
    if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      win::PostRedraw();
    } else if (rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown && rec.Event.KeyEvent.uChar.UnicodeChar != 0) {
      for (WORD k = 0; k < std::max<WORD>(rec.Event.KeyEvent.wRepeatCount, 1); ++k) {
        appendUnit(text, static_cast<char16_t>(rec.Event.KeyEvent.uChar.UnicodeChar));
      }
    }
  }
  if (text.empty()) return -1;
  std::string bytes = win::Narrow(std::wstring(text.begin(), text.end()));
  // Repeats could in theory outgrow the buffer; what does not fit is dropped
  // rather than overflowing it (a held key repeats again anyway).
  size_t n = std::min(bytes.size(), size);
  bytes.copy(buf, n);
  return static_cast<long>(n);
}

}  // namespace platform
