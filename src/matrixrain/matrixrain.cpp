/*
 * Keeps one falling drop per column and turns the drops into a grid of glyphs and brightness
 * levels on request. Resize() builds the drops through spawn(), Step() moves them and replaces
 * those that have left the screen, and Cells() only reads them. Resize(), Step() and spawn() share
 * one generator, so the picture depends on the seed and on the exact order of draws: adding or
 * moving a draw changes what follows.
 */
#include "matrixrain/matrixrain.h"

#include <algorithm>

namespace matrixrain {

uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int64_t Random::Intn(int64_t n) {
  if (n <= 0) return 0;
  const uint64_t bound = static_cast<uint64_t>(n);
  // Reject the top sliver that would favour small values.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  // limit is a multiple of n, so each remainder is equally likely. For n = 10 it is UINT64_MAX -
  // 5, and the top six values are drawn again.
  uint64_t v = Next();
  while (v >= limit) v = Next();
  return static_cast<int64_t>(v % bound);
}

Rain::Rain(int64_t width, int64_t height, uint64_t seed) : random_(seed) { Resize(width, height); }

Rain New(int64_t width, int64_t height, uint64_t seed) { return Rain(width, height, seed); }

char32_t Rain::glyph() { return kGlyphs[static_cast<size_t>(random_.Intn(static_cast<int64_t>(kGlyphs.size())))]; }

drop Rain::spawn() {
  drop d;
  d.length = 4 + random_.Intn(std::max<int64_t>(1, height_ * 2 / 3));
  d.delay = random_.Intn(3);
  d.wait = 0;
  d.head = -d.length;
  d.glyphs.resize(static_cast<size_t>(height_));
  for (char32_t& g : d.glyphs) g = glyph();
  return d;
}

void Rain::Resize(int64_t width, int64_t height) {
  width_ = std::max<int64_t>(0, width);
  height_ = std::max<int64_t>(0, height);
  drops_.clear();
  drops_.reserve(static_cast<size_t>(width_));
  for (int64_t c = 0; c < width_; ++c) {
    drop d = spawn();
    // Spread the first drops over the whole screen instead of all at the top.
    d.head = random_.Intn(std::max<int64_t>(1, height_ + d.length)) - d.length;
    drops_.push_back(std::move(d));
  }
}

void Rain::Step() {
  for (drop& d : drops_) {
    if (d.wait < d.delay) {
      ++d.wait;
      continue;
    }
    d.wait = 0;
    const int64_t old = d.head;
    d.head = old + 1;
    // old - length + 1 is the drop's top row before this move. With height 24 and length 5 the
    // drop is replaced when old reaches 29.
    if (old - d.length + 1 > height_) {
      d = spawn();
      continue;
    }
    // Glyph lists shorter than the screen (a drop staged by hand) are left alone.
    const int64_t rows = std::min<int64_t>(height_, static_cast<int64_t>(d.glyphs.size()));
    if (d.head >= 0 && d.head < rows) d.glyphs[static_cast<size_t>(d.head)] = glyph();
    if (height_ > 0 && random_.Intn(4) == 0) {
      int64_t row = random_.Intn(height_);
      // Drawn before the row is checked, so a short glyph list does not change the number of draws
      // here.
      char32_t g = glyph();
      if (row < rows) d.glyphs[static_cast<size_t>(row)] = g;
    }
  }
}

// For length 6 the levels from the head upwards are 3, 2, 1, 1, 1, 1.
Level levelAt(int64_t j, int64_t length) {
  if (j == 0) return 3;
  if (3 * j < length) return 2;
  return 1;
}

std::vector<std::vector<Cell>> Rain::Cells() const {
  std::vector<std::vector<Cell>> grid(static_cast<size_t>(height_), std::vector<Cell>(static_cast<size_t>(width_)));
  // Drops() lets callers change the list, so its size may differ from width_.
  for (size_t c = 0; c < drops_.size() && c < static_cast<size_t>(width_); ++c) {
    const drop& d = drops_[c];
    for (int64_t j = 0; j < d.length; ++j) {
      const int64_t row = d.head - j;
      if (row < 0 || row >= height_ || row >= static_cast<int64_t>(d.glyphs.size())) continue;
      grid[static_cast<size_t>(row)][c] = Cell{d.glyphs[static_cast<size_t>(row)], levelAt(j, d.length)};
    }
  }
  return grid;
}

}  // namespace matrixrain
