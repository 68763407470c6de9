// The find widget's logic: matches, the current match, replacing.
#include <algorithm>
#include <string>

#include "app/state.h"
#include "editor/search.h"
#include "editor/layout.h"
#include "overlays/overlays.h"

namespace overlays {

namespace {

// Gives 1 for 0 as well, and 3 for 250.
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

// For 24 rows by 80 columns, PowerUser off, a tree of 24 and 250 numbered lines, the height is 24
// - 3 = 21 and the text width 80 - 24 - 6 - 1 = 49. Both stay at 1 or more on tiny screens.
BodyGeometry bodyGeometry(const Screen& screen, const config::Config& cfg,
                          const editor::Buffer& buf) {
  BodyGeometry g;
  g.height = std::max<int64_t>(1, screen.Rows - (cfg.PowerUser ? 2 : 3));
  int64_t tree = 0;
  if (cfg.FileTree && screen.Columns >= 60) {
    tree = cfg.TreeWidth < 1 ? 24 : cfg.TreeWidth;
    // At most half the screen, but never under 12 columns.
    tree = std::max<int64_t>(std::min(tree, screen.Columns / 2), 12);
  }
  const int64_t gutter = cfg.ShowLineNumbers ? decimalDigits(buf.LineCount()) + 3 : 2;
  g.textWidth = std::max<int64_t>(1, screen.Columns - tree - gutter - 1);
  return g;
}

}  // namespace

void Overlays::ShowFind(bool expanded) {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  // Copied before ClearSelection() below, which would leave nothing to seed the prompt with.
  const std::string selected = buf != nullptr ? buf->SelectedText() : std::string();
  state_.Mode = app::mode::kFind;
  state_.PromptTitle = kFindTitle;
  state_.Prompt = selected.find('\n') == std::string::npos ? selected : std::string();
  state_.FindReplace.clear();
  state_.FindExpanded = expanded;
  state_.FindField = app::FindFocus::kFind;
  state_.FindOrigin = {};
  if (buf != nullptr) {
    const editor::SelectionSpan sel = buf->SelectionRange();
    // Starting at the selection's beginning lets the selected text itself be the first match, not
    // the one after it.
    state_.FindOrigin = sel.ok ? sel.start : editor::Position{buf->Row, buf->Col};
    buf->ClearSelection();
  }
  state_.FindCurrent = {};
  state_.FindTotal = 0;
  state_.ResultIndex = 0;
  UpdateResults();
}

// Null means the results must not be used: no tab is open, nothing was searched, another buffer is
// active, or its lines have changed. Callers check this before using match positions, which are
// valid only for the searched text.
editor::Buffer* Overlays::searchedBuffer() const {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr || !search_ || search_->buffer != buf || !search_->lines.SameAs(buf->Lines)) return nullptr;
  return buf;
}

