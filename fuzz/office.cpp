// DOCX or PPTX conversion in this process, as the conversion child runs it
// (the build makes one target of each, naming the converter in
// VOK_FUZZ_CONVERTER). Inputs stay real packages: the zip mutator changes
// the parts inside.
#include "common/converter.h"
#include "common/zipmutator.h"
#include "convert/docx/docx.h"
#include "convert/pptx/pptx.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return fuzz::MutateZip(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const auto converter = VOK_FUZZ_CONVERTER();
  fuzz::ConvertAndCheck(*converter, std::string_view(reinterpret_cast<const char*>(bytes), size));
  return 0;
}
