// The lenient reader: records, widths and numeric columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/table.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

Records recordsOf(const table::Table& t) {
  Records out;
  for (int64_t r = 0; r < t.records(); ++r) out.push_back(t.record(r));
  return out;
}

struct ReadCase {
  const char* name;
  std::string text;
  Records want;
};

TEST(Reader, TrickyInputs) {
  const std::vector<ReadCase> cases = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"no final line break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"quote inside an unquoted field", "a\"b,c\"\n", {{"a\"b", "c\""}}},
      {"lone quote inside a quoted field", "\"a\"b\",c\n", {{"a\"b", "c"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
      {"quoted separator", "\"a,b\",c\n", {{"a,b", "c"}}},
      {"quoted field spanning lines", "\"one\ntwo\",x\ny,z\n", {{"one\ntwo", "x"}, {"y", "z"}}},
      {"quoted empty line kept", "\"a\n\nb\"\n", {{"a\n\nb"}}},
      {"lone quote swallows separators up to a closing quote",
       "\"a\"b,c\nd\",e\n",
       {{"a\"b,c\nd", "e"}}},
      {"quote followed by a space is text", "\"a\" ,b\n", {{"a\" ,b\n"}}},
      {"unterminated quote runs to the end", "x\n\"abc\ndef", {{"x"}, {"abc\ndef"}}},
      {"unterminated quote keeps the last line break", "\"abc\n", {{"abc\n"}}},
      {"crlf line ends", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"crlf inside quotes becomes lf", "\"a\r\nb\",c\r\n", {{"a\nb", "c"}}},
      {"carriage return before the end is dropped", "a,b\r", {{"a", "b"}}},
      {"lone carriage return inside a line is kept", "a\rb,c\n", {{"a\rb", "c"}}},
      {"empty lines skipped", "\n\na\n\n\r\nb\n\n", {{"a"}, {"b"}}},
      {"leading spaces kept", " a,  b\n", {{" a", "  b"}}},
      {"records of any length", "a,b,c\n1\n2,3\n", {{"a", "b", "c"}, {"1"}, {"2", "3"}}},
      {"empty fields", ",a,\n", {{"", "a", ""}}},
      {"empty quoted fields", "\"\",\"\"\n", {{"", ""}}},
      {"quoted last field at the end", "x,\"y\"", {{"x", "y"}}},
      {"quote not at the start is text", "a,b\"\"c\n", {{"a", "b\"\"c"}}},
      {"invalid utf-8 passes through", "\xff,\xc3\n", {{"\xff", "\xc3"}}},
      // Separators are looked for 16 bytes at a time: at the ends of a block,
      // and a quoted field starting in a later block.
      {"separators at block edges",
       std::string(15, 'a') + "," + std::string(16, 'b') + ",,c\n",
       {{std::string(15, 'a'), std::string(16, 'b'), "", "c"}}},
      {"quoted field starting a block",
       std::string(15, 'a') + ",\"x\"\"y,\"," + std::string(20, 'b') + ",\n",
       {{std::string(15, 'a'), "x\"y,", std::string(20, 'b'), ""}}},
      {"quoted field inside a later block",
       std::string(20, 'a') + ",\"x\ny\"," + std::string(17, 'b') + ",c\n",
       {{std::string(20, 'a'), "x\ny", std::string(17, 'b'), "c"}}},
  };
  for (const ReadCase& c : cases) {
    auto t = table::parseTable(c.text, ',');
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().message();
    EXPECT_EQ(recordsOf(*t), c.want) << c.name;
  }
}

TEST(Reader, TabSeparatorAndMultiByteSeparator) {
  auto tsv = table::parseTable("a\tb,c\n\"x\ty\"\tz\n", '\t');
  ASSERT_TRUE(tsv.ok());
  EXPECT_EQ(recordsOf(*tsv), (Records{{"a", "b,c"}, {"x\ty", "z"}}));

  auto semi = table::parseTable("a§b\n\"1§2\"§3\n", U'§');
  ASSERT_TRUE(semi.ok());
  EXPECT_EQ(recordsOf(*semi), (Records{{"a", "b"}, {"1§2", "3"}}));
}

TEST(Reader, TextWithoutRecordsAndBadSeparatorsFail) {
  for (const char* text : {"", "\n", "\n\r\n\n", "\r"}) {
    auto t = table::parseTable(text, ',');
    ASSERT_FALSE(t.ok()) << "text " << testing::PrintToString(std::string(text));
    EXPECT_EQ(t.error().message(), "could not parse table: no records in the text");
  }
  for (char32_t sep : {U'"', U'\n', U'\r', char32_t(0), char32_t(0xFFFD), char32_t(0xD800)}) {
    auto t = table::parseTable("a,b", sep);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().message(), "could not parse table: invalid field separator");
  }
}

TEST(Reader, RecordsAreReadAgainFromTheirFirstLine) {
  // A multi-line quoted field moves every later record's first line.
  auto t = table::parseTable("h\n\n\"a\nb\nc\"\n\nlast\n", ',');
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->recordLines, (std::vector<int64_t>{0, 2, 6}));
  EXPECT_EQ(t->record(2), (std::vector<std::string>{"last"}));
  EXPECT_TRUE(t->record(3).empty());
  EXPECT_TRUE(t->record(-1).empty());
  // A prefix is enough to draw a runaway field.
  EXPECT_EQ(t->record(1, 3), (std::vector<std::string>{"a\nb"}));
}

TEST(Reader, WidthsAreCappedAndAtLeastThree) {
  const std::string longField(40, 'x');
  auto t = table::parseTable("n,name,wide,日本語\n1," + longField + ",ab,\n2,é,,\n", ',');
  ASSERT_TRUE(t.ok());
  // One digit under a one-letter title still gets 3; 40 characters cap at
  // 32; CJK characters take two cells each.
  EXPECT_EQ(t->widths, (std::vector<int64_t>{3, 32, 4, 6}));
  EXPECT_EQ(t->columns(), 4);

  // A wide character counts two cells even where bytes would say more.
  auto cjk = table::parseTable("ab\n" + std::string(20, 'x') + "\n日本語日本語日本語日本語日本語日本語日本語\n", ',');
  ASSERT_TRUE(cjk.ok());
  EXPECT_EQ(cjk->widths, (std::vector<int64_t>{32}));
  EXPECT_EQ(table::cappedWidth("e\xcc\x81"), 1);  // combining accent takes no cell
  EXPECT_EQ(table::cappedWidth("\xff\xfe"), 2);   // each invalid byte one cell
}

TEST(Reader, NumericColumns) {
  auto t = table::parseTable("a,b\n1,2\n3,x\n", ',');
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->numeric, (std::vector<bool>{true, false}));

  // The header never counts, blank fields are skipped, a column without
  // data stays numeric, and a short record leaves later columns alone.
  auto u = table::parseTable("id,price,empty,note\n 7 ,  ,,\n-8,1e3\n9,0x1p4,  ,n/a\n", ',');
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->numeric, (std::vector<bool>{true, true, true, false}));

  auto big = table::parseTable("v\n1\n1e400\n", ',');
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->numeric, (std::vector<bool>{false}));
}

}  // namespace
