// The session file: for each workspace folder, the open tabs with their
// cursor, scroll, folds and view modes, and the text of unsaved tabs.
//
// One JSON file holds every workspace, keyed by the absolute workspace path,
// so a save re-reads the file and carries the other workspaces over. The file
// is replaced atomically (a kill at any moment leaves the old or the new
// file, never a torn one), and anything unreadable, foreign or malformed is
// treated as an empty session rather than an error: losing a remembered tab
// list is better than refusing to start.
//
// The unsaved text of a tab can be as large as the files being edited, so
// the file is written as a stream: the texts are escaped piece by piece
// straight into the temporary file instead of being copied into a JSON value
// and then into one encoded string (three copies of a 100 MB buffer, and
// seconds of work). A save also remembers what it wrote, so that the next
// save of the same process reads the file back only when someone else
// replaced it meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "config/config.h"

namespace session {

using Json = nlohmann::json;

inline constexpr int kVersion = 1;

// The snapshot stored for `workspace`, or none when the file is absent,
// unreadable, malformed, of another version, or has no entry for it.
std::optional<Json> LoadWorkspaceSession(std::string_view workspace, const config::Env& env);

// Stores `snapshot` under `workspace`, keeping the other workspaces.
base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const config::Env& env);

// A text written into the file piece by piece: the function hands every
// piece, in order, to the sink it is given.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& sink)>;

// Stands for texts[index] of SaveWorkspaceSession inside a snapshot.
Json TextRef(size_t index);

// What the last save wrote, kept by the caller between saves.
struct SaveCache {
  std::string identity;  // device, inode, size and times of the file as written
  std::string workspace;  // the key written
  Json others = Json::object();  // the other workspaces, as carried over
};

// SaveWorkspaceSession with large texts streamed from `texts` (referred to
// by TextRef values in the snapshot). With a cache, a file that is still the
// one the last save wrote is not read again.
base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const std::vector<TextPieces>& texts, const config::Env& env,
                                  SaveCache* cache = nullptr);

// The text of `file` exactly as Json::dump with two-space
// indentation and a newline would give it (texts streamed in place of their
// TextRef values), handed to `out` in pieces. Each invalid UTF-8 byte
// becomes one U+FFFD, so a restored line has the columns the editor counted.
base::Status WriteSessionText(const Json& file, const std::vector<TextPieces>& texts,
                              const std::function<base::Status(std::string_view)>& out);

// The workspace key: the absolute, cleaned path.
std::string WorkspaceKey(std::string_view workspace);

}  // namespace session
