// Version texts of releases and the comparison behind "Check for updates".
//
// Design: a version is "MAJOR.MINOR.PATCH+YYYYMMDDREV" or a build alone
// ("YYYYMMDDREV", REV being capital letters). The check itself only parses,
// bounds and compares; fetching is a function handed in, so the package knows
// nothing of processes or the network and tests need no server. Rejected
// alternative: semantic-version pre-release rules, which these texts do not
// use and would order "Z" and "AA" wrongly (revisions grow in length, so the
// shorter revision is always the older one).
//
// Limits: the answer must be one version text of at most 128 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace updatecheck {

// At most this many bytes of answer are accepted.
inline constexpr size_t kMaxResponse = 128;

struct parsedVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  bool hasRelease = false;  // the text had a MAJOR.MINOR.PATCH part
  int64_t date = 0;         // YYYYMMDD as a number
  std::string revision;     // the capital letters after the date
  std::string raw;          // the text after trimming and prefix removal

  const std::string& String() const { return raw; }
  // -1, 0 or 1 as this version is older than, equal to or newer than `other`.
  int compare(const parsedVersion& other) const;
};

// Parses a version text, accepting surrounding white space and the prefixes
// "vok " and "v".
base::Result<parsedVersion> parseVersion(std::string_view text);

enum class Relation : int {
  UpToDate = 0,         // the published version is the running one
  UpdateAvailable = 1,  // the published version is newer
  Ahead = 2,            // the running version is newer than the published one
};

struct Result {
  std::string Current;  // the running version's raw text
  std::string Latest;   // the published version's raw text
  updatecheck::Relation Relation = updatecheck::Relation::UpToDate;
};

// Fetches the bytes at a URL.
using FetchFunc = std::function<base::Result<std::string>(const std::string& url)>;

// Fetches the published version from `url` and compares it with `current`.
base::Result<Result> Check(const FetchFunc& fetch, const std::string& url, const std::string& current);

// Go-style %q quoting: double quotes, backslash escapes, \xHH for bytes that
// are not valid UTF-8 and escapes for control characters.
std::string Quote(std::string_view text);

}  // namespace updatecheck
