// The table view of a CSV or TSV tab: the parse once per change of the text,
// the viewport step that keeps the selected cell in view, and its keys and
// clicks.
//
// The table is read straight from the buffer's line tree (shared, never
// copied) and identified by the buffer's version, so a frame checks it in
// O(1) and a 60 MB file is read once per edit, never per frame or per key,
// and never while another tab is shown. A frame draws only the rows on
// screen: the frame's preview lines are just those rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/state.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "render/frame.h"
#include "table/table.h"
#include "terminal/input.h"
#include "vok/viewkind.h"

namespace vok {

// What the table view needs of the shell.
struct tableActions {
  // Rows a page key moves.
  std::function<int64_t()> PageSize;
  // The screen's width, for the explorer panel's share of it.
  std::function<int64_t()> ScreenColumns;
  // The preview now shows `buffer`: true when it showed another tab before
  // (the shared preview cursors and scroll were reset).
  std::function<bool(const std::shared_ptr<editor::Buffer>&)> Follows;
};

class tableViewer {
 public:
  // `previewScroll` is the preview's scroll, shared with the other views: the
  // table scrolls by drawn lines like they do.
  tableViewer(app::State& state, const config::Config& config, int64_t& previewScroll,
              tableActions actions)
      : state_(state), config_(config), scroll_(previewScroll), actions_(std::move(actions)) {}

  // The viewport step: builds the lines on screen, clamps the cursor and
  // fills the frame with those lines only.
  void tableView(const std::shared_ptr<editor::Buffer>& buffer, viewKind kind,
                 render::Frame& frame);
  // The keys; true when used.
  bool tableKey(const terminal::Key& key);
  void tablePress(const terminal::Key& key);
  void toggleTableView(editor::Buffer& buffer);
  // Parses the buffer's text with the separator unless the table holds it.
  void ensureTable(const editor::Buffer& buffer, char32_t separator);
  // Lets go of the text the table was read from (it is read again from the
  // buffer when the table shows next), so an edited or reloaded text is not
  // kept alive behind the view's back; clearTable drops the table as well.
  void releaseTableText();
  void clearTable();

  int64_t tableSelRow = 0, tableSelCol = 0, tableScrollCol = 0, lastTableSelRow = 0,
          lastTableSelCol = 0;
  // The parsed table, identified by the buffer version and the separator it
  // was read with; tableErr holds the text of a failed parse.
  std::optional<table::Table> tableData;
  std::string tableErr;
  uint64_t tableVersion = 0;
  char32_t tableComma = 0;

 private:
  app::State& state_;
  const config::Config& config_;
  int64_t& scroll_;
  tableActions actions_;
};

}  // namespace vok
