// What the terminal shows after our own output: a grid of cells, each with
// its text and its style, kept by replaying the bytes we write.
//
// Frames are composed as whole-screen text (clear, then every row drawn with
// cursor moves and SGR colours); the frame writer (writer.h) replays each one
// into a Screen and sends the terminal only the cells that differ from the
// Screen it showed before. So the model has to agree with a real terminal on
// everything our frames contain: cursor moves, SGR styles, erasing, the
// title, the cursor's visibility, wide and zero-width characters, and the
// wrap at the right edge (with the scroll it causes at the bottom).
//
// Key decision: replay our own output rather than make every drawing routine
// fill a cell grid. The drawing code stays a function from state to text, and
// the one place that must understand escape sequences is this file. A
// sequence it does not know, and anything terminals disagree on (overwriting
// half of a wide character, a zero-width mark with nothing before it, a
// scroll), marks the screen unreliable, and the writer then repaints the
// whole frame instead of guessing.
//
// Widths come from textwidth::RuneWidth, the same function the layout uses,
// so the model puts every character where the drawing code meant it to be.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// A colour as the terminal was told it: the default, one of the 256 indexed
// colours (0-15 are the sixteen named ones), or 24-bit.
struct Colour {
  enum Kind : uint8_t { kDefault, kIndexed, kRgb };
  Kind kind = kDefault;
  uint32_t value = 0;  // index, or 0xRRGGBB
  bool operator==(const Colour&) const = default;
};

// The SGR state a cell was written with.
struct Style {
  enum Attr : uint16_t {
    kBold = 1,
    kDim = 2,
    kItalic = 4,
    kUnderline = 8,
    kBlink = 16,
    kReverse = 32,
    kHidden = 64,
    kStrike = 128,
  };
  Colour fg, bg;
  uint16_t attrs = 0;
  bool operator==(const Style&) const = default;
  bool isDefault() const { return *this == Style{}; }
};

struct ScreenCell {
  // The character with any zero-width marks after it; empty for the right
  // half of a wide character; " " for an erased cell.
  std::string text = " ";
  // Cells taken: 1, 2 for a wide character, 0 for the right half of one.
  uint8_t width = 1;
  Style style;
  bool operator==(const ScreenCell&) const = default;
};

class Screen {
 public:
  Screen() = default;
  Screen(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  const ScreenCell& At(int row, int col) const { return cells_[index(row, col)]; }

  // Replays output bytes (whole sequences); the pen starts as it was left.
  void Feed(std::string_view bytes);

  // The pen (the style the next character is written with).
  const Style& Pen() const { return pen_; }
  void SetPen(const Style& style) { pen_ = style; }
  // 0-based cursor position; a cursor in the last column may hold a pending wrap.
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  // The last column was just written: the next character goes to the next row.
  bool WrapPending() const { return wrapPending_; }
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  const std::string& Title() const { return title_; }
  // False once the bytes held something this model does not understand.
  bool Reliable() const { return reliable_; }

 private:
  size_t index(int row, int col) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(col);
  }
  void print(char32_t c, std::string_view utf8);
  void erase(int row, int from, int to);  // [from, to) of one row, with the pen's colours
  void lineFeed();
  size_t csi(std::string_view s, size_t i);
  size_t osc(std::string_view s, size_t i);
  void sgr(const std::vector<int>& params);

  int columns_ = 0;
  int rows_ = 0;
  std::vector<ScreenCell> cells_;
  Style pen_;
  int row_ = 0;
  int col_ = 0;
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  bool reliable_ = true;
  std::string title_;
};

// The SGR sequence that takes the terminal's pen from `from` to `to`, the
// shorter of a change list and a reset followed by the whole new style;
// empty when they are equal.
std::string StyleChange(const Style& from, const Style& to);

}  // namespace render
