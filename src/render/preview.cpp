// The preview body and the outline panel beside it.
//
// Preview lines arrive rendered, with their own colour sequences, and may be
// wider than the panel (tables, deep quotes, the 79-column hex dump, narrow
// screens). Every row is cut to the panel here, escape sequences kept, so
// nothing ever runs past the panel's last column: a terminal would wrap it
// onto the next row, over the explorer. Only the rows on screen are looked
// at, so a frame costs the same for a preview of any length.
#include "render/preview.h"

#include <algorithm>

#include "base/utf8.h"
#include "render/style.h"
#include "terminal/text.h"
#include "textwidth/textwidth.h"

namespace render {

using style::appendMove;
using style::appendSpaces;
using style::fit;
using style::kReset;

namespace {

// Appends the part of `text` that fits in `room` cells and takes its width
// from `room`.
void appendWithin(std::string& out, std::string_view text, int64_t& room) {
  int64_t cells = 0;
  out += terminal::CutStyled(text, room, &cells);
  room -= cells;
}

// The code points [from, to) of `s`.
std::string_view runeSlice(std::string_view s, int64_t from, int64_t to) {
  const size_t a = base::ByteOffsetOfRune(s, static_cast<size_t>(from));
  const size_t b = base::ByteOffsetOfRune(s, static_cast<size_t>(to));
  return s.substr(a, b - a);
}

void selectedLine(std::string& out, const std::string& line, int64_t n, int64_t width,
                  const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const std::string plain = terminal::StripANSI(line);
  const auto count = static_cast<int64_t>(base::CountRunes(plain));
  const int64_t from =
      n == frame.SelectionStartLine ? std::clamp<int64_t>(frame.SelectionStartCol, 0, count) : 0;
  const int64_t to = n == frame.SelectionEndLine
                         ? std::max(from, std::min(frame.SelectionEndCol + 1, count))
                         : count;
  int64_t room = width;
  out += kReset;
  out += bg.Canvas;
  out += pal.Ink;
  appendWithin(out, runeSlice(plain, 0, from), room);
  out += bg.Cyan;
  appendWithin(out, runeSlice(plain, from, to), room);
  out += kReset;
  out += bg.Canvas;
  out += pal.Ink;
  appendWithin(out, runeSlice(plain, to, count), room);
  if (n < frame.SelectionEndLine && room > 0) {
    // The selected line break, one more column.
    out += bg.Cyan;
    out += ' ';
    out += bg.Canvas;
    --room;
  }
  appendSpaces(out, room);
  out += kReset;
}

}  // namespace

void renderPreview(int64_t treeWidth, std::string& out, FrameResult& result, const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t width = std::max<int64_t>(1, frame.Columns - treeWidth - frame.OutlineWidth);
  const int64_t top = topRow(frame);
  const std::vector<std::string>* lines = frame.PreviewLines.get();
  const auto count = lines ? static_cast<int64_t>(lines->size()) : 0;

  for (int64_t i = 0; i < frame.BodyRows; ++i) {
    appendMove(out, top + i + 1, treeWidth + 1);
    out += bg.Canvas;
    out += pal.Ink;
    const int64_t n = frame.PreviewScroll + i;
    if (n < frame.PreviewFirst || n >= frame.PreviewFirst + count) {
      appendSpaces(out, width);
      out += kReset;
      continue;
    }
    const std::string& line = (*lines)[static_cast<size_t>(n - frame.PreviewFirst)];
    if (frame.PreviewSelection && frame.SelectionStartLine <= n && n <= frame.SelectionEndLine) {
      selectedLine(out, line, n, width, frame);
    } else if (frame.PreviewCursor && n == frame.PreviewCursorLine) {
      // The cursor line shows in one colour, without the line's own.
      const std::string plain = terminal::Clip(terminal::StripANSI(line), fit(width));
      out += kReset;
      out += bg.Raised;
      out += pal.Ink;
      out += plain;
      appendSpaces(out, width - textwidth::StringWidth(plain));
      out += kReset;
    } else {
      int64_t cells = 0;
      out += terminal::CutStyled(line, width, &cells);
      out += kReset;
      out += bg.Canvas;
      appendSpaces(out, width - cells);
      out += kReset;
    }
  }
  renderOutline(treeWidth + width, out, result, frame);
}

void renderOutline(int64_t lastPreviewColumn, std::string& out, FrameResult& result,
                   const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t top = topRow(frame);
  const int64_t w = frame.OutlineWidth;
  const int64_t a = lastPreviewColumn;
  if (w > 0) {
    const int64_t f = std::max<int64_t>(1, w - 2);
    const auto count = frame.Outline ? static_cast<int64_t>(frame.Outline->size()) : 0;
    for (int64_t i = 0; i < frame.BodyRows; ++i) {
      const int64_t r = top + i + 1;
      appendMove(out, r, a + 1);
      out += bg.Canvas;
      out += pal.Muted;
      if (i == 0) {
        out += "≫";
        result.OutlineToggleHit = app::MenuHit{0, r, a + 1, a + 1};
      } else {
        out += "│";
      }
      out += pal.Ink;
      const int64_t k = frame.OutlineScroll + i;
      if (k < 0 || k >= count) {
        appendSpaces(out, w - 1);
        out += kReset;
        continue;
      }
      const app::OutlineEntry& e = (*frame.Outline)[static_cast<size_t>(k)];
      std::string text(static_cast<size_t>(std::max<int64_t>(0, e.Indent)), ' ');
      text += terminal::SanitizeControls(e.Text);
      out += ' ';
      if (k == frame.OutlineCurrent) {
        out += style::kBold;
        out += pal.Cyan;
      } else {
        out += e.Indent == 0 ? pal.Ink : pal.Muted;
      }
      out += terminal::Fill(text, fit(f));
      out += kReset;
      result.OutlineHits.push_back(app::OutlineHit{r, a + 2, a + w, e.Line});
    }
    return;
  }
  if (frame.OutlineAvailable && frame.Columns > 2) {
    appendMove(out, top + 1, frame.Columns - 1);
    out += bg.Canvas;
    out += pal.Muted;
    out += "≪";
    out += kReset;
    result.OutlineToggleHit = app::MenuHit{0, top + 1, frame.Columns - 1, frame.Columns};
  }
}

}  // namespace render
