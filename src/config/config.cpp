#include "config/config.h"


#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "config/json.h"
#include "paths/filepath.h"
#include "platform/fileinfo.h"
#include "platform/home.h"
#include "privatefile/privatefile.h"

namespace config {

namespace {

using nlohmann::json;

std::string envValue(const Env& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// Reads the whole file; `missing` is set when it does not exist.
base::Result<std::string> readFile(const std::string& path, bool* missing) {
  base::Result<std::string> text = platform::ReadRegularFile(path);
  *missing = !text.ok() && text.error().Is(platform::ErrNotExist);
  return text;
}

base::Result<json> parseObject(const std::string& text) {
  base::Result<json> parsed = ParseJson(text);
  if (!parsed) return parsed.error();
  json& doc = *parsed;
  if (!doc.is_object()) {
    return base::Errorf("expected a JSON object, found %s", doc.type_name());
  }
  return doc;
}

const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A whole JSON number as an integer, however it is written: one beyond 64
// bits (with an exponent, or more digits than fit) becomes the nearest
// 64-bit value, so that a range clamps it like any other. A fraction is not
// an integer and gives nothing.
std::optional<int64_t> asInteger(const json& v) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d) || d != std::floor(d)) return std::nullopt;
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (d >= 9223372036854775808.0) return kMax;
    if (d < -9223372036854775808.0) return kMin;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

// Each decoder leaves the field alone when the key is absent or the value has
// another JSON type.
void decodeText(const json& obj, const char* key, std::string& field) {
  const json* v = member(obj, key);
  if (v != nullptr && v->is_string()) field = v->get<std::string>();
}

void decodeFlag(const json& obj, const char* key, bool& field) {
  const json* v = member(obj, key);
  if (v != nullptr && v->is_boolean()) field = v->get<bool>();
}

void decodeInteger(const json& obj, const char* key, int64_t& field) {
  const json* v = member(obj, key);
  if (v == nullptr) return;
  if (std::optional<int64_t> n = asInteger(*v)) field = *n;
}

// An integer setting brought into the range the program can use: a number
// can be absurd (a tab size of 10^12 would make Tab allocate a terabyte).
void decodeInteger(const json& obj, const char* key, int64_t& field, int64_t lo, int64_t hi) {
  const json* v = member(obj, key);
  if (v == nullptr) return;
  if (std::optional<int64_t> n = asInteger(*v)) field = std::clamp(*n, lo, hi);
}

void decodeTexts(const json& obj, const char* key, std::vector<std::string>& field) {
  const json* v = member(obj, key);
  if (v == nullptr || !v->is_array()) return;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const json& item : *v) {
    if (!item.is_string()) return;
    out.push_back(item.get<std::string>());
  }
  field = std::move(out);
}

}  // namespace

std::vector<std::string> DefaultIgnored() {
  return {".git", "node_modules", ".DS_Store", "dist", "build"};
}

