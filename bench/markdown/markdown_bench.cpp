// Rendering a large, varied markdown document: the preview re-renders the
// whole text whenever it or the panel width changes.
#include <benchmark/benchmark.h>

#include <string>

#include "markdown/markdown.h"
#include "shared/markdown_text.h"
#include "terminal/theme.h"

namespace {

void BM_RenderOneMegabyte(benchmark::State& state) {
  terminal::ApplyTheme("midnight");
  const std::string doc = bench::MarkdownText(1000000);
  size_t lines = 0;
  for (auto _ : state) {
    const markdown::RenderResult r = markdown::Render(doc, 100);
    lines = r.Lines.size();
    benchmark::DoNotOptimize(r.Lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RenderOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
