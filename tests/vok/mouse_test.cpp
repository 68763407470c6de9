// Mouse and wheel input, fed as the SGR reports a terminal sends, with a
// frame drawn before every event so the clickable areas are the ones a user
// would see (80 × 24, toolbar on row 1, tab strip on row 2, text from row 3).
#include <algorithm>

#include "keys.h"
#include "overlays/overlays.h"
#include "terminal/theme.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

// Columns and rows count from 1, and the final letter tells a press (M) from a release (m): sgr(0,
// 7, 4, true) gives "\033[<0;7;4M". Button 0 is left, 1 middle and 2 right.
std::string sgr(int button, int64_t col, int64_t row, bool pressed) {
  return "\033[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + (pressed ? "M" : "m");
}

// The helpers draw a frame before they send an event, but their arguments are worked out before
// that. A test that takes a position from a hit list therefore has to draw first if the screen has
// changed since the last frame.
class MouseTest : public AppTest {
 protected:
  void press(int64_t col, int64_t row, int button = 0) {
    app->render();
    type(sgr(button, col, row, true));
  }
  void drag(int64_t col, int64_t row) {
    app->render();
    // 32 is the motion flag added to button 0: the pointer moved with the left button held.
    type(sgr(32, col, row, true));
  }
  void release(int64_t col, int64_t row) {
    app->render();
    type(sgr(0, col, row, false));
  }
  void click(int64_t col, int64_t row, int button = 0) {
    press(col, row, button);
    release(col, row);
  }
  void wheel(int direction, int64_t col = 40, int64_t row = 10) {
    app->render();
    // The wheel reports itself as buttons 64 (up) and 65 (down), and only as presses.
    type(sgr(direction < 0 ? 64 : 65, col, row, true));
  }
  void open(const std::string& rel, const std::string& text) {
    writeFile(path(rel), text);
    ASSERT_TRUE(app->tabs.openFile(path(rel)));
  }
  std::vector<std::string> tabNames() {
    std::vector<std::string> out;
    for (const BufferRef& b : st().Tabs) out.push_back(b->Name());
    return out;
  }
  // Clicks the find widget's control.
  void findControl(app::FindAction action) {
    // Looks the control up by its action in a fresh frame, so the tests hold no columns of the
    // widget. It must return right after the click: the click draws again, which can refill the
    // list being walked.
    app->render();
    for (const app::FindHit& h : st().FindHits) {
      if (h.Action == action) {
        click(h.Start, h.Row);
        return;
      }
    }
    ADD_FAILURE() << "no find control " << action;
  }
};

// Nine lines, so the gutter is 4 cells wide: text column c sits at screen
// column c + 5, line r on screen row r + 3.
constexpr char kNine[] = "alpha\nbravo\ncharlie\ndelta\necho\nfoxtrot\ngolf\nhotel\nindia";

TEST_F(MouseTest, ClickPlacesTheCursorAndDragSelectsFromThere) {
  open("nine.txt", kNine);
  type("\x01");  // Ctrl+A: a selection the click must drop
  st().Confirm = "quit";
  // Column 7 − 5 = 2 and row 4 − 3 = 1, by the offsets given above.
  click(7, 4);
  EXPECT_EQ(buf().Row, 1);
  EXPECT_EQ(buf().Col, 2);
  EXPECT_FALSE(buf().HasSelection());
  EXPECT_TRUE(st().Confirm.empty());
  EXPECT_FALSE(st().MouseSelecting);

  press(7, 4);
  EXPECT_TRUE(st().MouseSelecting);
  drag(9, 6);
  drag(9, 6);
  release(9, 6);
  EXPECT_EQ(buf().SelectedText(), "avo\ncharlie\ndelt");
  drag(5, 3);  // motion after the release selects nothing more
  EXPECT_EQ(buf().SelectedText(), "avo\ncharlie\ndelt");

  struct Case {
    int64_t col, row, line, column;
  } cases[] = {
      {70, 3, 0, 5},   // right of a line's end: its end
      {1, 5, 2, 0},    // on the gutter: the line's start
      {8, 20, 8, 3},   // below the last line: the last line
  };
  for (const Case& c : cases) {
    click(c.col, c.row);
    EXPECT_EQ(buf().Row, c.line) << c.col << "," << c.row;
    EXPECT_EQ(buf().Col, c.column) << c.col << "," << c.row;
  }
}

