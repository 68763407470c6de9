/*
 * Cuts lines into screen rows and converts between code-point columns and screen cells. WrapLine
 * and WrapCount choose among the same three routes: a line that surely fits is one row, plain
 * ASCII is cut by byte arithmetic, and other text is measured cell by cell. The two cutting loops
 * hand half-open ranges [f, l) to a callback, which either stores rows or counts them. The column
 * and cursor functions instead add up widths from Cells until a target is reached. Nothing is kept
 * between calls except what the caller passes in.
 */
#include "editor/wrap.h"

#include <algorithm>

#include "base/numeric.h"
#include "editor/runes.h"
#include "textwidth/textwidth.h"

namespace editor {

using base::ClampTo;

namespace {

struct Cell {
  int64_t width;
  bool space;
};

// Widths and white-space flags of a line's code points.
class Cells {
 public:
  // An ASCII line is measured on demand from its bytes, since byte and column indexes agree there.
  // Other lines are decoded once into cells_, because a column cannot be turned into a byte offset
  // without a scan. Only a view is kept, so the text must outlive this object.
  Cells(std::string_view line, int64_t tab) : line_(line), tab_(tab), ascii_(base::IsAscii(line)) {
    if (ascii_) return;
    for (size_t i = 0; i < line.size();) {
      const base::Decoded d = base::Decode(line.substr(i));
      cells_.push_back(cellOf(d.rune));
      i += static_cast<size_t>(d.size);
    }
  }
  int64_t size() const { return ascii_ ? static_cast<int64_t>(line_.size()) : static_cast<int64_t>(cells_.size()); }
  Cell operator[](int64_t i) const {
    return ascii_ ? cellOf(static_cast<unsigned char>(line_[static_cast<size_t>(i)])) : cells_[static_cast<size_t>(i)];
  }

