// Tabs and files, driven through keys as a user would.
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "vok/fixture.h"

namespace vok::testing {
namespace {

TEST_F(AppTest, TypeSaveWritesBytesAndReportsDisplayPath) {
  writeFile(path("notes.txt"), "hello\n");
  ASSERT_TRUE(app->tabs.openFile(path("notes.txt")));
  // The cursor starts at the top of the file, so End stops before the first line's newline and the
  // "!" lands there, giving "hello!\n" on disk.
  type("\x1b[F");  // End
  type("!");
  EXPECT_TRUE(buf().Dirty);
  type("\x13");  // Ctrl+S
  EXPECT_EQ(readFile(path("notes.txt")), "hello!\n");
  EXPECT_EQ(st().Message, "Saved notes.txt");
  EXPECT_FALSE(buf().Dirty);
}

TEST_F(AppTest, CrlfFileIsCleanAgainAfterTypeAndDelete) {
  writeFile(path("dos.txt"), "a\r\nb\r\n");
  ASSERT_TRUE(app->tabs.openFile(path("dos.txt")));
  type("x");
  type("\x7f");  // Backspace
  app->render();
  EXPECT_FALSE(buf().Dirty) << "the lines keep their CRLF endings";
}

TEST_F(AppTest, SaveCreatesMissingFoldersAndFailureKeepsDirty) {
  // Opening succeeds although neither the file nor its folders exist; they come into being with
  // the save.
  ASSERT_TRUE(app->tabs.openFile(path("new/deeper/file.txt")));
  type("abc\x13");
  EXPECT_EQ(readFile(path("new/deeper/file.txt")), "abc");

  // Writing to /dev/full fails with "no space"; the tab is made by hand
  // because opening a device is refused.
  st().Tabs.push_back(editor::NewBuffer("/dev/full", editor::SharedText("")));
  // A tab pushed by hand is not made the current one, and keys go to the current tab, so its index
  // is set here.
  st().Active = static_cast<int64_t>(st().Tabs.size()) - 1;
  type("data\x13");
  // rfind with position 0 is a prefix test; the rest of the message is the system's own wording
  // and may vary.
  EXPECT_EQ(st().Message.rfind("Save failed: ", 0), 0u) << st().Message;
  EXPECT_TRUE(buf().Dirty);
}

#ifndef _WIN32  // a small file system mounted for the test
TEST_F(AppTest, FullDiskLeavesTheOldContentIntact) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  std::string mnt = root + "/small";
  std::filesystem::create_directories(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount tmpfs here";
  }
  std::string file = mnt + "/doc.txt";
  std::string old(100 * 1024, 'o');
  writeFile(file, old);
  writeFile(mnt + "/filler", std::string(120 * 1024, 'f'));  // leaves about 36 KiB free
  ASSERT_TRUE(app->tabs.openFile(file));
  // The save has to fail: 200 KiB fits neither in the 36 KiB left free nor in the 136 KiB there
  // would be with doc.txt emptied. A save that wrote over the old file in place would fail as
  // well, but would destroy its content, which the last comparison would show.
  app->activeBuffer()->ReplaceText(editor::SharedText(std::string(200 * 1024, 'n')));
  app->tabs.saveBuffer();
  EXPECT_EQ(st().Message.rfind("Save failed: ", 0), 0u) << st().Message;
  EXPECT_TRUE(buf().Dirty);
  EXPECT_EQ(readFile(file), old);
  ::umount(mnt.c_str());
}
#endif

TEST_F(AppTest, CloseDirtyTabNeedsSecondPressWithNoKeyBetween) {
  type("\x14");  // Ctrl+T
  type("x");
  type("\x17");  // Ctrl+W
  EXPECT_EQ(st().Message, "Unsaved changes — close again to discard");
  ASSERT_EQ(st().Tabs.size(), 1u);
  // Without a key in between, the next Ctrl+W would count as the confirmation. After it, that
  // Ctrl+W only asks again, and the one following closes the tab.
  type("\x1b[C");  // Right: clears the token
  type("\x17");
  EXPECT_EQ(st().Tabs.size(), 1u);
  type("\x17");
  EXPECT_TRUE(st().Tabs.empty());
}

TEST_F(AppTest, ElevenClosesThenReopensBringBackTheNewestTen) {
  for (int i = 0; i < 11; ++i) {
    writeFile(path("f" + std::to_string(i)), "x");
    ASSERT_TRUE(app->tabs.openFile(path("f" + std::to_string(i))));
  }
  // Closing from the end makes f10 the first one closed and f0 the last. With ten remembered, f10
  // is the one forgotten, so reopening yields f0 to f9 and the eleventh call finds nothing.
  for (int i = 0; i < 11; ++i) app->tabs.closeTab(static_cast<int64_t>(st().Tabs.size()) - 1);
  EXPECT_TRUE(st().Tabs.empty());
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    app->tabs.reopenClosedTab();
    if (auto b = app->activeBuffer()) names.push_back(b->Name());
  }
  ASSERT_EQ(st().Tabs.size(), 10u);
  EXPECT_EQ(names.front(), "f0");  // closed last, reopened first
  // The eleventh pass reopens nothing but may still add the name of the active tab, so the tenth
  // name is checked by index and not as the last.
  EXPECT_EQ(names[9], "f9");
  EXPECT_EQ(st().Message, "No recently closed tab");
}

