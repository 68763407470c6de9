// A controller wired to one buffer and recording what it asks of the
// application.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "editor/editor.h"
#include "filesync/filesync.h"
#include "overlays/overlays.h"
#include "terminal/input.h"

namespace overlays_test {

struct Harness {
  // With `searchThread`, texts above the inline size are searched on the
  // search thread, as in the program.
  explicit Harness(const std::string& text = "", std::string workspace = "/ws", bool searchThread = false);

  // Waits for the search thread and applies its news until the count is
  // known; false after ten seconds.
  bool AwaitCount();

  // A key by name ("enter", "up", ...) or, with a value, typed text.
  void Press(const std::string& name, const std::string& value = "");
  void Type(const std::string& text);  // one "text" key per code point

  app::State state;
  config::Config config;
  filesync::OSFileSystem fs;
  std::shared_ptr<editor::Buffer> buffer;
  overlays::Screen screen{24, 80};
  std::vector<std::string> opened;
  bool openSucceeds = true;
  int saves = 0;
  std::vector<std::string> applied;      // themes applied, in order
  std::vector<std::string> configSaves;  // Config::Theme at each settings write
  std::optional<base::Error> saveError;  // makes the settings write fail
  // Wake-ups from the search thread.
  struct Wakes {
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
  };
  std::shared_ptr<Wakes> wakes = std::make_shared<Wakes>();
  std::unique_ptr<overlays::Overlays> ovl;
};

// A key without a text value, such as "enter".
inline terminal::Key KeyNamed(const std::string& name) {
  return terminal::NamedKey(name);
}

// The texts of the buffer's lines.
std::vector<std::string> LinesOf(const editor::Buffer& b);

}  // namespace overlays_test
