// Structure-aware mutation of zip packages (DOCX, PPTX). Byte mutations of a
// zip almost always break its checksums or its deflate streams, so the parts
// inside would never be reached. This mutator unpacks the archive, mutates
// one part (or a name, or the list of parts) with libFuzzer's own mutator,
// and packs the parts again, stored and with correct checksums. Now and then
// it mutates the raw bytes instead, so the zip reading itself is fuzzed too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// The entries of a zip held in memory, or false when it does not open.
bool UnpackZip(std::string_view data, ZipEntries& entries);

// A zip holding the entries uncompressed ("stored"), in order.
std::string PackZip(const ZipEntries& entries);

// The body of LLVMFuzzerCustomMutator for zip inputs.
size_t MutateZip(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

}  // namespace fuzz
