/*
 * Checks the atomic file writer against a real folder on disk, covering both successful writes and
 * failures forced at different steps. Each test gets its own temporary folder, calls the writer,
 * then looks at what is left: the content through read, the permission bits through EXPECT_MODE
 * and the folder listing through names. The listing matters most after a failure, because a stray
 * temporary file would appear there as an extra name. Tests that change process limits or folder
 * permissions undo that before their assertions.
 */
#include "privatefile/privatefile.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include "filemode.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace privatefile {
namespace {

class PrivateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-privatefile");
    // A fatal failure here skips the test body, so no test runs with an empty root_ and writes
    // relative to the working directory.
    ASSERT_FALSE(tmpl.empty());
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Restores the owner bits of root_ itself, not of folders below it, so a test that locks a
    // subfolder must unlock it. Errors land in ec and are ignored, since cleanup must not throw.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // A missing file also reads as an empty string, so the tests compare against non-empty content.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lists one level without recursing. Directory order is unspecified, hence the sort.
  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
};

TEST_F(PrivateFileTest, CreatesMissingFoldersPrivately) {
  fs::path file = root_ / "a" / "b" / "settings.json";
  ASSERT_TRUE(WriteAtomic(file.string(), "{}\n").ok());
  EXPECT_EQ(read(file), "{}\n");
  EXPECT_MODE(file, 0600u);
  EXPECT_MODE(root_ / "a", 0700u);
  EXPECT_MODE(root_ / "a" / "b", 0700u);
}

TEST_F(PrivateFileTest, EnsureDirTightensAnExistingFolder) {
  fs::path dir = root_ / "open";
  ASSERT_TRUE(fs::create_directory(dir));
  fs::permissions(dir, fs::perms::all);
  // The argument is a file path: the folder being tightened is its parent, and "x" need not exist.
  ASSERT_TRUE(EnsureDir((dir / "x").string()).ok());
  EXPECT_MODE(dir, 0700u);
}

TEST_F(PrivateFileTest, SecondWriteReplacesTheFirstAndLeavesOneFile) {
  fs::path file = root_ / "session.json";
  // Longer than the second text, so an overwrite in place without truncation would leave a visible
  // tail.
  ASSERT_TRUE(WriteAtomic(file.string(), "first, and longer").ok());
  // A wider mode on the old file must not carry over to the replacement.
  fs::permissions(file, fs::perms::all);
  ASSERT_TRUE(WriteAtomic(file.string(), "second").ok());
  EXPECT_EQ(read(file), "second");
  EXPECT_MODE(file, 0600u);
  EXPECT_EQ(names(root_), std::vector<std::string>{"session.json"});
}

TEST_F(PrivateFileTest, FailedRenameLeavesNoTemporaryFile) {
  // The target is a folder that holds a file: the rename is the step that fails,
  // after the temporary file was created, written and synced.
  fs::path target = root_ / "target";
  ASSERT_TRUE(fs::create_directory(target));
  { std::ofstream(target / "keep") << "kept"; }
  base::Status s = WriteAtomic(target.string(), "new");
  ASSERT_FALSE(s.ok());
  // The message must name the step, which shows that the earlier steps passed.
  EXPECT_NE(s.error().message().find("rename"), std::string::npos) << s.error().message();
  EXPECT_EQ(names(root_), std::vector<std::string>{"target"});
  EXPECT_EQ(read(target / "keep"), "kept");
}

#ifndef _WIN32  // a file-size limit is how the write is made to fail, and only POSIX has one
TEST_F(PrivateFileTest, FailedWriteKeepsTheOldFile) {
  // A file-size limit makes the write itself fail, even when running as root.
  fs::path file = root_ / "settings.json";
  ASSERT_TRUE(WriteAtomic(file.string(), "old").ok());
  struct rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit tight = saved;
  // Lowers just the soft limit, so the saved value can be put back without privileges. The
  // 4096-byte write cannot fit in 16 bytes.
  tight.rlim_cur = 16;
  // The default action of SIGXFSZ ends the process; when it is ignored, the write returns an error
  // instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  base::Status s = WriteAtomic(file.string(), std::string(4096, 'x'));
  // Must come before the assertions: ASSERT_FALSE returns from the test on failure and would leave
  // the limit in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message().find("write"), std::string::npos) << s.error().message();
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(root_), std::vector<std::string>{"settings.json"});
}

#endif

TEST_F(PrivateFileTest, PiecesAreJoinedAndAProducerErrorKeepsTheOldFile) {
  fs::path file = root_ / "session.json";
  base::Status s = WriteAtomicWith(file.string(), [](const PieceWriter& write) -> base::Status {
    for (const char* piece : {"one ", "two ", "three"}) {
      if (base::Status st = write(piece); !st) return st;
    }
    return base::Ok();
  });
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(read(file), "one two three");
  s = WriteAtomicWith(file.string(), [](const PieceWriter& write) -> base::Status {
    (void)write("half of it");
    return base::Errorf("encoding failed");
  });
  ASSERT_FALSE(s.ok());
  // The producer's own error comes back unchanged, without a prefix.
  EXPECT_EQ(s.error().message(), "encoding failed");
  EXPECT_EQ(read(file), "one two three");
  EXPECT_EQ(names(root_), std::vector<std::string>{"session.json"});
}

TEST_F(PrivateFileTest, ParentThatIsAFileFails) {
  fs::path blocker = root_ / "blocker";
  { std::ofstream(blocker) << "x"; }
  // The missing folder "sub" would have to be created beneath a regular file, which the system
  // refuses.
  base::Status s = WriteAtomic((blocker / "sub" / "f.json").string(), "{}");
  ASSERT_FALSE(s.ok());
#ifndef _WIN32  // the system's own words differ
  EXPECT_NE(s.error().message().find("Not a directory"), std::string::npos) << s.error().message();
#endif
  EXPECT_EQ(read(blocker), "x");
  EXPECT_EQ(names(root_), std::vector<std::string>{"blocker"});
}

#ifndef _WIN32  // permission bits
TEST_F(PrivateFileTest, UnwritableFolderFails) {
  // Root bypasses permission bits, so the write would succeed and the test would fail for the
  // wrong reason.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  fs::path dir = root_ / "locked";
  fs::path file = dir / "f.json";
  ASSERT_TRUE(WriteAtomic(file.string(), "old").ok());
  // A read-only folder: the missing subfolder cannot be created.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  base::Status s = WriteAtomic((dir / "sub" / "g.json").string(), "new");
  // Unlocks before the assertions, as an early return would leave a folder that TearDown cannot
  // empty.
  fs::permissions(dir, fs::perms::owner_all);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(dir), std::vector<std::string>{"f.json"});
}
#endif

}  // namespace
}  // namespace privatefile
