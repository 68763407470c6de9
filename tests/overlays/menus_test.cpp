/*
 * Checks the file menu and the theme menu by passing named keys straight to their handlers. The
 * file menu receives its rows with each call and keeps just the selected index and the mode in the
 * shared state. The theme menu applies a theme as soon as it is selected, so the tests follow the
 * harness's list of applied themes and its list of settings writes to tell a preview from a saved
 * choice.
 */
#include <gtest/gtest.h>

#include "overlays/fixture.h"

namespace overlays_test {
namespace {

TEST(FileMenu, SelectionSkipsRowsWithoutActionAndWraps) {
  Harness h;
  int ran = -1;
  // Each action stores its own row number, so ran tells which row was run.
  auto item = [&](int i) { return app::MenuItem{"Item", "", [&ran, i] { ran = i; }}; };
  const std::vector<app::MenuItem> items = {
      {"Heading", "", nullptr}, item(1), {"", "", nullptr}, item(3)};
  h.ovl->ShowFileMenu();
  EXPECT_EQ(h.state.Mode, app::mode::kFileMenu);
  h.state.FileMenuIndex = 3;
  const terminal::Key down = KeyNamed("down"), up = KeyNamed("up"), enter = KeyNamed("enter"),
                      esc = KeyNamed("escape");
  // Down from row 3 wraps to row 0, a heading without an action, and goes on to row 1.
  h.ovl->HandleFileMenu(items, down);
  EXPECT_EQ(h.state.FileMenuIndex, 1) << "from the last row past the heading to the second";
  h.ovl->HandleFileMenu(items, up);
  EXPECT_EQ(h.state.FileMenuIndex, 3) << "from the second row up to the last";
  h.ovl->HandleFileMenu(items, up);
  EXPECT_EQ(h.state.FileMenuIndex, 1) << "over the separator";

  // Enter leaves the menu before the action runs, so an action may open another mode.
  const std::vector<app::MenuItem> opener = {{"Find", "", [&h] { h.ovl->ShowFind(false); }}};
  h.state.FileMenuIndex = 0;
  // If the handler set the normal mode after the action, it would overwrite the find mode opened
  // here.
  h.ovl->HandleFileMenu(opener, enter);
  EXPECT_EQ(h.state.Mode, app::mode::kFind);

  // The mode is set by hand, since the enter before left the find prompt open.
  h.state.Mode = app::mode::kFileMenu;
  h.state.FileMenuIndex = 3;
  h.ovl->HandleFileMenu(items, enter);
  EXPECT_EQ(ran, 3);
  h.state.Mode = app::mode::kFileMenu;
  h.ovl->HandleFileMenu(items, esc);
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
}

// The search for a row with an action has to end even when there is none, and an empty list must
// not break the wrapping.
TEST(FileMenu, ListsWithoutAnyActionKeepTheSelection) {
  Harness h;
  h.state.FileMenuIndex = 0;
  h.ovl->HandleFileMenu({{"Heading", "", nullptr}}, KeyNamed("down"));
  EXPECT_EQ(h.state.FileMenuIndex, 0);
  h.ovl->HandleFileMenu({}, KeyNamed("up"));
  // Index 5 lies outside the empty list: enter runs nothing and still closes the menu.
  h.state.FileMenuIndex = 5;
  h.ovl->HandleFileMenu({}, KeyNamed("enter"));
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
}

// A name that is not in the list selects row 0, but ThemeOriginal keeps it as configured. Opening
// the menu also drops a pending confirmation.
TEST(ThemeMenu, OpensOnTheConfiguredTheme) {
  struct Case {
    const char* theme;
    int64_t index;
  } cases[] = {{"gruvbox", 4}, {"no-such-theme", 0}, {"terminal", 0}};
  for (const auto& c : cases) {
    Harness h;
    h.config.Theme = c.theme;
    h.state.Confirm = "quit";
    h.ovl->ShowThemeMenu();
    EXPECT_EQ(h.state.Mode, app::mode::kTheme);
    EXPECT_EQ(h.state.ThemeIndex, c.index) << c.theme;
    EXPECT_EQ(h.state.ThemeOriginal, c.theme);
    EXPECT_EQ(h.state.Confirm, "");
  }
}

TEST(ThemeMenu, PreviewsAsTheSelectionMovesAndEscapeRestores) {
  Harness h;
  h.ovl->ShowThemeMenu();
  // Six steps go once round the list from row 0, so the last one wraps back to "terminal".
  for (int i = 0; i < 6; ++i) h.ovl->HandleThemeMenu(KeyNamed("down"));
  EXPECT_EQ(h.applied, (std::vector<std::string>{"midnight", "catppuccin", "tokyo-night", "gruvbox",
                                                 "paper", "terminal"}));
  h.ovl->HandleThemeMenu(KeyNamed("up"));
  EXPECT_EQ(h.applied.back(), "paper");
  h.state.Message = "old";
  h.ovl->HandleThemeMenu(KeyNamed("escape"));
  // Escape applies the original theme again. The previews never touched the configuration, so
  // there is nothing to write.
  EXPECT_EQ(h.applied.back(), "terminal");
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
  EXPECT_EQ(h.state.Message, "");
  EXPECT_EQ(h.config.Theme, "terminal");
  EXPECT_TRUE(h.configSaves.empty());
}

TEST(ThemeMenu, EnterKeepsAndSavesTheTheme) {
  Harness h;
  h.ovl->ShowThemeMenu();
  // Selects row 3 without saving; the write comes with enter, once. The configuration stores the
  // theme's key, while the message shows its display name.
  h.ovl->PreviewTheme(3);
  h.ovl->HandleThemeMenu(KeyNamed("enter"));
  EXPECT_EQ(h.config.Theme, "tokyo-night");
  EXPECT_EQ(h.configSaves, (std::vector<std::string>{"tokyo-night"}));
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
  EXPECT_EQ(h.state.Message, "Theme: Tokyo Night");
}

// The chosen theme stays in the configuration in memory although the write failed, and the open
// menu lets the user try again or pick another.
TEST(ThemeMenu, AFailedSaveKeepsTheMenuOpen) {
  Harness h;
  h.saveError = base::Error::New("disk full");
  h.ovl->ShowThemeMenu();
  h.ovl->CommitTheme(1);
  EXPECT_EQ(h.state.Message, "Could not save theme: disk full");
  EXPECT_EQ(h.state.Mode, app::mode::kTheme);
  EXPECT_EQ(h.config.Theme, "midnight");
  h.ovl->CommitTheme(99);  // a stale click: nothing
  EXPECT_EQ(h.state.ThemeIndex, 1);
}

}  // namespace
}  // namespace overlays_test
