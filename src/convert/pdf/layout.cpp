#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "base/utf8.h"
#include "convert/pdf/pdf.h"

namespace convert::pdf {

namespace {

constexpr double kParagraphGapFactor = 1.8;
constexpr std::string_view kPageBreak = "\n\n---\n\n";

std::string_view headingPrefix(double size, double body) {
  if (body <= 0) return "";
  double r = size / body;
  if (r >= 1.7) return "# ";
  if (r >= 1.35) return "## ";
  if (r >= 1.15) return "### ";
  return "";
}

// A row while runs are still joining it.
struct Slot {
  double y;     // the y of its first run
  double size;  // largest font size so far
  size_t count;
};

// A run joins a row when their y differ by at most the row's tolerance.
double tolerance(double size) {
  return std::max(2.0, 0.3 * size);
}

// Where each row is, by y, so a run looks only at the rows near it instead of
// at every row of the page. Anything not finite (a y, or a tolerance grown
// from an infinite size) sends every later look-up back to trying each row in
// turn, which is the rule itself.
class RowIndex {
 public:
  // The first row in creation order (the lowest index) that a run at `y`
  // joins, or slots.size().
  size_t find(const std::vector<Slot>& slots, double y) const {
    if (exhaustive_ || !std::isfinite(y)) {
      for (size_t i = 0; i < slots.size(); ++i) {
        if (std::fabs(slots[i].y - y) <= tolerance(slots[i].size)) return i;
      }
      return slots.size();
    }
    // The window is a little wider than any tolerance, so rounding in y ± reach
    // cannot leave out a row that the exact test below accepts.
    double margin = reach_ + 1e-9 * reach_ + 1e-12 * std::fabs(y);
    auto it = std::lower_bound(by_y_.begin(), by_y_.end(), y - margin,
                               [](const Entry& e, double v) { return e.y < v; });
    size_t best = slots.size();
    for (; it != by_y_.end() && it->y <= y + margin; ++it) {
      const Slot& slot = slots[it->index];
      if (it->index < best && std::fabs(slot.y - y) <= tolerance(slot.size)) best = it->index;
    }
    return best;
  }

  void add(const Slot& slot, size_t index) {
    grow(slot);
    if (!std::isfinite(slot.y)) exhaustive_ = true;
    if (exhaustive_) return;
    auto at = std::upper_bound(by_y_.begin(), by_y_.end(), slot.y,
                               [](double v, const Entry& e) { return v < e.y; });
    by_y_.insert(at, Entry{slot.y, index});
  }

  // A row's size only grows, and with it its tolerance.
  void grow(const Slot& slot) {
    reach_ = std::max(reach_, tolerance(slot.size));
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

// The rows of a page as positions into its runs, so grouping moves no text.
struct Grouping {
  struct Span {
    double y;
    double size;
    size_t begin;  // into `order`
    size_t end;
  };
  std::vector<Span> rows;     // top first
  std::vector<size_t> order;  // run indices, row after row, each row left to right
};

// Text runs and page words seen alike by the grouping.
struct RunsView {
  const std::vector<TextRun>& runs;
  size_t size() const { return runs.size(); }
  double y(size_t i) const { return runs[i].y; }
  double x(size_t i) const { return runs[i].x; }
  double w(size_t i) const { return runs[i].w; }
  double fontSize(size_t i) const { return runs[i].size; }
  bool hasText(size_t i) const { return !runs[i].text.empty(); }
};

struct WordsView {
  const std::vector<PageWords::Word>& words;
  size_t size() const { return words.size(); }
  double y(size_t i) const { return words[i].y; }
  double x(size_t i) const { return words[i].x; }
  double w(size_t i) const { return words[i].w; }
  double fontSize(size_t i) const { return words[i].size; }
  bool hasText(size_t i) const { return words[i].end > words[i].begin; }
};

template <typename View>
Grouping group(const View& runs) {
  // Each run with text joins the first row (in creation order) close enough
  // to it, or starts one; the row's size grows with its runs.
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  std::vector<size_t> slot_of(runs.size(), kNone);
  std::vector<Slot> slots;
  RowIndex index;
  size_t placed = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs.hasText(i)) continue;
    size_t s = index.find(slots, runs.y(i));
    if (s == slots.size()) {
      slots.push_back(Slot{runs.y(i), runs.fontSize(i), 0});
      index.add(slots.back(), s);
    }
    Slot& slot = slots[s];
    slot.size = std::max(slot.size, runs.fontSize(i));
    index.grow(slot);
    ++slot.count;
    slot_of[i] = s;
    ++placed;
  }

