#include "filedrop/filedrop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include "tempdir.h"

namespace filedrop {
namespace {

TEST(DecodeTerminalPath, Forms) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"  /tmp/a.txt \n", "/tmp/a.txt"},
      {"'/tmp/my file.txt'", "/tmp/my file.txt"},
      {"\"/tmp/my file.txt\"", "/tmp/my file.txt"},
#ifndef _WIN32
      {"/tmp/my\\ file.txt", "/tmp/my file.txt"},
      {"C:\\docs\\a.txt", "C:docsa.txt"},  // backslash separators are escapes here
#else
      {"\"C:\\my docs\\a.txt\"", "C:\\my docs\\a.txt"},  // the separator, never an escape
#endif
      {"ends\\", "ends\\"},
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file://host/tmp/x", "/tmp/x"},
      {"file://", std::nullopt},
      {"file:///tmp/a%00.txt", std::nullopt},  // found by fuzzing: the NUL cut the path short
      {"file:///tmp/two%0Alines", std::nullopt},
      {"file:///tmp/cr%0d", std::nullopt},
      {"fileX:///tmp/x", "fileX:///tmp/x"},
      {"two\nlines", std::nullopt},
      {std::string("nul\0byte", 8), std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeTerminalPath(c.in), c.out) << c.in;
}

TEST(ResolveDroppedFile, OnlyExistingRegularFiles) {
  std::string tmpl = testing_support::MakeTempDir("vok-drop");
  ASSERT_FALSE(tmpl.empty());
  std::string dir = tmpl;
  const std::string file = dir + testing_support::kSep + "a file.txt";
  std::ofstream(file) << "x";
  std::filesystem::create_directory(dir + "/sub");
  EXPECT_EQ(ResolveDroppedFile("'a file.txt'", dir), file);
#ifndef _WIN32  // an escaped space: a Windows path arrives quoted instead
  EXPECT_EQ(ResolveDroppedFile(dir + "/a\\ file.txt", ""), file);
#else
  EXPECT_EQ(ResolveDroppedFile("\"" + file + "\"", ""), file);
#endif
  EXPECT_EQ(ResolveDroppedFile("sub", dir), "");
  EXPECT_EQ(ResolveDroppedFile("missing.txt", dir), "");
  EXPECT_EQ(ResolveDroppedFile("hello world", dir), "");
  // The NUL would make the system open "a file.txt" while the editor showed another name.
  EXPECT_EQ(ResolveDroppedFile("file://" + dir + "/a%20file.txt%00.png", ""), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace filedrop
