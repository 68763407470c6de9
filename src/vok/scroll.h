// The one scrolling rule every list and view of the shell follows.
#pragma once

#include <cstdint>

namespace vok {

// Scrolls the window with top `top` and height `height` just far enough to show `index`.
inline void scrollToShow(int64_t& top, int64_t height, int64_t index) {
  if (index < top) top = index;
  if (index >= top + height) top = index - height + 1;
}

}  // namespace vok
