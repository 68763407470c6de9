/*
 * Checks the code that sends a terminal only what changed between two frames. Screen replays the
 * bytes of a frame into cells, a pen and a cursor, and says through Reliable() whether terminals
 * would agree on the outcome; StyleChange gives the bytes that lead from one pen to another.
 * FrameWriter remembers the last frame, so the order of Next calls matters in its tests. The
 * random tests use fixed seeds, so a failure comes back on the next run.
 */
#include "render/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vterm_screen.h"

namespace {

using render::FrameWriter;
using render::Screen;
using render::Style;

// The second cell of a wide character is expected to add no text, so a row holding one has fewer
// characters than columns.
std::string rowText(const Screen& s, int row) {
  std::string out;
  for (int c = 0; c < s.Columns(); ++c) out += s.At(row, c).text;
  return out;
}

TEST(ScreenTest, ReplaysMovesTextWrapsAndMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
    // These count from 0 while the escape sequences count from 1: after ESC[2;3H and two letters
    // the cursor is at row 1, column 4.
    int cursorRow, cursorCol;
  } cases[] = {
      {"move and text", "\033[2;3Hab", {"      ", "  ab  ", "      "}, 1, 4},
      {"the last column holds the cursor until the next character wraps", "\033[1;5Habc",
       {"    ab", "c     ", "      "}, 1, 1},
      {"a wide character that does not fit goes to the next row", "\033[1;6H中",
       {"      ", "中    ", "      "}, 1, 2},
      {"a mark joins the character before it", "\033[3;1Hàb", {"      ", "      ", "àb    "}, 2, 2},
      {"erase to the end of the row and of the screen", "xxxxxx\033[2;1Hyyyyyy\033[1;3H\033[K\033[2;4H\033[J",
       {"xx    ", "yyy   ", "      "}, 1, 3},
      {"clamped moves", "\033[9;9Hz\033[0;0Hq", {"q     ", "      ", "     z"}, 0, 1},
  };
  for (const Case& c : cases) {
    Screen s(6, 3);
    s.Feed(c.bytes);
    std::vector<std::string> rows;
    for (int r = 0; r < 3; ++r) rows.push_back(rowText(s, r));
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(s.CursorRow(), c.cursorRow) << c.name;
    EXPECT_EQ(s.CursorCol(), c.cursorCol) << c.name;
    EXPECT_TRUE(s.Reliable()) << c.name;
  }
}

TEST(ScreenTest, AnythingTerminalsDisagreeOnMakesTheScreenUnreliable) {
  struct Case {
    const char* name;
    std::string bytes;
    // The bytes of the left-half case are the beginning of those of the case before it, which is
    // reliable. A wide character cut in half thus counts only if its other half has not been
    // overwritten as well by the end.
    bool reliable;
  } cases[] = {
      {"synchronized-update marks and cursor shape", "\033[?2026h\033[5 q\033[?25l\033[?2026l", true},
      {"title and clipboard", "\033]0;name\a\033]52;c;eA==\a", true},
      {"a wide character overwritten whole by two narrow ones", "中\033[1;1Hab", true},
      {"the left half of a wide character overwritten", "中\033[1;1Ha", false},
      {"the right half of a wide character overwritten", "中\033[1;2Ha", false},
      {"a wide character over the left half of another", "a中\033[1;1H中", false},
      {"a tab", "a\tb", false},
      {"a scroll", "\033[3;1H\n", false},
      {"a mark in the first column", "\xcc\x81", false},
      {"an unknown sequence", "\033[2S", false},
      {"another private mode", "\033[?1049h", false},
      {"an escape cut off", "ab\033", false},
      {"a colon in SGR", "\033[4:3m", false},
  };
  for (const Case& c : cases) {
    Screen s(6, 3);
    s.Feed(c.bytes);
    EXPECT_EQ(s.Reliable(), c.reliable) << c.name;
  }
}

