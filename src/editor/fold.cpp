/*
 * Derives from indentation which lines a fold hides, and moves the cursor with folds in mind. Only
 * header rows are stored, in FoldedRows; the block below a header is worked out from the current
 * text when asked for. foldRangeOf caches those blocks, HiddenRanges merges them, and Visible and
 * Layout build on the merged list. Vertical moves step through visible rows handed in by the
 * caller and aim for PreferredCol, which horizontal moves set.
 */
#include "editor/fold.h"

#include <algorithm>

#include "base/numeric.h"
#include "editor/runes.h"

namespace editor {

using base::ClampTo;

int64_t IndentationWidth(std::string_view line, int64_t tabSize) {
  int64_t w = 0;
  for (char ch : line) {
    if (ch == ' ') {
      w += 1;
    } else if (ch == '\t') {
      // A tab adds a flat tabSize wherever it stands: with tabSize 4, a space and then a tab give
      // 5, not the 4 of a tab stop.
      w += tabSize;
    } else {
      break;
    }
  }
  return w;
}

bool IsBlankLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      if (!base::IsSpace(b)) return false;
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(line.substr(i));
    // Bytes that do not decode as UTF-8 count as content, so such a line is not blank.
    if (!d.valid || !base::IsSpace(d.rune)) return false;
    i += static_cast<size_t>(d.size);
  }
  return true;
}

std::optional<LineRange> FoldRange(const LineList& lines, int64_t row, int64_t tabSize) {
  const int64_t n = static_cast<int64_t>(lines.size());
  if (row < 0 || row >= n - 1) return std::nullopt;
  const std::string_view header = lines[static_cast<size_t>(row)];
  if (IsBlankLine(header)) return std::nullopt;
  // Without a floor of 1, a tabSize of 0 would make a tab-indented line look level with its
  // header, and nothing would fold.
  const int64_t t = tabSize < 2 ? 1 : tabSize;
  const int64_t base = IndentationWidth(header, t);
  bool found = false;
  int64_t end = row;
  auto it = lines.begin();
  for (int64_t i = 0; i <= row; ++i) ++it;
  for (int64_t j = row + 1; j < n; ++j, ++it) {
    const std::string_view line = *it;
    if (IsBlankLine(line)) {
      // A blank line neither starts nor ends a block. For the rows "a", "", "  b", "", "c",
      // folding row 0 gives {1, 3}: row 1 is taken in once "  b" sets the end to 2, row 3 extends
      // it, and "c" stops the scan.
      if (found) end = j;
      continue;
    }
    if (IndentationWidth(line, t) <= base) break;
    found = true;
    end = j;
  }
  if (!found) return std::nullopt;
  return LineRange{row + 1, end};
}

std::vector<int64_t> VisibleLineRows(const LineList& lines, const std::set<int64_t>& folded, int64_t tabSize) {
  const int64_t n = static_cast<int64_t>(lines.size());
  std::vector<int64_t> rows;
  std::vector<LineRange> hidden;
  for (int64_t h : folded) {
    if (auto r = FoldRange(lines, h, tabSize)) hidden.push_back(*r);
  }
  std::sort(hidden.begin(), hidden.end(), [](const LineRange& a, const LineRange& b) { return a.Start < b.Start; });
  rows.reserve(static_cast<size_t>(n));
  size_t k = 0;
  int64_t hiddenTo = -1;  // last hidden index of the ranges started so far
  for (int64_t i = 0; i < n; ++i) {
    while (k < hidden.size() && hidden[k].Start <= i) hiddenTo = std::max(hiddenTo, hidden[k++].End);
    // hiddenTo is a running maximum, so a nested fold cannot reopen the outer one: with {1, 5} and
    // {2, 3}, row 4 stays hidden.
    if (i > hiddenTo) rows.push_back(i);
  }
  return rows;
}

// ---- Buffer: folding ---------------------------------------------------------

std::optional<LineRange> Buffer::foldRangeOf(int64_t row, int64_t tabSize) const {
  // A new line tree or tab size drops the whole cache. A header without a block is remembered too,
  // as an empty result, so it is not scanned again.
  if (!foldCache_.lines.SameAs(Lines) || foldCache_.tabSize != tabSize) {
    foldCache_ = FoldCache{Lines, tabSize, {}};
  }
  auto it = foldCache_.ranges.find(row);
  if (it != foldCache_.ranges.end()) return it->second;
  auto r = FoldRange(Lines, row, tabSize);
  foldCache_.ranges.emplace(row, r);
  return r;
}

