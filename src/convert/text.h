// Text helpers shared by the converters: Unicode white space, strict
// integers, and the markdown escaping of document text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace convert {

// Backslash before markdown punctuation; CR dropped; tab and LF kept; NUL and
// every code point that is not a letter, mark, number, punctuation, symbol or
// ASCII space becomes U+FFFD.
std::string escapeMarkdown(std::string_view text);

// Collapses every run of Unicode white space to one ASCII space and trims.
std::string CollapseSpace(std::string_view s);

// Strict decimal integer with an optional sign, as a 64-bit value.
std::optional<int64_t> ParseInt(std::string_view s);

}  // namespace convert
