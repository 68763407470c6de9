// Per-key costs of the hex editor on a 100 MB binary file: drawing the rows on
// screen, moving, typing a byte (with its dirty check and the next frame's
// rows), undoing it, and what 500 byte edits keep in memory. A byte typed into
// a 10 MB run without a line feed shows the one cost that grows: the line that
// holds the byte is copied.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "editor/editor.h"
#include "render/hex.h"
#include "terminal/theme.h"

namespace {

constexpr int64_t kRows = 40;
constexpr int64_t kSize = 100'000'000;

// Random bytes: a line feed every 256 bytes on average, and zero bytes, as in
// compressed or executable data.
const std::shared_ptr<editor::Buffer>& binaryBuffer() {
  static const std::shared_ptr<editor::Buffer> b = [] {
    std::mt19937_64 rng(3);
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const uint64_t r = rng();
      std::memcpy(bytes.data() + i, &r, 8);
    }
    return editor::NewBuffer("/tmp/hex-bench.bin", editor::SharedText(std::move(bytes)));
  }();
  return b;
}

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// What a frame draws: the rows on screen around `offset`.
void frameAt(const editor::Buffer& b, int64_t offset) {
  const int64_t line = offset / render::kHexBytesPerLine;
  auto rows = render::buildHexLines(b, std::max<int64_t>(0, line - kRows + 1), kRows, terminal::Current());
  benchmark::DoNotOptimize(rows);
}

void BM_HexFrameAtEnd(benchmark::State& state) {
  const editor::Buffer& b = *binaryBuffer();
  for (auto _ : state) frameAt(b, b.ByteLength() - 1);
}
BENCHMARK(BM_HexFrameAtEnd)->Unit(benchmark::kMicrosecond);

// Home and End in turn: the cursor's byte found anew and the screen redrawn.
void BM_HexMoveStartEnd(benchmark::State& state) {
  const editor::Buffer& b = *binaryBuffer();
  bool end = false;
  for (auto _ : state) {
    end = !end;
    frameAt(b, end ? b.ByteLength() - 1 : 0);
  }
}
BENCHMARK(BM_HexMoveStartEnd)->Unit(benchmark::kMicrosecond);

void BM_HexTypeByteAtEnd(benchmark::State& state) {
  editor::Buffer& b = *binaryBuffer();
  const int64_t last = b.ByteLength() - 1;
  unsigned char v = 0;
  for (auto _ : state) {
    b.SetByte(last - 1, ++v == '\n' ? ++v : v);
    b.RecomputeDirty();
    frameAt(b, last);
  }
}
BENCHMARK(BM_HexTypeByteAtEnd)->Unit(benchmark::kMicrosecond);

void BM_HexUndoRedoByte(benchmark::State& state) {
  editor::Buffer& b = *binaryBuffer();
  b.SetByte(b.ByteLength() / 2, 'x');
  for (auto _ : state) {
    b.Undo();
    b.Redo();
  }
}
BENCHMARK(BM_HexUndoRedoByte)->Unit(benchmark::kMicrosecond);

void BM_HexUndoMemoryOf500Bytes(benchmark::State& state) {
  for (auto _ : state) {
    auto b = editor::NewBuffer("/tmp/hex-bench.bin", editor::SharedText(std::string(binaryBuffer()->Text())));
    const size_t before = heapInUse();
    for (int64_t i = 0; i < 500; ++i) b->SetByte(i * 197'003 % b->ByteLength(), 'A');
    state.counters["held_KiB"] = static_cast<double>(heapInUse() - before) / 1024.0;
  }
}
BENCHMARK(BM_HexUndoMemoryOf500Bytes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HexTypeByteIn10MBRun(benchmark::State& state) {
  auto b = editor::NewBuffer("/tmp/zeros.bin", editor::SharedText(std::string(10'000'000, '\0')));
  unsigned char v = 0;
  for (auto _ : state) {
    b->SetByte(5'000'000, ++v == '\n' ? ++v : v);
    b->RecomputeDirty();
    frameAt(*b, 5'000'000);
  }
}
BENCHMARK(BM_HexTypeByteIn10MBRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
