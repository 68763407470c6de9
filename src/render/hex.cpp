/*
 * Turns raw bytes into coloured dump lines and maps a column of such a line back to its byte.
 * buildHexLines clamps the requested range to HexLineCount and has hexLine format each line,
 * without a cursor. HexByteAtColumn relies on the exact columns hexLine produces, so a change to
 * the spacing in one must be made in the other.
 */
#include "render/hex.h"

#include <cstdio>

#include "render/style.h"

namespace render {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr std::string_view kMiddleDot = "\xc2\xb7";  // U+00B7 for bytes that do not print

}  // namespace

std::string hexLine(std::string_view bytes, int64_t offset, int64_t cursor, int64_t nibble,
                    const terminal::Theme& theme) {
  const terminal::Palette& pal = theme.Palette;
  const terminal::Background& bg = theme.Background;
  std::string hex;
  std::string chars;
  hex.reserve(128);
  chars.reserve(64);
  for (int64_t i = 0; i < kHexBytesPerLine; ++i) {
    // The gap comes before the check for missing bytes, so a short last line keeps it and its
    // right-hand column stays aligned.
    if (i == 8) hex += ' ';
    if (i >= static_cast<int64_t>(bytes.size())) {
      hex += "   ";
      chars += ' ';
      continue;
    }
    // Unsigned, because a signed char of 0x80 or more would give a negative index into kDigits;
    // 0xc2 gives 12 and 2, so "c2".
    const auto b = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    std::string cell{kDigits[b >> 4], kDigits[b & 15]};
    std::string ch = b >= 32 && b <= 126 ? std::string(1, static_cast<char>(b)) : std::string(kMiddleDot);
    if (i == cursor) {
      if (nibble >= 0) cell = {kDigits[nibble & 15], '_'};
      // The reset drops every colour, so the line's own colours are set again for the bytes that
      // follow.
      cell = bg.Cyan + pal.Ink + cell + std::string(style::kReset) + bg.Canvas + pal.Ink;
      ch = bg.Cyan + pal.Ink + ch + std::string(style::kReset) + bg.Canvas + pal.Cyan;
    }
    hex += cell;
    hex += ' ';
    chars += ch;
  }
  char offsetText[24];
  std::snprintf(offsetText, sizeof offsetText, "%08llx", static_cast<unsigned long long>(offset));
  std::string line;
  line.reserve(hex.size() + chars.size() + 96);
  line += ' ';
  line += pal.Muted;
  line += offsetText;
  line += pal.Ink;
  line += "  ";
  line += hex;
  line += ' ';
  line += pal.Muted;
  line += "│";
  line += pal.Cyan;
  line += chars;
  line += pal.Muted;
  line += "│";
  line += pal.Ink;
  return line;
}

int64_t HexLineCount(int64_t length) {
  // Rounds up: 16 bytes give 31 / 16 = 1 line, 17 give 32 / 16 = 2.
  return length <= 0 ? 1 : (length + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

std::vector<std::string> buildHexLines(const editor::Buffer& buffer, int64_t first, int64_t count,
                                       const terminal::Theme& theme) {
  std::vector<std::string> lines;
  const int64_t total = HexLineCount(buffer.ByteLength());
  first = std::max<int64_t>(first, 0);
  const int64_t last = std::min(total, first + std::max<int64_t>(count, 0));
  // A `first` past the end makes last - first negative, which would become a huge size_t without
  // the max.
  lines.reserve(static_cast<size_t>(std::max<int64_t>(last - first, 0)));
  for (int64_t l = first; l < last; ++l) {
    const int64_t offset = l * kHexBytesPerLine;
    lines.push_back(hexLine(buffer.Bytes(offset, kHexBytesPerLine), offset, -1, -1, theme));
  }
  return lines;
}

int64_t HexByteAtColumn(int64_t x) {
  if (x >= 62 && x < 62 + kHexBytesPerLine) return x - 62;
  // Byte t's digits and the space after them span 3 columns from 11 + 3t,
  // one column further right from t = 8 on.
  const int64_t rel = x >= 35 ? x - 12 : x - 11;
  // A remainder of 2 is the space after a byte: x = 37 gives rel 25, the second digit of byte 8,
  // while x = 35 gives 23, a gap.
  if (rel < 0 || rel % 3 == 2) return -1;
  const int64_t t = rel / 3;
  return t < kHexBytesPerLine ? t : -1;
}

}  // namespace render
