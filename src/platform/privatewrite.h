// The temporary file of a private atomic write: created new, readable by its
// owner only, and moved over its target in one step.
//
// On POSIX the file is made with O_EXCL at permission 0600 and renamed over
// the target. On Windows it is made with CREATE_NEW and a security
// descriptor that grants the owner alone access, and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING replaces the target; ReplaceFileW was rejected
// because it carries the old file's access list over to the new one, which
// would undo the owner-only rule for a file that was once readable by others.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

class PrivateTempFile {
 public:
  // The identity of "something already has that name" in Create's error.
  static const base::Error& ErrExists();

  // Creates `path`, which must not exist. Errors: "open PATH: reason",
  // "chmod PATH: reason".
  static base::Result<PrivateTempFile> Create(const std::string& path);

  PrivateTempFile(PrivateTempFile&& other) noexcept;
  PrivateTempFile& operator=(PrivateTempFile&&) = delete;
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  // Closes the file if it is still open and removes its name, errors
  // ignored: after ReplaceInto the name is gone and this does nothing.
  ~PrivateTempFile();

  const std::string& path() const { return path_; }
  base::Status Write(std::string_view bytes);  // "write PATH: reason"
  base::Status Sync();                         // "sync PATH: reason"
  base::Status Close();                        // "close PATH: reason"
  // Moves the closed file over `target`, replacing what is there in one
  // step. "rename PATH TARGET: reason".
  base::Status ReplaceInto(const std::string& target);

 private:
  PrivateTempFile(long long handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  long long handle_;  // a descriptor, or a file handle on Windows; -1 when closed
  std::string path_;
};

}  // namespace platform
