// Text helpers shared by the converters: Unicode white space, strict
// integers, the markdown escaping of document text and markdown tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// Backslash before markdown punctuation; CR dropped; tab and LF kept; NUL and
// every code point that is not a letter, mark, number, punctuation, symbol or
// ASCII space becomes U+FFFD.
std::string escapeMarkdown(std::string_view text);

// Collapses every run of Unicode white space to one ASCII space and trims.
std::string CollapseSpace(std::string_view s);

// A markdown table: the first row is the header, every row is padded with
// empty cells to the widest one, and the cells are written as they are (the
// caller escapes them and keeps them on one line). Empty without rows.
std::string MarkdownTable(const std::vector<std::vector<std::string>>& rows);

// Strict decimal integer with an optional sign, as a 64-bit value.
std::optional<int64_t> ParseInt(std::string_view s);

}  // namespace convert
