// Popup menus: what each menu lists, which operation each row runs, and the
// settings switches behind them. Menus are rebuilt from the current state for
// every frame and key, so check marks and value labels never go stale.
#include <algorithm>
#include <array>
#include <utility>

#include "overlays/overlays.h"
#include "render/frame.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"
#include "vok/app.h"
#include "vok/version.h"

#ifndef VOK_BUG_REPORT_ADDRESS
#define VOK_BUG_REPORT_ADDRESS ""
#endif

namespace vok {

using namespace terminal::keys;

namespace {

using app::MenuItem;

MenuItem item(std::string label, std::string hint, std::function<void()> run) {
  return MenuItem{std::move(label), std::move(hint), std::move(run)};
}

MenuItem separator() { return MenuItem{}; }

// Rows that can be selected but have nothing to run.
void nothing() {}

std::string mark(bool on) { return on ? "◉ " : "○ "; }

struct shortcut {
  const char* key;
  const char* text;
};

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

const std::string& bugReportAddress() {
  static const std::string address = VOK_BUG_REPORT_ADDRESS;
  return address;
}

std::vector<std::string> shortcutRows(int64_t screenColumns) {
  std::array<std::vector<std::string>, 3> columns = {shortcutColumn(kShortcutsA),
                                                     shortcutColumn(kShortcutsB), {}};
  const int64_t available = std::max<int64_t>(24, screenColumns - 4);
  const int64_t kc = keyWidth(kShortcutsC);
  const int64_t room = available - (widest(columns[0]) + 2) - (widest(columns[1]) + 2);
  for (const shortcut& s : kShortcutsC) {
    std::string line = terminal::Fill(s.key, static_cast<int>(kc)) + " " + s.text;
    if (textwidth::StringWidth(line) > room) {
      columns[2].push_back(s.key);
      columns[2].push_back(std::string("  ") + s.text);
    } else {
      columns[2].push_back(std::move(line));
    }
  }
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
      const std::string cell = i < columns[k].size() ? columns[k][i] : std::string();
      const bool last = k + 1 == columns.size();
      row += last ? cell : terminal::Fill(cell, static_cast<int>(widest(columns[k]) + 2));
    }
    rows.push_back(trimRight(std::move(row)));
  }
  return rows;
}

std::vector<MenuItem> cliApp::viewMenuItems() {
  const app::InputMode m = state->Mode;
  if (m == app::mode::kSettings) return settingsMenu();
  if (m == app::mode::kEditMenu) return editMenu();
  if (m == app::mode::kViewMenu) return viewMenu();
  if (m == app::mode::kHelpMenu) return helpMenu();
  if (m == app::mode::kPreferences) return preferencesMenu();
  if (m == app::mode::kExperimental) return experimentalMenu();
  if (m == app::mode::kShortcuts) return shortcutsMenu();
  if (m == app::mode::kTerminalMap) return terminalMappingsMenu();
  if (m == app::mode::kTreeMenu) return explorer.treeContextMenu();
  return fileMenu();
}

std::vector<MenuItem> cliApp::settingsMenu() {
  return {
      item("About VOK v" + Version() + " · Build " + Build(), "", [this] { about.showAbout(); }),
      item("Check for updates", "", [this] { updates.checkForUpdates(env); }),
      separator(),
      item("Theme…", "", [this] { overlaysNow().ShowThemeMenu(); }),
      item("Preferences…", "", [this] { showPreferencesMenu(); }),
      separator(),
      item("Experimental…", "", [this] { showExperimentalMenu(); }),
      separator(),
      item("Quit", "Ctrl+Q", [this] { quit(); }),
  };
}

std::vector<MenuItem> cliApp::fileMenu() {
  return {
      item("New file…", "Ctrl+N", [this] { explorer.startNewFile(); }),
      item("New tab", "Ctrl+T", [this] { tabs.newBuffer(); }),
      item("Open…", "Ctrl+O", [this] { showQuickOpen(); }),
      item("Save", "Ctrl+S", [this] { tabs.saveBuffer(); }),
      item("Save as…", "",
           [this] {
             if (activeBuffer()) {
               showSaveAs();
             } else {
               state->Message = "No file open";
             }
           }),
      item("Close tab", "Ctrl+W", [this] { tabs.closeTab(state->Active); }),
      item("Reopen closed tab", "", [this] { tabs.reopenClosedTab(); }),
  };
}

