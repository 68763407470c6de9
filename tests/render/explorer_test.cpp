/*
 * Checks how the file tree panel is drawn and which screen areas it reports as clickable. A test
 * fills frame, state and cfg, calls Draw, and compares single rows in the readable notation that
 * Show produces, where colours and styles appear as tags. The same call fills result, so the hit
 * areas checked afterwards belong to the latest Draw. The last tests need no fixture, as they call
 * the width rule and the file name checks directly.
 */
#include "render/explorer.h"

#include <gtest/gtest.h>

#include "render/show.h"

namespace {

using rendertest::MakeBuffer;
using rendertest::RowAt;
using rendertest::Show;

// Depth affects the indentation alone: Rel and Path do not gain a parent folder, so a nested entry
// still has the path "/w/" plus its name.
filetree::Entry File(std::string name, int64_t depth = 0) {
  filetree::Entry e;
  e.Rel = name;
  e.Name = name;
  e.Depth = depth;
  e.Path = "/w/" + name;
  return e;
}

filetree::Entry Dir(std::string name, bool collapsed) {
  filetree::Entry e;
  e.Rel = name;
  e.Name = name;
  e.IsDir = true;
  e.Collapsed = collapsed;
  return e;
}

// Rel stays ".." whatever name is shown, which is what sets this row apart from an ordinary open
// folder and gives it the ▴ marker.
filetree::Entry Parent(std::string name = "..") {
  filetree::Entry e = Dir("..", false);
  e.Name = std::move(name);
  return e;
}

class ExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.Theme = rendertest::Midnight();
    frame.Columns = 80;
    frame.Rows = 10;
    frame.BodyRows = 7;
    frame.Top = 2;
    // Eleven columns for the entry and one for the separator. Tests that change this width get one
    // column less than the number they set.
    frame.TreeWidth = 12;
  }

  std::string Draw() {
    // Starts from an empty result so that hits from an earlier Draw in the same test do not add
    // up.
    result = render::FrameResult{};
    std::string out;
    render::renderExplorer(state, cfg, frame, out, result);
    return Show(out);
  }

  app::State state;
  config::Config cfg;
  render::Frame frame;
  render::FrameResult result;
};

// The separator fills the panel's last column and follows the text of each tree row in the
// expected strings.
const std::string kSep = "[Canvas]<Muted>│~";

TEST_F(ExplorerTest, RowsMarkersAndHits) {
  // A row is indentation of two columns per level, a two-column marker, then the name: "a.txt" at
  // depth 1 starts after four spaces.
  frame.TreeEntries = {Dir("src", false), File("a.txt", 1), Dir("lib", true), File("deep.c", 12)};
  const std::string shown = Draw();
  EXPECT_EQ(RowAt(shown, 3, 1), "[Canvas]<Muted>▾ src      ~" + kSep);
  EXPECT_EQ(RowAt(shown, 4, 1), "[Canvas]<Muted>    a.txt  ~" + kSep);
  EXPECT_EQ(RowAt(shown, 5, 1), "[Canvas]<Muted>▸ lib      ~" + kSep);
  // Indentation stops at eight levels.
  EXPECT_EQ(RowAt(shown, 6, 1), "[Canvas]<Muted>" + std::string(10, ' ') + "…~" + kSep);
  // Rows below the last entry are blank but keep the separator.
  EXPECT_EQ(RowAt(shown, 7, 1), "[Canvas]" + std::string(11, ' ') + "~" + kSep);
  ASSERT_EQ(result.TreeHits.size(), 4u);
  EXPECT_EQ(result.TreeHits[1].Row, 4);
  EXPECT_EQ(result.TreeHits[1].Start, 1);
  // The hit ends at column 11, leaving out the separator in column 12.
  EXPECT_EQ(result.TreeHits[1].End, 11);
  EXPECT_EQ(result.TreeHits[1].Rel, "a.txt");
  EXPECT_EQ(result.TreeHits[1].Path, "/w/a.txt");
  EXPECT_TRUE(result.TreeHits[0].IsDir);

  // At width 12 the capped indentation of 16 columns already pushes the name out of view. Here 16
  // + 2 + 6 columns of text and 15 of padding fill the 39 available.
  frame.TreeWidth = 40;
  EXPECT_EQ(RowAt(Draw(), 6, 1), "[Canvas]<Muted>" + std::string(16, ' ') + "  deep.c" +
                                     std::string(15, ' ') + "~" + kSep);
}

