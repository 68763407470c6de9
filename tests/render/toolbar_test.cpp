/*
 * Checks the two top rows of the screen, the menu bar and the tab strip, as text with colour names
 * and as the column spans that a click is matched against. State and cfg go into one render call,
 * whose result carries both, so a test compares the drawing with its spans. Spans count from
 * column 1 and include both ends.
 */
#include "render/toolbar.h"

#include <gtest/gtest.h>

#include <array>

#include "render/frame.h"
#include "render/show.h"

namespace {

using rendertest::MakeBuffer;
using rendertest::Show;

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::UseMidnight(); }
  app::State state;
  config::Config cfg;
};

TEST_F(ToolbarTest, HighlightsOnlyTheOpenMenuAndPadsToTheWidth) {
  state.Mode = app::mode::kSettings;
  const render::ToolbarResult bar = render::RenderToolbar(state, cfg, rendertest::Midnight(), 34);
  EXPECT_EQ(
      Show(bar.Text),
      "[Panel]<Muted> <Cyan><b>VOK~[Panel]<Muted>   File~[Panel]<Muted>   Edit~[Panel]<Muted>   "
      "View~[Panel]<Muted>   Help~[Panel]<Muted>  ~");
  // One blank comes first and three stand between labels: VOK fills 2 to 4, so File begins at 4 +
  // 3 + 1 = 8. Help ends at 32, and two blanks pad the bar to 34.
  const std::vector<std::pair<app::Span, app::Span>> spans = {{bar.Brand, {2, 4}},
                                                              {bar.File, {8, 11}},
                                                              {bar.Edit, {15, 18}},
                                                              {bar.View, {22, 25}},
                                                              {bar.Help, {29, 32}}};
  for (const auto& [got, want] : spans) {
    EXPECT_EQ(got.Start, want.Start);
    EXPECT_EQ(got.End, want.End);
  }

  // A submenu of the settings menu does not highlight the brand; a narrow
  // screen shows the labels that fit whole, and the others hit nothing.
  state.Mode = app::mode::kPreferences;
  const render::ToolbarResult cut = render::RenderToolbar(state, cfg, rendertest::Midnight(), 20);
  const std::string narrow = Show(cut.Text);
  EXPECT_EQ(narrow.rfind("[Panel]<Muted> VOK~", 0), 0u);
  EXPECT_EQ(narrow.substr(narrow.size() - 22), "Edit~[Panel]<Muted>  ~");
  EXPECT_EQ(cut.Edit.End, 18);
  // View would need columns 22 to 25 of a 20-column bar. Since columns count from 1, a span
  // starting at 0 matches no click.
  EXPECT_EQ(cut.View.Start, 0);
  EXPECT_EQ(cut.Help.Start, 0);
}

TEST_F(ToolbarTest, TabStripGolden) {
  state.Tabs = {MakeBuffer("/w/a.txt", "x"), MakeBuffer("/w/b.md", "y")};
  state.Active = 1;
  state.TabsFocused = true;
  const render::TabsResult strip = render::RenderTabs(state, cfg, rendertest::Midnight(), 30, 0, "");
  // The explorer arrow takes columns 1 to 3. A tab is its name and the × with a blank around each,
  // so a.txt needs 9 columns, 4 to 12, with the × at 11. One blank separates it from the next tab
  // at 14.
  EXPECT_EQ(Show(strip.Text),
            "[TabRow]<Muted> [TabRow]<Muted>≫ [TabRow]<Muted>"
            "[TabRow][TabIdle]<dim><Ink> a.txt × ~[TabRow]"
            "[TabRow] [Cyan]<Ink> b.md × ~[TabRow]"
            "         ~");
  ASSERT_EQ(strip.Hits.size(), 2u);
  EXPECT_EQ(strip.Hits[0].Start, 4);
  EXPECT_EQ(strip.Hits[0].End, 12);
  EXPECT_EQ(strip.Hits[0].Close, 11);
  EXPECT_EQ(strip.Hits[1].Index, 1);
  EXPECT_EQ(strip.Hits[1].Start, 14);
  EXPECT_EQ(strip.Hits[1].End, 21);
  EXPECT_EQ(strip.Hits[1].Close, 20);
  EXPECT_EQ(strip.TreeLabel.Start, 1);
  EXPECT_EQ(strip.TreeLabel.End, 3);
}

