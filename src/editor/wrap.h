// Soft wrap and cursor geometry: how lines break into screen rows and how
// code-point columns map to cells and back. A tab counts a fixed tab size of
// cells (not a jump to the next stop); every other code point its display width.
//
// These are the plain definitions over whole lists. WrapLayout (layout.h)
// answers the same questions for one screen of a huge buffer without building
// the full list; the tests hold the two against each other.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/buffer.h"

namespace editor {

// Screen rows of the given lines (all lines without `rows`); an index outside
// the lines counts as an empty line.
std::vector<VisualRow> BuildVisualRows(const LineList& lines, int64_t width, int64_t tabSize);
std::vector<VisualRow> BuildVisualRows(const LineList& lines, int64_t width, int64_t tabSize,
                                       const std::vector<int64_t>& rows);

// Appends the screen rows of one line (index k) to out.
void WrapLine(std::string_view line, int64_t k, int64_t width, int64_t tabSize, std::vector<VisualRow>& out);
// Number of screen rows WrapLine would emit.
int64_t WrapCount(std::string_view line, int64_t width, int64_t tabSize);

// Index of the row holding (row, col); `length` is the line's length in code
// points. 0 when no row holds it.
int64_t VisualRowIndex(const std::vector<VisualRow>& rows, int64_t row, int64_t col, int64_t length);

// Cells taken by the code points from..to of line.
int64_t VisualColumn(std::string_view line, int64_t from, int64_t to, int64_t tabSize);
// The first code point from `from` on at which the line no longer fits into
// width cells; the line's length when all of it fits.
int64_t FitColumns(std::string_view line, int64_t from, int64_t width, int64_t tabSize);

// The position under cell column `col` of visual row `index`.
Position CursorFromVisualRows(const Buffer& b, const std::vector<VisualRow>& rows, int64_t index, int64_t col,
                              int64_t tabSize);
// The position under a cell of the text area with soft wrap off (folds are not considered).
Position CursorFromViewport(const Buffer& b, int64_t screenRow, int64_t screenCol, int64_t tabSize);

}  // namespace editor
