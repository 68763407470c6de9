// Writing the files the user edits, and moving files without replacing others.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

// Writes `data` over the file at `path` in place, keeping its inode, owner,
// permissions and hard links (created with `mode` when missing). The space
// for a longer text is reserved before the first byte is overwritten and the
// file is cut to length only after all data is written, so a full disk makes
// the save fail with the old content still intact. The data is flushed to
// disk before success is reported.
base::Status WriteFileInPlace(const std::string& path, std::string_view data, int mode);

// Creates `path` only when nothing exists there, writes `data`, and removes
// the new file again on any failure; an existing file is never touched.
base::Status WriteFileExclusive(const std::string& path, std::string_view data, int mode);

// Renames `from` to `to` only when nothing exists at `to`: false (and
// nothing moved) when something does. An existing `to` is never replaced.
base::Result<bool> RenameNoReplace(const std::string& from, const std::string& to);

// Creates a folder and its missing parents with `mode`.
base::Status MakeDirectories(const std::string& path, int mode);

}  // namespace platform
