// Key dispatch and the editor layer, driven with the bytes a terminal sends.
#include "vok/fixture.h"
#include "keys.h"

namespace vok::testing {
namespace {

using namespace testkeys;

// Newlines go between the numbers, not after the last, so n numbers make exactly n lines and row i
// holds the text i: 3 gives "0\n1\n2".
std::string numberedLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::to_string(i);
  return text;
}

TEST_F(AppTest, WithoutTabsOnlyListedKeysActAndCtrlTOpensOne) {
  type("abc\x1a");  // letters and Ctrl+Z: ignored
  EXPECT_TRUE(st().Tabs.empty());
  EXPECT_EQ(st().Message, "");
  // The literal is split because a hex escape takes in the hex digits that follow it: "\x14abc"
  // would be read as one escape, not Ctrl+T and three letters.
  type("\x14" "abc");
  ASSERT_EQ(st().Tabs.size(), 1u);
  EXPECT_EQ(buf().Text(), "abc");
  // One press more than the letters typed, so the last finds nothing left to undo however the
  // letters were grouped.
  type("\x1a\x1a\x1a\x1a");
  EXPECT_EQ(st().Message, "Nothing to undo");
}

TEST_F(AppTest, CtrlQInsideAPromptLeavesItAndAsksAboutUnsavedText) {
  // Ctrl+T, the letter x, Ctrl+O. The x makes the tab unsaved, which is why Ctrl+Q asks first.
  type("\x14x\x0f");
  ASSERT_EQ(st().Mode, app::mode::kOpen);
  type("\x11");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(st().Confirm, "quit");
  // Tests that no exit status is set at all; the status 0 expected after the second Ctrl+Q is a
  // set one.
  EXPECT_FALSE(app->exitStatus);
  type("\x11");
  EXPECT_EQ(app->exitStatus, 0);
}

TEST_F(AppTest, PlainMovementFirstDropsTheSelection) {
  writeFile(path("t.txt"), "hello\nworld");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  type("\x1b[1;2C\x1b[1;2C");  // Shift+Right twice
  EXPECT_TRUE(buf().HasSelection());
  type(kLeft);
  EXPECT_FALSE(buf().HasSelection());
  EXPECT_EQ(buf().Col, 2) << "the cursor stays where it was";
  type(kLeft);
  EXPECT_EQ(buf().Col, 1);
}

TEST_F(AppTest, EdgesOfTheFileAndOfLines) {
  writeFile(path("t.txt"), "abc\ndefg");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  // Moves off column 0 first, so the Up that follows has a column to reset.
  type(kRight);
  type(kUp);
  EXPECT_EQ(buf().Col, 0) << "Up on the first line goes to its start";
  type(std::string(kLeft));
  EXPECT_EQ(buf().Row, 0);
  type("\x1b[F" + std::string(kRight));  // End, Right: next line start
  EXPECT_EQ(buf().Row, 1);
  EXPECT_EQ(buf().Col, 0);
  type(kDown);
  EXPECT_EQ(buf().Col, 4) << "Down on the last line goes to its end";
  type("\x1b[1;6A");  // Ctrl+Shift+Up: document start, selecting
  EXPECT_EQ(buf().Row, 0);
  EXPECT_EQ(buf().SelectedText(), "abc\ndefg");
}

TEST_F(AppTest, FoldedLinesAreSkippedByEveryMovement) {
  writeFile(path("t.txt"), "head\n  a\n  b\ntail\nlast");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  // Folding row 0 hides the two indented rows, so Down goes from row 0 straight to row 3.
  buf().ToggleFold(0, app->config->TabSize);
  type(std::string(kDown));
  EXPECT_EQ(buf().Row, 3);
  type(kLeft);
  EXPECT_EQ(buf().Row, 0) << "Left at column 0 goes to the previous visible line";
  EXPECT_EQ(buf().Col, 4);
  type(kRight);
  EXPECT_EQ(buf().Row, 3);
  type("\x1b[6~");  // Page Down stops at the last visible line
  EXPECT_EQ(buf().Row, 4);
}

TEST_F(AppTest, HeldArrowAcceleratesAfterTenKeysAndAPauseResetsIt) {
  writeFile(path("t.txt"), numberedLines(200));
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  SystemTime t = SystemTime() + std::chrono::hours(1);
  // The program reads t by reference, so raising t moves its clock on without any waiting.
  app->now = [&] { return t; };
  for (int i = 0; i < 10; ++i) {
    t += std::chrono::milliseconds(150);
    type(kDown);
  }
  EXPECT_EQ(buf().Row, 10);
  // A gap of exactly 200 ms still belongs to the streak, so row 10 becomes 13; the 201 ms further
  // down breaks it.
  t += std::chrono::milliseconds(200);
  type(kDown);
  EXPECT_EQ(buf().Row, 13) << "the eleventh key of a streak moves three lines";
  t += std::chrono::milliseconds(201);
  type(kDown);
  EXPECT_EQ(buf().Row, 14) << "a pause starts a new streak";
  t += std::chrono::milliseconds(10);
  type(kUp);
  EXPECT_EQ(buf().Row, 13) << "another arrow starts a new streak";
}

TEST_F(AppTest, PageKeysMoveByTheBodyHeight) {
  writeFile(path("t.txt"), numberedLines(100));
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  type("\x1b[6~");
  EXPECT_EQ(buf().Row, 19) << "24 rows: a page is 24 - 4 - 1 lines";
  // Without the toolbar a page is one line longer: 20 lines, so 19 becomes 39 and Page Up returns
  // to 19.
  app->config->PowerUser = true;
  type("\x1b[6~");
  EXPECT_EQ(buf().Row, 39);
  type("\x1b[5~");
  EXPECT_EQ(buf().Row, 19);
}

TEST_F(AppTest, EditingKeysAndUndoRedo) {
  type("\x14" "ab\r\tc");
  EXPECT_EQ(buf().Text(), "ab\n  c");
  type("\x1b[Z");  // Shift+Tab unindents
  EXPECT_EQ(buf().Text(), "ab\nc");
  type("\x1a");
  EXPECT_EQ(buf().Text(), "ab\n  c");
  type("\x19");
  EXPECT_EQ(buf().Text(), "ab\nc");
  type("\x01");
  EXPECT_EQ(buf().SelectedText(), "ab\nc");
  type("\x7f");
  EXPECT_EQ(buf().Text(), "");
}

TEST_F(AppTest, MenusIgnoreTypingAndLeaveOnEscape) {
  type("\x14");
  st().Mode = app::mode::kHelpMenu;
  type("x");
  EXPECT_EQ(st().Mode, app::mode::kHelpMenu);
  // Help is the last menu of the ring, so one step to the right lands on the settings.
  type(kRight);
  EXPECT_EQ(st().Mode, app::mode::kSettings) << "Right moves along the toolbar menus, wrapping";
  type("\x1b");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(buf().Text(), "");
}

}  // namespace
}  // namespace vok::testing
