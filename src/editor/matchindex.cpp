/*
 * Counts a query's matches per chunk of a line list and keeps only a running total for each chunk,
 * not the matches themselves. Count builds these totals; NumberAt and Nth then find the one chunk
 * concerned by binary search and scan it again. Both therefore need the query that was given to
 * Count, as the totals hold for no other. The index keeps its own copy of the list, so later edits
 * elsewhere don't disturb it.
 */
#include <algorithm>

#include "editor/search.h"

namespace editor {

namespace {

bool atOrAfter(const Match& m, Position p) { return m.Row > p.Row || (m.Row == p.Row && m.Col >= p.Col); }

}  // namespace

// With chunks starting at rows 0, 300 and 600, row 450 stops the search at 600 and the step back
// gives chunk 1. A row past the end gives the last chunk. An empty index gives 0 too, so callers
// check for that first.
size_t MatchIndex::chunkOf(int64_t row) const {
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), row,
                             [](int64_t r, const Chunk& c) { return r < c.firstRow; });
  return it == chunks_.begin() ? 0 : static_cast<size_t>(it - chunks_.begin()) - 1;
}

std::optional<MatchIndex> MatchIndex::Count(const LineList& lines, const Query& query, Position origin,
                                            const std::atomic<bool>* cancel,
                                            const std::function<void(const Match&)>& nearest) {
  MatchIndex idx;
  idx.lines_ = lines;
  for (size_t g = 0; g < lines.GroupCount(); ++g) {
    for (size_t c = 0; c < lines.ChunkCount(g); ++c) {
      const LineList::Node node = lines.ChunkAt(g, c);
      idx.chunks_.push_back(Chunk{static_cast<int64_t>(node.first), 0, static_cast<uint32_t>(g),
                                  static_cast<uint32_t>(c), static_cast<uint32_t>(node.lines)});
    }
  }
  const size_t n = idx.chunks_.size();
  if (n == 0 || query.empty()) return idx;

  // From the origin's chunk to the end, then from the start: the first match
  // seen at or after the origin is the nearest; when there is none, the
  // first of all (the first seen after the wrap, else the first one before
  // the origin in its own chunk).
  const size_t start = idx.chunkOf(origin.Row);
  std::vector<int64_t> counts(n, 0);
  bool found = false;
  std::optional<Match> beforeOrigin;
  auto report = [&](const Match& m) {
    found = true;
    if (nearest) nearest(m);
  };
  for (size_t step = 0; step < n; ++step) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    const size_t k = (start + step) % n;
    const Chunk& ch = idx.chunks_[k];
    const LineList::ChunkLinesView ls = lines.ChunkLines(ch.group, ch.chunk);
    // Once the nearest match is reported only totals matter, so the remaining chunks are counted
    // without a callback per match.
    if (found) {
      counts[k] = query.Count(ls, ch.lines);
      continue;
    }
    int64_t count = 0;
    query.Scan(ls, ch.lines, ch.firstRow, [&](const Match& m) {
      ++count;
      if (!found) {
        if (step > 0 || atOrAfter(m, origin)) {
          report(m);
        } else if (!beforeOrigin) {
          beforeOrigin = m;
        }
      }
      return true;
    });
    counts[k] = count;
  }
  if (!found && beforeOrigin) report(*beforeOrigin);
  // The scan may have started mid-text, so the running totals are summed only now, in text order.
  int64_t before = 0;
  for (size_t k = 0; k < n; ++k) {
    idx.chunks_[k].before = before;
    before += counts[k];
  }
  idx.total_ = before;
  return idx;
}

int64_t MatchIndex::NumberAt(const Query& query, Position at) const {
  if (chunks_.empty() || total_ == 0) return total_;
  const size_t k = chunkOf(at.Row);
  const Chunk& ch = chunks_[k];
  int64_t number = ch.before;
  query.Scan(lines_.ChunkLines(ch.group, ch.chunk), ch.lines, ch.firstRow, [&](const Match& m) {
    // A match starting exactly at the position is not counted, so its number is its zero-based
    // index, as Nth takes it.
    if (atOrAfter(m, at)) return false;
    ++number;
    return true;
  });
  return number;
}

Match MatchIndex::Nth(const Query& query, int64_t n) const {
  if (n < 0 || n >= total_) return Match{};
  // Chunks without matches share their total with the next one. With totals 0, 3, 3, 5 and n = 3,
  // the search stops at 5 and the step back lands on the third chunk, which holds the match, not
  // on the empty second.
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), n,
                             [](int64_t v, const Chunk& c) { return v < c.before; });
  const Chunk& ch = *(it - 1);
  int64_t left = n - ch.before;
  Match found;
  query.Scan(lines_.ChunkLines(ch.group, ch.chunk), ch.lines, ch.firstRow, [&](const Match& m) {
    if (left-- > 0) return true;
    found = m;
    return false;
  });
  return found;
}

}  // namespace editor
