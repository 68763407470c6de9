// The session file: for each workspace folder, the open tabs with their
// cursor, scroll, folds and view modes, and the text of unsaved tabs.
//
// One JSON file holds every workspace, keyed by the absolute workspace path,
// so a save re-reads the file and carries the other workspaces over. The file
// is replaced atomically (a kill at any moment leaves the old or the new
// file, never a torn one), and anything unreadable, foreign or malformed is
// treated as an empty session rather than an error: losing a remembered tab
// list is better than refusing to start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The workspace key: the absolute, cleaned path.
std::string WorkspaceKey(std::string_view workspace);

}  // namespace session
