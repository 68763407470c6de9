// Drawing the about screen: the falling-glyph animation over the whole
// screen, and after a moment a small card with the product name, version and
// build, centred on a cleared patch of the animation.
//
// Design: pure functions from the animation's cells and the card lines to one
// screen text, so the whole screen is testable without a terminal. Cells of
// equal brightness share one colour sequence, which keeps the ~14 frames a
// second short. Rejected: diffing against the previous frame, which would save
// bytes but needs state here and gains little at this rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "matrixrain/matrixrain.h"
#include "terminal/theme.h"

namespace render {

// The patch of the animation blanked around the card: inclusive, 1-based
// screen rows and columns. Absent while there are no card lines.
struct AboutArea {
  bool present = false;
  int64_t top = 0;
  int64_t bottom = 0;
  int64_t left = 0;
  int64_t right = 0;
};

// The row of the card's first line on a screen `rows` high.
int64_t aboutTextTop(size_t lineCount, int64_t rows);

AboutArea aboutClearArea(const std::vector<std::string>& cardLines, int64_t columns, int64_t rows);

// One screen row of the animation: at most `columns` cells; cells inside the
// cleared columns [clearLeft, clearRight] (1-based; none when clearLeft is 0)
// are drawn empty.
std::string renderRainRow(const std::vector<matrixrain::Cell>& cells, int64_t columns,
                          const terminal::Palette& palette, int64_t clearLeft = 0,
                          int64_t clearRight = 0);

// The card lines, each centred on its own row.
std::string renderAboutCard(const std::vector<std::string>& cardLines, int64_t columns, int64_t rows,
                            const terminal::Theme& theme);

// The whole about screen.
std::string renderAbout(int64_t columns, int64_t rows, const std::vector<std::vector<matrixrain::Cell>>& rainCells,
                        const std::vector<std::string>& cardLines, const terminal::Theme& theme);

}  // namespace render
