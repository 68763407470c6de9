/*
 * Builds PNG, JPEG and GIF files in memory and returns their bytes as a string. MakePng packs the
 * values of a pixel callback into rows and passes them to EncodePng, which also takes ready-made
 * rows such as palette indexes. The PNG and GIF writers append to the output string through the
 * library's user pointer, while JPEG fills a malloc buffer that is copied out at the end.
 * PatchPngSize edits a finished PNG, so that its header can claim a size its pixel data does not
 * have.
 */
#include "imageascii/encode.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace testimg {

namespace {

void pngWrite(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}
// Nothing is buffered here. A null pointer instead would make libpng use its default flush, which
// takes the user pointer for a FILE.
void pngFlush(png_structp) {}

bool writePng(const PngSpec& pngImage, std::string* out, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error in the calls below by jumping back here, where setjmp then
  // returns a nonzero value. EncodePng turns the false into an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, pngWrite, pngFlush);
  png_set_IHDR(png, info, pngImage.width, pngImage.height, pngImage.bitDepth, pngImage.colorType,
               pngImage.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal;
  if (!pngImage.palette.empty()) {
    for (const auto& c : pngImage.palette) pal.push_back(png_color{c[0], c[1], c[2]});
    png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
  }
  if (!pngImage.trns.empty()) {
    // The last argument is the single transparent colour of images without a palette, hence null.
    // trns holds one alpha per palette entry, and entries past its end count as opaque.
    png_set_tRNS(png, info, pngImage.trns.data(), static_cast<int>(pngImage.trns.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const PngSpec& pngImage) {
  std::string out;
  std::vector<png_bytep> rows;
  for (const auto& r : pngImage.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  if (!writePng(pngImage, &out, rows.data())) throw std::runtime_error("png encode failed");
  return out;
}

std::string MakePng(uint32_t width, uint32_t height, int colorType, int bitDepth,
                    const std::function<Rgba(uint32_t, uint32_t)>& pixel, bool interlaced) {
  PngSpec pngImage;
  pngImage.width = width;
  pngImage.height = height;
  pngImage.colorType = colorType;
  pngImage.bitDepth = bitDepth;
  pngImage.interlaced = interlaced;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row;
    uint32_t bits = 0, acc = 0;
    // Appends one sample to the row. PNG stores 16-bit samples high byte first: 7282 is 0x1C72 and
    // gives 1C, then 72.
    auto put = [&](uint32_t v) {
      if (bitDepth == 16) {
        row.push_back(static_cast<uint8_t>(v >> 8));
        row.push_back(static_cast<uint8_t>(v));
      } else if (bitDepth == 8) {
        row.push_back(static_cast<uint8_t>(v));
      } else {
        // Samples fill a byte from the top bit down. Depths 1, 2 and 4 divide 8 evenly, so bits
        // reaches 8 exactly. v must fit the depth, or it would spill into the samples before it.
        acc = (acc << bitDepth) | v;
        bits += static_cast<uint32_t>(bitDepth);
        if (bits == 8) {
          row.push_back(static_cast<uint8_t>(acc));
          bits = acc = 0;
        }
      }
    };
    for (uint32_t x = 0; x < width; ++x) {
      Rgba p = pixel(x, y);
      switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: put(p.r); break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: put(p.r); put(p.a); break;
        case PNG_COLOR_TYPE_RGB: put(p.r); put(p.g); put(p.b); break;
        case PNG_COLOR_TYPE_RGBA: put(p.r); put(p.g); put(p.b); put(p.a); break;
        default: throw std::runtime_error("MakePng: unsupported colour type");
      }
    }
    // PNG rows start on a byte boundary, so a partly filled byte is shifted up and padded with
    // zeros. The 1-bit samples 1, 0, 1 give acc 5 and the byte 5 << 5 = 0xA0.
    if (bits > 0) row.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    pngImage.rows.push_back(std::move(row));
  }
  return EncodePng(pngImage);
}

std::string MakeJpeg(uint32_t width, uint32_t height, const std::function<Rgba(uint32_t, uint32_t)>& pixel,
                     int quality, bool cmyk, bool grey) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buf and may replace it as the output grows, so buf and size are final just
  // after jpeg_finish_compress. jpeg_destroy_compress does not free it, which leaves that to this
  // function.
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = cmyk ? 4 : grey ? 1 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  // Picks the file's colour space from in_color_space, so it must follow that assignment, and it
  // must precede jpeg_set_quality, whose tables it would otherwise reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(cinfo.input_components));
  // jpeg_write_scanlines advances next_scanline, which serves both as the loop counter and as y
  // for the callback.
  while (cinfo.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      Rgba p = pixel(x, cinfo.next_scanline);
      JSAMPLE* q = row.data() + static_cast<size_t>(x) * static_cast<size_t>(cinfo.input_components);
      q[0] = static_cast<JSAMPLE>(p.r);
      if (!grey) {
        q[1] = static_cast<JSAMPLE>(p.g);
        q[2] = static_cast<JSAMPLE>(p.b);
      }
      if (cmyk) q[3] = static_cast<JSAMPLE>(p.a);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buf), size);
  std::free(buf);
  return out;
}

namespace {
int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  return n;
}
}  // namespace

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<std::array<uint8_t, 3>>& palette,
                    const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  if (gif == nullptr) throw std::runtime_error("gif open failed");
  // A GIF colour table has a power-of-two size, and bits is the exponent. Three colours give size
  // 4 and bits 2, with the fourth entry filled with black.
  int size = 2;
  int bits = 1;
  while (size < static_cast<int>(palette.size())) {
    size *= 2;
    ++bits;
  }
  std::vector<GifColorType> colors(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) colors[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(size, colors.data());
  // Selects GIF89a, which the transparency extension needs. It must come before EGifPutScreenDesc,
  // which writes the version.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, 0, map) == GIF_ERROR) throw std::runtime_error("gif");
  for (const GifFrame& f : frames) {
    // The extension applies to the image that follows, so it goes before the image descriptor. A
    // negative index means no transparency and writes none.
    if (f.transparent >= 0) {
      GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, f.transparent};
      GifByteType ext[4];
      size_t n = EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    }
    // The frame is not compared with the screen size here, so a test can build one that sticks
    // out.
    if (EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr) == GIF_ERROR) {
      throw std::runtime_error("gif image");
    }
    std::vector<uint8_t> idx = f.indices;
    if (f.interlaced) {
      // giflib writes lines in the order given; feed them in pass order.
      static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < f.height; y += step[pass]) {
          EGifPutLine(gif, idx.data() + y * f.width, f.width);
        }
      }
    } else {
      for (int y = 0; y < f.height; ++y) EGifPutLine(gif, idx.data() + y * f.width, f.width);
    }
  }
  // Writes the trailer and frees gif, so out is complete just after this call. giflib made its own
  // copy of map, which is why map is freed separately.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The signature takes bytes 0 to 7, the IHDR length 8 to 11 and its type 12 to 15, which puts the
// width at 16, the height at 20 and the checksum at 29. png must have that layout and hold at
// least 33 bytes.
std::string PatchPngSize(std::string png, uint32_t width, uint32_t height) {
  // Big-endian, as PNG stores integers: 10000 is 0x2710 and becomes 00 00 27 10.
  auto put32 = [&](size_t at, uint32_t v) {
    png[at] = static_cast<char>(v >> 24);
    png[at + 1] = static_cast<char>(v >> 16);
    png[at + 2] = static_cast<char>(v >> 8);
    png[at + 3] = static_cast<char>(v);
  };
  put32(16, width);
  put32(20, height);
  // CRC-32 over the chunk type and data of IHDR (bytes 12..28).
  uint32_t crc = 0xffffffffu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put32(29, crc ^ 0xffffffffu);
  return png;
}

}  // namespace testimg
