// The file explorer: the row list the panel draws and its footer.
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "filetree/filetree.h"
#include "paths/paths.h"
#include "vok/app.h"

namespace vok {

const std::vector<filetree::Entry>& cliApp::treeEntriesNow() {
  if (!treeStale && treeCache) return *treeCache;
  std::vector<filetree::Entry> rows = filetree::LazyEntries(
      treeRoot, state->TreeExpanded, config->Ignored, config->ShowDotfiles, config->TreeSort);
  std::filesystem::path root(treeRoot);
  if (root.has_relative_path() && root.parent_path() != root) {
    filetree::Entry up;
    up.Rel = "..";
    up.Name = "..";
    up.IsDir = true;
    rows.insert(rows.begin(), std::move(up));
  }
  treeCache = std::make_shared<std::vector<filetree::Entry>>(std::move(rows));
  treeStale = false;
  return *treeCache;
}

std::string cliApp::displayTreeRoot() const {
  std::string label = paths::DisplayDirectory(treeRoot, home());
  if (label.empty() || label.back() != '/') label += '/';
  return label;
}

std::string humanSize(int64_t n) {
  if (n < 1024) return std::to_string(n) + "B";
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(n);
  int steps = 0;
  while (value >= 1024 && steps < 5) {
    value /= 1024;
    ++steps;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[steps - 1]);
  return text;
}

std::string cliApp::treeStatus(const std::vector<filetree::Entry>& rows) const {
  const app::State& s = *state;
  std::string path;
  if (s.TreeFocused && s.TreeSelection >= 0 && s.TreeSelection < static_cast<int64_t>(rows.size())) {
    const filetree::Entry& e = rows[static_cast<size_t>(s.TreeSelection)];
    if (!e.IsDir && !e.Path.empty()) path = e.Path;
  }
  if (path.empty()) {
    if (BufferRef b = activeBuffer()) path = b->Filename;
  }
  if (path.empty()) return "";
  auto st = fs.Stat(path);
  if (!st.ok()) return "";
  return humanSize(st.value().Size);
}

}  // namespace vok
