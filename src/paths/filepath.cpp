/*
 * Handles paths as text alone, without asking the disk, under the rules that kWindows selects.
 * VolumeLength measures a drive or share prefix, which the other functions set aside before they
 * look at elements. Join, Dir and Rel put their text through Clean, so their results carry no
 * doubled separators and no ".." that an earlier element could cancel.
 */
#include "paths/filepath.h"

#include "base/utf8.h"

namespace paths {

namespace {

// Names on Windows compare without regard to letter case, as its file
// systems do; elsewhere byte for byte.
bool sameName(std::string_view a, std::string_view b) {
  return kWindows ? base::EqualFoldAscii(a, b) : a == b;
}

// Splits the part of a cleaned path after its volume into its elements; the
// root contributes nothing.
std::vector<std::string_view> elementsOf(std::string_view cleaned) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < cleaned.size()) {
    if (IsSeparator(cleaned[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < cleaned.size() && !IsSeparator(cleaned[j])) ++j;
    out.push_back(cleaned.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

// Length in bytes of the drive or share prefix, 0 if there is none: on Windows 2 for "C:\x" and 14
// for "\\server\share\x".
size_t VolumeLength(std::string_view path) {
  if (!kWindows) return 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
    return 2;
  }
  // "\\server\share": both names present, the third character not a separator.
  if (path.size() >= 5 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]) &&
      path[2] != '.' && path[2] != '?') {
    size_t n = 3;
    while (n < path.size() && !IsSeparator(path[n])) ++n;
    if (n + 1 >= path.size() || IsSeparator(path[n + 1])) return 0;  // no share name
    ++n;
    while (n < path.size() && !IsSeparator(path[n])) ++n;
    return n;
  }
  return 0;
}

std::string Clean(std::string_view path) {
  const size_t volLen = VolumeLength(path);
  std::string out(path.substr(0, volLen));
  for (char& c : out) {
    if (c == '/') c = kSeparator;
  }
  path.remove_prefix(volLen);
  if (path.empty()) {
    // "C:" alone names the drive's working folder, not its root.
    if (volLen > 2) return out + kSeparator;
    return out + ".";
  }
  const bool rooted = IsSeparator(path[0]);
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i < path.size()) {
    if (IsSeparator(path[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    std::string_view element = path.substr(i, j - i);
    i = j;
    if (element == ".") continue;
    if (element == "..") {
      // A kept ".." cannot be cancelled by another one: "a/../../b" drops "a", keeps the second
      // ".." and gives "../b", while "/../b" gives "/b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);  // a relative path may climb; the root cannot
      }
      continue;
    }
    kept.push_back(element);
  }
  if (rooted) out.push_back(kSeparator);
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back(kSeparator);
    out.append(kept[k]);
  }
  // Everything cancelled out, as in "a/..": the result is "." since an empty path would name
  // nothing.
  if (out.size() == volLen) out += ".";
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  bool any = false;
  for (std::string_view e : elements) {
    // Skipping empty elements keeps a relative path relative: "" and "a" join to "a", not "/a".
    if (e.empty()) continue;
    if (any) joined.push_back(kSeparator);
    joined.append(e);
    any = true;
  }
  // Clean would turn an empty string into ".", so this case returns before it.
  if (!any) return "";
  return Clean(joined);
}

bool IsAbs(std::string_view path) {
  if (!kWindows) return !path.empty() && path[0] == kSeparator;
  const size_t volLen = VolumeLength(path);
  if (volLen == 0) return false;
  if (volLen > 2) return true;  // a share is always absolute
  // "C:x" depends on the drive's working folder; only a separator after the colon makes the path
  // absolute.
  return path.size() > 2 && IsSeparator(path[2]);
}

// Cuts after the last separator and cleans what is left: "/a/b" gives "/a", "/a/b/" gives "/a/b",
// and a bare name gives ".".
std::string Dir(std::string_view path) {
  const size_t volLen = VolumeLength(path);
  size_t last = path.size();
  while (last > volLen && !IsSeparator(path[last - 1])) --last;
  std::string dir = Clean(path.substr(volLen, last - volLen));
  std::string vol(path.substr(0, volLen));
  for (char& c : vol) {
    if (c == '/') c = kSeparator;
  }
  if (dir == "." && volLen > 2) return vol;  // a share: its root
  return vol + dir;
}

// Trailing separators go first, so "/a/b/" gives "b"; a path of nothing but separators gives a
// single one.
std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  path.remove_prefix(VolumeLength(path));
  size_t last = path.size();
  while (last > 0 && !IsSeparator(path[last - 1])) --last;
  path.remove_prefix(last);
  if (path.empty()) return std::string(1, kSeparator);
  return std::string(path);
}

// The way from base to target: from "/a/b" to "/a/c/d" one element is shared, "b" costs one "..",
// and the result is "../c/d". There is no answer when the volumes differ or only one side is
// rooted.
std::optional<std::string> Rel(std::string_view base, std::string_view target) {
  std::string b = Clean(base);
  std::string t = Clean(target);
  if (sameName(b, t)) return std::string(".");
  const size_t bVol = VolumeLength(b);
  const size_t tVol = VolumeLength(t);
  if (!sameName(std::string_view(b).substr(0, bVol), std::string_view(t).substr(0, tVol))) return std::nullopt;
  std::string_view bRest = std::string_view(b).substr(bVol);
  std::string_view tRest = std::string_view(t).substr(tVol);
  // A base of "." has no element to climb out of; left in place, it would turn "a" into "../a".
  if (bRest == ".") bRest = {};
  const bool bRooted = !bRest.empty() && IsSeparator(bRest[0]);
  const bool tRooted = !tRest.empty() && IsSeparator(tRest[0]);
  if (bRooted != tRooted) return std::nullopt;
  std::vector<std::string_view> be = elementsOf(bRest);
  std::vector<std::string_view> te = elementsOf(tRest);
  if (tRest == ".") te.clear();
  size_t common = 0;
  while (common < be.size() && common < te.size() && sameName(be[common], te[common])) ++common;
  // Climbing out of a base element that is itself ".." has no lexical answer.
  for (size_t k = common; k < be.size(); ++k) {
    if (be[k] == "..") return std::nullopt;
  }
  std::string out;
  for (size_t k = common; k < be.size(); ++k) {
    if (!out.empty()) out.push_back(kSeparator);
    out.append("..");
  }
  for (size_t k = common; k < te.size(); ++k) {
    if (!out.empty()) out.push_back(kSeparator);
    out.append(te[k]);
  }
  if (out.empty()) return std::string(".");
  return out;
}

}  // namespace paths
