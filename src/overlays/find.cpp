// The find widget's logic: matches, the current match, replacing.
#include <algorithm>
#include <string>

#include "app/state.h"
#include "editor/search.h"
#include "editor/layout.h"
#include "overlays/overlays.h"

namespace overlays {

namespace {

int64_t decimalDigits(int64_t n) {
  int64_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// The editor's body height and text width on this screen, as the viewport
// pass lays them out.
struct BodyGeometry {
  int64_t height = 1;
  int64_t textWidth = 1;
};

BodyGeometry bodyGeometry(const Screen& screen, const config::Config& cfg,
                          const editor::Buffer& buf) {
  BodyGeometry g;
  g.height = std::max<int64_t>(1, screen.Rows - (cfg.PowerUser ? 2 : 3));
  int64_t tree = 0;
  if (cfg.FileTree && screen.Columns >= 60) {
    tree = cfg.TreeWidth < 1 ? 24 : cfg.TreeWidth;
    tree = std::max<int64_t>(std::min(tree, screen.Columns / 2), 12);
  }
  const int64_t gutter = cfg.ShowLineNumbers ? decimalDigits(buf.LineCount()) + 3 : 2;
  g.textWidth = std::max<int64_t>(1, screen.Columns - tree - gutter - 1);
  return g;
}

}  // namespace

void Overlays::ShowFind(bool expanded) {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  const std::string selected = buf != nullptr ? buf->SelectedText() : std::string();
  state_.Mode = app::mode::kFind;
  state_.PromptTitle = kFindTitle;
  state_.Prompt = selected.find('\n') == std::string::npos ? selected : std::string();
  state_.FindReplace.clear();
  state_.FindExpanded = expanded;
  state_.FindField = "find";
  state_.FindOrigin = {};
  if (buf != nullptr) {
    const editor::SelectionSpan sel = buf->SelectionRange();
    state_.FindOrigin = sel.ok ? sel.start : editor::Position{buf->Row, buf->Col};
    buf->ClearSelection();
  }
  state_.FindMatches.clear();
  state_.ResultIndex = 0;
  UpdateResults();
}

void Overlays::updateFindMatches() {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) {
    state_.FindMatches.clear();
    state_.ResultIndex = 0;
    return;
  }
  // Typing, replacing and reopening all come here; the whole text is only
  // searched again when the query or the lines differ from the last search.
  const bool fresh = findCache_ && findCache_->buffer == buf &&
                     findCache_->lines.SameAs(buf->Lines) && findCache_->query == state_.Prompt;
  if (!fresh) {
    findCache_ =
        FindCache{buf, buf->Lines, state_.Prompt, editor::FindMatches(buf->Lines, state_.Prompt)};
  }
  state_.FindMatches = findCache_->matches;
  state_.ResultIndex = editor::FindMatchIndex(state_.FindMatches, state_.FindOrigin);
  if (state_.ResultIndex >= 0) {
    FocusFindMatch(state_.ResultIndex);
    return;
  }
  // The origin was taken from this buffer, but an edit since may have
  // shortened it.
  const int64_t row = std::clamp<int64_t>(state_.FindOrigin.Row, 0, buf->LineCount() - 1);
  const int64_t col = std::clamp<int64_t>(state_.FindOrigin.Col, 0, buf->LineLength(row));
  buf->Row = row;
  buf->Col = col;
  buf->PreferredCol = col;
}

void Overlays::FocusFindMatch(int64_t index) {
  const auto n = static_cast<int64_t>(state_.FindMatches.size());
  if (n == 0) return;
  const int64_t k = ((index % n) + n) % n;
  state_.ResultIndex = k;
  const editor::Match m = state_.FindMatches[static_cast<size_t>(k)];
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr || m.Row < 0 || m.Row >= buf->LineCount()) return;
  buf->RevealRow(m.Row, config_.TabSize);
  buf->Row = m.Row;
  buf->Col = m.Col;
  buf->PreferredCol = m.Col;
  centreMatch(*buf, m);
  buf->ScrollDetached = false;
}

void Overlays::centreMatch(editor::Buffer& buf, const editor::Match& m) {
  const Screen screen = screen_ ? screen_() : Screen{24, 80};
  const BodyGeometry g = bodyGeometry(screen, config_, buf);
  if (config_.WordWrap) {
    if (!actions_.VisualRowsFor) return;
    const editor::WrapLayout& rows = actions_.VisualRowsFor(buf, g.textWidth);
    const int64_t c = rows.IndexOf(m.Row, m.Col);
    const int64_t last = std::max<int64_t>(0, rows.Count() - g.height);
    buf.ScrollVisual = std::clamp<int64_t>(c - g.height / 2, 0, last);
    return;
  }
  if (!actions_.VisibleRowsFor) return;
  const editor::VisibleLines rows = actions_.VisibleRowsFor(buf);
  if (rows.Count() == 0) return;
  const int64_t c = rows.PositionAtOrAfter(m.Row);
  const int64_t last = std::max<int64_t>(0, rows.Count() - g.height);
  const int64_t top = std::clamp<int64_t>(c - g.height / 2, 0, last);
  buf.ScrollRow = rows.At(top);
}

void Overlays::ReplaceFindMatch() {
  const auto n = static_cast<int64_t>(state_.FindMatches.size());
  if (state_.ResultIndex < 0 || state_.ResultIndex >= n) return;
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) return;
  if (!buf->ReplaceMatch(state_.FindMatches[static_cast<size_t>(state_.ResultIndex)],
                         state_.FindReplace))
    return;
  state_.FindOrigin = {buf->Row, buf->Col};
  UpdateResults();
}

void Overlays::ReplaceAllFindMatches() {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) return;
  const int64_t n = buf->ReplaceAllMatches(state_.FindMatches, state_.FindReplace);
  if (n <= 0) return;
  state_.FindOrigin = {buf->Row, buf->Col};
  UpdateResults();
  state_.Message = "Replaced " + std::to_string(n) + " occurrence" + (n == 1 ? "" : "s");
}

void Overlays::CloseFind() {
  state_.FindMatches.clear();
  state_.FindHits.clear();
  state_.Mode = app::mode::kNormal;
  // Let go of the searched lines: the buffer may be closed next.
  findCache_.reset();
}

}  // namespace overlays
