// The popup menus: what each menu lists, which command each row runs, the
// menus' own keys, and the settings switches behind them.
//
// Menus are rebuilt from the current state for every frame and key, so check
// marks and value labels never go stale. A row runs a command of some other
// feature; the menus reach each one through menuActions, so the list of
// commands the menus offer is read in one place.
#pragma once

#include <cstdint>
#include <functional>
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
#include "terminal/input.h"
#include "vok/viewkind.h"

namespace vok {

// What the menus need of the shell: the commands their rows run, and the
// few things they read.
struct menuActions {
  // The tab shown (null when none is open).
  std::function<std::shared_ptr<editor::Buffer>()> ActiveBuffer;
  std::function<std::pair<int, int>()> ScreenSize;
  std::function<base::Status(const std::string&)> WriteClipboard;
  // Writes the settings; shows `message`, or the error.
  std::function<void(const std::string&)> SaveEditorConfig;
  // The keys of a popup menu of these items (the prompts' controller has them).
  std::function<void(const std::vector<app::MenuItem>&, const terminal::Key&)> MenuKey;
  // The explorer's sort control takes the focus; false when it cannot.
  std::function<bool()> FocusTreeSort;

  // The settings menu.
  std::function<void()> ShowAbout, CheckForUpdates, ShowThemeMenu, Quit;
  // The file menu.
  std::function<void()> NewFile, NewTab, ShowQuickOpen, Save, ShowSaveAs, CloseTab, ReopenClosedTab;
  // The edit menu.
  std::function<void()> Undo, Redo, Cut, Copy, Paste, SelectAll;
  std::function<void(app::InputMode, const std::string&)> ShowPrompt;
  std::function<void(bool replace)> ShowFind;
  // Shows the preview's hint and returns true when it refuses the command.
  std::function<bool()> PreviewGuard;
  // The view menu.
  std::function<viewKind(const editor::Buffer&)> PreviewKind;
  std::function<void()> ToggleFileTree, ToggleDotfiles, ToggleMarkdown, ToggleOutline,
      ToggleWordWrap;
  std::function<void(editor::Buffer&)> ToggleTableView, ToggleHexView;
  // The explorer's context menu.
  std::function<std::vector<app::MenuItem>()> TreeContextMenu;
  // A binary file opens in hex when the setting asks for it.
  std::function<void(editor::Buffer&, std::string_view)> AutoHexBinary;
};

class menuBar {
 public:
  menuBar(app::State& state, config::Config& config, menuActions actions)
      : state_(state), config_(config), actions_(std::move(actions)) {}

  // The items of the open popup menu, rebuilt for every frame and key.
  std::vector<app::MenuItem> viewMenuItems();
  // The menu drawn behind an open submenu, with the row that opened it.
  std::optional<std::pair<std::vector<app::MenuItem>, int64_t>> parentMenuFor();
  // Keys of every popup menu but the theme list and the explorer's.
  void handleMenuKey(const terminal::Key& key);
  // Left and right move along the toolbar's menus; false when no toolbar menu is open.
  bool cycleToolbarMenu(terminal::KeyChord chord);
  // The focus ladder's keys while a toolbar menu is open: down leaves it for
  // the tabs (or the explorer's sort control); false when none is open.
  bool menuFocusLadder(terminal::KeyChord chord);
  void showMenu(app::InputMode mode);
  void showShortcutsMenu();
  void showTerminalMappings();
  void showPreferencesMenu();
  void showExperimentalMenu();
  void togglePowerUser();
  void toggleAutoSave();
  void toggleSyntaxColouring();
  void toggleDocumentPreview();
  void toggleImagePreview();
  void copyMappingSequence(const std::string& text);
  void reportBug();

  std::vector<app::MenuItem> settingsMenu();
  std::vector<app::MenuItem> fileMenu();
  std::vector<app::MenuItem> editMenu();
  std::vector<app::MenuItem> viewMenu();
  std::vector<app::MenuItem> helpMenu();
  std::vector<app::MenuItem> preferencesMenu();
  std::vector<app::MenuItem> experimentalMenu();
  std::vector<app::MenuItem> shortcutsMenu();
  std::vector<app::MenuItem> terminalMappingsMenu();

 private:
  void copySelectedMapping();
  void resetHexChoice(const std::function<bool(const editor::Buffer&)>& concerns, bool nowOn);

  app::State& state_;
  config::Config& config_;
  menuActions actions_;
};

// The address "Report a Bug" shows and copies; fixed when the program is built.
const std::string& bugReportAddress();

// The shortcut list laid out for a screen this wide: three columns when they
// fit, else one long list.
std::vector<std::string> shortcutRows(int64_t screenColumns);

}  // namespace vok
