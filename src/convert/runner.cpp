/*
 * Runs a conversion in a child process and maps its outcome to markdown or an error. The password
 * and document go to the child's standard input as one frame, output and running time are bounded,
 * and the result is then sorted in a fixed order: failed to run, cancelled, timed out, exited,
 * killed.
 */
#include "base/utf8.h"
#include "convert/convert.h"
#include "platform/process.h"

namespace convert {

// Keeps the executable's directory with its slash and appends the program name; a path without a
// slash gives the bare name.
base::Result<std::string> ServerPath() {
  base::Result<std::string> exe = platform::ExecutablePath();
  if (!exe.ok()) return exe.error();
#ifdef _WIN32
  const size_t slash = exe->find_last_of("/\\");
#else
  const size_t slash = exe->rfind('/');
#endif
  return exe->substr(0, slash == std::string::npos ? 0 : slash + 1) + kServerProgram;
}

// The password length comes first as four bytes, highest first, so "abc" starts with 0 0 0 3. The
// document needs no length because it fills the rest.
std::string encodeFrame(std::string_view password, std::string_view document) {
  std::string frame;
  frame.reserve(4 + password.size() + document.size());
  uint32_t n = static_cast<uint32_t>(password.size());
  frame += static_cast<char>((n >> 24) & 0xff);
  frame += static_cast<char>((n >> 16) & 0xff);
  frame += static_cast<char>((n >> 8) & 0xff);
  frame += static_cast<char>(n & 0xff);
  frame += password;
  frame += document;
  return frame;
}

base::Result<std::string> Runner::Convert(std::string_view format, std::string_view password,
                                          std::string_view document) const {
  base::Result<std::string> exe = ExecPath ? ExecPath() : platform::ExecutablePath();
  if (!exe.ok()) return base::Wrapf(exe.error(), "converter unavailable: %w");

  platform::ProcessSpec request;
  request.path = *exe;
  request.args = {"--convert", base::LowerAscii(format)};
  request.env = Env;
  request.stdin_data = encodeFrame(password, document);
  request.stdout_limit = {kMaxMarkdownBytes, platform::OverflowPolicy::kDiscard};
  request.stderr_limit = {kMaxErrorBytes, platform::OverflowPolicy::kDiscard};
  // Zero or a negative value selects the default, not an unlimited run.
  request.timeout = Timeout.count() > 0 ? Timeout : kDefaultTimeout;
  request.cancel_fd = CancelFd;

  base::Result<platform::ProcessResult> run = platform::RunProcess(request);
  if (!run.ok()) return base::Wrapf(run.error(), "converter failed to run: %w");
  platform::ProcessResult& r = *run;
  // Tested before the exit status, since a child stopped for either reason could otherwise be
  // reported as a crash.
  if (r.cancelled) return base::Error::New("conversion cancelled");
  if (r.timed_out) return base::Error::New("conversion timed out");
  if (r.exited && r.exit_code == kExitOK) return std::move(r.out);
  if (r.exited) {
    switch (r.exit_code) {
      case kExitPasswordProtected: return ErrPasswordProtected;
      case kExitNoExtractableText: return ErrNoExtractableText;
      case kExitNoConverter: return base::Errorf("no converter for %.*s", int(format.size()), format.data());
      default: break;
    }
    // For other exit codes the child's own message is the error, and the process description only
    // fills in when it said nothing.
    std::string err(base::TrimSpace(r.err));
    return base::Error::New(err.empty() ? r.Describe() : err);
  }
  // Killed by a signal: a crash in the child. Name the signal even when the
  // child managed to say something first.
  std::string err(base::TrimSpace(r.err));
  std::string how = "converter crashed: " + r.Describe();
  return base::Error::New(err.empty() ? how : err + " (" + how + ")");
}

}  // namespace convert
