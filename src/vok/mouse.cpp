// Mouse and wheel input: what a click, a drag, a release or a wheel turn
// does. Clicks are tested against the clickable areas the last frame left in
// the state, in a fixed order, so what is drawn on top is what is hit; the
// explorer's own rows are answered by the explorer (explorerops.cpp).
//
// Pointer positions become buffer positions through the buffer's windowed
// geometry (the visible-line view and the wrap layout), never through a list
// of every line, so a click or a wheel turn costs the same in a 100 MB file
// as in a short one.
#include <algorithm>

#include "base/numeric.h"
#include "editor/layout.h"
#include "editor/wrap.h"
#include "overlays/overlays.h"
#include "render/body.h"
#include "render/frame.h"
#include "render/menus.h"
#include "terminal/text.h"
#include "vok/app.h"

namespace vok {

using namespace terminal::keys;

namespace {

bool onSpan(const std::shared_ptr<app::Span>& span, int64_t col) {
  return span && span->Start <= col && col <= span->End;
}

template <class H>
const H* firstHit(const std::vector<H>& hits, const terminal::Key& key) {
  for (const H& h : hits) {
    if (app::Hits(h, key.Col, key.Row)) return &h;
  }
  return nullptr;
}

const app::TabHit* tabUnder(const std::vector<app::TabHit>& hits, int64_t col) {
  for (const app::TabHit& h : hits) {
    if (h.Start <= col && col <= h.End) return &h;
  }
  return nullptr;
}

// Where things are on this screen.
struct Geometry {
  int64_t columns = 0;
  int64_t rows = 0;
  int64_t tabRow = 2;    // the tab strip
  int64_t textTop = 3;   // first text row
  int64_t treeWidth = 0; // explorer panel, 0 when hidden

  bool textRow(int64_t row) const { return row >= textTop && row <= rows - 1; }
};

Geometry geometryOf(const cliApp& a) {
  Geometry g;
  auto [columns, rows] = a.screenSize();
  g.columns = columns;
  g.rows = rows;
  g.tabRow = a.config->PowerUser ? 1 : 2;
  g.textTop = g.tabRow + 1;
  g.treeWidth = render::treePanelWidth(*a.config, columns);
  return g;
}

// Cells left for text right of the explorer and the gutter, as the viewport lays them out.
int64_t textWidthOf(const Geometry& g, const editor::Buffer& b, const config::Config& cfg) {
  return std::max<int64_t>(1, g.columns - g.treeWidth - render::GutterWidth(&b, cfg) - 1);
}

void findClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  const app::FindHit* hit = firstHit(s.FindHits, key);
  if (!hit) return;
  overlays::Overlays& o = a.overlaysNow();
  switch (hit->Action) {
    case app::FindAction::kFind: s.FindField = app::FindFocus::kFind; break;
    case app::FindAction::kReplaceField: s.FindField = app::FindFocus::kReplace; break;
    case app::FindAction::kToggle:
      s.FindExpanded = !s.FindExpanded;
      if (!s.FindExpanded) s.FindField = app::FindFocus::kFind;
      break;
    case app::FindAction::kPrevious: o.StepFindMatch(-1); break;
    case app::FindAction::kNext: o.StepFindMatch(1); break;
    case app::FindAction::kReplace: o.ReplaceFindMatch(); break;
    case app::FindAction::kReplaceAll: o.ReplaceAllFindMatches(); break;
    case app::FindAction::kClose: o.CloseFind(); break;
  }
}

void menuClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  const std::vector<app::MenuItem> items = a.menus.viewMenuItems();
  const app::MenuHit* hit = firstHit(s.FileMenuHits, key);
  const app::MenuItem* item = nullptr;
  if (hit && hit->Index >= 0 && hit->Index < static_cast<int64_t>(items.size())) {
    item = &items[static_cast<size_t>(hit->Index)];
  }
  // The mappings list stays open so that several rows can be copied in turn.
  if (s.Mode == app::mode::kTerminalMap && item && !item->Hint.empty()) {
    s.FileMenuIndex = hit->Index;
    if (item->Run) item->Run();
    return;
  }
  s.Mode = app::mode::kNormal;
  if (item && item->Run) item->Run();
}

void themeClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  if (const app::MenuHit* hit = firstHit(s.ThemeHits, key)) {
    a.overlaysNow().CommitTheme(hit->Index);
  } else {
    a.overlaysNow().CancelThemeMenu();
  }
}

