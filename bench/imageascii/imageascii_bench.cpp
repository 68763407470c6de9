// Rendering a large photo-like JPEG as text art at a typical preview width.
//
//   bench_imageascii [--jpeg=PATH] [--write-jpeg=PATH] [benchmark flags]
//
// Without --jpeg the 4000 × 3000 test picture is made in memory; --write-jpeg
// saves it (and exits) so compare_external.sh can time another program on the
// very same file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "imageascii/imageascii.h"

namespace {

// Smooth shapes plus grain, so the file compresses like a photograph rather
// than like a flat test card.
std::string makePhotoJpeg(uint32_t width, uint32_t height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler goes in before jpeg_create_compress, since that call can already report
  // errors through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // With a null buffer and zero size, jpeg_mem_dest allocates the output itself and grows it as
  // needed; the caller must free it.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Defaults are derived from in_color_space, so that is set first, and they would overwrite a
  // quality chosen earlier.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  uint32_t seed = 2024;
  // Converting an out-of-range double to JSAMPLE is undefined, and green can reach about 30.4 - 40
  // - 16 = -25.6.
  auto clamp = [](double v) { return static_cast<JSAMPLE>(v < 0 ? 0 : v > 255 ? 255 : v); };
  while (cinfo.next_scanline < height) {
    double y = cinfo.next_scanline;
    for (uint32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top five bits give 0 to 31, so grain runs from -16 to 15; the fixed seed repeats the
      // same picture every run.
      double grain = static_cast<double>(seed >> 27) - 16.0;
      double base = 128 + 90 * std::sin(x / 310.0) * std::cos(y / 170.0);
      row[x * 3] = clamp(base + grain);
      row[x * 3 + 1] = clamp(base * 0.8 + 40 * std::sin((x + y) / 90.0) + grain);
      row[x * 3 + 2] = clamp(255 - base + grain);
    }
    JSAMPROW rows[1] = {row.data()};
    // This call advances next_scanline, which ends the loop and supplies y for the next row.
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing flushes the remaining data and sets buf and size to their final values, so both are
  // read only afterwards.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buf), size);
  std::free(buf);
  return out;
}

// Filled by main before the benchmarks run, so neither reading nor encoding the picture is timed.
std::string& picture() {
  static std::string data;
  return data;
}

void BM_RenderJpeg4000x3000Width120(benchmark::State& state) {
  const std::string& data = picture();
  for (auto _ : state) {
    auto lines = imageascii::Render(data, 120);
    if (!lines.ok()) {
      state.SkipWithError(lines.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(lines.value().data());
  }
  // Throughput counts compressed JPEG bytes, not decoded pixels.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_RenderJpeg4000x3000Width120)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string readPath, writePath;
  std::vector<char*> rest;
  // Starting at 0 keeps the program name first in rest, where benchmark::Initialize expects it.
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--jpeg=", 7) == 0) {
      readPath = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--write-jpeg=", 13) == 0) {
      writePath = argv[i] + 13;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!readPath.empty()) {
    std::ifstream in(readPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    picture() = ss.str();
    // A file that cannot be opened and an empty one both end up here.
    if (picture().empty()) {
      std::cerr << "cannot read " << readPath << "\n";
      return 1;
    }
  } else {
    picture() = makePhotoJpeg(4000, 3000);
  }
  if (!writePath.empty()) {
    std::ofstream out(writePath, std::ios::binary);
    out << picture();
    return out ? 0 : 1;
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
