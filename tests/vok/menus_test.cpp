// The popup menus driven by keys: reaching them, what their rows run, the
// settings switches behind them and the lists laid out for the screen.
#include "vok/fixture.h"
#include "vok/version.h"
#include "keys.h"

namespace vok::testing {
namespace {

using namespace testkeys;

// The helpers reach a menu with real keys but pick the row by its label, so a test survives rows
// being added or moved unless it also checks a row number.
class MenusTest : public AppTest {
 protected:
  // Opens the toolbar menu `steps` to the right of the settings menu.
  void openToolbarMenu(int steps) {
    // Clearing the mode and both focus flags gives the walk the same start whatever the test did
    // before. With a tab open the first Ctrl+Alt+Up stops at the tab strip, hence the second
    // press. From the settings, 1 step is File, 2 Edit, 3 View and 4 Help.
    app->state->Mode = app::mode::kNormal;
    app->state->TabsFocused = false;
    app->state->TreeFocused = false;
    type(kCtrlAltUp);
    if (app->state->Mode != app::mode::kSettings) type(kCtrlAltUp);
    // A failed assertion leaves only this helper; the test that called it goes on.
    ASSERT_EQ(st().Mode, app::mode::kSettings);
    for (int i = 0; i < steps; ++i) type(kRight);
  }
  // Moves to the row with `label` from the top and chooses it.
  void choose(const std::string& label) {
    // The label is matched as a substring and the first hit wins, so part of a label will do if no
    // earlier row contains it. The index is set directly and Enter then runs the row through the
    // normal key dispatch.
    std::vector<app::MenuItem> items = app->menus.viewMenuItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].Label.find(label) != std::string::npos) {
        st().FileMenuIndex = static_cast<int64_t>(i);
        type(kEnter);
        return;
      }
    }
    FAIL() << "no row " << label << " in " << st().Mode;
  }
  // at() throws for a row the menu lacks, so a menu that is too short fails the test instead of
  // reading past its end.
  std::string label(size_t row) { return app->menus.viewMenuItems().at(row).Label; }
  // What the program writes to the clipboard lands here instead.
  std::string& captureClipboard() {
    // The returned reference is to a fixture member, so it shows the latest copied text for as
    // long as the test runs.
    app->clipboard = [this](const std::string& text) {
      clipboardText = text;
      return base::Ok();
    };
    return clipboardText;
  }
  std::string clipboardText;
  // Reads the file on disk, which shows that a switch was saved and not just changed in memory.
  std::string settingsText() { return readFile(root + "/home/.config/vok/settings.json"); }
};

TEST_F(MenusTest, TheToolbarRingAndTheLadderOut) {
  type("\x14");  // a tab, so the ladder passes the tab strip
  openToolbarMenu(0);
  EXPECT_EQ(label(0), "About VOK v" + Version() + " · Build " + Build());
  const char* ring[] = {"file-menu", "edit-menu", "view-menu", "help-menu", "settings"};
  // Five steps from the settings pass the four other menus and end on the settings again; Left
  // then wraps the other way to Help.
  for (const char* mode : ring) {
    type(kRight);
    EXPECT_EQ(app::ModeName(st().Mode), mode);
  }
  type(kLeft);
  EXPECT_EQ(st().Mode, app::mode::kHelpMenu);
  type(kCtrlAltDown);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_TRUE(st().TabsFocused);
}

// The tabs close in the order 10, 9, … 0. Ten of them can be reopened, so "10", the first one
// closed, has dropped out and the eleventh attempt finds nothing.
TEST_F(MenusTest, ElevenClosesAndReopensThroughTheFileMenu) {
  for (int i = 0; i < 11; ++i) {
    writeFile(path("f" + std::to_string(i) + ".txt"), std::to_string(i));
    ASSERT_TRUE(app->tabs.openFile(path("f" + std::to_string(i) + ".txt")));
  }
  for (int i = 0; i < 11; ++i) type("\x17");  // Ctrl+W, clean tabs close at once
  ASSERT_TRUE(st().Tabs.empty());
  // Ctrl+W closed the last tab first, so "0" is the newest.
  for (int i = 0; i < 10; ++i) {
    openToolbarMenu(1);
    choose("Reopen closed tab");
    ASSERT_EQ(buf().Text(), std::to_string(i)) << "newest first";
  }
  openToolbarMenu(1);
  choose("Reopen closed tab");
  EXPECT_EQ(st().Message, "No recently closed tab");
  EXPECT_EQ(st().Tabs.size(), 10u);
}

