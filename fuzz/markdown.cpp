// Markdown rendering at a width chosen by the input's seed, with and without
// a code highlighter. Property: the output rules of the renderer (no control
// byte from the document, lines within the width where the rules say so,
// headings on real lines), the same check the stress tests use.
#include <string>
#include <string_view>

#include "common/check.h"
#include "markdown/checks.h"
#include "markdown/internal.h"
#include "markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Split in = fuzz::SplitSeed(bytes, size);
  fuzz::Choices choose(in.seed);
  // Mostly panel-like widths, sometimes the tiny and huge ones.
  const int64_t width = choose.OneIn(8) ? static_cast<int64_t>(choose.Between(0, 1000))
                                        : static_cast<int64_t>(choose.Between(8, 120));
  markdown::Highlighter highlight;
  if (choose.OneIn(2)) {
    // The highlighter colours byte ranges it chooses, as the editor's does
    // from a parse; they may cut characters and run past the line.
    const uint64_t step = choose.Between(1, 9);
    highlight = [step](const std::vector<std::string_view>& lines, std::string_view)
        -> std::optional<std::vector<std::vector<markdown::CodeColour>>> {
      const markdown::Styles st = markdown::Styles::Current();
      std::vector<std::vector<markdown::CodeColour>> out;
      for (std::string_view l : lines) {
        std::vector<markdown::CodeColour>& parts = out.emplace_back();
        for (size_t b = 0; b < l.size() + 2; b += 2 * step) parts.push_back({b, b + step, st.green, st.restore});
      }
      return out;
    };
  }
  const markdown::RenderResult r = markdown::Render(in.data, width, highlight);
  const std::string fault = markdown::testing::renderFault(r, width);
  FUZZ_CHECK(fault.empty(), "width %lld: %s", static_cast<long long>(width), fault.c_str());
  return 0;
}
