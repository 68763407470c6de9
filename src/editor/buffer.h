// The editable text of one tab: lines, cursor, selection, folds, disk baseline
// and undo history. Every change to a tab's text goes through these operations.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/layout.h"
#include "editor/lines.h"
#include "editor/records.h"

namespace editor {

struct SelectionSpan {
  Position start;
  Position end;
  bool ok = false;
};

// One byte of the text to write back, for the undo step of a byte overwrite.
struct bytePatch {
  int64_t offset = 0;
  unsigned char value = 0;
};

// The state an undo step returns to. Lines are shared with the buffer, never copied.
struct snapshot {
  LineList lines;
  int64_t row = 0;
  int64_t col = 0;
  bool dirty = false;
  std::optional<Position> selectionAnchor;
  std::string selectionMode;
  // Set for the step of a byte overwrite, whose text is the current text with
  // this one byte written back (`lines` is then unused). Keeping the old line
  // instead would keep a copy of it per step, and in binary data a line can be
  // megabytes of zeros without a single "\n".
  std::optional<bytePatch> patch;
};

inline constexpr size_t kMaxUndo = 500;
inline constexpr const char* kSelectionCharacter = "character";

class Buffer {
 public:
  Buffer();

  std::string Filename;
  LineList Lines;  // never empty
  int64_t Row = 0;
  int64_t Col = 0;
  int64_t ScrollRow = 0;
  int64_t ScrollVisual = 0;
  int64_t ScrollCol = 0;
  bool ScrollDetached = false;
  bool Dirty = false;
  int64_t PreferredCol = 0;
  std::optional<Position> SelectionAnchor;
  std::string SelectionMode;
  std::set<int64_t> FoldedRows;
  std::optional<SharedText> DiskText;  // shares bytes with the lines it was split into
  std::string DiskSignature;
  bool ExternalChange = false;
  bool ExternalMissing = false;
  std::optional<bool> MarkdownView;
  std::optional<bool> TableView;
  std::optional<bool> HexView;

  // Whole text: the lines with their endings, what a save writes. A file
  // comes back byte for byte until it is edited, and an edit changes only
  // the bytes it covers (a new line break ends as the file's do).
  std::string Text() const { return Lines.Text(); }
  // Length of Text() in bytes, without joining it.
  int64_t ByteLength() const { return Lines.TextSize(); }
  // The line ending of the text as read ("\n", "\r\n" or "\r").
  LineEnding Ending() const { return Lines.Ending(); }
  // Up to `count` bytes of Text() from `offset` (fewer at the end); costs the
  // lines they lie on, not the text.
  std::string Bytes(int64_t offset, int64_t count) const;
  // Overwrites byte `offset` of Text() with `value` as one undo step and sets
  // Dirty; false, with nothing recorded, when there is no such byte. Every
  // other byte stays as it is, line endings included; the lines around it
  // are cut again where the new byte makes or unmakes a line break.
  bool SetByte(int64_t offset, unsigned char value);
  // A number that changes whenever the text changes (every edit, undo, redo,
  // reload and replacement) and only then, and that no other text of any
  // buffer ever had. Caches of derived views (previews, tables) keep it
  // instead of the text: checking it is O(1), as a changed text is a
  // different line tree.
  uint64_t Version() const;
  std::string Name() const;
  void ReplaceFromDisk(SharedText text, int64_t tabSize);
  // The text one of the buffer's own Text() earlier (a reopened tab), taken
  // byte for byte; the buffer's line ending stays.
  void ReplaceText(SharedText text);
  void RecomputeDirty();

  // Selection.
  bool HasSelection() const;
  SelectionSpan SelectionRange() const;
  void BeginSelection();
  void ClearSelection();
  void SelectAll();
  std::string SelectedText() const;
  bool DeleteSelection();

  // Editing; each takes one undo snapshot when it changes anything.
  void InsertText(std::string_view text);
  void Newline();
  void Backspace();
  void DeleteForward();
  void InsertTab(int64_t tabSize);
  bool Unindent(int64_t tabSize);

  // Undo and redo.
  bool Undo();
  bool Redo();
  size_t UndoDepth() const { return undoStack_.size(); }
  size_t RedoDepth() const { return redoStack_.size(); }

