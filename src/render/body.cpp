/*
 * Draws the editor's text area into one terminal string, row by row. renderBody maps each screen
 * row to a buffer line, writes the gutter, picks the window of code points that fits, and pads the
 * row using the width RenderBufferLine reports. RenderBufferLine draws that window in one of three
 * ways, tried in order: find hits, then selection, then syntax colours. Three units meet here and
 * must not be mixed: byte offsets for slicing and spans, code points for columns, and terminal
 * cells for widths. Helpers that switch colours put the canvas background and ink back before
 * returning.
 */
#include "render/body.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/numeric.h"
#include "base/utf8.h"
#include "render/frame.h"
#include "render/style.h"
#include "terminal/terminal.h"
#include "textwidth/textwidth.h"

namespace render {

using style::appendMove;
using style::appendSpaces;
using style::kBold;
using style::kReset;

namespace {

// Byte offsets of the code points of a line, counted only as far as `limit`
// code points: a window never needs to look past its end, so a very long line
// costs only what is on screen. offsets.size() - 1 is min(code points, limit).
struct RuneIndex {
  // offsets[k] is the byte where code point k starts and the last entry is the end of the indexed
  // part, so "aé" gives {0, 1, 3} and a count of 2.
  std::vector<uint32_t> offsets;

  RuneIndex(std::string_view line, int64_t limit) {
    offsets.reserve(
        static_cast<size_t>(std::min<int64_t>(limit, static_cast<int64_t>(line.size()))) + 1);
    size_t i = 0;
    int64_t count = 0;
    offsets.push_back(0);
    while (i < line.size() && count < limit) {
      const auto c = static_cast<unsigned char>(line[i]);
      // ASCII skips the decoder. The lower bound of 1 keeps the loop moving whatever size Decode
      // reports for a malformed sequence.
      i += c < 0x80 ? 1 : static_cast<size_t>(std::max(1, base::Decode(line.substr(i)).size));
      offsets.push_back(static_cast<uint32_t>(i));
      ++count;
    }
  }

  int64_t count() const { return static_cast<int64_t>(offsets.size()) - 1; }

  // Code points [from, to), clamped to what was indexed.
  std::string_view slice(std::string_view line, int64_t from, int64_t to) const {
    const int64_t n = count();
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, 0, n);
    // A reversed or empty window gives a view with a null data pointer, so callers must test for
    // empty before doing pointer arithmetic on it.
    if (to <= from) return {};
    return line.substr(offsets[static_cast<size_t>(from)],
                       offsets[static_cast<size_t>(to)] - offsets[static_cast<size_t>(from)]);
  }
};

// Tabs become spaces before the sanitizer runs, so it never sees a tab as a control character.
std::string plainText(std::string_view text, const config::Config& cfg) {
  return terminal::SanitizeControls(expandTabs(text, cfg));
}

// The first non-blank line after a header decides whether the header has a
// block, so this stops there instead of walking the whole block the way the
// full range computation must: a header near the top of a large indented
// file would otherwise cost the whole file on every frame.
bool headsBlock(const editor::LineList& lines, int64_t row, int64_t tabSize) {
  const auto n = static_cast<int64_t>(lines.size());
  // The last line has nothing below it and so cannot head a block.
  if (row < 0 || row >= n - 1) return false;
  const std::string_view header = lines[static_cast<size_t>(row)];
  if (editor::IsBlankLine(header)) return false;
  const int64_t t = tabSize < 2 ? 1 : tabSize;
  const int64_t base = editor::IndentationWidth(header, t);
  for (int64_t j = row + 1; j < n; ++j) {
    const std::string_view line = lines[static_cast<size_t>(j)];
    if (editor::IsBlankLine(line)) continue;
    return editor::IndentationWidth(line, t) > base;
  }
  // Only blank lines follow the header, which does not count as a block.
  return false;
}

}  // namespace

