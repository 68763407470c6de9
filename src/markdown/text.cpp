// Compiled patterns and the small text measures every block and inline rule uses.
#include <cstring>

#include "base/utf8.h"
#include "markdown/internal.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"

namespace markdown {

const Patterns& patterns() {
  // Built on first use and kept for the life of the program; RE2 objects are
  // immutable after construction, so sharing them is safe.
  static const Patterns p{
      RE2(R"(\x1b\[[0-9;]*m)"),
      RE2(R"(^ {0,3}(#{1,6})(?:[ \t]+(.*?))?[ \t]*#*[ \t]*$)"),
      RE2("^ {0,3}(```+|~~~+)[ \t]*([^ \t`]*)"),
      RE2(R"(^ {0,3}> ?)"),
      RE2(R"(^([ \t]*)([-*+]|\d{1,9}[.)])[ \t]+(.*)$)"),
      RE2(R"(^(`+)([^`]*?)(`+))"),
      RE2(R"re(^(!?)\[([^\]]*)\]\(([^)\s]*)(?:\s+"[^"]*")?\))re"),
      RE2(R"(^<((?:https?|mailto):[^>\s]+)>)"),
      RE2(R"(^ {0,3}\|?[ \t]*:?-+:?[ \t]*(\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$)"),
  };
  return p;
}

bool isBlank(std::string_view s) {
  return base::TrimSpace(s).empty();
}

namespace {

// Calls f(piece) for each stretch of s outside colour sequences, left to
// right, exactly as removing every match of the SGR pattern would leave them.
// This runs on every drawn line, where a regular-expression replace (and its
// copy) would cost more than the rest of the measuring.
template <class F>
void forEachOutsideSGR(std::string_view s, F f) {
  size_t start = 0;
  size_t i = s.find('\x1b');
  while (i != std::string_view::npos) {
    size_t k = i + 1;
    if (k < s.size() && s[k] == '[') {
      ++k;
      while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ';')) ++k;
      if (k < s.size() && s[k] == 'm') {
        f(s.substr(start, i - start));
        start = k + 1;
        i = s.find('\x1b', start);
        continue;
      }
    }
    i = s.find('\x1b', i + 1);
  }
  f(s.substr(start));
}

int64_t cellWidth(std::string_view s) {
  int64_t w = 0;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      // No ASCII code point is a mark or a format character: only NUL is 0 wide.
      w += b != 0;
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(s.substr(i));
    w += textwidth::RuneWidth(d.rune);
    i += static_cast<size_t>(d.size);
  }
  return w;
}

}  // namespace

std::string stripSGR(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  forEachOutsideSGR(s, [&](std::string_view piece) { out += piece; });
  return out;
}

bool isVisiblyBlank(std::string_view s) {
  // Blank means white space only, and colour sequences never split a character.
  bool blank = true;
  forEachOutsideSGR(s, [&](std::string_view piece) { blank = blank && isBlank(piece); });
  return blank;
}

int64_t displayWidth(std::string_view s) {
  int64_t w = 0;
  forEachOutsideSGR(s, [&](std::string_view piece) { w += cellWidth(piece); });
  return w;
}

namespace {

// Printable ASCII needs no cleaning; anything else goes to SanitizeControls.
bool plainPrintable(std::string_view s) {
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string sanitize(std::string_view s) {
  return plainPrintable(s) ? std::string(s) : terminal::SanitizeControls(s);
}

std::string sanitize(std::string&& s) {
  return plainPrintable(s) ? std::move(s) : terminal::SanitizeControls(s);
}

}  // namespace markdown
