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
    // The highlighter gets sanitised code and adds theme colours, as the
    // editor's does.
    highlight = [](std::string_view code, std::string_view) {
      const markdown::Styles st = markdown::Styles::Current();
      return st.green + std::string(code) + st.restore;
    };
  }
  const markdown::RenderResult r = markdown::Render(in.data, width, highlight);
  const std::string fault = markdown::testing::renderFault(r, width);
  FUZZ_CHECK(fault.empty(), "width %lld: %s", static_cast<long long>(width), fault.c_str());
  return 0;
}
