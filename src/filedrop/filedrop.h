// Dropped files: a file dragged onto the terminal window arrives as its path,
// typed or pasted into the input. These functions tell such a path from text.
//
// Only an existing regular file counts, so a folder path or a path-shaped
// sentence is pasted as text; the cost of a missed drop is a paste the user
// can undo, while a wrong drop would swallow text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filedrop {

// The path a terminal sent for a drop: trimmed, a file:// URL decoded,
// surrounding matching quotes removed, backslash escapes undone. Absent when
// the text cannot be a path (empty, or holding CR, LF or NUL, percent-encoded
// in a URL or not).
std::optional<std::string> decodeTerminalPath(std::string_view text);

// The absolute path of the regular file the text names (relative paths are
// taken against the workspace, or the working directory when it is empty),
// or an empty text.
std::string ResolveDroppedFile(std::string_view text, std::string_view workspace);

}  // namespace filedrop
