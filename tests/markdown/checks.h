// The output rules every rendered document keeps, as one check shared by the
// stress tests and the markdown fuzz target: only the renderer's own style
// sequences carry control bytes, headings point at real lines, and every line
// fits the width except where the rules allow wider lines (deep quotes, whose
// inner width stops at 8; list items whose indent and marker leave no room;
// tables).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "markdown/internal.h"
#include "markdown/tags.h"

namespace markdown::testing {

// The first rule `r` breaks when rendered at `width`, or "" when it keeps them all.
inline std::string renderFault(const RenderResult& r, int64_t width) {
  if (r.Lines.empty()) return "no lines";
  const int64_t w = std::max<int64_t>(width, 8);
  for (const std::string& line : r.Lines) {
    const std::string own = tags(line);
    for (std::string_view rest = own; !rest.empty();) {
      const base::Decoded d = base::Decode(rest);
      if (!d.valid) return "invalid UTF-8 in line: " + line;
      if (d.rune < 0x20 || (d.rune >= 0x7F && d.rune <= 0x9F)) {
        return "control U+" + std::to_string(static_cast<uint32_t>(d.rune)) + " in line: " + line;
      }
      rest.remove_prefix(static_cast<size_t>(d.size));
    }
    const std::string plain = stripSGR(line);
    std::string_view rest = plain;
    const std::string_view bar = "│ ";
    int64_t inner = w;
    while (rest.substr(0, bar.size()) == bar) {
      rest.remove_prefix(bar.size());
      inner = std::max<int64_t>(inner - 2, 8);
    }
    if (rest.find("│") != std::string_view::npos || rest.find("┼") != std::string_view::npos) {
      continue;
    }
    const int64_t used = displayWidth(rest);
    if (used <= inner) continue;
    // A list item at most 12 columns of pad and an 11-column marker deep, plus
    // one wide character that cannot be cut.
    const bool listLine = !rest.empty() && (rest[0] == ' ' || rest.substr(0, 3) == "•" ||
                                            (rest[0] >= '0' && rest[0] <= '9'));
    if (!(listLine && inner <= 25)) {
      return "line of " + std::to_string(used) + " columns at width " + std::to_string(inner) +
             ": " + plain;
    }
  }
  for (const Heading& h : r.Headings) {
    if (h.Line < 0 || h.Line >= static_cast<int64_t>(r.Lines.size())) {
      return "heading " + h.Text + " points at line " + std::to_string(h.Line);
    }
  }
  return "";
}

}  // namespace markdown::testing
