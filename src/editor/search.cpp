#include "editor/search.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/runes.h"

namespace editor {

namespace {

constexpr std::array<unsigned char, 256> makeLowerTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}
constexpr std::array<unsigned char, 256> kLower = makeLowerTable();

// Lower-cased code points of s (an invalid byte is U+FFFD).
void lowerRunes(std::string_view s, std::vector<char32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(kLower[b]);
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(s.substr(i));
    out.push_back(base::LowerRune(d.rune));
    i += static_cast<size_t>(d.size);
  }
}

bool allAscii(const std::vector<char32_t>& runes) {
  return std::all_of(runes.begin(), runes.end(), [](char32_t c) { return c < 0x80; });
}

void appendGeneral(const char32_t* line, size_t n, const std::vector<char32_t>& q, int64_t row, int64_t col0,
                   std::vector<Match>& out, int64_t from, int64_t to) {
  const size_t m = q.size();
  if (n < m) return;
  size_t a = 0;
  while (a <= n - m) {
    if (std::equal(q.begin(), q.end(), line + a)) {
      const int64_t col = col0 + static_cast<int64_t>(a);
      if (col >= to) return;
      if (col + static_cast<int64_t>(m) > from) out.push_back(Match{row, col, static_cast<int64_t>(m)});
      a += m;
    } else {
      ++a;
    }
  }
}

// True when a proper prefix of q equals a suffix of it: only then can two
// occurrences overlap, so only then does it matter where a scan starts.
bool hasBorder(const std::vector<char32_t>& q) {
  std::vector<size_t> fail(q.size(), 0);
  for (size_t i = 1, k = 0; i < q.size(); ++i) {
    while (k > 0 && q[i] != q[k]) k = fail[k - 1];
    if (q[i] == q[k]) ++k;
    fail[i] = k;
  }
  return !q.empty() && fail.back() > 0;
}

}  // namespace

// Case-insensitive Horspool search of an ASCII query in ASCII text: byte
// offsets are columns there.
struct Query::Ascii {
  std::string q;
  std::array<size_t, 256> shift{};

  explicit Ascii(const std::vector<char32_t>& runes) {
    for (char32_t c : runes) q.push_back(static_cast<char>(c));
    const size_t m = q.size();
    shift.fill(m);
    for (size_t i = 0; i + 1 < m; ++i) {
      const auto c = static_cast<unsigned char>(q[i]);
      shift[c] = m - 1 - i;
      // The upper-case form of a letter shifts the same way.
      if (c >= 'a' && c <= 'z') shift[c - 32] = m - 1 - i;
    }
  }

  // The first match at or after `from`, or npos.
  size_t next(std::string_view text, size_t from) const {
    const size_t m = q.size();
    const size_t n = text.size();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(q.data());
    size_t i = from;
    while (i + m <= n) {
      const unsigned char last = s[i + m - 1];
      if (kLower[last] == p[m - 1]) {
        size_t j = 0;
        while (j + 1 < m && kLower[s[i + j]] == p[j]) ++j;
        if (j + 1 >= m) return i;
      }
      i += shift[last];
    }
    return std::string_view::npos;
  }
};

Query::Query(std::string_view text) {
  lowerRunes(text, runes_);
  if (runes_.empty()) return;
  if (allAscii(runes_)) {
    ascii_ = std::make_unique<Ascii>(runes_);
    runs_ = std::find(runes_.begin(), runes_.end(), U'\n') == runes_.end();
  }
  bordered_ = hasBorder(runes_);
}

Query::Query(const Query& o)
    : runes_(o.runes_),
      ascii_(o.ascii_ ? std::make_unique<Ascii>(*o.ascii_) : nullptr),
      runs_(o.runs_),
      bordered_(o.bordered_) {}

Query& Query::operator=(const Query& o) {
  if (this != &o) {
    runes_ = o.runes_;
    ascii_ = o.ascii_ ? std::make_unique<Ascii>(*o.ascii_) : nullptr;
    runs_ = o.runs_;
    bordered_ = o.bordered_;
  }
  return *this;
}

