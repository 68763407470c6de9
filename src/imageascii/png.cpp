// PNG through libpng. libpng reports errors by longjmp to the jump point set
// in the reading function that is running; those functions hold only plain
// data, and PngReader (owned by the caller) frees everything afterwards.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageascii/decode.h"

namespace imageascii::detail {

namespace {

// Owns the libpng structs and the decode buffers. libpng keeps this object's address as both its
// error pointer and its read pointer, so the object must stay in place while png is alive, and
// copying is disabled because two owners would free the same memory.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const unsigned char* data = nullptr;
  size_t size = 0;
  // Never exceeds size, so size - pos in onRead cannot wrap.
  size_t pos = 0;
  char message[200] = "";
  // Buffers of the decode; plain malloc so the reading functions hold no owners.
  unsigned char* pixels = nullptr;
  png_bytep* rows = nullptr;
  uint32_t* lum = nullptr;

  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  explicit PngReader(std::string_view bytes)
      : data(reinterpret_cast<const unsigned char*>(bytes.data())), size(bytes.size()) {}
  // Copes with any stage of a partly finished setup: either struct may be missing, and free
  // accepts null. The entries of rows point into pixels, so they are not freed one by one.
  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::free(pixels);
    std::free(rows);
    std::free(lum);
  }
  base::Error error() const { return base::Error::New(std::string("png: ") + (message[0] ? message : "decode failed")); }
};

struct PngLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = 8;  // 8 or 16 after the transforms; four channels RGBA
  int passes = 1;
  size_t rowBytes = 0;
};

// libpng requires that an error handler does not return, hence the jump. The text is copied first,
// cut to fit, so that error() can report it after the reading function has returned false.
void onError(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", msg != nullptr ? msg : "");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // Comparing with the bytes left avoids an overflow in pos + n. png_error does not return, so a
  // short read never reaches the copy.
  if (r->size - r->pos < n) png_error(png, "unexpected end of data");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

bool openAndReadInfo(PngReader* r) {
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, onError, onWarning);
  if (r->png == nullptr) return false;
  r->info = png_create_info_struct(r->png);
  if (r->info == nullptr) return false;
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, onRead);
  // Our own pixel limit applies after the header is read; libpng's smaller
  // default per-side limit would refuse tall images with a less useful text.
  png_set_user_limits(r->png, 0x7fffffffU, 0x7fffffffU);
  png_read_info(r->png, r->info);
  return true;
}

// Asks libpng for RGBA rows of 8 or 16 bits per channel, whatever the source.
bool prepareRgba(PngReader* r, PngLayout* layout) {
  // The jump point set by openAndReadInfo died with that call, so it is set anew before libpng can
  // fail here.
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_structp png = r->png;
  png_infop info = r->info;
  int colorType = png_get_color_type(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // A tRNS chunk already yields an alpha channel above; a filler is added only when neither source
  // exists, keeping the count at four. 0xffff means opaque at either depth, since 8-bit rows use
  // its low byte.
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
  }
  layout->passes = png_set_interlace_handling(png);
  // Must follow all the transform requests: from here on the getters describe the converted rows.
  // A 10-pixel row, for example, takes 40 bytes at depth 8 and 80 at depth 16.
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->depth = png_get_bit_depth(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  // toLuminance steps by 4 or 8 bytes per pixel, so any other layout would make it misread the
  // row.
  if (png_get_channels(png, info) != 4 || (layout->depth != 8 && layout->depth != 16)) {
    png_error(png, "unexpected pixel layout");
  }
  return true;
}

void toLuminance(const unsigned char* p, uint32_t width, int depth, uint32_t* lum) {
  if (depth == 8) {
    for (uint32_t x = 0; x < width; ++x, p += 4) lum[x] = Luminance8(p[0], p[1], p[2], p[3]);
    return;
  }
  // PNG stores 16-bit samples high byte first. Colour is scaled by alpha here because Luminance16
  // takes no alpha: red 0xffff with alpha 0x8000 gives 0x8000. The largest product, 0xffff *
  // 0xffff, still fits in 32 bits.
  for (uint32_t x = 0; x < width; ++x, p += 8) {
    uint32_t a = (uint32_t{p[6]} << 8) | p[7];
    uint32_t red = ((uint32_t{p[0]} << 8) | p[1]) * a / 0xffff;
    uint32_t green = ((uint32_t{p[2]} << 8) | p[3]) * a / 0xffff;
    uint32_t blue = ((uint32_t{p[4]} << 8) | p[5]) * a / 0xffff;
    lum[x] = Luminance16(red, green, blue);
  }
}

bool readRows(PngReader* r, const PngLayout* layout, RowSink* sink) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  if (layout->passes > 1) {
    // Each pass revisits every row, so the whole image is kept.
    png_read_image(r->png, r->rows);
    for (uint32_t y = 0; y < layout->height; ++y) {
      toLuminance(r->rows[y], layout->width, layout->depth, r->lum);
      sink->Row(r->lum);
    }
    return true;
  }
  for (uint32_t y = 0; y < layout->height; ++y) {
    png_read_row(r->png, r->pixels, nullptr);
    toLuminance(r->pixels, layout->width, layout->depth, r->lum);
    // The next row overwrites both buffers, so the sink sees these values only until then.
    sink->Row(r->lum);
  }
  return true;
}

}  // namespace

base::Result<Header> PngHeader(std::string_view data) {
  PngReader r(data);
  if (!openAndReadInfo(&r)) return r.error();
  return Header{png_get_image_width(r.png, r.info), png_get_image_height(r.png, r.info)};
}

base::Status PngDecode(std::string_view data, RowSink& sink) {
  PngReader r(data);
  if (!openAndReadInfo(&r)) return r.error();
  PngLayout layout;
  if (!prepareRgba(&r, &layout)) return r.error();
  // Interlaced images need every row at once; otherwise a single row buffer is reused.
  size_t rowCount = layout.passes > 1 ? layout.height : 1;
  r.pixels = static_cast<unsigned char*>(std::malloc(layout.rowBytes * rowCount));
  r.lum = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * layout.width));
  if (layout.passes > 1) r.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * layout.height));
  if (r.pixels == nullptr || r.lum == nullptr || (layout.passes > 1 && r.rows == nullptr)) {
    return base::Error::New("png: out of memory");
  }
  if (r.rows != nullptr) {
    for (uint32_t y = 0; y < layout.height; ++y) r.rows[y] = r.pixels + layout.rowBytes * y;
  }
  if (base::Status st = sink.Begin(Bounds{0, 0, layout.width, layout.height}); !st.ok()) return st;
  // Without interlacing, a failure can come after earlier rows have already reached the sink; an
  // interlaced image is read completely before its first row is passed on.
  if (!readRows(&r, &layout, &sink)) return r.error();
  return base::Ok();
}

}  // namespace imageascii::detail
