/*
 * Turns bytes into padded Base64 and back. The whole-text encoder and the piecewise writer share
 * the same group and tail helpers; the writer carries up to two bytes from one call to the next,
 * so where the pieces are split does not change the output. Decoding works on groups of four
 * characters and gives up at the first one that does not fit.
 */
#include "base/base64.h"

namespace base {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Splits 24 bits into four 6-bit indexes, highest first: "Man" is 0x4D616E, which gives 19, 22, 5,
// 46 and so "TWFu".
void appendQuad(std::string& out, uint32_t v) {
  out += kAlphabet[(v >> 18) & 63];
  out += kAlphabet[(v >> 12) & 63];
  out += kAlphabet[(v >> 6) & 63];
  out += kAlphabet[v & 63];
}

uint32_t triple(const unsigned char* p) {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

// The final one or two bytes with their padding.
void appendTail(std::string& out, const unsigned char* p, size_t rest) {
  // Without this return, data whose length is a multiple of three would gain a padded group.
  if (rest == 0) return;
  uint32_t v = uint32_t{p[0]} << 16;
  if (rest == 2) v |= uint32_t{p[1]} << 8;
  out += kAlphabet[(v >> 18) & 63];
  out += kAlphabet[(v >> 12) & 63];
  // One byte fills two characters and two bytes fill three: "M" becomes "TQ==", "Ma" becomes
  // "TWE=".
  out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  out += '=';
}

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) appendQuad(out, triple(p + i));
  appendTail(out, p + i, data.size() - i);
  return out;
}

void Base64Writer::Put(std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  // Completes the held group before the new bytes are taken three at a time. If the piece runs out
  // first, n is 0 and the loops below do nothing.
  while (heldCount_ > 0 && n > 0) {
    if (heldCount_ == 2) {
      const unsigned char t[3] = {held_[0], held_[1], *p};
      appendQuad(out_, triple(t));
      heldCount_ = 0;
    } else {
      held_[heldCount_++] = *p;
    }
    ++p;
    --n;
  }
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    appendQuad(out_, triple(p + i));
    // Hands output on at 64 KiB, so the buffer stays small however large one piece is.
    if (out_.size() >= (1 << 16)) flush();
  }
  // At most two bytes are left, and any left here find held_ empty, so they fit.
  for (; i < n; ++i) held_[heldCount_++] = p[i];
}

void Base64Writer::Finish() {
  appendTail(out_, held_, static_cast<size_t>(heldCount_));
  heldCount_ = 0;
  flush();
}

// The sink gets a view of out_, which is cleared right after, so it must copy what it wants to
// keep.
void Base64Writer::flush() {
  if (!out_.empty()) sink_(out_);
  out_.clear();
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<size_t>(k)];
      // Padding counts only in the last two places of the last group; elsewhere '=' fails in
      // valueOf.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = valueOf(c);
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) |
                       uint32_t(v[3]);
    out += static_cast<char>((n >> 16) & 0xFF);
    // Each '=' takes one byte off the group, so "TWE=" gives two bytes and "TQ==" one.
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace base
