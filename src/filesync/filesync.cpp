#include "filesync/filesync.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace filesync {

const base::Error ErrNotExist = base::Error::New("file does not exist");

namespace {

base::Error pathError(const char* op, const std::string& path, int err) {
  std::string msg = std::string(op) + " " + path + ": " + ::strerror(err);
  if (err == ENOENT) return base::Error::Wrap(msg, ErrNotExist);
  return base::Error::New(msg);
}

}  // namespace

namespace {

// A big file is read into fresh memory, and touching it page by page costs
// more than the copy itself; asking for huge pages makes that 512 times fewer
// faults. Only a hint: where the system does not give them, nothing changes.
void adviseHugePages(char* data, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size < 2 * kHuge) return;
  const auto start = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

base::Result<std::string> OSFileSystem::ReadFile(const std::string& path) const {
  // O_NONBLOCK: opening a named pipe that took the file's place must not wait
  // for a writer and freeze the editor; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return pathError("open", path, errno);
  struct stat st;
  std::string out;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return pathError("stat", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return pathError("read", path, EISDIR);
    return base::Error::New("read " + path + ": not a regular file");
  }
  if (st.st_size > 0) {
    out.reserve(static_cast<size_t>(st.st_size));
    adviseHugePages(out.data(), out.capacity());
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return pathError("read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Result<StatResult> OSFileSystem::Stat(const std::string& path) const {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return pathError("stat", path, errno);
  StatResult r;
  r.Dev = static_cast<uint64_t>(st.st_dev);
  r.Ino = static_cast<uint64_t>(st.st_ino);
  r.Size = static_cast<int64_t>(st.st_size);
  r.MtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  r.CtimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  r.IsDir = S_ISDIR(st.st_mode);
  r.IsRegular = S_ISREG(st.st_mode);
  return r;
}

std::string Signature(const StatResult& st) {
  return std::to_string(st.Dev) + ":" + std::to_string(st.Ino) + ":" + std::to_string(st.Size) +
         ":" + std::to_string(st.MtimeNs) + ":" + std::to_string(st.CtimeNs);
}

Snapshot ReadDiskSnapshot(const std::string& path, const FileSystem& fs, std::string_view known) {
  Snapshot snap;
  base::Result<StatResult> st = fs.Stat(path);
  if (!st.ok()) {
    if (st.error().Is(ErrNotExist)) {
      snap.signature = kMissing;
    } else {
      snap.signature = "error:" + st.error().message();
      snap.err = st.error();
    }
    return snap;
  }
  snap.signature = Signature(*st);
  if (!known.empty() && known == snap.signature) {
    snap.exists = true;
    snap.unchanged = true;
    return snap;
  }
  base::Result<std::string> text = fs.ReadFile(path);
  if (!text.ok()) {
    if (text.error().Is(ErrNotExist)) {
      snap.signature = kMissing;
    } else {
      snap.signature = "error:" + text.error().message();
      snap.err = text.error();
    }
    return snap;
  }
  snap.exists = true;
  snap.text = std::move(*text);
  return snap;
}

std::string_view OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::kNone: return "";
    case Outcome::kError: return "error";
    case Outcome::kBaseline: return "baseline";
    case Outcome::kMatched: return "matched";
    case Outcome::kDeleted: return "missing";
    case Outcome::kReverted: return "reverted";
    case Outcome::kReloaded: return "reloaded";
    case Outcome::kConflict: return "conflict";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, Outcome o) { return os << '"' << OutcomeName(o) << '"'; }

Reconciled ReconcileDiskSnapshot(editor::Buffer& b, const Snapshot& snap, int64_t tabSize) {
  Reconciled r;
  if (snap.err) {
    r.outcome = Outcome::kError;
    r.err = snap.err;
    return r;
  }
  if (snap.unchanged) return r;
  if (b.DiskSignature.empty()) {
    b.DiskSignature = snap.signature;
    if (snap.exists && snap.text) {
      b.DiskText = editor::SharedText(*snap.text);
    } else {
      b.DiskText.reset();
    }
    b.ExternalChange = b.ExternalMissing = false;
    r.outcome = Outcome::kBaseline;
    return r;
  }
  if (snap.signature == b.DiskSignature && !b.ExternalChange && !b.ExternalMissing) return r;

  b.DiskSignature = snap.signature;
  const bool wasConflict = b.ExternalChange;
  const bool wasMissing = b.ExternalMissing;
  auto report = [&](Outcome outcome) {
    r.changed = true;
    r.outcome = outcome;
  };
  if (!snap.exists) {
    b.ExternalChange = false;
    b.ExternalMissing = b.DiskText.has_value();
    if (b.DiskText) {
      b.Dirty = true;
      if (!wasMissing) report(Outcome::kDeleted);
    }
    return r;
  }
  const std::string& disk = *snap.text;
  if (b.Lines.EqualsText(disk)) {
    bool wasDirty = b.Dirty;
    b.Dirty = false;
    b.DiskText = editor::SharedText(disk);
    b.ExternalChange = b.ExternalMissing = false;
    if (wasDirty || wasConflict || wasMissing) report(Outcome::kMatched);
    return r;
  }
  if (b.DiskText && b.DiskText->view() == disk) {
    b.ExternalChange = b.ExternalMissing = false;
    if (wasConflict || wasMissing) report(Outcome::kReverted);
    return r;
  }
  if (!b.Dirty) {
    b.ReplaceFromDisk(editor::SharedText(disk), tabSize);
    b.DiskSignature = snap.signature;
    report(Outcome::kReloaded);
    return r;
  }
  b.ExternalChange = true;
  b.ExternalMissing = false;
  if (!wasConflict || wasMissing) report(Outcome::kConflict);
  return r;
}

}  // namespace filesync
