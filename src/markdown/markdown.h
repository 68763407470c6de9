// Markdown to styled, wrapped terminal lines, plus the heading outline.
//
// Design. The renderer is a small line-oriented reader, not a CommonMark
// parser: each block kind is recognised by one regular expression or one test
// on a single line, in a fixed order, and only block quotes nest (their content
// is rendered again at a narrower width). A full parser with a document tree
// was rejected: previews need predictable, cheap output for every input, and
// the outline needs only headings with their output line numbers.
//
// Every piece of document text goes through terminal::SanitizeControls before
// it is styled, so a document can never put its own escape sequences on the
// terminal. Colours come from the active theme at the time of the call; a theme
// change needs a new call.
//
// Robustness. Rendering is linear in the input on hostile text: block quotes
// are rendered with an explicit stack instead of recursion (thousands of `>`
// cannot exhaust the call stack), and the inline scanner remembers where the
// next closing back-quote, bracket or parenthesis is instead of searching again
// from every opener, which would be quadratic on long runs of them.
//
// Known limits. No setext headings, hard line breaks, lazy quote continuation,
// HTML or reference links. Lines fit the width except for deeply nested quotes
// (the inner width stops shrinking at 8), list items whose indent and marker
// leave no room, and tables whose columns cannot shrink below 3. At most
// kMaxDrawnQuoteBars quote bars are drawn in front of a line; deeper levels
// still nest but add no more bars, which bounds the output of absurdly deep
// quotes (each bar is several dozen bytes of escape sequences).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

// One heading for the outline.
struct Heading {
  int64_t Level = 0;  // number of "#", 1 to 6
  std::string Text;   // plain text of the heading, trimmed
  int64_t Line = 0;   // index in RenderResult::Lines of its first rendered line
};

// One coloured part of a line of code: bytes [Begin, End) of the line as
// written, drawn after Start and followed by Stop.
struct CodeColour {
  size_t Begin = 0;
  size_t End = 0;
  std::string Start;
  std::string Stop;
};

// Colours a code block: (its lines as written, the extension of its language
// such as ".go") to the coloured parts of each line, in order. Absent when
// the language is not one it colours; the block is then drawn muted. A whole
// block at once, so a comment or string that spans lines is seen as one.
using Highlighter = std::function<std::optional<std::vector<std::vector<CodeColour>>>(
    const std::vector<std::string_view>& lines, std::string_view extension)>;

struct RenderResult {
  std::vector<std::string> Lines;  // never empty
  std::vector<Heading> Headings;   // document order; headings inside quotes are not listed
};

inline constexpr int kMaxDrawnQuoteBars = 32;

// Renders markdown source for a panel `width` columns wide (raised to 8).
// Never fails; an absent highlighter draws code in the muted colour.
RenderResult Render(std::string_view source, int64_t width, const Highlighter& highlight = nullptr);

}  // namespace markdown
