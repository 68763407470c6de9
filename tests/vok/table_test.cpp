// The table view in the application: the parse once per change of the text,
// the selected cell followed by the view, keys, the horizontal wheel, clicks
// and the switch between table and text.
#include <string>
#include <vector>

#include "keys.h"
#include "terminal/text.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

using namespace testkeys;

class TableTest : public AppTest {
 protected:
  // Opens `text` in the table view.
  void openTable(const std::string& text, const std::string& name = "data.csv") {
    app->config->OpenCsvTable = true;
    open(name, text);
  }
  // The lines a frame shows, escape sequences removed. The table hands the
  // frame only the lines on screen.
  std::vector<std::string> table(int columns = 80, int rows = 24) {
    const render::Frame f = app->syncViewport(columns, rows);
    std::vector<std::string> out;
    if (f.PreviewLines) {
      for (const std::string& l : *f.PreviewLines) out.push_back(terminal::StripANSI(l));
    }
    return out;
  }
};

std::string numbered(int records) {
  std::string text = "id,name\n";
  for (int i = 1; i < records; ++i) text += std::to_string(i) + ",row " + std::to_string(i) + "\n";
  return text;
}

// Eight columns of 30 characters: two fit beside each other on 80 columns.
std::string wide() {
  std::string header = "c0", row = std::string(30, 'x');
  for (int i = 1; i < 8; ++i) {
    header += ",c" + std::to_string(i);
    row += "," + std::string(30, static_cast<char>('a' + i));
  }
  return header + "\n" + row + "\n";
}

TEST_F(TableTest, ReadsTheTabsLinesWhateverTheirLineEnds) {
  openTable("a,b\r\n\"x\r\ny\",2\r\n\r\n3,4\r\n");
  const std::vector<std::string> lines = table();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1  a   │   b");
  EXPECT_EQ(lines[3], "3  3   │   4");
  EXPECT_EQ(app->table.tableData->record(1), (std::vector<std::string>{"x\ny", "2"}));
  EXPECT_EQ(app->table.tableData->record(2), (std::vector<std::string>{"3", "4"}));

  // A TSV is read with tabs, whatever the letter case of its name.
  openTable("k\tv\nx\t1,5\n", "DATA.TSV");
  EXPECT_EQ(table()[2], "2  x   │ 1,5");
}

TEST_F(TableTest, ReadsEveryLineOfALongTabAcrossItsChunks) {
  // Enough lines for many chunks and groups of the buffer's line tree; the
  // reader goes through them in order, drawing jumps to any of them.
  openTable(numbered(60000));
  table();
  ASSERT_EQ(app->table.tableData->records(), 60000);
  EXPECT_TRUE(app->table.tableData->numeric[0]);
  for (int r : {59999, 1, 30000, 29999, 45678, 2, 59998}) {
    EXPECT_EQ(app->table.tableData->record(r),
              (std::vector<std::string>{std::to_string(r), "row " + std::to_string(r)}));
  }
}

TEST_F(TableTest, ParsesOncePerChangeAndNeverForAnotherTab) {
  openTable(numbered(5));
  table();
  const int64_t* parsed = app->table.tableData->recordLines.data();
  app->table.tableSelRow = 3;
  table();
  EXPECT_EQ(app->table.tableData->recordLines.data(), parsed)
      << "a frame of the same text parses nothing";

  // Typing in another tab leaves the table alone; its text is let go of
  // meanwhile, and taken up again, unparsed, when the table shows again.
  type("\x14");  // Ctrl+T
  type("abc");
  table();
  EXPECT_EQ(app->table.tableData->recordLines.data(), parsed);
  EXPECT_EQ(app->table.tableData->source, nullptr);
  st().Active = 0;
  EXPECT_EQ(table()[4], "4    3 │ row 3");
  EXPECT_EQ(app->table.tableData->recordLines.data(), parsed);
  EXPECT_EQ(app->table.tableSelRow, 3) << "the selection outlives a visit to another tab";

  // Toggling to the text and back keeps the selection; an edit parses again
  // and starts at the header's first cell.
  type("\x0b");  // Ctrl+K
  EXPECT_EQ(st().Message, "Table view off");
  type("\x0b");
  EXPECT_EQ(st().Message, "Table view on");
  table();
  EXPECT_EQ(app->table.tableSelRow, 3);
  type("\x0b");
  type("z");
  type("\x0b");
  EXPECT_EQ(table()[0], "1  zid │ name ");
  EXPECT_EQ(app->table.tableSelRow, 0);
}

TEST_F(TableTest, TextWithoutRecordsShowsTheReason) {
  openTable("\n\n");
  EXPECT_EQ(table(), (std::vector<std::string>{" could not parse table: no records in the text"}));
  type(kDown);  // nothing to select, nothing breaks
  EXPECT_EQ(table().size(), 1u);
}

