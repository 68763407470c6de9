/*
 * Runs each document conversion on its own worker thread and files the outcome under the tab that
 * asked. The event loop calls find, then start when nothing is known for the key, polls Fd and
 * collects with takeFinished; the maps are touched on that thread alone, and workers reach it only
 * through the result queue. Replaced or forgotten jobs stay in jobs_ until their thread has been
 * joined.
 */
#include "vok/conversions.h"

#include <system_error>
#include <utility>

#include "platform/threads.h"

namespace vok {

documentConversions::documentConversions(convertFunc convert) : convert_(std::move(convert)) {
  // Without a pipe no worker can be started; start() reports that per document.
  if (auto queue = resultQueue<finished>::Create(); queue.ok()) results_ = std::move(queue.value());
}

documentConversions::~documentConversions() { cancelAll(); }

int documentConversions::Fd() const { return results_ ? results_->Fd() : -1; }

// The pointer leads into tabs_, where start overwrites a tab's state in place, so it stays valid
// until forget erases the tab.
const conversionState* documentConversions::find(const void* tab, const conversionKey& key) const {
  auto it = tabs_.find(tab);
  if (it == tabs_.end() || !(it->second.key == key)) return nullptr;
  return &it->second;
}

void documentConversions::start(const void* tab, const conversionKey& key, const std::string& ext,
                                editor::SharedText document) {
  // The old worker is woken but not joined, so the loop does not wait for it; takeFinished or
  // cancelAll joins it later.
  if (auto old = tabJob_.find(tab); old != tabJob_.end()) {
    cancel(old->second);
    tabJob_.erase(old);
  }
  conversionState& state = tabs_[tab];
  state = conversionState{key, true, std::nullopt};
  auto fail = [&state](const base::Error& err) {
    state.running = false;
    state.outcome = base::Result<std::string>(base::Wrapf(err, "could not start the conversion: %w"));
  };
  if (!results_) {
    fail(base::Error::New("no wake-up pipe"));
    return;
  }
  base::Result<std::unique_ptr<platform::WakePipe>> cancelPipe = platform::WakePipe::Create();
  if (!cancelPipe.ok()) {
    fail(cancelPipe.error());
    return;
  }
  // Ids are not reused, so a late outcome cannot pass for that of a newer job, even if a new tab
  // gets the address of a closed one.
  const uint64_t id = nextJob_++;
  job& j = jobs_[id];
  // The worker holds only the bare descriptor. The pipe must outlive it, so the job is erased only
  // after its thread was joined.
  j.cancel = std::move(cancelPipe.value());
  const int cancelFd = j.cancel->Fd();
  try {
    // The worker gets copies of everything; the text is shared, not copied,
    // and never changes.
    j.worker = platform::StartThread("conversion", [convert = convert_, results = results_, id, tab,
                                                    key, ext, document = std::move(document),
                                                    cancelFd] {
      base::Result<std::string> out = convert(ext, key.password, document.view(), cancelFd);
      results->Put(finished{id, tab, key, std::move(out)});
    });
  } catch (const std::system_error& e) {
    jobs_.erase(id);
    fail(base::Error::New(e.what()));
    return;
  }
  tabJob_[tab] = id;
}

void documentConversions::cancel(uint64_t id) {
  if (auto it = jobs_.find(id); it != jobs_.end()) it->second.cancel->Wake();
}

void documentConversions::join(uint64_t id) {
  // Joining must come before erasing, because destroying a std::thread that is still joinable ends
  // the program.
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return;
  if (it->second.worker.joinable()) it->second.worker.join();
  jobs_.erase(it);
}

void documentConversions::forget(const void* tab) {
  if (auto it = tabJob_.find(tab); it != tabJob_.end()) {
    cancel(it->second);
    tabJob_.erase(it);
  }
  tabs_.erase(tab);
}

void documentConversions::cancelAll() {
  // Waking all jobs before joining the first lets them end side by side, so the waits do not add
  // up.
  for (auto& [id, j] : jobs_) j.cancel->Wake();
  for (auto& [id, j] : jobs_) {
    if (j.worker.joinable()) j.worker.join();
  }
  jobs_.clear();
  tabJob_.clear();
  if (results_) {
    while (results_->Take()) {
    }
  }
}

std::vector<const void*> documentConversions::takeFinished() {
  std::vector<const void*> wanted;
  if (!results_) return wanted;
  while (std::optional<finished> f = results_->Take()) {
    // The worker put its outcome as its last act, so this join is immediate.
    join(f->job);
    auto current = tabJob_.find(f->tab);
    // If job 1 was replaced by job 2 for the same tab, tabJob_ holds 2 when the outcome of job 1
    // arrives, and that outcome is dropped.
    if (current == tabJob_.end() || current->second != f->job) continue;
    tabJob_.erase(current);
    auto state = tabs_.find(f->tab);
    if (state == tabs_.end() || !(state->second.key == f->key)) continue;
    state->second.running = false;
    state->second.outcome = std::move(f->outcome);
    wanted.push_back(f->tab);
  }
  return wanted;
}

}  // namespace vok