void Overlays::updateFindMatches() {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) {
    if (worker_) worker_->Cancel();
    search_.reset();
    state_.FindCurrent = {};
    state_.FindTotal = 0;
    state_.ResultIndex = 0;
    return;
  }
  // Typing, replacing and reopening all come here; the text is only searched
  // again when the query or the lines differ from the last search (or that
  // search, from another origin, is still under way).
  if (searchedBuffer() != nullptr && search_->text == state_.Prompt && search_->index) {
    // Even a reused index goes through counted(), since FindOrigin may have moved and the current
    // match is chosen from it.
    counted(search_->index);
    return;
  }
  if (worker_) worker_->Cancel();
  // The new number makes outcomes still queued from earlier searches stale in TakeFindResults().
  search_ = Search{++searches_, buf, buf->Lines, state_.Prompt, editor::Query(state_.Prompt), nullptr, 0};
  state_.FindCurrent = {};
  // -1 marks a total that is not known yet, as distinct from 0 for no matches.
  state_.FindTotal = -1;
  state_.ResultIndex = -1;
  // Searched on the calling thread when there is nothing to look for, the text is small, or no
  // Wake callback exists to announce a worker's results.
  if (search_->query.empty() || buf->Lines.ByteSize() <= kInlineSearchBytes || !actions_.Wake) {
    std::optional<editor::Match> nearest;
    std::optional<editor::MatchIndex> index = editor::MatchIndex::Count(
        search_->lines, search_->query, state_.FindOrigin, nullptr,
        [&](const editor::Match& m) { nearest = m; });
    if (nearest) nearestFound(*nearest);
    // Relies on Count() returning an index whenever it is given no cancel flag.
    counted(std::make_shared<const editor::MatchIndex>(std::move(*index)));
    return;
  }
  if (!worker_) worker_ = std::make_unique<Worker<FindOutcome>>("find", actions_.Wake);
  // The job captures copies and not `this`, so the worker never touches state_ or the buffer while
  // keys are being handled.
  worker_->Start([id = search_->id, lines = search_->lines, query = search_->query, origin = state_.FindOrigin](
                     const std::atomic<bool>& cancelled, const Worker<FindOutcome>::Put& put) {
    std::optional<editor::MatchIndex> index = editor::MatchIndex::Count(
        lines, query, origin, &cancelled, [&](const editor::Match& m) { put(FindOutcome{id, m, nullptr}); });
    if (index) put(FindOutcome{id, std::nullopt, std::make_shared<const editor::MatchIndex>(std::move(*index))});
  });
}

bool Overlays::TakeFindResults() {
  if (!worker_) return false;
  bool changed = false;
  for (FindOutcome& o : worker_->Take()) {
    // Outcomes of an earlier search are stale.
    if (!search_ || o.id != search_->id || state_.Mode != app::mode::kFind) continue;
    if (searchedBuffer() == nullptr) {
      // The text changed under the search (a reload from disk): search it again.
      UpdateResults();
      // The outcomes left in this list carry the old number, so they can be abandoned.
      return true;
    }
    if (o.nearest) nearestFound(*o.nearest);
    if (o.index) counted(std::move(o.index));
    changed = true;
  }
  return changed;
}

// Moves to the match before its number is known; FindTotal and ResultIndex stay at -1 until
// counted() runs.
void Overlays::nearestFound(const editor::Match& m) {
  editor::Buffer* buf = searchedBuffer();
  if (buf == nullptr) return;
  state_.FindCurrent = m;
  showMatch(*buf, m);
}

void Overlays::counted(std::shared_ptr<const editor::MatchIndex> index) {
  editor::Buffer* buf = searchedBuffer();
  if (buf == nullptr) return;
  search_->index = std::move(index);
  const editor::MatchIndex& idx = *search_->index;
  state_.FindTotal = idx.Total();
  if (idx.Total() == 0) {
    state_.FindCurrent = {};
    // With no match the cursor goes back to where the search began, so a query that stops matching
    // does not strand it on an earlier hit.
    state_.ResultIndex = -1;
    // The origin was taken from this buffer, but an edit since may have
    // shortened it.
    const int64_t row = std::clamp<int64_t>(state_.FindOrigin.Row, 0, buf->LineCount() - 1);
    const int64_t col = std::clamp<int64_t>(state_.FindOrigin.Col, 0, buf->LineLength(row));
    buf->Row = row;
    buf->Col = col;
    buf->PreferredCol = col;
    return;
  }
  // The first match at or after the origin, else the first of all.
  int64_t k = idx.NumberAt(search_->query, state_.FindOrigin);
  if (k >= idx.Total()) k = 0;
  // Takes the waiting steps once and leaves 0. With 5 matches, k = 4 and two presses of next, 6 is
  // passed on and wraps to match 1.
  FocusFindMatch(k + std::exchange(search_->pendingSteps, 0));
}

void Overlays::FocusFindMatch(int64_t index) {
  editor::Buffer* buf = searchedBuffer();
  if (buf == nullptr || !search_->index) return;
  const int64_t n = search_->index->Total();
  if (n == 0) return;
  // The second modulo handles negative numbers: for n = 5, -1 becomes 4, the last match.
  const int64_t k = ((index % n) + n) % n;
  state_.ResultIndex = k;
  state_.FindCurrent = search_->index->Nth(search_->query, k);
  showMatch(*buf, state_.FindCurrent);
}

