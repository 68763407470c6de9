/*
 * Runs the about screen: showAbout builds the rain, its ticker and the card's start time,
 * stepAbout advances the animation, and view copies it into the frame. The mode in the shared
 * state decides whether the screen is up, so the methods check it before acting on ticks, keys or
 * frames.
 */
#include "vok/about.h"

#include "vok/version.h"

namespace vok {

namespace {

constexpr auto kRainTick = std::chrono::milliseconds(70);
constexpr auto kCardDelay = std::chrono::seconds(1);

}  // namespace

void aboutScreen::showAbout() {
  auto [w, h] = actions_.ScreenSize();
  const SystemTime t = actions_.Now();
  const auto seed = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  rain = std::make_unique<matrixrain::Rain>(matrixrain::New(w, h, static_cast<uint64_t>(seed)));
  rainWidth = w;
  rainHeight = h;
  rainTicker.emplace(kRainTick);
  // No timer of its own: the card appears with the first frame drawn from then on. At 70 ms a
  // tick, 14 ticks make 980 ms, so that is about the fifteenth.
  cardAt = t + kCardDelay;
  state_.Mode = app::mode::kAbout;
  state_.Message.clear();
}

bool aboutScreen::stepAbout() {
  if (state_.Mode != app::mode::kAbout || !rain) {
    closeAbout();
    return false;
  }
  auto [w, h] = actions_.ScreenSize();
  if (w != rainWidth || h != rainHeight) {
    rain->Resize(w, h);
    rainWidth = w;
    rainHeight = h;
  }
  rain->Step();
  return true;
}

void aboutScreen::closeAbout() {
  rainTicker.reset();
  rain.reset();
  // Another mode may already have replaced this one, as when stepAbout cleans up; it must survive.
  if (state_.Mode == app::mode::kAbout) state_.Mode = app::mode::kNormal;
  // Every cell changes back: the whole frame is shorter than its changes.
  actions_.RedrawAll();
}

std::vector<std::string> aboutScreen::aboutCardLines() const {
  if (actions_.Now() < cardAt) return {};
  return {"VOK is Vokapad", "Version " + Version(), "Build " + Build()};
}

bool aboutScreen::handleKey(const terminal::Key& key) {
  if (state_.Mode != app::mode::kAbout) return false;
  using terminal::KeyCode;
  if (key.Chord == KeyCode::kMouse) {
    // A press closes; motion and the release of the click that opened it do not.
    if (key.Pressed && (key.Button & 32) == 0) closeAbout();
  } else {
    closeAbout();
  }
  // Ignored mouse events count as used too, so they never reach what lies beneath.
  return true;
}

bool aboutScreen::view(render::Frame& f) const {
  if (state_.Mode != app::mode::kAbout || !rain) return false;
  f.Version = DisplayVersion();
  f.RainCells = rain->Cells();
  f.CardLines = aboutCardLines();
  return true;
}

}  // namespace vok
