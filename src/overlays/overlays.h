// Package overlays: the one-line prompts that take over the keyboard (quick
// open, find and replace, save as, and the text entry of the other prompt
// modes), the keys of the popup menus and the theme menu, and the file index
// that quick open searches.
//
// The controller edits the prompt fields of app::State and reaches the rest
// of the program only through the callbacks of its Actions record, so every
// rule here can be driven by a test with a plain State, a Buffer and fakes.
//
// Key decision: results are recomputed when the input changes, never when a
// frame is drawn. Find keeps no list of matches but a match index (counts per
// chunk of the line tree, see editor/search.h) with the line list and query
// it was made from, reused while neither changes (the line list is a
// persistent tree, so "unchanged" is one pointer comparison); a text above
// kInlineSearchBytes is searched on a worker (worker.h) while keys go on: the
// nearest match is shown as soon as it is found, the count when the pass is
// done, and outcomes of an earlier search or of a changed text are dropped.
// Quick open keeps only the best eight while it scores, instead of sorting
// every file.
// The rejected alternative was a search index over the file names: a
// 100,000-file tree is scored in a few milliseconds per key, and an index
// would have to be kept in step with the disk.
//
// The file index is walked again on a worker each time quick open or save
// as opens, while the list walked before is shown at once; the new walk is
// merged into it as it goes (both are in walk order), so files that other
// programs created or removed appear and go without a rebuild from nothing.
//
// Known limits: links are not followed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "base/error.h"
#include "config/config.h"
#include "editor/editor.h"
#include "filesync/filesync.h"
#include "overlays/files.h"  // IWYU pragma: export
#include "overlays/worker.h"
#include "terminal/input.h"

namespace overlays {

struct Screen {
  int64_t Rows = 0;
  int64_t Columns = 0;
};

// Callbacks into the application, wired at start.
struct Actions {
  // The active tab's buffer, or null when no tab is open.
  std::function<editor::Buffer*()> ActiveBuffer;
  // Opens or activates the file in a tab; true on success (it reports its
  // own failures).
  std::function<bool(const std::string& path)> OpenFile;
  // Saves the active buffer under its Filename; false when nothing was
  // written (it reports why).
  std::function<bool()> SaveBuffer;
  // Applies a theme by name and returns the name applied.
  std::function<std::string(const std::string& name)> ApplyTheme;
  // Writes the settings file.
  std::function<base::Status(config::Config&)> SaveConfig;
  // The home folder ("~" in typed paths and in the paths shown); empty when
  // there is none.
  std::function<std::string()> Home;
  // The buffer's line indexes not hidden by folds, ascending. A view rather
  // than a list: centring a match must not cost a pass over a huge file.
  std::function<editor::VisibleLines(editor::Buffer&)> VisibleRowsFor;
  // The buffer's visible lines wrapped to a text width, as a layout that
  // answers counts and positions without listing every row.
  std::function<const editor::WrapLayout&(editor::Buffer&, int64_t width)> VisualRowsFor;
  // Called from the search thread when a big text's search has news; the
  // application wakes its loop, which calls TakeFindResults. Unset: every
  // search runs to its end at once.
  std::function<void()> Wake;
};

// Titles the prompts set.
inline constexpr char kSaveAsTitle[] = "Save as · click a folder or Tab to complete";
inline constexpr char kFindTitle[] = "Find";

// Most results shown under the quick-open and save-as prompts.
inline constexpr size_t kMaxOpenResults = 8;
inline constexpr size_t kMaxFolderResults = 6;

inline constexpr char kQuickOpenTitle[] = "Quick open";

// Texts up to this size are searched at once, in about a millisecond; bigger
// ones on the search thread.
inline constexpr int64_t kInlineSearchBytes = 1 << 20;

class Overlays {
 public:
  Overlays(app::State& state, config::Config& config, std::string workspace,
           const filesync::FileSystem& fs, std::function<Screen()> screen, Actions actions);

  // Opens a prompt mode with an empty input; mode::kFind opens the find widget.
  void ShowPrompt(app::InputMode mode, std::string_view title);
  // Opens the find widget, seeded with a one-line selection; `expanded`
  // shows the replace row too.
  void ShowFind(bool expanded);
  // Opens the save-as prompt on the buffer's file name or the workspace.
  void ShowSaveAs();

  // Every key while a prompt mode is active.
  void HandlePrompt(const terminal::Key& key);
  // Recomputes the results (quick open, save as) or the matches (find) from
  // the prompt.
  void UpdateResults();

