// The pieces the status-and-overlays pass is built from: popup menus, the
// theme list and the prompt box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "render/frame.h"
#include "render/toolbar.h"
#include "terminal/theme.h"

namespace render {

// Draws one menu at column x, w columns wide, from screen row `row` down,
// scrolled so that `selected` shows when the list is longer than the rows
// below `row`. Each item that can be chosen adds a hit when `hits` is given.
void drawMenuList(std::string& out, const std::vector<app::MenuItem>& items, int64_t x, int64_t w,
                  int64_t row, int64_t selected, int64_t screenRows,
                  std::vector<app::MenuHit>* hits, const terminal::Theme& theme);

// True for the modes whose overlay is a popup menu.
bool IsMenuMode(app::InputMode mode);

// The menu of the current menu mode (and its parent menu for a submenu).
void renderMenuOverlay(const app::State& state, std::string& out, FrameResult& result,
                       const Frame& frame, const ToolbarResult& toolbar);

// The theme list, marking the selected theme.
void renderThemeList(const app::State& state, std::string& out, FrameResult& result,
                     const Frame& frame, const ToolbarResult& toolbar);

// The prompt box of the prompt modes: title, input and what the mode lists
// under it; places the cursor in the input.
void renderPromptBox(const app::State& state, std::string& out, const Frame& frame);

}  // namespace render
