// The preview hub in process: which preview a tab shows, the cache keyed by
// the buffer version, the read-only guards, the preview cursor and selection,
// find-follow and the view labels of the status bar.
#include <algorithm>

#include "base/utf8.h"
#include "keys.h"
#include "markdown/markdown.h"
#include "terminal/text.h"
#include "terminal/theme.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

using namespace testkeys;

// Drives a whole app object with key sequences and mouse reports, then reads the state of its
// previews member. A test opens a buffer, turns its rendered view on through MarkdownView, a key
// or a status label, and calls render() before it reads lines, scroll or click targets, since a
// frame is what works these out. The scroll numbers rest on 21 visible text rows in a 24-row
// screen. Two tests at the lower level need no app: they check how a selection is cut from styled
// lines and how a screen column becomes a character index.
constexpr char kDoc[] =
    "# Title\n"
    "\n"
    "First paragraph with some words.\n"
    "\n"
    "## Second\n"
    "\n"
    "- one\n"
    "- two\n";

using PreviewTest = AppTest;

// The buffer's own flag wins over the setting in both directions, but only for names that count as
// markdown: "a.txt" with the flag on still has no preview. Extensions match whatever their case,
// and they are taken from the file name, so the folder "dir.md" does not make "file" markdown.
TEST_F(PreviewTest, KindFollowsTheFlagsTheSettingsAndTheName) {
  struct Case {
    const char* name;
    std::optional<bool> markdown;
    bool openMarkdown, documents, images;
    const char* want;
  } cases[] = {
      {"a.md", std::nullopt, true, true, false, "markdown"},
      {"a.MARKDOWN", std::nullopt, true, true, false, "markdown"},
      {"a.md", false, true, true, false, ""},  // an explicit off beats the setting
      {"a.md", true, false, true, false, "markdown"},
      {"a.md", std::nullopt, false, true, false, ""},
      {"a.txt", true, true, true, false, ""},
      {"r.DOCX", std::nullopt, false, true, false, "document"},
      {"r.pdf", std::nullopt, false, false, false, ""},
      {"r.pptx", std::nullopt, false, true, false, "document"},
      {"p.PNG", std::nullopt, false, true, true, "image"},
      {"p.gif", std::nullopt, false, true, false, ""},
      {"dir.md/file", std::nullopt, true, true, true, ""},
  };
  for (const Case& c : cases) {
    auto b = editor::NewBuffer(path(c.name), "");
    b->MarkdownView = c.markdown;
    app->config->OpenMarkdownRendered = c.openMarkdown;
    app->config->OpenDocumentRendered = c.documents;
    app->config->ExperimentalImagePreview = c.images;
    EXPECT_EQ(vok::viewKindName(app->previews.previewKind(*b)), c.want) << c.name;
  }
  // The last row of the table left all three settings on, so it is the missing name that gives
  // kNone here, not a setting.
  EXPECT_EQ(app->previews.previewKind(*editor::NewBuffer("", "# x")), vok::viewKind::kNone)
      << "untitled";
  // The buffers above were made directly and never opened in a tab, so the overload without an
  // argument still finds no tab.
  EXPECT_EQ(app->previews.previewKind(), vok::viewKind::kNone) << "no tab";
}

// The cache is keyed by the version, width, theme, kind and password: a
// frame that changes none of them reuses the lines, anything else rebuilds.
TEST_F(PreviewTest, RebuildsOnlyWhenAnInputChanges) {
  editor::Buffer& b = open("doc.md", kDoc);
  b.MarkdownView = true;
  app->render();
  auto first = app->previews.previewLines;
  ASSERT_TRUE(first);
  type(kDown);
  app->render();
  EXPECT_EQ(app->previews.previewLines, first) << "a cursor move reuses the lines";

  b.InsertText("x");
  app->render();
  auto edited = app->previews.previewLines;
  EXPECT_NE(edited, first) << "an edit rebuilds";
  // Undo brings the first text back, but the result is compared with the edited lines: what
  // matters is that the frame does not go on showing the text before the undo.
  ASSERT_TRUE(b.Undo());
  app->render();
  EXPECT_NE(app->previews.previewLines, edited) << "undo rebuilds";

  auto beforeResize = app->previews.previewLines;
  app->screen = [] { return std::pair<int, int>(100, 24); };
  app->render();
  EXPECT_NE(app->previews.previewLines, beforeResize) << "a new width rebuilds";

  auto beforeTheme = app->previews.previewLines;
  const std::string original = terminal::Current().Name;
  // Picks a theme that is sure to differ from the current one, or the rebuild check would have
  // nothing to detect.
  const std::string other = original == "paper" ? "gruvbox" : "paper";
  terminal::ApplyTheme(other);
  app->render();
  EXPECT_NE(app->previews.previewLines, beforeTheme) << "a theme change rebuilds";
  // The theme is set through terminal, not through this app, so it is put back for whatever runs
  // next. The check above is an EXPECT, which lets a failing run still get here.
  terminal::ApplyTheme(original);
}

