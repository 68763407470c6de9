/*
 * Signals a sleeping poll loop by putting a byte into a non-blocking pipe. Only the presence of
 * data matters, so several wakes before a drain merge into one.
 */
#include "platform/wakepipe.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform {

base::Result<std::unique_ptr<WakePipe>> WakePipe::Create() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return base::Errorf("could not create a wake-up pipe: %s", std::strerror(errno));
  }
  return std::unique_ptr<WakePipe>(new WakePipe(fds[0], fds[1]));
}

WakePipe::~WakePipe() {
  ::close(readFd_);
  ::close(writeFd_);
}

void WakePipe::Wake() {
  const char byte = 1;
  for (;;) {
    // EAGAIN means the pipe is full, which wakes the reader just as well.
    if (::write(writeFd_, &byte, 1) >= 0 || errno != EINTR) return;
  }
}

void WakePipe::Drain() {
  char drain[64];
  for (;;) {
    // Reads until nothing is left; the empty non-blocking pipe then fails with EAGAIN, which ends
    // the loop.
    ssize_t n = ::read(readFd_, drain, sizeof drain);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    return;
  }
}

}  // namespace platform
