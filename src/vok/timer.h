// One-shot timers and periodic tickers as deadlines for the poll loop.
//
// The loop is single-threaded: a timer is only a deadline that the loop's
// poll() timeout honours, so "stopping" one can never race with its firing.
#pragma once

#include <chrono>
#include <optional>

namespace vok {

using Clock = std::chrono::steady_clock;
// The wall clock, for what is compared with times people see (double clicks, the about card).
using SystemTime = std::chrono::system_clock::time_point;

class Timer {
 public:
  void Reset(Clock::duration delay, Clock::time_point now = Clock::now()) { deadline_ = now + delay; }
  void Stop() { deadline_.reset(); }
  bool Armed() const { return deadline_.has_value(); }
  bool Due(Clock::time_point now) const { return deadline_ && *deadline_ <= now; }
  std::optional<Clock::time_point> Deadline() const { return deadline_; }

 private:
  std::optional<Clock::time_point> deadline_;
};

class Ticker {
 public:
  explicit Ticker(Clock::duration period, Clock::time_point now = Clock::now())
      : period_(period), next_(now + period) {}
  Clock::time_point Next() const { return next_; }
  // True once per elapsed period; missed ticks are dropped, not queued.
  bool Take(Clock::time_point now) {
    if (now < next_) return false;
    while (next_ <= now) next_ += period_;
    return true;
  }

 private:
  Clock::duration period_;
  Clock::time_point next_;
};

// Stops a timer; does nothing for an absent one.
inline void stopTimer(Timer* timer) {
  if (timer != nullptr) timer->Stop();
}

}  // namespace vok
