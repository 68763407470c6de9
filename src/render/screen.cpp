/*
 * Replays terminal output into a grid of styled cells and builds the escape codes that lead from
 * one style to another. Feed walks the bytes and hands control sequences to csi, title and
 * clipboard strings to osc, and characters to print; these share the cursor, the pen, the pending
 * wrap and the reliability flag. That flag is cleared on doubtful input and not set again here, so
 * one bad sequence marks the Screen for good. StyleChange works the other way: it writes the SGR
 * codes that sgr can read back.
 */
#include "render/screen.h"

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"
#include "textwidth/textwidth.h"

namespace render {

// The clamped sizes come first because cells_ is sized from them. With at least one row and one
// column, the cursor at 0,0 has a cell to write to.
Screen::Screen(int columns, int rows)
    : columns_(std::max(1, columns)),
      rows_(std::max(1, rows)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

// Cursor, pen and pending wrap carry over to the next call, but a half-read escape sequence does
// not. Each call must therefore end on a sequence boundary, or the screen becomes unreliable.
void Screen::Feed(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1b) {
      if (i + 1 >= s.size()) {
        reliable_ = false;
        return;
      }
      if (s[i + 1] == '[') {
        // csi and osc receive the index just past the two-byte introducer and return the index
        // where reading goes on.
        i = csi(s, i + 2);
      } else if (s[i + 1] == ']') {
        i = osc(s, i + 2);
      } else {
        reliable_ = false;  // cursor saves, index, charsets: never in our frames
        i += 2;
      }
      continue;
    }
    if (b < 0x20 || b == 0x7f) {
      switch (b) {
        case '\r':
          col_ = 0;
          // Without this, a carriage return after a full row would still push the next character
          // down a row.
          wrapPending_ = false;
          break;
        case '\n':
          // Just the row changes; reaching column 0 takes a carriage return as well.
          lineFeed();
          break;
        case '\b':
          // With a wrap pending the cursor is still on the last column, so a backspace drops the
          // wrap and does not move.
          if (col_ > 0 && !wrapPending_) --col_;
          wrapPending_ = false;
          break;
        case 0:
        case 0x07:
        case 0x7f:
          break;  // ignored by terminals
        default:
          reliable_ = false;  // tabs and the other controls: terminal-specific
      }
      ++i;
      continue;
    }
    if (b < 0x80) {
      print(b, s.substr(i, 1));
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(s.substr(i));
    if (d.rune >= 0x80 && d.rune < 0xa0) reliable_ = false;  // C1 controls
    if (d.valid) {
      print(d.rune, s.substr(i, static_cast<size_t>(d.size)));
    } else {
      print(base::kReplacementChar, "\xEF\xBF\xBD");
    }
    // The step is at least one byte, so the loop ends whatever size the decoder reports.
    i += static_cast<size_t>(std::max(1, d.size));
  }
  // Half of a wide character left behind by an overwrite or an erase shows
  // differently on different terminals (some keep the glyph, some blank it).
  for (int r = 0; r < rows_ && reliable_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      const uint8_t w = cells_[index(r, c)].width;
      const bool leftHalf = w == 2;
      const bool rightHalfNext = c + 1 < columns_ && cells_[index(r, c + 1)].width == 0;
      // One comparison catches both kinds of orphan: widths 2,1 fail at the 2, and widths 1,0 fail
      // at the 1. A right half in column 0 has no left neighbour to expose it, hence the extra
      // test.
      if (leftHalf != rightHalfNext || (w == 0 && c == 0)) {
        reliable_ = false;
        break;
      }
    }
  }
}

// Writing the last column does not wrap at once. On 80 columns, a character in column 79 leaves
// col_ at 79 with wrapPending_ set, and the next character that takes up cells wraps first.
// Zero-width marks are handled before that, so they can still join the last column.
void Screen::print(char32_t c, std::string_view utf8) {
  const int w = textwidth::RuneWidth(c);
  if (w == 0) {
    // A mark joins the character before it: the one in the last column when
    // a wrap is pending, else the one left of the cursor.
    int col = wrapPending_ ? col_ : col_ - 1;
    // After a wide character in columns 4 and 5 the cursor is at 6, and column 5 is the empty
    // right half. The mark steps back to column 4, where the text is kept.
    if (col >= 0 && cells_[index(row_, col)].width == 0) --col;
    if (col < 0) {
      reliable_ = false;  // nothing to join: terminals differ
      return;
    }
    cells_[index(row_, col)].text.append(utf8);
    return;
  }
  if (wrapPending_) {
    col_ = 0;
    wrapPending_ = false;
    lineFeed();
  }
  if (col_ + w > columns_) {
    // A wide character on a one-column screen would not fit on the next row either, so it is
    // dropped before anything moves.
    if (w > columns_) {
      reliable_ = false;
      return;
    }
    // A wide character does not fit in the last column: it goes to the next row.
    col_ = 0;
    lineFeed();
  }
  // Overwriting half of a wide character may leave the other half behind;
  // Feed checks at the end that none is left.
  ScreenCell& cell = cells_[index(row_, col_)];
  cell.text.assign(utf8);
  cell.width = static_cast<uint8_t>(w);
  cell.style = pen_;
  if (w == 2) {
    // The fit check above guarantees that col_ + 1 is still in this row.
    ScreenCell& right = cells_[index(row_, col_ + 1)];
    right.text.clear();
    right.width = 0;
    right.style = pen_;
  }
  col_ += w;
  // col_ stays on a real column, so every index built from it remains inside the grid.
  if (col_ >= columns_) {
    col_ = columns_ - 1;
    wrapPending_ = true;
  }
}

