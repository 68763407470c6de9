/*
 * Draws the explorer panel in the left columns and records where clicks land. Each body row takes
 * one entry at TreeScroll plus the row number and fills tw - 1 cells, followed by a separator in
 * column tw that doubles as the scroll bar. Hit columns are computed apart from the text, so a
 * change in the width of either must be made in both. Row styles are settled in order of priority,
 * the last assignment winning.
 */
#include "render/explorer.h"

#include <algorithm>
#include <array>

#include "render/style.h"
#include "terminal/terminal.h"
#include "textwidth/textwidth.h"

namespace render {

using style::appendMove;
using style::appendSpaces;
using style::kBold;
using style::kDim;
using style::kReset;
using style::kUnderline;

namespace {

struct Thumb {
  int64_t start = 0;
  int64_t length = 0;  // 0: no thumb
  bool covers(int64_t j) const { return length > 0 && j >= start && j < start + length; }
};

// The thumb's length is the visible share of the list and its start follows the scroll. With 40
// entries, 20 rows and scroll 20, the length is 10 and the start 10, which touches the bottom. A
// scroll out of range is clamped into the track.
Thumb thumbFor(int64_t entries, int64_t bodyRows, int64_t scroll) {
  Thumb t;
  if (entries <= bodyRows || bodyRows <= 0) return t;
  t.length = std::max<int64_t>(1, bodyRows * bodyRows / entries);
  t.start = scroll * (bodyRows - t.length) / std::max<int64_t>(1, entries - bodyRows);
  t.start = std::max<int64_t>(0, std::min(t.start, bodyRows - t.length));
  return t;
}

struct SortSegment {
  std::string_view label;
  std::string_view mode;  // empty for the separators' neighbours' order names
  bool separator;
  int64_t index;  // position in the keyboard order, -1 for separators
};

// The labels take 2 + 1 + 3 + 1 + 2 = 9 cells. renderExplorer reserves exactly that much and
// hard-codes the click columns, so a changed label needs changes there too.
constexpr std::array<SortSegment, 5> kSortSegments = {{
    {"Az", "", false, 0},
    {"|", "", true, -1},
    {"ext", "ext", false, 1},
    {"|", "", true, -1},
    {"tm", "modified", false, 2},
}};

void appendSortControl(const app::State& state, const config::Config& cfg,
                       const terminal::Theme& theme, bool focusedRow, std::string& out) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  for (const SortSegment& seg : kSortSegments) {
    std::string_view segBg = focusedRow ? bg.Cyan : bg.Canvas;
    std::string segStyle;
    if (seg.separator) {
      segStyle = focusedRow ? pal.Ink : std::string(kDim) + pal.Ink;
    } else {
      // The mode is compared with the configured text as it is, so a value matching none of the
      // segments highlights none.
      const bool current = cfg.TreeSort == seg.mode;
      const bool keyFocus = state.TreeSortFocused && state.TreeSortIndex == seg.index;
      if (keyFocus || focusedRow) {
        if (keyFocus) segBg = bg.Cyan;
        segStyle = pal.Ink;
        if (current) {
          segStyle += kBold;
          segStyle += kUnderline;
        }
      } else if (current) {
        segStyle = pal.Blue + std::string(kBold);
      } else {
        segStyle = std::string(kDim) + pal.Ink;
      }
    }
    // Each segment starts from a reset, otherwise bold, underline or dim would carry over from its
    // neighbour. That also clears the background, so it is set again.
    out += kReset;
    out += segBg;
    out += segStyle;
    out += seg.label;
  }
}

}  // namespace

