// The file explorer as a user meets it: `vok .` in a folder, the keys of the
// panel, its context menu by right click, and what ends up on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/base64.h"
#include "e2e/harness.h"
#include "keys.h"

namespace {

namespace fs = std::filesystem;
using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

// An SGR mouse press and release at a 1-based column and row.
std::string click(int button, int col, int row) {
  std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<" + std::to_string(button) + ";" + at + "M\x1b[<" + std::to_string(button) + ";" +
         at + "m";
}

// The explorer's rows as shown (the names left of the panel edge, without
// markers, indentation or the sort control), first row of the listing first.
std::vector<std::string> panel(const Session& s) {
  std::vector<std::string> out;
  for (int r = 2; r < 23; ++r) {
    std::string row = s.Row(r);
    size_t edge = row.find("│");
    if (edge == std::string::npos) continue;
    std::string text = row.substr(0, edge);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    text = text.substr(start);
    for (const char* marker : {"▸ ", "▾ ", "▴ "}) {
      if (text.rfind(marker, 0) == 0) text = text.substr(std::string(marker).size());
    }
    text = text.substr(0, text.find("  "));
    if (size_t more = text.find("⋯"); more != std::string::npos) text = text.substr(0, more);
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

// The 0-based screen row that shows `name` in the panel, or -1.
int rowOf(const Session& s, const std::string& name) {
  for (int r = 2; r < 23; ++r) {
    std::string row = s.Row(r);
    size_t edge = row.find("│");
    if (edge != std::string::npos && row.substr(0, edge).find(name) != std::string::npos) return r;
  }
  return -1;
}

bool panelIs(Session& s, const std::vector<std::string>& want) {
  return s.WaitFor([&] {
    std::vector<std::string> rows = panel(s);
    if (rows.size() < want.size()) return false;
    return std::equal(want.begin(), want.end(), rows.begin());
  });
}

// Moves the selection down from the first row to `row` (0-based screen row).
void selectRow(Session& s, int row) {
  for (int i = 0; i < 30; ++i) s.Send(kUp);
  for (int r = 2; r < row; ++r) s.Send(kDown);
}

Options inFolder(const TempDir& work) {
  Options o;
  o.cwd = work.path();
  o.args = {"."};
  return o;
}

TEST(Explorer, BrowseExpandOpenGoIntoAndUp) {
  TempDir work;
  work.Write("src/main.c", "int main;\n");
  work.Write("src/lib/util.c", "");
  work.Write("notes.txt", "hello\n");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(panelIs(s, {"..", "src", "notes.txt"})) << s.Dump();

  s.Send(std::string(kDown) + kRight);  // src, expanded
  ASSERT_TRUE(panelIs(s, {"..", "src", "lib", "main.c", "notes.txt"})) << s.Dump();

  s.Send(std::string(kDown) + kDown + kDown + kEnter);  // notes.txt opens
  ASSERT_TRUE(s.WaitForText("Opened notes.txt")) << s.Dump();
  EXPECT_NE(s.Row(1).find("notes.txt"), std::string::npos) << s.Dump();
  EXPECT_NE(s.Row(2).find("hello"), std::string::npos) << s.Dump();

  // The explorer lost the focus to the editor; Ctrl+B twice brings it back.
  s.Send("\x02\x02");
  selectRow(s, rowOf(s, "src"));
  s.Send(kEnter);  // into src
  ASSERT_TRUE(panelIs(s, {"..", "lib", "main.c"})) << s.Dump();
  EXPECT_NE(s.Row(1).find("/src/"), std::string::npos) << s.Dump();

  s.Send(std::string(kUp) + kUp + kEnter);  // ".." goes up; src stays expanded
  ASSERT_TRUE(panelIs(s, {"..", "src", "lib", "main.c", "notes.txt"})) << s.Dump();
  EXPECT_NE(s.Row(1).find(fs::path(work.path()).filename().string() + "/"), std::string::npos);
}

TEST(Explorer, ThreeSortOrders) {
  TempDir work;
  auto at = fs::file_time_type::clock::now();
  struct {
    const char* name;
    int age;
  } files[] = {{"b.go", 300}, {"a.md", 100}, {"z.go", 200}};
  for (const auto& f : files) {
    fs::last_write_time(work.Write(f.name, ""), at - std::chrono::seconds(f.age));
  }
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(panelIs(s, {"..", "a.md", "b.go", "z.go"})) << s.Dump();

  s.Send(std::string(kCtrlAltUp) + kRight + kEnter);
  ASSERT_TRUE(panelIs(s, {"..", "b.go", "z.go", "a.md"})) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Explorer sorted by extension")) << s.Dump();
  s.Send(std::string(kRight) + kEnter);
  ASSERT_TRUE(panelIs(s, {"..", "a.md", "z.go", "b.go"})) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Explorer sorted by most recent")) << s.Dump();
  s.Send(std::string(kRight) + kEnter);  // wraps round to name order
  ASSERT_TRUE(panelIs(s, {"..", "a.md", "b.go", "z.go"})) << s.Dump();
}

TEST(Explorer, FileFromAnotherProgramAppears) {
  TempDir work;
  work.Write("a.txt", "");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(panelIs(s, {"..", "a.txt"})) << s.Dump();
  work.Write("arrived.txt", "");
  // The folder is checked every 750 ms.
  EXPECT_TRUE(panelIs(s, {"..", "a.txt", "arrived.txt"})) << s.Dump();
}

TEST(Explorer, NewFileRenameAndDuplicate) {
  TempDir work;
  work.Write("notes.txt", "n\n");
  work.Write("taken.txt", "keep\n");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();

  s.Send("\x0e");  // Ctrl+N: the name is typed into the panel
  s.Send("fresh é.txt");
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Created fresh é.txt")) << s.Dump();
  EXPECT_TRUE(fs::exists(work.path() + "/fresh é.txt"));
  EXPECT_NE(rowOf(s, "fresh é.txt"), -1) << s.Dump();

  // A name with a slash is refused and creates nothing.
  s.Send("\x0e../out.txt");
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("New file needs a plain file name")) << s.Dump();
  EXPECT_FALSE(fs::exists(fs::path(work.path()).parent_path() / "out.txt"));

  // Right click on notes.txt: Rename… is the first item.
  int row = rowOf(s, "notes.txt");
  ASSERT_NE(row, -1) << s.Dump();
  s.Send(click(2, 5, row + 1));
  ASSERT_TRUE(s.WaitForText("Move to Trash")) << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Rename notes.txt")) << s.Dump();
  s.Send(std::string(9, '\x7f') + "taken.txt" + kEnter);  // onto an existing name
  ASSERT_TRUE(s.WaitForText("taken.txt already exists")) << s.Dump();
  EXPECT_EQ(ReadFile(work.path() + "/taken.txt"), "keep\n");
  EXPECT_EQ(ReadFile(work.path() + "/notes.txt"), "n\n");

  s.Send(click(2, 5, row + 1));
  ASSERT_TRUE(s.WaitForText("Move to Trash")) << s.Dump();
  s.Send(std::string(kEnter) + std::string(9, '\x7f') + "renamed.txt" + kEnter);
  ASSERT_TRUE(s.WaitForText("Renamed to renamed.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(work.path() + "/renamed.txt"), "n\n");
  EXPECT_FALSE(fs::exists(work.path() + "/notes.txt"));

  // Duplicate is the third item.
  row = rowOf(s, "renamed.txt");
  ASSERT_NE(row, -1) << s.Dump();
  s.Send(click(2, 5, row + 1));
  ASSERT_TRUE(s.WaitForText("Duplicate")) << s.Dump();
  s.Send(std::string(kDown) + kDown + kEnter);
  ASSERT_TRUE(s.WaitForText("Duplicated to renamed copy.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(work.path() + "/renamed copy.txt"), "n\n");
  EXPECT_NE(rowOf(s, "renamed copy.txt"), -1) << s.Dump();
}

TEST(Explorer, ControlCharactersInNamesAreDrawnHarmlessAndStillWork) {
  TempDir work;
  const std::string evil = "evil\x1b]0;pwned\x07.txt";
  work.Write(evil, "e\n");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(panelIs(s, {"..", "evil·]0;pwned·.txt"})) << s.Dump();
  EXPECT_EQ(s.Raw().find("\x1b]0;pwned"), std::string::npos);
  EXPECT_NE(s.Title(), "pwned");

  s.Send(click(2, 5, rowOf(s, "evil") + 1));
  ASSERT_TRUE(s.WaitForText("Duplicate")) << s.Dump();
  s.Send(std::string(kDown) + kDown + kEnter);
  ASSERT_TRUE(s.WaitForText("Duplicated to evil·]0;pwned· copy.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(work.path() + "/evil\x1b]0;pwned\x07 copy.txt"), "e\n");
}

TEST(Explorer, CopyPathSendsOsc52) {
  TempDir work;
  work.Write("dir/x.txt", "");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.MarkRaw();
  s.Send(std::string(kDown) + "\x03");  // the folder row, Ctrl+C
  std::string dir = work.path() + "/dir";
  ASSERT_TRUE(s.WaitForText("Copied " + dir)) << s.Dump();
  EXPECT_NE(s.RawSinceMark().find("\033]52;c;" + base::Base64(dir) + "\007"), std::string::npos);
}

TEST(Explorer, MoveToTrashClosesTheCleanTab) {
  TempDir work;
  work.Write("gone.txt", "bye\n");
  work.Write("stay.txt", "");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(std::string(kDown) + kEnter);  // open gone.txt
  ASSERT_TRUE(s.WaitForText("Opened gone.txt")) << s.Dump();

  int row = rowOf(s, "gone.txt");
  s.Send(click(2, 5, row + 1));
  ASSERT_TRUE(s.WaitForText("Move to Trash")) << s.Dump();
  s.Send(std::string(kDown) + kDown + kDown + kEnter);
  ASSERT_TRUE(s.WaitForText("Moved gone.txt to Trash")) << s.Dump();

  std::string trash = s.Home() + "/.local/share/Trash";
  EXPECT_EQ(ReadFile(trash + "/files/gone.txt"), "bye\n");
  std::string info = ReadFile(trash + "/info/gone.txt.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path=" + work.path() + "/gone.txt"), std::string::npos) << info;
  EXPECT_FALSE(fs::exists(work.path() + "/gone.txt"));
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(1).find("gone.txt") == std::string::npos; }))
      << "the clean tab closed\n"
      << s.Dump();
  EXPECT_EQ(rowOf(s, "gone.txt"), -1) << s.Dump();
}

TEST(Explorer, TrashingATabLeftOfTheActiveOneKeepsTheActiveTabAndItsQuestion) {
  TempDir work;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) work.Write(name, "");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  auto openFromPanel = [&](const std::string& name) {
    s.Send("\x02\x02");  // Ctrl+B twice: the panel has the focus again
    ASSERT_TRUE(s.WaitFor([&] { return rowOf(s, name) != -1; })) << s.Dump();
    selectRow(s, rowOf(s, name));
    s.Send(kEnter);
    ASSERT_TRUE(s.WaitForText("Opened " + name)) << s.Dump();
  };
  openFromPanel("a.txt");
  openFromPanel("b.txt");
  s.Send("unsaved b");
  openFromPanel("c.txt");
  s.Send("unsaved c");
  ASSERT_TRUE(s.WaitForText("unsaved c")) << s.Dump();
  openFromPanel("b.txt");  // tabs a, b, c with b shown

  s.Send(kCtrlW);
  ASSERT_TRUE(s.WaitForText("Unsaved changes — close again to discard")) << s.Dump();
  // Between the two presses the clean tab left of b goes to the trash.
  const int row = rowOf(s, "a.txt");
  s.Send(click(2, 5, row + 1));
  ASSERT_TRUE(s.WaitForText("Move to Trash")) << s.Dump();
  s.Send(std::string(kDown) + kDown + kDown + kEnter);
  ASSERT_TRUE(s.WaitForText("Moved a.txt to Trash")) << s.Dump();
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(1).find("a.txt") == std::string::npos; })) << s.Dump();
  EXPECT_NE(s.ScreenText().find("unsaved b"), std::string::npos) << "b is still the tab shown\n"
                                                                   << s.Dump();

