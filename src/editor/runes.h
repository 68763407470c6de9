// Code-point helpers shared by the editor's source files (not part of its interface).
#pragma once

#include <cstdint>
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
inline std::string rebuilt(std::string_view s) {
  if (base::IsValidUtf8(s)) return std::string(s);
  return base::ToValidUtf8(s);
}

// The first `col` code points, rebuilt.
inline std::string head(std::string_view line, int64_t col) { return rebuilt(line.substr(0, byteOffset(line, col))); }
// The code points from `col` on, rebuilt.
inline std::string tail(std::string_view line, int64_t col) { return rebuilt(line.substr(byteOffset(line, col))); }

}  // namespace editor::detail
