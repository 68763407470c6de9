// The drawn table lines, the fitting rule and the click geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/table.h"
#include "terminal/text.h"
#include "terminal/theme.h"

namespace {

// Splits on commas. A parse failure is reported here, in the helper, and the table is moved out of
// the result for the caller to own.
table::Table parsed(const std::string& text) {
  auto t = table::parseTable(text, ',');
  EXPECT_TRUE(t.ok());
  return std::move(t.value());
}

// Draws the lines and strips their colour codes, so expectations compare only the visible
// characters. A count of 0 is raised to 1000, more lines than the tables in these tests have, and
// so asks for the whole table.
std::vector<std::string> plain(const table::Table& t, table::View v) {
  if (v.count == 0) v.count = 1000;
  std::vector<std::string> out;
  for (const std::string& line : table::renderTableLines(t, v)) out.push_back(terminal::StripANSI(line));
  return out;
}

TEST(Draw, HeaderRuleAndAlignedColumns) {
  terminal::ApplyTheme("midnight");
  const table::Table t = parsed("a,b\n1,2\n3,x\n");
  // Column a holds only numbers and is aligned right, its title included; the x makes b a text
  // column, aligned left. Both are three cells wide, the least a column gets, and the rule draws 1
  // + 3 + 1 = 5 dashes for each.
  EXPECT_EQ(plain(t, {.width = 40}), (std::vector<std::string>{
                                         "1    a │ b  ",
                                         "  ─────┼─────",
                                         "2    1 │ 2  ",
                                         "3    3 │ x  ",
                                     }));

  // The header is bold in the accent colour; rows use the ink colour.
  const terminal::Palette& p = terminal::Current().Palette;
  const std::vector<std::string> raw = table::renderTableLines(t, {.width = 40, .count = 3});
  EXPECT_NE(raw[0].find("\033[1m" + p.Cyan), std::string::npos);
  EXPECT_EQ(raw[2].find("\033[1m"), std::string::npos);
  // rfind with position 0 matches only at the start, so the rule line must begin with the muted
  // colour.
  EXPECT_EQ(raw[1].rfind(p.Muted, 0), 0u);
}

TEST(Draw, LongFieldsShortRecordsAndRowNumbers) {
  terminal::ApplyTheme("midnight");
  // The 40 characters exceed the cap of 32 cells, so the field is drawn as 31 of them and an
  // ellipsis. The record also lacks its third field, which must still be padded to the width of
  // "extra".
  std::string text = "name,n,extra\n" + std::string(40, 'x') + ",5\n";
  for (int i = 0; i < 118; ++i) text += "r,1,e\n";
  const table::Table t = parsed(text);
  ASSERT_EQ(t.records(), 120);
  const std::vector<std::string> lines = plain(t, {.width = 80, .count = 3});
  // 120 records: numbers take three columns, the header's is "  1".
  EXPECT_EQ(lines[0], "  1  name                             │   n │ extra");
  EXPECT_EQ(lines[1], "    ──────────────────────────────────┼─────┼───────");
  EXPECT_EQ(lines[2], "  2  " + std::string(31, 'x') + "… │   5 │      ");
}

TEST(Draw, ScrolledColumnsShowMarkers) {
  terminal::ApplyTheme("midnight");
  // Five columns of width 10 (13 cells each with the bar) on a 40-wide view:
  // g = 1, so 38 cells are available and two columns fit (1 + 13 + 13 = 27,
  // a third would make 40).
  const std::string w10(10, 'a');
  const table::Table t = parsed("c0" + std::string(8, '_') + ",c1,c2,c3,c4\n" + w10 + "," + w10 + "," + w10 +
                                "," + w10 + "," + w10 + "\n");
  EXPECT_EQ(table::fitColumns(t.widths, 0, 38), 2);
  std::vector<std::string> lines = plain(t, {.width = 40, .count = 1});
  EXPECT_EQ(lines[0], "1  c0________ │ c1         ›");
  lines = plain(t, {.width = 40, .firstColumn = 3, .count = 1});
  // The left marker takes the blank cell before the first column, so the text does not shift.
  // Column c4 is the last one, so no right marker follows.
  EXPECT_EQ(lines[0], "1 ‹c3         │ c4        ");
}

TEST(Draw, SelectedCellAndWindow) {
  terminal::ApplyTheme("midnight");
  const table::Table t = parsed("h1,h2\na,b\nc,d\ne,f\n");
  const terminal::Background& bg = terminal::Current().Background;
  const terminal::Palette& p = terminal::Current().Palette;
  // Only the asked-for lines are drawn: lines 3 and 4 are records 2 and 3.
  const std::vector<std::string> raw =
      table::renderTableLines(t, {.width = 40, .selRow = 2, .selCol = 1, .from = 3, .count = 5});
  ASSERT_EQ(raw.size(), 2u);
  // The highlight covers the padding too: "d" is filled to the three cells of its column.
  EXPECT_NE(raw[0].find("\033[0m" + bg.Cyan + p.Ink + "d  "), std::string::npos);
  EXPECT_EQ(raw[1].find(bg.Cyan), std::string::npos);
  EXPECT_EQ(terminal::StripANSI(raw[1]), "4  e   │ f  ");
  EXPECT_TRUE(table::renderTableLines(t, {.width = 40, .from = 5, .count = 5}).empty());
}

TEST(Draw, OutsideTextCannotReachTheTerminal) {
  terminal::ApplyTheme("midnight");
  const table::Table t = parsed("h\n\"\033]0;title\007\033[2J\"\n");
  const std::vector<std::string> raw = table::renderTableLines(t, {.width = 40, .from = 2, .count = 1});
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].find('\007'), std::string::npos);
  EXPECT_EQ(raw[0].find("\033]"), std::string::npos);
  // The drawn line has colour codes of its own, so the test looks for the particular sequences of
  // the field, not for any escape character.
  EXPECT_EQ(raw[0].find("\033[2J"), std::string::npos);
}