TEST_F(ExplorerTest, ScrollThumb) {
  std::vector<filetree::Entry> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(File("f" + std::to_string(i)));
  frame.TreeEntries = rows;
  frame.BodyRows = 20;
  // 80 is the furthest scroll, 100 entries less 20 visible. The thumb takes 20 * 20 / 100 = 4
  // rows, so it covers rows 16 to 19 of the panel.
  state.TreeScroll = 80;
  const std::string shown = Draw();
  for (int64_t j = 0; j < 20; ++j) {
    const std::string row = RowAt(shown, 3 + j, 1);
    const std::string sep = j >= 16 ? "[Canvas]<Ink>│~" : kSep;
    // Compares just the end of the row, so the entry's name does not matter.
    EXPECT_EQ(row.substr(row.size() - sep.size()), sep) << j;
  }
  EXPECT_EQ(RowAt(shown, 3, 1), "[Canvas]<Muted>  f80      ~" + kSep);

  // No thumb when everything fits.
  rows.resize(20);
  // Exactly as many entries as rows is the largest list without a thumb.
  frame.TreeEntries = rows;
  state.TreeScroll = 0;
  EXPECT_EQ(Draw().find("<Ink>│"), std::string::npos);
}

TEST_F(ExplorerTest, LongNamesAreClippedInTheMiddle) {
  frame.TreeWidth = 20;
  frame.TreeEntries = {File("a-very-long-report-2024.md"), File("x\x1b.txt")};
  const std::string shown = Draw();
  // 19 columns less the marker leave 17 for the name: 11 from its start, the ellipsis, and 5 from
  // its end, which keeps the extension readable.
  EXPECT_EQ(RowAt(shown, 3, 1), "[Canvas]<Muted>  a-very-long…24.md~" + kSep);
  // The escape character is drawn as a dot, so a file name cannot send control sequences to the
  // terminal.
  EXPECT_EQ(RowAt(shown, 4, 1), "[Canvas]<Muted>  x·.txt" + std::string(11, ' ') + "~" + kSep);
}

TEST_F(ExplorerTest, SortControlOnTheParentRow) {
  frame.TreeWidth = 30;
  frame.TreeEntries = {Parent(), File("a.txt")};
  cfg.TreeSort = "ext";
  // The control takes 9 columns, 2 + 1 + 3 + 1 + 2, at the right end of the 29 available, so it
  // starts at column 21. The current order stands out in bold blue while the others are dim.
  EXPECT_EQ(RowAt(Draw(), 3, 1),
            "[Canvas]<Muted>▴ .." + std::string(16, ' ') +
                "~[Canvas]<dim><Ink>Az~[Canvas]<dim><Ink>|~[Canvas]<Blue><b>ext"
                "~[Canvas]<dim><Ink>|~[Canvas]<dim><Ink>tm~" +
                kSep);
  ASSERT_EQ(result.TreeSortHits.size(), 3u);
  // Columns are counted from 1 and both ends are included. The bars at columns 23 and 27 belong to
  // no hit.
  const std::vector<std::tuple<int64_t, int64_t, std::string>> want = {
      {21, 22, ""}, {24, 26, "ext"}, {28, 29, "modified"}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(result.TreeSortHits[i].Row, 3);
    EXPECT_EQ(result.TreeSortHits[i].Start, std::get<0>(want[i]));
    EXPECT_EQ(result.TreeSortHits[i].End, std::get<1>(want[i]));
    EXPECT_EQ(result.TreeSortHits[i].Mode, std::get<2>(want[i]));
  }
  // The parent row keeps its ordinary hit besides the three of the sort control.
  EXPECT_EQ(result.TreeHits.size(), 2u);

  // Focused ".." row with the keyboard on "tm"; the current order is names.
  cfg.TreeSort = "";
  state.TreeFocused = true;
  state.TreeSelection = 0;
  state.TreeSortFocused = true;
  state.TreeSortIndex = 2;
  EXPECT_EQ(RowAt(Draw(), 3, 1),
            "[Canvas][Cyan]<Ink>▴ .." + std::string(16, ' ') +
                "~[Cyan]<Ink><b><u>Az~[Cyan]<Ink>|~[Cyan]<Ink>ext~[Cyan]<Ink>|~[Cyan]<Ink>tm~" +
                kSep);
  EXPECT_EQ(result.TreeIconHit.Row, 0);  // ".." never carries the menu icon

  // A parent row whose text leaves fewer than 11 columns has no control.
  frame.TreeWidth = 20;
  // The marker and name take 15 of 19 columns, leaving 4.
  frame.TreeEntries = {Parent("parent-folder")};
  state = app::State{};
  EXPECT_EQ(RowAt(Draw(), 3, 1),
            "[Canvas]<Muted>▴ parent-folder" + std::string(4, ' ') + "~" + kSep);
  EXPECT_TRUE(result.TreeSortHits.empty());
}

