/*
 * Takes snapshots of real files through OSFileSystem and checks the signature text that
 * ReadDiskSnapshot returns. A test reads a file once, replaces or rewrites it, then passes an
 * earlier signature back in to see whether the file counts as unchanged. The fixture makes a fresh
 * directory before each test and deletes it afterwards, so tests share no files. POSIX and Windows
 * have separate tests because their signatures fill different fields.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "filesync/filesync.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace filesync {
namespace {

class OSFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-filesync");
    ASSERT_FALSE(tmpl.empty());
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  OSFileSystem disk_;
};

#ifndef _WIN32  // device, inode and status-change time, set with utimensat; Windows below
TEST_F(OSFileSystemTest, SignatureCarriesDeviceInodeSizeAndTimes) {
  fs::path file = root_ / "a.txt";
  std::ofstream(file) << "hello";
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Five fields joined by colons: device, inode, size (5 bytes for hello), modification time and
  // status-change time. The times are whole nanoseconds, so 2 s and 7 ns is written 2000000007.
  std::string want = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":5:" +
                     std::to_string(st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec) + ":" +
                     std::to_string(st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec);

  Snapshot snap = ReadDiskSnapshot(file.string(), disk_, "");
  EXPECT_TRUE(snap.exists);
  EXPECT_EQ(snap.signature, want);
  EXPECT_EQ(snap.text, "hello");
  // want is built from the same stat data, so a zero on both sides would still compare equal;
  // these two checks rule that out.
  EXPECT_NE(st.st_ino, 0u);
  EXPECT_NE(st.st_ctim.tv_sec, 0);

  // Replacing the file by rename gives a new inode, hence a new signature even
  // with the same size and a copied modification time.
  fs::path other = root_ / "b.txt";
  std::ofstream(other) << "world";
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
  fs::rename(other, file);
  Snapshot after = ReadDiskSnapshot(file.string(), disk_, snap.signature);
  EXPECT_FALSE(after.unchanged);
  EXPECT_EQ(after.text, "world");

  // Handing back the current signature skips the text: unchanged is set and text has no value.
  Snapshot same = ReadDiskSnapshot(file.string(), disk_, after.signature);
  EXPECT_TRUE(same.unchanged);
  EXPECT_FALSE(same.text.has_value());
}

// Opening a pipe for reading normally blocks until a writer appears, and there is none here, so
// the test would hang if the file type were not checked first.
TEST_F(OSFileSystemTest, NamedPipeIsAnErrorNotAWait) {
  fs::path pipe = root_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Snapshot snap = ReadDiskSnapshot(pipe.string(), disk_, "");
  ASSERT_TRUE(snap.err.has_value());
  EXPECT_EQ(snap.signature, "error:read " + pipe.string() + ": not a regular file");
  EXPECT_FALSE(snap.exists);
}
#else
TEST_F(OSFileSystemTest, WindowsSignatureIsZeroSizeTimeZero) {
  fs::path file = root_ / "a.txt";
  std::ofstream(file) << "hello";
  Snapshot snap = ReadDiskSnapshot(file.string(), disk_, "");
  ASSERT_TRUE(snap.exists);
  EXPECT_EQ(snap.text, "hello");
  // rfind with position 0 can match just at the start, which makes it a prefix test: zero device,
  // zero inode, 5 bytes.
  ASSERT_EQ(snap.signature.rfind("0:0:5:", 0), 0u) << snap.signature;
  EXPECT_EQ(snap.signature.substr(snap.signature.size() - 2), ":0");
  // A rewrite with another size is a new signature; the same one again is unchanged.
  std::ofstream(file) << "hello world";
  Snapshot after = ReadDiskSnapshot(file.string(), disk_, snap.signature);
  EXPECT_FALSE(after.unchanged);
  EXPECT_EQ(after.text, "hello world");
  EXPECT_TRUE(ReadDiskSnapshot(file.string(), disk_, after.signature).unchanged);
  EXPECT_EQ(ReadDiskSnapshot((root_ / "gone").string(), disk_, "").signature, kMissing);
}
#endif

}  // namespace
}  // namespace filesync
