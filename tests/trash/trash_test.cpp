/*
 * Runs trash::Move on real files and checks both halves of the result: the item under "files" and
 * its record under "info". The fixture gives each test a temporary root with a work folder for the
 * sources and a data folder that env_ names as the place of the trash, so the user's home trash
 * stays out of it. The exception is the test with a second file system, which writes to that
 * system's own trash and has to remove its entries itself.
 */
#include "trash/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

namespace sfs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with the expected text also
// fails when the file is missing.
std::string readFile(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const sfs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

sfs::path makeTempDir(const sfs::path& under) {
  // mkdtemp overwrites the six X characters in place, which is why it gets a writable string. On
  // failure the result is an empty path.
  std::string tmpl = (under / "vok-trash-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  return made ? sfs::path(made) : sfs::path();
}

class TrashTest : public ::testing::Test {
 public:
  // Also called by RefusalsKeepTheFile, between its cases, to get a fresh root.
  void SetUp() override {
    root_ = makeTempDir(sfs::temp_directory_path());
    ASSERT_FALSE(root_.empty());
    // The temporary folder may be reached through a symbolic link. Resolving it first lets paths
    // built from work_ match those that come from the current directory.
    root_ = sfs::canonical(root_);
    env_.dataHome = (root_ / "data").string();
    work_ = root_ / "work";
    sfs::create_directories(work_);
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing.
    std::error_code ec;
    sfs::remove_all(root_, ec);
  }
  sfs::path trashDir() const { return root_ / "data" / "Trash"; }

  sfs::path root_;
  sfs::path work_;
  trash::Environment env_;
};

TEST_F(TrashTest, MovesFileAndWritesInfo) {
  writeFile(work_ / "notes.txt", "hello");
  ASSERT_TRUE(trash::Move((work_ / "notes.txt").string(), env_).ok());

  EXPECT_FALSE(sfs::exists(work_ / "notes.txt"));
  EXPECT_EQ(readFile(trashDir() / "files" / "notes.txt"), "hello");
  std::string info = readFile(trashDir() / "info" / "notes.txt.trashinfo");
  std::string expectedPath = trash::EscapePath((work_ / "notes.txt").string());
  const std::string head = "[Trash Info]\nPath=" + expectedPath + "\nDeletionDate=";
  ASSERT_EQ(info.substr(0, head.size()), head) << info;
  std::string date = info.substr(head.size());
  ASSERT_EQ(date.size(), 20u) << info;  // YYYY-MM-DDThh:mm:ss and a line feed
  for (size_t i = 0; i < 19; ++i) {
    // Gives the character wanted at each position, with '0' standing for any digit: dashes at 4
    // and 7, 'T' at 10, colons at 13 and 16. The size check above keeps the indexes in range.
    char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0') {
      EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
    } else {
      EXPECT_EQ(date[i], want) << date;
    }
  }
  EXPECT_EQ(date.back(), '\n');
  // Only the owner may enter the trash folder. The mask drops bits outside the ordinary
  // permissions before comparing.
  EXPECT_EQ(sfs::status(trashDir()).permissions() & sfs::perms::all, sfs::perms::owner_all);
}

TEST_F(TrashTest, CollisionsGetUniqueNames) {
  sfs::create_directories(work_ / "a");
  sfs::create_directories(work_ / "b");
  sfs::create_directories(work_ / "c");
  writeFile(work_ / "a" / "notes.txt", "first");
  writeFile(work_ / "b" / "notes.txt", "second");
  writeFile(work_ / "c" / "notes.txt", "third");
  ASSERT_TRUE(trash::Move((work_ / "a" / "notes.txt").string(), env_).ok());
  ASSERT_TRUE(trash::Move((work_ / "b" / "notes.txt").string(), env_).ok());
  // A stray file without an info entry must not be overwritten either.
  writeFile(trashDir() / "files" / "notes.3.txt", "stray");
  // The number goes before the extension. Here notes.txt and notes.2.txt are taken and notes.3.txt
  // is the stray, so the third file becomes notes.4.txt.
  ASSERT_TRUE(trash::Move((work_ / "c" / "notes.txt").string(), env_).ok());

  EXPECT_EQ(readFile(trashDir() / "files" / "notes.txt"), "first");
  EXPECT_EQ(readFile(trashDir() / "files" / "notes.2.txt"), "second");
  EXPECT_EQ(readFile(trashDir() / "files" / "notes.3.txt"), "stray");
  EXPECT_EQ(readFile(trashDir() / "files" / "notes.4.txt"), "third");
  // A number that was passed over must not leave an info entry behind.
  EXPECT_FALSE(sfs::exists(trashDir() / "info" / "notes.3.txt.trashinfo"));
  EXPECT_NE(readFile(trashDir() / "info" / "notes.2.txt.trashinfo").find("/b/notes.txt\n"), std::string::npos);
}

TEST_F(TrashTest, SpacesAndNonAsciiArePercentEncoded) {
  // Only the recorded path is encoded, byte by byte: each é is two bytes and becomes %C3%A9, the
  // space %20, '#' %23 and '%' %25, while slashes stay. The trashed file keeps its raw name.
  const std::string name = "my r\xc3\xa9sum\xc3\xa9 #1%.txt";
  writeFile(work_ / name, "cv");
  ASSERT_TRUE(trash::Move((work_ / name).string(), env_).ok());
  EXPECT_TRUE(sfs::exists(trashDir() / "files" / name));
  std::string info = readFile(trashDir() / "info" / (name + ".trashinfo"));
  EXPECT_NE(info.find("/work/my%20r%C3%A9sum%C3%A9%20%231%25.txt\n"), std::string::npos) << info;
}

TEST_F(TrashTest, LongNamesStillFitTheInfoFile) {
  // With ".txt" the name has 244 bytes, and ".trashinfo" adds 10, which makes 254 against the
  // limit of 255 checked below.
  std::string name(240, 'x');
  name += ".txt";
  writeFile(work_ / name, "long");
  ASSERT_TRUE(trash::Move((work_ / name).string(), env_).ok());
  EXPECT_FALSE(sfs::exists(work_ / name));
  int found = 0;
  for (const auto& e : sfs::directory_iterator(trashDir() / "info")) {
    EXPECT_LE(e.path().filename().string().size(), 255u);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

TEST_F(TrashTest, MovesFoldersAndRelativePaths) {
  sfs::create_directories(work_ / "dir" / "inner");
  writeFile(work_ / "dir" / "inner" / "x", "x");
  std::string cwd = sfs::current_path().string();
  ASSERT_EQ(::chdir(work_.c_str()), 0);
  // The trailing slash must not reach the result: the entry is called "dir", and the recorded path
  // is absolute and ends without a slash.
  base::Status st = trash::Move("dir/", env_);
  // Goes back before st is checked, since a failed ASSERT returns at once and would leave the
  // process inside a folder that TearDown removes.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ASSERT_TRUE(st.ok()) << st.error().message();
  EXPECT_EQ(readFile(trashDir() / "files" / "dir" / "inner" / "x"), "x");
  EXPECT_NE(readFile(trashDir() / "info" / "dir.trashinfo").find("Path=" + trash::EscapePath((work_ / "dir").string()) + "\n"),
            std::string::npos);
}

TEST_F(TrashTest, PathWithNulTouchesNothing) {
  writeFile(work_ / "a", "keep");
  std::string path = (work_ / "a").string() + std::string(1, '\0') + "b";
  base::Status st = trash::Move(path, env_);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "invalid argument");
  EXPECT_TRUE(sfs::exists(work_ / "a"));
  // The refusal comes before any trash folder is created.
  EXPECT_FALSE(sfs::exists(trashDir()));
}

TEST_F(TrashTest, RefusalsKeepTheFile) {
  struct Case {
    const char* what;
    // Runs after the fixture is rebuilt, because root_ and work_ are different for each case.
    std::function<std::string(TrashTest&)> setup;  // returns the path to trash
    std::string message;
  };
  // The codes agree with the Linux errno values: 2 for a missing entry, 20 for something that is
  // not a folder, 22 for an invalid argument.
  std::vector<Case> cases = {
      {"missing file", [](TrashTest& t) { return (t.work_ / "nope").string(); },
       "recycle bin refused the file (code 2)"},
      {"files/ is not a folder",
       [](TrashTest& t) {
         sfs::create_directories(t.trashDir());
         writeFile(t.trashDir() / "files", "blocker");
         writeFile(t.work_ / "doc.txt", "keep");
         return (t.work_ / "doc.txt").string();
       },
       "recycle bin refused the file (code 20)"},
      // The trash lives inside this folder, so it cannot move into itself.
      {"folder holding the trash", [](TrashTest& t) { return t.root_.string(); },
       "recycle bin refused the file (code 22)"},
      {"root", [](TrashTest&) { return std::string("/"); }, "recycle bin refused the file (code 22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string path = c.setup(*this);
    // The missing file is absent from the start, so the state afterwards is compared with the
    // state before and not with true.
    bool existed = sfs::exists(path);
    base::Status st = trash::Move(path, env_);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), c.message);
    EXPECT_EQ(sfs::exists(path), existed);
    // A refusal may come before the info folder is made, and then there is nothing to look into.
    if (sfs::is_directory(trashDir() / "info")) {
      EXPECT_TRUE(sfs::is_empty(trashDir() / "info")) << "info file left behind";
    }
  }
}

TEST(TrashHome, FolderFromEnvironment) {
  struct Case {
    trash::Environment env;
    std::string want;
  };
  // A relative data folder is ignored in favour of the one under home. With neither given the
  // result is empty, and the next test shows that Move then refuses.
  std::vector<Case> cases = {
      {{"/x/data", "/home/u"}, "/x/data/Trash"},
      {{"", "/home/u"}, "/home/u/.local/share/Trash"},
      {{"relative/data", "/home/u"}, "/home/u/.local/share/Trash"},
      {{"", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trash::HomeTrashDir(c.env), c.want) << c.env.dataHome;
}

TEST(TrashHome, NoHomeTrashMeansRefusal) {
  sfs::path dir = makeTempDir(sfs::temp_directory_path());
  writeFile(dir / "f", "keep");
  base::Status st = trash::Move((dir / "f").string(), trash::Environment{});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "recycle bin refused the file (code 2)");
  EXPECT_TRUE(sfs::exists(dir / "f"));
  sfs::remove_all(dir);
}

// A file on another file system goes to that file system's own trash, never
// through a copy into the home trash.
TEST_F(TrashTest, OtherDeviceUsesTopdirTrash) {
  const sfs::path shm = "/dev/shm";
  struct stat a {}, b {};
  // Skips unless /dev/shm exists, can be written to and lies on another device than the fixture's
  // root.
  if (::stat(shm.c_str(), &a) != 0 || ::stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
      ::access(shm.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system";
  }
  // Find the mount point the code will choose.
  sfs::path top = sfs::canonical(shm);
  // Climbs as long as the parent is on the same device. If /dev/shm is itself a mount point, the
  // loop ends there on its first pass.
  while (top != top.root_path()) {
    struct stat p {};
    if (::stat(top.parent_path().c_str(), &p) != 0 || p.st_dev != a.st_dev) break;
    top = top.parent_path();
  }
  sfs::path topTrash = top / (".Trash-" + std::to_string(::getuid()));
  // Remembered so that the cleanup removes the whole trash folder only if it was not there before.
  bool hadTrash = sfs::exists(topTrash);
  sfs::path dir = makeTempDir(shm);
  ASSERT_FALSE(dir.empty());
  dir = sfs::canonical(dir);
  writeFile(dir / "far.txt", "far");

  base::Status st = trash::Move((dir / "far.txt").string(), env_);
  // Everything the checks need is collected first and the cleanup follows, because an early return
  // from an ASSERT would leave entries in a trash outside the fixture.
  bool sharedAdminTrash = sfs::exists(top / ".Trash");
  std::string rel = sfs::relative(dir / "far.txt", top).string();
  std::string info = readFile(topTrash / "info" / "far.txt.trashinfo");
  std::error_code ec;
  sfs::remove(topTrash / "files" / "far.txt", ec);
  sfs::remove(topTrash / "info" / "far.txt.trashinfo", ec);
  if (!hadTrash) sfs::remove_all(topTrash, ec);
  sfs::remove_all(dir, ec);

  ASSERT_TRUE(st.ok()) << st.error().message();
  if (sharedAdminTrash) GTEST_SKIP() << "an administrator's .Trash folder took the file";
  // In this trash the recorded path is relative to the mount point, unlike the absolute path in
  // the home trash.
  EXPECT_NE(info.find("\nPath=" + trash::EscapePath(rel) + "\n"), std::string::npos) << info;
  EXPECT_FALSE(sfs::exists(trashDir() / "files" / "far.txt"));
}

}  // namespace
