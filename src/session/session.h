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
//
// Texts are kept byte for byte. JSON strings hold only UTF-8, so a string
// with other bytes (a Latin-1 file, stray bytes) is written twice: under its
// own key with each bad byte as U+FFFD, which older readers understand, and
// right after it under the same key + "Base64" with the exact bytes.
// ExactText prefers the exact form.
//
// Several running copies share the file, one workspace each. Every
// read-change-rename happens under an advisory lock on "session.json.lock"
// beside it, so no copy renames a file built from a version that another
// copy has replaced meanwhile. A file that exists but cannot be used
// (unreadable, not JSON, nested too deep, another version or shape) may hold
// another workspace's unsaved text, so it is renamed aside, never
// overwritten.
#pragma once

#include <chrono>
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

// Appended to a key whose text is stored exactly in Base64 beside it.
inline constexpr std::string_view kExactSuffix = "Base64";
// Appended to the session path for the lock file.
inline constexpr std::string_view kLockSuffix = ".lock";
// Appended to the session path, with the local date and time, for a file
// that was set aside: "session.json.unreadable-20260915-142501".
inline constexpr std::string_view kSetAsideSuffix = ".unreadable-";

// The snapshot stored for `workspace`, or none when the file is absent,
// unusable, or has no entry for it. An unusable file is first set aside;
// `setAside` then receives its new path.
std::optional<Json> LoadWorkspaceSession(std::string_view workspace, const config::Env& env,
                                         std::string* setAside = nullptr);

// The text under `key` of a tab object, exactly as it was stored: the
// Base64 form when it is there and sound, else the string itself; none when
// `key` holds no string.
std::optional<std::string> ExactText(const Json& object, std::string_view key);

// A text written into the file piece by piece: the function hands every
// piece, in order, to the sink it is given. It may be called more than once.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& sink)>;

// Stands for texts[index] of SaveWorkspaceSession inside a snapshot.
Json TextRef(size_t index);

// What the last save wrote, kept by the caller between saves.
struct SaveCache {
  std::string identity;  // device, inode, size and times of the file as written
  std::string workspace;  // the key written
  Json others = Json::object();  // the other workspaces, as carried over
};

struct SaveOptions {
  // With a cache, a file that is still the one the last save wrote is not read again.
  SaveCache* cache = nullptr;
  // How long to wait for another copy's save; negative waits as long as it takes.
  std::chrono::milliseconds lockWait{-1};
  // Receives the new path of an unusable file that this save set aside.
  std::string* setAside = nullptr;
};

// Stores `snapshot` under `workspace`, keeping the other workspaces. Large
// texts are streamed from `texts` (referred to by TextRef values in the
// snapshot).
base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const std::vector<TextPieces>& texts, const config::Env& env,
                                  const SaveOptions& options = {});
base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const config::Env& env);

// The text of `file` exactly as Json::dump with two-space indentation and a
// newline would give it (texts streamed in place of their TextRef values),
// handed to `out` in pieces, except for strings that are not UTF-8: each
// invalid byte becomes one U+FFFD, so a line has the columns the editor
// counted, and inside an object the exact bytes follow under key + "Base64".
base::Status WriteSessionText(const Json& file, const std::vector<TextPieces>& texts,
                              const std::function<base::Status(std::string_view)>& out);

// The workspace key: the absolute, cleaned path, as valid UTF-8 (each bad
// byte U+FFFD), since JSON keys hold nothing else.
std::string WorkspaceKey(std::string_view workspace);

}  // namespace session
