// Listing a folder of 50,000 files: the explorer rebuilds its rows whenever the
// folder changes on disk, so this must stay well under half a second.
#include <benchmark/benchmark.h>

#include <string>

#include "filetree/filetree.h"
#include "shared/big_folder.h"

namespace {

constexpr int kFiles = 50'000;

const bench::BigFolder& folder() {
  static const bench::BigFolder f("vok-bench-filetree", kFiles, 100);
  return f;
}

void BM_OSReadDir(benchmark::State& state) {
  const std::string root = folder().path();
  for (auto _ : state) {
    auto items = filetree::OSReadDir(root);
    benchmark::DoNotOptimize(items);
  }
  state.counters["files"] = kFiles;
}
BENCHMARK(BM_OSReadDir)->Unit(benchmark::kMillisecond);

void BM_LazyEntries(benchmark::State& state, const char* order) {
  const std::string root = folder().path();
  const std::vector<std::string> ignored{".git", "node_modules", ".DS_Store", "dist", "build"};
  for (auto _ : state) {
    auto rows = filetree::LazyEntries(root, {}, ignored, false, order);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["files"] = kFiles;
}
BENCHMARK_CAPTURE(BM_LazyEntries, by_name, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LazyEntries, by_ext, "ext")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LazyEntries, by_modified, "modified")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
