#include "platform/signals.h"

#include <cxxabi.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <string.h>
#include <unistd.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

int signalWriteFd = -1;
CrashCallback crashCallback = nullptr;

// The thread that installed the crash handler, and the request and answer
// that stop it for a crash path on another thread.
pthread_t mainThread;
std::atomic<bool> mainKnown{false};
std::atomic<bool> stopRequested{false};
std::atomic<bool> mainStopped{false};

int stopSignal() {
#ifdef SIGRTMIN
  return SIGRTMIN;  // never sent by anyone else
#else
  return SIGUSR2;
#endif
}

// The crash callback saves the session on the alternate stack (reading the
// old file, encoding, writing), which needs far more than the usual signal
// stack. Mapped memory costs nothing until it is touched, and the guard
// page below it turns an overflow into a fault instead of a silent
// overwrite of whatever lies beneath.
constexpr size_t kSignalStackSize = size_t{8} << 20;

size_t guardSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

// Maps a guarded stack and makes it the calling thread's signal stack;
// returns the mapping, or null when there is no memory for it (the thread
// then faults without one, as before).
void* takeSignalStack() {
  const size_t guard = guardSize();
  void* p = ::mmap(nullptr, guard + kSignalStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  ::mprotect(p, guard, PROT_NONE);
  stack_t ss;
  ss.ss_sp = static_cast<char*>(p) + guard;
  ss.ss_size = kSignalStackSize;
  ss.ss_flags = 0;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(p, guard + kSignalStackSize);
    return nullptr;
  }
  return p;
}

void onStop(int) {
  // Only a crash path asks; anything else sending this signal changes nothing.
  if (stopRequested.load()) ParkThread();
}

void onSignal(int sig) {
  int saved = errno;
  unsigned char byte = sig == SIGWINCH || sig == SIGCONT ? 'w' : 't';
  if (signalWriteFd >= 0) (void)!::write(signalWriteFd, &byte, 1);
  errno = saved;
}

void onFatal(int sig) {
  // SA_RESETHAND restored the default action: a second fault kills us outright.
  if (crashCallback != nullptr) crashCallback(sig);
  ::_exit(1);
}

void onCrashDeadline(int) { ::_exit(1); }

bool setNonBlockingCloexec(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  return fl >= 0 && ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

base::Result<int> InstallSignalPipe() {
  int fds[2];
  if (::pipe(fds) != 0) return base::Error::New(::strerror(errno));
  if (!setNonBlockingCloexec(fds[0]) || !setNonBlockingCloexec(fds[1])) {
    return base::Error::New(::strerror(errno));
  }
  signalWriteFd = fds[1];
  struct sigaction sa;
  ::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGWINCH, SIGCONT}) ::sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return fds[0];
}

std::vector<Signal> DrainSignals(int fd) {
  std::vector<Signal> out;
  unsigned char buf[64];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) out.push_back(buf[i] == 'w' ? Signal::kRedraw : Signal::kTerminate);
  }
  return out;
}

void InstallCrashHandler(CrashCallback callback) {
  crashCallback = callback;
  // backtrace() loads libgcc lazily; do it now, outside any signal handler.
  void* frames[2];
  (void)::backtrace(frames, 2);

  // The main thread's stack lives as long as the process.
  static void* mainStack = nullptr;
  if (mainStack == nullptr) mainStack = takeSignalStack();
  mainThread = ::pthread_self();
  mainKnown.store(true);

  struct sigaction sa;
  ::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onFatal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);

  struct sigaction stop;
  ::memset(&stop, 0, sizeof stop);
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_ONSTACK;
  ::sigaction(stopSignal(), &stop, nullptr);
}

ThreadSignalStack::ThreadSignalStack() : mapping_(takeSignalStack()) {}

ThreadSignalStack::~ThreadSignalStack() {
  if (mapping_ == nullptr) return;
  stack_t off;
  ::memset(&off, 0, sizeof off);
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
  ::munmap(mapping_, guardSize() + kSignalStackSize);
}

bool OnMainThread() { return mainKnown.load() && ::pthread_equal(::pthread_self(), mainThread) != 0; }

bool StopMainThread(int waitMs) {
  if (!mainKnown.load()) return false;
  if (OnMainThread()) return true;
  stopRequested.store(true);
  if (::pthread_kill(mainThread, stopSignal()) != 0) return false;
  for (int waited = 0; !mainStopped.load(); ++waited) {
    if (waited >= waitMs) return false;
    const struct timespec ms = {0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  return true;
}

void ParkThread() {
  if (OnMainThread()) mainStopped.store(true);
  for (;;) ::pause();
}

void ArmCrashDeadline(unsigned seconds) {
  struct sigaction sa;
  ::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onCrashDeadline;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGALRM, &sa, nullptr);
  ::alarm(seconds);
}

std::string StackTrace() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 1; i < n; ++i) {  // frame 0 is this function
    std::string line = symbols ? symbols.get()[i] : "?";
    // "binary(mangled+0x12) [0x...]": demangle the part between '(' and '+'.
    size_t open = line.find('(');
    size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = line.substr(open + 1, plus - open - 1);
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> dem(
          abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
      if (status == 0 && dem) line = line.substr(0, open + 1) + dem.get() + line.substr(plus);
    }
    out += "  " + line + "\n";
  }
  return out;
}

void WriteStackTrace(int fd) {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, fd);
}

}  // namespace platform
