// The viewport pass run before every frame, and the view switches.
//
// Every scroll position is clamped here and nowhere else: key and mouse
// handlers may leave them out of range and rely on the next pass. The pass
// never lists the lines of the file: visible lines and wrapped rows are read
// through the buffer's windowed geometry, so a frame of a 100 MB file costs
// what a frame of a small one does.
#include <algorithm>

#include "base/numeric.h"
#include "editor/layout.h"
#include "render/body.h"
#include "render/frame.h"
#include "render/menus.h"
#include "terminal/theme.h"
#include "textwidth/textwidth.h"
#include "vok/app.h"
#include "vok/scroll.h"
#include "vok/version.h"

namespace vok {

void cliApp::saveEditorConfig(const std::string& message) {
  base::Status st = config::SaveConfig(env, *config);
  state->Message = st.ok() ? message : "Could not save settings: " + st.error().message();
}

void cliApp::toggleWordWrap() {
  config->WordWrap = !config->WordWrap;
  if (BufferRef b = activeBuffer()) {
    b->ScrollDetached = false;
    if (config->WordWrap) {
      b->ScrollVisual = 0;
      b->ScrollCol = 0;
    } else {
      b->ScrollRow = b->Row;
    }
  }
  saveEditorConfig(config->WordWrap ? "Soft wrap on" : "Soft wrap off");
}

void cliApp::toggleOutline() {
  config->Outline = !config->Outline;
  saveEditorConfig(config->Outline ? "Outline shown" : "Outline hidden");
}

bool cliApp::toggleFold(int64_t row) {
  BufferRef b = activeBuffer();
  if (!b) return false;
  const std::string result = b->ToggleFold(row, config->TabSize);
  if (result.empty()) {
    state->Message = "No indented block on this line";
    return false;
  }
  b->Row = row;
  b->Col = std::min(b->Col, b->LineLength(row));
  b->PreferredCol = b->Col;
  b->ClearSelection();
  b->ScrollRow = row;
  b->ScrollDetached = false;
  state->Message = (result == "expanded" ? "Expanded line " : "Folded line ") + std::to_string(row + 1);
  return true;
}

render::Frame cliApp::syncViewport(int64_t columns, int64_t rows) {
  app::State& s = *state;
  render::Frame f;
  f.Theme = terminal::Current();
  f.Columns = columns;
  f.Rows = rows;
  // The about screen covers everything: no other view is laid out behind it.
  if (about.view(f)) return f;
  f.Workspace = workspace;
  f.Home = home();
  f.Version = DisplayVersion();
  f.Top = config->PowerUser ? 1 : 2;
  f.BodyRows = std::max<int64_t>(1, rows - (config->PowerUser ? 2 : 3));

  BufferRef b = activeBuffer();
  if (b) {
    b->RevealRow(b->Row, config->TabSize);
    f.Gutter = render::GutterWidth(b.get(), *config);
  }

  f.TreeWidth = render::treePanelWidth(*config, columns);
  if (f.TreeWidth > 0) {
    explorer.treeView(f);
  } else {
    s.TreeFocused = false;
    s.TreeSortFocused = false;
  }

  f.TextWidth = std::max<int64_t>(1, columns - f.TreeWidth - f.Gutter - 1);
  // Only an open menu is drawn, so only then are its rows built.
  if (render::IsMenuMode(s.Mode)) f.MenuItems = menus.viewMenuItems();
  if (auto parent = menus.parentMenuFor()) {
    f.ParentItems = std::move(parent->first);
    f.ParentIndex = parent->second;
  }
  f.TreeMenuOnEmpty = explorer.treeMenuOnEmpty;
  if (!b) return f;

  f.Buffer = b;
  const viewKind kind = previews.previewKind(*b);
  if (!isTableKind(kind)) table.releaseTableText();
  if (kind != viewKind::kNone) {
    f.Gutter = 0;
    previews.previewView(b, kind, f);
  } else {
    editorView(*b, f);
  }
  auto [labels, current] = previews.statusModes();
  f.StatusModes = std::move(labels);
  f.StatusMode = current;
  return f;
}

void cliApp::editorView(editor::Buffer& b, render::Frame& f) {
  const app::State& s = *state;
  const int64_t tab = config->TabSize;
  b.PruneFolds(tab);
  const editor::VisibleLines visible = b.Visible(tab);
  const bool follow = !b.ScrollDetached && s.Mode != app::mode::kFind;

  if (config->WordWrap) {
    const editor::WrapLayout& layout = b.Layout(f.TextWidth, tab);
    const int64_t total = layout.Count();
    b.ScrollVisual = base::ClampTo(b.ScrollVisual, 0, std::max<int64_t>(0, total - f.BodyRows));
    const int64_t c = layout.IndexOf(b.Row, b.Col);
    if (follow) scrollToShow(b.ScrollVisual, f.BodyRows, c);
    std::vector<editor::VisualRow> window = layout.Window(b.ScrollVisual, f.BodyRows);
    b.ScrollRow = window.empty() ? 0 : window.front().LineIndex;
    b.ScrollCol = 0;
    f.CursorVisual = c;
    f.VisualRowsFirst = b.ScrollVisual;
    // The visible lines the window shows, for the gutter's fold markers.
    if (!window.empty()) {
      const int64_t from = visible.PositionAtOrAfter(window.front().LineIndex);
      const int64_t to = visible.PositionAtOrAfter(window.back().LineIndex);
      f.VisibleRows = visible.Slice(from, to - from + 1);
    }
    f.VisualRows = std::move(window);
    return;
  }

  const int64_t count = visible.Count();
  const int64_t last = std::max<int64_t>(0, count - f.BodyRows);
  int64_t h = visible.PositionAtOrAfter(b.ScrollRow);
  if (h >= count) h = last;
  h = base::ClampTo(h, 0, last);
  if (follow) {
    const int64_t cursor = visible.PositionOf(b.Row);
    if (cursor >= 0) scrollToShow(h, f.BodyRows, cursor);
  }
  b.ScrollRow = count > 0 && h < count ? visible.At(h) : 0;
  if (b.Col < b.ScrollCol) b.ScrollCol = b.Col;
  if (b.Col >= b.ScrollCol + f.TextWidth) b.ScrollCol = b.Col - f.TextWidth + 1;
  f.CursorVisual = 0;
  f.VisibleRows = visible.Slice(h, f.BodyRows);
}

}  // namespace vok
