// Hostile and random documents. Render must return and keep the output rules
// of markdown/checks.h: none of the document's own control bytes get
// through, and lines fit the width except where the rules allow wider lines.
// Quadratic scanning or unbounded recursion shows up here as a test that never
// ends or a stack overflow (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "markdown/checks.h"

namespace markdown {
namespace {

// The assertion leaves only this helper, not the test that called it, so a caller that wants to
// stop must check for the failure itself.
void checkLines(std::string_view doc, int64_t width) {
  ASSERT_EQ(testing::renderFault(Render(doc, width), width), "") << "at width " << width;
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t k = 0; k < n; ++k) out += s;
  return out;
}

// Width 1 is below the minimum and is treated as 8; 9 lies just above it.
const int64_t kWidths[] = {1, 9, 80, 500};

TEST(Stress, LongLines) {
  // Repeat counts are divided by the unit's length in bytes, so the repeated text stays near
  // 100,000 bytes; "中" takes three. At that size, a matcher that rescans the rest of the line from
  // every unclosed opener would need billions of steps.
  const size_t n = 100000;
  const std::string lines[] = {
      repeat("lorem ipsum ", n / 12),
      std::string(n, 'x'),
      repeat("中", n / 3),
      std::string(n, '`'),
      repeat("`a", n / 2),
      repeat("``a`", n / 4),
      std::string(n, '*'),
      repeat("**a", n / 3),
      repeat("*a_b", n / 4),
      std::string(n, '_'),
      std::string(n, '~'),
      std::string(n, '['),
      std::string(n, ']'),
      repeat("![", n / 2),
      repeat("[a](", n / 4),
      repeat("[a](x", n / 5) + std::string(n / 2, ' '),
      repeat("[a](x \"", n / 7),
      std::string(n, '<'),
      repeat("<http:", n / 6),
      repeat("\\", n),
      repeat("\x1b[31m", n / 5),
      std::string(n, '|'),
      "# " + repeat("word ", n / 5),
      "- " + repeat("item ", n / 5),
      "> " + std::string(n, 'q'),
      "```" + std::string(n, 'c'),
  };
  for (const std::string& line : lines) {
    for (const int64_t width : kWidths) {
      // The start of the line is enough to tell which input failed without printing all of it.
      SCOPED_TRACE(line.substr(0, 20));
      checkLines(line, width);
    }
  }
}

TEST(Stress, ManyLines) {
  std::string items, code, para;
  // Indents cycle through 0 to 16 and every third item gets the 11-column number marker. As 17 and
  // 3 share no factor, each indent meets both kinds of marker.
  for (int k = 0; k < 20000; ++k) {
    items += std::string(static_cast<size_t>(k % 17), ' ') + (k % 3 ? "- " : "123456789. ") +
             "it*em* w\n";
    para += "word `x` [l](u)\n";
  }
  // The fence is never closed, so all 50,000 lines belong to one code block that runs to the end
  // of the document.
  code = "```\n" + repeat("\tcode line\n", 50000);
  for (const std::string* doc : {&items, &code, &para}) {
    for (const int64_t width : kWidths) checkLines(*doc, width);
  }
}

TEST(Stress, DeepQuotes) {
  std::string staircase;
  // Line k carries k quote markers, 500,500 in all, so the depth changes on every line.
  for (size_t k = 1; k <= 1000; ++k) staircase += repeat("> ", k) + "x\n";
  // These need handling that does not recurse once per quote level, and that does not copy the
  // whole remaining text at each level.
  const std::string docs[] = {
      std::string(5000, '>') + " deep",
      std::string(100000, '>'),
      repeat("> ", 5000) + "# heading\n" + repeat("> ", 5000) + "- item",
      std::string(5000, '>') + " " + repeat("w ", 20000),
      repeat(std::string(1000, '>') + " line\n", 1000),
      staircase,
  };
  for (const std::string& doc : docs) {
    for (const int64_t width : kWidths) checkLines(doc, width);
  }
}

TEST(Stress, WideTables) {
  const std::string header = repeat("| col ", 500) + "|\n";
  const std::string delim = repeat("|:--:", 500) + "|\n";
  const std::string row = repeat("| a **b** `c` ", 500) + "|\n";
  const std::string wide = header + delim + repeat(row, 40);
  // The header has two columns, but the last line is a single row of 300 cells, each 300
  // characters wide, so nearly all columns come from that row.
  const std::string longCells = "a|b\n-|-\n" + repeat(std::string(300, 'x') + "|", 300);
  for (const int64_t width : kWidths) {
    checkLines(wide, width);
    checkLines(longCells, width);
  }
}

TEST(Stress, RandomDocuments) {
  // clang-format off
  const char* tokens[] = {
      "#",   "## ", "###### ", "> ",   ">",     "- ",    "* ",   "+ ",   "1. ",   "12) ", "```",   "~~~",
      "```py", "    ", "\t",   "|",   "---",   ":--",   "--:",  "*",    "**",    "_",    "__",    "~~",
      "`",   "``",  "[",       "]",   "(",     ")",     "![",   "<http://x>", "<", "\\",  "word",  "ab",
      "longwordlongwordlongword", "中文字", "🖼", "\x1b[31m", "\x1b", "\x07", "\r", "\r\n", "\n", "\n",
      "\n\n", " ",   " ",       "é",   "e\u0301", "\xff", "[a](b)", "`c`", "a|b\n-|-\n", "\u00a0",
  };
  // clang-format on
  std::mt19937 rng(1234);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string doc;
    // From 0 to 119 tokens, so the empty document is included. Newline and space are listed twice
    // among the tokens and are therefore drawn more often.
    const size_t len = rng() % 120;
    for (size_t k = 0; k < len; ++k) doc += tokens[rng() % std::size(tokens)];
    const int64_t width = 1 + static_cast<int64_t>(rng() % 500);
    // Prints the whole document on failure, since it exists nowhere else.
    SCOPED_TRACE(doc);
    checkLines(doc, width);
    // Stops at the first bad document; otherwise the loop would go on and report many more.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace markdown
