// The parent side: the real program as child, and scripted children for the
// outcomes a real converter cannot be made to produce on demand.
#include "convert/helpers.h"
#include "platform/wakepipe.h"

namespace convert::testing {
namespace {

using namespace std::chrono_literals;

// Starts the program named by VOK_BINARY, so these tests cover both ends of the protocol together.
Runner real() {
  Runner r;
  r.ExecPath = [] { return base::Result<std::string>(std::string(VOK_BINARY)); };
  return r;
}

TEST(Runner, ConvertsThroughTheRealProgram) {
  base::Result<std::string> md = real().Convert(".DOCX", "", makeDocx("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>"));
  ASSERT_TRUE(md.ok()) << md.error().message();
  EXPECT_EQ(*md, "Hi\n");
}

#ifndef _WIN32  // the scripted children are shell scripts; tests/platform runs Windows children
// The script lives in `dir`, which must outlast the conversion. The name is fixed, so a further
// call with the same directory replaces the previous script.
Runner scripted(const TempDir& dir, const std::string& body) {
  std::string path = dir.write("child.sh", "#!/bin/sh\n" + body + "\n", true);
  Runner r;
  r.ExecPath = [path] { return base::Result<std::string>(path); };
  return r;
}

// A PDF without text ends the child with a bare exit code, from which the shared error has to be
// rebuilt. The other messages are the child's error line without its newline.
TEST(Runner, MapsExitCodesToErrors) {
  Runner r = real();
  base::Result<std::string> no_text = r.Convert(".pdf", "", makeImageOnlyPdf());
  ASSERT_FALSE(no_text.ok());
  EXPECT_TRUE(no_text.error() == ErrNoExtractableText);

  base::Result<std::string> unknown = r.Convert(".XYZ", "", "doc");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), "no converter for .XYZ");

  base::Result<std::string> bad = r.Convert(".pptx", "", "PK garbage");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "malformed PPTX: Not a zip archive");

  base::Result<std::string> long_pw = r.Convert(".pdf", std::string(65537, 'p'), "doc");
  ASSERT_FALSE(long_pw.ok());
  EXPECT_EQ(long_pw.error().message(), "bad input frame: password length out of range");
}

// The script prints its first two arguments and then its environment, so a variable inherited from
// the parent would show up as an extra line. The final cat reads the frame to its end before the
// child exits.
TEST(Runner, StartsTheChildWithLowerCasedFormatAndEmptyEnvironment) {
  TempDir dir;
  // The shell exports PWD by itself; everything else would have come from the parent.
  Runner r = scripted(dir, "echo \"$1 $2\"; /usr/bin/env -u PWD; /bin/cat >/dev/null");
  base::Result<std::string> out = r.Convert(".DocX", "pw", "document");
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out, "--convert .docx\n");

  r.Env = {"ONLY=this"};
  EXPECT_EQ(r.Convert(".docx", "", "").value_or(""), "--convert .docx\nONLY=this\n");
}

// cat returns its input as the supposed Markdown, which makes the bytes sent visible.
TEST(Runner, SendsTheFrameOnStandardInput) {
  TempDir dir;
  base::Result<std::string> out = scripted(dir, "exec /bin/cat").Convert(".x", "pw", "doc");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, frame("pw", "doc"));
}

// Text on standard error wins and is trimmed; a silent child is described by its exit status. If a
// signal ended it, the signal is named too, in parentheses when there is text. $$ is the shell's
// own process id, so the signal hits the process the runner started.
TEST(Runner, ReportsFailedChildren) {
  TempDir dir;
  struct Case {
    const char* script;
    std::string error;
  };
  const Case cases[] = {
      {"echo '  it broke  ' >&2; exit 3", "it broke"},
      {"exit 3", "exit status 3"},
      {"exit 10", "password-protected document"},
      {"kill -SEGV $$", "converter crashed: signal SIGSEGV"},
      {"echo dying >&2; kill -ABRT $$", "dying (converter crashed: signal SIGABRT)"},
  };
  for (const Case& c : cases) {
    base::Result<std::string> out = scripted(dir, c.script).Convert(".docx", "", "doc");
    ASSERT_FALSE(out.ok()) << c.script;
    EXPECT_EQ(out.error().message(), c.error) << c.script;
  }
  base::Result<std::string> pw = scripted(dir, "exit 10").Convert(".pdf", "", "doc");
  EXPECT_TRUE(pw.error() == ErrPasswordProtected);
}

TEST(Runner, KillsAChildPastTheTimeLimit) {
  TempDir dir;
  // exec puts sleep in place of the shell, so the process that overruns is the runner's direct
  // child.
  Runner r = scripted(dir, "exec /bin/sleep 30");
  r.Timeout = 200ms;
  base::Result<std::string> out = r.Convert(".docx", "", "doc");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), "conversion timed out");
}

TEST(Runner, CancelStopsTheChild) {
  TempDir dir;
  std::unique_ptr<platform::WakePipe> cancel = platform::WakePipe::Create().value();
  // Woken before the conversion begins, so the request is already pending and the test needs no
  // second thread. The runner gets just the descriptor, so `cancel` has to stay alive until
  // Convert returns.
  cancel->Wake();
  Runner r = scripted(dir, "/bin/sleep 30");
  r.CancelFd = cancel->Fd();
  base::Result<std::string> out = r.Convert(".docx", "", "doc");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), "conversion cancelled");
}

// Output beyond the limit is dropped and the run still succeeds, with exactly kMaxMarkdownBytes
// kept. On the error side, tr turns the zero bytes into the letter e so that the shortened message
// can be compared.
TEST(Runner, BoundsWhatItKeepsOfTheChildsOutput) {
  TempDir dir;
  base::Result<std::string> out =
      scripted(dir, "/usr/bin/head -c 20000000 /dev/zero").Convert(".docx", "", "doc");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->size(), kMaxMarkdownBytes);

  base::Result<std::string> err =
      scripted(dir, "/usr/bin/head -c 100000 /dev/zero | /usr/bin/tr '\\0' e >&2; exit 1").Convert(".docx", "", "");
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().message(), std::string(kMaxErrorBytes, 'e'));
}

#endif

// Two separate failures: a path that cannot be started, and an ExecPath that yields no path at
// all.
TEST(Runner, ReportsAConverterThatCannotStart) {
  Runner missing;
  missing.ExecPath = [] { return base::Result<std::string>(std::string("/nonexistent/vok")); };
  base::Result<std::string> out = missing.Convert(".docx", "", "doc");
  ASSERT_FALSE(out.ok());
  // Just the prefix is compared, since the rest depends on the system's own error text.
  EXPECT_EQ(out.error().message().rfind("converter failed to run: ", 0), 0u) << out.error().message();

  Runner unknown;
  base::Error cause = base::Error::New("no executable");
  unknown.ExecPath = [cause] { return base::Result<std::string>(cause); };
  out = unknown.Convert(".docx", "", "doc");
  EXPECT_EQ(out.error().message(), "converter unavailable: no executable");
  // The added prefix must not hide the cause, which callers can still find with Is.
  EXPECT_TRUE(out.error().Is(cause));
}

}  // namespace
}  // namespace convert::testing
