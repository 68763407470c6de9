// The hex view's operations: typed digits, cursor keys, clicks and the
// per-frame rules (cursor line, scrolling, status text).
#include "render/frame.h"
#include "terminal/terminal.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

class HexTest : public AppTest {
 protected:
  editor::Buffer& open(const std::string& bytes) {
    writeFile(path("data.bin"), bytes);
    EXPECT_TRUE(app->tabs.openFile(path("data.bin")));
    app->hex.hexSel = 0;
    app->hex.hexNibble = -1;
    return buf();
  }
  render::Frame frame(int rows = 24) {
    render::Frame f;
    f.BodyRows = rows - 3;
    app->hex.hexView(buf(), f);
    return f;
  }
  terminal::Key key(const std::string& name, const std::string& value = "") {
    terminal::Key k = terminal::NamedKey(name);
    k.Value = value;
    return k;
  }
};

TEST_F(HexTest, TwoDigitsSetAByteAndAnInvalidOneKeepsThePendingDigit) {
  editor::Buffer& b = open(std::string("\0\0\0", 3));
  app->hex.hexTypeDigit("4");
  EXPECT_EQ(app->hex.hexNibble, 4);
  EXPECT_NE(terminal::StripANSI(frame().PreviewLines->at(0)).find("4_ 00 00"), std::string::npos);
  app->hex.hexTypeDigit("g");
  EXPECT_EQ(st().Message, "Hex editor — type 0-9 a-f to edit the byte");
  EXPECT_EQ(app->hex.hexNibble, 4);
  app->hex.hexTypeDigit("1");
  EXPECT_EQ(st().Message, "Byte set to 0x41");
  EXPECT_EQ(app->hex.hexSel, 1);
  EXPECT_EQ(app->hex.hexNibble, -1);
  app->hex.hexTypeDigit("A0ff");  // upper case counts; several digits apply in order
  EXPECT_EQ(b.Text(), std::string("A\xa0\xff", 3));
  EXPECT_EQ(st().Message, "Byte set to 0xFF");
  EXPECT_EQ(app->hex.hexSel, 3);
  app->hex.hexTypeDigit("12");  // past the end: dropped
  EXPECT_EQ(b.Text(), std::string("A\xa0\xff", 3));
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), std::string("A\xa0\0", 3));
  ASSERT_TRUE(b.Undo());
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), std::string("\0\0\0", 3));
  b.RecomputeDirty();
  EXPECT_FALSE(b.Dirty);
}

TEST_F(HexTest, ADigitInAnEmptyTextIsDroppedSilently) {
  editor::Buffer& b = open("");
  st().Message.clear();
  app->hex.hexTypeDigit("41");
  EXPECT_EQ(b.Text(), "");
  EXPECT_EQ(st().Message, "");
  EXPECT_EQ(b.UndoDepth(), 0u);
  render::Frame f = frame();
  EXPECT_EQ(f.HexStatus, "");
  ASSERT_EQ(f.PreviewLines->size(), 1u);
  EXPECT_EQ(f.PreviewLines->at(0).find("\033[0m"), std::string::npos) << "no cursor cell";
}

TEST_F(HexTest, KeysMoveAndTheFrameClampsAndFollows) {
  open(std::string(1000, 'x'));
  struct Step {
    const char* key;
    int64_t sel;
  } steps[] = {{"end", 999},     {"right", 999}, {"home", 0},      {"left", 0},
               {"down", 16},     {"pagedown", 16 + 16 * 19}, {"up", 16 * 19}, {"backspace", 16 * 19 - 1},
               {"document-end", 999}, {"pageup", 999 - 16 * 19}, {"document-start", 0}};
  for (const Step& s : steps) {
    app->hex.hexNibble = 7;
    ASSERT_TRUE(app->hex.hexKey(key(s.key))) << s.key;
    EXPECT_EQ(app->hex.hexNibble, -1) << s.key;
    frame();
    EXPECT_EQ(app->hex.hexSel, s.sel) << s.key;
  }
  EXPECT_FALSE(app->hex.hexKey(key("enter")));
  app->hex.hexKey(key("end"));
  render::Frame f = frame();
  EXPECT_EQ(f.HexStatus, "0x000003E7 · byte 1000 / 1000 ");
  // 63 lines on 21 rows: the last byte's line is the bottom row.
  EXPECT_EQ(app->previews.previewScroll, 63 - 21);
  EXPECT_EQ(f.PreviewLines->size(), 21u);
  EXPECT_NE(f.PreviewLines->back().find("\033[0m"), std::string::npos) << "cursor cell on the last row";
  // The wheel may scroll away; the view follows the cursor again only when it moves.
  app->previews.previewScroll = 0;
  frame();
  EXPECT_EQ(app->previews.previewScroll, 0);
  app->hex.hexKey(key("left"));
  frame();
  EXPECT_EQ(app->previews.previewScroll, 63 - 21);
}