TEST(ScreenTest, StyleChangeTakesThePenFromAnyStyleToAnyOther) {
  std::mt19937 rng(11);
  auto colour = [&]() {
    // The first 16 indexed colours have short SGR codes of their own, such as 36 and 100, so they
    // get a case to themselves; among 256 they would turn up once in 16 draws.
    switch (rng() % 4) {
      case 0:
        return render::Colour{};
      case 1:
        return render::Colour{render::Colour::kIndexed, static_cast<uint32_t>(rng() % 16)};
      case 2:
        return render::Colour{render::Colour::kIndexed, static_cast<uint32_t>(rng() % 256)};
      default:
        return render::Colour{render::Colour::kRgb, static_cast<uint32_t>(rng() & 0xffffff)};
    }
  };
  auto style = [&]() {
    Style s;
    s.fg = colour();
    s.bg = colour();
    s.attrs = static_cast<uint16_t>(rng() & 0xff);
    return s;
  };
  for (int i = 0; i < 2000; ++i) {
    const Style from = style();
    // Two random styles are hardly ever equal, so every tenth pair is made equal to test that no
    // change gives an empty string.
    const Style to = i % 10 == 0 ? from : style();
    const std::string change = render::StyleChange(from, to);
    EXPECT_EQ(change.empty(), from == to);
    Screen s(2, 1);
    s.SetPen(from);
    s.Feed(change);
    ASSERT_TRUE(s.Pen() == to) << i << ": " << change.substr(1);
  }
  EXPECT_EQ(render::StyleChange(Style{}, Style{{}, {}, Style::kBold}), "\033[1m");
  EXPECT_EQ(render::StyleChange(Style{{}, {}, Style::kBold}, Style{}), "\033[0m");
  // SGR 22 ends bold and dim together, so bold cannot be switched off by a code that spares dim.
  // The expected bytes reset first and then set dim, in one sequence.
  EXPECT_EQ(render::StyleChange(Style{{}, {}, Style::kBold}, Style{{}, {}, Style::kDim}), "\033[0;2m");
}

// A frame as the drawing code makes them: title, clear, rows of styled text
// (wide characters and marks among them), boxes drawn over the text, and a
// cursor shown or not.
std::string randomFrame(std::mt19937& rng, int columns, int rows, int variant) {
  static const char* const kTexts[] = {"a", "b", " ", "x", "中", "文", "é", "e\xcc\x81", "─", "▌", "·"};
  static const char* const kStyles[] = {"\033[0m", "\033[1m", "\033[2m", "\033[4m", "\033[38;2;200;10;10m",
                                        "\033[48;2;0;0;90m", "\033[36m", "\033[100m", "\033[39m", "\033[49m",
                                        "\033[22m"};
  std::string f = "\033]0;title " + std::to_string(variant % 3) + "\a\033[?25l\033[2J\033[H";
  for (int r = 1; r <= rows; ++r) {
    f += "\033[" + std::to_string(r) + ";1H";
    int width = 0;
    // From column offset columns - 2 a narrow character ends the row one short, while a wide one
    // fills it, so the last column is tested both blank and taken.
    while (width < columns - 1) {
      if (rng() % 6 == 0) f += kStyles[rng() % std::size(kStyles)];
      // Most frames differ from the last in a few places only.
      const char* t = kTexts[(r * 7 + width * 3 + variant * ((rng() % 9) == 0)) % std::size(kTexts)];
      const int w = std::string(t) == "中" || std::string(t) == "文" ? 2 : 1;
      if (width + w > columns) break;
      f += t;
      width += w;
    }
  }
  // A box over the text, its edges cutting wide characters (as popups do).
  const int boxes = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 2) : 0;
  for (int b = 0; b < boxes; ++b) {
    const int top = 1 + static_cast<int>(rng() % rows);
    const int left = 1 + static_cast<int>(rng() % columns);
    // A box has at most three rows and never reaches the last one; each row has up to five
    // characters, fewer at the right edge so that none wraps.
    for (int r = top; r < std::min(rows, top + 3); ++r) {
      f += "\033[" + std::to_string(r) + ";" + std::to_string(left) + "H\033[0;48;2;40;40;40m";
      for (int k = left; k <= std::min(columns, left + 4); ++k) f += "#";
    }
  }
  f += "\033[0m";
  if (rng() % 2 == 0) {
    f += "\033[" + std::to_string(1 + rng() % rows) + ";" + std::to_string(1 + rng() % columns) + "H\033[?25h";
  }
  return f;
}