TEST_F(MouseTest, ClicksFollowFoldsAndWrappedRows) {
  for (bool wrap : {false, true}) {
    app->config->WordWrap = wrap;
    open("fold.txt", "a:\n  b\n  c\nd\n" + std::string(100, 'x'));
    ASSERT_TRUE(app->toggleFold(0));
    click(7, 4);  // the second row on screen is line 3, past the folded block
    EXPECT_EQ(buf().Row, 3) << "wrap " << wrap;
    click(7, 5);
    EXPECT_EQ(buf().Row, 4) << "wrap " << wrap;
    EXPECT_EQ(buf().Col, 2) << "wrap " << wrap;
    if (wrap) {
      // The 100 x's fill 75 cells (80 − gutter 4 − 1), then wrap.
      click(7, 6);
      EXPECT_EQ(buf().Row, 4);
      // Column 7 is the third cell of the continuation row, so 75 + 2 = 77.
      EXPECT_EQ(buf().Col, 77);
    } else {
      // A click counts from the horizontal scroll.
      buf().Row = 4;
      // Column 60 lies in the view that starts at 50, so drawing the frame has no reason to move
      // the scroll back to the cursor. The click then lands on 50 + 2 = 52.
      buf().Col = 60;
      buf().ScrollCol = 50;
      click(7, 5);
      EXPECT_EQ(buf().Col, 52);
    }
    // The next pass needs a fresh buffer: in one that is already folded, toggleFold would open the
    // block again.
    app->tabs.closeTab(st().Active);
  }
}

TEST_F(MouseTest, FoldMarkerClickFoldsTheBlock) {
  open("fold.txt", "a:\n  b\n  c\nd");
  app->render();
  // The marker is looked up by its line, and the assertion below keeps the end iterator from being
  // dereferenced if none was drawn.
  auto it = std::find_if(st().FoldHits.begin(), st().FoldHits.end(),
                         [](const app::FoldHit& h) { return h.LineIndex == 0; });
  ASSERT_NE(it, st().FoldHits.end());
  click(it->Start, it->Row);
  EXPECT_EQ(buf().FoldedRows.count(0), 1u);
}

TEST_F(MouseTest, WheelScrollsDetachesAndAccelerates) {
  std::string text;
  // The newline after the hundredth line starts an empty one, so the buffer has 101 lines; the
  // last check counts on that.
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  app->config->WordWrap = false;
  open("hundred.txt", text);
  // The clock stands still until t is raised, so the turns count as one fast streak however slowly
  // the test runs.
  SystemTime t{};
  app->now = [&] { return t; };

  wheel(-1);  // already at the top
  EXPECT_EQ(buf().ScrollRow, 0);
  EXPECT_FALSE(buf().ScrollDetached);

  // Ten turns of one row reach 10, the eleventh adds three for 13, and after a pause of 201 ms a
  // turn is worth one row again: 14.
  for (int i = 0; i < 10; ++i) wheel(1);
  EXPECT_EQ(buf().ScrollRow, 10);
  EXPECT_TRUE(buf().ScrollDetached);
  EXPECT_EQ(buf().Row, 0) << "the cursor stays";
  wheel(1);  // the eleventh fast turn takes three rows
  EXPECT_EQ(buf().ScrollRow, 13);
  t += std::chrono::milliseconds(201);
  wheel(1);
  EXPECT_EQ(buf().ScrollRow, 14);

  // Outside the text rows, or with a menu open, the wheel does nothing.
  wheel(1, 40, 2);
  // Row 2 is the tab strip and row 24 the status bar; the 21 text rows are 3 to 23.
  wheel(1, 40, 24);
  st().Mode = app::mode::kFileMenu;
  wheel(1);
  st().Mode = app::mode::kNormal;
  EXPECT_EQ(buf().ScrollRow, 14);
  // The cursor is still on row 0, out of view. Drawing must not scroll back to it while the view
  // is detached.
  app->render();
  EXPECT_EQ(buf().ScrollRow, 14) << "the view stays where the wheel left it";

  for (int i = 0; i < 100; ++i) wheel(1);
  EXPECT_EQ(buf().ScrollRow, 101 - 21) << "the last page stays in view";
}