std::vector<LineRange> Buffer::HiddenRanges(int64_t tabSize) const {
  std::vector<LineRange> hidden;
  for (int64_t h : FoldedRows) {
    if (auto r = foldRangeOf(h, tabSize)) hidden.push_back(*r);
  }
  std::sort(hidden.begin(), hidden.end(), [](const LineRange& a, const LineRange& b) { return a.Start < b.Start; });
  std::vector<LineRange> merged;
  for (const LineRange& r : hidden) {
    if (!merged.empty() && r.Start <= merged.back().End + 1) {
      // A nested range may end before the one that contains it, so {1, 5} followed by {2, 3} must
      // keep 5.
      merged.back().End = std::max(merged.back().End, r.End);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

VisibleLines Buffer::Visible(int64_t tabSize) const { return VisibleLines(LineCount(), HiddenRanges(tabSize)); }

const WrapLayout& Buffer::Layout(int64_t width, int64_t tabSize) const {
  // The caller gets a reference to the one layout_ member, so a later call with another width or
  // after an edit changes what that reference shows.
  layout_.Sync(Lines, HiddenRanges(tabSize), width, tabSize);
  return layout_;
}

int64_t Buffer::RunesBetween(int64_t from, int64_t to) const {
  runes_.Sync(Lines);
  return runes_.Between(from, to);
}

std::string Buffer::ToggleFold(int64_t row, int64_t tabSize) {
  // Expanding comes before the block lookup, so a header whose block has since disappeared can
  // still be removed.
  if (FoldedRows.count(row)) {
    FoldedRows.erase(row);
    return "expanded";
  }
  const std::optional<LineRange> r = foldRangeOf(row, tabSize);
  if (!r) return "";
  FoldedRows.insert(row);
  // A cursor inside the block would stand on a hidden line, so it moves up to the header, and its
  // column is cut to the header's length.
  if (Row >= r->Start && Row <= r->End) {
    Row = row;
    Col = ClampTo(Col, 0, LineLength(Row));
    PreferredCol = Col;
  }
  ClearSelection();
  ScrollDetached = false;
  return "folded";
}

bool Buffer::RevealRow(int64_t row, int64_t tabSize) {
  bool any = false;
  // A block starts below its header, so only headers above `row` can hide it, and the ordered set
  // lets the loop stop there. Nested folds may need several headers removed.
  for (auto it = FoldedRows.begin(); it != FoldedRows.end() && *it < row;) {
    const std::optional<LineRange> r = foldRangeOf(*it, tabSize);
    if (r && r->Start <= row && row <= r->End) {
      it = FoldedRows.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  return any;
}

void Buffer::PruneFolds(int64_t tabSize) {
  for (auto it = FoldedRows.begin(); it != FoldedRows.end();) {
    if (foldRangeOf(*it, tabSize)) {
      ++it;
    } else {
      it = FoldedRows.erase(it);
    }
  }
}

// ---- Buffer: movement --------------------------------------------------------

void Buffer::Move(int64_t dx, int64_t dy, const std::vector<int64_t>& rows) {
  if (dy != 0) {
    const int64_t count = rows.empty() ? LineCount() : static_cast<int64_t>(rows.size());
    int64_t i = 0;
    if (rows.empty()) {
      // An empty list means that all lines are visible, so positions and line numbers are the
      // same.
      i = (Row >= 0 && Row < count) ? Row : 0;
    } else {
      // Visible rows are ascending; fall back to a scan for any other list.
      auto it = std::lower_bound(rows.begin(), rows.end(), Row);
      if (it != rows.end() && *it == Row) {
        i = it - rows.begin();
      } else {
        auto found = std::find(rows.begin(), rows.end(), Row);
        i = found == rows.end() ? 0 : found - rows.begin();
      }
    }
    const int64_t target = ClampTo(i + dy, 0, count - 1);
    Row = rows.empty() ? target : rows[static_cast<size_t>(target)];
    Row = ClampTo(Row, 0, LineCount() - 1);
    // PreferredCol is read but not changed: from column 20, passing a line of 5 code points puts
    // Col at 5, and a longer line after it brings Col back to 20.
    Col = ClampTo(PreferredCol, 0, LineLength(Row));
    return;
  }
  Col = ClampTo(Col + dx, 0, LineLength(Row));
  PreferredCol = Col;
}

void Buffer::MoveVisible(int64_t dx, int64_t dy, const VisibleLines& rows) {
  if (dy == 0 || rows.Count() == 0) {
    Move(dx, dy, std::vector<int64_t>{});
    return;
  }
  // A cursor on a hidden line has position -1 and is treated as standing on the first visible
  // line.
  const int64_t i = std::max<int64_t>(rows.PositionOf(Row), 0);
  Row = ClampTo(rows.At(ClampTo(i + dy, 0, rows.Count() - 1)), 0, LineCount() - 1);
  Col = ClampTo(PreferredCol, 0, LineLength(Row));
}

void Buffer::MoveHome() { Col = PreferredCol = 0; }

void Buffer::MoveEnd() { Col = PreferredCol = LineLength(Row); }

void Buffer::MoveDocumentEdge(int64_t direction, int64_t tabSize, bool extend) {
  const int64_t target = direction < 0 ? 0 : LineCount() - 1;
  if (extend) {
    BeginSelection();
  } else {
    ClearSelection();
  }
  // The target may lie in a folded block, so it is unfolded before the cursor lands on it.
  RevealRow(target, tabSize);
  Row = target;
  Col = direction < 0 ? 0 : LineLength(target);
  PreferredCol = Col;
  ScrollDetached = false;
}

bool Buffer::ScrollWrappedViewport(int64_t visualCount, int64_t height, int64_t delta) {
  // The last full page is the limit: with 100 rows, height 30 and ScrollVisual 68, a delta of 5
  // stops at 70. Fewer rows than the height leave only 0.
  const int64_t next = ClampTo(ScrollVisual + delta, 0, std::max<int64_t>(0, visualCount - std::max<int64_t>(height, 1)));
  if (next == ScrollVisual) return false;
  ScrollVisual = next;
  return true;
}

}  // namespace editor
