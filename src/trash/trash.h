// Moving one file or folder to the desktop trash, so a deletion from the
// explorer can be undone from the system's trash.
//
// Design: this follows the freedesktop.org trash layout (Trash 1.0). A file on the
// same device as the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash) goes there; a file on another file system goes to that
// file system's own trash ($topdir/.Trash/$uid when an administrator prepared
// a sticky .Trash folder, else $topdir/.Trash-$uid). The info file is created
// first with an exclusive create, which is what reserves a unique name, and
// the item is then renamed into files/. A rename never crosses devices: the
// rejected alternative, copy-and-delete into the home trash, can lose data
// half-way and silently fills the home disk, so such a move fails instead.
// A file that could not be trashed is never deleted.
//
// On Windows the file goes to the Recycle Bin instead, through one call of
// the shell's SHFileOperationW (platform/recyclebin.h) with the delete
// operation and FOF_ALLOWUNDO; a non-zero result is the code of the refusal
// and a cancelled operation is "recycle bin move was aborted".
//
// Errors: "recycle bin refused the file (code %d)" with the errno of the
// failing call (the shell's result on Windows); a path holding a NUL fails
// with "invalid argument" before anything is touched. Known limits: no size
// cache (directorysizes) is kept, and a trash folder is never emptied or
// listed here.
#pragma once

#include <string>

#include "base/error.h"

namespace trash {

// Where the home trash lives. Empty fields mean "not set".
struct Environment {
  std::string dataHome;  // XDG_DATA_HOME
  std::string home;      // HOME

  // Reads XDG_DATA_HOME and HOME from the process environment.
  static Environment FromProcess();
};

// Moves the file or folder at `path` to the trash chosen for it.
base::Status Move(const std::string& path);
base::Status Move(const std::string& path, const Environment& env);

#ifndef _WIN32
// The freedesktop layout only (Windows has the shell's recycle bin).

// Escapes a path for the info file's Path= line: every byte other than
// letters, digits, "-", ".", "_", "~" and "/" becomes %XX.
std::string EscapePath(const std::string& path);

// The home trash folder for env, or "" when neither variable gives one.
std::string HomeTrashDir(const Environment& env);
#endif

}  // namespace trash
