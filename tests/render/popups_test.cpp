/*
 * Checks the menus, prompts and message popup drawn over the editor, both as text and as click
 * targets. Most tests set a mode and its data in the shared state, then call draw(), which renders
 * the status row and overlays into a cleared result and keeps the readable text in a member for
 * RowAt(). The menu list and the message popup are also called directly. A frame takes its
 * explorer width from the config, so config changes must come before the frame is built.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "render/frame.h"
#include "render/menus.h"
#include "render/show.h"
#include "render/status.h"

namespace {

using rendertest::MakeBuffer;
using rendertest::RowAt;
using rendertest::Show;
using testing_support::Slashes;

app::MenuItem item(std::string label, std::string hint = "") {
  return app::MenuItem{std::move(label), std::move(hint), [] {}};
}

class Popups : public ::testing::Test {
 protected:
  void SetUp() override {
    rendertest::UseMidnight();
    // The toolbar itself is not drawn in these tests, so its label spans are set by hand; the
    // menus take their columns from them.
    toolbar.Brand = {2, 4};
    toolbar.File = {8, 11};
    toolbar.Edit = {15, 18};
    toolbar.View = {22, 25};
    toolbar.Help = {29, 32};
  }
  std::string draw(const render::Frame& frame) {
    // Some tests draw twice, and hits left from the first pass would otherwise mix with those of
    // the second.
    result = {};
    std::string out;
    render::renderStatusAndOverlays(state, cfg, frame.TreeWidth, out, result, frame, toolbar);
    return shown = Show(out);
  }
  render::Frame frame(int64_t columns, int64_t rows) {
    return rendertest::EditorFrame(MakeBuffer("/w/a.txt", "x"), cfg, columns, rows);
  }
  app::State state;
  config::Config cfg;
  render::ToolbarResult toolbar;
  render::FrameResult result;
  std::string shown;
};

TEST_F(Popups, MenuGolden) {
  const std::vector<app::MenuItem> items = {item("New", "Ctrl+N"), app::MenuItem{"", "", nullptr},
                                            item("Quit", "Ctrl+Q")};
  std::string out;
  std::vector<app::MenuHit> hits;
  // Column 5 and width 16 give hits from 5 to 20; the first row is 2 and item 0 is selected.
  render::drawMenuList(out, items, 5, 16, 2, 0, 24, &hits, rendertest::Midnight());
  EXPECT_EQ(Show(out),
            "@2,5[Cyan]<Ink> New     Ctrl+N ~"
            "@3,5[Raised]<Muted> ────────────── ~"
            "@4,5[Raised]<Muted> Quit    Ctrl+Q ~");
  ASSERT_EQ(hits.size(), 2u);  // the separator has none
  // Index refers to the item list, separators included, so Quit keeps index 2 although it is the
  // second hit.
  EXPECT_EQ(hits[0].Index, 0);
  EXPECT_EQ(hits[1].Index, 2);
  EXPECT_EQ(hits[1].Row, 4);
  EXPECT_EQ(hits[1].Start, 5);
  EXPECT_EQ(hits[1].End, 20);
}

TEST_F(Popups, LongMenuScrollsToTheSelection) {
  std::vector<app::MenuItem> items;
  for (int i = 0; i < 30; ++i) items.push_back(item("Item " + std::to_string(i), "h"));
  std::string out;
  std::vector<app::MenuHit> hits;
  render::drawMenuList(out, items, 1, 12, 2, 25, 20, &hits, rendertest::Midnight());
  // Rows 2 to 19 hold 18 of the 30 items. The window starts at 30 - 18 = 12, the furthest it can
  // scroll, and the selected item 25 is inside it.
  ASSERT_EQ(hits.size(), 18u);
  EXPECT_EQ(hits.front().Index, 12);
  EXPECT_EQ(hits.back().Index, 29);
  EXPECT_EQ(hits.back().Row, 19);
  const std::string s = Show(out);
  // The arrow for items further up takes the place of the first row's hint. The last row keeps its
  // hint because nothing follows it.
  EXPECT_EQ(RowAt(s, 2, 1), "[Raised]<Muted> Item 12  ↑ ~");
  EXPECT_EQ(RowAt(s, 19, 1), "[Raised]<Muted> Item 29  h ~");
  EXPECT_EQ(s.find("↓"), std::string::npos);
}

TEST_F(Popups, MenusHangFromTheirLabels) {
  state.Mode = app::mode::kFileMenu;
  render::Frame f = frame(30, 20);
  f.MenuItems = {item("New"), item("Open")};
  draw(f);
  ASSERT_EQ(result.FileMenuHits.size(), 2u);
  EXPECT_EQ(result.FileMenuHits[0].Start, 8);
  // The menu starts at the File label's column 8 and stops at the last screen column.
  EXPECT_EQ(result.FileMenuHits[0].End, 30);  // 23 wide
  EXPECT_EQ(result.FileMenuHits[0].Row, 2);

  // A submenu opens right of the settings menu, level with its item.
  state.Mode = app::mode::kPreferences;
  f = frame(80, 20);
  f.ParentItems = {item("Theme"), item("Preferences"), item("Experimental")};
  f.ParentIndex = 1;
  f.MenuItems = {item("Word wrap")};
  draw(f);
  ASSERT_EQ(result.FileMenuHits.size(), 1u);
  // The parent menu covers columns 2 to 29, so the submenu starts at 30. Its row is the parent's
  // first row, 2, plus ParentIndex 1.
  EXPECT_EQ(result.FileMenuHits[0].Start, 30);
  EXPECT_EQ(result.FileMenuHits[0].End, 57);
  EXPECT_EQ(result.FileMenuHits[0].Row, 3);
  EXPECT_EQ(RowAt(shown, 3, 2), "[Cyan]<Ink> Preferences" + std::string(16, ' ') + "~");
}

TEST_F(Popups, ThemeListMarksTheCurrentTheme) {
  state.Mode = app::mode::kTheme;
  state.ThemeIndex = 2;
  draw(frame(80, 20));
  ASSERT_EQ(result.ThemeHits.size(), terminal::Themes().size());
  EXPECT_EQ(result.ThemeHits[2].Row, 4);
  EXPECT_EQ(result.ThemeHits[2].Start, 28);
  EXPECT_EQ(result.ThemeHits[2].End, 49);
  // The tick and the highlight follow ThemeIndex, not the theme in use: the terminal is in
  // midnight here, yet that row stays unmarked.
  EXPECT_EQ(RowAt(shown, 4, 28), "[Cyan]<Ink> ✓  Catppuccin" + std::string(8, ' ') + "~");
  EXPECT_EQ(RowAt(shown, 3, 28), "[Raised]<Muted>    Midnight" + std::string(10, ' ') + "~");
  size_t marks = 0;
  for (size_t at = shown.find("✓"); at != std::string::npos; at = shown.find("✓", at + 1)) ++marks;
  EXPECT_EQ(marks, 1u);
}

TEST_F(Popups, QuickOpenPromptGolden) {
  state.Mode = app::mode::kOpen;
  state.PromptTitle = "Quick open";
  state.Prompt = "ab";
  state.Results = {{"/w/ab.txt", "ab.txt", 9}, {"/w/a/b.c", "a/b.c", 5}};
  state.ResultIndex = 1;
  draw(frame(40, 20));
  const std::string box = shown.substr(shown.find("@4,3"));
  // The box is 36 cells wide from column 3. The cursor move comes last, to 3 + 5 = 8, since the
  // margin, prompt mark and query take five cells.
  EXPECT_EQ(box, "@4,3[Raised]<Cyan><b> Quick open" + std::string(25, ' ') +
                     "~"
                     "@5,3[Raised]<Ink> › ab" +
                     std::string(31, ' ') +
                     "~"
                     "@6,3[Raised]<Muted> ab.txt" +
                     std::string(29, ' ') +
                     "~"
                     "@7,3[Cyan]<Ink> a/b.c" +
                     std::string(30, ' ') +
                     "~"
                     "@5,8\033[?25h");
}

TEST_F(Popups, PasswordShowsOneDotPerCodePoint) {
  state.Mode = app::mode::kDocumentPassword;
  state.PromptTitle = "Document password";
  state.Prompt = "pé1";
  draw(frame(40, 20));
  // The accented letter is two bytes in UTF-8 but gives one dot, so three dots appear rather than
  // four.
  EXPECT_EQ(RowAt(shown, 5, 3), "[Raised]<Ink> › •••" + std::string(30, ' ') + "~");
}

TEST_F(Popups, SaveAsBesideTheExplorer) {
  cfg.FileTree = true;
  state.Mode = app::mode::kSaveAs;
  state.PromptTitle = "Save as";
  state.Prompt = testing_support::Abs("/w/docs/");
  state.Results = {{"", "docs", 0}};
  state.TreeFocused = true;
  render::Frame f = frame(80, 20);
  f.Workspace = testing_support::Abs("/w");
  draw(f);
  // Area: columns 25 to 80, box 52 wide at column 27.
  const std::string drive = testing_support::Abs("");  // "C:" on Windows
  // A target ending in a slash has no file name yet, so the row asks for one. A drive prefix takes
  // its width out of the padding, which keeps the row at 52 cells.
  EXPECT_EQ(Slashes(RowAt(shown, 6, 27)), "[Raised]<Muted> → " + drive +
                                              "/w/docs/ — type a file name" +
                                              std::string(22 - drive.size(), ' ') + "~");
  // The target line takes row 6, so the results start one row lower than in quick open. The folder
  // gets a trailing slash.
  EXPECT_EQ(Slashes(RowAt(shown, 7, 27)), "[Cyan]<Ink> docs/" + std::string(46, ' ') + "~");
  EXPECT_EQ(shown.find("\033[?25h"), std::string::npos)
      << "no cursor while the explorer has the focus";

  state.Prompt = testing_support::Abs("/home/u/x.txt");
  draw(f);
  // The first tilde is the literal short form of the home folder set by EditorFrame(); the last
  // one is Show()'s sign for a reset.
  EXPECT_EQ(Slashes(RowAt(shown, 6, 27)), "[Raised]<Muted> → ~/x.txt" + std::string(42, ' ') + "~");
}

TEST_F(Popups, PopupGolden) {
  render::Frame f = frame(40, 10);
  // Three cells on each side of the 14-cell message make 20, centred at (40 - 20) / 2 + 1 = 11.
  EXPECT_EQ(Show(render::renderPopup("Moved to trash", f)),
            "\033[?25l"
            "@4,11[Raised]<Ink>" +
                std::string(20, ' ') +
                "~"
                "@5,11[Raised]<Ink>   Moved to trash   ~"
                "@6,11[Raised]<Ink>" +
                std::string(20, ' ') + "~");
  const std::string hostile = Show(render::renderPopup("a\033[2Jb", f));
  EXPECT_EQ(hostile.find("\033[2J"), std::string::npos);
  // Only the escape byte is replaced, by a dot; the rest of the sequence stays as plain text.
  EXPECT_NE(hostile.find("a·[2Jb"), std::string::npos);
}

}  // namespace
