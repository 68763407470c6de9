// The settings record and its file.
//
// Purpose: `Config` holds every user setting with its default; LoadConfig reads
// the settings file once at start and SaveConfig writes the whole record back
// whenever a setting changes. The file lives in the program's private
// configuration folder, which the session file shares.
//
// Key decision: decode key by key into a record that starts as the defaults, so
// one bad value (a text where a number belongs) costs only that setting, not the
// whole file. Rejecting the file on any wrong type was rejected: a hand edit
// with one typo would stop the program. A file that is not a JSON object at all
// is still an error, because rewriting it with defaults would lose whatever the
// user meant to keep.
//
// Numbers are clamped to the ranges below when read, so a hand-edited value
// can never reach arithmetic that overflows or allocates without bound. The
// theme name is checked where it is applied.
//
// Limits: unknown keys are dropped on the next write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace config {

using Env = std::unordered_map<std::string, std::string>;

// Columns per tab stop.
inline constexpr int64_t kMinTabSize = 1;
inline constexpr int64_t kMaxTabSize = 16;
// Explorer width: the panel is never narrower than 12 columns where it is
// drawn (and never wider than half the screen); the upper bound only keeps
// absurd numbers out of the arithmetic.
inline constexpr int64_t kMinTreeWidth = 12;
inline constexpr int64_t kMaxTreeWidth = 4096;

// The names left out of the explorer and the quick-open index by default.
std::vector<std::string> DefaultIgnored();

struct Config {
  int64_t SettingsVersion = 2;
  std::string Theme = "terminal";
  int64_t TabSize = 2;
  bool ShowLineNumbers = true;
  bool WordWrap = true;
  bool FileTree = false;
  bool OpenMarkdownRendered = false;
  bool OpenCsvTable = false;
  bool OpenBinaryHex = true;
  bool OpenDocumentRendered = true;
  bool ExperimentalImagePreview = false;
  bool AutoSave = false;
  bool Outline = false;
  int64_t TreeWidth = 24;
  std::string TreeSort;  // "", "modified" or "ext"
  bool ShowDotfiles = false;
  bool PowerUser = false;
  bool SyntaxColouring = true;  // source files coloured by their grammar
  std::vector<std::string> Ignored = DefaultIgnored();

  bool operator==(const Config&) const = default;
};

// XDG_CONFIG_HOME when set and not empty, else HOME/.config, else ".config"
// (relative to the working directory) when there is no home folder either.
std::string ConfigDir(const Env& env);
// ConfigDir/vok/settings.json
std::string ConfigPath(const Env& env);
// ConfigDir/vok/session.json
std::string SessionPath(const Env& env);

// The settings file's exact text for `cfg`: keys in declaration order,
// two-space indentation, one trailing newline.
std::string Encode(const Config& cfg);

struct Loaded {
  Config config;       // the defaults when loading failed early
  base::Status status;
};

// Reads the settings, creating the file with the defaults when it is missing
// and migrating files written before the format was versioned.
Loaded LoadConfig(const Env& env);

// Writes the whole record to the settings file, privately and atomically.
base::Status SaveConfig(const Env& env, const Config& cfg);

}  // namespace config
