// The prompt box and the notice box.
#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "paths/filepath.h"
#include "paths/paths.h"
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
using style::runes;

namespace {

// Where a save or export would go: " → " and the shown folder joined with
// the file name, or a reminder while the name is still missing.
std::string targetLine(std::string_view base, std::string_view typed, const std::string& home) {
  // The typed text is resolved against `base`, so the row shows the resulting folder and name
  // while the user is still typing.
  const auto [folder, name] = paths::SaveTargetFor(base, typed, home);
  const std::string shown = paths::DisplayDirectory(folder, home);
  if (name.empty()) return " → " + shown + paths::kSeparator + " — type a file name";
  return " → " + paths::Join({shown, name});
}

}  // namespace

// Works out the box's place and the text to show, paints title and input on rows r and r + 1, then
// the mode's own rows below. The cursor comes last, since every row drawn moves it.
void renderPromptBox(const app::State& state, std::string& out, const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const app::InputMode m = state.Mode;

  int64_t areaLeft = 1;
  int64_t areaWidth = frame.Columns;
  // With the explorer open, the box is centred in the area to its right: 120 columns and a panel
  // of 30 give areaLeft 31, areaWidth 90, w = 68 and x = 42.
  if (m == mode::kSaveAs && frame.TreeWidth > 0) {
    areaLeft = frame.TreeWidth + 1;
    areaWidth = frame.Columns - frame.TreeWidth;
  }
  int64_t w = std::min<int64_t>(std::max<int64_t>(1, areaWidth - 4), 68);
  int64_t x = areaLeft + (areaWidth - w) / 2;
  // A fifth of the way down, but not above row 4: 40 rows give row 8.
  int64_t r = std::max<int64_t>(4, 2 * frame.Rows / 10);
  if (m == mode::kRename) {
    // Near the explorer row of the entry being renamed.
    x = 3;
    w = std::min<int64_t>(frame.Columns - 4, 40);
    // Stops at Rows - 2 so that the input row, one below the title, stays clear of the last screen
    // row.
    r = std::max<int64_t>(3, std::min(state.TreeMenuRow, std::max<int64_t>(3, frame.Rows - 2)));
  }

  std::string input = state.Prompt;
  if (m == mode::kDocumentPassword) {
    input.clear();
    // One bullet per code point: the password itself is not written out, and the cursor column,
    // counted from state.Prompt, still fits.
    for (int64_t i = runes(state.Prompt); i > 0; --i) input += "•";
  } else if (m == mode::kDocumentExport) {
    // Keeps back four columns: three for the " › " before the text and one for the cursor after
    // it.
    input = terminal::ClipTail(state.Prompt, fit(std::max<int64_t>(1, w - 4)));
  }

  appendMove(out, r, x);
  out += bg.Raised;
  out += pal.Cyan;
  out += style::kBold;
  out += terminal::Fill(" " + state.PromptTitle, fit(w));
  out += kReset;
  appendMove(out, r + 1, x);
  out += bg.Raised;
  out += pal.Ink;
  out += terminal::Fill(" › " + input, fit(w));
  out += kReset;

  // Rows under the input stop above the status row: a terminal would pile
  // rows past the bottom onto the last one.
  auto row = [&](int64_t at, bool selected, const std::string& text) {
    if (at >= frame.Rows) return;
    appendMove(out, at, x);
    if (selected) {
      out += bg.Cyan;
      out += pal.Ink;
    } else {
      out += bg.Raised;
      out += pal.MutedRaised;
    }
    out += terminal::Fill(text, fit(w));
    out += kReset;
  };

  if (m == mode::kOpen) {
    for (size_t i = 0; i < state.Results.size(); ++i) {
      const auto k = static_cast<int64_t>(i);
      row(r + 2 + k, k == state.ResultIndex, " " + state.Results[i].Rel);
    }
  } else if (m == mode::kDocumentExport) {
    std::string base = frame.Workspace;
    // An open file that has a name makes its own folder the base; otherwise the workspace is used.
    if (frame.Buffer && !frame.Buffer->Filename.empty()) base = paths::Dir(frame.Buffer->Filename);
    if (r + 2 < frame.Rows) {
      appendMove(out, r + 2, x);
      out += bg.Raised;
      out += pal.MutedRaised;
      out += terminal::Fill(targetLine(base, state.Prompt, frame.Home), fit(w));
      out += kReset;
    }
  } else if (m == mode::kSaveAs) {
    if (r + 2 < frame.Rows) {
      appendMove(out, r + 2, x);
      out += bg.Raised;
      out += pal.MutedRaised;
      out += terminal::Fill(targetLine(frame.Workspace, state.Prompt, frame.Home), fit(w));
      out += kReset;
    }
    for (size_t i = 0; i < state.Results.size(); ++i) {
      const auto k = static_cast<int64_t>(i);
      // The target line holds row r + 2, so this list starts one row lower than in the open mode.
      row(r + 3 + k, k == state.ResultIndex, " " + state.Results[i].Rel + paths::kSeparator);
    }
  }

  // While the explorer has the focus during a save, the input shows no cursor.
  if (!(m == mode::kSaveAs && state.TreeFocused)) {
    // Skips the three cells of " › ": five typed characters put the cursor at x + 8. It stops at
    // the box's last column, x + w - 1.
    appendMove(out, r + 1, x + std::min(runes(state.Prompt) + 3, w - 1));
    out += style::kShowCursor;
  }
}

// Builds a centred box of three rows with the text on the middle one. The text is sanitized before
// it is measured, so the width is that of what is drawn.
std::string renderPopup(std::string_view popup, const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const std::string text = terminal::SanitizeControls(popup);
  // Three cells of margin on each side, at least 10 wide and at most the screen less 4: a text of
  // 20 cells gives d = 26.
  const int64_t c = frame.Columns;
  const int64_t d = std::min<int64_t>(std::max<int64_t>(1, c - 4),
                                      std::max<int64_t>(textwidth::StringWidth(text) + 6, 10));
  // A text too long for the box is clipped to leave two cells on each side; the case below 6 keeps
  // the limit from reaching zero or less.
  const std::string shown = terminal::Clip(text, d < 6 ? 1 : fit(d - 4));
  const int64_t x = (c - d) / 2 <= 0 ? 1 : (c - d) / 2 + 1;
  // The middle row is at least 2, so the row above it is still on screen.
  const int64_t mid = frame.Rows / 2 < 3 ? 2 : frame.Rows / 2;

  std::string out(style::kHideCursor);
  for (int64_t r = mid - 1; r <= mid + 1; ++r) {
    appendMove(out, r, x);
    out += bg.Raised;
    out += pal.Ink;
    if (r == mid) {
      const int64_t pad = std::max<int64_t>(0, (d - textwidth::StringWidth(shown)) / 2);
      out += terminal::Fill(std::string(static_cast<size_t>(pad), ' ') + shown, fit(d));
    } else {
      style::appendSpaces(out, d);
    }
    out += kReset;
  }
  return out;
}

}  // namespace render
