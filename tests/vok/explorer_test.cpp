// The file explorer: rows, navigation, the disk watch, the sort control and
// the file operations, driven by keys (and, where only the mouse reaches, by
// the hit records a frame leaves behind).
#include <algorithm>

#include "base/base64.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

namespace fs = std::filesystem;

// Builds a key from its name instead of from terminal bytes, for tests that hand a key straight to
// a handler or fill in its mouse fields.
terminal::Key key(const std::string& name) {
  return terminal::NamedKey(name);
}

// Tests start with the panel visible and focused, and name rows by relative path instead of index,
// so an extra row does not shift their expectations.
class ExplorerTest : public AppTest {
 protected:
  // The base SetUp has to run first: it creates the app whose config and state the next lines
  // change.
  void SetUp() override {
    AppTest::SetUp();
    app->config->FileTree = true;
    st().TreeFocused = true;
  }

  // The Rel of every row, in order.
  std::vector<std::string> rels() {
    std::vector<std::string> out;
    for (const filetree::Entry& e : app->explorer.treeEntriesNow()) out.push_back(e.Rel);
    return out;
  }
  // A missing row records a failure but does not stop the test. The returned index is then the row
  // count, one past the last row, so later failures in the same test may just follow from this
  // one.
  int64_t rowOf(const std::string& rel) {
    std::vector<std::string> r = rels();
    auto it = std::find(r.begin(), r.end(), rel);
    EXPECT_NE(it, r.end()) << rel;
    return it - r.begin();
  }
  // Sets the selection directly, without going through key handling, so focus and mode stay as the
  // test left them.
  void select(const std::string& rel) { st().TreeSelection = rowOf(rel); }
  void press(const std::string& name) { app->handleKey(key(name)); }
  std::vector<std::string> tabFiles() {
    std::vector<std::string> out;
    for (const BufferRef& b : st().Tabs) out.push_back(b->Filename);
    return out;
  }
};

// Each step divides by 1024 and shows one decimal, while plain bytes show none: 1023 stays "1023B"
// and 1536 / 1024 gives "1.5KB". PB is the last unit, so INT64_MAX, just under 2^63, rounds to
// 2^63 / 2^50 = 8192.0PB.
TEST(HumanSize, Units) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {{0, "0B"},           {512, "512B"},         {1023, "1023B"},
               {1024, "1.0KB"},     {1536, "1.5KB"},       {1048576, "1.0MB"},
               {1LL << 40, "1.0TB"}, {1LL << 50, "1.0PB"}, {INT64_MAX, "8192.0PB"}};
  for (const Case& c : cases) EXPECT_EQ(humanSize(c.n), c.text) << c.n;
}

TEST_F(ExplorerTest, RowsStartWithUpRowExceptAtTheFilesystemRoot) {
  writeFile(path("b.txt"), "");
  fs::create_directories(path("a"));
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", "a", "b.txt"}));

  app->explorer.treeRoot = "/";
  // The root was assigned directly, not through navigation, so the test itself marks the cached
  // rows stale before reading them again.
  app->explorer.treeStale = true;
  EXPECT_NE(rels().front(), "..");
  // Going up from "/" must leave the root alone, since it has no parent to move to.
  app->explorer.treeGoUp();
  EXPECT_EQ(app->explorer.treeRoot, "/");
}

TEST_F(ExplorerTest, ArrowsMoveExpandCollapseAndFindTheParent) {
  writeFile(path("a/x.txt"), "");
  writeFile(path("a/sub/y.txt"), "");
  writeFile(path("b.txt"), "");
  st().TreeSelection = 0;
  type("\x1b[A");  // Up at the top stays
  EXPECT_EQ(st().TreeSelection, 0);
  // The first Down lands on row 1. Expanding puts the children right below their folder, so
  // a/x.txt ends up on row 3, two more Downs away.
  type("\x1b[B\x1b[C");  // Down to a, Right expands it
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", "a", "a/sub", "a/x.txt", "b.txt"}));
  type("\x1b[B\x1b[B");  // a/x.txt
  EXPECT_EQ(st().TreeSelection, rowOf("a/x.txt"));
  type("\x1b[D");  // Left from a file goes to its folder
  EXPECT_EQ(st().TreeSelection, rowOf("a"));
  type("\x1b[D");  // and collapses it
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", "a", "b.txt"}));
  // The collapse left three rows with the selection on row 1. Three Downs would reach row 4, so
  // the selection has to be held at row 2.
  type("\x1b[B\x1b[B\x1b[B");  // Down past the end stays on the last row
  EXPECT_EQ(st().TreeSelection, 2);
  EXPECT_TRUE(st().TreeFocused);
}

