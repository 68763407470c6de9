// Keys as a real terminal multiplexer sends them: the editor runs inside a
// tmux server of its own, and tmux's send-keys presses the keys, so the bytes
// are tmux's encodings (Home as ESC [ 1 ~, F1 as ESC O P, Ctrl+F5 as
// ESC [ 15 ; 5 ~ ...), not ones this project wrote down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::ReadFile;
using e2e::RunPlain;
using e2e::TempDir;

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// One tmux server on a socket in a temporary folder, ended with the test.
class Tmux {
 public:
  Tmux(std::string binary, const TempDir& dir) : binary_(std::move(binary)), socket_(dir.path() + "/tmux.sock") {}
  ~Tmux() { run({"kill-server"}); }

  e2e::PlainRun run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-S", socket_, "-f", "/dev/null"});
    return RunPlain(args, {}, binary_);
  }
  std::string screen() const { return run({"capture-pane", "-p", "-t", "vok"}).out; }

 private:
  std::string binary_;
  std::string socket_;
};

bool waitUntil(const std::function<bool()>& cond, std::chrono::seconds timeout = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

TEST(Tmux, KeysTmuxSendsMoveOrVanishAndNeverTypeTheirBytes) {
  const std::optional<std::string> tmux = findProgram("tmux");
  if (!tmux) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it): keys as tmux sends them not tested";
  TempDir dir;
  TempDir home;
  const std::string file = dir.Write("line.txt", "hello");
  Tmux t(*tmux, dir);
  const e2e::PlainRun started = t.run({"new-session", "-d", "-s", "vok", "-x", "100", "-y", "30", "-c", dir.path(),
                                       "-e", "HOME=" + home.path(), "-e", "XDG_CONFIG_HOME=" + home.path() + "/.config",
                                       "-e", "XDG_DATA_HOME=" + home.path() + "/.local/share", "-e", "LANG=C.UTF-8",
                                       std::string(VOK_BINARY) + " line.txt"});
  ASSERT_EQ(started.status, 0) << started.err;
  ASSERT_TRUE(waitUntil([&] { return t.screen().find("Ln 1, Col 1") != std::string::npos; })) << t.screen();

  // One key per send-keys, as a person types them; each letter waits until
  // the screen shows it, so a key that typed its bytes shows up at once.
  const auto press = [&](const std::vector<std::string>& keys) {
    for (const std::string& k : keys) ASSERT_EQ(t.run({"send-keys", "-t", "vok", k}).status, 0) << k;
  };
  press({"End", "IC", "F1", "F5", "F12", "S-F3", "C-F5", "PPage", "NPage", "C-Home", "X"});
  ASSERT_TRUE(waitUntil([&] { return t.screen().find("Xhello") != std::string::npos; })) << t.screen();
  press({"C-End", "F2", "Y"});
  ASSERT_TRUE(waitUntil([&] { return t.screen().find("XhelloY") != std::string::npos; })) << t.screen();
  press({"Home", "S-F12", "Z", "End", "C-F1", "Home", "C-s"});
  ASSERT_TRUE(waitUntil([&] { return ReadFile(file) == "ZXhelloY"; })) << ReadFile(file) << "\n" << t.screen();
}

}  // namespace
