// The preview body and the outline panel, read in the frame notation of show.h.
#include "render/preview.h"

#include <gtest/gtest.h>

#include "render/show.h"
#include "textwidth/textwidth.h"

namespace {

using rendertest::RowAt;
using rendertest::Show;

// The body starts below row 2 and leaves one row for the status line, so 8 rows give 5 body rows,
// 3 to 7. The theme is applied here because Show() in draw() depends on it.
render::Frame previewFrame(std::vector<std::string> lines, int64_t columns = 40, int64_t rows = 8) {
  rendertest::UseMidnight();
  render::Frame f;
  f.Theme = rendertest::Midnight();
  f.Columns = columns;
  f.Rows = rows;
  f.Top = 2;
  f.BodyRows = rows - 3;
  f.PreviewLines = std::make_shared<const std::vector<std::string>>(std::move(lines));
  return f;
}

// Tests that need the click targets pass their own result; for the others a local one is used and
// dropped.
std::string draw(const render::Frame& f, render::FrameResult* result = nullptr) {
  render::FrameResult local;
  std::string out;
  render::renderPreview(f.TreeWidth, out, result ? *result : local, f);
  return Show(out);
}

TEST(Preview, PanelGeometryWithExplorerAndOutline) {
  render::Frame f = previewFrame({"a"}, 100, 8);
  f.TreeWidth = 24;
  f.OutlineWidth = 30;
  f.OutlineAvailable = true;
  f.Outline = std::make_shared<const std::vector<app::OutlineEntry>>(
      std::vector<app::OutlineEntry>{{"Intro", 0, 0}, {"Detail", 2, 4}});
  f.OutlineCurrent = 1;
  render::FrameResult res;
  const std::string shown = draw(f, &res);
  // 100 - 24 - 30 = 46 preview columns; the outline's edge is column 71.
  EXPECT_EQ(RowAt(shown, 3, 25), "[Canvas]<Ink>a~[Canvas]" + std::string(45, ' ') + "~");
  // On the first body row the toggle glyph takes the place of the panel's edge.
  EXPECT_EQ(RowAt(shown, 3, 71), "[Canvas]<Muted>≫<Ink> <Ink>" + std::string("Intro") +
                                     std::string(23, ' ') + "~");
  // The current entry is bold cyan. Its level of 2 appears as two extra spaces, and edge, margin,
  // text and padding add up to 1 + 1 + 8 + 20 = 30.
  EXPECT_EQ(RowAt(shown, 4, 71), "[Canvas]<Muted>│<Ink> <b><Cyan>  Detail" + std::string(20, ' ') + "~");
  EXPECT_EQ(RowAt(shown, 5, 71), "[Canvas]<Muted>│<Ink>" + std::string(29, ' ') + "~")
      << "rows below the last entry keep the edge";
  ASSERT_EQ(res.OutlineHits.size(), 2u);
  EXPECT_EQ(res.OutlineHits[1].Row, 4);
  // Entry targets start one column after the edge, so on row 3 column 71 is left to the toggle.
  EXPECT_EQ(res.OutlineHits[1].Start, 72);
  EXPECT_EQ(res.OutlineHits[1].End, 100);
  EXPECT_EQ(res.OutlineHits[1].Line, 4);
  EXPECT_EQ(res.OutlineToggleHit.Row, 3);
  EXPECT_EQ(res.OutlineToggleHit.Start, 71);
}

TEST(Preview, ClosedOutlineLeavesItsToggleOnlyWhereAnOutlineExists) {
  render::Frame f = previewFrame({"a"});
  f.OutlineAvailable = true;
  render::FrameResult res;
  const std::string shown = draw(f, &res);
  EXPECT_EQ(RowAt(shown, 3, 39), "[Canvas]<Muted>≪~");
  EXPECT_EQ(res.OutlineToggleHit.Start, 39);
  // The target is two columns wide although the glyph takes only one.
  EXPECT_EQ(res.OutlineToggleHit.End, 40);
  f.OutlineAvailable = false;  // a table or hex view
  render::FrameResult none;
  EXPECT_EQ(draw(f, &none).find("≪"), std::string::npos);
  // Screen rows count from 1, so row 0 means there is no toggle to click.
  EXPECT_EQ(none.OutlineToggleHit.Row, 0);
}

TEST(Preview, SelectionHighlightsExactlyItsCodePointsAndLineBreaks) {
  render::Frame f = previewFrame({"\x1b[1mabcdef\x1b[0m", "ghi", "jkl"}, 20, 8);
  f.PreviewSelection = true;
  f.SelectionStartLine = f.SelectionEndLine = 0;
  f.SelectionStartCol = 2;
  // Columns count code points from 0 and the end is included: 2 to 4 selects cde. The escape codes
  // in the line are not counted.
  f.SelectionEndCol = 4;
  EXPECT_EQ(RowAt(draw(f), 3, 1),
            "[Canvas]<Ink>~[Canvas]<Ink>ab[Cyan]cde~[Canvas]<Ink>f" + std::string(14, ' ') + "~")
      << "three code points, the line's own colours dropped";

  f.SelectionEndLine = 2;
  f.SelectionEndCol = 0;
  const std::string shown = draw(f);
  // A selected line break is drawn as one highlighted cell after the text: 2 + 4 + 1 + 13 cells
  // fill the 20 columns.
  EXPECT_EQ(RowAt(shown, 3, 1), "[Canvas]<Ink>~[Canvas]<Ink>ab[Cyan]cdef~[Canvas]<Ink>[Cyan] [Canvas]" +
                                    std::string(13, ' ') + "~");
  EXPECT_EQ(RowAt(shown, 4, 1),
            "[Canvas]<Ink>~[Canvas]<Ink>[Cyan]ghi~[Canvas]<Ink>[Cyan] [Canvas]" + std::string(16, ' ') + "~");
  // An end column of 0 still selects one character, the j, because the end is inclusive.
  EXPECT_EQ(RowAt(shown, 5, 1), "[Canvas]<Ink>~[Canvas]<Ink>[Cyan]j~[Canvas]<Ink>kl" + std::string(17, ' ') + "~")
      << "the last line's break is not selected";
}

TEST(Preview, CursorLineIsPlainOnRaisedAndCut) {
  render::Frame f = previewFrame({"\x1b[36mshort\x1b[0m", std::string(30, 'w')}, 12, 8);
  f.PreviewCursor = true;
  f.PreviewCursorLine = 1;
  const std::string shown = draw(f);
  // The cursor line is cut to 11 letters and an ellipsis, which fill the 12 columns.
  EXPECT_EQ(RowAt(shown, 4, 1), "[Canvas]<Ink>~[Raised]<Ink>wwwwwwwwwww…~");
  // Other lines keep their own colours. The first reset is the line's own and the second is added
  // by the drawing, so no colour runs into the padding.
  EXPECT_EQ(RowAt(shown, 3, 1), "[Canvas]<Ink>\x1b[36mshort~~[Canvas]       ~");
}

// Lines wider than the panel (tables, deep quotes, a narrow screen) are cut
// at the panel's edge with their colours kept: a terminal would wrap them
// into the next row.
TEST(Preview, WideLinesAreCutAtThePanelEdge) {
  render::Frame f = previewFrame({"\x1b[32m" + std::string(50, 'x') + "\x1b[0m", "日本語日本語日本語"}, 30, 8);
  f.TreeWidth = 20;
  const std::string shown = draw(f);
  // The panel is 30 - 20 = 10 columns wide. Unlike the cursor line, the cut leaves no ellipsis.
  EXPECT_EQ(RowAt(shown, 3, 21), "[Canvas]<Ink>\x1b[32mxxxxxxxxxx~[Canvas]~");
  // Width is measured in cells, not characters: five characters of two cells each fill the ten
  // columns.
  EXPECT_EQ(RowAt(shown, 4, 21), "[Canvas]<Ink>日本語日本~[Canvas]~");
  f.TreeWidth = 29;  // one column left: a two-cell character does not fit
  // The column the character cannot use is filled with a space, so the row still covers the panel.
  EXPECT_EQ(RowAt(draw(f), 4, 30), "[Canvas]<Ink>~[Canvas] ~");
}

}  // namespace
