// The terminal layer: what the program prints and what it reads.
//
// - text.h: sanitising outside text, clipping it to a width in cells, and the
//   few escape sequences built from values (cursor moves, window title).
// - theme.h: the built-in colour themes and the active one.
// - input.h: raw input bytes to key, mouse, wheel and paste events.
//
// Key decision: everything here is pure string in, string out (the decoder
// takes bytes and returns events, and is told by its caller when input went
// quiet). No I/O and no clock live in this package, so every rule can be
// tested by feeding bytes. The rejected alternative, a terminal object that
// owns the file descriptors and timers, would tie the rules to a live tty.
//
// Known limits: widths follow a fixed table rather than a terminal's own
// idea of ambiguous-width symbols; the decoder knows the common xterm-style
// and keyboard-protocol forms only, and other sequences arrive as ESC
// followed by their characters as text.
#pragma once

#include "terminal/input.h"  // IWYU pragma: export
#include "terminal/text.h"   // IWYU pragma: export
#include "terminal/theme.h"  // IWYU pragma: export
