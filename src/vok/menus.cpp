// Popup menus: the rows of each menu, the toolbar's menu keys, and the
// settings switches behind them.
#include <algorithm>
#include <array>
#include <utility>

#include "render/frame.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"
#include "vok/menus.h"
#include "vok/version.h"

#ifndef VOK_BUG_REPORT_ADDRESS
// Guarded so that a definition supplied by the build takes precedence over this default.
#define VOK_BUG_REPORT_ADDRESS ""
#endif

namespace vok {

using namespace terminal::keys;

namespace {

using app::MenuItem;

MenuItem item(std::string label, std::string hint, std::function<void()> run) {
  return MenuItem{std::move(label), std::move(hint), std::move(run)};
}

// A row with no label and an empty Run, which is how copySelectedMapping tells it from a row with
// an action. It still takes up an index, and parentMenuFor counts it.
MenuItem separator() { return MenuItem{}; }

// Rows that can be selected but have nothing to run.
void nothing() {}

std::string mark(bool on) { return on ? "◉ " : "○ "; }

// The menus of the toolbar, left to right.
constexpr std::array<app::InputMode, 5> kToolbarMenus = {app::mode::kSettings, app::mode::kFileMenu,
                                                         app::mode::kEditMenu, app::mode::kViewMenu,
                                                         app::mode::kHelpMenu};

// Submenus such as Preferences are not in the list, so menuFocusLadder leaves their keys alone.
bool isToolbarMenu(app::InputMode mode) {
  return std::find(kToolbarMenus.begin(), kToolbarMenus.end(), mode) != kToolbarMenus.end();
}

// Plain pointers to string literals, so the tables can be constexpr. The text is a description in
// the shortcut tables and an escape sequence in kTerminalMappings.
struct shortcut {
  const char* key;
  const char* text;
};

// Ctrl+I, Ctrl+J and Ctrl+M reach a terminal program as tab, line feed and carriage return, which
// is why their rows name those keys. The size is part of the type: with fewer rows than 13 the
// rest would hold null pointers, which the string building below cannot take.
constexpr std::array<shortcut, 13> kShortcutsA = {{
    {"Ctrl+A", "Select all"},
    {"Ctrl+B", "(tmux)"},
    {"Ctrl+C", "Copy"},
    {"Ctrl+D", "Markdown view"},
    {"Ctrl+E", "Explorer panel"},
    {"Ctrl+F", "Find"},
    {"Ctrl+G", "Go to line"},
    {"Ctrl+H", "Hex editor"},
    {"Ctrl+I", "(tab)"},
    {"Ctrl+J", "(enter)"},
    {"Ctrl+K", "Table view"},
    {"Ctrl+L", "Soft wrap"},
    {"Ctrl+M", "(enter)"},
}};

constexpr std::array<shortcut, 13> kShortcutsB = {{
    {"Ctrl+N", "New file"},
    {"Ctrl+O", "Quick open"},
    {"Ctrl+P", "Power-user mode"},
    {"Ctrl+Q", "Quit"},
    {"Ctrl+R", "Find and replace"},
    {"Ctrl+S", "Save"},
    {"Ctrl+T", "New tab"},
    {"Ctrl+U", "Reload from disk"},
    {"Ctrl+V", "Paste"},
    {"Ctrl+W", "Close tab"},
    {"Ctrl+X", "Cut"},
    {"Ctrl+Y", "Redo"},
    {"Ctrl+Z", "Undo"},
}};

// Kept apart from shortcutColumn because shortcutRows lays these rows out by the room that the
// first two columns leave.
constexpr std::array<shortcut, 8> kShortcutsC = {{
    {"Shift+←→", "Grow selection"},
    {"Shift+↑↓", "Grow selection"},
    {"Ctrl+←→", "(macOS Spaces)"},
    {"Ctrl+↑↓", "(macOS Spaces)"},
    {"Ctrl+Shift+←→", "Select to line edge"},
    {"Ctrl+Shift+↑↓", "Select to doc edge"},
    {"Ctrl+Opt+←→", "Panel"},
    {"Ctrl+Opt+↑↓", "Sort, tab, menu"},
}};

// What a terminal must send for keys whose mapping is set up by hand.
constexpr std::array<shortcut, 10> kTerminalMappings = {{
    {"Shift+↑", "\\033[1;2A"},
    {"Shift+↓", "\\033[1;2B"},
    {"Ctrl+Shift+↑", "\\033[1;6A"},
    {"Ctrl+Shift+↓", "\\033[1;6B"},
    {"Ctrl+Shift+←", "\\033[1;6D"},
    {"Ctrl+Shift+→", "\\033[1;6C"},
    {"Ctrl+Opt+←", "\\033[1;7D"},
    {"Ctrl+Opt+→", "\\033[1;7C"},
    {"Ctrl+Opt+↑", "\\033[1;7A"},
    {"Ctrl+Opt+↓", "\\033[1;7B"},
}};

// Measures terminal cells, not bytes: an arrow takes three bytes in UTF-8, so "Shift+←→" is 12
// bytes for 8 characters and a byte count would pad it wrongly.
template <size_t N>
int64_t keyWidth(const std::array<shortcut, N>& group) {
  int64_t w = 0;
  for (const shortcut& s : group) w = std::max<int64_t>(w, textwidth::StringWidth(s.key));
  return w;
}

template <size_t N>
std::vector<std::string> shortcutColumn(const std::array<shortcut, N>& group) {
  const auto w = static_cast<int>(keyWidth(group));
  std::vector<std::string> lines;
  for (const shortcut& s : group) lines.push_back(terminal::Fill(s.key, w) + " " + s.text);
  return lines;
}

// Gives 0 for an empty list, so an empty column adds nothing to a total.
int64_t widest(const std::vector<std::string>& lines) {
  int64_t w = 0;
  for (const std::string& l : lines) w = std::max<int64_t>(w, textwidth::StringWidth(l));
  return w;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// The string is built once, on the first call, so the reference stays valid for callers to keep.
const std::string& bugReportAddress() {
  static const std::string address = VOK_BUG_REPORT_ADDRESS;
  return address;
}

// Sets three columns side by side when they fit and stacks them otherwise. With arrows one cell
// wide, an 80-column screen leaves 76 cells: the first two columns are 21 and 23 wide, and the
// third has 28. Its longest rows are split over two lines, which makes 21 + 23 + 28 plus 4 for the
// gaps, exactly 76, so they stay side by side.
std::vector<std::string> shortcutRows(int64_t screenColumns) {
  std::array<std::vector<std::string>, 3> columns = {shortcutColumn(kShortcutsA),
                                                     shortcutColumn(kShortcutsB), {}};
  // The floor of 24 keeps the width given to Clip positive on a tiny or unknown screen size.
  const int64_t available = std::max<int64_t>(24, screenColumns - 4);
  const int64_t kc = keyWidth(kShortcutsC);
  // This can go below zero on a narrow screen. Each row of the third column is then split, and the
  // total below decides on stacking.
  const int64_t room = available - (widest(columns[0]) + 2) - (widest(columns[1]) + 2);
  for (const shortcut& s : kShortcutsC) {
    std::string line = terminal::Fill(s.key, static_cast<int>(kc)) + " " + s.text;
    if (textwidth::StringWidth(line) > room) {
      // The key gets a line of its own and the text follows, indented by two. On an 80-column
      // screen "Select to line edge" needs 33 cells, finds 28, and takes 21 this way.
      columns[2].push_back(s.key);
      columns[2].push_back(std::string("  ") + s.text);
    } else {
      columns[2].push_back(std::move(line));
    }
  }
  // Two cells for each gap between columns. This has to agree with the + 2 in room above and in
  // the Fill below, or rows could come out wider than the screen allows.
  int64_t total = 2 * static_cast<int64_t>(columns.size() - 1);
  for (const auto& c : columns) total += widest(c);

  std::vector<std::string> rows;
  if (total > available) {
    for (const auto& c : columns) {
      for (const std::string& l : c) rows.push_back(terminal::Clip(l, static_cast<int>(available)));
    }
    return rows;
  }
  size_t height = 0;
  for (const auto& c : columns) height = std::max(height, c.size());
  for (size_t i = 0; i < height; ++i) {
    std::string row;
    for (size_t k = 0; k < columns.size(); ++k) {
      // A column that has run out gives an empty cell, which is still padded so that the next
      // column keeps its place.
      const std::string cell = i < columns[k].size() ? columns[k][i] : std::string();
      const bool last = k + 1 == columns.size();
      row += last ? cell : terminal::Fill(cell, static_cast<int>(widest(columns[k]) + 2));
    }
    // Where the third column has no cell, the row would end in the padding of the second.
    rows.push_back(trimRight(std::move(row)));
  }
  return rows;
}

// Builds the rows afresh on each call, so marks and labels follow the current settings. A mode
// without a branch here gets the File menu, so a new menu needs its own line.
std::vector<MenuItem> menuBar::viewMenuItems() {
  const app::InputMode m = state_.Mode;
  if (m == app::mode::kSettings) return settingsMenu();
  if (m == app::mode::kEditMenu) return editMenu();
  if (m == app::mode::kViewMenu) return viewMenu();
  if (m == app::mode::kHelpMenu) return helpMenu();
  if (m == app::mode::kPreferences) return preferencesMenu();
  if (m == app::mode::kExperimental) return experimentalMenu();
  if (m == app::mode::kShortcuts) return shortcutsMenu();
  if (m == app::mode::kTerminalMap) return terminalMappingsMenu();
  if (m == app::mode::kTreeMenu) return actions_.TreeContextMenu();
  return fileMenu();
}

// parentMenuFor refers to rows of this list by number, so adding, removing or moving a row here
// means changing the numbers there. The actions capture this, so the rows must not outlive the
// menu bar.
std::vector<MenuItem> menuBar::settingsMenu() {
  return {
      item("About VOK v" + Version() + " · Build " + Build(), "", [this] { actions_.ShowAbout(); }),
      item("Check for updates", "", [this] { actions_.CheckForUpdates(); }),
      separator(),
      item("Theme…", "", [this] { actions_.ShowThemeMenu(); }),
      item("Preferences…", "", [this] { showPreferencesMenu(); }),
      separator(),
      item("Experimental…", "", [this] { showExperimentalMenu(); }),
      separator(),
      item("Quit", "Ctrl+Q", [this] { actions_.Quit(); }),
  };
}

// "Save as…" checks for an open tab itself, while the other rows leave that to the action they
// call.
std::vector<MenuItem> menuBar::fileMenu() {
  return {
      item("New file…", "Ctrl+N", [this] { actions_.NewFile(); }),
      item("New tab", "Ctrl+T", [this] { actions_.NewTab(); }),
      item("Open…", "Ctrl+O", [this] { actions_.ShowQuickOpen(); }),
      item("Save", "Ctrl+S", [this] { actions_.Save(); }),
      item("Save as…", "",
           [this] {
             if (actions_.ActiveBuffer()) {
               actions_.ShowSaveAs();
             } else {
               state_.Message = "No file open";
             }
           }),
      item("Close tab", "Ctrl+W", [this] { actions_.CloseTab(); }),
      item("Reopen closed tab", "", [this] { actions_.ReopenClosedTab(); }),
  };
}

std::vector<MenuItem> menuBar::editMenu() {
  // Wraps an action so that it looks up the tab when the row is run, not when the menu is built.
  // The shared pointer keeps the buffer alive until the action returns, even if its tab is closed
  // meanwhile.
  auto withTab = [this](auto run) {
    return [this, run] {
      std::shared_ptr<editor::Buffer> b = actions_.ActiveBuffer();
      if (!b) {
        state_.Message = "No file open";
        return;
      }
      run(*b);
    };
  };
  // Find opens only where the text can be searched: a read-only preview
  // refuses with its own hint.
  auto findable = [this](editor::Buffer&) { return !actions_.PreviewGuard(); };
  // The lambdas copy findable and run because the rows are used after this function has returned.
  // Cut, Copy and Paste go without the tab check and leave that case to their actions.
  return {
      item("Undo", "Ctrl+Z", withTab([this](editor::Buffer&) { actions_.Undo(); })),
      item("Redo", "Ctrl+Y", withTab([this](editor::Buffer&) { actions_.Redo(); })),
      item("Cut", "Ctrl+X", [this] { actions_.Cut(); }),
      item("Copy", "Ctrl+C", [this] { actions_.Copy(); }),
      item("Paste", "Ctrl+V", [this] { actions_.Paste(); }),
      item("Select all", "Ctrl+A", withTab([this](editor::Buffer&) { actions_.SelectAll(); })),
      separator(),
      item("Find…", "Ctrl+F", withTab([this, findable](editor::Buffer& b) {
             if (findable(b)) actions_.ShowPrompt(app::mode::kFind, "Find in file");
           })),
      item("Find and Replace…", "Ctrl+R", withTab([this, findable](editor::Buffer& b) {
             if (findable(b)) actions_.ShowFind(true);
           })),
  };
}

std::vector<MenuItem> menuBar::viewMenu() {
  std::shared_ptr<editor::Buffer> b = actions_.ActiveBuffer();
  // A tab's own choice wins over the setting, which counts only while the tab has none. With the
  // setting on and the tab's value false the mark is off, unless the tab shows a document preview,
  // which counts as on.
  const bool markdownOn = b ? actions_.PreviewKind(*b) == viewKind::kDocument ||
                                  b->MarkdownView.value_or(config_.OpenMarkdownRendered)
                            : config_.OpenMarkdownRendered;
  const bool tableOn = b ? b->TableView.value_or(config_.OpenCsvTable) : config_.OpenCsvTable;
  // Unlike the two above, this has no setting to fall back on: a tab that has made no choice, or
  // no tab, shows as off.
  const bool hexOn = b && b->HexView.value_or(false);
  // Finds the tab when the row is run, as withTab does in the Edit menu, and holds it for the
  // length of the call.
  auto onTab = [this](std::function<void(editor::Buffer&)> toggle) {
    return [this, toggle = std::move(toggle)] {
      if (std::shared_ptr<editor::Buffer> t = actions_.ActiveBuffer()) {
        toggle(*t);
      } else {
        state_.Message = "No file open";
      }
    };
  };
  return {
      item(mark(config_.FileTree) + "Toggle Explorer Panel", "Ctrl+E",
           [this] { actions_.ToggleFileTree(); }),
      item(mark(config_.ShowDotfiles) + "Toggle Dot Files", "",
           [this] { actions_.ToggleDotfiles(); }),
      separator(),
      item(mark(markdownOn) + "Toggle Markdown", "Ctrl+D", [this] { actions_.ToggleMarkdown(); }),
      item(mark(tableOn) + "Toggle Table View", "Ctrl+K",
           onTab([this](editor::Buffer& t) { actions_.ToggleTableView(t); })),
      item(mark(hexOn) + "Toggle Hex Editor", "Ctrl+H",
           onTab([this](editor::Buffer& t) { actions_.ToggleHexView(t); })),
      item(mark(config_.Outline) + "Toggle Outline Panel", "",
           [this] { actions_.ToggleOutline(); }),
      separator(),
      item(mark(config_.WordWrap) + "Toggle Soft Wrap", "Ctrl+L",
           [this] { actions_.ToggleWordWrap(); }),
      item(mark(config_.SyntaxColouring) + "Toggle Syntax Colours", "",
           [this] { toggleSyntaxColouring(); }),
  };
}

std::vector<MenuItem> menuBar::helpMenu() {
  return {
      item("Show Shortcuts…", "", [this] { showShortcutsMenu(); }),
      item("Terminal Mappings…", "", [this] { showTerminalMappings(); }),
      item("Report a Bug", "", [this] { reportBug(); }),
  };
}

std::vector<MenuItem> menuBar::preferencesMenu() {
  // Each row flips its setting and reports the row's new label.
  auto flip = [this](bool config::Config::*field, const char* label, const char* on,
                     const char* off) {
    // Holds a pointer to the member, so one lambda serves several settings. The label is composed
    // after the flip: with OpenCsvTable true, running the row stores false and reports "CSV/TSV
    // opens: txt". The captured text pointers stay valid because callers pass string literals.
    return [this, field, label, on, off] {
      config::Config& c = config_;
      c.*field = !(c.*field);
      actions_.SaveEditorConfig(std::string(label) + (c.*field ? on : off));
    };
  };
  const config::Config& c = config_;
  return {
      item(std::string("Markdown opens: ") + (c.OpenMarkdownRendered ? "rendered" : "txt"), "",
           flip(&config::Config::OpenMarkdownRendered, "Markdown opens: ", "rendered", "txt")),
      item(std::string("CSV/TSV opens: ") + (c.OpenCsvTable ? "table" : "txt"), "",
           flip(&config::Config::OpenCsvTable, "CSV/TSV opens: ", "table", "txt")),
      item(std::string("Binary opens: ") + (c.OpenBinaryHex ? "hex" : "txt"), "",
           flip(&config::Config::OpenBinaryHex, "Binary opens: ", "hex", "txt")),
      item(std::string("Documents open: ") + (c.OpenDocumentRendered ? "rendered" : "binary"), "",
           [this] { toggleDocumentPreview(); }),
  };
}

std::vector<MenuItem> menuBar::experimentalMenu() {
  return {
      item(mark(config_.ExperimentalImagePreview) + "ASCII image preview", "",
           [this] { toggleImagePreview(); }),
      item(mark(config_.AutoSave) + "Auto-save", "", [this] { toggleAutoSave(); }),
  };
}

// The layout depends on the screen width, so the number of rows can change when the window is
// resized. The rows carry a do-nothing action rather than an empty one, which sets them apart from
// separators.
std::vector<MenuItem> menuBar::shortcutsMenu() {
  std::vector<MenuItem> items;
  for (std::string& row : shortcutRows(actions_.ScreenSize().first))
    items.push_back(item(std::move(row), "", nothing));
  return items;
}

std::vector<MenuItem> menuBar::terminalMappingsMenu() {
  std::vector<MenuItem> items;
  items.push_back(item("Settings→Profiles→Keyboard", "", nothing));
  for (const shortcut& m : kTerminalMappings) {
    // The table's doubled backslashes make this the visible characters \033 and so on, not an
    // escape byte, so what gets copied is text to paste into a terminal's settings. The lambda
    // keeps its own copy.
    std::string sequence = m.text;
    // The hint is what marks a mapping row: copySelectedMapping refuses rows without one, such as
    // the notes above and below.
    items.push_back(item(m.key, sequence + " ⧉", [this, sequence] { copyMappingSequence(sequence); }));
  }
  items.push_back(separator());
  items.push_back(item("Click ⧉ to copy a row", "", nothing));
  items.push_back(item("or press Ctrl+C", "", nothing));
  items.push_back(separator());
  return items;
}

// Gives the Settings rows and the row a submenu was opened from. Counting from 0 with separators
// included, Theme is 3, Preferences 4 and Experimental 6. Other modes, the shortcut and mapping
// lists among them, have no parent and give nullopt.
std::optional<std::pair<std::vector<MenuItem>, int64_t>> menuBar::parentMenuFor() {
  const app::InputMode m = state_.Mode;
  int64_t row = -1;
  if (m == app::mode::kTheme) row = 3;
  if (m == app::mode::kPreferences) row = 4;
  if (m == app::mode::kExperimental) row = 6;
  if (row < 0) return std::nullopt;
  return std::make_pair(settingsMenu(), row);
}

void menuBar::handleMenuKey(const terminal::Key& key) {
  app::State& s = state_;
  const bool submenu = s.Mode == app::mode::kExperimental || s.Mode == app::mode::kPreferences;
  // Escape goes back one level here instead of closing the menu, and the selection returns to the
  // first row, not to the row that opened the submenu.
  if (submenu && key.Chord == kEscape) {
    s.Mode = app::mode::kSettings;
    s.FileMenuIndex = 0;
    return;
  }
  // Has to come before MenuKey so that Ctrl+C on this screen copies the selected mapping.
  if (s.Mode == app::mode::kTerminalMap && key.Chord == ctrl(kC)) {
    copySelectedMapping();
    return;
  }
  actions_.MenuKey(viewMenuItems(), key);
}

// Returns false outside the toolbar's menus, which lets handleKey pass the arrow on to whatever is
// open.
bool menuBar::cycleToolbarMenu(terminal::KeyChord chord) {
  app::State& s = state_;
  auto it = std::find(kToolbarMenus.begin(), kToolbarMenus.end(), s.Mode);
  if (it == kToolbarMenus.end()) return false;
  int64_t i = it - kToolbarMenus.begin();
  int64_t n = static_cast<int64_t>(kToolbarMenus.size());
  // Wraps at both ends: with five menus, left from Settings is (0 + 5 - 1) % 5 = 4, the Help menu,
  // and right from there is 0 again.
  i = chord == kLeft ? (i + n - 1) % n : (i + 1) % n;
  s.Mode = kToolbarMenus[static_cast<size_t>(i)];
  // The menus differ in length, so an old index could point past the end: Settings has nine rows
  // and Help three.
  s.FileMenuIndex = 0;
  return true;
}

bool menuBar::menuFocusLadder(terminal::KeyChord chord) {
  app::State& s = state_;
  if (!isToolbarMenu(s.Mode)) return false;
  // The menu is the top rung, so Up is used up with no effect and cannot reach the menu's own key
  // handling.
  if (chord != ctrlAlt(kDown)) return true;
  s.Mode = app::mode::kNormal;
  // Goes down to the tabs when there are some, and otherwise to the tree's sort control if
  // TreeSortReturn is set. When that refuses the focus, the flag is cleared so that a later step
  // does not try it again.
  if (!s.Tabs.empty()) {
    s.TabsFocused = true;
  } else if (s.TreeSortReturn) {
    if (!actions_.FocusTreeSort()) s.TreeSortReturn = false;
  }
  return true;
}

void menuBar::copyMappingSequence(const std::string& text) {
  base::Status st = actions_.WriteClipboard(text);
  // The error text is stripped of control characters because the message is drawn on the terminal,
  // which could act on them.
  state_.Message = st.ok() ? "Copied " + text + " — paste it into Send Text"
                           : "Copy failed: " + terminal::SanitizeControls(st.error().message());
}

void menuBar::copySelectedMapping() {
  const std::vector<MenuItem> items = terminalMappingsMenu();
  const int64_t i = state_.FileMenuIndex;
  // Run rules out separators and Hint rules out the notes, which have an action that does nothing.
  // The range test comes first because the index is kept apart from the list.
  if (i >= 0 && i < static_cast<int64_t>(items.size()) && items[static_cast<size_t>(i)].Run &&
      !items[static_cast<size_t>(i)].Hint.empty()) {
    items[static_cast<size_t>(i)].Run();
    return;
  }
  state_.Message = "Move to a mapping row first, then Ctrl+C";
}

void menuBar::reportBug() {
  const std::string& address = bugReportAddress();
  base::Status st = actions_.WriteClipboard(address);
  // The address is shown whether or not the copy worked, so it can still be read off the screen.
  state_.Message = "Report bugs to " + address + (st.ok() ? " — address copied" : "");
}

void menuBar::togglePowerUser() {
  // Flipped before saving, so both the stored setting and the message describe the new state.
  // Ctrl+P is among the keys allowed without tabs, so the bar can be brought back with no file
  // open.
  config_.PowerUser = !config_.PowerUser;
  actions_.SaveEditorConfig(config_.PowerUser ? "Power user: menu bar hidden — Ctrl+P restores it"
                                              : "Power user off — menu bar restored");
}

// Opening a menu is only a change of mode: the next viewMenuItems call returns the new rows. The
// selection is reset because the old index belonged to another list.
void menuBar::showMenu(app::InputMode mode) {
  state_.Mode = mode;
  state_.FileMenuIndex = 0;
}

void menuBar::showShortcutsMenu() {
  showMenu(app::mode::kShortcuts);
}
void menuBar::showTerminalMappings() {
  showMenu(app::mode::kTerminalMap);
}
void menuBar::showPreferencesMenu() {
  showMenu(app::mode::kPreferences);
}
void menuBar::showExperimentalMenu() {
  showMenu(app::mode::kExperimental);
}

void menuBar::toggleAutoSave() {
  // The event loop reads this flag after handling input, so the key that turns it on already
  // starts the one-second wait.
  config_.AutoSave = !config_.AutoSave;
  actions_.SaveEditorConfig(
      config_.AutoSave ? "Auto-save on — edits write to disk when typing pauses" : "Auto-save off");
}

void menuBar::toggleSyntaxColouring() {
  config_.SyntaxColouring = !config_.SyntaxColouring;
  actions_.SaveEditorConfig(config_.SyntaxColouring ? "Syntax colours on" : "Syntax colours off");
}

// A tab that a changed preview setting concerns forgets its own hex choice;
// when the preview is now off, a binary file goes back to hex by the rule
// files open with.
void menuBar::resetHexChoice(const std::function<bool(const editor::Buffer&)>& concerns,
                             bool nowOn) {
  for (const std::shared_ptr<editor::Buffer>& b : state_.Tabs) {
    if (!concerns(*b)) continue;
    // Cleared before AutoHexBinary is called, so the rule starts from a tab with no choice of its
    // own. A tab without DiskText has no bytes to judge and stays unset.
    b->HexView.reset();
    if (!nowOn && b->DiskText) actions_.AutoHexBinary(*b, b->DiskText->view());
  }
}

void menuBar::toggleDocumentPreview() {
  // The order matters: the tabs are reset with the new value, since resetHexChoice applies the
  // binary rule only when the preview has just been turned off.
  config_.OpenDocumentRendered = !config_.OpenDocumentRendered;
  resetHexChoice([](const editor::Buffer& b) { return render::isDocumentPreviewName(b.Name()); },
                 config_.OpenDocumentRendered);
  actions_.SaveEditorConfig(config_.OpenDocumentRendered
                                ? "Documents open: rendered (.docx, .pptx, and .pdf as markdown)"
                                : "Documents open: binary");
}

void menuBar::toggleImagePreview() {
  config_.ExperimentalImagePreview = !config_.ExperimentalImagePreview;
  // Same steps as for documents, but only tabs with an image name are touched, so hex choices made
  // in other tabs stay.
  resetHexChoice([](const editor::Buffer& b) { return render::isImagePreviewName(b.Name()); },
                 config_.ExperimentalImagePreview);
  actions_.SaveEditorConfig(
      config_.ExperimentalImagePreview
          ? "ASCII image preview on (PNG, JPEG, and GIF · fits available width)"
          : "ASCII image preview off");
}

}  // namespace vok