TEST_F(MenusTest, RowsThatNeedATabSayNoFileOpen) {
  for (const char* row : {"Save as…", "Undo", "Find…", "Find and Replace…"}) {
    SCOPED_TRACE(row);
    // Clears the message so that the one from the previous row cannot satisfy this check.
    st().Message.clear();
    // "Save as…" is in the File menu, one step from the settings; the other rows are in the Edit
    // menu, two steps away.
    openToolbarMenu(std::string(row) == "Save as…" ? 1 : 2);
    choose(row);
    EXPECT_EQ(st().Message, "No file open");
    EXPECT_EQ(st().Mode, app::mode::kNormal);
  }
  type("\x14");
  openToolbarMenu(2);
  choose("Find…");
  EXPECT_EQ(st().Mode, app::mode::kFind);
}

TEST_F(MenusTest, ViewMenuMarksFollowTheSettings) {
  type("\x14");
  openToolbarMenu(3);
  // The mark in front of a label shows the setting: ○ for off, ◉ for on. Choosing a row closes the
  // menu, so it is opened again before the new mark is read.
  EXPECT_EQ(label(0), "○ Toggle Explorer Panel");
  EXPECT_EQ(label(8), "◉ Toggle Soft Wrap");
  choose("Toggle Explorer Panel");
  EXPECT_TRUE(app->config->FileTree);
  openToolbarMenu(3);
  EXPECT_EQ(label(0), "◉ Toggle Explorer Panel");
  choose("Toggle Dot Files");
  EXPECT_EQ(st().Message, "Dotfiles shown");
  EXPECT_NE(settingsText().find("\"showDotfiles\": true"), std::string::npos) << settingsText();
  openToolbarMenu(3);
  EXPECT_EQ(label(9), "◉ Toggle Syntax Colours");
  choose("Toggle Syntax Colours");
  EXPECT_EQ(st().Message, "Syntax colours off");
  EXPECT_FALSE(app->config->SyntaxColouring);
  EXPECT_NE(settingsText().find("\"syntaxColouring\": false"), std::string::npos) << settingsText();
}

TEST_F(MenusTest, SubmenusFlipSettingsAndEscapeBackToSettings) {
  openToolbarMenu(0);
  choose("Preferences…");
  ASSERT_EQ(st().Mode, app::mode::kPreferences);
  EXPECT_EQ(label(2), "Binary opens: hex");
  // The label is given without its value, so the row is found whether it says hex or txt.
  choose("Binary opens:");
  EXPECT_EQ(st().Message, "Binary opens: txt");
  EXPECT_FALSE(app->config->OpenBinaryHex);

  openToolbarMenu(0);
  choose("Experimental…");
  ASSERT_EQ(st().Mode, app::mode::kExperimental);
  auto parent = app->menus.parentMenuFor();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->second, 6);
  EXPECT_EQ(label(1), "○ Auto-save");
  choose("Auto-save");
  EXPECT_TRUE(app->config->AutoSave);
  EXPECT_EQ(st().Message, "Auto-save on — edits write to disk when typing pauses");

  openToolbarMenu(0);
  choose("Preferences…");
  type(kEscape);
  EXPECT_EQ(st().Mode, app::mode::kSettings);
  // Row 0 is the "About" row: Escape goes back to the top of the settings, not to the row that
  // opened the submenu.
  EXPECT_EQ(st().FileMenuIndex, 0);
}

TEST_F(MenusTest, ThemeMenuIsDrawnOverTheSettingsMenu) {
  openToolbarMenu(0);
  choose("Theme…");
  ASSERT_EQ(st().Mode, app::mode::kTheme);
  render::Frame f = app->syncViewport(80, 24);
  ASSERT_FALSE(f.ParentItems.empty());
  // ParentIndex points at the row of the settings menu that leads to the open one.
  EXPECT_EQ(f.ParentItems[static_cast<size_t>(f.ParentIndex)].Label, "Theme…");
  // The expected name depends on the order of the themes: "midnight" has to follow the one
  // selected when the menu opens.
  type(kDown);
  type(kEnter);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(app->config->Theme, "midnight");
}

