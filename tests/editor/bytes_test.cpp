// Byte-level access for the hex editor: every byte a buffer holds must come
// back exactly, whatever the line splitting of files would make of it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/buffer.h"

namespace editor {
namespace {

using Lines = std::vector<std::string>;

TEST(Bytes, LocateFindsEveryOffsetOfTheJoinedText) {
  const LineList small{"ab", "", "cd"};
  const std::vector<std::pair<size_t, size_t>> want = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
  for (size_t o = 0; o < want.size(); ++o) {
    const LineList::ByteLocation at = small.Locate(static_cast<int64_t>(o));
    EXPECT_EQ(std::make_pair(at.line, at.byte), want[o]) << "offset " << o;
  }
  EXPECT_EQ(small.Locate(99).line, 2u);

  // Many chunks and groups: compare with a plain walk over the joined text.
  std::mt19937 rng(5);
  Lines lines(200000);
  for (std::string& l : lines) l.assign(rng() % 9, 'x');
  const LineList big(lines);
  const std::string joined = big.Join("\n");
  size_t line = 0, byte = 0;
  for (size_t o = 0; o < joined.size(); ++o) {
    if (o % 997 == 0 || o + 3 > joined.size()) {
      const LineList::ByteLocation at = big.Locate(static_cast<int64_t>(o));
      ASSERT_EQ(std::make_pair(at.line, at.byte), std::make_pair(line, byte)) << "offset " << o;
    }
    if (joined[o] == '\n') {
      ++line;
      byte = 0;
    } else {
      ++byte;
    }
  }
}

TEST(Bytes, ReadsWindowsAcrossLines) {
  auto b = NewBuffer("", "ab\n\ncdef");
  EXPECT_EQ(b->ByteLength(), 8);
  EXPECT_EQ(b->Bytes(0, 16), "ab\n\ncdef");
  EXPECT_EQ(b->Bytes(1, 4), "b\n\nc");
  EXPECT_EQ(b->Bytes(6, 16), "ef");
  EXPECT_EQ(b->Bytes(8, 16), "");
  EXPECT_EQ(b->Bytes(-1, 4), "");
  EXPECT_EQ(NewBuffer("", "")->ByteLength(), 0);

  // The file's own line endings, every window of them.
  const std::string text = "ab\r\n\r\ncd\re\nf";
  auto mixed = NewBuffer("", SharedText(text));
  ASSERT_EQ(mixed->ByteLength(), static_cast<int64_t>(text.size()));
  for (size_t at = 0; at < text.size(); ++at) {
    for (size_t n = 1; at + n <= text.size(); ++n) {
      ASSERT_EQ(mixed->Bytes(static_cast<int64_t>(at), static_cast<int64_t>(n)), text.substr(at, n)) << at << "+" << n;
    }
  }
}

TEST(Bytes, SetByteChangesThatByteOnly) {
  const std::string nul("\0", 1);
  struct Case {
    std::string text;
    int64_t offset;
    unsigned char value;
    std::string want;
    Lines lines;
  };
  const std::vector<Case> cases = {
      // The lines are cut again as the file would be read: a "\r" before a
      // "\n" makes a CRLF, a lone one a CR line break.
      {"ab\ncd", 1, '\r', "a\r\ncd", {"a", "cd"}},
      {"ab\ncd", 4, '\r', "ab\nc\r", {"ab", "c", ""}},
      {"ab\ncd", 0, '\r', "\rb\ncd", {"", "b", "cd"}},
      // A line feed written into a line splits it; one overwritten joins two lines.
      {"ab\ncd", 1, '\n', "a\n\ncd", {"a", "", "cd"}},
      {"ab\ncd", 2, 'x', "abxcd", {"abxcd"}},
      {"ab\ncd", 2, '\n', "ab\ncd", {"ab", "cd"}},
      // Each byte of a CRLF, and of the lines around it.
      {"ab\r\ncd", 2, 'x', "abx\ncd", {"abx", "cd"}},
      {"ab\r\ncd", 3, 'x', "ab\rxcd", {"ab", "xcd"}},
      {"ab\r\ncd", 2, '\n', "ab\n\ncd", {"ab", "", "cd"}},
      {"ab\r\ncd", 3, '\r', "ab\r\rcd", {"ab", "", "cd"}},
      {"ab\r\n\r\ncd", 3, 'x', "ab\rx\r\ncd", {"ab", "x", "cd"}},
      {"ab\r\n\ncd", 4, '\r', "ab\r\n\rcd", {"ab", "", "cd"}},
      {"a\rb", 1, '\n', "a\nb", {"a", "b"}},
      {"a\r\nb", 1, '\r', "a\r\nb", {"a", "b"}},
      {"a\n\nb", 1, '\r', "a\r\nb", {"a", "b"}},
      // Undecodable bytes next to the change keep their values.
      {"\xff\xfe" "ab", 2, 'X', "\xff\xfe" "Xb", {"\xff\xfe" "Xb"}},
      // Binary data is cut only at "\n", whatever its "\r" bytes; a byte set
      // inside a line leaves the others where they are.
      {nul + "\r\n\rx", 0, 'A', "A\r\n\rx", {"A\r", "\rx"}},
      {nul + "b\ncd", 1, '\r', nul + "\r\ncd", {nul + "\r", "cd"}},
      {"abc", 0, 0, nul + "bc", {nul + "bc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " @" + std::to_string(c.offset));
    auto b = NewBuffer("", SharedText(c.text));
    ASSERT_TRUE(b->SetByte(c.offset, c.value));
    EXPECT_EQ(b->Text(), c.want);
    EXPECT_EQ(b->Lines.ToVector(), c.lines);
    EXPECT_TRUE(b->Dirty);
    EXPECT_EQ(b->UndoDepth(), 1u);
    ASSERT_TRUE(b->Undo());
    EXPECT_EQ(b->Text(), c.text);
  }
  auto b = NewBuffer("", "ab");
  EXPECT_FALSE(b->SetByte(2, 'x'));
  EXPECT_FALSE(b->SetByte(-1, 'x'));
  EXPECT_FALSE(NewBuffer("", "")->SetByte(0, 'x'));
  EXPECT_EQ(b->UndoDepth(), 0u);
  EXPECT_FALSE(b->Dirty);
}

TEST(Bytes, UndoAndRedoStepThroughByteAndTextEdits) {
  const std::string original = "one\ntwo\nthree";
  auto b = NewBuffer("/tmp/f.bin", SharedText(original));
  std::vector<std::string> states = {original};
  auto setByte = [&](int64_t at, unsigned char v) {
    ASSERT_TRUE(b->SetByte(at, v));
    states.push_back(b->Text());
  };
  setByte(1, '\r');
  setByte(3, 'X');   // joins the first two lines
  setByte(5, '\n');  // splits the joined line again
  b->Row = 0;
  b->Col = 0;
  b->InsertText("Z");  // an ordinary edit between byte edits
  states.push_back(b->Text());
  setByte(0, '\r');
  EXPECT_EQ(b->Text(), "\ro\reXt\no\nthree");
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(b->Undo());
    ASSERT_EQ(b->Text(), states[i - 1]) << "undo to state " << i - 1;
  }
  EXPECT_FALSE(b->Undo());
  b->RecomputeDirty();
  EXPECT_FALSE(b->Dirty);
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(b->Redo());
    ASSERT_EQ(b->Text(), states[i]) << "redo to state " << i;
  }
  EXPECT_FALSE(b->Redo());
}

TEST(Bytes, OwnTextComesBackByteForByte) {
  auto b = NewBuffer("", "ab\ncd");
  ASSERT_TRUE(b->SetByte(1, '\r'));
  const std::string text = b->Text();
  EXPECT_EQ(RestoreBuffer("", SharedText(text), LineEnding::kLF)->Text(), text);
  EXPECT_EQ(RestoreBuffer("", SharedText(text), LineEnding::kLF)->Ending(), LineEnding::kLF);
  EXPECT_EQ(NewBuffer("", SharedText(text))->Text(), text);
  auto reopened = NewBuffer("", "");
  reopened->ReplaceText(SharedText(text));
  EXPECT_EQ(reopened->Text(), text);
}

TEST(Bytes, LineBreakChangesMoveFolds) {
  auto b = NewBuffer("", "a\nb\n  c\nd\n  e");
  b->FoldedRows = {2, 4};
  ASSERT_TRUE(b->SetByte(0, '\n'));  // one more line before both headers
  EXPECT_EQ(b->FoldedRows, (std::set<int64_t>{3, 5}));
  ASSERT_TRUE(b->SetByte(1, 'x'));  // joins lines 1 and 2 again
  EXPECT_EQ(b->FoldedRows, (std::set<int64_t>{2, 4}));
}

}  // namespace
}  // namespace editor
