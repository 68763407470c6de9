#include "config/json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace config {

namespace {

using nlohmann::json;

// Collects the parser's message without exceptions: the DOM parser only says
// that parsing failed, so a second pass with this handler tells why.
class ErrorCatcher : public nlohmann::json_sax<json> {
 public:
  std::string message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    message = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (message.starts_with("[")) {
      size_t close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    return false;
  }
};

// The text with every number too large for a double (1e400, or an integer
// of four hundred digits) written as the largest double of its sign. The
// parser refuses such a number outright, though it is valid JSON, and every
// reader here clamps numbers into its own range anyway. Strings are skipped
// whole, so their contents never change.
std::string withHugeNumbersClamped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr) ++end;
    const std::string number(text.substr(i, end - i));
    char* parsed = nullptr;
    const double value = std::strtod(number.c_str(), &parsed);
    if (std::isinf(value) && parsed == number.c_str() + number.size()) {
      out.append(value < 0 ? "-1.7976931348623157e308" : "1.7976931348623157e308");
    } else {
      out.append(number);
    }
    i = end;
  }
  return out;
}

json parseBounded(std::string_view text, bool& tooDeep) {
  // Returning false drops the value that is too deep, so it is never built;
  // the flag then fails the whole text.
  // The depth of a start event counts the containers around it.
  json::parser_callback_t bound = [&tooDeep](int depth, json::parse_event_t event, json&) {
    const bool opens =
        event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (!opens || depth < kMaxJsonDepth) return true;
    tooDeep = true;
    return false;
  };
  return json::parse(text, bound, /*allow_exceptions=*/false);
}

}  // namespace

base::Result<json> ParseJson(std::string_view text) {
  bool tooDeep = false;
  json doc = parseBounded(text, tooDeep);
  if (tooDeep) return base::Errorf("JSON nested deeper than %d levels", kMaxJsonDepth);
  if (doc.is_discarded()) {
    ErrorCatcher catcher;
    json::sax_parse(text, &catcher);
    // Only a failed text pays for the second look: a number beyond the
    // range of a double is not a fault of the text.
    if (catcher.message.starts_with("number overflow")) {
      const std::string clamped = withHugeNumbersClamped(text);
      doc = parseBounded(clamped, tooDeep);
      if (tooDeep) return base::Errorf("JSON nested deeper than %d levels", kMaxJsonDepth);
      if (!doc.is_discarded()) return doc;
      ErrorCatcher after;  // what else is wrong with the text
      json::sax_parse(clamped, &after);
      if (!after.message.empty()) return base::Error::New(after.message);
    }
    return base::Error::New(catcher.message.empty() ? "invalid JSON" : catcher.message);
  }
  return doc;
}

}  // namespace config
