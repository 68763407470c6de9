// The explorer's rows, navigation, disk watch, sort control, keys and the
// folder picking of the save-as prompt. The context menu, its file
// operations and the mouse are in explorerops.cpp.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "base/numeric.h"
#include "filetree/filetree.h"
#include "paths/paths.h"
#include "render/frame.h"
#include "vok/explorer.h"
#include "vok/scroll.h"

namespace vok {

using namespace terminal::keys;
using BufferRef = std::shared_ptr<editor::Buffer>;

namespace {

// The sort control's options, in the order it shows them.
constexpr std::array<const char*, 3> kTreeSorts = {"", "ext", "modified"};

// Recognizes the ".." row that treeEntriesNow puts in front. Its empty Path and directory flag are
// tested along with the name.
bool isUpRow(const filetree::Entry& e) { return e.Rel == ".." && e.IsDir && e.Path.empty(); }

// A relative path that leaves its base: "..", or "../" followed by more.
// (Only a whole ".." element counts: a file named "..notes" is inside.)
bool leavesBase(const std::string& rel) { return rel == ".." || rel.rfind("../", 0) == 0; }

}  // namespace

// The shared pointer keeps this list alive when a rebuild replaces treeCache. Use it where an
// entry is still needed after the tree may have changed.
std::shared_ptr<const std::vector<filetree::Entry>> fileExplorer::currentRows() {
  treeEntriesNow();
  return treeCache;
}

// Rebuilds the list only when it is stale or absent. The returned reference may dangle after the
// next rebuild, so it must not be held across a call that changes the tree.
const std::vector<filetree::Entry>& fileExplorer::treeEntriesNow() {
  if (!treeStale && treeCache) return *treeCache;
  // The disk watch needs its baseline from no later than the first listing,
  // or a file that arrives before the first periodic check is never seen.
  if (!treeMtimes) checkTreeDisk();
  std::vector<filetree::Entry> rows = filetree::LazyEntries(
      treeRoot, state_.TreeExpanded, config_.Ignored, config_.ShowDotfiles, config_.TreeSort);
  // Only at the root of the file system is a folder its own parent, so the ".." row is left out
  // there and the first row is a real entry.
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

std::string fileExplorer::displayTreeRoot() const {
  std::string label = paths::DisplayDirectory(treeRoot, actions_.Home());
  // A label such as "/" already ends in a separator and does not get a second one.
  if (label.empty() || !paths::IsSeparator(label.back())) label += paths::kSeparator;
  return label;
}

std::string humanSize(int64_t n) {
  if (n < 1024) return std::to_string(n) + "B";
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(n);
  int steps = 0;
  // Sizes below 1024 returned above, so at least one division happens and steps - 1 is a valid
  // index; the limit of 5 keeps it within the units. For example, 1536 gives one step, 1.5 and
  // "1.5KB".
  while (value >= 1024 && steps < 5) {
    value /= 1024;
    ++steps;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[steps - 1]);
  return text;
}

std::string fileExplorer::treeStatus(const std::vector<filetree::Entry>& rows) const {
  const app::State& s = state_;
  std::string path;
  // A selected file counts only while the tree has focus. Otherwise, and for a folder or the ".."
  // row, the size is that of the active buffer's file; with no name or a failed Stat the status is
  // empty.
  if (s.TreeFocused && s.TreeSelection >= 0 && s.TreeSelection < static_cast<int64_t>(rows.size())) {
    const filetree::Entry& e = rows[static_cast<size_t>(s.TreeSelection)];
    if (!e.IsDir && !e.Path.empty()) path = e.Path;
  }
  if (path.empty()) {
    if (BufferRef b = actions_.ActiveBuffer()) path = b->Filename;
  }
  if (path.empty()) return "";
  auto st = fs_.Stat(path);
  if (!st.ok()) return "";
  return humanSize(st.value().Size);
}

// Compares the modification times of the root and the expanded folders with those of the previous
// call. Such a time moves when entries are added, removed or renamed, not when a file's content is
// edited in place. The first call only records the baseline and reports no change.
bool fileExplorer::checkTreeDisk() {
  if (!config_.FileTree) return false;
  std::unordered_map<std::string, int64_t> seen;
  auto record = [&](const std::string& dir) {
    // A folder that cannot be read is left out, so its disappearance shows up as a different
    // count.
    auto st = treeStat(dir);
    if (st.ok()) seen[dir] = st.value().MtimeNs;
  };
  record(treeRoot);
  for (const auto& [rel, on] : state_.TreeExpanded) {
    if (on) record(paths::Join({treeRoot, rel}));
  }
  std::optional<std::unordered_map<std::string, int64_t>> before = std::move(treeMtimes);
  treeMtimes = std::move(seen);
  if (!before) return false;
  // With equal counts one folder may still have taken another's place. From {a: 5, b: 7} to {a: 5,
  // c: 9}, c has no old time, is compared as 0 against 9, and counts as a change.
  bool changed = before->size() != treeMtimes->size();
  for (const auto& [dir, mtime] : *treeMtimes) {
    if (changed) break;
    auto it = before->find(dir);
    changed = (it == before->end() ? 0 : it->second) != mtime;
  }
  if (changed) actions_.DropFileIndex();
  return changed;
}

void fileExplorer::toggleFileTree() {
  app::State& s = state_;
  config_.FileTree = !config_.FileTree;
  s.TreeFocused = config_.FileTree;
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;
  // Comes after the switch above, because revealActiveFile returns early when the configured panel
  // has no width.
  if (config_.FileTree) revealActiveFile();
  actions_.SaveEditorConfig("");
}

void fileExplorer::toggleDotfiles() {
  config_.ShowDotfiles = !config_.ShowDotfiles;
  actions_.DropFileIndex();
  actions_.SaveEditorConfig(config_.ShowDotfiles ? "Dotfiles shown" : "Dotfiles hidden");
}

void fileExplorer::setTreeSort(const std::string& sort) {
  // Choosing the current order again neither rebuilds the list nor saves the settings.
  if (sort == config_.TreeSort) return;
  config_.TreeSort = sort;
  treeStale = true;
  actions_.SaveEditorConfig(sort == "ext"        ? "Explorer sorted by extension"
                            : sort == "modified" ? "Explorer sorted by most recent"
                                                 : "Explorer sorted by name");
}

bool fileExplorer::focusTreeSort() {
  app::State& s = state_;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  // The control needs the ".." row and a panel at least 15 columns wide, the same conditions under
  // which treeView lets it keep focus. On failure nothing has been changed yet.
  if (rows.empty() || !isUpRow(rows.front())) return false;
  if (render::treePanelWidth(config_, actions_.ScreenSize().first) < 15) return false;
  s.TreeSortFocused = true;
  auto it = std::find(kTreeSorts.begin(), kTreeSorts.end(), config_.TreeSort);
  // A configured order that is not in the list starts at the first option.
  s.TreeSortIndex = it == kTreeSorts.end() ? 0 : it - kTreeSorts.begin();
  s.TreeSortReturn = false;
  s.TreeFocused = false;
  s.TabsFocused = false;
  // Scrolls to the top so that the ".." row, which the control depends on, is in view.
  s.TreeScroll = 0;
  s.Message = "Explorer sort — Left/Right chooses; Enter applies; Up/Down moves focus";
  return true;
}

void fileExplorer::treeGoUp() {
  app::State& s = state_;
  std::string root = paths::Clean(treeRoot);
  std::string parent = paths::Dir(root);
  // The root of the file system has no parent to go to.
  if (parent == root) return;
  std::string base = paths::Base(root);
  // Keys in TreeExpanded are relative to the tree root, so they get the old root's name in front.
  // Going from /w/app to /w turns "src" into "app/src", and "app" itself is expanded, so the open
  // folders stay open.
  std::unordered_map<std::string, bool> expanded{{base, true}};
  for (const auto& [rel, on] : s.TreeExpanded) {
    if (on) expanded[paths::Join({base, rel})] = true;
  }
  s.TreeExpanded = std::move(expanded);
  treeRoot = parent;
  treeStale = true;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  // Selects the folder just left, so that going up keeps the user's place.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].IsDir && rows[i].Rel == base) {
      s.TreeSelection = static_cast<int64_t>(i);
      break;
    }
  }
  s.Message = "Explorer: " + paths::DisplayDirectory(treeRoot, actions_.Home());
}

