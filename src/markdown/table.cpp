// Pipe tables: detection, cell splitting, column fitting and drawing.
#include <algorithm>
#include <numeric>

#include "markdown/internal.h"

namespace markdown {
namespace {

constexpr size_t npos = std::string_view::npos;

int64_t columnsToRemove(const std::vector<int64_t>& widths, int64_t level) {
  int64_t steps = 0;
  for (const int64_t w : widths) steps += std::max<int64_t>(0, w - level);
  return steps;
}

std::string tableRow(const Styles& st, const std::vector<std::string>& cells,
                     const std::vector<int64_t>& widths, std::string_view base,
                     const std::vector<int>& aligns) {
  std::string out;
  for (size_t k = 0; k < widths.size(); ++k) {
    if (k > 0) {
      out += st.muted;
      out += " │ ";
      out += st.restore;
    }
    const std::string_view text = k < cells.size() ? base::TrimSpace(cells[k]) : std::string_view();
    // Only the first wrapped line shows: a cell never makes its row taller.
    const std::string line =
        wrapPrefixed(st, renderInline(st, text, base), widths[k], "", "", 0, 1).front();
    const auto fill = static_cast<size_t>(std::max<int64_t>(0, widths[k] - displayWidth(line)));
    // Columns beyond the delimiter row have no alignment of their own: left.
    const int align = k < aligns.size() ? aligns[k] : 0;
    const size_t before = align == 2 ? fill : align == 1 ? fill / 2 : 0;
    out.append(before, ' ');
    out += line;
    out.append(fill - before, ' ');
  }
  return out;
}

}  // namespace

bool isTableStart(const Lines& lines, size_t i) {
  if (i + 1 >= lines.size() || lines[i].find('|') == npos) return false;
  const std::string_view next = lines[i + 1];
  if (next.find('-') == npos) return false;
  // The delimiter row holds nothing but these; most lines fail here cheaply.
  if (next.find_first_not_of(" \t|:-") != npos) return false;
  return RE2::PartialMatch(next, patterns().delimiter);
}

std::vector<std::string> splitCells(std::string_view line) {
  std::string_view s = base::TrimSpace(line);
  if (!s.empty() && s.front() == '|') s.remove_prefix(1);
  if (!s.empty() && s.back() == '|') s.remove_suffix(1);
  std::vector<std::string> cells;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '|') {
      cur += '|';
      ++i;
    } else if (s[i] == '|') {
      cells.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += s[i];
    }
  }
  cells.push_back(std::move(cur));
  return cells;
}

std::vector<int> columnAlignments(const std::vector<std::string>& delimiterCells,
                                  size_t headerCount) {
  std::vector<int> aligns(std::max(headerCount, delimiterCells.size()), 0);
  for (size_t k = 0; k < delimiterCells.size(); ++k) {
    const std::string_view c = base::TrimSpace(delimiterCells[k]);
    if (!c.empty() && c.back() == ':') aligns[k] = c.front() == ':' ? 1 : 2;
  }
  return aligns;
}

// Shrinking one column at a time (always the leftmost of the widest, never
// below 3) is the rule; doing it literally costs one pass over the columns per
// removed column, which is slow for wide tables of long cells. The same result
// in closed form: every column above some level m comes down to m, and the
// leftmost of those at m give one more column each until the excess is gone.
std::vector<int64_t> fitColumns(std::vector<int64_t> widths, int64_t width) {
  if (widths.empty()) return widths;
  const auto c = static_cast<int64_t>(widths.size());
  const int64_t drawn = std::accumulate(widths.begin(), widths.end(), int64_t{0}) + 3 * (c - 1);
  const int64_t remove = std::min(drawn - width, columnsToRemove(widths, 3));
  if (remove <= 0) return widths;
  int64_t lo = 3;
  int64_t hi = *std::max_element(widths.begin(), widths.end());
  while (lo < hi) {  // smallest level whose reductions fit in `remove`
    const int64_t mid = lo + (hi - lo) / 2;
    if (columnsToRemove(widths, mid) <= remove) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  int64_t extra = remove - columnsToRemove(widths, lo);
  for (int64_t& w : widths) w = std::min(w, lo);
  for (int64_t& w : widths) {
    if (extra == 0) break;
    if (w == lo) {
      --w;
      --extra;
    }
  }
  return widths;
}

Block table(const Renderer& r, const Lines& lines, size_t i) {
  const Styles& st = *r.styles;
  const std::vector<std::string> header = splitCells(lines[i]);
  const std::vector<int> aligns = columnAlignments(splitCells(lines[i + 1]), header.size());
  std::vector<std::vector<std::string>> rows;
  size_t j = i + 2;
  for (; j < lines.size() && lines[j].find('|') != npos && !isBlank(lines[j]); ++j) {
    rows.push_back(splitCells(lines[j]));
  }

  size_t c = header.size();
  for (const auto& row : rows) c = std::max(c, row.size());
  std::vector<int64_t> widths(c, 0);
  const auto measure = [&](const std::vector<std::string>& row) {
    // The raw cell counts, surrounding spaces and markup included.
    for (size_t k = 0; k < row.size(); ++k)
      widths[k] = std::max(widths[k], displayWidth(sanitize(row[k])));
  };
  measure(header);
  for (const auto& row : rows) measure(row);
  widths = fitColumns(std::move(widths), r.width);

  Block b;
  b.lines.push_back(tableRow(st, header, widths, st.combine(kBold, st.cyan), aligns));
  std::string rule = st.muted;
  for (size_t k = 0; k < c; ++k) {
    if (k > 0) rule += "─┼─";
    for (int64_t n = 0; n < widths[k]; ++n) rule += "─";
  }
  rule += st.restore;
  b.lines.push_back(std::move(rule));
  for (const auto& row : rows) b.lines.push_back(tableRow(st, row, widths, {}, aligns));
  b.next = j;
  return b;
}

}  // namespace markdown
