#include "editor/buffer.h"
#include "base/numeric.h"
#include "editor/runes.h"

namespace editor {

snapshot Buffer::makeSnapshot() const {
  return snapshot{Lines, Row, Col, Dirty, SelectionAnchor, SelectionMode, std::nullopt};
}

void Buffer::record() { pushUndo(makeSnapshot()); }

void Buffer::pushUndo(snapshot s) {
  undoStack_.push_back(std::move(s));
  while (undoStack_.size() > kMaxUndo) undoStack_.pop_front();
  clearRedo();
}

void Buffer::restore(snapshot s) {
  if (s.patch) {
    putByte(s.patch->offset, s.patch->value);
  } else {
    Lines = std::move(s.lines);
  }
  Row = base::ClampTo(s.row, 0, LineCount() - 1);
  Col = s.col;
  PreferredCol = s.col;
  SelectionAnchor = s.selectionAnchor;
  SelectionMode = std::move(s.selectionMode);
  // A snapshot's clean flag dates from when it was taken; a save since then
  // moved the baseline, so "clean" is only believed when the restored text
  // really equals the disk text. Otherwise undoing past a save would let the
  // user close the tab without being asked and lose the saved-over text.
  if (s.dirty) {
    Dirty = true;
  } else {
    const std::optional<SharedText> base = baseline();
    Dirty = !base || !textEqualsBaseline(*base);
  }
}

bool Buffer::Undo() {
  if (undoStack_.empty()) return false;
  snapshot s = std::move(undoStack_.back());
  undoStack_.pop_back();
  // A byte step is answered by the byte it overwrites now, not by the lines.
  redoStack_.push_back(s.patch ? patchSnapshot(s.patch->offset) : makeSnapshot());
  restore(std::move(s));
  return true;
}

bool Buffer::Redo() {
  if (redoStack_.empty()) return false;
  snapshot s = std::move(redoStack_.back());
  redoStack_.pop_back();
  undoStack_.push_back(s.patch ? patchSnapshot(s.patch->offset) : makeSnapshot());
  restore(std::move(s));
  return true;
}

}  // namespace editor
