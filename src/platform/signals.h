// Signals, turned into something the single-threaded event loop can wait on.
//
// SIGTERM and SIGHUP (the terminal was closed) both mean "save and leave";
// SIGWINCH and SIGCONT (back from a stop, when the screen may have been
// drawn over) mean "redraw the whole screen". A self-pipe carries them to the loop's poll(), so
// handlers do nothing but write one byte. Fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) go to a crash callback on the thread that
// faulted, which runs on that thread's alternate stack, so a stack overflow
// still restores the terminal. A crash on another thread than the main one
// stops the main thread first, so that it neither draws over the restored
// terminal nor changes what the crash path reads.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace platform {

enum class Signal { kTerminate, kRedraw };

// Installs the handlers and returns the read end of the self-pipe. SIGPIPE is
// ignored from here on, so a write to a closed pipe is an error, not a death.
base::Result<int> InstallSignalPipe();

// Reads every signal queued on the pipe without blocking.
std::vector<Signal> DrainSignals(int fd);

// Called from the fatal-signal handler with the signal number. It must be
// async-signal-safe as far as it can; the process exits with status 1 after it.
using CrashCallback = void (*)(int signal);
void InstallCrashHandler(CrashCallback callback);

// Ends the process with status 1 after `seconds`, for a crash path that may
// hang (a fault that left the heap locked). Async-signal-safe.
void ArmCrashDeadline(unsigned seconds);

// A guarded alternate signal stack for the calling thread, for as long as
// the object lives: the crash callback runs on it, so a fault there, a stack
// overflow included, still reaches it. InstallCrashHandler gives the main
// thread one; every other thread makes one first (StartThread, threads.h).
class ThreadSignalStack {
 public:
  ThreadSignalStack();
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* mapping_ = nullptr;
};

// True on the thread that installed the crash handler (the main thread).
bool OnMainThread();

// For a crash path on another thread: stops the main thread where it stands,
// for good. True once it has stopped, false when it did not within
// `waitMs` milliseconds (or no crash handler is installed). Async-signal-safe.
bool StopMainThread(int waitMs);

// Stops the calling thread for good: a second crash path leaves the end of
// the process to the first. Async-signal-safe.
[[noreturn]] void ParkThread();

// The current call stack, one frame a line, demangled where possible.
std::string StackTrace();
// The same written straight to a file descriptor; async-signal-safe after the
// first call of StackTrace() or InstallCrashHandler() (which primes it).
void WriteStackTrace(int fd);

}  // namespace platform
