// Rendered previews (markdown, documents, tables, hex, images) and the
// outline panel beside them.
#pragma once

#include <cstdint>
#include <string>

#include "render/frame.h"

namespace render {

// Draws the preview lines of the body area, then the outline panel.
void renderPreview(int64_t treeWidth, std::string& out, FrameResult& result, const Frame& frame);

// Draws the outline panel right of column `lastPreviewColumn`, or its open
// toggle when the panel is closed.
void renderOutline(int64_t lastPreviewColumn, std::string& out, FrameResult& result,
                   const Frame& frame);

}  // namespace render
