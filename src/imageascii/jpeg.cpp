// JPEG through libjpeg(-turbo). Fatal errors longjmp to the jump point of the
// reading function that is running; those functions hold only plain data and
// JpegReader (owned by the caller) destroys the decompressor afterwards.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "imageascii/decode.h"

namespace imageascii::detail {

namespace {

struct JpegFailure {
  jpeg_error_mgr mgr;  // first, so the library's pointer is ours
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

struct JpegReader {
  jpeg_decompress_struct cinfo;
  JpegFailure failure;
  bool created = false;

  JpegReader() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&failure, 0, sizeof failure);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  base::Error error() const {
    return base::Error::New(std::string("jpeg: ") + (failure.message[0] ? failure.message : "decode failed"));
  }
};

void onFatal(j_common_ptr cinfo) {
  auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, f->message);
  std::longjmp(f->jump, 1);
}

// Warnings are not shown; running out of data is remembered, because the
// library would otherwise pad the missing rows with grey and call it a success.
void onMessage(j_common_ptr cinfo, int level) {
  auto* f = reinterpret_cast<JpegFailure*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) f->truncated = true;
}

bool open(JpegReader* r, const unsigned char* data, size_t size) {
  r->cinfo.err = jpeg_std_error(&r->failure.mgr);
  r->failure.mgr.error_exit = onFatal;
  r->failure.mgr.emit_message = onMessage;
  if (setjmp(r->failure.jump)) return false;
  jpeg_create_decompress(&r->cinfo);
  r->created = true;
  jpeg_mem_src(&r->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&r->cinfo, TRUE);
  if (r->failure.truncated) {
    std::snprintf(r->failure.message, sizeof r->failure.message, "%s", "unexpected end of data");
    return false;
  }
  return true;
}

inline uint32_t cmykLuminance(const JSAMPLE* p, bool inverted) {
  // Adobe writes CMYK inverted: stored values are 255 - ink.
  uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) {
    c = 255 - c;
    m = 255 - m;
    y = 255 - y;
    k = 255 - k;
  }
  return Luminance8(c * k / 255, m * k / 255, y * k / 255, 255);
}

bool readRows(JpegReader* r, RowSink* sink) {
  if (setjmp(r->failure.jump)) return false;
  j_decompress_ptr cinfo = &r->cinfo;
  bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  JDIMENSION width = cinfo->output_width;
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               width * static_cast<JDIMENSION>(cinfo->output_components), 1);
  // From the decompressor's own pool, so it is freed with the decompressor.
  auto* lum = static_cast<uint32_t*>(
      (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(uint32_t) * width));
  bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    if (jpeg_read_scanlines(cinfo, row, 1) != 1 || r->failure.truncated) {
      std::snprintf(r->failure.message, sizeof r->failure.message, "%s", "unexpected end of data");
      return false;
    }
    const JSAMPLE* p = row[0];
    if (cmyk) {
      for (JDIMENSION x = 0; x < width; ++x, p += 4) lum[x] = cmykLuminance(p, inverted);
    } else {
      for (JDIMENSION x = 0; x < width; ++x, p += 3) {
        lum[x] = Luminance16(uint32_t{p[0]} * 0x101, uint32_t{p[1]} * 0x101, uint32_t{p[2]} * 0x101);
      }
    }
    sink->Row(lum);
  }
  return true;
}

}  // namespace

base::Result<Header> JpegHeader(std::string_view data) {
  JpegReader r;
  if (!open(&r, reinterpret_cast<const unsigned char*>(data.data()), data.size())) return r.error();
  return Header{r.cinfo.image_width, r.cinfo.image_height};
}

base::Status JpegDecode(std::string_view data, RowSink& sink) {
  JpegReader r;
  if (!open(&r, reinterpret_cast<const unsigned char*>(data.data()), data.size())) return r.error();
  // The output size is the header's: no scaling is requested.
  if (base::Status st = sink.Begin(Bounds{0, 0, r.cinfo.image_width, r.cinfo.image_height}); !st.ok()) return st;
  if (!readRows(&r, &sink)) return r.error();
  return base::Ok();
}

}  // namespace imageascii::detail