std::string ConfigDir(const Env& env) {
  std::string xdg = envValue(env, "XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = envValue(env, platform::kHomeVariable);
  if (!home.empty()) return paths::Join({home, ".config"});
  return ".config";
}

std::string ConfigPath(const Env& env) { return paths::Join({ConfigDir(env), "vok", "settings.json"}); }

std::string SessionPath(const Env& env) { return paths::Join({ConfigDir(env), "vok", "session.json"}); }

std::string Encode(const Config& cfg) {
  nlohmann::ordered_json out;
  out["settingsVersion"] = cfg.SettingsVersion;
  out["theme"] = cfg.Theme;
  out["tabSize"] = cfg.TabSize;
  out["showLineNumbers"] = cfg.ShowLineNumbers;
  out["wordWrap"] = cfg.WordWrap;
  out["fileTree"] = cfg.FileTree;
  out["openMarkdownRendered"] = cfg.OpenMarkdownRendered;
  out["openCsvTable"] = cfg.OpenCsvTable;
  out["openBinaryHex"] = cfg.OpenBinaryHex;
  out["openDocumentRendered"] = cfg.OpenDocumentRendered;
  out["experimentalImagePreview"] = cfg.ExperimentalImagePreview;
  out["autoSave"] = cfg.AutoSave;
  out["outlinePanel"] = cfg.Outline;
  out["treeWidth"] = cfg.TreeWidth;
  out["treeSort"] = cfg.TreeSort;
  out["showDotfiles"] = cfg.ShowDotfiles;
  out["powerUser"] = cfg.PowerUser;
  out["syntaxColouring"] = cfg.SyntaxColouring;
  out["ignored"] = cfg.Ignored;
  // Invalid UTF-8 in a name becomes U+FFFD instead of failing the whole write.
  return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

base::Status SaveConfig(const Env& env, const Config& cfg) {
  return privatefile::WriteAtomic(ConfigPath(env), Encode(cfg));
}

Loaded LoadConfig(const Env& env) {
  const std::string path = ConfigPath(env);
  if (base::Status s = privatefile::EnsureDir(path); !s) return {Config{}, s};

  bool missing = false;
  base::Result<std::string> text = readFile(path, &missing);
  if (!text) {
    if (missing) return {Config{}, SaveConfig(env, Config{})};
    return {Config{}, base::Wrapf(text.error(), "could not read %s: %w", path.c_str())};
  }

  if (base::Status priv = platform::MakePrivate(path, false); !priv) {
    base::Error cause = base::Errorf("chmod %s: %s", path.c_str(), priv.error().message().c_str());
    return {Config{}, base::Wrapf(cause, "could not secure %s: %w", path.c_str())};
  }

  base::Result<json> parsed = parseObject(*text);
  if (!parsed) return {Config{}, base::Wrapf(parsed.error(), "could not read %s: %w", path.c_str())};
  const json& obj = *parsed;

  Config cfg;
  decodeText(obj, "theme", cfg.Theme);
  decodeInteger(obj, "tabSize", cfg.TabSize, kMinTabSize, kMaxTabSize);
  decodeFlag(obj, "showLineNumbers", cfg.ShowLineNumbers);
  decodeFlag(obj, "fileTree", cfg.FileTree);
  decodeFlag(obj, "openMarkdownRendered", cfg.OpenMarkdownRendered);
  decodeFlag(obj, "openCsvTable", cfg.OpenCsvTable);
  decodeFlag(obj, "openBinaryHex", cfg.OpenBinaryHex);
  decodeFlag(obj, "openDocumentRendered", cfg.OpenDocumentRendered);
  decodeFlag(obj, "experimentalImagePreview", cfg.ExperimentalImagePreview);
  decodeFlag(obj, "autoSave", cfg.AutoSave);
  decodeFlag(obj, "outlinePanel", cfg.Outline);
  decodeInteger(obj, "treeWidth", cfg.TreeWidth);
  // Below 1 stands for the default where the width is used; anything else
  // is kept within what the panel can ever be.
  if (cfg.TreeWidth < 1) cfg.TreeWidth = Config{}.TreeWidth;
  cfg.TreeWidth = std::clamp(cfg.TreeWidth, kMinTreeWidth, kMaxTreeWidth);
  decodeText(obj, "treeSort", cfg.TreeSort);
  decodeFlag(obj, "showDotfiles", cfg.ShowDotfiles);
  decodeFlag(obj, "powerUser", cfg.PowerUser);
  decodeFlag(obj, "syntaxColouring", cfg.SyntaxColouring);
  decodeTexts(obj, "ignored", cfg.Ignored);

  if (cfg.TreeSort != "modified" && cfg.TreeSort != "ext") cfg.TreeSort.clear();

  int64_t storedVersion = 0;
  decodeInteger(obj, "settingsVersion", storedVersion);
  cfg.SettingsVersion = 2;
  cfg.WordWrap = true;
  if (storedVersion != 0) {
    bool storedWrap = true;
    decodeFlag(obj, "wordWrap", storedWrap);
    cfg.WordWrap = storedWrap;
    return {cfg, base::Ok()};
  }
  // A file from before versioning: its word-wrap value is not carried over
  // (wrapping is on), and the file is rewritten in the current format at once.
  base::Status written = SaveConfig(env, cfg);
  return {cfg, written};
}

}  // namespace config
