// The one place that reads the active theme.
#include "markdown/internal.h"
#include "terminal/theme.h"

namespace markdown {

Styles Styles::Current() {
  const terminal::Theme& theme = terminal::Current();
  const terminal::Palette& p = theme.Palette;
  const terminal::Background& b = theme.Background;
  Styles s;
  s.ink = p.Ink;
  s.muted = p.Muted;
  s.cyan = p.Cyan;
  s.green = p.Green;
  s.amber = p.Amber;
  s.canvas = b.Canvas;
  s.restore = std::string(kReset) + s.canvas + s.ink;
  return s;
}

}  // namespace markdown
