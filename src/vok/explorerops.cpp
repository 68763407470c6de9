// The explorer's context menu and its file operations (new file, rename,
// duplicate, copy path, move to the trash), and the explorer's share of the
// mouse.
//
// A name typed into the explorer is one plain name: never a path. A "/" or a
// "\" in it, or the names "." and "..", would let the text reach outside the
// folder on screen, so they are refused like an empty name; so are control
// characters.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/utf8.h"
#include "paths/paths.h"
#include "platform/files.h"
#include "platform/trash.h"
#include "render/frame.h"
#include "vok/explorer.h"

namespace vok {

using BufferRef = std::shared_ptr<editor::Buffer>;

namespace {

// Control characters (C0, DEL, C1) are refused too: a name holding ESC or
// BEL would carry them into every listing and terminal that shows it.
bool plainName(const std::string& name) {
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end there,
  // and a name with an embedded NUL would pass.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    return false;
  }
  for (size_t i = 0; i < name.size();) {
    // Tested by code point, not by byte: "É" is C3 89 in UTF-8, and its second byte alone would
    // look like a C1 control and get the name refused.
    const base::Decoded d = base::Decode(std::string_view(name).substr(i));
    if (d.rune < 0x20 || (d.rune >= 0x7f && d.rune <= 0x9f)) return false;
    // At least one byte is consumed each round, so the loop ends whatever size the decoder
    // reports.
    i += static_cast<size_t>(std::max(1, d.size));
  }
  return true;
}

std::string trimmed(const std::string& s) { return std::string(base::TrimSpace(s)); }

// Every Stat failure reads as "not there", so false is no proof that a name is free. The create
// and rename calls below decide that; this mostly picks the message.
bool exists(const filesync::FileSystem& fs, const std::string& path) {
  return fs.Stat(path).ok();
}

// Splits a file name for its copies: "notes.txt" gives "notes" and ".txt".
// A leading dot starts a hidden name, not an extension, so ".env" keeps its
// whole name as the stem and its copies stay hidden.
std::pair<std::string, std::string> stemAndExtension(const std::string& name) {
  // Only the last dot counts: "archive.tar.gz" splits into "archive.tar" and ".gz".
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

constexpr auto kDoubleClick = std::chrono::milliseconds(400);
constexpr int kMaxCopies = 10000;

}  // namespace

bool isDoubleClick(SystemTime last, const std::string& lastRel, SystemTime now,
                   const std::string& rel) {
  return !rel.empty() && rel == lastRel && now - last <= kDoubleClick;
}

// Acts on the current selection, so callers set TreeSelection first; `row` only records the screen
// row of the menu. With ".." or nothing selected, no state changes.
void fileExplorer::showTreeMenu(int64_t row) {
  app::State& s = state_;
  if (!selectedTreeEntry()) return;
  // Like a key, opening a menu moves on from a question the program asked.
  s.Confirm.clear();
  treeMenuOnEmpty = false;
  s.Mode = app::mode::kTreeMenu;
  s.FileMenuIndex = 0;
  s.TreeMenuRow = row;
}

// Built afresh from the selection on each call. Folders get only the first two items, matching the
// operations below, which return at once for a folder.
std::vector<app::MenuItem> fileExplorer::treeContextMenu() {
  if (treeMenuOnEmpty) return {{"New file…", "", [this] { startNewFile(); }}};
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e) return {};
  std::vector<app::MenuItem> items = {{"Rename…", "", [this] { startRename(); }},
                                      {"Copy path", "", [this] { copyTreeSelection(); }}};
  if (!e->IsDir) {
    items.push_back({"Duplicate", "", [this] { duplicateTreeSelection(); }});
    items.push_back({"Move to Trash", "", [this] { deleteTreeSelection(); }});
  }
  return items;
}

void fileExplorer::treeMenuKey(const terminal::Key& key) {
  actions_.MenuKey(treeContextMenu(), key);
}

void fileExplorer::startNewFile() {
  app::State& s = state_;
  newFileDir = treeRoot;
  config_.FileTree = true;
  // The row count is the index just past the last row: with 12 rows the new file's slot is 12.
  newFileSlot = static_cast<int64_t>(treeEntriesNow().size());
  s.TreeFocused = false;
  s.Mode = app::mode::kNewFile;
  s.PromptTitle = "New file in " + paths::Base(treeRoot);
  s.Prompt.clear();
}

// The mode and the pending folder are reset before any check, so the prompt ends on every path, a
// refused name or a failed write included.
void fileExplorer::commitNewFile() {
  app::State& s = state_;
  std::string name = trimmed(s.Prompt);
  s.Mode = app::mode::kNormal;
  std::string dir = std::move(newFileDir);
  // A moved-from string has no specified value, so it is emptied explicitly; an empty folder means
  // that no creation is pending.
  newFileDir.clear();
  if (dir.empty() || !plainName(name)) {
    s.Message = "New file needs a plain file name";
    return;
  }
  std::string path = paths::Join({dir, name});
  // The write itself is the test for a taken name, which leaves no gap between a check and the
  // creation. Existence is looked up only after a failure, to word the message.
  if (base::Status st = platform::WriteFileExclusive(path, "", 0644); !st.ok()) {
    s.Message =
        exists(fs_, path) ? name + " already exists" : "Create failed: " + st.error().message();
    return;
  }
  actions_.DropFileIndex();
  actions_.OpenFile(path);
  s.Message = "Created " + name;
}

