#include <algorithm>
#include <memory>

#include "base/numeric.h"
#include "render/frame.h"
#include "vok/tableview.h"

namespace vok {

using namespace terminal::keys;

namespace {

// "The end": the viewport clamps it to the last record or column.
constexpr int64_t kFarEnd = int64_t{1} << 30;

// A buffer's lines as the table reader reads them. A line tree never changes
// (an edit makes a new one), so holding it holds the text as it was parsed.
// Reading goes line after line: the chunk of the last line read is kept and
// the next chunk tried first.
class lineSource final : public table::Source {
 public:
  explicit lineSource(editor::LineList lines) : lines_(std::move(lines)) {}

  int64_t lineCount() const override { return static_cast<int64_t>(lines_.size()); }

  std::string_view line(int64_t i) const override {
    const auto k = static_cast<size_t>(i);
    if (count_ == 0 || k < first_ || k >= first_ + count_) locate(k);
    return chunk_[k - first_];
  }

 private:
  void use(size_t g, size_t c) const {
    const editor::LineList::Node n = lines_.ChunkAt(g, c);
    g_ = g;
    c_ = c;
    first_ = n.first;
    count_ = n.lines;
    chunk_ = lines_.ChunkLines(g, c);
  }

  void locate(size_t k) const {
    if (count_ != 0 && k == first_ + count_) {
      if (c_ + 1 < lines_.ChunkCount(g_)) {
        use(g_, c_ + 1);
        return;
      }
      if (g_ + 1 < lines_.GroupCount()) {
        use(g_ + 1, 0);
        return;
      }
    }
    // Groups and chunks are in line order: take the last one starting at or before k.
    size_t lo = 0, hi = lines_.GroupCount();
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      (lines_.GroupAt(mid).first <= k ? lo : hi) = mid;
    }
    const size_t g = lo;
    size_t clo = 0, chi = lines_.ChunkCount(g);
    while (chi - clo > 1) {
      const size_t mid = clo + (chi - clo) / 2;
      (lines_.ChunkAt(g, mid).first <= k ? clo : chi) = mid;
    }
    use(g, clo);
  }

  editor::LineList lines_;
  mutable size_t g_ = 0, c_ = 0, first_ = 0, count_ = 0;
  mutable editor::LineList::ChunkLinesView chunk_;  // none while count_ is 0
};

char32_t separatorOf(viewKind kind) { return kind == viewKind::kTsv ? U'\t' : U','; }

}  // namespace

void tableViewer::ensureTable(const editor::Buffer& buffer, char32_t separator) {
  // A failed parse is kept too: the same text fails the same way.
  const bool held = tableData || !tableErr.empty();
  if (held && tableVersion == buffer.Version() && tableComma == separator) {
    if (tableData && !tableData->source) tableData->source = std::make_shared<lineSource>(buffer.Lines);
    return;
  }
  tableVersion = buffer.Version();
  tableComma = separator;
  base::Result<table::Table> parsed =
      table::parseTable(std::make_shared<lineSource>(buffer.Lines), separator);
  if (parsed.ok()) {
    tableData = std::move(parsed.value());
    tableErr.clear();
  } else {
    tableData.reset();
    tableErr = parsed.error().message();
  }
  tableSelRow = tableSelCol = tableScrollCol = lastTableSelRow = lastTableSelCol = 0;
  scroll_ = 0;
}

void tableViewer::releaseTableText() {
  if (tableData) tableData->source.reset();
}

void tableViewer::clearTable() {
  tableData.reset();
  tableErr.clear();
  tableVersion = 0;
  tableComma = 0;
}