void Overlays::StepFindMatch(int64_t delta) {
  if (state_.Prompt.empty()) return;
  if (searchedBuffer() == nullptr) {
    // The text changed since the search: search again from the origin.
    UpdateResults();
    return;
  }
  if (!search_->index) {
    // There is no match number to step from yet. Presses add up, so two next and one previous
    // leave +1 for counted().
    search_->pendingSteps += delta;
    return;
  }
  FocusFindMatch(state_.ResultIndex + delta);
}

void Overlays::showMatch(editor::Buffer& buf, const editor::Match& m) {
  if (m.Row < 0 || m.Row >= buf.LineCount()) return;
  // Goes before centreMatch(), which looks the row up among the visible ones.
  buf.RevealRow(m.Row, config_.TabSize);
  buf.Row = m.Row;
  buf.Col = m.Col;
  buf.PreferredCol = m.Col;
  centreMatch(buf, m);
  buf.ScrollDetached = false;
}

void Overlays::centreMatch(editor::Buffer& buf, const editor::Match& m) {
  const Screen screen = screen_ ? screen_() : Screen{24, 80};
  const BodyGeometry g = bodyGeometry(screen, config_, buf);
  if (config_.WordWrap) {
    if (!actions_.VisualRowsFor) return;
    const editor::WrapLayout& rows = actions_.VisualRowsFor(buf, g.textWidth);
    const int64_t c = rows.IndexOf(m.Row, m.Col);
    const int64_t last = std::max<int64_t>(0, rows.Count() - g.height);
    // Puts the match mid-screen without scrolling past either end. With 100 visual rows and height
    // 21, row 50 gives 40, row 3 gives 0 and row 95 gives 79.
    buf.ScrollVisual = std::clamp<int64_t>(c - g.height / 2, 0, last);
    return;
  }
  if (!actions_.VisibleRowsFor) return;
  const editor::VisibleLines rows = actions_.VisibleRowsFor(buf);
  if (rows.Count() == 0) return;
  const int64_t c = rows.PositionAtOrAfter(m.Row);
  const int64_t last = std::max<int64_t>(0, rows.Count() - g.height);
  const int64_t top = std::clamp<int64_t>(c - g.height / 2, 0, last);
  // The centring is done in positions among the visible lines; At() turns the result back into a
  // buffer line, which differs once folds hide lines.
  buf.ScrollRow = rows.At(top);
}

void Overlays::ReplaceFindMatch() {
  editor::Buffer* buf = searchedBuffer();
  // A current match of length 0 means there is none to replace.
  if (buf == nullptr || state_.FindCurrent.Length == 0) return;
  if (!buf->ReplaceMatch(state_.FindCurrent, state_.FindReplace)) return;
  // The search goes on from where the edit left the cursor. The changed lines make UpdateResults()
  // search afresh.
  state_.FindOrigin = {buf->Row, buf->Col};
  UpdateResults();
}

void Overlays::ReplaceAllFindMatches() {
  editor::Buffer* buf = actions_.ActiveBuffer ? actions_.ActiveBuffer() : nullptr;
  if (buf == nullptr) return;
  // Works from the prompt and not from the match index, so it need not wait for a count under way.
  const int64_t n = buf->ReplaceAll(state_.Prompt, state_.FindReplace);
  if (n <= 0) return;
  state_.FindOrigin = {buf->Row, buf->Col};
  UpdateResults();
  state_.Message = "Replaced " + std::to_string(n) + " occurrence" + (n == 1 ? "" : "s");
}

void Overlays::CloseFind() {
  state_.FindCurrent = {};
  state_.FindTotal = 0;
  state_.FindHits.clear();
  state_.Mode = app::mode::kNormal;
  // Let go of the searched lines: the buffer may be closed next.
  if (worker_) worker_->Cancel();
  search_.reset();
}

}  // namespace overlays