  // The question was about b when a was still open: it is asked again, and
  // only the answer to it closes b; c is never closed unasked.
  s.Send(kCtrlW);
  ASSERT_TRUE(s.WaitForText("Unsaved changes — close again to discard")) << s.Dump();
  s.Send(kCtrlW);
  EXPECT_TRUE(s.WaitFor([&] {
    const std::string strip = s.Row(1);
    return strip.find("b.txt") == std::string::npos && strip.find("c.txt") != std::string::npos;
  })) << s.Dump();
  EXPECT_NE(s.ScreenText().find("unsaved c"), std::string::npos) << s.Dump();
}

TEST(Explorer, SaveAsFolderPickedInThePanel) {
  TempDir work;
  work.Write("docs/readme.md", "");
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send("\x14");  // Ctrl+T: an untitled tab
  s.Send("draft");
  s.Send("\x13");  // Ctrl+S asks where
  ASSERT_TRUE(s.WaitForText("Save as")) << s.Dump();
  s.Send("draft.txt");
  int row = rowOf(s, "docs");
  ASSERT_NE(row, -1) << s.Dump();
  s.Send(click(0, 5, row + 1));  // the docs folder becomes the target
  ASSERT_TRUE(s.WaitForText("Save location:")) << s.Dump();
  // The click focused the panel: Enter there picks the folder, the next
  // one saves.
  s.Send(kEnter);
  s.Send(kEnter);
  EXPECT_TRUE(s.WaitFor([&] { return ReadFile(work.path() + "/docs/draft.txt") == "draft"; }))
      << s.Dump();
}

}  // namespace
