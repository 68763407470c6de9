// The file explorer: its row list, where its root is, what is expanded and
// selected, the disk watch, the sort control, the explorer keys and the
// folder picking of the save-as prompt. The file operations of its context
// menu are in explorerops.cpp.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "filetree/filetree.h"
#include "paths/paths.h"
#include "render/frame.h"
#include "vok/app.h"

namespace vok {

using namespace terminal::keys;

namespace {

// The sort control's options, in the order it shows them.
constexpr std::array<const char*, 3> kTreeSorts = {"", "ext", "modified"};

bool isUpRow(const filetree::Entry& e) { return e.Rel == ".." && e.IsDir && e.Path.empty(); }

// The current rows, held so that they outlive a rebuild the caller causes.
std::shared_ptr<const std::vector<filetree::Entry>> currentRows(cliApp& a) {
  a.treeEntriesNow();
  return a.treeCache;
}

// A relative path that leaves its base: "..", or "../" followed by more.
// (Only a whole ".." element counts: a file named "..notes" is inside.)
bool leavesBase(const std::string& rel) { return rel == ".." || rel.rfind("../", 0) == 0; }

}  // namespace

const std::vector<filetree::Entry>& cliApp::treeEntriesNow() {
  if (!treeStale && treeCache) return *treeCache;
  // The disk watch needs its baseline from no later than the first listing,
  // or a file that arrives before the first periodic check is never seen.
  if (!treeMtimes) checkTreeDisk();
  std::vector<filetree::Entry> rows = filetree::LazyEntries(
      treeRoot, state->TreeExpanded, config->Ignored, config->ShowDotfiles, config->TreeSort);
  if (paths::Dir(treeRoot) != paths::Clean(treeRoot)) {
    filetree::Entry up;
    up.Rel = "..";
    up.Name = "..";
    up.IsDir = true;
    rows.insert(rows.begin(), std::move(up));
  }
  treeCache = std::make_shared<std::vector<filetree::Entry>>(std::move(rows));
  treeStale = false;
  return *treeCache;
}

std::string cliApp::displayTreeRoot() const {
  std::string label = paths::DisplayDirectory(treeRoot, home());
  if (label.empty() || label.back() != '/') label += '/';
  return label;
}

std::string humanSize(int64_t n) {
  if (n < 1024) return std::to_string(n) + "B";
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(n);
  int steps = 0;
  while (value >= 1024 && steps < 5) {
    value /= 1024;
    ++steps;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[steps - 1]);
  return text;
}

std::string cliApp::treeStatus(const std::vector<filetree::Entry>& rows) const {
  const app::State& s = *state;
  std::string path;
  if (s.TreeFocused && s.TreeSelection >= 0 && s.TreeSelection < static_cast<int64_t>(rows.size())) {
    const filetree::Entry& e = rows[static_cast<size_t>(s.TreeSelection)];
    if (!e.IsDir && !e.Path.empty()) path = e.Path;
  }
  if (path.empty()) {
    if (BufferRef b = activeBuffer()) path = b->Filename;
  }
  if (path.empty()) return "";
  auto st = fs.Stat(path);
  if (!st.ok()) return "";
  return humanSize(st.value().Size);
}

bool cliApp::checkTreeDisk() {
  if (!config->FileTree) return false;
  std::unordered_map<std::string, int64_t> seen;
  auto record = [&](const std::string& dir) {
    auto st = treeStat(dir);
    if (st.ok()) seen[dir] = st.value().MtimeNs;
  };
  record(treeRoot);
  for (const auto& [rel, on] : state->TreeExpanded) {
    if (on) record(paths::Join({treeRoot, rel}));
  }
  std::optional<std::unordered_map<std::string, int64_t>> before = std::move(treeMtimes);
  treeMtimes = std::move(seen);
  if (!before) return false;
  bool changed = before->size() != treeMtimes->size();
  for (const auto& [dir, mtime] : *treeMtimes) {
    if (changed) break;
    auto it = before->find(dir);
    changed = (it == before->end() ? 0 : it->second) != mtime;
  }
  if (changed) dropFileIndex();
  return changed;
}

void cliApp::toggleFileTree() {
  app::State& s = *state;
  config->FileTree = !config->FileTree;
  s.TreeFocused = config->FileTree;
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;
  if (config->FileTree) revealActiveFile();
  saveEditorConfig("");
}

void cliApp::toggleDotfiles() {
  config->ShowDotfiles = !config->ShowDotfiles;
  dropFileIndex();
  saveEditorConfig(config->ShowDotfiles ? "Dotfiles shown" : "Dotfiles hidden");
}

void cliApp::setTreeSort(const std::string& sort) {
  if (sort == config->TreeSort) return;
  config->TreeSort = sort;
  treeStale = true;
  saveEditorConfig(sort == "ext"        ? "Explorer sorted by extension"
                   : sort == "modified" ? "Explorer sorted by most recent"
                                        : "Explorer sorted by name");
}

bool cliApp::focusTreeSort() {
  app::State& s = *state;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  if (rows.empty() || !isUpRow(rows.front())) return false;
  if (render::treePanelWidth(*config, screenSize().first) < 15) return false;
  s.TreeSortFocused = true;
  auto it = std::find(kTreeSorts.begin(), kTreeSorts.end(), config->TreeSort);
  s.TreeSortIndex = it == kTreeSorts.end() ? 0 : it - kTreeSorts.begin();
  s.TreeSortReturn = false;
  s.TreeFocused = false;
  s.TabsFocused = false;
  s.TreeScroll = 0;
  s.Message = "Explorer sort — Left/Right chooses; Enter applies; Up/Down moves focus";
  return true;
}

void cliApp::treeGoUp() {
  app::State& s = *state;
  std::string root = paths::Clean(treeRoot);
  std::string parent = paths::Dir(root);
  if (parent == root) return;
  std::string base = paths::Base(root);
  std::unordered_map<std::string, bool> expanded{{base, true}};
  for (const auto& [rel, on] : s.TreeExpanded) {
    if (on) expanded[paths::Join({base, rel})] = true;
  }
  s.TreeExpanded = std::move(expanded);
  treeRoot = parent;
  treeStale = true;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].IsDir && rows[i].Rel == base) {
      s.TreeSelection = static_cast<int64_t>(i);
      break;
    }
  }
  s.Message = "Explorer: " + paths::DisplayDirectory(treeRoot, home());
}