TEST_F(ToolbarTest, TabsBesideTheExplorerFitAndClip) {
  cfg.FileTree = true;
  auto dirty = MakeBuffer("/w/a.txt", "x");
  dirty->Dirty = true;
  dirty->ExternalChange = true;
  // The third name holds an escape byte, drawn as a dot; its literal is split because b would
  // otherwise be read as part of the hex escape.
  state.Tabs = {dirty, MakeBuffer("", ""),
                MakeBuffer("/w/a\x1b"
                           "b",
                           ""),
                MakeBuffer("/w/a-very-long-file-name-2024.md", ""),
                MakeBuffer("/w/never-drawn", "")};
  const render::TabsResult strip = render::RenderTabs(state, cfg, rendertest::Midnight(), 80, 24, "/w/");
  const std::string shown = Show(strip.Text);
  EXPECT_EQ(
      shown.rfind(
          "[TabRow]<Muted>[Canvas]<Cyan><b> /w/" + std::string(18, ' ') + "~[TabRow]<Muted> ≪ ", 0),
      0u);
  EXPECT_EQ(strip.TreeLabel.Start, 23);
  EXPECT_EQ(strip.TreeLabel.End, 25);
  EXPECT_NE(shown.find("<b> a.txt ◉ ! × ~"), std::string::npos);
  EXPECT_NE(shown.find(" Untitled × "), std::string::npos);
  EXPECT_NE(shown.find(" a·b × "), std::string::npos);
  EXPECT_NE(shown.find(" a-very-lon…24.md × "), std::string::npos);
  EXPECT_EQ(shown.find("never"), std::string::npos);

  // The fourth tab has 20 columns left, 61 to 80. Blanks and × take 4, so its name gets 16: ten
  // characters, the ellipsis and the five of 24.md. Nothing remains for the fifth tab, which
  // therefore has no hit either.
  const std::vector<std::array<int64_t, 3>> want = {
      {26, 38, 37}, {40, 51, 50}, {53, 59, 58}, {61, 80, 79}};
  ASSERT_EQ(strip.Hits.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(strip.Hits[i].Start, want[i][0]) << i;
    EXPECT_EQ(strip.Hits[i].End, want[i][1]) << i;
    EXPECT_EQ(strip.Hits[i].Close, want[i][2]) << i;
  }
}

TEST_F(ToolbarTest, HiddenExplorerHeaderShowsTheArrowOfTheSetting) {
  cfg.FileTree = true;  // on, but the screen is too narrow for the panel
  const render::TabsResult strip = render::RenderTabs(state, cfg, rendertest::Midnight(), 10, 0, "/w/");
  EXPECT_EQ(Show(strip.Text), "[TabRow]<Muted> [TabRow]<Muted>≪ [TabRow]<Muted>       ~");
  EXPECT_TRUE(strip.Hits.empty());
}

TEST(NameTailWidth, KeepsTheExtensionAndTwoCodePointsBeforeIt) {
  // For report-2024.md that is .md plus 24, so 5; a.md has just one character to add, so 4. Widths
  // are in columns: two wide characters and .txt make 8. A leading dot, or one in a directory
  // name, starts no extension, and the width is then 5.
  const std::vector<std::pair<std::string, int>> cases = {
      {"report-2024.md", 5}, {"Makefile", 5},   {".bashrc", 5},  {"a.md", 4},
      {"漢字漢.txt", 8},     {"dir.x/file", 5}, {"x.tar.gz", 5},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(render::nameTailWidth(name), want) << name;
}

}  // namespace
