/*
 * Checks the order and the filtering of the recursive file listing against real files in a
 * temporary folder. The fixture makes a fresh root for each test, touch fills it, and rels runs
 * ScanFiles and returns the relative paths with forward slashes. The same listing then serves as
 * the reference for WalkOrderLess, which has to order paths as the walk does, and for the variant
 * that hands the entries over in batches and can be cancelled.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>

#include "overlays/files.h"
#include "tempdir.h"

namespace overlays_test {
namespace {

namespace fs = std::filesystem;

// "B" against "a" shows the lower-casing: by bytes B (66) comes before a (97), yet the result is
// positive. "A" and "a" are equal once lower-cased, so the exact comparison decides and puts "A"
// first.
TEST(CompareNames, LowerCasedFirstThenExact) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a", "B", -1}, {"B", "a", 1},    {"A", "a", -1},
      {"a", "a", 0},  {"Éa", "éb", -1}, {"ab", "a", 1},
  };
  for (const auto& c : cases) {
    const int got = overlays::CompareNames(c.a, c.b);
    // Reduces the result to -1, 0 or 1, as just its sign matters.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

class ScanFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-scan");
    ASSERT_FALSE(tmpl.empty());
    root_ = tmpl;
  }
  // One test takes all permissions from "locked"; they have to be restored before remove_all can
  // empty that folder. In the other tests the folder does not exist and the failing chmod is
  // ignored.
  void TearDown() override {
#ifndef _WIN32
    ::chmod((root_ + "/locked").c_str(), 0755);
#endif
    fs::remove_all(root_);
  }
  // The parent folders come first because ofstream does not create them. The stream is a
  // temporary, so the file is written and closed when the statement ends.
  void touch(const std::string& rel) {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << "x";
  }
  // Also checks for each entry that Path is the root, the platform's separator and Rel joined
  // together.
  std::vector<std::string> rels(const config::Config& cfg) {
    std::vector<std::string> out;
    for (const auto& e : overlays::ScanFiles(root_, "", cfg)) {
      EXPECT_EQ(e.Path, root_ + testing_support::kSep + e.Rel);
      out.push_back(testing_support::Slashes(e.Rel));
    }
    return out;
  }
  std::string root_;
};

// The rule applies on each level: Sub/deep/y.txt comes before Sub/z.txt, and the files of the root
// come last. "alpha" precedes "Sub" because case is ignored, and "A.txt" precedes "a.txt" by the
// exact comparison.
TEST_F(ScanFiles, FoldersFirstThenFilesEachInNameOrder) {
  for (const char* f : {"b.txt", "A.txt", "a.txt", "Sub/z.txt", "Sub/deep/y.txt", "alpha/x.txt"})
    touch(f);
  config::Config cfg;
#ifdef _WIN32  // names differing only in case are one file there
  EXPECT_EQ(rels(cfg), (std::vector<std::string>{"alpha/x.txt", "Sub/deep/y.txt", "Sub/z.txt",
                                                 "A.txt", "b.txt"}));
#else
  EXPECT_EQ(rels(cfg), (std::vector<std::string>{"alpha/x.txt", "Sub/deep/y.txt", "Sub/z.txt",
                                                 "A.txt", "a.txt", "b.txt"}));
#endif
}

TEST_F(ScanFiles, WalkOrderLessOrdersPathsAsTheWalkListsThem) {
  for (const char* f : {"b.txt", "A.txt", "a.txt", "Sub/z.txt", "Sub/deep/y.txt", "alpha/x.txt",
                        "alpha/beta/w.txt", "Sub.txt", "c/c/c", "c/c.txt", "é.txt"}) {
    touch(f);
  }
  const std::vector<std::string> walked = rels(config::Config{});
  for (size_t i = 0; i < walked.size(); ++i) {
    for (size_t j = 0; j < walked.size(); ++j) {
      // Testing each pair both ways, and each path against itself, also shows that no path is less
      // than itself, as a sort needs.
      EXPECT_EQ(overlays::WalkOrderLess(walked[i], walked[j]), i < j) << walked[i] << " / " << walked[j];
    }
  }
  // A file and a folder of the same name, as when one replaced the other.
  EXPECT_TRUE(overlays::WalkOrderLess("x/in.txt", "x"));
  EXPECT_FALSE(overlays::WalkOrderLess("x", "x/in.txt"));
}

#ifndef _WIN32  // symbolic links and permission bits
TEST_F(ScanFiles, IgnoredNamesDotfilesLinksAndUnreadableFolders) {
  for (const char* f : {"keep.txt", "build/out.o", "src/build/gen.c", "src/main.c", ".env",
                        ".git/HEAD", "locked/secret.txt"}) {
    touch(f);
  }
  fs::create_symlink(root_ + "/src", root_ + "/link-to-src");
  fs::create_symlink(root_ + "/keep.txt", root_ + "/link.txt");
  ::chmod((root_ + "/locked").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads the folder anyway

  config::Config cfg;
  // "build" is left out at both depths where it occurs. ".git" is listed here so that it stays out
  // even when dotfiles are shown later.
  cfg.Ignored = {"build", ".git"};
  std::vector<std::string> want = {"src/main.c", "keep.txt"};
  // As a folder, "locked" sorts before "src", so its file goes to the front.
  if (root) want.insert(want.begin(), "locked/secret.txt");
  EXPECT_EQ(rels(cfg), want);

  cfg.ShowDotfiles = true;
  // ".env" is a file of the root, so it follows the folders and comes just before "keep.txt".
  want.insert(want.end() - 1, ".env");
  EXPECT_EQ(rels(cfg), want);
}

#endif

TEST_F(ScanFiles, InBatchesTheWalkHandsOverTheSameListAndStopsWhenCancelled) {
  // Spreads 2000 files over 40 folders, 50 in each.
  for (int i = 0; i < 2000; ++i) touch("d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".txt");
  config::Config cfg;
  std::atomic<bool> cancelled{false};
  std::vector<app::FileEntry> joined;
  EXPECT_TRUE(overlays::ScanFilesInBatches(root_, cfg, cancelled, [&](std::vector<app::FileEntry> b) {
    joined.insert(joined.end(), b.begin(), b.end());
  }));
  const std::vector<app::FileEntry> whole = overlays::ScanFiles(root_, "", cfg);
  ASSERT_EQ(joined.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(joined[i].Rel, whole[i].Rel);

  // The flag is set before the walk starts, so it has to return false without handing over a
  // single batch.
  cancelled = true;
  int batches = 0;
  EXPECT_FALSE(overlays::ScanFilesInBatches(root_, cfg, cancelled, [&](std::vector<app::FileEntry>) { ++batches; }));
  EXPECT_EQ(batches, 0);
}

TEST_F(ScanFiles, MissingFolderGivesNothing) {
  config::Config cfg;
  EXPECT_TRUE(overlays::ScanFiles(root_ + "/nope", "", cfg).empty());
}

}  // namespace
}  // namespace overlays_test
