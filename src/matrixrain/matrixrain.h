// The falling-glyph animation behind the about screen.
//
// Design: the model is a grid of columns, each holding one falling drop (a
// head row, a length, a speed given as a number of ticks to wait between
// moves, and one glyph per screen row). The picture is derived from the
// drops on demand by Cells(), so a resize only has to rebuild the drops. The
// generator is our own seedable one with exactly uniform draws, so a seed
// replays the same animation everywhere; the rejected alternative,
// std::uniform_int_distribution, is free to differ between standard libraries.
//
// Limits: the whole grid is rebuilt on every call of Cells(); at terminal
// sizes and ~14 frames a second that is cheap.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace matrixrain {

// Brightness of a cell: 0 empty, 1 tail, 2 upper tail, 3 head.
using Level = uint8_t;

struct Cell {
  char32_t Rune = 0;  // 0 when empty
  uint8_t Level = 0;
};

// One falling column.
struct drop {
  int64_t head = 0;    // row of the lowest, brightest cell; may be off screen
  int64_t length = 0;  // cells of the drop, head included
  int64_t delay = 0;   // ticks waited between moves (0, 1 or 2)
  int64_t wait = 0;    // ticks waited since the last move
  std::vector<char32_t> glyphs;  // one per screen row
};

// The glyphs a drop is drawn with, picked uniformly.
inline constexpr std::u32string_view kGlyphs = U"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<>*+=-_/\\|:;.$#@%&?!";

// A small seedable generator (splitmix64) with unbiased draws.
class Random {
 public:
  explicit Random(uint64_t seed = 0) : state_(seed) {}
  uint64_t Next();
  // A uniform integer in [0, n); 0 when n <= 0.
  int64_t Intn(int64_t n);

 private:
  uint64_t state_;
};

class Rain {
 public:
  Rain() = default;
  Rain(int64_t width, int64_t height, uint64_t seed);

  // New size; every column gets a fresh drop, spread over the whole height.
  void Resize(int64_t width, int64_t height);
  // Advances the animation by one tick.
  void Step();
  // The picture: Height() rows of Width() cells.
  std::vector<std::vector<Cell>> Cells() const;

  int64_t Width() const { return width_; }
  int64_t Height() const { return height_; }
  // The drops, one per column (mutable so tests can stage a drop).
  std::vector<drop>& Drops() { return drops_; }
  const std::vector<drop>& Drops() const { return drops_; }

  // A random glyph from kGlyphs.
  char32_t glyph();
  // A fresh drop just above the screen.
  drop spawn();

 private:
  int64_t width_ = 0;
  int64_t height_ = 0;
  std::vector<drop> drops_;
  Random random_;
};

// A rain of width × height whose generator is seeded with `seed`.
Rain New(int64_t width, int64_t height, uint64_t seed);

// The level of the cell j rows above the head of a drop of `length` cells.
Level levelAt(int64_t j, int64_t length);

}  // namespace matrixrain