 private:
  Cell cellOf(char32_t c) const {
    if (c == '\t') return {tab_, true};
    // ASCII: one cell, except NUL, which takes none.
    if (c < 0x80) return {c == 0 ? 0 : 1, c == ' ' || (c >= 0x09 && c <= 0x0D)};
    return {textwidth::RuneWidth(c), base::IsSpace(c)};
  }
  std::string_view line_;
  int64_t tab_;
  bool ascii_;
  std::vector<Cell> cells_;
};

// Greedy fill: a row takes cells until it is full, then backs up to just after its last white
// space. With "ab cde" and w = 4 the scan stops at l = 4, brk is 3, and the rows are [0, 3) and
// [3, 6).
template <class Emit>
void wrapCells(const Cells& cells, int64_t w, Emit emit) {
  const int64_t n = cells.size();
  if (n == 0) {
    emit(0, 0);
    return;
  }
  int64_t f = 0;
  while (f < n) {
    int64_t l = f;
    int64_t used = 0;
    int64_t brk = -1;
    while (l < n) {
      const Cell c = cells[l];
      // The used > 0 test lets a row's first visible cell in even when it is wider than w, so a
      // tab of 8 in a width of 4 gets a row and the loop moves on.
      if (used > 0 && used + c.width > w) break;
      ++l;
      if (c.space) brk = l;
      used += c.width;
      if (used >= w) break;
    }
    // Break after the last white space of the row when the line goes on.
    if (l < n && brk > f) l = brk;
    if (l == f) l = f + 1;
    emit(f, l);
    f = l;
  }
}

// At least 1: with a width of 0, wrapAscii would emit empty rows forever.
int64_t wrapWidth(int64_t width) { return width < 2 ? 1 : width; }
int64_t tabCells(int64_t tabSize) { return tabSize < 2 ? 1 : tabSize; }

// A line without tabs whose byte length fits is one row: no code point takes
// more cells than it has UTF-8 bytes.
bool fitsWhole(std::string_view line, int64_t w) {
  return static_cast<int64_t>(line.size()) <= w && line.find('\t') == std::string_view::npos;
}

// Plain ASCII text without tabs or NULs: every byte is one cell, so a row is
// just the next w bytes, cut back after the last white space when the line
// goes on. The same rows as wrapCells, found without visiting every byte.
bool plainAscii(std::string_view line) {
  return base::IsAscii(line) && line.find('\t') == std::string_view::npos &&
         line.find('\0') == std::string_view::npos;
}

// Tab is left out because plainAscii has already ruled it out; otherwise this is the set cellOf
// uses for ASCII.
bool asciiSpace(char c) { return c == ' ' || (c >= 0x0A && c <= 0x0D); }

template <class Emit>
void wrapAscii(std::string_view line, int64_t w, Emit emit) {
  // An empty line would emit no row here, but fitsWhole has already dealt with it in both callers.
  const auto n = static_cast<int64_t>(line.size());
  int64_t f = 0;
  while (f < n) {
    int64_t l = std::min(n, f + w);
    if (l < n) {
      // Looks back from the cut for white space and keeps it at the end of the row; without any,
      // the word is cut at w. In "abcd ef" with w = 4 the space lies just past the cut, so the
      // rows are [0, 4) and [4, 7).
      int64_t b = l;
      while (b > f && !asciiSpace(line[static_cast<size_t>(b - 1)])) --b;
      if (b > f) l = b;
    }
    emit(f, l);
    f = l;
  }
}

}  // namespace

void WrapLine(std::string_view line, int64_t k, int64_t width, int64_t tabSize, std::vector<VisualRow>& out) {
  const int64_t w = wrapWidth(width);
  if (fitsWhole(line, w)) {
    // The fit was judged in bytes, but a row's end is a code-point column, hence the count.
    out.push_back(VisualRow{k, 0, detail::runeCount(line), false});
    return;
  }
  auto emit = [&](int64_t f, int64_t l) { out.push_back(VisualRow{k, f, l, f > 0}); };
  if (plainAscii(line)) {
    wrapAscii(line, w, emit);
  } else {
    wrapCells(Cells(line, tabCells(tabSize)), w, emit);
  }
}

// The branches must stay the same as in WrapLine, or the count and the rows drift apart.
int64_t WrapCount(std::string_view line, int64_t width, int64_t tabSize) {
  const int64_t w = wrapWidth(width);
  if (fitsWhole(line, w)) return 1;
  int64_t count = 0;
  auto emit = [&](int64_t, int64_t) { ++count; };
  if (plainAscii(line)) {
    wrapAscii(line, w, emit);
  } else {
    wrapCells(Cells(line, tabCells(tabSize)), w, emit);
  }
  return count;
}

std::vector<VisualRow> BuildVisualRows(const LineList& lines, int64_t width, int64_t tabSize) {
  std::vector<VisualRow> out;
  out.reserve(lines.size());
  int64_t k = 0;
  for (std::string_view line : lines) WrapLine(line, k++, width, tabSize, out);
  return out;
}

std::vector<VisualRow> BuildVisualRows(const LineList& lines, int64_t width, int64_t tabSize,
                                       const std::vector<int64_t>& rows) {
  std::vector<VisualRow> out;
  out.reserve(rows.size());
  const auto n = static_cast<int64_t>(lines.size());
  for (int64_t k : rows) {
    // An index outside the lines still yields one empty row that carries that index.
    WrapLine(k >= 0 && k < n ? lines[static_cast<size_t>(k)] : std::string_view(), k, width, tabSize, out);
  }
  return out;
}

int64_t VisualRowIndex(const std::vector<VisualRow>& rows, int64_t row, int64_t col, int64_t length) {
  for (size_t k = 0; k < rows.size(); ++k) {
    const VisualRow& r = rows[k];
    // A column on a wrap boundary belongs to the row that starts there; only the line's end counts
    // as inside its last row. With rows [0, 3) and [3, 6) and length 6, columns 3 and 6 are both
    // in the second.
    if (r.LineIndex == row && r.Start <= col && (col < r.End || (col == r.End && r.End == length))) {
      return static_cast<int64_t>(k);
    }
  }
  return 0;
}

int64_t VisualColumn(std::string_view line, int64_t from, int64_t to, int64_t tabSize) {
  const Cells cells(line, tabCells(tabSize));
  const int64_t n = cells.size();
  from = ClampTo(from, 0, n);
  to = std::min(to, n);
  int64_t total = 0;
  // A `to` before `from` gives 0.
  for (int64_t i = from; i < std::max(from, to); ++i) total += cells[i].width;
  return total;
}

int64_t FitColumns(std::string_view line, int64_t from, int64_t width, int64_t tabSize) {
  const Cells cells(line, tabCells(tabSize));
  const int64_t n = cells.size();
  int64_t total = 0;
  for (int64_t i = ClampTo(from, 0, n); i < n; ++i) {
    total += cells[i].width;
    // A code point that fits only in part does not count: widths 1, 1, 2 in a width of 3 give 2.
    if (total > width) return i;
  }
  return n;
}

Position CursorFromVisualRows(const Buffer& b, const std::vector<VisualRow>& rows, int64_t index, int64_t col,
                              int64_t tabSize) {
  if (rows.empty()) return {0, 0};
  const VisualRow& r = rows[static_cast<size_t>(ClampTo(index, 0, static_cast<int64_t>(rows.size()) - 1))];
  const std::string_view line =
      r.LineIndex >= 0 && r.LineIndex < b.LineCount() ? b.Lines[static_cast<size_t>(r.LineIndex)] : std::string_view();
  const Cells cells(line, tabCells(tabSize));
  const int64_t target = std::max<int64_t>(col, 0);
  int64_t i = r.Start;
  int64_t total = 0;
  // The second bound keeps the reads inside the line if the rows were built from longer text.
  while (i < r.End && i < cells.size()) {
    total += cells[i].width;
    // Each cell of a wide code point maps to its start: after a leading tab of 4, targets 0 to 3
    // give the tab and 4 the next column.
    if (target < total) break;
    ++i;
  }
  return {r.LineIndex, std::min(i, std::max(r.Start, cells.size()))};
}

Position CursorFromViewport(const Buffer& b, int64_t screenRow, int64_t screenCol, int64_t tabSize) {
  const int64_t row = ClampTo(std::max<int64_t>(screenRow, 0) + b.ScrollRow, 0, b.LineCount() - 1);
  // Here a tab takes the tab size as it is, without the lower bound of one cell.
  const Cells cells(b.Lines[static_cast<size_t>(row)], tabSize);
  const int64_t n = cells.size();
  const int64_t target = std::max<int64_t>(screenCol, 0);
  // ScrollCol is a code-point column, so cells are counted from that code point on; a target past
  // the text ends at n.
  int64_t i = ClampTo(b.ScrollCol, 0, n);
  int64_t total = 0;
  while (i < n) {
    total += cells[i].width;
    if (target < total) break;
    ++i;
  }
  return {row, i};
}

}  // namespace editor
