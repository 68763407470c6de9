// Documents and images in the preview, in process: the conversion on a
// worker (a scripted converter stands in for the child), the exact bytes it
// gets, the outcome kept per tab, stale outcomes dropped, the password flow,
// the export to an editable markdown copy, and the image preview.

#include <mutex>

#include "convert/converter.h"
#include "keys.h"
#include "platform/events.h"
#include "platform/wakepipe.h"
#include "terminal/text.h"
#include "terminal/theme.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

using namespace testkeys;

// Stands in for the conversion child. Records every call; with the gate
// closed a call waits until the gate opens or the call is cancelled.
struct scriptedConverter {
  struct call {
    std::string ext, password, document;
  };
  std::mutex mu;
  std::vector<call> calls;
  int cancelled = 0;
  std::unique_ptr<platform::WakePipe> gate = platform::WakePipe::Create().value();
  bool gated = false;
  std::function<base::Result<std::string>(const call&)> respond = [](const call& c) {
    return base::Result<std::string>("# Converted\n\n" + c.document + "\n");
  };

  convertFunc func() {
    return [this](const std::string& ext, const std::string& password, std::string_view document,
                  int cancelFd) -> base::Result<std::string> {
      call c{ext, password, std::string(document)};
      bool wait = false;
      {
        std::lock_guard<std::mutex> lock(mu);
        calls.push_back(c);
        wait = gated;
      }
      if (wait) {
        // The cancel first: when both are ready, the cancel is what counts.
        if (platform::WaitAny({cancelFd, gate->Fd()}, 10000) == 0) {
          std::lock_guard<std::mutex> lock(mu);
          ++cancelled;
          return base::Error::New("conversion cancelled");
        }
      }
      return respond(c);
    };
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mu);
    return calls.size();
  }
};

class DocumentTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->previews.convertDocument = converter.func();
  }
  // Waits (as the loop does) for a finished conversion and files it.
  void settle() {
    app->render();  // a frame asks for the conversion
    ASSERT_TRUE(app->previews.conversions);
    ASSERT_EQ(platform::WaitAny({app->previews.conversions->Fd()}, 10000), 0) << "no conversion finished";
    app->previews.takeConversionResults();
    app->render();
  }
  void openGate() { converter.gate->Wake(); }

  scriptedConverter converter;
};

// The converter gets the bytes exactly as read: splitting a document without
// a NUL into lines would have turned its "\r\n" into "\n".
TEST_F(DocumentTest, ConvertsTheExactBytesOnAWorkerAndKeepsTheOutcome) {
  const std::string bytes = "%PDF-1.4\r\nno nul here\r\nend";
  open("Report.pdf", bytes);
  converter.gated = true;
  EXPECT_EQ(shown(), (std::vector<std::string>{" Converting Report.pdf…"}));
  EXPECT_EQ(st().Message, "") << "a document is not taken for a binary file";
  openGate();
  settle();
  ASSERT_EQ(converter.count(), 1u);
  EXPECT_EQ(converter.calls[0].document, bytes);
  EXPECT_EQ(converter.calls[0].ext, ".pdf");
  EXPECT_EQ(shown().front(), "Converted");

  // A resize, a theme change and a tab switch render the kept markdown again.
  app->screen = [] { return std::pair<int, int>(100, 30); };
  app->render();
  const std::string theme = terminal::Current().Name;
  terminal::ApplyTheme(theme == "paper" ? "gruvbox" : "paper");
  app->render();
  terminal::ApplyTheme(theme);
  type(kCtrlT);
  app->render();
  st().Active = 0;
  EXPECT_EQ(shown().front(), "Converted");
  EXPECT_EQ(converter.count(), 1u) << "no second conversion";
}

TEST_F(DocumentTest, FailuresShowOneLineWithTheirText) {
  converter.respond = [](const scriptedConverter::call& c) -> base::Result<std::string> {
    if (c.ext == ".docx") return convert::ErrNoExtractableText;
    return base::Error::New("bad\x1b[31m archive");
  };
  open("empty.docx", "PK");
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         " Document preview failed: no extractable text — Ctrl+H for bytes"}));
  open("bad.pptx", "PK");
  settle();
  EXPECT_EQ(shown().front(), " Document preview failed: bad·[31m archive — Ctrl+H for bytes");
  type("x");
  EXPECT_EQ(st().Message, "Read-only document preview — Ctrl+H for bytes");
}

TEST_F(DocumentTest, PasswordLockWrongPasswordThenTheRightOne) {
  converter.respond = [](const scriptedConverter::call& c) -> base::Result<std::string> {
    if (c.password != "sécret") return convert::ErrPasswordProtected;
    return base::Result<std::string>("Unlocked text\n");
  };
  open("locked.pdf", "%PDF");
  settle();
  EXPECT_EQ(shown().front(),
            " Password-protected document — press Enter to unlock · Ctrl+H for bytes");
  type(kCtrlD);
  EXPECT_EQ(st().Message, "Unlock the document first — press Enter");
  type(kEnter);
  EXPECT_EQ(st().Mode, app::mode::kDocumentPassword);
  type("nope");
  type(kEnter);
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  settle();
  EXPECT_EQ(shown().front(), " Wrong password — press Enter to try again · Ctrl+H for bytes");
  type(kEnter);
  type("sécret");
  app->render();
  EXPECT_NE(output.find("••••••"), std::string::npos) << "the password shows as dots";
  EXPECT_EQ(output.find("sécret"), std::string::npos);
  type(kEnter);
  settle();
  EXPECT_EQ(shown().front(), "Unlocked text");
  EXPECT_EQ(converter.calls.back().password, "sécret");

  type(kCtrlW);
  EXPECT_TRUE(app->previews.documents.passwords.empty()) << "the password goes with its tab";
}

