#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "convert/pdf/pdf.h"
#include "convert/text.h"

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

}  // namespace

std::vector<Row> groupRows(const std::vector<TextRun>& runs) {
  std::vector<Row> rows;
  for (const TextRun& run : runs) {
    if (run.text.empty()) continue;
    Row* home = nullptr;
    for (Row& row : rows) {
      if (std::fabs(row.y - run.y) <= std::max(2.0, 0.3 * row.size)) {
        home = &row;
        break;
      }
    }
    if (home == nullptr) {
      rows.push_back(Row{run.y, run.size, {}});
      home = &rows.back();
    }
    home->size = std::max(home->size, run.size);
    home->texts.push_back(run);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y > b.y; });
  for (Row& row : rows) {
    bool widths_known = std::all_of(row.texts.begin(), row.texts.end(),
                                    [](const TextRun& r) { return r.w > 0; });
    // Without widths the gaps are meaningless; the reader's order is the best guess.
    if (widths_known) {
      std::stable_sort(row.texts.begin(), row.texts.end(),
                       [](const TextRun& a, const TextRun& b) { return a.x < b.x; });
    }
  }
  return rows;
}

std::string rowText(const std::vector<TextRun>& runs) {
  std::string text;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      const TextRun& prev = runs[i - 1];
      double gap = runs[i].x - (prev.x + prev.w);
      if (gap > std::max(1.0, 0.15 * runs[i].size) && (text.empty() || text.back() != ' ')) text += ' ';
    }
    text += runs[i].text;
  }
  std::string spaced;
  spaced.reserve(text.size());
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kReplacement.size(), kReplacement) == 0) {
      spaced += ' ';
      i += kReplacement.size();
    } else {
      spaced += text[i++];
    }
  }
  return CollapseSpace(spaced);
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