TEST_F(PreviewTest, TogglingWithCtrlDSwitchesBetweenSourceAndRendered) {
  editor::Buffer& b = open("doc.md", kDoc);
  type(kCtrlD);
  EXPECT_EQ(st().Message, "Markdown: rendered");
  EXPECT_EQ(app->previews.previewKind(), vok::viewKind::kMarkdown);
  EXPECT_EQ(shown().front(), "Title");
  type(kCtrlD);
  EXPECT_EQ(st().Message, "Markdown: source");
  // value_or(true) makes an unset flag fail too: switching back must store an explicit false,
  // because an unset flag would let the setting turn the preview on again.
  EXPECT_FALSE(b.MarkdownView.value_or(true));
  app->render();
  EXPECT_EQ(app->previews.previewKind(), vok::viewKind::kNone);
}

// Typing, pasting, cutting, undo and go to line are refused with the hint; the
// source is unchanged. Find works on a markdown file's source.
TEST_F(PreviewTest, ReadOnlyGuardsShowTheHintAndLeaveTheSource) {
  editor::Buffer& b = open("doc.md", kDoc);
  b.MarkdownView = true;
  app->render();
  const uint64_t version = b.Version();
  // "\x18" is Ctrl+X, and the last entry is a bracketed paste, where the terminal wraps the pasted
  // text in ESC[200~ and ESC[201~.
  for (const std::string& keys : {std::string("x"), std::string(kEnter), std::string(kBackspace),
                                  std::string(kCtrlZ), std::string(kCtrlG), std::string("\t"),
                                  std::string("\x18"), std::string("\x1b[200~pasted\x1b[201~")}) {
    // Without this, the hint left by the previous key would satisfy the check for a key that shows
    // nothing.
    st().Message.clear();
    type(keys);
    EXPECT_EQ(st().Message, "Read-only preview — Ctrl+D for source") << keys;
  }
  // The version is compared rather than the text because some of these keys cancel each other: a
  // Backspace could take back what Enter inserted and leave equal text behind.
  EXPECT_EQ(b.Version(), version);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  type(kCtrlF);
  EXPECT_EQ(st().Mode, app::mode::kFind) << "find works on the source of a markdown preview";
}

TEST_F(PreviewTest, ShiftArrowsSelectAndCtrlCCopiesExactlyTheSelection) {
  std::string copied;
  // Replaces the app's clipboard so that the copy lands in a local string; the lambda holds a
  // reference to it, so no copy may happen after the test body ends.
  app->clipboard = [&copied](const std::string& text) {
    copied = text;
    return base::Ok();
  };
  editor::Buffer& b = open("doc.md", kDoc);
  b.MarkdownView = true;
  const std::vector<std::string> lines = shown();
  ASSERT_GE(lines.size(), 5u);
  // From the start of line 0 down two lines and three code points right.
  type(std::string(kShiftDown) + kShiftDown + kShiftRight + kShiftRight + kShiftRight);
  app->render();
  type(kCtrlC);
  // Three moves right put the cursor on column 3, and the character under the cursor belongs to
  // the selection, so columns 0 to 3 make four characters.
  EXPECT_EQ(copied, lines[0] + "\n" + lines[1] + "\n" + lines[2].substr(0, 4));
  EXPECT_EQ(st().Message, "Copied " + std::to_string(base::CountRunes(copied)) + " characters");

  // Escape first drops only the preview selection; without one, Ctrl+C copies
  // the source's own selection.
  type(kEscape);
  EXPECT_EQ(app->previews.previewAnchorLine, -1);
  // With the preview selection gone, the next Escape reaches the selection of the source buffer
  // and clears that.
  b.SelectAll();
  type(kEscape);
  EXPECT_FALSE(b.HasSelection());
  b.SelectAll();
  type(kCtrlC);
  EXPECT_EQ(copied, kDoc);
}

