#include "terminal/text.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"
#include "textwidth/textwidth.h"

namespace terminal {
namespace {

constexpr std::string_view kMiddleDot = "\xC2\xB7";        // U+00B7, stands for a control
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD, stands for a bad byte
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026, one cell

bool isPlainAscii(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// One code point of the input as SanitizeControls maps it: the bytes to emit
// (empty for NUL) and the code point they encode.
struct Mapped {
  std::string_view bytes;
  char32_t rune;
};

// Maps the code point at s[i] and advances i past its bytes.
Mapped mapAt(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    const size_t at = i++;
    if (b == 0) return {{}, 0};
    if (b == '\t' || isPlainAscii(b)) return {s.substr(at, 1), b};
    return {kMiddleDot, 0xB7};
  }
  const base::Decoded d = base::Decode(s.substr(i));
  const size_t at = i;
  i += static_cast<size_t>(d.size);
  if (!d.valid) return {kReplacement, base::kReplacementChar};
  // C1 controls: several terminals act on them even UTF-8 encoded (U+009B
  // works as a CSI), so they are shown like the C0 controls.
  if (d.rune <= 0x9F) return {kMiddleDot, 0xB7};
  return {s.substr(at, static_cast<size_t>(d.size)), d.rune};
}

// SanitizeControls with every tab replaced by two spaces.
std::string sanitizeExpandingTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Mapped m = mapAt(text, i);
    if (m.rune == '\t') {
      out += "  ";
    } else {
      out.append(m.bytes);
    }
  }
  return out;
}

// Start of the code point that ends at byte `end` of valid UTF-8 text.
size_t previousRuneStart(std::string_view s, size_t end) {
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

int widthAt(std::string_view s, size_t start) {
  return textwidth::RuneWidth(base::Decode(s.substr(start)).rune);
}

const RE2& ansiPattern() {
  static const RE2 re(R"(\x1b\[[0-9;]*[A-Za-z])", RE2::Latin1);
  return re;
}

}  // namespace

std::string SanitizeControls(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!isPlainAscii(b) && b != '\t') break;
    ++i;
  }
  std::string out(text.substr(0, i));
  if (i == text.size()) return out;
  out.reserve(text.size() + 8);
  while (i < text.size()) out.append(mapAt(text, i).bytes);
  return out;
}

std::string Clip(std::string_view text, int width) {
  if (width < 1) return {};
  // Builds the sanitised, tab-expanded text only as far as needed, so a long
  // line costs no more than the part that is shown. `cut` is where the text
  // would be cut for the ellipsis; while cells <= budget it is the end of out.
  std::string out;
  size_t cut = 0;
  int cells = 0;
  const int budget = width - 1;
  auto overflow = [&]() {
    out.resize(cut);
    out.append(kEllipsis);
    return out;
  };
  auto take = [&](std::string_view bytes, int w) {
    if (cells + w > width) return false;
    out.append(bytes);
    cells += w;
    if (cells <= budget) cut = out.size();
    return true;
  };
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // Printable ASCII goes a run at a time: one cell per byte.
    // Looking one byte past the room left is enough to know it overflows.
    const size_t scanEnd = std::min(n, i + static_cast<size_t>(width - cells) + 1);
    size_t j = i;
    while (j < scanEnd && isPlainAscii(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) {
      const size_t len = j - i;
      // The part of the run that still fits before the ellipsis.
      const size_t beforeCut = cells <= budget ? std::min(len, static_cast<size_t>(budget - cells)) : 0;
      if (static_cast<size_t>(width - cells) < len) {
        out.append(text.substr(i, beforeCut));
        if (cells <= budget) cut = out.size();
        return overflow();
      }
      if (cells <= budget) cut = out.size() + beforeCut;
      out.append(text.substr(i, len));
      cells += static_cast<int>(len);
      i = j;
      continue;
    }
    const Mapped m = mapAt(text, i);
    if (m.rune == '\t') {
      if (!take(" ", 1) || !take(" ", 1)) return overflow();
    } else if (!m.bytes.empty() && !take(m.bytes, textwidth::RuneWidth(m.rune))) {
      return overflow();
    }
  }
  return out;
}

std::string ClipTail(std::string_view text, int width) {
  std::string s = SanitizeControls(text);
  if (width <= 0) return {};
  if (textwidth::StringWidth(s) <= width) return s;
  size_t start = s.size();
  int cells = 0;
  while (start > 0) {
    const size_t prev = previousRuneStart(s, start);
    const int w = widthAt(s, prev);
    if (cells + w > width - 1) break;
    cells += w;
    start = prev;
  }
  std::string out(kEllipsis);
  out.append(s, start);
  return out;
}

