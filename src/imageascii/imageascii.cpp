/*
 * Recognises an image by its leading bytes, checks its header against the size limits, and turns
 * the decoded rows into a framed grid of ramp characters. Render fixes the grid from the header
 * and hands a BoxSink to the matching decoder, which calls Begin once and then Row from the top.
 * The sink sums luminance per box and writes a character row when its box closes, so it never
 * holds the whole image.
 */
#include "imageascii/imageascii.h"

#include <algorithm>

#include "imageascii/decode.h"

namespace imageascii {

namespace detail {

Format Sniff(std::string_view data) {
  // substr stops at the end of the data, so short input fails the comparison instead of reading
  // past it.
  if (data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::kPng;
  if (data.substr(0, 2) == "\xff\xd8") return Format::kJpeg;
  if (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a") return Format::kGif;
  return Format::kUnknown;
}

}  // namespace detail

namespace {

using detail::Bounds;

// Half-open ranges [start, end) that split `size` pixels into `parts` boxes;
// a box is at least one pixel even when there are more parts than pixels.
void splitRanges(int64_t size, int64_t parts, std::vector<int64_t>& start, std::vector<int64_t>& end) {
  start.resize(static_cast<size_t>(parts));
  end.resize(static_cast<size_t>(parts));
  for (int64_t k = 0; k < parts; ++k) {
    // Rounding down makes neighbours share an edge: 10 pixels in 3 parts give 0-3, 3-6, 6-10. With
    // 2 pixels in 4 parts empty boxes are widened, giving 0-1, 0-1, 1-2, 1-2.
    int64_t s = k * size / parts;
    int64_t e = (k + 1) * size / parts;
    if (e <= s) e = s + 1;
    start[static_cast<size_t>(k)] = s;
    end[static_cast<size_t>(k)] = e;
  }
}

// Sums luminance over each character cell's box while rows stream in.
//
// Row boxes either partition the pixel rows or (when there are more character
// rows than pixel rows) are single rows, so consecutive character rows either
// follow each other or repeat the same box. One accumulator therefore serves.
class BoxSink : public detail::RowSink {
 public:
  BoxSink(int64_t columns, int64_t rows) : columns_(columns), rows_(rows) {}

  // The grid was sized from the header, but the boxes are cut from these bounds, so a GIF frame
  // smaller than its screen is stretched over the whole grid.
  base::Status Begin(const Bounds& bounds) override {
    if (bounds.width < 1 || bounds.height < 1) return base::Error::New("image has no pixels");
    width_ = bounds.width;
    splitRanges(bounds.width, columns_, colStart_, colEnd_);
    splitRanges(bounds.height, rows_, rowStart_, rowEnd_);
    prefix_.assign(static_cast<size_t>(width_ + 1), 0);
    acc_.assign(static_cast<size_t>(columns_), 0);
    cells_.assign(static_cast<size_t>(columns_ * rows_), ' ');
    return base::Ok();
  }

  void Row(const uint32_t* lum) noexcept override {
    int64_t y = y_++;
    if (next_ >= rows_ || y < rowStart_[static_cast<size_t>(next_)]) return;
    // prefix_[x] is the sum of the first x pixels, so a box costs one subtraction. Values 5, 7, 9
    // give 0, 5, 12, 21, and box 1-3 is 21 - 5 = 16.
    uint64_t run = 0;
    for (int64_t x = 0; x < width_; ++x) {
      run += lum[x];
      prefix_[static_cast<size_t>(x + 1)] = run;
    }
    for (int64_t j = 0; j < columns_; ++j) {
      acc_[static_cast<size_t>(j)] +=
          prefix_[static_cast<size_t>(colEnd_[static_cast<size_t>(j)])] - prefix_[static_cast<size_t>(colStart_[static_cast<size_t>(j)])];
    }
    size_t i = static_cast<size_t>(next_);
    if (rowEnd_[i] != y + 1) return;
    emit(next_);
    ++next_;
    // Following character rows with the same box are copied now, because this pixel row will not
    // come again.
    while (next_ < rows_ && rowStart_[static_cast<size_t>(next_)] == rowStart_[i] &&
           rowEnd_[static_cast<size_t>(next_)] == rowEnd_[i]) {
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(i * static_cast<size_t>(columns_)), columns_,
                  cells_.begin() + static_cast<std::ptrdiff_t>(next_ * columns_));
      ++next_;
    }
    std::fill(acc_.begin(), acc_.end(), 0);
  }

  bool complete() const { return next_ >= rows_; }

  std::vector<std::string> lines() const {
    std::string rule;
    for (int64_t j = 0; j < columns_; ++j) rule += "─";
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(rows_ + 2));
    out.push_back("┌" + rule + "┐");
    for (int64_t i = 0; i < rows_; ++i) {
      out.push_back("│" + cells_.substr(static_cast<size_t>(i * columns_), static_cast<size_t>(columns_)) + "│");
    }
    out.push_back("└" + rule + "┘");
    return out;
  }

 private:
  // Averages the box and scales 0..65535 to ramp index 0..9, rounding down: 32767 gives 4, '=',
  // and only a full 65535 gives '@'.
  void emit(int64_t row) {
    size_t i = static_cast<size_t>(row);
    uint64_t height = static_cast<uint64_t>(rowEnd_[i] - rowStart_[i]);
    for (int64_t j = 0; j < columns_; ++j) {
      size_t k = static_cast<size_t>(j);
      uint64_t count = std::max<uint64_t>(1, height * static_cast<uint64_t>(colEnd_[k] - colStart_[k]));
      uint64_t value = acc_[k] / count;
      cells_[i * static_cast<size_t>(columns_) + k] = kRamp[static_cast<size_t>(value * 9 / 65535)];
    }
  }

  int64_t columns_;
  int64_t rows_;
  int64_t width_ = 0;
  int64_t y_ = 0;
  int64_t next_ = 0;  // the character row being summed
  std::vector<int64_t> colStart_, colEnd_, rowStart_, rowEnd_;
  std::vector<uint64_t> prefix_;
  std::vector<uint64_t> acc_;
  std::string cells_;
};

}  // namespace

base::Result<std::vector<std::string>> Render(std::string_view data, int64_t width) {
  using detail::Format;
  if (data.empty()) return base::Error::New("empty image");

  Format format = detail::Sniff(data);
  base::Result<detail::Header> header = base::Error::New("unknown image format");
  switch (format) {
    case Format::kPng: header = detail::PngHeader(data); break;
    case Format::kJpeg: header = detail::JpegHeader(data); break;
    case Format::kGif: header = detail::GifHeader(data); break;
    case Format::kUnknown: break;
  }
  if (!header.ok()) return base::Wrapf(header.error(), "unsupported or damaged image: %w");

  const int64_t W = header->width;
  const int64_t H = header->height;
  // Dividing avoids overflow in W * H, and the tests before it keep H from being zero. With H =
  // 4000 the quotient is 10000, so W = 10000 passes and 10001 fails.
  if (W < 1 || H < 1 || kMaxPixels / H < W) {
    return base::Errorf("image dimensions %lldx%lld are too large", static_cast<long long>(W),
                        static_cast<long long>(H));
  }
  if (width < kMinWidth) return base::Errorf("image preview needs at least %d columns", static_cast<int>(kMinWidth));

  // Never wider than one character per pixel; rows halve for the cell shape.
  const int64_t columns = std::min(width - 2, W);
  // Adding W before dividing by 2 * W rounds to nearest: 800x600 in 78 columns gives 47600 / 1600,
  // so 29 rows.
  const int64_t rows = std::max<int64_t>(1, (H * columns + W) / (2 * W));
  if (rows > kMaxRows) {
    return base::Errorf("image aspect ratio would require %lld terminal rows", static_cast<long long>(rows));
  }

  BoxSink sink(columns, rows);
  base::Status decoded = base::Error::New("unknown image format");
  switch (format) {
    case Format::kPng: decoded = detail::PngDecode(data, sink); break;
    case Format::kJpeg: decoded = detail::JpegDecode(data, sink); break;
    case Format::kGif: decoded = detail::GifDecode(data, sink); break;
    case Format::kUnknown: break;
  }
  if (!decoded.ok()) return base::Wrapf(decoded.error(), "could not decode image: %w");
  // Success from the decoder does not prove that every row arrived; cells not yet emitted would
  // still be blank.
  if (!sink.complete()) return base::Error::New("could not decode image: image ended early");
  return sink.lines();
}

}  // namespace imageascii
