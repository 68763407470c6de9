// Parsing a text, moving a tree across an edit, and finding the colours of
// some of its lines.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include <tree_sitter/api.h>

#include "syntax/language.h"
#include "syntax/syntax.h"

namespace syntax {

namespace {

using editor::LineList;

int64_t textLength(const LineList& lines) {
  return lines.empty() ? 0 : lines.ByteSize() + static_cast<int64_t>(lines.size()) - 1;
}

// Hands the parser the text Join("\n") of a line list a line at a time,
// without joining it. The parser reads forwards almost always, so the line
// last served is kept and the next one found from it.
struct TextReader {
  const LineList* lines = nullptr;
  int64_t total = 0;
  bool valid = false;
  size_t row = 0;
  int64_t start = 0;  // where `row` starts
  std::string_view line;

  void seek(int64_t byte) {
    if (valid && byte >= start && byte <= start + static_cast<int64_t>(line.size())) return;
    if (valid && byte == start + static_cast<int64_t>(line.size()) + 1 && row + 1 < lines->size()) {
      ++row;
      start = byte;
      line = (*lines)[row];
      return;
    }
    const LineList::ByteLocation loc = lines->LocateJoined(byte);
    row = loc.line;
    start = byte - static_cast<int64_t>(loc.byte);
    line = (*lines)[row];
    valid = true;
  }

