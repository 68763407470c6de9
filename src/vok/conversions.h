// Document conversions running beside the event loop.
//
// A DOCX, PPTX or PDF preview needs the conversion child (its own executable
// under "--convert"), which may work for up to its 30-second limit. Waiting
// for it on the loop would freeze typing, tab switches and quitting, so each
// conversion runs on a worker thread of its own; the worker touches nothing
// of the application and leaves its outcome in a result queue whose pipe the
// loop polls.
//
// Outcomes are kept per tab, keyed by what the markdown depends on: the
// tab's text version and the password. A resize, a theme change or a return
// to the tab renders the kept markdown again without starting a child. Each
// tab asks for one key at a time: asking for another (a new password, an
// edited text) cancels the job still running for the old one, and an outcome
// whose key is no longer wanted, or whose tab has closed, is dropped.
//
// Cancelling wakes the job's cancel pipe, which makes the process runner kill
// the child's whole process group at once; cancelAll also waits for every
// worker, so no child outlives the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/error.h"
#include "editor/lines.h"
#include "platform/wakepipe.h"
#include "vok/resultqueue.h"

namespace vok {

// Runs one conversion: (extension as written, password, document bytes,
// descriptor that cancels the child when it turns readable). Runs on a worker.
using convertFunc = std::function<base::Result<std::string>(
    const std::string& ext, const std::string& password, std::string_view document, int cancelFd)>;

// What the markdown of a document depends on.
struct conversionKey {
  uint64_t version = 0;
  std::string password;
  bool operator==(const conversionKey&) const = default;
};

// What is known about the conversion a tab asked for.
struct conversionState {
  conversionKey key;
  bool running = true;
  // Set once finished: the markdown, or the error.
  std::optional<base::Result<std::string>> outcome;
};

class documentConversions {
 public:
  explicit documentConversions(convertFunc convert);
  ~documentConversions();
  documentConversions(const documentConversions&) = delete;
  documentConversions& operator=(const documentConversions&) = delete;

  // The state for this tab and key, or null when nothing was asked for it yet.
  const conversionState* find(const void* tab, const conversionKey& key) const;
  // Starts converting `document` for the tab, cancelling the tab's job for an
  // older key. A worker that cannot be started is a finished failure.
  void start(const void* tab, const conversionKey& key, const std::string& ext,
             editor::SharedText document);
  // The tab closed: its job is cancelled and what it had is forgotten.
  void forget(const void* tab);
  // Kills every running child and waits for every worker (quitting).
  void cancelAll();

  // For poll() in the event loop: readable while finished outcomes wait.
  int Fd() const;
  // Files the finished outcomes under their tabs and drops the stale ones;
  // returns the tabs that got a wanted outcome.
  std::vector<const void*> takeFinished();
  // Conversions whose worker is still alive (a cancelled one until it ends).
  size_t running() const { return jobs_.size(); }

 private:
  struct finished {
    uint64_t job = 0;
    const void* tab = nullptr;
    conversionKey key;
    base::Result<std::string> outcome;
  };
  struct job {
    std::unique_ptr<platform::WakePipe> cancel;
    std::thread worker;
  };

  void cancel(uint64_t id);
  void join(uint64_t id);

  convertFunc convert_;
  std::shared_ptr<resultQueue<finished>> results_;
  std::map<const void*, conversionState> tabs_;
  // The job working for each tab's current key.
  std::map<const void*, uint64_t> tabJob_;
  std::map<uint64_t, job> jobs_;
  uint64_t nextJob_ = 1;
};

}  // namespace vok
