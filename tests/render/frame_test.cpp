#include "render/frame.h"

#include <gtest/gtest.h>

#include "render/show.h"

namespace {

using rendertest::EditorFrame;
using rendertest::MakeBuffer;
using rendertest::Show;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::UseMidnight(); }

  render::Frame WelcomeFrame(int64_t columns, int64_t rows) {
    render::Frame f;
    f.Theme = rendertest::Midnight();
    f.Columns = columns;
    f.Rows = rows;
    f.BodyRows = std::max<int64_t>(1, rows - 3);
    f.Top = 2;
    f.Version = "1.0 (build x)";
    f.TreeWidth = render::treePanelWidth(cfg, columns);
    return f;
  }

  app::State state;
  config::Config cfg;
};

// The part of the shown text from `from` up to `until` (or the end).
std::string Between(const std::string& shown, const std::string& from, const std::string& until) {
  const size_t a = shown.find(from);
  if (a == std::string::npos) return "<missing " + from + ">";
  const size_t b = shown.find(until, a);
  return shown.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST_F(FrameTest, WelcomeScreenOnAShortScreen) {
  const render::FrameResult res = render::RenderFrame(state, cfg, WelcomeFrame(40, 7));
  EXPECT_EQ(res.Text.rfind("\033]0;vok\007\033[?25l\033[2J\033[H", 0), 0u);
  const std::string blank = "[Canvas]" + std::string(40, ' ') + "~";
  // Four body rows: the block starts at row 3 and only rows up to 6 are drawn;
  // the 44-column shortcut line is cut to the 40 columns there are.
  EXPECT_EQ(Between(Show(res.Text), "@3,1[", "@7,"),
            "@3,1" + blank + "@4,1" + blank + "@5,1" + blank + "@6,1" + blank +
                "@3,14[Canvas]<b><Cyan>VOK is Vokapad~"
                "@4,14[Canvas]<Muted>v1.0 (build x)~"
                "@6,1[Canvas]<Muted>Ctrl+N  new file          Ctrl+O  quick…~");
  EXPECT_TRUE(res.TabHits.empty());
  EXPECT_TRUE(res.FoldHits.empty());
}

TEST_F(FrameTest, WelcomeBlockIsCentredRightOfTheExplorer) {
  cfg.FileTree = true;
  render::Frame f = WelcomeFrame(80, 24);  // 21 body rows, explorer 24 wide
  const std::string shown = Show(render::RenderFrame(state, cfg, f).Text);
  // r0 = 3 + (21 - 6) / 2 = 10; the area is 56 columns from column 25.
  EXPECT_NE(shown.find("@10,46[Canvas]<b><Cyan>VOK is Vokapad~"), std::string::npos);
  EXPECT_NE(shown.find("@13,31[Canvas]<Muted>Ctrl+N  "), std::string::npos);
  EXPECT_NE(shown.find("@15,31[Canvas]<Muted>Ctrl+V  paste             Ctrl+Q  quit~"),
            std::string::npos);
}

TEST_F(FrameTest, WindowTitle) {
  auto buf = MakeBuffer(std::string("/w/a\x1b"
                                    "b\0c.txt",
                                    12),
                        "x");
  buf->Dirty = true;
  state.Tabs = {buf};
  const render::FrameResult res = render::RenderFrame(state, cfg, EditorFrame(buf, cfg, 40, 8));
  // Controls are made printable before the title is built; NUL disappears.
  EXPECT_EQ(res.Text.rfind("\033]0;a·bc.txt ◉ — vok\007\033[?25l\033[2J\033[H", 0), 0u);

  auto untitled = MakeBuffer("", "x");
  EXPECT_EQ(render::RenderFrame(state, cfg, EditorFrame(untitled, cfg, 40, 8))
                .Text.rfind("\033]0;Untitled — vok\007", 0),
            0u);
}

TEST_F(FrameTest, ToolbarAndTabStripRowsAndHits) {
  auto buf = MakeBuffer("/w/a.txt", "x");
  state.Tabs = {buf};
  render::Frame f = EditorFrame(buf, cfg, 40, 8);
  render::FrameResult res = render::RenderFrame(state, cfg, f);
  std::string shown = Show(res.Text);
  EXPECT_NE(shown.find("\033[2J\033[H[Panel][Panel]<Muted> VOK~"), std::string::npos);
  EXPECT_NE(shown.find("@2,1[TabRow]<Muted> "), std::string::npos);
  EXPECT_EQ(res.BrandHit.Start, 2);
  EXPECT_EQ(res.HelpLabelHit.End, 32);
  EXPECT_EQ(res.PowerExitHit.Start, 0);
  ASSERT_EQ(res.TabHits.size(), 1u);
  EXPECT_EQ(res.TreeLabelHit.End, 3);

  // Power-user mode: no toolbar, the strip on row 1, the exit glyph last.
  f.Top = 1;
  f.BodyRows = 6;
  res = render::RenderFrame(state, cfg, f);
  shown = Show(res.Text);
  EXPECT_EQ(shown.find(" VOK~"), std::string::npos);
  EXPECT_NE(shown.find("\033[2J\033[H[Panel]@1,1[TabRow]<Muted> "), std::string::npos);
  EXPECT_NE(shown.find("@1,40[TabRow]<Muted>𝝣~"), std::string::npos);
  for (const app::Span& s :
       {res.BrandHit, res.FileHit, res.EditLabelHit, res.ViewLabelHit, res.HelpLabelHit}) {
    EXPECT_EQ(s.Start, 0);
    EXPECT_EQ(s.End, 0);
  }
  EXPECT_EQ(res.PowerExitHit.Start, 40);
  EXPECT_EQ(res.PowerExitHit.End, 40);
  EXPECT_NE(shown.find("@2,1[Canvas]<Ink><Muted> 1  <Ink>x"), std::string::npos);
}

TEST_F(FrameTest, EditorCursorPlacement) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "\tabcdef\n";
  auto buf = MakeBuffer("/w/a.txt", text);  // 11 lines: gutter 5
  state.Tabs = {buf};
  buf->Row = 5;
  buf->Col = 3;
  buf->ScrollRow = 2;
  render::Frame f = EditorFrame(buf, cfg, 40, 12);
  auto cursor = [&] { return render::editorCursor(state, cfg, f); };
  // Row: 2 + 1 + (5 - 2); column: 5 + 1 + tab (2) + "ab".
  EXPECT_EQ(cursor(), "\033[6;10H\033[?25h");
  EXPECT_NE(render::RenderFrame(state, cfg, f).Text.find("\033[6;10H\033[?25h"), std::string::npos);

  buf->ScrollCol = 2;
  EXPECT_EQ(cursor(), "\033[6;7H\033[?25h");
  buf->ScrollCol = 0;

  f.VisibleRows = {0, 1, 2, 5, 6, 7, 8, 9, 10};  // lines 3 and 4 folded away
  EXPECT_EQ(cursor(), "\033[4;10H\033[?25h");

  f.Columns = 8;  // capped at the right edge
  EXPECT_EQ(cursor(), "\033[4;8H\033[?25h");
  f.Columns = 40;

  buf->Row = 10;  // 6 rows below the top line: row 9, the status row of a 9-row screen
  f.Rows = 9;
  EXPECT_EQ(cursor(), "");
  f.Rows = 10;
  EXPECT_EQ(cursor(), "\033[9;6H\033[?25h");  // the last line is empty
  f.Rows = 12;
  buf->Row = 5;

  state.TreeFocused = true;
  EXPECT_EQ(cursor(), "");
  state.TreeFocused = false;

  // Soft wrap: the visual row's start is the column origin.
  f.VisualRows = std::vector<editor::VisualRow>{{5, 0, 3, false}, {5, 3, 7, true}};
  f.VisualRowsFirst = 4;
  f.CursorVisual = 5;
  buf->ScrollVisual = 3;
  buf->Col = 5;
  EXPECT_EQ(cursor(), "\033[5;8H\033[?25h");

  // A popup hides the cursor again.
  state.Popup = "Moved to the bin";
  const std::string frameText = render::RenderFrame(state, cfg, f).Text;
  EXPECT_GT(frameText.rfind("\033[?25l"), frameText.rfind("\033[?25h"));
}

TEST_F(FrameTest, AboutScreenReplacesEverything) {
  state.Mode = app::mode::kAbout;
  state.Tabs = {MakeBuffer("/w/a.txt", "x")};
  const render::FrameResult res = render::RenderFrame(state, cfg, WelcomeFrame(40, 10));
  EXPECT_EQ(res.Text.find("\033]0;"), std::string::npos);
  EXPECT_TRUE(res.TabHits.empty());
  EXPECT_EQ(res.BrandHit.End, 0);
}

}  // namespace