std::vector<MenuItem> cliApp::editMenu() {
  auto withTab = [this](auto run) {
    return [this, run] {
      BufferRef b = activeBuffer();
      if (!b) {
        state->Message = "No file open";
        return;
      }
      run(*b);
    };
  };
  // Find opens only where the text can be searched: a read-only preview
  // refuses with its own hint.
  auto findable = [this](editor::Buffer&) { return !previews.previewGuard(); };
  return {
      item("Undo", "Ctrl+Z", withTab([this](editor::Buffer&) { undoActive(); })),
      item("Redo", "Ctrl+Y", withTab([this](editor::Buffer&) { redoActive(); })),
      item("Cut", "Ctrl+X", [this] { cutSelection(); }),
      item("Copy", "Ctrl+C", [this] { copySelection(); }),
      item("Paste", "Ctrl+V", [this] { pasteClipboard(); }),
      item("Select all", "Ctrl+A", withTab([this](editor::Buffer&) { selectAllActive(); })),
      separator(),
      item("Find…", "Ctrl+F", withTab([this, findable](editor::Buffer& b) {
             if (findable(b)) showPrompt(app::mode::kFind, "Find in file");
           })),
      item("Find and Replace…", "Ctrl+R", withTab([this, findable](editor::Buffer& b) {
             if (findable(b)) showFind(true);
           })),
  };
}

std::vector<MenuItem> cliApp::viewMenu() {
  BufferRef b = activeBuffer();
  const bool markdownOn = b ? previews.previewKind(*b) == viewKind::kDocument ||
                                  b->MarkdownView.value_or(config->OpenMarkdownRendered)
                            : config->OpenMarkdownRendered;
  const bool tableOn = b ? b->TableView.value_or(config->OpenCsvTable) : config->OpenCsvTable;
  const bool hexOn = b && b->HexView.value_or(false);
  auto onTab = [this](std::function<void(editor::Buffer&)> toggle) {
    return [this, toggle = std::move(toggle)] {
      if (BufferRef t = activeBuffer()) {
        toggle(*t);
      } else {
        state->Message = "No file open";
      }
    };
  };
  return {
      item(mark(config->FileTree) + "Toggle Explorer Panel", "Ctrl+E",
           [this] { explorer.toggleFileTree(); }),
      item(mark(config->ShowDotfiles) + "Toggle Dot Files", "",
           [this] { explorer.toggleDotfiles(); }),
      separator(),
      item(mark(markdownOn) + "Toggle Markdown", "Ctrl+D",
           [this] { previews.toggleMarkdownRender(); }),
      item(mark(tableOn) + "Toggle Table View", "Ctrl+K",
           onTab([this](editor::Buffer& t) { table.toggleTableView(t); })),
      item(mark(hexOn) + "Toggle Hex Editor", "Ctrl+H",
           onTab([this](editor::Buffer& t) { hex.toggleHexView(t); })),
      item(mark(config->Outline) + "Toggle Outline Panel", "", [this] { toggleOutline(); }),
      separator(),
      item(mark(config->WordWrap) + "Toggle Soft Wrap", "Ctrl+L", [this] { toggleWordWrap(); }),
  };
}

std::vector<MenuItem> cliApp::helpMenu() {
  return {
      item("Show Shortcuts…", "", [this] { showShortcutsMenu(); }),
      item("Terminal Mappings…", "", [this] { showTerminalMappings(); }),
      item("Report a Bug", "", [this] { reportBug(); }),
  };
}

