/*
 * Translates between line numbers, positions among unfolded lines and wrapped screen rows, and
 * counts code points over line ranges. VisibleLines handles folding alone; WrapLayout adds soft
 * wrapping. WrapLayout and RuneTotals keep sums per chunk of the line tree and must be synced with
 * the current lines before they are queried; Sync reuses the sums of chunks it recognises by
 * identity. Queries then search running totals and look at single lines only at the end. Both
 * fold-aware classes rely on hidden ranges being sorted, disjoint and not touching.
 */
#include "editor/layout.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/numeric.h"
#include "editor/runes.h"
#include "editor/wrap.h"

namespace editor {

namespace {

// Index of the last entry not above v; among equal entries the last one wins, so {0, 3, 3, 5} with
// v = 3 gives 2. The first entry must not exceed v, or the subtraction wraps around; the running
// totals searched here start at 0 for that reason.
template <class T>
size_t lastAtOrBelow(const std::vector<T>& sorted, T v) {
  return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin()) -
         1;
}

// Clamped to the lines, sorted, and overlapping or touching ranges merged.
std::vector<LineRange> normalizeHidden(std::vector<LineRange> hidden, int64_t lineCount) {
  std::vector<LineRange> out;
  for (LineRange& r : hidden) {
    // Clamping comes before sorting, as it can change the starts that the order depends on.
    r.Start = std::max<int64_t>(r.Start, 0);
    r.End = std::min(r.End, lineCount - 1);
  }
  std::sort(hidden.begin(), hidden.end(),
            [](const LineRange& a, const LineRange& b) { return a.Start < b.Start; });
  for (const LineRange& r : hidden) {
    // A range wholly past the text is turned inside out by the clamp: with 10 lines, {12, 15}
    // becomes {12, 9} and is dropped here.
    if (r.Start > r.End) continue;
    if (!out.empty() && r.Start <= out.back().End + 1) {
      out.back().End = std::max(out.back().End, r.End);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace

// ---- VisibleLines ----------------------------------------------------------------

VisibleLines::VisibleLines(int64_t lineCount, std::vector<LineRange> hidden)
    : lines_(lineCount), hidden_(normalizeHidden(std::move(hidden), lineCount)) {
  int64_t total = 0;
  for (const LineRange& r : hidden_) {
    // Entry i is the number of hidden lines before range i, and one extra entry holds the total.
    // With 10 lines, {2, 4} and {7, 7} give {0, 3, 4}, which leaves 6 visible lines.
    hiddenBefore_.push_back(total);
    total += r.End - r.Start + 1;
  }
  hiddenBefore_.push_back(total);
}

int64_t VisibleLines::Count() const {
  return lines_ - (hiddenBefore_.empty() ? 0 : hiddenBefore_.back());
}

int64_t VisibleLines::At(int64_t k) const {
  k = base::ClampTo(k, 0, Count() - 1);
  // Starts as if nothing were hidden and adds each range that begins at or before the line reached
  // so far. With {2, 4} and {7, 7} hidden, position 4 becomes 7 after the first range and 8 after
  // the second.
  int64_t line = k;
  for (const LineRange& r : hidden_) {
    if (line < r.Start) break;
    line += r.End - r.Start + 1;
  }
  return line;
}

int64_t VisibleLines::PositionAtOrAfter(int64_t line) const {
  if (line < 0) line = 0;
  if (line >= lines_) return Count();
  size_t i = 0;
  while (i < hidden_.size() && hidden_[i].End < line) ++i;
  if (i < hidden_.size() && hidden_[i].Start <= line) {
    line = hidden_[i].End + 1;
    ++i;
    if (line >= lines_) return Count();
  }
  return line - hiddenBefore_[i];
}

int64_t VisibleLines::PositionOf(int64_t line) const {
  if (line < 0 || line >= lines_) return -1;
  // Hidden lines must be caught here, since PositionAtOrAfter would answer with the position of
  // the next visible line.
  for (const LineRange& r : hidden_) {
    if (line >= r.Start && line <= r.End) return -1;
  }
  return PositionAtOrAfter(line);
}

std::vector<int64_t> VisibleLines::Slice(int64_t from, int64_t count) const {
  std::vector<int64_t> out;
  from = std::max<int64_t>(from, 0);
  if (from >= Count() || count <= 0) return out;
  int64_t line = At(from);
  size_t i = 0;
  while (i < hidden_.size() && hidden_[i].End < line) ++i;
  while (static_cast<int64_t>(out.size()) < count && line < lines_) {
    // `i` only moves forward along with `line`, so a slice passes each hidden range at most once.
    if (i < hidden_.size() && line == hidden_[i].Start) {
      line = hidden_[i++].End + 1;
      continue;
    }
    out.push_back(line++);
  }
  return out;
}

// ---- WrapLayout ----------------------------------------------------------------

void WrapLayout::Sync(const LineList& lines, const std::vector<LineRange>& hidden, int64_t width,
                      int64_t tabSize) {
  // Row counts depend on both width and tab size, so a change of either makes all stored counts
  // useless, even for the same lines.
  const bool measureChanged = width != width_ || tabSize != tab_;
  const bool linesChanged = measureChanged || !lines.SameAs(lines_);
  if (linesChanged) {
    // Groups and chunks seen before keep their counts; only new ones are measured.
    std::unordered_map<const void*, size_t> oldGroups;
    if (!measureChanged) {
      // The groups in groups_ still hold their ids, so an address found in this map cannot belong
      // to a newer group.
      for (size_t g = 0; g < groups_.size(); ++g) oldGroups.emplace(groups_[g].id.get(), g);
    }
    std::unordered_set<const void*> kept;
    for (size_t g = 0; g < lines.GroupCount(); ++g) kept.insert(lines.GroupAt(g).id.get());
    std::unordered_map<const void*, std::shared_ptr<const ChunkRows>> oldChunks;
    if (!measureChanged) {
      for (const GroupRows& grp : groups_) {
        // A surviving group is moved over whole with its chunks, so only the chunks of dropped
        // groups need to be found one by one.
        if (kept.count(grp.id.get())) continue;
        for (const auto& c : grp.chunks) oldChunks.emplace(c->id.get(), c);
      }
    }
    std::vector<GroupRows> groups;
    std::vector<size_t> groupFirst;
    std::vector<int64_t> groupBefore{0};
    for (size_t g = 0; g < lines.GroupCount(); ++g) {
      const LineList::Node node = lines.GroupAt(g);
      // The absolute first line is kept outside GroupRows, because an edit further up shifts it.
      // Inside the group, positions are relative, which is what lets an unchanged group be reused
      // as it is.
      groupFirst.push_back(node.first);
      auto found = oldGroups.find(node.id.get());
      if (found != oldGroups.end()) {
        // Moving out of groups_ is allowed because the whole vector is replaced below.
        groups.push_back(std::move(groups_[found->second]));
      } else {
        GroupRows grp;
        grp.id = node.id;
        // With its leading 0, chunkBefore has one entry more than chunks, and its last entry is
        // the group's row total.
        grp.chunkBefore.push_back(0);
        for (size_t c = 0; c < lines.ChunkCount(g); ++c) {
          const LineList::Node chunk = lines.ChunkAt(g, c);
          grp.chunkFirst.push_back(chunk.first - node.first);
          auto oc = oldChunks.find(chunk.id.get());
          std::shared_ptr<const ChunkRows> rows;
          if (oc != oldChunks.end()) {
            rows = oc->second;
          } else {
            auto fresh = std::make_shared<ChunkRows>();
            fresh->id = chunk.id;
            fresh->lines = chunk.lines;
            // Sums are built in 64 bits and then stored in the smallest form that holds them.
            // Lines that wrap to 1, 3 and 1 rows give {0, 1, 4, 5}, which goes into the 32-bit
            // prefix.
            std::vector<int64_t> wide;
            wide.reserve(chunk.lines + 1);
            wide.push_back(0);
            const LineList::ChunkLinesView ls = lines.ChunkLines(g, c);
            for (size_t k = 0; k < chunk.lines; ++k) {
              wide.push_back(wide.back() + WrapCount(ls[k], width, tabSize));
            }
            // Equal totals mean one row per line only because WrapCount is taken to be at least 1;
            // a line with 0 rows could hide another with 2.
            if (wide.back() == static_cast<int64_t>(chunk.lines)) {
              // One row per line: nothing to keep.
            } else if (wide.back() <= static_cast<int64_t>(UINT32_MAX)) {
              fresh->prefix.assign(wide.begin(), wide.end());
            } else {
              fresh->widePrefix = std::move(wide);
            }
            rows = std::move(fresh);
          }
          grp.chunkBefore.push_back(grp.chunkBefore.back() + rows->total());
          grp.chunks.push_back(std::move(rows));
        }
        groups.push_back(std::move(grp));
      }
      groupBefore.push_back(groupBefore.back() + groups.back().chunkBefore.back());
    }
    groups_ = std::move(groups);
    groupFirst_ = std::move(groupFirst);
    groupBefore_ = std::move(groupBefore);
    lines_ = lines;
    width_ = width;
    tab_ = tabSize;
  }
  // New lines or a new width change how many rows a hidden block takes, even if the ranges are the
  // same. This must follow the block above, as rowsBefore reads lines_ and the new group sums.
  if (linesChanged || hidden != hiddenKey_) {
    hiddenKey_ = hidden;
    hidden_ = normalizeHidden(hidden, static_cast<int64_t>(lines_.size()));
    hiddenBefore_.assign(1, 0);
    for (const LineRange& r : hidden_) {
      hiddenBefore_.push_back(hiddenBefore_.back() + rowsBefore(r.End + 1) - rowsBefore(r.Start));
    }
  }
}

// Rows before line k of the chunk, with k from 0 up to and including `lines`. With neither array
// filled, the answer is k itself.
int64_t WrapLayout::ChunkRows::at(size_t k) const {
  if (!widePrefix.empty()) return widePrefix[k];
  return prefix.empty() ? static_cast<int64_t>(k) : static_cast<int64_t>(prefix[k]);
}

int64_t WrapLayout::ChunkRows::total() const { return at(lines); }

size_t WrapLayout::ChunkRows::lastAtOrBelow(int64_t rows) const {
  if (!widePrefix.empty()) return editor::lastAtOrBelow(widePrefix, rows);
  if (prefix.empty()) return static_cast<size_t>(std::clamp<int64_t>(rows, 0, static_cast<int64_t>(lines)));
  // Rows past the 32-bit range lie beyond every entry.
  const uint32_t r = rows >= static_cast<int64_t>(UINT32_MAX)
                         ? UINT32_MAX
                         : static_cast<uint32_t>(std::max<int64_t>(rows, 0));
  return editor::lastAtOrBelow(prefix, r);
}

// Rows above `line` with folds ignored: the rows of earlier groups, of earlier chunks in its
// group, and of earlier lines in its chunk. Lines past the end give the total, which Sync needs
// for a hidden range that reaches the last line.
int64_t WrapLayout::rowsBefore(int64_t line) const {
  if (groups_.empty() || line <= 0) return 0;
  if (line >= static_cast<int64_t>(lines_.size())) return groupBefore_.back();
  const auto l = static_cast<size_t>(line);
  const size_t g = lastAtOrBelow(groupFirst_, l);
  const GroupRows& grp = groups_[g];
  const size_t rel = l - groupFirst_[g];
  const size_t c = lastAtOrBelow(grp.chunkFirst, rel);
  return groupBefore_[g] + grp.chunkBefore[c] + grp.chunks[c]->at(rel - grp.chunkFirst[c]);
}

// Inverse of rowsBefore, narrowing down from group to chunk to line. The index counts hidden rows
// too and must be below the total, which At ensures.
int64_t WrapLayout::lineAt(int64_t allIndex) const {
  const size_t g = lastAtOrBelow(groupBefore_, allIndex);
  const GroupRows& grp = groups_[std::min(g, groups_.size() - 1)];
  const int64_t inGroup = allIndex - groupBefore_[g];
  const size_t c = lastAtOrBelow(grp.chunkBefore, inGroup);
  const size_t k = grp.chunks[c]->lastAtOrBelow(inGroup - grp.chunkBefore[c]);
  return static_cast<int64_t>(groupFirst_[g] + grp.chunkFirst[c] + k);
}

// Counts only ranges that end before `line`, so the result is meant for a visible line; IndexOf
// turns hidden ones away first.
int64_t WrapLayout::hiddenRowsBefore(int64_t line) const {
  size_t i = 0;
  while (i < hidden_.size() && hidden_[i].End < line) ++i;
  return hiddenBefore_[std::min(i, hiddenBefore_.size() - 1)];
}

// Only row counts are stored, so a line is wrapped again whenever its rows are needed. This must
// yield as many rows as WrapCount counted, or the indexes in At would not fit.
std::vector<VisualRow> WrapLayout::rowsOf(int64_t line) const {
  std::vector<VisualRow> rows;
  WrapLine(lines_[static_cast<size_t>(line)], line, width_, tab_, rows);
  return rows;
}

int64_t WrapLayout::Count() const {
  if (groups_.empty()) return 0;
  return groupBefore_.back() - hiddenBefore_.back();
}

// Returns 0 for a row that is hidden or not a line and for a column outside the line, so a caller
// cannot tell these from the first row.
int64_t WrapLayout::IndexOf(int64_t row, int64_t col) const {
  if (row < 0 || row >= static_cast<int64_t>(lines_.size())) return 0;
  for (const LineRange& r : hidden_) {
    if (row >= r.Start && row <= r.End) return 0;
  }
  const std::vector<VisualRow> rows = rowsOf(row);
  const int64_t length = detail::runeCount(lines_[static_cast<size_t>(row)]);
  const int64_t sub = VisualRowIndex(rows, row, col, length);
  const VisualRow& r = rows[static_cast<size_t>(sub)];
  // A row owns its start but not its end, except that the line's last row also takes the column
  // after the final code point. For 10 code points split as [0, 6) and [6, 10), column 6 fits only
  // the second row and 10 is accepted there.
  if (!(r.Start <= col && (col < r.End || (col == r.End && r.End == length)))) return 0;
  return rowsBefore(row) - hiddenRowsBefore(row) + sub;
}

VisualRow WrapLayout::At(int64_t index) const {
  const int64_t count = Count();
  if (count == 0) return {};
  index = base::ClampTo(index, 0, count - 1);
  // Turn the index into one of the unfolded list by adding every hidden block before it.
  int64_t all = index;
  for (size_t i = 0; i < hidden_.size(); ++i) {
    if (all < rowsBefore(hidden_[i].Start)) break;
    all += hiddenBefore_[i + 1] - hiddenBefore_[i];
  }
  const int64_t line = lineAt(all);
  return rowsOf(line)[static_cast<size_t>(all - rowsBefore(line))];
}

std::vector<VisualRow> WrapLayout::Window(int64_t first, int64_t count) const {
  std::vector<VisualRow> out;
  first = std::max<int64_t>(first, 0);
  const int64_t total = Count();
  if (count <= 0 || first >= total) return out;
  // Limiting the count to the rows that remain keeps the loop from asking for more than the text
  // has.
  const int64_t want = std::min(count, total - first);
  const VisualRow start = At(first);
  int64_t line = start.LineIndex;
  size_t h = 0;
  while (h < hidden_.size() && hidden_[h].End < line) ++h;
  // The first row may lie in the middle of a wrapped line, so its place is found by its start
  // column. From there each line is wrapped once for all its rows, which is cheaper than calling
  // At per row.
  std::vector<VisualRow> rows = rowsOf(line);
  size_t sub = 0;
  while (rows[sub].Start != start.Start) ++sub;
  const auto n = static_cast<int64_t>(lines_.size());
  while (static_cast<int64_t>(out.size()) < want) {
    if (sub == rows.size()) {
      ++line;
      // One check is enough, because two hidden ranges never touch and the line after this one is
      // not hidden.
      if (h < hidden_.size() && line == hidden_[h].Start) line = hidden_[h++].End + 1;
      if (line >= n) break;
      rows = rowsOf(line);
      sub = 0;
    }
    out.push_back(rows[sub++]);
  }
  return out;
}

void RuneTotals::Sync(const LineList& lines) {
  // synced_ makes the first call build the tables even if `lines` already matches the initial
  // lines_.
  if (synced_ && lines.SameAs(lines_)) return;
  // Chunks seen before keep their totals (the ids keep them alive, so an
  // address is never reused by a different chunk while it is in the map).
  std::unordered_map<const void*, int64_t> known;
  for (size_t k = 0; k < chunks_.size(); ++k) known.emplace(chunks_[k].id.get(), totals_[k]);
  std::vector<Chunk> chunks;
  std::vector<int64_t> totals;
  std::vector<int64_t> totalBefore{0};
  for (size_t g = 0; g < lines.GroupCount(); ++g) {
    for (size_t c = 0; c < lines.ChunkCount(g); ++c) {
      const LineList::Node node = lines.ChunkAt(g, c);
      int64_t total = 0;
      auto found = known.find(node.id.get());
      if (found != known.end()) {
        total = found->second;
      } else if (const std::string_view span = lines.ChunkSpan(g, c); !span.empty() && base::IsAscii(span)) {
        // All ASCII: a code point per byte, without a call per line.
        const LineList::ChunkLinesView ls = lines.ChunkLines(g, c);
        for (size_t k = 0; k < node.lines; ++k) total += static_cast<int64_t>(ls[k].size());
      } else {
        const LineList::ChunkLinesView ls = lines.ChunkLines(g, c);
        for (size_t k = 0; k < node.lines; ++k) total += detail::runeCount(ls[k]);
      }
      // Position, group and index are taken afresh even when the total is reused, since an edit
      // elsewhere can shift them.
      chunks.push_back(Chunk{node.id, g, c, node.first, node.lines});
      totals.push_back(total);
      totalBefore.push_back(totalBefore.back() + total);
    }
  }
  chunks_ = std::move(chunks);
  totals_ = std::move(totals);
  totalBefore_ = std::move(totalBefore);
  lines_ = lines;
  synced_ = true;
}

int64_t RuneTotals::before(int64_t line) const {
  if (chunks_.empty() || line <= 0) return 0;
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), static_cast<size_t>(line),
                             [](size_t l, const Chunk& c) { return l < c.first; });
  // The search finds the first chunk that starts after `line`, so the one before it contains the
  // line. For the line count itself this is the last chunk, with all its lines inside.
  const auto k = static_cast<size_t>(it - chunks_.begin()) - 1;
  const Chunk& c = chunks_[k];
  const size_t inside = std::min(static_cast<size_t>(line) - c.first, c.lines);
  int64_t n = totalBefore_[k];
  // Count whichever part of the chunk is shorter.
  const LineList::ChunkLinesView ls = lines_.ChunkLines(c.group, c.index);
  if (inside * 2 <= c.lines) {
    for (size_t i = 0; i < inside; ++i) n += detail::runeCount(ls[i]);
  } else {
    // Near the chunk's end it is cheaper to subtract: for 90 of 100 lines, the last 10 are counted
    // and taken off the chunk's total.
    n += totals_[k];
    for (size_t i = inside; i < c.lines; ++i) n -= detail::runeCount(ls[i]);
  }
  return n;
}

int64_t RuneTotals::Between(int64_t from, int64_t to) const {
  const auto n = static_cast<int64_t>(lines_.size());
  // Out-of-range bounds are cut to the text, and a reversed range counts as empty.
  from = std::clamp<int64_t>(from, 0, n);
  to = std::clamp<int64_t>(to, 0, n);
  if (to <= from) return 0;
  return before(to) - before(from);
}

}  // namespace editor
