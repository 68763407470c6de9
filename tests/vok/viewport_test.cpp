// The viewport pass: layout numbers, following the cursor, detached views,
// folds and soft wrap.
#include "render/frame.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

class ViewportTest : public AppTest {
 protected:
  // Opens an untitled tab holding `text`, wrap as asked.
  editor::Buffer& open(const std::string& text, bool wrap) {
    app->config->WordWrap = wrap;
    st().Tabs.push_back(editor::NewBuffer("", editor::SharedText(text)));
    st().Active = static_cast<int64_t>(st().Tabs.size()) - 1;
    return buf();
  }
  static std::string numbered(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
};

TEST_F(ViewportTest, BodyRowsAndTopFollowTheScreenAndPowerUserMode) {
  struct Case {
    int rows;
    bool powerUser;
    int64_t body, top;
  } cases[] = {{24, false, 21, 2}, {24, true, 22, 1}, {3, false, 1, 2}, {1, true, 1, 1}};
  for (const Case& c : cases) {
    app->config->PowerUser = c.powerUser;
    render::Frame f = app->syncViewport(80, c.rows);
    EXPECT_EQ(f.BodyRows, c.body) << c.rows;
    EXPECT_EQ(f.Top, c.top) << c.rows;
  }
}

TEST_F(ViewportTest, FramesAndMessagesShareOneHomeFolderReadOnce) {
  // The application's own copy of the environment decides, whatever the
  // process's HOME is; and it is read once, not per frame.
  const std::string home = root + "/home";
  EXPECT_EQ(app->syncViewport(80, 24).Home, home);
  EXPECT_EQ(app->displayPath(home + "/notes.txt"), "~/notes.txt");
  app->env["HOME"] = "/elsewhere";
  EXPECT_EQ(app->syncViewport(80, 24).Home, home);
  EXPECT_EQ(app->home(), home);
}

TEST_F(ViewportTest, GutterAndTextWidth) {
  open(numbered(999), false);  // 1000 lines with the empty last one
  render::Frame f = app->syncViewport(80, 24);
  EXPECT_EQ(f.Gutter, 7);
  EXPECT_EQ(f.TextWidth, 72);
  app->config->ShowLineNumbers = false;
  EXPECT_EQ(app->syncViewport(80, 24).Gutter, 2);
}

TEST_F(ViewportTest, FollowsTheCursorOneLineOrAJumpAndStaysWhenDetached) {
  editor::Buffer& b = open(numbered(200), false);
  app->syncViewport(80, 24);
  b.Row = 21;  // one below the last row on screen
  render::Frame f = app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 1);
  EXPECT_EQ(f.VisibleRows.front(), 1);
  EXPECT_EQ(f.VisibleRows.size(), 21u) << "only the rows on screen are handed over";
  b.Row = 150;
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 130) << "a far jump puts the cursor line at the bottom";

  b.ScrollDetached = true;  // as the wheel leaves it
  b.ScrollRow = 10;
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 10);
  type("\033[B");  // Down clears the detachment
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 131);

  b.ScrollRow = 5000;  // out of range: clamped to the last full screen
  b.Row = 200;
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 180);
}

TEST_F(ViewportTest, ToggleFoldMakesTheHeaderTheTopAndHiddenTopLinesMoveOn) {
  std::string text = numbered(10) + "block:\n  a\n  b\n  c\n" + numbered(60);
  editor::Buffer& b = open(text, false);
  b.Row = 20;
  ASSERT_TRUE(app->toggleFold(10));
  EXPECT_EQ(st().Message, "Folded line 11");
  EXPECT_EQ(b.ScrollRow, 10) << "the folded header becomes the top line";
  b.Row = 20;
  render::Frame f = app->syncViewport(80, 24);
  EXPECT_EQ(f.VisibleRows[0], 10);
  EXPECT_EQ(f.VisibleRows[1], 14) << "the block's lines are hidden";

  // A top line hidden by a fold gives way to the next visible line.
  b.ScrollRow = 12;
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 14);

  // A block folded above the top line leaves the same line on top.
  ASSERT_TRUE(app->toggleFold(10));
  b.Row = 35;
  b.ScrollRow = 30;
  app->syncViewport(80, 24);
  ASSERT_TRUE(app->toggleFold(10));
  b.Row = 35;
  b.ScrollRow = 30;
  app->syncViewport(80, 24);
  EXPECT_EQ(b.ScrollRow, 30);

  EXPECT_FALSE(app->toggleFold(0));
  EXPECT_EQ(st().Message, "No indented block on this line");
}

TEST_F(ViewportTest, WrappedCursorRowsAndWindow) {
  // 75 text columns at 80 with a 4-column gutter: a 150-column line is two rows.
  editor::Buffer& b = open(std::string(150, 'x') + "\nshort\n", true);
  render::Frame f = app->syncViewport(80, 24);
  ASSERT_EQ(f.TextWidth, 75);
  ASSERT_TRUE(f.VisualRows.has_value());
  EXPECT_EQ(f.VisualRows->size(), 4u);  // two rows, "short", the empty last line
  b.Col = 150;  // the end of the line is on its last row
  EXPECT_EQ(app->syncViewport(80, 24).CursorVisual, 1);
  b.Col = 75;  // a row boundary belongs to the later row
  EXPECT_EQ(app->syncViewport(80, 24).CursorVisual, 1);
  b.Col = 74;
  EXPECT_EQ(app->syncViewport(80, 24).CursorVisual, 0);

  // A long file: only the window around the screen is handed over.
  editor::Buffer& big = open(numbered(5000), true);
  big.Row = 4000;
  f = app->syncViewport(80, 24);
  EXPECT_EQ(big.ScrollVisual, 4000 - 20);
  EXPECT_EQ(f.VisualRowsFirst, big.ScrollVisual);
  EXPECT_EQ(f.VisualRows->size(), 21u);
  EXPECT_EQ(big.ScrollRow, 3980);
}

TEST_F(ViewportTest, ExplorerPanelClampsAndAddsTheNewFileRow) {
  writeFile(path("a.txt"), "");
  writeFile(path("b.txt"), "");
  app->config->FileTree = true;
  st().TreeSelection = 99;
  st().TreeScroll = -3;
  render::Frame f = app->syncViewport(80, 24);
  EXPECT_EQ(f.TreeWidth, 24);
  ASSERT_EQ(f.TreeEntries.size(), 3u);
  EXPECT_EQ(f.TreeEntries[0].Rel, "..");
  EXPECT_EQ(st().TreeSelection, 2);
  EXPECT_EQ(st().TreeScroll, 0);
  EXPECT_EQ(f.TextWidth, 80 - 24 - 1);

  st().Mode = app::mode::kNewFile;
  st().Prompt = "c.txt";
  app->explorer.newFileSlot = 7;
  f = app->syncViewport(80, 24);
  ASSERT_EQ(f.TreeEntries.size(), 4u);
  EXPECT_EQ(f.TreeEntries[3].Rel, std::string(1, '\0') + "new-file");
  EXPECT_EQ(f.TreeEntries[3].Name, "c.txt");

  st().TreeFocused = true;
  f = app->syncViewport(59, 24);
  EXPECT_EQ(f.TreeWidth, 0);
  EXPECT_FALSE(st().TreeFocused) << "a hidden panel cannot hold the focus";
}

}  // namespace
}  // namespace vok::testing