TEST_F(ExplorerTest, ActionTargetShowsTheMenuIcon) {
  frame.TreeEntries = {Parent(), File("b.txt")};
  state.TreeFocused = true;
  state.TreeSelection = 1;
  EXPECT_EQ(RowAt(Draw(), 4, 1), "[Canvas][Cyan]<Ink>  b.txt   <b>⋯~" + kSep);
  EXPECT_EQ(result.TreeIconHit.Index, 0);
  EXPECT_EQ(result.TreeIconHit.Row, 4);
  // The icon is one column wide and sits in the last column before the separator.
  EXPECT_EQ(result.TreeIconHit.Start, 11);
  EXPECT_EQ(result.TreeIconHit.End, 11);

  state.Mode = app::mode::kSaveAs;
  EXPECT_EQ(RowAt(Draw(), 4, 1), "[Canvas][Cyan]<Ink>  b.txt    ~" + kSep);
  // Screen rows start at 1, so row 0 means that no icon was drawn. The selection colour stays in
  // this mode.
  EXPECT_EQ(result.TreeIconHit.Row, 0);
}

TEST_F(ExplorerTest, StylesOfBinaryPreviewableAndOpenFiles) {
  struct Case {
    std::string name;
    bool documents, images;
    std::string style;
  };
  // Dim marks a binary file that cannot be previewed with these settings. Images depend on one
  // setting and documents on the other, the extension's case is ignored, and an archive stays dim
  // even with both on.
  const std::vector<Case> cases = {
      {"x.png", true, false, "<dim><Muted>"},  {"x.png", true, true, "<Muted>"},
      {"x.PDF", false, false, "<dim><Muted>"}, {"x.pdf", true, false, "<Muted>"},
      {"x.zip", true, true, "<dim><Muted>"},   {"x.txt", false, false, "<Muted>"},
  };
  for (const Case& c : cases) {
    cfg.OpenDocumentRendered = c.documents;
    cfg.ExperimentalImagePreview = c.images;
    frame.TreeEntries = {File(c.name)};
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // ignores the padding.
    EXPECT_EQ(RowAt(Draw(), 3, 1).rfind("[Canvas]" + c.style + "  x.", 0), 0u) << c.name;
  }
  frame.TreeEntries = {File("x.zip")};
  // The buffer's path equals the entry's Path, which marks the file as open; that style wins over
  // the dim one for binaries.
  frame.Buffer = MakeBuffer("/w/x.zip", "");
  EXPECT_EQ(RowAt(Draw(), 3, 1).rfind("[Canvas]<Cyan><b>  x.zip", 0), 0u);
}

TEST_F(ExplorerTest, NewFilePlaceholderRow) {
  filetree::Entry placeholder;
  placeholder.Rel = render::newFilePlaceholderRel();
  // The literal is split because the letters "af" would otherwise be read as further hex digits of
  // the escape.
  placeholder.Name =
      "dr\x07"
      "aft";
  frame.TreeEntries = {File("a.txt"), placeholder};
  EXPECT_EQ(RowAt(Draw(), 4, 1), "[Canvas][Cyan]<Ink>+ dr·aft▌  ~" + kSep);
  // The placeholder is not a file yet, so it gets no hit.
  EXPECT_EQ(result.TreeHits.size(), 1u);
}

TEST(TreePanelWidth, Rules) {
  struct Case {
    bool on;
    int64_t setting, columns, want;
  };
  // In order: capped at half the screen, hidden at 59 columns, allowed at 60, raised to the
  // minimum of 12, replaced by the default of 24 when the setting is 0, and hidden when switched
  // off.
  const std::vector<Case> cases = {
      {true, 40, 70, 35}, {true, 40, 59, 0},  {true, 30, 60, 30},
      {true, 10, 80, 12}, {true, 0, 100, 24}, {false, 24, 100, 0},
  };
  for (const Case& c : cases) {
    config::Config cfg;
    cfg.FileTree = c.on;
    cfg.TreeWidth = c.setting;
    EXPECT_EQ(render::treePanelWidth(cfg, c.columns), c.want) << c.setting << " " << c.columns;
  }
}

TEST(PreviewNames, Extensions) {
  EXPECT_TRUE(render::isBinaryName("photo.PNG"));
  EXPECT_TRUE(render::isBinaryName("backup.tar.gz"));
  EXPECT_TRUE(render::isBinaryName("font.woff2"));
  // A dot in a folder name does not count, nor does a bare name without a dot, as with "zip"
  // below.
  EXPECT_FALSE(render::isBinaryName("dir.zip/readme"));
  EXPECT_FALSE(render::isBinaryName("notes.txt"));
  EXPECT_FALSE(render::isBinaryName("zip"));
  EXPECT_TRUE(render::isDocumentPreviewName("Report.DOCX"));
  EXPECT_FALSE(render::isDocumentPreviewName("slides.ppt"));
  EXPECT_TRUE(render::isImagePreviewName("a.jpeg"));
  EXPECT_FALSE(render::isImagePreviewName("a.webp"));
}

}  // namespace