  // Search and replace.
  bool ReplaceMatch(const Match& match, std::string_view replacement);
  int64_t ReplaceAllMatches(const std::vector<Match>& matches, std::string_view replacement);
  // Every match of `query` replaced, as ReplaceAllMatches with all of them
  // would, without ever listing them all: one line at a time.
  int64_t ReplaceAll(std::string_view query, std::string_view replacement);

  // Folding and movement.
  std::string ToggleFold(int64_t row, int64_t tabSize);
  bool RevealRow(int64_t row, int64_t tabSize);
  void PruneFolds(int64_t tabSize);
  // The folded blocks as sorted, merged, inclusive line ranges (cached).
  std::vector<LineRange> HiddenRanges(int64_t tabSize) const;
  // The visible lines without listing them (the same sequence as VisibleLineRows).
  VisibleLines Visible(int64_t tabSize) const;
  // Soft-wrap geometry of the visible lines at this width, kept between calls
  // so that a frame costs what changed since the last one, not the file size.
  const WrapLayout& Layout(int64_t width, int64_t tabSize) const;
  // Code points of lines [from, to), line breaks not counted; cheap for huge ranges.
  int64_t RunesBetween(int64_t from, int64_t to) const;
  void Move(int64_t dx, int64_t dy, const std::vector<int64_t>& rows);
  // Move over the visible lines of Visible(), without listing them.
  void MoveVisible(int64_t dx, int64_t dy, const VisibleLines& rows);
  void MoveHome();
  void MoveEnd();
  void MoveDocumentEdge(int64_t direction, int64_t tabSize, bool extend);
  bool ScrollWrappedViewport(int64_t visualCount, int64_t height, int64_t delta);

  // Number of code points of line `row` (0 when row is not a line).
  int64_t LineLength(int64_t row) const;
  int64_t LineCount() const { return static_cast<int64_t>(Lines.size()); }

 private:
  friend std::shared_ptr<Buffer> makeBuffer(std::string filename, SharedText text, LineList lines);

  void record();
  void pushUndo(snapshot s);
  // The step that writes the current byte at `offset` back.
  snapshot patchSnapshot(int64_t offset) const;
  unsigned char byteAt(int64_t offset) const;
  void putByte(int64_t offset, unsigned char value);
  void recutLines(int64_t offset, unsigned char value);
  void clearRedo() { redoStack_.clear(); }
  snapshot makeSnapshot() const;
  void restore(snapshot s);
  bool deleteSelection(bool takeSnapshot);
  void clampCol();
  void rebaseFolds(int64_t first, int64_t last, int64_t delta);
  void setLines(LineList lines, const SharedText* verifiedBaseline);
  bool textEqualsBaseline(const SharedText& baseline);
  std::optional<SharedText> baseline() const;

  // FoldRange of a header, remembered until the lines or the tab size change:
  // the viewport asks for the folded blocks on every frame.
  std::optional<LineRange> foldRangeOf(int64_t row, int64_t tabSize) const;
  struct FoldCache {
    LineList lines;
    int64_t tabSize = 0;
    std::map<int64_t, std::optional<LineRange>> ranges;
  };
  mutable FoldCache foldCache_;
  // The tree Version() last numbered (held weakly, so it keeps no text alive).
  mutable std::weak_ptr<const void> versionTree_;
  mutable uint64_t version_ = 0;
  mutable WrapLayout layout_;
  mutable RuneTotals runes_;

  std::deque<snapshot> undoStack_;
  std::deque<snapshot> redoStack_;

  // The last line list known to equal a baseline's bytes, and the last pair
  // known to differ: RecomputeDirty runs every frame and must not compare a
  // large text again until the lines or the baseline change.
  struct Verified {
    LineList lines;
    SharedText text;
    bool equal = false;
  };
  std::optional<Verified> knownEqual_;
  std::optional<Verified> knownDifferent_;
};

// A buffer of a file's text as read from disk (SplitLines), its line ending
// the file's. DiskText is the text when filename is not empty.
std::shared_ptr<Buffer> NewBuffer(std::string filename, SharedText text);

// A buffer of a text that an earlier buffer held (its Text(), kept in the
// session or by a closed tab) with that buffer's line ending, which the
// text's first line break may no longer show. DiskText as for NewBuffer.
std::shared_ptr<Buffer> RestoreBuffer(std::string filename, SharedText text, LineEnding ending);

}  // namespace editor
