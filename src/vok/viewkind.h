// The kinds of view a tab can show in place of its editable text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace vok {

// What a tab shows in place of its editable text; kNone is the text itself.
enum class viewKind : uint8_t { kNone, kHex, kCsv, kTsv, kMarkdown, kDocument, kImage };

// "", "hex", "csv", "tsv", "markdown", "document" or "image", for diagnostics and tests.
std::string_view viewKindName(viewKind kind);
std::ostream& operator<<(std::ostream& os, viewKind kind);

// The spreadsheet views (csv and tsv) and the rendered ones with an outline.
inline bool isTableKind(viewKind kind) {
  return kind == viewKind::kCsv || kind == viewKind::kTsv;
}
inline bool isRenderedKind(viewKind kind) {
  return kind == viewKind::kMarkdown || kind == viewKind::kDocument;
}

}  // namespace vok
