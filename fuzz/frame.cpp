// The conversion protocol's input frame, as the child reads it from standard
// input: a 4-byte big-endian password length, the password, the document.
//
// Properties: a frame that reads encodes back to exactly the bytes read; a
// frame is refused exactly when it is shorter than its header says or its
// password is over the limit; served to a converter that echoes the
// document, a good frame gives exit 0 and the document on standard output,
// a bad one exit 1 and one line on standard error.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "common/check.h"
#include "convert/convert.h"

namespace {

class Echo : public convert::Converter {
 public:
  base::Result<std::string> Convert(std::string_view document, std::string_view) const override {
    return std::string(document);
  }
  std::vector<std::string> Formats() const override { return {".echo"}; }
};

// A descriptor holding `data`, positioned at its start; closed by its owner.
struct MemoryFile {
  explicit MemoryFile(std::string_view data) : fd(memfd_create("fuzz-frame", 0)) {
    FUZZ_CHECK(fd >= 0, "memfd_create failed");
    for (size_t at = 0; at < data.size();) {
      const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
      FUZZ_CHECK(n > 0, "write to memfd failed");
      at += static_cast<size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
  }
  ~MemoryFile() { ::close(fd); }
  std::string Contents() const {
    std::string out;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  size_t declared = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) declared = (declared << 8) | bytes[i];
  const bool wellFormed = size >= 4 && declared <= convert::kMaxPasswordBytes && size - 4 >= declared;

  {
    MemoryFile in(input);
    base::Result<convert::Frame> frame = convert::readFrame(in.fd);
    FUZZ_CHECK(frame.ok() == wellFormed, "frame of %zu bytes declaring %zu: read %s", size, declared,
               frame.ok() ? "ok" : frame.error().message().c_str());
    if (frame.ok()) {
      FUZZ_CHECK(convert::encodeFrame(frame->password, frame->document) == input,
                 "frame does not encode back to its bytes");
    }
  }

  static const convert::Registry registry = [] {
    convert::Registry r;
    FUZZ_CHECK(r.registerConverter(std::make_shared<Echo>()).ok(), "registering the echo converter");
    return r;
  }();
  MemoryFile in(input), out(""), err("");
  const int code = convert::serve(registry, ".echo", in.fd, out.fd, err.fd);
  const std::string said = err.Contents();
  if (wellFormed) {
    FUZZ_CHECK(code == convert::kExitOK && said.empty(), "good frame: exit %d, %s", code, said.c_str());
    FUZZ_CHECK(out.Contents() == input.substr(4 + declared), "echoed document differs");
  } else {
    FUZZ_CHECK(code == convert::kExitFailed, "bad frame: exit %d", code);
    FUZZ_CHECK(!said.empty() && said.find('\n') == said.size() - 1, "bad frame: error text %s",
               said.c_str());
    FUZZ_CHECK(out.Contents().empty(), "bad frame wrote output");
  }
  return 0;
}
