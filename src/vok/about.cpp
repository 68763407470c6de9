// The about screen: the falling-glyph animation and, after a moment, the
// card with the product name, version and build.
//
// The animation lives only while the screen is up: opening it builds the
// rain and its ticker, closing drops both, so an editor that never shows the
// screen never wakes for it. A tick that finds the screen gone closes it too,
// so the ticker cannot outlive the mode however the mode was left.
#include <chrono>

#include "vok/app.h"
#include "vok/version.h"

namespace vok {

namespace {

constexpr auto kRainTick = std::chrono::milliseconds(70);
constexpr auto kCardDelay = std::chrono::seconds(1);

}  // namespace

void cliApp::showAbout() {
  auto [w, h] = screenSize();
  const SystemTime t = now();
  const auto seed = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  rain = std::make_unique<matrixrain::Rain>(matrixrain::New(w, h, static_cast<uint64_t>(seed)));
  rainWidth = w;
  rainHeight = h;
  rainTicker.emplace(kRainTick);
  cardAt = t + kCardDelay;
  state->Mode = app::mode::kAbout;
  state->Message.clear();
}

bool cliApp::stepAbout() {
  if (state->Mode != app::mode::kAbout || !rain) {
    closeAbout();
    return false;
  }
  auto [w, h] = screenSize();
  if (w != rainWidth || h != rainHeight) {
    rain->Resize(w, h);
    rainWidth = w;
    rainHeight = h;
  }
  rain->Step();
  return true;
}

void cliApp::closeAbout() {
  rainTicker.reset();
  rain.reset();
  if (state->Mode == app::mode::kAbout) state->Mode = app::mode::kNormal;
  // Every cell changes back: the whole frame is shorter than its changes.
  frames.Invalidate();
}

std::vector<std::string> cliApp::aboutCardLines() const {
  if (now() < cardAt) return {};
  return {"VOK is Vokapad", "Version " + Version(), "Build " + Build()};
}

}  // namespace vok