TEST_F(TableTest, KeysMoveTheSelectionAndTheViewFollowsIt) {
  openTable(numbered(100));
  table();
  type(kDocumentEnd);
  std::vector<std::string> lines = table();
  // 21 body rows: the last record's line (100) is the last one shown.
  EXPECT_EQ(app->table.tableSelRow, 99);
  EXPECT_EQ(app->previews.previewScroll, 100 - 21 + 1);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.back(), "100   99 │ row 99");

  type("\x1b[5~");  // Page Up: the page is 24 - 5 rows
  table();
  EXPECT_EQ(app->table.tableSelRow, 99 - 19);
  type(kUp);
  table();
  EXPECT_EQ(app->table.tableSelRow, 79);
  type("\x1b[1;6A");  // Ctrl+Shift+Up
  lines = table();
  EXPECT_EQ(app->table.tableSelRow, 0);
  EXPECT_EQ(app->previews.previewScroll, 0);
  type(kUp);  // clamped at the header
  table();
  EXPECT_EQ(app->table.tableSelRow, 0);
}

TEST_F(TableTest, ColumnsScrollWholeToShowTheSelectionAndWithTheWheel) {
  openTable(wide());
  std::vector<std::string> lines = table();
  EXPECT_EQ(lines[0].find("‹"), std::string::npos);
  EXPECT_NE(lines[0].find("›"), std::string::npos);

  type(kEnd);
  lines = table();
  EXPECT_EQ(app->table.tableSelCol, 7);
  EXPECT_EQ(app->table.tableScrollCol, 6);
  EXPECT_EQ(lines[0], "1 ‹c6" + std::string(28, ' ') + " │ c7" + std::string(28, ' '));
  type(kLeft);
  table();
  EXPECT_EQ(app->table.tableScrollCol, 6) << "the selection is still in view";
  type("\x1b[H");  // Home
  lines = table();
  EXPECT_EQ(app->table.tableScrollCol, 0);
  EXPECT_EQ(lines[0].find("‹"), std::string::npos);

  // The horizontal wheel scrolls without moving the selection, within the columns.
  for (int i = 0; i < 20; ++i) type("\x1b[<67;40;10M");
  table();
  EXPECT_EQ(app->table.tableScrollCol, 7);
  EXPECT_EQ(app->table.tableSelCol, 0);
  type("\x1b[<66;40;10M");
  table();
  EXPECT_EQ(app->table.tableScrollCol, 6);
}

TEST_F(TableTest, ClicksSelectCellsButNotTheRuleOrPastTheLastColumn) {
  openTable("name,qty\napple,3\npear,12\n");
  table();
  // Rows: toolbar 1, tabs 2, header 3, rule 4, records from 5. With three
  // records the cells start 1 + 2 columns after the row number column.
  const auto press = [&](int col, int row) {
    type("\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M\x1b[<0;" +
         std::to_string(col) + ";" + std::to_string(row) + "m");
    table();
    return std::make_pair(app->table.tableSelRow, app->table.tableSelCol);
  };
  EXPECT_EQ(press(4, 6), std::make_pair(int64_t{2}, int64_t{0}));  // "pear"
  EXPECT_EQ(press(12, 5), std::make_pair(int64_t{1}, int64_t{1}));  // "3"
  EXPECT_EQ(press(12, 4), std::make_pair(int64_t{1}, int64_t{1})) << "the rule selects nothing";
  EXPECT_EQ(press(40, 6), std::make_pair(int64_t{1}, int64_t{1})) << "past the last column";
  EXPECT_EQ(press(5, 3), std::make_pair(int64_t{0}, int64_t{0}));  // the header
  EXPECT_EQ(press(5, 9), std::make_pair(int64_t{0}, int64_t{0})) << "below the last record";
}

TEST_F(TableTest, EditingKeysAreRefusedAndTheTextStays) {
  openTable("a,b\n1,2\n");
  table();
  for (const char* key : {"x", kEnter, kBackspace, "\t", kCtrlF}) {
    st().Message.clear();
    type(key);
    EXPECT_EQ(st().Message, "Read-only preview — Ctrl+K for source");
  }
  EXPECT_EQ(buf().Text(), "a,b\n1,2\n");
  EXPECT_FALSE(buf().Dirty);
}

TEST_F(TableTest, ClosingTheTabDropsTheTable) {
  openTable(numbered(3));
  table();
  ASSERT_TRUE(app->table.tableData);
  type(kCtrlW);
  EXPECT_FALSE(app->table.tableData);
}

}  // namespace
}  // namespace vok::testing