  static const char* read(void* payload, uint32_t byte, TSPoint, uint32_t* bytesRead) {
    auto& r = *static_cast<TextReader*>(payload);
    if (static_cast<int64_t>(byte) >= r.total) {
      *bytesRead = 0;
      return "";
    }
    r.seek(byte);
    const auto col = static_cast<size_t>(byte - r.start);
    if (col < r.line.size()) {
      *bytesRead = static_cast<uint32_t>(r.line.size() - col);
      return r.line.data() + col;
    }
    *bytesRead = 1;
    return "\n";
  }
};

// One parser per thread, made on first use: a parser is not safe to share,
// and making one per parse would cost its buffers every time.
struct ParserSlot {
  TSParser* parser = ts_parser_new();
  ~ParserSlot() { ts_parser_delete(parser); }
};

// The parser of this thread, set for `language` and the whole text.
TSParser* parserFor(const Language& language) {
  thread_local ParserSlot slot;
  ts_parser_set_language(slot.parser, language.ts());
  ts_parser_set_included_ranges(slot.parser, nullptr, 0);
  return slot.parser;
}

size_t sharedFront(const LineList& a, const LineList& b) {
  size_t n = 0;
  size_t g = 0;
  const size_t ga = a.GroupCount();
  const size_t gb = b.GroupCount();
  while (g < ga && g < gb) {
    const LineList::Node x = a.GroupAt(g);
    if (x.id != b.GroupAt(g).id) break;
    n += x.lines;
    ++g;
  }
  if (g < ga && g < gb) {
    for (size_t c = 0; c < a.ChunkCount(g) && c < b.ChunkCount(g); ++c) {
      const LineList::Node x = a.ChunkAt(g, c);
      if (x.id != b.ChunkAt(g, c).id) break;
      n += x.lines;
    }
  }
  const size_t m = std::min(a.size(), b.size());
  while (n < m && a[n] == b[n]) ++n;
  return n;
}

size_t sharedBack(const LineList& a, const LineList& b, size_t limit) {
  size_t n = 0;
  size_t k = 0;
  const size_t ga = a.GroupCount();
  const size_t gb = b.GroupCount();
  while (k < ga && k < gb) {
    const LineList::Node x = a.GroupAt(ga - 1 - k);
    if (x.id != b.GroupAt(gb - 1 - k).id || n + x.lines > limit) break;
    n += x.lines;
    ++k;
  }
  if (k < ga && k < gb) {
    const size_t g = ga - 1 - k;
    const size_t h = gb - 1 - k;
    const size_t ca = a.ChunkCount(g);
    const size_t cb = b.ChunkCount(h);
    for (size_t c = 0; c < ca && c < cb; ++c) {
      const LineList::Node x = a.ChunkAt(g, ca - 1 - c);
      if (x.id != b.ChunkAt(h, cb - 1 - c).id || n + x.lines > limit) break;
      n += x.lines;
    }
  }
  const size_t na = a.size();
  const size_t nb = b.size();
  while (n < limit && a[na - 1 - n] == b[nb - 1 - n]) ++n;
  return n;
}

// The edit that turns the text of `a` into that of `b`.
TSInputEdit editFor(const LineList& a, const LineList& b, LineChange ch) {
  const size_t na = std::max<size_t>(a.size(), 1);
  const size_t nb = std::max<size_t>(b.size(), 1);
  // The edit starts at a line both texts have: lines added after the last
  // line are an edit of that line's end.
  if (ch.first >= na || ch.first >= nb) ch.first = std::min(na, nb) - 1;
  auto endOf = [](const LineList& l, size_t n, size_t end, uint32_t& byte, TSPoint& point) {
    if (end < l.size()) {
      byte = static_cast<uint32_t>(l.OffsetOf(end));
      point = {static_cast<uint32_t>(end), 0};
    } else {
      byte = static_cast<uint32_t>(textLength(l));
      point = {static_cast<uint32_t>(n - 1), static_cast<uint32_t>(l.empty() ? 0 : l[n - 1].size())};
    }
  };
  TSInputEdit e{};
  e.start_byte = static_cast<uint32_t>(a.empty() ? 0 : a.OffsetOf(ch.first));
  e.start_point = {static_cast<uint32_t>(ch.first), 0};
  endOf(a, na, ch.oldEnd, e.old_end_byte, e.old_end_point);
  endOf(b, nb, ch.newEnd, e.new_end_byte, e.new_end_point);
  return e;
}

bool tooLong(std::string_view line) {
  if (static_cast<int64_t>(line.size()) <= kMaxLineRunes) return false;
  int64_t runes = 0;
  for (char c : line) runes += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return runes > kMaxLineRunes;
}

// The text of a node, for the conditions of a pattern.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::string text(TSNode node) const = 0;
};

class LinesSource final : public TextSource {
 public:
  explicit LinesSource(const LineList& lines) : lines_(lines) {}
  std::string text(TSNode node) const override {
    const TSPoint s = ts_node_start_point(node);
    const TSPoint e = ts_node_end_point(node);
    std::string out;
    for (uint32_t row = s.row; row <= e.row && row < lines_.size(); ++row) {
      const std::string_view line = lines_[row];
      const size_t from = row == s.row ? std::min<size_t>(s.column, line.size()) : 0;
      const size_t to = row == e.row ? std::min<size_t>(e.column, line.size()) : line.size();
      if (row != s.row) out += '\n';
      if (to > from) out.append(line.substr(from, to - from));
    }
    return out;
  }

 private:
  const LineList& lines_;
};

class StringSource final : public TextSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  std::string text(TSNode node) const override {
    const uint32_t s = std::min<uint32_t>(ts_node_start_byte(node), static_cast<uint32_t>(text_.size()));
    const uint32_t e = std::min<uint32_t>(ts_node_end_byte(node), static_cast<uint32_t>(text_.size()));
    return std::string(text_.substr(s, e > s ? e - s : 0));
  }

 private:
  std::string_view text_;
};

