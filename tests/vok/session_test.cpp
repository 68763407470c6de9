// The session file: what is written, and how forgiving reading it is.
#include "session/session.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

// Checks the session file from both sides: some tests type into the app, save and parse the JSON,
// others write a file by hand and look at the tabs that restoreSession builds from it. Replacing
// app with newApp() plays the part of a restart, so whatever is still there afterwards came
// through the file. The session and any files its tabs name must be on disk before the restore,
// which compares the two. Workspaces are keyed by directory, and these tests use root + "/work",
// where path() puts its files.
class SessionTest : public AppTest {
 protected:
  std::string sessionPath() const { return root + "/home/.config/vok/session.json"; }
  void writeSession(const std::string& workspaceJson) {
    writeFile(sessionPath(), "{\"version\": 1, \"workspaces\": {\"" + root + "/work\": " +
                                 workspaceJson + "}}");
  }
};

TEST_F(SessionTest, WrittenFormIsSortedIndentedAndKeepsOtherWorkspaces) {
  // An entry for another directory is there beforehand, so the save has to merge into the file
  // rather than write it anew.
  writeFile(sessionPath(),
            "{\"version\": 1, \"workspaces\": {\"/elsewhere\": {\"active\": 0, \"tabs\": []}}}");
  writeFile(path("clean.txt"), "c");
  ASSERT_TRUE(app->tabs.openFile(path("clean.txt")));
  type("\x14" "draft");
  app->session.saveSession(true);
  std::string text = readFile(sessionPath());
  EXPECT_EQ(text.back(), '\n');
  session::Json j = session::Json::parse(text);
  EXPECT_TRUE(j["workspaces"].contains("/elsewhere"));
  const session::Json& tabs = j["workspaces"][root + "/work"]["tabs"];
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_FALSE(tabs[0].contains("content")) << "a clean file tab stores no text";
  EXPECT_EQ(tabs[1]["content"], "draft");
  EXPECT_TRUE(tabs[1]["filename"].is_null());
  // Ten spaces are five levels of two: the top object, workspaces, this workspace, its tabs, and
  // the tab. Column 5 is the cursor after "draft".
  EXPECT_NE(text.find("\n          \"col\": 5,\n"), std::string::npos) << text;
  EXPECT_LT(text.find("\"active\""), text.find("\"tabs\""));
}

// A carriage return set in the hex editor is a byte of the buffer, not a line
// end: it must survive the session, a closed tab and the save unchanged.
TEST_F(SessionTest, EveryByteOfUnsavedTextComesBack) {
  writeFile(path("t.txt"), "ab\ncd");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  // Offset 1 is the "b", so "ab\ncd" becomes "a\r\ncd". The bytes now look like a CRLF line end,
  // and code that normalised line ends would lose the \r.
  ASSERT_TRUE(buf().SetByte(1, '\r'));
  const std::string text = "a\r\ncd";
  ASSERT_EQ(buf().Text(), text);
  app->session.saveSession(true);

  app = newApp();
  ASSERT_TRUE(app->session.restoreSession());
  EXPECT_EQ(buf().Text(), text);
  EXPECT_TRUE(buf().Dirty);

  // The tab has unsaved text, so closing is asked for twice. The ASSERT below makes sure that it
  // is gone, or reopening it would prove nothing.
  app->tabs.closeTab(0);
  app->tabs.closeTab(0);
  ASSERT_TRUE(st().Tabs.empty());
  app->tabs.reopenClosedTab();
  EXPECT_EQ(buf().Text(), text);
  app->tabs.saveBuffer();
  EXPECT_EQ(readFile(path("t.txt")), text);
  // Works the flag out again, so that the check does not rest on what the save set it to.
  buf().RecomputeDirty();
  EXPECT_FALSE(buf().Dirty);
}

