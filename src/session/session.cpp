#include "session/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/base64.h"
#include "base/utf8.h"
#include "config/json.h"
#include "paths/filepath.h"
#include "platform/fileinfo.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "privatefile/privatefile.h"

namespace session {

namespace {

enum class Found { kAbsent, kUsable, kUnusable };

struct FileRead {
  Found found = Found::kAbsent;
  Json file;
};

// The whole file, and whether it can be used. Only a missing or empty file
// is absent; anything else that fails may hold someone's text.
FileRead readSessionFile(const std::string& path) {
  base::Result<std::string> read = platform::ReadRegularFile(path);
  if (!read.ok()) return {read.error().Is(platform::ErrNotExist) ? Found::kAbsent : Found::kUnusable, {}};
  const std::string& text = *read;
  if (text.empty()) return {Found::kAbsent, {}};
  if (!platform::MakePrivate(path, false)) return {Found::kUnusable, {}};
  base::Result<Json> parsed = config::ParseJson(text);
  if (!parsed || !parsed->is_object()) return {Found::kUnusable, {}};
  Json& file = *parsed;
  auto version = file.find("version");
  if (version == file.end() || !version->is_number() || *version != kVersion) {
    return {Found::kUnusable, {}};
  }
  auto ws = file.find("workspaces");
  if (ws == file.end() || !ws->is_object()) return {Found::kUnusable, {}};
  return {Found::kUsable, std::move(file)};
}

// Renames the unusable file at `path` to a name of its own beside it and
// gives that name. An existing set-aside file is never replaced.
base::Result<std::string> setAside(const std::string& path) {
  char stamp[32] = "unknown";
  const std::time_t now = std::time(nullptr);
  struct tm local{};
  if (platform::LocalTime(now, &local)) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  }
  const std::string base = path + std::string(kSetAsideSuffix) + stamp;
  for (int n = 1; n <= 100; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    base::Result<bool> moved = platform::RenameNoReplace(path, target);
    if (!moved) return moved.error();
    if (*moved) return target;
  }
  return base::Errorf("rename %s: too many set-aside copies", path.c_str());
}

std::string lockPath(const std::string& path) { return path + std::string(kLockSuffix); }

// Who the file at `path` is: a rename over it, by us or by another
// instance, always changes this.
std::string identity(const std::string& path) {
  base::Result<platform::FileInfo> st = platform::Stat(path);
  if (!st.ok()) return std::string();
  const auto stamp = [](int64_t ns) {
    return std::to_string(ns / 1000000000) + "." + std::to_string(ns % 1000000000);
  };
  return std::to_string(st->Dev) + ":" + std::to_string(st->Ino) + ":" + std::to_string(st->Size) + ":" +
         stamp(st->MtimeNs) + ":" + stamp(st->CtimeNs);
}

// Collects pieces into large writes.
class Output {
 public:
  explicit Output(const std::function<base::Status(std::string_view)>& out) : out_(out) {
    buf_.reserve(kFlushAt + 4096);
  }
  void Put(std::string_view s) {
    if (!status_.ok()) return;
    if (buf_.size() + s.size() > kFlushAt) {
      Flush();
      if (s.size() >= kFlushAt) {
        status_ = out_(s);
        return;
      }
    }
    buf_.append(s);
  }
  void Flush() {
    if (status_.ok() && !buf_.empty()) status_ = out_(buf_);
    buf_.clear();
  }
  const base::Status& status() const { return status_; }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  const std::function<base::Status(std::string_view)>& out_;
  std::string buf_;
  base::Status status_ = base::Ok();
};

// True when none of 8 bytes needs attention: no control character, quote,
// backslash or byte above ASCII. Unsaved texts are mostly such runs, and a
// 100 MB one is escaped on every save.
bool plainAscii8(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  uint64_t v;
  std::memcpy(&v, p, 8);
  const uint64_t quote = v ^ (kOnes * '"');
  const uint64_t backslash = v ^ (kOnes * '\\');
  const uint64_t below20 = (v - kOnes * 0x20) & ~v;
  const uint64_t zeroQuote = (quote - kOnes) & ~quote;
  const uint64_t zeroBackslash = (backslash - kOnes) & ~backslash;
  return ((v | below20 | zeroQuote | zeroBackslash) & kHigh) == 0;
}

// The body of a JSON string as the encoder writes it without ASCII escaping:
// quote, backslash and control characters escaped, valid UTF-8 as it is,
// each invalid byte as U+FFFD. Returns true when there was an invalid byte.
bool putEscaped(Output& out, std::string_view s) {
  bool invalid = false;
  size_t run = 0;
  size_t i = 0;
  auto flushRun = [&] { out.Put(s.substr(run, i - run)); };
  while (i < s.size()) {
    if (i + 8 <= s.size() && plainAscii8(s.data() + i)) {
      i += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const base::Decoded d = base::Decode(s.substr(i));
      if (d.valid) {
        i += static_cast<size_t>(d.size);
        continue;
      }
      flushRun();
      out.Put("\xEF\xBF\xBD");
      invalid = true;
      run = ++i;
      continue;
    }
    flushRun();
    switch (c) {
      case '"': out.Put("\\\""); break;
      case '\\': out.Put("\\\\"); break;
      case '\b': out.Put("\\b"); break;
      case '\f': out.Put("\\f"); break;
      case '\n': out.Put("\\n"); break;
      case '\r': out.Put("\\r"); break;
      case '\t': out.Put("\\t"); break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.Put(std::string_view(esc, 6));
      }
    }
    run = ++i;
  }
  flushRun();
  return invalid;
}

