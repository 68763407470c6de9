/*
 * Converts paths between UTF-8 and UTF-16 units and puts full Windows paths into their prefixed
 * long form. The two conversions mirror each other, including for unpaired surrogates, so a name
 * made of 16-bit units survives the trip to bytes and back. Malformed bytes are replaced rather
 * than reported, so no function here can signal an error.
 */
#include "platform/widepath.h"

namespace platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isSep(char16_t c) { return c == u'\\' || c == u'/'; }

// The separator is required: "C:x" is relative to the drive's current folder and must not get the
// prefix.
bool isDriveAbsolute(std::u16string_view p) {
  return p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
         p[1] == u':' && isSep(p[2]);
}

std::u16string withBackslashes(std::u16string_view p) {
  std::u16string out(p);
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

}  // namespace

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no byte yields more than one unit: four bytes give two.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The lead byte fixes the length. 0 marks a byte that cannot start a sequence: a stray
    // continuation byte, C0 and C1 (always overlong), or anything above F4.
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? (b <= 0xEF ? 3 : 0) : b >= 0xC2 ? 2 : 0;
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len != 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and values past the last code point are not text. A
    // surrogate encoded on its own is kept: it is how a lone surrogate of a
    // Windows name travels through UTF-8 (see the header).
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) ok = false;
    if (!ok) {
      out.push_back(kReplacement);
      // Skip one byte only, so that valid text right after a broken sequence is kept: E2 82 41
      // gives two replacements and then "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Split into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // A lone surrogate also lands here: D800 becomes ED A0 80, which ToUtf16 turns back into
      // D800.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string LongPathForm(std::u16string_view p) {
  if (isDriveAbsolute(p)) return u"\\\\?\\" + withBackslashes(p);
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
    // "\\?\..." and "\\.\..." are already past the system's translation.
    if (p.size() >= 4 && (p[2] == u'?' || p[2] == u'.') && isSep(p[3])) return std::u16string(p);
    // Both leading separators are dropped because the prefix replaces them.
    return u"\\\\?\\UNC\\" + withBackslashes(p.substr(2));
  }
  return std::u16string(p);
}

}  // namespace platform
