#include "session/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/utf8.h"
#include "privatefile/privatefile.h"

namespace session {

namespace {

// The whole file, or none when it counts as absent.
std::optional<Json> readSessionFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (::chmod(path.c_str(), 0600) != 0) return std::nullopt;
  Json file = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return std::nullopt;
  auto version = file.find("version");
  if (version == file.end() || !version->is_number() || *version != kVersion) return std::nullopt;
  auto ws = file.find("workspaces");
  if (ws == file.end() || !ws->is_object()) return std::nullopt;
  return file;
}

// Who the file at `path` is: a rename over it, by us or by another
// instance, always changes this.
std::string identity(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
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

// The body of a JSON string as the encoder writes it without ASCII escaping:
// quote, backslash and control characters escaped, valid UTF-8 as it is,
// each invalid byte as U+FFFD.
void putEscaped(Output& out, std::string_view s) {
  size_t run = 0;
  size_t i = 0;
  auto flushRun = [&] { out.Put(s.substr(run, i - run)); };
  while (i < s.size()) {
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
}

void putString(Output& out, std::string_view s) {
  out.Put("\"");
  putEscaped(out, s);
  out.Put("\"");
}

void putIndent(Output& out, int n) {
  static const std::string kSpaces(64, ' ');
  while (n > 0) {
    const int k = std::min<int>(n, static_cast<int>(kSpaces.size()));
    out.Put(std::string_view(kSpaces.data(), static_cast<size_t>(k)));
    n -= k;
  }
}

void putValue(Output& out, const Json& v, int indent, const std::vector<TextPieces>& texts) {
  if (v.is_object() || v.is_array()) {
    const bool object = v.is_object();
    if (v.empty()) {
      out.Put(object ? "{}" : "[]");
      return;
    }
    out.Put(object ? "{\n" : "[\n");
    size_t left = v.size();
    for (auto it = v.begin(); it != v.end(); ++it) {
      putIndent(out, indent + 2);
      if (object) {
        putString(out, it.key());
        out.Put(": ");
      }
      putValue(out, *it, indent + 2, texts);
      out.Put(--left > 0 ? ",\n" : "\n");
    }
    putIndent(out, indent);
    out.Put(object ? "}" : "]");
    return;
  }
  if (v.is_string()) {
    putString(out, v.get_ref<const std::string&>());
    return;
  }
  if (v.is_binary()) {
    const auto& ref = v.get_binary();
    const auto index = static_cast<size_t>(ref.has_subtype() ? ref.subtype() : 0);
    out.Put("\"");
    if (index < texts.size() && texts[index]) {
      texts[index]([&out](std::string_view piece) { putEscaped(out, piece); });
    }
    out.Put("\"");
    return;
  }
  out.Put(v.dump());
}

}  // namespace

std::string WorkspaceKey(std::string_view workspace) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(workspace), ec);
  if (ec) p = std::filesystem::path(workspace);
  std::string out = p.lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::optional<Json> LoadWorkspaceSession(std::string_view workspace, const config::Env& env) {
  std::optional<Json> file = readSessionFile(config::SessionPath(env));
  if (!file) return std::nullopt;
  Json& ws = (*file)["workspaces"];
  auto it = ws.find(WorkspaceKey(workspace));
  if (it == ws.end()) return std::nullopt;
  return std::move(*it);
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
  return SaveWorkspaceSession(workspace, snapshot, {}, env, nullptr);
}

base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const std::vector<TextPieces>& texts, const config::Env& env,
                                  SaveCache* cache) {
  const std::string path = config::SessionPath(env);
  const std::string key = WorkspaceKey(workspace);
  Json others = Json::object();
  const bool known = cache != nullptr && !cache->identity.empty() && cache->workspace == key &&
                     cache->identity == identity(path);
  if (known) {
    others = std::move(cache->others);
  } else if (std::optional<Json> file = readSessionFile(path)) {
    others = std::move((*file)["workspaces"]);
    others.erase(key);
  }
  if (cache != nullptr) cache->identity.clear();

  Json file{{"version", kVersion}, {"workspaces", std::move(others)}};
  file["workspaces"][key] = snapshot;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  base::Status st = privatefile::EnsureDir(dir.string());
  if (st.ok()) {
    st = privatefile::WriteAtomicWith(path, [&](const privatefile::PieceWriter& write) {
      return WriteSessionText(file, texts, write);
    });
  }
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
