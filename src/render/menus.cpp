/*
 * Appends popup menus and the theme list to the frame's output and records the cells each
 * choosable row covers, so a click can be matched to an item. renderMenuOverlay derives column,
 * width and row from the mode and the toolbar labels, then drawMenuList scrolls and paints the
 * items. When the frame has parent items, the parent menu is drawn first and the submenu or theme
 * list opens beside it; that order matters, as later text covers earlier text where the two
 * overlap.
 */
#include "render/menus.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/utf8.h"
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

// Where the settings menu sits; submenus and the theme list open beside it.
struct ParentPlace {
  int64_t x = 1;
  int64_t w = 1;
};

// Uses the same numbers as the settings branch of renderMenuOverlay (margin 30, width 28), so the
// menu stays in place when it becomes a parent. With 80 columns and the label at 70, x is 50 and
// the menu covers columns 50 to 77.
ParentPlace settingsPlace(const Frame& frame, const ToolbarResult& toolbar) {
  const int64_t c = frame.Columns;
  ParentPlace p;
  const int64_t leftmost = std::max<int64_t>(1, c - 30);
  p.x = toolbar.Brand.Start >= 1 ? std::min(leftmost, toolbar.Brand.Start) : leftmost;
  p.w = std::min(c - p.x + 1, int64_t{28});
  return p;
}

// Draws the parent menu of an open submenu and returns where it is.
ParentPlace drawParent(std::string& out, const Frame& frame, const ToolbarResult& toolbar) {
  const ParentPlace p = settingsPlace(frame, toolbar);
  // No hits are collected: a hit carries just an item index, so a parent row could not be told
  // from a row of the submenu.
  drawMenuList(out, frame.ParentItems, p.x, p.w, 2, frame.ParentIndex, frame.Rows, nullptr,
               frame.Theme);
  return p;
}

}  // namespace

void drawMenuList(std::string& out, const std::vector<app::MenuItem>& items, int64_t x, int64_t w,
                  int64_t row, int64_t selected, int64_t screenRows,
                  std::vector<app::MenuHit>* hits, const terminal::Theme& theme) {
  const auto& pal = theme.Palette;
  const auto& bg = theme.Background;
  const auto count = static_cast<int64_t>(items.size());
  // Rows from `row` to the one above the last screen row, but at least 3 on a tiny screen.
  const int64_t visible = std::max<int64_t>(3, screenRows - row);
  int64_t first = 0;
  // Keeps the selected item near the middle, without scrolling past either end. With 40 items, 22
  // visible and item 30 selected, 30 - 11 = 19 is clamped to 18, so items 18 to 39 show.
  if (count > visible) first = std::clamp<int64_t>(selected - visible / 2, 0, count - visible);
  const int64_t last = std::min(count, first + visible);  // one past the last drawn item
  for (int64_t i = first; i < last; ++i) {
    const app::MenuItem& item = items[static_cast<size_t>(i)];
    const int64_t r = row + (i - first);
    appendMove(out, r, x);
    // An item without an action is a separator: it gets a rule and no hit, but still counts in the
    // numbering, so hit indexes match `items`.
    if (!item.Run) {
      out += bg.Raised;
      out += pal.MutedRaised;
      if (w >= 2) {
        out += ' ';
        for (int64_t k = 0; k < w - 2; ++k) out += "─";
      }
      out += ' ';
      out += kReset;
      continue;
    }
    const std::string left = " " + terminal::SanitizeControls(item.Label);
    std::string right;
    // Arrows on the edge rows replace the item's hint and tell that the list goes on in that
    // direction.
    if (i == first && first > 0) {
      right = "↑ ";
    } else if (i == last - 1 && last < count) {
      right = "↓ ";
    } else if (!item.Hint.empty()) {
      right = terminal::SanitizeControls(item.Hint) + " ";
    }
    // Pushes the hint to the right edge: " Save" and "Ctrl+S " in 24 columns leave a gap of 12. At
    // least one space parts a long label from its hint.
    const int64_t gap = std::max<int64_t>(1, w - runes(left) - runes(right));
    if (i == selected) {
      out += bg.Cyan;
      out += pal.Ink;
    } else {
      out += bg.Raised;
      out += pal.MutedRaised;
    }
    out += terminal::Fill(left + std::string(static_cast<size_t>(gap), ' ') + right, fit(w));
    out += kReset;
    if (hits != nullptr) hits->push_back(app::MenuHit{i, r, x, x + w - 1});
  }
}

bool IsMenuMode(app::InputMode m) {
  // Each mode here has a branch in renderMenuOverlay that sets its place; a mode without one would
  // keep the starting width of 1.
  static constexpr std::array<app::InputMode, 10> kMenus = {
      mode::kFileMenu, mode::kSettings, mode::kExperimental, mode::kPreferences, mode::kViewMenu,
      mode::kEditMenu, mode::kHelpMenu, mode::kShortcuts,    mode::kTerminalMap, mode::kTreeMenu};
  return std::find(kMenus.begin(), kMenus.end(), m) != kMenus.end();
}

