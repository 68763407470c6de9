// Frames go out as their changes: after every frame of a long random session
// the terminal must show exactly what the whole frame would have drawn.
#include <random>

#include "keys.h"
#include "terminal/theme.h"
#include "vok/fixture.h"
#include "vterm_screen.h"

namespace vok::testing {
namespace {

using namespace testkeys;

class FramesTest : public AppTest {
 protected:
  // A theme of 24-bit colours, so every colour change is a long sequence.
  void SetUp() override {
    AppTest::SetUp();
    app->config->Theme = terminal::ApplyTheme("midnight");
  }
  void TearDown() override {
    terminal::ApplyTheme("terminal");
    AppTest::TearDown();
  }
};

TEST_F(FramesTest, ChangesLeaveTheScreenTheWholeFrameWouldHaveDrawn) {
  writeFile(path("code.js"),
            "// a comment\nfunction f(x) {\n  return \"text\" + 42;\n}\n\tconst y = f(1);\n");
  writeFile(path("wide.txt"), "中文の行と漢字 mixed with é and e\xcc\x81 marks\n" + std::string(300, 'w') +
                                  "\nline three\n");
  writeFile(path("notes.md"), "# Title\n\nSome *text* and `code`.\n");
  writeFile(path("dir/inner.txt"), "inner\n");

  int columns = 80, rows = 24;
  app->screen = [&] { return std::pair<int, int>(columns, rows); };
  testvt::Terminal diffed(columns, rows), whole(columns, rows);
  app->writeOut = [&](const std::string& s) { diffed.Feed(s); };
  app->frameTap = [&](const std::string& s) { whole.Feed("\033[0m" + s); };
  ASSERT_TRUE(app->tabs.openFile(path("code.js")));
  app->render();

  // Keys with their weights: mostly typing and moving, now and then a
  // prompt, a menu, the explorer, a tab, a mouse click or a new size.
  const std::vector<std::pair<std::string, int>> keys = {
      {"a", 8}, {"Z", 3}, {"中", 3}, {"é", 2}, {" ", 3}, {kEnter, 3}, {kBackspace, 4}, {"\t", 1},
      {kUp, 5}, {kDown, 5}, {kLeft, 4}, {kRight, 4}, {"\x1b[5~", 2}, {"\x1b[6~", 2}, {kEnd, 2},
      {"\x1b[H", 2}, {"\x1b[1;2C", 3}, {"\x1b[1;2B", 2}, {kDocumentEnd, 1}, {"\x1a", 2}, {"\x19", 1},
      {kCtrlF, 2}, {kCtrlR, 1}, {kEscape, 4}, {kCtrlG, 1}, {"12", 1}, {kCtrlO, 1}, {"wi", 1},
      {"\x05", 2}, {kCtrlL, 2}, {"\x10", 1}, {kCtrlT, 1}, {kCtrlW, 1}, {kCtrlAltUp, 2},
      {kCtrlAltDown, 1}, {"\x1b[1;7D", 1}, {"\x1b[1;7C", 1}, {"\x1b[<0;12;6M\x1b[<0;12;6m", 2},
      {"\x1b[<0;3;2M\x1b[<0;3;2m", 1}, {"\x1b[<65;20;10M", 2}, {"\x1b[<64;20;10M", 1}, {"resize", 1},
  };
  std::vector<int> weights;
  for (const auto& k : keys) weights.push_back(k.second);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::mt19937 rng(2024);
  const std::pair<int, int> sizes[] = {{80, 24}, {100, 30}, {61, 18}, {120, 40}};

  std::string sent;
  for (int i = 0; i < 1500; ++i) {
    const std::string& key = keys[pick(rng)].first;
    if (key == "resize") {
      std::tie(columns, rows) = sizes[rng() % std::size(sizes)];
      diffed.Resize(columns, rows);
      whole.Resize(columns, rows);
    } else {
      type(key);
      if (app->exitStatus) break;
    }
    app->render();
    sent += key == "resize" ? "<resize>" : key;
    const std::string diff = diffed.Difference(whole);
    ASSERT_EQ(diff, "") << "after key " << i << "; keys so far: " << ::testing::PrintToString(sent);
  }
}

}  // namespace
}  // namespace vok::testing
