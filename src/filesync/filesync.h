// Has the file behind an open buffer changed on disk, and what to do about it.
//
// A cheap identity of the file (device, inode, size, modification and change
// times) is kept as a signature text; the file is read only when the
// signature moved, so the 750 ms check of every open tab costs one stat per
// file. The reconciliation keeps local edits whenever both sides changed and
// reports a conflict or a deletion once, rather than ever overwriting the
// buffer or the file on its own. Disk access goes through FileSystem so the
// rules are tested without touching a disk.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "editor/buffer.h"

namespace filesync {

struct StatResult {
  uint64_t Dev = 0;
  uint64_t Ino = 0;
  int64_t Size = 0;
  int64_t MtimeNs = 0;
  int64_t CtimeNs = 0;
  bool IsDir = false;
  bool IsRegular = false;
};

// Matched by Is() on errors of a path that does not exist.
extern const base::Error ErrNotExist;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual base::Result<std::string> ReadFile(const std::string& path) const = 0;
  virtual base::Result<StatResult> Stat(const std::string& path) const = 0;
};

class OSFileSystem : public FileSystem {
 public:
  base::Result<std::string> ReadFile(const std::string& path) const override;
  base::Result<StatResult> Stat(const std::string& path) const override;
};

// "dev:ino:size:mtime:ctime" in decimal.
std::string Signature(const StatResult& st);

inline constexpr char kMissing[] = "missing";

struct Snapshot {
  bool exists = false;
  std::optional<std::string> text;  // absent when unchanged, missing or failed
  std::string signature;
  bool unchanged = false;
  std::optional<base::Error> err;
};

// Reads the file's signature and, unless it equals `known`, its text.
Snapshot ReadDiskSnapshot(const std::string& path, const FileSystem& fs, std::string_view known);

// What a reconcile found, for the message it shows; kNone reports nothing.
enum class Outcome : uint8_t {
  kNone,
  kError,
  kBaseline,
  kMatched,
  kDeleted,
  kReverted,
  kReloaded,
  kConflict,
};

// "error", "baseline", "matched", "missing", "reverted", "reloaded",
// "conflict", or "" for kNone.
std::string_view OutcomeName(Outcome o);
std::ostream& operator<<(std::ostream& os, Outcome o);

struct Reconciled {
  bool changed = false;
  Outcome outcome = Outcome::kNone;
  std::optional<base::Error> err;
};

Reconciled ReconcileDiskSnapshot(editor::Buffer& buffer, const Snapshot& snap, int64_t tabSize);

}  // namespace filesync
