#include "render/body.h"

#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/show.h"

namespace {

using rendertest::EditorFrame;
using rendertest::MakeBuffer;
using rendertest::RowAt;
using rendertest::Show;

class BodyTest : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::UseMidnight(); }

  // Draws the body of `frame` and returns it in the readable notation.
  std::string Body(const render::Frame& frame) {
    out.clear();
    folds.clear();
    render::renderBody(state, cfg, *frame.Buffer, frame.TreeWidth, out, folds, frame);
    return Show(out);
  }

  app::State state;
  config::Config cfg;
  std::string out;
  std::vector<app::FoldHit> folds;
};

TEST(FileExtension, LowerCasedAndOnlyAfterTheLastSeparator) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"notes.MD", ".md"},   {"archive.tar.js", ".js"}, {"dir.js\\readme", ""},
      {"/a.b/Makefile", ""}, {".bashrc", ".bashrc"},    {"x.", "."},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(render::FileExtension(name), ext) << name;
}

TEST_F(BodyTest, SyntaxSpansTakeThePaletteColours) {
  using syntax::Highlight;
  struct Case {
    std::string line;
    syntax::LineSpans spans;
    size_t from, to;
    std::string want;
  };
  const std::vector<Case> cases = {
      {R"(if "s" // c)",
       {{0, 2, Highlight::kKeyword}, {3, 6, Highlight::kString}, {7, 11, Highlight::kComment}},
       0, 11,
       R"(<Blue>if<Ink> <Green>"s"<Ink> <Muted>// c<Ink>)"},
      {"f(42)", {{0, 1, Highlight::kFunction}, {2, 4, Highlight::kConstant}}, 0, 5,
       "<Cyan>f<Ink>(<Amber>42<Ink>)"},
      // A heading is bold and ends with a reset back to the body's colours.
      {"# T `c`", {{0, 7, Highlight::kHeading}}, 0, 7, "<b><Cyan># T `c`~[Canvas]<Ink>"},
      {"x `c`", {{2, 5, Highlight::kCodeSpan}}, 0, 5, "x <Amber>`c`<Ink>"},
      // A window cuts the spans it crosses.
      {"return 1", {{0, 6, Highlight::kKeyword}, {7, 8, Highlight::kConstant}}, 3, 8,
       "<Blue>urn<Ink> <Amber>1<Ink>"},
      // Inside a span, tabs are expanded and controls made printable.
      {std::string("\"a\t\x1b\"", 5), {{0, 5, Highlight::kString}}, 0, 5, "<Green>\"a  ·\"<Ink>"},
      // A span ending inside a character (a tree not yet parsed after an
      // edit) never splits it.
      {"\"é\"", {{0, 2, Highlight::kString}}, 0, 4, "<Green>\"é<Ink>\""},
      {"plain", {}, 0, 5, "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(render::ColouredPiece(c.line, c.from, c.to, &c.spans, cfg, rendertest::Midnight())), c.want)
        << c.line;
  }
}

TEST_F(BodyTest, TabsAreAFixedNumberOfSpaces) {
  cfg.TabSize = 4;
  EXPECT_EQ(render::expandTabs("\ta\tbc\t", cfg), "    a    bc    ");
  cfg.TabSize = 0;  // shown as one space rather than swallowed
  EXPECT_EQ(render::expandTabs("a\tb", cfg), "a b");
  cfg.TabSize = 2;
  auto buf = MakeBuffer("/w/a.txt", "\t漢x");
  const render::DrawnLine d = render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, nullptr, 0, 3);
  EXPECT_EQ(d.Text, "  漢x");
  EXPECT_EQ(d.Width, 5);
}

TEST_F(BodyTest, GutterPadsTheNumberAndRowsBelowTheTextAreBlank) {
  std::string text;
  for (int i = 0; i < 1234; ++i) text += "x\n";
  text.pop_back();
  auto frame = EditorFrame(MakeBuffer("/w/a.txt", text), cfg, 30, 10);
  EXPECT_EQ(frame.Gutter, 7);
  const std::string body = Body(frame);
  EXPECT_EQ(RowAt(body, 7, 1), "[Canvas]<Ink><Muted>    5  <Ink>x" + std::string(22, ' ') + "~");

  auto shortFrame = EditorFrame(MakeBuffer("/w/a.txt", "a"), cfg, 12, 6);
  const std::string shortBody = Body(shortFrame);
  EXPECT_EQ(RowAt(shortBody, 3, 1), "[Canvas]<Ink><Muted> 1  <Ink>a" + std::string(7, ' ') + "~");
  EXPECT_EQ(RowAt(shortBody, 4, 1), "[Canvas]<Ink>" + std::string(12, ' ') + "~");
  EXPECT_EQ(RowAt(shortBody, 5, 1), "[Canvas]<Ink>" + std::string(12, ' ') + "~");
}