bool holds(const Predicate& p, const TSQueryMatch& m, const TextSource& src) {
  auto textOf = [&](uint32_t capture, std::string& out) {
    for (uint16_t k = 0; k < m.capture_count; ++k) {
      if (m.captures[k].index == capture) {
        out = src.text(m.captures[k].node);
        return true;
      }
    }
    return false;
  };
  std::string text;
  if (!textOf(p.capture, text)) return true;
  bool ok = false;
  switch (p.op) {
    case Predicate::Op::kEq:
      if (p.otherCapture) {
        std::string other;
        ok = textOf(*p.otherCapture, other) && other == text;
      } else {
        ok = !p.values.empty() && p.values.front() == text;
      }
      break;
    case Predicate::Op::kMatch:
      ok = p.pattern != nullptr && RE2::PartialMatch(text, *p.pattern);
      break;
    case Predicate::Op::kAnyOf:
      ok = std::find(p.values.begin(), p.values.end(), text) != p.values.end();
      break;
  }
  return ok != p.negate;
}

struct Hit {
  uint32_t start = 0;
  uint32_t end = 0;
  Highlight kind = Highlight::kPlain;
};

// How many matches a cursor keeps open at once: enough for any real text,
// and a bound on the work a contrived one can cause.
constexpr uint32_t kMatchLimit = 512;

// The highlights of one query over bytes [begin, end) of a tree, one per
// node. The published queries list their general patterns first and the
// specific ones after them (every identifier a variable, then the called
// ones functions, the capitalised ones constants), so among the patterns
// that capture a node and whose conditions hold, the last one decides.
void collectIn(const CompiledQuery& q, TSNode node, uint32_t begin, uint32_t end, const TextSource& src,
               std::vector<Hit>& hits);

// A query cursor given a byte range still steps over every child of the root
// that ends before the range, one by one: thousands per frame near the end
// of a large file. A tree cursor reaches the first child in the range through
// the tree's balanced inner nodes instead, so a large root is queried child
// by child from there.
constexpr uint32_t kWideRoot = 64;

std::vector<Hit> collect(const CompiledQuery& q, TSNode root, uint32_t begin, uint32_t end,
                         const TextSource& src) {
  std::vector<Hit> hits;
  if (ts_node_child_count(root) <= kWideRoot) {
    collectIn(q, root, begin, end, src, hits);
  } else {
    TSTreeCursor walk = ts_tree_cursor_new(root);
    if (ts_tree_cursor_goto_first_child_for_byte(&walk, begin) >= 0) {
      do {
        const TSNode child = ts_tree_cursor_current_node(&walk);
        if (ts_node_start_byte(child) >= end) break;
        if (ts_node_end_byte(child) > begin) collectIn(q, child, begin, end, src, hits);
      } while (ts_tree_cursor_goto_next_sibling(&walk));
    }
    ts_tree_cursor_delete(&walk);
  }
  // Enclosing nodes first, so the nodes inside them paint over them.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) {
    return x.start != y.start ? x.start < y.start : x.end > y.end;
  });
  return hits;
}

void collectIn(const CompiledQuery& q, TSNode node, uint32_t begin, uint32_t end, const TextSource& src,
               std::vector<Hit>& hits) {
  TSQueryCursor* cursor = ts_query_cursor_new();
  ts_query_cursor_set_match_limit(cursor, kMatchLimit);
  ts_query_cursor_set_byte_range(cursor, begin, end);
  ts_query_cursor_exec(cursor, q.query, node);
  std::unordered_map<uint32_t, bool> verdicts;
  // The nodes that start at `seenAt`, with their hit and the pattern that set it.
  struct Seen {
    const void* node;
    size_t hit;
    uint16_t pattern;
  };
  std::vector<Seen> seen;
  uint32_t seenAt = UINT32_MAX;
  TSQueryMatch m;
  uint32_t index = 0;
  while (ts_query_cursor_next_capture(cursor, &m, &index)) {
    const TSQueryCapture& cap = m.captures[index];
    const auto& preds = q.predicates[m.pattern_index];
    if (!preds.empty()) {
      auto [it, fresh] = verdicts.try_emplace(m.id, true);
      if (fresh) {
        for (const Predicate& p : preds) {
          if (!holds(p, m, src)) {
            it->second = false;
            break;
          }
        }
      }
      if (!it->second) {
        ts_query_cursor_remove_match(cursor, m.id);
        continue;
      }
    }
    const std::optional<Highlight> kind = q.kinds[cap.index];
    if (!kind) continue;
    const uint32_t s = ts_node_start_byte(cap.node);
    const uint32_t e = ts_node_end_byte(cap.node);
    if (e <= begin || s >= end || e <= s) continue;
    if (s != seenAt) {
      seen.clear();
      seenAt = s;
    }
    auto same = std::find_if(seen.begin(), seen.end(), [&](const Seen& x) { return x.node == cap.node.id; });
    if (same != seen.end()) {
      if (m.pattern_index >= same->pattern) {
        hits[same->hit].kind = *kind;
        same->pattern = m.pattern_index;
      }
      continue;
    }
    seen.push_back({cap.node.id, hits.size(), m.pattern_index});
    hits.push_back({std::max(s, begin), std::min(e, end), *kind});
  }
  ts_query_cursor_delete(cursor);
}

