// GIF through giflib, which reports errors as return codes. Only the records
// up to the first image are read, so a long animation costs nothing extra.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageascii/decode.h"

namespace imageascii::detail {

namespace {

// A read cursor over bytes it does not own. pos never passes size, so the subtraction in onRead
// cannot wrap.
struct GifSource {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

int onRead(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (n <= 0) return 0;
  size_t take = std::min(static_cast<size_t>(n), src->size - src->pos);
  std::memcpy(out, src->data + src->pos, take);
  src->pos += take;
  return static_cast<int>(take);
}

base::Error gifError(int code) {
  const char* text = GifErrorString(code);
  return base::Error::New(std::string("gif: ") + (text != nullptr ? text : "decode failed"));
}

// Owns the giflib handle. That handle keeps the address of src_, so a copied reader would leave it
// pointing into the wrong object; the bytes must outlive the reader.
class GifReader {
 public:
  explicit GifReader(std::string_view bytes)
      : src_{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0} {}
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  ~GifReader() {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
  }

  // Opening reads the signature and the logical screen descriptor.
  base::Status Open() {
    int code = 0;
    gif_ = DGifOpen(&src_, onRead, &code);
    if (gif_ == nullptr) return gifError(code);
    return base::Ok();
  }
  GifFileType* get() const { return gif_; }

 private:
  GifSource src_;
  GifFileType* gif_ = nullptr;
};

// Skips records until the first image descriptor, keeping the transparent
// colour of a graphic control extension that precedes it.
base::Status findFirstImage(GifFileType* gif, int* transparent) {
  *transparent = NO_TRANSPARENT_COLOR;
  // A later graphic control extension replaces the transparent colour of an earlier one; only an
  // image, the terminator or an error ends the loop.
  while (true) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return gifError(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return base::Error::New("gif: no image");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return gifError(gif->Error);
      return base::Ok();
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return gifError(gif->Error);
    // The first byte of an extension block is its length, so the payload starts at ext + 1 and
    // needs at least four bytes here.
    if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) *transparent = gcb.TransparentColor;
    }
    // giflib hands out sub-blocks one at a time until null; they must all be consumed before the
    // next record type can be read.
    while (ext != nullptr) {
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return gifError(gif->Error);
    }
  }
}

}  // namespace

// Gives the logical screen size, which may exceed the first frame; GifDecode later checks the
// frame against the same screen.
base::Result<Header> GifHeader(std::string_view data) {
  GifReader reader(data);
  if (base::Status st = reader.Open(); !st.ok()) return st.error();
  return Header{reader.get()->SWidth, reader.get()->SHeight};
}

base::Status GifDecode(std::string_view data, RowSink& sink) {
  GifReader reader(data);
  if (base::Status st = reader.Open(); !st.ok()) return st;
  GifFileType* gif = reader.get();
  int transparent = NO_TRANSPARENT_COLOR;
  if (base::Status st = findFirstImage(gif, &transparent); !st.ok()) return st;

  const GifImageDesc& desc = gif->Image;
  const int64_t left = desc.Left, top = desc.Top, w = desc.Width, h = desc.Height;
  // The screen passed the size check; a frame outside it could be anything.
  if (left < 0 || top < 0 || w < 1 || h < 1 || left + w > gif->SWidth || top + h > gif->SHeight) {
    return base::Error::New("gif: frame bounds larger than image bounds");
  }
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr) return base::Error::New("gif: no color table");

  // Interlaced frames deliver rows out of order, so the frame's indices are kept.
  std::vector<GifByteType> indices(static_cast<size_t>(w * h));
  auto readLine = [&](int64_t y) {
    return DGifGetLine(gif, indices.data() + y * w, static_cast<int>(w)) != GIF_ERROR;
  };
  if (desc.Interlace) {
    // Passes fill every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
    // With h = 10 that is 0 8, then 4, then 2 6, then 1 3 5 7 9, each row once.
    static constexpr int64_t kStart[] = {0, 4, 2, 1};
    static constexpr int64_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int64_t y = kStart[pass]; y < h; y += kStep[pass]) {
        if (!readLine(y)) return gifError(gif->Error);
      }
    }
  } else {
    for (int64_t y = 0; y < h; ++y) {
      if (!readLine(y)) return gifError(gif->Error);
    }
  }

  // Luminance is worked out once per colour rather than per pixel. 256 entries cover every byte
  // value, so palette[p[x]] stays in range.
  uint32_t palette[256] = {};
  for (int i = 0; i < map->ColorCount && i < 256; ++i) {
    const GifColorType& c = map->Colors[i];
    palette[i] = Luminance8(c.Red, c.Green, c.Blue, 255);
  }
  // A transparent pixel is black once premultiplied.
  if (transparent >= 0 && transparent < 256) palette[transparent] = 0;
  // Indices past the table are refused, except the transparent one, whose entry was set to 0. This
  // runs before Begin, so the sink sees nothing of a bad frame.
  for (GifByteType index : indices) {
    if (index >= map->ColorCount && index != transparent) return base::Error::New("gif: invalid pixel value");
  }

  if (base::Status st = sink.Begin(Bounds{left, top, w, h}); !st.ok()) return st;
  // One row buffer is reused, so its values hold only until the next row is filled.
  std::vector<uint32_t> lum(static_cast<size_t>(w));
  for (int64_t y = 0; y < h; ++y) {
    const GifByteType* p = indices.data() + y * w;
    for (int64_t x = 0; x < w; ++x) lum[static_cast<size_t>(x)] = palette[p[x]];
    sink.Row(lum.data());
  }
  return base::Ok();
}

}  // namespace imageascii::detail
