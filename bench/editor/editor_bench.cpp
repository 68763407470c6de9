// Large-file behaviour of the editor package: load, edit, undo, dirty check,
// search, wrap geometry and fuzzy scoring on a generated 100 MB log.
//
// The file is written once to $VOK_BENCH_FILE (default /tmp/vok-editor-bench.log)
// and reused by later runs; bench/editor/find_vs_grep.sh compares search with grep.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"

namespace {

std::string benchFile() {
  const char* env = std::getenv("VOK_BENCH_FILE");
  return env && *env ? env : "/tmp/vok-editor-bench.log";
}

// About 100 MB in about 1.3 million log lines of varying length.
void ensureFile(const std::string& path) {
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (size >= 100'000'000) return;
  }
  std::mt19937 rng(1);
  static const char* levels[] = {"INFO", "DEBUG", "WARN", "ERROR", "TRACE"};
  static const char* words[] = {"request", "handled", "connection", "timeout", "user", "session", "cache",
                                "miss",    "upstream", "latency", "retrying", "payload", "queue", "worker",
                                "flushed", "bytes",    "opened",  "closed",   "token"};
  std::string out;
  out.reserve(101'000'000);
  long line = 0;
  while (out.size() < 100'000'000) {
    char head[64];
    std::snprintf(head, sizeof head, "2024-05-%02ld 12:%02ld:%02ld.%03ld [%s] ", 1 + line % 28, line / 60 % 60, line % 60,
                  line % 1000, levels[rng() % 5]);
    out += head;
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      out += words[rng() % (sizeof words / sizeof *words)];
      out += ' ';
    }
    out += "id=" + std::to_string(rng() % 1000000) + "\n";
    ++line;
  }
  std::ofstream(path, std::ios::binary) << out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s;
  in.seekg(0, std::ios::end);
  s.resize(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  return s;
}

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

const std::string& path() {
  static const std::string p = [] {
    std::string f = benchFile();
    ensureFile(f);
    return f;
  }();
  return p;
}

std::shared_ptr<editor::Buffer>& loaded() {
  static std::shared_ptr<editor::Buffer> b = editor::NewBuffer(path(), readFile(path()));
  return b;
}

