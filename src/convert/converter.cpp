/*
 * Keeps a table from file extension to document converter and decides which extensions may enter
 * it. Registration brings each spelling a converter reports to one canonical form through
 * normalizeFormat and uses that form as the key. The two query methods only lower-case their
 * argument before the search, so a caller passes a bare extension with its dot and no surrounding
 * spaces.
 */
#include "convert/converter.h"

#include <set>

#include "base/utf8.h"

namespace convert {

const base::Error ErrPasswordProtected = base::Error::New("password-protected document");
const base::Error ErrNoExtractableText = base::Error::New("no extractable text");

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A double-quoted form with backslash escapes, for error texts.
std::string quote(std::string_view s) {
  std::string out = "\"";
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up fail the c < 0x20 test and pass
  // through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += base::Format("\\x%02x", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string normalizeFormat(std::string_view format) {
  while (!format.empty() && isSpace(format.front())) format.remove_prefix(1);
  while (!format.empty() && isSpace(format.back())) format.remove_suffix(1);
  std::string f = base::LowerAscii(format);
  // The size test drops "" and a lone dot. " .PDF " ends as ".pdf", while ".tar.gz" is refused
  // below for its second dot.
  if (f.size() <= 1 || f[0] != '.') return "";
  if (f.find_first_of("/\\.", 1) != std::string::npos) return "";
  return f;
}

base::Status Registry::registerConverter(std::shared_ptr<const Converter> converter) {
  if (converter == nullptr) return base::Errorf("convert: cannot register a nil converter");
  std::vector<std::string> formats = converter->Formats();
  if (formats.empty()) return base::Errorf("convert: converter has no formats");
  // Every format is checked before the first write, so an error return leaves the table as it was.
  std::set<std::string> seen;
  for (const std::string& format : formats) {
    std::string norm = normalizeFormat(format);
    if (norm.empty()) {
      return base::Errorf("convert: invalid format %s (want an extension such as .pdf)",
                          quote(format).c_str());
    }
    if (!seen.insert(norm).second) {
      return base::Errorf("convert: converter repeats format %s", norm.c_str());
    }
    if (converters_.count(norm) != 0) {
      return base::Errorf("convert: format %s is already registered", norm.c_str());
    }
  }
  for (const std::string& norm : seen) converters_[norm] = converter;
  return base::Ok();
}

bool Registry::supported(std::string_view extension) const {
  return lookup(extension) != nullptr;
}

const Converter* Registry::lookup(std::string_view format) const {
  auto it = converters_.find(base::LowerAscii(format));
  return it == converters_.end() ? nullptr : it->second.get();
}

}  // namespace convert
