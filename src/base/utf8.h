// UTF-8 helpers shared by every package that counts code points.
//
// The editor counts columns in code points, and a byte that is not part of a
// valid UTF-8 sequence counts as one code point, U+FFFD. Decode() implements
// exactly that rule (overlong forms, surrogates and values above U+10FFFF are
// invalid and consume one byte), so all packages agree on column arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Decoded {
  char32_t rune;  // U+FFFD for an invalid byte
  int size;       // bytes consumed, 1..4 (0 only for empty input)
  bool valid;     // false when the byte was not a valid sequence start
};

// Decodes the code point starting at s[0]. Empty input gives {0xFFFD, 0, false}.
Decoded Decode(std::string_view s);

// Appends the UTF-8 form of r; invalid scalar values become U+FFFD.
void AppendUtf8(std::string& out, char32_t r);
std::string EncodeUtf8(char32_t r);

// Number of code points (an invalid byte counts as one).
size_t CountRunes(std::string_view s);

// Byte offset of code point index `col` (clamped to the end).
size_t ByteOffsetOfRune(std::string_view s, size_t col);

// Unicode White_Space: the ASCII controls 9-13, space, U+0085, no-break and
// the other Unicode spaces, and the line and paragraph separators.
bool IsSpace(char32_t c);

// `s` without the Unicode white space around it; an invalid byte is not space.
std::string_view TrimSpace(std::string_view s);

// True when every byte is ASCII (< 0x80); used for fast paths.
bool IsAscii(std::string_view s);

// True when s is entirely valid UTF-8.
bool IsValidUtf8(std::string_view s);

// Re-encodes s with every invalid byte replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);

// Simple one-to-one lower-case mapping of one code point.
char32_t LowerRune(char32_t c);

// `s` with every code point lower-cased by LowerRune and every invalid byte
// as U+FFFD: the one folding used wherever names are ordered without regard
// to case, so every list of names sorts alike.
std::string LowerCase(std::string_view s);

// `s` with only the letters A to Z lower-cased and every other byte kept: the
// folding for words the program itself defines (file extensions, format
// names, attribute values of documents), which no other letter can match,
// and whose bytes stay as they are even when they are not UTF-8.
std::string LowerAscii(std::string_view s);

// Whether `a` and `b` are the same once both are folded by LowerAscii.
bool EqualFoldAscii(std::string_view a, std::string_view b);

}  // namespace base
