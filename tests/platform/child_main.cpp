// A child program for the Windows process tests, which have no shell to run:
//   echo          copies standard input to standard output byte for byte
//   sleep         waits a minute
//   spam          writes lines to standard output without end
//   alloc         takes a 256 MiB memory limit, then tries for 512 MiB;
//                 exit 3 when refused, 0 when it got it
//   exit N        exits with status N
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/streams.h"

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "echo") {
    char buf[65536];
    for (;;) {
      base::Result<size_t> n = platform::ReadSome(0, buf, sizeof buf);
      if (!n.ok() || *n == 0) return 0;
      if (!platform::WriteFully(1, std::string_view(buf, *n))) return 1;
    }
  }
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
  }
  if (mode == "spam") {
    for (;;) {
      if (!platform::WriteFully(1, "0123456789\n")) return 1;
    }
  }
  if (mode == "alloc") {
    platform::LimitProcessMemory(size_t{256} << 20);
    const size_t want = size_t{512} << 20;
    char* p = static_cast<char*>(std::malloc(want));
    if (p == nullptr) return 3;
    std::memset(p, 1, want);
    std::free(p);
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  return 2;
}
