// Waking a poll loop from another thread.
//
// A worker thread (the update check, a document conversion) finishes while
// the event loop sleeps in poll(); the loop must wake at once, without a
// timer. A WakePipe is a pipe whose read end the sleeping side polls: Wake()
// makes it readable, Drain() makes it quiet again. Both ends are
// close-on-exec, so no child program inherits them, and non-blocking, so
// neither side can stall on them. On Windows it is an event object, whose
// handle stands in the same int (handles keep 32 significant bits there, so
// the system guarantees the round trip).
#pragma once

#include <memory>

#include "base/error.h"

namespace platform {

class WakePipe {
 public:
  static base::Result<std::unique_ptr<WakePipe>> Create();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // For poll(): readable from the first Wake() until Drain().
  int Fd() const { return readFd_; }
  // From any thread; never blocks (a full pipe already wakes the reader).
  void Wake();
  // From the polling side.
  void Drain();

 private:
  WakePipe(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}
  int readFd_;
  int writeFd_;
};

}  // namespace platform
