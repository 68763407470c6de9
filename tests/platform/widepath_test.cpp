#include "platform/widepath.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WidePathTest, Utf8AndUtf16RoundTrip) {
  const std::string texts[] = {"", "plain.txt", "R\xC3\xA9sum\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                               "\xF0\x9F\x98\x80 emoji"};
  for (const std::string& t : texts) EXPECT_EQ(FromUtf16(ToUtf16(t)), t) << t;
  EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(WidePathTest, LoneSurrogatesOfWindowsNamesSurviveTheTripThroughUtf8) {
  // A name with a lone surrogate is legal on Windows; a file listed with one
  // must be found again by the name the program keeps.
  const std::u16string odd = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(ToUtf16(FromUtf16(odd)), odd);
}

TEST(WidePathTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));  // an overlong "/"
  EXPECT_EQ(ToUtf16("\xE2\x82"), (std::u16string{0xFFFD, 0xFFFD}));  // cut short
}

TEST(WidePathTest, LongPathForm) {
  struct Case {
    std::u16string in, want;
  };
  const Case cases[] = {
      {u"C:\\dir\\f.txt", u"\\\\?\\C:\\dir\\f.txt"},
      {u"c:/dir/f.txt", u"\\\\?\\c:\\dir\\f.txt"},
      {u"\\\\server\\share\\f", u"\\\\?\\UNC\\server\\share\\f"},
      {u"//server/share/f", u"\\\\?\\UNC\\server\\share\\f"},
      {u"\\\\?\\C:\\x", u"\\\\?\\C:\\x"},    // already in the long form
      {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"},  // a device path
      {u"rel\\x", u"rel\\x"},                  // relative: left to the system
      {u"C:rel", u"C:rel"},
  };
  for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.in), c.want);
}

}  // namespace
}  // namespace platform
