// The editor body: gutter, syntax colours, selection and find highlights.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "editor/editor.h"
#include "editor/search.h"
#include "syntax/syntax.h"
#include "terminal/theme.h"

namespace render {

struct Frame;

// Every tab becomes exactly TabSize spaces (no tab stops); a TabSize below 1
// draws a tab as one space so the text stays readable.
std::string expandTabs(std::string_view text, const config::Config& cfg);

// The colour sequence a highlight is drawn with, and the one that ends it
// (back to the text colour).
std::string HighlightStart(syntax::Highlight kind, const terminal::Theme& theme);
std::string HighlightEnd(syntax::Highlight kind, const terminal::Theme& theme);

// Bytes [from, to) of `line` drawn with the syntax colours `spans` (spans of
// the whole line; null for none). Tabs are expanded and controls made
// printable inside every piece.
std::string ColouredPiece(std::string_view line, size_t from, size_t to, const syntax::LineSpans* spans,
                          const config::Config& cfg, const terminal::Theme& theme);

struct DrawnLine {
  std::string Text;
  int64_t Width = 0;  // cells, colour sequences not counted
};

// Code points [start, end) of line `line` drawn with find, selection or syntax
// colouring (`spans`, the line's colours, or null). `line` must be a valid
// line index. `find` is the find prompt compiled once for the frame
// (compiled here when absent).
DrawnLine RenderBufferLine(const app::State& state, const config::Config& cfg,
                           const terminal::Theme& theme, const editor::Buffer& buffer, int64_t line,
                           const syntax::LineSpans* spans, int64_t start, int64_t end,
                           const editor::Query* find = nullptr);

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