// The reverse of treeGoUp: entering "app" turns the key "app/src" into "src" and drops the keys
// outside that folder. The parameter is still read after TreeExpanded has been replaced, so it
// must not refer to one of that map's own keys.
void fileExplorer::treeGoInto(const std::string& rel) {
  app::State& s = state_;
  // The trailing separator keeps "app2/x" from matching when the folder is "app".
  std::string prefix = rel + paths::kSeparator;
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
  s.Message = "Explorer: " + paths::DisplayDirectory(treeRoot, actions_.Home());
}

void fileExplorer::revealActiveFile() {
  app::State& s = state_;
  auto [columns, screenRows] = actions_.ScreenSize();
  if (render::treePanelWidth(config_, columns) == 0) return;
  BufferRef b = actions_.ActiveBuffer();
  if (!b || b->Filename.empty()) return;
  const std::string file = b->Filename;

  std::optional<std::string> rel = paths::Rel(treeRoot, file);
  // When the file is outside the current root, the workspace becomes the root if it contains the
  // file, and otherwise the file's own folder. With root /w/docs, workspace /w and file
  // /w/src/a.c, the root becomes /w and the relative path "src/a.c".
  if (!rel || leavesBase(*rel)) {
    std::optional<std::string> inWorkspace = paths::Rel(workspace_, file);
    if (inWorkspace && !leavesBase(*inWorkspace)) {
      treeRoot = workspace_;
      rel = inWorkspace;
    } else {
      treeRoot = paths::Dir(file);
      rel = paths::Base(file);
    }
    // The old keys were relative to the previous root and would name the wrong folders under the
    // new one.
    s.TreeExpanded.clear();
  }
  // Expands the folders above the file from the inside out: "src/ui/a.c" gives "src/ui", then
  // "src", and stops at ".". The second test ends the walk at a path that is its own parent.
  for (std::string dir = paths::Dir(*rel); dir != "." && dir != paths::Dir(dir); dir = paths::Dir(dir)) {
    s.TreeExpanded[dir] = true;
  }
  // The list must be rebuilt with the new expansions, or the file's row might not be in it.
  treeStale = true;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  int64_t body = screenRows - 2 - (config_.PowerUser ? 0 : 1);
  body = std::max<int64_t>(1, body);
  const auto count = static_cast<int64_t>(rows.size());
  for (int64_t i = 0; i < count; ++i) {
    if (rows[static_cast<size_t>(i)].Path == file) {
      s.TreeSelection = i;
      // Places the file near the middle without scrolling past either end. With row 50, a body of
      // 21 and 100 rows, the scroll is 50 - 10 = 40, within the limit of 79.
      s.TreeScroll = std::clamp<int64_t>(i - body / 2, 0, std::max<int64_t>(0, count - body));
      break;
    }
  }
}

