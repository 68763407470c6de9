#include "vok/syntaxcolours.h"

#include "platform/events.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace vok {
namespace {

std::vector<int64_t> range(int64_t first, int64_t end) {
  std::vector<int64_t> out(static_cast<size_t>(end - first));
  std::iota(out.begin(), out.end(), first);
  return out;
}

// Whether line `line` has a span of `kind` starting at byte `at`.
bool hasSpan(const syntax::LineColours& colours, int64_t line, int64_t at, syntax::Highlight kind) {
  const syntax::LineSpans* spans = colours.Find(line);
  if (spans == nullptr) return false;
  for (const syntax::Span& s : *spans) {
    if (s.Begin <= at && at < s.End) return s.Kind == kind;
  }
  return false;
}

class SyntaxColourerTest : public ::testing::Test {
 protected:
  // Waits (bounded) for the worker's answer and takes it, as the loop does.
  bool settle() {
    colourer.startParses();
    if (colourer.Fd() < 0 || platform::WaitAny({colourer.Fd()}, 10'000) != 0) return false;
    return colourer.takeResults();
  }

  config::Config cfg;
  syntaxColourer colourer{cfg};
};

TEST_F(SyntaxColourerTest, FramesNeverWaitForAParseAndEditsKeepTheirColours) {
  auto buf = editor::NewBuffer("/w/a.c", editor::SharedText("int a = 1;\nint b = 2;\nint c = 3;\nint d; // */\n"));
  const auto lines = range(0, 5);
  EXPECT_EQ(colourer.coloursFor(buf, lines), nullptr) << "no tree before the worker's";
  EXPECT_EQ(colourer.running(), 1u);
  ASSERT_TRUE(settle());
  auto parsed = colourer.coloursFor(buf, lines);
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(hasSpan(*parsed, 2, 0, syntax::Highlight::kFunction));
  EXPECT_EQ(colourer.coloursFor(buf, lines), parsed) << "an unchanged frame asks nothing again";
  EXPECT_EQ(colourer.running(), 0u);

  // A typed block comment opener: the frame right after it is coloured from
  // the moved tree (the lines below keep their colours), and the parse that
  // turns them into comment runs on the worker.
  buf->Row = 0;
  buf->Col = 10;
  buf->InsertText(" /*");
  auto edited = colourer.coloursFor(buf, lines);
  ASSERT_NE(edited, nullptr);
  EXPECT_TRUE(hasSpan(*edited, 2, 0, syntax::Highlight::kFunction));
  EXPECT_EQ(colourer.running(), 1u);
  ASSERT_TRUE(settle());
  auto reparsed = colourer.coloursFor(buf, lines);
  ASSERT_NE(reparsed, nullptr);
  EXPECT_TRUE(hasSpan(*reparsed, 2, 0, syntax::Highlight::kComment));
  EXPECT_TRUE(hasSpan(*reparsed, 0, 0, syntax::Highlight::kFunction));
}

TEST_F(SyntaxColourerTest, EditsDuringAParseAreCaughtUpWith) {
  auto buf = editor::NewBuffer("/w/a.py", editor::SharedText("x = 1\ny = 2\n"));
  const auto lines = range(0, 3);
  colourer.coloursFor(buf, lines);
  // Typed while the first parse runs: its tree answers for older text.
  buf->Row = 1;
  buf->Col = 5;
  buf->InsertText("  # note");
  ASSERT_TRUE(settle());
  ASSERT_NE(colourer.coloursFor(buf, lines), nullptr);
  for (int i = 0; i < 3 && colourer.running() > 0; ++i) {
    settle();
    colourer.coloursFor(buf, lines);
  }
  EXPECT_EQ(colourer.running(), 0u);
  EXPECT_TRUE(hasSpan(*colourer.coloursFor(buf, lines), 1, 7, syntax::Highlight::kComment));
}

// The colours a finished parse leaves in place are those of the lines it
// read, moved past edits typed while it ran: after any mix of edits and
// parses, the screen is what a fresh parse of the text colours.
TEST_F(SyntaxColourerTest, ColoursKeptAcrossParsesMatchAFreshParse) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
  auto buf = editor::NewBuffer("/w/a.c", editor::SharedText(text));
  const auto lines = range(0, 32);
  colourer.coloursFor(buf, lines);
  ASSERT_TRUE(settle());
  colourer.coloursFor(buf, lines);
  struct Edit {
    int row, col;
    const char* text;
  };
  // Each pair: one edit before the parse is asked for, one while it runs.
  const Edit edits[][2] = {
      {{10, 3, "x"}, {2, 0, "\n"}},                  // a name, then a line above it
      {{20, 29, " /*"}, {25, 0, "char c;\n"}},       // a comment opened, a line inside it
      {{28, 0, "*/"}, {0, 0, "/* top */\n"}},        // closed again, a line at the top
      {{5, 0, "\"a\" "}, {31, 0, "int z = 0x1f;"}},  // a string, a number below
  };
  for (const auto& pair : edits) {
    for (const Edit& e : pair) {
      buf->Row = e.row;
      buf->Col = e.col;
      buf->InsertText(e.text);
      colourer.coloursFor(buf, lines);
    }
    for (int i = 0; i < 4 && colourer.running() > 0; ++i) {
      settle();
      colourer.coloursFor(buf, lines);
    }
    ASSERT_EQ(colourer.running(), 0u);
    config::Config freshCfg;
    syntaxColourer fresh{freshCfg};
    auto buf2 = editor::NewBuffer("/w/b.c", editor::SharedText(buf->Text()));
    fresh.coloursFor(buf2, lines);
    fresh.startParses();
    ASSERT_EQ(platform::WaitAny({fresh.Fd()}, 10'000), 0);
    ASSERT_TRUE(fresh.takeResults());
    auto want = fresh.coloursFor(buf2, lines);
    auto got = colourer.coloursFor(buf, lines);
    ASSERT_NE(want, nullptr);
    ASSERT_NE(got, nullptr);
    for (int64_t line : lines) {
      const syntax::LineSpans* w = want->Find(line);
      const syntax::LineSpans* g = got->Find(line);
      EXPECT_EQ(w ? *w : syntax::LineSpans{}, g ? *g : syntax::LineSpans{}) << "after \"" << pair[0].text << "\", line " << line;
    }
  }
}

TEST_F(SyntaxColourerTest, ALargeFileIsColouredAroundTheViewAndFollowsIt) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
  ASSERT_GT(static_cast<int64_t>(text.size()), syntax::kWholeTextBytes);
  auto buf = editor::NewBuffer("/w/big.c", editor::SharedText(text));
  colourer.coloursFor(buf, range(0, 60));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(hasSpan(*colourer.coloursFor(buf, range(0, 60)), 59, 0, syntax::Highlight::kFunction));

  // The end of the file is outside the window: drawn plain until the parse
  // of a window there arrives.
  const auto end = range(19940, 20000);
  auto before = colourer.coloursFor(buf, end);
  ASSERT_NE(before, nullptr);
  EXPECT_FALSE(hasSpan(*before, 19999, 0, syntax::Highlight::kFunction));
  EXPECT_EQ(colourer.running(), 1u);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(hasSpan(*colourer.coloursFor(buf, end), 19999, 0, syntax::Highlight::kFunction));
  EXPECT_EQ(colourer.running(), 0u);
}

TEST_F(SyntaxColourerTest, ClosedTabsTheSettingAndUnknownFilesGetNoTree) {
  auto buf = editor::NewBuffer("/w/a.go", editor::SharedText("package main\n"));
  colourer.coloursFor(buf, range(0, 1));
  buf.reset();
  EXPECT_FALSE(settle()) << "the answer for a closed tab is dropped";

  auto txt = editor::NewBuffer("/w/notes.txt", editor::SharedText("int x;\n"));
  EXPECT_EQ(colourer.coloursFor(txt, range(0, 1)), nullptr);
  EXPECT_EQ(colourer.running(), 0u);

  auto c = editor::NewBuffer("/w/a.c", editor::SharedText("int x;\n"));
  colourer.coloursFor(c, range(0, 1));
  ASSERT_TRUE(settle());
  ASSERT_NE(colourer.coloursFor(c, range(0, 1)), nullptr);
  cfg.SyntaxColouring = false;
  EXPECT_EQ(colourer.coloursFor(c, range(0, 1)), nullptr);
}

}  // namespace
}  // namespace vok
