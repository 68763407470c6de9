// Tabs and the life of a file: open, save, reload, the disk checks, auto-save,
// close, reopen, and moving a tab along the strip.
//
// A file is read once into a shared block: the buffer's lines and its disk
// baseline are views into the same bytes, so a file is held once however
// many snapshots refer to it. Disk checks read a file again only when its
// signature moved on from the one last seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "base/error.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "filesync/filesync.h"

namespace vok {

using BufferRef = std::shared_ptr<editor::Buffer>;

// A tab being dragged along the strip.
struct tabDrag {
  bool active = false;
  int64_t index = 0;
  bool moved = false;
};

// A recently closed tab; `text` is empty for a clean file tab, which is
// reopened from disk.
struct closedTab {
  std::string filename;
  std::string text;
  editor::LineEnding ending = editor::LineEnding::kLF;
  bool dirty = false;
  int64_t row = 0, col = 0, scroll = 0;
};

inline constexpr size_t kClosedTabsKept = 10;

// What the tabs need of the shell.
struct tabActions {
  // The explorer shows the active tab's file.
  std::function<void()> RevealActiveFile;
  // Documents open rendered and the converters know the buffer's extension.
  std::function<bool(const editor::Buffer&)> DocumentViewOn;
  // A tab without a file is saved through the save-as prompt.
  std::function<void()> ShowSaveAs;
  // Files may have changed: the quick-open index and the explorer are stale.
  std::function<void()> DropFileIndex;
  // The display form of a path for messages.
  std::function<std::string(const std::string&)> DisplayPath;
  // A tab closed: its password, conversion and cached preview go with it.
  std::function<void(const BufferRef&)> ForgetTabPreview;
};

class fileTabs {
 public:
  // `fs` reads and stats the open files (tests put a spy behind it).
  fileTabs(app::State& state, const config::Config& config, const filesync::FileSystem& fs,
           tabActions actions)
      : state_(state), config_(config), fs_(fs), actions_(std::move(actions)) {}

  // The tab shown; null when none is open.
  BufferRef activeBuffer() const;
  // Opens the file in a new tab, or shows the tab that has it; false, with
  // the reason shown, when it cannot be read.
  bool openFile(const std::string& path);
  void newBuffer();
  // True when the file was written.
  bool saveBuffer();
  void reloadActiveBuffer();
  // Compares the buffer with its file on disk and takes in what changed;
  // `report` shows the outcome when the buffer is the active one. True when
  // the buffer changed.
  bool syncBufferFromDisk(editor::Buffer& buffer, bool report);
  // The periodic disk check of every tab; true when one changed.
  bool checkOpenFiles();
  // Writes every dirty file tab that has no pending disk change; true when one was written.
  bool autoSaveNow();
  // Writes the buffer's text in place and takes the new disk baseline.
  base::Status writeBufferFile(editor::Buffer& buffer);
  void closeTab(int64_t index);
  // The file is gone (moved to the trash): its tabs without unsaved changes
  // close and leave no record for reopening. The active tab stays the same
  // tab when it is not one of them.
  void closeCleanTabsOf(const std::string& path);
  void rememberClosedTab(const editor::Buffer& buffer);
  void reopenClosedTab();
  BufferRef restoreClosedTab(const std::string& filename, const std::string& text, editor::LineEnding ending,
                             bool dirty);
  // Binary files open in the hex view when the setting asks for it.
  void autoHexBinary(editor::Buffer& buffer, std::string_view text);

  // A left press on tab `index` of the strip: it becomes the active one and
  // may be dragged.
  void pressTab(int64_t index);
  // The dragged tab is over tab `index`: it moves there.
  void dragTabTo(int64_t index);
  // The button was let go; true when the drag moved a tab.
  bool endTabDrag();
  // Moves tab `from` so that it ends up at index `to`; false when nothing moved.
  bool moveTab(int64_t from, int64_t to);
  // Every change of the tab list (a tab added, removed or moved) drops the
  // pending confirmation.
  void tabListChanged();

  tabDrag drag;
  std::vector<closedTab> closedTabs;

 private:
  app::State& state_;
  const config::Config& config_;
  const filesync::FileSystem& fs_;
  tabActions actions_;
};

// Absolute form of a path; the lexically cleaned path when that fails.
std::string absPath(const std::string& path);

}  // namespace vok
