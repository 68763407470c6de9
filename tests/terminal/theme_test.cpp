/*
 * Pins the built-in colour themes down to the byte: their order, their labels and the escape
 * string in each colour slot, then what becomes current when a theme is applied by name. In the
 * table behind Themes(), MutedRaised is empty for every theme but "terminal"; applying a theme
 * fills it in for Current() and leaves the table alone. The active theme is state shared between
 * tests, so those reading Current() apply what they need first, except the one that checks the
 * starting state.
 */
#include "terminal/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::ApplyTheme;
using terminal::Current;
using terminal::Themes;

// fg(47, 52, 55) gives ESC[38;2;47;52;55m. The ";2;" marks a 24-bit colour and is what
// LeavesNoTrueColourBehind searches for.
std::string fg(int r, int g, int b) {
  return "\x1b[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m";
}
std::string bg(int r, int g, int b) {
  return "\x1b[48;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m";
}

// Flattens a theme into eight palette strings followed by six backgrounds. The rows of the
// expected table below use the same order, so both must change together.
std::vector<std::string> fields(const terminal::Theme& t) {
  const auto& p = t.Palette;
  const auto& b = t.Background;
  return {p.Ink,    p.Muted,   p.Cyan,  p.Blue, p.Green,  p.Amber,
          p.Rose,   p.MutedRaised, b.Canvas, b.Panel, b.Raised, b.Cyan,
          b.TabRow, b.TabIdle};
}

// Must stay the first test of this file: nothing has been applied yet when it
// runs on its own (ctest runs each test in a process of its own).
TEST(Theme, TerminalIsActiveBeforeAnyApply) {
  EXPECT_EQ(Current().Name, "terminal");
  EXPECT_EQ(Current().Palette.Ink, "\x1b[39m");
  EXPECT_EQ(Current().Background.Raised, "\x1b[100m");
}

TEST(Theme, BuiltInThemesInMenuOrder) {
  const std::vector<std::pair<std::string, std::string>> want = {
      {"terminal", "Terminal (no theme)"}, {"midnight", "Midnight"}, {"catppuccin", "Catppuccin"},
      {"tokyo-night", "Tokyo Night"},      {"gruvbox", "Gruvbox"},   {"paper", "Paper"}};
  // Stops here on a size mismatch, because the loop indexes Themes() by the size of want.
  ASSERT_EQ(Themes().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Themes()[i].Name, want[i].first);
    EXPECT_EQ(Themes()[i].Label, want[i].second);
  }
}

TEST(Theme, EveryThemeHasItsExactEscapeStrings) {
  // The first row uses the basic colour codes, with 39 and 49 for the default colours; the others
  // are 24-bit. The empty eighth string in those is the unset MutedRaised.
  const std::vector<std::vector<std::string>> want = {
      {"\x1b[39m", "\x1b[37m", "\x1b[36m", "\x1b[34m", "\x1b[32m", "\x1b[33m", "\x1b[31m", "\x1b[39m",
       "\x1b[49m", "\x1b[49m", "\x1b[100m", "\x1b[44m", "\x1b[40m", "\x1b[100m"},
      {fg(209, 213, 219), fg(105, 113, 126), fg(95, 211, 224), fg(125, 165, 255), fg(132, 198, 145),
       fg(229, 192, 123), fg(224, 108, 117), "", bg(15, 17, 21), bg(20, 23, 28), bg(29, 33, 40),
       bg(37, 110, 120), bg(7, 8, 10), bg(11, 13, 16)},
      {fg(205, 214, 244), fg(127, 132, 156), fg(203, 166, 247), fg(137, 180, 250), fg(166, 227, 161),
       fg(249, 226, 175), fg(243, 139, 168), "", bg(30, 30, 46), bg(24, 24, 37), bg(49, 50, 68),
       bg(69, 71, 90), bg(17, 17, 27), bg(24, 24, 37)},
      {fg(192, 202, 245), fg(86, 95, 137), fg(125, 207, 255), fg(122, 162, 247), fg(158, 206, 106),
       fg(224, 175, 104), fg(247, 118, 142), "", bg(26, 27, 38), bg(22, 22, 30), bg(41, 46, 66),
       bg(53, 75, 108), bg(13, 13, 19), bg(19, 20, 28)},
      {fg(235, 219, 178), fg(146, 131, 116), fg(142, 192, 124), fg(131, 165, 152), fg(184, 187, 38),
       fg(250, 189, 47), fg(251, 73, 52), "", bg(40, 40, 40), bg(50, 48, 47), bg(60, 56, 54),
       bg(69, 89, 60), bg(20, 20, 20), bg(29, 29, 29)},
      {fg(47, 52, 55), fg(123, 125, 118), fg(26, 125, 140), fg(54, 99, 165), fg(71, 128, 85),
       fg(166, 116, 31), fg(170, 63, 71), "", bg(250, 249, 245), bg(239, 237, 230), bg(225, 222, 213),
       bg(194, 222, 224), bg(214, 211, 202), bg(232, 229, 222)},
  };
  ASSERT_EQ(Themes().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(fields(Themes()[i]), want[i]) << Themes()[i].Name;
}

TEST(ApplyTheme, ActivatesByExactNameAndFallsBackToTerminal) {
  EXPECT_EQ(ApplyTheme("gruvbox"), "gruvbox");
  EXPECT_EQ(Current().Name, "gruvbox");
  EXPECT_EQ(Current().Palette.Ink, fg(235, 219, 178));
  EXPECT_EQ(Current().Background.Canvas, bg(40, 40, 40));

  for (const char* name : {"Gruvbox", "", "gruvbox ", "nonexistent"}) {
    // Applied before each bad name, so a failed lookup that merely kept the current theme would
    // show up as "midnight".
    ApplyTheme("midnight");
    EXPECT_EQ(ApplyTheme(name), "terminal") << name;
    EXPECT_EQ(Current().Name, "terminal");
    EXPECT_EQ(Current().Palette.Ink, "\x1b[39m");
  }
}

TEST(ApplyTheme, MutedRaisedFallsBackToMuted) {
  for (const terminal::Theme& t : Themes()) {
    ApplyTheme(t.Name);
    EXPECT_FALSE(Current().Palette.MutedRaised.empty()) << t.Name;
    // "terminal" is left out because it has its own MutedRaised, code 39, which differs from its
    // Muted, code 37.
    if (t.Name != "terminal") {
      EXPECT_EQ(Current().Palette.MutedRaised, Current().Palette.Muted) << t.Name;
    }
  }
  ApplyTheme("paper");
  EXPECT_EQ(Current().Palette.MutedRaised, fg(123, 125, 118));
  ApplyTheme("terminal");
  EXPECT_EQ(Current().Palette.MutedRaised, "\x1b[39m");
  EXPECT_EQ(Current().Background.Panel, "\x1b[49m");
  EXPECT_EQ(Current().Background.Panel, Current().Background.Canvas);
}

TEST(ApplyTheme, LeavesNoTrueColourBehind) {
  ApplyTheme("paper");
  ApplyTheme("terminal");
  // Looks through all fourteen strings, so a single slot still holding a colour from "paper"
  // fails.
  for (const std::string& f : fields(Current())) EXPECT_EQ(f.find(";2;"), std::string::npos) << f;
  // The table itself is untouched by applying.
  EXPECT_TRUE(Themes()[5].Palette.MutedRaised.empty());
}

}  // namespace
