// One whole frame as the program makes it after a key: the viewport pass
// (clamping, following the cursor, the windowed line and wrap geometry) plus
// the composition, on a 200 x 60 screen.
//
// The pass must not grow with the file: a 100 MB, 1.3 million-line buffer
// costs about what a small script costs, with soft wrap on and off and the
// cursor at the top or in the middle. Each iteration moves the cursor one
// line (alternately down and up) so the pass really scrolls and re-measures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "editor/buffer.h"
#include "shared/script_text.h"
#include "vok/app.h"

namespace {

const editor::SharedText& text(bool big) {
  // 1.3 M lines of about 75 bytes: 98 MB.
  static const editor::SharedText small(bench::ScriptText(2000));
  static const editor::SharedText large(bench::ScriptText(1'300'000));
  return big ? large : small;
}

using vok::cliApp;

void frame(benchmark::State& bs, bool big, bool wrap, bool middle, bool edit) {
  cliApp app;
  app.screen = [] { return std::pair<int, int>(200, 60); };
  size_t bytes = 0;
  app.writeOut = [&](const std::string& s) { bytes = s.size(); };
  app.config->WordWrap = wrap;
  app.state->Tabs.push_back(editor::NewBuffer("/bench/app.js", text(big)));
  app.state->Active = 0;
  editor::Buffer& b = *app.activeBuffer();
  b.Row = middle ? b.LineCount() / 2 : 0;
  app.render();  // the first frame measures the layout once
  int64_t step = 1;
  for (auto _ : bs) {
    if (edit) {
      app.handleInput("x");
    } else {
      b.Row += step;
      step = -step;
    }
    app.render();
    benchmark::DoNotOptimize(bytes);
  }
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}

void BM_Frame(benchmark::State& bs) {
  frame(bs, bs.range(0) != 0, bs.range(1) != 0, bs.range(2) != 0, false);
}
BENCHMARK(BM_Frame)
    ->ArgNames({"big", "wrap", "middle"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Typing a character: the edit, its undo snapshot and the frame after it
// (the wrap cache re-measures the one chunk that changed).
void BM_TypeAndFrame(benchmark::State& bs) {
  frame(bs, bs.range(0) != 0, bs.range(1) != 0, true, true);
}
BENCHMARK(BM_TypeAndFrame)
    ->ArgNames({"big", "wrap"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
