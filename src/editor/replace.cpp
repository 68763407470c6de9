/*
 * Replaces one match, a given list of matches, or every hit of a query in the buffer. Each path
 * works out code-point columns as byte offsets, builds whole new lines and hands them to the line
 * list, the bulk paths in a single SetMany call. All of them call record() before the lines change
 * and, once done, put the cursor after the first replacement, clear the selection and mark the
 * buffer dirty.
 */
#include <algorithm>
#include <unordered_map>

#include "editor/buffer.h"
#include "editor/runes.h"
#include "editor/search.h"

namespace editor {

using detail::byteOffset;
using detail::rebuilt;
using detail::runeCount;

namespace {

// A line being rewritten by several replacements: columns map to bytes
// directly while it stays ASCII, so many matches on one long line stay cheap.
struct Working {
  std::string text;
  // Length in code points, kept up to date with each replacement so that range checks needn't
  // count the line again.
  int64_t runes = 0;
  bool ascii = true;

  size_t offset(int64_t col) const { return ascii ? static_cast<size_t>(col) : byteOffset(text, col); }
};

}  // namespace

bool Buffer::ReplaceMatch(const Match& match, std::string_view replacement) {
  if (match.Row < 0 || match.Row >= LineCount() || match.Length <= 0 || match.Col < 0) return false;
  const std::string_view line = Lines[static_cast<size_t>(match.Row)];
  // All checks come before record(), so a rejected match leaves the buffer untouched.
  if (match.Col + match.Length > runeCount(line)) return false;
  record();
  const std::string repl = rebuilt(replacement);
  Lines.Set(static_cast<size_t>(match.Row),
            detail::concat({detail::head(line, match.Col), repl, detail::tail(line, match.Col + match.Length)}));
  Row = match.Row;
  Col = match.Col + runeCount(repl);
  PreferredCol = Col;
  ClearSelection();
  Dirty = true;
  return true;
}

int64_t Buffer::ReplaceAllMatches(const std::vector<Match>& matches, std::string_view replacement) {
  std::vector<const Match*> kept;
  for (const Match& m : matches) {
    if (m.Row >= 0 && m.Row < LineCount() && m.Col >= 0 && m.Length > 0) kept.push_back(&m);
  }
  if (kept.empty()) return 0;
  record();
  const std::string repl = rebuilt(replacement);
  const int64_t replRunes = runeCount(repl);
  const bool replAscii = base::IsAscii(repl);

  // Last to first, so a replacement never moves the columns of an earlier
  // match on its line; each touched line is rewritten once at the end.
  std::vector<std::pair<size_t, Working>> work;
  std::unordered_map<int64_t, size_t> slot;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    const Match& m = **it;
    // The map stores an index, not a pointer, because work moves its elements when it grows.
    // work.size() is the place the new entry takes just below.
    auto [pos, fresh] = slot.try_emplace(m.Row, work.size());
    if (fresh) {
      Working w;
      w.text = std::string(Lines[static_cast<size_t>(m.Row)]);
      w.ascii = base::IsAscii(w.text);
      w.runes = w.ascii ? static_cast<int64_t>(w.text.size()) : runeCount(w.text);
      work.emplace_back(static_cast<size_t>(m.Row), std::move(w));
    }
    Working& w = work[pos->second].second;
    if (m.Col + m.Length > w.runes) continue;
    const size_t a = w.offset(m.Col);
    const size_t b = w.offset(m.Col + m.Length);
    w.text.replace(a, b - a, repl);
    w.runes += replRunes - m.Length;
    // One non-ASCII replacement ends the direct mapping for the line; from then on offset() has to
    // walk the text.
    w.ascii = w.ascii && replAscii;
  }
  std::vector<std::pair<size_t, std::string>> updates;
  updates.reserve(work.size());
  for (auto& [row, w] : work) updates.emplace_back(row, std::move(w.text));
  // Rows were gathered from the last match back, while SetMany needs them ascending; slot has
  // already ruled out duplicates.
  std::sort(updates.begin(), updates.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  Lines.SetMany(std::move(updates));

  const Match& first = *kept.front();
  Row = first.Row;
  Col = first.Col + replRunes;
  PreferredCol = Col;
  ClearSelection();
  Dirty = true;
  return static_cast<int64_t>(kept.size());
}

int64_t Buffer::ReplaceAll(std::string_view query, std::string_view replacement) {
  const Query q(query);
  if (q.empty()) return 0;
  const std::string repl = rebuilt(replacement);
  const int64_t replRunes = runeCount(repl);
  std::vector<std::pair<size_t, std::string>> updates;
  std::vector<Match> hits;
  std::optional<Match> first;
  int64_t count = 0;
  for (size_t g = 0; g < Lines.GroupCount(); ++g) {
    for (size_t c = 0; c < Lines.ChunkCount(g); ++c) {
      const LineList::Node node = Lines.ChunkAt(g, c);
      const LineList::ChunkLinesView ls = Lines.ChunkLines(g, c);
      for (size_t r = 0; r < node.lines; ++r) {
        hits.clear();
        // Rows are visited in ascending order and each adds at most one update, so SetMany's order
        // holds without a sort.
        const auto row = static_cast<int64_t>(node.first + r);
        q.InLine(ls[r], row, hits);
        if (hits.empty()) continue;
        if (!first) first = hits.front();
        count += static_cast<int64_t>(hits.size());
        // The line's own bytes around the matches stay as they are (an
        // invalid byte counts as one column, as in the match).
        const std::string_view text = ls[r];
        const bool ascii = base::IsAscii(text);
        std::string out;
        size_t at = 0;
        int64_t atCol = 0;
        for (const Match& m : hits) {
          // Hits keep the columns of the original line, and at and atCol mark the end of the
          // previous hit, so each walk resumes there instead of at the line's start. In "éaéa"
          // with query "a", the first hit covers bytes 2 to 3; the second, at column 3, is one
          // code point past column 2, giving byte 3 + 2 = 5.
          const size_t a = ascii ? static_cast<size_t>(m.Col) : at + byteOffset(text.substr(at), m.Col - atCol);
          const size_t b = ascii ? a + static_cast<size_t>(m.Length) : a + byteOffset(text.substr(a), m.Length);
          out.append(text.substr(at, a - at));
          out += repl;
          at = b;
          atCol = m.Col + m.Length;
        }
        out.append(text.substr(at));
        updates.emplace_back(static_cast<size_t>(row), std::move(out));
      }
    }
  }
  if (count == 0) return 0;
  // Nothing is recorded or changed until the whole scan is over, so a query without hits leaves no
  // trace and the views read above stay valid throughout.
  record();
  Lines.SetMany(std::move(updates));
  Row = first->Row;
  Col = first->Col + replRunes;
  PreferredCol = Col;
  ClearSelection();
  Dirty = true;
  return count;
}

}  // namespace editor
