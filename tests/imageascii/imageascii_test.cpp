/*
 * Renders small generated images with imageascii::Render and compares the framed lines of text or
 * the exact error message. The testimg encoders make the input, and renderOk and renderError
 * unwrap the result. The cases go from grid size and limits through pixel formats, brightness and
 * transparency to damaged files. Two sums explain many expected values: rows = (height × columns +
 * width) ÷ (2 × width), and a brightness step from 0 (space) to 9 (@) that is luminance × 9 ÷
 * 65535, both rounded down.
 */
#include "imageascii/imageascii.h"

#include <gtest/gtest.h>
#include <png.h>

#include "base/utf8.h"
#include "imageascii/encode.h"

namespace {

using testimg::Rgba;

// A failure is recorded with its message and yields an empty list, so a caller that compares whole
// lists reports a mismatch as well.
std::vector<std::string> renderOk(const std::string& data, int64_t width) {
  auto r = imageascii::Render(data, width);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? r.value() : std::vector<std::string>{};
}

std::string renderError(const std::string& data, int64_t width) {
  auto r = imageascii::Render(data, width);
  EXPECT_FALSE(r.ok());
  return r.ok() ? "" : r.error().message();
}

Rgba white8(uint32_t, uint32_t) { return {255, 255, 255, 255}; }

TEST(ImageAscii, OneWhitePixel) {
  std::string png = testimg::MakePng(1, 1, PNG_COLOR_TYPE_RGB, 8, white8);
  EXPECT_EQ(renderOk(png, 80), (std::vector<std::string>{"┌─┐", "│@│", "└─┘"}));
}

TEST(ImageAscii, GridSizeFollowsWidthAndCellShape) {
  struct Case {
    uint32_t w, h;
    int64_t width;
    size_t columns, rows;
  };
  // Columns are the smaller of the image width and the given width less 2 for the frame. At 82
  // that is 80, so 4100 ÷ 200 = 20 rows. At 200 the image's own 100 columns win, so 5100 ÷ 200 =
  // 25 rows.
  std::vector<Case> cases = {
      {100, 50, 82, 80, 20},  // (50 × 80 + 100) ÷ 200
      {100, 50, 200, 100, 25},  // never wider than the image
      {10, 1, 80, 10, 1},  // at least one row
      {3, 3, 3, 1, 1},  // the narrowest preview
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.width);
    auto lines = renderOk(testimg::MakePng(c.w, c.h, PNG_COLOR_TYPE_RGB, 8, white8), c.width);
    ASSERT_EQ(lines.size(), c.rows + 2);
    // Counts characters rather than bytes, as each frame character takes 3 bytes in UTF-8.
    for (const std::string& line : lines) EXPECT_EQ(base::CountRunes(line), c.columns + 2) << line;
  }
}

TEST(ImageAscii, LimitsAndErrors) {
  std::string small = testimg::MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, white8);
  EXPECT_EQ(renderError("", 80), "empty image");
  EXPECT_EQ(renderError("hello world", 80), "unsupported or damaged image: unknown image format");
  // The frame takes two columns, so width 2 leaves no room for the picture.
  EXPECT_EQ(renderError(small, 2), "image preview needs at least 3 columns");
  // Only the header is valid: the size check must refuse it before any decode.
  EXPECT_EQ(renderError(testimg::PatchPngSize(small, 10000, 5000), 80),
            "image dimensions 10000x5000 are too large");
  // libpng itself rejects a zero width, so the message comes from reading the header and not from
  // the size check.
  EXPECT_EQ(renderError(testimg::PatchPngSize(small, 0, 5), 80), "unsupported or damaged image: png: Invalid IHDR data");
  // 40 million pixels pass the size check that stops 50 million above. Decoding then fails,
  // because the data covers just 4 × 4 pixels.
  std::string passes = renderError(testimg::PatchPngSize(small, 8000, 5000), 80);
  EXPECT_EQ(passes.rfind("could not decode image: png: ", 0), 0u) << passes;
  // One column is used, so the rows come to (10000 × 1 + 1) ÷ 2 = 5000.
  EXPECT_EQ(renderError(testimg::MakePng(1, 10000, PNG_COLOR_TYPE_GRAY, 8, white8), 82),
            "image aspect ratio would require 5000 terminal rows");
  // A zero-sized GIF screen passes the decoder but not the size check.
  std::string gif0 = testimg::MakeGif(0, 0, {{0, 0, 0}, {255, 255, 255}}, {});
  // The same size message as for a huge image: zero is refused by the check that sets the upper
  // limit.
  EXPECT_EQ(renderError(gif0, 80), "image dimensions 0x0 are too large");
}

