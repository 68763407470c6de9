// Listing one folder with the kind of each entry, without a stat per entry
// where the file system reports kinds in the listing itself.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class EntryKind { kDirectory, kRegular, kOther };

struct DirEntry {
  std::string Name;
  EntryKind Kind = EntryKind::kOther;  // of the entry itself: a link is kOther
};

// Appends the entries of `dir` (without "." and "..") to `out`, in the order
// the file system gives them. False when the folder cannot be opened; a read
// error part way keeps what was listed.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out);

}  // namespace platform