TEST_F(MouseTest, WheelPastTheEndOfWrappedRowsStopsAtTheLastPage) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += std::string(150, 'w') + "\n";  // two rows each
  open("wide.txt", text);
  for (int i = 0; i < 40; ++i) wheel(1);
  // With more than nine lines the gutter is 5 cells, one wider than in the short files, which
  // leaves 80 − 5 − 1 = 74 for text. The row count is taken from the layout itself, so the limit
  // checked below follows the real wrapping.
  const int64_t rows = buf().Layout(80 - 5 - 1, 2).Count();
  EXPECT_EQ(buf().ScrollVisual, rows - 21);
  EXPECT_TRUE(buf().ScrollDetached);
}

TEST_F(MouseTest, WheelOverTheExplorerScrollsItsList) {
  for (int i = 0; i < 40; ++i) writeFile(path("f" + std::to_string(100 + i)), "");
  app->config->FileTree = true;
  open("f100", "");
  // Counted after the open above, which adds one more file to the forty.
  const auto entries = static_cast<int64_t>(app->explorer.treeEntriesNow().size());
  // Column 5 is inside the explorer, so its list scrolls and the text stays where it is.
  wheel(1, 5, 10);
  EXPECT_EQ(st().TreeScroll, 1);
  EXPECT_EQ(buf().ScrollRow, 0);
  for (int i = 0; i < 50; ++i) wheel(1, 5, 10);
  EXPECT_EQ(st().TreeScroll, entries - 21);
}

TEST_F(MouseTest, TabClickSwitchesAndCloseMarkClosesWithConfirmation) {
  open("a.txt", "a");
  open("b.txt", "b");
  open("c.txt", "c");
  app->render();
  // A copy, because the next frame fills the hit list anew.
  const app::TabHit first = st().TabHits.at(0);
  st().Confirm = "quit";
  // Opening tabs may have armed the timer. Stopping it here means that an armed timer later can
  // only come from the click.
  app->session.timer.Stop();
  click(first.Start + 1, 2);
  EXPECT_EQ(st().Active, 0);
  EXPECT_TRUE(st().Confirm.empty());
  EXPECT_FALSE(app->tabs.drag.active) << "the release ends the drag";
  EXPECT_FALSE(app->session.timer.Armed()) << "nothing moved";

  type("!");  // a.txt unsaved
  // Typing changed the tab, so a new frame is drawn before the position of its close mark is read.
  app->render();
  const int64_t close = st().TabHits.at(0).Close;
  click(close, 2);
  EXPECT_EQ(st().Message, "Unsaved changes — close again to discard");
  EXPECT_EQ(st().Tabs.size(), 3u);
  EXPECT_FALSE(app->tabs.drag.active);
  // The second click on the same mark confirms the warning and drops the unsaved text.
  click(close, 2);
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"b.txt", "c.txt"}));

  click(79, 2);  // the strip right of every tab
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"b.txt", "c.txt"}));
}

