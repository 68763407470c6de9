#include "editor/search.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
    out.push_back(LowerRune(d.rune));
    i += static_cast<size_t>(d.size);
  }
}

bool allAscii(const std::vector<char32_t>& runes) {
  return std::all_of(runes.begin(), runes.end(), [](char32_t c) { return c < 0x80; });
}

// Case-insensitive Horspool search of an ASCII query in an ASCII line: byte
// offsets are columns there.
class AsciiSearcher {
 public:
  explicit AsciiSearcher(const std::vector<char32_t>& query) {
    for (char32_t c : query) q_.push_back(static_cast<char>(c));
    const size_t m = q_.size();
    shift_.fill(m);
    for (size_t i = 0; i + 1 < m; ++i) {
      const auto c = static_cast<unsigned char>(q_[i]);
      shift_[c] = m - 1 - i;
      // The upper-case form of a letter shifts the same way.
      if (c >= 'a' && c <= 'z') shift_[c - 32] = m - 1 - i;
    }
  }

  void Find(std::string_view line, int64_t row, std::vector<Match>& out) const {
    const size_t m = q_.size();
    size_t i = 0;
    while (line.size() >= m && (i = next(line, i)) != std::string_view::npos) {
      out.push_back(Match{row, static_cast<int64_t>(i), static_cast<int64_t>(m)});
      i += m;
    }
  }

  // Searches lines that lie back to back in memory, one separator byte apart,
  // as one text: one scan instead of one per line. A hit that runs into the
  // separator restarts the scan at the next line, as the line-by-line scan would.
  void FindRun(const std::string_view* lines, size_t count, int64_t firstRow, std::vector<Match>& out) const {
    const size_t m = q_.size();
    const char* base = lines[0].data();
    const std::string_view text(base, static_cast<size_t>(lines[count - 1].data() + lines[count - 1].size() - base));
    size_t j = 0;
    size_t lineStart = 0;
    size_t i = 0;
    while (text.size() >= m && (i = next(text, i)) != std::string_view::npos) {
      while (i > lineStart + lines[j].size()) {
        lineStart += lines[j].size() + 1;
        ++j;
      }
      if (i + m <= lineStart + lines[j].size()) {
        out.push_back(Match{firstRow + static_cast<int64_t>(j), static_cast<int64_t>(i - lineStart), static_cast<int64_t>(m)});
        i += m;
      } else {
        if (++j == count) return;
        lineStart += lines[j - 1].size() + 1;
        i = lineStart;
      }
    }
  }

 private:
  // The first match at or after `from`, or npos.
  size_t next(std::string_view text, size_t from) const {
    const size_t m = q_.size();
    const size_t n = text.size();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* q = reinterpret_cast<const unsigned char*>(q_.data());
    size_t i = from;
    while (i + m <= n) {
      const unsigned char last = s[i + m - 1];
      if (kLower[last] == q[m - 1]) {
        size_t j = 0;
        while (j + 1 < m && kLower[s[i + j]] == q[j]) ++j;
        if (j + 1 >= m) return i;
      }
      i += shift_[last];
    }
    return std::string_view::npos;
  }

  std::string q_;
  std::array<size_t, 256> shift_{};
};

void findGeneral(const std::vector<char32_t>& line, const std::vector<char32_t>& q, int64_t row,
                 std::vector<Match>& out) {
  const size_t m = q.size();
  if (line.size() < m) return;
  size_t a = 0;
  while (a <= line.size() - m) {
    if (std::equal(q.begin(), q.end(), line.begin() + static_cast<std::ptrdiff_t>(a))) {
      out.push_back(Match{row, static_cast<int64_t>(a), static_cast<int64_t>(m)});
      a += m;
    } else {
      ++a;
    }
  }
}

}  // namespace

char32_t LowerRune(char32_t c) {
  if (c < 0x80) return kLower[c];
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

std::vector<Match> FindMatches(const LineList& lines, std::string_view query) {
  std::vector<Match> out;
  std::vector<char32_t> q;
  lowerRunes(query, q);
  if (q.empty()) return out;
  const bool asciiQuery = allAscii(q);
  std::optional<AsciiSearcher> ascii;
  if (asciiQuery) ascii.emplace(q);
  std::vector<char32_t> buf;
  auto oneLine = [&](std::string_view line, int64_t row) {
    if (base::IsAscii(line)) {
      // An ASCII line only lowers to ASCII, so it cannot hold a query that
      // has any other character.
      if (asciiQuery) ascii->Find(line, row, out);
    } else {
      // Some non-ASCII characters lower to ASCII ones (the Kelvin sign to
      // "k"), so these lines take the general path even for ASCII queries.
      lowerRunes(line, buf);
      findGeneral(buf, q, row, out);
    }
  };
  const bool runs = asciiQuery && std::find(q.begin(), q.end(), U'\n') == q.end();
  for (size_t g = 0; g < lines.GroupCount(); ++g) {
    for (size_t c = 0; c < lines.ChunkCount(g); ++c) {
      const LineList::Node node = lines.ChunkAt(g, c);
      const std::string_view* ls = lines.ChunkLines(g, c);
      const auto firstRow = static_cast<int64_t>(node.first);
      size_t k = 0;
      while (k < node.lines) {
        size_t e = k + 1;
        if (runs) {
          while (e < node.lines && !ls[e].empty() && !ls[e - 1].empty() &&
                 reinterpret_cast<uintptr_t>(ls[e].data()) ==
                     reinterpret_cast<uintptr_t>(ls[e - 1].data()) + ls[e - 1].size() + 1) {
            ++e;
          }
        }
        if (e - k >= 2) {
          const std::string_view run(ls[k].data(),
                                     static_cast<size_t>(ls[e - 1].data() + ls[e - 1].size() - ls[k].data()));
          if (base::IsAscii(run)) {
            ascii->FindRun(ls + k, e - k, firstRow + static_cast<int64_t>(k), out);
          } else {
            for (size_t r = k; r < e; ++r) oneLine(ls[r], firstRow + static_cast<int64_t>(r));
          }
        } else {
          oneLine(ls[k], firstRow + static_cast<int64_t>(k));
        }
        k = e;
      }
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
