// The cached geometry and counts must give exactly what the plain full-list functions give.
#include "editor/layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/fold.h"
#include "editor/wrap.h"

namespace editor {
namespace {

// The indent of zero to three pairs of spaces is what gives neighbouring lines blocks to fold. No
// piece holds a line break, so the caller decides where lines end.
std::string randomLine(std::mt19937& rng) {
  // The mix covers a two-cell character, a combining mark that may even start a line, and a byte
  // that is not valid UTF-8.
  static const std::vector<std::string> pieces = {"a", "bc", "word", " ", "  ", "\t", "\xe4\xb8\x80", "\xcc\x81",
                                                  "\xff", "longerword", "é"};
  std::string s;
  const int indent = static_cast<int>(rng() % 4);
  for (int i = 0; i < indent; ++i) s += "  ";
  const size_t n = rng() % 12;
  for (size_t i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  return s;
}

// Compares the buffer's visible lines, code point counts and wrap layout with lists rebuilt from
// scratch for the same state. A failing ASSERT leaves only this helper, so the calling test goes
// on to its next step.
void expectSame(const Buffer& b, int64_t width, int64_t tab, std::mt19937& rng) {
  const std::vector<int64_t> visible = VisibleLineRows(b.Lines, b.FoldedRows, tab);
  const VisibleLines vl = b.Visible(tab);
  ASSERT_EQ(vl.Count(), static_cast<int64_t>(visible.size()));
  for (size_t k = 0; k < visible.size(); k += 1 + rng() % 7) {
    ASSERT_EQ(vl.At(static_cast<int64_t>(k)), visible[k]);
    ASSERT_EQ(vl.PositionOf(visible[k]), static_cast<int64_t>(k));
  }
  // The start can be up to one past the end of the list, where the expected slice is empty.
  const int64_t from = static_cast<int64_t>(rng() % (visible.size() + 2));
  std::vector<int64_t> slice;
  for (size_t k = static_cast<size_t>(from); k < visible.size() && slice.size() < 9; ++k) slice.push_back(visible[k]);
  ASSERT_EQ(vl.Slice(from, 9), slice);

  // Both moves work on copies, so b stays unchanged for the checks below. The starting row is
  // drawn from all lines, hidden ones included, and large steps run into the ends of the list.
  for (int64_t dy : {-3, -1, 1, 2, 50}) {
    Buffer a = b;
    Buffer c = b;
    a.Row = c.Row = static_cast<int64_t>(rng() % b.Lines.size());
    a.PreferredCol = c.PreferredCol = static_cast<int64_t>(rng() % 9);
    a.Move(0, dy, visible);
    c.MoveVisible(0, dy, vl);
    ASSERT_EQ(a.Row, c.Row);
    ASSERT_EQ(a.Col, c.Col);
  }

  // Code points of a random range against counting line by line.
  const int64_t n = b.LineCount();
  // The range starts between -1 and n and may end beyond n, so rows outside the text must add
  // nothing to the count.
  const int64_t lo = static_cast<int64_t>(rng() % static_cast<uint64_t>(n + 2)) - 1;
  const int64_t hi = lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(n + 2));
  int64_t runes = 0;
  for (int64_t r = std::max<int64_t>(lo, 0); r < std::min(hi, n); ++r) runes += b.LineLength(r);
  ASSERT_EQ(b.RunesBetween(lo, hi), runes) << lo << ".." << hi;
  // Cutting the whole text at the middle must neither lose nor double the line at the cut.
  ASSERT_EQ(b.RunesBetween(0, n), b.RunesBetween(0, n / 2) + b.RunesBetween(n / 2, n));

  const std::vector<VisualRow> full = BuildVisualRows(b.Lines, width, tab, visible);
  const WrapLayout& layout = b.Layout(width, tab);
  ASSERT_EQ(layout.Count(), static_cast<int64_t>(full.size()));
  for (int probe = 0; probe < 40; ++probe) {
    const int64_t row = static_cast<int64_t>(rng() % b.Lines.size());
    const int64_t len = b.LineLength(row);
    // Columns run from -1 to one past the line end, and the row may be folded away, so the
    // fallback index is compared too.
    const int64_t col = static_cast<int64_t>(rng() % static_cast<uint64_t>(len + 3)) - 1;
    ASSERT_EQ(layout.IndexOf(row, col), VisualRowIndex(full, row, col, len)) << row << "," << col;
    const int64_t first = static_cast<int64_t>(rng() % (full.size() + 3));
    const int64_t count = static_cast<int64_t>(rng() % 30);
    // Both ends are limited to the size of the full list, since first may lie up to two past it
    // and an iterator must not.
    const std::vector<VisualRow> want(full.begin() + std::min<int64_t>(first, static_cast<int64_t>(full.size())),
                                      full.begin() + std::min<int64_t>(first + count, static_cast<int64_t>(full.size())));
    ASSERT_EQ(layout.Window(first, count), want) << first << "+" << count;
    if (first < static_cast<int64_t>(full.size())) {
      ASSERT_EQ(layout.At(first), full[static_cast<size_t>(first)]);
    }
  }
}

// One buffer lives through the whole run, so a layout kept from an earlier step shows up as a
// mismatch if an edit, fold or width change fails to update it.
TEST(WrapLayout, MatchesPlainListsThroughEditsFoldsAndWidths) {
  std::mt19937 rng(3);
  auto b = NewBuffer("", "");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += randomLine(rng) + "\n";
  b->ReplaceFromDisk(SharedText(text), 4);
  const int64_t tab = 4;
  for (int step = 0; step < 60; ++step) {
    const int64_t width = 3 + static_cast<int64_t>(rng() % 3) * 7;  // a few widths, revisited
    // Edit somewhere: typing, a new line, a pasted block, a joined line.
    b->Row = static_cast<int64_t>(rng() % b->Lines.size());
    // The column may lie beyond the end of a short line, so the edits below also start from such a
    // cursor.
    b->Col = static_cast<int64_t>(rng() % 20);
    switch (rng() % 4) {
      case 0: b->InsertText("typed text "); break;
      case 1: b->Newline(); break;
      case 2: b->InsertText(randomLine(rng) + "\n" + randomLine(rng) + "\n" + randomLine(rng)); break;
      default: b->Backspace(); break;
    }
    // Fold and unfold a few headers.
    for (int f = 0; f < 3; ++f) b->ToggleFold(static_cast<int64_t>(rng() % b->Lines.size()), tab);
    // The edit may have taken away the block of a folded header; such entries are dropped before
    // the comparison.
    b->PruneFolds(tab);
    expectSame(*b, width, tab, rng);
    // Going back a state must refresh the kept results just as a new edit does.
    if (step % 10 == 0) {
      b->Undo();
      expectSame(*b, width, tab, rng);
    }
  }
}

TEST(WrapLayout, SmallCases) {
  auto b = NewBuffer("", "a:\n  bbb\n  e\nf");
  b->FoldedRows = {0};
  const WrapLayout& l = b->Layout(4, 4);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.At(1), (VisualRow{3, 0, 1, false}));
  EXPECT_EQ(l.IndexOf(1, 0), 0);  // hidden
  // The set is changed directly, with no call that could announce it, so the next Layout call has
  // to notice by itself.
  b->FoldedRows.clear();
  const WrapLayout& open = b->Layout(4, 4);
  EXPECT_EQ(open.Count(), 5);
  // At width 4 "  bbb" is cut after its two spaces into columns 0 to 2 and 2 to 5. Column 3 and
  // the line end at 5 are both on the second part, which is index 2.
  EXPECT_EQ(open.IndexOf(1, 3), 2);
  EXPECT_EQ(open.IndexOf(1, 5), 2);
  EXPECT_EQ(open.Window(1, 3), (std::vector<VisualRow>{{1, 0, 2, false}, {1, 2, 5, true}, {2, 0, 3, false}}));
  EXPECT_TRUE(open.Window(5, 3).empty());
}

}  // namespace
}  // namespace editor