TEST_F(ExplorerTest, EnterOpensFilesAndMovesTheRoot) {
  writeFile(path("src/lib/deep/z.txt"), "");
  writeFile(path("src/main.c"), "int main;\n");
  writeFile(path("top.txt"), "top\n");
  // Expansion keys are paths relative to the current root, so they have to be rewritten whenever
  // the root moves.
  st().TreeExpanded = {{"src", true}, {"src/lib", true}, {"src/lib/deep", true}};
  app->explorer.treeStale = true;

  select("top.txt");
  type("\r");
  ASSERT_EQ(tabFiles(), std::vector<std::string>{path("top.txt")});
  EXPECT_EQ(st().Message, "Opened top.txt");
  // Opening a file hands the focus to the editor, which is why the test takes it back before the
  // next explorer key.
  EXPECT_FALSE(st().TreeFocused);

  // Into src: only the expansions below it are kept.
  st().TreeFocused = true;
  select("src");
  type("\r");
  EXPECT_EQ(app->explorer.treeRoot, path("src"));
  // The "src/" prefix is stripped, so "src/lib" becomes "lib" and "src/lib/deep" becomes
  // "lib/deep". The entry for src itself goes away because src is now the root and has no row.
  EXPECT_EQ(st().TreeExpanded, (std::unordered_map<std::string, bool>{{"lib", true}, {"lib/deep", true}}));
  EXPECT_EQ(st().Message, "Explorer: " + path("src"));
  EXPECT_EQ(st().TreeSelection, 0);

  // ".." goes back up with src still expanded, selected, and its own
  // expansions kept.
  type("\r");
  EXPECT_EQ(app->explorer.treeRoot, root + "/work");
  EXPECT_TRUE(st().TreeExpanded["src"]);
  EXPECT_TRUE(st().TreeExpanded["src/lib/deep"]);
  EXPECT_EQ(st().TreeSelection, rowOf("src"));
  // Checks the rows as well as the map: src/lib directly below src shows that the restored
  // expansion really takes effect.
  EXPECT_EQ(rels()[static_cast<size_t>(st().TreeSelection) + 1], "src/lib");
}

TEST_F(ExplorerTest, FocusKeys) {
  writeFile(path("a.txt"), "");
  ASSERT_TRUE(app->tabs.openFile(path("a.txt")));
  st().TreeFocused = true;
  type("\x1b");  // Escape gives the focus back to the editor
  EXPECT_FALSE(st().TreeFocused);

  st().TreeFocused = true;
  // The key that drops the focus must not be swallowed; the buffer check below proves that it also
  // reached the editor.
  type("q");  // any other key leaves the explorer and is typed
  EXPECT_FALSE(st().TreeFocused);
  EXPECT_EQ(buf().Text(), "q");

  st().TreeFocused = true;
  type("\x02");  // Ctrl+B hides the explorer
  EXPECT_FALSE(app->config->FileTree);
  EXPECT_FALSE(st().TreeFocused);
  // This second Ctrl+B arrives with the focus in the editor, so the shortcut has to work from
  // there too, and it brings the focus back along with the panel.
  type("\x02");
  EXPECT_TRUE(app->config->FileTree);
  EXPECT_TRUE(st().TreeFocused);
}

