// Syntax colours of the open tabs, parsed beside the event loop.
//
// Each tab that shows a known language keeps a syntax tree of its text. The
// frame asks for the colours of the lines it draws. Before answering, the
// tree is moved across the edits made since (ts_tree_edit: the changed lines
// are found through the line tree's shared parts, and nodes shift with them),
// and the frame is coloured from that moved tree at once. Every parse, the
// first and each one after an edit, runs on one worker thread; its tree
// replaces the one in hand when it arrives through the result pipe the loop
// polls. A typed key therefore never waits for a parser.
//
// The colours of the lines last drawn are kept with the tree. An edit moves
// them with the lines they belong to and drops those of the changed lines, so
// the frame after a key queries only the lines it changed, and a frame with
// nothing changed (a cursor move) queries nothing. A tree from the worker
// drops them all.
//
// A worker's tree describes the exact lines it parsed. When the text moved on
// meanwhile, the tree is moved onto the new text like any other and parsed
// again, so a fast typist on a large file sees the colours catch up; a tree
// whose tab closed, or whose language changed, is dropped. A large text is
// parsed in a window around the view (syntax.h); when the view nears the
// window's edge, a parse of a new window is started the same way. Trees of at
// most four tabs are kept (the most recently drawn); a tab drawn again after
// that is parsed again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  // Lets the worker start the parses asked for since the last call. The loop
  // calls it a moment after a frame is out: a parse woken while the frame
  // after a key is still being made or delivered competes with it for a
  // processor.
  void startParses();
  bool hasUnstartedParses() const { return unstarted_; }
  // Takes the finished parses; true when one of them changed what a tab shows.
  bool takeResults();
  // Stops every parse and the worker, and waits for it (quitting).
  void cancelAll();
  // Parses asked for whose tree has not been taken yet.
  size_t running() const;

 private:
  struct document {
    std::weak_ptr<editor::Buffer> buffer;
    const syntax::Language* language = nullptr;
    std::shared_ptr<const syntax::Tree> tree;
    uint64_t generation = 0;
    // The parse asked for and not taken yet, and the flag that stops it.
    bool parsing = false;
    std::shared_ptr<std::atomic<size_t>> cancel;
    // A parse failed (time limit, no worker): none is tried again.
    bool failed = false;
    uint64_t lastUse = 0;
    // The view a parse was last asked to serve; a tree that came back for
    // it without serving it (a view wider than a window) is not asked again.
    std::optional<syntax::LineRange> askedFor;
    // The colours of the lines last drawn, valid for `tree`, by line index.
    std::vector<int64_t> lastLines;
    std::shared_ptr<const syntax::LineColours> lastColours;
  };
  struct job {
    const editor::Buffer* key = nullptr;
    uint64_t generation = 0;
    const syntax::Language* language = nullptr;
    editor::LineList lines;
    syntax::ParseOptions options;
    std::shared_ptr<std::atomic<size_t>> cancel;
  };
  struct finished {
    const editor::Buffer* key = nullptr;
    uint64_t generation = 0;
    std::shared_ptr<const syntax::Tree> tree;
  };

  void reset(document& d, const std::shared_ptr<editor::Buffer>& buffer, const syntax::Language* language);
  void moveOnto(document& d, const editor::LineList& text);
  void request(const editor::Buffer* key, document& d, const editor::LineList& text, syntax::LineRange view);
  std::shared_ptr<const syntax::LineColours> colours(document& d, const std::vector<int64_t>& lines);
  // The colours drawn last that a finished parse leaves as they were, by the
  // lines it read: a tree back after each key must not have the whole
  // screen queried again. Null when any line may have changed.
  static std::shared_ptr<syntax::LineColours> carriedOver(const document& d, const syntax::Tree& parsed);
  void forgetOldTrees();
  void work();

  const config::Config& config_;
  std::map<const editor::Buffer*, document> docs_;
  uint64_t nextGeneration_ = 1;
  uint64_t uses_ = 0;

  // The worker and what it is given; started with the first parse.
  std::thread worker_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<job> jobs_;
  bool stop_ = false;
  // Jobs queued and the worker not woken for them yet (loop thread only).
  bool unstarted_ = false;
  std::shared_ptr<resultQueue<finished>> results_;
};

}  // namespace vok
