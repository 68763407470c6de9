/*
 * Checks the falling-glyph animation by building small rains from fixed seeds, ticking them with
 * Step and reading the outcome through Cells or Drops. Drops hands out the live drops, so several
 * tests first write a drop's head, length, delay and wait and then know exactly what the next
 * ticks do. Cells is indexed by row, then by column. Other tests call spawn and glyph directly to
 * check the ranges and the spread of the random values.
 */
#include "matrixrain/matrixrain.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using matrixrain::Rain;

bool isGlyph(char32_t r) { return matrixrain::kGlyphs.find(r) != std::u32string_view::npos; }

// Rain b has to match a in each cell on all 50 ticks, while c, seeded with 43, needs to differ in
// just one cell at some tick. The comparison covers Rune, not Level.
TEST(MatrixRain, SameSeedReplaysTheSameAnimation) {
  Rain a = matrixrain::New(30, 12, 42);
  Rain b = matrixrain::New(30, 12, 42);
  Rain c = matrixrain::New(30, 12, 43);
  bool differs = false;
  for (int i = 0; i < 50; ++i) {
    a.Step();
    b.Step();
    c.Step();
    auto ca = a.Cells();
    ASSERT_EQ(ca.size(), 12u);
    ASSERT_EQ(ca[0].size(), 30u);
    for (size_t r = 0; r < ca.size(); ++r) {
      for (size_t col = 0; col < ca[r].size(); ++col) {
        EXPECT_EQ(ca[r][col].Rune, b.Cells()[r][col].Rune);
        if (ca[r][col].Rune != c.Cells()[r][col].Rune) differs = true;
      }
    }
  }
  EXPECT_TRUE(differs);
}

TEST(MatrixRain, DropWithDelayTwoMovesEveryThirdTick) {
  Rain rain = matrixrain::New(1, 20, 7);
  matrixrain::drop& d = rain.Drops()[0];
  // In nine ticks the head gets no further than row 3 of 20, so no respawn disturbs the count.
  // With delay 2 and wait 0, ticks 1 and 2 leave the head at 0 and tick 3 moves it to 1.
  d.head = 0;
  d.length = 4;
  d.delay = 2;
  d.wait = 0;
  std::vector<int64_t> heads;
  for (int i = 0; i < 9; ++i) {
    rain.Step();
    heads.push_back(rain.Drops()[0].head);
  }
  EXPECT_EQ(heads, (std::vector<int64_t>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

TEST(MatrixRain, CellsShowTheDropWithItsLevels) {
  Rain rain = matrixrain::New(2, 8, 1);
  matrixrain::drop& d = rain.Drops()[1];
  d.head = 5;
  d.length = 7;
  // Glyphs belong to rows, not to places within the drop: with the head on row 5, that row shows
  // F, the glyph at index 5, and not A.
  for (size_t i = 0; i < d.glyphs.size(); ++i) d.glyphs[i] = U"ABCDEFGH"[i];
  rain.Drops()[0].head = -100;  // off screen
  auto cells = rain.Cells();
  // j = 0 is the head (3); 3j < 7 holds for j = 1, 2 (2); the rest is tail (1).
  // Rows 5, 4, 3, 2, 1, 0 hold j = 0 … 5; j = 6 is above the screen.
  const std::vector<int> want = {1, 1, 1, 2, 2, 3, 0, 0};
  for (size_t row = 0; row < 8; ++row) {
    EXPECT_EQ(cells[row][1].Level, want[row]) << "row " << row;
    EXPECT_EQ(cells[row][1].Rune, want[row] ? U"ABCDEFGH"[row] : 0) << "row " << row;
    EXPECT_EQ(cells[row][0].Level, 0);
  }
  EXPECT_EQ(matrixrain::levelAt(0, 1), 3);
  EXPECT_EQ(matrixrain::levelAt(1, 4), 2);  // 3 < 4
  EXPECT_EQ(matrixrain::levelAt(2, 6), 1);  // 6 is not < 6
}

TEST(MatrixRain, DropLeavingTheScreenIsRespawnedAboveIt) {
  Rain rain = matrixrain::New(1, 9, 3);
  matrixrain::drop& d = rain.Drops()[0];
  d.delay = 0;
  d.wait = 0;
  d.length = 4;
  d.head = 12;  // 12 - 4 + 1 = 9, still touching the last row
  rain.Step();
  EXPECT_EQ(rain.Drops()[0].head, 13);
  rain.Step();  // 13 - 4 + 1 > 9: gone
  const matrixrain::drop& fresh = rain.Drops()[0];
  // The respawn takes the place of that tick's move, so the head is exactly one length above row
  // 0.
  EXPECT_EQ(fresh.head, -fresh.length);
  EXPECT_GE(fresh.length, 4);
  EXPECT_LT(fresh.length, 4 + 6);  // 4 + random(9 × 2 / 3)
  EXPECT_EQ(fresh.wait, 0);
}

TEST(MatrixRain, SpawnAndResizeFollowTheirRanges) {
  Rain rain = matrixrain::New(40, 15, 99);
  std::set<int64_t> delays;
  for (int i = 0; i < 500; ++i) {
    matrixrain::drop d = rain.spawn();
    EXPECT_GE(d.length, 4);
    // 15 rows give 15 × 2 / 3 = 10, so lengths run from 4 to 13.
    EXPECT_LT(d.length, 4 + 10);
    EXPECT_EQ(d.head, -d.length);
    ASSERT_EQ(d.glyphs.size(), 15u);
    for (char32_t g : d.glyphs) EXPECT_TRUE(isGlyph(g));
    delays.insert(d.delay);
  }
  EXPECT_EQ(delays, (std::set<int64_t>{0, 1, 2}));

  rain.Resize(7, 30);
  ASSERT_EQ(rain.Drops().size(), 7u);
  for (const auto& d : rain.Drops()) {
    EXPECT_EQ(d.glyphs.size(), 30u);
    // After a resize a head may be anywhere from one length above the screen down to the last row,
    // 29.
    EXPECT_GE(d.head, -d.length);
    EXPECT_LT(d.head, 30);
  }
  auto cells = rain.Cells();
  EXPECT_EQ(cells.size(), 30u);
  EXPECT_EQ(cells[0].size(), 7u);

  // Negative sizes count as zero.
  rain.Resize(-3, -1);
  EXPECT_EQ(rain.Width(), 0);
  EXPECT_EQ(rain.Height(), 0);
  EXPECT_TRUE(rain.Cells().empty());
}

TEST(MatrixRain, ZeroRowsNeverPlacesGlyphs) {
  Rain rain = matrixrain::New(5, 0, 11);
  for (int i = 0; i < 100; ++i) rain.Step();  // any glyph write would be out of range
  for (const auto& d : rain.Drops()) EXPECT_TRUE(d.glyphs.empty());
  EXPECT_TRUE(rain.Cells().empty());
}

TEST(MatrixRain, GlyphsAreUniformOverTheSet) {
  Rain rain = matrixrain::New(0, 0, 5);
  std::map<char32_t, int> counts;
  // With 56 glyphs each is expected 400 times, with a standard deviation of about 20, so the
  // bounds of 250 and 550 leave wide room for chance.
  const int draws = 56 * 400;
  for (int i = 0; i < draws; ++i) ++counts[rain.glyph()];
  ASSERT_EQ(counts.size(), matrixrain::kGlyphs.size());
  for (const auto& [g, n] : counts) {
    EXPECT_TRUE(isGlyph(g));
    EXPECT_GT(n, 250);
    EXPECT_LT(n, 550);
  }
}

}  // namespace