TEST_F(MouseTest, DraggingATabReordersLiveAndSavesTheSessionOnce) {
  open("a.txt", "a");
  open("b.txt", "b");
  open("c.txt", "c");
  app->session.timer.Stop();
  app->render();
  press(st().TabHits[0].Start, 2);
  // The pressed tab takes the place of the one under the pointer while the button is still down:
  // a, b, c becomes b, a, c here and b, c, a with the next drag.
  drag(st().TabHits[1].Start, 2);
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));
  drag(st().TabHits[2].Start, 2);
  drag(st().TabHits[2].Start, 5);  // off the strip: no move
  EXPECT_EQ(tabNames(), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"}));
  // The active index follows the dragged tab, a.txt, to its new place.
  EXPECT_EQ(st().Active, 2);
  // Moves during the drag leave the timer alone; the release arms it, once for the whole drag.
  EXPECT_FALSE(app->session.timer.Armed());
  release(st().TabHits[2].Start, 2);
  EXPECT_TRUE(app->session.timer.Armed());
  EXPECT_FALSE(app->tabs.drag.active);
  EXPECT_FALSE(app->tabs.drag.moved);
}

TEST_F(MouseTest, MoveTab) {
  struct {
    int64_t from, to;
    bool moved;
    const char* order;
  } cases[] = {{0, 2, true, "bcad"},   {3, 0, true, "dabc"},   {1, 1, false, "abcd"},
               {-1, 0, false, "abcd"}, {4, 0, false, "abcd"}, {0, 4, false, "abcd"},
               {2, -1, false, "abcd"}};
  // The target is the tab's index after the move: 0 to 2 turns abcd into bcad. Equal or
  // out-of-range indexes, negative ones included, return false and leave the order as it was.
  for (const auto& c : cases) {
    st().Tabs.clear();
    for (const char* n : {"a", "b", "c", "d"}) st().Tabs.push_back(editor::NewBuffer(n, editor::SharedText("")));
    EXPECT_EQ(app->tabs.moveTab(c.from, c.to), c.moved) << c.from << " to " << c.to;
    std::string order;
    for (const BufferRef& b : st().Tabs) order += b->Filename;
    EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
  }
}

TEST_F(MouseTest, DraggingTheExplorerEdgeResizesAndSavesOnRelease) {
  app->config->FileTree = true;
  // Column 24 is the panel's edge at the width the test starts with; a press there starts a
  // resize, not a click on a row.
  press(24, 10);
  EXPECT_TRUE(app->explorer.panelResizing);
  struct {
    int64_t col, width;
  } steps[] = {{5, 12}, {13, 13}, {60, 40}, {30, 30}};
  // The width follows the pointer's column but stays within 12 and 40: column 5 gives 12, column
  // 60 gives 40, while 13 and 30 are taken as they are.
  for (const auto& step : steps) {
    drag(step.col, 10);
    EXPECT_EQ(app->config->TreeWidth, step.width) << step.col;
  }
  const std::string settings = root + "/home/.config/vok/settings.json";
  EXPECT_EQ(readFile(settings).find("\"treeWidth\": 30"), std::string::npos) << "saved at release";
  release(30, 10);
  EXPECT_FALSE(app->explorer.panelResizing);
  EXPECT_NE(readFile(settings).find("\"treeWidth\": 30"), std::string::npos) << readFile(settings);
  app->render();
  // The rows end one column before the width of 30; the last column is the edge that can be
  // dragged.
  EXPECT_EQ(st().TreeHits.at(0).End, 29) << "the panel is drawn at the new width";
}

// A terminal may drop a release. The next press therefore finishes the open resize, saving
// included, before it acts on its own position; otherwise later motion would go on changing the
// panel.
TEST_F(MouseTest, APressAfterALostReleaseEndsTheResizeFirst) {
  app->config->FileTree = true;
  open("t.txt", kNine);
  press(24, 10);
  drag(30, 10);
  press(40, 4);  // the release of the edge drag never arrived
  EXPECT_FALSE(app->explorer.panelResizing);
  EXPECT_NE(readFile(root + "/home/.config/vok/settings.json").find("\"treeWidth\": 30"),
            std::string::npos)
      << "the width reached is kept";
  drag(45, 5);
  EXPECT_EQ(app->config->TreeWidth, 30) << "the next drag selects text instead of resizing";
  EXPECT_TRUE(buf().HasSelection());
}