bool putString(Output& out, std::string_view s) {
  out.Put("\"");
  const bool invalid = putEscaped(out, s);
  out.Put("\"");
  return invalid;
}

void putIndent(Output& out, int n) {
  static const std::string kSpaces(64, ' ');
  while (n > 0) {
    const int k = std::min<int>(n, static_cast<int>(kSpaces.size()));
    out.Put(std::string_view(kSpaces.data(), static_cast<size_t>(k)));
    n -= k;
  }
}

// The text a TextRef stands for; empty when the index is out of range.
const TextPieces* referenced(const Json& v, const std::vector<TextPieces>& texts) {
  const auto& ref = v.get_binary();
  const auto index = static_cast<size_t>(ref.has_subtype() ? ref.subtype() : 0);
  return index < texts.size() && texts[index] ? &texts[index] : nullptr;
}

// The exact bytes of a string value (plain or streamed) in Base64.
void putExact(Output& out, const Json& v, const std::vector<TextPieces>& texts) {
  base::Base64Writer b64([&out](std::string_view piece) { out.Put(piece); });
  out.Put("\"");
  if (v.is_string()) {
    b64.Put(v.get_ref<const std::string&>());
  } else if (const TextPieces* pieces = referenced(v, texts)) {
    (*pieces)([&b64](std::string_view piece) { b64.Put(piece); });
  }
  b64.Finish();
  out.Put("\"");
}

// Writes a value; true when it was a string with bytes that are not UTF-8.
bool putValue(Output& out, const Json& v, int indent, const std::vector<TextPieces>& texts) {
  if (v.is_object() || v.is_array()) {
    const bool object = v.is_object();
    if (v.empty()) {
      out.Put(object ? "{}" : "[]");
      return false;
    }
    out.Put(object ? "{\n" : "[\n");
    size_t left = v.size();
    for (auto it = v.begin(); it != v.end(); ++it) {
      putIndent(out, indent + 2);
      if (object) {
        putString(out, it.key());
        out.Put(": ");
      }
      const bool inexact = putValue(out, *it, indent + 2, texts);
      if (object && inexact) {
        // The sibling sorts right after its key, as the encoder orders keys.
        out.Put(",\n");
        putIndent(out, indent + 2);
        putString(out, it.key() + std::string(kExactSuffix));
        out.Put(": ");
        putExact(out, *it, texts);
      }
      out.Put(--left > 0 ? ",\n" : "\n");
    }
    putIndent(out, indent);
    out.Put(object ? "}" : "]");
    return false;
  }
  if (v.is_string()) return putString(out, v.get_ref<const std::string&>());
  if (v.is_binary()) {
    bool invalid = false;
    out.Put("\"");
    if (const TextPieces* pieces = referenced(v, texts)) {
      (*pieces)([&](std::string_view piece) { invalid = putEscaped(out, piece) || invalid; });
    }
    out.Put("\"");
    return invalid;
  }
  out.Put(v.dump());
  return false;
}

}  // namespace