// Returns a copy, which stays valid when the list is rebuilt. The ".." row counts as no selection,
// so a caller cannot act on it as if it were a real folder.
std::optional<filetree::Entry> fileExplorer::selectedTreeEntry() {
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  int64_t i = state_.TreeSelection;
  if (i < 0 || i >= static_cast<int64_t>(rows.size())) return std::nullopt;
  const filetree::Entry& e = rows[static_cast<size_t>(i)];
  if (isUpRow(e)) return std::nullopt;
  return e;
}

std::string fileExplorer::selectedTreePath() {
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e) return std::string();
  // A folder's path is built from the root and its relative path, a file's is taken from its
  // entry.
  return e->IsDir ? paths::Join({treeRoot, e->Rel}) : e->Path;
}

void fileExplorer::activateTreeSelection() {
  app::State& s = state_;
  // Opening the file rebuilds the list; `e` must stay valid until the end.
  std::shared_ptr<const std::vector<filetree::Entry>> rows = currentRows();
  int64_t i = s.TreeSelection;
  if (i < 0 || i >= static_cast<int64_t>(rows->size())) return;
  const filetree::Entry& e = (*rows)[static_cast<size_t>(i)];
  if (isUpRow(e)) {
    treeGoUp();
  } else if (e.IsDir) {
    // Activating a folder makes it the new root; expanding it in place is what Right does in
    // moveInTree.
    treeGoInto(e.Rel);
  } else if (!e.Path.empty()) {
    if (actions_.OpenFile(e.Path)) {
      s.Message = "Opened " + paths::Base(e.Path);
      // Focus leaves the tree only when the file did open, so after a failure the user can pick
      // another row.
      s.TreeFocused = false;
    }
  }
}

