#include "filetree/filetree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_set>

#include "base/utf8.h"
#include "paths/filepath.h"
#include "platform/dirlist.h"

namespace filetree {

namespace {

// From the last "." to the end; empty without a dot or when a separator
// follows the last dot.
std::string_view extensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string_view ext = name.substr(dot);
  if (ext.find_first_of("/\\") != std::string_view::npos) return {};
  return ext;
}

// Joins a cleaned folder path with a single name (no separators, not "." or
// ".."), giving what a full clean of the two would.
std::string joinName(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  // A root ("/", or "C:\\" on Windows) already ends in its separator.
  if (!dir.empty() && paths::IsSeparator(dir.back())) return dir + name;
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir).push_back(paths::kSeparator);
  out.append(name);
  return out;
}

// The sort key of one item, computed once instead of in every comparison.
struct Keyed {
  const DirItem* item;
  std::string lowerName;
  std::string lowerExt;
};

bool byName(const Keyed& a, const Keyed& b) {
  if (a.lowerName != b.lowerName) return a.lowerName < b.lowerName;
  return a.item->Name < b.item->Name;
}

void sortItems(std::vector<Keyed>& keyed, std::string_view order) {
  if (order == "modified") {
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.item->ModTime != b.item->ModTime) return a.item->ModTime > b.item->ModTime;
      return byName(a, b);
    });
    return;
  }
  const bool byExt = order == "ext";
  std::stable_sort(keyed.begin(), keyed.end(), [byExt](const Keyed& a, const Keyed& b) {
    if (a.item->IsDir != b.item->IsDir) return a.item->IsDir;
    if (byExt && !a.item->IsDir && a.lowerExt != b.lowerExt) return a.lowerExt < b.lowerExt;
    return byName(a, b);
  });
}

struct Lister {
  const std::unordered_map<std::string, bool>& expanded;
  std::unordered_set<std::string_view> ignored;
  bool showDotfiles;
  std::string_view order;
  const DirReader& reader;
  std::vector<Entry> out;

  bool isExpanded(const std::string& rel) const {
    auto it = expanded.find(rel);
    return it != expanded.end() && it->second;
  }

  void visit(const std::string& dir, const std::string& prefix, int64_t depth) {
    base::Result<std::vector<DirItem>> items = reader(dir);
    if (!items) return;  // an unreadable folder looks empty
    std::vector<Keyed> keyed;
    keyed.reserve(items->size());
    for (const DirItem& item : *items) {
      if (ignored.count(item.Name) != 0) continue;
      if (!showDotfiles && item.Name.starts_with(".")) continue;
      Keyed k{&item, base::LowerCase(item.Name), {}};
      if (order == "ext" && !item.IsDir) k.lowerExt = base::LowerCase(extensionOf(item.Name));
      keyed.push_back(std::move(k));
    }
    sortItems(keyed, order);
    out.reserve(out.size() + keyed.size());
    for (const Keyed& k : keyed) {
      const DirItem& item = *k.item;
      std::string rel = prefix.empty() ? item.Name : prefix + paths::kSeparator + item.Name;
      if (item.IsDir) {
        bool open = isExpanded(rel);
        out.push_back(Entry{rel, item.Name, depth, true, !open, ""});
        if (open) visit(joinName(dir, item.Name), rel, depth + 1);
      } else {
        out.push_back(Entry{std::move(rel), item.Name, depth, false, false, joinName(dir, item.Name)});
      }
    }
  }
};

}  // namespace

bool compareNames(std::string_view a, std::string_view b) {
  std::string la = base::LowerCase(a);
  std::string lb = base::LowerCase(b);
  if (la != lb) return la < lb;
  return a < b;
}

namespace {

// OSReadDir, optionally without the per-item stat: it is one system call per
// file and only the "modified" order looks at the times. Without it an item
// keeps the zero time, as if its information could not be read.
base::Result<std::vector<DirItem>> readDir(const std::string& dir, bool withTimes) {
  base::Result<std::vector<platform::DirEntry>> listed = platform::ReadDirectory(dir, withTimes);
  if (!listed.ok()) return listed.error();
  std::vector<DirItem> items;
  items.reserve(listed->size());
  for (platform::DirEntry& e : *listed) {
    DirItem item{std::move(e.Name), e.Kind == platform::EntryKind::kDirectory, Time{}};
    if (e.HasTime) item.ModTime = Time{std::chrono::nanoseconds(e.MtimeNs)};
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end(), [](const DirItem& a, const DirItem& b) { return a.Name < b.Name; });
  return items;
}

}  // namespace

base::Result<std::vector<DirItem>> OSReadDir(const std::string& dir) { return readDir(dir, true); }

std::vector<Entry> LazyEntries(const std::string& root,
                               const std::unordered_map<std::string, bool>& expanded,
                               const std::vector<std::string>& ignored, bool showDotfiles,
                               std::string_view sortOrder, const DirReader& reader) {
  const bool withTimes = sortOrder == "modified";
  const DirReader osReader = [withTimes](const std::string& dir) { return readDir(dir, withTimes); };
  Lister lister{expanded, {}, showDotfiles, sortOrder, reader ? reader : osReader, {}};
  for (const std::string& name : ignored) lister.ignored.insert(name);
  lister.visit(paths::Clean(root), "", 0);
  return std::move(lister.out);
}

}  // namespace filetree