void renderMenuOverlay(const app::State& state, std::string& out, FrameResult& result,
                       const Frame& frame, const ToolbarResult& toolbar) {
  const app::InputMode m = state.Mode;
  const int64_t c = frame.Columns;
  const auto count = static_cast<int64_t>(frame.MenuItems.size());
  int64_t x = 1;
  int64_t w = 1;
  int64_t row = 2;
  // A menu hangs from its toolbar label, moved left as far as it must to
  // stay on screen; a label a narrow screen leaves out anchors nothing.
  auto anchored = [&](int64_t margin, int64_t anchor, int64_t width) {
    const int64_t leftmost = std::max<int64_t>(1, c - margin);
    x = anchor >= 1 ? std::min(leftmost, anchor) : leftmost;
    // Narrows the menu when it would pass the last column: a File label at column 70 of 80 gives x
    // = 58 and a width of 23 instead of 24.
    w = std::min(c - x + 1, width);
  };
  if (m == mode::kFileMenu) {
    anchored(22, toolbar.File.Start, 24);
  } else if (m == mode::kSettings || m == mode::kPreferences || m == mode::kExperimental) {
    anchored(30, toolbar.Brand.Start, 28);
  } else if (m == mode::kViewMenu) {
    anchored(34, toolbar.View.Start, 32);
  } else if (m == mode::kEditMenu) {
    anchored(30, toolbar.Edit.Start, 28);
  } else if (m == mode::kHelpMenu || m == mode::kTerminalMap) {
    anchored(36, toolbar.Help.Start, 34);
  } else if (m == mode::kShortcuts) {
    int64_t widest = 0;
    for (const app::MenuItem& item : frame.MenuItems) {
      widest =
          std::max<int64_t>(widest, textwidth::StringWidth(terminal::SanitizeControls(item.Label)));
    }
    // Sized to the widest label plus two columns and centred: 40 cells on 80 columns give w = 42
    // and x = 20, with 19 columns free on each side.
    w = std::min(c - 2, widest + 2);
    x = (c - w) / 2 < 1 ? 1 : (c - w) / 2 + 1;
  } else if (m == mode::kTreeMenu) {
    anchored(22, frame.TreeMenuOnEmpty ? 3 : frame.TreeWidth + 2, 20);
    // Opens at the clicked entry's row but moves up when the list is too long to fit below: with
    // 24 rows and 8 items the lowest start is 15. It never starts above row 2.
    row = std::max<int64_t>(
        2, std::min(state.TreeMenuRow, std::max<int64_t>(2, frame.Rows - count - 1)));
  }
  if (!frame.ParentItems.empty()) {
    const ParentPlace p = drawParent(out, frame, toolbar);
    // Replaces the column and row chosen above but keeps the width. The submenu starts right of
    // the parent, or further left over it when the screen is too narrow; its row is that of the
    // parent item, as the parent's list begins at row 2.
    x = std::max<int64_t>(1, std::min(c - w + 1, p.x + p.w));
    row = std::max<int64_t>(
        2, std::min(frame.ParentIndex + 2, std::max<int64_t>(2, frame.Rows - count - 1)));
  }
  drawMenuList(out, frame.MenuItems, x, w, row, state.FileMenuIndex, frame.Rows,
               &result.FileMenuHits, frame.Theme);
}

void renderThemeList(const app::State& state, std::string& out, FrameResult& result,
                     const Frame& frame, const ToolbarResult& toolbar) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const auto& themes = terminal::Themes();
  const int64_t c = frame.Columns;
  const auto count = static_cast<int64_t>(themes.size());
  // Column 28 when there is no parent menu, less on narrow screens: 40 columns give x = 20 and a
  // width of 21.
  int64_t x = std::min<int64_t>(std::max<int64_t>(1, c - 20), 28);
  const int64_t w = std::min<int64_t>(c - x + 1, 22);
  int64_t first = 2;
  if (!frame.ParentItems.empty()) {
    const ParentPlace p = drawParent(out, frame, toolbar);
    x = std::max<int64_t>(1, std::min(c - w + 1, p.x + p.w));
    first = std::max<int64_t>(
        2, std::min(frame.ParentIndex + 2, std::max<int64_t>(2, frame.Rows - count - 1)));
  }
  for (int64_t k = 0; k < count; ++k) {
    const bool current = k == state.ThemeIndex;
    const int64_t r = first + k;
    appendMove(out, r, x);
    if (current) {
      out += bg.Cyan;
      out += pal.Ink;
    } else {
      out += bg.Raised;
      out += pal.MutedRaised;
    }
    // The tick and the space in its place are both one cell wide, so the labels line up.
    out += terminal::Fill(
        std::string(" ") + (current ? "✓" : " ") + "  " + themes[static_cast<size_t>(k)].Label,
        fit(w));
    out += kReset;
    result.ThemeHits.push_back(app::MenuHit{k, r, x, x + w - 1});
  }
}

}  // namespace render
