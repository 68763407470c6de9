// A terminal screen (libvterm) fed with bytes, for tests that compare what
// two output streams leave on a terminal, cell by cell.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace testvt {

class Terminal {
 public:
  Terminal(int columns, int rows) : columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows, columns);
  }

  // Everything a user sees of one cell: its characters, width, colours and
  // attributes ("" for an erased cell and a written space alike).
  std::string Cell(int row, int col) const {
    VTermScreenCell c;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return "?";
    // The right half of a wide character is drawn with the character.
    if (c.chars[0] == 0xffffffff) return "(right half)";
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      base::AppendUtf8(text, c.chars[i]);
    }
    if (text == " ") text.clear();
    VTermColor fg = c.fg, bg = c.bg;
    vterm_screen_convert_color_to_rgb(screen_, &fg);
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    char style[96];
    std::snprintf(style, sizeof style, "|w%d fg%02x%02x%02x bg%02x%02x%02x b%d i%d u%d r%d s%d", c.width,
                  fg.rgb.red, fg.rgb.green, fg.rgb.blue, bg.rgb.red, bg.rgb.green, bg.rgb.blue,
                  c.attrs.bold, c.attrs.italic, c.attrs.underline, c.attrs.reverse, c.attrs.strike);
    return text + style;
  }

  // The cursor as a user sees it: its cell when shown, "hidden" otherwise.
  std::string Cursor() const {
    if (!cursorVisible_) return "hidden";
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return std::to_string(pos.row) + "," + std::to_string(pos.col);
  }
  const std::string& Title() const { return title_; }

  // The first place where the two terminals differ, or "" when they show the same.
  std::string Difference(const Terminal& other) const {
    if (columns_ != other.columns_ || rows_ != other.rows_) return "size";
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        if (!sameCell(other, r, c) && Cell(r, c) != other.Cell(r, c)) {
          return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + Cell(r, c) + " vs " +
                 other.Cell(r, c) + "\nrow: " + Row(r) + "\nvs:  " + other.Row(r);
        }
      }
    }
    if (Cursor() != other.Cursor()) return "cursor " + Cursor() + " vs " + other.Cursor();
    if (title_ != other.title_) return "title " + title_ + " vs " + other.title_;
    return "";
  }

  std::string Row(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell)) break;
      if (cell.chars[0] == 0xffffffff) continue;
      if (cell.chars[0] == 0) out += ' ';
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        base::AppendUtf8(out, cell.chars[i]);
      }
    }
    return out;
  }

 private:
  // A quick test that holds when the cells are alike in every way Cell shows.
  bool sameCell(const Terminal& other, int row, int col) const {
    VTermScreenCell a, b;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &a) ||
        !vterm_screen_get_cell(other.screen_, VTermPos{row, col}, &b)) {
      return false;
    }
    return std::equal(a.chars, a.chars + VTERM_MAX_CHARS_PER_CELL, b.chars) && a.width == b.width &&
           std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 && std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0 &&
           std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0;
  }

  static int onProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
    if (prop == VTERM_PROP_TITLE && val->string != nullptr) self->title_ = val->string;
    return 1;
  }
  static constexpr VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, onProp, nullptr, nullptr, nullptr, nullptr,
  };

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int columns_, rows_;
  bool cursorVisible_ = true;
  std::string title_;
};

}  // namespace testvt