TEST_F(PreviewTest, CursorIsClampedAndTheViewFollowsIt) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n\n";
  editor::Buffer& b = open("long.md", text);
  b.MarkdownView = true;
  app->render();
  const auto count = static_cast<int64_t>(app->previews.previewLines->size());
  type(kEnd);
  app->render();
  EXPECT_EQ(app->previews.previewCursorLine, count - 1);
  EXPECT_EQ(app->previews.previewScroll, count - 21) << "the last line at the bottom of 21 rows";
  type(std::string(kRight) + kRight + kRight + kRight + kRight + kRight + kRight + kRight + kRight);
  app->render();
  EXPECT_EQ(
      app->previews.previewCursorCol,
      static_cast<int64_t>(terminal::StripANSI((*app->previews.previewLines)[count - 1]).size()) -
          1);
  type("\x1b[H");  // Home
  app->render();
  EXPECT_EQ(app->previews.previewCursorLine, 0);
  EXPECT_EQ(app->previews.previewScroll, 0);
  type(kPageDown);
  app->render();
  EXPECT_EQ(app->previews.previewCursorLine, app->pageSize());
}

TEST_F(PreviewTest, FindScrollsThePreviewAlongWithTheSourceCursor) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "para " + std::to_string(i) + "\n\n";
  text += "needle\n";
  editor::Buffer& b = open("find.md", text);
  b.MarkdownView = true;
  app->render();
  type(kCtrlF);
  type("needle");
  app->render();
  const auto lines = static_cast<int64_t>(app->previews.previewLines->size());
  // The source row is scaled to the length of the preview, then moved up a third of the 21 rows so
  // that some context shows above the match, and capped at the last full page. If 601 preview
  // lines stand for 602 source lines, row 600 maps to 599, less 7 is 592, and the cap makes it
  // 580.
  const int64_t want = std::min(b.Row * lines / b.LineCount() - 21 / 3, lines - 21);
  EXPECT_EQ(app->previews.previewScroll, want);
  EXPECT_EQ(app->previews.lastPreviewFindRow, b.Row);
  type(kEscape);
  app->render();
  // Leaving find resets the remembered row to -1, which no real row can equal.
  EXPECT_EQ(app->previews.lastPreviewFindRow, -1);
}