TEST_F(ExplorerTest, SortControlFocusCyclesAndApplies) {
  writeFile(path("b.go"), "");
  writeFile(path("a.md"), "");
  writeFile(path("z.go"), "");
  press("ctrl-alt-up");
  ASSERT_TRUE(st().TreeSortFocused);
  EXPECT_FALSE(st().TreeFocused);
  EXPECT_EQ(st().Message, "Explorer sort — Left/Right chooses; Enter applies; Up/Down moves focus");
  // The control has three choices, indexed 0 to 2. Left from 0 wraps to 2, and the next Left
  // reaches 1, which Enter applies as "ext".
  type("\x1b[D");  // Left from the first wraps to the last
  EXPECT_EQ(st().TreeSortIndex, 2);
  type("\x1b[D\r");
  EXPECT_EQ(app->config->TreeSort, "ext");
  EXPECT_EQ(st().Message, "Explorer sorted by extension");
  // Files group by extension and then by name: go sorts before md, so a.md comes last although it
  // would be first by name.
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", "b.go", "z.go", "a.md"}));
  // Applying a sort also saves it, in the settings file below the fixture's temporary home.
  EXPECT_NE(readFile(root + "/home/.config/vok/settings.json").find("ext"), std::string::npos);
  type("\x1b[B");  // Down goes back to the rows
  EXPECT_TRUE(st().TreeFocused);
  EXPECT_FALSE(st().TreeSortFocused);

  // Too narrow for the control, or no ".." row: the key climbs on instead.
  app->screen = [] { return std::pair<int, int>(40, 24); };
  EXPECT_FALSE(app->explorer.focusTreeSort());
  // The width goes back to 80 so that the next refusal can only come from the missing ".." row.
  app->screen = [] { return std::pair<int, int>(80, 24); };
  app->explorer.treeRoot = "/";
  app->explorer.treeStale = true;
  EXPECT_FALSE(app->explorer.focusTreeSort());
}

TEST_F(ExplorerTest, DotfilesToggle) {
  writeFile(path(".env"), "");
  writeFile(path("a.txt"), "");
  app->explorer.toggleDotfiles();
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", ".env", "a.txt"}));
  EXPECT_EQ(st().Message, "Dotfiles shown");
  // The rows were already read once, so hiding dotfiles again has to refresh them without the test
  // marking them stale.
  app->explorer.toggleDotfiles();
  EXPECT_EQ(rels(), (std::vector<std::string>{"..", "a.txt"}));
  EXPECT_EQ(st().Message, "Dotfiles hidden");
}

TEST_F(ExplorerTest, DiskCheckComparesFolderTimes) {
  std::unordered_map<std::string, int64_t> times = {{app->explorer.treeRoot, 1}, {path("a"), 5}};
  // Replaces the real stat with a lookup in the map above, captured by reference, so editing an
  // entry acts as a change on disk. A path missing from the map fails like a deleted folder.
  app->explorer.treeStat = [&](const std::string& p) -> base::Result<filesync::StatResult> {
    auto it = times.find(p);
    if (it == times.end()) return base::Error::New("no such file");
    filesync::StatResult r;
    r.MtimeNs = it->second;
    return r;
  };
  app->explorer.treeEntriesNow();
  // Set by hand so that the later check can show a detected change clearing it: a change on disk
  // outdates the file index as well as the rows.
  app->fileIndexReady = true;
  EXPECT_FALSE(app->explorer.checkTreeDisk()) << "the first check never reports a change";
  EXPECT_FALSE(app->explorer.checkTreeDisk());
  EXPECT_FALSE(app->explorer.treeStale);

  times[app->explorer.treeRoot] = 2;
  EXPECT_TRUE(app->explorer.checkTreeDisk());
  EXPECT_TRUE(app->explorer.treeStale);
  EXPECT_FALSE(app->fileIndexReady);
  app->explorer.treeEntriesNow();

  // Expanding a folder changes the set of watched folders, which counts as a change once; the
  // check after it is quiet again because the new set has become the baseline.
  st().TreeExpanded["a"] = true;  // one more folder watched
  EXPECT_TRUE(app->explorer.checkTreeDisk());
  EXPECT_FALSE(app->explorer.checkTreeDisk());
  times.erase(path("a"));  // a folder that went away
  EXPECT_TRUE(app->explorer.checkTreeDisk());

  // With the panel hidden the check reports nothing, even though the root's time has just moved
  // from 2 to 3.
  app->config->FileTree = false;
  times[app->explorer.treeRoot] = 3;
  EXPECT_FALSE(app->explorer.checkTreeDisk());
}

