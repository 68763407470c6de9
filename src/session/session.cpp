#include "session/session.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "privatefile/privatefile.h"

namespace session {

namespace {

// The whole file, or none when it counts as absent.
std::optional<Json> readSessionFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buf;
  buf << in.rdbuf();
  if (::chmod(path.c_str(), 0600) != 0) return std::nullopt;
  Json file = Json::parse(buf.str(), nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return std::nullopt;
  auto version = file.find("version");
  if (version == file.end() || !version->is_number() || *version != kVersion) return std::nullopt;
  auto ws = file.find("workspaces");
  if (ws == file.end() || !ws->is_object()) return std::nullopt;
  return file;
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
  const Json& ws = (*file)["workspaces"];
  auto it = ws.find(WorkspaceKey(workspace));
  if (it == ws.end()) return std::nullopt;
  return *it;
}

base::Status SaveWorkspaceSession(std::string_view workspace, const Json& snapshot,
                                  const config::Env& env) {
  const std::string path = config::SessionPath(env);
  Json file = readSessionFile(path).value_or(Json{{"version", kVersion}, {"workspaces", Json::object()}});
  file["workspaces"][WorkspaceKey(workspace)] = snapshot;
  // Invalid UTF-8 in a text becomes U+FFFD: JSON cannot carry raw bytes.
  std::string text = file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (base::Status st = privatefile::EnsureDir(dir.string()); !st.ok()) return st;
  return privatefile::WriteAtomic(path, text);
}

}  // namespace session