void paint(std::vector<int8_t>& kinds, uint32_t begin, const std::vector<Hit>& hits) {
  for (const Hit& h : hits) {
    std::fill(kinds.begin() + (h.start - begin), kinds.begin() + (h.end - begin),
              static_cast<int8_t>(h.kind));
  }
}

// Text nested in another language (markdown's inline text) is parsed on its
// own when it is drawn; one that is larger than this stays as the outer
// language coloured it.
constexpr uint32_t kMaxEmbeddedBytes = 64 * 1024;

void paintEmbedded(const Language& outer, const CompiledQuery& q, TSNode root, const LineList& lines,
                   uint32_t begin, uint32_t end, std::vector<int8_t>& kinds) {
  const Language* inner = outer.embedded();
  const CompiledQuery* iq = inner != nullptr ? inner->query() : nullptr;
  if (iq == nullptr || q.embedded == nullptr) return;
  TSQueryCursor* cursor = ts_query_cursor_new();
  ts_query_cursor_set_byte_range(cursor, begin, end);
  ts_query_cursor_exec(cursor, q.embedded, root);
  const LinesSource outerText(lines);
  TSQueryMatch m;
  while (ts_query_cursor_next_match(cursor, &m)) {
    for (uint16_t k = 0; k < m.capture_count; ++k) {
      const TSNode node = m.captures[k].node;
      const uint32_t s = ts_node_start_byte(node);
      const uint32_t e = ts_node_end_byte(node);
      if (e <= s || e - s > kMaxEmbeddedBytes) continue;
      const std::string text = outerText.text(node);
      TSParser* p = parserFor(*inner);
      TSTree* tree = ts_parser_parse_string(p, nullptr, text.data(), static_cast<uint32_t>(text.size()));
      if (tree == nullptr) continue;
      const uint32_t from = begin > s ? begin - s : 0;
      const uint32_t to = std::min<uint32_t>(end - s, static_cast<uint32_t>(text.size()));
      std::vector<Hit> hits = collect(*iq, ts_tree_root_node(tree), from, to, StringSource(text));
      ts_tree_delete(tree);
      for (Hit& h : hits) {
        h.start += s;
        h.end += s;
      }
      paint(kinds, begin, hits);
    }
  }
  ts_query_cursor_delete(cursor);
}

}  // namespace

const LineSpans* LineColours::Find(int64_t line) const {
  auto it = std::lower_bound(lines_.begin(), lines_.end(), line,
                             [](const auto& entry, int64_t l) { return entry.first < l; });
  return it != lines_.end() && it->first == line ? &it->second : nullptr;
}

