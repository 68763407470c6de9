// Frame output: what reaches the terminal for each composed frame.
//
// A frame is composed whole (RenderFrame) but the terminal is sent only the
// cells that changed since the frame it shows, with the cursor moves and
// colour changes they need, inside the synchronized-update marks
// (CSI ? 2026 h … l) that let a terminal show the result at once; terminals
// without that mode ignore the marks. A typed letter thus costs a few dozen
// bytes instead of the whole screen, which is the latency over a slow link
// and the end of flicker where terminals draw as bytes arrive.
//
// The whole frame is sent instead on the first frame, when the size
// changed, after Invalidate (the terminal may show something else: after a
// suspend or another full-screen program), and when the frame holds
// something the screen model cannot follow (see screen.h), so the terminal
// always ends up showing exactly what the whole frame would have drawn.
#pragma once

#include <string>
#include <string_view>

#include "render/screen.h"

namespace render {

inline constexpr std::string_view kSyncBegin = "\033[?2026h";
inline constexpr std::string_view kSyncEnd = "\033[?2026l";

class FrameWriter {
 public:
  // The bytes that take the terminal from what it shows to `frame`, a whole
  // frame for a screen of `columns` × `rows`; empty when nothing changed.
  std::string Next(std::string_view frame, int columns, int rows);

  // The next frame is sent whole.
  void Invalidate() { trusted_ = false; }

 private:
  std::string whole(std::string_view frame, Screen next);
  // The changed cells of one row, appended to `out`.
  void diffRow(std::string& out, const Screen& next, int row);
  void moveTo(std::string& out, int row, int col);

  // What the terminal shows after our last write, and whether that can be
  // relied on.
  Screen shown_;
  bool trusted_ = false;
  // The next frame's screen while it is compared (kept to reuse its cells).
  Screen scratch_;
  // The terminal's pen and cursor after our last write; a column of -1: unknown.
  Style pen_;
  int cursorRow_ = 0;
  int cursorCol_ = -1;
  bool cursorVisible_ = true;
};

}  // namespace render
