// The Windows side of the signal queue and the crash path.
//
// Ctrl+Break, the console window closing, log-off and shut-down arrive
// through the console control handler, on a thread of the system's: they
// mean "save and leave", like SIGTERM. Resizes come from the console's input
// records (win::PostRedraw). Both land on counters behind one event the loop
// waits on. A fault no handler caught arrives at the unhandled-exception
// filter, which plays the part of the fatal-signal handler.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/signals.h"
#include "platform/winapi.h"

namespace platform {

namespace {

HANDLE signalEvent = nullptr;
std::atomic<int> pendingTerminate{0};
std::atomic<int> pendingRedraw{0};
CrashCallback crashCallback = nullptr;
std::atomic<DWORD> mainThreadId{0};

// Room left on a thread's stack for the crash path after a stack overflow:
// the session save runs there, the part an alternate signal stack plays on
// POSIX.
constexpr ULONG kStackGuarantee = 256 * 1024;

BOOL WINAPI onControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  pendingTerminate.fetch_add(1);
  if (signalEvent != nullptr) ::SetEvent(signalEvent);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns: wait here while
    // the loop saves the session and exits (the system allows about five
    // seconds for it).
    ::Sleep(4500);
  }
  return TRUE;
}

int signalOf(DWORD code) {
  switch (code) {
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
      return SIGFPE;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return SIGILL;
    default:
      return SIGSEGV;
  }
}

void crash(int sig) {
  // A fault inside this thread's own crash path ends the process; one on
  // another thread is the callback's to wait out (ParkThread).
  static thread_local bool crashingHere = false;
  if (crashingHere) ::TerminateProcess(::GetCurrentProcess(), 1);
  crashingHere = true;
  if (crashCallback != nullptr) crashCallback(sig);
  ::TerminateProcess(::GetCurrentProcess(), 1);
}

LONG WINAPI onUnhandled(EXCEPTION_POINTERS* info) {
  crash(signalOf(info->ExceptionRecord->ExceptionCode));
  return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) { crash(SIGABRT); }

DWORD WINAPI crashDeadline(void* seconds) {
  ::Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(seconds)) * 1000);
  ::TerminateProcess(::GetCurrentProcess(), 1);
  return 0;
}

}  // namespace

namespace win {
void PostRedraw() {
  pendingRedraw.fetch_add(1);
  if (signalEvent != nullptr) ::SetEvent(signalEvent);
}
}  // namespace win

base::Result<int> InstallSignalPipe() {
  if (signalEvent == nullptr) {
    signalEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (signalEvent == nullptr) return base::Error::New(win::ErrorText(::GetLastError()));
  }
  if (!::SetConsoleCtrlHandler(onControl, TRUE)) return base::Error::New(win::ErrorText(::GetLastError()));
  return win::HandleToInt(signalEvent);
}

std::vector<Signal> DrainSignals(int fd) {
  // Reset first: a signal posted from here on sets the event again.
  ::ResetEvent(win::IntToHandle(fd));
  std::vector<Signal> out;
  for (int n = pendingTerminate.exchange(0); n > 0; --n) out.push_back(Signal::kTerminate);
  if (pendingRedraw.exchange(0) > 0) out.push_back(Signal::kRedraw);
  return out;
}

void InstallCrashHandler(CrashCallback callback) {
  crashCallback = callback;
  ULONG guarantee = kStackGuarantee;
  ::SetThreadStackGuarantee(&guarantee);
  mainThreadId.store(::GetCurrentThreadId());
  ::SetUnhandledExceptionFilter(onUnhandled);
  ::signal(SIGABRT, onAbort);
  // No system error box: a crash is reported on the terminal.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

ThreadSignalStack::ThreadSignalStack() {
  ULONG guarantee = kStackGuarantee;
  ::SetThreadStackGuarantee(&guarantee);
}

// The guarantee ends with the thread.
ThreadSignalStack::~ThreadSignalStack() = default;

bool OnMainThread() {
  const DWORD main = mainThreadId.load();
  return main != 0 && ::GetCurrentThreadId() == main;
}

bool StopMainThread(int waitMs) {
  (void)waitMs;  // suspending is immediate
  const DWORD main = mainThreadId.load();
  if (main == 0) return false;
  if (OnMainThread()) return true;
  HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, main);
  if (thread == nullptr) return false;
  const bool stopped = ::SuspendThread(thread) != static_cast<DWORD>(-1);
  ::CloseHandle(thread);
  return stopped;
}

void ParkThread() {
  for (;;) ::Sleep(INFINITE);
}

void ArmCrashDeadline(unsigned seconds) {
  HANDLE t = ::CreateThread(nullptr, 64 * 1024, crashDeadline, reinterpret_cast<void*>(uintptr_t{seconds}), 0,
                            nullptr);
  if (t != nullptr) ::CloseHandle(t);
}

namespace {
// "vok.exe+0x1a2b" for each frame: the module and the offset in it, which a
// symbol file or a map file turns into a function.
int formatFrame(void* pc, char* out, size_t size) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "?";
  if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(pc), &module) &&
      module != nullptr) {
    char full[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(module, full, sizeof full);
    if (n > 0) {
      const char* base = full;
      for (DWORD i = 0; i < n; ++i) {
        if (full[i] == '\\' || full[i] == '/') base = full + i + 1;
      }
      std::snprintf(name, sizeof name, "%s", base);
    }
  }
  uintptr_t offset = reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(module);
  return std::snprintf(out, size, "  %s+0x%llx\n", name, static_cast<unsigned long long>(offset));
}
}  // namespace

std::string StackTrace() {
  void* frames[64];
  USHORT n = ::RtlCaptureStackBackTrace(1, 64, frames, nullptr);
  std::string out;
  for (USHORT i = 0; i < n; ++i) {
    char line[MAX_PATH + 32];
    int len = formatFrame(frames[i], line, sizeof line);
    if (len > 0) out.append(line, std::min<size_t>(static_cast<size_t>(len), sizeof line - 1));
  }
  return out;
}

void WriteStackTrace(int fd) {
  void* frames[64];
  USHORT n = ::RtlCaptureStackBackTrace(1, 64, frames, nullptr);
  HANDLE h = ::GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  for (USHORT i = 0; i < n; ++i) {
    char line[MAX_PATH + 32];
    int len = formatFrame(frames[i], line, sizeof line);
    DWORD wrote = 0;
    if (len > 0) ::WriteFile(h, line, static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(len), sizeof line - 1)), &wrote, nullptr);
  }
}

}  // namespace platform
