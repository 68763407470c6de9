// Fixed escape sequences and small helpers shared by the drawing files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "terminal/terminal.h"

namespace render::style {

// Code points of `s` (an invalid byte counts as one).
inline int64_t runes(std::string_view s) { return static_cast<int64_t>(base::CountRunes(s)); }

// A cell count as the clipping helpers take it: never negative, never huge.
inline int fit(int64_t w) { return static_cast<int>(std::clamp<int64_t>(w, 0, 1 << 20)); }

inline constexpr std::string_view kReset = "\033[0m";
inline constexpr std::string_view kBold = "\033[1m";
inline constexpr std::string_view kDim = "\033[2m";
inline constexpr std::string_view kUnderline = "\033[4m";
inline constexpr std::string_view kHideCursor = "\033[?25l";
inline constexpr std::string_view kShowCursor = "\033[?25h";
inline constexpr std::string_view kClearHome = "\033[2J\033[H";

// Appends the cursor move to a 1-based row and column without building a
// temporary string; every frame writes hundreds of them.
void appendMove(std::string& out, int64_t row, int64_t col);

// Appends n spaces (nothing when n <= 0).
inline void appendSpaces(std::string& out, int64_t n) {
  if (n > 0) out.append(static_cast<size_t>(n), ' ');
}

}  // namespace render::style
