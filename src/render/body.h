// The editor body: gutter, syntax colouring, selection and find highlights.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "editor/editor.h"
#include "editor/search.h"
#include "terminal/theme.h"

namespace render {

struct Frame;

// Every tab becomes exactly TabSize spaces (no tab stops); a TabSize below 1
// draws a tab as one space so the text stays readable.
std::string expandTabs(std::string_view text, const config::Config& cfg);

// The coloured form of a piece of line text for a file of the given
// lower-cased extension. Tabs are expanded and controls made printable first.
std::string SyntaxLine(std::string_view text, std::string_view ext, const config::Config& cfg,
                       const terminal::Theme& theme);

struct DrawnLine {
  std::string Text;
  int64_t Width = 0;  // cells, colour sequences not counted
};

// Code points [start, end) of line `line` drawn with find, selection or syntax
// colouring. `line` must be a valid line index. `find` is the find prompt
// compiled once for the frame (compiled here when absent).
DrawnLine RenderBufferLine(const app::State& state, const config::Config& cfg,
                           const terminal::Theme& theme, const editor::Buffer& buffer, int64_t line, std::string_view ext,
                           int64_t start, int64_t end, const editor::Query* find = nullptr);

// "▸" for a folded header, "▾" for a line that heads a foldable block,
// otherwise a space.
std::string_view FoldMarker(const editor::Buffer& buffer, int64_t line, int64_t tabSize);

// Appends every body row of the editor view and the fold markers' hits.
void renderBody(const app::State& state, const config::Config& cfg, const editor::Buffer& buffer,
                int64_t treeWidth, std::string& out, std::vector<app::FoldHit>& foldHits,
                const Frame& frame);

// Gutter width: 0 without a buffer; digits of the line count + 3 with line
// numbers, otherwise 2 (fold marker and a space).
int64_t GutterWidth(const editor::Buffer* buffer, const config::Config& cfg);

}  // namespace render
