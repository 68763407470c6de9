// Syntax colours on the real program's screen: the palette colour of each
// kind of token in C, Python and a shell script known by its first line, a
// block comment opened by an edit, the size limit and the setting.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Rgb;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

// The midnight theme's palette: exact colours to look for.
const Rgb kInk{209, 213, 219};
const Rgb kMuted{105, 113, 126};
const Rgb kCyan{95, 211, 224};
const Rgb kBlue{125, 165, 255};
const Rgb kGreen{132, 198, 145};
const Rgb kAmber{229, 192, 123};

class Syntax : public ::testing::Test {
 protected:
  void start(const std::string& name, const std::string& text, const std::string& settings = "") {
    config.Write("vok/settings.json", "{\"theme\": \"midnight\", \"wordWrap\": false" + settings + "}");
    work.Write(name, text);
    Options o;
    o.cwd = work.path();
    o.args = {name};
    o.columns = 100;
    o.env["XDG_CONFIG_HOME"] = config.path();
    s = std::make_unique<Session>(o);
    ASSERT_TRUE(s->WaitReady()) << s->Dump();
  }

  // The colour of the first cell of `word` on screen row `row` (text starts
  // after the four-column gutter of a short file).
  Rgb colourOf(int row, const std::string& word) const {
    const size_t at = s->Row(row).find(word);
    EXPECT_NE(at, std::string::npos) << word << "\n" << s->Dump();
    return s->CellAt(row, static_cast<int>(at)).fg;
  }

  struct Expected {
    int row;
    const char* word;
    Rgb colour;
  };
  void expectColours(std::initializer_list<Expected> cells) const {
    for (const Expected& e : cells) EXPECT_EQ(colourOf(e.row, e.word), e.colour) << "row " << e.row << ": " << e.word;
  }

  bool waitColour(int row, const std::string& word, Rgb want) {
    return s->WaitFor([&] {
      const size_t at = s->Row(row).find(word);
      return at != std::string::npos && s->CellAt(row, static_cast<int>(at)).fg == want;
    });
  }

  TempDir work, config;
  std::unique_ptr<Session> s;
};

TEST_F(Syntax, CKeywordsStringsCommentsAndNumbers) {
  start("main.c",
        "/* entry */\n"
        "int main(void) {\n"
        "  const char *s = \"return if while\";\n"
        "  return 42; // done\n"
        "}\n");
  ASSERT_TRUE(waitColour(5, "return 42", kBlue)) << s->Dump();
  // Keywords inside a string are drawn as string.
  expectColours({{2, "/* entry", kMuted},
                 {3, "main", kCyan},
                 {4, "const", kBlue},
                 {4, "\"return", kGreen},
                 {4, "return if", kGreen},
                 {4, "while\"", kGreen},
                 {5, "42", kAmber},
                 {5, "// done", kMuted},
                 {4, "*s", kInk}});
}

TEST_F(Syntax, PythonAndAShellScriptKnownByItsFirstLine) {
  start("tool.py", "def run(x):\n    # why\n    return 'def'\n");
  ASSERT_TRUE(waitColour(2, "def", kBlue)) << s->Dump();
  expectColours({{3, "# why", kMuted}, {4, "'def'", kGreen}});

  start("deploy", "#!/usr/bin/env bash\nif [ -n \"$1\" ]; then echo \"fi\"; fi # end\n");
  ASSERT_TRUE(waitColour(3, "if [", kBlue)) << s->Dump();
  expectColours({{2, "#!", kMuted}, {3, "\"fi\"", kGreen}, {3, "# end", kMuted}});
}

TEST_F(Syntax, OpeningABlockCommentRecoloursTheLinesBelow) {
  start("a.c", "int a;\nint b;\nint c; // */\nint d;\n");
  ASSERT_TRUE(waitColour(3, "int b", kCyan)) << s->Dump();
  s->Send(kEnd);
  s->Send(" /*");
  ASSERT_TRUE(waitColour(3, "int b", kMuted)) << s->Dump();
  EXPECT_EQ(colourOf(4, "int c"), kMuted);
  EXPECT_EQ(colourOf(5, "int d"), kCyan) << "the comment ends at the */ on line 3";
  // Taking it back restores the colours.
  s->Send(std::string(3, '\x7f'));
  ASSERT_TRUE(waitColour(3, "int b", kCyan)) << s->Dump();
}

TEST_F(Syntax, AFileOverTheLimitIsUncolouredAndEditable) {
  // 9 MB of C: over the 8 MB limit.
  std::string big;
  big.reserve(9u << 20);
  while (big.size() < (9u << 20)) big += "int value = 42; /* filler */ return;\n";
  start("big.c", big);
  ASSERT_TRUE(s->WaitForText("int value")) << s->Dump();
  // Typing goes on as usual (how fast is bench/syntax's to measure), and
  // nothing ever colours it.
  s->Send("x");
  ASSERT_TRUE(s->WaitForText("xint value")) << s->Dump();
  s->Settle(std::chrono::milliseconds(300));
  expectColours({{2, "42", kInk}, {2, "/* filler", kInk}});
}

TEST_F(Syntax, TheSettingTurnsColoursOff) {
  start("main.c", "int main(void) { return 0; }\n", ", \"syntaxColouring\": false");
  ASSERT_TRUE(s->WaitForText("int main")) << s->Dump();
  s->Settle(std::chrono::milliseconds(300));
  expectColours({{2, "return", kInk}, {2, "int", kInk}});
}

}  // namespace
