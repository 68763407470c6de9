// Key dispatch: which layer gets a key, and the keyboard focus ladder.
#include <algorithm>

#include "render/menus.h"
#include "terminal/theme.h"
#include "vok/app.h"

namespace vok {

namespace {

using namespace terminal::keys;
using app::mode::kNormal;
using app::mode::kSettings;

// normalKey keeps TabsFocused and TreeSortReturn across these four chords and drops both on other
// keys, so one ladder step can build on the step before it.
bool isLadderKey(terminal::KeyChord chord) {
  return chord == ctrlAlt(kUp) || chord == ctrlAlt(kDown) || chord == ctrlAlt(kLeft) ||
         chord == ctrlAlt(kRight);
}

// With no tab open only these keys go on.
bool allowedWithoutTabs(terminal::KeyChord chord, bool treeFocused) {
  // Ctrl+V is not listed because handleKey serves it before normalKey runs. Ctrl+Alt+Down is not
  // listed either, so with no tabs it stops at this check unless treeSortKey has used it first.
  static constexpr terminal::KeyChord kAlways[] = {
      ctrl(kB), ctrl(kD), ctrl(kE),     ctrl(kH),       ctrl(kK),
      ctrl(kL), ctrl(kN), ctrl(kO),     ctrl(kP),       ctrl(kQ),
      ctrl(kT), ctrl(kW), ctrlAlt(kUp), ctrlAlt(kLeft), ctrlAlt(kRight)};
  static constexpr terminal::KeyChord kTree[] = {kUp,    kDown,    kLeft,  kRight,
                                                 kEnter, ctrl(kC), kEscape};
  if (std::find(std::begin(kAlways), std::end(kAlways), chord) != std::end(kAlways)) return true;
  return treeFocused && std::find(std::begin(kTree), std::end(kTree), chord) != std::end(kTree);
}

}  // namespace

void cliApp::handleKey(const terminal::Key& key) {
  app::State& s = *state;
  const terminal::KeyChord chord = key.Chord;

  // The layers are asked in a fixed order and the first that uses the key ends the call. A new
  // mode has to be placed before the final kNormal test, or its keys go to handlePromptKey.
  if (about.handleKey(key)) return;
  if (chord == kWheel) {
    handleWheel(key);
    return;
  }
  if (chord == kHWheel) {
    BufferRef b = activeBuffer();
    if (s.Mode == kNormal && !s.TreeFocused && b) {
      viewKind kind = previews.previewKind(*b);
      if (isTableKind(kind)) table.tableScrollCol += key.Direction;
    }
    return;
  }
  if (chord == kMouse) {
    handleMouse(key);
    return;
  }
  // The mode is left first because quit() may only ask for a second Ctrl+Q. That second press then
  // arrives in normal mode, through globalKey, with Confirm still set.
  if (chord == ctrl(kQ) && s.Mode != kNormal) {
    s.Mode = kNormal;
    quit();
    return;
  }
  if (s.Mode == app::mode::kTheme) {
    if (chord == kEscape) {
      // Puts back the theme from before the menu opened, so Escape undoes a choice that was only
      // tried.
      terminal::ApplyTheme(s.ThemeOriginal);
      s.Mode = kNormal;
      s.Message.clear();
    } else {
      handleThemeMenu(key);
    }
    return;
  }
  // Both calls return false unless one of the toolbar's menus is open, so the same arrows still
  // reach the submenus, the prompts and the editor.
  if ((chord == kLeft || chord == kRight) && menus.cycleToolbarMenu(chord)) return;
  if ((chord == ctrlAlt(kDown) || chord == ctrlAlt(kUp)) && menus.menuFocusLadder(chord)) return;
  if (s.Mode == app::mode::kTreeMenu) {
    explorer.treeMenuKey(key);
    return;
  }
  if (render::IsMenuMode(s.Mode)) {
    menus.handleMenuKey(key);
    return;
  }
  if (chord == kEnter) {
    if (s.Mode == app::mode::kGoto) {
      commitGoToLine();
      return;
    }
    if (s.Mode == app::mode::kRename) {
      explorer.commitRename();
      return;
    }
    if (s.Mode == app::mode::kNewFile) {
      explorer.commitNewFile();
      return;
    }
    if (s.Mode == app::mode::kDocumentExport) {
      previews.commitDocumentExport();
      return;
    }
    if (s.Mode == app::mode::kDocumentPassword) {
      previews.commitDocumentPassword();
      return;
    }
  }
  // A key the tree refuses carries on to the paste checks and then to the prompt.
  if (s.Mode == app::mode::kSaveAs && s.TreeFocused && explorer.handleSaveAsTreeKey(key)) return;
  if (chord == kPaste) {
    handleDroppedInput(key.Value);
    return;
  }
  if (chord == ctrl(kV)) {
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
  const terminal::KeyChord chord = key.Chord;
  s.Popup.clear();

  // Runs before the flags below are cleared, so it still sees the focus the previous key left.
  if (explorer.treeSortKey(key)) return;
  if (!isLadderKey(chord)) {
    s.TabsFocused = false;
    s.TreeSortReturn = false;
  }
  // quit() acts on unsaved changes only while Confirm still holds its request, so a key outside
  // these four withdraws the question along with its message.
  if (chord != ctrl(kQ) && chord != ctrl(kW) && chord != ctrl(kS) && chord != ctrl(kU)) {
    s.Message.clear();
    s.Confirm.clear();
  }
  if (s.Tabs.empty() && !allowedWithoutTabs(chord, s.TreeFocused)) return;

  BufferRef b = activeBuffer();
  // A key the preview refuses goes on to globalKey, so saving or closing still works there.
  if (b && !s.TreeFocused && previews.previewKind(*b) != viewKind::kNone &&
      previews.previewKey(key))
    return;
  if (s.TreeFocused && explorer.treeKey(key)) return;
  if (globalKey(key)) return;
  if (b) editorKey(key);
}

// Returns true for a chord it knows even when nothing could be done, so that key never reaches
// editorKey.
bool cliApp::globalKey(const terminal::Key& key) {
  app::State& s = *state;
  const terminal::KeyChord chord = key.Chord;
  BufferRef b = activeBuffer();
  // With no tabs open, normalKey lets only Ctrl+K and Ctrl+H of the chords that use this check
  // come through, so those are the ones that then show the message.
  auto needTab = [&]() -> bool {
    if (!b) s.Message = "No file open";
    return b != nullptr;
  };

  if (chord == ctrl(kS)) {
    tabs.saveBuffer();
  } else if (chord == ctrl(kO)) {
    showQuickOpen();
  } else if (chord == ctrl(kF)) {
    showFind(false);
  } else if (chord == ctrl(kR)) {
    showFind(true);
  } else if (chord == ctrl(kG)) {
    showGoToLine();
  } else if (chord == ctrl(kU)) {
    tabs.reloadActiveBuffer();
  } else if (chord == ctrl(kN)) {
    explorer.startNewFile();
  } else if (chord == ctrl(kT)) {
    tabs.newBuffer();
  } else if (chord == ctrl(kW)) {
    tabs.closeTab(s.Active);
  } else if (chord == ctrl(kQ)) {
    quit();
  } else if (chord == ctrl(kZ)) {
    if (needTab()) undoActive();
  } else if (chord == ctrl(kY)) {
    if (needTab()) redoActive();
  } else if (chord == ctrl(kA)) {
    if (needTab()) selectAllActive();
  } else if (chord == ctrl(kC)) {
    copySelection();
  } else if (chord == ctrl(kX)) {
    cutSelection();
  } else if (chord == ctrl(kE) || chord == ctrl(kB)) {
    explorer.toggleFileTree();
  } else if (chord == ctrl(kD)) {
    previews.toggleMarkdownRender();
  } else if (chord == ctrl(kK)) {
    if (needTab()) table.toggleTableView(*b);
  } else if (chord == ctrl(kH)) {
    if (needTab()) hex.toggleHexView(*b);
  } else if (chord == ctrl(kL)) {
    toggleWordWrap();
  } else if (chord == ctrl(kP)) {
    menus.togglePowerUser();
  } else if (chord == kEscape) {
    if (b) b->ClearSelection();
  } else if (chord == ctrl(kLeft) || chord == ctrl(kRight) || chord == ctrlShift(kLeft) ||
             chord == ctrlShift(kRight)) {
    // In a preview the chord is used up without moving anything. Elsewhere Ctrl+Right passes kEnd
    // and false, and Ctrl+Shift+Left passes kHome and true.
    if (b && previews.previewKind(*b) == viewKind::kNone) {
      bool right = chord == ctrl(kRight) || chord == ctrlShift(kRight);
      moveEditorCursor(right ? kEnd : kHome, (chord.Mods & kShift) != 0);
    }
  } else if (isLadderKey(chord)) {
    focusLadder(chord);
  } else {
    return false;
  }
  return true;
}

// Up climbs from the editor or tree to the tabs, then to the Settings menu. While a toolbar menu
// is open, handleKey sends these chords to menuFocusLadder instead, which does the way down.
void cliApp::focusLadder(terminal::KeyChord chord) {
  app::State& s = *state;
  bool tabsOpen = !s.Tabs.empty();
  if (chord == ctrlAlt(kUp)) {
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
  if (chord == ctrlAlt(kDown)) {
    // Tries the tree's sort control first when TreeSortReturn is set. If that refuses the focus,
    // the code below moves it to the editor.
    if (s.TabsFocused && s.TreeSortReturn && explorer.focusTreeSort()) {
      s.TabsFocused = false;
      return;
    }
    s.TabsFocused = false;
    s.TreeSortReturn = false;
    s.TreeFocused = false;
    return;
  }
  bool left = chord == ctrlAlt(kLeft);
  if (s.TabsFocused && tabsOpen) {
    int64_t n = static_cast<int64_t>(s.Tabs.size());
    // Adding n keeps the left step from going negative: with three tabs and Active 0, (0 + 3 - 1)
    // % 3 gives 2. The tabsOpen test above keeps n from being zero.
    s.Active = left ? (s.Active + n - 1) % n : (s.Active + 1) % n;
    explorer.revealActiveFile();
    return;
  }
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;
  if (left) {
    if (!config->FileTree) explorer.toggleFileTree();
    // The setting is read again after the toggle, so the tree takes the focus only when its panel
    // is really on.
    if (config->FileTree) s.TreeFocused = true;
  } else {
    s.TreeFocused = false;
  }
}

}  // namespace vok