  // Rows top first, in creation order among equal y. The reader mostly
  // delivers rows top first and words left to right, and a stable sort of a
  // sorted list changes nothing, so a check comes first. A NaN makes the
  // comparison no ordering at all; then only the sort itself says where
  // things end up.
  std::vector<size_t> by_y(slots.size());
  for (size_t s = 0; s < slots.size(); ++s) by_y[s] = s;
  auto top_first = [&](size_t a, size_t b) { return slots[a].y > slots[b].y; };
  bool nan_y =
      std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return std::isnan(s.y); });
  if (nan_y || !std::is_sorted(by_y.begin(), by_y.end(), top_first))
    std::stable_sort(by_y.begin(), by_y.end(), top_first);

  Grouping g;
  g.rows.reserve(slots.size());
  std::vector<size_t> next(slots.size());
  size_t at = 0;
  for (size_t s : by_y) {
    next[s] = at;
    g.rows.push_back(Grouping::Span{slots[s].y, slots[s].size, at, at + slots[s].count});
    at += slots[s].count;
  }
  g.order.resize(placed);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (slot_of[i] != kNone) g.order[next[slot_of[i]]++] = i;
  }

  auto left_first = [&](size_t a, size_t b) { return runs.x(a) < runs.x(b); };
  for (const Grouping::Span& row : g.rows) {
    auto first = g.order.begin() + static_cast<std::ptrdiff_t>(row.begin);
    auto last = g.order.begin() + static_cast<std::ptrdiff_t>(row.end);
    // Without widths the gaps are meaningless; the reader's order is the best guess.
    if (!std::all_of(first, last, [&](size_t i) { return runs.w(i) > 0; })) continue;
    bool nan_x = std::any_of(first, last, [&](size_t i) { return std::isnan(runs.x(i)); });
    if (nan_x || !std::is_sorted(first, last, left_first))
      std::stable_sort(first, last, left_first);
  }
  return g;
}

// One pass over a row's joined text: U+FFFD (a glyph the reader could not
// map) counts as a space, and every run of white space becomes one space,
// none at either end. The result is never longer than the text.
std::string collapsed(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out(text.size(), '\0');
  char* const begin = out.data();
  char* at = begin;
  bool pending = false;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t size = 1;
    bool space;
    if (b < 0x80) {
      space = b == ' ' || (b >= '\t' && b <= '\r');
    } else if (text.compare(i, kReplacement.size(), kReplacement) == 0) {
      space = true;
      size = kReplacement.size();
    } else {
      base::Decoded d = base::Decode(text.substr(i));
      space = d.valid && base::IsSpace(d.rune);
      size = static_cast<size_t>(d.size);
    }
    if (space) {
      pending = at != begin;
    } else {
      if (pending) *at++ = ' ';
      pending = false;
      for (size_t k = 0; k < size; ++k) *at++ = text[i + k];
    }
    i += size;
  }
  out.resize(static_cast<size_t>(at - begin));
  return out;
}

// Appends a page's blocks, separated by blank lines: paragraphs of lines
// close together, and headings on lines of their own.
void appendPage(std::string& out, const DocumentLines& doc, const DocumentLines::Page& page,
                double body_size) {
  bool any = false;        // a block of this page is written
  bool paragraph = false;  // the last block is a paragraph still open
  double prev_y = std::numeric_limits<double>::infinity();
  double prev_size = 0;
  for (size_t i = page.begin; i < page.end; ++i) {
    const DocumentLines::Line& line = doc.lines[i];
    std::string_view prefix = headingPrefix(line.size, body_size);
    if (!prefix.empty()) {
      if (any) out += "\n\n";
      out += prefix;
      paragraph = false;
    } else if (paragraph &&
               !(prev_y - line.y > kParagraphGapFactor * std::max(prev_size, line.size))) {
      out += ' ';
    } else {
      if (any) out += "\n\n";
      paragraph = true;
    }
    out.append(doc.text, line.begin, line.end - line.begin);
    any = true;
    prev_y = line.y;
    prev_size = line.size;
  }
}

}  // namespace

std::vector<Row> groupRows(std::vector<TextRun> runs) {
  Grouping g = group(RunsView{runs});
  std::vector<Row> rows;
  rows.reserve(g.rows.size());
  for (const Grouping::Span& span : g.rows) {
    Row row{span.y, span.size, {}};
    row.texts.reserve(span.end - span.begin);
    for (size_t k = span.begin; k < span.end; ++k) row.texts.push_back(std::move(runs[g.order[k]]));
    rows.push_back(std::move(row));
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
      if (gap > std::max(1.0, 0.15 * runs[i].size) && (text.empty() || text.back() != ' '))
        text += ' ';
    }
    text += runs[i].text;
  }
  return collapsed(text);
}

void DocumentLines::addPage(const std::vector<Row>& rows) {
  const size_t first = lines.size();
  const size_t text_mark = text.size();
  try {
    for (const Row& row : rows) {
      std::string row_text = rowText(row.texts);
      if (row_text.empty()) continue;
      lines.push_back(Line{row.y, row.size, text.size(), text.size() + row_text.size()});
      text += row_text;
    }
    pages.push_back(Page{true, first, lines.size()});
  } catch (...) {
    lines.resize(first);
    text.resize(text_mark);
    throw;
  }
}

