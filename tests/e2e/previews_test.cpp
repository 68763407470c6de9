// Previews through the real program, as a user meets them: rendered markdown
// with its cursor, selection and outline; documents converted by the child
// process, locked ones and failed ones; the export to an editable copy;
// images as text art; the view labels of the status bar; and a conversion
// that is still running while the user types and quits.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/base64.h"
#include "convert/builders.h"
#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

// A press ends in M and a release in m. Both take the column first and count from 1, while find
// returns the row first and counts from 0, so callers swap the pair and add one.
std::string click(int col, int row) {
  const std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\033[<0;" + at + "M\033[<0;" + at + "m";
}

std::string fixture(const std::string& rel) {
  return e2e::ReadFile(std::string(VOK_FIXTURES) + "/" + rel);
}

// A workspace with its own settings folder.
struct Workspace {
  TempDir work;
  TempDir config;

  // The settings are on disk once the constructor returns, before open can hand the folder to an
  // editor.
  explicit Workspace(const std::string& settings = "{}") { config.Write("vok/settings.json", settings); }

  // XDG_CONFIG_HOME points at the parent of vok/settings.json, so the editor reads these settings
  // and not the user's own.
  Options open(const std::string& file, const std::string& binary = VOK_BINARY) const {
    Options o;
    o.cwd = work.path();
    o.args = {file};
    o.env["XDG_CONFIG_HOME"] = config.path();
    o.binary = binary;
    return o;
  }
};

// The screen position (0-based row, column) of the first `text` at or below `fromRow`.
std::pair<int, int> find(const Session& s, const std::string& text, int fromRow = 0) {
  for (int r = fromRow; r < 24; ++r) {
    const std::string row = s.Row(r);
    const size_t at = row.find(text);
    if (at == std::string::npos) continue;
    // Columns count cells; the tests' texts and what precedes them are ASCII or box drawing.
    int col = 0;
    // UTF-8 continuation bytes have the top bits 10 and add no column. In "│@" the @ starts at
    // byte 3, but only the first of those three bytes counts, which gives column 1.
    for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return {r, col};
  }
  // Not found gives -1 for both values, so callers test the row for being at least 0.
  return {-1, -1};
}

// With start position 0, rfind can match only at the very beginning.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(Previews, MarkdownOpensRenderedAndCtrlDTogglesTheSource) {
  Workspace ws(R"({"openMarkdownRendered": true})");
  ws.work.Write("doc.md", "# Title\n\nSome **bold** words.\n");
  Session s(ws.open("doc.md"));
  ASSERT_TRUE(s.WaitFor([&] { return startsWith(s.Row(2), "Title"); })) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Some bold words.")) << s.Dump();
  // The text alone can't show the style, so the attribute is read from the cell where the word
  // starts.
  EXPECT_TRUE(s.CellAt(find(s, "bold").first, find(s, "bold").second).bold);
  s.Send("x");
  EXPECT_TRUE(s.WaitForText("Read-only preview — Ctrl+D for source")) << s.Dump();

  s.Send(kCtrlD);
  ASSERT_TRUE(s.WaitForText("Markdown: source")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("# Title")) << s.Dump();
  s.Send(kCtrlD);
  ASSERT_TRUE(s.WaitForText("Markdown: rendered")) << s.Dump();
  EXPECT_TRUE(s.WaitFor([&] { return startsWith(s.Row(2), "Title"); })) << s.Dump();
  // Neither the refused keystroke nor the two switches of view may alter the file.
  EXPECT_EQ(e2e::ReadFile(ws.work.path() + "/doc.md"), "# Title\n\nSome **bold** words.\n");
}

TEST(Previews, OutlineOpensJumpsToAHeadingAndCloses) {
  Workspace ws(R"({"openMarkdownRendered": true})");
  std::string doc = "# Alpha\n\n";
  // Sixty paragraphs are far more than the 24 rows hold, so Omega can't be visible until the
  // outline or a jump brings it up.
  for (int i = 0; i < 60; ++i) doc += "paragraph " + std::to_string(i) + "\n\n";
  doc += "# Omega\n\nlast words\n";
  ws.work.Write("doc.md", doc);
  Session s(ws.open("doc.md"));
  ASSERT_TRUE(s.WaitForText("Alpha")) << s.Dump();
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(2).find("≪") != std::string::npos; })) << s.Dump();

  // Row 3 counted from 1 is Row(2), the line on which the ≪ mark has just been seen.
  s.Send(click(79, 3));
  ASSERT_TRUE(s.WaitForText("Outline shown")) << s.Dump();
  // The view is still at the top of the document, so this Omega is the entry in the outline.
  ASSERT_TRUE(s.WaitFor([&] { return find(s, "Omega").first >= 0; })) << s.Dump();
  const auto [row, col] = find(s, "Omega");
  s.Send(click(col + 1, row + 1));
  // These words stand only below the heading, not in the outline, so seeing them proves that the
  // text moved.
  ASSERT_TRUE(s.WaitFor([&] { return find(s, "last words").first >= 0; })) << s.Dump();
  EXPECT_LT(find(s, "Omega").first, row + 2) << "the heading is in view";

  // The search starts at the first text row, so a match in the bars above can't be taken for the
  // outline's edge.
  const auto [edgeRow, edgeCol] = find(s, "≫", 2);
  ASSERT_GE(edgeRow, 0) << s.Dump();
  s.Send(click(edgeCol + 1, edgeRow + 1));
  ASSERT_TRUE(s.WaitForText("Outline hidden")) << s.Dump();
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(2).find("≪") != std::string::npos; })) << s.Dump();
}

