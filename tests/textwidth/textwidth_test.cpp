/*
 * Checks how many terminal cells text takes up, first for single code points and then for whole
 * strings. Fixed tables cover the known edges, and a random test holds StringWidth to the sum of
 * RuneWidth over the decoded code points.
 */
#include "textwidth/textwidth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/utf8.h"

namespace {

TEST(RuneWidth, CategoriesRangesAndEdges) {
  struct Case {
    char32_t c;
    int want;
  };
  // Many values sit on either side of a range end: 0x115F takes 2 cells and 0x1160 none, 0xFF60
  // takes 2 and 0xFF61 takes 1. NUL takes none, unlike tab or escape, and values past 0x10FFFF
  // take 1.
  const Case cases[] = {
      {0, 0},        {'A', 1},      {'\t', 1},     {0x1B, 1},     {0x7F, 1},
      {0x9B, 1},     {0xA0, 1},     {0xAD, 0},     {0x301, 0},    {0x20DD, 0},
      {0x200D, 0},   {0xFEFF, 0},   {0x1160, 0},   {0x11FF, 0},   {0xD7B0, 0},
      {0xD7FF, 0},   {0x1100, 2},   {0x115F, 2},   {0x2E80, 2},   {0x303E, 2},
      {0x303F, 1},   {0x3041, 2},   {0x4E00, 2},   {0x9FFF, 2},   {0xAC00, 2},
      {0xD7A3, 2},   {0xFF01, 2},   {0xFF60, 2},   {0xFF61, 1},   {0xFFE6, 2},
      {0xFFE7, 1},   {0x1F300, 2},  {0x1F600, 2},  {0x1F64F, 2},  {0x1F650, 1},
      {0x1F680, 2},  {0x1F9FF, 2},  {0x20000, 2},  {0x3FFFD, 2},  {0x3FFFE, 1},
      {0x2600, 1},   {0xE9, 1},     {0xFFFD, 1},   {0x110000, 1}, {0xFFFFFFFF, 1},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(textwidth::RuneWidth(tc.c), tc.want) << std::hex << "U+" << static_cast<uint32_t>(tc.c);
  }
}

TEST(StringWidth, SumsCodePointsAndCountsBadBytesAsOneCell) {
  struct Case {
    std::string s;
    int want;
  };
  // Strings holding a NUL need an explicit length, or they would end there. In the last case 17
  // bytes with two NULs give 15, the ideograph adds 2 and "xyz" 3, which makes 20.
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {std::string("a\0b", 3), 2},
      {"\t", 1},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two ideographs
      {"e\xCC\x81", 1},                  // e + combining acute
      {"\xFF", 1},
      {"\xE6\x97", 2},  // a cut-off character: each byte is U+FFFD
      {"\xC2\x9B", 1},  // C1 control
      {std::string("abcdefg\0hijklmno\0", 17) + "\xE6\x97\xA5" + "xyz", 20},
  };
  for (const Case& tc : cases) EXPECT_EQ(textwidth::StringWidth(tc.s), tc.want) << tc.s;
}

// The word-at-a-time ASCII path must agree with the plain per-code-point sum
// wherever ASCII runs, NULs and multi-byte characters fall in the 8-byte blocks.
TEST(StringWidth, AsciiFastPathAgreesWithPerCodePointSum) {
  const std::string pieces[] = {"a", "Z", std::string(1, '\0'), "\x7F", "\t", "\xC3\xA9", "\xE6\x97\xA5",
                                "\xCC\x81", "\xFF", "\xF0\x9F\x98\x80"};
  // The fixed seed produces the same 500 strings on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int iter = 0; iter < 500; ++iter) {
    std::string s;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    int want = 0;
    for (size_t i = 0; i < s.size();) {
      const base::Decoded d = base::Decode(std::string_view(s).substr(i));
      want += textwidth::RuneWidth(d.rune);
      i += static_cast<size_t>(d.size);
    }
    ASSERT_EQ(textwidth::StringWidth(s), want) << s;
  }
}

}  // namespace
