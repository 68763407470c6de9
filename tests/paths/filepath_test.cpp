#include "paths/filepath.h"

#include <gtest/gtest.h>

namespace paths {
namespace {

#ifndef _WIN32
// The POSIX forms; the Windows forms (drive letters, shares, "\\") follow below.

TEST(FilepathTest, Clean) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", "."},           {"/", "/"},          {"//a//b/", "/a/b"},  {"a/./b", "a/b"},
      {"a/../b", "b"},     {"a/..", "."},       {"../a", "../a"},     {"a/../../b", "../b"},
      {"/../a", "/a"},     {"/a/b/../../..", "/"}, {"./", "."},       {"../../", "../.."},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

TEST(FilepathTest, JoinDirBase) {
  EXPECT_EQ(Join({"a", "", "b/", "../c"}), "a/c");
  EXPECT_EQ(Join({"", ""}), "");
  EXPECT_EQ(Join({"/root", "/x"}), "/root/x");
  EXPECT_EQ(Dir("/a/b"), "/a");
  EXPECT_EQ(Dir("/a"), "/");
  EXPECT_EQ(Dir("a"), ".");
  EXPECT_EQ(Dir("a/b/"), "a/b");
  EXPECT_EQ(Base("/a/b/"), "b");
  EXPECT_EQ(Base("/"), "/");
  EXPECT_EQ(Base(""), ".");
}

TEST(FilepathTest, Rel) {
  EXPECT_EQ(Rel("/a/b", "/a/b/c/d"), "c/d");
  EXPECT_EQ(Rel("/a/b", "/a/b"), ".");
  EXPECT_EQ(Rel("/a/b", "/a/x"), "../x");
  EXPECT_EQ(Rel("/a/b", "/"), "../..");
  EXPECT_EQ(Rel("/", "/a"), "a");
  // A prefix of a name is not a parent folder.
  EXPECT_EQ(Rel("/a/b", "/a/bc"), "../bc");
  EXPECT_EQ(Rel("", "x"), "x");
  EXPECT_FALSE(Rel("/a", "b").has_value());
  EXPECT_FALSE(Rel("../a", "b").has_value());
}

#else

TEST(FilepathTest, WindowsClean) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", "."},
      {"C:/a//b/", "C:\\a\\b"},
      {"c:\\a\\..\\..\\b", "c:\\b"},  // the root of a drive cannot be climbed
      {"C:\\", "C:\\"},
      {"C:", "C:."},                    // the drive's working folder, not its root
      {"C:x\\..\\y", "C:y"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"\\\\server\\share", "\\\\server\\share\\"},
      {"a/./b\\..", "a"},
      {"\\a", "\\a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

TEST(FilepathTest, WindowsVolumesAndAbsolutePaths) {
  EXPECT_TRUE(IsAbs("C:\\x"));
  EXPECT_TRUE(IsAbs("c:/x"));
  EXPECT_TRUE(IsAbs("\\\\server\\share\\x"));
  EXPECT_FALSE(IsAbs("C:x"));   // relative to the drive's working folder
  EXPECT_FALSE(IsAbs("\\x"));   // relative to the current drive
  EXPECT_FALSE(IsAbs("x\\y"));
  EXPECT_EQ(VolumeLength("C:\\x"), 2u);
  EXPECT_EQ(VolumeLength("\\\\srv\\share\\x"), 11u);  // \\srv\share
  EXPECT_EQ(VolumeLength("\\\\srv"), 0u);  // no share name: no volume
}

TEST(FilepathTest, WindowsJoinDirBase) {
  EXPECT_EQ(Join({"C:\\root", "a/b"}), "C:\\root\\a\\b");
  EXPECT_EQ(Dir("C:\\a\\b"), "C:\\a");
  EXPECT_EQ(Dir("C:\\a"), "C:\\");
  EXPECT_EQ(Dir("\\\\srv\\share\\x"), "\\\\srv\\share\\");
  EXPECT_EQ(Base("C:\\a\\b\\"), "b");
  EXPECT_EQ(Base("C:/a/b"), "b");
  EXPECT_EQ(Base("C:\\"), "\\");
}

TEST(FilepathTest, WindowsRel) {
  EXPECT_EQ(Rel("C:\\a\\b", "C:\\a\\b\\c\\d"), "c\\d");
  // Drive letters and names compare without letter case, as the file system does.
  EXPECT_EQ(Rel("c:\\Work", "C:\\work\\x.txt"), "x.txt");
  EXPECT_EQ(Rel("C:\\a\\b", "C:\\a\\x"), "..\\x");
  // Another drive, or a share against a drive: no relative path exists.
  EXPECT_FALSE(Rel("C:\\a", "D:\\a").has_value());
  EXPECT_FALSE(Rel("C:\\a", "\\\\srv\\share\\a").has_value());
  EXPECT_EQ(Rel("\\\\srv\\share\\a", "\\\\SRV\\share\\a\\b"), "b");
}

#endif

}  // namespace
}  // namespace paths
