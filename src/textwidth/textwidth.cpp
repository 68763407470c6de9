#include "textwidth/textwidth.h"

#include <utf8proc.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace textwidth {
namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

// East Asian wide blocks (ideographs, kana, Hangul syllables, fullwidth
// forms) and the emoji blocks terminals draw two cells wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Number of non-zero bytes in an all-ASCII word: for each byte, adding 0x7F
// to its low seven bits carries into the high bit exactly when it is not 0.
int nonZeroAsciiBytes(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  return std::popcount(((w & kLow7) + kLow7) & kHigh);
}

}  // namespace

int RuneWidth(char32_t c) {
  // Below U+00A0 everything is ASCII or a C0/C1 control: one cell, NUL none.
  if (c < 0xA0) return c == 0 ? 0 : 1;
  // utf8proc answers the default (unassigned) entry for values out of range.
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  if (cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_ME || cat == UTF8PROC_CATEGORY_CF) {
    return 0;
  }
  // Hangul medial and final jamo join the preceding initial.
  if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) return 0;
  if (c < kWide[0].lo) return 1;  // most alphabetic scripts end here
  for (const Range& r : kWide) {
    if (c >= r.lo && c <= r.hi) return 2;
  }
  return 1;
}

int StringWidth(std::string_view s) {
  int width = 0;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    // ASCII runs go eight bytes at a time; only NUL is narrower than a cell.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        width += nonZeroAsciiBytes(w);
        i += 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      width += b != 0;
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(s.substr(i));
    width += RuneWidth(d.rune);
    i += static_cast<size_t>(d.size);
  }
  return width;
}

}  // namespace textwidth
