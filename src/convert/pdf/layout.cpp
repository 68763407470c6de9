#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/utf8.h"
#include "convert/pdf/pdf.h"

namespace convert::pdf {

namespace {

constexpr double kParagraphGapFactor = 1.8;

std::string_view headingPrefix(double size, double body) {
  if (body <= 0) return "";
  double r = size / body;
  if (r >= 1.7) return "# ";
  if (r >= 1.35) return "## ";
  if (r >= 1.15) return "### ";
  return "";
}

// A run joins a row when their y differ by at most the row's tolerance.
double rowTolerance(const Row& row) { return std::max(2.0, 0.3 * row.size); }

// Where each row is, by y, so a run looks only at the rows near it instead of
// at every row of the page. Anything not finite (a y, or a tolerance grown
// from an infinite size) sends every later look-up back to trying each row in
// turn, which is the rule itself.
class RowIndex {
 public:
  // The first row in creation order (the lowest index) that a run at `y` joins.
  Row* find(std::vector<Row>& rows, double y) const {
    if (exhaustive_ || !std::isfinite(y)) {
      for (Row& row : rows) {
        if (std::fabs(row.y - y) <= rowTolerance(row)) return &row;
      }
      return nullptr;
    }
    // The window is a little wider than any tolerance, so rounding in y ± reach
    // cannot leave out a row that the exact test below accepts.
    double margin = reach_ + 1e-9 * reach_ + 1e-12 * std::fabs(y);
    auto it = std::lower_bound(by_y_.begin(), by_y_.end(), y - margin,
                               [](const Entry& e, double v) { return e.y < v; });
    size_t best = rows.size();
    for (; it != by_y_.end() && it->y <= y + margin; ++it) {
      if (it->index < best && std::fabs(rows[it->index].y - y) <= rowTolerance(rows[it->index])) best = it->index;
    }
    return best < rows.size() ? &rows[best] : nullptr;
  }

  void add(const Row& row, size_t index) {
    grow(row);
    if (!std::isfinite(row.y)) exhaustive_ = true;
    if (exhaustive_) return;
    auto at = std::upper_bound(by_y_.begin(), by_y_.end(), row.y, [](double v, const Entry& e) { return v < e.y; });
    by_y_.insert(at, Entry{row.y, index});
  }

  // A row's size only grows, and with it its tolerance.
  void grow(const Row& row) {
    reach_ = std::max(reach_, rowTolerance(row));
    if (!std::isfinite(reach_)) exhaustive_ = true;
  }

 private:
  struct Entry {
    double y;
    size_t index;
  };

  std::vector<Entry> by_y_;
  double reach_ = 2.0;
  bool exhaustive_ = false;
};

}  // namespace

std::vector<Row> groupRows(std::vector<TextRun> runs) {
  std::vector<Row> rows;
  RowIndex index;
  for (TextRun& run : runs) {
    if (run.text.empty()) continue;
    Row* home = index.find(rows, run.y);
    if (home == nullptr) {
      rows.push_back(Row{run.y, run.size, {}});
      home = &rows.back();
      index.add(*home, rows.size() - 1);
    }
    home->size = std::max(home->size, run.size);
    index.grow(*home);
    home->texts.push_back(std::move(run));
  }
  // The reader mostly delivers rows top first and words left to right, and a
  // stable sort of a sorted list changes nothing, so a check comes first. A
  // NaN makes the comparison no ordering at all; then only the sort itself
  // says where things end up.
  auto top_first = [](const Row& a, const Row& b) { return a.y > b.y; };
  bool nan_y = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return std::isnan(r.y); });
  if (nan_y || !std::is_sorted(rows.begin(), rows.end(), top_first)) std::stable_sort(rows.begin(), rows.end(), top_first);
  auto left_first = [](const TextRun& a, const TextRun& b) { return a.x < b.x; };
  for (Row& row : rows) {
    bool widths_known = std::all_of(row.texts.begin(), row.texts.end(),
                                    [](const TextRun& r) { return r.w > 0; });
    // Without widths the gaps are meaningless; the reader's order is the best guess.
    if (!widths_known) continue;
    bool nan_x = std::any_of(row.texts.begin(), row.texts.end(), [](const TextRun& r) { return std::isnan(r.x); });
    if (nan_x || !std::is_sorted(row.texts.begin(), row.texts.end(), left_first)) {
      std::stable_sort(row.texts.begin(), row.texts.end(), left_first);
    }
  }
  return rows;
}

