// Width and clipping run for every character drawn in every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "base/utf8.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"

namespace {

std::string asciiLine(size_t n) {
  const std::string word = "for (int i = 0; i < count; ++i) total += widths[i]; ";
  std::string s;
  while (s.size() < n) s += word;
  s.resize(n);
  return s;
}

// Same number of code points, each two bytes (Latin letters with accents).
std::string latinLine(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i % 5 == 4) ? " " : "\xC3\xA9";
  return s;
}

std::string cjkLine(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "\xE6\x97\xA5";
  return s;
}

// What StringWidth would cost without its ASCII path: decode and look up
// every code point.
int widthPerCodePoint(std::string_view s) {
  int w = 0;
  for (size_t i = 0; i < s.size();) {
    const base::Decoded d = base::Decode(s.substr(i));
    w += textwidth::RuneWidth(d.rune);
    i += static_cast<size_t>(d.size);
  }
  return w;
}

void BM_StringWidth_Ascii(benchmark::State& state) {
  const std::string s = asciiLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(textwidth::StringWidth(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_StringWidth_Ascii)->Arg(80)->Arg(4096);

void BM_StringWidth_AsciiWithoutFastPath(benchmark::State& state) {
  const std::string s = asciiLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(widthPerCodePoint(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_StringWidth_AsciiWithoutFastPath)->Arg(80)->Arg(4096);

void BM_StringWidth_Latin(benchmark::State& state) {
  const std::string s = latinLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(textwidth::StringWidth(s));
}
BENCHMARK(BM_StringWidth_Latin)->Arg(80)->Arg(4096);

void BM_StringWidth_Cjk(benchmark::State& state) {
  const std::string s = cjkLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(textwidth::StringWidth(s));
}
BENCHMARK(BM_StringWidth_Cjk)->Arg(80)->Arg(4096);

// A 120-character source line clipped to an 80-column editor, and a very long
// (minified) line: Clip stops as soon as the width is exceeded.
void BM_Clip_Ascii(benchmark::State& state) {
  const std::string s = asciiLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(terminal::Clip(s, 80));
}
BENCHMARK(BM_Clip_Ascii)->Arg(60)->Arg(120)->Arg(1 << 20);

void BM_Clip_Latin(benchmark::State& state) {
  const std::string s = latinLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(terminal::Clip(s, 80));
}
BENCHMARK(BM_Clip_Latin)->Arg(60)->Arg(120)->Arg(1 << 20);

void BM_Clip_Cjk(benchmark::State& state) {
  const std::string s = cjkLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(terminal::Clip(s, 80));
}
BENCHMARK(BM_Clip_Cjk)->Arg(30)->Arg(60);

void BM_SanitizeControls_Ascii(benchmark::State& state) {
  const std::string s = asciiLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(terminal::SanitizeControls(s));
}
BENCHMARK(BM_SanitizeControls_Ascii)->Arg(80)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
