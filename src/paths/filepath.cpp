#include "paths/filepath.h"

namespace paths {

namespace {

// Splits a cleaned path into its elements; the root contributes nothing.
std::vector<std::string_view> elementsOf(std::string_view cleaned) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < cleaned.size()) {
    if (cleaned[i] == kSeparator) {
      ++i;
      continue;
    }
    size_t j = cleaned.find(kSeparator, i);
    if (j == std::string_view::npos) j = cleaned.size();
    out.push_back(cleaned.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == kSeparator;
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == kSeparator) {
      ++i;
      continue;
    }
    size_t j = path.find(kSeparator, i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view element = path.substr(i, j - i);
    i = j;
    if (element == ".") continue;
    if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);  // a relative path may climb; the root cannot
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string out;
  if (rooted) out.push_back(kSeparator);
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back(kSeparator);
    out.append(kept[k]);
  }
  if (out.empty()) return ".";
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  bool any = false;
  for (std::string_view e : elements) {
    if (e.empty()) continue;
    if (any) joined.push_back(kSeparator);
    joined.append(e);
    any = true;
  }
  if (!any) return "";
  return Clean(joined);
}

bool IsAbs(std::string_view path) { return !path.empty() && path[0] == kSeparator; }

std::string Dir(std::string_view path) {
  size_t last = path.rfind(kSeparator);
  if (last == std::string_view::npos) return ".";
  return Clean(path.substr(0, last + 1));
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  if (path == "/") return "/";
  size_t last = path.rfind(kSeparator);
  if (last != std::string_view::npos) path.remove_prefix(last + 1);
  return std::string(path);
}

std::optional<std::string> Rel(std::string_view base, std::string_view target) {
  std::string b = Clean(base);
  std::string t = Clean(target);
  if (b == t) return std::string(".");
  if (b == ".") b.clear();
  if (IsAbs(b) != IsAbs(t)) return std::nullopt;
  std::vector<std::string_view> be = elementsOf(b);
  std::vector<std::string_view> te = elementsOf(t);
  if (t == ".") te.clear();
  size_t common = 0;
  while (common < be.size() && common < te.size() && be[common] == te[common]) ++common;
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