// Baseline: read the file and split it into line views once.
void BM_ReadAndSplitOnce(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = readFile(path());
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* end = p + text.size();
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
      lines.emplace_back(p, static_cast<size_t>(nl - p));
      p = nl + 1;
    }
    lines.emplace_back(p, static_cast<size_t>(end - p));
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_ReadAndSplitOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadAndLoadBuffer(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    std::string text = readFile(path());
    const double fileSize = static_cast<double>(text.size());
    auto b = editor::NewBuffer(path(), std::move(text));
    ratio = static_cast<double>(heapInUse() - before) / fileSize;
    benchmark::DoNotOptimize(b->Lines.size());
  }
  state.counters["heap_per_file_byte"] = ratio;
  state.counters["lines"] = static_cast<double>(loaded()->Lines.size());
}
BENCHMARK(BM_ReadAndLoadBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke in the middle: snapshot + edit.
void BM_EditMiddleWithSnapshot(benchmark::State& state) {
  auto& b = loaded();
  b->Row = b->LineCount() / 2;
  b->Col = 10;
  for (auto _ : state) b->InsertText("x");
  state.counters["undo_depth"] = static_cast<double>(b->UndoDepth());
}
BENCHMARK(BM_EditMiddleWithSnapshot)->Unit(benchmark::kMicrosecond);

void BM_UndoThenRedo(benchmark::State& state) {
  auto& b = loaded();
  b->Row = b->LineCount() / 3;
  b->InsertText("y");
  for (auto _ : state) {
    b->Undo();
    b->Redo();
  }
}
BENCHMARK(BM_UndoThenRedo)->Unit(benchmark::kMicrosecond);

// Memory that 500 edits on different lines, each with its snapshot, add.
void BM_500EditsMemory(benchmark::State& state) {
  double added = 0;
  for (auto _ : state) {
    auto b = editor::NewBuffer(path(), readFile(path()));
    const size_t before = heapInUse();
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) {
      b->Row = static_cast<int64_t>(rng() % static_cast<uint32_t>(b->LineCount()));
      b->Col = 5;
      b->InsertText("edit");
    }
    added = static_cast<double>(heapInUse() - before);
  }
  state.counters["added_MB"] = added / 1e6;
}
BENCHMARK(BM_500EditsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The per-frame dirty check after an edit that keeps the length (type over a
// character): the first frame compares, later frames use the cached answer.
void BM_RecomputeDirtyPerFrame(benchmark::State& state) {
  auto b = editor::NewBuffer(path(), readFile(path()));
  b->Row = b->LineCount() / 2;
  b->Col = 3;
  b->DeleteForward();
  b->InsertText("#");
  for (auto _ : state) {
    b->Dirty = true;
    b->RecomputeDirty();
  }
}
BENCHMARK(BM_RecomputeDirtyPerFrame)->Unit(benchmark::kMicrosecond);

// Type a character and delete it again: the frame after must find the text
// equal to the disk without joining 100 MB.
void BM_TypeDeleteThenDirtyCheck(benchmark::State& state) {
  auto b = editor::NewBuffer(path(), readFile(path()));
  b->Row = b->LineCount() / 2;
  for (auto _ : state) {
    b->Col = 3;
    b->InsertText("z");
    b->Backspace();
    b->RecomputeDirty();
    if (b->Dirty) state.SkipWithError("still dirty");
  }
}
BENCHMARK(BM_TypeDeleteThenDirtyCheck)->Unit(benchmark::kMicrosecond);

void BM_FindMatchesWholeFile(benchmark::State& state) {
  auto& b = loaded();
  size_t n = 0;
  for (auto _ : state) n = editor::FindMatches(b->Lines, "Timeout").size();
  state.counters["matches"] = static_cast<double>(n);
}
BENCHMARK(BM_FindMatchesWholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// Soft wrap turned on (or the width changed): every line is measured once.
void BM_WrapLayoutFirstSync(benchmark::State& state) {
  auto& b = loaded();
  int64_t width = 60;
  for (auto _ : state) benchmark::DoNotOptimize(b->Layout(width++, 4).Count());
}
BENCHMARK(BM_WrapLayoutFirstSync)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame with soft wrap after a keystroke: sync, clamp, cursor row, one screen.
void BM_WrapFrameAfterEdit(benchmark::State& state) {
  auto& b = loaded();
  b->FoldedRows.clear();
  b->Layout(80, 4);
  b->Row = b->LineCount() * 3 / 4;
  b->Col = 0;
  for (auto _ : state) {
    b->InsertText("w");
    const editor::WrapLayout& l = b->Layout(80, 4);
    const int64_t cursor = l.IndexOf(b->Row, b->Col);
    const auto rows = l.Window(cursor - 20, 50);
    benchmark::DoNotOptimize(rows.data());
    benchmark::DoNotOptimize(l.Count());
  }
}
BENCHMARK(BM_WrapFrameAfterEdit)->Unit(benchmark::kMicrosecond);

void BM_FuzzyMatch100kPaths(benchmark::State& state) {
  std::mt19937 rng(9);
  static const char* parts[] = {"src", "internal", "editor", "render", "tests", "docs", "bench", "lib", "util",
                                "main", "config", "session", "buffer", "widget", "parser", "io"};
  std::vector<std::string> paths;
  for (int i = 0; i < 100000; ++i) {
    std::string p;
    const int depth = 2 + static_cast<int>(rng() % 4);
    for (int d = 0; d < depth; ++d) p += std::string(parts[rng() % 16]) + "/";
    p += std::string(parts[rng() % 16]) + "_" + std::to_string(rng() % 1000) + ".cpp";
    paths.push_back(p);
  }
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& p : paths) hits += editor::FuzzyMatch("edbuf", p) >= 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FuzzyMatch100kPaths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
