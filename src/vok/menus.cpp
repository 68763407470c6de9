// Popup menus. The toolbar menus are not built yet, so none of them has
// items yet; the explorer context menu joins here with its operations.
#include "vok/app.h"

namespace vok {

std::vector<app::MenuItem> cliApp::viewMenuItems() {
  if (state->Mode == app::mode::kTreeMenu) return treeContextMenu();
  return {};
}

}  // namespace vok
