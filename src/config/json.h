// The JSON reader shared by the settings and the session file.
//
// Both files come from disk, where anything can stand. nlohmann's parser is
// iterative, but everything that walks a parsed value afterwards (writing it
// back, copying it, comparing it) recurses once per level, so a file nested a
// few hundred thousand levels deep would overflow the stack long after it was
// read. The depth is therefore bounded while parsing, far above anything this
// program writes (the session file nests six levels, the settings two), and
// a deeper file fails like any malformed one.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace config {

// Objects and arrays nested at most this deep are read.
inline constexpr int kMaxJsonDepth = 64;

// `text` as one JSON value, or the reason it is not one: the parser's message
// without its internal tag, or the depth bound.
base::Result<nlohmann::json> ParseJson(std::string_view text);

}  // namespace config
