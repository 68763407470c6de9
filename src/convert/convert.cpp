/*
 * Runs one conversion from a pair of descriptors: serve looks up the converter, reads the frame,
 * runs the converter and turns the result into output bytes and an exit code. Control enters
 * through ServeStdin, which adds the memory budget and the built-in registry. Failures travel
 * upwards as base::Result values, and exceptions are turned into such values at two points, around
 * reading the frame and around the converter. Only serve writes the outcome to the output and
 * error descriptors.
 */
#include "convert/convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "convert/docx/docx.h"
#include "convert/pdf/pdf.h"
#include "convert/pptx/pptx.h"
#include "platform/streams.h"

#if defined(__SANITIZE_ADDRESS__)
#define VOK_CONVERT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature; the test is nested because a preprocessor
// without that macro could not parse the call.
#define VOK_CONVERT_SANITIZED 1
#endif
#endif

#ifdef VOK_CONVERT_SANITIZED
// The font configuration library that the PDF library consults keeps a few
// allocations for the life of the process; they are not ours to free.
// Silently, so the child's standard error stays the protocol's one line.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace convert {

namespace {

// A failed write means the parent is gone; nobody is left to tell.
void writeAll(int fd, std::string_view s) { (void)platform::WriteFully(fd, s); }

// Reads up to `want` bytes; returns fewer only at end of input.
base::Status readExactly(int fd, std::string& out, size_t want) {
  out.resize(want);
  size_t got = 0;
  while (got < want) {
    base::Result<size_t> n = platform::ReadSome(fd, out.data() + got, want - got);
    if (!n.ok()) return n.error();
    // End of input before the first byte gives "EOF"; after 2 of 4 bytes it gives "unexpected
    // EOF".
    if (*n == 0) return base::Error::New(got == 0 ? "EOF" : "unexpected EOF");
    got += *n;
  }
  return base::Ok();
}

void applyMemoryBudget() {
#ifndef VOK_CONVERT_SANITIZED
  platform::LimitProcessMemory(kMemoryBudgetBytes);
#endif
}

Registry buildRegistry() {
  Registry r;
  for (std::shared_ptr<const Converter> c :
       {docx::NewConverter(), pptx::NewConverter(), pdf::NewConverter()}) {
    if (base::Status st = r.registerConverter(c); !st.ok()) {
      std::fprintf(stderr, "%s\n", st.error().message().c_str());
      std::abort();
    }
  }
  return r;
}

}  // namespace

const Registry& Converters() {
  // A function-local static is built once, even with concurrent first calls, so the returned
  // reference stays good until the process exits.
  static const Registry registry = buildRegistry();
  return registry;
}

base::Result<Frame> readFrame(int fd) {
  std::string header;
  if (base::Status st = readExactly(fd, header, 4); !st.ok()) return st.error();
  // The length is big-endian: 00 00 01 02 gives 258. Without the uint8_t casts, a byte from 0x80
  // up could be sign-extended and spoil the higher bits.
  uint32_t n = (uint32_t(uint8_t(header[0])) << 24) | (uint32_t(uint8_t(header[1])) << 16) |
               (uint32_t(uint8_t(header[2])) << 8) | uint32_t(uint8_t(header[3]));
  // Checked before readExactly resizes the password to n, so a false length cannot demand up to 4
  // GiB.
  if (n > kMaxPasswordBytes) return base::Error::New("password length out of range");
  Frame frame;
  if (n > 0) {
    if (base::Status st = readExactly(fd, frame.password, n); !st.ok()) return st.error();
  }
  char buf[64 * 1024];
  // The document carries no length and runs to end of input, so the sender must close its end or
  // this loop keeps waiting.
  for (;;) {
    base::Result<size_t> got = platform::ReadSome(fd, buf, sizeof buf);
    if (!got.ok()) return got.error();
    if (*got == 0) break;
    frame.document.append(buf, *got);
  }
  return frame;
}

base::Result<std::string> fencedConvert(const Converter& converter, std::string_view document,
                                        std::string_view password) {
  try {
    // bad_alloc derives from std::exception, so its handler has to come first to give the fixed
    // message.
    return converter.Convert(document, password);
  } catch (const std::bad_alloc&) {
    return base::Errorf("converter panicked: out of memory");
  } catch (const std::exception& e) {
    return base::Errorf("converter panicked: %s", e.what());
  } catch (...) {
    return base::Errorf("converter panicked: unknown exception");
  }
}

int serve(const Registry& registry, std::string_view format, int in_fd, int out_fd, int err_fd) {
  // An unknown format ends here, before any input is read.
  const Converter* converter = registry.lookup(format);
  if (converter == nullptr) {
    writeAll(err_fd, "no converter for " + std::string(format) + "\n");
    return kExitNoConverter;
  }
  // Declared outside the try block so the frame outlives it; the placeholder error is replaced on
  // either path.
  base::Result<Frame> frame = base::Error::New("");
  try {
    frame = readFrame(in_fd);
  } catch (const std::bad_alloc&) {
    frame = base::Error::New("document does not fit in memory");
  }
  if (!frame.ok()) {
    writeAll(err_fd, "bad input frame: " + frame.error().message() + "\n");
    return kExitFailed;
  }
  base::Result<std::string> md = fencedConvert(*converter, frame->document, frame->password);
  if (!md.ok()) {
    // These two outcomes are told by exit code alone, with nothing written to err_fd.
    if (md.error().Is(ErrPasswordProtected)) return kExitPasswordProtected;
    if (md.error().Is(ErrNoExtractableText)) return kExitNoExtractableText;
    writeAll(err_fd, md.error().message() + "\n");
    return kExitFailed;
  }
  writeAll(out_fd, *md);
  return kExitOK;
}

int ServeStdin(std::string_view format, int in_fd, int out_fd, int err_fd) {
  // Set before Converters() runs, so building the registry already falls under the budget.
  applyMemoryBudget();
  return serve(Converters(), format, in_fd, out_fd, err_fd);
}

}  // namespace convert