TEST(PreviewSelectionText, CutsTheColumnsOfTheFirstAndLastLine) {
  const std::vector<std::string> lines = {"\x1b[1mabcdef\x1b[0m", "ghijkl   ", "mnop"};
  // Start line, start column, end line, end column, in the order of the call. The end column is
  // included: 2 to 4 of "abcdef" gives "cde". Escape sequences take up no columns and are not
  // copied.
  struct Case {
    int64_t s, a, e, b;
    std::string want;
  } cases[] = {
      {0, 2, 0, 4, "cde"},
      {0, 3, 1, 5, "def\nghijkl"},  // trailing spaces go
      {0, 0, 2, 1, "abcdef\nghijkl\nmn"},
      {1, 20, 2, 99, "\nmnop"},  // columns clamp to the line
      {2, 0, 5, 0, "mnop"},  // an end past the lines cuts nothing
      {-1, 0, 1, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(previewSelectionText(lines, c.s, c.a, c.e, c.b), c.want) << c.s << "," << c.a;
  }
}

TEST(PreviewColToIndex, CountsCellsOfWideCharacters) {
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the \xA5 escape.
  const std::string line = "a\xE6\x97\xA5" "b";  // a, a two-cell character, b
  struct Case {
    int64_t column, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {9, 2}, {-1, 0}};
  // Both cells of the wide character, columns 1 and 2, give index 1, so "b" is at column 3 but
  // index 2. Columns outside the line go to the nearest character.
  for (const Case& c : cases) EXPECT_EQ(previewColToIndex(line, c.column), c.want) << c.column;
  EXPECT_EQ(previewColToIndex("", 5), 0);
}

TEST_F(PreviewTest, OutlineWidthEntriesAndTheCurrentHeading) {
  app->config->Outline = true;
  std::string text;
  for (int i = 0; i < 10; ++i) {
    text += std::string(i % 2 ? "## " : "# ") + "Heading " + std::to_string(i) + "\n\n";
    // The paragraphs keep the headings apart, so that one line below a heading is not yet the next
    // heading.
    for (int k = 0; k < 5; ++k) text += "text\n\n";
  }
  text += "# " + std::string(40, 'w') + "\n";
  editor::Buffer& b = open("outline.md", text);
  b.MarkdownView = true;
  app->render();
  render::Frame f = app->syncViewport(120, 24);
  EXPECT_EQ(f.OutlineWidth, 30) << "the widest need of 42 is capped";
  ASSERT_TRUE(f.Outline);
  ASSERT_EQ(f.Outline->size(), 11u);
  EXPECT_EQ((*f.Outline)[1].Indent, 2);
  EXPECT_EQ(f.OutlineCurrent, 0);

  app->previews.previewScroll = (*f.Outline)[3].Line;
  f = app->syncViewport(120, 24);
  EXPECT_EQ(f.OutlineCurrent, 3) << "the heading at the top line";
  app->previews.previewScroll = (*f.Outline)[3].Line + 1;
  EXPECT_EQ(app->syncViewport(120, 24).OutlineCurrent, 3) << "or the last one above it";

  app->config->FileTree = true;
  EXPECT_EQ(app->syncViewport(80, 24).OutlineWidth, 0) << "80 - 24 - 30 leaves no room";
}

TEST_F(PreviewTest, OutlineClickJumpsAndTheToggleClosesThePanel) {
  app->config->Outline = true;
  std::string text = "# Top\n\n";
  for (int i = 0; i < 60; ++i) text += "text " + std::to_string(i) + "\n\n";
  text += "# Bottom\n";
  editor::Buffer& b = open("jump.md", text);
  b.MarkdownView = true;
  app->render();
  ASSERT_EQ(st().OutlineHits.size(), 2u);
  const app::OutlineHit bottom = st().OutlineHits[1];
  // An SGR mouse report: button 0, column, row, and a final M for a press. The position comes from
  // the hits recorded by the last render, so a frame must be drawn before the click.
  type("\033[<0;" + std::to_string(bottom.Start) + ";" + std::to_string(bottom.Row) + "M");
  EXPECT_EQ(app->previews.previewCursorLine, bottom.Line);
  EXPECT_EQ(terminal::StripANSI((*app->previews.previewLines)[bottom.Line]), "Bottom");
  app->render();
  EXPECT_EQ(app->previews.previewScroll,
            static_cast<int64_t>(app->previews.previewLines->size()) - 21)
      << "as near the heading as the end of the preview allows";

  const app::MenuHit toggle = st().OutlineToggleHit;
  type("\033[<0;" + std::to_string(toggle.Start) + ";" + std::to_string(toggle.Row) + "M");
  EXPECT_FALSE(app->config->Outline);
  EXPECT_EQ(st().Message, "Outline hidden");
  app->render();
  EXPECT_EQ(st().OutlineToggleHit.Start, 79) << "the open toggle sits in the last two columns";
}

TEST_F(PreviewTest, StatusLabelsSwitchTheView) {
  editor::Buffer& md = open("doc.md", kDoc);
  auto [labels, current] = app->previews.statusModes();
  EXPECT_EQ(labels, (std::vector<std::string>{"Text", "Preview"}));
  EXPECT_EQ(current, 0);
  app->previews.setStatusMode("Preview");
  EXPECT_EQ(md.MarkdownView, true);
  EXPECT_EQ(app->previews.statusModes().second, 1);
  app->previews.setStatusMode("Text");
  // Comparing with false also rejects an unset flag, so choosing "Text" has to be stored as an
  // explicit choice.
  EXPECT_EQ(md.MarkdownView, false);

  open("plain.txt", "x");
  EXPECT_TRUE(app->previews.statusModes().first.empty()) << "a text file offers no other view";
}

}  // namespace
}  // namespace vok::testing