// An outcome for a text that changed meanwhile, or for a tab that closed, is
// dropped; the job for it is cancelled (its child killed).
TEST_F(DocumentTest, StaleConversionsAreCancelledAndDropped) {
  converter.gated = true;
  editor::Buffer& b = open("a.docx", "one");
  app->render();
  b.InsertText("two ");  // as the hex editor could
  app->render();  // asks for the new text: the old job is cancelled
  openGate();
  // Both jobs end: the cancelled one and the one for the new text.
  for (int i = 0; i < 2 && app->previews.conversions->running() > 0; ++i) settle();
  EXPECT_EQ(converter.count(), 2u);
  EXPECT_EQ(converter.cancelled, 1);
  const std::vector<std::string> lines = shown();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "two one"), lines.end())
      << "the outcome shown is the new text's";

  converter.gate->Drain();
  open("b.docx", "three");
  app->render();
  open("c.docx", "four");
  app->render();
  type(kCtrlW);
  app->render();
  app->previews.conversions
      ->cancelAll();  // as quitting does: every child killed, every worker joined
  EXPECT_EQ(converter.count(), 4u);
  EXPECT_EQ(converter.cancelled, 3);
  EXPECT_EQ(app->previews.conversions->running(), 0u);
}

TEST_F(DocumentTest, TypingInAnotherTabWhileAConversionRuns) {
  converter.gated = true;
  open("slow.pdf", "%PDF");
  app->render();
  type(kCtrlT);
  type("typed meanwhile");
  app->render();
  EXPECT_EQ(buf().Text(), "typed meanwhile");
  openGate();
  settle();
  st().Active = 0;
  EXPECT_EQ(shown().front(), "Converted");
}

TEST_F(DocumentTest, CopiesTheWholeDocumentWithoutASelection) {
  std::string copied;
  app->clipboard = [&copied](const std::string& text) {
    copied = text;
    return base::Ok();
  };
  open("doc.pptx", "slides");
  type(kCtrlC);
  EXPECT_EQ(st().Message, "No text to copy") << "nothing converted yet";
  settle();
  type(kCtrlC);
  EXPECT_EQ(copied, "# Converted\n\nslides\n");
  EXPECT_EQ(st().Message, "Document text copied (Shift+arrows or drag to select)");
}

TEST_F(DocumentTest, ExportCreatesAnEditableCopyAndNeverOverwrites) {
  open("Report.DOCX", "body");
  settle();
  type(kCtrlD);
  EXPECT_EQ(st().Mode, app::mode::kDocumentExport);
  EXPECT_EQ(st().Prompt, path("Report.md"));
  EXPECT_EQ(st().Message, "Documents are read-only — edit a markdown copy instead");

  const std::string prompt = st().Prompt;
  st().Prompt = "  ";
  type(kEnter);
  EXPECT_EQ(st().Message, "Type a path for the markdown copy");
  st().Prompt = "sub/";
  type(kEnter);
  EXPECT_EQ(st().Message, "Add a file name after the folder");
  EXPECT_EQ(st().Mode, app::mode::kDocumentExport);

  st().Prompt = prompt;
  type(kEnter);
  EXPECT_EQ(readFile(path("Report.md")), "# Converted\n\nbody\n");
  EXPECT_EQ(st().Message, "Created Report.md — edit away");
  EXPECT_EQ(buf().Filename, path("Report.md"));
  EXPECT_EQ(buf().MarkdownView, false);
  EXPECT_EQ(app->previews.previewKind(), vok::viewKind::kNone);

  writeFile(path("notes.md"), "mine\n");
  st().Active = 0;
  app->render();
  type(kCtrlD);
  st().Prompt = "notes.md";
  type(kEnter);
  EXPECT_EQ(st().Message, "notes.md already exists — editing it");
  EXPECT_EQ(readFile(path("notes.md")), "mine\n");
  EXPECT_EQ(buf().Filename, path("notes.md"));

  st().Active = 0;
  app->render();
  type(kCtrlD);
  st().Prompt = "deep/er/copy.md";
  type(kEnter);
  EXPECT_EQ(readFile(path("deep/er/copy.md")), "# Converted\n\nbody\n") << "folders are made";
}

std::string image(const std::string& name) { return readFile(std::string(VOK_FIXTURES) + "/images/" + name); }

TEST_F(DocumentTest, ImagesShowAsTextArtOrTheirFailure) {
  const std::string white = image("white-pixel.png");
  ASSERT_FALSE(white.empty());
  open("off.png", white);
  EXPECT_EQ(app->previews.previewKind(), vok::viewKind::kHex)
      << "the image preview is experimental and off: a binary file";
  app->menus.toggleImagePreview();
  EXPECT_EQ(shown(), (std::vector<std::string>{"┌─┐", "│@│", "└─┘"}));
  type("x");
  EXPECT_EQ(st().Message, "Read-only ASCII image preview — Ctrl+H for bytes");

  open("cut.png", white.substr(0, 40));
  EXPECT_EQ(shown().front().rfind(" Image preview failed: ", 0), 0u);
  open("huge.png", image("huge-header.png"));
  EXPECT_EQ(shown().front(),
            " Image preview failed: image dimensions 10000x5000 are too large — Ctrl+H for bytes");
}

}  // namespace
}  // namespace vok::testing