TEST_F(MenusTest, TerminalMappingsCopyTheWrittenOutSequence) {
  std::string& copied = captureClipboard();
  openToolbarMenu(4);
  choose("Terminal Mappings…");
  ASSERT_EQ(st().Mode, app::mode::kTerminalMap);
  ASSERT_EQ(app->menus.viewMenuItems().size(), 15u);
  type("\x03");  // Ctrl+C on the heading row
  EXPECT_EQ(st().Message, "Move to a mapping row first, then Ctrl+C");
  type(kDown);
  // The doubled backslash makes this the readable text \033, not an escape character. The ⧉
  // belongs to the hint only; the copied text ends before it.
  EXPECT_EQ(app->menus.viewMenuItems()[1].Hint, "\\033[1;2A ⧉");
  type("\x03");
  EXPECT_EQ(copied, "\\033[1;2A");
  EXPECT_EQ(st().Message, "Copied \\033[1;2A — paste it into Send Text");
  EXPECT_EQ(st().Mode, app::mode::kTerminalMap) << "Ctrl+C copies without leaving the list";
  // From row 1 the first Up reaches the heading at row 0. The second wraps to the end, where row
  // 14 of the 15 is the separator, so it stops at 13.
  type(std::string(kUp) + kUp);
  EXPECT_EQ(st().FileMenuIndex, 13) << "up wraps past the closing separator";

  // The error carries a raw escape character, which has to show up as · in the message so that it
  // cannot reach the terminal as a control code.
  app->clipboard = [](const std::string&) -> base::Status { return base::Error::New("no \x1b terminal"); };
  app->menus.copyMappingSequence("x");
  EXPECT_EQ(st().Message, "Copy failed: no · terminal");
}

TEST_F(MenusTest, ReportABugCopiesTheAddress) {
  std::string& copied = captureClipboard();
  openToolbarMenu(4);
  choose("Report a Bug");
  // The expected text comes from the same function the menu uses, so the address can change
  // without touching this test.
  EXPECT_EQ(copied, bugReportAddress());
  EXPECT_EQ(st().Message, "Report bugs to " + bugReportAddress() + " — address copied");
}

TEST_F(MenusTest, PowerUserHidesTheToolbarAndSaves) {
  type("\x10");  // Ctrl+P
  EXPECT_TRUE(app->config->PowerUser);
  EXPECT_EQ(st().Message, "Power user: menu bar hidden — Ctrl+P restores it");
  // With the menu bar hidden one row is left above the text, the tab strip.
  EXPECT_EQ(app->syncViewport(80, 24).Top, 1);
  type("\x10");
  EXPECT_EQ(st().Message, "Power user off — menu bar restored");
  EXPECT_NE(settingsText().find("\"powerUser\": false"), std::string::npos) << settingsText();
}

TEST(ShortcutRows, ThreeColumnsWhenTheyFitElseOneList) {
  std::vector<std::string> wide = shortcutRows(120);
  // The longest column sets the height. The third one is shorter, so the last row has only two
  // entries.
  ASSERT_EQ(wide.size(), 13u);
  EXPECT_EQ(wide[0], "Ctrl+A Select all      Ctrl+N New file          Shift+←→      Grow selection");
  EXPECT_EQ(wide[12], "Ctrl+M (enter)         Ctrl+Z Undo");

  // 56 columns: the third group breaks into key and description lines, and
  // the table still does not fit.
  std::vector<std::string> narrow = shortcutRows(60);
  // One list below the other: 13 lines, 13 lines, then 16 for the third group, whose entries take
  // two lines. Its first key is therefore at 13 + 13 = 26, with the description indented at 27.
  ASSERT_EQ(narrow.size(), 13u + 13u + 16u);
  EXPECT_EQ(narrow[0], "Ctrl+A Select all");
  EXPECT_EQ(narrow[26], "Shift+←→");
  EXPECT_EQ(narrow[27], "  Grow selection");
}

}  // namespace
}  // namespace vok::testing
