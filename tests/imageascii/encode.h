// Tiny in-memory encoders, so the tests make their fixtures with the same
// libraries the decoders use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testimg {

struct Rgba {
  uint16_t r, g, b, a;  // in the channel depth of the encoder (8 or 16 bits)
};

struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::vector<uint8_t>> rows;  // packed rows, as libpng wants them
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> trns;  // paletted: alpha per entry
};

std::string EncodePng(const PngSpec& pngImage);

// A PNG whose pixels come from `pixel`, in the given colour type and depth
// (gray types use the red channel as the grey value).
std::string MakePng(uint32_t width, uint32_t height, int colorType, int bitDepth,
                    const std::function<Rgba(uint32_t, uint32_t)>& pixel, bool interlaced = false);

// An 8-bit RGB (or CMYK with `cmyk`, channels r,g,b,a as c,m,y,k) JPEG.
std::string MakeJpeg(uint32_t width, uint32_t height, const std::function<Rgba(uint32_t, uint32_t)>& pixel,
                     int quality = 95, bool cmyk = false, bool grey = false);

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  int transparent = -1;
  std::vector<uint8_t> indices;  // width × height
};

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<std::array<uint8_t, 3>>& palette,
                    const std::vector<GifFrame>& frames);

// Rewrites the width and height in a PNG's header (with a valid checksum).
std::string PatchPngSize(std::string png, uint32_t width, uint32_t height);

}  // namespace testimg
