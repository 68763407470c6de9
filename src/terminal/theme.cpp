/*
 * Builds a fixed list of colour themes as ready-made escape strings and holds one of them as the
 * active theme. The list is made once, on the first call that needs it, and stays unchanged.
 * Activating a theme copies its entry, fills in a missing raised-surface colour, and overwrites
 * the single active object that readers see by reference. Lookups that find no match end at the
 * "terminal" entry.
 */
#include "terminal/theme.h"

#include <cstdio>

namespace terminal {
namespace {

struct Rgb {
  int r, g, b;
};

// The longest result for components in 0..255, such as ESC[38;2;255;255;255m, is 19 characters
// plus the terminator, so it fits in buf.
std::string rgb(Rgb c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\033[38;2;%d;%d;%dm", c.r, c.g, c.b);
  return buf;
}

std::string rgbBg(Rgb c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\033[48;2;%d;%d;%dm", c.r, c.g, c.b);
  return buf;
}

// A 24-bit theme; MutedRaised stays empty and becomes Muted when applied.
Theme trueColour(std::string name, std::string label, Rgb ink, Rgb muted, Rgb cyan, Rgb blue,
                 Rgb green, Rgb amber, Rgb rose, Rgb canvas, Rgb panel, Rgb raised, Rgb cyanBg,
                 Rgb tabRow, Rgb tabIdle) {
  // Both aggregates are filled by position, and the colours share one type, so swapped arguments
  // would still compile. Keep this order in step with the fields of Palette and Background.
  return Theme{
      std::move(name),
      std::move(label),
      Palette{rgb(ink), rgb(muted), rgb(cyan), rgb(blue), rgb(green), rgb(amber), rgb(rose), ""},
      Background{rgbBg(canvas), rgbBg(panel), rgbBg(raised), rgbBg(cyanBg), rgbBg(tabRow),
                 rgbBg(tabIdle)},
  };
}

std::vector<Theme> buildThemes() {
  std::vector<Theme> themes;
  // The terminal's own 16 colours, so it follows the user's terminal scheme.
  themes.push_back(Theme{
      "terminal",
      "Terminal (no theme)",
      Palette{"\033[39m", "\033[37m", "\033[36m", "\033[34m", "\033[32m", "\033[33m", "\033[31m",
              "\033[39m"},
      Background{"\033[49m", "\033[49m", "\033[100m", "\033[44m", "\033[40m", "\033[100m"},
  });
  // The first triple is the ink: {209, 213, 219} becomes ESC[38;2;209;213;219m.
  themes.push_back(trueColour("midnight", "Midnight", {209, 213, 219}, {105, 113, 126},
                              {95, 211, 224}, {125, 165, 255}, {132, 198, 145}, {229, 192, 123},
                              {224, 108, 117}, {15, 17, 21}, {20, 23, 28}, {29, 33, 40},
                              {37, 110, 120}, {7, 8, 10}, {11, 13, 16}));
  themes.push_back(trueColour("catppuccin", "Catppuccin", {205, 214, 244}, {127, 132, 156},
                              {203, 166, 247}, {137, 180, 250}, {166, 227, 161}, {249, 226, 175},
                              {243, 139, 168}, {30, 30, 46}, {24, 24, 37}, {49, 50, 68},
                              {69, 71, 90}, {17, 17, 27}, {24, 24, 37}));
  themes.push_back(trueColour("tokyo-night", "Tokyo Night", {192, 202, 245}, {86, 95, 137},
                              {125, 207, 255}, {122, 162, 247}, {158, 206, 106}, {224, 175, 104},
                              {247, 118, 142}, {26, 27, 38}, {22, 22, 30}, {41, 46, 66},
                              {53, 75, 108}, {13, 13, 19}, {19, 20, 28}));
  themes.push_back(trueColour("gruvbox", "Gruvbox", {235, 219, 178}, {146, 131, 116},
                              {142, 192, 124}, {131, 165, 152}, {184, 187, 38}, {250, 189, 47},
                              {251, 73, 52}, {40, 40, 40}, {50, 48, 47}, {60, 56, 54},
                              {69, 89, 60}, {20, 20, 20}, {29, 29, 29}));
  themes.push_back(trueColour("paper", "Paper", {47, 52, 55}, {123, 125, 118}, {26, 125, 140},
                              {54, 99, 165}, {71, 128, 85}, {166, 116, 31}, {170, 63, 71},
                              {250, 249, 245}, {239, 237, 230}, {225, 222, 213}, {194, 222, 224},
                              {214, 211, 202}, {232, 229, 222}));
  return themes;
}

// Searches by name, so "terminal" need not stay first in the list. The fallback to front() needs a
// list that is not empty.
const Theme& defaultTheme() {
  const std::vector<Theme>& themes = Themes();
  for (const Theme& t : themes) {
    if (t.Name == "terminal") return t;
  }
  return themes.front();
}

// The theme as it becomes active: MutedRaised falls back to Muted.
Theme activated(const Theme& t) {
  Theme active = t;
  if (active.Palette.MutedRaised.empty()) active.Palette.MutedRaised = active.Palette.Muted;
  return active;
}

// Initialised on the first call, which also builds the theme list through defaultTheme().
Theme& current() {
  static Theme active = [] {
    Theme t = activated(defaultTheme());
    t.Name = "terminal";
    return t;
  }();
  return active;
}

}  // namespace

const std::vector<Theme>& Themes() {
  static const std::vector<Theme> themes = buildThemes();
  return themes;
}

// The reference stays valid across ApplyTheme but then shows the new theme, so views into its
// strings must not be kept over a change.
const Theme& Current() { return current(); }

// The match is case-sensitive: "midnight" is found, while "Midnight" is a label and leaves the
// default chosen.
std::string ApplyTheme(std::string_view name) {
  const Theme* chosen = &defaultTheme();
  for (const Theme& t : Themes()) {
    if (t.Name == name) {
      chosen = &t;
      break;
    }
  }
  // chosen points into the list and name is no longer read here, so a caller may pass
  // Current().Name itself.
  current() = activated(*chosen);
  return chosen->Name;
}

}  // namespace terminal
