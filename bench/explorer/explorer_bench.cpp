// The explorer on a folder of 50,000 files, as the program does it: the first
// screen (listing, the viewport pass and the whole frame) must stay well under
// half a second, and a key that moves the selection must redraw from the
// cached rows without reading the folder again.
#include <benchmark/benchmark.h>

#include <string>

#include "shared/big_folder.h"
#include "vok/app.h"

namespace {

constexpr int kFiles = 50'000;

const bench::BigFolder& folder() {
  static const bench::BigFolder f("vok-bench-explorer", kFiles, 0);
  return f;
}

// A program started with `vok .` in the big folder, on a 120 x 40 screen.
std::unique_ptr<vok::cliApp> newApp(size_t& bytes) {
  auto app = std::make_unique<vok::cliApp>();
  app->workspace = folder().path();
  app->explorer.treeRoot = app->workspace;
  app->screen = [] { return std::pair<int, int>(120, 40); };
  app->writeOut = [&bytes](const std::string& s) { bytes = s.size(); };
  app->config->FileTree = true;
  app->state->TreeFocused = true;
  return app;
}

void BM_FirstScreen(benchmark::State& bs) {
  size_t bytes = 0;
  auto app = newApp(bytes);
  for (auto _ : bs) {
    app->explorer.treeStale = true;
    app->render();
  }
  bs.counters["rows"] = static_cast<double>(app->explorer.treeEntriesNow().size());
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);

// Down (or Up, bouncing between the ends) and the frame after it.
void BM_MoveAndFrame(benchmark::State& bs) {
  size_t bytes = 0;
  auto app = newApp(bytes);
  app->render();
  terminal::Key key = terminal::NamedKey("down");
  const int64_t last = static_cast<int64_t>(app->explorer.treeEntriesNow().size()) - 1;
  app->state->TreeSelection = bs.range(0) != 0 ? last / 2 : 0;
  for (auto _ : bs) {
    if (app->state->TreeSelection >= last) key = terminal::NamedKey("up");
    if (app->state->TreeSelection <= 0) key = terminal::NamedKey("down");
    app->handleKey(key);
    app->render();
  }
  bs.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MoveAndFrame)->ArgName("middle")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The periodic disk check of an unchanged folder.
void BM_DiskCheck(benchmark::State& bs) {
  size_t bytes = 0;
  auto app = newApp(bytes);
  app->render();
  for (auto _ : bs) benchmark::DoNotOptimize(app->explorer.checkTreeDisk());
}
BENCHMARK(BM_DiskCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