TEST(FrameWriterTest, TheTerminalShowsWhatWholeFramesWouldHaveDrawn) {
  std::mt19937 rng(5);
  int columns = 20, rows = 6;
  testvt::Terminal diffed(columns, rows), whole(columns, rows);
  FrameWriter writer;
  int wholeFrames = 0;
  for (int i = 0; i < 600; ++i) {
    // Both terminals and the size passed to Next change together, four times in 600 frames; a diff
    // against cells of the old size would be meaningless.
    if (i % 150 == 149) {
      columns = 14 + static_cast<int>(rng() % 12);
      rows = 4 + static_cast<int>(rng() % 5);
      diffed.Resize(columns, rows);
      whole.Resize(columns, rows);
    }
    const std::string frame = randomFrame(rng, columns, rows, i);
    const std::string out = writer.Next(frame, columns, rows);
    // Only a whole frame carries the clear sequence, so its presence tells the two kinds of output
    // apart.
    wholeFrames += out.find("\033[2J") != std::string::npos;
    diffed.Feed(out);
    whole.Feed("\033[0m" + frame);
    const std::string diff = diffed.Difference(whole);
    ASSERT_EQ(diff, "") << "frame " << i << "\n" << ::testing::PrintToString(frame) << "\nsent "
                        << ::testing::PrintToString(out);
  }
  // One frame in four has boxes, and a frame the model cannot follow makes the next one whole too.
  // Boxes alone can thus account for about 1 - (3/4)² = 7/16 of the frames, some 262 of 600.
  EXPECT_LT(wholeFrames, 300) << "most frames go out as their changes";
}

TEST(FrameWriterTest, SendsWholeFramesOnlyWhenItMustAndNothingWhenNothingChanged) {
  FrameWriter w;
  const std::string a = "\033]0;t\a\033[?25l\033[2J\033[H\033[1;1Hhello\033[0m\033[2;3H\033[?25h";
  const std::string first = w.Next(a, 10, 3);
  EXPECT_EQ(first, std::string(render::kSyncBegin) + a + std::string(render::kSyncEnd));
  EXPECT_EQ(w.Next(a, 10, 3), "") << "an unchanged frame sends nothing";

  const std::string b = "\033]0;t\a\033[?25l\033[2J\033[H\033[1;1Hhelpo\033[0m\033[2;3H\033[?25h";
  // Only the fourth letter differs, so one character is sent and the cursor goes back to row 2,
  // column 3. It is hidden meanwhile, and the sync marks enclose the update.
  EXPECT_EQ(w.Next(b, 10, 3), "\033[?2026h\033[?25l\033[1;4Hp\033[2;3H\033[?25h\033[?2026l");

  const std::string moved = "\033]0;t\a\033[?25l\033[2J\033[H\033[1;1Hhelpo\033[0m\033[2;5H\033[?25h";
  EXPECT_EQ(w.Next(moved, 10, 3), "\033[2C") << "a cursor move alone";
  const std::string titled = "\033]0;u\a\033[?25l\033[2J\033[H\033[1;1Hhelpo\033[0m\033[2;5H\033[?25h";
  EXPECT_EQ(w.Next(titled, 10, 3), "\033]0;u\a");

  EXPECT_NE(w.Next(titled, 11, 3).find("\033[2J"), std::string::npos) << "a new size";
  // Frame and size are the same as in the last call, which would otherwise send nothing.
  w.Invalidate();
  EXPECT_NE(w.Next(titled, 11, 3).find("\033[2J"), std::string::npos) << "after Invalidate";

  const std::string cut = "\033[?25l\033[2J\033[H中\033[1;2Hx";
  EXPECT_NE(w.Next(cut, 11, 3).find("\033[2J"), std::string::npos) << "a frame the model cannot follow";
  // After a frame it could not follow, the writer has no known screen to compare with, so it sends
  // this one whole; the repeat below is then empty again.
  EXPECT_NE(w.Next(titled, 11, 3).find("\033[2J"), std::string::npos) << "and the frame after it";
  EXPECT_EQ(w.Next(titled, 11, 3), "");
}

}  // namespace
