// The event loop's one wait: the signal queue, standard input and the
// wake-ups of worker threads at once, with a deadline.
//
// On POSIX these are descriptors and the wait is poll(). On Windows they are
// handles (see wakepipe.h) and the console's input handle, and reading input
// turns the console's key records back into the bytes a terminal would send
// (the console runs in virtual-terminal input mode), so one decoder serves
// both; a resize record becomes a redraw on the signal queue.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace platform {

// The update check, document conversions, prompt work and syntax parses.
constexpr int kWakeSlots = 4;

struct Readiness {
  bool failed = false;  // the wait itself failed: treat as the end of input
  bool signal = false;
  bool input = false;
  bool wake[kWakeSlots] = {};
};

// Waits up to `timeoutMs` (0: just look). A slot of -1 is not waited on.
Readiness WaitForEvents(int signalFd, const int (&wakeFds)[kWakeSlots], int timeoutMs);

// Waits up to `timeoutMs` for any of `fds` (wake-up handles, as WakePipe
// gives) to be ready: the index of a ready one, or -1 when none was in time.
int WaitAny(std::initializer_list<int> fds, int timeoutMs);

// Reads what standard input holds, at most `size` bytes: the count (> 0);
// 0 at the end of input or on an error; -1 when there was nothing after all
// (an interrupted read, or console records that carry no text).
long ReadInput(char* buf, size_t size);

}  // namespace platform