// The unsaved text of a CRLF or CR file comes back with its ending, from
// the session and from a closed tab: new lines still end as the file's do,
// and the save writes the file's bytes with the edit alone changed.
TEST_F(SessionTest, LineEndingComesBackWithTheText) {
  for (const std::string ending : {"\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(ending));
    const std::string name = ending == "\r" ? "cr.txt" : "crlf.txt";
    // The text mixes the tested ending with one lone \n. Anything that unified the line ends on
    // the way would change the text and fail the comparisons below.
    open(name, "one" + ending + "two\nthree");
    buf().Row = 2;
    buf().Col = 5;
    type("!");
    app->session.saveSession(true);
    // Held by value: the parsed document is a temporary that is gone after this statement, so a
    // reference into it would dangle.
    const session::Json tab = session::Json::parse(readFile(sessionPath()))["workspaces"][root + "/work"]["tabs"][0];
    EXPECT_EQ(tab["lineEnding"], ending == "\r" ? "CR" : "CRLF");
    EXPECT_EQ(tab["content"], "one" + ending + "two\nthree!");

    app = newApp();
    ASSERT_TRUE(app->session.restoreSession());
    EXPECT_EQ(buf().Ending(), ending == "\r" ? editor::LineEnding::kCR : editor::LineEnding::kCRLF);
    // Enter has to insert the ending of the file, which it can only do if the restore brought back
    // the ending as well as the text.
    type("\r");
    EXPECT_EQ(buf().Text(), "one" + ending + "two\nthree!" + ending);
    app->tabs.closeTab(0);
    app->tabs.closeTab(0);
    app->tabs.reopenClosedTab();
    type("x\r");
    app->tabs.saveBuffer();
    EXPECT_EQ(readFile(path(name)), "one" + ending + "two\nthree!" + ending + "x" + ending);
    app->tabs.closeTab(0);
    // Clears the way for the next ending: with the old session file in place, the new app could
    // start from the tabs of this round.
    std::filesystem::remove(sessionPath());
    app = newApp();
  }
}

TEST_F(SessionTest, ForeignVersionAndMalformedFilesAreKeptAsideAndCountAsEmpty) {
  for (const char* content : {"{\"version\": 2, \"workspaces\": {}}", "not json", "[]",
                              "{\"version\": 1}"}) {
    // Removes the whole folder, including the copy that the previous round set aside, so that each
    // round starts with one file.
    std::filesystem::remove_all(root + "/home/.config/vok");
    writeFile(sessionPath(), content);
    app = newApp();
    EXPECT_FALSE(app->session.restoreSession()) << content;
    // rfind with position 0 tests for a prefix; the rest of the name varies. The name is the last
    // word of the message, which is how the kept file is found below.
    EXPECT_EQ(st().Message.rfind("Session file unreadable — kept as session.json.unreadable-", 0), 0u)
        << st().Message;
    const std::string kept = root + "/home/.config/vok/" + st().Message.substr(st().Message.rfind(' ') + 1);
    EXPECT_EQ(readFile(kept), content);
    EXPECT_FALSE(std::filesystem::exists(sessionPath())) << content;
  }
}

TEST_F(SessionTest, MalformedTabsAreSkippedAndNumbersClamped) {
  writeSession(R"({"active": 7, "tabs": [
      17,
      {"content": "no filename key"},
      {"filename": 3, "content": "bad filename"},
      {"filename": null, "content": "a\nbb\nccc", "dirty": true, "row": 2.7, "col": 99,
       "scrollRow": -4, "foldedRows": [1.5, -1, 50]},
      {"filename": null, "content": "x", "row": "three", "col": 1e300}
  ]})");
  ASSERT_TRUE(app->session.restoreSession());
  // The first three entries are dropped: a number, an object without a filename and one whose
  // filename is a number. Two tabs remain, so active 7 is clamped to index 1.
  ASSERT_EQ(st().Tabs.size(), 2u);
  EXPECT_EQ(st().Active, 1);
  const editor::Buffer& first = *st().Tabs[0];
  // Row 2.7 is cut to 2, and column 99 stops at 3, the length of "ccc".
  EXPECT_EQ(first.Row, 2);
  EXPECT_EQ(first.Col, 3);
  EXPECT_EQ(first.ScrollRow, 0);
  EXPECT_TRUE(first.FoldedRows.empty());
  EXPECT_TRUE(first.Dirty);
  EXPECT_EQ(st().Tabs[1]->Row, 0);
  // 1e300 does not end up at the end of "x" as 99 did on the longer line: it counts as 0, like the
  // row that is a string.
  EXPECT_EQ(st().Tabs[1]->Col, 0);
}