// A 16 × 8 picture: the left half black, the right half white; at width 18
// it renders as 16 columns and 4 rows.
Rgba halves(uint32_t x, uint32_t) { return x < 8 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}; }
// The row count is (8 × 16 + 16) ÷ 32 = 4. Black maps to a space and white to @.
const std::vector<std::string> kHalves = {
    "┌────────────────┐", "│        @@@@@@@@│", "│        @@@@@@@@│",
    "│        @@@@@@@@│", "│        @@@@@@@@│", "└────────────────┘",
};

TEST(ImageAscii, EveryFormatAndPixelLayoutGivesTheSamePicture) {
  // 255 × 257 = 65535, so this stretches 8-bit values over exactly the 16-bit range.
  auto wide = [](uint32_t x, uint32_t y) {
    Rgba p = halves(x, y);
    return Rgba{static_cast<uint16_t>(p.r * 257), static_cast<uint16_t>(p.g * 257),
                static_cast<uint16_t>(p.b * 257), 65535};
  };
  // With one bit per sample, 1 is already full white.
  auto oneBit = [](uint32_t x, uint32_t) { return Rgba{static_cast<uint16_t>(x < 8 ? 0 : 1), 0, 0, 1}; };
  std::vector<uint8_t> frame(16 * 8);
  // i % 16 is the column, so these indexes draw the same halves: colour 0 on the left, colour 1 on
  // the right.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 16) < 8 ? 0 : 1;
  testimg::PngSpec paletted;
  paletted.width = 16;
  paletted.height = 8;
  paletted.colorType = PNG_COLOR_TYPE_PALETTE;
  // No pixel uses the third colour; it makes the palette size something other than a power of two.
  paletted.palette = {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}};
  for (int y = 0; y < 8; ++y) paletted.rows.push_back(std::vector<uint8_t>(frame.begin() + y * 16, frame.begin() + y * 16 + 16));

  struct Case {
    const char* name;
    std::string data;
  };
  std::vector<Case> cases = {
      {"png rgb8", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGB, 8, halves)},
      {"png rgba8", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGBA, 8, halves)},
      {"png rgb16", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGB, 16, wide)},
      {"png rgba16", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGBA, 16, wide)},
      {"png grey1", testimg::MakePng(16, 8, PNG_COLOR_TYPE_GRAY, 1, oneBit)},
      {"png grey8", testimg::MakePng(16, 8, PNG_COLOR_TYPE_GRAY, 8, halves)},
      {"png grey16", testimg::MakePng(16, 8, PNG_COLOR_TYPE_GRAY, 16, wide)},
      {"png grey+alpha", testimg::MakePng(16, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 8, halves)},
      {"png interlaced", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGB, 8, halves, true)},
      {"png interlaced 16", testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGBA, 16, wide, true)},
      {"png paletted", testimg::EncodePng(paletted)},
      {"jpeg", testimg::MakeJpeg(16, 8, halves)},
      {"jpeg grey", testimg::MakeJpeg(16, 8, halves, 95, false, true)},
      {"gif", testimg::MakeGif(16, 8, {{0, 0, 0}, {255, 255, 255}}, {{0, 0, 16, 8, false, -1, frame}})},
      {"gif interlaced", testimg::MakeGif(16, 8, {{0, 0, 0}, {255, 255, 255}}, {{0, 0, 16, 8, true, -1, frame}})},
  };
  // One expected picture serves them all. It holds even for the lossy JPEG, since the edge at x =
  // 8 falls between two 8 × 8 blocks and each block has a single flat brightness.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderOk(c.data, 18), kHalves);
  }
}

