// Private, atomic writes for the program's own files (settings, session).
//
// Purpose: a reader never sees a half-written settings or session file, and
// only the user can read them: folders are 0700, files 0600.
//
// Key decision: write a temporary file beside the target, sync it, then
// rename it over the target. Writing the target in place was rejected: a
// crash or a full disk halfway through would destroy the only copy of the
// user's unsaved text. Every failure removes the temporary file, and the
// target is untouched until the final rename.
//
// Limits: the folder itself is not synced after the rename, so after a power
// loss the old file may come back (whole, never mixed). Two writers racing for
// one path each write their own temporary file; the last rename wins.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace privatefile {

// Creates the folder containing `path` (and any missing parents) with
// permission 0700, and sets the folder's permission to 0700 even when it
// already existed.
base::Status EnsureDir(std::string_view path);

// Replaces the file at `path` with `bytes` through the temporary file
// "." + base name + ".<random>.tmp" in the same folder, created exclusively
// with permission 0600, synced and renamed into place.
base::Status WriteAtomic(std::string_view path, std::string_view bytes);

// Writes one piece of the new content; an error ends the write.
using PieceWriter = std::function<base::Status(std::string_view piece)>;

// WriteAtomic with the content produced piece by piece, so that a large file
// is never held in memory whole. `produce` hands every piece to the writer it
// is given; when it returns an error (its own or the writer's), the temporary
// file is removed and the target stays as it was.
base::Status WriteAtomicWith(std::string_view path,
                             const std::function<base::Status(const PieceWriter&)>& produce);

}  // namespace privatefile
