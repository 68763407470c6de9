// Syntax colours of the open tabs, parsed beside the event loop.
//
// Each tab that shows a known language keeps a syntax tree of its text. The
// frame asks for the colours of the lines it draws; before answering, the
// tree is moved across the edits made since (cheap: the changed lines are
// found by the line tree's shared parts) and, when it was parsed before and
// its last re-parse was quick, parsed again at once with a 2 ms limit. The
// first parse of a text, and any re-parse that is slower, runs on a worker
// thread instead: the frame draws with the tree in hand (none at first, so
// the text is drawn uncoloured) and the worker's tree, delivered through the
// result pipe the loop polls, is used from the next frame on. A typed key
// therefore never waits for a parse.
//
// A worker's tree describes the exact lines it parsed. When the text moved on
// meanwhile, the tree is moved onto the new text like any other and parsed
// again, so a fast typist on a large file still sees colours catch up; a tree
// whose tab closed, or whose language changed, is dropped. Trees of at most
// four tabs are kept (the most recently drawn); a tab drawn again after that
// is parsed again.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "config/config.h"
#include "editor/buffer.h"
#include "syntax/syntax.h"
#include "vok/resultqueue.h"

namespace vok {

class syntaxColourer {
 public:
  explicit syntaxColourer(const config::Config& config) : config_(config) {}
  ~syntaxColourer();
  syntaxColourer(const syntaxColourer&) = delete;
  syntaxColourer& operator=(const syntaxColourer&) = delete;

  // The colours of `lines` (ascending line indexes) of the buffer, for the
  // frame being drawn; null when it is drawn uncoloured (the setting is off,
  // the language is unknown, the text is over the size limit, or no tree is
  // ready yet).
  std::shared_ptr<const syntax::LineColours> coloursFor(const std::shared_ptr<editor::Buffer>& buffer,
                                                       const std::vector<int64_t>& lines);

  // For poll() in the event loop: readable while finished parses wait; -1
  // before the first parse was started.
  int Fd() const { return results_ ? results_->Fd() : -1; }
  // Takes the finished parses; true when one of them changed what a tab shows.
  bool takeResults();
  // Stops every parse and waits for the workers (quitting).
  void cancelAll();
  // Parses whose worker is still alive.
  size_t running() const { return jobs_.size(); }

 private:
  struct document {
    std::weak_ptr<editor::Buffer> buffer;
    const syntax::Language* language = nullptr;
    std::shared_ptr<const syntax::Tree> tree;
    uint64_t generation = 0;
    uint64_t job = 0;  // the worker parsing for it, 0 when none
    // A re-parse here took longer than the loop may wait, or a parse failed
    // (time limit): the next one goes to a worker, or none is tried.
    bool slow = false;
    bool failed = false;
    uint64_t lastUse = 0;
  };
  struct finished {
    uint64_t job = 0;
    const editor::Buffer* key = nullptr;
    uint64_t generation = 0;
    uint64_t version = 0;  // the buffer version the parse was made from
    std::shared_ptr<const syntax::Tree> tree;
    bool slow = false;
  };
  struct worker {
    std::thread thread;
    std::shared_ptr<std::atomic<size_t>> cancel;
  };

  void reset(document& d, const std::shared_ptr<editor::Buffer>& buffer, const syntax::Language* language);
  void startParse(const editor::Buffer* key, document& d, const editor::Buffer& buffer);
  void cancel(uint64_t job);
  void join(uint64_t job);
  void forgetOldTrees();

  const config::Config& config_;
  std::map<const editor::Buffer*, document> docs_;
  std::map<uint64_t, worker> jobs_;
  std::shared_ptr<resultQueue<finished>> results_;
  uint64_t nextJob_ = 1;
  uint64_t nextGeneration_ = 1;
  uint64_t uses_ = 0;
  // The colours last handed out, reused while the tree and lines are the same.
  std::shared_ptr<const syntax::Tree> lastTree_;
  std::vector<int64_t> lastLines_;
  std::shared_ptr<const syntax::LineColours> lastColours_;
};

}  // namespace vok