Query::~Query() = default;

template <class Emit>
bool Query::line(std::string_view text, int64_t row, Emit&& emit) const {
  const size_t m = runes_.size();
  if (m == 0) return true;
  if (base::IsAscii(text)) {
    // An ASCII line only lowers to ASCII, so it cannot hold a query that
    // has any other character.
    if (!ascii_) return true;
    size_t i = 0;
    while (text.size() >= m && (i = ascii_->next(text, i)) != std::string_view::npos) {
      if (!emit(Match{row, static_cast<int64_t>(i), static_cast<int64_t>(m)})) return false;
      i += m;
    }
    return true;
  }
  // Some non-ASCII characters lower to ASCII ones (the Kelvin sign to "k"),
  // so these lines take the general path even for ASCII queries.
  thread_local std::vector<char32_t> buf;
  lowerRunes(text, buf);
  if (buf.size() < m) return true;
  size_t a = 0;
  while (a <= buf.size() - m) {
    if (std::equal(runes_.begin(), runes_.end(), buf.begin() + static_cast<std::ptrdiff_t>(a))) {
      if (!emit(Match{row, static_cast<int64_t>(a), static_cast<int64_t>(m)})) return false;
      a += m;
    } else {
      ++a;
    }
  }
  return true;
}

template <class Emit>
bool Query::lines(const LineList::ChunkLinesView& ls, size_t n, int64_t firstRow, Emit&& emit) const {
  const size_t m = runes_.size();
  size_t k = 0;
  while (k < n) {
    size_t e = k + 1;
    // Lines that lie back to back in memory, one separator byte apart, are
    // searched as one text: one scan instead of one per line.
    if (runs_) {
      while (e < n && !ls[e].empty() && !ls[e - 1].empty() &&
             reinterpret_cast<uintptr_t>(ls[e].data()) ==
                 reinterpret_cast<uintptr_t>(ls[e - 1].data()) + ls[e - 1].size() + 1) {
        ++e;
      }
    }
    const char* base = ls[k].data();
    const std::string_view run =
        e - k >= 2 ? std::string_view(base, static_cast<size_t>(ls[e - 1].data() + ls[e - 1].size() - base))
                   : std::string_view();
    if (e - k >= 2 && base::IsAscii(run)) {
      // A hit that runs into a separator restarts the scan at the next line,
      // as the line-by-line scan would.
      size_t j = k;
      size_t lineStart = 0;
      size_t i = 0;
      while (run.size() >= m && (i = ascii_->next(run, i)) != std::string_view::npos) {
        while (i > lineStart + ls[j].size()) {
          lineStart += ls[j].size() + 1;
          ++j;
        }
        if (i + m <= lineStart + ls[j].size()) {
          const Match hit{firstRow + static_cast<int64_t>(j), static_cast<int64_t>(i - lineStart),
                          static_cast<int64_t>(m)};
          if (!emit(hit)) return false;
          i += m;
        } else {
          if (++j == e) break;
          lineStart += ls[j - 1].size() + 1;
          i = lineStart;
        }
      }
    } else {
      for (size_t r = k; r < e; ++r) {
        if (!line(ls[r], firstRow + static_cast<int64_t>(r), emit)) return false;
      }
    }
    k = e;
  }
  return true;
}

void Query::InLine(std::string_view text, int64_t row, std::vector<Match>& out) const {
  line(text, row, [&](const Match& m) {
    out.push_back(m);
    return true;
  });
}

