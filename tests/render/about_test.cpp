#include "render/about.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include "base/utf8.h"
#include "terminal/theme.h"

namespace {

using matrixrain::Cell;

const std::vector<std::string> kCard = {"VOK is Vokapad", "Version 0.1.1", "Build 20260915A"};

// The screen a terminal shows after the given output, one string per row.
std::vector<std::string> screenOf(const std::string& out, int rows, int columns) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, out.data(), out.size());
  std::vector<std::string> lines;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      char32_t ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      base::AppendUtf8(line, ch);
    }
    lines.push_back(line);
  }
  vterm_free(vt);
  return lines;
}

// A full grid of level-1 "x" cells.
std::vector<std::vector<Cell>> fullRain(int64_t rows, int64_t columns) {
  return std::vector<std::vector<Cell>>(static_cast<size_t>(rows),
                                        std::vector<Cell>(static_cast<size_t>(columns), Cell{U'x', 1}));
}

TEST(AboutScreen, ClearAreaFramesTheCard) {
  struct Case {
    int64_t columns, rows;
    render::AboutArea want;
    int64_t textTop;
  };
  std::vector<Case> cases = {
      // m = 15, e = 10, f = 32: the card spans rows 11-13 and columns 33-47.
      {80, 24, {true, 10, 14, 30, 50}, 11},
      // Too small for a margin: everything from the first row and column.
      {10, 2, {true, 1, 2, 1, 10}, 1},
      {20, 5, {true, 1, 5, 1, 20}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    render::AboutArea got = render::aboutClearArea(kCard, c.columns, c.rows);
    EXPECT_EQ(got.present, c.want.present);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.bottom, c.want.bottom);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(render::aboutTextTop(kCard.size(), c.rows), c.textTop);
  }
  EXPECT_FALSE(render::aboutClearArea({}, 80, 24).present);
}

TEST(AboutScreen, RainRowsShareColoursPerRun) {
  terminal::ApplyTheme("midnight");
  const terminal::Palette& p = terminal::Current().Palette;
  std::vector<Cell> row = {{U'A', 3}, {U'B', 3}, {0, 3}, {U'C', 0}, {U'D', 1}, {U'E', 2}, {U'F', 2}, {U'G', 1}};
  EXPECT_EQ(render::renderRainRow(row, 8, p), p.Ink + "AB  " + p.Muted + "D" + p.Green + "EF" + p.Muted + "G");
  // Cut to the screen width, and cleared columns count as empty.
  EXPECT_EQ(render::renderRainRow(row, 5, p), p.Ink + "AB  " + p.Muted + "D");
  EXPECT_EQ(render::renderRainRow(row, 8, p, 2, 5), p.Ink + "A    " + p.Green + "EF" + p.Muted + "G");
  terminal::ApplyTheme("terminal");
}

TEST(AboutScreen, OnlyRainBeforeTheCard) {
  std::string out = render::renderAbout(12, 3, fullRain(3, 12), {}, terminal::Current());
  EXPECT_EQ(out.rfind("\033[?25l\033[2J\033[H", 0), 0u);
  EXPECT_EQ(screenOf(out, 3, 12), std::vector<std::string>(3, std::string(12, 'x')));
}

TEST(AboutScreen, CardIsCentredOverAClearedPatch) {
  std::string out = render::renderAbout(30, 7, fullRain(7, 30), kCard, terminal::Current());
  // Each line is centred on its own, from columns 9, 9 and 8; the patch
  // reaches three columns past the widest line and one row past the card.
  std::vector<std::string> want = {
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
      "xxxx                     xxxxx",
      "xxxx    VOK is Vokapad   xxxxx",
      "xxxx    Version 0.1.1    xxxxx",
      "xxxx   Build 20260915A   xxxxx",
      "xxxx                     xxxxx",
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
  };
  EXPECT_EQ(screenOf(out, 7, 30), want);
}

TEST(AboutScreen, NarrowScreenClipsTheCard) {
  std::string out = render::renderAbout(8, 3, fullRain(3, 8), kCard, terminal::Current());
  std::vector<std::string> screen = screenOf(out, 3, 8);
  EXPECT_EQ(screen[0], "VOK is …");
  EXPECT_EQ(screen[2], "Build 2…");
}

TEST(AboutScreen, FewerCellRowsThanScreenRows) {
  std::string out = render::renderAbout(4, 3, fullRain(1, 4), {}, terminal::Current());
  EXPECT_EQ(screenOf(out, 3, 4), (std::vector<std::string>{"xxxx", "    ", "    "}));
}

}  // namespace