void cliApp::treeGoInto(const std::string& rel) {
  app::State& s = *state;
  std::string prefix = rel + "/";
  std::unordered_map<std::string, bool> expanded;
  for (const auto& [key, on] : s.TreeExpanded) {
    if (on && key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0) {
      expanded[key.substr(prefix.size())] = true;
    }
  }
  s.TreeExpanded = std::move(expanded);
  treeRoot = paths::Join({treeRoot, rel});
  s.TreeSelection = 0;
  s.TreeScroll = 0;
  treeStale = true;
  s.Message = "Explorer: " + paths::DisplayDirectory(treeRoot, home());
}

void cliApp::revealActiveFile() {
  app::State& s = *state;
  auto [columns, screenRows] = screenSize();
  if (render::treePanelWidth(*config, columns) == 0) return;
  BufferRef b = activeBuffer();
  if (!b || b->Filename.empty()) return;
  const std::string file = b->Filename;

  std::optional<std::string> rel = paths::Rel(treeRoot, file);
  if (!rel || leavesBase(*rel)) {
    std::optional<std::string> inWorkspace = paths::Rel(workspace, file);
    if (inWorkspace && !leavesBase(*inWorkspace)) {
      treeRoot = workspace;
      rel = inWorkspace;
    } else {
      treeRoot = paths::Dir(file);
      rel = paths::Base(file);
    }
    s.TreeExpanded.clear();
  }
  for (std::string dir = paths::Dir(*rel); dir != "." && dir != "/"; dir = paths::Dir(dir)) {
    s.TreeExpanded[dir] = true;
  }
  treeStale = true;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  int64_t body = screenRows - 2 - (config->PowerUser ? 0 : 1);
  body = std::max<int64_t>(1, body);
  const auto count = static_cast<int64_t>(rows.size());
  for (int64_t i = 0; i < count; ++i) {
    if (rows[static_cast<size_t>(i)].Path == file) {
      s.TreeSelection = i;
      s.TreeScroll = std::clamp<int64_t>(i - body / 2, 0, std::max<int64_t>(0, count - body));
      break;
    }
  }
}

std::optional<filetree::Entry> cliApp::selectedTreeEntry() {
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  int64_t i = state->TreeSelection;
  if (i < 0 || i >= static_cast<int64_t>(rows.size())) return std::nullopt;
  const filetree::Entry& e = rows[static_cast<size_t>(i)];
  if (isUpRow(e)) return std::nullopt;
  return e;
}

std::string cliApp::selectedTreePath() {
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e) return std::string();
  return e->IsDir ? paths::Join({treeRoot, e->Rel}) : e->Path;
}

