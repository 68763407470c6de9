// The explorer panel: one row per entry with its marker, indentation and
// style, the scroll thumb in the separator column, and the sort control on
// the ".." row.
#pragma once

#include <string>

#include "app/state.h"
#include "config/config.h"
#include "render/frame.h"

namespace render {

// The Rel of the row that stands for a file being created in the explorer.
inline const std::string& newFilePlaceholderRel() {
  static const std::string rel = std::string(1, '\0') + "new-file";
  return rel;
}

// Draws the panel into columns 1 to TreeWidth of the body rows and records
// TreeHits, TreeSortHits and TreeIconHit.
void renderExplorer(const app::State& state, const config::Config& cfg, const Frame& frame,
                    std::string& out, FrameResult& result);

}  // namespace render
