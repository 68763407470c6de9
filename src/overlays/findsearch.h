// Find on a worker thread.
//
// Counting the matches of a short query in a big file takes a pass over the
// whole text, longer than a key may wait. So the search of a big text runs
// on a thread of its own, from a snapshot of the line tree (a copy is O(1)
// and shares every line), and the event loop goes on taking keys. The pass
// starts at the cursor: the nearest match is handed over as soon as it is
// found, the count when the pass is done. Each search is numbered; starting
// another cancels the one under way, and the owner drops outcomes of any
// other number, so a result never lands on a text it was not made from.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "editor/search.h"

namespace overlays {

class FindSearch {
 public:
  struct Outcome {
    uint64_t id = 0;
    std::optional<editor::Match> nearest;             // the nearest match, once found
    std::shared_ptr<const editor::MatchIndex> index;  // the count, once done
  };

  // `wake` is called from the worker whenever outcomes wait.
  explicit FindSearch(std::function<void()> wake);
  ~FindSearch();
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;

  // Starts search `id` of `lines` from `origin`; the search under way stops.
  void Start(uint64_t id, editor::LineList lines, editor::Query query, editor::Position origin);
  // Stops the search under way.
  void Cancel();
  // The outcomes waiting, oldest first.
  std::vector<Outcome> Take();

 private:
  struct Job {
    uint64_t id;
    editor::LineList lines;
    editor::Query query;
    editor::Position origin;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void run();
  void put(Outcome outcome);

  std::function<void()> wake_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Job> next_;
  std::shared_ptr<std::atomic<bool>> running_;  // the cancel flag of the search under way
  std::vector<Outcome> done_;
  bool stop_ = false;
  std::thread thread_;  // started with the first search
};

}  // namespace overlays
