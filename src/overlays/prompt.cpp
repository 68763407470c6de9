// The prompt modes: opening them, their keys, quick-open and save-as
// results, and the save-as step.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "app/state.h"
#include "base/utf8.h"
#include "editor/search.h"
#include "overlays/overlays.h"
#include "paths/filepath.h"
#include "paths/paths.h"

namespace overlays {

using namespace terminal::keys;

namespace mode = app::mode;

Overlays::Overlays(app::State& state, config::Config& config, std::string workspace,
                   const filesync::FileSystem& fs, std::function<Screen()> screen, Actions actions)
    : state_(state),
      config_(config),
      workspace_(std::move(workspace)),
      fs_(fs),
      screen_(std::move(screen)),
      actions_(std::move(actions)) {}

Overlays New(app::State& state, config::Config& config, std::string workspace,
             const filesync::FileSystem& fs, std::function<Screen()> screen, Actions actions) {
  return Overlays(state, config, std::move(workspace), fs, std::move(screen), std::move(actions));
}

void DropLastRune(std::string& text) {
  size_t last = 0;
  for (size_t i = 0; i < text.size();) {
    last = i;
    i += static_cast<size_t>(std::max(1, base::Decode(std::string_view(text).substr(i)).size));
  }
  text.resize(last);
}

void Overlays::ShowPrompt(app::InputMode mode, std::string_view title) {
  if (mode == mode::kFind) {
    ShowFind(false);
    return;
  }
  state_.Mode = mode;
  state_.PromptTitle = std::string(title);
  if (mode == mode::kOpen && indexing_) state_.PromptTitle = openTitle();
  state_.Prompt.clear();
  state_.ResultIndex = 0;
  UpdateResults();
}

void Overlays::ShowSaveAs() {
  state_.Mode = mode::kSaveAs;
  state_.PromptTitle = kSaveAsTitle;
  const editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf != nullptr && !buf->Filename.empty()) {
    state_.Prompt = buf->Filename;
  } else {
    std::string ws = workspace_;
    while (ws.size() > 1 && ws.back() == paths::kSeparator) ws.pop_back();
    if (ws.empty() || ws.back() != paths::kSeparator) ws.push_back(paths::kSeparator);
    state_.Prompt = ws;
  }
  state_.ResultIndex = 0;
  // The index may have been rebuilt since the prompt was last open.
  folders_.reset();
  UpdateResults();
}

void Overlays::UpdateResults() {
  const app::InputMode m = state_.Mode;
  if (m == mode::kOpen) {
    updateOpenResults();
  } else if (m == mode::kSaveAs) {
    updateFolderResults();
  } else if (m == mode::kFind) {
    updateFindMatches();
  }
}

void Overlays::clampResultIndex() {
  const auto n = static_cast<int64_t>(state_.Results.size());
  state_.ResultIndex = std::min(state_.ResultIndex, std::max<int64_t>(n - 1, 0));
}

namespace {

// Keeps the `limit` best results, highest score first and, among equal
// scores, in the order they were offered (a stable sort of everything, cut
// to `limit`, without sorting everything).
class TopResults {
 public:
  explicit TopResults(size_t limit) : limit_(limit) {}

  // Cheap pre-check so callers skip building a Result that cannot enter.
  bool Enters(double score) const { return best_.size() < limit_ || score > best_.back().Score; }

  void Offer(app::Result r) {
    if (!Enters(r.Score)) return;
    // After every kept result with a score at least as high: ties keep their order.
    auto at = std::upper_bound(best_.begin(), best_.end(), r.Score,
                               [](double s, const app::Result& x) { return s > x.Score; });
    best_.insert(at, std::move(r));
    if (best_.size() > limit_) best_.pop_back();
  }

  std::vector<app::Result> Take() { return std::move(best_); }

 private:
  size_t limit_;
  std::vector<app::Result> best_;
};

}  // namespace

template <class Fn>
void Overlays::forEachFile(Fn&& fn) const {
  for (const app::FileEntry& f : state_.Files) fn(f);
  for (size_t i = staleAt_; i < stale_.size(); ++i) fn(stale_[i]);
}