TEST(ImageAscii, LuminanceUsesSixteenBitPremultipliedChannels) {
  struct Case {
    const char* name;
    std::string data;
    std::string row;
  };
  // Channels are widened to 16 bits and multiplied by alpha before the brightness is taken. White
  // at alpha 128 gives 128 × 257 = 32896, and 32896 × 9 ÷ 65535 rounds down to 4, the = sign; the
  // 16-bit case with 32768 gives 4 too. At alpha 0 the result is 0, a space, whatever the colour.
  std::vector<Case> cases = {
      // 7282 × 9 ÷ 65535 is just 1; the top byte alone (0x1C1C) would give 0.
      {"16-bit grey", testimg::MakePng(1, 1, PNG_COLOR_TYPE_GRAY, 16, [](uint32_t, uint32_t) {
         return Rgba{7282, 0, 0, 0};
       }), "│.│"},
      {"half-transparent white 8-bit", testimg::MakePng(1, 1, PNG_COLOR_TYPE_RGBA, 8, [](uint32_t, uint32_t) {
         return Rgba{255, 255, 255, 128};
       }), "│=│"},
      {"half-transparent white 16-bit", testimg::MakePng(1, 1, PNG_COLOR_TYPE_RGBA, 16, [](uint32_t, uint32_t) {
         return Rgba{65535, 65535, 65535, 32768};
       }), "│=│"},
      {"fully transparent white", testimg::MakePng(3, 2, PNG_COLOR_TYPE_RGBA, 8, [](uint32_t, uint32_t) {
         return Rgba{255, 255, 255, 0};
       }), "│   │"},
      {"pure green", testimg::MakePng(1, 1, PNG_COLOR_TYPE_RGB, 8, [](uint32_t, uint32_t) {
         return Rgba{0, 255, 0, 255};
       }), "│+│"},  // 587 × 65535 ÷ 1000 = 38469; × 9 ÷ 65535 = 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = renderOk(c.data, 80);
    // Fatal when there is no picture row, because lines[1] is the first row under the top of the
    // frame.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.row);
  }
}

TEST(ImageAscii, TransparencyInPalettesAndGifs) {
  testimg::PngSpec pngImage;
  pngImage.width = 2;
  pngImage.height = 1;
  pngImage.colorType = PNG_COLOR_TYPE_PALETTE;
  // Both entries are white, so just the alpha of 0 on the first one can make its pixel blank.
  pngImage.palette = {{255, 255, 255}, {255, 255, 255}};
  pngImage.trns = {0, 255};
  pngImage.rows = {{0, 1}};
  EXPECT_EQ(renderOk(testimg::EncodePng(pngImage), 80)[1], "│ @│");

  // Here too both colours are white; index 0 is blank because the frame marks it as transparent.
  std::string gif = testimg::MakeGif(2, 1, {{255, 255, 255}, {255, 255, 255}}, {{0, 0, 2, 1, false, 0, {0, 1}}});
  EXPECT_EQ(renderOk(gif, 80)[1], "│ @│");
}

TEST(ImageAscii, GifShowsItsFirstFrame) {
  // The first frame is white and the second black, so blanks would mean that a later frame had
  // been drawn.
  std::vector<testimg::GifFrame> frames = {{0, 0, 2, 1, false, -1, {1, 1}}, {0, 0, 2, 1, false, -1, {0, 0}}};
  std::string gif = testimg::MakeGif(2, 1, {{0, 0, 0}, {255, 255, 255}}, frames);
  EXPECT_EQ(renderOk(gif, 80)[1], "│@@│");
}

