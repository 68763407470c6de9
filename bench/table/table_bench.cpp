// The table view on a 1,000,000-row, 60 MB CSV: the one parse per change,
// one frame's lines, and a frame after moving the selection (which must cost
// the same as on a 10-row table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "table/table.h"
#include "terminal/theme.h"

namespace {

// Rows like an export of orders: an id, a date, two names, an amount and a
// note that is sometimes quoted with a comma inside. About 60 bytes a row.
std::string csv(int rows) {
  static const char* const names[] = {"Alice Moreau", "Bob Lindqvist", "Chandra Rao", "Dmitri Ivanov",
                                      "Eve Okafor",   "Fatima Haddad", "Gus Novak"};
  static const char* const cities[] = {"Lisbon", "Osaka", "Lagos", "Quito", "Oslo", "Perth"};
  std::string out = "id,date,customer,city,amount,note\n";
  out.reserve(static_cast<size_t>(rows) * 62);
  char line[160];
  unsigned x = 12345;
  for (int i = 1; i < rows; ++i) {
    x = x * 1103515245u + 12345u;
    const unsigned r = x >> 8;
    const char* note = r % 5 == 0 ? "\"late, resent\"" : (r % 3 == 0 ? "gift wrap" : "paid in full");
    std::snprintf(line, sizeof line, "%d,2024-%02u-%02u,%s,%s,%u.%02u,%s\n", i, r % 12 + 1,
                  r % 28 + 1, names[r % 7], cities[(r >> 4) % 6], r % 100000, r % 100, note);
    out += line;
  }
  return out;
}

const std::string& bigText() {
  static const std::string text = csv(1'000'000);
  return text;
}

void BM_ParseMillionRows(benchmark::State& state) {
  const std::shared_ptr<const table::Source> source = table::TextSource(bigText());
  int64_t records = 0;
  for (auto _ : state) {
    auto t = table::parseTable(source, ',');
    records = t->records();
    benchmark::DoNotOptimize(t->widths.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bigText().size()));
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(bigText().size()) / 1e6;
}
BENCHMARK(BM_ParseMillionRows)->Unit(benchmark::kMillisecond);

// One frame's lines at 200 columns after the selection moved one row, as the
// Down key does, in the middle of a table of 10, 1,000 and 1,000,000 rows.
// A 10-row table fills only 11 lines of the screen, so compare the time per
// drawn line (items per second).
void BM_FrameAfterMove(benchmark::State& state) {
  terminal::ApplyTheme("midnight");
  const auto rows = static_cast<int>(state.range(0));
  const table::Table t = *table::parseTable(rows == 1'000'000 ? bigText() : csv(rows), ',');
  table::View v{.width = 200, .count = 40};
  int64_t drawn = 0;
  const int64_t middle = t.records() / 2;
  for (auto _ : state) {
    v.selRow = middle + (v.selRow - middle + 1) % 30;
    v.from = std::max<int64_t>(0, table::lineOfRecord(v.selRow) - 20);
    const std::vector<std::string> lines = table::renderTableLines(t, v);
    drawn += static_cast<int64_t>(lines.size());
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(drawn);
  state.counters["lines"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameAfterMove)->Arg(10)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
