/*
 * Checks the editor's text buffer through its public fields and calls: typing, deleting,
 * indenting, selecting, undo, reloading, and the dirty flag that compares the text with the bytes
 * last known from disk. Small cases set up lines and a cursor directly through withLines, while
 * cases about exact bytes or line endings build the buffer from a whole text, because a list of
 * lines alone cannot show them. The two tables of edits run one lambda against a fresh buffer,
 * then compare the result with a wanted text and step back through undo to the original. Rows and
 * columns count from zero, and columns count characters, not bytes.
 */
#include "editor/buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/fold.h"

namespace editor {
namespace {

using Lines = std::vector<std::string>;

// Starts from an untitled buffer, which has no disk baseline, and assigns the lines directly, so
// no undo step exists yet. The cursor is stored as given, which lets a test pass a column past the
// line's end and see the edit bring it into range.
std::shared_ptr<Buffer> withLines(const Lines& lines, int64_t row = 0, int64_t col = 0) {
  auto b = NewBuffer("", "");
  b->Lines = LineList(lines);
  b->Row = row;
  b->Col = col;
  return b;
}

// Gives the lines without their endings, so tests that care about CR or CRLF compare Text()
// instead.
Lines linesOf(const Buffer& b) { return b.Lines.ToVector(); }

TEST(Buffer, NewBufferAndName) {
  auto untitled = NewBuffer("", "");
  EXPECT_EQ(linesOf(*untitled), (Lines{""}));
  EXPECT_FALSE(untitled->DiskText.has_value());
  EXPECT_EQ(untitled->Name(), "Untitled");

  // Both slash and backslash separate folders here, and the name is what follows the last of them.
  auto file = NewBuffer("/tmp/dir\\sub/notes.txt", "a\nb");
  ASSERT_TRUE(file->DiskText.has_value());
  EXPECT_EQ(file->DiskText->view(), "a\nb");
  EXPECT_EQ(file->Name(), "notes.txt");
  // The lines are views into the baseline's bytes.
  EXPECT_EQ(file->Lines[1].data(), file->DiskText->data() + 2);
  EXPECT_EQ(NewBuffer("C:\\x\\y.md", "")->Name(), "y.md");
}

TEST(Buffer, DirtyTracksTheBaseline) {
  auto b = NewBuffer("", "");
  // With no path and no baseline the buffer counts as clean again once it is empty.
  b->InsertText("a");
  EXPECT_TRUE(b->Dirty);
  b->Backspace();
  b->RecomputeDirty();
  EXPECT_FALSE(b->Dirty);

  // A file keeps its line endings, so CRLF and CR files come back to the
  // disk bytes as LF files do, and so does a file of mixed endings.
  for (const char* text : {"x\r\ny\r\n", "x\ry\r", "x\ny\r\nz\r"}) {
    auto other = NewBuffer("/f.txt", text);
    other->Row = 1;
    other->InsertText("z");
    other->RecomputeDirty();
    EXPECT_TRUE(other->Dirty) << text;
    other->Backspace();
    other->RecomputeDirty();
    EXPECT_FALSE(other->Dirty) << text;
    // The break that Newline adds must vanish completely on undo, ending included, or the bytes
    // would no longer equal the baseline.
    other->Newline();
    other->Undo();
    other->RecomputeDirty();
    EXPECT_FALSE(other->Dirty) << text;
  }

  auto lf = NewBuffer("/f.txt", "x\ny\n");
  lf->Row = 1;
  lf->InsertText("z");
  lf->RecomputeDirty();
  EXPECT_TRUE(lf->Dirty);
  lf->Backspace();
  lf->RecomputeDirty();
  EXPECT_FALSE(lf->Dirty);

  // An external change freezes the flag; a named buffer without a baseline too.
  lf->InsertText("q");
  // The text equals the baseline again at this point, so only the freeze by ExternalChange can
  // keep the flag up through RecomputeDirty.
  lf->Backspace();
  lf->ExternalChange = true;
  lf->RecomputeDirty();
  EXPECT_TRUE(lf->Dirty);
  auto noDisk = NewBuffer("/missing.txt", "");
  noDisk->DiskText.reset();
  noDisk->Dirty = true;
  noDisk->RecomputeDirty();
  EXPECT_TRUE(noDisk->Dirty);
}

TEST(Buffer, DirtyFollowsAReplacedBaseline) {
  auto b = NewBuffer("/f.txt", "abc");
  b->InsertText("X");
  // The baseline moves to the text already in the buffer, so the comparison must use the new
  // bytes. Taking the X back afterwards then makes the buffer dirty, although that is the text it
  // was opened with.
  b->DiskText = SharedText(std::string("Xabc"));  // what a save records
  b->Dirty = true;
  b->RecomputeDirty();
  EXPECT_FALSE(b->Dirty);
  b->Backspace();
  b->RecomputeDirty();
  EXPECT_TRUE(b->Dirty);
}

TEST(Buffer, InsertText) {
  auto b = withLines({"xy"}, 0, 1);
  // The line splits at column 1: "x" takes the first piece, "y" follows the last, and the cursor
  // stops right after the inserted "c" at row 2, column 1.
  b->InsertText("a\nb\nc");
  EXPECT_EQ(linesOf(*b), (Lines{"xa", "b", "cy"}));
  EXPECT_EQ(b->Row, 2);
  EXPECT_EQ(b->Col, 1);
  EXPECT_EQ(b->PreferredCol, 1);
  EXPECT_TRUE(b->Dirty);

  // Column 99 is pulled back to 5, the length of the line in characters, and two more characters
  // give 7. Counting bytes would give 9, since each é takes two.
  auto one = withLines({"héllo"}, 0, 99);
  one->InsertText("é!");
  EXPECT_EQ(linesOf(*one), (Lines{"hélloé!"}));
  EXPECT_EQ(one->Col, 7);

  auto empty = withLines({"a"});
  empty->InsertText("");
  EXPECT_EQ(empty->UndoDepth(), 0u);
  EXPECT_FALSE(empty->Dirty);
}

TEST(Buffer, InsertTextReplacesSelectionAndRebasesFolds) {
  auto b = withLines({"h:", "  a", "x", "y:", "  z"}, 2, 0);
  // One line is added at row 2. The fold above stays at 0, the one on the edited row is dropped,
  // and the one at 3 moves down to 4 with its header.
  b->FoldedRows = {0, 2, 3};
  b->InsertText("1\n2");
  EXPECT_EQ(linesOf(*b), (Lines{"h:", "  a", "1", "2x", "y:", "  z"}));
  EXPECT_EQ(b->FoldedRows, (std::set<int64_t>{0, 4}));

  auto sel = withLines({"hello world"}, 0, 5);
  sel->SelectionAnchor = Position{0, 0};
  sel->SelectionMode = "character";
  sel->InsertText("bye");
  EXPECT_EQ(linesOf(*sel), (Lines{"bye world"}));
  EXPECT_FALSE(sel->SelectionAnchor.has_value());
  EXPECT_EQ(sel->SelectionMode, "");
  // Removing the selection and inserting the new text form a single undo step.
  EXPECT_EQ(sel->UndoDepth(), 1u);
}

TEST(Buffer, Newline) {
  // Only the white space before the cursor is carried down: two spaces, followed by the "  foo"
  // that was split off, which makes four again. With the cursor at column 0, as in the next case,
  // nothing is carried.
  auto b = withLines({"    foo"}, 0, 2);
  b->Newline();
  EXPECT_EQ(linesOf(*b), (Lines{"  ", "    foo"}));
  EXPECT_EQ(b->Row, 1);
  EXPECT_EQ(b->Col, 2);

  auto z = withLines({"  x"}, 0, 0);
  z->Newline();
  EXPECT_EQ(linesOf(*z), (Lines{"", "  x"}));
  EXPECT_EQ(z->Col, 0);

  // Unicode white space is carried too.
  auto nb = withLines({"\xc2\xa0\tab"}, 0, 3);
  nb->FoldedRows = {0, 1};
  nb->Newline();
  EXPECT_EQ(linesOf(*nb), (Lines{"\xc2\xa0\ta", "\xc2\xa0\tb"}));
  EXPECT_EQ(nb->Col, 2);
}

TEST(Buffer, BackspaceAndDeleteForward) {
  auto b = withLines({"ab", "cd"}, 1, 0);
  // Both lines taking part in the join lose their folds.
  b->FoldedRows = {0, 1};
  b->Backspace();
  EXPECT_EQ(linesOf(*b), (Lines{"abcd"}));
  EXPECT_EQ(b->Row, 0);
  EXPECT_EQ(b->Col, 2);
  EXPECT_TRUE(b->FoldedRows.empty());
  b->Backspace();
  EXPECT_EQ(linesOf(*b), (Lines{"acd"}));
  EXPECT_EQ(b->Col, 1);
  b->DeleteForward();
  EXPECT_EQ(linesOf(*b), (Lines{"ad"}));
  EXPECT_EQ(b->Col, 1);

  // Column 5 counts as the end of "ab", so the delete joins the next line. The fold on the joined
  // row 1 goes, and the one on row 3 follows its line up to row 2.
  auto j = withLines({"ab", "cd", "e", "f:"}, 0, 5);
  j->FoldedRows = {1, 3};
  j->DeleteForward();
  EXPECT_EQ(linesOf(*j), (Lines{"abcd", "e", "f:"}));
  EXPECT_EQ(j->Col, 2);
  EXPECT_EQ(j->FoldedRows, (std::set<int64_t>{2}));
}

TEST(Buffer, NoOpEditsTakeNoSnapshot) {
  auto b = withLines({"ab", "cd"}, 0, 0);
  // Backspace at the very start, delete at the very end and unindent without indentation have
  // nothing to change, so undo must not gain an empty step and the buffer must stay clean.
  b->Backspace();
  b->Row = 1;
  b->Col = 2;
  b->DeleteForward();
  EXPECT_EQ(b->UndoDepth(), 0u);
  EXPECT_FALSE(b->Dirty);
  EXPECT_FALSE(b->Unindent(4));
  EXPECT_EQ(b->UndoDepth(), 0u);
}

TEST(Buffer, InsertTabWithoutSelection) {
  // Fills up to the next tab stop instead of inserting a fixed width: from column 5 with size 4
  // the next stop is 8, so three spaces go in.
  auto b = withLines({"abcdefg"}, 0, 5);
  b->InsertTab(4);
  EXPECT_EQ(linesOf(*b), (Lines{"abcde   fg"}));
  EXPECT_EQ(b->Col, 8);
  auto one = withLines({"ab"}, 0, 1);
  // A size of zero behaves as one.
  one->InsertTab(0);
  EXPECT_EQ(linesOf(*one), (Lines{"a b"}));
}

TEST(Buffer, IndentAndUnindentSelection) {
  // The selection runs from row 2 to column 0 of row 5. Since it covers no character of row 5,
  // that row is not indented and the cursor stays put, while the anchor moves with its text from
  // column 3 to 7.
  auto b = withLines({"0", "1", "abcd", "x", "y", "zz", "6"}, 5, 0);
  b->SelectionAnchor = Position{2, 3};
  b->SelectionMode = "character";
  b->InsertTab(4);
  EXPECT_EQ(linesOf(*b), (Lines{"0", "1", "    abcd", "    x", "    y", "zz", "6"}));
  EXPECT_EQ(*b->SelectionAnchor, (Position{2, 7}));
  EXPECT_EQ(b->Row, 5);
  EXPECT_EQ(b->Col, 0);
  EXPECT_TRUE(b->Unindent(4));
  EXPECT_EQ(linesOf(*b), (Lines{"0", "1", "abcd", "x", "y", "zz", "6"}));
  EXPECT_EQ(*b->SelectionAnchor, (Position{2, 3}));

  // A selection starting at column 0 keeps covering the new indentation.
  auto z = withLines({"ab", "cd"}, 1, 1);
  z->SelectionAnchor = Position{0, 0};
  z->InsertTab(2);
  EXPECT_EQ(linesOf(*z), (Lines{"  ab", "  cd"}));
  EXPECT_EQ(*z->SelectionAnchor, (Position{0, 0}));
  // The cursor inside the line moves with its text, from 1 to 3, unlike the anchor at column 0.
  EXPECT_EQ(z->Col, 3);
}

TEST(Buffer, UnindentAmounts) {
  struct Case {
    std::string line;
    std::string want;
    bool changed;
  };
  // With a size of 4, one leading tab or up to four spaces are removed, never both: "\t  x" keeps
  // its two spaces, and six spaces leave two. A line without indentation reports no change and
  // adds no undo step.
  const std::vector<Case> cases = {
      {"\t  x", "  x", true},
      {"      x", "  x", true},
      {"  x", "x", true},
      {"x", "x", false},
  };
  for (const Case& c : cases) {
    auto b = withLines({c.line}, 0, 1);
    EXPECT_EQ(b->Unindent(4), c.changed) << c.line;
    EXPECT_EQ(linesOf(*b), (Lines{c.want})) << c.line;
    EXPECT_EQ(b->UndoDepth(), c.changed ? 1u : 0u);
  }
}

TEST(Buffer, SelectionTextAndDeletion) {
  auto b = withLines({"hello", "big", "world"}, 0, 3);
  b->BeginSelection();
  b->Row = 2;
  b->Col = 2;
  b->BeginSelection();  // an existing anchor stays
  EXPECT_EQ(*b->SelectionAnchor, (Position{0, 3}));
  EXPECT_EQ(b->SelectedText(), "lo\nbig\nwo");
  // What remains is "hel" from the first line and "rld" from the last, joined on the row where the
  // selection began. A second call finds no selection and returns false.
  EXPECT_TRUE(b->DeleteSelection());
  EXPECT_EQ(linesOf(*b), (Lines{"helrld"}));
  EXPECT_EQ(b->Row, 0);
  EXPECT_EQ(b->Col, 3);
  EXPECT_EQ(b->SelectionMode, "");
  EXPECT_FALSE(b->DeleteSelection());

  auto all = withLines({"ab", "cd"});
  all->SelectAll();
  EXPECT_EQ(all->SelectedText(), "ab\ncd");
  EXPECT_EQ(all->Col, 2);
  // The anchor after the cursor: the cursor is the start.
  auto rev = withLines({"abcdef"}, 0, 1);
  rev->SelectionAnchor = Position{0, 4};
  EXPECT_EQ(rev->SelectedText(), "bcd");
  EXPECT_EQ(rev->SelectionRange().start, (Position{0, 1}));
}

TEST(Buffer, DeletingWithinAFoldedHeaderUnfoldsIt) {
  auto b = withLines({"if x:", "  y", "z"}, 0, 3);
  b->FoldedRows = {0};
  // The deletion stays inside row 0 and moves no line, yet it still drops that row's fold.
  b->SelectionAnchor = Position{0, 1};
  b->DeleteSelection();
  EXPECT_TRUE(b->FoldedRows.empty());
}

// An edit splices bytes: every byte it does not cover keeps its value, an
// invalid one too (it counts as one column), and deleting an invalid byte
// deletes that byte alone. Undo and redo give the bytes back exactly.
TEST(Buffer, EditsKeepEveryByteOutsideThem) {
  // "café" in Latin-1, a stray continuation byte, and a cut-off character.
  const std::string text = "caf\xe9 \x80ok\n\xe6\x97x\r\nend";
  struct Case {
    const char* what;
    int64_t row, col;
    std::function<void(Buffer&)> edit;
    std::string want;
  };
  // Each invalid byte takes one column, so on row 0 the \xe9 is column 3, \x80 is column 5 and
  // "ok" starts at 6. On row 1 the cut-off character takes columns 0 and 1, which is why one
  // delete leaves \x97 behind.
  const std::vector<Case> cases = {
      {"type", 0, 2, [](Buffer& b) { b.InsertText("X"); }, "caX" "f\xe9 \x80ok\n\xe6\x97x\r\nend"},
      {"type after the byte", 0, 4, [](Buffer& b) { b.InsertText("\xc3\xa9"); }, "caf\xe9\xc3\xa9 \x80ok\n\xe6\x97x\r\nend"},
      {"backspace the byte", 0, 4, [](Buffer& b) { b.Backspace(); }, "caf \x80ok\n\xe6\x97x\r\nend"},
      {"backspace before it", 0, 3, [](Buffer& b) { b.Backspace(); }, "ca\xe9 \x80ok\n\xe6\x97x\r\nend"},
      {"delete the byte", 0, 3, [](Buffer& b) { b.DeleteForward(); }, "caf \x80ok\n\xe6\x97x\r\nend"},
      {"delete one of two", 1, 0, [](Buffer& b) { b.DeleteForward(); }, "caf\xe9 \x80ok\n\x97x\r\nend"},
      {"enter", 0, 4, [](Buffer& b) { b.Newline(); }, "caf\xe9\n \x80ok\n\xe6\x97x\r\nend"},
      {"join lines", 1, 0, [](Buffer& b) { b.Backspace(); }, "caf\xe9 \x80ok\xe6\x97x\r\nend"},
      {"paste lines", 1, 1, [](Buffer& b) { b.InsertText("1\r\n2"); }, "caf\xe9 \x80ok\n\xe6" "1\n2\x97x\r\nend"},
      {"replace all", 0, 0, [](Buffer& b) { b.ReplaceAll("ok", "OK"); }, "caf\xe9 \x80OK\n\xe6\x97x\r\nend"},
      {"replace one", 0, 0, [](Buffer& b) { b.ReplaceMatch(Match{0, 6, 2}, "no"); }, "caf\xe9 \x80no\n\xe6\x97x\r\nend"},
      {"indent and unindent", 0, 0,
       [](Buffer& b) {
         b.SelectAll();
         // Two spaces go in and the first unindent takes them out. The second finds nothing to
         // remove and must not touch the text, so the last call leaves one space on each line.
         b.InsertTab(2);
         b.Unindent(4);
         b.Unindent(4);
         b.InsertTab(1);
       },
       " caf\xe9 \x80ok\n \xe6\x97x\r\n end"},
      {"delete a selection", 0, 5,
       [](Buffer& b) {
         b.SelectionAnchor = Position{1, 1};
         b.DeleteSelection();
       },
       "caf\xe9 \x97x\r\nend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = NewBuffer("/f.txt", SharedText(text));
    b->Row = c.row;
    b->Col = c.col;
    c.edit(*b);
    EXPECT_EQ(b->Text(), c.want);
    // Undoes until no step is left, because the indent case makes several edits. Redoing them all
    // must reach the wanted bytes again.
    while (b->Undo()) {
    }
    EXPECT_EQ(b->Text(), text);
    b->RecomputeDirty();
    EXPECT_FALSE(b->Dirty);
    while (b->Redo()) {
    }
    EXPECT_EQ(b->Text(), c.want);
  }
}

// A new line break ends as the file's first one does; every break the edit
// does not cover keeps its own ending, the one after a joined or split line
// included.
TEST(Buffer, EditsKeepEachLinesEnding) {
  struct Case {
    const char* what;
    std::string text;
    int64_t row, col;
    std::function<void(Buffer&)> edit;
    std::string want;
  };
  // The mixed cases tell the two rules apart. Splitting after "b" in "a\nb\r\nc\n" adds "\n", the
  // file's first ending, and the old "\r\n" stays behind the empty rest. Joining removes only the
  // break between the two lines, so backspace at the start of "b" keeps the "\r\n" after it.
  const std::vector<Case> cases = {
      {"type in a CRLF file", "one\r\ntwo\r\n", 0, 1, [](Buffer& b) { b.InsertText("x"); }, "oxne\r\ntwo\r\n"},
      {"enter in a CRLF file", "one\r\ntwo\r\n", 0, 1, [](Buffer& b) { b.Newline(); }, "o\r\nne\r\ntwo\r\n"},
      {"enter at the end", "one\r\ntwo", 1, 3, [](Buffer& b) { b.Newline(); }, "one\r\ntwo\r\n"},
      {"enter in a CR file", "a\rb", 1, 1, [](Buffer& b) { b.Newline(); }, "a\rb\r"},
      {"paste into a CRLF file", "one\r\ntwo\r\n", 1, 0, [](Buffer& b) { b.InsertText("a\nb\rc"); },
       "one\r\na\r\nb\r\nctwo\r\n"},
      {"join in a CRLF file", "one\r\ntwo\r\n", 1, 0, [](Buffer& b) { b.Backspace(); }, "onetwo\r\n"},
      {"type in a mixed line", "a\nb\r\nc\n", 1, 1, [](Buffer& b) { b.InsertText("x"); }, "a\nbx\r\nc\n"},
      {"split a mixed line", "a\nb\r\nc\n", 1, 1, [](Buffer& b) { b.Newline(); }, "a\nb\n\r\nc\n"},
      {"join onto a mixed line", "a\nb\r\nc\n", 1, 1, [](Buffer& b) { b.DeleteForward(); }, "a\nbc\n"},
      {"join a mixed line up", "a\nb\r\nc\n", 1, 0, [](Buffer& b) { b.Backspace(); }, "ab\r\nc\n"},
      {"delete across lines", "a\nb\rc\r\nd", 0, 1,
       [](Buffer& b) {
         b.SelectionAnchor = Position{2, 0};
         b.DeleteSelection();
       },
       "ac\r\nd"},
      {"indent lines", "a\nb\r\nc\rd", 0, 0,
       [](Buffer& b) {
         b.SelectAll();
         b.InsertTab(2);
       },
       "  a\n  b\r\n  c\r  d"},
      {"replace in every line", "xa\r\nxb\nxc", 0, 0, [](Buffer& b) { b.ReplaceAll("x", "yy"); }, "yya\r\nyyb\nyyc"},
      {"reopened text", "a\r\nb", 0, 0, [](Buffer& b) { b.ReplaceText(SharedText("p\nq\r\nr")); }, "p\nq\r\nr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = NewBuffer("/f.txt", SharedText(c.text));
    b->Row = c.row;
    b->Col = c.col;
    c.edit(*b);
    EXPECT_EQ(b->Text(), c.want);
    // The length counts line endings at their real size, two bytes for CRLF.
    EXPECT_EQ(b->ByteLength(), static_cast<int64_t>(c.want.size()));
    // One undo must be enough, even for edits that touch several lines, such as indenting or
    // replacing all.
    ASSERT_TRUE(b->Undo());
    EXPECT_EQ(b->Text(), c.text);
    b->RecomputeDirty();
    EXPECT_FALSE(b->Dirty);
  }
  // What counts and shows text sees the lines alone.
  auto b = NewBuffer("", "ab\r\ncd");
  EXPECT_EQ(linesOf(*b), (Lines{"ab", "cd"}));
  EXPECT_EQ(b->LineLength(0), 2);
  b->SelectAll();
  // Selected text joins its lines with a plain line feed, whatever ending the file uses.
  EXPECT_EQ(b->SelectedText(), "ab\ncd");
}

// Every way the text changes gives a version never seen before; reading the
// text, moving the cursor or selecting keeps it.
TEST(Buffer, VersionChangesExactlyWithTheText) {
  auto b = withLines({"ab", "cd"});
  auto other = withLines({"ab", "cd"});
  std::set<uint64_t> seen = {b->Version(), other->Version()};
  EXPECT_EQ(seen.size(), 2u) << "two buffers never share a version";
  // insert reports false for a version already in the set, so returning to an earlier text by undo
  // or redo must still give a new number.
  auto fresh = [&](const char* what) {
    EXPECT_TRUE(seen.insert(b->Version()).second) << what;
  };
  // Looks the version up among those recorded so far without adding it, so a read or cursor move
  // that gave a new version would fail here.
  auto same = [&](const char* what) {
    const uint64_t v = b->Version();
    EXPECT_EQ(b->Version(), v) << what;
    EXPECT_EQ(seen.count(v), 1u) << what;
  };
  b->Row = 1;
  b->SelectAll();
  (void)b->SelectedText();
  (void)b->Text();
  b->RecomputeDirty();
  same("cursor, selection and reads");
  b->ClearSelection();
  b->InsertText("x");
  fresh("insert");
  ASSERT_TRUE(b->Undo());
  fresh("undo");
  ASSERT_TRUE(b->Redo());
  fresh("redo");
  b->ReplaceFromDisk(SharedText("q\nr"), 2);
  fresh("reload");
  b->ReplaceText(SharedText("s"));
  fresh("replace");
  // The lines are changed without any buffer method, and Version must notice that too.
  b->Lines.Set(0, "direct");
  fresh("a change of the lines made from outside");
  ASSERT_TRUE(b->SetByte(1, 'X'));
  fresh("a byte set");
  // Turning a byte into a line feed splits the line, so the number of lines changes along with the
  // text.
  ASSERT_TRUE(b->SetByte(2, '\n'));
  fresh("a byte set to a line feed");
  ASSERT_TRUE(b->Undo());
  fresh("a byte undone");
  ASSERT_TRUE(b->Redo());
  fresh("a byte redone");
}

TEST(Buffer, ReplaceFromDiskAndReplaceText) {
  auto b = withLines({"a:", "  b", "c", "dddd"}, 3, 4);
  b->FoldedRows = {0, 2};
  b->InsertText("x");
  b->SelectionAnchor = Position{0, 0};
  b->ScrollDetached = true;
  // The cursor stood at row 3, column 5 after typing and is pulled back to the end of "zz", the
  // new last line. The fold at 0 survives because "a:" still has an indented line below it, while
  // row 2 now has nothing to fold.
  b->ReplaceFromDisk(SharedText("a:\n  b\nzz"), 4);
  EXPECT_EQ(linesOf(*b), (Lines{"a:", "  b", "zz"}));
  EXPECT_EQ(b->Row, 2);
  EXPECT_EQ(b->Col, 2);
  EXPECT_EQ(b->PreferredCol, 2);
  EXPECT_EQ(b->FoldedRows, (std::set<int64_t>{0}));
  EXPECT_FALSE(b->Dirty);
  EXPECT_FALSE(b->ScrollDetached);
  // Reloading empties the undo history, so the typed "x" cannot be brought back.
  EXPECT_EQ(b->UndoDepth(), 0u);
  EXPECT_FALSE(b->SelectionAnchor.has_value());
  EXPECT_EQ(b->DiskText->view(), "a:\n  b\nzz");

  // Unlike a reload, this counts as an edit: the baseline stays, the buffer becomes dirty, and one
  // undo step is kept.
  b->ReplaceText(SharedText("q"));
  EXPECT_EQ(linesOf(*b), (Lines{"q"}));
  EXPECT_EQ(b->Row, 0);
  EXPECT_EQ(b->Col, 1);
  EXPECT_TRUE(b->Dirty);
  EXPECT_EQ(b->UndoDepth(), 1u);
  EXPECT_TRUE(b->Undo());
  EXPECT_EQ(linesOf(*b), (Lines{"a:", "  b", "zz"}));
  // Undo brings the flag up to date by itself, with no call to RecomputeDirty.
  EXPECT_FALSE(b->Dirty);
}

}  // namespace
}  // namespace editor
