// Package render: one complete screen image per redraw.
//
// RenderFrame is a function from the application state, the settings and the
// layout record (Frame, filled by the viewport pass) to a single string that
// repaints the whole terminal, plus the clickable areas recorded while
// drawing. The shell writes the string in one write and copies the hits into
// State for the mouse handling. Whatever else drawing needs from outside —
// the home folder, the theme's colours — travels in Frame too, so the package
// reads no environment and no global state, and links nothing of the platform.
//
// Key decision: every frame is composed whole, from nothing, with no cache of
// earlier frames in this package. That keeps the drawing free of
// invalidation logic; the price is that composing a frame must stay cheap, so
// nothing here walks a whole file: the body touches only the lines and visual
// rows on screen (positions in the visible-row list are found by binary
// search, find matches of a row likewise), and fold markers look only as far
// as the first non-blank line below a header. What reaches the terminal is
// another matter: FrameWriter (writer.h) sends only the cells that differ
// from the frame the terminal already shows.
//
// Known limits: text is cut on code-point boundaries, so a wide character can
// leave one cell of a row unused. Syntax colours arrive as spans per line
// (package syntax); this package only paints them.
#pragma once

#include "render/about.h"     // IWYU pragma: export
#include "render/body.h"      // IWYU pragma: export
#include "render/explorer.h"  // IWYU pragma: export
#include "render/find.h"      // IWYU pragma: export
#include "render/frame.h"     // IWYU pragma: export
#include "render/preview.h"   // IWYU pragma: export
#include "render/status.h"    // IWYU pragma: export
#include "render/toolbar.h"   // IWYU pragma: export