namespace {

bool isEmpty(LineRange r) { return r.First >= r.End; }

LineRange covering(LineRange a, LineRange b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return {std::min(a.First, b.First), std::max(a.End, b.End)};
}

// Where lines `r` are after `change`: lines it replaced become its new lines.
LineRange movedThrough(LineRange r, const LineChange& change) {
  if (isEmpty(r)) return {};
  const auto first = static_cast<int64_t>(change.first);
  const auto oldEnd = static_cast<int64_t>(change.oldEnd);
  const auto newEnd = static_cast<int64_t>(change.newEnd);
  const auto move = [&](int64_t line, bool end) {
    if (line >= oldEnd && (line > first || !end)) return line + newEnd - oldEnd;
    if (line <= first) return line;
    return end ? newEnd : first;
  };
  return {move(r.First, false), move(r.End, true)};
}

// Lines on which two versions of a tree (the second parsed from the first)
// differ in structure, as whole lines.
std::vector<LineRange> changedRows(const TSTree* before, const TSTree* after) {
  uint32_t count = 0;
  TSRange* ranges = ts_tree_get_changed_ranges(before, after, &count);
  std::vector<LineRange> rows;
  rows.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    rows.push_back({ranges[i].start_point.row, static_cast<int64_t>(ranges[i].end_point.row) + 1});
  }
  std::free(ranges);
  return rows;
}

}  // namespace

Tree::Tree(const Language& language, editor::LineList lines, TSTree* tree, bool parsed, LineRange window)
    : language_(&language), lines_(std::move(lines)), tree_(tree), parsed_(parsed), window_(window) {}

Tree::~Tree() { ts_tree_delete(tree_); }

std::optional<LineChange> ChangedLines(const LineList& before, const LineList& after) {
  if (before.SameAs(after)) return std::nullopt;
  const size_t front = sharedFront(before, after);
  if (front == before.size() && front == after.size()) return std::nullopt;
  const size_t back = sharedBack(before, after, std::min(before.size(), after.size()) - front);
  return LineChange{front, before.size() - back, after.size() - back};
}

std::shared_ptr<const Tree> Tree::Edited(const editor::LineList& lines) const {
  const std::optional<LineChange> change = ChangedLines(lines_, lines);
  if (change) return Edited(lines, *change);
  auto same = std::make_shared<Tree>(*language_, lines, ts_tree_copy(tree_), parsed_, window_);
  same->unparsed_ = unparsed_;
  return same;
}

std::shared_ptr<const Tree> Tree::Edited(const editor::LineList& lines, const LineChange& change) const {
  TSTree* copy = ts_tree_copy(tree_);
  const TSInputEdit edit = editFor(lines_, lines, change);
  ts_tree_edit(copy, &edit);
  const auto f = static_cast<int64_t>(change.first);
  const auto oldEnd = static_cast<int64_t>(change.oldEnd);
  const int64_t delta = static_cast<int64_t>(change.newEnd) - oldEnd;
  const bool atTop = window_.First == 0;
  const bool atEnd = window_.End == static_cast<int64_t>(lines_.size());
  LineRange w = window_;
  bool parsed = parsed_;
  LineRange unparsed = movedThrough(unparsed_, change);
  if (f >= w.End && !atEnd) {
    // Below the window: nothing in it moves.
  } else if (oldEnd <= w.First && !atTop) {
    w.First += delta;
    w.End += delta;
  } else {
    w.First = std::min(w.First, f);
    w.End = std::max(w.End, oldEnd) + delta;
    parsed = false;
    unparsed = covering(unparsed, {f, static_cast<int64_t>(change.newEnd)});
  }
  auto edited = std::make_shared<Tree>(*language_, lines, copy, parsed, w);
  edited->unparsed_ = unparsed;
  return edited;
}

bool Tree::Serves(LineRange view) const {
  if (Whole()) return true;
  if (view.First < window_.First || view.End > window_.End) return false;
  // Re-windowing takes a parse of a window on a worker; starting it a few
  // pages before the view reaches the edge keeps scrolling coloured.
  const int64_t margin = (window_.End - window_.First) / 8;
  if (window_.First > 0 && view.First - window_.First < margin) return false;
  if (window_.End < static_cast<int64_t>(lines_.size()) && window_.End - view.End < margin) return false;
  return true;
}

