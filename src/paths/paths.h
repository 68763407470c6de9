// Paths as the user types them and as the screen shows them.
//
// Purpose: turn the launch argument and save-as entries into absolute paths,
// and absolute paths into short display forms: relative to the workspace when
// inside it, "~/..." when inside the home folder, absolute otherwise.
//
// Key decision: everything is lexical (paths/filepath.h) and only the working
// directory is asked of the operating system. Resolving symbolic links with
// realpath was rejected: it touches the disk on every frame that shows a path
// and turns a linked workspace into a foreign-looking absolute path.
//
// Limits: a workspace reached through a symbolic link and the same folder named
// by its real path are different folders here. An empty home folder means "no
// home folder": nothing is shown relative to it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "paths/filepath.h"

namespace paths {

using Env = std::unordered_map<std::string, std::string>;

// The absolute path that the program starts on: `arg` ("." when empty) taken
// against INIT_CWD when that is set and not empty, else against `cwd`.
std::string ResolveLaunchPath(std::string_view arg, const Env& env, std::string_view cwd);

// The short form of `path`: relative to `workspace` when inside it, its base
// name when it is the workspace itself, "~/..." when inside `home`, absolute
// otherwise.
std::string DisplayPath(std::string_view path, std::string_view workspace, std::string_view home);

// The short form of folder `dir`: "~" for the home folder, "~/..." inside it,
// absolute otherwise.
std::string DisplayDirectory(std::string_view dir, std::string_view home);

// Splits a save-as entry typed against `base` into (folder, file name). An
// empty entry, or one ending in "/" or "\", names a folder only and gives an
// empty file name. A leading "~/" (or "~\" on Windows), or "~" alone, stands
// for the home folder, as the program itself shows paths there (never when
// `home` is empty).
std::pair<std::string, std::string> SaveTargetFor(std::string_view base, std::string_view entry,
                                                  std::string_view home);

// The entry with a leading "~/" (or a lone "~", which then ends in the separator)
// spelt out as `home`; unchanged when it has none or `home` is empty.
std::string ExpandHome(std::string_view entry, std::string_view home);

// The entry after choosing `folder` in the save-as prompt: the file name typed
// after the entry's last separator is carried over to the new folder, which
// ends in the platform's own.
std::string CompleteDirectory(std::string_view entry, std::string_view folder);

// Every folder that the relative file paths live in, parents included, each
// once, in ascending byte order.
std::vector<std::string> DirectoriesFrom(const std::vector<std::string>& relPaths);

}  // namespace paths
