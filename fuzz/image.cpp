// PNG, JPEG and GIF decoding and drawing as text art, at a width derived from
// the input's size (the end of an image file is part of its format, so no
// bytes are taken from it for choices).
//
// A custom mutator repairs the chunk checksums of PNG inputs after each
// mutation, so mutated chunks reach the decoder instead of stopping at the
// first checksum.
//
// Properties: drawn images are a frame of at least three lines and at most
// the row limit plus two, every line within the width and free of controls.
#include <cstring>
#include <string>
#include <string_view>

#include "common/check.h"
#include "common/crc32.h"
#include "imageascii/imageascii.h"
#include "textwidth/textwidth.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

uint32_t get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void repairPngChecksums(uint8_t* data, size_t size) {
  if (size < kPngSignature.size() || std::memcmp(data, kPngSignature.data(), kPngSignature.size()) != 0) {
    return;
  }
  for (size_t at = kPngSignature.size(); at + 12 <= size;) {
    const size_t length = get32(data + at);
    if (length > size - at - 12) return;
    const std::string_view typeAndData(reinterpret_cast<const char*>(data + at + 4), 4 + length);
    put32(data + at + 8 + length, fuzz::Crc32(typeAndData));
    at += 12 + length;
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int) {
  const size_t n = LLVMFuzzerMutate(data, size, maxSize);
  repairPngChecksums(data, n);
  return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const int64_t width = size % 16 == 0 ? 3 + static_cast<int64_t>(size % 5)
                                       : imageascii::kMinWidth + static_cast<int64_t>(size % 157);
  base::Result<std::vector<std::string>> lines = imageascii::Render(data, width);
  if (!lines.ok()) {
    FUZZ_CHECK(!lines.error().message().empty(), "an error without a message");
    return 0;
  }
  FUZZ_CHECK(lines->size() >= 3 && lines->size() <= static_cast<size_t>(imageascii::kMaxRows) + 2,
             "%zu lines", lines->size());
  for (const std::string& line : *lines) {
    FUZZ_CHECK(textwidth::StringWidth(line) <= width, "line of %lld columns at width %lld",
               static_cast<long long>(textwidth::StringWidth(line)), static_cast<long long>(width));
    for (const char c : line) {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "control byte in a line");
    }
  }
  return 0;
}
