// Facts about one file, reading one whole, and keeping one private: the file
// calls that the packages inspecting files share, so they hold no system
// calls of their own.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace platform {

struct FileInfo {
  uint64_t Dev = 0;  // 0 on Windows, like Ino and CtimeNs
  uint64_t Ino = 0;
  int64_t Size = 0;
  int64_t MtimeNs = 0;  // nanoseconds since 1970-01-01 UTC
  int64_t CtimeNs = 0;
  bool IsDir = false;
  bool IsRegular = false;  // a plain file: not a folder, link, pipe, socket or device
  bool IsSymlink = false;  // only from Lstat (a reparse point on Windows)
};

// The identity of "nothing at that path" in the errors below (Error::Is).
extern const base::Error ErrNotExist;

// Errors read "stat PATH: reason".
base::Result<FileInfo> Stat(const std::string& path);   // follows links
base::Result<FileInfo> Lstat(const std::string& path);  // the entry itself

// Reads a regular file whole. A folder or a special file is refused without
// waiting on it (a named pipe that took a file's place never blocks the
// editor). Errors read "open PATH: reason", "read PATH: reason".
base::Result<std::string> ReadRegularFile(const std::string& path);

// Gives only the current user access: permission 0600 for a file and 0700
// for a folder on POSIX; on Windows a protected access list that grants the
// owner alone full control. The error is the system's reason alone; callers
// word it.
base::Status MakePrivate(const std::string& path, bool directory);

}  // namespace platform
