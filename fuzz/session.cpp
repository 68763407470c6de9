// The session file, restored into tabs at start. The input is the whole
// file; every "@W" in it stands for the workspace folder, so the fuzzer can
// name the workspace and its files (a.txt, notes.md, image.bin) without
// knowing where the folder is.
//
// Properties: a restore never fails a save; the session saved from the
// restored tabs restores to the same tabs (names, texts, dirty flags,
// cursors); the other workspaces of a readable file survive the save; a file
// that was set aside as unusable holds exactly the bytes it was given.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/check.h"
#include "common/tempdir.h"
#include "session/session.h"
#include "vok/app.h"

namespace {

struct World {
  std::string home;
  std::string workspace;
};

const World& world() {
  static const World w = [] {
    World out;
    out.home = fuzz::TempDir() + "/home";
    out.workspace = fuzz::TempDir() + "/work";
    std::filesystem::create_directories(out.home + "/.config/vok");
    std::filesystem::create_directories(out.workspace + "/folder");
    std::ofstream(out.workspace + "/a.txt") << "first line\n  indented\n  more\nlast";
    std::ofstream(out.workspace + "/notes.md") << "# Notes\r\n\r\n- item\r\n";
    std::ofstream(out.workspace + "/image.bin", std::ios::binary) << std::string("\x89PNG\0\0\x01", 7);
    // Relative file names in a session resolve against the working folder.
    if (::chdir(out.workspace.c_str()) != 0) std::abort();
    return out;
  }();
  return w;
}

std::unique_ptr<vok::cliApp> newApp() {
  auto a = std::make_unique<vok::cliApp>();
  a->env = {{"HOME", world().home}, {"XDG_CONFIG_HOME", world().home + "/.config"}};
  a->workspace = world().workspace;
  a->explorer.treeRoot = a->workspace;
  a->screen = [] { return std::pair<int, int>(80, 24); };
  a->writeOut = [](const std::string&) {};
  return a;
}

struct TabState {
  std::string filename, text;
  bool dirty;
  int64_t row, col;
  bool operator==(const TabState&) const = default;
};

std::vector<TabState> tabsOf(const vok::cliApp& a) {
  std::vector<TabState> out;
  for (const auto& b : a.state->Tabs) out.push_back({b->Filename, b->Text(), b->Dirty, b->Row, b->Col});
  return out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The workspaces of a session file other than ours, or null when the file
// is not one a save carries over.
session::Json othersIn(const std::string& text) {
  session::Json file = session::Json::parse(text, nullptr, false);
  if (!file.is_object() || file.value("version", session::Json()) != session::kVersion) return nullptr;
  auto ws = file.find("workspaces");
  if (ws == file.end() || !ws->is_object()) return nullptr;
  ws->erase(world().workspace);
  return std::move(*ws);
}

// The copies of unusable session files set aside beside `path`.
std::vector<std::string> setAsideCopies(const std::string& path) {
  std::vector<std::string> out;
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + std::string(session::kSetAsideSuffix);
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  for (size_t at = 0; (at = text.find("@W", at)) != std::string::npos; at += world().workspace.size()) {
    text.replace(at, 2, world().workspace);
  }
  const std::string path = world().home + "/.config/vok/session.json";
  // Each input starts clean: set-aside copies pile up at thousands of inputs
  // a second, where a real user meets one now and then.
  for (const std::string& copy : setAsideCopies(path)) std::filesystem::remove(copy);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const session::Json others = othersIn(text);

  auto first = newApp();
  first->session.restoreSession();
  const std::vector<TabState> restored = tabsOf(*first);
  first->session.saveSession(true);
  FUZZ_CHECK(first->state->Message.find("Session save failed") == std::string::npos, "%s",
             first->state->Message.c_str());
  if (!others.is_null()) {
    FUZZ_CHECK(othersIn(readAll(path)) == others, "other workspaces changed by a save");
  }

  for (const std::string& copy : setAsideCopies(path)) {
    FUZZ_CHECK(readAll(copy) == text, "the set-aside copy %s differs from the file", copy.c_str());
  }

  auto second = newApp();
  second->session.restoreSession();
  FUZZ_CHECK(tabsOf(*second) == restored, "a saved session restores to other tabs (%zu, then %zu)",
             restored.size(), tabsOf(*second).size());
  return 0;
}