TEST_F(MouseTest, ToolbarLabelsOpenMenusAndAClickAnywhereClosesThem) {
  struct {
    int64_t col;
    const char* mode;
  } labels[] = {{3, "settings"}, {9, "file-menu"}, {16, "edit-menu"}, {23, "view-menu"},
                {30, "help-menu"}};
  for (const auto& l : labels) {
    // A leftover row from an earlier menu, to show that opening a menu by its label starts at row
    // 0.
    st().FileMenuIndex = 3;
    click(l.col, 1);
    EXPECT_EQ(app::ModeName(st().Mode), l.mode) << l.col;
    EXPECT_EQ(st().FileMenuIndex, 0);
    click(60, 20);
    EXPECT_EQ(st().Mode, app::mode::kNormal) << "closed by a click outside";
  }
  click(6, 1);  // between two labels
  EXPECT_EQ(st().Mode, app::mode::kNormal);

  // The tab strip's explorer label shows and hides the explorer.
  click(2, 2);
  EXPECT_TRUE(app->config->FileTree);
  app->render();
  ASSERT_TRUE(st().TreeLabelHit);
  // The label's place depends on whether the explorer is shown, so it is read from the new frame.
  // End is still part of the label.
  click(st().TreeLabelHit->End, 2);
  EXPECT_FALSE(app->config->FileTree);
}

TEST_F(MouseTest, MenuRowClickRunsTheItemAndClosesTheMenu) {
  writeFile(path("f.txt"), "x");
  std::string copied;
  app->clipboard = [&](const std::string& text) {
    copied = text;
    return base::Ok();
  };
  // Finds a row by its index in the menu, not by its place on screen, as the menus open in
  // different spots. The assertion leaves only this lambda, not the test.
  auto clickRow = [&](int64_t index) {
    app->render();
    auto hit = std::find_if(st().FileMenuHits.begin(), st().FileMenuHits.end(),
                            [&](const app::MenuHit& h) { return h.Index == index; });
    ASSERT_NE(hit, st().FileMenuHits.end()) << st().Mode << " row " << index;
    click(hit->Start + 2, hit->Row);
  };

  click(23, 1);  // View
  clickRow(0);   // "Toggle Explorer Panel"
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_TRUE(app->config->FileTree);

  app->render();
  auto row = std::find_if(st().TreeHits.begin(), st().TreeHits.end(),
                          [](const app::TreeHit& h) { return h.Rel == "f.txt"; });
  ASSERT_NE(row, st().TreeHits.end());
  click(5, row->Row, 2);  // right click: the explorer's context menu
  ASSERT_EQ(st().Mode, app::mode::kTreeMenu);
  // This is the explorer's menu for the row that was right-clicked, so the path copied is that of
  // f.txt.
  clickRow(1);  // "Copy path"
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(copied, path("f.txt"));

  // The mappings list stays open while rows are copied, and closes on a
  // row without a sequence.
  app->menus.showTerminalMappings();
  clickRow(2);
  EXPECT_EQ(st().Mode, app::mode::kTerminalMap);
  EXPECT_EQ(st().FileMenuIndex, 2);
  EXPECT_EQ(copied, "\\033[1;2B");
  clickRow(0);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
}

TEST_F(MouseTest, PowerUserModeMovesTheStripToRowOne) {
  open("a.txt", "first\nsecond");
  open("b.txt", "b");
  app->config->PowerUser = true;
  app->render();
  // No toolbar is drawn, so its File label has no clickable area.
  ASSERT_FALSE(st().FileHit);
  click(st().TabHits.at(0).Start, 1);
  EXPECT_EQ(st().Active, 0);
  // The text starts one row higher than usual: row 3 − 2 = 1, and column 9 − 5 = 4.
  click(9, 3);  // text starts on row 2; a gutter of 4
  EXPECT_EQ(buf().Row, 1);
  EXPECT_EQ(buf().Col, 4);
  click(80, 1);  // the exit mark
  EXPECT_FALSE(app->config->PowerUser);
  EXPECT_EQ(st().Message, "Power user off — menu bar restored");
}

