/*
 * Checks how LazyEntries turns a folder tree into a flat list of rows, and how OSReadDir lists a
 * real folder. The LazyEntriesTest cases run against FakeDisk, a map from path to folder contents
 * whose reader is handed to LazyEntries, so ordering, filtering and expansion are tested without
 * touching the disk. The OSReadDirTest cases use a temporary directory and set file times
 * explicitly. Separators are turned into forward slashes before rows are compared, so the same
 * expected rows serve both platforms.
 */
#include "filetree/filetree.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

#include <gtest/gtest.h>
#include "tempdir.h"

namespace fs = std::filesystem;

namespace filetree {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// A fixed instant, so the order by time does not depend on when the tests run.
const Time kNow = Time{seconds(1'700'000'000)};

DirItem file(std::string name, Time t = kNow) { return DirItem{std::move(name), false, t}; }
DirItem dir(std::string name, Time t = kNow) { return DirItem{std::move(name), true, t}; }

// The cases are written with "/"; on Windows the rows and the paths asked
// for carry "\\", which is turned back before comparing.
std::string slashes(std::string s) {
#ifdef _WIN32
  std::replace(s.begin(), s.end(), '\\', '/');
#endif
  return s;
}
// Builds the map from relative folder path to open or closed that LazyEntries takes. The keys get
// the platform's separator, since a key written src/lib would not match a Windows path with a
// backslash.
std::unordered_map<std::string, bool> expansion(std::initializer_list<std::pair<const std::string, bool>> open) {
  std::unordered_map<std::string, bool> out;
  for (const auto& [rel, on] : open) {
    std::string key = rel;
#ifdef _WIN32
    std::replace(key.begin(), key.end(), '/', '\\');
#endif
    out[key] = on;
  }
  return out;
}

// A folder tree in memory; folders not in the map fail to read. Records every
// folder it was asked for.
struct FakeDisk {
  std::map<std::string, std::vector<DirItem>> dirs;
  std::vector<std::string> reads;

  DirReader reader() {
    // The lambda captures this, so the FakeDisk must outlive the reader and must not be moved
    // while the reader is in use.
    return [this](const std::string& asked) -> base::Result<std::vector<DirItem>> {
      const std::string path = slashes(asked);
      // Recorded before the lookup, so failed reads are counted too.
      reads.push_back(path);
      auto it = dirs.find(path);
      if (it == dirs.end()) return base::Errorf("open %s: Permission denied", path.c_str());
      return it->second;
    };
  }
};

std::vector<std::string> rels(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(slashes(e.Rel));
  return out;
}

// Takes the list by value and edits that copy, so both Rel and Path can be compared with forward
// slashes.
std::vector<Entry> withSlashes(std::vector<Entry> entries) {
  for (Entry& e : entries) {
    e.Rel = slashes(e.Rel);
    e.Path = slashes(e.Path);
  }
  return entries;
}

TEST(CompareNamesTest, LowerCaseFirstThenBytes) {
  // Both names fold to a.txt, so the raw bytes decide: A is 0x41 and a is 0x61.
  EXPECT_TRUE(compareNames("A.txt", "a.txt"));
  EXPECT_FALSE(compareNames("a.txt", "A.txt"));
  EXPECT_TRUE(compareNames("a.txt", "B.txt"));
  // Equal names are not less than each other, as a strict ordering requires.
  EXPECT_FALSE(compareNames("same", "same"));
  // "_" (0x5F) sits between the capitals and the small letters: lower-casing
  // first puts it before "a" whatever the case of the other name.
  EXPECT_TRUE(compareNames("_x", "Ab"));
  // Non-ASCII letters fold too.
  EXPECT_TRUE(compareNames("\xC3\x84pfel", "\xC3\xA4pfel"));    // Äpfel before äpfel
  EXPECT_TRUE(compareNames("\xC3\xA4pfel", "\xC3\x84rger"));    // äpfel before Ärger
}

TEST(LazyEntriesTest, NameOrderPutsFoldersFirst) {
  FakeDisk disk;
  // The reader hands these over unsorted, so the order below comes from LazyEntries: folders
  // first, then names within each group.
  disk.dirs["/r"] = {file("b.txt"), file("a.txt"), file("A.txt"), dir("zdir"), dir("Adir")};
  EXPECT_EQ(rels(LazyEntries("/r", {}, {}, false, "", disk.reader())),
            (std::vector<std::string>{"Adir", "zdir", "A.txt", "a.txt", "b.txt"}));
  // An unknown order sorts by name.
  EXPECT_EQ(rels(LazyEntries("/r", {}, {}, false, "size", disk.reader())),
            (std::vector<std::string>{"Adir", "zdir", "A.txt", "a.txt", "b.txt"}));
}

TEST(LazyEntriesTest, ExtensionOrder) {
  FakeDisk disk;
  // Folders ignore the extension: d1.z comes before d2.x by name, although .x sorts before .z.
  // C.GO lands between b.go and z.go, since equal extensions fall back to the name.
  disk.dirs["/r"] = {file("z.go"), file("a.md"), file("b.go"), dir("d2.x"), dir("d1.z"),
                     file("noext"), file("Makefile"), file("C.GO")};
#ifndef _WIN32  // a name with a backslash cannot exist on Windows
  disk.dirs["/r"].push_back(file("x.tar\\gz"));
#endif
  // Files without an extension ("" sorts first) and "x.tar\gz", whose last dot
  // is followed by a separator, come before ".go"; ".GO" folds to ".go".
  std::vector<std::string> want{"d1.z", "d2.x", "Makefile", "noext", "x.tar\\gz", "b.go", "C.GO", "z.go", "a.md"};
#ifdef _WIN32
  // Index 4 is the name with the backslash, which was not added to the folder on Windows.
  want.erase(want.begin() + 4);
#endif
  EXPECT_EQ(rels(LazyEntries("/r", {}, {}, false, "ext", disk.reader())), want);
}

TEST(LazyEntriesTest, ModifiedOrderMixesFoldersAndFiles) {
  FakeDisk disk;
  // Newest first: the folder from 1 minute ago sits after the file from 1 second ago and before
  // the two from 5 minutes ago. Those two tie and fall back to name order. The default Time{} is
  // the oldest value here and ends up last.
  disk.dirs["/r"] = {dir("recentdir", kNow - minutes(1)), file("newest", kNow - seconds(1)),
                     file("b-tie", kNow - minutes(5)), file("a-tie", kNow - minutes(5)),
                     file("unknown", Time{})};
  EXPECT_EQ(rels(LazyEntries("/r", {}, {}, false, "modified", disk.reader())),
            (std::vector<std::string>{"newest", "recentdir", "a-tie", "b-tie", "unknown"}));
}

TEST(LazyEntriesTest, DotfilesAndIgnoredNamesAtEveryLevel) {
  FakeDisk disk;
  // node_modules is a plain file here, which shows that ignored names drop files as well as
  // folders.
  disk.dirs["/r"] = {dir(".git"), dir("src"), file(".env"), file("node_modules"), file("a")};
  // Ignored names match by exact case: build is dropped and Build stays.
  disk.dirs["/r/src"] = {file(".hidden"), dir("build"), file("Build"), file("main.cpp")};
  std::unordered_map<std::string, bool> open = expansion({{"src", true}});
  std::vector<std::string> ignored{".git", "node_modules", "build"};

  EXPECT_EQ(rels(LazyEntries("/r", open, ignored, false, "", disk.reader())),
            (std::vector<std::string>{"src", "src/Build", "src/main.cpp", "a"}));
  // With dotfiles shown, .env and .hidden appear, but .git stays out because it is also on the
  // ignored list.
  EXPECT_EQ(rels(LazyEntries("/r", open, ignored, true, "", disk.reader())),
            (std::vector<std::string>{"src", "src/.hidden", "src/Build", "src/main.cpp", ".env", "a"}));
}

TEST(LazyEntriesTest, ExpansionDepthAndPaths) {
  FakeDisk disk;
  disk.dirs["/r"] = {dir("src"), dir("docs"), dir("empty"), dir("locked"), file("top.txt")};
  disk.dirs["/r/src"] = {dir("lib"), file("main.cpp")};
  disk.dirs["/r/src/lib"] = {file("x.cpp")};
  disk.dirs["/r/empty"] = {};
  disk.dirs["/r/docs"] = {file("never-read.md")};
  // docs maps to false, so having a key is not enough to open a folder.
  std::unordered_map<std::string, bool> open =
      expansion({{"src", true}, {"src/lib", true}, {"empty", true}, {"locked", true}, {"docs", false}});

  // The root is given with a trailing slash, yet the paths asked for and returned have single
  // slashes, as in /r/src.
  std::vector<Entry> got = withSlashes(LazyEntries("/r/", open, {}, false, "", disk.reader()));
  // The third field is the depth, counted from 0 at the top, so src/lib/x.cpp has 2; the fifth is
  // true just for docs, the closed folder. locked is open but unknown to the fake disk, so its
  // read fails: it keeps its row without children, and the rows after it are still listed.
  std::vector<Entry> want = {
      {"docs", "docs", 0, true, true, ""},
      {"empty", "empty", 0, true, false, ""},
      {"locked", "locked", 0, true, false, ""},
      {"src", "src", 0, true, false, ""},
      {"src/lib", "lib", 1, true, false, ""},
      {"src/lib/x.cpp", "x.cpp", 2, false, false, "/r/src/lib/x.cpp"},
      {"src/main.cpp", "main.cpp", 1, false, false, "/r/src/main.cpp"},
      {"top.txt", "top.txt", 0, false, false, "/r/top.txt"},
  };
  EXPECT_EQ(got, want);
  // Nothing is read below a collapsed folder.
  EXPECT_EQ(std::count(disk.reads.begin(), disk.reads.end(), "/r/docs"), 0);
}

TEST(LazyEntriesTest, UnreadableRootAndRelativeRoot) {
  FakeDisk disk;
  // A root that cannot be read gives no rows rather than an error.
  EXPECT_TRUE(LazyEntries("/missing", {}, {}, false, "", disk.reader()).empty());
  disk.dirs["."] = {file("a.txt")};
  std::vector<Entry> got = LazyEntries("", {}, {}, false, "", disk.reader());
  ASSERT_EQ(got.size(), 1u);
  // The folder read is the current one, and the row's path carries no ./ in front.
  EXPECT_EQ(got[0].Path, "a.txt");
}

// Gives each test its own real directory, removed afterwards even when the test failed.
class OSReadDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-filetree");
    ASSERT_FALSE(tmpl.empty());
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

#ifndef _WIN32  // symbolic links, a named pipe and utimensat; the Windows listing is tested below
TEST_F(OSReadDirTest, ListsFoldersAndRegularFilesOnly) {
  std::ofstream(root_ / "b.txt") << "b";
  std::ofstream(root_ / "a.txt") << "a";
  fs::create_directory(root_ / "sub");
  // Six things are created and three are expected back: the two links and the pipe are left out,
  // even the link whose target is a regular file.
  fs::create_symlink(root_ / "a.txt", root_ / "link-to-file");
  fs::create_directory_symlink(root_ / "sub", root_ / "link-to-dir");
  ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);
  // The first slot is the access time, which UTIME_OMIT leaves alone. The second sets the
  // modification time with an extra 123 ns, so a listing cut to whole seconds would fail below.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "a.txt").c_str(), times, 0), 0);

  base::Result<std::vector<DirItem>> items = OSReadDir(root_.string());
  ASSERT_TRUE(items.ok());
  // Fatal on a wrong size, because the lines below index up to 2.
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].Name, "a.txt");
  EXPECT_FALSE((*items)[0].IsDir);
  EXPECT_EQ((*items)[0].ModTime, Time{seconds(1'600'000'000) + std::chrono::nanoseconds(123)});
  EXPECT_EQ((*items)[1].Name, "b.txt");
  EXPECT_EQ((*items)[2].Name, "sub");
  EXPECT_TRUE((*items)[2].IsDir);

  // The default reader is the one above.
  EXPECT_EQ(rels(LazyEntries(root_.string(), {{"sub", true}}, {}, true, "")),
            (std::vector<std::string>{"sub", "a.txt", "b.txt"}));
}

TEST_F(OSReadDirTest, ModifiedOrderReadsTheTimes) {
  for (const char* name : {"old", "new", "mid"}) std::ofstream(root_ / name) << name;
  // By name these sort as mid, new, old and by time as new, mid, old, so the two orders cannot be
  // mistaken for each other.
  const std::pair<const char*, time_t> times[] = {{"old", 1'000'000}, {"new", 3'000'000}, {"mid", 2'000'000}};
  for (auto [name, t] : times) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / name).c_str(), ts, 0), 0);
  }
  EXPECT_EQ(rels(LazyEntries(root_.string(), {}, {}, false, "modified")),
            (std::vector<std::string>{"new", "mid", "old"}));
  EXPECT_EQ(rels(LazyEntries(root_.string(), {}, {}, false, "")),
            (std::vector<std::string>{"mid", "new", "old"}));
}