void tableViewer::tableView(const std::shared_ptr<editor::Buffer>& buffer, viewKind kind,
                            render::Frame& f) {
  // Coming from another tab the view starts at the top; the selected cell,
  // kept while the text is unchanged, is brought into view again.
  if (actions_.Follows(buffer)) lastTableSelRow = -1;
  ensureTable(*buffer, separatorOf(kind));
  // The frame holds the lines on screen, so its scroll within them is 0.
  f.PreviewScroll = 0;
  if (!tableData) {
    scroll_ = 0;
    f.PreviewLines = std::make_shared<const std::vector<std::string>>(1, " " + tableErr);
    return;
  }
  const table::Table& t = *tableData;
  const int64_t width = std::max<int64_t>(f.TextWidth - 1, 20);
  tableSelRow = base::ClampTo(tableSelRow, 0, t.records() - 1);
  tableSelCol = base::ClampTo(tableSelCol, 0, t.columns() - 1);
  tableScrollCol = base::ClampTo(tableScrollCol, 0, t.columns() - 1);
  if (tableSelRow != lastTableSelRow || tableSelCol != lastTableSelCol) {
    if (tableSelCol < tableScrollCol) tableScrollCol = tableSelCol;
    const int64_t available = width - table::digits(t.records()) - 1;
    while (tableScrollCol < tableSelCol &&
           tableSelCol >= tableScrollCol + table::fitColumns(t.widths, tableScrollCol, available)) {
      ++tableScrollCol;
    }
    const int64_t line = table::lineOfRecord(tableSelRow);
    if (line < scroll_) scroll_ = line;
    if (line >= scroll_ + f.BodyRows) scroll_ = line - f.BodyRows + 1;
    lastTableSelRow = tableSelRow;
    lastTableSelCol = tableSelCol;
  }
  scroll_ = base::ClampTo(scroll_, 0, std::max<int64_t>(0, table::lineCount(t) - f.BodyRows));
  f.PreviewLines = std::make_shared<const std::vector<std::string>>(
      table::renderTableLines(t, {.width = width,
                                  .firstColumn = tableScrollCol,
                                  .selRow = tableSelRow,
                                  .selCol = tableSelCol,
                                  .from = scroll_,
                                  .count = f.BodyRows}));
}

bool tableViewer::tableKey(const terminal::Key& key) {
  const terminal::KeyChord chord = key.Chord;
  if (chord == kUp) {
    tableSelRow -= 1;
  } else if (chord == kDown) {
    tableSelRow += 1;
  } else if (chord == kLeft) {
    tableSelCol -= 1;
  } else if (chord == kRight) {
    tableSelCol += 1;
  } else if (chord == kHome) {
    tableSelCol = 0;
  } else if (chord == kEnd) {
    tableSelCol = kFarEnd;
  } else if (chord == kPageUp) {
    tableSelRow -= actions_.PageSize();
  } else if (chord == kPageDown) {
    tableSelRow += actions_.PageSize();
  } else if (chord == kDocumentStart) {
    tableSelRow = 0;
  } else if (chord == kDocumentEnd) {
    tableSelRow = kFarEnd;
  } else {
    return false;
  }
  return true;
}

void tableViewer::tablePress(const terminal::Key& key) {
  if (!tableData) return;
  const table::Table& t = *tableData;
  const int64_t textTop = config_.PowerUser ? 2 : 3;
  const int64_t treeWidth = render::treePanelWidth(config_, actions_.ScreenColumns());
  // The drawn line under the pointer: 0 is the header, 1 the rule under it
  // (no record), n >= 2 record n - 1.
  const int64_t line = key.Row - textTop + scroll_;
  if (line < 0 || line == 1) return;
  const int64_t record = line == 0 ? 0 : line - 1;
  if (record >= t.records()) return;
  // The cells start after the row number, its space and the marker column.
  const int64_t u = key.Col - treeWidth - table::digits(t.records()) - 3;
  const int64_t column = table::columnAt(t.widths, tableScrollCol, u);
  if (column < 0) return;
  tableSelRow = record;
  tableSelCol = column;
  state_.TreeFocused = false;
}

void tableViewer::toggleTableView(editor::Buffer& buffer) {
  buffer.TableView = !buffer.TableView.value_or(config_.OpenCsvTable);
  state_.Message = *buffer.TableView ? "Table view on" : "Table view off";
}

}  // namespace vok
