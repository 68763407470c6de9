/*
 * Checks which lines a fold hides, where cursor moves land, how a line is cut into screen rows,
 * and how a screen cell maps back to a text position. Expected values are mostly written out by
 * hand; one random test instead compares two ways of wrapping the same text. Tests that need a
 * buffer set its lines and cursor directly through one helper, then call a method and read the
 * public fields it changed. Columns count code points and ranges of columns exclude their end,
 * while line ranges include both ends.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/fold.h"
#include "editor/wrap.h"

namespace editor {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<VisualRow>;

// Each string becomes one line as given, and the cursor is stored without a bounds check.
// PreferredCol is not set here, so a test of vertical movement has to set it itself.
std::shared_ptr<Buffer> withLines(const Lines& lines, int64_t row = 0, int64_t col = 0) {
  auto b = NewBuffer("", "");
  b->Lines = LineList(lines);
  b->Row = row;
  b->Col = col;
  return b;
}

TEST(Fold, FoldRange) {
  const LineList block{"a:", "  b", "", "  c", "d"};
  // The range leaves out the header and includes its last row: rows 1 to 3 are deeper than "a:" or
  // blank, and "d" ends the block.
  EXPECT_EQ(FoldRange(block, 0, 4), (LineRange{1, 3}));
  EXPECT_FALSE(FoldRange(block, 1, 4).has_value());
  EXPECT_FALSE(FoldRange(block, 4, 4).has_value());
  EXPECT_FALSE(FoldRange(block, -1, 4).has_value());
  EXPECT_FALSE(FoldRange(LineList{"a", "", "b"}, 0, 4).has_value());
  // Blank lines at the end of the text still belong to the block, so it runs to row 3.
  EXPECT_EQ(FoldRange(LineList{"a", "  b", "", ""}, 0, 4), (LineRange{1, 3}));
  // A line of only white space is no header, even with a deeper line below it.
  EXPECT_FALSE(FoldRange(LineList{"  ", "    x"}, 0, 4).has_value());
  // Blank lines before the first deeper line do not end the walk.
  EXPECT_EQ(FoldRange(LineList{"a", " \t", "  b", "c"}, 0, 4), (LineRange{1, 2}));
  // A tab counts the tab size.
  const LineList tabs{"    x", "\ty"};
  // At tab size 4 the tab is as deep as the four spaces above, so there is no block; at 8 it is
  // deeper.
  EXPECT_FALSE(FoldRange(tabs, 0, 4).has_value());
  EXPECT_EQ(FoldRange(tabs, 0, 8), (LineRange{1, 1}));
  // Even at tab size 0 a tab counts as deeper than no indent.
  EXPECT_EQ(FoldRange(LineList{"x", "\ty"}, 0, 0), (LineRange{1, 1}));
}

TEST(Fold, VisibleLineRows) {
  const LineList block{"a:", "  b", "", "  c", "d"};
  EXPECT_EQ(VisibleLineRows(block, {0}, 4), (std::vector<int64_t>{0, 4}));
  EXPECT_EQ(VisibleLineRows(block, {}, 4), (std::vector<int64_t>{0, 1, 2, 3, 4}));
  // A header inside a folded block still adds its own block; one without a block adds nothing.
  const LineList nested{"a", "  b", "    c", "d", "e"};
  EXPECT_EQ(VisibleLineRows(nested, {1, 3}, 4), (std::vector<int64_t>{0, 1, 3, 4}));
  // Row 0 hides rows 1 and 2, and row 1 hides row 2 again; overlapping blocks hide a row just
  // once.
  EXPECT_EQ(VisibleLineRows(nested, {0, 1}, 4), (std::vector<int64_t>{0, 3, 4}));
}

TEST(Fold, ToggleRevealPrune) {
  auto b = withLines({"a:", "  b", "", "  c", "d"}, 2, 0);
  b->SelectionAnchor = Position{0, 0};
  // Row 4 has no block, so the toggle returns an empty string and leaves the folds and the
  // selection alone.
  EXPECT_EQ(b->ToggleFold(4, 4), "");
  EXPECT_TRUE(b->FoldedRows.empty());
  EXPECT_TRUE(b->SelectionAnchor.has_value());
  // The cursor stood on row 2, which this fold hides, so it moves up to the header and the
  // selection is dropped.
  EXPECT_EQ(b->ToggleFold(0, 4), "folded");
  EXPECT_EQ(b->Row, 0);
  EXPECT_FALSE(b->SelectionAnchor.has_value());
  EXPECT_EQ(b->ToggleFold(0, 4), "expanded");
  EXPECT_TRUE(b->FoldedRows.empty());

  auto n = withLines({"a", "  b", "    c", "d"});
  n->FoldedRows = {0, 1, 3};
  // Row 2 is hidden by the headers at 0 and 1, so both must open; the entry for row 3 hides
  // nothing here and stays until PruneFolds removes it.
  EXPECT_TRUE(n->RevealRow(2, 4));
  EXPECT_EQ(n->FoldedRows, (std::set<int64_t>{3}));
  EXPECT_FALSE(n->RevealRow(2, 4));
  n->PruneFolds(4);
  EXPECT_TRUE(n->FoldedRows.empty());
}

TEST(Fold, FoldCacheFollowsEdits) {
  auto b = withLines({"a", "  b", "c"});
  b->FoldedRows = {0};
  EXPECT_EQ(b->HiddenRanges(4), (std::vector<LineRange>{{1, 1}}));
  b->Row = 2;
  b->InsertText("  ");
  // The two typed spaces make "c" deeper than "a", so the block grows to row 2. Ranges kept from
  // the first call would still say 1 to 1.
  EXPECT_EQ(b->HiddenRanges(4), (std::vector<LineRange>{{1, 2}}));
  EXPECT_EQ(b->HiddenRanges(1), (std::vector<LineRange>{{1, 2}}));
}

TEST(Movement, VerticalKeepsPreferredColumn) {
  auto b = withLines({"0123456789abc", "", "0123456789abc"}, 0, 10);
  b->PreferredCol = 10;
  // The empty line forces Col to 0 but PreferredCol stays 10, which lets the next step down return
  // to column 10.
  b->Move(0, 1, {});
  EXPECT_EQ(b->Row, 1);
  EXPECT_EQ(b->Col, 0);
  b->Move(0, 1, {});
  EXPECT_EQ(b->Col, 10);
  // With a list of visible rows the step counts entries in that list, and going past the first
  // entry stops there.
  b->Move(0, -5, {0, 2});
  EXPECT_EQ(b->Row, 0);
  b->Move(0, -1, {0, 2});
  EXPECT_EQ(b->Row, 0);
  // A row that is not in the list counts as its first entry.
  b->Row = 1;
  b->Move(0, 1, {0, 2});
  EXPECT_EQ(b->Row, 2);
  // A sideways move stops at column 0 and resets PreferredCol as well.
  b->Move(-20, 0, {});
  EXPECT_EQ(b->Col, 0);
  EXPECT_EQ(b->PreferredCol, 0);
  b->MoveEnd();
  EXPECT_EQ(b->Col, 13);
  b->MoveHome();
  EXPECT_EQ(b->PreferredCol, 0);
}

TEST(Movement, DocumentEdgeRevealsAndExtends) {
  auto b = withLines({"a", "  b", "  cc"}, 0, 1);
  b->FoldedRows = {0};
  b->ScrollDetached = true;
  // The last line is inside the fold, so the fold has to open before the cursor can stand there.
  // The selection starts from the cursor's old place, {0, 1}.
  b->MoveDocumentEdge(1, 4, true);
  EXPECT_EQ(b->Row, 2);
  EXPECT_EQ(b->Col, 4);
  EXPECT_TRUE(b->FoldedRows.empty());
  EXPECT_EQ(*b->SelectionAnchor, (Position{0, 1}));
  EXPECT_FALSE(b->ScrollDetached);
  b->MoveDocumentEdge(-1, 4, false);
  EXPECT_EQ(b->Row, 0);
  EXPECT_FALSE(b->SelectionAnchor.has_value());
}

TEST(Wrap, BuildVisualRows) {
  struct Case {
    std::string line;
    int64_t width;
    int64_t tab;
    Rows want;
  };
  // Each wanted row is source line, start column, end column and whether it continues the line. In
  // the first case "hello " takes 6 cells and "world" would reach 11, past the width of 10, so the
  // cut falls at 6. A row takes at least one character even when that is wider than the row, so
  // widths 0 and 1 still make progress.
  const std::vector<Case> cases = {
      {"hello world foo", 10, 4, {{0, 0, 6, false}, {0, 6, 15, true}}},
      {"abcdefghijkl", 5, 4, {{0, 0, 5, false}, {0, 5, 10, true}, {0, 10, 12, true}}},
      {"\xe4\xb8\x80\xe4\xba\x8c", 3, 4, {{0, 0, 1, false}, {0, 1, 2, true}}},
      {"\xe4\xb8\x80\xe4\xba\x8c", 1, 4, {{0, 0, 1, false}, {0, 1, 2, true}}},
      {"\tabc", 5, 4, {{0, 0, 1, false}, {0, 1, 4, true}}},
      {"", 5, 4, {{0, 0, 0, false}}},
      {"ab", 0, 4, {{0, 0, 1, false}, {0, 1, 2, true}}},
      // White space stays at the end of the row it follows.
      {"aa   bb", 4, 4, {{0, 0, 4, false}, {0, 4, 7, true}}},
      // A combining mark after a full row goes to the next row.
      {"abc\xcc\x81", 3, 4, {{0, 0, 3, false}, {0, 3, 4, true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildVisualRows(LineList{c.line}, c.width, c.tab), c.want) << c.line << " w=" << c.width;
    EXPECT_EQ(WrapCount(c.line, c.width, c.tab), static_cast<int64_t>(c.want.size())) << c.line;
  }
  EXPECT_EQ(BuildVisualRows(LineList{"a", "b"}, 5, 4, {1, 7}), (Rows{{1, 0, 1, false}, {7, 0, 0, false}}));
}

// Plain ASCII lines take a shortcut; a line that differs only by one
// one-cell accented letter takes the general path and must wrap the same way.
TEST(Wrap, AsciiShortcutAgreesWithTheGeneralPath) {
  std::mt19937 rng(7);
  const std::string alphabet = "ab  c.\r";
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) line += alphabet[rng() % alphabet.size()];
    // This last letter is the one swapped for the accented one, so both lines have the same number
    // of code points and cells.
    line += 'x';
    std::string accented = line;
    accented.replace(accented.size() - 1, 1, "\xc3\xa9");  // é, one cell
    const int64_t width = 1 + static_cast<int64_t>(rng() % 12);
    Rows plain = BuildVisualRows(LineList{line}, width, 4);
    EXPECT_EQ(plain, BuildVisualRows(LineList{accented}, width, 4)) << line << " w=" << width;
    EXPECT_EQ(WrapCount(line, width, 4), static_cast<int64_t>(plain.size()));
  }
}

TEST(Wrap, VisualRowIndex) {
  const Rows rows = BuildVisualRows(LineList{"hello world foo"}, 10, 4);
  // The rows cover columns 0 to 6 and 6 to 15. Column 6 belongs to the second row, and the line
  // end at 15 stays on the last one; column 16 or an unknown line falls back to index 0.
  EXPECT_EQ(VisualRowIndex(rows, 0, 15, 15), 1);
  EXPECT_EQ(VisualRowIndex(rows, 0, 6, 15), 1);
  EXPECT_EQ(VisualRowIndex(rows, 0, 5, 15), 0);
  EXPECT_EQ(VisualRowIndex(rows, 0, 16, 15), 0);
  EXPECT_EQ(VisualRowIndex(rows, 3, 0, 0), 0);
}

TEST(Wrap, ColumnsAndCells) {
  EXPECT_EQ(FitColumns("abcdef", 2, 3, 4), 5);
  EXPECT_EQ(FitColumns("ab", 0, 5, 4), 2);
  // A two-cell character does not fit in one cell, and unlike in wrapping, nothing is forced in.
  EXPECT_EQ(FitColumns("\xe4\xb8\x80x", 0, 1, 4), 0);
  // A tab takes its full size wherever it starts, not up to the next tab stop: 1 + 4 + 1 + 2 = 8.
  EXPECT_EQ(VisualColumn("a\tb\xe4\xb8\x80", 0, 4, 4), 8);
  EXPECT_EQ(VisualColumn("a\tb", 2, 1, 4), 0);
  // The range is cut to the line, and tab size 0 counts as one cell: 1 + 1 + 1 = 3.
  EXPECT_EQ(VisualColumn("a\tb", -3, 99, 0), 3);
}

TEST(Wrap, CursorFromCells) {
  auto b = withLines({"a\tbc", "xyz"});
  const Rows rows = BuildVisualRows(b->Lines, 80, 4);
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 0, 0, 4), (Position{0, 0}));
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 0, 1, 4), (Position{0, 1}));
  // The tab covers cells 1 to 4, so a cell anywhere inside it gives the tab's own column; "b"
  // starts at cell 5.
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 0, 4, 4), (Position{0, 1}));
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 0, 5, 4), (Position{0, 2}));
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 0, 50, 4), (Position{0, 4}));
  EXPECT_EQ(CursorFromVisualRows(*b, rows, 9, -3, 4), (Position{1, 0}));
  EXPECT_EQ(CursorFromVisualRows(*b, {}, 0, 0, 4), (Position{0, 0}));

  b->ScrollRow = 1;
  b->ScrollCol = 1;
  // The scroll offsets are added to the screen cell, and the result is then held within the text.
  EXPECT_EQ(CursorFromViewport(*b, 0, 0, 4), (Position{1, 1}));
  EXPECT_EQ(CursorFromViewport(*b, 5, 9, 4), (Position{1, 3}));
  b->ScrollRow = 0;
  b->ScrollCol = 0;
  // A tab of size 0 takes no cell here.
  EXPECT_EQ(CursorFromViewport(*b, 0, 1, 0), (Position{0, 2}));
}

TEST(Wrap, ScrollWrappedViewport) {
  auto b = withLines({"x"});
  EXPECT_TRUE(b->ScrollWrappedViewport(30, 10, 5));
  EXPECT_EQ(b->ScrollVisual, 5);
  // The furthest offset is 30 - 10 = 20, so 5 + 100 stops there. The next call cannot move further
  // and returns false.
  EXPECT_TRUE(b->ScrollWrappedViewport(30, 10, 100));
  EXPECT_EQ(b->ScrollVisual, 20);
  EXPECT_FALSE(b->ScrollWrappedViewport(30, 10, 1));
  EXPECT_TRUE(b->ScrollWrappedViewport(5, 0, -100));
  EXPECT_EQ(b->ScrollVisual, 0);
}

}  // namespace
}  // namespace editor
