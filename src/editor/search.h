// Plain-text, case-insensitive search over the lines of a buffer, and the
// fuzzy scorer behind quick open. Columns are code points; case folding is the
// simple one-to-one lower-case mapping of each code point.
//
// Matches never overlap: a line's matches are found from its start, each
// search resuming after the previous match ("aa" in "aaaa" is at 0 and 2).
//
// Key decision: a whole text is never held as a list of matches. A short
// query can match millions of times in a big file, and a record per match
// would cost several times the file; instead a MatchIndex keeps how many
// matches each chunk of the line tree holds (a few bytes per few hundred
// lines), which is enough to number any match and to find the n-th again by
// searching one chunk. The drawing searches only the lines it shows. The
// pass that counts starts at the chunk of the cursor, so the nearest match
// is known long before the count when a search runs on a worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer.h"

namespace editor {

// A query compiled once: its lower-cased code points and, when they are all
// ASCII, a skip table for a fast scan of ASCII text.
class Query {
 public:
  explicit Query(std::string_view text);
  Query(const Query&);
  Query& operator=(const Query&);
  ~Query();

  bool empty() const { return runes_.empty(); }
  int64_t Length() const { return static_cast<int64_t>(runes_.size()); }

  // Every match in one line, in column order.
  void InLine(std::string_view line, int64_t row, std::vector<Match>& out) const;
  // The matches of one line that overlap columns [from, to).
  void InWindow(std::string_view line, int64_t row, int64_t from, int64_t to,
                std::vector<Match>& out) const;
  // Calls `emit` for each match of lines [0, n) of a chunk (row numbers from
  // `firstRow`) in order, until it returns false; false then.
  bool Scan(const LineList::ChunkLinesView& lines, size_t n, int64_t firstRow,
            const std::function<bool(const Match&)>& emit) const;
  // The number of matches of lines [0, n).
  int64_t Count(const LineList::ChunkLinesView& lines, size_t n) const;

 private:
  struct Ascii;
  template <class Emit>
  bool line(std::string_view text, int64_t row, Emit&& emit) const;
  template <class Emit>
  bool lines(const LineList::ChunkLinesView& ls, size_t n, int64_t firstRow, Emit&& emit) const;

  std::vector<char32_t> runes_;
  std::unique_ptr<Ascii> ascii_;  // set when every rune is ASCII
  bool runs_ = false;             // lines that lie back to back may be scanned as one text
  bool bordered_ = false;         // a proper prefix equals a suffix: matches could overlap
};

// How many matches of one query each chunk of one line list holds.
class MatchIndex {
 public:
  // Counts in one pass that starts at the chunk holding `origin` and wraps
  // around; `nearest` is called once with the first match at or after origin
  // (else the first of all) as soon as that is known. Nothing when `cancel`
  // turned true on the way.
  static std::optional<MatchIndex> Count(const LineList& lines, const Query& query, Position origin,
                                         const std::atomic<bool>* cancel = nullptr,
                                         const std::function<void(const Match&)>& nearest = {});

  // The lines counted (a snapshot: compare with SameAs).
  const LineList& Lines() const { return lines_; }
  int64_t Total() const { return total_; }
  // The number of matches that lie before `at`; Total() when none lies at or after it.
  int64_t NumberAt(const Query& query, Position at) const;
  // Match number n, 0 <= n < Total().
  Match Nth(const Query& query, int64_t n) const;

 private:
  struct Chunk {
    int64_t firstRow = 0;
    int64_t before = 0;  // matches in the chunks before this one
    uint32_t group = 0, chunk = 0;
    uint32_t lines = 0;
  };
  size_t chunkOf(int64_t row) const;

  LineList lines_;
  std::vector<Chunk> chunks_;
  int64_t total_ = 0;
};

// Every non-overlapping match of query, in row and then column order.
std::vector<Match> FindMatches(const LineList& lines, std::string_view query);

// The first match at or after origin; 0 when all lie before it (the search
// wraps); -1 without matches.
int64_t FindMatchIndex(const std::vector<Match>& matches, Position origin);

// Greedy in-order match of query's characters in candidate: higher is better,
// -1 when they do not all occur in order.
double FuzzyMatch(std::string_view query, std::string_view candidate);

}  // namespace editor