std::string expandTabs(std::string_view text, const config::Config& cfg) {
  const size_t width = cfg.TabSize < 1 ? 1 : static_cast<size_t>(cfg.TabSize);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      out.append(width, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

std::string HighlightStart(syntax::Highlight kind, const terminal::Theme& theme) {
  const auto& pal = theme.Palette;
  switch (kind) {
    case syntax::Highlight::kKeyword:
      return pal.Blue;
    case syntax::Highlight::kString:
      return pal.Green;
    case syntax::Highlight::kComment:
      return pal.Muted;
    case syntax::Highlight::kConstant:
    case syntax::Highlight::kCodeSpan:
      return pal.Amber;
    case syntax::Highlight::kFunction:
      return pal.Cyan;
    case syntax::Highlight::kHeading:
      // Bold is an attribute of its own that a later colour change does not switch off, which is
      // why HighlightEnd treats headings differently.
      return std::string(kBold) + pal.Cyan;
    case syntax::Highlight::kPlain:
      break;
  }
  return pal.Ink;
}

std::string HighlightEnd(syntax::Highlight kind, const terminal::Theme& theme) {
  if (kind == syntax::Highlight::kHeading) {
    // The full reset that drops bold also drops the background, so both canvas and ink have to be
    // set again. The other kinds change just the foreground.
    return std::string(kReset) + theme.Background.Canvas + theme.Palette.Ink;
  }
  return theme.Palette.Ink;
}

namespace {

// A span may end inside a character only if the tree and the line disagree
// (an edit not parsed yet); the cut moves to the next character so no piece
// ever holds half of one.
size_t toCharStart(std::string_view line, size_t at) {
  while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

std::string ColouredPiece(std::string_view line, size_t from, size_t to, const syntax::LineSpans* spans,
                          const config::Config& cfg, const terminal::Theme& theme) {
  // `to` is clamped before `from`, which leaves from <= to <= line.size(), so no substr below can
  // throw or get a wrapped length.
  to = std::min(to, line.size());
  from = std::min(from, to);
  if (spans == nullptr || spans->empty()) return plainText(line.substr(from, to - from), cfg);
  std::string out;
  size_t at = from;
  for (const syntax::Span& sp : *spans) {
    // A span that starts before the piece or overlaps the one before it is cut to what is still
    // undrawn: with `at` 5, a span [3, 8) colours bytes [5, 8). Spans must come in ascending
    // order, since one lying wholly behind `at` is skipped.
    const size_t b = toCharStart(line, std::max(static_cast<size_t>(std::max<int64_t>(sp.Begin, 0)), at));
    const size_t e = toCharStart(line, std::min(static_cast<size_t>(std::max<int64_t>(sp.End, 0)), to));
    if (e <= b) continue;
    if (b > at) out += plainText(line.substr(at, b - at), cfg);
    out += HighlightStart(sp.Kind, theme);
    out += plainText(line.substr(b, e - b), cfg);
    out += HighlightEnd(sp.Kind, theme);
    at = e;
    if (at >= to) break;
  }
  // Text after the last span, or the whole piece when no span touches it, is drawn in the current
  // colour.
  if (at < to) out += plainText(line.substr(at, to - at), cfg);
  return out;
}

// A find hit inside the window wins over the selection, and the selection wins over syntax
// colours. Find mode without a hit in this window falls through to the later cases, so the
// selection can still show.
DrawnLine RenderBufferLine(const app::State& state, const config::Config& cfg,
                           const terminal::Theme& theme, const editor::Buffer& buffer, int64_t line,
                           const syntax::LineSpans* spans, int64_t start, int64_t end,
                           const editor::Query* find) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  const std::string_view text = buffer.Lines[static_cast<size_t>(line)];
  const int64_t a = start;
  const int64_t b = end;
  // Counting stops one past the window: every rule below only compares the
  // line length with values up to the window's end, so a longer line behaves
  // exactly as if its length were that bound.
  const int64_t reach = std::max<int64_t>({a, b, 0});
  // For a window [0, 80) up to 81 code points are indexed, so a count of 81 means the line goes on
  // past the window. The comparison keeps the increment from overflowing when the end is
  // INT64_MAX.
  const RuneIndex idx(text, reach < INT64_MAX ? reach + 1 : reach);
  // Code points [from, to) with the line's syntax colours.
  auto coloured = [&](int64_t from, int64_t to) {
    const std::string_view piece = idx.slice(text, from, to);
    if (piece.empty()) return std::string();
    // The slice points into `text`, so the pointer difference is its byte offset, the unit the
    // spans use. The empty case has to return first because its pointer may be null.
    const auto at = static_cast<size_t>(piece.data() - text.data());
    return ColouredPiece(text, at, at + piece.size(), spans, cfg, theme);
  };
  const int64_t n = idx.count();
  const int64_t s = base::ClampTo(a, 0, n);
  // A start beyond the end of the line gives s = e = n, an empty window rather than a negative
  // one.
  const int64_t e = std::max(s, std::min(b, n));

  DrawnLine res;
  // Measured on bare text with tabs already expanded, because the colour sequences added to Text
  // take no cells.
  res.Width = textwidth::StringWidth(expandTabs(idx.slice(text, s, e), cfg));
  std::string& out = res.Text;

  if (state.Mode == app::mode::kFind && !state.Prompt.empty()) {
    // Only the shown part of the line is searched: no list of every match
    // exists, and none is needed to draw one screen.
    std::vector<editor::Match> hits;
    const editor::Query local(find != nullptr ? std::string_view() : std::string_view(state.Prompt));
    (find != nullptr ? *find : local).InWindow(text, line, a, b, hits);
    if (!hits.empty()) {
      const editor::Match* current = state.FindCurrent.Length > 0 ? &state.FindCurrent : nullptr;
      // `v` is the first column not drawn yet. With window [0, 10) and a hit at column 2 of length
      // 3, the loop draws [0, 2) coloured and [2, 5) marked, then the tail draws [5, 10).
      int64_t v = a;
      for (const editor::Match* m = hits.data(); m != hits.data() + hits.size(); ++m) {
        const int64_t w = base::ClampTo(v, 0, n);
        // A hit that starts left of the window or inside the previous hit is cut to the undrawn
        // part: window [4, 10) and a hit at column 2 of length 4 mark [4, 6).
        const int64_t p = std::min(std::max({m->Col, a, v}), n);
        out += coloured(w, std::max(w, p));
        v = std::min(b, m->Col + m->Length);
        const int64_t from = std::max<int64_t>(p, 0);
        const std::string piece =
            plainText(idx.slice(text, from, std::max(std::min(v, n), p)), cfg);
        // The current hit is bold, so it ends with a reset and then restores background and ink.
        // The other hits change colours alone and need no reset.
        if (current && *current == *m) {
          out += bg.Cyan;
          out += pal.Ink;
          out += kBold;
          out += piece;
          out += kReset;
          out += bg.Canvas;
          out += pal.Ink;
        } else {
          out += bg.Raised;
          out += pal.Amber;
          out += piece;
          out += bg.Canvas;
          out += pal.Ink;
        }
      }
      const int64_t tailFrom = base::ClampTo(v, 0, n);
      out += coloured(tailFrom, std::max(tailFrom, std::min(b, n)));
      return res;
    }
  }

  const editor::Position cursor{buffer.Row, buffer.Col};
  // An anchor equal to the cursor is an empty selection and draws nothing special.
  if (buffer.SelectionAnchor && *buffer.SelectionAnchor != cursor) {
    const editor::Position anchor = *buffer.SelectionAnchor;
    // The anchor stays where selecting began, so it may lie after the cursor; the two are put in
    // document order first.
    const bool anchorFirst =
        anchor.Row < cursor.Row || (anchor.Row == cursor.Row && anchor.Col < cursor.Col);
    const editor::Position from = anchorFirst ? anchor : cursor;
    const editor::Position to = anchorFirst ? cursor : anchor;
    if (line >= from.Row && line <= to.Row) {
      const int64_t m = e - s;
      const int64_t fromCol = line == from.Row ? from.Col : 0;
      const int64_t toCol = line == to.Row ? to.Col : n;
      // c and d are relative to the window. For window [10, 30) and a selection from column 15 to
      // 20, c is 5 and d is 10: [10, 15) plain, [15, 20) marked, [20, 30) plain. Syntax colours
      // are left out on such a row.
      const int64_t c = base::ClampTo(fromCol - a, 0, m);
      const int64_t d = std::max(c, base::ClampTo(toCol - a, 0, m));
      out += plainText(idx.slice(text, s, s + c), cfg);
      if (d > c) {
        out += bg.Cyan;
        out += pal.Ink;
        out += plainText(idx.slice(text, s + c, s + d), cfg);
        out += bg.Canvas;
        out += pal.Ink;
      }
      out += plainText(idx.slice(text, s + d, e), cfg);
      // One extra marked cell stands for the selected line break. Since n reaches b + 1 on a
      // longer line, n <= b holds just when the line ends within the window. Width grows with it
      // so the row's padding stays right.
      if (line < to.Row && a <= n && n <= b) {
        out += bg.Cyan;
        out += ' ';
        out += bg.Canvas;
        out += pal.Ink;
        res.Width += 1;
      }
      return res;
    }
  }

  out = coloured(s, e);
  return res;
}

std::string_view FoldMarker(const editor::Buffer& buffer, int64_t line, int64_t tabSize) {
  // Checked first, so a folded row needs no look at indentation.
  if (buffer.FoldedRows.count(line) != 0) return "▸";
  if (headsBlock(buffer.Lines, line, tabSize)) return "▾";
  return " ";
}

int64_t GutterWidth(const editor::Buffer* buffer, const config::Config& cfg) {
  if (buffer == nullptr) return 0;
  if (!cfg.ShowLineNumbers) return 2;
  return static_cast<int64_t>(std::to_string(buffer->LineCount()).size()) + 3;
}

void renderBody(const app::State& state, const config::Config& cfg, const editor::Buffer& buffer,
                int64_t treeWidth, std::string& out, std::vector<app::FoldHit>& foldHits,
                const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t top = topRow(frame);
  const int64_t lineCount = buffer.LineCount();
  const int64_t scrollPos = positionOf(frame.VisibleRows, buffer.ScrollRow);
  const auto visibleCount = static_cast<int64_t>(frame.VisibleRows.size());
  // Compiled once here and shared by every row; outside find mode the prompt is ignored.
  const editor::Query find(state.Mode == app::mode::kFind ? std::string_view(state.Prompt) : std::string_view());

  for (int64_t j = 0; j < frame.BodyRows; ++j) {
    const int64_t r = top + j + 1;
    appendMove(out, r, treeWidth + 1);
    out += bg.Canvas;
    out += pal.Ink;

    int64_t li = -1;
    const editor::VisualRow* vr = nullptr;
    if (frame.VisualRows) {
      // VisualRows is a slice that begins at visual row VisualRowsFirst: with ScrollVisual 100 and
      // a first row of 90, screen row 0 reads entry 10.
      const int64_t k = buffer.ScrollVisual + j - frame.VisualRowsFirst;
      if (k >= 0 && k < static_cast<int64_t>(frame.VisualRows->size())) {
        vr = &(*frame.VisualRows)[static_cast<size_t>(k)];
        li = vr->LineIndex;
      }
    } else {
      const int64_t k = scrollPos + j;
      if (k >= 0 && k < visibleCount) li = frame.VisibleRows[static_cast<size_t>(k)];
    }
    // Rows past the end of the text are still painted, from the explorer's edge to the right
    // border, so the canvas colour covers them.
    if (li < 0 || li >= lineCount) {
      appendSpaces(out, frame.Columns - treeWidth);
      out += kReset;
      continue;
    }

    const bool continuation = vr != nullptr && vr->Continuation;
    if (frame.Gutter >= 1) {
      std::string number = continuation ? std::string("·") : std::to_string(li + 1);
      const std::string_view marker =
          continuation ? std::string_view(" ") : FoldMarker(buffer, li, cfg.TabSize);
      out += pal.Muted;
      if (cfg.ShowLineNumbers) {
        // The gutter is two cells wider than number plus blanks, for the marker and a space. With
        // 120 lines it is 6 wide, so "12" gets 2 blanks in front.
        appendSpaces(out, frame.Gutter - textwidth::StringWidth(number) - 2);
        out += number;
      }
      out += marker;
      out += ' ';
      out += pal.Ink;
      if (!continuation && marker != " ") {
        // The hit covers the last two gutter columns, the marker and the space after it.
        // Continuation rows record none, so a wrapped line has one target.
        foldHits.push_back(
            app::FoldHit{r, treeWidth + frame.Gutter - 1, treeWidth + frame.Gutter, li});
      }
    }

    const syntax::LineSpans* spans = frame.Colours ? frame.Colours->Find(li) : nullptr;
    DrawnLine drawn;
    if (vr != nullptr) {
      drawn = RenderBufferLine(state, cfg, frame.Theme, buffer, li, spans, vr->Start, vr->End, &find);
    } else {
      const std::string_view text = buffer.Lines[static_cast<size_t>(li)];
      // Without wrapping, the window runs from the horizontal scroll column to as many code points
      // as fit in TextWidth cells.
      const int64_t endCol =
          editor::FitColumns(text, buffer.ScrollCol, frame.TextWidth, cfg.TabSize);
      drawn = RenderBufferLine(state, cfg, frame.Theme, buffer, li, spans, buffer.ScrollCol, endCol, &find);
    }
    out += drawn.Text;
    appendSpaces(out, frame.Columns - (treeWidth + frame.Gutter + drawn.Width));
    out += kReset;
  }
}

}  // namespace render
