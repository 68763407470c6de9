// Running a converter as the conversion child does (fencedConvert), and the
// checks every converter's outcome must pass.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "common/check.h"
#include "convert/convert.h"

namespace fuzz {

// Converts `document` and checks the outcome: an exception escaping a
// converter is a fault (only running out of memory may end a conversion that
// way); errors are one line in lower case; markdown is valid UTF-8 whose only
// control characters are tab and line feed.
inline void ConvertAndCheck(const convert::Converter& converter, std::string_view document,
                            std::string_view password = "") {
  const base::Result<std::string> md = convert::fencedConvert(converter, document, password);
  if (!md.ok()) {
    const std::string& m = md.error().message();
    FUZZ_CHECK(!m.starts_with("converter panicked") || m == "converter panicked: out of memory",
               "%s", m.c_str());
    FUZZ_CHECK(!m.empty() && !(m[0] >= 'A' && m[0] <= 'Z') && m.find('\n') == std::string::npos,
               "error text: %s", m.c_str());
    return;
  }
  for (std::string_view rest = *md; !rest.empty();) {
    const base::Decoded d = base::Decode(rest);
    FUZZ_CHECK(d.valid, "markdown holds invalid UTF-8 at byte %zu", md->size() - rest.size());
    FUZZ_CHECK(d.rune >= 0x20 || d.rune == '\t' || d.rune == '\n', "markdown holds control %u",
               static_cast<unsigned>(d.rune));
    rest.remove_prefix(static_cast<size_t>(d.size));
  }
}

}  // namespace fuzz
