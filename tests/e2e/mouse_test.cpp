// The mouse in the real program: SGR reports written to its terminal, the
// answer read off the screen. Clicks, drags and the wheel in the text, the
// explorer, the tab strip and on the explorer's edge.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace {

using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

// SGR mouse reports at a 1-based column and row.
std::string report(int button, int col, int row, char end) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + end;
}
std::string press(int col, int row) { return report(0, col, row, 'M'); }
std::string motion(int col, int row) { return report(32, col, row, 'M'); }
std::string release(int col, int row) { return report(0, col, row, 'm'); }
std::string click(int col, int row) { return press(col, row) + release(col, row); }
std::string wheelDown(int col, int row) { return report(65, col, row, 'M'); }

// The 1-based screen column where `text` starts on 0-based screen row `row`,
// or 0. Every cell before it holds one narrow character.
int columnOf(const Session& s, int row, const std::string& text) {
  const std::string line = s.Row(row);
  const size_t at = line.find(text);
  if (at == std::string::npos) return 0;
  int col = 1;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
  }
  return col;
}

Options inFolder(const TempDir& dir, const std::string& arg) {
  Options o;
  o.cwd = dir.path();
  o.args = {arg};
  return o;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Mouse, WheelScrollsClickPlacesTheCursorDragSelects) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string file = dir.Write("sixty.txt", text);
  Session s(inFolder(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(endsWith(s.Row(2), "line 1")) << s.Dump();

  s.Send(wheelDown(40, 10) + wheelDown(40, 10) + wheelDown(40, 10));
  ASSERT_TRUE(s.WaitFor([&] { return endsWith(s.Row(2), "line 4"); })) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Ln 1, Col 1")) << "the cursor stays where it was\n" << s.Dump();

  // 61 lines: a gutter of 5, so text column c is screen column c + 6. Row 5
  // shows the third line in view, "line 6".
  s.Send(click(8, 5));
  ASSERT_TRUE(s.WaitForText("Ln 6, Col 3")) << s.Dump();
  EXPECT_TRUE(endsWith(s.Row(2), "line 4")) << "a click in view does not scroll\n" << s.Dump();

  s.Send(press(8, 5) + motion(9, 6) + motion(8, 7) + release(8, 7));
  ASSERT_TRUE(s.WaitForText(" selected")) << s.Dump();
  s.Send("X");  // replaces "ne 6\nline 7\nli"
  ASSERT_TRUE(s.WaitFor([&] { return endsWith(s.Row(4), "liXne 8"); })) << s.Dump();
}

TEST(Mouse, ExplorerOpensTabsSwitchReorderAndClose) {
  TempDir dir;
  dir.Write("a.txt", "alpha\n");
  dir.Write("b.txt", "bravo\n");
  dir.Write("c.txt", "charlie\n");
  Session s(inFolder(dir, "."));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    int row = -1;
    ASSERT_TRUE(s.WaitFor([&] {
      for (int r = 2; r < 23 && row < 0; ++r) {
        if (columnOf(s, r, name) > 0 && columnOf(s, r, name) < 24) row = r;
      }
      return row >= 0;
    })) << s.Dump();
    s.Send(click(5, row + 1) + click(5, row + 1));  // a double click opens
    ASSERT_TRUE(s.WaitForText(std::string("Opened ") + name)) << s.Dump();
  }
  auto strip = [&] { return s.Row(1); };
  ASSERT_LT(strip().find("a.txt"), strip().find("b.txt")) << s.Dump();
  ASSERT_LT(strip().find("b.txt"), strip().find("c.txt")) << s.Dump();

  s.Send(click(columnOf(s, 1, "a.txt"), 2));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(2).find("alpha") != std::string::npos; })) << s.Dump();

  // Dragged over b and c, a ends up last.
  const int a = columnOf(s, 1, "a.txt"), b = columnOf(s, 1, "b.txt"), c = columnOf(s, 1, "c.txt");
  s.Send(press(a, 2));
  s.Send(motion(b, 2));
  ASSERT_TRUE(s.WaitFor([&] { return strip().find("b.txt") < strip().find("a.txt"); })) << s.Dump();
  s.Send(motion(c, 2) + release(c, 2));
  ASSERT_TRUE(s.WaitFor([&] {
    return strip().find("b.txt") < strip().find("c.txt") &&
           strip().find("c.txt") < strip().find("a.txt");
  })) << s.Dump();
  EXPECT_NE(s.Row(2).find("alpha"), std::string::npos) << "the dragged tab stays active\n"
                                                       << s.Dump();

  // The "×" after a name closes that tab.
  const int close = columnOf(s, 1, "c.txt ×") + 6;
  s.Send(click(close, 2));
  ASSERT_TRUE(s.WaitFor([&] { return strip().find("c.txt") == std::string::npos; })) << s.Dump();
  EXPECT_NE(strip().find("b.txt"), std::string::npos) << s.Dump();
  EXPECT_NE(strip().find("a.txt"), std::string::npos) << s.Dump();
}

TEST(Mouse, DraggingTheExplorerEdgeResizesThePanel) {
  TempDir dir;
  dir.Write("notes.txt", "");
  Session s(inFolder(dir, "."));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_EQ(columnOf(s, 5, "│"), 24) << s.Dump();

  s.Send(press(24, 6) + motion(28, 6) + motion(31, 6) + release(31, 6));
  ASSERT_TRUE(s.WaitFor([&] { return columnOf(s, 5, "│") == 31; })) << s.Dump();
  ASSERT_TRUE(s.WaitFor([&] {
    return ReadFile(s.Home() + "/.config/vok/settings.json").find("\"treeWidth\": 31") !=
           std::string::npos;
  })) << ReadFile(s.Home() + "/.config/vok/settings.json");
}

}  // namespace
