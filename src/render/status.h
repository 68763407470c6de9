// The status bar, the mode overlays (menus, theme list, find widget, prompt
// box) and the popup box, drawn after the body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/state.h"
#include "config/config.h"
#include "render/frame.h"
#include "render/toolbar.h"

namespace render {

// Draws the bottom row and the overlay of the current mode, records their
// hits, and places the cursor where the mode wants it. The toolbar spans
// anchor the menus even in power-user mode, where the toolbar is not drawn.
void renderStatusAndOverlays(const app::State& state, const config::Config& cfg, int64_t treeWidth,
                             std::string& out, FrameResult& result, const Frame& frame,
                             const ToolbarResult& toolbar);

// The notice box drawn over everything; it hides the cursor.
std::string renderPopup(std::string_view popup, const Frame& frame);

}  // namespace render
