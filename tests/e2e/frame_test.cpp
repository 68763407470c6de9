// The screen as drawn: toolbar, tab strip, gutter, colours, the cursor, soft
// wrap, folds, the welcome block, and outside text kept harmless.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

Options openIn(const TempDir& dir, const std::string& file) {
  Options o;
  o.cwd = dir.path();
  o.args = {file};
  return o;
}

bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

TEST(Frame, ScriptShowsToolbarTabGutterColoursTitleAndCursor) {
  TempDir dir;
  const std::string file =
      dir.Write("app.js", "// greet\nfunction greet(name) {\n  return \"hi \" + name;\n}\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  for (const char* label : {"VOK", "File", "Edit", "View", "Help"}) {
    EXPECT_NE(s.Row(0).find(label), std::string::npos) << label << "\n" << s.Dump();
  }
  EXPECT_NE(s.Row(1).find("app.js"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Row(2), " 1  // greet") << s.Dump();
  EXPECT_EQ(s.Row(3), " 2▾ function greet(name) {") << "the block header carries a fold marker";
  EXPECT_EQ(s.Row(6), " 5");
  EXPECT_NE(s.Row(23).find("Ln 1, Col 1"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Title(), "app.js — vok");

  // Comment, keyword, plain name and string literal each have their own
  // colour, once the parse (on a worker) has delivered them.
  ASSERT_TRUE(s.WaitFor([&] { return !(s.CellAt(3, 4).fg == s.CellAt(3, 13).fg); })) << s.Dump();
  const e2e::Rgb comment = s.CellAt(2, 4).fg, keyword = s.CellAt(3, 4).fg;
  const e2e::Rgb name = s.CellAt(3, 13).fg, literal = s.CellAt(4, 13).fg;
  EXPECT_FALSE(comment == name);
  EXPECT_FALSE(keyword == name);
  EXPECT_FALSE(literal == name);
  EXPECT_FALSE(keyword == comment);

  // Line 1, column 1 of the text: right of the four-column gutter.
  EXPECT_EQ(s.Cursor(), std::make_pair(2, 4));
  s.Send(kDown);
  ASSERT_TRUE(s.WaitForText("Ln 2, Col 1"));
  EXPECT_EQ(s.Cursor(), std::make_pair(3, 4));
}

TEST(Frame, MarkdownHeadingsAreColoured) {
  TempDir dir;
  const std::string file = dir.Write("notes.md", "# Title\n\nplain words\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  EXPECT_EQ(s.Row(2), " 1  # Title") << s.Dump();
  EXPECT_TRUE(s.WaitFor([&] { return !(s.CellAt(2, 6).fg == s.CellAt(4, 6).fg); }))
      << "heading and paragraph look alike\n" << s.Dump();
}

TEST(Frame, NoFileShowsTheWelcomeBlock) {
  Session s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  const std::string screen = s.ScreenText();
  EXPECT_NE(screen.find("VOK is Vokapad"), std::string::npos) << s.Dump();
  EXPECT_NE(screen.find("Ctrl+N  new file"), std::string::npos) << s.Dump();
  EXPECT_NE(s.Row(23).find("No file open"), std::string::npos) << s.Dump();
}

TEST(Frame, SoftWrapOnAndOff) {
  TempDir dir;
  const std::string longLine(200, 'a');
  const std::string file = dir.Write("long.txt", longLine + "\nsecond\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  // Wrap is on by default: the line continues on rows marked "·" in the gutter.
  EXPECT_EQ(s.Row(2), " 1  " + std::string(75, 'a')) << s.Dump();
  EXPECT_EQ(s.Row(3), " ·  " + std::string(75, 'a'));
  EXPECT_EQ(s.Row(4), " ·  " + std::string(50, 'a'));
  EXPECT_EQ(s.Row(5), " 2  second");

  s.Send(kCtrlL);
  ASSERT_TRUE(s.WaitForText("Soft wrap off")) << s.Dump();
  EXPECT_EQ(s.Row(2), " 1  " + std::string(75, 'a'));
  EXPECT_EQ(s.Row(3), " 2  second") << s.Dump();

  // At the end of the long line the view scrolls sideways to keep the cursor in sight.
  s.Send("\033[F");  // End
  ASSERT_TRUE(s.WaitForText("Col 201")) << s.Dump();
  EXPECT_EQ(s.Row(2), " 1  " + std::string(74, 'a')) << s.Dump();
  EXPECT_EQ(s.Cursor(), std::make_pair(2, 78));
}

TEST(Frame, ViewFollowsTheCursorToTheEnd) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string file = dir.Write("many.txt", text);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kDocumentEnd);
  ASSERT_TRUE(s.WaitForText("792 selected")) << s.Dump();
  // The cursor line is the bottom row of the 21-row body.
  EXPECT_EQ(s.Row(22), " 101") << s.Dump();
  EXPECT_TRUE(startsWith(s.Row(2), "  81  line 81")) << s.Dump();
  EXPECT_EQ(s.Cursor(), std::make_pair(22, 6));
}

TEST(Frame, FoldedBlockFromTheSession) {
  TempDir dir, config;
  const std::string file = dir.Write("code.py", "def a():\n    x = 1\n    y = 2\nz = 3\n");
  config.Write("vok/session.json",
               "{\"version\": 1, \"workspaces\": {\"" + dir.path() +
                   "\": {\"active\": 0, \"tabs\": [{\"filename\": \"" + file +
                   "\", \"row\": 3, \"col\": 0, \"foldedRows\": [0]}]}}}");
  Options o;
  o.cwd = dir.path();
  o.env["XDG_CONFIG_HOME"] = config.path();
  Session s(o);
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  EXPECT_EQ(s.Row(2), " 1▸ def a():") << s.Dump();
  EXPECT_EQ(s.Row(3), " 4  z = 3") << s.Dump();
  EXPECT_EQ(s.Cursor(), std::make_pair(3, 4));
  // Moving up into the hidden block skips it.
  s.Send("\033[A");
  ASSERT_TRUE(s.WaitForText("Ln 1,")) << s.Dump();
  EXPECT_EQ(s.Row(3), " 4  z = 3") << s.Dump();
}

TEST(Frame, OutsideTextCannotDriveTheTerminal) {
  TempDir dir;
  // Name and contents carry a title change, a clipboard write, a bell, a
  // colour change and a clear-screen request.
  const std::string name = "evil\033]0;pwned\007\033]52;c;aGk=\007\033[2J.txt";
  const std::string file =
      dir.Write(name, "x\033]52;c;aGk=\007y\033[31mRED\033[2Jz\007\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  const std::string& raw = s.Raw();
  EXPECT_EQ(raw.find("\033]52;"), std::string::npos);
  EXPECT_EQ(raw.find("pwned\007"), std::string::npos);
  EXPECT_EQ(raw.find("\033]0;pwned"), std::string::npos);
  EXPECT_EQ(raw.find("\033[31mRED"), std::string::npos);
  EXPECT_EQ(raw.find("\033[2Jz"), std::string::npos);
  EXPECT_EQ(raw.find("aGk=\007"), std::string::npos);
  EXPECT_EQ(s.Row(2), " 1  x·]52;c;aGk=·y·[31mRED·[2Jz·") << s.Dump();
  EXPECT_NE(s.Row(1).find("evil·]0;pwned·"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Title().find('\033'), std::string::npos);
}

}  // namespace
