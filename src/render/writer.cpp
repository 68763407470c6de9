/*
 * Turns a whole frame into the bytes the terminal still needs, by feeding it to a Screen model and
 * comparing that with the model of what is already shown. Next chooses between sending the frame
 * whole and walking the rows with diffRow, which reaches cells through moveTo. The pen and cursor
 * fields must mirror every byte returned, so each returned string has to be written out, in order.
 */
#include "render/writer.h"

#include <cstdio>
#include <utility>

namespace render {

namespace {

constexpr std::string_view kHide = "\033[?25l";
constexpr std::string_view kShow = "\033[?25h";

void appendNumber(std::string& out, int n) {
  char buf[16];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<size_t>(len));
}

}  // namespace

// Uses a relative move only to go right on the same row from a known column; otherwise an absolute
// one, leaving out parts equal to the default of 1. Row 0, column 4 becomes "1;5H", and the origin
// a bare "H".
void FrameWriter::moveTo(std::string& out, int row, int col) {
  if (cursorRow_ == row && cursorCol_ == col) return;
  if (cursorRow_ == row && cursorCol_ >= 0 && col > cursorCol_) {
    out += "\033[";
    if (col - cursorCol_ > 1) appendNumber(out, col - cursorCol_);
    out += 'C';
  } else {
    out += "\033[";
    if (row > 0 || col > 0) appendNumber(out, row + 1);
    if (col > 0) {
      out += ';';
      appendNumber(out, col + 1);
    }
    out += 'H';
  }
  cursorRow_ = row;
  cursorCol_ = col;
}

void FrameWriter::diffRow(std::string& out, const Screen& next, int row) {
  const int columns = next.Columns();
  std::string gap;
  int c = 0;
  while (c < columns) {
    if (next.At(row, c) == shown_.At(row, c)) {
      ++c;
      continue;
    }
    // A changed right half is written through its wide character.
    if (next.At(row, c).width == 0) {
      if (c == 0 || next.At(row, c - 1).width != 2) {
        ++c;  // a half without its character cannot be written (unreliable screens never get here)
        continue;
      }
      --c;
    }
    const ScreenCell& cell = next.At(row, c);

    // Reach the cell: a cursor move, or, when it is shorter, the unchanged
    // cells before it written again.
    bool reached = cursorRow_ == row && cursorCol_ == c;
    // Rewriting cannot start on the right half of a wide character, hence the width test.
    if (!reached && cursorRow_ == row && cursorCol_ >= 0 && cursorCol_ < c &&
        next.At(row, cursorCol_).width != 0) {
      gap.clear();
      Style pen = pen_;
      for (int k = cursorCol_; k < c; ++k) {
        const ScreenCell& g = next.At(row, k);
        if (g.width == 0) continue;
        gap += StyleChange(pen, g.style);
        pen = g.style;
        gap += g.text;
      }
      std::string jump;
      moveTo(jump, row, c);
      // Each side includes the style change the cell needs afterwards, as the two routes may end
      // with different pens. Without colour changes, two ASCII cells cost 2 bytes against 4 for
      // the jump, while five cost 5 and lose.
      if (gap.size() + StyleChange(pen, cell.style).size() <=
          jump.size() + StyleChange(pen_, cell.style).size()) {
        out += gap;
        pen_ = pen;
      } else {
        out += jump;
      }
      reached = true;  // moveTo has already moved the tracked cursor to c
    }
    if (!reached) moveTo(out, row, c);

    out += StyleChange(pen_, cell.style);
    pen_ = cell.style;
    out += cell.text;
    c += cell.width == 0 ? 1 : cell.width;
    cursorCol_ = c < columns ? c : -1;  // past the last column a wrap is pending
  }
}

std::string FrameWriter::whole(std::string_view frame, Screen next) {
  std::string out;
  out.reserve(frame.size() + 32);
  out += kSyncBegin;
  // The frame's clear fills the screen with the pen's colours: start from a reset.
  if (!pen_.isDefault()) out += "\033[0m";
  out += frame;
  out += kSyncEnd;
  // A frame the model could not follow leaves this false, so the following frame is sent whole
  // too.
  trusted_ = next.Reliable();
  pen_ = next.Pen();
  cursorRow_ = next.CursorRow();
  cursorCol_ = next.WrapPending() ? -1 : next.CursorCol();
  cursorVisible_ = next.CursorVisible();
  shown_ = std::move(next);
  return out;
}

std::string FrameWriter::Next(std::string_view frame, int columns, int rows) {
  const bool sameSize = shown_.Columns() == columns && shown_.Rows() == rows;
  if (!trusted_ || !sameSize) {
    Screen next(columns, rows);
    next.SetCursorVisible(cursorVisible_);
    next.Feed(frame);
    return whole(frame, std::move(next));
  }
  // The frame is fed over a copy of the shown screen, so cells it leaves alone compare as equal.
  scratch_ = shown_;
  scratch_.SetPen(Style{});
  scratch_.Feed(frame);
  if (!scratch_.Reliable()) {
    Screen next(columns, rows);
    next.SetCursorVisible(cursorVisible_);
    next.Feed(frame);
    return whole(frame, std::move(next));
  }

  std::string out;
  if (scratch_.Title() != shown_.Title()) {
    out += "\033]0;";
    out += scratch_.Title();
    out += '\a';
  }
  std::string body;
  for (int r = 0; r < rows; ++r) diffRow(body, scratch_, r);
  if (!body.empty()) {
    out += kSyncBegin;
    if (cursorVisible_) out += kHide;
    cursorVisible_ = false;
    out += body;
  }
  if (scratch_.CursorVisible()) {
    // Must follow the append of body, because diffRow left the tracked cursor where body ends.
    // Moving before showing keeps the cursor from appearing at the last drawn cell.
    moveTo(out, scratch_.CursorRow(), scratch_.CursorCol());
    if (!cursorVisible_) out += kShow;
  } else if (cursorVisible_) {
    out += kHide;
  }
  cursorVisible_ = scratch_.CursorVisible();
  if (!body.empty()) out += kSyncEnd;
  std::swap(shown_, scratch_);
  return out;
}

}  // namespace render
