// The drawn lines of the table view: only the lines asked for are built, and
// in them only the columns that fit, so a frame of a million-row table costs
// what a frame of a ten-row one does.
#include <algorithm>
#include <string>

#include "table/table.h"
#include "terminal/text.h"
#include "terminal/theme.h"
#include "textwidth/textwidth.h"

namespace table {

namespace {

// Turns a window of the table view into styled strings, one per screen line. renderTableLines
// clamps the requested range, picks the column span with fitColumns, and passes that span and one
// gutter width to both ruleLine and recordLine, so the cells of header, rule and data rows line
// up. Those two must spend the same number of cells per column, and the width + 3 steps in
// fitColumns and columnAt rest on that same layout.
constexpr std::string_view kReset = "\033[0m";
constexpr std::string_view kBold = "\033[1m";

// A cell never shows more than kMaxColumnWidth cells; a prefix this long is
// plenty for that and for the "…" of a longer field.
constexpr size_t kCellBytes = 1024;

void appendRepeated(std::string& out, std::string_view piece, int64_t n) {
  for (int64_t i = 0; i < n; ++i) out.append(piece);
}

struct ColumnsShown {
  int64_t first = 0;
  int64_t end = 0;  // one past the last shown column
};

std::string ruleLine(const Table& t, const ColumnsShown& c, int64_t g) {
  const terminal::Palette& p = terminal::Current().Palette;
  std::string out(p.Muted);
  // g + 1 blanks stand under the row number and its space; the dash after them sits under the
  // margin cell that holds "‹" or a blank.
  out.append(static_cast<size_t>(g + 1), ' ');
  out.append("─");
  for (int64_t k = c.first; k < c.end; ++k) {
    if (k > c.first) out.append("─┼─");
    appendRepeated(out, "─", t.widths[static_cast<size_t>(k)]);
  }
  out.append("─");
  out.append(p.Ink);
  return out;
}

std::string recordLine(const Table& t, const View& v, const ColumnsShown& c, int64_t g,
                       int64_t r) {
  const terminal::Palette& p = terminal::Current().Palette;
  const terminal::Background& bg = terminal::Current().Background;
  // The header is bold in the accent colour, the other rows plain.
  const std::string style = r == 0 ? std::string(kBold) + p.Cyan : p.Ink;
  // A reset also drops the background, so canvas and row style are set again after it.
  const auto restore = [&](std::string& out) {
    out.append(kReset);
    out.append(bg.Canvas);
    out.append(style);
  };

  std::string out(p.Muted);
  const std::string number = std::to_string(r + 1);
  out.append(static_cast<size_t>(std::max<int64_t>(0, g - static_cast<int64_t>(number.size()))), ' ');
  out.append(number);
  out.push_back(' ');
  restore(out);
  if (c.first > 0) {
    out.append(kReset);
    out.append(bg.Canvas);
    out.append(p.Muted);
    out.append("‹");
    restore(out);
  } else {
    out.push_back(' ');
  }

  const std::vector<std::string> fields = t.record(r, kCellBytes);
  for (int64_t k = c.first; k < c.end; ++k) {
    if (k > c.first) {
      out.push_back(' ');
      out.append(p.Muted);
      out.append("│");
      restore(out);
      out.push_back(' ');
    }
    const int64_t width = t.widths[static_cast<size_t>(k)];
    // A record may have fewer fields than the table has columns; the missing cells are drawn
    // blank.
    const std::string text = k < static_cast<int64_t>(fields.size())
                                 ? terminal::Clip(fields[static_cast<size_t>(k)], static_cast<int>(width))
                                 : std::string();
    // Clamped at zero because a negative difference would become a huge size_t.
    const auto pad = static_cast<size_t>(std::max<int64_t>(0, width - textwidth::StringWidth(text)));
    const bool selected = r == v.selRow && k == v.selCol;
    if (selected) {
      out.append(kReset);
      out.append(bg.Cyan);
      out.append(p.Ink);
    }
    // Numbers are padded on the left, other text on the right, and the padding takes the selection
    // colour too.
    if (t.numeric[static_cast<size_t>(k)]) out.append(pad, ' ');
    out.append(text);
    if (!t.numeric[static_cast<size_t>(k)]) out.append(pad, ' ');
    if (selected) restore(out);
  }
  if (c.end < t.columns()) {
    out.push_back(' ');
    out.append(p.Muted);
    out.append("›");
  }
  out.append(kReset);
  out.append(bg.Canvas);
  out.append(p.Ink);
  return out;
}

}  // namespace

int64_t digits(int64_t n) {
  int64_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

// Starts at 1 for the margin and charges width + 3 per column, which also leaves room for "›".
// Widths 5, 10, 8 with 25 available add up to 9, 22, 33, so two fit. The first column is taken
// even when too wide.
int64_t fitColumns(const std::vector<int64_t>& widths, int64_t first, int64_t available) {
  int64_t total = 1;
  int64_t taken = 0;
  for (auto k = static_cast<size_t>(std::max<int64_t>(0, first)); k < widths.size(); ++k) {
    total += widths[k] + 3;
    if (total > available && taken > 0) break;
    ++taken;
  }
  return taken;
}

// The three cells after a column count as its own: with widths 5 and 10 from column 0, u 0 to 7
// gives 0 and 8 to 20 gives 1.
int64_t columnAt(const std::vector<int64_t>& widths, int64_t first, int64_t u) {
  if (u < 0 || first < 0) return -1;
  int64_t start = 0;
  for (auto k = static_cast<size_t>(first); k < widths.size(); ++k) {
    start += widths[k] + 3;
    if (u < start) return static_cast<int64_t>(k);
  }
  return -1;
}

std::vector<std::string> renderTableLines(const Table& t, const View& v) {
  std::vector<std::string> lines;
  const int64_t total = lineCount(t);
  const int64_t from = std::max<int64_t>(0, v.from);
  const int64_t to = std::min(total, from + std::max<int64_t>(0, v.count));
  if (from >= to) return lines;
  // Taken from the total record count, so the gutter keeps its width while scrolling.
  const int64_t g = digits(t.records());
  ColumnsShown c;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  c.first = std::clamp<int64_t>(v.firstColumn, 0, std::max<int64_t>(0, t.columns() - 1));
  c.end = c.first + fitColumns(t.widths, c.first, v.width - g - 1);
  lines.reserve(static_cast<size_t>(to - from));
  for (int64_t i = from; i < to; ++i) {
    lines.push_back(i == 1 ? ruleLine(t, c, g) : recordLine(t, v, c, g, i == 0 ? 0 : i - 1));
  }
  return lines;
}

}  // namespace table
