// The about screen: opening, stepping, resizing, the card after a second,
// and leaving it.
#include "keys.h"
#include "render/frame.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

// Replaces the app's clock and screen size with two members. The functions read them at each call,
// so a test moves time or resizes the screen by plain assignment.
class AboutTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->now = [this] { return clock; };
    app->screen = [this] { return size; };
  }

  SystemTime clock = SystemTime(std::chrono::seconds(1'800'000'000));
  std::pair<int, int> size{80, 24};
};

// The picture as text: one glyph and one level digit per cell.
std::string picture(const matrixrain::Rain& rain) {
  std::string out;
  for (const auto& row : rain.Cells()) {
    for (const matrixrain::Cell& c : row) {
      // The narrowing cast can make different glyphs look alike, which is acceptable because the
      // text is only compared with other pictures. A row of 80 cells gives 160 characters and a
      // line feed.
      out += c.Rune == 0 ? ' ' : static_cast<char>(c.Rune);
      out += static_cast<char>('0' + c.Level);
    }
    out += '\n';
  }
  return out;
}

TEST_F(AboutTest, OpensOverTheEditorAndShowsTheCardAfterASecond) {
  st().Tabs.push_back(editor::NewBuffer("", editor::SharedText("hello\n")));
  // Set beforehand so that the check below proves that opening clears it.
  st().Message = "Saved";
  app->about.showAbout();
  EXPECT_EQ(st().Mode, app::mode::kAbout);
  EXPECT_EQ(st().Message, "");
  ASSERT_TRUE(app->about.rain);
  EXPECT_TRUE(app->about.rainTicker);

  // Only the animation fills the frame record; nothing behind it is laid out.
  render::Frame f = app->syncViewport(80, 24);
  EXPECT_EQ(f.Version, "0.1.1 (build 20260915A)");
  EXPECT_EQ(f.Columns, 80);
  EXPECT_EQ(f.Rows, 24);
  ASSERT_EQ(f.RainCells.size(), 24u);
  EXPECT_EQ(f.RainCells.front().size(), 80u);
  EXPECT_EQ(f.Buffer, nullptr);
  EXPECT_EQ(f.BodyRows, 0);
  EXPECT_TRUE(f.CardLines.empty()) << "the first second shows only the rain";

  std::string frame;  // as composed, before it is reduced to its changes
  // The tap overwrites frame at every render, so each search below sees the latest picture only.
  app->frameTap = [&](const std::string& s) { frame = s; };
  app->render();
  // The prefix hides the cursor, clears the screen and moves to the top left corner.
  EXPECT_EQ(frame.rfind("\033[?25l\033[2J\033[H", 0), 0u) << "the whole screen is the about screen";
  EXPECT_EQ(frame.find("Vokapad"), std::string::npos);

  // Exactly one second is enough: the card appears at the limit, not after it.
  clock += std::chrono::seconds(1);
  EXPECT_EQ(app->about.aboutCardLines(),
            (std::vector<std::string>{"VOK is Vokapad", "Version 0.1.1", "Build 20260915A"}));
  app->render();
  for (const char* line : {"VOK is Vokapad", "Version 0.1.1", "Build 20260915A"}) {
    EXPECT_NE(frame.find(line), std::string::npos) << line;
  }
}

TEST_F(AboutTest, StepsTheRainAndRebuildsItWhenTheScreenIsResized) {
  app->about.showAbout();
  const std::string before = picture(*app->about.rain);
  bool changed = false;
  // A single tick may move nothing, so up to three are allowed and the loop ends at the first
  // change.
  for (int i = 0; i < 3 && !changed; ++i) {
    EXPECT_TRUE(app->about.stepAbout());
    changed = picture(*app->about.rain) != before;
  }
  EXPECT_TRUE(changed) << "every drop moves at least once in three ticks";

  // Nothing announces the new size. The next step notices it and rebuilds the rain to match.
  size = {100, 30};
  EXPECT_TRUE(app->about.stepAbout());
  EXPECT_EQ(app->about.rain->Width(), 100);
  EXPECT_EQ(app->about.rain->Height(), 30);
  EXPECT_EQ(app->about.rainWidth, 100);
  EXPECT_EQ(app->about.rainHeight, 30);
  EXPECT_EQ(app->syncViewport(100, 30).RainCells.size(), 30u);
}

TEST_F(AboutTest, TheSameClockGivesTheSameRain) {
  app->about.showAbout();
  // The second app shares the fixture's clock and size, so both open at the same moment.
  auto other = newApp();
  other->now = app->now;
  other->screen = app->screen;
  other->about.showAbout();
  EXPECT_EQ(picture(*app->about.rain), picture(*other->about.rain));
  // Only the second app is opened again, so the first keeps the rain of the earlier time. One
  // nanosecond is enough to change it.
  clock += std::chrono::nanoseconds(1);
  other->about.showAbout();
  EXPECT_NE(picture(*app->about.rain), picture(*other->about.rain))
      << "the seed is the time of opening";
}

TEST_F(AboutTest, LeavingStopsTheTicker) {
  struct Case {
    const char* what;
    std::string bytes;
    bool closes;
  } cases[] = {
      {"a key", "x", true},
      {"escape", testkeys::kEscape, true},
      {"ctrl-q does not quit from here", testkeys::kCtrlQ, true},
      {"a wheel turn", "\033[<64;10;5M", true},
      {"a button release", "\033[<0;10;5m", false},
  };
  // In the mouse reports a final 'M' is a press or wheel turn and a final 'm' a release. The
  // release is the one input here that leaves the screen open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->about.showAbout();
    type(c.bytes);
    EXPECT_FALSE(app->exitStatus);
    if (c.closes) {
      EXPECT_EQ(st().Mode, app::mode::kNormal);
      EXPECT_FALSE(app->about.rain);
      EXPECT_FALSE(app->about.rainTicker);
    } else {
      EXPECT_EQ(st().Mode, app::mode::kAbout);
      EXPECT_TRUE(app->about.rainTicker);
    }
    // Returns to a closed screen for the next case. After most cases it is closed already, so
    // closing twice has to work.
    app->about.closeAbout();
  }
}

TEST_F(AboutTest, ATickAfterTheModeChangedClosesTheScreen) {
  app->about.showAbout();
  // The mode changes without closeAbout, as if another screen had taken over. The next step must
  // then drop the rain and the ticker but leave the new mode alone.
  st().Mode = app::mode::kSettings;
  EXPECT_FALSE(app->about.stepAbout());
  EXPECT_FALSE(app->about.rain);
  EXPECT_FALSE(app->about.rainTicker);
  EXPECT_EQ(st().Mode, app::mode::kSettings) << "only the about mode is left by closing";

  // Without the animation the ticker has nothing to step either.
  app->about.showAbout();
  // Here the mode is still the about mode, so the step that finds no rain also goes back to
  // normal.
  app->about.rain.reset();
  EXPECT_FALSE(app->about.stepAbout());
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_FALSE(app->about.rainTicker);
}

}  // namespace
}  // namespace vok::testing
