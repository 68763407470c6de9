// The markdown preview as the program makes it, on a 120 x 40 screen: the
// first frame of a document (its one render), then frames after a key that
// moves the preview cursor, and frames with nothing changed. A 10 MB
// document must render once per change, and a frame after a cursor key must
// cost about what it costs for a 10 KB document: the cache is checked by the
// buffer's version, the lines are shared with the frame, and only the rows on
// screen are drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/buffer.h"
#include "shared/markdown_text.h"
#include "terminal/theme.h"
#include "vok/app.h"

namespace {

const editor::SharedText& text(bool big) {
  static const editor::SharedText small(bench::MarkdownText(10'000));
  static const editor::SharedText large(bench::MarkdownText(10'000'000));
  return big ? large : small;
}

std::unique_ptr<vok::cliApp> previewApp(bool big, size_t& bytes) {
  auto app = std::make_unique<vok::cliApp>();
  app->screen = [] { return std::pair<int, int>(120, 40); };
  app->writeOut = [&bytes](const std::string& s) { bytes = s.size(); };
  app->state->Tabs.push_back(editor::NewBuffer("/bench/guide.md", text(big)));
  app->state->Active = 0;
  app->activeBuffer()->MarkdownView = true;
  return app;
}

// Open to the first rendered frame: the whole document is rendered once.
void BM_FirstPreviewFrame(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  size_t bytes = 0;
  int64_t lines = 0;
  for (auto _ : bs) {
    std::unique_ptr<vok::cliApp> app = previewApp(bs.range(0) != 0, bytes);
    app->render();
    lines = static_cast<int64_t>(app->previews.previewLines->size());
  }
  bs.counters["source_bytes"] = static_cast<double>(text(bs.range(0) != 0).size());
  bs.counters["preview_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FirstPreviewFrame)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A cursor key (Down and Up in turn) and its frame, at the top or in the
// middle of the preview.
void BM_CursorKeyFrame(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  size_t bytes = 0;
  std::unique_ptr<vok::cliApp> app = previewApp(bs.range(0) != 0, bytes);
  app->render();
  if (bs.range(1) != 0)
    app->previews.previewCursorLine = static_cast<int64_t>(app->previews.previewLines->size()) / 2;
  app->render();
  bool down = true;
  for (auto _ : bs) {
    app->handleInput(down ? "\x1b[B" : "\x1b[A");
    down = !down;
    app->render();
    benchmark::DoNotOptimize(bytes);
  }
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CursorKeyFrame)
    ->ArgNames({"big", "middle"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A frame with nothing changed (the disk check or a wake-up redrawing).
void BM_UnchangedFrame(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  size_t bytes = 0;
  std::unique_ptr<vok::cliApp> app = previewApp(bs.range(0) != 0, bytes);
  app->render();
  for (auto _ : bs) {
    app->render();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_UnchangedFrame)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