void cliApp::activateTreeSelection() {
  app::State& s = *state;
  // Opening the file rebuilds the list; `e` must stay valid until the end.
  std::shared_ptr<const std::vector<filetree::Entry>> rows = currentRows(*this);
  int64_t i = s.TreeSelection;
  if (i < 0 || i >= static_cast<int64_t>(rows->size())) return;
  const filetree::Entry& e = (*rows)[static_cast<size_t>(i)];
  if (isUpRow(e)) {
    treeGoUp();
  } else if (e.IsDir) {
    treeGoInto(e.Rel);
  } else if (!e.Path.empty()) {
    if (openFile(e.Path)) {
      s.Message = "Opened " + paths::Base(e.Path);
      s.TreeFocused = false;
    }
  }
}

namespace {

// Up, Down, Left and Right over the rows; shared by the explorer layer and
// the save-as folder picking. True when the key is one of them.
bool moveInTree(cliApp& a, terminal::KeyChord chord) {
  app::State& s = *a.state;
  std::shared_ptr<const std::vector<filetree::Entry>> rows = currentRows(a);
  const auto count = static_cast<int64_t>(rows->size());
  if (chord == kUp || chord == kDown) {
    s.TreeSelection = std::clamp<int64_t>(s.TreeSelection + (chord == kUp ? -1 : 1), 0,
                                          std::max<int64_t>(0, count - 1));
    return true;
  }
  if (chord != kLeft && chord != kRight) return false;
  if (s.TreeSelection < 0 || s.TreeSelection >= count) return true;
  const filetree::Entry& e = (*rows)[static_cast<size_t>(s.TreeSelection)];
  if (isUpRow(e)) return true;
  bool expanded = e.IsDir && !e.Collapsed;
  if (chord == kRight) {
    if (e.IsDir && !expanded) {
      s.TreeExpanded[e.Rel] = true;
      a.treeStale = true;
    }
    return true;
  }
  if (expanded) {
    s.TreeExpanded.erase(e.Rel);
    a.treeStale = true;
    return true;
  }
  std::string parent = paths::Dir(e.Rel);
  if (parent == ".") return true;
  for (int64_t i = 0; i < count; ++i) {
    const filetree::Entry& p = (*rows)[static_cast<size_t>(i)];
    if (p.IsDir && p.Rel == parent) {
      s.TreeSelection = i;
      break;
    }
  }
  return true;
}

}  // namespace

bool cliApp::treeKey(const terminal::Key& key) {
  app::State& s = *state;
  const terminal::KeyChord chord = key.Chord;
  if (chord == ctrlAlt(kUp) && focusTreeSort()) return true;
  if (moveInTree(*this, chord)) return true;
  if (chord == kEnter) {
    activateTreeSelection();
    return true;
  }
  if (chord == ctrl(kC)) {
    copyTreeSelection();
    return true;
  }
  if (chord == kEscape) {
    s.TreeFocused = false;
    return true;
  }
  if (chord != ctrl(kB)) s.TreeFocused = false;
  return false;
}

std::string cliApp::saveAsTreeDirectory(int64_t row) {
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  if (row < 0 || row >= static_cast<int64_t>(rows.size())) return treeRoot;
  const filetree::Entry& e = rows[static_cast<size_t>(row)];
  if (isUpRow(e)) return paths::Dir(treeRoot);
  if (e.IsDir) return paths::Join({treeRoot, e.Rel});
  if (!e.Path.empty()) return paths::Dir(e.Path);
  return treeRoot;
}

void cliApp::setSaveAsDirectory(const std::string& dir) {
  app::State& s = *state;
  if (s.Mode != app::mode::kSaveAs) return;
  std::string name = paths::SaveTargetFor(workspace, s.Prompt).second;
  std::string folder = paths::Clean(dir);
  if (name.empty()) {
    s.Prompt = folder.back() == '/' ? folder : folder + "/";
  } else {
    s.Prompt = paths::Join({folder, name});
  }
  s.ResultIndex = 0;
  s.Confirm.clear();
  s.Message = "Save location: " + paths::DisplayDirectory(folder, home());
  updatePromptResults();
}

bool cliApp::handleSaveAsTreeKey(const terminal::Key& key) {
  app::State& s = *state;
  if (s.Mode != app::mode::kSaveAs || !s.TreeFocused) return false;
  const terminal::KeyChord chord = key.Chord;
  if (moveInTree(*this, chord)) return true;
  if (chord == kEnter) {
    const std::vector<filetree::Entry>& rows = treeEntriesNow();
    int64_t i = s.TreeSelection;
    if (i >= 0 && i < static_cast<int64_t>(rows.size()) && isUpRow(rows[static_cast<size_t>(i)])) {
      treeGoUp();
      setSaveAsDirectory(treeRoot);
    } else {
      setSaveAsDirectory(saveAsTreeDirectory(i));
    }
    s.TreeFocused = false;
    return true;
  }
  s.TreeFocused = false;
  return chord == kEscape;
}

}  // namespace vok
