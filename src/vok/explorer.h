// The file explorer: its row list, where its root is, what is expanded and
// selected, the disk watch, the sort control, its keys, clicks and context
// menu with the file operations behind it, the panel's width, and the folder
// picking of the save-as prompt.
//
// The rows are built lazily (only expanded folders are read) and kept until
// something marks them stale, so a frame or a key never lists the disk;
// the disk watch compares the modification times of the listed folders only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/state.h"
#include "base/error.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "filesync/filesync.h"
#include "filetree/filetree.h"
#include "render/frame.h"
#include "terminal/input.h"
#include "vok/timer.h"

namespace vok {

// What the explorer needs of the shell.
struct explorerActions {
  // Opens (or shows) the file in a tab; false, with the reason shown, when it could not.
  std::function<bool(const std::string&)> OpenFile;
  // The tab shown (null when none is open).
  std::function<std::shared_ptr<editor::Buffer>()> ActiveBuffer;
  std::function<std::pair<int, int>()> ScreenSize;
  std::function<SystemTime()> Now;
  // The home folder, for the folder names shown.
  std::function<std::string()> Home;
  // Writes the settings; shows `message`, or the error.
  std::function<void(const std::string&)> SaveEditorConfig;
  // Files may have changed: the quick-open index and the rows are stale.
  std::function<void()> DropFileIndex;
  std::function<base::Status(const std::string&)> WriteClipboard;
  std::function<base::Status(const std::string&)> MoveToTrash;
  // The file went to the trash: its tabs without unsaved changes close.
  std::function<void(const std::string&)> CloseCleanTabsOf;
  // The save-as prompt's target changed: its results follow.
  std::function<void()> UpdatePromptResults;
  // The keys of a popup menu of these items.
  std::function<void(const std::vector<app::MenuItem>&, const terminal::Key&)> MenuKey;
};

class fileExplorer {
 public:
  // `workspace` is the folder the editor was started on; `fs` reads and
  // stats files as the tabs do.
  fileExplorer(app::State& state, config::Config& config, const std::string& workspace,
               const filesync::FileSystem& fs, explorerActions actions)
      : state_(state), config_(config), workspace_(workspace), fs_(fs),
        actions_(std::move(actions)) {}

  // The rows, rebuilt when stale; a ".." row first below a filesystem root.
  const std::vector<filetree::Entry>& treeEntriesNow();
  // The size text of the panel's footer.
  std::string treeStatus(const std::vector<filetree::Entry>& rows) const;
  // The root as shown above the panel; always ends in "/".
  std::string displayTreeRoot() const;
  // True when the listed folders changed on disk since the last check.
  bool checkTreeDisk();
  // The viewport step: clamps the selection and scroll and fills the panel's
  // part of the frame.
  void treeView(render::Frame& frame);

  // The explorer layer of the keys; true when the key was used.
  bool treeKey(const terminal::Key& key);
  // The keys while the sort control has the focus; true when used (any other
  // key lets go of the control and goes on).
  bool treeSortKey(const terminal::Key& key);
  // The explorer's part of the mouse; true when the event was used.
  bool treeMouse(const terminal::Key& key);
  // The wheel over the panel, `amount` rows; a page is `page` rows.
  void treeWheel(int64_t amount, int64_t page);
  // Dragging the panel's edge to column `col` of a screen `columns` wide;
  // the width shows at once and is saved when the button is let go.
  void resizePanel(int64_t col, int64_t columns);
  void endPanelResize();
  // Keys of the context menu.
  void treeMenuKey(const terminal::Key& key);

  void toggleFileTree();
  void toggleDotfiles();
  void setTreeSort(const std::string& sort);
  bool focusTreeSort();
  void treeGoUp();
  void treeGoInto(const std::string& rel);
  void revealActiveFile();
  void activateTreeSelection();
  // The selected row, none for ".." or an index out of range.
  std::optional<filetree::Entry> selectedTreeEntry();
  // The selected file's path, or the selected folder's (root joined with Rel).
  std::string selectedTreePath();

  // The context menu and its file operations.
  void showTreeMenu(int64_t row);
  std::vector<app::MenuItem> treeContextMenu();
  void startNewFile();
  void commitNewFile();
  void startRename();
  void commitRename();
  void duplicateTreeSelection();
  void copyTreeSelection();
  void deleteTreeSelection();

  // While the save-as prompt is open: the folder a row stands for, making a
  // folder the save-as target, and the keys that pick it.
  std::string saveAsTreeDirectory(int64_t row);
  void setSaveAsDirectory(const std::string& dir);
  bool handleSaveAsTreeKey(const terminal::Key& key);

  std::string treeRoot;
  bool treeStale = true;
  // The last built row list (shared with the frame that draws it).
  std::shared_ptr<const std::vector<filetree::Entry>> treeCache;
  // Folder modification times seen by the last disk check; empty optional
  // before the first check.
  std::optional<std::unordered_map<std::string, int64_t>> treeMtimes;
  std::function<base::Result<filesync::StatResult>(const std::string&)> treeStat =
      [](const std::string& path) { return filesync::OSFileSystem().Stat(path); };
  // The selection the last frame scrolled to (−1: scroll to it again).
  int64_t lastTreeSelection = 0;
  bool panelResizing = false;
  // The file being renamed, the folder and row of the file being created,
  // and whether the context menu was opened on empty space.
  std::string renamePath;
  std::string newFileDir;
  int64_t newFileSlot = 0;
  bool treeMenuOnEmpty = false;
  // The last press on a row, for double clicks.
  SystemTime lastTreePress;
  std::string lastTreePressRel;

 private:
  // Up, Down, Left and Right over the rows; true when the key is one of them.
  bool moveInTree(terminal::KeyChord chord);
  // The current rows, held so that they outlive a rebuild the caller causes.
  std::shared_ptr<const std::vector<filetree::Entry>> currentRows();

  app::State& state_;
  config::Config& config_;
  const std::string& workspace_;
  const filesync::FileSystem& fs_;
  explorerActions actions_;
};

// A byte count for people: "512B", "1.5KB", … "PB".
std::string humanSize(int64_t n);

// Two presses on the same explorer entry (Rel) at most 400 ms apart.
bool isDoubleClick(SystemTime last, const std::string& lastRel, SystemTime now,
                   const std::string& rel);

}  // namespace vok
