/*
 * Walks a folder tree into a list of files and defines the order of that list. Scanner recurses
 * and emits files one at a time; ScanFiles() collects them into one list, while
 * ScanFilesInBatches() groups them by count and time and can be stopped through a flag.
 * CompareNames() and WalkOrderLess() state the same order for names and relative paths, so a
 * change to sortNames() or to the folders-first rule in scan() has to be made there too.
 */
#include "overlays/files.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "base/utf8.h"
#include "paths/filepath.h"
#include "platform/dirlist.h"

namespace overlays {

namespace {

// The key is worked out once per entry, so sorting does not lower-case names again at each
// comparison.
struct Name {
  std::string name;
  std::string key;  // base::LowerCase(name)
};

void sortNames(std::vector<Name>& names) {
  std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.name < b.name;
  });
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && paths::IsSeparator(dir.back())) return dir + name;
  return dir + paths::kSeparator + name;
}

std::string joinRel(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + paths::kSeparator + name;
}

// Borrows the config and the flag, so it must not outlive either. A null flag means the walk
// cannot be stopped.
class Scanner {
 public:
  using Emit = std::function<void(app::FileEntry)>;
  Scanner(const config::Config& cfg, const std::atomic<bool>* cancelled, Emit emit)
      : cfg_(cfg), cancelled_(cancelled), emit_(std::move(emit)) {}

  // False when cancelled on the way.
  bool scan(const std::string& dir, const std::string& rel) {
    // Looked at once per folder: after a cancel, a folder already being listed may still emit its
    // files.
    if (cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed)) return false;
    std::vector<platform::DirEntry> entries;
    // An unreadable folder ends only this branch. False is kept for cancelling, because it unwinds
    // the whole recursion.
    if (!platform::ListDirectory(dir, entries)) return true;
    std::vector<Name> folders;
    std::vector<Name> files;
    for (platform::DirEntry& e : entries) {
      if (e.Kind == platform::EntryKind::kOther || skipped(e.Name)) continue;
      // Made before e.Name is moved from below.
      std::string key = base::LowerCase(e.Name);
      auto& group = e.Kind == platform::EntryKind::kDirectory ? folders : files;
      group.push_back({std::move(e.Name), std::move(key)});
    }
    sortNames(folders);
    sortNames(files);
    for (const Name& f : folders) {
      if (!scan(joinPath(dir, f.name), joinRel(rel, f.name))) return false;
    }
    for (Name& f : files) emit_(app::FileEntry{joinPath(dir, f.name), joinRel(rel, f.name)});
    return true;
  }

 private:
  bool skipped(const std::string& name) const {
    if (!cfg_.ShowDotfiles && !name.empty() && name[0] == '.') return true;
    return std::find(cfg_.Ignored.begin(), cfg_.Ignored.end(), name) != cfg_.Ignored.end();
  }

  const config::Config& cfg_;
  const std::atomic<bool>* cancelled_;
  Emit emit_;
};

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  const std::string la = base::LowerCase(a);
  const std::string lb = base::LowerCase(b);
  if (const int c = la.compare(lb); c != 0) return c;
  return a.compare(b);
}

// Compares one path part at a time. "a/b/c" comes before "a/z": the first parts are equal, then
// "b" is a folder and "z" a file.
bool WalkOrderLess(std::string_view a, std::string_view b) {
  size_t pa = 0;
  size_t pb = 0;
  for (;;) {
    const size_t ea = std::min(a.find('/', pa), a.size());
    const size_t eb = std::min(b.find('/', pb), b.size());
    const bool aFolder = ea < a.size();
    const bool bFolder = eb < b.size();
    if (aFolder != bFolder) return aFolder;
    const std::string_view na = a.substr(pa, ea - pa);
    const std::string_view nb = b.substr(pb, eb - pb);
    if (na != nb) return CompareNames(na, nb) < 0;
    // Both paths ended on equal parts, so they are the same path, and a strict order must answer
    // false.
    if (!aFolder) return false;
    pa = ea + 1;
    pb = eb + 1;
  }
}

std::vector<app::FileEntry> ScanFiles(const std::string& dir, const std::string& rel,
                                      const config::Config& cfg) {
  std::vector<app::FileEntry> out;
  Scanner(cfg, nullptr, [&out](app::FileEntry e) { out.push_back(std::move(e)); }).scan(dir, rel);
  return out;
}

bool ScanFilesInBatches(const std::string& dir, const config::Config& cfg, const std::atomic<bool>& cancelled,
                        const std::function<void(std::vector<app::FileEntry>)>& batch) {
  using Clock = std::chrono::steady_clock;
  std::vector<app::FileEntry> pending;
  Clock::time_point last = Clock::now();
  const bool done = Scanner(cfg, &cancelled, [&](app::FileEntry e) {
                      pending.push_back(std::move(e));
                      // Often enough that the list visibly fills, seldom enough
                      // that re-scoring stays a small part of the work.
                      if (pending.size() >= 512 && Clock::now() - last >= kFileBatchEvery) {
                        batch(std::exchange(pending, {}));
                        // Read again after the callback, so the time spent in batch() does not
                        // count towards the next interval.
                        last = Clock::now();
                      }
                    }).scan(dir, "");
  // The last batch may be empty. After a cancel the pending entries are dropped instead.
  if (done) batch(std::move(pending));
  return done;
}

}  // namespace overlays
