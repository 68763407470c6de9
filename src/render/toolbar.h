// The toolbar (brand and menu labels) and the tab strip (explorer header and
// one label per open tab), with the column spans the mouse handling uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "terminal/theme.h"

namespace render {

struct ToolbarResult {
  std::string Text;
  app::Span Brand, File, Edit, View, Help;
};

// The top row: " VOK   File   Edit   View   Help" padded to the screen width;
// the label whose menu is open is highlighted.
ToolbarResult RenderToolbar(const app::State& state, const config::Config& cfg, const terminal::Theme& theme,
                            int64_t width);

struct TabsResult {
  std::string Text;
  std::vector<app::TabHit> Hits;
  app::Span TreeLabel;
};

// The tab strip: the explorer header (root label and open/close arrow), then
// the tabs that fit, each at most 28 columns with its separator.
TabsResult RenderTabs(const app::State& state, const config::Config& cfg, const terminal::Theme& theme,
                      int64_t width, int64_t treeWidth, std::string_view treeRoot);

}  // namespace render
