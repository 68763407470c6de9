#include "paths/filepath.h"

#include <gtest/gtest.h>

namespace paths {
namespace {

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

}  // namespace
}  // namespace paths
