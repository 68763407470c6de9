// Generated documentation of the usual mix (headings, paragraphs with inline
// markup, nested lists, code blocks, quotes and tables), shared by the
// markdown and preview benchmarks so they measure the same text.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// At least `bytes` of markdown, in whole sections.
inline std::string MarkdownText(size_t bytes) {
  std::string doc;
  doc.reserve(bytes + 2048);
  for (int section = 0; doc.size() < bytes; ++section) {
    const std::string n = std::to_string(section);
    doc += "# Section " + n + "\n\n";
    doc +=
        "Intro paragraph with **bold text**, *emphasis*, `inline code`, a "
        "[link](https://example.com/" +
        n +
        ") and an autolink <https://example.org/page>. It goes on for a while so that it wraps "
        "over\n"
        "several lines of output, the way prose in a README does, with snake_case_names and "
        "~~struck~~\n"
        "words, escaped \\*stars\\* and a picture ![logo](img/logo.png).\n\n";
    doc += "## Details " + n + "\n\n";
    doc +=
        "- first item with `code` and more words to wrap around the width of the panel\n"
        "- second item\n  continued on the next line\n"
        "  - nested item with a [reference](#section)\n"
        "1. ordered one\n2. ordered two with **strong** text\n\n";
    doc += "```go\nfunc main() {\n\tfmt.Println(\"hello " + n + "\")\n}\n```\n\n";
    doc += "> A quoted remark that spans\n> two source lines.\n> > And a nested reply.\n\n";
    doc += "| Name | Value | Notes |\n|:-----|------:|:-----:|\n";
    for (int row = 0; row < 5; ++row) {
      doc += "| key" + std::to_string(row) + " | " + std::to_string(row * 37) +
             " | some *notes* here |\n";
    }
    doc += "\n---\n\n";
  }
  return doc;
}

}  // namespace bench
