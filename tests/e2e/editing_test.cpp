// Editing as a user does it, in the real program: save, dirty state, closing,
// quitting and coming back, changes made by other programs, find and replace,
// go to line, quick open and save as.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

// Runs the editor as its own process in a temporary folder, types key bytes at it, and checks the
// screen and the files it leaves. Each test first waits for the program to be ready, then
// alternates sending keys with waiting for text that proves they were handled. Reading the disk
// without such a wait would race with the program. Folders are declared before the sessions that
// use them, so a session is destroyed first. The helpers build the start options; tests of
// restored text start twice with the same work and configuration folders.
Options openIn(const TempDir& dir, const std::string& file = "") {
  Options o;
  o.cwd = dir.path();
  if (!file.empty()) o.args = {file};
  return o;
}

// Two runs of the program that share one configuration folder, as two starts
// on the same machine.
Options sharingConfig(const TempDir& dir, const TempDir& config) {
  // No file is named on the command line, so any text on screen in the second run must come from
  // what the first run stored in the shared configuration folder.
  Options o = openIn(dir);
  o.env["XDG_CONFIG_HOME"] = config.path();
  return o;
}

TEST(Editing, TypeAndSaveWritesTheBytesAndSaysSo) {
  TempDir dir;
  const std::string file = dir.Write("notes.txt", "hello\nworld\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kEnd);
  s.Send("!");
  // Waiting for the dirty mark first gives its absence after the save a meaning: it was there and
  // went away.
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(1).find("◉") != std::string::npos; })) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved notes.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "hello!\nworld\n");
  EXPECT_EQ(s.Row(1).find("◉"), std::string::npos) << "clean again\n" << s.Dump();
}

// A CRLF file stays one: the status bar says so, typing and deleting a
// character leaves it clean, and a save changes only the bytes typed, new
// lines ending with CRLF too.
TEST(Editing, CrlfFileKeepsItsLineEndings) {
  TempDir dir;
  const std::string file = dir.Write("dos.txt", "one\r\ntwo\r\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Ln 1, Col 1 · CRLF")) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Ln 1, Col 2 · CRLF")) << s.Dump();
  s.Send(kBackspace);
  ASSERT_TRUE(s.WaitForText("Ln 1, Col 1 · CRLF")) << s.Dump();
  // This waits instead of reading the row once, because the cursor position and the tab mark need
  // not reach the screen together.
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(1).find("◉") == std::string::npos; })) << "clean again\n" << s.Dump();
  // The cursor is back at the start of "one", so End and Enter split after it. The break that
  // Enter adds must be CRLF, and the old one then ends "new".
  s.Send(kEnd);
  s.Send(kEnter);
  s.Send("new");
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved dos.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "one\r\nnew\r\ntwo\r\n");
}

// A file of mixed line endings and bytes that are not UTF-8 (Latin-1 here):
// an edit changes the bytes it covers and nothing else.
TEST(Editing, AnEditKeepsEveryByteItDoesNotCover) {
  TempDir dir;
  // A hex escape takes as many hex digits as follow it, so \xe9 must be followed by a non-digit
  // such as the space here, and \xef by the "v". The last line has no newline, which the save must
  // not add.
  const std::string original = "caf\xe9 au lait\r\nna\xefve\nend";
  const std::string file = dir.Write("latin1.txt", original);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kEnd);
  s.Send("!");
  s.Send(kDown);
  s.Send(kEnd);
  s.Send(kBackspace);
  s.Send(kBackspace);
  ASSERT_TRUE(s.WaitForText("Ln 2, Col 4")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved latin1.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "caf\xe9 au lait!\r\nna\xef\nend");
}

TEST(Editing, CtrlWTwiceClosesADirtyTab) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "text\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send("x");
  s.Send(kCtrlW);
  ASSERT_TRUE(s.WaitForText("Unsaved changes — close again to discard")) << s.Dump();
  EXPECT_NE(s.Row(1).find("a.txt"), std::string::npos);
  s.Send(kCtrlW);
  // This text shows once the last tab has closed. The first Ctrl+W only asked, and the tab was
  // still in the strip.
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "text\n");
}

