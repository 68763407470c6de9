#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace base {
namespace {

TEST(Utf8, DecodeTable) {
  struct Case {
    std::string in;
    char32_t rune;
    int size;
    bool valid;
  } cases[] = {
      {"a", 'a', 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xC0\x80", 0xFFFD, 1, false},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
      {"\xE2\x82", 0xFFFD, 1, false},          // truncated
      {"\x80", 0xFFFD, 1, false},              // stray continuation
      {"\xFF", 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    Decoded d = Decode(c.in);
    EXPECT_EQ(d.rune, c.rune) << c.in;
    EXPECT_EQ(d.size, c.size) << c.in;
    EXPECT_EQ(d.valid, c.valid) << c.in;
  }
}

TEST(Utf8, CountsAndOffsetsTreatInvalidBytesAsOneRune) {
  std::string s = "a\xFF\xC3\xA9z";
  EXPECT_EQ(CountRunes(s), 4u);
  EXPECT_EQ(ByteOffsetOfRune(s, 2), 2u);
  EXPECT_EQ(ByteOffsetOfRune(s, 3), 4u);
  EXPECT_EQ(ByteOffsetOfRune(s, 99), s.size());
  EXPECT_EQ(ToValidUtf8(s), "a\xEF\xBF\xBD\xC3\xA9z");
  EXPECT_FALSE(IsValidUtf8(s));
  EXPECT_TRUE(IsAscii("plain text, long enough for words"));
  EXPECT_FALSE(IsAscii("plain text, long enough \xC3\xA9"));
}

}  // namespace
}  // namespace base

TEST(Utf8, TrimSpaceTakesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {" \t\r\n x y \v\f", "x y"},
      {"\xc2\xa0\xe3\x80\x80word\xe2\x80\xa8\xc2\x85", "word"},  // NBSP, ideographic, separators
      {"\xe2\x80\x8bzw\xe2\x80\x8b", "\xe2\x80\x8bzw\xe2\x80\x8b"},  // zero-width space is not White_Space
      {" \xff ", "\xff"},                                          // an invalid byte is not space
      {" \xc2", "\xc2"},                                           // nor a cut sequence
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::TrimSpace(c.in), c.want) << c.in;
  EXPECT_TRUE(base::IsSpace(0x2000));
  EXPECT_TRUE(base::IsSpace(0x200A));
  EXPECT_FALSE(base::IsSpace(0x200B));
  EXPECT_FALSE(base::IsSpace(0x1C));
}

// The one folding behind every case-blind name order (explorer, quick open).
TEST(Utf8, LowerCaseMapsEachCodePointOnce) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"README.Md", "readme.md"},
      {"ÉCOLE Ünïcode", "école ünïcode"},
      {"ΣΟΦΊΑ", "σοφία"},          // one-to-one: no final-sigma rule
      {"\xE2\x84\xAA", "k"},       // the Kelvin sign lowers to ASCII
      {"A\xFF" "B", "a\xEF\xBF\xBD" "b"},  // an invalid byte becomes U+FFFD
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base::LowerCase(in), want) << in;
}

// The folding for the program's own words: letters beyond A to Z and bytes
// that are not UTF-8 pass through untouched, so an extension written in
// Latin-1 still compares byte for byte.
TEST(Utf8, LowerAsciiFoldsOnlyAToZ) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".TXT", ".txt"},
      {"ÉCOLE", "École"},
      {".\xC9T\xC9", ".\xC9t\xC9"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base::LowerAscii(in), want) << in;
  EXPECT_TRUE(base::EqualFoldAscii("Heading1", "heading1"));
  EXPECT_FALSE(base::EqualFoldAscii("École", "école"));
  EXPECT_FALSE(base::EqualFoldAscii("inf", "infinity"));
}