TEST(Previews, ShiftDownSelectsPreviewLinesAndCtrlCCopiesExactlyThem) {
  Workspace ws(R"({"openMarkdownRendered": true})");
  ws.work.Write("doc.md", "# Title\n\nalpha beta\n\ngamma delta\n");
  Session s(ws.open("doc.md"));
  ASSERT_TRUE(s.WaitForText("gamma delta")) << s.Dump();
  const int alpha = find(s, "alpha beta").first;
  ASSERT_GE(alpha, 2);
  // The cursor starts on the first text row, which is screen row 2. If the wanted line is on row
  // 4, two steps down reach it.
  for (int i = 2; i < alpha; ++i) s.Send(kDown);
  // Two steps down go from "alpha beta" over the blank line to the g of "gamma". The cell under
  // the cursor belongs to the selection, so four steps right, ending on the last a, take in all
  // five letters.
  s.Send(std::string(kShiftDown) + kShiftDown + kShiftRight + kShiftRight + kShiftRight + kShiftRight);
  s.Send(kCtrlC);
  const std::string copied = "alpha beta\n\ngamma";
  // Ten characters of "alpha beta", two line breaks and five of "gamma" make 17.
  ASSERT_TRUE(s.WaitForText("Copied 17 characters")) << s.Dump();
  // The copy leaves as an OSC 52 clipboard sequence with a Base64 payload. It is never drawn, so
  // it has to be looked for in the raw output.
  EXPECT_NE(s.Raw().find("\033]52;c;" + base::Base64(copied) + "\a"), std::string::npos);
}

TEST(Previews, DocumentsOpenConvertedOrWithTheirFailure) {
  Workspace ws;
  ws.work.Write("report.docx", convert::testing::makeDocx(
                                   "<w:p><w:r><w:t>Hello from the document</w:t></w:r></w:p>"));
  // A document with an empty body gives the converter no text, which leads to the failure expected
  // at the end.
  ws.work.Write("empty.docx", convert::testing::makeDocx(""));
  {
    // The inner block ends this editor before the next one starts.
    Session s(ws.open("report.docx"));
    ASSERT_TRUE(s.WaitForText("Hello from the document")) << s.Dump();
    EXPECT_EQ(s.ScreenText().find("Binary file"), std::string::npos);
    s.Send("x");
    EXPECT_TRUE(s.WaitForText("Read-only document preview — Ctrl+H for bytes")) << s.Dump();
  }
  Session s(ws.open("empty.docx"));
  EXPECT_TRUE(s.WaitForText("Document preview failed: no extractable text — Ctrl+H for bytes"))
      << s.Dump();
}

