/*
 * Draws the find box at the right edge from screen row 3, with a second row for replacing when
 * expanded, and lists its clickable areas. Text and hits are laid out from the same few numbers:
 * left edge x0, field width, and the length of the fixed tail. The cursor placement is appended
 * last, because any text after it would move the cursor away.
 */
#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "render/find.h"
#include "render/style.h"
#include "terminal/terminal.h"

namespace render {

using style::appendMove;
using style::fit;
using style::kReset;
using style::runes;

namespace {

void fieldStyle(std::string& out, bool active, const terminal::Theme& theme) {
  if (active) {
    out += theme.Background.Panel;
    out += theme.Palette.Ink;
  } else {
    out += theme.Background.Raised;
    out += theme.Palette.MutedRaised;
  }
}

}  // namespace

FindWidget RenderFindWidget(const app::State& state, int64_t columns, const terminal::Theme& theme) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  FindWidget res;
  std::string& out = res.Text;

  const int64_t o = std::min<int64_t>(columns, 58);
  // At 120 columns the box is 58 wide and x0 is 62, so it fills columns 63 to 120. Below 58
  // columns it takes the full width.
  const int64_t x0 = columns - o;
  const bool replaceActive = state.FindField == app::FindFocus::kReplace;

  // "…" while a big text is still being counted.
  std::string counter = "0/0";
  if (!state.Prompt.empty() && state.FindTotal < 0) {
    counter = "…";
  } else if (!state.Prompt.empty() && state.FindTotal > 0 && state.ResultIndex >= 0) {
    // ResultIndex counts from 0, so index 4 of 12 shows "5/12". Without a current result the
    // counter stays "0/0", even if matches were counted.
    counter = std::to_string(state.ResultIndex + 1) + "/" + std::to_string(state.FindTotal);
  }
  const std::string tail = " " + counter + "  ↑ ↓ × ";
  // The field gets what the two-cell toggle and the tail leave: 58 - 2 - 12 = 44 for "0/0".
  const int64_t t = std::max<int64_t>(1, o - 2 - runes(tail));

  appendMove(out, 3, x0 + 1);
  out += bg.Raised;
  out += pal.Cyan;
  out += style::kBold;
  out += state.FindExpanded ? "⌄ " : "› ";
  fieldStyle(out, !replaceActive, theme);
  out += terminal::Fill(
      state.Prompt.empty() ? std::string_view("Find") : std::string_view(state.Prompt), fit(t));
  out += bg.Raised;
  out += pal.MutedRaised;
  out += tail;
  out += kReset;

  // With x0 62, t 44 and "0/0", k is 111, which puts the arrows at columns 115 and 117 and the
  // cross at 119. Changing the spacing in `tail` shifts these offsets.
  const int64_t k = x0 + 2 + t + runes(counter);
  res.Hits.push_back({app::FindAction::kToggle, 3, x0 + 1, x0 + 2});
  res.Hits.push_back({app::FindAction::kFind, 3, x0 + 3, x0 + 2 + t});
  res.Hits.push_back({app::FindAction::kPrevious, 3, k + 4, k + 4});
  res.Hits.push_back({app::FindAction::kNext, 3, k + 6, k + 6});
  res.Hits.push_back({app::FindAction::kClose, 3, k + 8, k + 8});

  int64_t cursorRow = 3;
  // Follows the prompt's last character but stops on the field's last cell when the prompt is
  // longer than the field.
  int64_t cursorCol = x0 + 3 + std::min(runes(state.Prompt), std::max<int64_t>(0, t - 1));

  if (state.FindExpanded) {
    // Two leading blanks and the eight cells of " ↵  all " make up the 10, and the hit offsets
    // from k2 follow that text.
    const int64_t n = std::max<int64_t>(1, o - 10);
    appendMove(out, 4, x0 + 1);
    out += bg.Raised;
    out += "  ";
    fieldStyle(out, replaceActive, theme);
    out += terminal::Fill(state.FindReplace.empty() ? std::string_view("Replace")
                                                    : std::string_view(state.FindReplace),
                          fit(n));
    out += bg.Raised;
    out += pal.MutedRaised;
    out += " ↵  all ";
    out += kReset;
    const int64_t k2 = x0 + 2 + n;
    res.Hits.push_back({app::FindAction::kReplaceField, 4, x0 + 3, k2});
    res.Hits.push_back({app::FindAction::kReplace, 4, k2 + 2, k2 + 2});
    res.Hits.push_back({app::FindAction::kReplaceAll, 4, k2 + 5, k2 + 7});
    if (replaceActive) {
      cursorRow = 4;
      cursorCol = x0 + 3 + std::min(runes(state.FindReplace), std::max<int64_t>(0, n - 1));
    }
  }

  appendMove(out, cursorRow, std::min(cursorCol, columns));
  out += style::kShowCursor;
  return res;
}

}  // namespace render
