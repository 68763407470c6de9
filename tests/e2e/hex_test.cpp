// The hex view through the real program: a binary file opens as a dump, two
// typed digits set a byte, undo takes it back, the save writes exactly the
// bytes shown, a carriage return set in a text file stays one byte, Ctrl+H
// switches any file in and out, and a click puts the cursor on a byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

Options openIn(const TempDir& dir, const std::string& file) {
  Options o;
  o.cwd = dir.path();
  o.args = {file};
  return o;
}

bool shows(const Session& s, const std::string& text) { return s.ScreenText().find(text) != std::string::npos; }

TEST(Hex, BinaryFileOpensAsADumpAndTypedDigitsSetBytesThatSaveAndUndo) {
  TempDir dir;
  const std::string original("\x00\x01\x02\x03" "ABCD\r\n\r\x7f", 12);
  const std::string file = dir.Write("data.bin", original);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitForText("Binary file — hex view (Ctrl+H forces text)")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("00000000  00 01 02 03 41 42 43 44  0d 0a 0d 7f")) << s.Dump();
  EXPECT_TRUE(shows(s, "│····ABCD····")) << s.Dump();

  s.Send("4");
  ASSERT_TRUE(s.WaitForText("00000000  4_ 01 02")) << s.Dump();
  s.Send("g");
  ASSERT_TRUE(s.WaitForText("Hex editor — type 0-9 a-f to edit the byte")) << s.Dump();
  EXPECT_TRUE(shows(s, "00000000  4_ 01 02")) << "the first digit stays pending\n" << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForText("Byte set to 0x41")) << s.Dump();
  EXPECT_TRUE(shows(s, "00000000  41 01 02")) << s.Dump();
  s.Send("0a");  // a line feed typed over byte 1
  ASSERT_TRUE(s.WaitForText("Byte set to 0x0A")) << s.Dump();

  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved data.bin")) << s.Dump();
  std::string want = original;
  want[0] = 'A';
  want[1] = '\n';
  EXPECT_EQ(ReadFile(file), want);

  s.Send(kCtrlZ);
  ASSERT_TRUE(s.WaitForText("00000000  41 01 02")) << s.Dump();
  s.Send(kCtrlZ);
  ASSERT_TRUE(s.WaitForText("00000000  00 01 02")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitFor([&] { return ReadFile(file) == original; })) << s.Dump();
}

TEST(Hex, CarriageReturnSetInATextFileStaysOneByte) {
  TempDir dir;
  const std::string file = dir.Write("notes.txt", "ab\ncd\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlH);
  ASSERT_TRUE(s.WaitForText("Hex editor on")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("00000000  61 62 0a 63 64 0a")) << s.Dump();
  s.Send(kRight);
  s.Send("0d");
  ASSERT_TRUE(s.WaitForText("Byte set to 0x0D")) << s.Dump();
  EXPECT_TRUE(shows(s, "00000000  61 0d 0a 63 64 0a")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved notes.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "a\r\ncd\n");
  s.Send(kCtrlH);
  ASSERT_TRUE(s.WaitForText("Hex editor off")) << s.Dump();
  EXPECT_FALSE(shows(s, "00000000")) << s.Dump();
}

TEST(Hex, EndShowsTheLastByteInTheStatusBar) {
  TempDir dir;
  std::string bytes(1000, 'x');
  bytes[0] = '\0';
  const std::string file = dir.Write("k.bin", bytes);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitForText("000000f0")) << s.Dump();
  s.Send(kRight);  // the opening notice stands until a key
  ASSERT_TRUE(s.WaitForText("0x00000001 · byte 2 / 1000")) << s.Dump();
  s.Send(kEnd);
  ASSERT_TRUE(s.WaitForText("0x000003E7 · byte 1000 / 1000")) << s.Dump();
  EXPECT_TRUE(shows(s, "000003e0")) << "the last line is on screen\n" << s.Dump();
}

TEST(Hex, AClickOnADigitOrACharacterMovesTheCursorThere) {
  TempDir dir;
  std::string bytes(40, 'z');
  bytes[0] = '\0';
  const std::string file = dir.Write("c.bin", bytes);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitForText("00000010")) << s.Dump();
  s.Send(kRight);  // the opening notice stands until a key
  ASSERT_TRUE(s.WaitForText("0x00000001 · byte 2 / 40")) << s.Dump();
  // The dump's second line: where its offset starts is column 1 of the dump.
  int row = -1, col = -1;
  for (int r = 0; r < 24 && row < 0; ++r) {
    for (int c = 0; c + 8 <= 80; ++c) {
      std::string run;
      for (int k = 0; k < 8; ++k) run += s.CellAt(r, c + k).text;
      if (run == "00000010") {
        row = r;
        col = c;
        break;
      }
    }
  }
  ASSERT_GE(row, 0) << s.Dump();
  auto click = [&](int x) {
    // Screen columns are 1-based in mouse reports; dump column x sits at col - 1 + x (0-based).
    const std::string at = std::to_string(col + x) + ";" + std::to_string(row + 1);
    s.Send("\033[<0;" + at + "M\033[<0;" + at + "m");
  };
  click(11 + 3 * 3 + 1);  // second digit of byte 3
  ASSERT_TRUE(s.WaitForText("0x00000013 · byte 20 / 40")) << s.Dump();
  click(62 + 9);  // character of byte 9
  ASSERT_TRUE(s.WaitForText("0x00000019 · byte 26 / 40")) << s.Dump();
}

}  // namespace
