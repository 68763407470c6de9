// The bottom row (explorer footer, status line, view-mode labels) and the
// overlay of the current mode.
#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "paths/paths.h"
#include "render/find.h"
#include "render/menus.h"
#include "render/status.h"
#include "render/style.h"
#include "terminal/terminal.h"
#include "textwidth/textwidth.h"

namespace render {

namespace mode = app::mode;
using style::appendMove;
using style::fit;
using style::kReset;

namespace {

// Measures terminal cells rather than bytes or code points, because all the layout sums below are
// in cells.
int64_t width(std::string_view s) {
  return textwidth::StringWidth(s);
}

// Code points of the selected text, counted on the lines in place: a large
// selection must not be copied, or walked line by line, on every frame.
int64_t selectedRunes(const editor::Buffer& buf) {
  const editor::SelectionSpan s = buf.SelectionRange();
  if (!s.ok) return 0;
  const int64_t last = buf.LineCount() - 1;
  // Rows and columns are clamped to the buffer as it is now, so a selection reaching past its end
  // is counted up to the end.
  const int64_t sr = std::clamp<int64_t>(s.start.Row, 0, last);
  const int64_t er = std::clamp<int64_t>(s.end.Row, 0, last);
  const int64_t startLen = buf.LineLength(sr);
  const int64_t a = std::clamp<int64_t>(s.start.Col, 0, startLen);
  if (sr == er) return std::max<int64_t>(0, std::clamp<int64_t>(s.end.Col, 0, startLen) - a);
  // From column 3 of a 10-character row 2 to column 4 of row 5, this adds 7 characters, the rows
  // between, 4 characters and 3 line breaks.
  int64_t n = startLen - a + buf.RunesBetween(sr + 1, er);
  n += std::clamp<int64_t>(s.end.Col, 0, buf.LineLength(er));
  return n + (er - sr);  // the line breaks
}

std::string pathPart(const Frame& frame) {
  if (!frame.Buffer) return "No file open";
  if (frame.Buffer->Filename.empty()) return "Untitled";
  // A file name can contain control characters, and this text is written between escape sequences,
  // so it is sanitised first.
  return terminal::SanitizeControls(
      paths::DisplayDirectory(frame.Buffer->Filename, frame.Home));
}

// A file whose lines do not end with "\n" says so beside the position, so
// that what a new line will end with is never a surprise.
std::string_view endingLabel(editor::LineEnding e) {
  switch (e) {
    case editor::LineEnding::kCRLF: return " · CRLF";
    case editor::LineEnding::kCR: return " · CR";
    default: return "";
  }
}

// Buffer positions count from 0 and the display from 1: Row 0, Col 0 reads "Ln 1, Col 1".
std::string positionPart(const editor::Buffer& buf) {
  std::string part = buf.HasSelection()
                         ? std::to_string(selectedRunes(buf)) + " selected"
                         : "Ln " + std::to_string(buf.Row + 1) + ", Col " + std::to_string(buf.Col + 1);
  part += endingLabel(buf.Ending());
  return part;
}

// The first match wins: the find hints, then the application's message, then a warning about the
// file on disk, then the hex status or position. A deleted file outranks a changed one.
std::string statusMessage(const app::State& state, const Frame& frame) {
  if (state.Mode == mode::kFind) {
    return state.FindField == app::FindFocus::kReplace
               ? "Enter replace · Ctrl+Enter all · Tab find · Esc close"
               : "Enter next · Shift+Enter previous · Tab replace · Esc close";
  }
  if (!state.Message.empty()) return terminal::SanitizeControls(state.Message);
  std::string msg;
  if (!frame.HexStatus.empty()) {
    msg = frame.HexStatus;
  } else if (frame.Buffer) {
    msg = positionPart(*frame.Buffer);
  }
  // A change on disk matters more than where the cursor is.
  if (frame.Buffer && frame.Buffer->ExternalMissing) {
    msg = "File deleted on disk · Ctrl+U keep · Ctrl+S recreate";
  } else if (frame.Buffer && frame.Buffer->ExternalChange) {
    msg = "Changed on disk · Ctrl+U reload · Ctrl+S overwrite";
  }
  return msg;
}

void renderExplorerFooter(std::string& out, const Frame& frame, int64_t treeWidth) {
  int64_t dirs = 0;
  int64_t files = 0;
  for (const filetree::Entry& e : frame.TreeEntries) {
    // Just top-level entries count, so opening a folder does not change the totals, and the parent
    // link is not a folder of this tree.
    if (e.Depth != 0 || e.Rel == "..") continue;
    ++(e.IsDir ? dirs : files);
  }
  std::string text = " d:" + std::to_string(dirs) + " f:" + std::to_string(files);
  if (!frame.TreeStatus.empty()) {
    const std::string status = terminal::SanitizeControls(frame.TreeStatus);
    // The 3 cells are the smallest gap, the space after the status and the bar. With treeWidth 30,
    // a 10-cell status and the 9-cell text " d:3 f:12", the gap is 9: 9 + 9 + 10 + 1 fills 29
    // cells and the bar takes the last.
    const int64_t room = treeWidth - width(status) - 3;
    if (width(text) > room) text = terminal::Clip(text, fit(std::max<int64_t>(0, room)));
    style::appendSpaces(text, std::max<int64_t>(1, treeWidth - width(text) - width(status) - 2));
    text += status;
    text += ' ';
  }
  appendMove(out, frame.Rows, 1);
  out += frame.Theme.Background.Raised;
  out += frame.Theme.Palette.MutedRaised;
  out += terminal::Fill(text, fit(treeWidth - 1));
  out += "│";
  out += kReset;
}

// The part right of the tree is b cells wide and holds the path, a gap, the message and the
// view-mode labels, which take f cells at the right end.
void renderStatusRow(const app::State& state, int64_t treeWidth, std::string& out,
                     FrameResult& result, const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t b = frame.Columns - treeWidth;

  std::vector<std::string> labels;
  int64_t f = 0;
  if (!frame.StatusModes.empty()) {
    for (const std::string& l : frame.StatusModes) {
      labels.push_back(terminal::SanitizeControls(l));
      f += width(labels.back());
    }
    // Two cells between neighbouring labels plus one space after the last: labels of 4 and 6 cells
    // give f = 10 + 3 = 13.
    f += 2 * static_cast<int64_t>(labels.size()) - 1;
    // The labels give way as a group when fewer than 24 cells would be left for the path and
    // message. Clearing f hands their space back to the sums below.
    if (b < f + 24) {
      labels.clear();
      f = 0;
    }
  }

  // A long path in a message gives way before the reason after it does.
  const std::string message =
      terminal::FitMessage(statusMessage(state, frame), fit(std::max<int64_t>(1, b - f - 4)));
  // The message is sized first and the path gets what it leaves, so a long path is shortened
  // before it can push the message out.
  const int64_t m = width(message);
  const std::string path =
      " " + terminal::ClipTail(pathPart(frame), fit(std::max<int64_t>(1, b - m - f - 3)));
  const int64_t p = width(path);
  // With b = 100, f = 13, an 11-cell message and a 21-cell path, the gap is 54. Path, gap, message
  // and one space then end at cell 87, right before the labels.
  const int64_t gap = std::max<int64_t>(1, b - p - m - f - 1);

  if (treeWidth > 0) renderExplorerFooter(out, frame, treeWidth);

  appendMove(out, frame.Rows, treeWidth + 1);
  out += bg.Raised;
  out += pal.MutedRaised;
  // This is filled to the full width b, including the cells under the labels, so the labels must
  // be drawn afterwards.
  out += terminal::Fill(path + std::string(static_cast<size_t>(gap), ' ') + message + " ", fit(b));
  out += kReset;

  if (labels.empty()) return;
  int64_t col = frame.Columns - f + 1;
  appendMove(out, frame.Rows, col);
  out += bg.Raised;
  for (size_t k = 0; k < labels.size(); ++k) {
    if (k > 0) {
      out += pal.MutedRaised;
      out += "  ";
      col += 2;
    }
    out += static_cast<int64_t>(k) == frame.StatusMode ? pal.Cyan : pal.MutedRaised;
    out += labels[k];
    const int64_t w = width(labels[k]);
    // Columns are 1-based and the last one is inclusive; the spaces between labels belong to no
    // hit. col must advance exactly as the text does, or clicks would land on the wrong label.
    result.StatusModeHits.push_back(
        app::MenuHit{static_cast<int64_t>(k), frame.Rows, col, col + w - 1});
    col += w;
  }
  out += ' ';
  out += kReset;
}

}  // namespace

void renderStatusAndOverlays(const app::State& state, const config::Config& cfg, int64_t treeWidth,
                             std::string& out, FrameResult& result, const Frame& frame,
                             const ToolbarResult& toolbar) {
  // The status row goes first, so that whatever the overlay draws, and where it leaves the cursor,
  // comes later in the output.
  renderStatusRow(state, treeWidth, out, result, frame);

  const app::InputMode m = state.Mode;
  if (IsMenuMode(m)) {
    renderMenuOverlay(state, out, result, frame, toolbar);
  } else if (m == mode::kTheme) {
    renderThemeList(state, out, result, frame, toolbar);
  } else if (m == mode::kFind) {
    FindWidget widget = RenderFindWidget(state, frame.Columns, frame.Theme);
    out += widget.Text;
    result.FindHits = std::move(widget.Hits);
  } else if (m == mode::kNewFile) {
    // The name is typed into the explorer row itself.
  } else if (m == mode::kNormal) {
    // With no buffer, or with a preview shown, no cursor sequence is added here.
    if (frame.Buffer && !frame.PreviewLines) out += editorCursor(state, cfg, frame);
  } else {
    // Every mode without a branch above ends up here, so a new mode gets a prompt box unless it is
    // given its own branch.
    renderPromptBox(state, out, frame);
  }
}

}  // namespace render