TEST(ImageAscii, CmykJpeg) {
  // Adobe CMYK is stored inverted: all 255 means no ink, so white.
  std::string jpeg = testimg::MakeJpeg(8, 8, [](uint32_t, uint32_t) { return Rgba{255, 255, 255, 255}; }, 95, true);
  // 8 × 8 at width 3 gives one column and (8 + 8) ÷ 16 = 1 row.
  EXPECT_EQ(renderOk(jpeg, 3)[1], "│@│");
}

// Hostile input: every prefix of every format either fails with an error or
// renders exactly what the whole file renders (a missing trailer is harmless).
TEST(ImageAscii, TruncatedFilesNeverCrashOrRenderGarbage) {
  std::vector<uint8_t> frame(16 * 8);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 16) < 8 ? 0 : 1;
  std::vector<std::string> files = {
      testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGB, 8, halves),
      testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGB, 8, halves, true),
      testimg::MakeJpeg(16, 8, halves),
      testimg::MakeGif(16, 8, {{0, 0, 0}, {255, 255, 255}}, {{0, 0, 16, 8, false, -1, frame}}),
  };
  for (const std::string& file : files) {
    int failures = 0;
    // Starts at 1, since empty input has an error of its own, and stops one byte short of the
    // whole file.
    for (size_t n = 1; n < file.size(); ++n) {
      auto r = imageascii::Render(std::string_view(file).substr(0, n), 18);
      if (r.ok()) {
        EXPECT_EQ(r.value(), kHalves) << "prefix " << n << " of " << file.size();
      } else {
        ++failures;
      }
    }
    // More than half of the prefixes must be refused, since the loop on its own sets no lower
    // bound on failures.
    EXPECT_GT(failures, static_cast<int>(file.size()) / 2);
  }
}

TEST(ImageAscii, CorruptBytesNeverCrash) {
  // The GIF frame covers the middle 2 × 2 of a 4 × 4 screen, so the damage also meets a frame with
  // an offset and pixels that no frame covers.
  std::vector<std::string> files = {
      testimg::MakePng(16, 8, PNG_COLOR_TYPE_RGBA, 16, [](uint32_t x, uint32_t y) {
        return Rgba{static_cast<uint16_t>(x * 4000), static_cast<uint16_t>(y * 8000), 100, 60000};
      }),
      testimg::MakeJpeg(32, 16, [](uint32_t x, uint32_t y) {
        return Rgba{static_cast<uint16_t>(x * 8), static_cast<uint16_t>(y * 16), 50, 255};
      }),
      testimg::MakeGif(4, 4, {{0, 0, 0}, {255, 255, 255}}, {{1, 1, 2, 2, false, -1, {0, 1, 1, 0}}}),
  };
  // The fixed seed makes the damage the same in each run, so a failure can be repeated. It carries
  // on from one file to the next. The product wraps modulo 2^32, which is well defined for
  // uint32_t.
  uint32_t seed = 12345;
  for (const std::string& file : files) {
    for (int round = 0; round < 300; ++round) {
      std::string bad = file;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the position is taken
        // from bit 8 upwards and the new value from the top byte.
        size_t at = (seed >> 8) % bad.size();
        bad[at] = static_cast<char>(seed >> 24);
      }
      // Damage can leave a file readable, so both results are accepted. A success must still have
      // the two frame lines and at least one picture row.
      auto r = imageascii::Render(bad, 40);
      if (r.ok()) {
        EXPECT_GE(r.value().size(), 3u);
      }
    }
  }
}

TEST(ImageAscii, FramesOutsideTheScreenAreRefused) {
  // The frame starts at 1 and is 2 wide, so it ends at 3 on a screen of 2. It is refused rather
  // than clipped.
  std::string gif = testimg::MakeGif(2, 2, {{0, 0, 0}, {255, 255, 255}}, {{1, 1, 2, 2, false, -1, {1, 1, 1, 1}}});
  EXPECT_EQ(renderError(gif, 80), "could not decode image: gif: frame bounds larger than image bounds");
}

}  // namespace
