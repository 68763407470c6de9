// Colour themes: the escape strings every renderer prints.
//
// A theme is a named Palette (foregrounds) plus Background. The current theme
// is the one piece of global state here: renderers read it while they build a
// frame, and only ApplyTheme changes it, so a theme change shows on the next
// frame without anything being passed around.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// Foreground colours, each a complete escape string.
struct Palette {
  std::string Ink;          // normal text
  std::string Muted;        // line numbers, comments, secondary text
  std::string Cyan;         // accents, active items, headings
  std::string Blue;         // keywords, current sort label
  std::string Green;        // string literals
  std::string Amber;        // code spans, other find matches
  std::string Rose;
  std::string MutedRaised;  // secondary text on raised surfaces; empty means Muted
};

// Background colours, each a complete escape string.
struct Background {
  std::string Canvas;   // editor body and panels
  std::string Panel;    // toolbar; the colour the screen is cleared with
  std::string Raised;   // status line, menus, popups, other find matches
  std::string Cyan;     // selection, current match, focused items
  std::string TabRow;   // tab strip
  std::string TabIdle;  // inactive tabs
};

struct Theme {
  std::string Name;   // the value kept in the settings
  std::string Label;  // shown in the theme menu
  terminal::Palette Palette;
  terminal::Background Background;
};

// The built-in themes in menu order; built on first use, never changed.
const std::vector<Theme>& Themes();

// The active theme: its Name, Palette (MutedRaised always filled in) and
// Background. Before any ApplyTheme it is the "terminal" theme.
const Theme& Current();

// Makes the theme with exactly this Name active and returns the Name applied;
// an unknown or empty name applies "terminal".
std::string ApplyTheme(std::string_view name);

}  // namespace terminal
