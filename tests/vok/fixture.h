// In-process application tests: a cliApp with fake screen and output, driven
// by raw input bytes exactly as the event loop would, in a temporary workspace.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "terminal/text.h"
#include "vok/app.h"
#include "platform/events.h"
#include "tempdir.h"

namespace vok::testing {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-app");
    ASSERT_FALSE(tmpl.empty());
    root = tmpl;
    std::filesystem::create_directories(root + "/home/.config");
    std::filesystem::create_directories(root + "/work");
    app = newApp();
  }
  void TearDown() override {
    app.reset();
    std::filesystem::remove_all(root);
  }

  // A fresh application on the same workspace and home, as after a restart.
  std::unique_ptr<cliApp> newApp() {
    auto a = std::make_unique<cliApp>();
    a->env = {{"HOME", root + "/home"}, {"XDG_CONFIG_HOME", root + "/home/.config"}};
    a->workspace = root + "/work";
    a->explorer.treeRoot = a->workspace;
    a->screen = [] { return std::pair<int, int>(80, 24); };
    a->writeOut = [this](const std::string& s) { output += s; };
    return a;
  }

  // Feeds raw terminal bytes and then lets the input settle, as the loop does.
  void type(const std::string& bytes) {
    app->handleInput(bytes);
    app->flushInput();
  }

  // Waits, as the loop's poll would (bounded), for the prompts' worker (a big
  // find, the quick-open walk) and takes its news until `done` holds.
  bool awaitPromptWork(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (!app->promptWake || left.count() <= 0) return false;
      if (platform::WaitAny({app->promptWake->Fd()}, static_cast<int>(left.count())) != 0) return false;
      app->takePromptWork();
    }
    return true;
  }

  std::string path(const std::string& rel) const { return root + "/work/" + rel; }

  // Writes a file into the workspace and opens it as the active tab.
  editor::Buffer& open(const std::string& rel, const std::string& bytes) {
    writeFile(path(rel), bytes);
    EXPECT_TRUE(app->tabs.openFile(path(rel)));
    return *app->activeBuffer();
  }

  // The lines the active preview draws after a frame, escape sequences removed.
  std::vector<std::string> shown() {
    app->render();
    std::vector<std::string> out;
    if (!app->previews.previewLines) return out;
    for (const std::string& l : *app->previews.previewLines) out.push_back(terminal::StripANSI(l));
    return out;
  }
  app::State& st() { return *app->state; }
  editor::Buffer& buf() { return *app->activeBuffer(); }

  std::string root;
  std::string output;
  std::unique_ptr<cliApp> app;
};

}  // namespace vok::testing
