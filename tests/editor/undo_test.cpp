/*
 * Checks a Buffer's undo and redo: an edit stores a step, Undo brings back the text, cursor and
 * selection from before it, and Redo puts the edit in again. The Dirty flag is not simply restored
 * with a step but must fit DiskText, the text last known to be on disk. Folded rows stay outside
 * the history.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer.h"

namespace editor {
namespace {

using Lines = std::vector<std::string>;

TEST(Undo, TypingStepsBackOneCharacterAtATime) {
  auto b = NewBuffer("", "");
  for (char c : std::string("abc")) b->InsertText(std::string(1, c));
  for (int64_t col : {2, 1, 0}) {
    ASSERT_TRUE(b->Undo());
    EXPECT_EQ(b->Col, col);
    EXPECT_EQ(b->PreferredCol, col);
  }
  EXPECT_EQ(b->Lines.ToVector(), (Lines{""}));
  EXPECT_FALSE(b->Undo());
  EXPECT_TRUE(b->Redo());
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"a"}));
  EXPECT_TRUE(b->Redo());
  EXPECT_TRUE(b->Redo());
  EXPECT_FALSE(b->Redo());
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"abc"}));
}

TEST(Undo, HistoryKeepsTheLast500Steps) {
  auto b = NewBuffer("", "");
  for (int i = 0; i < 501; ++i) b->InsertText("x");
  EXPECT_EQ(b->UndoDepth(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(b->Undo());
  EXPECT_FALSE(b->Undo());
  // The 501st edit pushed out the oldest step, the one back to the empty text, so undoing
  // everything stops at the first "x".
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"x"}));
  EXPECT_EQ(b->RedoDepth(), 500u);
}

TEST(Undo, NewEditClearsRedo) {
  auto b = NewBuffer("", "");
  b->InsertText("a");
  b->Undo();
  b->InsertText("b");
  EXPECT_FALSE(b->Redo());
}

TEST(Undo, RestoresTheReplacedSelection) {
  auto b = NewBuffer("", "hello\nworld");
  // The selection runs from the anchor (0, 1) to the cursor (1, 2), so "ello", the line break and
  // "wo" go, and "h" + "Z" + "rld" is left.
  b->SelectionAnchor = Position{0, 1};
  b->SelectionMode = "character";
  b->Row = 1;
  b->Col = 2;
  b->InsertText("Z");
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"hZrld"}));
  ASSERT_TRUE(b->Undo());
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"hello", "world"}));
  EXPECT_EQ(b->Row, 1);
  EXPECT_EQ(b->Col, 2);
  ASSERT_TRUE(b->SelectionAnchor.has_value());
  EXPECT_EQ(*b->SelectionAnchor, (Position{0, 1}));
  EXPECT_EQ(b->SelectionMode, "character");
}

TEST(Undo, LeavesFoldsAlone) {
  auto b = NewBuffer("", "a:\n  b\nc");
  b->FoldedRows = {0};
  b->Row = 2;
  b->InsertText("x");
  b->Undo();
  EXPECT_EQ(b->FoldedRows, (std::set<int64_t>{0}));
}

// Undoing past a save must not report the buffer clean: the disk holds the
// text that the undo just took away.
TEST(Undo, CleanSnapshotIsDirtyWhenTheDiskMovedOn) {
  auto b = NewBuffer("/f.txt", "abc");
  b->Col = 3;
  b->InsertText("d");
  // Save: the baseline becomes the written text.
  b->DiskText = SharedText(b->Text());
  b->Dirty = false;
  ASSERT_TRUE(b->Undo());
  EXPECT_EQ(b->Text(), "abc");
  // The step was stored while the buffer was clean, but DiskText is now "abcd", so the flag of
  // that time would be wrong.
  EXPECT_TRUE(b->Dirty);
  b->RecomputeDirty();
  EXPECT_TRUE(b->Dirty);
  // Redo brings back the saved text, which is clean again.
  ASSERT_TRUE(b->Redo());
  EXPECT_FALSE(b->Dirty);
  EXPECT_EQ(b->Text(), "abcd");
}

TEST(Undo, CleanSnapshotStaysCleanWhenTextMatchesDisk) {
  // Each file keeps its line endings, so undoing back to it is clean.
  for (const char* text : {"abc\r\n", "abc\n", "abc\r", "a\nbc\r\n"}) {
    auto b = NewBuffer("/f.txt", text);
    b->InsertText("x");
    b->Newline();
    ASSERT_TRUE(b->Undo());
    ASSERT_TRUE(b->Undo());
    EXPECT_FALSE(b->Dirty) << testing::PrintToString(text);
  }
  // A buffer without a path starts clean with empty text, so getting back to that text is clean as
  // well.
  auto untitled = NewBuffer("", "");
  untitled->InsertText("x");
  ASSERT_TRUE(untitled->Undo());
  EXPECT_FALSE(untitled->Dirty);
}

}  // namespace
}  // namespace editor