void fileExplorer::startRename() {
  app::State& s = state_;
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e) return;
  // The path is fixed here, so the commit renames this entry even if the selection moves while the
  // prompt is open.
  renamePath = selectedTreePath();
  s.Mode = app::mode::kRename;
  s.PromptTitle = "Rename " + e->Name;
  s.Prompt = e->Name;
}

void fileExplorer::commitRename() {
  app::State& s = state_;
  std::string name = trimmed(s.Prompt);
  s.Mode = app::mode::kNormal;
  std::string from = std::move(renamePath);
  renamePath.clear();
  if (from.empty() || !plainName(name)) {
    s.Message = "Rename needs a plain file name";
    return;
  }
  std::string to = paths::Join({paths::Dir(from), name});
  // An unchanged name ends quietly; without this the next test would find the file itself and
  // report its name as taken.
  if (to == from) return;
  if (exists(fs_, to)) {
    s.Message = name + " already exists";
    return;
  }
  // Never replaces: another program may create the target after the check.
  if (int err = platform::trashfs::RenameNoReplace(from, to); err != 0) {
    s.Message = err == EEXIST ? name + " already exists"
                              : "Rename failed: " + std::string(std::strerror(err));
    return;
  }
  // The trailing separator keeps siblings apart: renaming "/p/src" to "/p/lib" turns the tab
  // "/p/src/a.c" into "/p/lib/a.c" but leaves "/p/src2/a.c" alone.
  const std::string inside = from + paths::kSeparator;
  for (const BufferRef& b : s.Tabs) {
    if (b->Filename == from) {
      b->Filename = to;
    } else if (b->Filename.compare(0, inside.size(), inside) == 0) {
      b->Filename = to + b->Filename.substr(from.size());
    }
  }
  actions_.DropFileIndex();
  s.Message = "Renamed to " + name;
}

void fileExplorer::duplicateTreeSelection() {
  app::State& s = state_;
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e || e->IsDir || e->Path.empty()) return;
  // The copy is made from what is read at the path, not from an open tab, so unsaved edits are not
  // in it.
  base::Result<std::string> content = fs_.ReadFile(e->Path);
  if (!content.ok()) {
    s.Message = "Duplicate failed: " + content.error().message();
    return;
  }
  auto [stem, ext] = stemAndExtension(paths::Base(e->Path));
  std::string dir = paths::Dir(e->Path);
  // Tries "notes copy.txt", then "notes copy 2.txt", and so on. Only a name that turns out to
  // exist moves on to the next; any other failure stops the loop, since it would likely repeat for
  // each name.
  for (int n = 1; n <= kMaxCopies; ++n) {
    std::string name = stem + " copy" + (n == 1 ? "" : " " + std::to_string(n)) + ext;
    std::string path = paths::Join({dir, name});
    base::Status st = platform::WriteFileExclusive(path, *content, 0644);
    if (st.ok()) {
      actions_.DropFileIndex();
      s.Message = "Duplicated to " + name;
      return;
    }
    if (!exists(fs_, path)) {
      s.Message = "Duplicate failed: " + st.error().message();
      return;
    }
  }
  s.Message = "Duplicate failed: too many copies of " + paths::Base(e->Path);
}

void fileExplorer::copyTreeSelection() {
  app::State& s = state_;
  std::string path = selectedTreePath();
  if (path.empty()) return;
  base::Status st = actions_.WriteClipboard(path);
  s.Message = st.ok() ? "Copied " + path : "Copy failed: " + st.error().message();
}

void fileExplorer::deleteTreeSelection() {
  app::State& s = state_;
  std::optional<filetree::Entry> e = selectedTreeEntry();
  if (!e || e->IsDir || e->Path.empty()) return;
  // Tabs and rows are touched only after the move succeeded, so a failure leaves the file's tabs
  // open.
  if (base::Status st = actions_.MoveToTrash(e->Path); !st.ok()) {
    s.Popup = "Could not move " + e->Name + " to Trash: " + st.error().message();
    return;
  }
  actions_.CloseCleanTabsOf(e->Path);
  actions_.DropFileIndex();
  s.Popup = "Moved " + e->Name + " to Trash";
}

