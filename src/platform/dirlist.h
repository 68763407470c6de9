// Listing one folder with the kind of each entry, without a stat per entry
// where the file system reports kinds in the listing itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace platform {

enum class EntryKind { kDirectory, kRegular, kOther };

struct DirEntry {
  std::string Name;
  EntryKind Kind = EntryKind::kOther;  // of the entry itself: a link is kOther
  bool HasTime = false;  // MtimeNs was read (ReadDirectory with times)
  int64_t MtimeNs = 0;   // modification time, nanoseconds since 1970-01-01 UTC
};

// Appends the entries of `dir` (without "." and "..") to `out`, in the order
// the file system gives them. False when the folder cannot be opened; a read
// error part way keeps what was listed.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out);

// The entries of `dir` that are folders or regular files (links, devices and
// pipes are left out), each with its modification time when `withTimes` and
// the time can be read. Errors: "open DIR: reason", "readdir DIR: reason".
base::Result<std::vector<DirEntry>> ReadDirectory(const std::string& dir, bool withTimes);

}  // namespace platform