std::string ClipMiddle(std::string_view text, int width, int tail) {
  const std::string s = sanitizeExpandingTabs(text);
  if (width < 1) return {};
  if (textwidth::StringWidth(s) <= width) return s;
  if (tail < 1 || width - 2 < tail) return Clip(s, width);

  size_t suffixStart = s.size();
  int suffixCells = 0;
  while (suffixStart > 0) {
    const size_t prev = previousRuneStart(s, suffixStart);
    const int w = widthAt(s, prev);
    if (suffixCells + w > tail) break;
    suffixCells += w;
    suffixStart = prev;
  }

  const int headBudget = width - suffixCells - 1;
  size_t headEnd = 0;
  int headCells = 0;
  while (headEnd < suffixStart) {
    const base::Decoded d = base::Decode(std::string_view(s).substr(headEnd));
    const int w = textwidth::RuneWidth(d.rune);
    if (headCells + w > headBudget) break;
    headCells += w;
    headEnd += static_cast<size_t>(d.size);
  }

  std::string out = s.substr(0, headEnd);
  out.append(kEllipsis);
  out.append(s, suffixStart);
  return out;
}

std::string FitMessage(std::string_view text, int width) {
  const std::string s = sanitizeExpandingTabs(text);
  const int total = textwidth::StringWidth(s);
  if (width < 1 || total <= width) return Clip(s, width);
  // The widest word, preferring one with a "/": the path a reason follows.
  struct word {
    size_t at = 0, size = 0;
    int cells = 0;
    bool path = false;
  } best;
  for (size_t i = 0; i < s.size();) {
    const size_t end = std::min(s.find(' ', i), s.size());
    const std::string_view w = std::string_view(s).substr(i, end - i);
    const word here{i, w.size(), textwidth::StringWidth(w), w.find('/') != std::string_view::npos};
    if ((here.path && !best.path) || (here.path == best.path && here.cells > best.cells)) best = here;
    i = end + 1;
  }
  // A few cells either side of the "…" keep the word recognisable.
  constexpr int kKeep = 7;
  const int keep = std::max(kKeep, best.cells - (total - width));
  if (keep >= best.cells) return Clip(s, width);
  std::string out = s.substr(0, best.at);
  out += ClipMiddle(std::string_view(s).substr(best.at, best.size), keep, (keep - 1) / 2);
  out.append(s, best.at + best.size);
  return Clip(out, width);
}

std::string Fill(std::string_view text, int width) {
  std::string c = Clip(text, width);
  const int pad = width - textwidth::StringWidth(c);
  if (pad > 0) c.append(static_cast<size_t>(pad), ' ');
  return c;
}

std::string StripANSI(std::string_view text) {
  std::string out(text);
  if (text.find('\x1b') == std::string_view::npos) return out;
  RE2::GlobalReplace(&out, ansiPattern(), "");
  return out;
}

std::string CutStyled(std::string_view text, int64_t width, int64_t* cells) {
  std::string out;
  int64_t used = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // A sequence of the form StripANSI removes is kept whole and takes no cell.
      size_t j = i + 2;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
      if (j < text.size() && ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'))) {
        out.append(text.substr(i, j + 1 - i));
        i = j + 1;
        continue;
      }
    }
    const base::Decoded d = base::Decode(text.substr(i));
    const int64_t w = textwidth::RuneWidth(d.rune);
    if (used + w > width) break;
    out.append(text.substr(i, static_cast<size_t>(std::max(1, d.size))));
    used += w;
    i += static_cast<size_t>(std::max(1, d.size));
  }
  if (cells != nullptr) *cells = used;
  return out;
}

std::string SetTitle(std::string_view title) {
  std::string out = "\033]0;";
  size_t i = 0;
  while (i < title.size()) {
    const auto b = static_cast<unsigned char>(title[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b != 0x7F) out += static_cast<char>(b);
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(title.substr(i));
    if (!d.valid) {
      out.append(kReplacement);
    } else if (d.rune > 0x9F) {
      out.append(title.substr(i, static_cast<size_t>(d.size)));
    }
    // C1 controls are dropped like the C0 ones: U+009C ends the sequence in
    // terminals that honour it, and the rest of the title would be acted on.
    i += static_cast<size_t>(d.size);
  }
  out += '\a';
  return out;
}

std::string MoveTo(int64_t row, int64_t col) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\033[%lld;%lldH", static_cast<long long>(row),
                static_cast<long long>(col));
  return buf;
}

}  // namespace terminal
