// Words, display widths and wrapping with prefixes.
#include <gtest/gtest.h>

#include <random>

#include "markdown/internal.h"
#include "tags.h"

namespace markdown {
namespace {

using testing::L;
using testing::tags;

std::vector<Run> plain(std::string text) {
  return {Run{std::move(text), ""}};
}

TEST(Wrap, SpacesAndTabsBecomeOneSpace) {
  const Styles st = Styles::Current();
  EXPECT_EQ(wrap(st, plain("  a   b\t\tc  "), 20, "", ""), (L{"a b c"}));
  // Other white space belongs to the word.
  EXPECT_EQ(splitWords("a\u00a0b c"), (std::vector<std::string_view>{"a\u00a0b", " ", "c"}));
}

TEST(Wrap, NoWordsGiveTheFirstPrefixAlone) {
  const Styles st = Styles::Current();
  EXPECT_EQ(wrap(st, plain("   "), 20, "> ", "  "), (L{"> "}));
  EXPECT_EQ(wrap(st, {}, 20, "", ""), (L{""}));
}

TEST(Wrap, LongWordIsCutIntoPiecesOfTheAvailableWidth) {
  const Styles st = Styles::Current();
  EXPECT_EQ(wrap(st, plain("abcdefghijklmnopqrstuvwxy z"), 10, "", ""),
            (L{"abcdefghij", "klmnopqrst", "uvwxy z"}));
  EXPECT_EQ(wrap(st, plain("ab abcdefghijklmnopqrstuvwxy"), 10, "", ""),
            (L{"ab", "abcdefghij", "klmnopqrst", "uvwxy"}));
}

TEST(Wrap, PrefixesAndReservedWidth) {
  const Styles st = Styles::Current();
  const std::string first = st.cyan + "1. " + st.restore;
  // The escape sequences of a prefix take no columns: 7 columns are left.
  EXPECT_EQ(tags(wrapPrefixed(st, plain("aaa bbb ccc ddddddddd"), 10, first, "   ", 3)),
            (L{"{cyan}1. {R}aaa bbb", "   ccc", "   ddddddd", "   dd"}));
  // The wider of the reserved width and the other prefix decides, for every line.
  EXPECT_EQ(wrapPrefixed(st, plain("aa bb cc"), 8, "", "      ", 0),
            (L{"aa", "      bb", "      cc"}));
  // Nothing left: one column per line.
  EXPECT_EQ(wrapPrefixed(st, plain("ab c"), 4, "[[[[", "....", 4), (L{"[[[[a", "....b", "....c"}));
}

TEST(Wrap, StylesFollowTheirFragmentsAcrossCuts) {
  const Styles st = Styles::Current();
  const std::vector<markdown::Run> runs = {{"xx", ""}, {"abcd", st.green}, {"y z", ""}};
  EXPECT_EQ(tags(wrap(st, runs, 4, "", "")), (L{"xx{green}ab{R}", "{green}cd{R}y", "z"}));
}

TEST(Wrap, WideCharacters) {
  const Styles st = Styles::Current();
  // A double-width character never straddles a cut: the piece stays narrower.
  EXPECT_EQ(wrap(st, plain("中文字符"), 5, "", ""), (L{"中文", "字符"}));
  // One column available: each wide character goes alone on its line.
  EXPECT_EQ(wrapPrefixed(st, plain("中文 a"), 3, "", "", 2), (L{"中", "文", "a"}));
}

TEST(Wrap, DisplayWidthAndSplitAtWidth) {
  EXPECT_EQ(displayWidth("\033[1;36mab\033[0m中\u0301"), 4);
  EXPECT_EQ(displayWidth("\033[2Jx"), 5);  // only colour sequences are skipped
  EXPECT_EQ(splitAtWidth("ab中c", 3).head, "ab");
  EXPECT_EQ(splitAtWidth("ab中c", 4).head, "ab中");
  EXPECT_EQ(splitAtWidth("ab中c", 4).tail, "c");
  EXPECT_EQ(splitAtWidth("abc", 9).tail, "");
}

TEST(Wrap, StripSGRAgreesWithThePattern) {
  std::mt19937 rng(8);
  const std::string alphabet = "\x1b[;1m a";
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s;
    for (size_t k = rng() % 14; k > 0; --k) s += alphabet[rng() % alphabet.size()];
    std::string want = s;
    RE2::GlobalReplace(&want, patterns().sgr, "");
    ASSERT_EQ(stripSGR(s), want) << s;
  }
}

TEST(Wrap, WordsSpanRuns) {
  const Words w = words({{"a b", ""}, {"c", "S"}, {" d", ""}});
  ASSERT_EQ(w.spans.size(), 3u);
  EXPECT_EQ(w.spans[1].end - w.spans[1].begin, 2u);  // "b" and "c" form one word
  EXPECT_EQ(w.spans[1].width, 2);
}

}  // namespace
}  // namespace markdown