TEST_F(HexTest, ClicksLandOnBytesInsideTheText) {
  open(std::string(20, 'x'));
  st().TreeFocused = true;
  app->hex.hexNibble = 3;
  EXPECT_TRUE(app->hex.hexClick(36, 0));  // first digit of byte 8
  EXPECT_EQ(app->hex.hexSel, 8);
  EXPECT_EQ(app->hex.hexNibble, -1);
  EXPECT_FALSE(st().TreeFocused);
  EXPECT_TRUE(app->hex.hexClick(62 + 3, 1));  // character of byte 16 + 3
  EXPECT_EQ(app->hex.hexSel, 19);
  EXPECT_FALSE(app->hex.hexClick(62 + 4, 1));  // past the last byte
  EXPECT_FALSE(app->hex.hexClick(35, 0));      // the gap between the halves
  EXPECT_EQ(app->hex.hexSel, 19);
}

// Through the key dispatch: what the hex view takes, what it refuses, undo
// and redo through the edit guard, pasted digits, and the reset on a tab switch.
TEST_F(HexTest, KeysPasteUndoAndTabSwitchesReachTheView) {
  editor::Buffer& b = open(std::string("\0\1\2\3", 4));
  EXPECT_EQ(st().Message, "Binary file — hex view (Ctrl+H forces text)");
  app->render();
  type("\r");
  EXPECT_EQ(st().Message, "Hex editor — type hex digits to edit · Ctrl+H for text");
  type("\x1b[C" "41");
  EXPECT_EQ(b.Text(), std::string("\0A\2\3", 4));
  type("\x1b[200~42 43\x1b[201~");  // pasted: the space only earns the hint
  EXPECT_EQ(b.Text(), std::string("\0ABC", 4));
  type("\x1a");
  EXPECT_EQ(b.Text(), std::string("\0AB\3", 4));
  type("\x19");
  EXPECT_EQ(b.Text(), std::string("\0ABC", 4));
  EXPECT_EQ(app->hex.hexSel, 4) << "the frame clamps it";
  app->render();
  EXPECT_EQ(app->hex.hexSel, 3);

  type("\x14");  // a new tab, then back: the hex cursor starts over
  app->render();
  type("\x08");
  EXPECT_EQ(st().Message, "Hex editor on");
  app->render();
  type("\x08");
  EXPECT_EQ(st().Message, "Hex editor off");
  st().Active = 0;
  app->render();
  EXPECT_EQ(app->hex.hexSel, 0);
}

// The preview cache is keyed by the buffer's version: a byte set (or taken
// back) in the hex editor must not leave another preview of the tab stale.
TEST_F(HexTest, APreviewShownAfterByteEditsShowsTheBytesOfNow) {
  AppTest::open("r.md", "# Alpha\n");
  type("\x04");  // Ctrl+D: rendered
  auto has = [&](const std::string& word) {
    for (const std::string& l : shown()) {
      if (l.find(word) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(has("Alpha"));
  type("\x08" "\x1b[C\x1b[C" "42" "\x08");  // hex, "A" becomes "B", back to the preview
  EXPECT_TRUE(has("Blpha"));
  type("\x08" "\x1a" "\x08");  // undone in the hex editor
  EXPECT_TRUE(has("Alpha"));
}

}  // namespace
}  // namespace vok::testing
