// Start-up of the interactive editor and the event loop.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "vok/app.h"

namespace vok {

namespace {

constexpr size_t kReadChunk = 8192;
constexpr auto kDiskTick = std::chrono::milliseconds(750);

// The crash paths (a fatal signal, an exception nobody caught) have no other
// way to reach the application object.
cliApp* crashApp = nullptr;

void crashOut(const std::string& what, const std::string& stack) {
  cliApp* app = crashApp;
  crashApp = nullptr;  // a fault inside the crash path must not loop
  if (app != nullptr) {
    app->persistSession();
    app->cleanup();
  }
  std::string text = "vok crashed: " + what + "\n" + stack + "\n";
  platform::WriteAll(STDERR_FILENO, text);
  std::_Exit(1);
}

void onTerminate() {
  std::string what = "unknown fault";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
      what = "non-standard exception";
    }
  }
  // The stack is not unwound when no handler exists, so this shows the throw site.
  crashOut(what, platform::StackTrace());
}

void onFatalSignal(int sig) {
  // Terminal first, with async-signal-safe calls only: whatever happens next,
  // the user gets a usable shell back.
  cliApp* app = crashApp;
  crashApp = nullptr;
  platform::RestoreConsole();
  platform::WriteAll(STDOUT_FILENO, kRestoreTerminal);
  if (app != nullptr) {
    // Best effort: the heap may be corrupt, so a hang here is cut short.
    ::alarm(2);
    app->persistSession();
  }
  platform::WriteAll(STDERR_FILENO, "vok crashed: ");
  const char* name = sig == SIGSEGV ? "segmentation fault"
                     : sig == SIGBUS ? "bus error"
                     : sig == SIGFPE ? "floating point exception"
                     : sig == SIGILL ? "illegal instruction"
                     : sig == SIGABRT ? "aborted" : "fatal signal";
  platform::WriteAll(STDERR_FILENO, name);
  platform::WriteAll(STDERR_FILENO, "\n");
  platform::WriteStackTrace(STDERR_FILENO);
  platform::WriteAll(STDERR_FILENO, "\n");
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string envOr(const cliApp& app, const char* name) {
  auto it = app.env.find(name);
  return it == app.env.end() ? std::string() : it->second;
}

// Relative paths are taken against INIT_CWD when set (the folder a wrapper
// script was started from), else against the working directory.
std::string launchPath(const std::optional<std::string>& arg, const cliApp& app) {
  std::string base = envOr(app, "INIT_CWD");
  if (base.empty()) base = platform::WorkingDirectory();
  std::string p = arg.value_or(".");
  if (!p.empty() && p[0] == '/') return p;
  if (p.empty() || p == ".") return base;
  return base + "/" + p;
}

}  // namespace

std::pair<int, int> cliApp::screenSize() const {
  if (screen) {
    auto [c, r] = screen();
    if (c > 0 && r > 0) return {c, r};
    return {80, 24};
  }
  platform::WindowSize ws = platform::ConsoleSize();
  return {ws.columns, ws.rows};
}

void cliApp::cleanup() {
  if (restoreTerm) restoreTerm();
  platform::WriteAll(STDOUT_FILENO, kRestoreTerminal);
}

class EventLoop {
 public:
  EventLoop(cliApp& app, const RunHooks& hooks, int signalFd)
      : app_(app), hooks_(hooks), signalFd_(signalFd), diskTicker_(kDiskTick) {}

  int Run() {
    app_.render();
    while (!app_.exitStatus) {
      waitOnce();
    }
    return *app_.exitStatus;
  }

 private:
  void waitOnce() {
    Clock::time_point now = Clock::now();
    Clock::time_point wake = diskTicker_.Next();
    for (const Timer* t : {&app_.sessionTimer, &app_.inputTimer, &app_.autoSaveTimer}) {
      if (auto d = t->Deadline()) wake = std::min(wake, *d);
    }
    int timeoutMs = static_cast<int>(
        std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));

    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int n = ::poll(fds, 2, timeoutMs);
    if (n < 0 && errno != EINTR) {
      endOfInput();
      return;
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      if (serveSignals()) return;
    }
    if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      serveInput();
      if (app_.exitStatus) return;
    }
    serveTimers(Clock::now());
  }

  // Returns true when the program is ending.
  bool serveSignals() {
    bool redraw = false;
    for (platform::Signal s : platform::DrainSignals(signalFd_)) {
      if (s == platform::Signal::Terminate) {
        app_.persistSession();
        app_.cleanup();
        app_.exitStatus = 0;
        return true;
      }
      redraw = true;
    }
    if (redraw) app_.render();
    return false;
  }

  void serveInput() {
    char buf[kReadChunk];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      endOfInput();
      return;
    }
    std::string chunk(buf, static_cast<size_t>(n));
    stopTimer(&app_.inputTimer);
    if (hooks_.beforeInput) hooks_.beforeInput(chunk);
    handleChunk(chunk);
    if (app_.exitStatus) return;
    app_.scheduleSessionSave();
    app_.render();
  }

  void handleChunk(const std::string& chunk) {
    // Ctrl+Q is the only key the spine knows until the key decoder is wired in.
    if (chunk.find('\x11') != std::string::npos) {
      app_.persistSession();
      app_.cleanup();
      app_.exitStatus = 0;
    }
  }

  void endOfInput() {
    app_.persistSession();
    app_.cleanup();
    app_.exitStatus = 0;
  }

  void serveTimers(Clock::time_point now) {
    if (diskTicker_.Take(now)) {
      // Open files and the explorer folder are compared with the disk here.
    }
    if (app_.autoSaveTimer.Due(now)) {
      app_.autoSaveTimer.Stop();
    }
    if (app_.sessionTimer.Due(now)) {
      app_.sessionTimer.Stop();
      app_.persistSession();
    }
    if (app_.inputTimer.Due(now)) {
      app_.inputTimer.Stop();
      app_.scheduleSessionSave();
      app_.render();
    }
  }

  cliApp& app_;
  const RunHooks& hooks_;
  int signalFd_;
  Ticker diskTicker_;
};

int RunEditor(const std::optional<std::string>& path, const RunHooks& hooks) {
  if (!platform::IsInteractiveConsole()) {
    std::fputs("vok needs an interactive terminal. Try: vok .\n", stderr);
    return 1;
  }
  cliApp app;
  app.env = platform::Environment();

  std::string target = launchPath(path, app);
  std::optional<std::string> fileToOpen;
  if (isDirectory(target)) {
    app.workspace = target;
  } else {
    fileToOpen = target;
    app.workspace = envOr(app, "INIT_CWD");
    if (app.workspace.empty()) app.workspace = platform::WorkingDirectory();
  }
  app.treeRoot = app.workspace;

  platform::WriteAll(STDOUT_FILENO, kEnterTerminalModes);
  if (base::Status raw = platform::EnableRawMode(); !raw.ok()) {
    platform::WriteAll(STDOUT_FILENO, "\033[0 q\033[?1049l");
    std::fprintf(stderr, "vok could not enable raw mode: %s\n", raw.error().message().c_str());
    return 1;
  }
  app.restoreTerm = platform::RestoreConsole;
  crashApp = &app;
  std::set_terminate(onTerminate);
  platform::InstallCrashHandler(onFatalSignal);

  base::Result<int> signalFd = platform::InstallSignalPipe();
  if (!signalFd.ok()) {
    crashOut("could not install signal handlers: " + signalFd.error().message(), "");
  }
  EventLoop loop(app, hooks, *signalFd);
  int status = loop.Run();
  crashApp = nullptr;
  return status;
}

}  // namespace vok