// An erased cell gets the whole pen style, attributes included, so it compares equal to a space
// printed with that pen. The cursor and a pending wrap are left alone.
void Screen::erase(int row, int from, int to) {
  from = std::clamp(from, 0, columns_);
  to = std::clamp(to, 0, columns_);
  if (from >= to) return;
  for (int c = from; c < to; ++c) {
    ScreenCell& cell = cells_[index(row, c)];
    cell.text.assign(" ");
    cell.width = 1;
    cell.style = pen_;
  }
}

void Screen::lineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // Our frames never scroll; what a scrolled-in row holds differs between terminals.
  reliable_ = false;
  // Every row moves up by one before the last is blanked; the other order would copy the blank row
  // upwards. With a single row the move is empty and just the fill has an effect.
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), ScreenCell{});
}

// Reads an optional prefix, the parameters, the intermediate bytes and one final byte, then acts
// on the combination. The whole sequence is parsed before anything is applied, so an unsupported
// one is skipped without its text landing in the grid.
size_t Screen::csi(std::string_view s, size_t i) {
  const size_t start = i;
  char prefix = 0;
  if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '<' || s[i] == '=')) prefix = s[i++];
  std::vector<int> params;
  bool colon = false;
  int value = -1;  // -1: the parameter was left out
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';' || s[i] == ':')) {
    if (s[i] == ';' || s[i] == ':') {
      colon = colon || s[i] == ':';
      params.push_back(value);
      value = -1;
    } else {
      // The cap keeps a long run of digits from overflowing int: the largest intermediate value is
      // 100000 * 10 + 9.
      value = std::min(100000, (value < 0 ? 0 : value * 10) + (s[i] - '0'));
    }
    ++i;
  }
  // The last parameter has no separator after it, so it is added here. The list is therefore never
  // empty: "ESC[m" gives {-1}, and "ESC[;5H" gives {-1, 5}.
  params.push_back(value);
  std::string_view inter;
  const size_t interStart = i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2f) ++i;
  inter = s.substr(interStart, i - interStart);
  // The offending byte is not consumed, so Feed reads it again as ordinary input.
  if (i >= s.size() || s[i] < 0x40 || s[i] > 0x7e) {
    reliable_ = false;
    return std::max(i, start);
  }
  const char final = s[i++];
  auto param = [&](size_t k, int dflt) {
    return k < params.size() && params[k] >= 0 ? params[k] : dflt;
  };
  if (prefix == '?' && inter.empty() && (final == 'h' || final == 'l')) {
    for (int p : params) {
      if (p == 25) cursorVisible_ = final == 'h';
      // 2026 (synchronized update) changes nothing on the screen; other
      // private modes are not ours to draw with.
      else if (p != 2026) reliable_ = false;
    }
    return i;
  }
  if (prefix == 0 && inter == " " && final == 'q') return i;  // cursor shape
  if (prefix != 0 || !inter.empty() || colon) {
    reliable_ = false;
    return i;
  }
  switch (final) {
    case 'H':
    case 'f':
      // Parameters count from 1 and the fields from 0. On 80 columns and 24 rows, "ESC[5;200H"
      // lands on row 4, column 79.
      row_ = std::clamp(param(0, 1), 1, rows_) - 1;
      col_ = std::clamp(param(1, 1), 1, columns_) - 1;
      wrapPending_ = false;
      break;
    case 'm':
      sgr(params);
      break;
    case 'J': {
      const int mode = param(0, 0);
      if (mode == 0 || mode == 2) {
        // Mode 0 clears the full rows below the cursor here and the rest of the cursor's own row
        // further down; mode 2 clears all rows. The cursor stays where it is.
        for (int r = mode == 0 ? row_ + 1 : 0; r < rows_; ++r) erase(r, 0, columns_);
      }
      if (mode == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, columns_);
      }
      if (mode == 0) erase(row_, col_, columns_);
      if (mode == 1) erase(row_, 0, col_ + 1);
      if (mode > 3) reliable_ = false;
      break;
    }
    case 'K': {
      const int mode = param(0, 0);
      if (mode == 0) erase(row_, col_, columns_);
      // The cell under the cursor is part of the range, and erase excludes its end, hence the + 1.
      if (mode == 1) erase(row_, 0, col_ + 1);
      if (mode == 2) erase(row_, 0, columns_);
      if (mode > 2) reliable_ = false;
      break;
    }
    default:
      reliable_ = false;
  }
  return i;
}