namespace {

// How far above the chosen start a window looks for a line that starts a
// top-level construct, before it starts where it is.
constexpr size_t kWindowSearchLines = 1000;

bool looksTopLevel(std::string_view line) {
  if (line.empty()) return false;
  const char c = line.front();
  return c != ' ' && c != '\t' && c != '\r' && c != ')' && c != ']' && c != '}';
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

int64_t windowBytes(const LineList& lines, LineRange w) {
  return lines.OffsetOf(static_cast<size_t>(w.End)) - lines.OffsetOf(static_cast<size_t>(w.First));
}

}  // namespace

LineRange WindowFor(const LineList& lines, LineRange view) {
  const auto n = static_cast<int64_t>(lines.size());
  const int64_t total = textLength(lines);
  if (total <= kWholeTextBytes) return {0, n};
  view.First = std::clamp<int64_t>(view.First, 0, n - 1);
  view.End = std::clamp<int64_t>(view.End, view.First + 1, n);
  const int64_t viewStart = lines.OffsetOf(static_cast<size_t>(view.First));
  const int64_t viewEnd = lines.OffsetOf(static_cast<size_t>(view.End));
  // The budget split evenly above and below the view, the part that falls
  // off one end of the text given to the other side.
  const int64_t spare = std::max<int64_t>(kWindowBytes - (viewEnd - viewStart), 0);
  int64_t start = std::max<int64_t>(viewStart - spare / 2, 0);
  int64_t end = std::min(start + std::max(kWindowBytes, viewEnd - viewStart), total);
  start = std::max<int64_t>(std::min(start, end - kWindowBytes), 0);
  LineRange w{static_cast<int64_t>(lines.LocateJoined(start).line),
              std::max<int64_t>(static_cast<int64_t>(lines.LocateJoined(end).line) + 1, view.End)};
  w.First = std::min(w.First, view.First);
  w.End = std::min(w.End, n);
  // Best a top-level line after a blank one (the usual gap between
  // definitions, which a comment above a definition does not break), else
  // the nearest top-level line, else where the budget put it.
  int64_t fallback = -1;
  for (int64_t at = w.First; at >= 0 && w.First - at < static_cast<int64_t>(kWindowSearchLines); --at) {
    if (at == 0) {
      fallback = 0;
      break;
    }
    if (!looksTopLevel(lines[static_cast<size_t>(at)])) continue;
    if (fallback < 0) fallback = at;
    if (isBlank(lines[static_cast<size_t>(at - 1)])) {
      fallback = at;
      break;
    }
  }
  if (fallback >= 0) w.First = fallback;
  return w;
}

namespace {

// The window a parse covers: the base's while it still serves the view and
// has not grown far past its size, otherwise a new one.
LineRange windowToParse(const LineList& lines, const ParseOptions& options) {
  const std::shared_ptr<const Tree>& base = options.base;
  if (textLength(lines) <= kWholeTextBytes) return {0, static_cast<int64_t>(lines.size())};
  if (base != nullptr && !base->Whole() && base->Serves(options.view) &&
      windowBytes(lines, base->Window()) <= 2 * kWindowBytes) {
    return base->Window();
  }
  return WindowFor(lines, options.view);
}

}  // namespace

std::shared_ptr<const Tree> Parse(const Language& language, const editor::LineList& lines,
                                  const ParseOptions& options) {
  const int64_t total = textLength(lines);
  if (total > kMaxFileBytes) return nullptr;
  TSParser* p = parserFor(language);
  ts_parser_set_timeout_micros(p, static_cast<uint64_t>(std::max<int64_t>(options.timeoutMicros, 0)));
  // The parser polls a size_t; std::atomic<size_t> has its layout and is
  // what another thread may safely raise.
  ts_parser_set_cancellation_flag(p, reinterpret_cast<const size_t*>(options.cancel));
  const LineRange window = windowToParse(lines, options);
  const auto n = static_cast<int64_t>(lines.size());
  if (window.First != 0 || window.End != n) {
    // The window is read in place: its nodes keep the positions they have in
    // the whole text.
    TSRange range{};
    range.start_byte = static_cast<uint32_t>(lines.OffsetOf(static_cast<size_t>(window.First)));
    range.start_point = {static_cast<uint32_t>(window.First), 0};
    if (window.End < n) {
      range.end_byte = static_cast<uint32_t>(lines.OffsetOf(static_cast<size_t>(window.End)));
      range.end_point = {static_cast<uint32_t>(window.End), 0};
    } else {
      range.end_byte = static_cast<uint32_t>(total);
      range.end_point = {static_cast<uint32_t>(n - 1), static_cast<uint32_t>(lines.back().size())};
    }
    ts_parser_set_included_ranges(p, &range, 1);
  }
  TextReader reader;
  reader.lines = &lines;
  reader.total = total;
  const TSInput input{&reader, &TextReader::read, TSInputEncodingUTF8};
  const std::shared_ptr<const Tree>& base = options.base;
  const bool reuse = base != nullptr && &base->Lang() == &language && base->Lines().SameAs(lines);
  TSTree* tree = ts_parser_parse(p, reuse ? base->raw() : nullptr, input);
  ts_parser_set_cancellation_flag(p, nullptr);
  ts_parser_set_timeout_micros(p, 0);
  if (tree == nullptr) {
    ts_parser_reset(p);
    return nullptr;
  }
  auto parsed = std::make_shared<Tree>(language, lines, tree, true, window);
  if (reuse && window == base->Window()) {
    std::vector<LineRange> changed = changedRows(base->raw(), tree);
    if (!isEmpty(base->Unparsed())) changed.push_back(base->Unparsed());
    parsed->changedFromBase_ = std::move(changed);
  }
  return parsed;
}

std::vector<LineSpans> Tree::Colours(int64_t first, int64_t last) const {
  const auto n = static_cast<int64_t>(lines_.size());
  first = std::clamp<int64_t>(first, 0, n);
  last = std::clamp<int64_t>(last, first, n);
  std::vector<LineSpans> out(static_cast<size_t>(last - first));
  const CompiledQuery* q = language_->query();
  if (q == nullptr) return out;
  const TSNode root = ts_tree_root_node(tree_);
  const LinesSource source(lines_);
  int64_t i = std::max(first, window_.First);
  last = std::min(last, window_.End);
  while (i < last) {
    if (tooLong(lines_[static_cast<size_t>(i)])) {
      ++i;
      continue;
    }
    int64_t j = i + 1;
    while (j < last && !tooLong(lines_[static_cast<size_t>(j)])) ++j;
    const auto begin = static_cast<uint32_t>(lines_.OffsetOf(static_cast<size_t>(i)));
    const auto end = static_cast<uint32_t>(lines_.OffsetOf(static_cast<size_t>(j - 1)) +
                                           static_cast<int64_t>(lines_[static_cast<size_t>(j - 1)].size()));
    std::vector<int8_t> kinds(end - begin, -1);
    if (end > begin) {
      paint(kinds, begin, collect(*q, root, begin, end, source));
      paintEmbedded(*language_, *q, root, lines_, begin, end, kinds);
    }
    uint32_t lineStart = begin;
    for (int64_t k = i; k < j; ++k) {
      const auto len = static_cast<uint32_t>(lines_[static_cast<size_t>(k)].size());
      LineSpans& spans = out[static_cast<size_t>(k - first)];
      uint32_t b = 0;
      while (b < len) {
        const int8_t kind = kinds[lineStart - begin + b];
        uint32_t e = b + 1;
        while (e < len && kinds[lineStart - begin + e] == kind) ++e;
        if (kind > static_cast<int8_t>(Highlight::kPlain)) {
          spans.push_back({b, e, static_cast<Highlight>(kind)});
        }
        b = e;
      }
      lineStart += len + 1;
    }
    i = j;
  }
  return out;
}

}  // namespace syntax
