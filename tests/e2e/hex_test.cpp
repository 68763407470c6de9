// The hex view through the real program: a binary file opens as a dump, two
// typed digits set a byte, undo takes it back, the save writes exactly the
// bytes shown, a carriage return set in a text file stays one byte, Ctrl+H
// switches any file in and out, and a click puts the cursor on a byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

e2e::Options openIn(const TempDir& dir, const std::string& file) {
  e2e::Options o;
  o.cwd = dir.path();
  o.args = {file};
  return o;
}

// A file written into a fresh folder and the program started on it.
struct Opened {
  TempDir dir;
  std::string file;
  Session s;
  Opened(const std::string& name, const std::string& bytes)
      : file(dir.Write(name, bytes)), s(openIn(dir, file)) {}

  bool shows(const std::string& text) const { return s.ScreenText().find(text) != std::string::npos; }
  // The opening notice stands until a key: one step right brings the status text.
  bool movedOnce(const std::string& total) {
    s.Send(kRight);
    return s.WaitForText("0x00000001 · byte 2 / " + total);
  }
};

TEST(Hex, BinaryFileOpensAsADumpAndTypedDigitsSetBytesThatSaveAndUndo) {
  const std::string original("\x00\x01\x02\x03" "ABCD\r\n\r\x7f", 12);
  Opened o("data.bin", original);
  Session& s = o.s;
  ASSERT_TRUE(s.WaitForText("Binary file — hex view (Ctrl+H forces text)")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("00000000  00 01 02 03 41 42 43 44  0d 0a 0d 7f")) << s.Dump();
  EXPECT_TRUE(o.shows("│····ABCD····")) << s.Dump();

  s.Send("4");
  ASSERT_TRUE(s.WaitForText("00000000  4_ 01 02")) << s.Dump();
  s.Send("g");
  ASSERT_TRUE(s.WaitForText("Hex editor — type 0-9 a-f to edit the byte")) << s.Dump();
  EXPECT_TRUE(o.shows("00000000  4_ 01 02")) << "the first digit stays pending\n" << s.Dump();
  s.Send("1");
  ASSERT_TRUE(s.WaitForText("Byte set to 0x41")) << s.Dump();
  EXPECT_TRUE(o.shows("00000000  41 01 02")) << s.Dump();
  s.Send("0a");  // a line feed typed over byte 1
  ASSERT_TRUE(s.WaitForText("Byte set to 0x0A")) << s.Dump();

  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved data.bin")) << s.Dump();
  std::string want = original;
  want[0] = 'A';
  want[1] = '\n';
  EXPECT_EQ(ReadFile(o.file), want);

  s.Send(kCtrlZ);
  ASSERT_TRUE(s.WaitForText("00000000  41 01 02")) << s.Dump();
  s.Send(kCtrlZ);
  ASSERT_TRUE(s.WaitForText("00000000  00 01 02")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitFor([&] { return ReadFile(o.file) == original; })) << s.Dump();
}

TEST(Hex, CarriageReturnSetInATextFileStaysOneByte) {
  Opened o("notes.txt", "ab\ncd\n");
  Session& s = o.s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlH);
  ASSERT_TRUE(s.WaitForText("Hex editor on")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("00000000  61 62 0a 63 64 0a")) << s.Dump();
  s.Send(kRight);
  s.Send("0d");
  ASSERT_TRUE(s.WaitForText("Byte set to 0x0D")) << s.Dump();
  EXPECT_TRUE(o.shows("00000000  61 0d 0a 63 64 0a")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved notes.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(o.file), "a\r\ncd\n");
  s.Send(kCtrlH);
  ASSERT_TRUE(s.WaitForText("Hex editor off")) << s.Dump();
  EXPECT_FALSE(o.shows("00000000")) << s.Dump();
}

