/*
 * Checks how a Buffer is brought in line with its file after the disk changes. A test writes to or
 * deletes from FakeFS, then check() takes a snapshot through the FileSystem interface and hands it
 * to ReconcileDiskSnapshot, which returns an outcome and updates the buffer's text and flags.
 * Tests call open() first to set the baseline, or start from a buffer whose file is absent. The
 * last test reads the real file system.
 */
#include "filesync/filesync.h"

#include <gtest/gtest.h>

#include <map>

namespace filesync {
namespace {

// A disk in memory: a path holds a text, or an error to report.
class FakeFS : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> errors;
  // Serves as the modification time and grows with each write, so that writing the same text again
  // still looks like a change to Stat.
  int64_t version = 1;
  mutable int reads = 0;

  base::Result<std::string> ReadFile(const std::string& p) const override {
    ++reads;
    if (errors.count(p)) return base::Error::New(errors.at(p));
    // Wrapping ErrNotExist marks the file as absent, which gives the signature "missing"; an error
    // without it is reported as kError.
    if (!files.count(p)) return base::Error::Wrap("open " + p + ": no such file", ErrNotExist);
    return files.at(p);
  }
  base::Result<StatResult> Stat(const std::string& p) const override {
    if (errors.count(p)) return base::Error::New(errors.at(p));
    if (!files.count(p)) return base::Error::Wrap("stat " + p + ": no such file", ErrNotExist);
    StatResult st;
    st.Size = static_cast<int64_t>(files.at(p).size());
    st.MtimeNs = version;
    st.IsRegular = true;
    return st;
  }
  void write(const std::string& p, const std::string& text) {
    files[p] = text;
    ++version;
  }
};

class Reconcile : public ::testing::Test {
 protected:
  // Opens "f" as the shell does: the first reading is the baseline.
  void open(const std::string& text) {
    fs.write("f", text);
    buf = editor::NewBuffer("f", editor::SharedText(text));
    EXPECT_EQ(check().outcome, filesync::Outcome::kBaseline);
  }
  Reconciled check() {
    // A known signature lets an unchanged file go unread. While an external change or deletion is
    // pending it is withheld, so that check() looks at the disk afresh.
    std::string known = buf->ExternalChange || buf->ExternalMissing ? "" : buf->DiskSignature;
    return ReconcileDiskSnapshot(*buf, ReadDiskSnapshot("f", fs, known), 2);
  }
  FakeFS fs;
  std::shared_ptr<editor::Buffer> buf;
};

TEST_F(Reconcile, UnchangedCostsNoRead) {
  open("a");
  int before = fs.reads;
  EXPECT_EQ(check().outcome, filesync::Outcome::kNone);
  EXPECT_EQ(fs.reads, before);
}

TEST_F(Reconcile, CleanBufferReloadsAndForgetsUndo) {
  open("a");
  fs.write("f", "b");
  Reconciled r = check();
  EXPECT_EQ(r.outcome, filesync::Outcome::kReloaded);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(buf->Text(), "b");
  EXPECT_FALSE(buf->Undo());
}

TEST_F(Reconcile, ConflictReportedOnceThenRevertedOrMatched) {
  open("base");
  buf->InsertText("x");
  fs.write("f", "theirs");
  EXPECT_EQ(check().outcome, filesync::Outcome::kConflict);
  // The conflict was reported once; another foreign text only leaves the flag standing. Going back
  // to the baseline "base" clears it, but the typed "x" keeps the buffer dirty until the disk
  // holds the buffer's own text.
  fs.write("f", "theirs again");
  EXPECT_EQ(check().outcome, filesync::Outcome::kNone);
  EXPECT_TRUE(buf->ExternalChange);
  fs.write("f", "base");
  EXPECT_EQ(check().outcome, filesync::Outcome::kReverted);
  EXPECT_FALSE(buf->ExternalChange);
  EXPECT_TRUE(buf->Dirty);
  fs.write("f", buf->Text());
  EXPECT_EQ(check().outcome, filesync::Outcome::kMatched);
  EXPECT_FALSE(buf->Dirty);
}

TEST_F(Reconcile, DeletionMarksDirtyOnceAndKeepsText) {
  open("keep");
  fs.files.erase("f");
  EXPECT_EQ(check().outcome, filesync::Outcome::kDeleted);
  EXPECT_TRUE(buf->Dirty);
  EXPECT_TRUE(buf->ExternalMissing);
  EXPECT_EQ(buf->Text(), "keep");
  EXPECT_EQ(check().outcome, filesync::Outcome::kNone);
}

TEST_F(Reconcile, NewPathStaysQuietWhileAbsentAndErrorsChangeNothing) {
  buf = editor::NewBuffer("f", editor::SharedText(""));
  // The file was never there, so its absence is the baseline and not a deletion.
  EXPECT_EQ(check().outcome, filesync::Outcome::kBaseline);
  EXPECT_EQ(buf->DiskSignature, "missing");
  EXPECT_EQ(check().outcome, filesync::Outcome::kNone);
  fs.errors["f"] = "permission denied";
  Reconciled r = check();
  EXPECT_EQ(r.outcome, filesync::Outcome::kError);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message(), "permission denied");
  EXPECT_EQ(buf->DiskSignature, "missing");
}

TEST_F(Reconcile, TouchWithSameTextWhileDirtyIsAbsorbed) {
  open("same");
  buf->InsertText("x");
  fs.write("f", "same");  // new time, same content
  EXPECT_EQ(check().outcome, filesync::Outcome::kNone);
  EXPECT_FALSE(buf->ExternalChange);
}

TEST(OSFileSystem, RealSignatureAndMissingFile) {
  OSFileSystem fs;
  Snapshot missing = ReadDiskSnapshot("/nonexistent/vok/file", fs, "");
  EXPECT_EQ(missing.signature, "missing");
  EXPECT_FALSE(missing.err);
  // A directory exists but is no regular file, so it gives an error, not "missing".
  Snapshot dir = ReadDiskSnapshot("/", fs, "");
  EXPECT_TRUE(dir.err);
  base::Result<StatResult> st = fs.Stat("/");
  ASSERT_TRUE(st.ok());
#ifndef _WIN32
  EXPECT_NE(st->Ino, 0u);
#else  // no device or file number on Windows
  EXPECT_EQ(st->Ino, 0u);
#endif
  EXPECT_TRUE(st->IsDir);
}

}  // namespace
}  // namespace filesync
