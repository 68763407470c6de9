// Hands the results of background work to the event loop.
//
// Slow work (an update check, a document conversion) runs on a thread of its
// own and touches nothing of the application; it leaves its outcome here.
// The queue's wake-up pipe is polled by the loop, so the loop wakes the moment
// an outcome is put, and it stays readable until every waiting outcome was
// taken. Outcomes come out in the order they were put.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/error.h"
#include "platform/wakepipe.h"

namespace vok {

template <class T>
class resultQueue {
 public:
  static base::Result<std::shared_ptr<resultQueue>> Create() {
    base::Result<std::unique_ptr<platform::WakePipe>> pipe = platform::WakePipe::Create();
    if (!pipe.ok()) return pipe.error();
    return std::shared_ptr<resultQueue>(new resultQueue(std::move(pipe.value())));
  }

  // For poll() in the event loop.
  int Fd() const { return wake_->Fd(); }

  // From any thread.
  void Put(T outcome) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      waiting_.push_back(std::move(outcome));
    }
    wake_->Wake();
  }

  // From the event loop: the oldest outcome, absent when none is waiting.
  std::optional<T> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    // Drained under the lock, so a Put racing with this Take still leaves the
    // pipe readable for the outcome it adds.
    wake_->Drain();
    if (waiting_.empty()) return std::nullopt;
    std::optional<T> out(std::move(waiting_.front()));
    waiting_.pop_front();
    if (!waiting_.empty()) wake_->Wake();
    return out;
  }

 private:
  explicit resultQueue(std::unique_ptr<platform::WakePipe> wake) : wake_(std::move(wake)) {}

  std::mutex mu_;
  std::deque<T> waiting_;
  std::unique_ptr<platform::WakePipe> wake_;
};

}  // namespace vok