// The dump is the file's bytes, its line endings included: a CRLF file shows
// 0d 0a, lines of progress ended by a lone "\r" stay so, and a byte set
// between them changes that byte alone.
TEST(Hex, LineEndingsAreTheFilesOwnBytes) {
  Opened o("progress.log", "10%\r20%\rok\r\n");
  Session& s = o.s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlH);
  ASSERT_TRUE(s.WaitForText("00000000  31 30 25 0d 32 30 25 0d  6f 6b 0d 0a")) << s.Dump();
  for (int i = 0; i < 3; ++i) s.Send(kRight);
  s.Send("0a");  // the first "\r" becomes "\n"
  ASSERT_TRUE(s.WaitForText("Byte set to 0x0A")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved progress.log")) << s.Dump();
  EXPECT_EQ(ReadFile(o.file), "10%\n20%\rok\r\n");
}

TEST(Hex, EndShowsTheLastByteInTheStatusBar) {
  std::string bytes(1000, 'x');
  bytes[0] = '\0';
  Opened o("k.bin", bytes);
  ASSERT_TRUE(o.s.WaitForText("000000f0")) << o.s.Dump();
  ASSERT_TRUE(o.movedOnce("1000")) << o.s.Dump();
  o.s.Send(kEnd);
  ASSERT_TRUE(o.s.WaitForText("0x000003E7 · byte 1000 / 1000")) << o.s.Dump();
  EXPECT_TRUE(o.shows("000003e0")) << "the last line is on screen\n" << o.s.Dump();
}

TEST(Hex, DigitsTypedInTheSameChunkAsAMoveToAnEdgeSetTheByteThere) {
  // Each movement sent together with the digits after it, as a fast typist
  // or a paste-like burst delivers them.
  const struct {
    const char* keys;
    const char* dump;
    const char* message;
  } cases[] = {
      {"\x1b[F" "41", "00000000  00 7a 7a 41", "Byte set to 0x41"},  // End
      {"\x1b[D" "42", "00000000  42 7a 7a 7a", "Byte set to 0x42"},  // Left on byte 0
  };
  for (const auto& c : cases) {
    Opened o("e.bin", std::string("\0zzz", 4));
    Session& s = o.s;
    ASSERT_TRUE(s.WaitForText("00000000  00 7a 7a 7a")) << s.Dump();
    s.Send(c.keys);
    EXPECT_TRUE(s.WaitForText(c.message)) << c.keys << "\n" << s.Dump();
    EXPECT_TRUE(s.WaitForText(c.dump)) << c.keys << "\n" << s.Dump();
  }
}

TEST(Hex, AClickOnADigitOrACharacterMovesTheCursorThere) {
  std::string bytes(40, 'z');
  bytes[0] = '\0';
  Opened o("c.bin", bytes);
  Session& s = o.s;
  ASSERT_TRUE(s.WaitForText("00000010")) << s.Dump();
  ASSERT_TRUE(o.movedOnce("40")) << s.Dump();
  // The dump's second line; its offset starts at column 1 of the dump, and
  // everything before the character column is ASCII, so bytes are columns.
  int row = 0;
  while (row < 24 && s.Row(row).find("00000010") == std::string::npos) ++row;
  ASSERT_LT(row, 24) << s.Dump();
  const int left = static_cast<int>(s.Row(row).find("00000010")) - 1;
  auto click = [&](int x) {
    // Mouse reports count columns and rows from 1.
    const std::string at = std::to_string(left + x + 1) + ";" + std::to_string(row + 1);
    s.Send("\033[<0;" + at + "M\033[<0;" + at + "m");
  };
  click(11 + 3 * 3 + 1);  // second digit of byte 3
  ASSERT_TRUE(s.WaitForText("0x00000013 · byte 20 / 40")) << s.Dump();
  click(62 + 9);  // character of byte 9
  ASSERT_TRUE(s.WaitForText("0x00000019 · byte 26 / 40")) << s.Dump();
  click(61);  // the bar: nothing
  click(12 + 3 * 8);  // first digit of byte 8, past the gap in the middle
  ASSERT_TRUE(s.WaitForText("0x00000018 · byte 25 / 40")) << s.Dump();
}

}  // namespace
