// The child side of the protocol, byte for byte, through the real program.
#include "convert/helpers.h"

namespace convert::testing {
namespace {

// The asterisks must come back escaped, so a child that merely copied the text would fail.
const std::string kDocx = makeDocx("<w:p><w:r><w:t>Hello *world*</w:t></w:r></w:p>");

// Success means exit code 0, the Markdown on standard output and nothing at all on standard error.
TEST(ConvertChild, ConvertsEachFormatWhateverItsCase) {
  struct Case {
    std::string format;
    std::string document;
    std::string markdown;
  };
  const Case cases[] = {
      {".DOCX", kDocx, "Hello \\*world\\*\n"},
      {".docx", kDocx, "Hello \\*world\\*\n"},
      {".PpTx", makePptx({"<p:sp><p:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>"}),
       "## Slide 1\n\nx\n"},
      {".pdf", makePdf({{{12, 72, 700, "Plain words"}}}), "Plain words\n"},
  };
  for (const Case& c : cases) {
    ChildRun r = runChild(c.format, frame("", c.document));
    EXPECT_EQ(r.exit_code, 0) << c.format << ": " << r.err;
    EXPECT_EQ(r.out, c.markdown) << c.format;
    EXPECT_EQ(r.err, "") << c.format;
  }
}

// A failed run leaves standard output empty, so partial Markdown cannot be taken for a result.
// Exit code 11 says everything by itself and comes with no error line.
TEST(ConvertChild, ExitCodesAndErrorLines) {
  struct Case {
    const char* name;
    std::string format;
    std::string input;
    int exit_code;
    std::string err;
  };
  // The password length is four bytes, highest first: 00 01 00 01 is 65537, one more than the
  // largest accepted length. The explicit size 4 keeps the zero bytes, at which a plain literal
  // would end. Input that ends before the first byte reports EOF; input that ends inside the
  // header, or after 2 of 5 promised password bytes, reports unexpected EOF.
  const Case cases[] = {
      {"unknown format, as received", ".XYZ", frame("", "data"), 12, "no converter for .XYZ\n"},
      {"password length 65537", ".docx", std::string("\x00\x01\x00\x01", 4) + "x", 1,
       "bad input frame: password length out of range\n"},
      {"empty input", ".docx", "", 1, "bad input frame: EOF\n"},
      {"short header", ".docx", std::string("\x00\x00", 2), 1, "bad input frame: unexpected EOF\n"},
      {"short password", ".docx", std::string("\x00\x00\x00\x05", 4) + "ab", 1,
       "bad input frame: unexpected EOF\n"},
      {"converter error", ".docx", frame("", "not a zip at all"), 1,
       "malformed DOCX: Not a zip archive\n"},
      {"no text", ".pdf", frame("", makeImageOnlyPdf()), 11, ""},
      {"empty document", ".docx", frame("", ""), 1, "malformed DOCX: word/document.xml is missing\n"},
  };
  for (const Case& c : cases) {
    ChildRun r = runChild(c.format, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST(ReadFrame, SplitsPasswordAndDocument) {
  struct Case {
    std::string input;
    std::string password;
    std::string document;
  };
  // Four zero bytes are a complete frame with an empty password and an empty document. The last
  // case sits exactly on the password limit, 65536.
  const Case cases[] = {
      {std::string(4, '\0'), "", ""},
      {frame("pw", std::string("doc\0bytes", 9)), "pw", std::string("doc\0bytes", 9)},
      {frame(std::string(65536, 'p'), "d"), std::string(65536, 'p'), "d"},
  };
  for (const Case& c : cases) {
    int fd = memoryFile(c.input);
    base::Result<Frame> f = readFrame(fd);
    // Closed before the assertions, because a failing ASSERT leaves the function at once.
    close(fd);
    ASSERT_TRUE(f.ok()) << f.error().message();
    EXPECT_EQ(f->password, c.password);
    EXPECT_EQ(f->document, c.document);
  }
}

// Ignores its input and returns, or throws, whatever the given function does, so a test can pick
// the outcome.
class Fake : public Converter {
 public:
  explicit Fake(std::function<base::Result<std::string>()> fn) : fn_(std::move(fn)) {}
  base::Result<std::string> Convert(std::string_view, std::string_view) const override { return fn_(); }
  std::vector<std::string> Formats() const override { return {".fake"}; }

 private:
  std::function<base::Result<std::string>()> fn_;
};

// Registers .fake but asks for .FAKE, so each call also depends on the lookup ignoring case.
ChildRun serveFake(std::function<base::Result<std::string>()> fn) {
  Registry registry;
  EXPECT_TRUE(registry.registerConverter(std::make_shared<Fake>(std::move(fn))).ok());
  return serveInProcess(registry, ".FAKE", frame("", "doc"));
}

TEST(Serve, FencesConverterFailures) {
  // The return type is spelled out because a lambda that only throws would be deduced as void.
  ChildRun thrown = serveFake([]() -> base::Result<std::string> { throw std::runtime_error("boom"); });
  EXPECT_EQ(thrown.exit_code, 1);
  EXPECT_EQ(thrown.err, "converter panicked: boom\n");

  // The shared error is recognised through its wrapping. Exit code 10 carries the meaning, so the
  // "opening:" text is not written.
  ChildRun wrapped = serveFake([] { return base::Wrapf(ErrPasswordProtected, "opening: %w"); });
  EXPECT_EQ(wrapped.exit_code, 10);
  EXPECT_EQ(wrapped.err, "");

  ChildRun no_text = serveFake([] { return base::Wrapf(ErrNoExtractableText, "x: %w"); });
  EXPECT_EQ(no_text.exit_code, 11);

  ChildRun ok = serveFake([] { return base::Result<std::string>(std::string("# md\n")); });
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "# md\n");
  EXPECT_EQ(ok.err, "");
}

TEST(Serve, UnknownFormatDoesNotReadTheFrame) {
  Registry empty;
  int in = memoryFile(frame("", "doc"));
  int out = memoryFile("");
  int err = memoryFile("");
  EXPECT_EQ(serve(empty, ".Doc", in, out, err), 12);
  // A seek by 0 from the current position just reports the offset. Still 0 means the format was
  // refused before a byte of the frame was consumed.
  EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0);
  EXPECT_EQ(readBack(err), "no converter for .Doc\n");
  close(in);
  close(out);
  close(err);
}

}  // namespace
}  // namespace convert::testing
