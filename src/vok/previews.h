// The previews: which view a tab shows in place of its text, the cache of a
// rendered preview's lines and outline, its cursor, selection and scroll, the
// read-only guards, and documents (their conversion, password and export).
//
// The preview owns the scroll every view of it shares: the table and hex
// views are handed a reference to it when they are built, and answer their
// own keys, clicks and drawing; the preview chooses between them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "base/error.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "filesync/filesync.h"
#include "markdown/markdown.h"
#include "render/frame.h"
#include "terminal/input.h"
#include "vok/conversions.h"
#include "vok/hex.h"
#include "vok/tableview.h"
#include "vok/viewkind.h"

namespace vok {

using BufferRef = std::shared_ptr<editor::Buffer>;

// Per-buffer document passwords and the lock of the document shown.
struct documentPreviewState {
  std::map<const editor::Buffer*, std::string> passwords;
  bool locked = false;
  // The document shown is still being converted.
  bool converting = false;
  // The markdown of the document shown, when its conversion succeeded.
  std::string markdown;
};

// What the previews need of the shell.
struct previewActions {
  // The tab shown (null when none is open).
  std::function<BufferRef()> ActiveBuffer;
  // Rows a page key moves.
  std::function<int64_t()> PageSize;
  // Lines an arrow moves, sped up while it repeats.
  std::function<int64_t(terminal::KeyChord)> ArrowStep;
  // The screen's width, for the explorer panel's share of it.
  std::function<int64_t()> ScreenColumns;
  // Opens a one-line prompt (the document's password, the export path).
  std::function<void(app::InputMode, const std::string&)> ShowPrompt;
  // Opens the file in a tab; false, with the reason shown, when it cannot.
  std::function<bool(const std::string&)> OpenFile;
  // Files may have changed: the quick-open index and the explorer are stale.
  std::function<void()> DropFileIndex;
  // The home folder, for "~" in a typed path.
  std::function<std::string()> Home;
};

class previewPane {
 public:
  // `fs` stats export targets; the table and hex views share previewScroll.
  previewPane(app::State& state, const config::Config& config, const filesync::FileSystem& fs,
              hexEditor& hex, tableViewer& table, previewActions actions)
      : state_(state),
        config_(config),
        fs_(fs),
        hex_(hex),
        table_(table),
        actions_(std::move(actions)) {}

  // The preview a buffer shows (kNone: its text); previewKind() is the
  // active tab's.
  viewKind previewKind(const editor::Buffer& buffer) const;
  viewKind previewKind() const;
  bool previewActive() const { return previewKind() != viewKind::kNone; }
  // Documents open rendered and the converters know the extension.
  bool documentViewOn(const editor::Buffer& buffer) const;
  // The viewport pass of a preview: builds its lines and clamps its cursors.
  void previewView(const BufferRef& buffer, viewKind kind, render::Frame& frame);
  // Builds previewLines and the outline for the buffer unless the cache holds them.
  void ensurePreview(const BufferRef& buffer, viewKind kind, int64_t width);
  // The preview now shows `buffer`: a different tab starts at the top with
  // its cursors reset. False when it already showed it.
  bool previewFollows(const BufferRef& buffer);
  int64_t outlineWidthFor(viewKind kind, int64_t columns) const;
  // The outline rows, shared with the frame (null when the panel is closed).
  std::shared_ptr<const std::vector<app::OutlineEntry>> outlineEntries(viewKind kind,
                                                                       int64_t columns) const;
  std::string previewReadOnlyHint() const;
  // Both show the hint and return true when a preview refuses the command;
  // the edit guard lets undo and redo through in the hex editor.
  bool previewGuard();
  bool previewEditGuard();
  // The preview layer of the keys; true when the key was used.
  bool previewKey(const terminal::Key& key);
  void toggleMarkdownRender();
  // A tab closed: its password, conversion and cached preview go with it.
  void forgetTabPreview(const BufferRef& buffer);
  void clearPreviewCaches();
  // The text of the preview selection, ordered; none without a selection.
  std::optional<std::string> previewSelection() const;
  // The view-mode switch of the status bar: its labels and the current
  // one's index, and switching the active tab's view.
  std::pair<std::vector<std::string>, int64_t> statusModes() const;
  void setStatusMode(const std::string& label);

