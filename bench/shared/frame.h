// The frame of a whole screen showing one buffer with the terminal's theme,
// as the benchmarks of drawing set it up: a menu bar and a tab row above the
// body, a status bar below it.
#pragma once

#include <cstdint>
#include <memory>

#include "config/config.h"
#include "editor/buffer.h"
#include "render/render.h"
#include "terminal/terminal.h"

namespace bench {

inline void ScreenFrame(render::Frame& f, const std::shared_ptr<editor::Buffer>& buf, const config::Config& cfg,
                        int64_t columns, int64_t rows) {
  f.Buffer = buf;
  f.Theme = terminal::Current();
  f.Columns = columns;
  f.Rows = rows;
  f.BodyRows = rows - 3;
  f.Top = 2;
  f.Version = "bench";
  f.Gutter = render::GutterWidth(buf.get(), cfg);
  f.TextWidth = columns - f.Gutter - 1;
}

}  // namespace bench