TEST_F(MouseTest, ThemeRowCommitsAndAClickElsewhereRestores) {
  // The theme in use is global to the process, not part of the fixture. It is put back at the end
  // so that later tests start with the same colours.
  const std::string original = app->config->Theme;
  app->overlaysNow().ShowThemeMenu();
  app->render();
  ASSERT_GE(st().ThemeHits.size(), 3u);
  // Copied before the click, whose own frame refills the list. The third row stands for the third
  // entry of Themes().
  const app::MenuHit pick = st().ThemeHits[2];
  click(pick.Start, pick.Row);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(app->config->Theme, terminal::Themes()[2].Name);

  app->overlaysNow().ShowThemeMenu();
  // A preview changes the colours at once without committing them. The click outside the menu must
  // bring back the theme committed above, not the one the test began with.
  app->overlaysNow().PreviewTheme(4);
  click(1, 23);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(terminal::Current().Name, terminal::Themes()[2].Name) << "the preview is undone";
  terminal::ApplyTheme(original);
}

TEST_F(MouseTest, FindWidgetControls) {
  open("f.txt", "one two one two one");
  type(testkeys::kCtrlF);
  type("one");
  // The matches start at columns 0, 8 and 16. Next goes from the first to 8; two steps back pass 0
  // and wrap to the third, at 16.
  ASSERT_EQ(st().FindTotal, 3);
  findControl(app::FindAction::kNext);
  EXPECT_EQ(st().ResultIndex, 1);
  EXPECT_EQ(buf().Col, 8);
  findControl(app::FindAction::kPrevious);
  findControl(app::FindAction::kPrevious);
  EXPECT_EQ(st().ResultIndex, 2) << "wraps around";

  click(6, 3);  // the text: nothing in find mode
  EXPECT_EQ(st().Mode, app::mode::kFind);
  // The cursor is still on the third match, so the click did not move it.
  EXPECT_EQ(buf().Col, 16);

  findControl(app::FindAction::kToggle);
  EXPECT_TRUE(st().FindExpanded);
  findControl(app::FindAction::kReplaceField);
  EXPECT_EQ(st().FindField, app::FindFocus::kReplace);
  type("1");
  EXPECT_EQ(st().FindReplace, "1");
  findControl(app::FindAction::kFind);
  EXPECT_EQ(st().FindField, app::FindFocus::kFind);
  findControl(app::FindAction::kReplaceField);
  // The focus is in the replace field when its row is closed, which is the case where it has to
  // move.
  findControl(app::FindAction::kToggle);
  EXPECT_FALSE(st().FindExpanded);
  EXPECT_EQ(st().FindField, app::FindFocus::kFind) << "closing the replace row gives the focus back";

  // The row is opened again because "replace all" has to be on screen for findControl to find it.
  findControl(app::FindAction::kToggle);
  findControl(app::FindAction::kReplaceAll);
  EXPECT_EQ(buf().Text(), "1 two 1 two 1");
  EXPECT_EQ(st().Message, "Replaced 3 occurrences");
  findControl(app::FindAction::kClose);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(st().FindCurrent.Length, 0);
  EXPECT_TRUE(st().FindHits.empty());
}

TEST_F(MouseTest, AnyPressClearsThePopupAndTheFocusFlags) {
  st().Popup = "Moved f.txt to Trash";
  st().TabsFocused = true;
  st().TreeSortFocused = true;
  st().TreeSortReturn = true;
  // Sent as a press alone, so it is the press, not a release, that clears the popup and the flags.
  // It does so for a button and a place that have nothing to click.
  press(40, 24, 1);  // even a middle press on the status bar
  EXPECT_TRUE(st().Popup.empty());
  EXPECT_FALSE(st().TabsFocused);
  EXPECT_FALSE(st().TreeSortFocused);
  EXPECT_FALSE(st().TreeSortReturn);
}

}  // namespace
}  // namespace vok::testing