  // Makes match `index` (wrapped around) current, moves the cursor there and
  // centres it in the view.
  void FocusFindMatch(int64_t index);
  // The next (+1) or previous (-1) match; while a big text is still being
  // counted the steps wait and are taken when the count is known.
  void StepFindMatch(int64_t delta);
  // Applies what the search thread found; true when the screen changed.
  bool TakeFindResults();
  void ReplaceFindMatch();
  void ReplaceAllFindMatches();
  void CloseFind();

  // Popup menus: the selection skips rows without an action and wraps.
  void ShowFileMenu();
  void HandleFileMenu(const std::vector<app::MenuItem>& items, const terminal::Key& key);

  // The theme menu previews each theme as the selection moves; Enter keeps
  // and saves it, Escape restores the theme it opened with.
  void ShowThemeMenu();
  void HandleThemeMenu(const terminal::Key& key);
  void PreviewTheme(int64_t index);
  void CommitTheme(int64_t index);
  void CancelThemeMenu();

  // Quick open's file index (State::Files), walked on a thread of its own
  // when the application can be woken (at once otherwise): the list fills in
  // as files are found and the quick-open title counts them. A list walked
  // before stays in use meanwhile and the walk corrects it as it passes,
  // adding and dropping entries. The walk stops when the prompt closes: the
  // first one leaves no half index behind, a later one leaves the merged list.
  void StartFileIndex();
  void StopFileIndex();
  bool Indexing() const { return indexing_; }
  // True once a walk went to its end (until the next start or stop).
  bool FileIndexComplete() const { return indexComplete_; }
  // Takes the entries walked so far; true when the screen changed.
  bool TakeFileIndex();

  const std::string& Workspace() const { return workspace_; }

 private:
  void updateOpenResults();
  void updateFolderResults();
  void updateFindMatches();
  void clampResultIndex();
  void completeFolder();
  void commitSaveAs();
  void centreMatch(editor::Buffer& buf, const editor::Match& m);
  // The active buffer when the search results were made from its text.
  editor::Buffer* searchedBuffer() const;
  void showMatch(editor::Buffer& buf, const editor::Match& m);
  void nearestFound(const editor::Match& m);
  void counted(std::shared_ptr<const editor::MatchIndex> index);
  // Path relative to the workspace and true when inside it; else the path
  // unchanged and false.
  std::pair<std::string, bool> workspaceRelative(std::string_view path) const;

  app::State& state_;
  config::Config& config_;
  std::string workspace_;
  const filesync::FileSystem& fs_;
  std::function<Screen()> screen_;
  Actions actions_;

  // The last search and what it was made from.
  struct Search {
    uint64_t id = 0;
    const editor::Buffer* buffer = nullptr;
    editor::LineList lines;
    std::string text;
    editor::Query query{""};
    std::shared_ptr<const editor::MatchIndex> index;  // absent while counting
    int64_t pendingSteps = 0;  // next/previous pressed before the count was known
  };
  std::optional<Search> search_;
  uint64_t searches_ = 0;
  // What the search thread hands over, tagged with the search's number.
  struct FindOutcome {
    uint64_t id = 0;
    std::optional<editor::Match> nearest;
    std::shared_ptr<const editor::MatchIndex> index;
  };
  std::unique_ptr<Worker<FindOutcome>> worker_;

  struct FileBatch {
    uint64_t id = 0;
    std::vector<app::FileEntry> entries;
    bool done = false;
  };
  std::unique_ptr<Worker<FileBatch>> indexer_;
  uint64_t indexRuns_ = 0;
  bool indexing_ = false;
  bool indexComplete_ = false;
  // While a walk renews an earlier list: that list, of which the entries
  // from staleAt_ on are not reached yet. The list in use is State::Files
  // (what the walk found so far) followed by them.
  std::vector<app::FileEntry> stale_;
  size_t staleAt_ = 0;
  bool addedToEarlier_ = false;
  // Every entry of the list in use, in order.
  template <class Fn>
  void forEachFile(Fn&& fn) const;
  // Takes a walked batch into the list; the entries new to it are appended
  // to `added`, and true is returned when an entry shown in the results went.
  bool mergeBatch(std::vector<app::FileEntry>& batch, bool done, std::vector<size_t>& added);
  void offerOpenResults(const std::vector<size_t>& added);
  std::string openTitle() const;
  // The save-as folder candidates; the index does not change while the
  // prompt is open, so they are derived once per ShowSaveAs.
  std::optional<std::vector<std::string>> folders_;
};

Overlays New(app::State& state, config::Config& config, std::string workspace,
             const filesync::FileSystem& fs, std::function<Screen()> screen, Actions actions);

// Removes the last code point (an invalid byte counts as one).
void DropLastRune(std::string& text);

}  // namespace overlays