// Row 1 holds the toolbar labels (or, in power-user mode, only the exit mark).
bool toolbarClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  if (key.Row != 1) return false;
  const std::pair<const std::shared_ptr<app::Span>*, app::InputMode> labels[] = {
      {&s.BrandHit, app::mode::kSettings},    {&s.FileHit, app::mode::kFileMenu},
      {&s.EditLabelHit, app::mode::kEditMenu}, {&s.ViewLabelHit, app::mode::kViewMenu},
      {&s.HelpLabelHit, app::mode::kHelpMenu}};
  for (const auto& [span, mode] : labels) {
    if (onSpan(*span, key.Col)) {
      a.menus.showMenu(mode);
      return true;
    }
  }
  if (onSpan(s.PowerExitHit, key.Col)) {
    a.menus.togglePowerUser();
    return true;
  }
  return false;
}

bool statusModeClick(cliApp& a, const terminal::Key& key) {
  const app::MenuHit* hit = firstHit(a.state->StatusModeHits, key);
  if (!hit) return false;
  const int64_t index = hit->Index;
  const std::vector<std::string> labels = a.previews.statusModes().first;
  if (index >= 0 && index < static_cast<int64_t>(labels.size())) {
    a.previews.setStatusMode(labels[static_cast<size_t>(index)]);
  }
  return true;
}

void tabClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  const app::TabHit* hit = tabUnder(s.TabHits, key.Col);
  if (!hit) return;
  const int64_t index = hit->Index;
  if (key.Col == hit->Close) {
    a.tabs.closeTab(index);
    return;
  }
  a.tabs.pressTab(index);
}

// A left press in a mode without a popup of its own (normal mode and the
// prompts), the first area hit deciding.
void plainClick(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  const Geometry g = geometryOf(a);
  if (toolbarClick(a, key)) return;
  if (key.Row == g.tabRow && onSpan(s.TreeLabelHit, key.Col)) {
    a.explorer.toggleFileTree();
    return;
  }
  if (statusModeClick(a, key)) return;
  if (s.Mode == app::mode::kSaveAs) {
    // The explorer picks the save-as folder; a click elsewhere lets go of it.
    a.explorer.treeMouse(key);
    return;
  }
  if (s.Mode != app::mode::kNormal) return;

  if (s.OutlineToggleHit.Row >= 1 && app::Hits(s.OutlineToggleHit, key.Col, key.Row)) {
    a.toggleOutline();
    return;
  }
  if (const app::OutlineHit* hit = firstHit(s.OutlineHits, key)) {
    a.previews.outlineJump(hit->Line);
    return;
  }
  if (key.Row == g.tabRow) {
    tabClick(a, key);
    return;
  }
  // treeMouse also drops the explorer focus on any click right of the
  // panel; below, the text and the previews decide that for themselves.
  const bool treeFocused = s.TreeFocused;
  if (a.explorer.treeMouse(key)) return;
  s.TreeFocused = treeFocused;

  if (g.treeWidth > 0 && key.Col == g.treeWidth && g.textRow(key.Row)) {
    a.explorer.panelResizing = true;
    return;
  }
  BufferRef b = a.activeBuffer();
  if (!b) return;
  if (const app::FoldHit* fold = firstHit(s.FoldHits, key)) {
    a.toggleFold(fold->LineIndex);
    return;
  }
  if (!g.textRow(key.Row) || key.Col <= g.treeWidth) return;
  const viewKind kind = a.previews.previewKind(*b);
  if (kind != viewKind::kNone) {
    a.previews.previewPress(kind, key);
    return;
  }
  s.TreeFocused = false;
  a.moveCursorFromMouse(false, key);
  s.MouseSelecting = true;
  s.Confirm.clear();
}

void leftPress(cliApp& a, const terminal::Key& key) {
  const app::InputMode mode = a.state->Mode;
  if (mode == app::mode::kFind) {
    findClick(a, key);
  } else if (render::IsMenuMode(mode)) {
    menuClick(a, key);
  } else if (mode == app::mode::kTheme) {
    themeClick(a, key);
  } else {
    plainClick(a, key);
  }
}

// Moves the dragged tab to the tab under the pointer.
void dragTabTo(cliApp& a, const terminal::Key& key) {
  if (key.Row != geometryOf(a).tabRow) return;
  const app::TabHit* hit = tabUnder(a.state->TabHits, key.Col);
  if (hit) a.tabs.dragTabTo(hit->Index);
}

void leftMotion(cliApp& a, const terminal::Key& key) {
  app::State& s = *a.state;
  if (s.Mode != app::mode::kNormal) return;
  if (a.tabs.drag.active) {
    dragTabTo(a, key);
    return;
  }
  const Geometry g = geometryOf(a);
  if (a.explorer.panelResizing) {
    a.explorer.resizePanel(key.Col, g.columns);
    return;
  }
  if (!s.MouseSelecting || !g.textRow(key.Row)) return;
  BufferRef b = a.activeBuffer();
  if (!b) return;
  const viewKind kind = a.previews.previewKind(*b);
  if (key.Col <= g.treeWidth || key.Col > g.columns - a.previews.outlineWidthFor(kind, g.columns))
    return;
  if (isRenderedKind(kind)) {
    a.previews.previewDrag(key);
    return;
  }
  a.moveCursorFromMouse(true, key);
  s.Confirm.clear();
}

