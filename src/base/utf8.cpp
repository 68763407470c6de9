/*
 * Decodes, encodes, trims, counts and lowercases UTF-8 text. Decode is the base: the functions
 * that walk text by characters advance by the size it reports, most of them with a shortcut for
 * ASCII bytes. A malformed byte is a step of one, so a walk over broken text still moves on and
 * ends.
 */
#include "base/utf8.h"

#include <utf8proc.h>

#include <cstring>

namespace base {

// Size is 0 only for empty input. On a malformed sequence just its first byte is consumed, so the
// next call starts on the byte after it: E2 82 41 gives two invalid steps and then "A".
Decoded Decode(std::string_view s) {
  if (s.empty()) return {kReplacementChar, 0, false};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  int need;
  char32_t r;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass 0x10FFFF; these and
  // stray continuation bytes fall to the last branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, r = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, r = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, r = b0 & 0x07, min = 0x10000;
  } else {
    return {kReplacementChar, 1, false};
  }
  if (s.size() < static_cast<size_t>(need) + 1) return {kReplacementChar, 1, false};
  for (int i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) return {kReplacementChar, 1, false};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    r = (r << 6) | (b & 0x3F);
  }
  // The lead byte alone does not rule out everything: E0 80 80 is an overlong 0, ED A0 80 the
  // surrogate 0xD800, and F4 90 80 80 is 0x110000.
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return {kReplacementChar, 1, false};
  return {r, need + 1, true};
}

void AppendUtf8(std::string& out, char32_t r) {
  // Values that UTF-8 cannot carry are replaced, so what is appended is well formed.
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kReplacementChar;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string EncodeUtf8(char32_t r) {
  std::string out;
  AppendUtf8(out, r);
  return out;
}

bool IsSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The result is a view into the caller's bytes and lives no longer than they do. Malformed bytes
// are not space, so trimming stops at them from either side.
std::string_view TrimSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!IsSpace(b)) break;
      ++i;
      continue;
    }
    const Decoded d = Decode(s.substr(i));
    if (!d.valid || !IsSpace(d.rune)) break;
    i += static_cast<size_t>(d.size);
  }
  s.remove_prefix(i);
  size_t end = s.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!IsSpace(last)) break;
      --end;
      continue;
    }
    // Step back to the lead byte of the last sequence and decode it.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const Decoded d = Decode(s.substr(start, end - start));
    // The decoded character must end exactly at end. In C2 A0 80 the step back reaches C2, but the
    // no-break space there is two bytes long, so the stray 80 stops the trimming.
    if (!d.valid || start + static_cast<size_t>(d.size) != end || !IsSpace(d.rune)) break;
    end = start;
  }
  return s.substr(0, end);
}

bool IsAscii(std::string_view s) {
  // Eight bytes at a time: the high bit of any byte set means non-ASCII.
  size_t i = 0;
  const size_t n = s.size();
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // memcpy reads the word at any alignment; byte order does not matter, as the mask is the same
    // for each byte.
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  }
  return true;
}

size_t CountRunes(std::string_view s) {
  size_t count = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      i += static_cast<size_t>(Decode(s.substr(i)).size);
    }
    ++count;
  }
  return count;
}

// A col past the end gives s.size(). For "aéb", col 2 gives offset 3, because "é" takes two bytes.
size_t ByteOffsetOfRune(std::string_view s, size_t col) {
  size_t i = 0;
  while (col > 0 && i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      i += static_cast<size_t>(Decode(s.substr(i)).size);
    }
    --col;
  }
  return i;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = Decode(s.substr(i));
    if (!d.valid) return false;
    i += static_cast<size_t>(d.size);
  }
  return true;
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    Decoded d = Decode(s.substr(i));
    if (d.valid) {
      out.append(s.substr(i, static_cast<size_t>(d.size)));
    } else {
      // One replacement for each malformed byte, not for each run: a three-byte sequence cut after
      // two bytes gives two.
      AppendUtf8(out, kReplacementChar);
    }
    i += static_cast<size_t>(d.size);
  }
  return out;
}

namespace {
// Bytes from 0x80 up pass unchanged, so multi-byte sequences survive, and the result does not
// depend on the locale.
char lowerAsciiByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAsciiByte(c);
  return out;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  // ASCII folding keeps the length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAsciiByte(a[i]) != lowerAsciiByte(b[i])) return false;
  }
  return true;
}

char32_t LowerRune(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// Malformed bytes come out as replacement characters. The byte length can change, as when the
// three-byte Kelvin sign becomes "k", so offsets in the result do not fit the source.
std::string LowerCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(LowerRune(b)));
      ++i;
      continue;
    }
    const Decoded d = Decode(s.substr(i));
    AppendUtf8(out, LowerRune(d.rune));
    i += static_cast<size_t>(d.size);
  }
  return out;
}

}  // namespace base
