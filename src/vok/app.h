// The application shell: the application object `cliApp`, the entry and the
// event loop.
//
// One object owns everything the interactive editor knows (the UI state, the
// settings, every cache and timer); the event loop in loop.cpp is its only
// driver, on the main thread, so nothing here takes a lock. Anything that
// touches the outside world in ways tests must control (screen size, clock,
// clipboard, trash, update check, file identity) is a function field, so
// in-process tests replace it with a fake. The operations are split by
// concern over the .cpp files of this folder: keys.cpp (dispatch and focus),
// mouse.cpp (clicks, drags and the wheel), editorkeys.cpp (the editor layer),
// render.cpp (frames), loop.cpp (start-up, the loop and quitting).
// Features with state of their own (the tabs and files, the explorer, the
// previews with their table and hex views, the menus, the about screen, the
// update check, the session) are records in their own headers; the shell owns one of each
// and hands it the few of its functions it needs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "base/error.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "filesync/filesync.h"
#include "platform/wakepipe.h"
#include "render/frame.h"
#include "render/writer.h"
#include "terminal/input.h"
#include "trash/trash.h"
#include "vok/about.h"
#include "vok/explorer.h"
#include "vok/hex.h"
#include "vok/menus.h"
#include "vok/previews.h"
#include "vok/sessionstore.h"
#include "vok/syntaxcolours.h"
#include "vok/tableview.h"
#include "vok/tabs.h"
#include "vok/timer.h"
#include "vok/updates.h"
#include "vok/viewkind.h"

namespace vok {

// Process entry: settles the one-shot modes, else runs the editor. Returns the exit status.
int Main(int argc, char** argv);

// Test seams of the interactive program. The real binary passes none.
struct RunHooks {
  // Called with every input chunk before it is decoded (fault injection in
  // end-to-end tests of the crash handler).
  std::function<void(const std::string& chunk)> beforeInput;
  // Called on the session writer's thread before each background write,
  // while the write is claimed (faults on that thread, or while it writes).
  std::function<void()> beforeSessionWrite;
  // Called first on every helper thread the program starts, with its name
  // ("conversion", "quick-open", "find", "session writer", "update check"):
  // faults on those threads.
  std::function<void(std::string_view thread)> onThreadStart;
};

// The interactive editor; returns the exit status.
int RunEditor(const std::optional<std::string>& path, const RunHooks& hooks = {});

}  // namespace vok

namespace overlays {
class Overlays;
}

namespace vok {

struct cliApp {
  std::unique_ptr<app::State> state = std::make_unique<app::State>();
  std::unique_ptr<config::Config> config = std::make_unique<config::Config>();
  config::Env env;
  mutable std::optional<std::string> homeFolder;
  std::string workspace;
  // Moves a file to the desktop trash (the home trash of `env`).
  std::function<base::Status(const std::string&)> trashFile = [this](const std::string& path) {
    return trash::Move(path, trashEnvironment());
  };
  bool fileIndexReady = false;
  // Replaces the system clipboard writer when set (tests).
  std::function<base::Status(const std::string&)> clipboard;
  // Screen-size provider; when absent the console is asked.
  std::function<std::pair<int, int>()> screen;
  // Reads and stats of open files; tests put a spy in `disk`.
  struct appFileSystem final : filesync::FileSystem {
    std::shared_ptr<const filesync::FileSystem> disk = std::make_shared<filesync::OSFileSystem>();
    base::Result<std::string> ReadFile(const std::string& path) const override {
      return disk->ReadFile(path);
    }
    base::Result<filesync::StatResult> Stat(const std::string& path) const override {
      return disk->Stat(path);
    }
  } fs;
  std::unique_ptr<terminal::InputDecoder> decoder = std::make_unique<terminal::InputDecoder>();

  Timer inputTimer;
  Timer autoSaveTimer;

  // Puts the console back into the mode it had before raw mode; absent until
  // raw mode succeeded.
  std::function<void()> restoreTerm;

