// The editor layer: what a key does to the active buffer when nothing above
// took it, with arrow acceleration, and go to line, undo, redo, select all.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/utf8.h"
#include "editor/fold.h"
#include "vok/app.h"

namespace vok {

using namespace terminal::keys;

namespace {

// Longest pause between two presses that still count as one streak; exactly 200 ms is within it.
constexpr auto kStreakGap = std::chrono::milliseconds(200);
// The eleventh press of a streak is the first to take the larger step.
constexpr int64_t kStreakFastFrom = 11;

bool isMovement(terminal::KeyCode c) {
  return c == kUp || c == kDown || c == kLeft || c == kRight || c == kHome || c == kEnd ||
         c == kPageUp || c == kPageDown;
}

}  // namespace

int64_t cliApp::pageSize() const {
  // Takes 4 rows off the screen height, and one more unless power-user mode hides the menus: 24
  // rows give a page of 19, or 20 in that mode. The lower limit of 1 keeps the page keys moving on
  // a tiny terminal.
  int64_t rows = screenSize().second;
  int64_t page = rows - 4 - (config->PowerUser ? 0 : 1);
  return std::max<int64_t>(1, page);
}

int64_t cliApp::arrowStep(terminal::KeyChord chord, int64_t direction) {
  // Presses 1 to 10 of a streak move one line and later ones three. Another key, another direction
  // or a pause above 200 ms starts again at 1.
  SystemTime t = now();
  if (chord == arrowStreakKey && direction == arrowStreakDirection &&
      t - arrowStreakAt <= kStreakGap) {
    ++arrowStreak;
  } else {
    arrowStreak = 1;
  }
  arrowStreakKey = chord;
  arrowStreakDirection = direction;
  arrowStreakAt = t;
  return arrowStreak < kStreakFastFrom ? 1 : 3;
}

void cliApp::editorKey(const terminal::Key& key) {
  BufferRef b = activeBuffer();
  if (!b) return;
  const terminal::KeyChord chord = key.Chord;
  if (chord == kDocumentStart || chord == kDocumentEnd) {
    b->MoveDocumentEdge(chord == kDocumentStart ? -1 : 1, config->TabSize, true);
    return;
  }
  // Only Shift alone extends the selection. A movement key with other modifiers fails the next
  // test, is not in the list of editing keys either, and so does nothing.
  const bool extend = chord.Mods == kShift;
  if (isMovement(chord.Code) && (chord.Mods == 0 || extend)) {
    // The first plain movement key only drops the selection and leaves the cursor where it is; the
    // next press moves it.
    if (!extend && b->HasSelection()) {
      b->ClearSelection();
      return;
    }
    // Passes the key code without its modifiers, so that Shift+Up still compares equal to kUp in
    // moveEditorCursor.
    moveEditorCursor(chord.Code, extend);
    return;
  }
  const terminal::KeyChord full = key.Chord;
  // The last branch below inserts key.Value without looking at the chord, so any chord that is not
  // an editing key or text has to be turned away here.
  if (full != kTab && full != shift(kTab) && full != kEnter && full != kDelete &&
      full != kBackspace && full != kText) {
    return;
  }
  b->ScrollDetached = false;
  if (full == kTab) {
    b->InsertTab(config->TabSize);
  } else if (full == shift(kTab)) {
    (void)b->Unindent(config->TabSize);
  } else if (full == kEnter) {
    b->Newline();
  } else if (full == kDelete) {
    b->DeleteForward();
  } else if (full == kBackspace) {
    b->Backspace();
  } else {
    b->InsertText(key.Value);
  }
}

// Works on the visible-line view (folded ranges only), never on a list of
// every line, so a key costs the same on a 100 MB file as on a short one.
void cliApp::moveEditorCursor(terminal::KeyChord chord, bool extend) {
  BufferRef b = activeBuffer();
  if (!b) return;
  b->ScrollDetached = false;
  b->PruneFolds(config->TabSize);
  // Taken after pruning the folds, because the positions used below must match the folds that
  // remain.
  const editor::VisibleLines rows = b->Visible(config->TabSize);
  // Any key but Up and Down ends the streak, so the next vertical arrow starts with a single line
  // again.
  if (chord != kUp && chord != kDown) arrowStreakKey = {};
  if (!extend) {
    b->ClearSelection();
  } else if (!b->SelectionAnchor) {
    // The anchor is set before the cursor moves, so the selection starts at the old position.
    b->BeginSelection();
  }
  if (chord == kHome) {
    b->Col = b->PreferredCol = 0;
  } else if (chord == kEnd) {
    b->Col = b->PreferredCol = b->LineLength(b->Row);
  } else if (chord == kLeft) {
    if (b->Col > 0) {
      // Within a line Left moves one column. At column 0 it goes to the end of the previous
      // visible line, passing over folded ones; on the first visible line it stays.
      b->MoveVisible(-1, 0, rows);
    } else if (int64_t p = rows.PositionOf(b->Row); p > 0) {
      b->Row = rows.At(p - 1);
      b->Col = b->PreferredCol = b->LineLength(b->Row);
    }
  } else if (chord == kRight) {
    if (b->Col < b->LineLength(b->Row)) {
      b->MoveVisible(1, 0, rows);
    } else if (int64_t p = rows.PositionOf(b->Row); p >= 0 && p + 1 < rows.Count()) {
      // Mirrors Left: from the end of a line to column 0 of the next visible one, and no further
      // than the last.
      b->Row = rows.At(p + 1);
      b->Col = b->PreferredCol = 0;
    }
  } else if (chord == kPageUp || chord == kPageDown) {
    b->MoveVisible(0, chord == kPageUp ? -pageSize() : pageSize(), rows);
  } else if (chord == kUp || chord == kDown) {
    int64_t step = arrowStep(chord);
    int64_t before = b->Row;
    b->MoveVisible(0, chord == kUp ? -step : step, rows);
    // An unchanged row means the edge of the text was reached. Up then goes to the start of the
    // line and Down to its end.
    if (b->Row == before) {
      b->Col = b->PreferredCol = chord == kUp ? 0 : b->LineLength(b->Row);
    }
  }
}

void cliApp::showGoToLine() {
  BufferRef b = activeBuffer();
  if (!b) {
    state->Message = "No file open";
    return;
  }
  if (previews.previewGuard()) return;
  showPrompt(app::mode::kGoto, "Go to line");
}

void cliApp::commitGoToLine() {
  app::State& s = *state;
  // The prompt closes even when the number turns out to be invalid.
  s.Mode = app::mode::kNormal;
  BufferRef b = activeBuffer();
  if (!b) return;
  std::string text(base::TrimSpace(s.Prompt));
  int64_t n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be one positive number: "12abc" stops before the end, "-3" is not above
  // zero, and a value too large for 64 bits sets ec.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || n <= 0) {
    s.Message = "Go to line: type a line number";
    return;
  }
  int64_t count = b->LineCount();
  int64_t row = std::min(n, count) - 1;
  b->Row = row;
  b->Col = b->PreferredCol = 0;
  b->ClearSelection();
  b->RevealRow(row, config->TabSize);
  b->ScrollDetached = false;
  s.Message = "Line " + std::to_string(row + 1) + " of " + std::to_string(count);
}

// Undo and redo share their guards: a tab must be open and a read-only
// preview (other than the hex editor) refuses.
void cliApp::historyStep(bool undo) {
  BufferRef b = activeBuffer();
  if (!b) {
    state->Message = "No file open";
    return;
  }
  if (previews.previewEditGuard()) return;
  b->ScrollDetached = false;
  // Undo and Redo return false when there was no step to take, and only then is a message shown.
  if (!(undo ? b->Undo() : b->Redo())) state->Message = undo ? "Nothing to undo" : "Nothing to redo";
}

void cliApp::undoActive() { historyStep(true); }

void cliApp::redoActive() { historyStep(false); }

void cliApp::selectAllActive() {
  BufferRef b = activeBuffer();
  if (!b) {
    state->Message = "No file open";
    return;
  }
  b->ScrollDetached = false;
  b->SelectAll();
}

}  // namespace vok