size_t Screen::osc(std::string_view s, size_t i) {
  const size_t start = i;
  size_t end = i;
  size_t next = std::string_view::npos;
  for (; end < s.size(); ++end) {
    if (s[end] == '\a') {
      next = end + 1;
      break;
    }
    if (s[end] == 0x1b && end + 1 < s.size() && s[end + 1] == '\\') {
      next = end + 2;
      break;
    }
  }
  // Without a terminator there is no telling where the text ends, so the rest of the input is
  // taken as part of it.
  if (next == std::string_view::npos) {
    reliable_ = false;
    return s.size();
  }
  const std::string_view body = s.substr(start, end - start);
  if (body.rfind("0;", 0) == 0 || body.rfind("2;", 0) == 0) {
    title_.assign(body.substr(2));
  }
  // Anything else (the clipboard) leaves the screen alone.
  return next;
}

// Codes apply from left to right, and a later one overrides an earlier one. A parameter left out
// counts as 0, so a bare "ESC[m" resets the pen.
void Screen::sgr(const std::vector<int>& params) {
  Style& p = pen_;
  for (size_t k = 0; k < params.size(); ++k) {
    const int v = params[k] < 0 ? 0 : params[k];
    // Leaves k on the last operand, and the loop's ++k then reaches the next code. 38;2;255;128;0
    // stores 0xFF8000 and moves k by 4. For an unknown or cut-short form the remaining parameters
    // are dropped, since operands could be mistaken for codes.
    auto colour = [&](Colour& into) {
      // 38;5;N and 38;2;R;G;B
      const int kind = k + 1 < params.size() ? params[k + 1] : -1;
      if (kind == 5 && k + 2 < params.size()) {
        into = {Colour::kIndexed, static_cast<uint32_t>(std::clamp(params[k + 2], 0, 255))};
        k += 2;
      } else if (kind == 2 && k + 4 < params.size()) {
        auto c = [&](size_t at) { return static_cast<uint32_t>(std::clamp(params[at], 0, 255)); };
        into = {Colour::kRgb, (c(k + 2) << 16) | (c(k + 3) << 8) | c(k + 4)};
        k += 4;
      } else {
        reliable_ = false;
        k = params.size();
      }
    };
    if (v == 0) {
      p = Style{};
    } else if (v == 1) {
      p.attrs |= Style::kBold;
    } else if (v == 2) {
      p.attrs |= Style::kDim;
    } else if (v == 3) {
      p.attrs |= Style::kItalic;
    } else if (v == 4) {
      p.attrs |= Style::kUnderline;
    } else if (v == 5) {
      p.attrs |= Style::kBlink;
    } else if (v == 7) {
      p.attrs |= Style::kReverse;
    } else if (v == 8) {
      p.attrs |= Style::kHidden;
    } else if (v == 9) {
      p.attrs |= Style::kStrike;
    } else if (v == 22) {
      p.attrs &= static_cast<uint16_t>(~(Style::kBold | Style::kDim));
    } else if (v == 23) {
      p.attrs &= static_cast<uint16_t>(~Style::kItalic);
    } else if (v == 24) {
      p.attrs &= static_cast<uint16_t>(~Style::kUnderline);
    } else if (v == 25) {
      p.attrs &= static_cast<uint16_t>(~Style::kBlink);
    } else if (v == 27) {
      p.attrs &= static_cast<uint16_t>(~Style::kReverse);
    } else if (v == 28) {
      p.attrs &= static_cast<uint16_t>(~Style::kHidden);
    } else if (v == 29) {
      p.attrs &= static_cast<uint16_t>(~Style::kStrike);
    } else if (v >= 30 && v <= 37) {
      p.fg = {Colour::kIndexed, static_cast<uint32_t>(v - 30)};
    } else if (v == 38) {
      colour(p.fg);
    } else if (v == 39) {
      p.fg = {};
    } else if (v >= 40 && v <= 47) {
      p.bg = {Colour::kIndexed, static_cast<uint32_t>(v - 40)};
    } else if (v == 48) {
      colour(p.bg);
    } else if (v == 49) {
      p.bg = {};
    } else if (v >= 90 && v <= 97) {
      // Bright colours share the index space with 38;5;N, so 91 and 38;5;9 both store 9 and
      // compare equal.
      p.fg = {Colour::kIndexed, static_cast<uint32_t>(v - 90 + 8)};
    } else if (v >= 100 && v <= 107) {
      p.bg = {Colour::kIndexed, static_cast<uint32_t>(v - 100 + 8)};
    } else {
      reliable_ = false;
    }
  }
}

