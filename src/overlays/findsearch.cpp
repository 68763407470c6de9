/*
 * Runs one text search at a time on a background thread and queues what it finds. Start() fills a
 * single job slot, replacing a job not yet taken, and raises the previous job's cancel flag. run()
 * takes the job and searches without holding the lock, put() queues each outcome and wakes the
 * owner, and Take() empties the queue.
 */
#include "overlays/findsearch.h"

#include <utility>

namespace overlays {

FindSearch::FindSearch(std::function<void()> wake) : wake_(std::move(wake)) {}

FindSearch::~FindSearch() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    if (running_) running_->store(true);
    next_.reset();
  }
  cv_.notify_all();
  // Joined after mu_ is released, because run() needs the lock to see stop_ and return.
  if (thread_.joinable()) thread_.join();
}

void FindSearch::Start(uint64_t id, editor::LineList lines, editor::Query query, editor::Position origin) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (running_) running_->store(true);
    next_ = Job{id, std::move(lines), std::move(query), origin, std::make_shared<std::atomic<bool>>(false)};
    // Shares the job's flag, so Cancel() still reaches the job after run() has moved it out of
    // next_.
    running_ = next_->cancel;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  cv_.notify_all();
}

void FindSearch::Cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  if (running_) running_->store(true);
  next_.reset();
}

std::vector<FindSearch::Outcome> FindSearch::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::exchange(done_, {});
}

void FindSearch::put(Outcome outcome) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_.push_back(std::move(outcome));
  }
  // Called without mu_ held, so the callback may itself call Take().
  if (wake_) wake_();
}

void FindSearch::run() {
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return stop_ || next_.has_value(); });
      if (stop_) return;
      job = std::exchange(next_, std::nullopt);
    }
    const uint64_t id = job->id;
    std::optional<editor::MatchIndex> index = editor::MatchIndex::Count(
        job->lines, job->query, job->origin, job->cancel.get(),
        [&](const editor::Match& m) { put(Outcome{id, m, nullptr}); });
    if (index) put(Outcome{id, std::nullopt, std::make_shared<const editor::MatchIndex>(std::move(*index))});
  }
}

}  // namespace overlays