void release(cliApp& a) {
  a.state->MouseSelecting = false;
  if (a.tabs.endTabDrag()) a.scheduleSessionSave();
  a.explorer.endPanelResize();
}

}  // namespace

void cliApp::handleMouse(const terminal::Key& key) {
  app::State& s = *state;
  const int64_t button = key.Button & 3;
  const bool motion = (key.Button & 32) != 0;
  if (about.handleKey(key)) return;
  if (!key.Pressed) {
    release(*this);
    return;
  }
  s.Popup.clear();
  s.TabsFocused = false;
  s.TreeSortFocused = false;
  s.TreeSortReturn = false;
  if (motion) {
    if (button == 0) leftMotion(*this, key);
    return;
  }
  if (button == 2) {
    // The explorer's context menu: opening, or closing the open one.
    explorer.treeMouse(key);
  } else if (button == 0) {
    // Some terminals never report a release made outside the window; a new
    // press ends that drag first, so it cannot turn into a resize or a tab move.
    if (explorer.panelResizing || tabs.drag.active || s.MouseSelecting) release(*this);
    leftPress(*this, key);
  }
}

void cliApp::moveCursorFromMouse(bool extend, const terminal::Key& key) {
  BufferRef b = activeBuffer();
  if (!b) return;
  const Geometry g = geometryOf(*this);
  const int64_t tab = config->TabSize;
  b->ScrollDetached = false;
  b->PruneFolds(tab);
  const int64_t textCol =
      std::max<int64_t>(0, key.Col - g.treeWidth - render::GutterWidth(b.get(), *config) - 1);
  const int64_t offset = std::max<int64_t>(0, key.Row - g.textTop);
  editor::Position pos;
  if (config->WordWrap) {
    const editor::WrapLayout& layout = b->Layout(textWidthOf(g, *b, *config), tab);
    if (layout.Count() == 0) return;
    const std::vector<editor::VisualRow> row = {layout.At(b->ScrollVisual + offset)};
    pos = editor::CursorFromVisualRows(*b, row, 0, textCol, tab);
  } else {
    const editor::VisibleLines visible = b->Visible(tab);
    if (visible.Count() == 0) return;
    const int64_t first = std::min(visible.PositionAtOrAfter(b->ScrollRow), visible.Count() - 1);
    const int64_t line = visible.At(first + offset);
    // CursorFromViewport counts rows from ScrollRow; the fold-aware line was found above.
    pos = editor::CursorFromViewport(*b, line - b->ScrollRow, textCol, tab);
  }
  if (!extend) b->ClearSelection();
  b->Row = pos.Row;
  b->Col = pos.Col;
  b->PreferredCol = pos.Col;
  if (!extend) {
    b->SelectionAnchor = pos;
    b->SelectionMode = editor::kSelectionCharacter;
  }
}

void cliApp::handleWheel(const terminal::Key& key) {
  app::State& s = *state;
  if (about.handleKey(key)) return;
  if (s.Mode != app::mode::kNormal && s.Mode != app::mode::kSaveAs) return;
  const Geometry g = geometryOf(*this);
  if (!g.textRow(key.Row)) return;
  const int64_t page = std::max<int64_t>(1, g.rows - 2 - (config->PowerUser ? 0 : 1));
  const int64_t amount = key.Direction * arrowStep(kWheel, key.Direction);

  if (g.treeWidth >= 1 && key.Col <= g.treeWidth) {
    explorer.treeWheel(amount, page);
    return;
  }
  if (s.Mode == app::mode::kSaveAs) return;
  BufferRef b = activeBuffer();
  if (!b) return;
  if (previews.previewKind(*b) != viewKind::kNone) {
    previews.previewScroll += amount;  // the viewport keeps it inside the preview
    return;
  }
  const int64_t tab = config->TabSize;
  b->PruneFolds(tab);
  if (config->WordWrap) {
    const editor::WrapLayout& layout = b->Layout(textWidthOf(g, *b, *config), tab);
    if (!b->ScrollWrappedViewport(layout.Count(), page, amount)) return;
  } else {
    const editor::VisibleLines visible = b->Visible(tab);
    const int64_t at = std::max<int64_t>(0, visible.PositionOf(b->ScrollRow));
    const int64_t next = base::ClampTo(at + amount, 0, std::max<int64_t>(0, visible.Count() - page));
    if (next == at || visible.Count() == 0) return;
    b->ScrollRow = visible.At(next);
  }
  // The view stays where the wheel left it instead of following the cursor.
  b->ScrollDetached = true;
}

}  // namespace vok
