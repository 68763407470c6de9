/*
 * Checks the bottom row of the editor screen: what stands at its left and right, how either is
 * shortened when columns run out, and which columns the view-mode labels answer to. A test sets
 * state and cfg, builds a frame, adds what it needs to that frame and calls bottom(), which draws
 * and returns the marked-up row. The same call fills result and shown, so hits and other parts of
 * the screen are read only after it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "render/frame.h"
#include "render/show.h"
#include "render/status.h"
#include "tempdir.h"

namespace {

using rendertest::MakeBuffer;
using rendertest::RowAt;
using rendertest::Show;
using testing_support::Slashes;

// gtest builds a new fixture for each TEST_F, so nothing carries over between tests; a loop inside
// one test has to reset what it changes.
class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override { rendertest::UseMidnight(); }
  // The bottom row from column `col` on.
  std::string bottom(const render::Frame& frame, int64_t col = -1) {
    // Emptied first, so the hits read afterwards belong to this draw alone when a test draws more
    // than once.
    result = {};
    std::string out;
    render::renderStatusAndOverlays(state, cfg, frame.TreeWidth, out, result, frame, toolbar);
    shown = Show(out);
    return RowAt(shown, frame.Rows, col < 0 ? frame.TreeWidth + 1 : col);
  }
  // Reads cfg right here, so cfg.FileTree has to be set before the call; a null buf stands for no
  // open file.
  render::Frame frame(std::shared_ptr<editor::Buffer> buf, int64_t columns, int64_t rows = 10) {
    return rendertest::EditorFrame(std::move(buf), cfg, columns, rows);
  }
  app::State state;
  config::Config cfg;
  render::ToolbarResult toolbar;
  render::FrameResult result;
  std::string shown;
};

TEST_F(StatusBar, PathGapPositionGolden) {
  auto buf = MakeBuffer(testing_support::Abs("/home/u/notes.txt"), "a\nb\nhello");
  buf->Row = 2;
  buf->Col = 4;
  // Zero-based row 2 and column 4 read as Ln 3, Col 5. Blank 1, path 11, gap 16, position 11 and
  // blank 1 make the 40 columns; the closing ~ takes none.
  EXPECT_EQ(Slashes(bottom(frame(buf, 40))), "[Raised]<Muted> ~/notes.txt                Ln 3, Col 5 ~");
}

TEST_F(StatusBar, LongPathKeepsItsEndAndTheFindHintWins) {
  auto buf = MakeBuffer(testing_support::Abs("/home/u/projects/alpha/beta/gamma/delta/file.txt"), "x");
  state.Mode = app::mode::kFind;
  state.Message = "Saved";
  // The hint stays whole at 59 columns and the path gets what is left: 80 - 59 - 3 blanks = 18, an
  // ellipsis and its last 17 characters.
  EXPECT_EQ(Slashes(bottom(frame(buf, 80))),
            "[Raised]<Muted> …ma/delta/file.txt Enter next · Shift+Enter previous · Tab replace · "
            "Esc close ~");
}

TEST_F(StatusBar, MessageIsCutAtItsEnd) {
  state.Message = "A message far too long for this narrow status line";
  // 30 columns: the message gets 26, the path what is left.
  EXPECT_EQ(bottom(frame(MakeBuffer("", "x"), 30)),
            "[Raised]<Muted> … A message far too long fo… ~");
}

TEST_F(StatusBar, APathInTheMessageGivesWayToTheReason) {
  state.Message = "Create failed: open /home/u/" + std::string(120, 'L') + "/new.txt: File name too long";
  const std::string row = bottom(frame(MakeBuffer("", "x"), 80));
  EXPECT_NE(row.find("Create failed: open /home/u/"), std::string::npos) << row;
  EXPECT_NE(row.find("…"), std::string::npos) << row;
  // A cut at the end would lose the reason, so both ends of the message must survive and the long
  // path gives up its middle. The ~ pins the reason to the end of the row.
  EXPECT_NE(row.find(": File name too long ~"), std::string::npos) << row;
}

TEST_F(StatusBar, WhatTheMessageShows) {
  struct Case {
    const char* name;
    std::string message;
    bool change, missing, select, noBuffer;
    std::string hex;
    app::FindFocus field;
    std::string want;
  } cases[] = {
      {"position", "", false, false, false, false, "", app::FindFocus::kFind, "Ln 1, Col 1"},
      {"changed", "", true, false, false, false, "", app::FindFocus::kFind,
       "Changed on disk · Ctrl+U reload · Ctrl+S overwrite"},
      {"deleted", "", true, true, false, false, "", app::FindFocus::kFind,
       "File deleted on disk · Ctrl+U keep · Ctrl+S recreate"},
      {"message wins", "Saved a.txt", true, false, false, false, "", app::FindFocus::kFind, "Saved a.txt"},
      {"selection", "", false, false, true, false, "", app::FindFocus::kFind, "12 selected"},
      {"hex", "", false, false, false, false, "0x00000000 · byte 1 / 4 ", app::FindFocus::kFind,
       "0x00000000 · byte 1 / 4"},
      {"no buffer", "", false, false, false, true, "", app::FindFocus::kFind, "No file open"},
      {"replace hint", "", false, false, false, false, "", app::FindFocus::kReplace,
       "Enter replace · Ctrl+Enter all · Tab find · Esc close"},
      {"control in message", "bad\x1b[2Jname", false, false, false, false, "", app::FindFocus::kFind,
       "bad·[2Jname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the replace row would leave find mode on, and its hint would hide the message
    // of the next row.
    state = {};
    state.Message = c.message;
    state.FindField = c.field;
    if (c.field == app::FindFocus::kReplace) state.Mode = app::mode::kFind;
    auto buf = MakeBuffer("/home/u/a.txt", "héllo wörld\nxyz");
    buf->ExternalChange = c.change;
    buf->ExternalMissing = c.missing;
    // The cursor at the start of the second line puts the line break inside the selection. In
    // UTF-8 bytes the same text would be 14 long.
    if (c.select) {
      // "héllo wörld" and the line break: 12 code points.
      buf->SelectionAnchor = editor::Position{0, 0};
      buf->Row = 1;
      buf->Col = 0;
    }
    render::Frame f = frame(c.noBuffer ? nullptr : buf, 100);
    f.HexStatus = c.hex;
    const std::string row = bottom(f);
    EXPECT_NE(row.find(c.want), std::string::npos) << row;
  }
}

// A file whose lines end otherwise than with "\n" says so beside the
// position (and beside a selection); an LF file shows nothing more.
TEST_F(StatusBar, LineEndingOtherThanLfBesideThePosition) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\r\nb", "Ln 1, Col 1 · CRLF ~"}, {"a\rb", "Ln 1, Col 1 · CR ~"}, {"a\nb\r\n", "Ln 1, Col 1 ~"}};
  for (const auto& [text, want] : cases) {
    const std::string row = bottom(frame(MakeBuffer("/home/u/a.txt", text), 80));
    EXPECT_EQ(row.substr(row.size() - std::string(want).size()), want) << row;
  }
  auto buf = MakeBuffer("/home/u/a.txt", "ab\r\ncd");
  buf->SelectionAnchor = editor::Position{0, 0};
  buf->Col = 2;
  EXPECT_NE(bottom(frame(buf, 80)).find("2 selected · CRLF"), std::string::npos);
}

TEST_F(StatusBar, UntitledBuffer) {
  EXPECT_EQ(bottom(frame(MakeBuffer("", "x"), 30)),
            "[Raised]<Muted> Untitled         Ln 1, Col 1 ~");
}

TEST_F(StatusBar, ExplorerFooterAndViewModeLabels) {
  cfg.FileTree = true;
  render::Frame f = frame(MakeBuffer(testing_support::Abs("/home/u/a.txt"), "x"), 80);
  ASSERT_EQ(f.TreeWidth, 24);
  // Two directories and two files are listed, yet the footer counts one of each: the parent link
  // and the nested a/c add nothing.
  f.TreeEntries = {
      {"..", "..", 0, true}, {"a", "a", 0, true}, {"b", "b", 0, false}, {"a/c", "c", 1, false}};
  f.TreeStatus = "3 hidden";
  f.StatusModes = {"Text", "Preview"};
  f.StatusMode = 1;
  const std::string status = bottom(f);
  EXPECT_EQ(RowAt(shown, 10, 1), "[Raised]<Muted> d:1 f:1      3 hidden │~");
  // B = 56, f = 14: the line still fills all 56 columns, and the labels are
  // drawn over its last 14.
  EXPECT_EQ(Slashes(status), "[Raised]<Muted> ~/a.txt" + std::string(22, ' ') + "Ln 1, Col 1" +
                        std::string(15, ' ') + "~");
  // One blank follows the labels, so they take 4 + 2 + 7 + 1 = 14 columns and begin at 24 + 56 -
  // 14 + 1 = 67. Hits count from column 1 and include both ends.
  EXPECT_EQ(RowAt(shown, 10, 67), "[Raised]<Muted>Text<Muted>  <Cyan>Preview ~");
  ASSERT_EQ(result.StatusModeHits.size(), 2u);
  EXPECT_EQ(result.StatusModeHits[0].Start, 67);
  EXPECT_EQ(result.StatusModeHits[0].End, 70);
  EXPECT_EQ(result.StatusModeHits[1].Index, 1);
  EXPECT_EQ(result.StatusModeHits[1].Start, 73);
  EXPECT_EQ(result.StatusModeHits[1].End, 79);
}

// Beside a 24-column explorer on 80 columns the labels need B >= f + 24.
TEST_F(StatusBar, ViewModeLabelsOnlyWhenThereIsRoom) {
  // B is 80 - 24 = 56. Labels of 14 and 15 letters with 2 blanks between and 1 after give f = 32,
  // and 32 + 24 = 56 just fits; one letter more needs 57, so neither label is drawn.
  cfg.FileTree = true;
  for (const auto& [labels, drawn] : std::vector<std::pair<std::vector<std::string>, bool>>{
           {{std::string(14, 'a'), std::string(15, 'b')}, true},      // f = 32
           {{std::string(14, 'a'), std::string(16, 'b')}, false}}) {  // f = 33
    render::Frame f = frame(MakeBuffer("", "x"), 80);
    f.StatusModes = labels;
    bottom(f);
    EXPECT_EQ(result.StatusModeHits.size(), drawn ? 2u : 0u);
  }
}

}  // namespace