TEST_F(BodyTest, FoldMarkersAndTheirHits) {
  auto buf = MakeBuffer("/w/a.py", "a:\n  b\n\n  c\nd\n\n");
  EXPECT_EQ(render::FoldMarker(*buf, 0, 2), "▾");
  EXPECT_EQ(render::FoldMarker(*buf, 1, 2), " ");
  EXPECT_EQ(render::FoldMarker(*buf, 4, 2), " ");  // only blank lines below
  EXPECT_EQ(render::FoldMarker(*buf, 6, 2), " ");  // the last line never folds
  buf->FoldedRows.insert(0);
  EXPECT_EQ(render::FoldMarker(*buf, 0, 2), "▸");

  cfg.ShowLineNumbers = false;
  auto frame = EditorFrame(buf, cfg, 20, 8);
  frame.TreeWidth = 3;  // the hit follows the body's left edge
  frame.VisibleRows = {0, 4, 5, 6};
  const std::string body = Body(frame);
  EXPECT_EQ(RowAt(body, 3, 4), "[Canvas]<Ink><Muted>▸ <Ink>a:" + std::string(13, ' ') + "~");
  ASSERT_EQ(folds.size(), 1u);
  EXPECT_EQ(folds[0].Row, 3);
  EXPECT_EQ(folds[0].Start, 4);
  EXPECT_EQ(folds[0].End, 5);
  EXPECT_EQ(folds[0].LineIndex, 0);
  EXPECT_EQ(RowAt(body, 4, 4), "[Canvas]<Ink><Muted>  <Ink>d" + std::string(14, ' ') + "~");
}

TEST_F(BodyTest, ContinuationRowsShowADotAndNoFoldHit) {
  auto buf = MakeBuffer("/w/a.txt", "hello world foo\n  x");
  auto frame = EditorFrame(buf, cfg, 16, 6);
  frame.VisualRows =
      std::vector<editor::VisualRow>{{0, 0, 6, false}, {0, 6, 15, true}, {1, 0, 3, false}};
  const std::string body = Body(frame);
  EXPECT_EQ(RowAt(body, 3, 1), "[Canvas]<Ink><Muted> 1▾ <Ink>hello " + std::string(6, ' ') + "~");
  EXPECT_EQ(RowAt(body, 4, 1),
            "[Canvas]<Ink><Muted> ·  <Ink>world foo" + std::string(3, ' ') + "~");
  EXPECT_EQ(RowAt(body, 5, 1), "[Canvas]<Ink><Muted> 2  <Ink>  x" + std::string(9, ' ') + "~");
  ASSERT_EQ(folds.size(), 1u);
  EXPECT_EQ(folds[0].Row, 3);

  // A window of visual rows numbered from VisualRowsFirst draws the same.
  buf->ScrollVisual = 1;
  frame.VisualRowsFirst = 1;
  frame.VisualRows = std::vector<editor::VisualRow>{{0, 6, 15, true}, {1, 0, 3, false}};
  EXPECT_EQ(RowAt(Body(frame), 3, 1),
            "[Canvas]<Ink><Muted> ·  <Ink>world foo" + std::string(3, ' ') + "~");
}

TEST_F(BodyTest, SelectionEndingAtColumnZeroHighlightsTheLineBreaksBeforeIt) {
  auto buf = MakeBuffer("/w/a.js", "if\nif\nif");
  buf->SelectionAnchor = editor::Position{0, 1};
  buf->Row = 2;
  buf->Col = 0;
  auto frame = EditorFrame(buf, cfg, 12, 6);
  const std::string body = Body(frame);
  const std::string gutter = "[Canvas]<Ink><Muted> 1  <Ink>";
  EXPECT_EQ(RowAt(body, 3, 1),
            gutter + "i[Cyan]<Ink>f[Canvas]<Ink>[Cyan] [Canvas]<Ink>" + std::string(5, ' ') + "~");
  EXPECT_EQ(RowAt(body, 4, 1),
            "[Canvas]<Ink><Muted> 2  <Ink>[Cyan]<Ink>if[Canvas]<Ink>[Cyan] [Canvas]<Ink>" +
                std::string(5, ' ') + "~");
  // The end row intersects the selection, so it is drawn plain.
  EXPECT_EQ(RowAt(body, 5, 1), "[Canvas]<Ink><Muted> 3  <Ink>if" + std::string(6, ' ') + "~");
}

