/*
 * Waits with poll on signals, input and worker wake-ups, and reads standard input. WaitForEvents
 * puts the signal descriptor at index 0, standard input at 1 and wake slot i at 2 + i, and reads
 * the results back by those positions.
 */
#include "platform/events.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

Readiness WaitForEvents(int signalFd, const int (&wakeFds)[kWakeSlots], int timeoutMs) {
  pollfd fds[2 + kWakeSlots] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (int i = 0; i < kWakeSlots; ++i) fds[2 + i] = {wakeFds[i], POLLIN, 0};  // -1 is skipped
  Readiness r;
  int n = ::poll(fds, 2 + kWakeSlots, timeoutMs);
  if (n < 0) {
    // An interrupted wait returns an empty Readiness, not a failure.
    r.failed = errno != EINTR;
    return r;
  }
  if (n == 0) return r;
  r.signal = (fds[0].revents & POLLIN) != 0;
  // A hang-up counts as input, so that a following read can find the end.
  r.input = (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  for (int i = 0; i < kWakeSlots; ++i) r.wake[i] = (fds[2 + i].revents & POLLIN) != 0;
  return r;
}

int WaitAny(std::initializer_list<int> fds, int timeoutMs) {
  pollfd p[8];
  nfds_t n = 0;
  for (int fd : fds) {
    if (n < 8) p[n++] = {fd, POLLIN, 0};
  }
  if (::poll(p, n, timeoutMs) <= 0) return -1;
  for (nfds_t i = 0; i < n; ++i) {
    if (p[i].revents != 0) return static_cast<int>(i);
  }
  return -1;
}

long ReadInput(char* buf, size_t size) {
  ssize_t n = ::read(STDIN_FILENO, buf, size);
  // Kept apart from 0, which would mean the end of input.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
  return n < 0 ? 0 : static_cast<long>(n);
}

}  // namespace platform
