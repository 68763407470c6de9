/*
 * Condenses a file's stat into a signature text, reads the contents only when that text differs
 * from the one passed in, and settles the resulting Snapshot against an editor buffer. The
 * buffer's disk signature, last disk text, dirty flag and two external flags carry the state from
 * one pass to the next. A snapshot must be taken first, and an empty buffer signature makes it the
 * baseline that later ones are compared with.
 */
#include "filesync/filesync.h"

#include <ostream>

#include "platform/fileinfo.h"

namespace filesync {

const base::Error ErrNotExist = base::Error::New("file does not exist");

namespace {

// The platform reports "nothing there" with its own identity; callers of this
// package compare with ErrNotExist.
base::Error rewrap(const base::Error& e) {
  if (e.Is(platform::ErrNotExist)) return base::Error::Wrap(e.message(), ErrNotExist);
  return e;
}

}  // namespace

base::Result<std::string> OSFileSystem::ReadFile(const std::string& path) const {
  base::Result<std::string> text = platform::ReadRegularFile(path);
  if (!text.ok()) return rewrap(text.error());
  return text;
}

base::Result<StatResult> OSFileSystem::Stat(const std::string& path) const {
  base::Result<platform::FileInfo> st = platform::Stat(path);
  if (!st.ok()) return rewrap(st.error());
  StatResult r;
  r.Dev = st->Dev;
  r.Ino = st->Ino;
  r.Size = st->Size;
  r.MtimeNs = st->MtimeNs;
  r.CtimeNs = st->CtimeNs;
  r.IsDir = st->IsDir;
  r.IsRegular = st->IsRegular;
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
    // A missing file is a finding, not a failure, so err stays empty and the reconcile can treat
    // it as a deletion; other errors fill err.
    if (st.error().Is(ErrNotExist)) {
      snap.signature = kMissing;
    } else {
      snap.signature = "error:" + st.error().message();
      snap.err = st.error();
    }
    return snap;
  }
  snap.signature = Signature(*st);
  // An empty known forces a read. On a match text stays absent, so a reader must test unchanged
  // before using it.
  if (!known.empty() && known == snap.signature) {
    snap.exists = true;
    snap.unchanged = true;
    return snap;
  }
  base::Result<std::string> text = fs.ReadFile(path);
  if (!text.ok()) {
    // The file can vanish between the stat and this read, so the signature already stored is
    // replaced.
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
  // With a flag raised, an equal signature is not enough to stop: the buffer itself may have been
  // edited to match the disk.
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
    // Only a file whose text was once seen counts as deleted; a path missing since the baseline
    // stays quiet.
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
  // The disk is back at the last text taken from it, or only its times moved; Dirty stays, as
  // local edits still differ.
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
  // DiskText keeps the older text, so a disk that returns to it is recognised as reverted. Another
  // change during a conflict is not reported again.
  b.ExternalChange = true;
  b.ExternalMissing = false;
  if (!wasConflict || wasMissing) report(Outcome::kConflict);
  return r;
}

}  // namespace filesync
