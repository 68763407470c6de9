// The converter program: the child side of the conversion protocol. The
// editor's own "vok --convert FORMAT" runs it in its place, so this is the
// one program that links the document libraries.
#include <string_view>

#include "convert/convert.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--convert") {
    return convert::ServeStdin(argv[2], 0, 1, 2);
  }
  static constexpr std::string_view kUsage = "usage: vok-convert --convert FORMAT (started by vok)\n";
  (void)platform::WriteFully(2, kUsage);
  return 2;
}
