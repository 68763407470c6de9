// The converter interface, the errors every converter shares, and the registry
// that maps file extensions to converters. Kept apart from the protocol code
// (convert.h) so that the converters can depend on it without depending on
// each other.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace convert {

// The document is encrypted and the password is missing or wrong.
extern const base::Error ErrPasswordProtected;
// The document was read but holds no text.
extern const base::Error ErrNoExtractableText;

class Converter {
 public:
  virtual ~Converter() = default;
  // Markdown for the document, or an error; the password may be empty.
  virtual base::Result<std::string> Convert(std::string_view document,
                                            std::string_view password) const = 0;
  // The extensions handled, such as ".docx".
  virtual std::vector<std::string> Formats() const = 0;
};

// Lower case with the leading dot (".pdf"), or "" when `format` is not a
// single-dot extension without path separators.
std::string normalizeFormat(std::string_view format);

class Registry {
 public:
  // Adds every format of the converter, or none of them (error texts name
  // the offending format).
  base::Status registerConverter(std::shared_ptr<const Converter> converter);
  // True when the lower-cased extension is registered.
  bool supported(std::string_view extension) const;
  // The converter for the lower-cased format, or nullptr.
  const Converter* lookup(std::string_view format) const;

 private:
  std::map<std::string, std::shared_ptr<const Converter>, std::less<>> converters_;
};

}  // namespace convert
