// Readable form of rendered lines: each style sequence the renderer writes
// becomes a short tag, so expected lines read like "{b}{cyan}Title{R}". Any
// other escape byte is left in place and makes the comparison fail.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/internal.h"

namespace markdown::testing {

inline std::string tags(std::string s) {
  const Styles st = Styles::Current();
  const std::pair<std::string, std::string> table[] = {
      {st.restore, "{R}"},          {std::string(kBold), "{b}"}, {std::string(kUnderline), "{u}"},
      {std::string(kDim), "{dim}"}, {st.muted, "{muted}"},       {st.cyan, "{cyan}"},
      {st.green, "{green}"},        {st.amber, "{amber}"},
  };
  for (const auto& [seq, tag] : table) {
    for (size_t at = s.find(seq); at != std::string::npos; at = s.find(seq, at + tag.size())) {
      s.replace(at, seq.size(), tag);
    }
  }
  return s;
}

inline std::vector<std::string> tags(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(tags(l));
  return out;
}

// Rendered lines of a document, in tag form.
inline std::vector<std::string> render(std::string_view doc, int64_t width = 40,
                                       const Highlighter& highlight = nullptr) {
  return tags(Render(doc, width, highlight).Lines);
}

using L = std::vector<std::string>;

}  // namespace markdown::testing