TEST(Previews, PasswordProtectedPdfLockedThenWrongThenRightPassword) {
  Workspace ws;
  ws.work.Write("locked.pdf", fixture("convert/encrypted.pdf"));
  Session s(ws.open("locked.pdf"));
  ASSERT_TRUE(s.WaitForText("Password-protected document — press Enter to unlock")) << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Document password")) << s.Dump();
  s.Send("wrong");
  // One bullet stands for each typed character. Waiting for all five makes sure the input has been
  // drawn before the next check looks for the plain word.
  ASSERT_TRUE(s.WaitForText("•••••")) << s.Dump();
  EXPECT_EQ(s.ScreenText().find("wrong"), std::string::npos) << "a password is never shown";
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Wrong password — press Enter to try again")) << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Document password")) << s.Dump();
  s.Send("secret");
  s.Send(kEnter);
  EXPECT_TRUE(s.WaitForText("The secret text.")) << s.Dump();
}

TEST(Previews, CtrlDExportsAnEditableCopyAndOpensAnExistingOneUnchanged) {
  Workspace ws;
  ws.work.Write("Report.docx",
                convert::testing::makeDocx("<w:p><w:r><w:t>Exported words</w:t></w:r></w:p>"));
  Session s(ws.open("Report.docx"));
  ASSERT_TRUE(s.WaitForText("Exported words")) << s.Dump();
  s.Send(kCtrlD);
  ASSERT_TRUE(s.WaitForText("Export document as markdown — Enter creates, Esc cancels")) << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Created Report.md — edit away")) << s.Dump();
  const std::string path = ws.work.path() + "/Report.md";
  EXPECT_EQ(e2e::ReadFile(path), "Exported words\n");
  s.Send("typed ");  // the copy is plain editable text
  ASSERT_TRUE(s.WaitForText("typed Exported words")) << s.Dump();

  // Changes the copy on disk while the editor has it open, so that a second export writing over it
  // would show up as "Exported words" in the file.
  ws.work.Write("Report.md", "mine\n");
  s.Send(std::string(kCtrlAltUp) + "\x1b[1;7D");  // to the tab strip, then the previous tab
  // Both tabs contain the exported words. Only the copy has "typed" in it, so its absence tells
  // that the document's tab is in front.
  ASSERT_TRUE(s.WaitFor([&] { return find(s, "Exported words").first >= 0 &&
                                     find(s, "typed").first < 0; }))
      << s.Dump();
  s.Send(kCtrlD);
  ASSERT_TRUE(s.WaitForText("Export document as markdown")) << s.Dump();
  s.Send(kEnter);
  ASSERT_TRUE(s.WaitForText("Report.md already exists — editing it")) << s.Dump();
  EXPECT_EQ(e2e::ReadFile(path), "mine\n");
}

TEST(Previews, ImagesAtTheExperimentalSettingAndTheirFailures) {
  Workspace ws(R"({"experimentalImagePreview": true})");
  const std::string white = fixture("images/white-pixel.png");
  ASSERT_FALSE(white.empty());
  ws.work.Write("white.png", white);
  // A PNG's signature and header chunk take 33 bytes, so a cut at 40 keeps the dimensions but
  // breaks off inside the next chunk.
  ws.work.Write("cut.png", white.substr(0, 40));
  ws.work.Write("huge.png", fixture("images/huge-header.png"));
  const std::pair<std::string, std::string> cases[] = {
      {"white.png", "│@│"},
      {"cut.png", "Image preview failed: unsupported or damaged image"},
      {"huge.png", "Image preview failed: image dimensions 10000x5000 are too large"},
  };
  for (const auto& [file, want] : cases) {
    // Each file gets its own editor, so a message from one case can't satisfy the next.
    Session s(ws.open(file));
    EXPECT_TRUE(s.WaitForText(want)) << file << "\n" << s.Dump();
  }
}