TEST(Geometry, FittingAndClicks) {
  const std::vector<int64_t> widths = {3, 10, 5, 32};
  const struct {
    // A column costs its width plus 3, and one more cell is counted once. From column 0, two
    // columns need 1 + 6 + 13 = 20, so 20 cells just hold them; from column 1, two need 1 + 13 + 8
    // = 22, so 19 hold one. Starting past the last column gives 0.
    int64_t first, available, want;
  } fits[] = {
      {0, 100, 4}, {0, 7, 1},  // the first column always shows
      {0, 20, 2},  {1, 19, 1}, {1, 22, 2}, {3, 5, 1}, {4, 100, 0},
  };
  for (const auto& f : fits) {
    EXPECT_EQ(table::fitColumns(widths, f.first, f.available), f.want)
        << "first " << f.first << " available " << f.available;
  }
  const struct {
    // Here u counts cells from the start of the first shown column. With first 0, column 0 owns
    // cells 0 to 5, column 1 owns 6 to 18 and column 2 starts at 19; a cell before or beyond the
    // columns gives -1.
    int64_t first, u, want;
  } clicks[] = {
      {0, -1, -1}, {0, 0, 0}, {0, 5, 0}, {0, 6, 1}, {0, 18, 1},
      {0, 19, 2},  {1, 0, 1}, {2, 8, 3}, {0, 200, -1},
  };
  for (const auto& c : clicks) {
    EXPECT_EQ(table::columnAt(widths, c.first, c.u), c.want) << "first " << c.first << " u " << c.u;
  }
  EXPECT_EQ(table::digits(0), 1);
  EXPECT_EQ(table::digits(120), 3);
  EXPECT_EQ(table::lineOfRecord(0), 0);
  EXPECT_EQ(table::lineOfRecord(5), 6);
}

}  // namespace
