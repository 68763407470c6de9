// Quick open over a 100,000-file tree: building the index (against `find`
// listing the same tree in the same run) and re-scoring on each typed key.
//
// The tree is made once under VOK_BENCH_TREE (default: a folder in the
// temporary directory) and kept for later runs.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "filesync/filesync.h"
#include "overlays/overlays.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTop = 50, kSub = 20, kFiles = 100;  // 100,000 files in 1,050 folders

const std::string& treeRoot() {
  static const std::string root = [] {
    const char* env = std::getenv("VOK_BENCH_TREE");
    std::string dir = env != nullptr && *env != '\0'
                          ? env
                          : (fs::temp_directory_path() / "vok-bench-tree").string();
    const std::string done = dir + "/.complete";
    if (fs::exists(done)) return dir;
    static const char* kWords[] = {"core", "Render", "util", "net", "Parser", "io", "test", "doc"};
    for (int t = 0; t < kTop; ++t) {
      for (int s = 0; s < kSub; ++s) {
        const std::string sub =
            dir + "/" + kWords[t % 8] + "_" + std::to_string(t) + "/part-" + std::to_string(s);
        fs::create_directories(sub);
        for (int f = 0; f < kFiles; ++f) {
          std::ofstream(sub + "/" + kWords[(t + s + f) % 8] + "File" + std::to_string(f) + ".txt");
        }
      }
    }
    std::ofstream{done};
    return dir;
  }();
  return root;
}

void BM_ScanFiles(benchmark::State& st) {
  const std::string& root = treeRoot();
  config::Config cfg;
  size_t n = 0;
  for (auto _ : st) {
    auto files = overlays::ScanFiles(root, "", cfg);
    n = files.size();
    benchmark::DoNotOptimize(files);
  }
  st.counters["files"] = static_cast<double>(n);
}
BENCHMARK(BM_ScanFiles)->Unit(benchmark::kMillisecond);

// The same listing by the system's `find`, process start included.
void BM_FindCommand(benchmark::State& st) {
  const std::string cmd = "find '" + treeRoot() + "' -type f > /dev/null";
  for (auto _ : st) {
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("find failed");
  }
}
BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key typed into quick open: the prompt grows by one character and the
// whole index is scored again. Arg = length of the prompt after the key.
void BM_QuickOpenKey(benchmark::State& st) {
  static const std::vector<app::FileEntry> files =
      overlays::ScanFiles(treeRoot(), "", config::Config{});
  const std::string query = "renderfile42.txt";
  const auto len = static_cast<size_t>(st.range(0));
  app::State state;
  state.Files = files;
  config::Config cfg;
  filesync::OSFileSystem osfs;
  overlays::Overlays ovl(state, cfg, treeRoot(), osfs, [] { return overlays::Screen{24, 80}; }, {});
  ovl.ShowPrompt(app::mode::kOpen, "Quick open");
  for (auto _ : st) {
    st.PauseTiming();
    state.Prompt = query.substr(0, len - 1);
    st.ResumeTiming();
    terminal::Key key = terminal::NamedKey("text");
    key.Value = query.substr(len - 1, 1);
    ovl.HandlePrompt(key);
    benchmark::DoNotOptimize(state.Results);
  }
  st.counters["results"] = static_cast<double>(state.Results.size());
}
BENCHMARK(BM_QuickOpenKey)->Arg(1)->Arg(3)->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
