#include "common/zipmutator.h"

#include <zip.h>

#include <cstring>

#include "common/check.h"
#include "common/crc32.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

namespace {

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Mutates `text` in place with libFuzzer's mutator, letting it grow by up
// to `room` bytes.
void mutateText(std::string& text, size_t room) {
  const size_t size = text.size();
  text.resize(size + room);
  text.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(text.data()), size, text.size()));
}

}  // namespace

bool UnpackZip(std::string_view data, ZipEntries& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
  if (src == nullptr) return false;
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (za == nullptr) {
    zip_source_free(src);
    return false;
  }
  bool ok = true;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; ok && i < n; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr || f == nullptr) {
      ok = false;
      break;
    }
    std::string content;
    char buf[8192];
    zip_int64_t got;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
      content.append(buf, static_cast<size_t>(got));
      // Seeds and their mutations are small; a part that inflates far
      // beyond the input limit is not worth unpacking.
      if (content.size() > (size_t{1} << 20)) {
        got = -1;
        break;
      }
    }
    ok = got == 0;
    zip_fclose(f);
    entries.emplace_back(name, std::move(content));
  }
  zip_discard(za);
  return ok;
}

std::string PackZip(const ZipEntries& entries) {
  std::string out, central;
  for (const auto& [name, content] : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = Crc32(content);
    const auto size = static_cast<uint32_t>(content.size());
    const auto nameSize = static_cast<uint32_t>(name.size());
    put32(out, 0x04034B50);  // local file header
    put16(out, 20);          // version needed
    put16(out, 0);           // flags
    put16(out, 0);           // stored
    put32(out, 0);           // time and date
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, nameSize);
    put16(out, 0);
    out += name;
    out += content;

    put32(central, 0x02014B50);  // central directory entry
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, nameSize);
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += name;
  }
  const auto centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);  // end of central directory
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

size_t MutateZip(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  Choices choose(seed);
  ZipEntries entries;
  if (choose.OneIn(8) || !UnpackZip(std::string_view(reinterpret_cast<char*>(data), size), entries) ||
      entries.empty()) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  const size_t pick = choose.Between(0, entries.size() - 1);
  switch (choose.Between(0, 9)) {
    case 0:  // a part renamed
      mutateText(entries[pick].first, 16);
      break;
    case 1:  // a part dropped
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(pick));
      break;
    case 2:  // a part copied under another name, as a second slide or a duplicate
      entries.push_back(entries[pick]);
      mutateText(entries.back().first, 4);
      break;
    default:  // the content of a part
      mutateText(entries[pick].second, std::min<size_t>(maxSize / 4 + 64, 4096));
      break;
  }
  const std::string packed = PackZip(entries);
  if (packed.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, packed.data(), packed.size());
  return packed.size();
}

}  // namespace fuzz