std::vector<MenuItem> cliApp::preferencesMenu() {
  // Each row flips its setting and reports the row's new label.
  auto flip = [this](bool config::Config::*field, const char* label, const char* on,
                     const char* off) {
    return [this, field, label, on, off] {
      config::Config& c = *config;
      c.*field = !(c.*field);
      saveEditorConfig(std::string(label) + (c.*field ? on : off));
    };
  };
  const config::Config& c = *config;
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

std::vector<MenuItem> cliApp::experimentalMenu() {
  return {
      item(mark(config->ExperimentalImagePreview) + "ASCII image preview", "",
           [this] { toggleImagePreview(); }),
      item(mark(config->AutoSave) + "Auto-save", "", [this] { toggleAutoSave(); }),
  };
}

std::vector<MenuItem> cliApp::shortcutsMenu() {
  std::vector<MenuItem> items;
  for (std::string& row : shortcutRows(screenSize().first)) items.push_back(item(std::move(row), "", nothing));
  return items;
}

std::vector<MenuItem> cliApp::terminalMappingsMenu() {
  std::vector<MenuItem> items;
  items.push_back(item("Settings→Profiles→Keyboard", "", nothing));
  for (const shortcut& m : kTerminalMappings) {
    std::string sequence = m.text;
    items.push_back(item(m.key, sequence + " ⧉", [this, sequence] { copyMappingSequence(sequence); }));
  }
  items.push_back(separator());
  items.push_back(item("Click ⧉ to copy a row", "", nothing));
  items.push_back(item("or press Ctrl+C", "", nothing));
  items.push_back(separator());
  return items;
}

std::optional<std::pair<std::vector<MenuItem>, int64_t>> cliApp::parentMenuFor() {
  const app::InputMode m = state->Mode;
  int64_t row = -1;
  if (m == app::mode::kTheme) row = 3;
  if (m == app::mode::kPreferences) row = 4;
  if (m == app::mode::kExperimental) row = 6;
  if (row < 0) return std::nullopt;
  return std::make_pair(settingsMenu(), row);
}

void cliApp::handleMenuKey(const terminal::Key& key) {
  app::State& s = *state;
  const bool submenu = s.Mode == app::mode::kExperimental || s.Mode == app::mode::kPreferences;
  if (submenu && key.Chord == kEscape) {
    s.Mode = app::mode::kSettings;
    s.FileMenuIndex = 0;
    return;
  }
  if (s.Mode == app::mode::kTerminalMap && key.Chord == ctrl(kC)) {
    copySelectedMapping();
    return;
  }
  overlaysNow().HandleFileMenu(viewMenuItems(), key);
}

void cliApp::copyMappingSequence(const std::string& text) {
  base::Status st = writeClipboard(text);
  state->Message = st.ok() ? "Copied " + text + " — paste it into Send Text"
                           : "Copy failed: " + terminal::SanitizeControls(st.error().message());
}

void cliApp::copySelectedMapping() {
  const std::vector<MenuItem> items = terminalMappingsMenu();
  const int64_t i = state->FileMenuIndex;
  if (i >= 0 && i < static_cast<int64_t>(items.size()) && items[static_cast<size_t>(i)].Run &&
      !items[static_cast<size_t>(i)].Hint.empty()) {
    items[static_cast<size_t>(i)].Run();
    return;
  }
  state->Message = "Move to a mapping row first, then Ctrl+C";
}

void cliApp::reportBug() {
  const std::string& address = bugReportAddress();
  base::Status st = writeClipboard(address);
  state->Message = "Report bugs to " + address + (st.ok() ? " — address copied" : "");
}

void cliApp::togglePowerUser() {
  config->PowerUser = !config->PowerUser;
  saveEditorConfig(config->PowerUser ? "Power user: menu bar hidden — Ctrl+P restores it"
                                     : "Power user off — menu bar restored");
}

void cliApp::showMenu(app::InputMode mode) {
  state->Mode = mode;
  state->FileMenuIndex = 0;
}

void cliApp::showShortcutsMenu() { showMenu(app::mode::kShortcuts); }
void cliApp::showTerminalMappings() { showMenu(app::mode::kTerminalMap); }
void cliApp::showPreferencesMenu() { showMenu(app::mode::kPreferences); }
void cliApp::showExperimentalMenu() { showMenu(app::mode::kExperimental); }

void cliApp::toggleAutoSave() {
  config->AutoSave = !config->AutoSave;
  saveEditorConfig(config->AutoSave ? "Auto-save on — edits write to disk when typing pauses"
                                    : "Auto-save off");
}

// A tab that a changed preview setting concerns forgets its own hex choice;
// when the preview is now off, a binary file goes back to hex by the rule
// files open with.
void cliApp::resetHexChoice(const std::function<bool(const editor::Buffer&)>& concerns, bool nowOn) {
  for (const BufferRef& b : state->Tabs) {
    if (!concerns(*b)) continue;
    b->HexView.reset();
    if (!nowOn && b->DiskText) tabs.autoHexBinary(*b, b->DiskText->view());
  }
}

void cliApp::toggleDocumentPreview() {
  config->OpenDocumentRendered = !config->OpenDocumentRendered;
  resetHexChoice([](const editor::Buffer& b) { return render::isDocumentPreviewName(b.Name()); },
                 config->OpenDocumentRendered);
  saveEditorConfig(config->OpenDocumentRendered
                       ? "Documents open: rendered (.docx, .pptx, and .pdf as markdown)"
                       : "Documents open: binary");
}

void cliApp::toggleImagePreview() {
  config->ExperimentalImagePreview = !config->ExperimentalImagePreview;
  resetHexChoice([](const editor::Buffer& b) { return render::isImagePreviewName(b.Name()); },
                 config->ExperimentalImagePreview);
  saveEditorConfig(config->ExperimentalImagePreview
                       ? "ASCII image preview on (PNG, JPEG, and GIF · fits available width)"
                       : "ASCII image preview off");
}

}  // namespace vok
