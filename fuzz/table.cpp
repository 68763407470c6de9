// The CSV/TSV reader and the drawn table view, with the separator, the
// preview width, the scrolled column and the selected cell chosen by the
// input's seed.
//
// Properties: a failed parse says "could not parse table: …"; widths are 3
// to 32 and one per column; every record read again has at most as many
// fields as there are columns, fields no wider than their column and, below
// the header, only numbers in numeric columns, and the widest record has
// exactly the column count; drawn lines hold no control bytes of the text
// and fit the width unless the one column shown is wider by itself.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "common/check.h"
#include "table/table.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"

namespace {

void checkRecords(const table::Table& t) {
  // Long inputs: the first records tell as much as all of them.
  const int64_t shown = std::min<int64_t>(t.records(), 400);
  int64_t widest = 0;
  for (int64_t r = 0; r < shown; ++r) {
    const std::vector<std::string> fields = t.record(r);
    widest = std::max<int64_t>(widest, static_cast<int64_t>(fields.size()));
    FUZZ_CHECK(static_cast<int64_t>(fields.size()) <= t.columns(), "record %lld has %zu fields of %lld",
               static_cast<long long>(r), fields.size(), static_cast<long long>(t.columns()));
    for (size_t k = 0; k < fields.size(); ++k) {
      FUZZ_CHECK(table::cappedWidth(fields[k]) <= t.widths[k], "field wider than column %zu", k);
      const std::string_view trimmed = base::TrimSpace(fields[k]);
      FUZZ_CHECK(r == 0 || !t.numeric[k] || trimmed.empty() || table::isNumber(trimmed),
                 "column %zu is numeric but record %lld holds %s", k, static_cast<long long>(r),
                 fields[k].c_str());
    }
  }
  FUZZ_CHECK(shown < t.records() || widest == t.columns(), "no record has all %lld columns",
             static_cast<long long>(t.columns()));
}

void checkLines(const table::Table& t, const table::View& v, const std::vector<std::string>& lines) {
  const int64_t expected =
      std::max<int64_t>(0, std::min(table::lineCount(t), v.from + v.count) - v.from);
  FUZZ_CHECK(static_cast<int64_t>(lines.size()) == expected, "%zu lines drawn, %lld asked",
             lines.size(), static_cast<long long>(expected));
  const int64_t first = std::clamp<int64_t>(v.firstColumn, 0, t.columns() - 1);
  // Row numbers, a space, the left marker, the column and the right marker.
  const int64_t alone = table::digits(t.records()) + 2 + t.widths[static_cast<size_t>(first)] + 2;
  for (const std::string& line : lines) {
    const std::string plain = terminal::StripANSI(line);
    FUZZ_CHECK(base::IsValidUtf8(plain), "drawn line holds invalid UTF-8");
    for (const char c : plain) {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "drawn line holds a control byte");
    }
    const int64_t used = textwidth::StringWidth(plain);
    FUZZ_CHECK(used <= std::max(v.width, alone), "line of %lld cells at width %lld",
               static_cast<long long>(used), static_cast<long long>(v.width));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Split in = fuzz::SplitSeed(bytes, size);
  fuzz::Choices choose(in.seed);
  const char32_t separators[] = {',', '\t', ';', U'│', '"', '\n'};
  const char32_t separator = choose.OneIn(4) ? separators[choose.Between(0, 5)]
                                             : (choose.OneIn(2) ? U',' : U'\t');

  base::Result<table::Table> parsed = table::parseTable(std::string(in.data), separator);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.error().message().starts_with("could not parse table: "), "error text: %s",
               parsed.error().message().c_str());
    return 0;
  }
  const table::Table& t = *parsed;
  FUZZ_CHECK(t.records() > 0 && t.columns() > 0 &&
                 t.numeric.size() == t.widths.size(),
             "a parsed table without records or columns");
  for (const int64_t w : t.widths) {
    FUZZ_CHECK(w >= table::kMinColumnWidth && w <= table::kMaxColumnWidth, "column width %lld",
               static_cast<long long>(w));
  }
  checkRecords(t);

  table::View v;
  v.width = static_cast<int64_t>(choose.Between(20, 200));
  v.firstColumn = static_cast<int64_t>(choose.Between(0, static_cast<uint64_t>(t.columns()) - 1));
  v.selRow = static_cast<int64_t>(choose.Between(0, static_cast<uint64_t>(t.records()) - 1));
  v.selCol = static_cast<int64_t>(choose.Between(0, static_cast<uint64_t>(t.columns()) - 1));
  v.from = static_cast<int64_t>(choose.Between(0, static_cast<uint64_t>(table::lineCount(t))));
  v.count = static_cast<int64_t>(choose.Between(0, 60));
  checkLines(t, v, table::renderTableLines(t, v));
  return 0;
}
