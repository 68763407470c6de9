// PDF conversion in this process, as the conversion child runs it. An
// encrypted document is opened with the password of the encrypted seed, as a
// user who knows it would.
#include "common/converter.h"
#include "convert/pdf/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const auto converter = convert::pdf::NewConverter();
  const std::string_view document(reinterpret_cast<const char*>(bytes), size);
  const bool encrypted = document.find("/Encrypt") != std::string_view::npos;
  fuzz::ConvertAndCheck(*converter, document, encrypted ? "secret" : "");
  return 0;
}
