// Input decoding: a large bracketed paste must not stall the editor, and
// ordinary typing and mouse motion must cost next to nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "terminal/input.h"

namespace {

constexpr size_t kReadChunk = 8192;  // what the reader hands over at most

std::string pasteBody(size_t n) {
  const std::string line = "  const auto total = std::accumulate(widths.begin(), widths.end(), 0); // \xC3\xA9\n";
  std::string s;
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

// 10 MB pasted and read in 8 KiB chunks, then delivered by the flush.
void BM_Paste10MB_Chunked(benchmark::State& state) {
  const std::string input = "\x1b[200~" + pasteBody(10 << 20) + "\x1b[201~";
  for (auto _ : state) {
    terminal::InputDecoder d;
    const std::string_view in(input);
    for (size_t i = 0; i < in.size(); i += kReadChunk) benchmark::DoNotOptimize(d.Push(in.substr(i, kReadChunk)));
    auto keys = d.Flush();
    if (keys.size() != 1 || keys[0].Value.size() != (10u << 20)) state.SkipWithError("paste lost");
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Paste10MB_Chunked)->Unit(benchmark::kMillisecond);

// The same paste in one piece, and with an end marker inside the text.
void BM_Paste10MB_OneChunk(benchmark::State& state) {
  std::string body = pasteBody(10 << 20);
  body.replace(body.size() / 2, 6, "\x1b[201~");
  const std::string input = "\x1b[200~" + body + "\x1b[201~";
  for (auto _ : state) {
    terminal::InputDecoder d;
    benchmark::DoNotOptimize(d.Push(input));
    benchmark::DoNotOptimize(d.Flush());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Paste10MB_OneChunk)->Unit(benchmark::kMillisecond);

// 1 MB of text without paste markers (a terminal without bracketed paste):
// one key per character.
void BM_UnbracketedText1MB(benchmark::State& state) {
  const std::string input = pasteBody(1 << 20);
  for (auto _ : state) {
    terminal::InputDecoder d;
    const std::string_view in(input);
    for (size_t i = 0; i < in.size(); i += kReadChunk) benchmark::DoNotOptimize(d.Push(in.substr(i, kReadChunk)));
    benchmark::DoNotOptimize(d.Flush());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_UnbracketedText1MB)->Unit(benchmark::kMillisecond);

// A burst of mouse motion and arrow keys, every event an escape sequence.
void BM_EscapeSequences(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 1000; ++i) {
    input += "\x1b[<35;" + std::to_string(i % 200 + 1) + ";" + std::to_string(i % 50 + 1) + "M";
    input += "\x1b[1;5C\x1b[97;5u";
  }
  for (auto _ : state) {
    terminal::InputDecoder d;
    benchmark::DoNotOptimize(d.Push(input));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3000);
}
BENCHMARK(BM_EscapeSequences)->Unit(benchmark::kMicrosecond);

// Hostile input: ESC [ followed by a long run of parameter bytes, over and
// over; each run is held at most up to the limit and never rescanned whole.
void BM_HostileEscapes(benchmark::State& state) {
  std::string input;
  while (input.size() < (1 << 20)) input += "\x1b[" + std::string(200, ';') + "\x1b[\x1b[\x1b[";
  for (auto _ : state) {
    terminal::InputDecoder d;
    const std::string_view in(input);
    for (size_t i = 0; i < in.size(); i += kReadChunk) benchmark::DoNotOptimize(d.Push(in.substr(i, kReadChunk)));
    benchmark::DoNotOptimize(d.Flush());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_HostileEscapes)->Unit(benchmark::kMillisecond);

}  // namespace
