// Pipe tables: detection, cells, alignment, fitting and drawing.
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "tags.h"

namespace markdown {
namespace {

using testing::L;
using testing::render;

// Three columns wide, like the "─┼─" in the rule, which keeps the two lined up; fitting counts the
// same three for each gap.
const std::string kBar = "{muted} │ {R}";

// Column widths include the blanks around a cell's text, although the text is drawn trimmed: "
// Name " makes 6 columns. Centring "22" in 5 leaves 3 spare, one put on the left and two on the
// right.
TEST(Table, DrawsHeaderRuleAndAlignedRows) {
  const std::string doc =
      "| Name | Qty | Note |\n"
      "|:-----|:---:|-----:|\n"
      "| a | 1 | x |\n"
      "| bb | 22 | `y` |\n";
  EXPECT_EQ(render(doc, 80),
            (L{
                "{b}{cyan}Name{R}  " + kBar + " {b}{cyan}Qty{R} " + kBar + "  {b}{cyan}Note{R}",
                "{muted}──────"
                "─┼─"
                "─────"
                "─┼─"
                "──────{R}",
                "a     " + kBar + "  1  " + kBar + "     x",
                "bb    " + kBar + " 22  " + kBar + "     {amber}y{R}",
            }));
}

TEST(Table, OuterPipesAreOptionalAndEscapedPipesStayInTheCell) {
  EXPECT_EQ(render("a | b\n--|--\n1 \\| 2 | 3"), render("|a | b|\n|--|--|\n|1 \\| 2 | 3|"));
  // Blanks and pipes at the ends go first, then the rest is split without trimming the cells. The
  // backslash is dropped before a pipe but kept before other characters.
  EXPECT_EQ(splitCells(" |1 \\| 2 | 3\\x| "), (std::vector<std::string>{"1 | 2 ", " 3\\x"}));
  EXPECT_EQ(splitCells("|"), (std::vector<std::string>{""}));
}

// The longest row sets the number of columns, so the header and the shorter row are filled up to
// three.
TEST(Table, ShortRowsGetEmptyCellsAndLongRowsExtraColumns) {
  EXPECT_EQ(render("a|b\n-|-:\n1|\n2|3|4"),
            (L{
                "{b}{cyan}a{R}" + kBar + "{b}{cyan}b{R}" + kBar + " ",
                "{muted}─"
                "─┼─"
                "─"
                "─┼─"
                "─{R}",
                "1" + kBar + " " + kBar + " ",
                "2" + kBar + "3" + kBar + "4",
            }));
}

// 0 is left, 1 centre and 2 right. Columns past the last delimiter cell fall back to left.
TEST(Table, Alignments) {
  EXPECT_EQ(columnAlignments({":-:", "--:", ":--", "---", " :---: "}, 7),
            (std::vector<int>{1, 2, 0, 0, 1, 0, 0}));
}

TEST(Table, Detection) {
  // Only the header line needs a pipe; the line below needs a dash and nothing but delimiter
  // characters.
  const Lines yes = {"a | b", "---"};
  const Lines noPipe = {"a b", "---"};
  const Lines noDash = {"a | b", "|:|"};
  const Lines noNext = {"a | b"};
  const Lines text = {"a | b", "- x"};
  EXPECT_TRUE(isTableStart(yes, 0));
  EXPECT_FALSE(isTableStart(noPipe, 0));
  EXPECT_FALSE(isTableStart(noDash, 0));
  EXPECT_FALSE(isTableStart(noNext, 0));
  EXPECT_FALSE(isTableStart(text, 0));
}

TEST(Table, ShrinksTheLeftmostWidestColumnFirst) {
  // The gaps take 6 of the 20 columns, leaving 14. Shrinking evenly reaches 5, 5, 5, one too many,
  // and the tie falls to the leftmost.
  EXPECT_EQ(fitColumns({10, 10, 10}, 20), (std::vector<int64_t>{4, 5, 5}));
  EXPECT_EQ(fitColumns({2, 9, 5}, 12), (std::vector<int64_t>{2, 3, 3}));  // stops at 3, still wider
  EXPECT_EQ(fitColumns({5, 5}, 100), (std::vector<int64_t>{5, 5}));
}

// The closed form must give what shrinking one column at a time gives.
TEST(Table, FittingMatchesTheStepwiseRule) {
  std::mt19937 rng(11);
  for (int iter = 0; iter < 3000; ++iter) {
    std::vector<int64_t> widths(1 + rng() % 8);
    // Widths start at 0, so columns already under the minimum of 3 are covered too; they must stay
    // as they are.
    for (int64_t& w : widths) w = rng() % 15;
    const int64_t target = rng() % 60;
    std::vector<int64_t> slow = widths;
    while (true) {
      int64_t drawn = 3 * (static_cast<int64_t>(slow.size()) - 1);
      size_t widest = 0;
      for (size_t k = 0; k < slow.size(); ++k) {
        drawn += slow[k];
        // The strict comparison keeps the leftmost of equally wide columns.
        if (slow[k] > slow[widest]) widest = k;
      }
      // Once the widest is at 3 no column can shrink, so the table may stay wider than the target.
      if (drawn <= target || slow[widest] <= 3) break;
      --slow[widest];
    }
    ASSERT_EQ(fitColumns(widths, target), slow) << iter;
  }
}

TEST(Table, NarrowColumnsShowTheFirstWrappedLineOnly) {
  const std::string doc =
      "| aaaaaaaaaa | bbbbbbbbbb | cccccccccc |\n"
      "|---|---|---|\n"
      "| one two three | abcdefghijklmnop | x |\n";
  const std::vector<std::string> lines = render(doc, 20);
  // Header, rule and one row: text that wraps past a cell's first line is dropped, not drawn
  // below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "{muted}────"
            "─┼─"
            "─────"
            "─┼─"
            "─────{R}");
  // The columns are fitted to 4, 5 and 5. "one two three" wraps after "one", while the long word
  // is cut at 5.
  EXPECT_EQ(lines[2], "one " + kBar + "abcde" + kBar + "x    ");
}

// The line without a pipe becomes a paragraph, set off by a blank line like any other block.
TEST(Table, EndsAtALineWithoutAPipe) {
  EXPECT_EQ(render("a|b\n-|-\n1|2\nafter"), (L{"{b}{cyan}a{R}" + kBar + "{b}{cyan}b{R}",
                                               "{muted}─"
                                               "─┼─"
                                               "─{R}",
                                               "1" + kBar + "2", "", "after"}));
}

}  // namespace
}  // namespace markdown