TEST_F(ExplorerTest, RevealExpandsAncestorsAndCentresTheFile) {
  // Adding 100 gives the numbers equal width, so name order matches numeric order: f100 to f159
  // fill rows 3 to 62, below "..", a and a/b.
  for (int i = 0; i < 60; ++i) writeFile(path("a/b/f" + std::to_string(100 + i) + ".txt"), "");
  ASSERT_TRUE(app->tabs.openFile(path("a/b/f130.txt")));
  EXPECT_TRUE(st().TreeExpanded["a"]);
  EXPECT_TRUE(st().TreeExpanded["a/b"]);
  EXPECT_EQ(st().TreeSelection, rowOf("a/b/f130.txt"));
  // 21 body rows at 24 lines: the file sits 10 rows below the top...
  EXPECT_EQ(st().TreeScroll, st().TreeSelection - 10);
  // ...unless that would scroll past the last row (63 rows in all).
  ASSERT_TRUE(app->tabs.openFile(path("a/b/f155.txt")));
  // f155 is on row 58 and centring would ask for 48, but 63 rows in a body of 21 allow at most 42.
  EXPECT_EQ(st().TreeScroll, 63 - 21);

  // A file outside the root but in the workspace resets the root; one
  // outside the workspace makes its own folder the root.
  app->explorer.treeRoot = path("a/b");
  writeFile(path("other.txt"), "");
  ASSERT_TRUE(app->tabs.openFile(path("other.txt")));
  EXPECT_EQ(app->explorer.treeRoot, root + "/work");
  EXPECT_TRUE(st().TreeExpanded.empty());
  writeFile(root + "/elsewhere/e.txt", "");
  ASSERT_TRUE(app->tabs.openFile(root + "/elsewhere/e.txt"));
  EXPECT_EQ(app->explorer.treeRoot, root + "/elsewhere");
  EXPECT_EQ(st().TreeSelection, rowOf("e.txt"));
}

// "..notes" begins with two dots yet does not lead out of the folder, so it must be told apart
// from a real ".." step. Dotfiles are shown because rowOf needs the file to have a row.
TEST_F(ExplorerTest, RevealTreatsLeadingDotsAsNames) {
  app->config->ShowDotfiles = true;
  writeFile(path("..notes"), "");
  ASSERT_TRUE(app->tabs.openFile(path("..notes")));
  EXPECT_EQ(app->explorer.treeRoot, root + "/work");
  EXPECT_EQ(st().TreeSelection, rowOf("..notes"));
}

TEST_F(ExplorerTest, NewFileCreatesExclusivelyAndOpens) {
  writeFile(path("taken.txt"), "keep me");
  type("\x0e");  // Ctrl+N
  EXPECT_EQ(st().Mode, app::mode::kNewFile);
  EXPECT_EQ(st().PromptTitle, "New file in work");
  // The slot for the new name lies one past the last existing row.
  EXPECT_EQ(app->explorer.newFileSlot, static_cast<int64_t>(app->explorer.treeEntriesNow().size()));
  // Outer spaces are trimmed from the typed name, while inner spaces and non-ASCII letters are
  // kept.
  type("  my naïve file.txt \r");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(st().Message, "Created my naïve file.txt");
  EXPECT_TRUE(fs::exists(path("my naïve file.txt")));
  EXPECT_EQ(tabFiles().back(), path("my naïve file.txt"));
  EXPECT_EQ(st().TreeSelection, rowOf("my naïve file.txt"));

  // An existing name is refused with a message, and the file's content must survive.
  type("\x0etaken.txt\r");
  EXPECT_EQ(st().Message, "taken.txt already exists");
  EXPECT_EQ(readFile(path("taken.txt")), "keep me");
}

