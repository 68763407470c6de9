// PNG, JPEG and GIF images drawn as framed text art for the image preview.
//
// Design: the format is recognised from the bytes (never the file name), the
// header alone is read first, and the size limits are applied before a single
// pixel is decoded, so a hostile header cannot make us allocate or work for an
// oversized image. Decoding then streams pixel rows, top to bottom, into box
// sums: each character cell averages the 16-bit, alpha-premultiplied
// luminance of its box of pixels. Rejected alternative: decoding into a whole
// 16-bit RGBA image first, which costs 8 bytes per pixel (320 MB at the limit)
// for no gain; only interlaced PNGs keep their rows, because their passes
// revisit every row.
//
// The C decoders report errors by longjmp. Every function that sets a jump
// point holds only plain C data; the buffers and decoder structures belong to
// owner objects in the calling frames, whose destructors free them whichever
// way the decoder returned.
//
// Limits: a GIF shows its first frame; colour profiles and gamma are ignored
// (as the preview only shows brightness); a JPEG in CMYK is converted with the
// naive formula.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace imageascii {

// At most this many pixels (width × height) are decoded.
inline constexpr int64_t kMaxPixels = 40000000;
// The preview needs the frame plus at least one column.
inline constexpr int64_t kMinWidth = 3;
// At most this many character rows are produced.
inline constexpr int64_t kMaxRows = 4000;

// The ramp from dark to bright.
inline constexpr std::string_view kRamp = " .:-=+*#%@";

// Renders the image in `data` as lines of plain text no wider than `width`
// display columns: a top border, one line per character row, a bottom border.
base::Result<std::vector<std::string>> Render(std::string_view data, int64_t width);

}  // namespace imageascii