TEST_F(AppTest, ExternalChangeReloadsCleanAndGuardsDirty) {
  writeFile(path("a.txt"), "one");
  ASSERT_TRUE(app->tabs.openFile(path("a.txt")));
  // Each new text differs in length from the one before (3, 11, then 21 bytes), so the change
  // shows in the file's size even if its time stamp is too coarse to tell two quick writes apart.
  writeFile(path("a.txt"), "two, longer");
  EXPECT_TRUE(app->tabs.checkOpenFiles());
  EXPECT_EQ(buf().Text(), "two, longer");
  EXPECT_EQ(st().Message, "Reloaded a.txt from disk");

  type("!");
  writeFile(path("a.txt"), "three is longer still");
  app->tabs.checkOpenFiles();
  EXPECT_EQ(st().Message, "Changed on disk — local edits kept; Ctrl+U reloads or Ctrl+S overwrites");
  type("\x13");
  EXPECT_EQ(st().Message, "File changed on disk — press Ctrl+S again to overwrite it");
  EXPECT_EQ(readFile(path("a.txt")), "three is longer still");
  type("\x13");
  EXPECT_EQ(readFile(path("a.txt")), "!two, longer");
}

// Counts whole-file reads; stats and reads go to the real disk.
struct CountingDisk final : filesync::FileSystem {
  // Mutable because ReadFile is const in the interface yet has to count.
  mutable int reads = 0;
  filesync::OSFileSystem os;
  base::Result<std::string> ReadFile(const std::string& p) const override {
    ++reads;
    return os.ReadFile(p);
  }
  // Passed on uncounted, which lets the tests tell a check that only looks at the file's status
  // from one that reads its content.
  base::Result<filesync::StatResult> Stat(const std::string& p) const override { return os.Stat(p); }
};

TEST_F(AppTest, AFileInConflictIsReadAgainOnlyWhenItChanges) {
  auto disk = std::make_shared<CountingDisk>();
  // Put in place before the file is opened; the test keeps its own pointer so that it can read and
  // reset the count later.
  app->fs.disk = disk;
  writeFile(path("a.txt"), "base");
  ASSERT_TRUE(app->tabs.openFile(path("a.txt")));
  type("mine ");
  writeFile(path("a.txt"), "theirs, longer");
  EXPECT_TRUE(app->tabs.checkOpenFiles());
  ASSERT_TRUE(buf().ExternalChange);

  disk->reads = 0;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(app->tabs.checkOpenFiles());
  EXPECT_EQ(disk->reads, 0) << "an unchanged file in conflict is not read again";

  writeFile(path("a.txt"), "base");  // back to what the edits started from
  // The size went from 14 bytes back to 4, so the file is read once more; its content equals the
  // text the edits began with, which ends the conflict without touching "mine ".
  EXPECT_TRUE(app->tabs.checkOpenFiles());
  EXPECT_EQ(disk->reads, 1);
  EXPECT_EQ(st().Message, "Disk change reverted — local edits kept");
  EXPECT_FALSE(buf().ExternalChange);
}

// What a save wrote is its own baseline: nothing is read back, the text
// typed away and back is clean, and a later change by another program is
// still seen.
TEST_F(AppTest, ASaveReadsNothingBackAndStillSeesLaterChanges) {
  auto disk = std::make_shared<CountingDisk>();
  app->fs.disk = disk;
  writeFile(path("a.txt"), "base\n");
  ASSERT_TRUE(app->tabs.openFile(path("a.txt")));
  type("mine ");
  disk->reads = 0;
  type("\x13");  // Ctrl+S
  EXPECT_EQ(readFile(path("a.txt")), "mine base\n");
  EXPECT_EQ(disk->reads, 0);
  EXPECT_FALSE(app->tabs.checkOpenFiles()) << "its own save is no change on disk";
  EXPECT_EQ(disk->reads, 0);

  type("x\x7f");  // a letter and Backspace: the saved text again
  app->render();
  EXPECT_FALSE(buf().Dirty);

  // The tab is clean by now, so the new content simply replaces the text; with unsaved edits this
  // would be a conflict instead.
  writeFile(path("a.txt"), "theirs, longer\n");
  EXPECT_TRUE(app->tabs.checkOpenFiles());
  EXPECT_EQ(buf().Text(), "theirs, longer\n");
}

TEST_F(AppTest, GoToLine) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  writeFile(path("forty.txt"), text.substr(0, text.size() - 1));
  ASSERT_TRUE(app->tabs.openFile(path("forty.txt")));
  for (const char* bad : {"0", "-3", "abc", ""}) {
    type("\x07");  // Ctrl+G
    ASSERT_EQ(st().Mode, app::mode::kGoto);
    type(std::string(bad) + "\r");
    EXPECT_EQ(st().Message, "Go to line: type a line number") << bad;
  }
  type("\x07 12 \r");
  EXPECT_EQ(buf().Row, 11);
  EXPECT_EQ(st().Message, "Line 12 of 40");
  // The literal is split because a hex escape takes in every hex digit that follows, so the 9s
  // would become part of it. A number past the end goes to the last line.
  type("\x07" "99\r");
  EXPECT_EQ(st().Message, "Line 40 of 40");
}

TEST_F(AppTest, QuitAsksOnceThenKeepsUnsavedTextForTheNextStart) {
  type("\x14hello");
  type("\x11");
  EXPECT_FALSE(app->exitStatus);
  EXPECT_EQ(st().Confirm, "quit");
  type("\x11");
  ASSERT_EQ(app->exitStatus, 0);

  // A second application started on what the first one left behind; the text was never saved to a
  // file, so it can only come from the stored session.
  app = newApp();
  ASSERT_TRUE(app->session.restoreSession());
  ASSERT_EQ(st().Tabs.size(), 1u);
  EXPECT_EQ(buf().Text(), "hello");
  EXPECT_TRUE(buf().Dirty);
  EXPECT_EQ(buf().Col, 5);
}

}  // namespace
}  // namespace vok::testing