// Shared by the explorer layer and the save-as folder picking.
bool fileExplorer::moveInTree(terminal::KeyChord chord) {
  // Returns true for the four plain arrows even when nothing moved, so the callers do not pass
  // them on to another layer; any other chord gives false. The list is held by shared pointer
  // because `e` is used below.
  app::State& s = state_;
  std::shared_ptr<const std::vector<filetree::Entry>> rows = currentRows();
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
  // A file is not expanded, so for Left it behaves like a collapsed folder.
  bool expanded = e.IsDir && !e.Collapsed;
  if (chord == kRight) {
    if (e.IsDir && !expanded) {
      s.TreeExpanded[e.Rel] = true;
      treeStale = true;
    }
    return true;
  }
  if (expanded) {
    // Only this folder's own key is removed. Keys of folders below it remain in TreeExpanded.
    s.TreeExpanded.erase(e.Rel);
    treeStale = true;
    return true;
  }
  // On a file or a collapsed folder Left selects the parent's row, from "src/ui/a.c" to "src/ui".
  // A top-level entry has the parent "." and stays selected.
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

bool fileExplorer::treeKey(const terminal::Key& key) {
  app::State& s = state_;
  const terminal::KeyChord chord = key.Chord;
  // Tried first; if the sort control cannot take focus, the chord goes on through the tests below.
  if (chord == ctrlAlt(kUp) && focusTreeSort()) return true;
  if (moveInTree(chord)) return true;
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
  // A key the tree does not use gives up the focus and is passed on. Ctrl+B is passed on too, but
  // with the tree still focused.
  if (chord != ctrl(kB)) s.TreeFocused = false;
  return false;
}

// Turns a row into the folder to save in: the parent for "..", the folder itself, or the folder
// that holds a file. A row outside the list gives the tree root.
std::string fileExplorer::saveAsTreeDirectory(int64_t row) {
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  if (row < 0 || row >= static_cast<int64_t>(rows.size())) return treeRoot;
  const filetree::Entry& e = rows[static_cast<size_t>(row)];
  if (isUpRow(e)) return paths::Dir(treeRoot);
  if (e.IsDir) return paths::Join({treeRoot, e.Rel});
  if (!e.Path.empty()) return paths::Dir(e.Path);
  return treeRoot;
}

void fileExplorer::setSaveAsDirectory(const std::string& dir) {
  app::State& s = state_;
  if (s.Mode != app::mode::kSaveAs) return;
  // Only the folder is replaced and the file name already typed is kept: "/w/notes.md" with the
  // folder "/tmp" becomes "/tmp/notes.md".
  std::string name = paths::SaveTargetFor(workspace_, s.Prompt, actions_.Home()).second;
  std::string folder = paths::Clean(dir);
  if (name.empty()) {
    // Without a name the prompt ends in a separator, so the name can be typed straight after it;
    // "/" already has one.
    s.Prompt = paths::IsSeparator(folder.back()) ? folder : folder + paths::kSeparator;
  } else {
    s.Prompt = paths::Join({folder, name});
  }
  // The prompt now names another target, so the result index and Confirm left from the old one are
  // reset before the results are updated.
  s.ResultIndex = 0;
  s.Confirm.clear();
  s.Message = "Save location: " + paths::DisplayDirectory(folder, actions_.Home());
  actions_.UpdatePromptResults();
}

bool fileExplorer::handleSaveAsTreeKey(const terminal::Key& key) {
  app::State& s = state_;
  if (s.Mode != app::mode::kSaveAs || !s.TreeFocused) return false;
  const terminal::KeyChord chord = key.Chord;
  if (moveInTree(chord)) return true;
  if (chord == kEnter) {
    const std::vector<filetree::Entry>& rows = treeEntriesNow();
    int64_t i = s.TreeSelection;
    if (i >= 0 && i < static_cast<int64_t>(rows.size()) && isUpRow(rows[static_cast<size_t>(i)])) {
      // On the ".." row the tree itself moves up and its new root becomes the location, whereas a
      // folder row sets the location without being entered. The list is rebuilt by this call, so
      // `rows` must not be read after it.
      treeGoUp();
      setSaveAsDirectory(treeRoot);
    } else {
      setSaveAsDirectory(saveAsTreeDirectory(i));
    }
    s.TreeFocused = false;
    return true;
  }
  // Any other key leaves the tree. Escape is used up by that, so it does not reach the prompt,
  // while the rest are passed on.
  s.TreeFocused = false;
  return chord == kEscape;
}

void fileExplorer::treeView(render::Frame& f) {
  app::State& s = state_;
  const std::vector<filetree::Entry>& rows = treeEntriesNow();
  const auto count = static_cast<int64_t>(rows.size());
  // The panel may have been narrowed or the root changed since the sort control took focus, so its
  // conditions are tested again for this frame.
  if (f.TreeWidth < 15 || rows.empty() || rows.front().Rel != "..") {
    s.TreeSortFocused = false;
    s.TreeSortReturn = false;
  }
  // The list may have become shorter since the last frame, so selection and scroll are brought
  // back into range before they are used.
  s.TreeSelection = base::ClampTo(s.TreeSelection, 0, std::max<int64_t>(0, count - 1));
  s.TreeScroll = base::ClampTo(s.TreeScroll, 0, std::max<int64_t>(0, count - f.BodyRows));
  // Scrolls to the selection only when it has changed. Doing so on each frame would undo scrolling
  // with the wheel.
  if (s.TreeFocused && s.TreeSelection != lastTreeSelection) {
    scrollToShow(s.TreeScroll, f.BodyRows, s.TreeSelection);
  }
  lastTreeSelection = s.TreeSelection;
  f.TreeRoot = displayTreeRoot();
  f.TreeStatus = treeStatus(rows);
  f.TreeEntries = render::EntryList(treeCache);
  if (s.Mode == app::mode::kNewFile) {
    filetree::Entry placeholder;
    // A file name cannot contain a null byte, so this key cannot equal that of a real entry.
    placeholder.Rel = std::string(1, '\0') + "new-file";
    placeholder.Name = s.Prompt;
    // The list may have shrunk since the slot was chosen, and inserting beyond its end would be
    // undefined.
    const int64_t slot = base::ClampTo(newFileSlot, 0, count);
    // The row is added to a copy, because the frame's list shares treeCache and the placeholder
    // must not get into the cache.
    render::EntryList::Rows withPlaceholder = f.TreeEntries.copy();
    withPlaceholder.insert(withPlaceholder.begin() + slot, std::move(placeholder));
    f.TreeEntries = std::move(withPlaceholder);
    scrollToShow(s.TreeScroll, f.BodyRows, slot);
  }
}

bool fileExplorer::treeSortKey(const terminal::Key& key) {
  app::State& s = state_;
  if (!s.TreeSortFocused) return false;
  const terminal::KeyChord chord = key.Chord;
  if (chord == kUp || chord == ctrlAlt(kUp)) {
    s.TreeSortFocused = false;
    // Records that focus left the control upwards. The focus goes to the tabs if there are any,
    // and otherwise to the settings menu at its first item.
    s.TreeSortReturn = true;
    if (!s.Tabs.empty()) {
      s.TabsFocused = true;
    } else {
      s.Mode = app::mode::kSettings;
      s.FileMenuIndex = 0;
    }
    return true;
  }
  if (chord == kDown || chord == ctrlAlt(kDown) || chord == kEscape) {
    s.TreeSortFocused = false;
    s.TreeFocused = true;
    // No row has the index -1, so the next treeView takes the selection as changed and scrolls it
    // back into view; focusing the control had moved the list to the top.
    lastTreeSelection = -1;
    return true;
  }
  if (chord == kLeft || chord == ctrlAlt(kLeft)) {
    // Adding 2 modulo 3 is one step back without going negative: from 0 to 2, from 2 to 1.
    s.TreeSortIndex = (s.TreeSortIndex + 2) % 3;
    return true;
  }
  if (chord == kRight || chord == ctrlAlt(kRight)) {
    s.TreeSortIndex = (s.TreeSortIndex + 1) % 3;
    return true;
  }
  if (chord == kEnter) {
    // The choice takes effect only here. The clamp keeps the index inside the array.
    setTreeSort(kTreeSorts[static_cast<size_t>(std::clamp<int64_t>(s.TreeSortIndex, 0, 2))]);
    return true;
  }
  // Any other key gives up the focus and is left for the next layer to handle.
  s.TreeSortFocused = false;
  return false;
}

void fileExplorer::treeWheel(int64_t amount, int64_t page) {
  app::State& s = state_;
  const auto entries = static_cast<int64_t>(treeEntriesNow().size());
  // Moves the view and leaves the selection alone. The last position still fills the page: 100
  // entries and a page of 21 allow at most 79.
  s.TreeScroll = base::ClampTo(s.TreeScroll + amount, 0, std::max<int64_t>(0, entries - page));
}

void fileExplorer::resizePanel(int64_t col, int64_t columns) {
  // The panel gets at most half the screen and at least 12 columns: on 80 columns, dragging to 60
  // gives 40 and dragging to 5 gives 12. On a very narrow screen the minimum wins over the half.
  int64_t w = std::min<int64_t>(col, columns / 2);
  config_.TreeWidth = w < 13 ? 12 : w;
}

void fileExplorer::endPanelResize() {
  // Does nothing unless a drag is under way. The width is saved once here, not at each step of the
  // drag.
  if (!panelResizing) return;
  panelResizing = false;
  actions_.SaveEditorConfig("");
}

}  // namespace vok
