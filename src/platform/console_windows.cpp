#include "platform/console.h"

#include <algorithm>
#include <atomic>

#include "platform/winapi.h"

namespace platform {

namespace {
// Written once by EnableRawMode before the crash path can read them.
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
UINT savedInputCodePage = 0;
UINT savedOutputCodePage = 0;
std::atomic<bool> rawModeOn{false};

HANDLE stdHandle(int fd) {
  return ::GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
}  // namespace

bool IsInteractiveConsole() {
  DWORD mode = 0;
  return ::GetConsoleMode(stdHandle(0), &mode) != 0 && ::GetConsoleMode(stdHandle(1), &mode) != 0;
}

base::Status EnableRawMode() {
  HANDLE in = stdHandle(0);
  HANDLE out = stdHandle(1);
  DWORD inMode = 0;
  DWORD outMode = 0;
  if (!::GetConsoleMode(in, &inMode) || !::GetConsoleMode(out, &outMode)) {
    return base::Error::New(win::ErrorText(::GetLastError()));
  }
  savedInputMode = inMode;
  savedOutputMode = outMode;
  savedInputCodePage = ::GetConsoleCP();
  savedOutputCodePage = ::GetConsoleOutputCP();
  // Keys, mouse reports and pastes arrive as the same escape sequences a
  // terminal sends, so the one decoder serves both platforms. No line input,
  // no echo, no Ctrl+C handling by the system (it arrives as a byte); window
  // events stay on, since a resize has no signal here. Quick edit is left
  // out: it would take the mouse for its own selection.
  DWORD rawIn = ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  DWORD rawOut = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  if (!::SetConsoleMode(in, rawIn)) return base::Error::New(win::ErrorText(::GetLastError()));
  if (!::SetConsoleMode(out, rawOut)) {
    DWORD err = ::GetLastError();
    ::SetConsoleMode(in, savedInputMode);
    return base::Error::New(win::ErrorText(err));
  }
  ::SetConsoleCP(CP_UTF8);
  ::SetConsoleOutputCP(CP_UTF8);
  rawModeOn.store(true);
  return base::Ok();
}

void RestoreConsole() {
  if (!rawModeOn.exchange(false)) return;
  ::SetConsoleMode(stdHandle(0), savedInputMode);
  ::SetConsoleMode(stdHandle(1), savedOutputMode);
  if (savedInputCodePage != 0) ::SetConsoleCP(savedInputCodePage);
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

WindowSize ConsoleSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(stdHandle(1), &info)) return {80, 24};
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return {80, 24};
  return {columns, rows};
}

bool WriteAll(int fd, std::string_view data) {
  HANDLE h = stdHandle(fd);
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode)) {
    // The console takes text as UTF-16 whatever its code page is, so UTF-8
    // output reads right before raw mode sets the code page, and after.
    std::wstring wide = win::Wide(data);
    size_t done = 0;
    while (done < wide.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 1u << 20));
      DWORD wrote = 0;
      if (!::WriteConsoleW(h, wide.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
      done += wrote;
    }
    return true;
  }
  size_t off = 0;
  while (off < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - off, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(h, data.data() + off, chunk, &wrote, nullptr) || wrote == 0) return false;
    off += wrote;
  }
  return true;
}

}  // namespace platform