TEST(Previews, StatusBarLabelsSwitchTheViewByClick) {
  Workspace ws;
  ws.work.Write("doc.md", "# Title\n");
  Session s(ws.open("doc.md"));
  ASSERT_TRUE(s.WaitForText("# Title")) << s.Dump();
  // Row 23 is the last of the 24 rows and holds the status bar. The clicks below name it as 24
  // because mouse reports count from 1.
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(23).find("Text  Preview") != std::string::npos; }))
      << s.Dump();
  const int preview = find(s, "Preview", 23).second;
  s.Send(click(preview + 1, 24));
  ASSERT_TRUE(s.WaitFor([&] { return startsWith(s.Row(2), "Title"); })) << s.Dump();
  // Searching for both labels together avoids a match on some other "Text" in the bar.
  const int text = find(s, "Text  Preview", 23).second;
  s.Send(click(text + 1, 24));
  EXPECT_TRUE(s.WaitForText("# Title")) << s.Dump();
}

// The conversion child of this build waits at a gate until the test opens
// it, so the conversion is surely still running while the user works.
class SlowConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.work.Write("slow.docx", convert::testing::makeDocx("<w:p><w:r><w:t>Finally here</w:t></w:r></w:p>"));
    gate = ws.work.path() + "/convert-gate";
    // The FIFO must exist before the editor starts. Without it the child's open would fail and the
    // conversion would run straight through.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    session = std::make_unique<Session>(ws.open("slow.docx", VOK_SLOWCONVERT_BINARY));
    ASSERT_TRUE(session->WaitForText("Converting slow.docx…")) << session->Dump();
  }
  // The conversion child's process id, once it has started.
  pid_t child() {
    // The child renames a finished file to convert.pid, so the first content that isn't empty is
    // the whole number.
    std::string pid;
    EXPECT_TRUE(session->WaitFor([&] {
      pid = e2e::ReadFile(ws.work.path() + "/convert.pid");
      return !pid.empty();
    }));
    // Callers must check for -1 before using the result, since kill with -1 addresses every
    // process the user may signal.
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }
  void openGate() {
    // Opening for writing blocks until the child has the FIFO open for reading. The close that
    // follows gives the child end of file, which ends its wait without a byte being sent.
    const int fd = ::open(gate.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

  // Members are destroyed in reverse order, so the session ends before the workspace it runs in.
  Workspace ws;
  std::string gate;
  std::unique_ptr<Session> session;
};

TEST_F(SlowConversion, TypingInAnotherTabKeepsWorking) {
  Session& s = *session;
  s.Send(kCtrlT);
  for (char c : std::string("typed while converting")) s.Send(std::string(1, c));
  ASSERT_TRUE(s.WaitForText("typed while converting")) << s.Dump();
  s.Send(std::string(kCtrlAltUp) + "\x1b[1;7D");  // back to the document's tab
  ASSERT_TRUE(s.WaitForText("Converting slow.docx…")) << s.Dump();
  // The gate opens only after the waiting message has been seen again, so the text must arrive
  // while its tab is in front.
  openGate();
  EXPECT_TRUE(s.WaitForText("Finally here")) << s.Dump();
}

TEST_F(SlowConversion, QuittingKillsTheRunningChild) {
  const pid_t pid = child();
  ASSERT_GT(pid, 0);
  // Signal 0 delivers nothing and only asks whether the process exists.
  ASSERT_EQ(::kill(pid, 0), 0) << "the child waits at its gate";
  session->Send(kCtrlQ);
  ASSERT_EQ(session->WaitExit(), 0) << session->Dump();
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);
  // A killed child that nobody has reaped would still answer signal 0, so ESRCH shows that it is
  // gone entirely.
  EXPECT_EQ(errno, ESRCH) << "the child is gone";
}

}  // namespace
