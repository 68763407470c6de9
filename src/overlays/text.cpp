/*
 * Trims Unicode white space from both ends by decoding whole UTF-8 code points, and returns a view
 * into the caller's bytes, so nothing is copied and the result lives no longer than they do.
 */
#include "overlays/text.h"

#include "base/utf8.h"

namespace overlays {

namespace {

bool isSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    const base::Decoded d = base::Decode(s);
    if (!d.valid || !isSpace(d.rune)) break;
    s.remove_prefix(static_cast<size_t>(d.size));
  }
  while (!s.empty()) {
    // The last code point starts at most three continuation bytes back.
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    const base::Decoded d = base::Decode(s.substr(start));
    // The decoded code point must reach the last byte exactly: for a space followed by a stray
    // 0x80, start lands on the space, one byte short, and nothing is cut.
    if (!d.valid || start + static_cast<size_t>(d.size) != s.size() || !isSpace(d.rune)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace overlays
