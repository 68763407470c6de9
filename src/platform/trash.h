// File-system primitives behind the trash (see trash/trash.h for the rules).
//
// Each call returns 0 or the errno value of the failing system call, because
// the trash reports refusals with that code. The rules themselves (which trash
// folder, the info file's text, unique names) live in the trash package; this
// layer only wraps the POSIX calls so another platform can replace it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform::trashfs {

struct Node {
  uint64_t device = 0;
  uint32_t owner = 0;
  bool isDir = false;
  bool isSymlink = false;
  bool sticky = false;
};

// lstat: describes the entry itself, never a symlink's target.
int Lstat(const std::string& path, Node* out);
// stat: follows symlinks.
int Stat(const std::string& path, Node* out);
// The canonical absolute form of an existing directory (realpath).
int ResolveDir(const std::string& dir, std::string* out);
// The mount point holding `realDir` (an absolute canonical path): the highest
// ancestor still on the same device.
int MountTop(const std::string& realDir, std::string* out);
// mkdir -p with `mode` for every folder it creates. An existing directory is
// fine; an existing non-directory gives ENOTDIR.
int MakeDirs(const std::string& path, unsigned mode);
// Creates `path` only when it does not exist (O_EXCL, never through a
// symlink) and writes `content`. A failed write removes the half-made file.
int CreateExclusive(const std::string& path, std::string_view content, unsigned mode);
// rename() that never replaces an existing `to` (EEXIST instead).
int RenameNoReplace(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);
uint32_t CurrentUid();
// "YYYY-MM-DDThh:mm:ss" in local time.
std::string LocalTimestamp(std::time_t when);

}  // namespace platform::trashfs
