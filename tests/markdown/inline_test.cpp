// Inline spans: escapes, code spans, links, images, autolinks, emphasis.
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "tags.h"

namespace markdown {
namespace {

// Inline text drawn on one wide line, in tag form.
std::string para(std::string_view text) {
  const Styles st = Styles::Current();
  // Only the first wrapped line is returned, so a case must fit in 200 columns or its tail would
  // go unchecked.
  return testing::tags(wrap(st, renderInline(st, text, ""), 200, "", "").front());
}

// The expected strings fix the less obvious choices. A link's target is left out when it equals
// the label or starts with "#", and stands in for an empty label. Underscores inside a word still
// make emphasis. In "***x***" the two-character marker is taken first and closes at the first "**"
// after it, so the bold text is "*x" and one star is left over.
TEST(Inline, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      // Escapes.
      {R"(\*not emphasis\*)", "*not emphasis*"},
      {R"(a\qb c\)", R"(a\qb c\)"},
      {R"(\\ \` \_ \# \| \~ \< \")", R"(\ ` _ # | ~ < ")"},
      // Code spans.
      {"``  a b  `` x", "{amber}a{R} {amber}b{R} x"},
      {"`a`` b", "`a b"},
      {"```x``", "`{amber}x{R}"},
      {"``a`b``", "`{amber}a{R}b"},
      {"`**no**`", "{amber}**no**{R}"},
      // Links and images.
      {"[text](docs/a.md)", "{u}{cyan}text{R} {muted}(docs/a.md){R}"},
      {"[docs/a.md](docs/a.md)", "{u}{cyan}docs/a.md{R}"},
      {"[Top](#top)", "{u}{cyan}Top{R}"},
      {"[](docs/a.md)", "{u}{cyan}docs/a.md{R}"},
      {"[a *b*](u \"t\")", "{u}{cyan}a{R} {u}{cyan}{green}b{R} {muted}(u){R}"},
      {"[a](b c)", "[a](b c)"},
      {"[a]](b)", "[a]](b)"},
      {"![](p.png)", "{muted}🖼{R} {muted}image{R}"},
      {"![Logo](p.png \"title\")", "{muted}🖼{R} {muted}Logo{R}"},
      {"!x ![a] b", "!x ![a] b"},
      // Autolinks.
      {"<https://x.org/a>", "{u}{cyan}https://x.org/a{R}"},
      {"<mailto:a@b>", "{u}{cyan}mailto:a@b{R}"},
      {"<ftp://x> <http:>", "<ftp://x> <http:>"},
      // Emphasis.
      {"**bold** __b__ *it* _it_ ~~gone~~",
       "{b}bold{R} {b}b{R} {green}it{R} {green}it{R} {dim}gone{R}"},
      {"**open", "**open"},
      {"****", "****"},
      {"a ~ b", "a ~ b"},
      {"snake_case_name", "snake{green}case{R}name"},
      {"**bold**ly", "{b}bold{R}ly"},
      {"**a `b`**", "{b}a{R} {b}{amber}b{R}"},
      {"***x***", "{b}*x{R}*"},
      // Controls inside spans are drawn, never passed through.
      {"`\x07`", "{amber}·{R}"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(para(in), want) << in;
}

// Styles are dropped, but the drawn additions stay: the target in parentheses, the picture sign
// and the word "image" for an empty alt text. Blanks at both ends are trimmed.
TEST(Inline, PlainInlineKeepsDecorations) {
  const Styles st = Styles::Current();
  EXPECT_EQ(plainInline(st, "  **A** [b](c) ![](i) `d`  "), "A b (c) 🖼 image d");
  EXPECT_EQ(plainInline(st, ""), "");
}

TEST(Inline, Delimited) {
  EXPECT_EQ(delimited("**ab**c", "**").inner, "ab");
  // The count covers both markers and the text between them: 2 + 2 + 2 = 6.
  EXPECT_EQ(delimited("**ab**c", "**").consumed, 6u);
  // Zero means no span, either because nothing stands between the markers or, as in the next case,
  // because no closing marker follows.
  EXPECT_EQ(delimited("****", "**").consumed, 0u);
  EXPECT_EQ(delimited("*a", "*").consumed, 0u);
}

// The scanner's matchers must accept exactly what the patterns accept, with
// the same groups; compare them on random text over the characters that matter.
TEST(Inline, MatchersAgreeWithThePatterns) {
  // The fixed seed makes every run test the same strings, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string alphabet = "`[]()!<>\"\\ \t\n\v\fax:/";
  // The alphabet lacks the letters of "http" and "mailto", so an autolink can only arise from one
  // of the prefixes below.
  const std::string prefixes[] = {"",       "`",       "``",       "[",    "![",      "<",
                                  "<http:", "<https:", "<mailto:", "[a](", "[a](b \""};
  struct Case {
    const RE2& re;
    SpanMatch (*match)(std::string_view);
    // Capture groups without the whole match, which RE2 puts in g[0]; hence the request for one
    // more when matching.
    int groups;
  };
  const Patterns& p = patterns();
  const Case cases[] = {
      {p.codeSpan, matchCodeSpan, 3}, {p.link, matchLink, 3}, {p.autolink, matchAutolink, 1}};
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s = prefixes[rng() % std::size(prefixes)];
    const size_t len = rng() % 12;
    for (size_t k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
    // Each string goes to all three matchers, so they are also tested on rejecting each other's
    // openers.
    for (const Case& c : cases) {
      re2::StringPiece g[4];
      const bool want = c.re.Match(s, 0, s.size(), RE2::ANCHOR_START, g, c.groups + 1);
      const SpanMatch got = c.match(s);
      ASSERT_EQ(got.matched, want) << s;
      if (!want) continue;
      // The match is anchored at the start, so its length is also the offset where it ends.
      EXPECT_EQ(got.end, g[0].size()) << s;
      const std::string_view gg[] = {got.g1, got.g2, got.g3};
      for (int k = 1; k <= c.groups; ++k)
        EXPECT_EQ(gg[k - 1], std::string_view(g[k])) << s << " group " << k;
    }
  }
}

}  // namespace
}  // namespace markdown
