/*
 * Builds the about screen as one string of escape sequences and text. renderAbout first asks
 * aboutClearArea for the patch to blank, then draws the animation rows around it and puts the card
 * on top. Measuring and drawing share the same clipping and centring helpers, so the patch always
 * fits the card. Screen positions are 1-based, while the cell and line vectors are 0-based.
 */
#include "render/about.h"

#include <algorithm>

#include "base/utf8.h"
#include "terminal/text.h"
#include "terminal/theme.h"
#include "textwidth/textwidth.h"

namespace render {

namespace {

constexpr char kReset[] = "\033[0m";
constexpr char kHideCursor[] = "\033[?25l";
constexpr char kClearHome[] = "\033[2J\033[H";

// A card line cut to the screen, as it is measured and drawn.
std::string cardLine(const std::string& line, int64_t columns) {
  // At least one column is requested, even when the screen reports a width of zero or less.
  return terminal::Clip(line, static_cast<int>(std::max<int64_t>(1, columns)));
}

// A width of 20 on 80 columns leaves 30 on the left, so text starts at column 31. Text as wide as
// the screen starts at 1.
int64_t cardFirstColumn(int64_t width, int64_t columns) {
  int64_t half = (columns - width) / 2;
  return half <= 0 ? 1 : half + 1;
}

}  // namespace

int64_t aboutTextTop(size_t lineCount, int64_t rows) {
  int64_t e = (rows - static_cast<int64_t>(lineCount)) / 2;
  return e <= 0 ? 1 : e + 1;
}

// Adds a margin of one row and three columns around the card. Four lines of width 20 on an 80 by
// 24 screen fill rows 11 to 14 and columns 31 to 50, so rows 10 to 15 and columns 28 to 53 are
// cleared. The edges are held to the screen.
AboutArea aboutClearArea(const std::vector<std::string>& cardLines, int64_t columns, int64_t rows) {
  AboutArea area;
  if (cardLines.empty()) return area;
  const int64_t k = static_cast<int64_t>(cardLines.size());
  int64_t m = 0;
  for (const std::string& line : cardLines) m = std::max<int64_t>(m, textwidth::StringWidth(cardLine(line, columns)));
  const int64_t e = (rows - k) / 2;
  const int64_t top = aboutTextTop(cardLines.size(), rows);
  const int64_t left = cardFirstColumn(m, columns);
  area.present = true;
  area.top = e < 2 ? 1 : e;
  area.bottom = std::min(top + k, rows);
  area.left = left - 3 < 2 ? 1 : left - 3;
  area.right = std::min(m + left + 2, columns);
  return area;
}

std::string renderRainRow(const std::vector<matrixrain::Cell>& cells, int64_t columns,
                          const terminal::Palette& palette, int64_t clearLeft, int64_t clearRight) {
  // Indexed by brightness level; the null entry for level 0 is never read, because blanks emit no
  // colour.
  const std::string* colours[] = {nullptr, &palette.Muted, &palette.Green, &palette.Ink};
  std::string out;
  // Matches no level, so the first cell always counts as a change.
  int run = -1;
  const int64_t n = std::min<int64_t>(columns, static_cast<int64_t>(cells.size()));
  for (int64_t i = 0; i < n; ++i) {
    const matrixrain::Cell& cell = cells[static_cast<size_t>(i)];
    const int64_t col = i + 1;
    const bool cleared = clearLeft > 0 && col >= clearLeft && col <= clearRight;
    // Cleared cells, empty glyphs and levels outside the table all become level 0, which also
    // keeps the index in range.
    const int level = cleared || cell.Rune == 0 || cell.Level == 0 || cell.Level > 3 ? 0 : cell.Level;
    if (level != run) {
      if (level != 0) out += *colours[level];
      run = level;
    }
    if (level == 0) {
      out += ' ';
    } else {
      base::AppendUtf8(out, cell.Rune);
    }
  }
  return out;
}

std::string renderAboutCard(const std::vector<std::string>& cardLines, int64_t columns, int64_t rows,
                            const terminal::Theme& theme) {
  const int64_t top = aboutTextTop(cardLines.size(), rows);
  std::string out;
  for (size_t i = 0; i < cardLines.size(); ++i) {
    // Clip before measuring, so that the column is worked out from the width really drawn.
    std::string line = cardLine(cardLines[i], columns);
    int64_t col = cardFirstColumn(textwidth::StringWidth(line), columns);
    out += terminal::MoveTo(top + static_cast<int64_t>(i), col);
    out += theme.Background.Canvas;
    out += theme.Palette.Ink;
    out += line;
    out += kReset;
  }
  return out;
}

std::string renderAbout(int64_t columns, int64_t rows, const std::vector<std::vector<matrixrain::Cell>>& rainCells,
                        const std::vector<std::string>& cardLines, const terminal::Theme& theme) {
  const AboutArea area = aboutClearArea(cardLines, columns, rows);
  std::string out = kHideCursor;
  out += kClearHome;
  out += theme.Background.Canvas;
  const int64_t shown = std::min<int64_t>(static_cast<int64_t>(rainCells.size()), rows);
  for (int64_t i = 1; i <= shown; ++i) {
    out += terminal::MoveTo(i, 1);
    // Set again for each row, so blanks take the canvas colour whatever came before.
    out += theme.Background.Canvas;
    const bool cleared = area.present && i >= area.top && i <= area.bottom;
    out += renderRainRow(rainCells[static_cast<size_t>(i - 1)], columns, theme.Palette,
                         cleared ? area.left : 0, cleared ? area.right : 0);
  }
  out += kReset;
  // The card must come after the rain, or the rows would overwrite it.
  out += renderAboutCard(cardLines, columns, rows, theme);
  return out;
}

}  // namespace render
