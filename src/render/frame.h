// The frame: the layout record filled before every redraw, the result of one
// redraw, and the composer that turns the state into one screen image.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "config/config.h"
#include "editor/editor.h"
#include "filetree/filetree.h"
#include "matrixrain/matrixrain.h"
#include "syntax/syntax.h"
#include "terminal/theme.h"

namespace render {

// The explorer rows a frame draws: shared with the program's cached listing,
// so a folder of 50,000 files is not copied for every frame.
class EntryList {
 public:
  using Rows = std::vector<filetree::Entry>;
  EntryList() = default;
  EntryList(Rows rows) : rows_(std::make_shared<const Rows>(std::move(rows))) {}  // NOLINT
  EntryList(std::initializer_list<filetree::Entry> rows) : EntryList(Rows(rows)) {}
  explicit EntryList(std::shared_ptr<const Rows> rows) : rows_(std::move(rows)) {}

  size_t size() const { return rows_ ? rows_->size() : 0; }
  bool empty() const { return size() == 0; }
  const filetree::Entry& operator[](size_t i) const { return (*rows_)[i]; }
  Rows::const_iterator begin() const { return rows_ ? rows_->begin() : Rows::const_iterator(); }
  Rows::const_iterator end() const { return rows_ ? rows_->end() : Rows::const_iterator(); }
  // A copy of the rows, to build a changed list from.
  Rows copy() const { return rows_ ? *rows_ : Rows(); }

 private:
  std::shared_ptr<const Rows> rows_;
};

// Everything the drawing needs besides State and Config, computed by the
// viewport pass just before each frame. Drawing reads nothing else: no
// environment, no global theme.
struct Frame {
  // The active tab's buffer, read only; null when no tab is open.
  std::shared_ptr<const editor::Buffer> Buffer;
  std::string Workspace;
  // The user's home folder: paths under it are shown from "~".
  std::string Home;
  // The colours to draw in (the active theme); a frame reads no global state.
  terminal::Theme Theme;
  std::string Version;  // "1.2.3 (build abc)"
  int64_t Columns = 0;
  int64_t Rows = 0;
  int64_t BodyRows = 0;   // rows between the tab strip and the status bar
  int64_t Gutter = 0;     // gutter width of the editor body; 0 during a preview
  int64_t TextWidth = 0;  // cells left for text right of the gutter
  int64_t TreeWidth = 0;  // explorer panel width, 0 when hidden
  std::string TreeRoot;   // explorer root label, ends in "/"
  std::string TreeStatus;
  EntryList TreeEntries;
  // Rendered preview lines with their colour sequences; null unless a preview
  // is shown. Shared so the preview cache is not copied for every frame.
  std::shared_ptr<const std::vector<std::string>> PreviewLines;
  int64_t PreviewScroll = 0;
  // The preview line that PreviewLines[0] is. A view whose lines are made for
  // the screen (the hex dump) hands over only the rows shown.
  int64_t PreviewFirst = 0;
  std::vector<std::vector<matrixrain::Cell>> RainCells;
  std::vector<std::string> CardLines;
  std::string HexStatus;
  // Outline rows; null when the panel is closed. Shared with the preview
  // cache, so a document with thousands of headings is not copied per frame.
  std::shared_ptr<const std::vector<app::OutlineEntry>> Outline;
  bool OutlineAvailable = false;
  int64_t OutlineWidth = 0;
  int64_t OutlineCurrent = -1;
  int64_t OutlineScroll = 0;
  int64_t PreviewCursorLine = 0;
  bool PreviewCursor = false;
  int64_t SelectionStartLine = 0, SelectionStartCol = 0, SelectionEndLine = 0, SelectionEndCol = 0;
  bool PreviewSelection = false;
  // Line indexes not hidden by folds, ascending. It may hold only a window of
  // them, as long as the window covers the lines on screen: the drawing looks
  // positions up by binary search and never walks the whole list.
  std::vector<int64_t> VisibleRows;
  // Wrapped rows when soft wrap is on; absent otherwise. VisualRows[k] is the
  // visual row numbered VisualRowsFirst + k, so the list may be just the window
  // around the screen (ScrollVisual and CursorVisual stay absolute numbers).
  std::optional<std::vector<editor::VisualRow>> VisualRows;
  int64_t CursorVisual = 0;
  std::vector<app::MenuItem> MenuItems;
  int64_t Top = 2;  // screen row of the tab strip; 0 reads as 2
  std::vector<app::MenuItem> ParentItems;
  int64_t ParentIndex = 0;
  bool TreeMenuOnEmpty = false;
  std::vector<std::string> StatusModes;
  int64_t StatusMode = 0;
  int64_t VisualRowsFirst = 0;
  // Syntax colours of the editor lines on screen; null draws them uncoloured.
  std::shared_ptr<const syntax::LineColours> Colours;
};

// One frame: the text written to the terminal in one write, and every
// clickable area drawn. All hits use 1-based screen cells with inclusive ends;
// a Span of 0, 0 means the label is not on screen.
struct FrameResult {
  std::string Text;
  std::vector<app::TabHit> TabHits;
  app::Span BrandHit, FileHit, EditLabelHit, ViewLabelHit, HelpLabelHit, PowerExitHit, TreeLabelHit;
  std::vector<app::OutlineHit> OutlineHits;
  app::MenuHit OutlineToggleHit;
  std::vector<app::FoldHit> FoldHits;
  std::vector<app::TreeHit> TreeHits;
  std::vector<app::TreeSortHit> TreeSortHits;
  app::MenuHit TreeIconHit;
  std::vector<app::FindHit> FindHits;
  std::vector<app::MenuHit> FileMenuHits;
  std::vector<app::MenuHit> ThemeHits;
  std::vector<app::MenuHit> StatusModeHits;
};

// Composes the whole screen. Reads the state and changes nothing in it.
FrameResult RenderFrame(const app::State& state, const config::Config& cfg, const Frame& frame);

// Width of the explorer panel for a screen of `columns`: 0 when it is off or
// the screen is narrower than 60 columns.
int64_t treePanelWidth(const config::Config& cfg, int64_t columns);

// The lower-cased extension: from the last "." to the end, empty when there
// is no dot or a "/" or "\" follows it.
std::string FileExtension(std::string_view name);
// The same, in the letter case it is written in.
std::string_view ExtensionAsWritten(std::string_view name);

// Names the explorer dims as binary (archives, media, objects, fonts...).
bool isBinaryName(std::string_view name);
// ".pdf", ".docx", ".pptx".
bool isDocumentPreviewName(std::string_view name);
// ".png", ".jpg", ".jpeg", ".gif".
bool isImagePreviewName(std::string_view name);

// Cells a middle clip keeps at the end of a name: the extension and the two
// code points before it, or 5 for a name without a real extension.
int nameTailWidth(std::string_view name);

// The row of the tab strip, reading the unset value 0 as 2.
inline int64_t topRow(const Frame& frame) {
  return frame.Top == 0 ? 2 : frame.Top;
}

// Position of `row` in the ascending list, or -1.
int64_t positionOf(const std::vector<int64_t>& rows, int64_t row);

// The cursor move and show-cursor sequence for the editor cursor, or empty
// text when the cursor is off screen or the explorer holds the focus.
std::string editorCursor(const app::State& state, const config::Config& cfg, const Frame& frame);

}  // namespace render