void Overlays::updateOpenResults() {
  TopResults top(kMaxOpenResults);
  forEachFile([&](const app::FileEntry& f) {
    const double s = editor::FuzzyMatch(state_.Prompt, f.Rel);
    if (s < 0 || !top.Enters(s)) return;
    top.Offer(app::Result{f.Path, f.Rel, s});
  });
  state_.Results = top.Take();
  clampResultIndex();
}

// The files just added to the list (indexes into State::Files) compete with
// the results kept so far; those came earlier, so they win ties as a full
// pass would let them.
void Overlays::offerOpenResults(const std::vector<size_t>& added) {
  TopResults top(kMaxOpenResults);
  for (app::Result& r : state_.Results) top.Offer(std::move(r));
  for (size_t i : added) {
    const app::FileEntry& f = state_.Files[i];
    const double s = editor::FuzzyMatch(state_.Prompt, f.Rel);
    if (s < 0 || !top.Enters(s)) continue;
    top.Offer(app::Result{f.Path, f.Rel, s});
  }
  state_.Results = top.Take();
  clampResultIndex();
}

namespace {

std::string withThousands(size_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

}  // namespace

std::string Overlays::openTitle() const {
  if (!indexing_) return kQuickOpenTitle;
  return std::string(kQuickOpenTitle) + " · " + withThousands(state_.Files.size()) + " files indexed so far";
}

void Overlays::StartFileIndex() {
  StopFileIndex();
  if (!actions_.Wake) {
    state_.Files = ScanFiles(workspace_, "", config_);
    indexComplete_ = true;
    return;
  }
  // The list walked before stays in use until the walk has passed it.
  stale_ = std::exchange(state_.Files, {});
  staleAt_ = 0;
  addedToEarlier_ = false;
  indexing_ = true;
  if (!indexer_) indexer_ = std::make_unique<Worker<FileBatch>>("quick-open", actions_.Wake);
  indexer_->Start([id = indexRuns_, dir = workspace_, cfg = config_](const std::atomic<bool>& cancelled,
                                                                     const Worker<FileBatch>::Put& put) {
    const bool done = ScanFilesInBatches(dir, cfg, cancelled, [&](std::vector<app::FileEntry> batch) {
      put(FileBatch{id, std::move(batch), false});
    });
    if (done) put(FileBatch{id, {}, true});
  });
}

void Overlays::StopFileIndex() {
  if (indexing_) {
    indexer_->Cancel();
    indexing_ = false;
    if (stale_.empty()) {
      state_.Files.clear();  // a first walk cut short is no index
    } else {
      // What the walk found, then the earlier list past that point: still
      // a whole list, in order.
      std::move(stale_.begin() + static_cast<std::ptrdiff_t>(staleAt_), stale_.end(),
                std::back_inserter(state_.Files));
    }
    stale_.clear();
    staleAt_ = 0;
    folders_.reset();
  }
  indexComplete_ = false;
  ++indexRuns_;  // whatever the last walk handed over is stale now
}

bool Overlays::mergeBatch(std::vector<app::FileEntry>& batch, bool done, std::vector<size_t>& added) {
  std::vector<std::string_view> gone;
  auto drop = [&](size_t i) { gone.push_back(stale_[i].Rel); };
  for (app::FileEntry& e : batch) {
    bool known = false;
    // Entries of the earlier list that the walk passed without meeting them
    // are gone from the disk.
    while (staleAt_ < stale_.size()) {
      app::FileEntry& old = stale_[staleAt_];
      if (old.Rel == e.Rel) {
        // The earlier entry moves on, so the two lists never hold a file twice.
        known = true;
        state_.Files.push_back(std::move(old));
        ++staleAt_;
        break;
      }
      if (!WalkOrderLess(old.Rel, e.Rel)) break;
      drop(staleAt_++);
    }
    if (known) continue;
    added.push_back(state_.Files.size());
    state_.Files.push_back(std::move(e));
  }
  if (done) {
    while (staleAt_ < stale_.size()) drop(staleAt_++);
  }
  bool shownGone = false;
  for (const app::Result& r : state_.Results) {
    shownGone = shownGone || std::find(gone.begin(), gone.end(), r.Rel) != gone.end();
  }
  if (done) {
    stale_.clear();
    staleAt_ = 0;
  }
  return shownGone;
}

bool Overlays::TakeFileIndex() {
  if (!indexer_) return false;
  std::vector<FileBatch> batches = indexer_->Take();
  if (!indexing_) return false;
  if (state_.Mode != mode::kOpen && state_.Mode != mode::kSaveAs) {
    // The prompt closed: nobody waits for the rest.
    StopFileIndex();
    return false;
  }
  bool changed = false;
  for (FileBatch& b : batches) {
    if (b.id != indexRuns_) continue;
    std::vector<size_t> added;
    const bool renewing = !stale_.empty();
    const bool shownGone = mergeBatch(b.entries, b.done, added);
    // A file new to an earlier list was offered after the results kept;
    // once the walk is done one full pass puts ties back in list order.
    addedToEarlier_ = addedToEarlier_ || (renewing && !added.empty());
    if (b.done) {
      indexing_ = false;
      indexComplete_ = true;
    }
    if (state_.Mode == mode::kOpen) {
      if (shownGone || (b.done && addedToEarlier_)) {
        updateOpenResults();
      } else {
        offerOpenResults(added);
      }
    } else {
      folders_.reset();
      updateFolderResults();
    }
    changed = true;
  }
  if (changed && state_.Mode == mode::kOpen) state_.PromptTitle = openTitle();
  return changed;
}

void Overlays::updateFolderResults() {
  if (!folders_) {
    std::vector<std::string> rels;
    rels.reserve(state_.Files.size() + stale_.size() - staleAt_);
    forEachFile([&](const app::FileEntry& f) { rels.push_back(f.Rel); });
    folders_ = paths::DirectoriesFrom(rels);
  }
  const std::string home = actions_.Home ? actions_.Home() : std::string();
  const std::string typed =
      workspaceRelative(base::TrimSpace(paths::ExpandHome(state_.Prompt, home))).first;
  TopResults top(kMaxFolderResults);
  for (const std::string& folder : *folders_) {
    const double s = typed.empty() ? 0.0 : editor::FuzzyMatch(typed, folder);
    if (s < 0 || !top.Enters(s)) continue;
    top.Offer(app::Result{"", folder, s});
  }
  state_.Results = top.Take();
  clampResultIndex();
}

std::pair<std::string, bool> Overlays::workspaceRelative(std::string_view path) const {
  if (!paths::IsAbs(path)) return {std::string(path), false};
  std::optional<std::string> rel = paths::Rel(workspace_, path);
  if (!rel) return {std::string(path), false};
  std::string r = *rel;
  if (r == "..") return {std::string(path), false};
  if (r.size() > 2 && r.compare(0, 3, "../") == 0) return {std::string(path), false};
  if (paths::IsAbs(r)) return {std::string(path), false};
  if (r == ".") r.clear();
  // The workspace itself stays empty even when typed with a trailing "/", so
  // that the folder list is not narrowed to names containing a separator.
  if (!r.empty() && path.back() == paths::kSeparator && r.back() != paths::kSeparator)
    r.push_back(paths::kSeparator);
  return {r, true};
}

void Overlays::HandlePrompt(const terminal::Key& key) {
  const terminal::KeyChord k = key.Chord;
  const bool find = state_.Mode == mode::kFind;
  const bool replaceField = find && state_.FindField == app::FindFocus::kReplace;
  const bool list = state_.Mode == mode::kOpen || state_.Mode == mode::kSaveAs;
  const auto n = static_cast<int64_t>(state_.Results.size());
  const bool validResult = state_.ResultIndex >= 0 && state_.ResultIndex < n;

  if (k == kEscape) {
    if (find) {
      CloseFind();
    } else {
      state_.Mode = mode::kNormal;
      StopFileIndex();
    }
  } else if (find && (k == kTab || k == shift(kTab))) {
    state_.FindExpanded = true;
    state_.FindField = state_.FindField == app::FindFocus::kReplace ? app::FindFocus::kFind
                                                                    : app::FindFocus::kReplace;
  } else if (find && k == ctrl(kF)) {
    state_.FindField = app::FindFocus::kFind;
  } else if (find && k == ctrl(kH)) {
    state_.FindExpanded = true;
    state_.FindField = app::FindFocus::kReplace;
  } else if (find && k == ctrl(kEnter)) {
    ReplaceAllFindMatches();
  } else if (k == kBackspace) {
    if (replaceField) {
      DropLastRune(state_.FindReplace);
    } else {
      DropLastRune(state_.Prompt);
      UpdateResults();
    }
  } else if (k == kText) {
    if (replaceField) {
      state_.FindReplace += key.Value;
    } else {
      state_.Prompt += key.Value;
      UpdateResults();
    }
  } else if (list && (k == kUp || k == kDown)) {
    const int64_t next = state_.ResultIndex + (k == kUp ? -1 : 1);
    state_.ResultIndex = std::clamp<int64_t>(next, 0, std::max<int64_t>(n - 1, 0));
  } else if (state_.Mode == mode::kSaveAs && validResult && k == kTab) {
    completeFolder();
  } else if (replaceField && k == kEnter) {
    ReplaceFindMatch();
  } else if (find && (k == kUp || k == kLeft || k == shift(kEnter))) {
    StepFindMatch(-1);
  } else if (find && (k == kDown || k == kRight || k == kEnter)) {
    StepFindMatch(1);
  } else if (state_.Mode == mode::kOpen && validResult && k == kEnter) {
    const std::string path = state_.Results[static_cast<size_t>(state_.ResultIndex)].Path;
    if (actions_.OpenFile && actions_.OpenFile(path)) state_.Mode = mode::kNormal;
  } else if (state_.Mode == mode::kSaveAs && k == kEnter) {
    commitSaveAs();
  }
}

void Overlays::completeFolder() {
  const auto [typed, inside] = workspaceRelative(state_.Prompt);
  const std::string& folder = state_.Results[static_cast<size_t>(state_.ResultIndex)].Rel;
  const std::string completed = paths::CompleteDirectory(typed, folder);
  if (inside) {
    std::string ws = workspace_;
    while (!ws.empty() && ws.back() == paths::kSeparator) ws.pop_back();
    state_.Prompt = ws + paths::kSeparator + completed;
  } else {
    state_.Prompt = completed;
  }
  UpdateResults();
}

void Overlays::commitSaveAs() {
  const std::string trimmed(base::TrimSpace(state_.Prompt));
  if (trimmed.empty()) return;
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) {
    state_.Mode = mode::kNormal;
    return;
  }
  const std::string home = actions_.Home ? actions_.Home() : std::string();
  const auto [folder, name] = paths::SaveTargetFor(workspace_, state_.Prompt, home);
  if (name.empty()) {
    state_.Message = "Add a file name after the folder";
    return;
  }
  const std::string target = paths::Join({folder, name});
  const auto st = fs_.Stat(target);
  if (st.ok() && st->IsDir) {
    state_.Prompt = trimmed + paths::kSeparator;
    state_.Message = "That is a folder — add a file name";
    UpdateResults();
    return;
  }
  const std::string token = app::confirm::SaveAs(target);
  if (st.ok() && st->IsRegular && target != buf->Filename && state_.Confirm != token) {
    state_.Confirm = token;
    state_.Message = paths::DisplayPath(target, workspace_, home) +
                     " exists — press Enter again to replace it";
    return;
  }
  state_.Confirm.clear();
  state_.Mode = mode::kNormal;
  if (target == buf->Filename) {
    if (actions_.SaveBuffer) actions_.SaveBuffer();
    return;
  }
  // The tab takes the new name only once the file is written: a failed
  // write (a folder that cannot be made, a full disk) leaves it as it was,
  // still pointing at the file it came from.
  struct diskState {
    std::string filename, signature;
    std::optional<editor::SharedText> text;
    bool change = false, missing = false;
  };
  const diskState before{buf->Filename, buf->DiskSignature, buf->DiskText, buf->ExternalChange,
                         buf->ExternalMissing};
  buf->Filename = target;
  filesync::Snapshot snap = filesync::ReadDiskSnapshot(target, fs_, "");
  buf->DiskSignature = snap.signature;
  if (snap.exists && snap.text) {
    buf->DiskText = editor::SharedText(std::move(*snap.text));
  } else {
    buf->DiskText.reset();
  }
  buf->ExternalChange = false;
  buf->ExternalMissing = false;
  if (actions_.SaveBuffer && actions_.SaveBuffer()) return;
  buf->Filename = before.filename;
  buf->DiskSignature = before.signature;
  buf->DiskText = before.text;
  buf->ExternalChange = before.change;
  buf->ExternalMissing = before.missing;
}

}  // namespace overlays
