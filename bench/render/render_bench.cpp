// Time to compose one full frame (200 x 60) of the editor view.
//
// The frame is redrawn from scratch on every key press, so composing it must
// not grow with the file: the same frame over a 100 MB, 1.3 million-line
// buffer must cost about what it costs over a small script. The Frame is
// built once outside the timed loop, as the viewport pass would hand it over
// (full visible-row and visual-row lists, to show that their length does not
// matter to the drawing).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "render/render.h"
#include "shared/frame.h"
#include "shared/script_text.h"
#include "terminal/terminal.h"

namespace {

constexpr int64_t kColumns = 200;
constexpr int64_t kRows = 60;

struct Scene {
  std::shared_ptr<editor::Buffer> buffer;
  app::State state;
  config::Config cfg;
  render::Frame frame;
};

std::unique_ptr<Scene> MakeScene(const std::shared_ptr<editor::Buffer>& buf, bool wrap,
                                 bool middle) {
  auto s = std::make_unique<Scene>();
  s->buffer = buf;
  s->cfg.WordWrap = wrap;
  s->state.Tabs = {buf};
  render::Frame& f = s->frame;
  bench::ScreenFrame(f, buf, s->cfg, kColumns, kRows);
  f.VisibleRows.resize(buf->Lines.size());
  for (size_t i = 0; i < f.VisibleRows.size(); ++i) f.VisibleRows[i] = static_cast<int64_t>(i);
  buf->Row = middle ? buf->LineCount() / 2 : 0;
  buf->Col = 10;
  buf->ScrollRow = middle ? buf->Row - 20 : 0;
  if (wrap) {
    f.VisualRows = editor::BuildVisualRows(buf->Lines, f.TextWidth, s->cfg.TabSize);
    int64_t k = 0;
    while ((*f.VisualRows)[static_cast<size_t>(k)].LineIndex < buf->Row) ++k;
    f.CursorVisual = k;
    buf->ScrollVisual = std::max<int64_t>(0, k - 20);
  }
  return s;
}

const std::shared_ptr<editor::Buffer>& LargeBuffer() {
  static const auto buf =
      editor::NewBuffer("/bench/large.js", editor::SharedText(bench::ScriptText(1'300'000)));
  return buf;
}

const std::shared_ptr<editor::Buffer>& SmallBuffer() {
  static const auto buf = editor::NewBuffer("/bench/app.js", editor::SharedText(bench::ScriptText(2'000)));
  return buf;
}

void RunFrames(benchmark::State& bs, Scene& scene) {
  size_t bytes = 0;
  for (auto _ : bs) {
    render::FrameResult res = render::RenderFrame(scene.state, scene.cfg, scene.frame);
    bytes = res.Text.size();
    benchmark::DoNotOptimize(res);
  }
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}

// Args: wrap (0/1), cursor in the middle (0/1).
void BM_FrameScript(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  auto scene = MakeScene(SmallBuffer(), bs.range(0) != 0, bs.range(1) != 0);
  RunFrames(bs, *scene);
}
BENCHMARK(BM_FrameScript)
    ->ArgNames({"wrap", "middle"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameLarge(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  bs.counters["file_mb"] = static_cast<double>(LargeBuffer()->Lines.ByteSize()) / 1e6;
  auto scene = MakeScene(LargeBuffer(), bs.range(0) != 0, bs.range(1) != 0);
  RunFrames(bs, *scene);
}
BENCHMARK(BM_FrameLarge)
    ->ArgNames({"wrap", "middle"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Find mode over the large file: "value" is four times in every eight lines; the
// drawing must find the shown rows' matches without walking them all.
void BM_FrameLargeFind(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  auto scene = MakeScene(LargeBuffer(), false, true);
  scene->state.Mode = app::mode::kFind;
  scene->state.Prompt = "value";
  const int64_t row = scene->buffer->Row / 8 * 8 + 1;
  scene->state.FindCurrent = {row, 8, 5};
  scene->state.FindTotal = LargeBuffer()->LineCount() / 8 * 4;
  scene->state.ResultIndex = row / 8 * 4;
  RunFrames(bs, *scene);
}
BENCHMARK(BM_FrameLargeFind)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
