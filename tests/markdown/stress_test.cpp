// Hostile and random documents. Render must return, let none of the
// document's own control bytes through, and keep every line within the width
// except where the rules allow wider lines: deep quotes (the inner width stops
// at 8), list items whose indent and marker leave no room, and tables.
// Quadratic scanning or unbounded recursion shows up here as a test that never
// ends or a stack overflow (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "tags.h"

namespace markdown {
namespace {

void checkLines(std::string_view doc, int64_t width) {
  const RenderResult r = Render(doc, width);
  ASSERT_FALSE(r.Lines.empty());
  const int64_t w = std::max<int64_t>(width, 8);
  for (const std::string& line : r.Lines) {
    // Only the renderer's own sequences may carry control bytes.
    const std::string own = testing::tags(line);
    for (const char c : own) {
      const auto b = static_cast<unsigned char>(c);
      ASSERT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b) << " at width " << width;
    }
    const std::string plain = stripSGR(line);
    std::string_view rest = plain;
    const std::string_view bar = "│ ";
    int64_t inner = w;
    while (rest.substr(0, bar.size()) == bar) {
      rest.remove_prefix(bar.size());
      inner = std::max<int64_t>(inner - 2, 8);
    }
    if (rest.find("│") != std::string_view::npos || rest.find("┼") != std::string_view::npos)
      continue;
    const int64_t used = displayWidth(rest);
    if (used <= inner) continue;
    // A list item at most 12 columns of pad and an 11-column marker deep, plus
    // one wide character that cannot be cut.
    const bool listLine = !rest.empty() && (rest[0] == ' ' || rest.substr(0, 3) == "•" ||
                                            (rest[0] >= '0' && rest[0] <= '9'));
    ASSERT_TRUE(listLine && inner <= 25)
        << "line of " << used << " columns at width " << inner << ": " << plain;
  }
  for (const Heading& h : r.Headings) {
    ASSERT_GE(h.Line, 0);
    ASSERT_LT(h.Line, static_cast<int64_t>(r.Lines.size()));
  }
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t k = 0; k < n; ++k) out += s;
  return out;
}

const int64_t kWidths[] = {1, 9, 80, 500};

TEST(Stress, LongLines) {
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
      SCOPED_TRACE(line.substr(0, 20));
      checkLines(line, width);
    }
  }
}

TEST(Stress, ManyLines) {
  std::string items, code, para;
  for (int k = 0; k < 20000; ++k) {
    items += std::string(static_cast<size_t>(k % 17), ' ') + (k % 3 ? "- " : "123456789. ") +
             "it*em* w\n";
    para += "word `x` [l](u)\n";
  }
  code = "```\n" + repeat("\tcode line\n", 50000);
  for (const std::string* doc : {&items, &code, &para}) {
    for (const int64_t width : kWidths) checkLines(*doc, width);
  }
}

TEST(Stress, DeepQuotes) {
  std::string staircase;
  for (size_t k = 1; k <= 1000; ++k) staircase += repeat("> ", k) + "x\n";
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
    const size_t len = rng() % 120;
    for (size_t k = 0; k < len; ++k) doc += tokens[rng() % std::size(tokens)];
    const int64_t width = 1 + static_cast<int64_t>(rng() % 500);
    SCOPED_TRACE(doc);
    checkLines(doc, width);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace markdown
