/*
 * Builds two rows of styled terminal text and, in the same pass, the 1-based inclusive column
 * spans that mouse clicks are matched against. Both functions append to the result's Text while a
 * running column count decides what still fits, where each span lies and how much padding ends the
 * row. Text and count must therefore advance together: anything drawn without being counted shifts
 * every later span.
 */
#include "render/toolbar.h"

#include <algorithm>
#include <array>

#include "render/frame.h"
#include "render/style.h"
#include "terminal/terminal.h"
#include "textwidth/textwidth.h"

namespace render {

using style::appendSpaces;
using style::kBold;
using style::kDim;
using style::kReset;

namespace {

// The span member pointer ties a label to the result field that receives its columns, so one loop
// can fill all the fields.
struct ToolbarItem {
  std::string_view label;
  app::InputMode mode;
  app::Span ToolbarResult::*span;
};

// Array order is screen order. Widths are taken from the byte length of the labels, so a label
// must stay ASCII.
constexpr std::array<ToolbarItem, 5> kToolbarItems = {{
    {"VOK", app::mode::kSettings, &ToolbarResult::Brand},
    {"File", app::mode::kFileMenu, &ToolbarResult::File},
    {"Edit", app::mode::kEditMenu, &ToolbarResult::Edit},
    {"View", app::mode::kViewMenu, &ToolbarResult::View},
    {"Help", app::mode::kHelpMenu, &ToolbarResult::Help},
}};

}  // namespace

ToolbarResult RenderToolbar(const app::State& state, const config::Config&, const terminal::Theme& theme,
                            int64_t width) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  ToolbarResult res;
  std::string& out = res.Text;
  out += bg.Panel;
  out += pal.Muted;
  // The next free column, counted from 1. With enough width the first label takes columns 2 to 4,
  // col becomes 5, and after a gap of 3 the second takes 8 to 11.
  int64_t col = 1;
  for (size_t i = 0; i < kToolbarItems.size(); ++i) {
    const ToolbarItem& item = kToolbarItems[i];
    const int64_t gap = i == 0 ? 1 : 3;
    const auto len = static_cast<int64_t>(item.label.size());
    // A label that does not fit on a narrow screen is left out (and hits
    // nothing) rather than drawn past the last column.
    if (col + gap + len - 1 > width) break;
    appendSpaces(out, gap);
    col += gap;
    if (state.Mode == item.mode) {
      out += pal.Cyan;
      out += kBold;
    }
    out += item.label;
    // The reset also drops the panel colours, so they are set again for the next gap and the final
    // padding.
    out += kReset;
    out += bg.Panel;
    out += pal.Muted;
    res.*(item.span) = app::Span{col, col + len - 1};
    col += len;
  }
  appendSpaces(out, width - col + 1);
  out += kReset;
  return res;
}

TabsResult RenderTabs(const app::State& state, const config::Config& cfg, const terminal::Theme& theme,
                      int64_t width, int64_t treeWidth, std::string_view treeRoot) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  TabsResult res;
  std::string& out = res.Text;
  out += bg.TabRow;
  out += pal.Muted;

  const std::string_view arrow = cfg.FileTree ? "≪" : "≫";
  int64_t b = 0;
  if (treeWidth < 1) {
    out += ' ';
    out += bg.TabRow;
    out += pal.Muted;
    out += arrow;
    out += ' ';
    out += bg.TabRow;
    out += pal.Muted;
    res.TreeLabel = {1, 3};
    b = 3;
  } else {
    const int g = static_cast<int>(std::max<int64_t>(0, treeWidth - 3));
    out += bg.Canvas;
    out += pal.Cyan;
    out += kBold;
    out += ' ';
    out += terminal::Fill(terminal::ClipTail(treeRoot, g), g);
    out += kReset;
    out += bg.TabRow;
    out += pal.Muted;
    out += ' ';
    out += arrow;
    out += ' ';
    // Covers the space, arrow and space that end the header. A treeWidth of 30 gives g = 27, text
    // up to column 28, and this span at 29 to 31.
    res.TreeLabel = {std::max<int64_t>(1, treeWidth - 1), treeWidth + 1};
    b = treeWidth + 1;
  }

  int64_t used = 0;
  const auto count = static_cast<int64_t>(state.Tabs.size());
  for (int64_t i = 0; i < count; ++i) {
    const int64_t remaining = width - b - used;
    if (remaining < 6) break;
    int64_t budget = std::min<int64_t>(remaining, 28);
    const auto& buf = state.Tabs[static_cast<size_t>(i)];
    std::string name = terminal::SanitizeControls(buf ? buf->Name() : std::string("Untitled"));
    std::string marks;
    if (buf && buf->Dirty) marks += " ◉";
    if (buf && (buf->ExternalChange || buf->ExternalMissing)) marks += " !";
    budget -= textwidth::StringWidth(marks);
    // The 5 columns are the separator, the space before the name and the three of the closing " ×
    // ". A budget of 28 with one two-column mark leaves 21 for the name.
    const int64_t room = budget - 5;
    if (textwidth::StringWidth(name) > room) {
      const int64_t tail = std::min<int64_t>(room / 2, nameTailWidth(name));
      name = terminal::ClipMiddle(name, static_cast<int>(room), static_cast<int>(tail));
    }
    const std::string label = " " + name + marks + " × ";
    const int64_t labelWidth = textwidth::StringWidth(label);
    const int64_t sep = i > 0 ? 1 : 0;

    out += bg.TabRow;
    if (sep) out += ' ';
    if (i == state.Active) {
      if (state.TabsFocused) {
        out += bg.Cyan;
        out += pal.Ink;
      } else {
        out += bg.Canvas;
        out += pal.Ink;
        out += kBold;
      }
    } else {
      out += bg.TabIdle;
      out += kDim;
      out += pal.Ink;
    }
    out += label;
    out += kReset;
    out += bg.TabRow;

    app::TabHit hit;
    hit.Index = i;
    // With b = 3, a first label 7 columns wide spans 4 to 10 and its × sits at 9, just before the
    // trailing space. The next tab starts at 12, since its separator belongs to no hit.
    hit.Start = b + sep + used + 1;
    hit.End = b + sep + used + labelWidth;
    hit.Close = hit.End - 1;
    res.Hits.push_back(hit);
    used += sep + labelWidth;
  }
  appendSpaces(out, width - b - used);
  out += kReset;
  return res;
}

}  // namespace render
