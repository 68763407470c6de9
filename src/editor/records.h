// Small value records shared by the editor and its callers.
#pragma once

#include <cstdint>

namespace editor {

// A row is an index into Buffer::Lines; a column counts code points of that
// line (an invalid UTF-8 byte counts as one).
struct Position {
  int64_t Row = 0;
  int64_t Col = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// An inclusive range of line indexes.
struct LineRange {
  int64_t Start = 0;
  int64_t End = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// One search hit: Length is the query's length in code points.
struct Match {
  int64_t Row = 0;
  int64_t Col = 0;
  int64_t Length = 0;
  friend bool operator==(const Match&, const Match&) = default;
};

// One screen row of a soft-wrapped line.
struct VisualRow {
  int64_t LineIndex = 0;
  int64_t Start = 0;  // first code-point column
  int64_t End = 0;    // column after the last code point
  bool Continuation = false;  // Start > 0: the row continues a wrapped line
  friend bool operator==(const VisualRow&, const VisualRow&) = default;
};

}  // namespace editor
