/*
 * Moves the terminal on standard input into raw mode and back through termios, and measures and
 * writes to descriptors. EnableRawMode copies the old attributes to savedAttributes and sets
 * rawModeOn only once the switch has worked. RestoreConsole goes by that flag, so it never applies
 * a copy that was not filled in.
 */
#include "platform/console.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {
// Written once by EnableRawMode before any signal handler can read it.
struct termios savedAttributes;
std::atomic<bool> rawModeOn{false};
}  // namespace

bool IsInteractiveConsole() {
  struct termios t;
  return ::tcgetattr(STDIN_FILENO, &t) == 0 && ::tcgetattr(STDOUT_FILENO, &t) == 0;
}

base::Status EnableRawMode() {
  struct termios t;
  if (::tcgetattr(STDIN_FILENO, &t) != 0) return base::Error::New(::strerror(errno));
  savedAttributes = t;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) != 0) return base::Error::New(::strerror(errno));
  rawModeOn.store(true);
  return base::Ok();
}

void RestoreConsole() {
  // The exchange clears the flag as it reads it, so a second call, say from a signal handler after
  // a normal exit, leaves the terminal alone.
  if (rawModeOn.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedAttributes);
}

WindowSize ConsoleSize() {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    return {80, 24};
  }
  return {ws.ws_col, ws.ws_row};
}

bool WriteAll(int fd, std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    // A count of 0 also ends the loop: off would not advance.
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