// Handles left and right presses only, in this order: the right button in any mode, then the
// save-as prompt, then normal mode. Popup and focus flags are cleared even when the result is
// false and the event goes on to others.
bool fileExplorer::treeMouse(const terminal::Key& key) {
  app::State& s = state_;
  if (s.Mode == app::mode::kAbout || !key.Pressed) return false;
  // The low two bits hold the button (0 left, 2 right) and 32 marks motion: 34 is a drag with the
  // right button, and is ignored.
  const int64_t button = key.Button & 3;
  const bool motion = (key.Button & 32) != 0;
  if (motion || (button != 0 && button != 2)) return false;
  s.Popup.clear();
  s.TabsFocused = false;
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;

  auto [columns, rows] = actions_.ScreenSize();
  const int64_t top = config_.PowerUser ? 2 : 3;
  const bool textRow = key.Row >= top && key.Row <= rows - 1;
  const int64_t width = render::treePanelWidth(config_, columns);
  auto hitTree = [&]() -> const app::TreeHit* {
    for (const app::TreeHit& h : s.TreeHits) {
      if (app::Hits(h, key.Col, key.Row)) return &h;
    }
    return nullptr;
  };
  auto hitSort = [&]() -> const app::TreeSortHit* {
    for (const app::TreeSortHit& h : s.TreeSortHits) {
      if (app::Hits(h, key.Col, key.Row)) return &h;
    }
    return nullptr;
  };

  if (button == 2) {
    // A right press while the menu is open closes it and may open it again at the new place; in
    // any other mode the press is swallowed.
    if (s.Mode == app::mode::kTreeMenu) s.Mode = app::mode::kNormal;
    if (s.Mode != app::mode::kNormal) return true;
    if (hitTree()) {
      // Screen row to list index: with the list starting at row 3 and scrolled by 10, a press on
      // row 5 selects 5 - 3 + 10 = 12.
      s.TreeSelection = key.Row - top + s.TreeScroll;
      s.TreeFocused = true;
      showTreeMenu(key.Row);
    } else if (width >= 1 && key.Col < width && textRow) {
      // Set up by hand because showTreeMenu needs a selected entry and resets this flag. The
      // panel's last column is excluded here, and the text click further down starts beyond it.
      treeMenuOnEmpty = true;
      s.Confirm.clear();
      s.Mode = app::mode::kTreeMenu;
      s.FileMenuIndex = 0;
      s.TreeMenuRow = key.Row;
    }
    return true;
  }

  if (s.Mode == app::mode::kSaveAs) {
    if (const app::TreeSortHit* sort = hitSort()) {
      setTreeSort(sort->Mode);
      return true;
    }
    const app::TreeHit* hit = hitTree();
    if (!hit) {
      // A press outside the tree gives the focus back and is left for the caller to handle.
      s.TreeFocused = false;
      return false;
    }
    app::TreeHit h = *hit;
    s.TreeSelection = key.Row - top + s.TreeScroll;
    s.TreeFocused = true;
    if (h.Rel == "..") {
      treeGoUp();
      // Must follow treeGoUp, since it passes on the root which that call may have changed.
      setSaveAsDirectory(treeRoot);
      return true;
    }
    setSaveAsDirectory(saveAsTreeDirectory(s.TreeSelection));
    if (h.IsDir) {
      // Looking up an unknown folder inserts false, which the else branch turns into true;
      // collapsing erases the key again.
      if (s.TreeExpanded[h.Rel]) {
        s.TreeExpanded.erase(h.Rel);
      } else {
        s.TreeExpanded[h.Rel] = true;
      }
      treeStale = true;
    }
    return true;
  }

  if (s.Mode != app::mode::kNormal) return false;
  if (s.TreeIconHit.Row >= 1 && app::Hits(s.TreeIconHit, key.Col, key.Row)) {
    // The icon opens the menu for the row already selected; the pointer's row does not change the
    // selection.
    showTreeMenu(key.Row);
    return true;
  }
  if (const app::TreeSortHit* sort = hitSort()) {
    setTreeSort(sort->Mode);
    return true;
  }
  const app::TreeHit* hit = hitTree();
  if (!hit) {
    // A click into the text takes the focus back from the explorer.
    if (textRow && key.Col > width) s.TreeFocused = false;
    return false;
  }
  app::TreeHit h = *hit;
  s.TreeSelection = key.Row - top + s.TreeScroll;
  s.TreeFocused = true;
  SystemTime t = actions_.Now();
  bool twice = isDoubleClick(lastTreePress, lastTreePressRel, t, h.Rel);
  lastTreePress = t;
  // A completed double click stores an empty name, which never matches. Of three presses at 0, 300
  // and 600 ms, the second is a double click and the third starts a new pair.
  lastTreePressRel = twice ? std::string() : h.Rel;
  if (h.Rel == "..") {
    if (twice) treeGoUp();
  } else if (h.IsDir) {
    // Folders toggle on each press, so a double click leaves one as it was; files and ".." act
    // only on the second press.
    if (s.TreeExpanded[h.Rel]) {
      s.TreeExpanded.erase(h.Rel);
    } else {
      s.TreeExpanded[h.Rel] = true;
    }
    treeStale = true;
  } else if (twice && !h.Path.empty() && actions_.OpenFile(h.Path)) {
    // Reached only when the file opened, so the reason OpenFile shows for a failure is not
    // overwritten and the explorer keeps the focus.
    s.Message = "Opened " + paths::Base(h.Path);
    s.TreeFocused = false;
  }
  return true;
}

}  // namespace vok
