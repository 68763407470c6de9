// Block structure: which rule a line falls under, how each block is drawn,
// the blank lines between blocks, trimming and the heading list.
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "markdown/markdown.h"
#include "tags.h"
#include "terminal/theme.h"

namespace markdown {
namespace {

using namespace std::string_literals;
using testing::L;
using testing::render;

const std::string kRule5 = "{muted}─────{R}";

TEST(Render, EmptyOrBlankDocumentIsOneEmptyLine) {
  for (const char* doc : {"", "\n\n", "  \n\t\n \u00a0 \n"}) {
    const RenderResult r = Render(doc, 40);
    EXPECT_EQ(r.Lines, std::vector<std::string>{""}) << doc;
    EXPECT_TRUE(r.Headings.empty());
  }
}

TEST(Render, HeadingThenParagraphAreSeparatedByOneBlankLine) {
  EXPECT_EQ(render("# Title\nText"), (L{"{b}{cyan}Title{R}", kRule5, "", "Text"}));
}

TEST(Render, BlankSourceLinesCollapseToOne) {
  EXPECT_EQ(render("one\n\n\n\ntwo"), (L{"one", "", "two"}));
  EXPECT_EQ(render("\n\none\n\n"), (L{"one"}));
}

TEST(Render, HeadingLevelsAndForms) {
  EXPECT_EQ(render("## Two ##"), (L{"{b}{cyan}Two{R}"}));
  EXPECT_EQ(render("### Three *it*"), (L{"{cyan}Three{R} {cyan}{green}it{R}"}));
  EXPECT_EQ(render("   # Indented#"), (L{"{b}{cyan}Indented{R}", "{muted}────────{R}"}));
  // Not headings: paragraphs.
  EXPECT_EQ(render("#tag"), (L{"#tag"}));
  EXPECT_EQ(render("####### seven"), (L{"####### seven"}));
  EXPECT_EQ(render("    # code"), (L{"  {muted}# code{R}"}));
  // A heading without text: an empty line and an empty underline.
  EXPECT_EQ(render("a\n#\nb"), (L{"a", "", "", "{muted}{R}", "b"}));
}

TEST(Render, LongHeadingWrapsAndUnderlinesItsLastLine) {
  EXPECT_EQ(render("# alpha beta gamma", 10),
            (L{"{b}{cyan}alpha{R} {b}{cyan}beta{R}", "{b}{cyan}gamma{R}", kRule5}));
}

TEST(Render, HeadingListAndLineNumbersAfterTrimming) {
  const std::string doc =
      "```\n"
      "\n"
      "x\n"
      "```\n"
      "# One [link](u) \\*\n"
      "> ## Quoted\n"
      "## Two\n";
  const RenderResult r = Render(doc, 40);
  // The fenced block's first line is empty and is trimmed away, shifting every line up by one.
  ASSERT_EQ(testing::tags(r.Lines[0]), "  {muted}x{R}");
  ASSERT_EQ(r.Headings.size(), 2u);
  EXPECT_EQ(r.Headings[0].Level, 1);
  EXPECT_EQ(r.Headings[0].Text, "One link (u) *");
  EXPECT_EQ(r.Headings[0].Line, 2);
  EXPECT_EQ(testing::tags(r.Lines[2]),
            "{b}{cyan}One{R} {b}{cyan}{u}{cyan}link{R} {b}{cyan}{muted}(u){R} {b}{cyan}*{R}");
  EXPECT_EQ(r.Headings[1].Level, 2);
  EXPECT_EQ(r.Headings[1].Text, "Two");
  EXPECT_EQ(testing::tags(r.Lines[r.Headings[1].Line]), "{b}{cyan}Two{R}");
  // The quoted heading is drawn, not listed.
  EXPECT_EQ(testing::tags(r.Lines[r.Headings[1].Line - 2]), "{muted}│ {R}{b}{cyan}Quoted{R}");
}

TEST(Render, LeadingBlankCodeLineIsTrimmedWithItsHeadingShift) {
  const RenderResult withBlank = Render("```\n\ncode\n```\n# H", 40);
  const RenderResult without = Render("```\ncode\n```\n# H", 40);
  ASSERT_EQ(withBlank.Headings.size(), 1u);
  EXPECT_EQ(withBlank.Headings[0].Line, without.Headings[0].Line);
  EXPECT_EQ(withBlank.Lines, without.Lines);
}

TEST(Render, ThematicBreaks) {
  const std::string rule8 = "{muted}────────{R}";
  for (const char* doc : {"***", "- - -", " ___ ", "\t---", "   -----"}) {
    EXPECT_EQ(render(doc, 8), (L{rule8})) << doc;
  }
  EXPECT_EQ(render("--", 8), (L{"--"}));
  EXPECT_EQ(render("-*-", 8), (L{"-*-"}));
  EXPECT_EQ(render("    ---", 8), (L{"  {muted}---{R}"}));
  // No setext headings: the underline is a break after the paragraph, or paragraph text.
  EXPECT_EQ(render("Title\n---", 8), (L{"Title", "", rule8}));
  EXPECT_EQ(render("Title\n====", 20), (L{"Title ===="}));
}

TEST(Render, FencedCodeWithHighlighter) {
  // A fake highlighter that knows Python only and colours the first three
  // bytes of every line green.
  std::vector<std::pair<std::vector<std::string>, std::string>> calls;
  const Styles st = Styles::Current();
  const Highlighter hl = [&](const std::vector<std::string_view>& lines, std::string_view ext)
      -> std::optional<std::vector<std::vector<CodeColour>>> {
    calls.emplace_back(std::vector<std::string>(lines.begin(), lines.end()), ext);
    if (ext != ".py") return std::nullopt;
    std::vector<std::vector<CodeColour>> out;
    for (std::string_view l : lines) out.push_back({{0, std::min<size_t>(l.size(), 3), st.green, st.restore}});
    return out;
  };
  // The whole block at once, trailing blanks trimmed; a tab drawn as two spaces.
  EXPECT_EQ(render("``` Python extra\n  x = 1\t \n\ty\n```", 40, hl),
            (L{"  {green}  x{R} = 1{R}", "  {green}  y{R}{R}"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, (std::vector<std::string>{"  x = 1", "\ty"}));
  EXPECT_EQ(calls[0].second, ".py");
  // Coloured lines are cut as plain ones are.
  EXPECT_EQ(render("```py\n0123456789\n```", 10, hl), (L{"  {green}012{R}3456…{R}"}));
  calls.clear();
  // A language the highlighter does not colour is drawn muted.
  EXPECT_EQ(render("```text\nplain\n```", 40, hl), (L{"  {muted}plain{R}"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, ".text");
}

TEST(Render, FenceClosing) {
  // "~~~" is not closed by "```"; an info word makes a fence line code.
  EXPECT_EQ(render("~~~\na\n```\n~~~ x\n~~~\nafter"),
            (L{"  {muted}a{R}", "  {muted}```{R}", "  {muted}~~~ x{R}", "", "after"}));
  // A longer fence of the same character closes; an unclosed fence runs to the end.
  EXPECT_EQ(render("```\na\n   ````\nb"), (L{"  {muted}a{R}", "", "b"}));
  EXPECT_EQ(render("```\na\n\nb"), (L{"  {muted}a{R}", "  {muted}{R}", "  {muted}b{R}"}));
}

TEST(Render, CodeLinesAreClippedNotWrapped) {
  EXPECT_EQ(render("```\n0123456789\n```", 10), (L{"  {muted}0123456…{R}"}));
  EXPECT_EQ(render("```\n\tx\n```", 10), (L{"  {muted}  x{R}"}));
}

TEST(Render, IndentedCode) {
  EXPECT_EQ(render("    a\n\n\tb\n\n\nc"),
            (L{"  {muted}a{R}", "  {muted}{R}", "  {muted}  b{R}", "", "c"}));
  // Indented lines continue a paragraph.
  EXPECT_EQ(render("text\n    more"), (L{"text more"}));
}

TEST(Render, BlockQuotes) {
  const std::string bar = "{muted}│ {R}";
  EXPECT_EQ(render("> a\n> > b\n>\nc"), (L{bar + "a", bar + "", bar + bar + "b", bar, "", "c"}));
  // No lazy continuation: the next line ends the quote.
  EXPECT_EQ(render("> a\nb"), (L{bar + "a", "", "b"}));
  // The inner width is two columns less, but never below 8.
  EXPECT_EQ(render("> aaaa bbbb", 10), (L{bar + "aaaa", bar + "bbbb"}));
  EXPECT_EQ(render("> > aaaa bbbb", 10), (L{bar + bar + "aaaa", bar + bar + "bbbb"}));
}

TEST(Render, DeepQuoteDrawsAtMostTheBarLimit) {
  const std::string doc = std::string(5000, '>') + " deep";
  const RenderResult r = Render(doc, 20);
  ASSERT_EQ(r.Lines.size(), 1u);
  std::string bars;
  for (int k = 0; k < kMaxDrawnQuoteBars; ++k) bars += "{muted}│ {R}";
  EXPECT_EQ(testing::tags(r.Lines[0]), bars + "deep");
}

TEST(Render, Lists) {
  const std::string dot = "{cyan}• {R}";
  EXPECT_EQ(render("- a\n* b\n+ c"), (L{dot + "a", dot + "b", dot + "c"}));
  EXPECT_EQ(render("7) x\n1. y"), (L{"{cyan}7) {R}x", "{cyan}1. {R}y"}));
  EXPECT_EQ(render("- a\n  continued"), (L{dot + "a continued"}));
  EXPECT_EQ(render("- a\n---"), (L{dot + "a ---"}));
  EXPECT_EQ(render("- a\n    code"), (L{dot + "a", "", "  {muted}code{R}"}));
  EXPECT_EQ(render("- a\n\n- b"), (L{dot + "a", "", dot + "b"}));
  EXPECT_EQ(render("- a\n\n\n- b"), (L{dot + "a", "", dot + "b"}));
  EXPECT_EQ(render("- a\n  - b\n\t\t- c"), (L{dot + "a", "  " + dot + "b", "    " + dot + "c"}));
  EXPECT_EQ(render("- a\n" + std::string(14, ' ') + "- deep", 40),
            (L{dot + "a", std::string(12, ' ') + dot + "deep"}));
  // At the start of a block, four spaces of indent make code, not an item.
  EXPECT_EQ(render("      - x"), (L{"  {muted}  - x{R}"}));
}

TEST(Render, ListItemsWrapWithAHangingIndent) {
  EXPECT_EQ(render("10. alpha beta gamma", 13), (L{"{cyan}10. {R}alpha", "    beta", "    gamma"}));
  // Pad and marker leave no room: one column per line, the named overflow.
  EXPECT_EQ(render("- x\n" + std::string(12, ' ') + "- ab", 8),
            (L{"{cyan}• {R}x", std::string(12, ' ') + "{cyan}• {R}a", std::string(14, ' ') + "b"}));
}

TEST(Render, ParagraphJoinsLinesAndStopsAtOtherBlocks) {
  EXPECT_EQ(render("a\n  b  \nc\n# H"), (L{"a b c", "", "{b}{cyan}H{R}", "{muted}─{R}"}));
  EXPECT_EQ(render("a\n> q"), (L{"a", "", "{muted}│ {R}q"}));
  EXPECT_EQ(render("a\n- i"), (L{"a", "", "{cyan}• {R}i"}));
  EXPECT_EQ(render("a\n```\nc\n```"), (L{"a", "", "  {muted}c{R}"}));
}

TEST(Render, NarrowWidthIsRaisedToEight) {
  EXPECT_EQ(Render("# aaaa bbbb cc\n\n---", 3).Lines, Render("# aaaa bbbb cc\n\n---", 8).Lines);
  EXPECT_EQ(render("---", -5), (L{"{muted}────────{R}"}));
}

TEST(Render, LineEndings) {
  EXPECT_EQ(render("a\r\nb\r\n\r\nc"), (L{"a b", "", "c"}));
  EXPECT_EQ(render("a\rb"), (L{"a·b"}));
}

TEST(Render, DocumentControlsNeverReachTheTerminal) {
  const std::string doc =
      "# \x1b[2Jhead\x07\n"
      "para \x1b]0;title\x07 \x1b[31mred\x00x\n"
      "```\n\x1b[5mcode\n```\n"
      "- item \x9b\x31m\n"
      "| a\x1b | b |\n|---|---|\n| \x1b[1m | `\x1b` |\n"
      "[l\x1b](\x1b[m) ![\x1b](x) <http://\x1b>\n"s;
  const RenderResult r = Render(doc, 60);
  for (const std::string& line : r.Lines) {
    EXPECT_EQ(testing::tags(line).find('\x1b'), std::string::npos) << testing::tags(line);
    EXPECT_EQ(line.find('\x07'), std::string::npos);
    EXPECT_EQ(line.find('\0'), std::string::npos);
  }
  EXPECT_EQ(r.Headings[0].Text, "·[2Jhead·");
  EXPECT_EQ(testing::tags(r.Lines[3]), "para ·]0;title· ·[31mredx");
}

TEST(Render, InvalidUtf8IsDrawnAsReplacementCharacters) {
  EXPECT_EQ(render("a\xff\xfe b"), (L{"a\uFFFD\uFFFD b"}));
}

TEST(Render, ColoursComeFromTheActiveTheme) {
  terminal::ApplyTheme("midnight");
  const RenderResult r = Render("---", 8);
  terminal::ApplyTheme("terminal");
  EXPECT_EQ(r.Lines[0],
            "\033[38;2;105;113;126m────────\033[0m\033[48;2;15;17;21m\033[38;2;209;213;219m");
}

TEST(QuoteLength, AgreesWithThePattern) {
  std::mt19937 rng(5);
  const std::string alphabet = " >\ta";
  for (int iter = 0; iter < 5000; ++iter) {
    std::string s;
    for (size_t k = rng() % 8; k > 0; --k) s += alphabet[rng() % alphabet.size()];
    re2::StringPiece g[1];
    const bool want = patterns().quote.Match(s, 0, s.size(), RE2::ANCHOR_START, g, 1);
    const size_t got = quoteLength(s);
    ASSERT_EQ(got != std::string_view::npos, want) << s;
    if (want) {
      EXPECT_EQ(got, g[0].size()) << s;
    }
  }
}

TEST(ListMatch, AgreesWithThePattern) {
  std::mt19937 rng(6);
  const std::string alphabet = " \t-*+.)019a";
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s;
    for (size_t k = rng() % 16; k > 0; --k) s += alphabet[rng() % alphabet.size()];
    re2::StringPiece g[4];
    const bool want = patterns().list.Match(s, 0, s.size(), RE2::ANCHOR_START, g, 4);
    ListItem item;
    ASSERT_EQ(matchList(s, &item), want) << s;
    if (want) {
      EXPECT_EQ(item.indent, std::string_view(g[1])) << s;
      EXPECT_EQ(item.marker, std::string_view(g[2])) << s;
      EXPECT_EQ(item.text, std::string_view(g[3])) << s;
    }
  }
}

TEST(LanguageExtension, MapsInfoWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"c", ".c"},
      {"H", ".c"},
      {"c++", ".cpp"},
      {"golang", ".go"},
      {"JavaScript", ".js"},
      {"json", ".json"},
      {" Python ", ".py"},
      {"console", ".sh"},
      {"tsx", ".ts"},
      {"yml", ".yaml"},
      {"rust", ".rs"},
      {"text", ".text"},  // left to the highlighter
      {"", ""},
      {"c#", ".c#"},
      {"a b", ""},
  };
  for (const auto& [word, ext] : cases) EXPECT_EQ(languageExtension(word), ext) << word;
}

}  // namespace
}  // namespace markdown
