// The hex view: keys, typed digits, clicks and the per-frame cursor rules.
//
// The dump is never built whole. Each frame draws the rows on screen from the
// buffer's bytes, and a typed byte overwrites that byte in the buffer (one
// undo step that writes the old byte back), so moving, typing and drawing
// cost the same on a 100 MB file as on a small one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "app/state.h"
#include "editor/buffer.h"
#include "render/frame.h"
#include "terminal/input.h"

namespace vok {

// What the hex view needs of the shell.
struct hexActions {
  // The tab shown (null when none is open).
  std::function<std::shared_ptr<editor::Buffer>()> ActiveBuffer;
  // Rows a page key moves.
  std::function<int64_t()> PageSize;
};

class hexEditor {
 public:
  // `previewScroll` is the preview's scroll, shared with the other views.
  hexEditor(app::State& state, int64_t& previewScroll, hexActions actions)
      : state_(state), scroll_(previewScroll), actions_(std::move(actions)) {}

  // Applies typed hex digits: two make a byte at the cursor, which moves on.
  void hexTypeDigit(std::string_view text);
  // The hex view's keys; true when the key was used.
  bool hexKey(const terminal::Key& key);
  // A click at column x (0-based from the dump's left edge) of dump line
  // `line`; true when it landed on a byte.
  bool hexClick(int64_t x, int64_t line);
  void toggleHexView(editor::Buffer& buffer);
  // The per-frame rules: clamps the cursor, scrolls to it when it moved,
  // draws the rows on screen and the status text.
  void hexView(const editor::Buffer& buffer, render::Frame& frame);

  // The cursor's byte offset, the first digit typed for it (−1 none), and
  // the offset the last frame scrolled to.
  int64_t hexSel = 0, hexNibble = -1, lastHexSel = 0;

 private:
  app::State& state_;
  int64_t& scroll_;
  hexActions actions_;
};

}  // namespace vok
