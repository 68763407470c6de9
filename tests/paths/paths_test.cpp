/*
 * Pins down how typed and launched paths are resolved and how they are shown to the user.
 * ResolveLaunchPath finds the starting path, DisplayPath and DisplayDirectory shorten paths for
 * display, SaveTargetFor splits a typed entry into folder and name, and DirectoriesFrom with
 * CompleteDirectory supplies and applies folder suggestions. The calls take their base, home and
 * environment as arguments, so most cases need no real files. Each platform compiles its own set
 * of cases, apart from the completion test, which both share.
 */
#include "paths/paths.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "tempdir.h"

namespace paths {
namespace {

#ifndef _WIN32
// The POSIX forms; the Windows forms (drive letters, "\\") follow below.

TEST(ResolveLaunchPathTest, BaseAndArgument) {
  // An empty argument yields the base itself, cleaned of doubled and trailing separators.
  EXPECT_EQ(ResolveLaunchPath("", {{"INIT_CWD", "/proj//sub/"}}, "/cwd"), "/proj/sub");
  // An empty INIT_CWD counts as unset, so the working directory passed last becomes the base.
  EXPECT_EQ(ResolveLaunchPath("f.txt", {{"INIT_CWD", ""}}, "/cwd"), "/cwd/f.txt");
  EXPECT_EQ(ResolveLaunchPath("../f.txt", {{"INIT_CWD", "/proj/sub"}}, "/cwd"), "/proj/f.txt");
  // An absolute argument ignores the base but is still cleaned.
  EXPECT_EQ(ResolveLaunchPath("/abs/./x", {{"INIT_CWD", "/proj"}}, "/cwd"), "/abs/x");
  EXPECT_EQ(ResolveLaunchPath("", {}, "/cwd/"), "/cwd");
}

// The workspace is tried first, then the home folder, and otherwise the path is shown whole. The
// order matters because this workspace lies inside the home folder.
TEST(DisplayPathTest, WorkspaceHomeAndElsewhere) {
  const char* ws = "/home/u/proj";
  const char* home = "/home/u";
  EXPECT_EQ(DisplayPath("/home/u/proj/src/a.txt", ws, home), "src/a.txt");
  // The workspace itself appears under its own name, since its relative form would be just ".".
  EXPECT_EQ(DisplayPath("/home/u/proj", ws, home), "proj");
  EXPECT_EQ(DisplayPath("/home/u/notes/b.txt", ws, home), "~/notes/b.txt");
  // "/home/u/projx" begins with the text of the workspace path but is not inside it, so the home
  // form applies.
  EXPECT_EQ(DisplayPath("/home/u/projx/c.txt", ws, home), "~/projx/c.txt");
  EXPECT_EQ(DisplayPath("/home/u", ws, home), "~");
  EXPECT_EQ(DisplayPath("/etc/hosts", ws, home), "/etc/hosts");
}

TEST(DisplayPathTest, RelativeInputsAreTakenFromTheWorkingDirectory) {
  std::string cwd(4096, '\0');
  ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
  // getcwd ends its text with a NUL but leaves the string at 4096 bytes. Without the cut, the
  // "/x/y.txt" appended below would come after the padding.
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  // The workspace "." is resolved as well, so a relative and an absolute spelling of the same file
  // give the same text.
  EXPECT_EQ(DisplayPath("x/y.txt", ".", "/nonexistent-home"), "x/y.txt");
  EXPECT_EQ(DisplayPath(cwd + "/x/y.txt", ".", "/nonexistent-home"), "x/y.txt");
}

TEST(DisplayPathTest, EmptyHomeNeverGivesATildeForm) {
  // With no known home folder, a path outside the workspace is shown whole
  // rather than relative to whatever the working directory happens to be.
  std::string cwd(4096, '\0');
  ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  EXPECT_EQ(DisplayPath(cwd + "/z.txt", "/elsewhere/ws", ""), cwd + "/z.txt");
  EXPECT_EQ(DisplayDirectory(cwd, ""), cwd);
}

TEST(DisplayDirectoryTest, Forms) {
  EXPECT_EQ(DisplayDirectory("/home/u", "/home/u"), "~");
  // A trailing separator must not hide that this is the home folder.
  EXPECT_EQ(DisplayDirectory("/home/u/", "/home/u"), "~");
  EXPECT_EQ(DisplayDirectory("/home/u/a/b", "/home/u"), "~/a/b");
  EXPECT_EQ(DisplayDirectory("/home/uv", "/home/u"), "/home/uv");
  EXPECT_EQ(DisplayDirectory("/srv", "/home/u"), "/srv");
}

TEST(SaveTargetForTest, Entries) {
  struct Case {
    const char* entry;
    const char* folder;
    const char* name;
  };
  // An empty name means the entry names only a folder. "../up.txt" climbs from /base to "/", and
  // an absolute entry drops the base. A trailing backslash ends a folder here even on POSIX. "~"
  // is expanded only as the whole first part, so "~name" and "a/~/b" keep it as ordinary text.
  const Case cases[] = {
      {"  notes.txt \t", "/base", "notes.txt"},
      {"", "/base", ""},
      {"   ", "/base", ""},
      {"docs/", "/base/docs", ""},
      {"docs\\", "/base/docs", ""},
      {"docs/a.md", "/base/docs", "a.md"},
      {"../up.txt", "/", "up.txt"},
      {"/abs/dir/f", "/abs/dir", "f"},
      {"/", "/", ""},
      {"\xC2\xA0x.txt\xE3\x80\x80", "/base", "x.txt"},  // no-break and ideographic spaces
      // "~" is the home folder, as the program shows it.
      {"~/name", "/home/u", "name"},
      {" ~/notes/a.txt ", "/home/u/notes", "a.txt"},
      {"~", "/home/u", ""},
      {"~/", "/home/u", ""},
      {"~name", "/base", "~name"},
      {"a/~/b", "/base/a/~", "b"},
  };
  for (const Case& c : cases) {
    auto [folder, name] = SaveTargetFor("/base", c.entry, "/home/u");
    // The quotes make leading and trailing blanks of an entry visible in a failure message.
    EXPECT_EQ(folder, c.folder) << '"' << c.entry << '"';
    EXPECT_EQ(name, c.name) << '"' << c.entry << '"';
  }
}

TEST(SaveTargetForTest, WithoutAHomeFolderATildeIsAName) {
  EXPECT_EQ(SaveTargetFor("/base", "~/name", ""), (std::pair<std::string, std::string>{"/base/~", "name"}));
  // A home folder of "/" must not produce a doubled separator.
  EXPECT_EQ(SaveTargetFor("/base", "~/name", "/"), (std::pair<std::string, std::string>{"/", "name"}));
}

#else

TEST(ResolveLaunchPathTest, WindowsBaseAndArgument) {
  EXPECT_EQ(ResolveLaunchPath("", {{"INIT_CWD", "C:\\proj\\\\sub\\"}}, "C:\\cwd"), "C:\\proj\\sub");
  EXPECT_EQ(ResolveLaunchPath("f.txt", {}, "C:\\cwd"), "C:\\cwd\\f.txt");
  EXPECT_EQ(ResolveLaunchPath("..\\f.txt", {{"INIT_CWD", "C:\\proj\\sub"}}, "C:\\cwd"), "C:\\proj\\f.txt");
  // Forward slashes are accepted and turned into backslashes, and the argument's own drive wins
  // over the base's.
  EXPECT_EQ(ResolveLaunchPath("D:/abs/./x", {}, "C:\\cwd"), "D:\\abs\\x");
}

TEST(DisplayPathTest, WindowsWorkspaceHomeOtherDrive) {
  const char* ws = "C:\\Users\\u\\proj";
  const char* home = "C:\\Users\\u";
  EXPECT_EQ(DisplayPath("C:\\Users\\u\\proj\\src\\a.txt", ws, home), "src\\a.txt");
  EXPECT_EQ(DisplayPath("C:\\Users\\u\\proj", ws, home), "proj");
  EXPECT_EQ(DisplayPath("C:\\Users\\u\\notes\\b.txt", ws, home), "~\\notes\\b.txt");
  // No relative path leads from C: to D:, so neither the workspace nor the home form can apply.
  EXPECT_EQ(DisplayPath("D:\\data\\c.txt", ws, home), "D:\\data\\c.txt");
  EXPECT_EQ(DisplayDirectory("C:\\Users\\u", home), "~");
  EXPECT_EQ(DisplayDirectory("C:\\Users\\u\\a", home), "~\\a");
}

TEST(SaveTargetForTest, WindowsEntries) {
  using Target = std::pair<std::string, std::string>;
  const char* home = "C:\\Users\\u";
  EXPECT_EQ(SaveTargetFor("C:\\base", "docs\\", home), Target("C:\\base\\docs", ""));
  EXPECT_EQ(SaveTargetFor("C:\\base", "  notes.txt ", home), Target("C:\\base", "notes.txt"));
  // An entry with its own drive replaces the base folder entirely.
  EXPECT_EQ(SaveTargetFor("C:\\base", "D:\\x\\f.md", home), Target("D:\\x", "f.md"));
  EXPECT_EQ(SaveTargetFor("C:\\base", "~\\notes\\a.txt", home), Target("C:\\Users\\u\\notes", "a.txt"));
  EXPECT_EQ(SaveTargetFor("C:\\base", "~", home), Target("C:\\Users\\u", ""));
}

TEST(DirectoriesFromTest, WindowsSeparators) {
  // The first file yields both "a" and "a\b", the second repeats "a", and top.txt has no folder to
  // add.
  EXPECT_EQ(DirectoriesFrom({"a\\b\\c.txt", "a\\d.txt", "top.txt"}), (std::vector<std::string>{"a", "a\\b"}));
}

#endif

// What follows the last separator is kept as the file name and put behind the chosen folder:
// "src/ma" with "lib" becomes "lib/ma". Text without a separator is taken as the start of a folder
// name and dropped, so "sr" with "src" becomes "src/".
TEST(CompleteDirectoryTest, CarriesTheTypedName) {
  using testing_support::Native;  // the completed folder ends in the platform's separator
  EXPECT_EQ(CompleteDirectory("src/ma", "lib"), Native("lib/ma"));
  EXPECT_EQ(CompleteDirectory("sr", "src"), Native("src/"));
  EXPECT_EQ(CompleteDirectory("a/b/", "c"), Native("c/"));
#ifndef _WIN32
  EXPECT_EQ(CompleteDirectory("a\\b", "c"), "c/");  // only "/" separates here
#else
  // The backslash separates on Windows, so "b" is carried over as the name.
  EXPECT_EQ(CompleteDirectory("a\\b", "c"), "c\\b");
#endif
}

#ifndef _WIN32
TEST(DirectoriesFromTest, ParentsOnceSorted) {
  EXPECT_EQ(DirectoriesFrom({"a/b/c.txt", "a/d.txt", "top.txt"}),
            (std::vector<std::string>{"a", "a/b"}));
  // "z/y/x/f" contributes every level above it, and the result is sorted although z came first in
  // the input.
  EXPECT_EQ(DirectoriesFrom({"z/y/x/f", "b/f", "z/g"}),
            (std::vector<std::string>{"b", "z", "z/y", "z/y/x"}));
  EXPECT_TRUE(DirectoriesFrom({"f", "g"}).empty());
}
#endif

}  // namespace
}  // namespace paths