void renderExplorer(const app::State& state, const config::Config& cfg, const Frame& frame,
                    std::string& out, FrameResult& result) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t top = topRow(frame);
  const int64_t tw = frame.TreeWidth;
  const auto entryCount = static_cast<int64_t>(frame.TreeEntries.size());
  const Thumb thumb = thumbFor(entryCount, frame.BodyRows, state.TreeScroll);
  // The two arms of the conditional yield a temporary string; binding it to a const reference
  // keeps it alive until the function returns.
  const std::string& activeFile = frame.Buffer ? frame.Buffer->Filename : std::string();

  for (int64_t j = 0; j < frame.BodyRows; ++j) {
    const int64_t r = top + j + 1;
    appendMove(out, r, 1);
    out += bg.Canvas;
    // Built before the row's content because each of the three ways through the loop ends by
    // appending it.
    std::string separator = bg.Canvas;
    separator += thumb.covers(j) ? pal.Ink : pal.Muted;
    separator += "│";
    separator += kReset;

    const int64_t index = state.TreeScroll + j;
    if (index < 0 || index >= entryCount) {
      appendSpaces(out, tw - 1);
      out += kReset;
      out += separator;
      continue;
    }
    const filetree::Entry& entry = frame.TreeEntries[static_cast<size_t>(index)];
    // The placeholder's Rel starts with a NUL byte, which no file name can hold, so a real entry
    // cannot match. This row records no hit.
    if (entry.Rel == newFilePlaceholderRel()) {
      out += bg.Cyan;
      out += pal.Ink;
      out += terminal::Fill("+ " + terminal::SanitizeControls(entry.Name) + "▌",
                            static_cast<int>(tw - 1));
      out += kReset;
      out += separator;
      continue;
    }

    const bool parentRow = entry.Rel == "..";
    std::string_view marker = "  ";
    if (parentRow) {
      marker = "▴ ";
    } else if (entry.IsDir) {
      marker = entry.Collapsed ? "▸ " : "▾ ";
    }
    const bool selected = state.TreeFocused && index == state.TreeSelection;
    const bool actionTarget = selected && !parentRow && state.Mode != app::mode::kSaveAs;

    std::string prefix;
    // Indentation stops growing at depth 8, or 16 cells, so deep entries keep some room for the
    // name.
    for (int64_t d = 0; d < std::min<int64_t>(entry.Depth, 8); ++d) prefix += "  ";
    prefix += marker;
    std::string name = terminal::SanitizeControls(entry.Name);
    // What is left after the separator, the action icon if shown, and the prefix: a selected file
    // at depth 1 in a 24-column panel has 24 - 1 - 1 - 4 = 18 cells.
    const int64_t room = tw - 1 - (actionTarget ? 1 : 0) - textwidth::StringWidth(prefix);
    if (textwidth::StringWidth(name) > room) {
      // The kept ending may use at most half the room, so the start of a long name stays visible
      // too.
      const int64_t tail = std::min<int64_t>(room / 2, nameTailWidth(name));
      name = terminal::ClipMiddle(name, static_cast<int>(room), static_cast<int>(tail));
    }

    std::string entryStyle = pal.Muted;
    if (!entry.IsDir) {
      const bool previewable = (cfg.OpenDocumentRendered && isDocumentPreviewName(entry.Name)) ||
                               (cfg.ExperimentalImagePreview && isImagePreviewName(entry.Name));
      if (isBinaryName(entry.Name) && !previewable) entryStyle = std::string(kDim) + pal.Muted;
      // Overrides the dim style of binary files, and is itself overridden by the selection below.
      // The order of these assignments matters.
      if (frame.Buffer && !entry.Path.empty() && entry.Path == activeFile)
        entryStyle = pal.Cyan + std::string(kBold);
    }
    if (selected) entryStyle = bg.Cyan + pal.Ink;

    const std::string text = prefix + name;
    out += entryStyle;
    // The control needs 9 cells plus a blank after the text; in a narrower panel the row is drawn
    // like any other, with no sort hits.
    if (parentRow && textwidth::StringWidth(text) + 1 <= tw - 10) {
      out += terminal::Fill(text, static_cast<int>(tw - 10));
      appendSortControl(state, cfg, frame.Theme, selected, out);
      result.TreeSortHits.push_back(app::TreeSortHit{r, tw - 9, tw - 8, ""});
      result.TreeSortHits.push_back(app::TreeSortHit{r, tw - 6, tw - 4, "ext"});
      result.TreeSortHits.push_back(app::TreeSortHit{r, tw - 2, tw - 1, "modified"});
    } else if (actionTarget) {
      out += terminal::Fill(text, static_cast<int>(tw - 2));
      out += kBold;
      out += "⋯";
      result.TreeIconHit = app::MenuHit{0, r, tw - 1, tw - 1};
    } else {
      out += terminal::Fill(text, static_cast<int>(tw - 1));
    }
    out += kReset;
    out += separator;
    // Spans the whole row, so it overlaps the sort and icon hits recorded for the same row.
    result.TreeHits.push_back(app::TreeHit{r, 1, tw - 1, entry.Rel, entry.Path, entry.IsDir});
  }
}

}  // namespace render
