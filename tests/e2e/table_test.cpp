// The table view through the real program: a CSV or TSV file read as a
// spreadsheet on an 80 x 24 screen (rows 2 to 22 are the body, row 23 the
// status bar).
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

constexpr char kCtrlK[] = "\x0b";
constexpr char kHome[] = "\x1b[H";

std::string click(int col, int row) {
  const std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\033[<0;" + at + "M\033[<0;" + at + "m";
}

// A workspace with its own settings folder.
struct Workspace {
  TempDir work;
  TempDir config;

  explicit Workspace(const std::string& settings = R"({"openCsvTable": true})") {
    config.Write("vok/settings.json", settings);
  }

  Options open(const std::string& file) const {
    Options o;
    o.cwd = work.path();
    o.args = {file};
    o.env["XDG_CONFIG_HOME"] = config.path();
    return o;
  }
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The screen column (0-based) of `text` on row `row`; the row is ASCII or box
// drawing before it.
int columnOf(const Session& s, int row, const std::string& text) {
  const std::string line = s.Row(row);
  const size_t at = line.find(text);
  if (at == std::string::npos) return -1;
  int col = 0;
  for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return col;
}

TEST(Table, ClipsLongFieldsAlignsNumbersAndScrollsByColumns) {
  Workspace ws;
  const std::string longItem = "a very long item name that goes on and on";
  ws.work.Write("stock.csv",
                "item,qty,note,aisle,supplier,country\n" + longItem +
                    ",7,fragile goods,aisle seventeen,Northwind Traders,Portugal\n"
                    "pear,12,ripe,aisle two,Southwind,Chile\n");
  Session s(ws.open("stock.csv"));
  ASSERT_TRUE(s.WaitFor([&] { return has(s.Row(3), "┼"); })) << s.Dump();
  EXPECT_TRUE(startsWith(s.Row(2), "1  item")) << s.Dump();
  // 40 characters in a 32-column cell; the quantities right-aligned.
  EXPECT_TRUE(startsWith(s.Row(4), "2  " + longItem.substr(0, 31) + "… │   7 │ fragile goods"))
      << s.Dump();
  EXPECT_TRUE(has(s.Row(5), "│  12 │ ripe")) << s.Dump();
  EXPECT_TRUE(has(s.Row(2), "›")) << "more columns to the right\n" << s.Dump();
  EXPECT_FALSE(has(s.Row(2), "‹")) << s.Dump();
  EXPECT_TRUE(has(s.Row(23), "Spreadsheet")) << s.Dump();

  s.Send(kEnd);  // the last column: whole columns scroll until it shows
  ASSERT_TRUE(s.WaitFor([&] { return startsWith(s.Row(2), "1 ‹"); })) << s.Dump();
  EXPECT_TRUE(has(s.Row(2), "country")) << s.Dump();
  EXPECT_FALSE(has(s.Row(2), "item")) << s.Dump();
  EXPECT_FALSE(has(s.Row(2), "›")) << s.Dump();
  EXPECT_TRUE(has(s.Row(4), "Portugal")) << s.Dump();

  s.Send(kHome);
  ASSERT_TRUE(s.WaitFor([&] { return startsWith(s.Row(2), "1  item"); })) << s.Dump();
  EXPECT_TRUE(has(s.Row(2), "›")) << s.Dump();
}

TEST(Table, UpperCaseTsvOpensAsATableByTheSetting) {
  Workspace ws;
  ws.work.Write("SCORES.TSV", "player\tscore\nada\t3.5\n\"bo, jr\"\t-12\n");
  Session s(ws.open("SCORES.TSV"));
  ASSERT_TRUE(s.WaitFor([&] { return has(s.Row(3), "┼"); })) << s.Dump();
  EXPECT_EQ(s.Row(2), "1  player │ score") << s.Dump();
  EXPECT_EQ(s.Row(4), "2  ada    │   3.5") << s.Dump();
  EXPECT_EQ(s.Row(5), "3  bo, jr │   -12") << s.Dump();
}

TEST(Table, LastRecordAndClicksSelectCells) {
  Workspace ws;
  std::string text = "id,name\n";
  for (int i = 1; i < 100; ++i) text += std::to_string(i) + ",row " + std::to_string(i) + "\n";
  ws.work.Write("rows.csv", text);
  Session s(ws.open("rows.csv"));
  ASSERT_TRUE(s.WaitFor([&] { return has(s.Row(3), "┼"); })) << s.Dump();
  // The header's first cell starts selected: its background is the selection's.
  const int idCol = columnOf(s, 2, "id");
  const e2e::Rgb selected = s.CellAt(2, idCol).bg;
  const e2e::Rgb plain = s.CellAt(4, idCol).bg;
  ASSERT_NE(selected, plain) << s.Dump();

  s.Send(kDocumentEnd);  // Ctrl+Shift+Down: the last record, its line the last one shown
  ASSERT_TRUE(s.WaitFor([&] { return startsWith(s.Row(22), "100   99 │ row 99"); })) << s.Dump();
  EXPECT_EQ(s.CellAt(22, columnOf(s, 22, "99")).bg, selected) << s.Dump();
  EXPECT_EQ(s.CellAt(2, idCol).bg, plain) << s.Dump();

  // A click on a cell selects it; one on the rule selects nothing.
  const int nameCol = columnOf(s, 10, "row");
  s.Send(click(nameCol + 1, 11));
  ASSERT_TRUE(s.WaitFor([&] { return s.CellAt(10, nameCol).bg == selected; })) << s.Dump();
  EXPECT_EQ(s.CellAt(22, columnOf(s, 22, "99")).bg, plain) << s.Dump();
}

TEST(Table, CtrlKTogglesAndTypingIsRefused) {
  Workspace ws("{}");
  const std::string file = ws.work.Write("fruit.csv", "name,qty\napple,3\n");
  Session s(ws.open("fruit.csv"));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(has(s.Row(2), "name,qty")) << "the setting is off: text\n" << s.Dump();

  s.Send(kCtrlK);
  ASSERT_TRUE(s.WaitForText("Table view on")) << s.Dump();
  ASSERT_TRUE(s.WaitFor([&] { return has(s.Row(3), "┼"); })) << s.Dump();

  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Read-only preview — Ctrl+K for source")) << s.Dump();
  s.Send(kEnter);
  s.Send(kBackspace);
  s.Send(kCtrlK);
  ASSERT_TRUE(s.WaitForText("Table view off")) << s.Dump();
  ASSERT_TRUE(s.WaitFor([&] { return has(s.Row(2), "name,qty"); })) << s.Dump();
  EXPECT_TRUE(has(s.Row(3), "apple,3")) << s.Dump();
  EXPECT_FALSE(has(s.Row(1), "◉")) << "the text is unchanged\n" << s.Dump();
  EXPECT_EQ(e2e::ReadFile(file), "name,qty\napple,3\n");
}

}  // namespace
