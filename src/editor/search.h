// Plain-text, case-insensitive search over the lines of a buffer, and the
// fuzzy scorer behind quick open. Columns are code points; case folding is the
// simple one-to-one lower-case mapping of each code point.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/buffer.h"

namespace editor {

// Every non-overlapping match of query, in row and then column order.
std::vector<Match> FindMatches(const LineList& lines, std::string_view query);

// The first match at or after origin; 0 when all lie before it (the search
// wraps); -1 without matches.
int64_t FindMatchIndex(const std::vector<Match>& matches, Position origin);

// Greedy in-order match of query's characters in candidate: higher is better,
// -1 when they do not all occur in order.
double FuzzyMatch(std::string_view query, std::string_view candidate);

// Simple lower-case mapping of one code point.
char32_t LowerRune(char32_t c);

}  // namespace editor
