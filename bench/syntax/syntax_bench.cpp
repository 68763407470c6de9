// Syntax colours, part by part, on generated C (bench/shared/c_text.h).
//
//   BM_Parse/<KiB>       a text parsed for a view in its middle: whole up to
//                        syntax::kWholeTextBytes, else a window; the heap the
//                        tree keeps (the parse's first-screen cost and memory)
//   BM_ScreenQuery       the colours of 60 lines in the middle of a 1 MB file,
//                        nothing cached (a frame after a jump or a re-parse)
//   BM_ColouredFrame     composing one 200 x 60 frame of a coloured C file,
//                        soft wrap off/on (target: under 1 ms)
//   BM_TypedLetter       the program's own path for a letter (or Backspace)
//                        typed into a 10,000-line C file: the edit, the tree
//                        moved across it, the changed line queried and the
//                        frame composed, colours off and on;
//                        the worker's re-parse is taken between keys, as the
//                        loop does, outside the timing
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <poll.h>

#include <memory>
#include <numeric>
#include <string>

#include "editor/buffer.h"
#include "render/render.h"
#include "shared/c_text.h"
#include "shared/frame.h"
#include "syntax/languages.h"
#include "syntax/syntax.h"
#include "terminal/terminal.h"
#include "vok/app.h"

namespace {

constexpr int64_t kColumns = 200;
constexpr int64_t kRows = 60;

size_t heapInUse() { return mallinfo2().uordblks; }

const syntax::Language& c() { return *syntax::LanguageForExtension(".c"); }

std::shared_ptr<editor::Buffer> cBuffer(int64_t bytes) {
  return editor::NewBuffer("/bench/a.c", editor::SharedText(bench::CText(bytes)));
}

syntax::LineRange middleView(const editor::Buffer& b) {
  const int64_t first = b.LineCount() / 2;
  return {first, first + kRows};
}

void BM_Parse(benchmark::State& bs) {
  const auto buf = cBuffer(bs.range(0) << 10);
  syntax::ParseOptions options;
  options.view = middleView(*buf);
  size_t heap = 0;
  int64_t windowLines = 0;
  for (auto _ : bs) {
    const size_t before = heapInUse();
    auto tree = syntax::Parse(c(), buf->Lines, options);
    heap = heapInUse() - before;
    windowLines = tree->Window().End - tree->Window().First;
    benchmark::DoNotOptimize(tree);
  }
  bs.counters["tree_MiB"] = static_cast<double>(heap) / 1048576.0;
  bs.counters["parsed_lines"] = static_cast<double>(windowLines);
}
BENCHMARK(BM_Parse)->ArgName("KiB")->Arg(64)->Arg(200)->Arg(1024)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ScreenQuery(benchmark::State& bs) {
  const auto buf = cBuffer(1 << 20);
  syntax::ParseOptions options;
  options.view = middleView(*buf);
  const auto tree = syntax::Parse(c(), buf->Lines, options);
  for (auto _ : bs) {
    auto spans = tree->Colours(options.view.First, options.view.End);
    benchmark::DoNotOptimize(spans);
  }
}
BENCHMARK(BM_ScreenQuery)->Unit(benchmark::kMicrosecond);

void BM_ColouredFrame(benchmark::State& bs) {
  terminal::ApplyTheme("midnight");
  const bool wrap = bs.range(0) != 0;
  const auto buf = cBuffer(1 << 20);
  app::State state;
  config::Config cfg;
  cfg.WordWrap = wrap;
  state.Tabs = {buf};
  render::Frame f;
  bench::ScreenFrame(f, buf, cfg, kColumns, kRows);
  const syntax::LineRange view = middleView(*buf);
  buf->Row = buf->ScrollRow = view.First;
  f.VisibleRows.resize(static_cast<size_t>(buf->LineCount()));
  std::iota(f.VisibleRows.begin(), f.VisibleRows.end(), 0);
  if (wrap) {
    f.VisualRows = editor::BuildVisualRows(buf->Lines, f.TextWidth, cfg.TabSize);
    int64_t k = 0;
    while ((*f.VisualRows)[static_cast<size_t>(k)].LineIndex < buf->Row) ++k;
    f.CursorVisual = buf->ScrollVisual = k;
  }
  syntax::ParseOptions options;
  options.view = view;
  const auto tree = syntax::Parse(c(), buf->Lines, options);
  auto colours = std::make_shared<syntax::LineColours>();
  std::vector<syntax::LineSpans> spans = tree->Colours(view.First, view.End);
  for (size_t k = 0; k < spans.size(); ++k) colours->Add(view.First + static_cast<int64_t>(k), std::move(spans[k]));
  f.Colours = colours;
  size_t bytes = 0;
  for (auto _ : bs) {
    render::FrameResult res = render::RenderFrame(state, cfg, f);
    bytes = res.Text.size();
    benchmark::DoNotOptimize(res);
  }
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ColouredFrame)->ArgName("wrap")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Takes the worker's trees as the loop would, drawing the frame they change.
void takeParses(vok::cliApp& app) {
  for (int i = 0; i < 2; ++i) {
    app.syntaxColours.startParses();
    pollfd p{app.syntaxColours.Fd(), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 5000) != 1) return;
    if (app.syntaxColours.takeResults()) app.render();
    if (app.syntaxColours.running() == 0) return;
  }
}

// Arg: colours on (1) or off (0).
void BM_TypedLetter(benchmark::State& bs) {
  vok::cliApp app;
  app.config->SyntaxColouring = bs.range(0) != 0;
  app.screen = [] { return std::pair<int, int>(120, 40); };
  app.writeOut = [](const std::string&) {};
  // 10,000 lines of about 33 bytes: windowed, as the 10,000-line file of
  // bench/syntax/run.py.
  app.state->Tabs.push_back(cBuffer(10'000 * 33));
  app.state->Active = 0;
  editor::Buffer& b = *app.activeBuffer();
  b.Row = b.ScrollRow = 5000;
  app.render();
  takeParses(app);
  bool typed = false;
  for (auto _ : bs) {
    // A letter, then Backspace: the line keeps its length however long the run.
    app.handleInput(typed ? "\x7f" : "x");
    typed = !typed;
    app.render();
    bs.PauseTiming();
    takeParses(app);
    bs.ResumeTiming();
  }
}
BENCHMARK(BM_TypedLetter)->ArgName("colours")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
