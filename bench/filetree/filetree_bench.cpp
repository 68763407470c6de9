// Listing a folder of 50,000 files: the explorer rebuilds its rows whenever the
// folder changes on disk, so this must stay well under half a second.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "filetree/filetree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50'000;

// Names with mixed case, extensions and a few dot files, so every sort order
// has real work to do.
std::string nameOf(int i) {
  static const char* const kExt[] = {".txt", ".go", ".MD", ".cpp", "", ".json"};
  std::string name = (i % 3 == 0 ? "File_" : "file-") + std::to_string((i * 7919) % kFiles);
  if (i % 100 == 0) name = "." + name;
  return name + kExt[i % 6];
}

class BigFolder {
 public:
  BigFolder() {
    std::string tmpl = (fs::temp_directory_path() / "vok-bench-filetree-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    for (int i = 0; i < kFiles; ++i) {
      int fd = open((path_ / nameOf(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
    }
  }
  ~BigFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

const BigFolder& folder() {
  static const BigFolder f;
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
