// The editor with a fault injected on a chosen input, for the crash-handler tests.
//
// "THROW" and "SEGV" fault the main thread while it handles the input.
// "FAULTWRITER" makes the next background session write fault on the
// writer's own thread; "HOLDWRITER" makes it stop there for good, with the
// write claimed, so that a later "SEGV" strikes while the writer is busy.
// Once it stops, the file named by VOK_FAULT_HELD is created.
//
// VOK_FAULT_THREAD names a helper thread ("conversion", "quick-open") that
// faults as it starts, once the file named by VOK_FAULT_GATE exists (the
// test creates it while it types): VOK_FAULT_KIND "segv" raises SIGSEGV,
// "throw" lets an exception escape, "overflow" overflows the thread's stack.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Each call takes a page of stack and never unwinds: the guard page below
// the thread's stack ends it.
[[gnu::noinline]] int deeper(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (depth < 0) return page[0];
  return deeper(depth + 1) + page[0];
}

std::string envOr(const char* name) {
  const char* v = ::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

void faultThread(std::string_view name) {
  static const std::string thread = envOr("VOK_FAULT_THREAD");
  static const std::string kind = envOr("VOK_FAULT_KIND");
  static const std::string gate = envOr("VOK_FAULT_GATE");
  if (thread.empty() || name != thread) return;
  while (!gate.empty() && ::access(gate.c_str(), F_OK) != 0) {
    const struct timespec ms = {0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  if (kind == "throw") throw std::runtime_error("induced fault on the " + thread + " thread");
  if (kind == "overflow") (void)deeper(0);
  ::raise(SIGSEGV);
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
  hooks.onThreadStart = faultThread;
  return vok::RunEditor(argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt, hooks);
}
