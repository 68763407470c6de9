// The syntax colouring of an outside text: a language chosen by the input's
// seed parses the text, an edit chosen by the seed moves the tree and parses
// again, and the colours of a range of lines are asked before and after.
// Property: every span lies inside its line, in order and apart. (An
// incremental parse of broken text may recover from errors differently from
// a fresh one, so the two are not compared.)
#include <string>
#include <string_view>
#include <vector>

#include "common/check.h"
#include "syntax/grammars.h"
#include "syntax/language.h"
#include "syntax/syntax.h"

namespace {

void checkSpans(const syntax::Tree& tree, const std::vector<syntax::LineSpans>& colours, int64_t first) {
  for (size_t k = 0; k < colours.size(); ++k) {
    const auto len = static_cast<int64_t>(tree.Lines()[static_cast<size_t>(first) + k].size());
    int64_t at = 0;
    for (const syntax::Span& s : colours[k]) {
      FUZZ_CHECK(s.Begin >= at && s.Begin < s.End && s.End <= len, "span %lld..%lld on a line of %lld",
                 static_cast<long long>(s.Begin), static_cast<long long>(s.End), static_cast<long long>(len));
      at = s.End;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Split in = fuzz::SplitSeed(bytes, size);
  fuzz::Choices choose(in.seed);
  const auto grammars = syntax::Grammars();
  const syntax::Language* language =
      syntax::LanguageByGrammar(grammars[choose.Between(0, grammars.size() - 1)].name);
  if (language == nullptr) return 0;
  // The loop's own limit, so a slow input shows as a missing tree, not a hang.
  syntax::ParseOptions limits;
  limits.timeoutMicros = 2'000'000;

  const editor::LineList before = editor::SplitLines(in.data);
  auto tree = syntax::Parse(*language, before, limits);
  if (!tree) return 0;
  const auto n = static_cast<int64_t>(before.size());
  const auto first = static_cast<int64_t>(choose.Between(0, static_cast<uint64_t>(n - 1)));
  checkSpans(*tree, tree->Colours(first, first + 60), first);

  // Replace a run of bytes by a piece of the input itself.
  std::string text(in.data);
  const size_t at = choose.Between(0, text.size());
  const size_t cut = std::min<size_t>(choose.Between(0, 16), text.size() - at);
  const size_t from = choose.Between(0, text.size());
  const std::string piece = text.substr(from, choose.Between(0, 16));
  text.replace(at, cut, piece);
  const editor::LineList after = editor::SplitLines(text);
  syntax::ParseOptions incremental = limits;
  incremental.base = tree->Edited(after);
  auto again = syntax::Parse(*language, after, incremental);
  if (!again) return 0;
  checkSpans(*again, again->Colours(0, static_cast<int64_t>(after.size())), 0);
  return 0;
}