TEST_F(SessionTest, DiskStateIsReconciledOnRestore) {
  writeFile(path("clean.txt"), "new disk text");
  writeFile(path("dirty.txt"), "changed since");
  writeSession(R"({"active": 0, "tabs": [
      {"filename": ")" + path("clean.txt") + R"(", "dirty": false},
      {"filename": ")" + path("dirty.txt") + R"(", "dirty": true, "content": "my edit",
       "diskText": "original"},
      {"filename": ")" + path("gone.txt") + R"(", "dirty": true, "content": "kept",
       "diskText": "was here"},
      {"filename": ")" + path("gone-clean.txt") + R"(", "dirty": false},
      {"filename": ")" + path("caught-up.txt") + R"(", "dirty": true, "content": "same now",
       "diskText": "before"}
  ]})");
  writeFile(path("caught-up.txt"), "same now");
  ASSERT_TRUE(app->session.restoreSession());
  ASSERT_EQ(st().Tabs.size(), 4u) << "a clean tab whose file is gone does not come back";
  EXPECT_EQ(st().Tabs[0]->Text(), "new disk text");
  EXPECT_FALSE(st().Tabs[0]->Dirty);
  // The disk holds "changed since" while the session remembers "original", so the file changed in
  // the meantime. The edit is kept and the tab is marked instead of either text being overwritten.
  EXPECT_TRUE(st().Tabs[1]->ExternalChange);
  EXPECT_EQ(st().Tabs[1]->Text(), "my edit");
  EXPECT_TRUE(st().Tabs[2]->ExternalMissing);
  // The disk now holds exactly the edits: nothing is pending.
  EXPECT_FALSE(st().Tabs[3]->Dirty);
  EXPECT_FALSE(st().Tabs[3]->ExternalChange);
}

// Found by fuzzing: a named tab holding its own text but marked clean came
// back clean, so the next save left the text out and it was gone.
TEST_F(SessionTest, StoredTextOfANamedTabIsNeverTakenAsSaved) {
  std::string file = readFile(std::string(VOK_FIXTURES) + "/session/clean-tab-with-own-text.json");
  // The fixture writes @W for the workspace folder, as root is known only at run time. The search
  // goes on from the replaced text itself, so root must not contain "@W".
  for (size_t at = 0; (at = file.find("@W", at)) != std::string::npos;) file.replace(at, 2, root + "/work");
  writeFile(sessionPath(), file);
  // The second start reads what the first one saved, so the text must also survive the app's own
  // form of the file.
  for (int start = 0; start < 2; ++start) {
    app = newApp();
    ASSERT_TRUE(app->session.restoreSession()) << "start " << start;
    EXPECT_EQ(buf().Text(), "kept");
    EXPECT_TRUE(buf().Dirty);
    app->session.saveSession(true);
  }
}

TEST_F(SessionTest, FoldsComeBackButNeverHideTheCursor) {
  writeSession(R"({"active": 0, "tabs": [
      {"filename": null, "content": "a\n  b\n  c\nd\n  e\nf", "row": 2,
       "foldedRows": [0, 3, 5]}
  ]})");
  ASSERT_TRUE(app->session.restoreSession());
  // Line 0 folded lines 1-2, where the cursor is: opened. Line 5 has nothing to fold.
  EXPECT_EQ(buf().FoldedRows, std::set<int64_t>{3});
  // The fold gives way, not the cursor: row 2 stays as stored.
  EXPECT_EQ(buf().Row, 2);
}

TEST_F(SessionTest, AForeignVersionIsReplacedByTheNextSave) {
  writeFile(sessionPath(), "{\"version\": 2, \"workspaces\": {\"/other\": {}}}");
  type("\x14" "kept");
  // Nothing was restored before this, so the save itself has to notice the foreign version. Unlike
  // "/elsewhere" in a version 1 file, "/other" is not carried over.
  app->session.saveSession(true);
  session::Json j = session::Json::parse(readFile(sessionPath()));
  EXPECT_EQ(j["version"], 1);
  EXPECT_FALSE(j["workspaces"].contains("/other"));
  EXPECT_EQ(j["workspaces"][root + "/work"]["tabs"][0]["content"], "kept");
}

}  // namespace
}  // namespace vok::testing