std::string WorkspaceKey(std::string_view workspace) {
  std::string out = paths::Clean(workspace);
  if (!paths::IsAbs(out)) {
    const std::string cwd = platform::WorkingDirectory();
    if (!cwd.empty()) out = paths::Join({cwd, out});
  }
  return base::ToValidUtf8(out);
}

std::optional<Json> LoadWorkspaceSession(std::string_view workspace, const config::Env& env,
                                         std::string* setAsidePath) {
  const std::string path = config::SessionPath(env);
  FileRead read = readSessionFile(path);
  if (read.found == Found::kUnusable) {
    // Under the lock another copy cannot be replacing the file meanwhile,
    // so what is moved aside is really the unusable one.
    base::Result<platform::FileLock> lock = platform::FileLock::Acquire(lockPath(path));
    if (!lock) return std::nullopt;
    read = readSessionFile(path);
    if (read.found == Found::kUnusable) {
      base::Result<std::string> moved = setAside(path);
      if (moved && setAsidePath != nullptr) *setAsidePath = *moved;
    }
  }
  if (read.found != Found::kUsable) return std::nullopt;
  Json& ws = read.file["workspaces"];
  auto it = ws.find(WorkspaceKey(workspace));
  if (it == ws.end()) return std::nullopt;
  return std::move(*it);
}

std::optional<std::string> ExactText(const Json& object, std::string_view key) {
  auto plain = object.find(key);
  if (plain == object.end() || !plain->is_string()) return std::nullopt;
  auto exact = object.find(std::string(key) + std::string(kExactSuffix));
  if (exact != object.end() && exact->is_string()) {
    if (std::optional<std::string> bytes = base::Base64Decode(exact->get_ref<const std::string&>())) {
      return bytes;
    }
  }
  return plain->get<std::string>();
}

Json TextRef(size_t index) { return Json::binary({}, static_cast<std::uint64_t>(index)); }

base::Status WriteSessionText(const Json& file, const std::vector<TextPieces>& texts,
                              const std::function<base::Status(std::string_view)>& out) {
  Output o(out);
  putValue(o, file, 0, texts);
  o.Put("\n");
  o.Flush();
  return o.status();
}

base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const config::Env& env) {
  return SaveWorkspaceSession(workspace, snapshot, {}, env);
}

base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const std::vector<TextPieces>& texts, const config::Env& env,
                                  const SaveOptions& options) {
  const std::string path = config::SessionPath(env);
  const std::string key = WorkspaceKey(workspace);
  SaveCache* cache = options.cache;
  if (base::Status st = privatefile::EnsureDir(path); !st.ok()) return st;
  // Held from the read to the rename, so no other copy's save falls in between.
  base::Result<platform::FileLock> lock =
      platform::FileLock::Acquire(lockPath(path), options.lockWait);
  if (!lock) return lock.error();

  Json others = Json::object();
  const bool known = cache != nullptr && !cache->identity.empty() && cache->workspace == key &&
                     cache->identity == identity(path);
  if (known) {
    others = std::move(cache->others);
  } else {
    FileRead read = readSessionFile(path);
    if (read.found == Found::kUsable) {
      others = std::move(read.file["workspaces"]);
      others.erase(key);
    } else if (read.found == Found::kUnusable) {
      base::Result<std::string> moved = setAside(path);
      if (!moved) {
        return base::Wrapf(moved.error(), "could not keep the unreadable session file: %w");
      }
      if (options.setAside != nullptr) *options.setAside = *moved;
    }
  }
  if (cache != nullptr) cache->identity.clear();

  Json file{{"version", kVersion}, {"workspaces", std::move(others)}};
  file["workspaces"][key] = snapshot;
  base::Status st = privatefile::WriteAtomicWith(path, [&](const privatefile::PieceWriter& write) {
    return WriteSessionText(file, texts, write);
  });
  if (cache != nullptr) {
    Json& ws = file["workspaces"];
    ws.erase(key);
    cache->others = std::move(ws);
    cache->workspace = key;
    if (st.ok()) cache->identity = identity(path);
  }
  return st;
}

}  // namespace session
