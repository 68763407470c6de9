// Indentation-based folding: which lines a folded header hides.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "editor/buffer.h"

namespace editor {

// Cells of leading indentation: a space counts 1, a tab counts tabSize.
int64_t IndentationWidth(std::string_view line, int64_t tabSize);

// The block that folding line `row` would hide: the following lines indented
// deeper than it, with the blank lines after them. None for a blank line, the
// last line, or a line with no deeper line below it.
std::optional<LineRange> FoldRange(const LineList& lines, int64_t row, int64_t tabSize);

// Line indexes not hidden by any folded header, ascending.
std::vector<int64_t> VisibleLineRows(const LineList& lines, const std::set<int64_t>& folded, int64_t tabSize);

// True when the line holds only white space.
bool IsBlankLine(std::string_view line);

}  // namespace editor
