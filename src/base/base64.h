// Standard Base64 with padding (RFC 4648): the terminal clipboard sequence
// wants it, and the session file keeps texts that are not UTF-8 in it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::string Base64(std::string_view data);

// Encodes data handed over in pieces exactly as Base64() encodes it whole,
// giving the output to `sink` in pieces, so a large text is never copied.
class Base64Writer {
 public:
  explicit Base64Writer(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  void Put(std::string_view data);
  // Encodes the bytes held back and the padding; call once, at the end.
  void Finish();

 private:
  void flush();

  std::function<void(std::string_view)> sink_;
  unsigned char held_[2] = {0, 0};
  int heldCount_ = 0;
  std::string out_;
};

// The bytes of padded Base64 text; none when the text is not exactly that
// (wrong length, a character outside the alphabet, misplaced padding).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace base
