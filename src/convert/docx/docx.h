// DOCX to markdown.
//
// Purpose: the read-only preview of Word documents. The document part is read
// into an element tree (convert/office) and rendered block by block into
// simple markdown: headings from paragraph styles and outline levels, flat
// lists with running counters, bold/italic/strike markers, links, image
// placeholders and pipe tables, with tracked changes accepted (insertions
// kept, deletions and moved-away text dropped).
//
// Key decisions: the converter interprets structure, never layout — no
// numbering overrides, merged cells or section breaks — because the preview
// is for reading, and every such rule multiplies the ways a hostile file can
// make the output explode. Rejected: converting through an intermediate
// document model, which would hold twice the tree for no visible gain.
//
// Limits: list levels outside 0..8 are clamped into that range (a negative
// level is level 0); encrypted documents (legacy compound files) are refused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "convert/converter.h"

namespace convert::docx {

// The ".docx" converter; the password is ignored.
std::shared_ptr<const Converter> NewConverter();

// Heading level 1..9 of a style id or name such as "Heading 2", else 0.
int headingLevel(std::string_view text);
// Escapes " ", "(" and ")" so the target stays one markdown link target.
std::string escapeLinkTarget(std::string_view target);

}  // namespace convert::docx
