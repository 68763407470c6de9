// The decoders behind Render: each reads a header, or streams the decoded
// pixels of one image as rows of luminance values into a RowSink.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace imageascii::detail {

struct Header {
  int64_t width = 0;
  int64_t height = 0;
};

// The pixel rectangle that the decoded image covers (a GIF's first frame may
// be smaller than its screen).
struct Bounds {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// Receives the image: Begin() once with its bounds, then Row() for each pixel
// row from the top, with `bounds.width` luminance values (0..65535, from the
// 16-bit alpha-premultiplied channels). Row() must not allocate or throw: the
// decoders call it between jump points.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual base::Status Begin(const Bounds& bounds) = 0;
  virtual void Row(const uint32_t* luminance) noexcept = 0;
};

// Luminance of one pixel with 16-bit premultiplied channels.
inline uint32_t Luminance16(uint32_t r, uint32_t g, uint32_t b) {
  return (299 * r + 587 * g + 114 * b) / 1000;
}

// Luminance of an 8-bit pixel with straight (not premultiplied) alpha.
inline uint32_t Luminance8(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return Luminance16(r * 0x101 * a / 0xff, g * 0x101 * a / 0xff, b * 0x101 * a / 0xff);
}

enum class Format { kUnknown, kPng, kJpeg, kGif };
Format Sniff(std::string_view data);

base::Result<Header> PngHeader(std::string_view data);
base::Status PngDecode(std::string_view data, RowSink& sink);
base::Result<Header> JpegHeader(std::string_view data);
base::Status JpegDecode(std::string_view data, RowSink& sink);
base::Result<Header> GifHeader(std::string_view data);
base::Status GifDecode(std::string_view data, RowSink& sink);

}  // namespace imageascii::detail
