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

std::string_view Styles::combine(std::string_view base, std::string_view add) const {
  if (base.empty()) {
    // The common case: the plain style plus one sequence, often a theme colour.
    for (const std::string* own : {&muted, &cyan, &green, &amber}) {
      if (add == *own) return *own;
    }
  }
  scratch_.assign(base);
  scratch_ += add;
  const auto found = combined_.find(scratch_);
  if (found != combined_.end()) return *found;
  return *combined_.insert(scratch_).first;
}

}  // namespace markdown
