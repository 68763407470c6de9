// Display width of text in terminal cells.
//
// Every part of the program that lays text out on the screen (editor
// geometry, renderers, markdown, tables) measures with these two functions,
// so they all agree on where a character ends.
//
// Key decision: widths come from Unicode general categories (marks and
// format characters take no cell) plus a fixed table of East Asian wide
// ranges. The rejected alternative was full East Asian Width data: it
// classifies many symbols as ambiguous, and terminals disagree on those, so a
// small explicit table keeps our layout predictable instead.
//
// Known limits: no grapheme clustering (an emoji ZWJ sequence counts each
// visible part), and symbols such as U+2600 count one cell even where a
// terminal draws them wider.
#pragma once

#include <string_view>

namespace textwidth {

// Cells taken by one code point: 0, 1 or 2. Controls and the tab count 1.
int RuneWidth(char32_t c);

// Sum of RuneWidth over the code points of s; a byte that is not valid UTF-8
// counts as U+FFFD (one cell).
int StringWidth(std::string_view s);

}  // namespace textwidth
