// Frame writing: the viewport pass, the composition, the clickable areas
// handed back to the state, and one write of what changed on the screen.
#include <memory>
#include <string>

#include "platform/console.h"
#include "render/frame.h"
#include "vok/app.h"

namespace vok {

namespace {

// A label that is not on screen hits nothing.
std::shared_ptr<app::Span> spanOrNone(const app::Span& span) {
  if (span.Start == 0 && span.End == 0) return nullptr;
  return std::make_shared<app::Span>(span);
}

}  // namespace

void cliApp::render() {
  session.collectSessionError();
  if (BufferRef b = activeBuffer()) b->RecomputeDirty();
  auto [columns, rows] = screenSize();
  const render::Frame frame = syncViewport(columns, rows);
  render::FrameResult res = render::RenderFrame(*state, *config, frame);

  app::State& s = *state;
  s.TabHits = std::move(res.TabHits);
  s.BrandHit = spanOrNone(res.BrandHit);
  s.FileHit = spanOrNone(res.FileHit);
  s.EditLabelHit = spanOrNone(res.EditLabelHit);
  s.ViewLabelHit = spanOrNone(res.ViewLabelHit);
  s.HelpLabelHit = spanOrNone(res.HelpLabelHit);
  s.PowerExitHit = spanOrNone(res.PowerExitHit);
  s.TreeLabelHit = spanOrNone(res.TreeLabelHit);
  s.OutlineHits = std::move(res.OutlineHits);
  s.OutlineToggleHit = res.OutlineToggleHit;
  s.FoldHits = std::move(res.FoldHits);
  s.TreeHits = std::move(res.TreeHits);
  s.TreeSortHits = std::move(res.TreeSortHits);
  s.TreeIconHit = res.TreeIconHit;
  s.FindHits = std::move(res.FindHits);
  s.FileMenuHits = std::move(res.FileMenuHits);
  s.ThemeHits = std::move(res.ThemeHits);
  s.StatusModeHits = std::move(res.StatusModeHits);

  if (frameTap) frameTap(res.Text);
  const std::string out = frames.Next(res.Text, columns, rows);
  if (out.empty()) return;
  if (writeOut) {
    writeOut(out);
  } else {
    platform::WriteAll(platform::kStdout, out);
  }
}

}  // namespace vok
