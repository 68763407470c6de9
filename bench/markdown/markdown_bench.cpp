// Rendering a large, varied markdown document: the preview re-renders the
// whole text whenever it or the panel width changes.
#include <benchmark/benchmark.h>

#include <string>

#include "markdown/markdown.h"
#include "terminal/theme.h"

namespace {

// About 1 MB of typical documentation: headings, paragraphs with inline
// markup, nested lists, code blocks, quotes and tables.
std::string document() {
  std::string doc;
  for (int section = 0; doc.size() < 1000000; ++section) {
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

void BM_RenderOneMegabyte(benchmark::State& state) {
  terminal::ApplyTheme("midnight");
  const std::string doc = document();
  size_t lines = 0;
  for (auto _ : state) {
    const markdown::RenderResult r = markdown::Render(doc, 100);
    lines = r.Lines.size();
    benchmark::DoNotOptimize(r.Lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RenderOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