  // --- the pointer in a preview ---
  // The outline row that jumps to preview line `line`.
  void outlineJump(int64_t line);
  // A press in the preview body, or a drag while selecting. Each view maps
  // screen cells to its own positions.
  void previewPress(viewKind kind, const terminal::Key& key);
  void previewDrag(const terminal::Key& key);

  // --- documents (documents.cpp) ---
  // The loop's conversion source: files finished conversions; true when the
  // shown preview changed.
  bool takeConversionResults();
  void exportDocumentMarkdown();
  std::string documentExportTarget() const;
  void commitDocumentExport();
  void commitDocumentPassword();

  // The inputs the cached preview was built for, and the cache itself. The
  // text is identified by the buffer's version, never by joining it, so a
  // frame of a 10 MB markdown file checks its cache in O(1).
  uint64_t previewVersion = 0;
  int64_t previewWidth = 0;
  std::string previewTheme;
  viewKind previewKindIs = viewKind::kNone;
  std::string previewPassword;
  BufferRef previewBuffer;
  // Shared with the frames that draw it, so a long preview is not copied per frame.
  std::shared_ptr<const std::vector<std::string>> previewLines;
  // Headings of the shown preview, for the outline panel, with the rows the
  // panel draws for them and the width their widest row needs (both made
  // once per build: a frame must not walk every heading of a long document).
  std::vector<markdown::Heading> previewOutline;
  std::shared_ptr<const std::vector<app::OutlineEntry>> previewOutlineRows;
  int64_t previewOutlineNeed = 0;
  int64_t outlineScroll = 0;
  // The scroll of every view of the preview (the table and hex views hold it too).
  int64_t previewScroll = 0;
  int64_t previewCursorLine = 0, previewCursorCol = 0, previewAnchorLine = -1, previewAnchorCol = 0;
  int64_t lastPreviewCursorLine = 0;
  // The source row a markdown preview last followed during a find.
  int64_t lastPreviewFindRow = -1;
  documentPreviewState documents;
  // The converter runs on a worker; convertDocument replaces the conversion
  // child in tests. conversions is made on first use.
  convertFunc convertDocument;
  std::unique_ptr<documentConversions> conversions;

 private:
  markdown::RenderResult renderMarkdownLines(std::string_view text, int64_t width) const;
  void setPreviewMarkdown(markdown::RenderResult rendered);
  // Makes the outline rows of previewOutline.
  void setPreviewOutline();
  // The document's lines: its kept conversion rendered, or the line saying
  // the conversion is under way (and starting it), locked or failed.
  void documentPreview(const BufferRef& buffer, const conversionKey& key, int64_t width);
  // The bytes a preview reads: the file's bytes exactly as read while the
  // tab is clean, else the lines joined with "\n".
  editor::SharedText previewBytes(const editor::Buffer& buffer) const;
  documentConversions& conversionsNow();
  void performDocumentExport(const std::string& path);
  void openDocumentExportForEditing(const std::string& path, const std::string& message);
  // The rendered-markdown line and code point under the pointer; false when
  // the active tab shows no such preview.
  bool previewCursorAt(const terminal::Key& key, int64_t& line, int64_t& col) const;
  // The first text row and the explorer panel's width on this screen.
  int64_t textTop() const;
  int64_t treeWidth() const;

  app::State& state_;
  const config::Config& config_;
  const filesync::FileSystem& fs_;
  hexEditor& hex_;
  tableViewer& table_;
  previewActions actions_;
};

// The code-point index of an escape-free preview line under screen column
// `column` (0 is the preview's first column): the first code point whose
// cells reach past the column; past the end the last one (0 when empty).
int64_t previewColToIndex(std::string_view plainLine, int64_t column);

// The text from line s, code point a, to line e, code point b (inclusive) of
// rendered preview lines: escape sequences removed, each line's trailing
// spaces dropped, lines joined with "\n".
std::string previewSelectionText(const std::vector<std::string>& lines, int64_t s, int64_t a,
                                 int64_t e, int64_t b);

// The conversion child as every document preview runs it: the program's own
// executable, an empty environment, the 30-second limit; cancelFd kills it.
base::Result<std::string> runConverter(const std::string& ext, const std::string& password,
                                       std::string_view document, int cancelFd);

}  // namespace vok
