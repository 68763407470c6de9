// Document conversion: office and PDF documents to markdown, in a child process.
//
// Purpose: parsing documents from anywhere is the riskiest thing the editor
// does, so it never happens in the editor's process. Runner starts the
// editor's own executable as "vok --convert .ext" with an empty environment,
// writes one frame (password length, password, document) to its standard
// input, and collects markdown from standard output; ServeStdin is that
// child's side. The exit code carries the outcome (0 markdown, 1 error with a
// one-line message on standard error, 10 password needed, 11 no text, 12 no
// converter), so the two sentinel errors survive the process boundary.
//
// Key decisions:
// - The child is the fence: a time limit with SIGKILL, 16 MiB of standard
//   output and 4 KiB of standard error kept by the parent, and a memory
//   budget of 256 MiB set in the child with RLIMIT_DATA. RLIMIT_DATA bounds
//   the heap and every private writable mapping — what a hostile document can
//   make the libraries allocate — while RLIMIT_AS would also count address
//   space that is reserved but never touched (library text, thread stacks,
//   allocator arenas), so its meaning would drift with the libraries. Past
//   the budget an allocation fails, which surfaces as "converter panicked:
//   out of memory". Sanitizer builds reserve terabytes of shadow memory, so
//   there the budget is skipped.
// - An exception escaping a converter becomes the error "converter panicked:
//   ..." (fencedConvert); a fault that kills the child reaches the parent as
//   an error naming the signal.
// - The registry of built-in converters is filled on first use and only read
//   afterwards; a registration failure is a programming error and aborts.
// - The child side (ServeStdin and what it uses: Converters, serve,
//   readFrame, fencedConvert) is linked only into the converter program,
//   "vok-convert" beside the editor's executable; the editor's own
//   "--convert" runs that program in its place. So the editor's process never
//   loads the PDF, zip and XML libraries (nor what the PDF library pulls in:
//   fonts, image codecs, NSS), and it starts and stays small. The protocol is
//   unchanged: the parent still starts its own executable.
//
// Limits: the parent holds the whole frame in memory while it is sent.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "convert/converter.h"

namespace convert {

inline constexpr int kExitOK = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitPasswordProtected = 10;
inline constexpr int kExitNoExtractableText = 11;
inline constexpr int kExitNoConverter = 12;

inline constexpr size_t kMaxPasswordBytes = 65536;
inline constexpr size_t kMaxMarkdownBytes = 16777216;  // 16 MiB
inline constexpr size_t kMaxErrorBytes = 4096;
inline constexpr long long kMemoryBudgetBytes = 268435456;  // 256 MiB
inline constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// The parent side. Every field may be left unset.
struct Runner {
  // Where the converter executable is; unset: the running program itself.
  std::function<base::Result<std::string>()> ExecPath;
  // The child's whole environment ("NAME=value"); the parent's is never inherited.
  std::vector<std::string> Env;
  // Limit for the whole conversion; zero: 30 seconds.
  std::chrono::milliseconds Timeout{0};
  // When this descriptor turns readable the child is killed at once and the
  // conversion ends with "conversion cancelled"; -1: never. Lets an editor
  // that quits, or no longer wants the result, stop a child still working.
  int CancelFd = -1;

  base::Result<std::string> Convert(std::string_view format, std::string_view password,
                                    std::string_view document) const;
};

// The converter program's name, and its path: beside the running executable.
#ifdef _WIN32
inline constexpr char kServerProgram[] = "vok-convert.exe";
#else
inline constexpr char kServerProgram[] = "vok-convert";
#endif
base::Result<std::string> ServerPath();

// --- the child side: in the converter program only ---

// The registry holding the DOCX, PPTX and PDF converters.
const Registry& Converters();

// The child side of "--convert FORMAT": applies the memory budget, serves one
// frame from `in_fd` and returns the exit code.
int ServeStdin(std::string_view format, int in_fd, int out_fd, int err_fd);

// ServeStdin without the memory budget, against any registry.
int serve(const Registry& registry, std::string_view format, int in_fd, int out_fd, int err_fd);

struct Frame {
  std::string password;
  std::string document;
};

// Reads a whole input frame from `fd`.
base::Result<Frame> readFrame(int fd);

// The frame bytes for a password and a document.
std::string encodeFrame(std::string_view password, std::string_view document);

// Calls the converter; an exception escaping it becomes "converter panicked: %v".
base::Result<std::string> fencedConvert(const Converter& converter, std::string_view document,
                                        std::string_view password);

}  // namespace convert