void DocumentLines::addPage(const PageWords& page) {
  const size_t first = lines.size();
  const size_t text_mark = text.size();
  try {
    Grouping g = group(WordsView{page.words});
    for (const Grouping::Span& span : g.rows) {
      // What rowText does to joined text, done word by word: each word is
      // valid UTF-8, so no character spans two words, and a space that a gap
      // calls for is white space like any other, merging with what is there.
      const size_t start = text.size();
      bool pending = false;
      const PageWords::Word* prev = nullptr;
      for (size_t k = span.begin; k < span.end; ++k) {
        const PageWords::Word& word = page.words[g.order[k]];
        if (prev != nullptr && word.x - (prev->x + prev->w) > std::max(1.0, 0.15 * word.size)) {
          pending = text.size() > start;
        }
        prev = &word;
        std::string_view bytes(page.text.data() + word.begin, word.end - word.begin);
        bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
          auto b = static_cast<unsigned char>(c);
          return b > ' ' && b < 0x80;
        });
        if (plain) {
          if (pending) text += ' ';
          pending = false;
          text += bytes;
          continue;
        }
        for (size_t i = 0; i < bytes.size();) {
          base::Decoded d = base::Decode(bytes.substr(i));
          if (d.valid && (d.rune == 0xFFFD || base::IsSpace(d.rune))) {
            pending = text.size() > start;
          } else {
            if (pending) text += ' ';
            pending = false;
            text.append(bytes.data() + i, static_cast<size_t>(d.size));
          }
          i += static_cast<size_t>(d.size);
        }
      }
      if (text.size() > start) lines.push_back(Line{span.y, span.size, start, text.size()});
    }
    pages.push_back(Page{true, first, lines.size()});
  } catch (...) {
    lines.resize(first);
    text.resize(text_mark);
    throw;
  }
}

void DocumentLines::addUnreadablePage() {
  pages.push_back(Page{false, lines.size(), lines.size()});
}

std::string renderPage(const std::vector<Row>& rows, double body_size) {
  DocumentLines doc;
  doc.addPage(rows);
  std::string out;
  appendPage(out, doc, doc.pages.front(), body_size);
  return out;
}

void SizeWeights::add(const std::vector<TextRun>& runs) {
  for (const TextRun& run : runs) add(run.size, run.text.size());
}

void SizeWeights::add(const PageWords& page) {
  for (const PageWords::Word& word : page.words) add(word.size, word.end - word.begin);
}

void SizeWeights::add(double size, size_t bytes) {
  if (bytes == 0) return;
  // Neighbouring runs mostly share a size: one look-up serves them all (a
  // map's elements stay where they are as others come).
  if (last_ == nullptr || !(size == last_size_)) {
    last_size_ = size;
    last_ = &weight_[std::round(size * 2) / 2];
  }
  *last_ += bytes;
}

double SizeWeights::body() const {
  double best = 0;
  size_t best_weight = 0;
  for (const auto& [size, w] : weight_) {
    if (w > best_weight) {
      best = size;
      best_weight = w;
    }
  }
  return best;
}

double bodySize(const std::vector<PageContent>& pages) {
  SizeWeights weights;
  for (const PageContent& page : pages) {
    if (!page.readable) continue;
    for (const Row& row : page.rows) weights.add(row.texts);
  }
  return weights.body();
}

base::Result<std::string> assemble(const std::vector<PageContent>& pages) {
  DocumentLines doc;
  for (const PageContent& page : pages) {
    if (page.readable) {
      doc.addPage(page.rows);
    } else {
      doc.addUnreadablePage();
    }
  }
  return assemble(doc, bodySize(pages));
}

base::Result<std::string> assemble(const DocumentLines& doc, double body_size) {
  // Written once into a buffer large enough for the longest markdown the
  // lines can make, so a long document is never copied while it grows.
  std::string out;
  out.reserve(doc.text.size() + 6 * doc.lines.size() + kPageBreak.size() * doc.pages.size() +
              128);  // "\n\n### " before a line at most; the closing note
  int64_t unreadable = 0;
  bool any = false;
  for (const DocumentLines::Page& page : doc.pages) {
    if (!page.readable) {
      ++unreadable;
      continue;
    }
    size_t mark = out.size();
    if (any) out += kPageBreak;
    size_t start = out.size();
    appendPage(out, doc, page, body_size);
    if (out.size() == start) {
      out.resize(mark);  // a page without text leaves no trace
    } else {
      any = true;
    }
  }
  if (!any) {
    if (unreadable == 0) return ErrNoExtractableText;
    return base::Errorf("malformed PDF: %lld unreadable page(s)",
                        static_cast<long long>(unreadable));
  }
  if (unreadable > 0) {
    out += kPageBreak;
    out += base::Format("*%lld page(s) could not be read*", static_cast<long long>(unreadable));
  }
  out += '\n';
  return out;
}

}  // namespace convert::pdf