TEST_F(OSReadDirTest, MissingFolderIsAnError) {
  base::Result<std::vector<DirItem>> items = OSReadDir((root_ / "nope").string());
  ASSERT_FALSE(items.ok());
  // This is the system's text for ENOENT, so the cause of the failure must survive in the message.
  EXPECT_NE(items.error().message().find("No such file or directory"), std::string::npos);
}
#else
TEST_F(OSReadDirTest, WindowsListsFoldersAndFilesWithTheirTimes) {
  std::ofstream(root_ / "b.txt") << "b";
  std::ofstream(root_ / "a.txt") << "a";
  fs::create_directory(root_ / "sub");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(root_ / "a.txt", old);
  fs::last_write_time(root_ / "b.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
  base::Result<std::vector<DirItem>> items = OSReadDir(root_.string());
  ASSERT_TRUE(items.ok()) << items.error().message();
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].Name, "a.txt");
  EXPECT_EQ((*items)[2].Name, "sub");
  EXPECT_TRUE((*items)[2].IsDir);
  // a.txt was set 400 days back and b.txt one hour back. The line after checks that even the older
  // time lies after the zero point of Time.
  EXPECT_LT((*items)[0].ModTime, (*items)[1].ModTime);
  EXPECT_GT((*items)[0].ModTime, Time{});
  // sub was created during the test, so it is newer than both files, and folders get no precedence
  // in this order.
  EXPECT_EQ(rels(LazyEntries(root_.string(), {}, {}, false, "modified")),
            (std::vector<std::string>{"sub", "b.txt", "a.txt"}));
  EXPECT_FALSE(OSReadDir((root_ / "nope").string()).ok());
}
#endif

}  // namespace
}  // namespace filetree
