// The hex dump of the hex view: sixteen bytes per line, each line the offset
// of its first byte, the bytes as hex digits and a column of their printable
// characters.
//
// Lines are drawn on demand for the rows on screen, straight from the
// buffer's bytes; nothing holds the dump of a whole file, which for 100 MB
// would be 6.5 million strings rebuilt after every typed byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer.h"
#include "terminal/theme.h"

namespace render {

inline constexpr int64_t kHexBytesPerLine = 16;

// One dump line of up to 16 bytes, the first at `offset`. `cursor` is the
// index within the line of the byte under the cursor and `nibble` the first
// digit typed for it, each −1 when there is none. Without escape sequences
// the line is 79 columns; the two digits of byte t start at column
// 11 + 3t (+1 from t = 8 on), its character is at 62 + t.
std::string hexLine(std::string_view bytes, int64_t offset, int64_t cursor, int64_t nibble,
                    const terminal::Theme& theme);

// Number of dump lines of a text of `length` bytes; an empty text has one.
int64_t HexLineCount(int64_t length);

// Dump lines [first, first + count) of the buffer's text, fewer at the end,
// without a cursor.
std::vector<std::string> buildHexLines(const editor::Buffer& buffer, int64_t first, int64_t count,
                                       const terminal::Theme& theme);

// The byte (0–15) of a dump line shown at column x (0-based from the line's
// start): either of its two hex digits or its character; −1 elsewhere.
int64_t HexByteAtColumn(int64_t x);

}  // namespace render