std::string rowText(const std::vector<TextRun>& runs) {
  std::string text;
  size_t total = runs.size();
  for (const TextRun& run : runs) total += run.text.size();
  text.reserve(total);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      const TextRun& prev = runs[i - 1];
      double gap = runs[i].x - (prev.x + prev.w);
      if (gap > std::max(1.0, 0.15 * runs[i].size) && (text.empty() || text.back() != ' ')) text += ' ';
    }
    text += runs[i].text;
  }
  // One pass over the joined text: U+FFFD (a glyph the reader could not map)
  // counts as a space, and every run of white space becomes one space, none
  // at either end. The result is never longer than the text.
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out(text.size(), '\0');
  char* const begin = out.data();
  char* at = begin;
  bool pending = false;
  const std::string_view all(text);
  for (size_t i = 0; i < all.size();) {
    const auto b = static_cast<unsigned char>(all[i]);
    size_t size = 1;
    bool space;
    if (b < 0x80) {
      space = b == ' ' || (b >= '\t' && b <= '\r');
    } else if (all.compare(i, kReplacement.size(), kReplacement) == 0) {
      space = true;
      size = kReplacement.size();
    } else {
      base::Decoded d = base::Decode(all.substr(i));
      space = d.valid && base::IsSpace(d.rune);
      size = static_cast<size_t>(d.size);
    }
    if (space) {
      pending = at != begin;
    } else {
      if (pending) *at++ = ' ';
      pending = false;
      for (size_t k = 0; k < size; ++k) *at++ = all[i + k];
    }
    i += size;
  }
  out.resize(static_cast<size_t>(at - begin));
  return out;
}

std::string renderPage(const std::vector<Row>& rows, double body_size) {
  std::vector<std::string> blocks;
  std::string para;
  double prev_y = std::numeric_limits<double>::infinity();
  double prev_size = 0;
  for (const Row& row : rows) {
    std::string text = rowText(row.texts);
    if (text.empty()) continue;
    std::string_view prefix = headingPrefix(row.size, body_size);
    if (!prefix.empty()) {
      if (!para.empty()) blocks.push_back(std::move(para));
      para.clear();
      blocks.push_back(std::string(prefix) + text);
    } else {
      if (!para.empty() && prev_y - row.y > kParagraphGapFactor * std::max(prev_size, row.size)) {
        blocks.push_back(std::move(para));
        para.clear();
      }
      if (!para.empty()) para += ' ';
      para += text;
    }
    prev_y = row.y;
    prev_size = row.size;
  }
  if (!para.empty()) blocks.push_back(std::move(para));
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += "\n\n";
    out += blocks[i];
  }
  return out;
}

double bodySize(const std::vector<PageContent>& pages) {
  std::map<double, size_t> weight;  // ascending, so the smaller size wins ties
  for (const PageContent& page : pages) {
    if (!page.readable) continue;
    for (const Row& row : page.rows) {
      for (const TextRun& run : row.texts) weight[std::round(run.size * 2) / 2] += run.text.size();
    }
  }
  double best = 0;
  size_t best_weight = 0;
  for (const auto& [size, w] : weight) {
    if (w > best_weight) {
      best = size;
      best_weight = w;
    }
  }
  return best;
}

base::Result<std::string> assemble(const std::vector<PageContent>& pages) {
  double body = bodySize(pages);
  std::vector<std::string> blocks;
  int64_t unreadable = 0;
  for (const PageContent& page : pages) {
    if (!page.readable) {
      ++unreadable;
      continue;
    }
    std::string md = renderPage(page.rows, body);
    if (!md.empty()) blocks.push_back(std::move(md));
  }
  if (blocks.empty()) {
    if (unreadable == 0) return ErrNoExtractableText;
    return base::Errorf("malformed PDF: %lld unreadable page(s)", static_cast<long long>(unreadable));
  }
  if (unreadable > 0) {
    blocks.push_back(base::Format("*%lld page(s) could not be read*", static_cast<long long>(unreadable)));
  }
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += "\n\n---\n\n";
    out += blocks[i];
  }
  return out + "\n";
}

}  // namespace convert::pdf
