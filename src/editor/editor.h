// Package editor: the text buffer of a tab and everything that edits, folds,
// wraps and searches it. It does no input or output and knows nothing of the
// terminal.
//
// Key decision: the lines are a persistent tree of immutable chunks of line
// views into shared text blocks (lines.h). Loading a file costs its bytes plus
// 8 bytes per line, an edit copies a few kilobytes whatever the file size,
// and an undo snapshot is a pointer copy. The rejected alternative, a plain
// vector of strings copied per snapshot, costs a full copy of the line list
// on every keystroke and doubles memory on load — unusable on logs of
// hundreds of megabytes.
//
// The same sharing lets the dirty check and the wrap layout cache per-chunk
// results: unchanged chunks are recognised by identity, so per-frame work
// does not grow with the file.
//
// A file comes back byte for byte: lines keep their endings (the text's own
// recorded once, a line's own only where it differs), and an edit splices
// bytes, so a byte that is not UTF-8 outside the edited range keeps its
// value. Rebuilding cut lines from their code points, the simpler rule,
// was rejected: it rewrote every such byte as U+FFFD and every CRLF as LF.
//
// Known limits: columns count code points, not grapheme clusters; the undo
// history keeps at most 500 steps and no merging of consecutive edits.
#pragma once

#include "editor/buffer.h"  // IWYU pragma: export
#include "editor/fold.h"    // IWYU pragma: export
#include "editor/layout.h"  // IWYU pragma: export
#include "editor/lines.h"   // IWYU pragma: export
#include "editor/records.h" // IWYU pragma: export
#include "editor/search.h"  // IWYU pragma: export
#include "editor/wrap.h"    // IWYU pragma: export
