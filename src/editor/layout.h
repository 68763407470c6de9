// Screen geometry of huge buffers without full lists.
//
// The viewport needs, every frame, the number of visual rows, the index of
// the cursor's row and the rows of one screen. The plain functions (wrap.h,
// fold.h) build lists over the whole file; these classes answer the same
// questions from the folded ranges and from row counts cached per chunk of the
// line tree. An edit changes one chunk, so only that chunk is measured again;
// a new width or tab size measures every line once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/lines.h"
#include "editor/records.h"

namespace editor {

// The lines left visible by sorted, disjoint hidden ranges (Buffer::HiddenRanges):
// the same sequence as VisibleLineRows, without listing it.
class VisibleLines {
 public:
  VisibleLines() = default;
  VisibleLines(int64_t lineCount, std::vector<LineRange> hidden);

  int64_t Count() const;
  // The k-th visible line (k clamped to 0 … Count() − 1).
  int64_t At(int64_t k) const;
  // Position of `line` in the visible sequence, or -1 when it is hidden or no line.
  int64_t PositionOf(int64_t line) const;
  // Position of the first visible line at or after `line`; Count() when none.
  int64_t PositionAtOrAfter(int64_t line) const;
  // Up to `count` visible lines from position `from` on.
  std::vector<int64_t> Slice(int64_t from, int64_t count) const;
  const std::vector<LineRange>& Hidden() const { return hidden_; }

 private:
  int64_t lines_ = 0;
  std::vector<LineRange> hidden_;
  std::vector<int64_t> hiddenBefore_;  // lines hidden by ranges before range i
};

// Soft-wrap rows of the visible lines: equal to
// BuildVisualRows(lines, width, tabSize, VisibleLineRows(...)) in every answer.
class WrapLayout {
 public:
  // Brings the cache up to date; cheap when little changed since the last call.
  void Sync(const LineList& lines, const std::vector<LineRange>& hidden, int64_t width,
            int64_t tabSize);

  int64_t Count() const;
  // VisualRowIndex of (row, col) in the full list.
  int64_t IndexOf(int64_t row, int64_t col) const;
  // The row at `index` (clamped to the list).
  VisualRow At(int64_t index) const;
  // Rows [first, first + count) of the full list, cut at its end.
  std::vector<VisualRow> Window(int64_t first, int64_t count) const;

 private:
  // Rows before each line of a chunk, and the chunk total. Most chunks hold
  // no line longer than the screen: their rows are their lines, and no list
  // is kept at all. A chunk's rows fit 32 bits unless it holds gigabytes, so
  // the wide form is the rare one. (A list per line was a twentieth of the
  // memory of a huge file of short lines.)
  struct ChunkRows {
    std::shared_ptr<const void> id;
    size_t lines = 0;
    std::vector<uint32_t> prefix;     // empty when every line is one row
    std::vector<int64_t> widePrefix;  // used instead when the total passes 32 bits

    int64_t at(size_t k) const;
    int64_t total() const;
    // The last line k with at(k) <= rows.
    size_t lastAtOrBelow(int64_t rows) const;
  };
  struct GroupRows {
    std::shared_ptr<const void> id;
    std::vector<size_t> chunkFirst;  // first line of each chunk, relative to the group
    std::vector<std::shared_ptr<const ChunkRows>> chunks;
    std::vector<int64_t> chunkBefore;  // rows before each chunk, and the group total
  };

  int64_t rowsBefore(int64_t line) const;  // over all lines, folds ignored
  int64_t lineAt(int64_t allIndex) const;  // the line holding a row of the unfolded list
  int64_t hiddenRowsBefore(int64_t line) const;
  std::vector<VisualRow> rowsOf(int64_t line) const;

  LineList lines_;
  int64_t width_ = -1;
  int64_t tab_ = -1;
  std::vector<GroupRows> groups_;
  std::vector<size_t> groupFirst_;
  std::vector<int64_t> groupBefore_;  // rows before each group, and the total
  std::vector<LineRange> hiddenKey_;  // as last given, to notice changes
  std::vector<LineRange> hidden_;
  std::vector<int64_t> hiddenBefore_;  // rows hidden by ranges before range i, and the total
};

// Code points of line ranges, from totals cached per chunk of the line tree:
// counting a selection that spans a huge file walks the chunks, not the
// lines, and an edit re-counts only the chunk it changed.
class RuneTotals {
 public:
  // Brings the cache up to date; cheap when little changed since the last call.
  void Sync(const LineList& lines);
  // Code points of lines [from, to) (line breaks not counted), clamped to the list.
  int64_t Between(int64_t from, int64_t to) const;

 private:
  struct Chunk {
    std::shared_ptr<const void> id;
    size_t group, index, first, lines;
  };
  int64_t before(int64_t line) const;  // code points of the lines before `line`

  LineList lines_;
  bool synced_ = false;
  std::vector<Chunk> chunks_;
  std::vector<int64_t> totalBefore_;  // code points before each chunk, and the total
  std::vector<int64_t> totals_;       // code points of each chunk
};

}  // namespace editor