TEST_F(ExplorerTest, TypedNamesMustBePlain) {
  fs::create_directories(path("sub"));
  writeFile(path("victim.txt"), "v");
  // The NUL case passes its length, since a plain C string would end at "nul", an acceptable name.
  // The last literal is split because a hex escape takes in as many hex digits as follow, so
  // "\x9b1" would be read as one escape.
  const std::string bad[] = {"", "   ", "a\\b", "sub/x.txt", "../escape.txt", ".", "..",
                             std::string("nul\0x", 5),
                             // control characters: C0, DEL and C1
                             "na\x1b[31mme\x07.txt", "ctl\x01name", "del\x7f", "csi\xc2\x9b" "1m"};
  for (const std::string& name : bad) {
    app->explorer.startNewFile();
    // Writing the prompt directly gets control bytes into the name; sent as input they would be
    // decoded as keys.
    st().Prompt = name;
    app->explorer.commitNewFile();
    EXPECT_EQ(st().Message, "New file needs a plain file name") << name;

    select("victim.txt");
    app->explorer.startRename();
    st().Prompt = name;
    app->explorer.commitRename();
    EXPECT_EQ(st().Message, "Rename needs a plain file name") << name;
    EXPECT_EQ(readFile(path("victim.txt")), "v");
  }
  EXPECT_FALSE(fs::exists(path("sub/x.txt")));
  EXPECT_FALSE(fs::exists(root + "/escape.txt"));
  // The two entries are sub and victim.txt. The iterator does not descend into folders, so
  // sub/x.txt gets its own check above.
  EXPECT_EQ(std::distance(fs::directory_iterator(path("")), fs::directory_iterator()), 2)
      << "nothing was created";
  // Leading dots and characters beyond ASCII are ordinary names.
  for (const std::string& name : {std::string(".hidden"), std::string("caf\xc3\xa9 \xe2\x80\x94 x")}) {
    app->explorer.startNewFile();
    st().Prompt = name;
    app->explorer.commitNewFile();
    EXPECT_EQ(st().Message, "Created " + name);
    EXPECT_TRUE(fs::exists(path(name)));
  }
}

TEST_F(ExplorerTest, RenameNeverOverwritesAndTabsFollow) {
  writeFile(path("old.txt"), "old");
  writeFile(path("other.txt"), "other");
  writeFile(path("dir/inner.txt"), "inner");
  ASSERT_TRUE(app->tabs.openFile(path("old.txt")));
  ASSERT_TRUE(app->tabs.openFile(path("dir/inner.txt")));
  st().TreeFocused = true;

  select("old.txt");
  app->explorer.startRename();
  EXPECT_EQ(st().Mode, app::mode::kRename);
  EXPECT_EQ(st().PromptTitle, "Rename old.txt");
  EXPECT_EQ(st().Prompt, "old.txt");
  // Replaces the prefilled old name with one that is taken; both files must keep their content.
  st().Prompt = "other.txt";
  type("\r");
  EXPECT_EQ(st().Message, "other.txt already exists");
  EXPECT_EQ(readFile(path("other.txt")), "other");
  EXPECT_EQ(readFile(path("old.txt")), "old");

  select("old.txt");
  app->explorer.startRename();
  st().Prompt = "new name ü.txt";
  type("\r");
  EXPECT_EQ(st().Message, "Renamed to new name ü.txt");
  EXPECT_EQ(readFile(path("new name ü.txt")), "old");
  EXPECT_FALSE(fs::exists(path("old.txt")));

  select("dir");
  app->explorer.startRename();
  st().Prompt = "renamed";
  type("\r");
  EXPECT_EQ(tabFiles(),
            (std::vector<std::string>{path("new name ü.txt"), path("renamed/inner.txt")}));

  // The same name is no change and no message.
  st().Message.clear();
  select("renamed");
  app->explorer.startRename();
  type("\r");
  EXPECT_EQ(st().Message, "");
}

// The suffix goes before the extension. Makefile has none and the leading dot of .env does not
// start one, so both get the suffix at the end. From the second copy on, a number is added.
TEST_F(ExplorerTest, DuplicateCountsCopiesAndNeverOverwrites) {
  writeFile(path("notes.txt"), "n");
  writeFile(path("Makefile"), "m");
  writeFile(path(".env"), "e");
  app->config->ShowDotfiles = true;
  struct Case {
    const char* from;
    const char* copy;
  } cases[] = {{"notes.txt", "notes copy.txt"},
               {"notes.txt", "notes copy 2.txt"},
               {"Makefile", "Makefile copy"},
               {".env", ".env copy"}};
  for (const Case& c : cases) {
    app->explorer.treeStale = true;
    select(c.from);
    app->explorer.duplicateTreeSelection();
    EXPECT_EQ(st().Message, std::string("Duplicated to ") + c.copy);
    EXPECT_EQ(readFile(path(c.copy)), readFile(path(c.from)));
  }
  // A copy name taken by a folder is skipped too.
  fs::create_directories(path("Makefile copy 2"));
  app->explorer.treeStale = true;
  select("Makefile");
  app->explorer.duplicateTreeSelection();
  EXPECT_EQ(st().Message, "Duplicated to Makefile copy 3");
}

