// PPTX to markdown.
//
// Purpose: the read-only preview of presentations: one section per slide in
// the presentation's order, headed by the slide title (or "Slide N" by
// position), with text boxes as paragraphs, placeholder text as bullet lists
// and tables as pipe tables, slides separated by thematic breaks.
//
// Key decision: the slide order comes from the presentation part and its
// relationships; when those are missing or name no existing slide, the slide
// files are taken in numeric order of their names. Rejected: numeric order
// always, which shows reordered decks wrongly.
//
// Limits: only one slide's tree is in memory at a time; slide masters,
// layouts, notes and charts are not read.
#pragma once

#include <memory>

#include "convert/converter.h"

namespace convert::pptx {

// The ".pptx" converter; the password is ignored.
std::shared_ptr<const Converter> NewConverter();

}  // namespace convert::pptx
