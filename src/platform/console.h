// The console: interactive test, raw mode, window size and whole writes.
#pragma once

#include <string_view>

#include "base/error.h"

namespace platform {

// True when both standard input and standard output are terminals whose
// attributes can be read.
bool IsInteractiveConsole();

// Puts standard input into raw mode: no echo, no canonical mode, no signals
// from keys (Ctrl+C, Ctrl+Z, Ctrl+\ arrive as bytes), no flow control (Ctrl+S
// and Ctrl+Q arrive as bytes), no CR/NL translation, 8-bit characters. The
// attributes in force before are saved for RestoreConsole.
base::Status EnableRawMode();

// Puts back exactly the attributes saved by EnableRawMode. Async-signal-safe,
// so the fatal-signal handler may call it. Does nothing when raw mode was
// never entered.
void RestoreConsole();

struct WindowSize {
  int columns;
  int rows;
};
// Size of the terminal behind standard output; 80 x 24 when it cannot be read
// or either side is 0.
WindowSize ConsoleSize();

// The standard streams, by the numbers every platform gives them.
inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// Writes all of `data` to `fd`, retrying on short writes and EINTR.
// Async-signal-safe. On Windows `fd` is one of the standard streams.
bool WriteAll(int fd, std::string_view data);

}  // namespace platform
