// Slow work of the prompts on a thread of its own.
//
// Counting the matches of a short query in a big file, or walking a home
// folder of a million files for quick open, takes longer than a key may
// wait. Such a job runs here, on a snapshot of what it needs (a line tree
// copies in O(1)), while the event loop goes on taking keys. A job hands its
// outcomes over as it goes; each hand-over calls `wake` (the application
// wakes its loop, which takes them). Starting a job cancels the one under
// way, through the flag the job polls, so at most one runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace overlays {

// Starts a worker's thread the way the program starts all of its threads.
std::thread startWorkerThread(std::string_view name, std::function<void()> body);

template <class Outcome>
class Worker {
 public:
  using Put = std::function<void(Outcome)>;
  // The job: it stops early when `cancelled` turns true.
  using Job = std::function<void(const std::atomic<bool>& cancelled, const Put& put)>;

  // `wake` is called from the worker's thread whenever outcomes wait;
  // `name` says what the thread is for.
  Worker(std::string name, std::function<void()> wake) : name_(std::move(name)), wake_(std::move(wake)) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      if (running_) running_->store(true);
      next_.reset();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Start(Job job) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (running_) running_->store(true);
      running_ = std::make_shared<std::atomic<bool>>(false);
      next_ = Pending{std::move(job), running_};
      if (!thread_.joinable()) thread_ = startWorkerThread(name_, [this] { run(); });
    }
    cv_.notify_all();
  }

  void Cancel() {
    std::lock_guard<std::mutex> lock(mu_);
    if (running_) running_->store(true);
    next_.reset();
  }

  // The outcomes waiting, oldest first.
  std::vector<Outcome> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(done_, {});
  }

 private:
  struct Pending {
    Job job;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };

  void run() {
    const Put put = [this](Outcome o) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        done_.push_back(std::move(o));
      }
      if (wake_) wake_();
    };
    for (;;) {
      std::optional<Pending> p;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return stop_ || next_.has_value(); });
        if (stop_) return;
        p = std::exchange(next_, std::nullopt);
      }
      p->job(*p->cancelled, put);
    }
  }

  std::string name_;
  std::function<void()> wake_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Pending> next_;
  std::shared_ptr<std::atomic<bool>> running_;  // the flag of the latest job
  std::vector<Outcome> done_;
  bool stop_ = false;
  std::thread thread_;  // started with the first job
};

}  // namespace overlays