TEST(Editing, UnsavedTextComesBackAfterQuitAndEverySignal) {
  struct Way {
    const char* name;
    // The ASSERT macros need a function that returns void, and a failure in here returns from the
    // lambda, not from the test. The test then goes on to its own check of the exit.
    std::function<void(Session&)> leave;
  } ways[] = {
      {"Ctrl+Q twice",
       [](Session& s) {
         s.Send(kCtrlQ);
         ASSERT_TRUE(s.WaitForText("press Ctrl+Q again; this session will reopen")) << s.Dump();
         s.Send(kCtrlQ);
       }},
      {"SIGTERM", [](Session& s) { s.Kill(SIGTERM); }},
      {"SIGHUP", [](Session& s) { s.Kill(SIGHUP); }},
  };
  for (const Way& way : ways) {
    TempDir dir, config;
    {
      // The inner block ends this session before the second one starts on the same folders.
      Session s(sharingConfig(dir, config));
      ASSERT_TRUE(s.WaitReady()) << s.Dump();
      s.Send(kCtrlT);
      s.Send("draft ");
      // The name of the way out is part of the draft, so text restored from another round could
      // not pass for this one. Waiting for it on screen shows the input was handled before the
      // signal arrives.
      s.Send(way.name);
      ASSERT_TRUE(s.WaitForText(way.name)) << s.Dump();
      way.leave(s);
      // Status 0 is expected for the signals too: the program has to catch them and exit by
      // itself, not be ended by them.
      ASSERT_EQ(s.WaitExit(), 0) << way.name;
    }
    Session again(sharingConfig(dir, config));
    ASSERT_TRUE(again.WaitReady()) << again.Dump();
    EXPECT_NE(again.ScreenText().find(std::string("draft ") + way.name), std::string::npos)
        << way.name << "\n" << again.Dump();
    EXPECT_NE(again.Row(1).find("◉"), std::string::npos) << "restored dirty\n" << again.Dump();
    // The cursor must come back to the end of the text. "draft " is 6 characters, so it stands at
    // 7 plus the length of the name: "SIGTERM" has 7 letters and gives column 14.
    const std::string col = "Col " + std::to_string(7 + std::string(way.name).size());
    EXPECT_NE(again.Row(23).find("Ln 1, " + col), std::string::npos) << again.Dump();
  }
}

TEST(Editing, EndOfInputKeepsUnsavedText) {
  TempDir dir, config;
  {
    Options o = sharingConfig(dir, config);
    o.separateInput = true;
    Session s(o);
    ASSERT_TRUE(s.WaitReady()) << s.Dump();
    s.Send(kCtrlT);
    s.Send("before the end");
    ASSERT_TRUE(s.WaitForText("before the end")) << s.Dump();
    // No key asks to quit here: the end of the input alone must make the program store the text
    // and leave with status 0.
    s.CloseInput();
    ASSERT_EQ(s.WaitExit(), 0);
  }
  Session again(sharingConfig(dir, config));
  ASSERT_TRUE(again.WaitReady()) << again.Dump();
  EXPECT_NE(again.ScreenText().find("before the end"), std::string::npos) << again.Dump();
}

TEST(Editing, UnsavedTextSurvivesACrash) {
  // An exception, and a fatal signal whose handler saves on the signal stack.
  for (const std::string fault : {"THROW", "SEGV"}) {
    TempDir dir, config;
    {
      Options o = sharingConfig(dir, config);
      // This build faults when its input contains one of the two words, as the hook in
      // fault_main.cpp does.
      o.binary = VOK_FAULT_BINARY;
      Session s(o);
      ASSERT_TRUE(s.WaitReady()) << s.Dump();
      s.Send(kCtrlT);
      s.Send("written before the fault");
      // The fault strikes before the input that carries it is handled. The draft therefore has to
      // be on screen first, or it could arrive in the same chunk and be lost.
      ASSERT_TRUE(s.WaitForText("written before the fault")) << s.Dump();
      s.Send(fault);
      ASSERT_EQ(s.WaitExit(), 1) << fault;
      EXPECT_EQ(s.Raw().find("vok crashed: aborted"), std::string::npos) << fault << ": the save faulted";
    }
    Session again(sharingConfig(dir, config));
    ASSERT_TRUE(again.WaitReady()) << again.Dump();
    EXPECT_NE(again.ScreenText().find("written before the fault"), std::string::npos)
        << fault << "\n" << again.Dump();
  }
}

TEST(Editing, ChangesOnDiskReloadWhenCleanAndWarnWhenDirty) {
  TempDir dir;
  const std::string file = dir.Write("shared.txt", "first version\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  dir.Write("shared.txt", "second version, from elsewhere\n");
  ASSERT_TRUE(s.WaitForText("second version, from elsewhere")) << s.Dump();
  EXPECT_NE(s.Row(23).find("Reloaded shared.txt from disk"), std::string::npos) << s.Dump();

  // This edit makes the tab dirty, so the next change from outside must warn and not reload.
  s.Send("mine ");
  ASSERT_TRUE(s.WaitForText("mine second")) << s.Dump();
  dir.Write("shared.txt", "third version, also from elsewhere\n");
  ASSERT_TRUE(s.WaitForText("Changed on disk — local edits kept")) << s.Dump();
  EXPECT_NE(s.ScreenText().find("mine second version"), std::string::npos) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("File changed on disk — press Ctrl+S again to overwrite it")) << s.Dump();
  // The first Ctrl+S wrote nothing: the other program's text is still on disk until the second
  // press.
  EXPECT_EQ(ReadFile(file), "third version, also from elsewhere\n");
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved shared.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "mine second version, from elsewhere\n");
}