TEST_F(ExplorerTest, CopyPathWritesOsc52) {
  writeFile(path("dir/f.txt"), "");
  select("dir");
  // Drops earlier output so that the search below can only match what this copy sends: the OSC 52
  // sequence with the path in base64.
  output.clear();
  type("\x03");  // Ctrl+C in the explorer
  EXPECT_EQ(st().Message, "Copied " + path("dir"));
  EXPECT_NE(output.find("\033]52;c;" + base::Base64(path("dir")) + "\007"), std::string::npos);

  // With a failing clipboard, the empty message for ".." also proves that no copy was attempted;
  // an attempt would have reported a failure.
  app->clipboard = [](const std::string&) -> base::Status { return base::Error::New("no terminal"); };
  select("..");
  st().Message.clear();
  app->explorer.copyTreeSelection();
  EXPECT_EQ(st().Message, "") << "the '..' row has no path to copy";
  select("dir");
  app->explorer.copyTreeSelection();
  EXPECT_EQ(st().Message, "Copy failed: no terminal");
}

TEST_F(ExplorerTest, TrashClosesCleanTabsAndKeepsDirtyOnes) {
  writeFile(path("gone.txt"), "bye");
  writeFile(path("kept.txt"), "stay");
  ASSERT_TRUE(app->tabs.openFile(path("gone.txt")));
  ASSERT_TRUE(app->tabs.openFile(path("kept.txt")));
  // Goes into kept.txt, the tab opened last, and leaves it with unsaved changes for the final
  // case.
  type("edit");

  // A failed move must leave both the file and its tab in place, and the reason goes into the
  // popup.
  app->trashFile = [](const std::string&) -> base::Status { return base::Error::New("boom"); };
  select("gone.txt");
  app->explorer.deleteTreeSelection();
  EXPECT_EQ(st().Popup, "Could not move gone.txt to Trash: boom");
  EXPECT_TRUE(fs::exists(path("gone.txt")));
  EXPECT_EQ(tabFiles().size(), 2u);

  // The real move runs with the app's own environment, whose HOME is the temporary one, so the
  // file lands in the test's trash folder.
  app->trashFile = [this](const std::string& p) { return trash::Move(p, app->trashEnvironment()); };
  app->explorer.deleteTreeSelection();
  EXPECT_EQ(st().Popup, "Moved gone.txt to Trash");
  EXPECT_FALSE(fs::exists(path("gone.txt")));
  std::string trash = root + "/home/.local/share/Trash";
  EXPECT_EQ(readFile(trash + "/files/gone.txt"), "bye");
  EXPECT_NE(readFile(trash + "/info/gone.txt.trashinfo").find("Path="), std::string::npos);
  EXPECT_EQ(tabFiles(), std::vector<std::string>{path("kept.txt")});
  // Closing the tab in front moves kept.txt from index 1 to 0, and the active index has to follow.
  EXPECT_EQ(st().Active, 0);

  select("kept.txt");
  app->explorer.deleteTreeSelection();
  // The file leaves the folder, but closing its tab would lose the unsaved edit.
  EXPECT_EQ(tabFiles(), std::vector<std::string>{path("kept.txt")}) << "a dirty tab stays open";
}

TEST_F(ExplorerTest, ContextMenuItemsAndKeys) {
  writeFile(path("f.txt"), "x");
  fs::create_directories(path("d"));
  // Builds the labels anew on every call, because the menu depends on the current selection and on
  // treeMenuOnEmpty.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const app::MenuItem& m : app->explorer.treeContextMenu()) out.push_back(m.Label);
    return out;
  };
  select("..");
  app->explorer.showTreeMenu(5);
  EXPECT_EQ(st().Mode, app::mode::kNormal) << "no menu for the '..' row";
  select("d");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Rename…", "Copy path"}));
  select("f.txt");
  app->explorer.showTreeMenu(7);
  EXPECT_EQ(st().Mode, app::mode::kTreeMenu);
  EXPECT_EQ(st().TreeMenuRow, 7);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Rename…", "Copy path", "Duplicate", "Move to Trash"}));
  type("\x1b[B\x1b[B\r");  // Down, Down, Enter: Duplicate
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(st().Message, "Duplicated to f copy.txt");

  select("f.txt");
  app->explorer.showTreeMenu(7);
  type("\r");  // Rename… opens the rename prompt
  EXPECT_EQ(st().Mode, app::mode::kRename);
  type("\x1b");

  // With this flag set, the selected row no longer matters and the menu offers just the new file.
  app->explorer.treeMenuOnEmpty = true;
  EXPECT_EQ(labels(), std::vector<std::string>{"New file…"});
}

