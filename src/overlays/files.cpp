#include "overlays/files.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "editor/search.h"
#include "platform/dirlist.h"

namespace overlays {

namespace {

std::string lowered(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(s.substr(i));
    base::AppendUtf8(out, editor::LowerRune(d.rune));
    i += static_cast<size_t>(d.size);
  }
  return out;
}

struct Name {
  std::string name;
  std::string key;  // lowered(name)
};

void sortNames(std::vector<Name>& names) {
  std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.name < b.name;
  });
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string joinRel(const std::string& rel, const std::string& name) {
  return rel.empty() ? name : rel + "/" + name;
}

class Scanner {
 public:
  explicit Scanner(const config::Config& cfg) : cfg_(cfg) {}

  void scan(const std::string& dir, const std::string& rel, std::vector<app::FileEntry>& out) {
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(dir, entries)) return;
    std::vector<Name> folders;
    std::vector<Name> files;
    for (platform::DirEntry& e : entries) {
      if (e.Kind == platform::EntryKind::Other || skipped(e.Name)) continue;
      std::string key = lowered(e.Name);
      auto& group = e.Kind == platform::EntryKind::Directory ? folders : files;
      group.push_back({std::move(e.Name), std::move(key)});
    }
    sortNames(folders);
    sortNames(files);
    for (const Name& f : folders) scan(joinPath(dir, f.name), joinRel(rel, f.name), out);
    for (Name& f : files)
      out.push_back(app::FileEntry{joinPath(dir, f.name), joinRel(rel, f.name)});
  }

 private:
  bool skipped(const std::string& name) const {
    if (!cfg_.ShowDotfiles && !name.empty() && name[0] == '.') return true;
    return std::find(cfg_.Ignored.begin(), cfg_.Ignored.end(), name) != cfg_.Ignored.end();
  }

  const config::Config& cfg_;
};

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  const std::string la = lowered(a);
  const std::string lb = lowered(b);
  if (const int c = la.compare(lb); c != 0) return c;
  return a.compare(b);
}

std::vector<app::FileEntry> ScanFiles(const std::string& dir, const std::string& rel,
                                      const config::Config& cfg) {
  std::vector<app::FileEntry> out;
  Scanner(cfg).scan(dir, rel, out);
  return out;
}

}  // namespace overlays