TEST(Editing, FindHighlightsAndCyclesAndReplaceAllCounts) {
  TempDir dir;
  const std::string file = dir.Write("words.txt", "cat dog\ndog cat\ncat\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlF);
  ASSERT_TRUE(s.WaitForText("Enter next · Shift+Enter previous")) << s.Dump();
  s.Send("cat");
  ASSERT_TRUE(s.WaitForText("1/3")) << s.Dump();
  // The matches are drawn in another colour than plain text.
  EXPECT_FALSE(s.CellAt(2, 4).bg == s.CellAt(2, 9).bg) << s.Dump();
  // This line is "dog cat", the other way round: column 8 lies in the match and column 5 in the
  // plain word.
  EXPECT_FALSE(s.CellAt(3, 8).bg == s.CellAt(3, 5).bg) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("2/3")) << s.Dump();
  // Two steps from match 2: to 3/3, then round to 1/3.
  s.Send("\r\r");
  ASSERT_TRUE(s.WaitForText("1/3")) << "wraps to the first\n" << s.Dump();
  s.Send("\033");
  // The counter must be gone before Ctrl+R, so that the keys for the replacement do not reach the
  // old widget.
  ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("1/3") == std::string::npos; }))
      << s.Dump();

  s.Send(kCtrlR);
  ASSERT_TRUE(s.WaitForText("Replace")) << s.Dump();
  // The tab moves from the find field to the replacement field.
  s.Send("cat\tcow");
  ASSERT_TRUE(s.WaitForText("Enter replace · Ctrl+Enter all")) << s.Dump();
  s.Send(kCtrlEnter);
  ASSERT_TRUE(s.WaitForText("cow dog")) << s.Dump();
  // The find hint holds the status row while the widget is open.
  s.Send("\033");
  ASSERT_TRUE(s.WaitForText("Replaced 3 occurrences")) << s.Dump();
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved words.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(file), "cow dog\ndog cow\ncow\n");
}

TEST(Editing, GoToLineWithGoodAndBadInput) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "row " + std::to_string(i) + "\n";
  const std::string file = dir.Write("forty.txt", text);
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlG);
  ASSERT_TRUE(s.WaitForText("Go to line")) << s.Dump();
  s.Send("25\r");
  // Forty rows that each end with a newline leave an empty line after the last, so the editor
  // counts 41.
  ASSERT_TRUE(s.WaitForText("Line 25 of 41")) << s.Dump();
  EXPECT_NE(s.ScreenText().find("row 25"), std::string::npos);
  s.Send(kCtrlG);
  ASSERT_TRUE(s.WaitForText("Go to line")) << s.Dump();
  s.Send("abc\r");
  ASSERT_TRUE(s.WaitForText("Go to line: type a line number")) << s.Dump();
  s.Send(kCtrlG);
  // Waiting for "Go to line" would prove nothing here, since the error message just shown holds
  // the same words. A number past the end goes to the last line, 41.
  s.Send("999\r");
  ASSERT_TRUE(s.WaitForText("Line 41 of 41")) << s.Dump();
}

TEST(Editing, QuickOpenListsTheBestMatchesAndOpensOne) {
  TempDir dir;
  dir.Write("src/render.cpp", "// render\n");
  dir.Write("src/reader.cpp", "// reader\n");
  dir.Write("docs/guide.md", "# guide\n");
  dir.Write("other.txt", "other\n");
  Session s(openIn(dir));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlO);
  ASSERT_TRUE(s.WaitForText("Quick open")) << s.Dump();
  s.Send("rend");
  ASSERT_TRUE(s.WaitForText("src/render.cpp")) << s.Dump();
  // "docs/guide.md" has neither an r nor an n, so it cannot match "rend".
  EXPECT_EQ(s.ScreenText().find("guide.md"), std::string::npos) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("// render")) << s.Dump();
  EXPECT_NE(s.Row(1).find("render.cpp"), std::string::npos) << s.Dump();
}