void Query::InWindow(std::string_view text, int64_t row, int64_t from, int64_t to,
                     std::vector<Match>& out) const {
  const int64_t m = Length();
  if (m == 0 || to <= from) return;
  // Without a border no two matches can overlap, so the scan may start just
  // before the window; with one, where a match lies depends on the matches
  // before it, and the scan starts at the line's start.
  const int64_t start = bordered_ ? 0 : std::max<int64_t>(0, from - m + 1);
  const size_t off = detail::byteOffset(text, start);
  const std::string_view rest = text.substr(off);
  const std::string_view win = rest.substr(0, detail::byteOffset(rest, to + m - 1 - start));
  if (base::IsAscii(win)) {
    if (!ascii_) return;
    size_t i = 0;
    while (win.size() >= static_cast<size_t>(m) && (i = ascii_->next(win, i)) != std::string_view::npos) {
      const int64_t col = start + static_cast<int64_t>(i);
      if (col >= to) return;
      if (col + m > from) out.push_back(Match{row, col, m});
      i += static_cast<size_t>(m);
    }
    return;
  }
  thread_local std::vector<char32_t> buf;
  lowerRunes(win, buf);
  appendGeneral(buf.data(), buf.size(), runes_, row, start, out, from, to);
}

bool Query::Scan(const LineList::ChunkLinesView& ls, size_t n, int64_t firstRow,
                 const std::function<bool(const Match&)>& emit) const {
  return lines(ls, n, firstRow, emit);
}

int64_t Query::Count(const LineList::ChunkLinesView& ls, size_t n) const {
  int64_t count = 0;
  lines(ls, n, 0, [&count](const Match&) {
    ++count;
    return true;
  });
  return count;
}

std::vector<Match> FindMatches(const LineList& lines, std::string_view query) {
  std::vector<Match> out;
  const Query q(query);
  if (q.empty()) return out;
  for (size_t g = 0; g < lines.GroupCount(); ++g) {
    for (size_t c = 0; c < lines.ChunkCount(g); ++c) {
      const LineList::Node node = lines.ChunkAt(g, c);
      q.Scan(lines.ChunkLines(g, c), node.lines, static_cast<int64_t>(node.first), [&out](const Match& m) {
        out.push_back(m);
        return true;
      });
    }
  }
  return out;
}

int64_t FindMatchIndex(const std::vector<Match>& matches, Position origin) {
  if (matches.empty()) return -1;
  for (size_t i = 0; i < matches.size(); ++i) {
    const Match& m = matches[i];
    if (m.Row > origin.Row || (m.Row == origin.Row && m.Col >= origin.Col)) return static_cast<int64_t>(i);
  }
  return 0;
}

namespace {

bool isSeparator(char32_t c) { return c == '/' || c == '-' || c == '_' || c == ' ' || c == '.'; }

template <class Seq>
double fuzzyScore(const Seq& q, const Seq& cand) {
  const size_t n = cand.size();
  double score = 0;
  size_t p = 0;
  for (auto ch : q) {
    size_t j = p;
    while (j < n && cand[j] != ch) ++j;
    if (j >= n) return -1;
    score += j == p ? 4 : 1;
    if (j == 0 || isSeparator(static_cast<char32_t>(cand[j - 1]))) score += 6;
    p = j + 1;
  }
  return score - 0.01 * static_cast<double>(n);
}

}  // namespace

double FuzzyMatch(std::string_view query, std::string_view candidate) {
  if (base::IsAscii(query) && base::IsAscii(candidate)) {
    // Quick open scores every file of a tree per key press: no allocation here.
    char qb[256];
    char cb[1024];
    if (query.size() <= sizeof qb && candidate.size() <= sizeof cb) {
      for (size_t i = 0; i < query.size(); ++i) qb[i] = static_cast<char>(kLower[static_cast<unsigned char>(query[i])]);
      for (size_t i = 0; i < candidate.size(); ++i) {
        cb[i] = static_cast<char>(kLower[static_cast<unsigned char>(candidate[i])]);
      }
      return fuzzyScore(std::string_view(qb, query.size()), std::string_view(cb, candidate.size()));
    }
  }
  std::vector<char32_t> q;
  std::vector<char32_t> c;
  lowerRunes(query, q);
  lowerRunes(candidate, c);
  return fuzzyScore(q, c);
}

}  // namespace editor
