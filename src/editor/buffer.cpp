/*
 * Implements the editing state of one open text: lines, cursor, selection, folded rows and the
 * dirty flag. Most edits follow one order: take a snapshot with record(), remove the selection,
 * clamp the cursor, build the new lines, put them in place, shift the folds and set Dirty. Rows
 * and columns count from zero, and columns are code points while lines are stored as bytes, so
 * text is cut through head and tail. RecomputeDirty can later clear Dirty by comparing the lines
 * with the baseline, helped by remembered comparisons.
 */
#include "editor/buffer.h"

#include <algorithm>
#include <atomic>

#include "base/numeric.h"
#include "editor/runes.h"

namespace editor {

using base::ClampTo;
using detail::concat;
using detail::head;
using detail::rebuilt;
using detail::runeCount;
using detail::tail;

// Starts with one empty line, not none, because the code takes LineCount() - 1 as a valid row.
Buffer::Buffer() : Lines{std::string_view()} {}

std::shared_ptr<Buffer> makeBuffer(std::string filename, SharedText text, LineList lines) {
  auto b = std::make_shared<Buffer>();
  b->Filename = std::move(filename);
  b->Lines = std::move(lines);
  // A buffer without a name gets no DiskText; baseline() then compares it with empty text.
  if (!b->Filename.empty()) b->DiskText = text;
  // The lines keep their endings, so they are the text again: known without
  // a pass over them.
  b->knownEqual_ = Buffer::Verified{b->Lines, text, true};
  // Counted once while the file is read anyway, so that no selection (the
  // status bar counts its characters) ever pays for counting a huge file.
  b->runes_.Sync(b->Lines);
  return b;
}

std::shared_ptr<Buffer> NewBuffer(std::string filename, SharedText text) {
  LineList lines = SplitLines(text);
  return makeBuffer(std::move(filename), std::move(text), std::move(lines));
}

// Differs from NewBuffer only in that the caller's line ending is handed to SplitLines.
std::shared_ptr<Buffer> RestoreBuffer(std::string filename, SharedText text, LineEnding ending) {
  LineList lines = SplitLines(text, ending);
  return makeBuffer(std::move(filename), std::move(text), std::move(lines));
}

// Gives a new number when the line tree is not the one seen at the last call, so several edits
// between two calls count as one step. The counter is shared by all buffers, so two of them never
// get the same number.
uint64_t Buffer::Version() const {
  static std::atomic<uint64_t> counter{0};
  const std::shared_ptr<const void> tree = Lines.Identity();
  // Neither pointer ordering before the other means both have the same owner. Zero means no
  // version was given out yet.
  const bool same =
      version_ != 0 && !versionTree_.owner_before(tree) && !tree.owner_before(versionTree_);
  if (!same) {
    versionTree_ = tree;
    version_ = ++counter;
  }
  return version_;
}

// Both kinds of slash separate on every platform: "dir/a.txt" gives "a.txt".
std::string Buffer::Name() const {
  const size_t cut = Filename.find_last_of("/\\");
  if (Filename.empty()) return "Untitled";
  return cut == std::string::npos ? Filename : Filename.substr(cut + 1);
}

int64_t Buffer::LineLength(int64_t row) const {
  if (row < 0 || row >= LineCount()) return 0;
  return runeCount(Lines[static_cast<size_t>(row)]);
}

// Row goes first because the limit for Col depends on it.
void Buffer::clampCol() {
  Row = ClampTo(Row, 0, LineCount() - 1);
  Col = ClampTo(Col, 0, LineLength(Row));
}

// Rows first to last are numbered as before the edit; folds among them are dropped and later ones
// move by delta. With folds 2, 5 and 9, a change to rows 4 to 6 with delta -2 leaves 2 and 7.
void Buffer::rebaseFolds(int64_t first, int64_t last, int64_t delta) {
  if (FoldedRows.empty()) return;
  std::set<int64_t> out;
  for (int64_t k : FoldedRows) {
    if (k < first) {
      out.insert(k);
    } else if (k > last) {
      out.insert(k + delta);
    }
  }
  FoldedRows = std::move(out);
}

// ---- Whole text ------------------------------------------------------------

void Buffer::setLines(LineList lines, const SharedText* verifiedBaseline) {
  Lines = std::move(lines);
  // Restores the rule that there is at least one line.
  if (Lines.empty()) Lines = LineList{std::string_view()};
  // A match is remembered so that the next dirty check can compare line trees instead of the whole
  // text.
  if (verifiedBaseline && Lines.EqualsText(verifiedBaseline->view())) {
    knownEqual_ = Verified{Lines, *verifiedBaseline, true};
  }
}

// Takes the disk's text as the new baseline and drops the undo history and selection. The cursor
// stays where it was as far as the new lines allow.
void Buffer::ReplaceFromDisk(SharedText text, int64_t tabSize) {
  setLines(SplitLines(text), &text);
  clampCol();
  PreferredCol = Col;
  ClearSelection();
  undoStack_.clear();
  redoStack_.clear();
  Dirty = false;
  // Moved only now, since setLines above still reads the text through a pointer.
  DiskText = std::move(text);
  ExternalChange = false;
  ExternalMissing = false;
  PruneFolds(tabSize);
  ScrollDetached = false;
}

// Unlike ReplaceFromDisk this is an edit: it is recorded first, keeps the current line ending and
// leaves the baseline alone.
void Buffer::ReplaceText(SharedText text) {
  record();
  setLines(SplitLines(text, Lines.Ending()), nullptr);
  clampCol();
  SelectionAnchor.reset();
  SelectionMode.clear();
  Dirty = true;
}

// No value means a named buffer whose disk text is unknown; RecomputeDirty then leaves it dirty.
std::optional<SharedText> Buffer::baseline() const {
  if (DiskText) return DiskText;
  if (Filename.empty()) return SharedText();
  return std::nullopt;
}

bool Buffer::textEqualsBaseline(const SharedText& base) {
  // Cheap test first: the joined length is known without joining.
  if (static_cast<size_t>(Lines.TextSize()) != base.size()) return false;
  // The same lines and the same baseline differed last time, so the answer is known without a
  // comparison.
  if (knownDifferent_ && knownDifferent_->lines.SameAs(Lines) && knownDifferent_->text.SameAs(base)) return false;
  bool equal;
  if (knownEqual_ && knownEqual_->text.SameAs(base)) {
    // Compare against lines already known to match: shared chunks are skipped.
    equal = Lines.Equals(knownEqual_->lines);
  } else {
    equal = Lines.EqualsText(base.view());
  }
  // Remembering the latest match keeps the next comparison close to the current lines, where more
  // chunks are shared.
  if (equal) {
    knownEqual_ = Verified{Lines, base, true};
  } else {
    knownDifferent_ = Verified{Lines, base, false};
  }
  return equal;
}

// Can only clear Dirty, never set it. After an outside change or a missing file, equality with the
// old baseline would say nothing about the disk, so the flag stays.
void Buffer::RecomputeDirty() {
  if (!Dirty || ExternalChange || ExternalMissing) return;
  const std::optional<SharedText> base = baseline();
  if (!base) return;
  if (textEqualsBaseline(*base)) Dirty = false;
}

// ---- Selection -------------------------------------------------------------

bool Buffer::HasSelection() const {
  // An anchor at the cursor is not a selection.
  return SelectionAnchor && (SelectionAnchor->Row != Row || SelectionAnchor->Col != Col);
}

// Returns the ends in text order, whichever of them is the cursor.
SelectionSpan Buffer::SelectionRange() const {
  if (!HasSelection()) return {};
  const Position a = *SelectionAnchor;
  const Position c{Row, Col};
  if (a.Row < c.Row || (a.Row == c.Row && a.Col < c.Col)) return {a, c, true};
  return {c, a, true};
}

void Buffer::BeginSelection() {
  // An existing anchor stays, so extending a selection does not move its origin.
  if (SelectionAnchor) return;
  SelectionAnchor = Position{Row, Col};
  SelectionMode = kSelectionCharacter;
}

void Buffer::ClearSelection() {
  SelectionAnchor.reset();
  SelectionMode.clear();
}

void Buffer::SelectAll() {
  SelectionAnchor = Position{0, 0};
  SelectionMode = kSelectionCharacter;
  Row = LineCount() - 1;
  Col = LineLength(Row);
  PreferredCol = Col;
}

std::string Buffer::SelectedText() const {
  const SelectionSpan s = SelectionRange();
  if (!s.ok) return "";
  const int64_t last = LineCount() - 1;
  // The anchor may point past the lines after a text change, because clampCol corrects the cursor
  // only.
  const int64_t sr = ClampTo(s.start.Row, 0, last);
  const int64_t er = ClampTo(s.end.Row, 0, last);
  const std::string_view sl = Lines[static_cast<size_t>(sr)];
  if (sr == er) {
    const int64_t len = runeCount(sl);
    const int64_t a = ClampTo(s.start.Col, 0, len);
    const int64_t b = ClampTo(s.end.Col, 0, len);
    if (b <= a) return "";
    // Columns 1 to 4 of "hello": tail gives "ello", then head takes 3 and leaves "ell".
    return rebuilt(head(tail(sl, a), b - a));
  }
  // What is shown: lines as code points (an invalid byte as U+FFFD) joined
  // with "\n", whatever the file's line ending.
  std::string out = rebuilt(tail(sl, s.start.Col));
  for (int64_t r = sr + 1; r < er; ++r) {
    out += '\n';
    out += rebuilt(Lines[static_cast<size_t>(r)]);
  }
  out += '\n';
  out += rebuilt(head(Lines[static_cast<size_t>(er)], s.end.Col));
  return out;
}

// Callers that have already called record() pass false, so that their edit and this deletion share
// one snapshot. Without a selection it still clears a leftover anchor and returns false.
bool Buffer::deleteSelection(bool takeSnapshot) {
  if (!HasSelection()) {
    ClearSelection();
    return false;
  }
  if (takeSnapshot) record();
  const SelectionSpan s = SelectionRange();
  const int64_t last = LineCount() - 1;
  const int64_t sr = ClampTo(s.start.Row, 0, last);
  const int64_t er = std::max(sr, ClampTo(s.end.Row, 0, last));
  const std::string_view sl = Lines[static_cast<size_t>(sr)];
  const std::string_view el = Lines[static_cast<size_t>(er)];
  const int64_t sc = ClampTo(s.start.Col, 0, runeCount(sl));
  const int64_t ec = ClampTo(s.end.Col, 0, runeCount(el));
  // Copied into its own string before Lines changes, since both parts are views into the old
  // lines.
  std::string joined = concat({head(sl, sc), tail(el, ec)});
  if (sr == er) {
    Lines.Set(static_cast<size_t>(sr), std::move(joined));
  } else {
    // The line break after the end row is outside the selection.
    LineBuilder b;
    b.Add(joined, Lines.EndingOf(static_cast<size_t>(er)));
    Lines.Replace(static_cast<size_t>(sr), static_cast<size_t>(er) + 1, b.Finish());
  }
  // A selection from row 3 to row 5 removes two rows, so a fold on row 8 moves to row 6 and folds
  // on 3 to 5 go.
  rebaseFolds(sr, er, -(er - sr));
  Row = sr;
  Col = sc;
  PreferredCol = Col;
  ClearSelection();
  Dirty = true;
  return true;
}

bool Buffer::DeleteSelection() { return deleteSelection(true); }

// ---- Editing ---------------------------------------------------------------

void Buffer::InsertText(std::string_view text) {
  if (text.empty()) return;
  // Taken before the selection goes, so one snapshot covers both the deletion and the insertion.
  record();
  deleteSelection(false);
  clampCol();
  const int64_t c = Col;
  const size_t row = static_cast<size_t>(Row);
  // The breaks typed or pasted become the file's; the line's own break
  // moves on to the end of the last part.
  LineList parts = SplitContents(SharedText(text));
  const size_t k = parts.size();
  const std::string_view line = Lines[row];
  // One part means the text held no line break, and the row count stays the same.
  if (k == 1) {
    const std::string_view part = parts[0];
    Lines.Set(row, concat({head(line, c), part, tail(line, c)}));
    Col = c + runeCount(part);
  } else {
    const std::string_view lastPart = parts[k - 1];
    const int64_t lastLen = runeCount(lastPart);
    // Inserting "x\ny" at column 2 of "abcd" gives "abx" and "ycd", with the cursor one row down
    // at column 1. Both strings are built before the row is replaced.
    std::string first = concat({head(line, c), parts[0]});
    std::string last = concat({lastPart, tail(line, c)});
    parts.Set(0, std::move(first));
    parts.Set(k - 1, std::move(last), Lines.EndingOf(row));
    Lines.Replace(row, row + 1, parts);
    rebaseFolds(Row, Row, static_cast<int64_t>(k) - 1);
    Row += static_cast<int64_t>(k) - 1;
    Col = lastLen;
  }
  PreferredCol = Col;
  Dirty = true;
}

void Buffer::Newline() {
  record();
  deleteSelection(false);
  clampCol();
  const std::string_view line = Lines[static_cast<size_t>(Row)];
  const std::string_view keep = head(line, Col);
  // Measures the white space before the cursor in bytes for cutting and in code points for the new
  // column. Splitting "    foo" at its end starts the next line with four spaces and the cursor at
  // column 4.
  size_t indentBytes = 0;
  int64_t indentRunes = 0;
  while (indentBytes < keep.size()) {
    const base::Decoded d = base::Decode(keep.substr(indentBytes));
    if (!base::IsSpace(d.rune)) break;
    indentBytes += static_cast<size_t>(d.size);
    ++indentRunes;
  }
  // The new break ends as the file's do; the line's own moves down with
  // the rest of it.
  LineBuilder b;
  b.Add(keep);
  b.Add(concat({keep.substr(0, indentBytes), tail(line, Col)}), Lines.EndingOf(static_cast<size_t>(Row)));
  Lines.Replace(static_cast<size_t>(Row), static_cast<size_t>(Row) + 1, b.Finish());
  rebaseFolds(Row, Row, 1);
  ++Row;
  Col = PreferredCol = indentRunes;
  Dirty = true;
}

void Buffer::Backspace() {
  if (HasSelection()) {
    deleteSelection(true);
    return;
  }
  clampCol();
  // Leaves before record(), so a key press that does nothing adds no snapshot.
  if (Row == 0 && Col == 0) return;
  record();
  const size_t row = static_cast<size_t>(Row);
  const std::string_view line = Lines[row];
  if (Col > 0) {
    Lines.Set(row, concat({head(line, Col - 1), tail(line, Col)}));
    --Col;
  } else {
    const std::string_view prev = Lines[row - 1];
    const int64_t prevLen = runeCount(prev);
    LineBuilder b;
    // The break between the two lines is the one removed, so the joined line keeps the lower
    // line's ending.
    b.Add(concat({prev, line}), Lines.EndingOf(row));
    Lines.Replace(row - 1, row + 1, b.Finish());
    rebaseFolds(Row - 1, Row, -1);
    --Row;
    Col = prevLen;
  }
  PreferredCol = Col;
  Dirty = true;
}

void Buffer::DeleteForward() {
  if (HasSelection()) {
    deleteSelection(true);
    return;
  }
  clampCol();
  const size_t row = static_cast<size_t>(Row);
  const std::string_view line = Lines[row];
  const int64_t len = runeCount(line);
  const bool lastLine = Row == LineCount() - 1;
  // Nothing follows the cursor, so no snapshot is taken.
  if (Col == len && lastLine) return;
  record();
  if (Col < len) {
    Lines.Set(row, concat({head(line, Col), tail(line, Col + 1)}));
  } else {
    LineBuilder b;
    // Pulls the next row up; its ending survives and the cursor stays in place.
    b.Add(concat({line, Lines[row + 1]}), Lines.EndingOf(row + 1));
    Lines.Replace(row, row + 2, b.Finish());
    rebaseFolds(Row, Row + 1, -1);
  }
  Dirty = true;
}

void Buffer::InsertTab(int64_t tabSize) {
  const int64_t n = tabSize < 2 ? 1 : tabSize;
  if (!HasSelection()) {
    clampCol();
    // Fills up to the next tab stop: with size 4 and column 6, two spaces.
    InsertText(std::string(static_cast<size_t>(n - Col % n), ' '));
    return;
  }
  const SelectionSpan s = SelectionRange();
  const int64_t lastRow = LineCount() - 1;
  const int64_t first = ClampTo(s.start.Row, 0, lastRow);
  // A selection that ends at column 0 does not touch that row's text, so the row is not indented.
  int64_t last = (s.end.Col == 0 && s.end.Row > s.start.Row) ? s.end.Row - 1 : s.end.Row;
  last = ClampTo(last, first, lastRow);
  record();
  const std::string pad(static_cast<size_t>(n), ' ');
  LineBuilder b;
  for (int64_t r = first; r <= last; ++r) {
    b.Add(concat({pad, Lines[static_cast<size_t>(r)]}), Lines.EndingOf(static_cast<size_t>(r)));
  }
  Lines.Replace(static_cast<size_t>(first), static_cast<size_t>(last) + 1, b.Finish());

  // The end moves with its text; a start at column 0 stays at 0 so the whole
  // first line, indentation included, stays selected.
  const bool anchorIsStart = *SelectionAnchor == s.start;
  Position start = s.start;
  Position end = s.end;
  if (end.Row >= first && end.Row <= last) end.Col += n;
  if (start.Row >= first && start.Row <= last && start.Col > 0) start.Col += n;
  const Position anchor = anchorIsStart ? start : end;
  const Position cursor = anchorIsStart ? end : start;
  SelectionAnchor = anchor;
  Row = cursor.Row;
  Col = cursor.Col;
  PreferredCol = Col;
  Dirty = true;
}

bool Buffer::Unindent(int64_t tabSize) {
  const int64_t n = tabSize < 2 ? 1 : tabSize;
  const int64_t lastRow = LineCount() - 1;
  int64_t first = Row;
  int64_t last = Row;
  const SelectionSpan s = SelectionRange();
  if (s.ok) {
    first = ClampTo(s.start.Row, 0, lastRow);
    last = (s.end.Col == 0 && s.end.Row > s.start.Row) ? s.end.Row - 1 : s.end.Row;
    last = ClampTo(last, first, lastRow);
  }
  // A first pass only measures, so that when no row can be shortened the method returns false with
  // no snapshot and no change.
  std::vector<int64_t> amounts;
  bool any = false;
  for (int64_t r = first; r <= last; ++r) {
    const std::string_view line = Lines[static_cast<size_t>(r)];
    int64_t amount = 0;
    // A leading tab goes as a whole; otherwise up to n spaces go, so "  x" at size 4 loses two.
    // Both are single bytes, so the amount serves as byte count and column count alike.
    if (!line.empty() && line[0] == '\t') {
      amount = 1;
    } else {
      while (amount < n && static_cast<size_t>(amount) < line.size() && line[static_cast<size_t>(amount)] == ' ') ++amount;
    }
    amounts.push_back(amount);
    any = any || amount > 0;
  }
  if (!any) return false;
  record();
  LineBuilder b;
  for (int64_t r = first; r <= last; ++r) {
    const std::string_view line = Lines[static_cast<size_t>(r)];
    const int64_t amount = amounts[static_cast<size_t>(r - first)];
    b.Add(line.substr(static_cast<size_t>(amount)), Lines.EndingOf(static_cast<size_t>(r)));
  }
  Lines.Replace(static_cast<size_t>(first), static_cast<size_t>(last) + 1, b.Finish());
  // Moves a column left by what its own row lost, stopping at 0; positions outside the changed
  // rows stay.
  auto shift = [&](int64_t row, int64_t& col) {
    if (row >= first && row <= last) col = std::max<int64_t>(0, col - amounts[static_cast<size_t>(row - first)]);
  };
  if (SelectionAnchor) shift(SelectionAnchor->Row, SelectionAnchor->Col);
  shift(Row, Col);
  PreferredCol = Col;
  Dirty = true;
  return true;
}

}  // namespace editor
