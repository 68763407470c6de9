// The explorer's rows: a folder on disk as a flat, ordered list.
//
// Purpose: list the root's entries and, below every expanded folder, its own
// entries one level deeper, hiding ignored names and (unless asked) names that
// begin with ".", ordered by name, by extension or by modification time.
//
// Key decision: read one level per visit and only below folders the caller has
// expanded, so a huge workspace costs only what is on screen. A full recursive
// walk kept in memory was rejected: it would read node_modules-sized trees that
// nobody opens and would need its own invalidation.
//
// Limits: symbolic links, devices, pipes and sockets are not listed (a link to a
// folder cannot be entered from here). An unreadable folder looks empty; the
// listing never reports an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace filetree {

using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

// One item of one folder as read from disk.
struct DirItem {
  std::string Name;
  bool IsDir = false;
  Time ModTime{};  // the zero time when the item's information could not be read

  bool operator==(const DirItem&) const = default;
};

// One explorer row.
struct Entry {
  std::string Rel;   // relative to the listed root, "/"-separated
  std::string Name;  // last element of Rel
  int64_t Depth = 0;
  bool IsDir = false;
  bool Collapsed = false;  // a folder that is not expanded; false for files
  std::string Path;        // root joined with Rel for files; empty for folders

  bool operator==(const Entry&) const = default;
};

using DirReader = std::function<base::Result<std::vector<DirItem>>(const std::string& dir)>;

// The folders and regular files of `dir` in byte order of their names, with
// their modification times.
base::Result<std::vector<DirItem>> OSReadDir(const std::string& dir);

// The rows under `root` in display order. `expanded` maps a folder's Rel to
// true when its rows are shown; `sortOrder` is "", "ext" or "modified" (any
// other value sorts by name); `reader` defaults to OSReadDir.
std::vector<Entry> LazyEntries(const std::string& root,
                               const std::unordered_map<std::string, bool>& expanded,
                               const std::vector<std::string>& ignored, bool showDotfiles,
                               std::string_view sortOrder, const DirReader& reader = nullptr);

// Name order: lower-cased names first, then the names as they are, both
// byte-wise. True when `a` sorts before `b`.
bool compareNames(std::string_view a, std::string_view b);

}  // namespace filetree
