// Keys and the pointer in a preview, and the text a preview selection copies.
//
// Rendered markdown and documents have a cursor and a selection of their own
// over the drawn lines (columns count code points of a line with its colour
// sequences removed), so text can be copied exactly as it reads. An image
// preview only scrolls. The table and hex views answer their own keys.
// Cursor and scroll values set here may be out of range: the next viewport
// pass clamps them.
#include <algorithm>

#include "base/numeric.h"
#include "base/utf8.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"
#include "vok/previews.h"

namespace vok {

using namespace terminal::keys;

namespace {

// "The end": the viewport clamps it to the last line.
constexpr int64_t kFarEnd = int64_t{1} << 30;

bool isCursorKey(terminal::KeyChord chord) {
  static constexpr terminal::KeyChord kKeys[] = {
      kUp, kDown, kLeft, kRight, kPageUp, kPageDown, kHome, kEnd, kDocumentStart, kDocumentEnd};
  return std::find(std::begin(kKeys), std::end(kKeys), chord) != std::end(kKeys);
}

bool isShiftArrow(terminal::KeyChord chord) {
  return chord == shift(kUp) || chord == shift(kDown) || chord == shift(kLeft) ||
         chord == shift(kRight);
}

// Keys that would edit the text: a preview answers them with its hint.
bool refusedInPreview(terminal::KeyChord chord, viewKind kind) {
  static constexpr terminal::KeyChord kKeys[] = {kTab,    shift(kTab), kText,   kEnter,
                                                 kDelete, kBackspace,  ctrl(kG)};
  if (std::find(std::begin(kKeys), std::end(kKeys), chord) != std::end(kKeys)) return true;
  // Find and replace work on a markdown file's source; the preview follows.
  return (chord == ctrl(kF) || chord == ctrl(kR)) && kind != viewKind::kMarkdown;
}

// The code points [from, to) of `s`.
std::string runeSlice(std::string_view s, int64_t from, int64_t to) {
  const size_t a = base::ByteOffsetOfRune(s, static_cast<size_t>(from));
  const size_t b = base::ByteOffsetOfRune(s, static_cast<size_t>(to));
  return std::string(s.substr(a, b - a));
}

}  // namespace

bool previewPane::previewKey(const terminal::Key& key) {
  BufferRef b = actions_.ActiveBuffer();
  if (!b) return false;
  const viewKind kind = previewKind(*b);
  const terminal::KeyChord chord = key.Chord;
  // The lock is known from the last build, so only for the preview built.
  const bool built = previewBuffer == b;
  const bool locked = kind == viewKind::kDocument && documents.locked && built;
  const bool converting = kind == viewKind::kDocument && documents.converting && built;

  if (locked) {
    if (chord == kEnter) {
      actions_.ShowPrompt(app::mode::kDocumentPassword, "Document password");
      return true;
    }
    if (chord == ctrl(kD)) {
      state_.Message = "Unlock the document first — press Enter";
      return true;
    }
  } else if (kind == viewKind::kMarkdown || (kind == viewKind::kDocument && !converting)) {
    if (chord == kEscape) {
      if (previewAnchorLine < 0) return false;
      previewAnchorLine = -1;
      return true;
    }
    if (chord == ctrl(kD) && kind == viewKind::kDocument) {
      exportDocumentMarkdown();
      return true;
    }
    const bool extend = isShiftArrow(chord);
    if (extend || isCursorKey(chord)) {
      const terminal::KeyCode move = chord.Code;
      if (!extend) {
        previewAnchorLine = -1;
      } else if (previewAnchorLine < 0) {
        previewAnchorLine = previewCursorLine;
        previewAnchorCol = previewCursorCol;
      }
      if (move == kUp) previewCursorLine -= 1;
      if (move == kDown) previewCursorLine += 1;
      if (move == kLeft) previewCursorCol = std::max<int64_t>(0, previewCursorCol - 1);
      if (move == kRight) previewCursorCol += 1;
      if (move == kPageUp) previewCursorLine -= actions_.PageSize();
      if (move == kPageDown) previewCursorLine += actions_.PageSize();
      if (move == kHome || move == kDocumentStart) previewCursorLine = previewCursorCol = 0;
      if (move == kEnd || move == kDocumentEnd) previewCursorLine = kFarEnd;
      previewCursorLine = std::max<int64_t>(0, previewCursorLine);
      return true;
    }
  } else if (isTableKind(kind)) {
    if (table_.tableKey(key)) return true;
  } else if (kind == viewKind::kHex) {
    if (hex_.hexKey(key)) return true;
  } else if (kind == viewKind::kImage && isCursorKey(chord) && chord != kLeft && chord != kRight) {
    // An image only scrolls.
    if (chord == kUp || chord == kDown) {
      const int64_t step = actions_.ArrowStep(chord);
      previewScroll += chord == kUp ? -step : step;
    }
    if (chord == kPageUp) previewScroll -= actions_.PageSize();
    if (chord == kPageDown) previewScroll += actions_.PageSize();
    if (chord == kHome || chord == kDocumentStart) previewScroll = 0;
    if (chord == kEnd || chord == kDocumentEnd) previewScroll = kFarEnd;
    return true;
  }

  if (refusedInPreview(chord, kind)) {
    state_.Message = previewReadOnlyHint();
    return true;
  }
  return false;
}

std::optional<std::string> previewPane::previewSelection() const {
  if (previewAnchorLine < 0 || !previewLines || previewLines->empty()) return std::nullopt;
  if (previewBuffer != actions_.ActiveBuffer()) return std::nullopt;
  const int64_t last = static_cast<int64_t>(previewLines->size()) - 1;
  int64_t sl = std::clamp<int64_t>(previewAnchorLine, 0, last), sc = previewAnchorCol;
  int64_t el = std::clamp<int64_t>(previewCursorLine, 0, last), ec = previewCursorCol;
  if (el < sl || (el == sl && ec < sc)) {
    std::swap(sl, el);
    std::swap(sc, ec);
  }
  return previewSelectionText(*previewLines, sl, sc, el, ec);
}

int64_t previewColToIndex(std::string_view plainLine, int64_t column) {
  int64_t cells = 0;
  int64_t index = 0;
  for (size_t i = 0; i < plainLine.size(); ++index) {
    const base::Decoded d = base::Decode(plainLine.substr(i));
    cells += textwidth::RuneWidth(d.rune);
    if (cells > column) return index;
    i += static_cast<size_t>(std::max(1, d.size));
  }
  return std::max<int64_t>(0, index - 1);
}

std::string previewSelectionText(const std::vector<std::string>& lines, int64_t s, int64_t a,
                                 int64_t e, int64_t b) {
  std::string out;
  const auto count = static_cast<int64_t>(lines.size());
  for (int64_t i = s; i <= e && i >= 0 && i < count; ++i) {
    const std::string plain = terminal::StripANSI(lines[static_cast<size_t>(i)]);
    const auto n = static_cast<int64_t>(base::CountRunes(plain));
    const int64_t from = i == s ? std::clamp<int64_t>(a, 0, n) : 0;
    const int64_t to = i == e ? std::max(from, std::min(b + 1, n)) : n;
    std::string piece = runeSlice(plain, from, to);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (i != s) out += '\n';
    out += piece;
  }
  return out;
}

int64_t previewPane::textTop() const {
  return config_.PowerUser ? 2 : 3;
}

int64_t previewPane::treeWidth() const {
  return render::treePanelWidth(config_, actions_.ScreenColumns());
}

void previewPane::outlineJump(int64_t line) {
  if (!previewLines || previewLines->empty()) return;
  const int64_t at = base::ClampTo(line, 0, static_cast<int64_t>(previewLines->size()) - 1);
  previewScroll = at;
  previewCursorLine = at;
  lastPreviewCursorLine = at;
  previewCursorCol = 0;
  previewAnchorLine = -1;
}

// The preview bodies map the pointer through their own geometry: hex cells
// to byte offsets and table cells to records and columns (each view answers
// for itself), rendered markdown and documents to their cursor, measured on
// the line with its colour sequences removed.
bool previewPane::previewCursorAt(const terminal::Key& key, int64_t& line, int64_t& col) const {
  BufferRef b = actions_.ActiveBuffer();
  if (!b || !previewLines || previewLines->empty() || previewBuffer != b) return false;
  const viewKind kind = previewKind(*b);
  if (kind != viewKind::kMarkdown &&
      (kind != viewKind::kDocument || documents.locked || documents.converting)) {
    return false;
  }
  const auto last = static_cast<int64_t>(previewLines->size()) - 1;
  line = base::ClampTo(key.Row - textTop() + previewScroll, 0, last);
  const std::string plain = terminal::StripANSI((*previewLines)[static_cast<size_t>(line)]);
  col = previewColToIndex(plain, key.Col - treeWidth() - 1);
  return true;
}

void previewPane::previewPress(viewKind kind, const terminal::Key& key) {
  if (kind == viewKind::kHex) {
    hex_.hexClick(key.Col - treeWidth() - 1, key.Row - textTop() + previewScroll);
    return;
  }
  if (isTableKind(kind)) {
    table_.tablePress(key);
    return;
  }
  int64_t line = 0, col = 0;
  if (!previewCursorAt(key, line, col)) return;
  previewCursorLine = lastPreviewCursorLine = line;
  previewCursorCol = col;
  previewAnchorLine = -1;
  state_.MouseSelecting = true;
  state_.TreeFocused = false;
}

void previewPane::previewDrag(const terminal::Key& key) {
  int64_t line = 0, col = 0;
  if (!previewCursorAt(key, line, col)) return;
  if (previewAnchorLine < 0) {
    previewAnchorLine = previewCursorLine;
    previewAnchorCol = previewCursorCol;
  }
  previewCursorLine = lastPreviewCursorLine = line;
  previewCursorCol = col;
}

}  // namespace vok