TEST_F(ExplorerTest, MouseOpensMenuAndDoubleClickOpens) {
  writeFile(path("f.txt"), "x");
  fs::create_directories(path("d"));
  // The hit records a frame would leave: rows from the first text row (3).
  st().TreeHits = {{3, 1, 23, "..", "", true},
                   {4, 1, 23, "d", "", true},
                   {5, 1, 23, "f.txt", path("f.txt"), false}};
  SystemTime t{};
  // A clock the test moves by hand, so the double-click limit can be checked to the millisecond
  // without waiting.
  app->now = [&] { return t; };
  auto mouse = [&](int64_t button, int64_t col, int64_t row) {
    terminal::Key k = key("mouse");
    k.Button = button;
    k.Col = col;
    k.Row = row;
    k.Pressed = true;
    app->handleKey(k);
  };

  mouse(2, 5, 5);  // right click on f.txt
  EXPECT_EQ(st().Mode, app::mode::kTreeMenu);
  EXPECT_EQ(st().TreeSelection, 2);
  // Row 12 matches no hit record, so the click counts as empty space and the menu is the one for
  // the panel.
  mouse(2, 5, 12);  // right click on empty panel space
  EXPECT_EQ(st().Mode, app::mode::kTreeMenu);
  EXPECT_TRUE(app->explorer.treeMenuOnEmpty);
  type("\x1b");

  mouse(0, 5, 4);  // a click on a folder flips it
  EXPECT_TRUE(st().TreeExpanded["d"]);
  // Clicks on f.txt come at 0, 401 and 801 ms. The first gap is too long, but the late click
  // starts a new pair, and the second gap of exactly 400 ms still counts as a double click.
  mouse(0, 5, 5);
  t += std::chrono::milliseconds(401);
  mouse(0, 5, 5);
  EXPECT_TRUE(st().Tabs.empty()) << "401 ms apart is two clicks";
  t += std::chrono::milliseconds(400);
  mouse(0, 5, 5);
  EXPECT_EQ(tabFiles(), std::vector<std::string>{path("f.txt")});
  EXPECT_EQ(st().Message, "Opened f.txt");
}

TEST_F(ExplorerTest, SaveAsPicksFoldersFromThePanel) {
  writeFile(path("docs/readme.md"), "");
  st().Mode = app::mode::kSaveAs;
  st().Prompt = "draft.txt";
  select("docs");
  // Enter on a file row picks the folder that holds it. The name already in the prompt is kept, so
  // draft.txt becomes docs/draft.txt and is not replaced by readme.md.
  type("\x1b[C\x1b[B\r");  // expand docs, down to docs/readme.md, Enter
  EXPECT_EQ(st().Prompt, path("docs/draft.txt"));
  EXPECT_EQ(st().Message, "Save location: " + path("docs"));
  EXPECT_FALSE(st().TreeFocused);
  EXPECT_EQ(st().Mode, app::mode::kSaveAs);

  st().TreeFocused = true;
  select("..");
  type("\r");  // ".." goes up and picks the new root
  EXPECT_EQ(app->explorer.treeRoot, root);
  EXPECT_EQ(st().Prompt, root + "/draft.txt");

  // A prompt ending in a slash has no file name to carry over, so the result is the picked folder
  // with its trailing slash.
  st().Prompt = "folder/";
  st().TreeFocused = true;
  select("work");
  type("\r");
  EXPECT_EQ(st().Prompt, root + "/work/");

  st().TreeFocused = true;
  // The return value tells whether the panel used the key: false passes it on to the prompt, while
  // Escape returns true and just gives up the focus.
  EXPECT_FALSE(app->explorer.handleSaveAsTreeKey(key("text")));
  EXPECT_FALSE(st().TreeFocused) << "any other key goes to the prompt";
  st().TreeFocused = true;
  EXPECT_TRUE(app->explorer.handleSaveAsTreeKey(key("escape")));
  EXPECT_FALSE(st().TreeFocused);
}

}  // namespace
}  // namespace vok::testing
