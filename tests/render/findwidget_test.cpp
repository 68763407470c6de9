/*
 * Checks the find widget's drawn text and click targets against exact strings. A test fills the
 * find fields of a fresh state, renders the widget for a given screen width and passes the text
 * through Show(), which turns escape codes into names. Show() reads the terminal's current theme,
 * so midnight has to be applied before it runs. Columns count from 1, and both ends of a hit
 * belong to it.
 */
#include "render/find.h"

#include <gtest/gtest.h>

#include "render/show.h"

namespace {

using rendertest::Show;

class FindWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::UseMidnight(); }
  std::vector<std::string> actions(const render::FindWidget& w) {
    std::vector<std::string> out;
    for (const auto& h : w.Hits) out.emplace_back(app::FindActionName(h.Action));
    return out;
  }
  app::State state;
};

TEST_F(FindWidgetTest, CollapsedGolden) {
  state.Prompt = "ab";
  state.FindTotal = 3;
  state.ResultIndex = 1;
  const render::FindWidget w = render::RenderFindWidget(state, 100, rendertest::Midnight());
  // The 44-cell field covers columns 45 to 88, and the 12 cells after it end at column 100.
  // ResultIndex counts from 0, so 1 shows as 2/3. The cursor lands at 45 + 2 = 47, just after the
  // query.
  EXPECT_EQ(Show(w.Text), "@3,43[Raised]<Cyan><b>› [Panel]<Ink>ab" + std::string(42, ' ') +
                              "[Raised]<Muted> 2/3  ↑ ↓ × ~@3,47\033[?25h");
  EXPECT_EQ(actions(w), (std::vector<std::string>{"toggle", "find", "previous", "next", "close"}));
  const std::vector<std::pair<int64_t, int64_t>> spans = {
      {43, 44}, {45, 88}, {95, 95}, {97, 97}, {99, 99}};
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(w.Hits[i].Row, 3);
    EXPECT_EQ(w.Hits[i].Start, spans[i].first) << w.Hits[i].Action;
    EXPECT_EQ(w.Hits[i].End, spans[i].second) << w.Hits[i].Action;
  }
}

TEST_F(FindWidgetTest, ExpandedWithTheReplaceFieldActive) {
  state.Prompt = "ab";
  state.FindExpanded = true;
  state.FindField = app::FindFocus::kReplace;
  const render::FindWidget w = render::RenderFindWidget(state, 100, rendertest::Midnight());
  // Only the active field gets the Panel background. The replacement is empty, so its placeholder
  // shows and the cursor stays on the field's first cell.
  EXPECT_EQ(Show(w.Text), "@3,43[Raised]<Cyan><b>⌄ [Raised]<Muted>ab" + std::string(42, ' ') +
                              "[Raised]<Muted> 0/0  ↑ ↓ × ~"
                              "@4,43[Raised]  [Panel]<Ink>Replace" +
                              std::string(41, ' ') + "[Raised]<Muted> ↵  all ~@4,45\033[?25h");
  ASSERT_EQ(w.Hits.size(), 8u);
  EXPECT_EQ(w.Hits[5].Action, app::FindAction::kReplaceField);
  EXPECT_EQ(w.Hits[5].Start, 45);
  EXPECT_EQ(w.Hits[5].End, 92);  // 48 wide
  EXPECT_EQ(w.Hits[6].Action, app::FindAction::kReplace);
  EXPECT_EQ(w.Hits[6].Start, 94);
  EXPECT_EQ(w.Hits[7].Action, app::FindAction::kReplaceAll);
  EXPECT_EQ(w.Hits[7].Start, 97);
  EXPECT_EQ(w.Hits[7].End, 99);
}

TEST_F(FindWidgetTest, EmptyQueryNarrowScreenAndLongQuery) {
  state.FindTotal = 1;  // left from an earlier search
  state.ResultIndex = 0;
  render::FindWidget w = render::RenderFindWidget(state, 30, rendertest::Midnight());
  // Without a query the leftover total is ignored. The cells add up to the screen width: 2 + 16 +
  // 12 = 30.
  EXPECT_EQ(Show(w.Text), "@3,1[Raised]<Cyan><b>› [Panel]<Ink>Find" + std::string(12, ' ') +
                              "[Raised]<Muted> 0/0  ↑ ↓ × ~@3,3\033[?25h");

  state.Prompt = "abcdefghijklmnopqrstuvwxyz";
  w = render::RenderFindWidget(state, 30, rendertest::Midnight());
  // Fifteen letters and the ellipsis fill the 16-cell field, and the cursor stops on its last
  // cell, column 18.
  EXPECT_NE(Show(w.Text).find("[Panel]<Ink>abcdefghijklmno…[Raised]"), std::string::npos);
  EXPECT_EQ(Show(w.Text).substr(Show(w.Text).size() - 11), "@3,18\033[?25h");
}

TEST_F(FindWidgetTest, WhileABigTextIsCountedTheCounterSaysSo) {
  state.Prompt = "ab";
  state.FindTotal = -1;
  state.ResultIndex = -1;
  EXPECT_NE(Show(render::RenderFindWidget(state, 100, rendertest::Midnight()).Text).find("[Raised]<Muted> …  ↑ ↓ × ~"), std::string::npos);
}

TEST_F(FindWidgetTest, HostileQueryIsSanitised) {
  state.Prompt = "x\033]0;owned\007";
  const std::string text = render::RenderFindWidget(state, 80, rendertest::Midnight()).Text;
  EXPECT_EQ(text.find("\033]"), std::string::npos);
  EXPECT_EQ(text.find('\007'), std::string::npos);
}

}  // namespace