namespace {

// Picks the shortest form for a colour: foreground 9 becomes ";91", while 208 needs ";38;5;208".
// The longest RGB form, "48;2;255;255;255", is 16 characters and fits the buffer.
void appendColour(std::string& out, const Colour& c, bool fg) {
  char buf[24];
  int n = 0;
  switch (c.kind) {
    case Colour::kDefault:
      n = std::snprintf(buf, sizeof buf, "%d", fg ? 39 : 49);
      break;
    case Colour::kIndexed:
      if (c.value < 8) {
        n = std::snprintf(buf, sizeof buf, "%u", (fg ? 30 : 40) + c.value);
      } else if (c.value < 16) {
        n = std::snprintf(buf, sizeof buf, "%u", (fg ? 90 : 100) + c.value - 8);
      } else {
        n = std::snprintf(buf, sizeof buf, "%d;5;%u", fg ? 38 : 48, c.value);
      }
      break;
    case Colour::kRgb:
      n = std::snprintf(buf, sizeof buf, "%d;2;%u;%u;%u", fg ? 38 : 48, (c.value >> 16) & 0xff,
                        (c.value >> 8) & 0xff, c.value & 0xff);
      break;
  }
  out += ';';
  out.append(buf, static_cast<size_t>(n));
}

constexpr struct {
  uint16_t attr;
  const char* on;
} kAttrCodes[] = {
    {Style::kBold, "1"},    {Style::kDim, "2"},     {Style::kItalic, "3"}, {Style::kUnderline, "4"},
    {Style::kBlink, "5"},   {Style::kReverse, "7"}, {Style::kHidden, "8"}, {Style::kStrike, "9"},
};

// Parameters (each with a leading ';') that add `attrs` and the colours of `to`
// that differ from `from`.
void appendAdditions(std::string& out, uint16_t attrs, const Style& from, const Style& to) {
  for (const auto& a : kAttrCodes) {
    if ((attrs & a.attr) != 0) {
      out += ';';
      out += a.on;
    }
  }
  if (!(from.fg == to.fg)) appendColour(out, to.fg, true);
  if (!(from.bg == to.bg)) appendColour(out, to.bg, false);
}

}  // namespace

std::string StyleChange(const Style& from, const Style& to) {
  if (from == to) return {};
  // No list of changes can be shorter than this single-digit code, so the comparison below is
  // skipped.
  if (to.isDefault()) return "\033[0m";
  // From a reset: every attribute and colour of the new style.
  std::string reset = ";0";
  // Comparing with a default Style leaves out default colours, which the reset has already
  // restored.
  appendAdditions(reset, to.attrs, Style{}, to);

  std::string delta;
  const auto off = static_cast<uint16_t>(from.attrs & ~to.attrs);
  uint16_t on = static_cast<uint16_t>(to.attrs & ~from.attrs);
  constexpr uint16_t kIntensity = Style::kBold | Style::kDim;
  if ((off & kIntensity) != 0) {
    // One code ends both bold and dim; whichever stays comes back after it.
    delta += ";22";
    // From bold and dim to dim alone, the delta is ";22;2" and the reset form ";0;2", so the reset
    // wins. With an unchanged RGB foreground the reset would have to repeat the colour, and the
    // delta wins.
    on |= static_cast<uint16_t>(to.attrs & kIntensity);
  }
  if ((off & Style::kItalic) != 0) delta += ";23";
  if ((off & Style::kUnderline) != 0) delta += ";24";
  if ((off & Style::kBlink) != 0) delta += ";25";
  if ((off & Style::kReverse) != 0) delta += ";27";
  if ((off & Style::kHidden) != 0) delta += ";28";
  if ((off & Style::kStrike) != 0) delta += ";29";
  appendAdditions(delta, on, from, to);

  const std::string& best = delta.size() <= reset.size() ? delta : reset;
  // Both lists begin with a separator, which is cut off here; an empty first parameter would be
  // read as a reset.
  return "\033[" + best.substr(1) + "m";
}

}  // namespace render