  aboutScreen about{*state, aboutActions{
                                .ScreenSize = [this] { return screenSize(); },
                                .Now = [this] { return now(); },
                                .RedrawAll = [this] { frames.Invalidate(); },
                            }};

  updateChecker updates{*state};

  std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); };
  // The key (with the wheel's direction) of the streak that speeds up arrows.
  terminal::KeyChord arrowStreakKey;
  int64_t arrowStreakDirection = 0;
  SystemTime arrowStreakAt;
  int64_t arrowStreak = 0;

  // Set when the program must end; the value is the exit status. The loop
  // ends at the next turn, after the terminal was restored.
  std::optional<int> exitStatus;
  // Writes a frame (or any terminal output) in one write; tests capture it.
  std::function<void(const std::string&)> writeOut;
  // Reduces each frame to what changed since the one the terminal shows.
  render::FrameWriter frames;
  // Sees every frame whole before it is reduced to its changes (tests
  // compare the two streams).
  std::function<void(const std::string&)> frameTap;

  // --- the loop and frames (loop.cpp, render.cpp) ---
  std::pair<int, int> screenSize() const;
  void render();
  void cleanup();
  void scheduleSessionSave();
  // Decodes and handles one chunk of input (the loop's input source).
  void handleInput(const std::string& chunk);
  // The flush timer's action.
  void flushInput();
  // Asks to confirm while a tab has unsaved changes; then saves the session and ends.
  void quit();
  // The display form of a path for messages (workspace- or home-relative).
  std::string displayPath(const std::string& path) const;
  // The home folder: HOME of `env`, else the user database's entry; empty
  // when neither has one. Settled once (at start), so every frame and
  // message agrees on it and none pays for a lookup.
  const std::string& home() const;
  trash::Environment trashEnvironment() const;

  // --- key dispatch (keys.cpp) ---
  void handleKey(const terminal::Key& key);
  BufferRef activeBuffer() const { return tabs.activeBuffer(); }
  void normalKey(const terminal::Key& key);
  bool globalKey(const terminal::Key& key);
  void focusLadder(terminal::KeyChord chord);

  // --- the editor layer (editorkeys.cpp) ---
  void editorKey(const terminal::Key& key);
  void moveEditorCursor(terminal::KeyChord chord, bool extend);
  int64_t arrowStep(terminal::KeyChord chord, int64_t direction = 0);
  void showGoToLine();
  void commitGoToLine();
  void undoActive();
  void redoActive();
  void historyStep(bool undo);
  void selectAllActive();
  int64_t pageSize() const;

  // --- the session (sessionstore.h) ---
  sessionKeeper session{
      *state,
      *config,
      workspace,
      env,
      fs,
      sessionActions{
          .AutoHexBinary = [this](editor::Buffer& b,
                                  std::string_view bytes) { tabs.autoHexBinary(b, bytes); },
      }};

  // --- tabs and files (tabs.h) ---
  fileTabs tabs{
      *state, *config, fs,
      tabActions{
          .RevealActiveFile = [this] { explorer.revealActiveFile(); },
          .DocumentViewOn = [this](const editor::Buffer& b) { return previews.documentViewOn(b); },
          .ShowSaveAs = [this] { showSaveAs(); },
          .DropFileIndex = [this] { dropFileIndex(); },
          .DisplayPath = [this](const std::string& path) { return displayPath(path); },
          .ForgetTabPreview = [this](const BufferRef& b) { previews.forgetTabPreview(b); },
      }};

  // --- clipboard and paste (clipboard.cpp) ---
  base::Status writeClipboard(const std::string& text);
  void copySelection();
  void cutSelection();
  void pasteClipboard();
  void handlePaste(const std::string& text);
  void handleDroppedInput(const std::string& text);

  // --- prompts (prompts.cpp) ---
  // The prompt and menu controller, built on first use (the workspace is
  // only known once start-up has resolved it).
  overlays::Overlays& overlaysNow();
  std::shared_ptr<overlays::Overlays> overlaysCtl;
  // Wakes the loop when the prompts' worker (a big find, the quick-open
  // walk) has news; absent when it could not be made (the work then runs at
  // once).
  std::shared_ptr<platform::WakePipe> promptWake;
  // The loop's side: takes that news; true when the screen changed.
  bool takePromptWork();
  void showPrompt(app::InputMode mode, const std::string& title);
  void showQuickOpen();
  // Walks the workspace for the quick-open index again (see prompts.cpp).
  void buildFileIndex();
  // Files may have changed: the quick-open index and the explorer listing are stale.
  void dropFileIndex();
  void showSaveAs();
  void showFind(bool replace);
  void handlePromptKey(const terminal::Key& key);
  void updatePromptResults();
  void showThemeMenu();
  void handleThemeMenu(const terminal::Key& key);

  // --- mouse and wheel (mouse.cpp) ---
  void handleMouse(const terminal::Key& key);
  void handleWheel(const terminal::Key& key);
  // Puts the cursor of the active buffer under the pointer; `extend` keeps
  // the selection anchor (a drag), otherwise a new anchor starts there.
  void moveCursorFromMouse(bool extend, const terminal::Key& key);

  // --- syntax colours of the tabs (syntaxcolours.h) ---
  syntaxColourer syntaxColours{*config};

  // --- the viewport pass and view switches (viewport.cpp) ---
  // Clamps every scroll position, follows the cursors and fills the frame record.
  render::Frame syncViewport(int64_t columns, int64_t rows);
  void editorView(editor::Buffer& buffer, render::Frame& frame);
  // Folds or unfolds the block under `row` of the active buffer; false when there is none.
  bool toggleFold(int64_t row);
  void toggleOutline();
  void toggleWordWrap();
  // Writes the settings; shows `message`, or the error.
  void saveEditorConfig(const std::string& message);

  // --- previews, with the table and hex views (previews.h) ---
  // The previews own the scroll the table and hex views share, so they come first.
  previewPane previews{
      *state, *config, fs, hex, table,
      previewActions{
          .ActiveBuffer = [this] { return activeBuffer(); },
          .PageSize = [this] { return pageSize(); },
          .ArrowStep = [this](terminal::KeyChord c) { return arrowStep(c); },
          .ScreenColumns = [this] { return int64_t{screenSize().first}; },
          .ShowPrompt = [this](app::InputMode mode,
                               const std::string& title) { showPrompt(mode, title); },
          .OpenFile = [this](const std::string& path) { return tabs.openFile(path); },
          .DropFileIndex = [this] { dropFileIndex(); },
          .Home = [this] { return home(); },
      }};

  hexEditor hex{*state, previews.previewScroll,
                hexActions{
                    .ActiveBuffer = [this] { return activeBuffer(); },
                    .PageSize = [this] { return pageSize(); },
                }};

  // --- the table view (tableview.h) ---
  tableViewer table{
      *state, *config, previews.previewScroll,
      tableActions{
          .PageSize = [this] { return pageSize(); },
          .ScreenColumns = [this] { return int64_t{screenSize().first}; },
          .Follows = [this](const BufferRef& b) { return previews.previewFollows(b); },
      }};

  // --- the explorer (explorer.h) ---
  fileExplorer explorer{
      *state, *config, workspace, fs,
      explorerActions{
          .OpenFile = [this](const std::string& path) { return tabs.openFile(path); },
          .ActiveBuffer = [this] { return activeBuffer(); },
          .ScreenSize = [this] { return screenSize(); },
          .Now = [this] { return now(); },
          .Home = [this] { return home(); },
          .SaveEditorConfig = [this](const std::string& message) { saveEditorConfig(message); },
          .DropFileIndex = [this] { dropFileIndex(); },
          .WriteClipboard = [this](const std::string& text) { return writeClipboard(text); },
          .MoveToTrash = [this](const std::string& path) { return trashFile(path); },
          .CloseCleanTabsOf = [this](const std::string& path) { tabs.closeCleanTabsOf(path); },
          .UpdatePromptResults = [this] { updatePromptResults(); },
          .MenuKey = [this](const std::vector<app::MenuItem>& items,
                            const terminal::Key& key) { fileMenuKey(items, key); },
      }};
  // The keys of a popup menu of these items (the prompts' controller has them).
  void fileMenuKey(const std::vector<app::MenuItem>& items, const terminal::Key& key);

  // --- the popup menus (menus.h): the commands their rows run ---
  menuBar menus{
      *state, *config,
      menuActions{
          .ActiveBuffer = [this] { return activeBuffer(); },
          .ScreenSize = [this] { return screenSize(); },
          .WriteClipboard = [this](const std::string& text) { return writeClipboard(text); },
          .SaveEditorConfig = [this](const std::string& message) { saveEditorConfig(message); },
          .MenuKey = [this](const std::vector<app::MenuItem>& items,
                            const terminal::Key& key) { fileMenuKey(items, key); },
          .FocusTreeSort = [this] { return explorer.focusTreeSort(); },
          .ShowAbout = [this] { about.showAbout(); },
          .CheckForUpdates = [this] { updates.checkForUpdates(env); },
          .ShowThemeMenu = [this] { showThemeMenu(); },
          .Quit = [this] { quit(); },
          .NewFile = [this] { explorer.startNewFile(); },
          .NewTab = [this] { tabs.newBuffer(); },
          .ShowQuickOpen = [this] { showQuickOpen(); },
          .Save = [this] { tabs.saveBuffer(); },
          .ShowSaveAs = [this] { showSaveAs(); },
          .CloseTab = [this] { tabs.closeTab(state->Active); },
          .ReopenClosedTab = [this] { tabs.reopenClosedTab(); },
          .Undo = [this] { undoActive(); },
          .Redo = [this] { redoActive(); },
          .Cut = [this] { cutSelection(); },
          .Copy = [this] { copySelection(); },
          .Paste = [this] { pasteClipboard(); },
          .SelectAll = [this] { selectAllActive(); },
          .ShowPrompt = [this](app::InputMode mode,
                               const std::string& title) { showPrompt(mode, title); },
          .ShowFind = [this](bool replace) { showFind(replace); },
          .PreviewGuard = [this] { return previews.previewGuard(); },
          .PreviewKind = [this](const editor::Buffer& b) { return previews.previewKind(b); },
          .ToggleFileTree = [this] { explorer.toggleFileTree(); },
          .ToggleDotfiles = [this] { explorer.toggleDotfiles(); },
          .ToggleMarkdown = [this] { previews.toggleMarkdownRender(); },
          .ToggleOutline = [this] { toggleOutline(); },
          .ToggleWordWrap = [this] { toggleWordWrap(); },
          .ToggleTableView = [this](editor::Buffer& b) { table.toggleTableView(b); },
          .ToggleHexView = [this](editor::Buffer& b) { hex.toggleHexView(b); },
          .TreeContextMenu = [this] { return explorer.treeContextMenu(); },
          .AutoHexBinary = [this](editor::Buffer& b,
                                  std::string_view bytes) { tabs.autoHexBinary(b, bytes); },
      }};
};

// The terminal modes entered at start, in one write.
inline constexpr char kEnterTerminalModes[] =
    "\033[?1049h"             // alternate screen
    "\033[>1u\033[>1;2m"      // keyboard protocol: disambiguate; modify cursor keys
    "\033[?2004h"             // bracketed paste
    "\033[?1002h\033[?1006h"  // button-event mouse tracking, SGR coordinates
    "\033[5 q";               // blinking bar cursor

// Written by cleanup, in one write, to leave the terminal as we found it.
inline constexpr char kRestoreTerminal[] =
    "\033]0;\007"             // window title cleared
    "\033[>1m\033[<u"         // modify-cursor-keys reset, keyboard flags popped
    "\033[?1006l\033[?1002l"  // mouse reporting off
    "\033[?25h"               // cursor shown
    "\033[0 q"                // default cursor shape
    "\033[?2004l"             // bracketed paste off
    "\033[0m"                 // attributes reset
    "\033[?1049l";            // alternate screen off

}  // namespace vok
