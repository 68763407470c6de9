// Pieces shared by the markdown package's files and its tests. Not a public
// interface: other packages include only "markdown/markdown.h".
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "markdown/markdown.h"

namespace markdown {

inline constexpr std::string_view kReset = "\033[0m";
inline constexpr std::string_view kBold = "\033[1m";
inline constexpr std::string_view kUnderline = "\033[4m";
inline constexpr std::string_view kDim = "\033[2m";

// The theme colours one rendering pass uses, read once when it starts.
struct Styles {
  std::string ink, muted, cyan, green, amber, canvas;
  std::string restore;  // reset, canvas background, ink: the panel's base style
  static Styles Current();

  // The style `base` followed by `add`, kept here for the life of this object
  // so that runs can refer to it instead of each holding its own copy.
  std::string_view combine(std::string_view base, std::string_view add) const;

 private:
  mutable std::set<std::string, std::less<>> combined_;
  mutable std::string scratch_;
};

// Every pattern the package uses, compiled once on first use. The heading,
// fence and table delimiter rules match with them directly (after a cheap test
// of the first characters). The other patterns define what their hand-written
// matchers accept: the inline ones must never search the same text twice (an
// anchored match at every "[" or back-quote is quadratic on long runs of
// them), and the quote, list and SGR ones run on nearly every line, where a
// regular-expression call costs more than the rest of the work. The tests
// check each matcher against its compiled pattern.
struct Patterns {
  RE2 sgr;
  RE2 heading;
  RE2 fence;
  RE2 quote;
  RE2 list;
  RE2 codeSpan;
  RE2 link;
  RE2 autolink;
  RE2 delimiter;
};
const Patterns& patterns();

// --- plain-text helpers (text.cpp) ---
bool isBlank(std::string_view s);
std::string stripSGR(std::string_view s);
bool isVisiblyBlank(std::string_view s);   // blank once SGR sequences are removed
int64_t displayWidth(std::string_view s);  // cells, SGR sequences not counted
std::string sanitize(std::string_view s);
std::string sanitize(std::string&& s);

// --- inline rendering (inline.cpp) ---
struct Run {
  std::string text;        // sanitised
  std::string_view style;  // escape sequences, empty for plain text; owned by Styles
};

// Appends the runs of `text` rendered with `base` as the enclosing style.
void appendInline(const Styles& st, std::string_view text, std::string_view base,
                  std::vector<Run>& out);
std::vector<Run> renderInline(const Styles& st, std::string_view text, std::string_view base);
std::string plainInline(const Styles& st, std::string_view text);

struct Delimited {
  std::string_view inner;
  size_t consumed = 0;  // 0: no closing delimiter
};
// `text` starts at an opening `d`.
Delimited delimited(std::string_view text, std::string_view d);

// Hand-written matchers of the inline patterns, anchored at the start of
// `text`; exposed for the tests that compare them with RE2.
struct SpanMatch {
  bool matched = false;
  size_t end = 0;               // bytes consumed
  std::string_view g1, g2, g3;  // groups as in the pattern
};
SpanMatch matchCodeSpan(std::string_view text);
SpanMatch matchLink(std::string_view text);
SpanMatch matchAutolink(std::string_view text);

// --- words and wrapping (wrap.cpp) ---
struct Fragment {
  std::string_view text;   // no spaces or tabs
  std::string_view style;  // the style of the run it came from
  int64_t width = 0;
};

// All words of a run list: fragments are stored flat, each word is a range.
struct Words {
  struct Span {
    size_t begin, end;
    int64_t width;
  };
  std::vector<Fragment> fragments;
  std::vector<Span> spans;
};

std::vector<std::string_view> splitWords(std::string_view text);
Words words(const std::vector<Run>& runs);
struct SplitText {
  std::string_view head, tail;
};
SplitText splitAtWidth(std::string_view text, int64_t w);

// `maxLines` stops after that many lines (a table cell shows only its first).
std::vector<std::string> wrapPrefixed(const Styles& st, const std::vector<Run>& runs, int64_t width,
                                      std::string_view first, std::string_view other,
                                      int64_t reserved, size_t maxLines = SIZE_MAX);
std::vector<std::string> wrap(const Styles& st, const std::vector<Run>& runs, int64_t width,
                              std::string_view first, std::string_view other);

// --- blocks (markdown.cpp) ---
bool isThematicBreak(std::string_view line);
bool isIndentedCode(std::string_view line);
// Length of the quote marker ("> ") at the start of the line, or npos.
size_t quoteLength(std::string_view line);
struct ListItem {
  std::string_view indent, marker, text;  // the groups of the list pattern
};
bool matchList(std::string_view line, ListItem* item = nullptr);
// The extension of the language a fence's info word names: the table's
// entry, else the word itself as an extension (".lua" for "lua"); empty for
// an empty word or one that cannot be an extension.
std::string languageExtension(std::string_view info);

// The settings of one rendering pass (a nested one per block quote level).
struct Renderer {
  int64_t width = 8;
  const Highlighter* highlight = nullptr;  // null or empty: no colouring
  bool collectHeadings = false;
  const Styles* styles = nullptr;
};

using Lines = std::vector<std::string_view>;

// What a block renderer produced: drawn lines and the index after the block.
struct Block {
  std::vector<std::string> lines;
  size_t next = 0;
};

// --- tables (table.cpp) ---
bool isTableStart(const Lines& lines, size_t i);
std::vector<std::string> splitCells(std::string_view line);
// 0 left, 1 centre, 2 right
std::vector<int> columnAlignments(const std::vector<std::string>& delimiterCells,
                                  size_t headerCount);
// Column widths after shrinking the widest columns towards `width`.
std::vector<int64_t> fitColumns(std::vector<int64_t> widths, int64_t width);
Block table(const Renderer& r, const Lines& lines, size_t i);

}  // namespace markdown