TEST_F(BodyTest, LineScrolledPastItsEndShowsOnlySpaces) {
  auto buf = MakeBuffer("/w/a.txt", "abc\nabcdefgh");
  buf->SelectionAnchor = editor::Position{0, 0};
  buf->Row = 1;
  buf->Col = 8;
  buf->ScrollCol = 5;
  auto frame = EditorFrame(buf, cfg, 12, 6);
  const std::string body = Body(frame);
  // The line end is left of the window: no selected line break either.
  EXPECT_EQ(RowAt(body, 3, 1), "[Canvas]<Ink><Muted> 1  <Ink>" + std::string(8, ' ') + "~");
  EXPECT_EQ(RowAt(body, 4, 1),
            "[Canvas]<Ink><Muted> 2  <Ink>[Cyan]<Ink>fgh[Canvas]<Ink>" + std::string(5, ' ') + "~");
}

TEST_F(BodyTest, FindMatchesWinOverTheSelection) {
  auto buf = MakeBuffer("/w/a.js", "foo if foo\nfoo");
  buf->SelectionAnchor = editor::Position{0, 0};
  buf->Row = 1;
  buf->Col = 3;
  state.Mode = app::mode::kFind;
  state.Prompt = "FOO";  // the matches are found in the drawn window, case folded
  state.FindCurrent = {0, 7, 3};
  // "if" as the tree would colour it.
  const syntax::LineSpans spans = {{4, 6, syntax::Highlight::kKeyword}};
  const render::DrawnLine d = render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, &spans, 0, 10);
  // Gaps keep their syntax colouring; the current match is bold on cyan.
  EXPECT_EQ(Show(d.Text),
            "[Raised]<Amber>foo[Canvas]<Ink> <Blue>if<Ink> [Cyan]<Ink><b>foo~[Canvas]<Ink>");
  EXPECT_EQ(d.Width, 10);
  // A window that starts inside a match draws only its visible part.
  EXPECT_EQ(Show(render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, &spans, 8, 10).Text),
            "[Cyan]<Ink><b>oo~[Canvas]<Ink>");
  // Outside find mode the same row shows the selection instead.
  state.Mode = app::mode::kNormal;
  EXPECT_EQ(Show(render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, &spans, 0, 10).Text),
            "[Cyan]<Ink>foo if foo[Canvas]<Ink>[Cyan] [Canvas]<Ink>");
}

TEST_F(BodyTest, ControlCharactersArePrintableInEveryHighlight) {
  auto buf = MakeBuffer("/w/a.txt", std::string("a\x1b"
                                                "b\0c",
                                                5));
  EXPECT_EQ(render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, nullptr, 0, 5).Text, "a·bc");

  state.Mode = app::mode::kFind;
  state.Prompt = "\x1b";
  state.FindCurrent = {};  // no current match
  EXPECT_EQ(Show(render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, nullptr, 0, 5).Text),
            "a[Raised]<Amber>·[Canvas]<Ink>bc");

  state.Mode = app::mode::kNormal;
  buf->SelectionAnchor = editor::Position{0, 0};
  buf->Col = 2;
  EXPECT_EQ(Show(render::RenderBufferLine(state, cfg, rendertest::Midnight(), *buf, 0, nullptr, 0, 5).Text),
            "[Cyan]<Ink>a·[Canvas]<Ink>bc");
}

TEST(GutterWidth, DigitsPlusThreeOrTwo) {
  config::Config cfg;
  EXPECT_EQ(render::GutterWidth(nullptr, cfg), 0);
  std::string text(999, '\n');  // 1,000 lines
  auto buf = MakeBuffer("", text);
  EXPECT_EQ(render::GutterWidth(buf.get(), cfg), 7);
  cfg.ShowLineNumbers = false;
  EXPECT_EQ(render::GutterWidth(buf.get(), cfg), 2);
}

}  // namespace