TEST(Editing, QuickOpenFollowsFilesThatOtherProgramsCreateAndRemove) {
  TempDir dir;
  dir.Write("src/kept.txt", "");
  dir.Write("going.txt", "");
  Session s(openIn(dir));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  // True once the list is open and no longer says that indexing is going on. Without this, a name
  // could be absent merely because the walk had not reached it yet.
  auto walked = [&] {
    const std::string screen = s.ScreenText();
    return screen.find("Quick open") != std::string::npos &&
           screen.find("indexed so far") == std::string::npos;
  };
  s.Send(kCtrlO);
  s.Send("going");
  // The typed "going" also appears on screen, so the checks look for the full "going.txt", which
  // only a listed file can show.
  ASSERT_TRUE(s.WaitForText("going.txt")) << s.Dump();
  s.Send(kEscape);

  // Another program changes the workspace; vok is told nothing.
  dir.Write("zzz_created_later.txt", "");
  std::filesystem::remove(dir.path() + "/going.txt");
  s.Send(kCtrlO);
  s.Send("zzz");
  EXPECT_TRUE(s.WaitForText("zzz_created_later.txt")) << s.Dump();
  // Three delete bytes clear "zzz" from the still open prompt; the five sent further down clear
  // "going" in the same way.
  s.Send(std::string(3, '\x7f') + "going");
  EXPECT_TRUE(s.WaitFor([&] { return walked() && s.ScreenText().find("going.txt") == std::string::npos; }))
      << s.Dump();
  s.Send(std::string(5, '\x7f') + "kept");
  EXPECT_TRUE(s.WaitForText("src/kept.txt")) << "the rest of the list stays\n" << s.Dump();
}

TEST(Editing, SaveAsOntoAnExistingFileAsksOnce) {
  TempDir dir;
  const std::string target = dir.Write("taken.txt", "old contents\n");
  Session s(openIn(dir));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlT);
  s.Send("new contents");
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Save as")) << s.Dump();
  s.Send("taken.txt\r");
  ASSERT_TRUE(s.WaitForText("taken.txt exists — press Enter again to replace it")) << s.Dump();
  // Asking must leave the old file whole; the second Enter is what replaces it.
  EXPECT_EQ(ReadFile(target), "old contents\n");
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("Saved taken.txt")) << s.Dump();
  EXPECT_EQ(ReadFile(target), "new contents");
  EXPECT_NE(s.Row(1).find("taken.txt"), std::string::npos) << s.Dump();
}

TEST(Editing, SaveAsUnderTildeSavesInTheHomeFolder) {
  TempDir dir;
  Session s(openIn(dir));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kCtrlT);
  s.Send("at home");
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Save as")) << s.Dump();
  // The prompt starts on the workspace folder; the typed path replaces it.
  s.Send(std::string(dir.path().size() + 1, '\x7f') + "~/homed.txt");
  ASSERT_TRUE(s.WaitForText("→ ~/homed.txt")) << "where it goes\n" << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Saved ~/homed.txt")) << s.Dump();
  // The tilde stands for the home folder of this session, and the check below makes sure it was
  // not taken as a literal folder name.
  EXPECT_EQ(ReadFile(s.Home() + "/homed.txt"), "at home");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/~")) << "no folder named ~";
}

TEST(Editing, SaveAsThatCannotWriteKeepsTheTabOnItsOwnFile) {
  TempDir dir;
  // A regular file in the middle of a path makes the save fail whoever runs the test, whereas a
  // folder without write permission would not stop root.
  dir.Write("blocker", "a file where a folder would have to be\n");
  const std::string file = dir.Write("notes.txt", "notes\n");
  Session s(openIn(dir, file));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send("edited ");
  // File → Save as… (the fifth row of the File menu).
  s.Send(std::string(kCtrlAltUp) + kCtrlAltUp + kRight + kDown + kDown + kDown + kDown + kEnter);
  ASSERT_TRUE(s.WaitForText("Save as")) << s.Dump();
  // The prompt starts with the tab's full path here, so that many delete bytes empty it.
  s.Send(std::string(file.size(), '\x7f') + dir.path() + "/blocker/sub/notes.txt" + kEnter);
  ASSERT_TRUE(s.WaitForText("Save failed: ")) << s.Dump();
  EXPECT_NE(s.Row(23).find("Not a directory"), std::string::npos) << "the reason\n" << s.Dump();

  // The tab still belongs to notes.txt: Ctrl+S writes it there.
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Saved notes.txt")) << s.Dump();
  // Had the failed save moved the tab to the new path, this Ctrl+S would have failed again and
  // notes.txt would lack the edit.
  EXPECT_EQ(ReadFile(file), "edited notes\n");
  EXPECT_EQ(ReadFile(dir.path() + "/blocker"), "a file where a folder would have to be\n");

  // An untitled tab whose save fails stays untitled: the next Ctrl+S asks again.
  s.Send(kCtrlT);
  s.Send("draft");
  s.Send(kCtrlS);
  ASSERT_TRUE(s.WaitForText("Save as")) << s.Dump();
  s.Send("blocker/draft.txt\r");
  ASSERT_TRUE(s.WaitForText("Save failed: ")) << s.Dump();
  // Were the failed name kept, this would try blocker/draft.txt again without asking.
  s.Send(kCtrlS);
  EXPECT_TRUE(s.WaitForText("Save as")) << s.Dump();
}

}  // namespace
