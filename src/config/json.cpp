#include "config/json.h"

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

}  // namespace

base::Result<json> ParseJson(std::string_view text) {
  bool tooDeep = false;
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
  json doc = json::parse(text, bound, /*allow_exceptions=*/false);
  if (tooDeep) return base::Errorf("JSON nested deeper than %d levels", kMaxJsonDepth);
  if (doc.is_discarded()) {
    ErrorCatcher catcher;
    json::sax_parse(text, &catcher);
    return base::Error::New(catcher.message.empty() ? "invalid JSON" : catcher.message);
  }
  return doc;
}

}  // namespace config
