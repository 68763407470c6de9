// Key dispatch: which layer gets a key, and the keyboard focus ladder.
#include <algorithm>
#include <array>

#include "render/menus.h"
#include "terminal/theme.h"
#include "vok/app.h"

namespace vok {

namespace {

using app::mode::kEditMenu;
using app::mode::kFileMenu;
using app::mode::kHelpMenu;
using app::mode::kNormal;
using app::mode::kSettings;
using app::mode::kViewMenu;

constexpr std::array<app::InputMode, 5> kToolbarMenus = {kSettings, kFileMenu, kEditMenu, kViewMenu,
                                                       kHelpMenu};

bool isToolbarMenu(app::InputMode mode) {
  return std::find(kToolbarMenus.begin(), kToolbarMenus.end(), mode) != kToolbarMenus.end();
}

bool isLadderKey(const std::string& name) {
  return name == "ctrl-alt-up" || name == "ctrl-alt-down" || name == "ctrl-alt-left" ||
         name == "ctrl-alt-right";
}

// With no tab open only these keys go on.
bool allowedWithoutTabs(const std::string& name, bool treeFocused) {
  static const char* const kAlways[] = {"ctrl-b", "ctrl-d", "ctrl-e", "ctrl-h", "ctrl-k",
                                        "ctrl-l", "ctrl-n", "ctrl-o", "ctrl-p", "ctrl-q",
                                        "ctrl-t", "ctrl-w", "ctrl-alt-up", "ctrl-alt-left",
                                        "ctrl-alt-right"};
  static const char* const kTree[] = {"up", "down", "left", "right", "enter", "ctrl-c", "escape"};
  for (const char* k : kAlways) {
    if (name == k) return true;
  }
  if (treeFocused) {
    for (const char* k : kTree) {
      if (name == k) return true;
    }
  }
  return false;
}

}  // namespace

BufferRef cliApp::activeBuffer() const {
  const app::State& s = *state;
  if (s.Tabs.empty() || s.Active < 0 || s.Active >= static_cast<int64_t>(s.Tabs.size())) {
    return nullptr;
  }
  return s.Tabs[static_cast<size_t>(s.Active)];
}

bool cliApp::cycleToolbarMenu(const std::string& name) {
  app::State& s = *state;
  auto it = std::find(kToolbarMenus.begin(), kToolbarMenus.end(), s.Mode);
  if (it == kToolbarMenus.end()) return false;
  int64_t i = it - kToolbarMenus.begin();
  int64_t n = static_cast<int64_t>(kToolbarMenus.size());
  i = name == "left" ? (i + n - 1) % n : (i + 1) % n;
  s.Mode = kToolbarMenus[static_cast<size_t>(i)];
  s.FileMenuIndex = 0;
  return true;
}

bool cliApp::menuFocusLadder(const std::string& name) {
  app::State& s = *state;
  if (!isToolbarMenu(s.Mode)) return false;
  if (name != "ctrl-alt-down") return true;
  s.Mode = kNormal;
  if (!s.Tabs.empty()) {
    s.TabsFocused = true;
  } else if (s.TreeSortReturn) {
    if (!focusTreeSort()) s.TreeSortReturn = false;
  }
  return true;
}

void cliApp::handleKey(const terminal::Key& key) {
  app::State& s = *state;
  const std::string& name = key.Name;

  if (s.Mode == app::mode::kAbout) {
    if (name == "mouse") {
      handleMouse(key);
    } else {
      closeAbout();
    }
    return;
  }
  if (name == "wheel") {
    handleWheel(key);
    return;
  }
  if (name == "hwheel") {
    BufferRef b = activeBuffer();
    if (s.Mode == kNormal && !s.TreeFocused && b) {
      viewKind kind = previewKind(*b);
      if (isTableKind(kind)) tableScrollCol += key.Direction;
    }
    return;
  }
  if (name == "mouse") {
    handleMouse(key);
    return;
  }
  if (name == "ctrl-q" && s.Mode != kNormal) {
    s.Mode = kNormal;
    quit();
    return;
  }
  if (s.Mode == app::mode::kTheme) {
    if (name == "escape") {
      terminal::ApplyTheme(s.ThemeOriginal);
      s.Mode = kNormal;
      s.Message.clear();
    } else {
      handleThemeMenu(key);
    }
    return;
  }
  if ((name == "left" || name == "right") && cycleToolbarMenu(name)) return;
  if ((name == "ctrl-alt-down" || name == "ctrl-alt-up") && menuFocusLadder(name)) return;
  if (s.Mode == app::mode::kTreeMenu) {
    treeMenuKey(key);
    return;
  }
  if (render::IsMenuMode(s.Mode)) {
    handleMenuKey(key);
    return;
  }
  if (name == "enter") {
    if (s.Mode == app::mode::kGoto) {
      commitGoToLine();
      return;
    }
    if (s.Mode == app::mode::kRename) {
      commitRename();
      return;
    }
    if (s.Mode == app::mode::kNewFile) {
      commitNewFile();
      return;
    }
    if (s.Mode == app::mode::kDocumentExport) {
      commitDocumentExport();
      return;
    }
    if (s.Mode == app::mode::kDocumentPassword) {
      commitDocumentPassword();
      return;
    }
  }
  if (s.Mode == app::mode::kSaveAs && s.TreeFocused && handleSaveAsTreeKey(key)) return;
  if (name == "paste") {
    handleDroppedInput(key.Value);
    return;
  }
  if (name == "ctrl-v") {
    pasteClipboard();
    return;
  }
  if (s.Mode != kNormal) {
    handlePromptKey(key);
    return;
  }
  normalKey(key);
}

void cliApp::normalKey(const terminal::Key& key) {
  app::State& s = *state;
  const std::string& name = key.Name;
  s.Popup.clear();

  if (s.TreeSortFocused) {
    if (name == "up" || name == "ctrl-alt-up") {
      s.TreeSortFocused = false;
      s.TreeSortReturn = true;
      if (!s.Tabs.empty()) {
        s.TabsFocused = true;
      } else {
        s.Mode = kSettings;
        s.FileMenuIndex = 0;
      }
      return;
    }
    if (name == "down" || name == "ctrl-alt-down" || name == "escape") {
      s.TreeSortFocused = false;
      s.TreeFocused = true;
      lastTreeSelection = -1;
      return;
    }
    if (name == "left" || name == "ctrl-alt-left") {
      s.TreeSortIndex = (s.TreeSortIndex + 2) % 3;
      return;
    }
    if (name == "right" || name == "ctrl-alt-right") {
      s.TreeSortIndex = (s.TreeSortIndex + 1) % 3;
      return;
    }
    if (name == "enter") {
      static const char* const kSorts[] = {"", "ext", "modified"};
      setTreeSort(kSorts[std::clamp<int64_t>(s.TreeSortIndex, 0, 2)]);
      return;
    }
    s.TreeSortFocused = false;
  }
  if (!isLadderKey(name)) {
    s.TabsFocused = false;
    s.TreeSortReturn = false;
  }
  if (name != "ctrl-q" && name != "ctrl-w" && name != "ctrl-s" && name != "ctrl-u") {
    s.Message.clear();
    s.Confirm.clear();
  }
  if (s.Tabs.empty() && !allowedWithoutTabs(name, s.TreeFocused)) return;

  BufferRef b = activeBuffer();
  if (b && !s.TreeFocused && previewKind(*b) != viewKind::kNone && previewKey(key)) return;
  if (s.TreeFocused && treeKey(key)) return;
  if (globalKey(key)) return;
  if (b) editorKey(key);
}

bool cliApp::globalKey(const terminal::Key& key) {
  app::State& s = *state;
  const std::string& name = key.Name;
  BufferRef b = activeBuffer();
  auto needTab = [&]() -> bool {
    if (!b) s.Message = "No file open";
    return b != nullptr;
  };

  if (name == "ctrl-s") {
    saveBuffer();
  } else if (name == "ctrl-o") {
    showQuickOpen();
  } else if (name == "ctrl-f") {
    showFind(false);
  } else if (name == "ctrl-r") {
    showFind(true);
  } else if (name == "ctrl-g") {
    showGoToLine();
  } else if (name == "ctrl-u") {
    reloadActiveBuffer();
  } else if (name == "ctrl-n") {
    startNewFile();
  } else if (name == "ctrl-t") {
    newBuffer();
  } else if (name == "ctrl-w") {
    closeTab(s.Active);
  } else if (name == "ctrl-q") {
    quit();
  } else if (name == "ctrl-z") {
    if (needTab()) undoActive();
  } else if (name == "ctrl-y") {
    if (needTab()) redoActive();
  } else if (name == "ctrl-a") {
    if (needTab()) selectAllActive();
  } else if (name == "ctrl-c") {
    copySelection();
  } else if (name == "ctrl-x") {
    cutSelection();
  } else if (name == "ctrl-e" || name == "ctrl-b") {
    toggleFileTree();
  } else if (name == "ctrl-d") {
    toggleMarkdownRender();
  } else if (name == "ctrl-k") {
    if (needTab()) toggleTableView(*b);
  } else if (name == "ctrl-h") {
    if (needTab()) toggleHexView(*b);
  } else if (name == "ctrl-l") {
    toggleWordWrap();
  } else if (name == "ctrl-p") {
    togglePowerUser();
  } else if (name == "escape") {
    if (b) b->ClearSelection();
  } else if (name == "ctrl-left" || name == "ctrl-right" || name == "ctrl-shift-left" ||
             name == "ctrl-shift-right") {
    if (b && previewKind(*b) == viewKind::kNone) {
      bool right = name == "ctrl-right" || name == "ctrl-shift-right";
      moveEditorCursor(right ? "end" : "home", name.find("shift") != std::string::npos);
    }
  } else if (isLadderKey(name)) {
    focusLadder(name);
  } else {
    return false;
  }
  return true;
}

void cliApp::focusLadder(const std::string& name) {
  app::State& s = *state;
  bool tabsOpen = !s.Tabs.empty();
  if (name == "ctrl-alt-up") {
    if (s.TabsFocused) {
      s.TabsFocused = false;
      s.Mode = kSettings;
      s.FileMenuIndex = 0;
      return;
    }
    if (tabsOpen) {
      s.TabsFocused = true;
      s.TreeFocused = false;
      s.TreeSortFocused = false;
      s.TreeSortReturn = false;
    } else {
      s.TreeFocused = false;
      s.TreeSortReturn = false;
      s.Mode = kSettings;
      s.FileMenuIndex = 0;
    }
    return;
  }
  if (name == "ctrl-alt-down") {
    if (s.TabsFocused && s.TreeSortReturn && focusTreeSort()) {
      s.TabsFocused = false;
      return;
    }
    s.TabsFocused = false;
    s.TreeSortReturn = false;
    s.TreeFocused = false;
    return;
  }
  bool left = name == "ctrl-alt-left";
  if (s.TabsFocused && tabsOpen) {
    int64_t n = static_cast<int64_t>(s.Tabs.size());
    s.Active = left ? (s.Active + n - 1) % n : (s.Active + 1) % n;
    revealActiveFile();
    return;
  }
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;
  if (left) {
    if (!config->FileTree) toggleFileTree();
    if (config->FileTree) s.TreeFocused = true;
  } else {
    s.TreeFocused = false;
  }
}

}  // namespace vok
