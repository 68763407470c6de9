// Code-point helpers shared by the editor's source files (not part of its interface).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace editor::detail {

inline int64_t runeCount(std::string_view s) {
  if (base::IsAscii(s)) return static_cast<int64_t>(s.size());
  return static_cast<int64_t>(base::CountRunes(s));
}

// Byte offset of code point `col`, clamped to 0 … the end of s.
inline size_t byteOffset(std::string_view s, int64_t col) {
  if (col <= 0) return 0;
  return base::ByteOffsetOfRune(s, static_cast<size_t>(col));
}

// The text rebuilt from its code points: every invalid byte becomes U+FFFD.
// Only for text that comes in (a replacement) or goes out (a copy): lines
// are cut as bytes, so an edit never changes a byte it does not cover.
inline std::string rebuilt(std::string_view s) {
  if (base::IsValidUtf8(s)) return std::string(s);
  return base::ToValidUtf8(s);
}

// The bytes of the first `col` code points, and of those from `col` on.
inline std::string_view head(std::string_view line, int64_t col) { return line.substr(0, byteOffset(line, col)); }
inline std::string_view tail(std::string_view line, int64_t col) { return line.substr(byteOffset(line, col)); }

inline std::string concat(std::initializer_list<std::string_view> parts) {
  size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (std::string_view p : parts) out.append(p);
  return out;
}

}  // namespace editor::detail
