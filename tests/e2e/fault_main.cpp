// The editor with a fault injected on a chosen input, for the crash-handler tests.
//
// "THROW" and "SEGV" fault the main thread while it handles the input.
// "FAULTWRITER" makes the next background session write fault on the
// writer's own thread; "HOLDWRITER" makes it stop there for good, with the
// write claimed, so that a later "SEGV" strikes while the writer is busy.
// Once it stops, the file named by VOK_FAULT_HELD is created.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "vok/app.h"

namespace {

enum class WriterFault { None, Fault, Hold };
std::atomic<WriterFault> writerFault{WriterFault::None};

void announceHeld() {
  const char* marker = ::getenv("VOK_FAULT_HELD");
  if (marker == nullptr) return;
  int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  vok::RunHooks hooks;
  hooks.beforeInput = [](const std::string& chunk) {
    if (chunk.find("FAULTWRITER") != std::string::npos) {
      writerFault = WriterFault::Fault;
      return;
    }
    if (chunk.find("HOLDWRITER") != std::string::npos) {
      writerFault = WriterFault::Hold;
      return;
    }
    if (chunk.find("THROW") != std::string::npos) throw std::runtime_error("induced fault");
    if (chunk.find("SEGV") != std::string::npos) ::raise(SIGSEGV);
  };
  hooks.beforeSessionWrite = [] {
    switch (writerFault.load()) {
      case WriterFault::Fault:
        ::raise(SIGSEGV);
        break;
      case WriterFault::Hold:
        announceHeld();
        for (;;) ::pause();
      case WriterFault::None:
        break;
    }
  };
  return vok::RunEditor(argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt, hooks);
}
