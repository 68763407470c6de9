// The about screen: the falling-glyph animation and, after a moment, the
// card with the product name, version and build.
//
// The animation lives only while the screen is up: opening it builds the
// rain and its ticker, closing drops both, so an editor that never shows the
// screen never wakes for it. A tick that finds the screen gone closes it too,
// so the ticker cannot outlive the mode however the mode was left.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state.h"
#include "matrixrain/matrixrain.h"
#include "render/frame.h"
#include "terminal/input.h"
#include "vok/timer.h"

namespace vok {

// What the about screen needs of the shell.
struct aboutActions {
  std::function<std::pair<int, int>()> ScreenSize;
  std::function<SystemTime()> Now;
  // The next frame must be drawn whole.
  std::function<void()> RedrawAll;
};

class aboutScreen {
 public:
  aboutScreen(app::State& state, aboutActions actions)
      : state_(state), actions_(std::move(actions)) {}

  void showAbout();
  // One tick of the animation; true when the screen must be redrawn.
  bool stepAbout();
  void closeAbout();
  // The card's lines; none before cardAt.
  std::vector<std::string> aboutCardLines() const;
  // The screen takes every key while it is up: a click, another key or the
  // wheel closes it. False (the key is not used) while the screen is down.
  bool handleKey(const terminal::Key& key);
  // Fills the frame while the screen is up (it covers everything); false
  // when it is down.
  bool view(render::Frame& frame) const;

  // The animation while the screen is up; absent otherwise.
  std::unique_ptr<matrixrain::Rain> rain;
  // Steps the animation; exists only while the screen is up, so the idle
  // loop never wakes for it.
  std::optional<Ticker> rainTicker;
  // The screen size the rain was built for.
  int64_t rainWidth = 0, rainHeight = 0;
  // The card shows from this moment on.
  SystemTime cardAt;

 private:
  app::State& state_;
  aboutActions actions_;
};

}  // namespace vok
