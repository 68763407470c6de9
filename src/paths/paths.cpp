#include "paths/paths.h"


#include <cerrno>

#include <algorithm>
#include <set>

#include "base/utf8.h"
#include "platform/platform.h"

namespace paths {

namespace {

std::string resolve(std::string_view base, std::string_view path) {
  if (IsAbs(path)) return Clean(path);
  return Join({base, path});
}

std::string workingDirectory() { return platform::WorkingDirectory(); }

std::string resolveCwd(std::string_view path) {
  if (!IsAbs(path)) {
    std::string cwd = workingDirectory();
    if (!cwd.empty()) return Join({cwd, path});
  }
  return Clean(path);
}

std::string relative(std::string_view base, std::string_view target) {
  std::optional<std::string> rel = Rel(base, target);
  if (!rel) return std::string(target);
  if (*rel == ".") return "";
  return *rel;
}

// Rel answers with the platform's separator, so "..\x" is outside on Windows.
bool isOutside(std::string_view rel) {
  return rel == ".." || (rel.size() > 2 && rel.starts_with("..") && IsSeparator(rel[2])) ||
         IsAbs(rel);
}

// The "~" form of `abs` against `home`; `abs` itself when outside (or when
// there is no home folder to be relative to).
std::string homeForm(const std::string& abs, std::string_view home) {
  if (home.empty()) return abs;
  std::string rel = relative(resolveCwd(home), abs);
  if (rel.empty()) return "~";
  if (isOutside(rel)) return abs;
  return "~" + std::string(1, kSeparator) + rel;
}

}  // namespace

std::string ResolveLaunchPath(std::string_view arg, const Env& env, std::string_view cwd) {
  std::string_view base = cwd;
  auto it = env.find("INIT_CWD");
  if (it != env.end() && !it->second.empty()) base = it->second;
  if (arg.empty()) arg = ".";
  return resolve(base, arg);
}

std::string DisplayPath(std::string_view path, std::string_view workspace, std::string_view home) {
  std::string abs = resolveCwd(path);
  std::string rel = relative(resolveCwd(workspace), abs);
  if (!rel.empty() && !isOutside(rel)) return rel;
  if (rel.empty()) return Base(abs);
  return homeForm(abs, home);
}

std::string DisplayDirectory(std::string_view dir, std::string_view home) {
  return homeForm(resolveCwd(dir), home);
}

std::string ExpandHome(std::string_view entry, std::string_view home) {
  std::string_view trimmed = base::TrimSpace(entry);
  if (home.empty() || trimmed.empty() || trimmed[0] != '~') return std::string(entry);
  // "~name" is a name like any other, not somebody's home folder.
  if (trimmed.size() > 1 && !IsSeparator(trimmed[1])) return std::string(entry);
  std::string out(home);
  while (out.size() > 1 && IsSeparator(out.back())) out.pop_back();
  const bool root = out.size() == 1 && IsSeparator(out[0]);
  if (trimmed.size() == 1) return root ? out : out + kSeparator;
  if (root) out.clear();
  out.append(trimmed.substr(1));
  return out;
}

std::pair<std::string, std::string> SaveTargetFor(std::string_view base, std::string_view entry,
                                                  std::string_view home) {
  const std::string expanded = ExpandHome(entry, home);
  std::string_view trimmed = base::TrimSpace(expanded);
  if (trimmed.empty()) return {resolve(base, "."), ""};
  if (trimmed.back() == '/' || trimmed.back() == '\\') {
    // A trailing backslash marks a folder just like "/" does; here it is not a
    // separator, so it must not stay behind as part of the folder's name.
    std::string_view folder = trimmed;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
      folder.remove_suffix(1);
    }
    // Only separators: the root they stand for ("/" here, "\\" on Windows).
    if (folder.empty()) folder = IsSeparator(trimmed[0]) ? std::string_view(&kSeparator, 1) : ".";
    return {resolve(base, folder), ""};
  }
  std::string target = resolve(base, trimmed);
  return {Dir(target), Base(target)};
}

std::string CompleteDirectory(std::string_view entry, std::string_view folder) {
  std::string_view typed;
  for (size_t i = entry.size(); i > 0; --i) {
    if (IsSeparator(entry[i - 1])) {
      typed = entry.substr(i);
      break;
    }
  }
  std::string out(folder);
  out.push_back(kSeparator);
  out.append(typed);
  return out;
}

std::vector<std::string> DirectoriesFrom(const std::vector<std::string>& relPaths) {
  std::set<std::string> collected;
  for (const std::string& p : relPaths) {
    std::string dir = Dir(p);
    while (!dir.empty() && dir != "." && collected.insert(dir).second) {
      dir = Dir(dir);
    }
  }
  return std::vector<std::string>(collected.begin(), collected.end());
}

}  // namespace paths
