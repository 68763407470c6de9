// Start-up of the interactive editor and the event loop.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "filedrop/filedrop.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/fileinfo.h"
#include "platform/home.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/threads.h"
#include "paths/paths.h"
#include "terminal/theme.h"
#include "vok/app.h"

namespace vok {

namespace {

constexpr size_t kReadChunk = 8192;
constexpr auto kDiskTick = std::chrono::milliseconds(750);
// Syntax parses start this long after the last frame, with no key in
// between: a parse that starts at once takes a processor while the frame is
// still on its way to the terminal, and on a machine with few processors
// that frame then shows only when the parse is done. Keys faster than this
// (a paste, a held key) postpone the parse until they pause.
constexpr auto kParseDelay = std::chrono::milliseconds(4);

// The crash paths (a fatal signal, an exception nobody caught) have no other
// way to reach the application object. Atomic, because a fault can strike
// on any thread.
std::atomic<cliApp*> crashApp{nullptr};

// The first crash path owns the end of the process; a fault on a second
// thread meanwhile (or inside the crash path itself) waits for it. A crash
// on a helper thread first stops the main thread, which would otherwise go
// on drawing over the restored terminal and changing the tabs the save
// reads. Returns the application, or null when none is armed.
cliApp* beginCrash() {
  static std::atomic<bool> crashing{false};
  static thread_local bool crashingHere = false;
  if (crashingHere) std::_Exit(1);  // a fault in this thread's own crash path
  crashingHere = true;
  if (crashing.exchange(true)) platform::ParkThread();
  if (!platform::OnMainThread()) platform::StopMainThread(500);
  return crashApp.exchange(nullptr);
}

// After the report, the session is saved only when that is safe (see
// crashSaveSession and crashSaveLatest); a save that hangs anyway, on a heap
// the fault left locked, is cut short and the process still ends with
// status 1.
void crashSave(cliApp* app) {
  if (app == nullptr) return;
  platform::ArmCrashDeadline(2);
  if (platform::OnMainThread()) {
    app->session.crashSaveSession();
  } else {
    app->session.crashSaveLatest();
  }
}

void crashOut(const std::string& what, const std::string& stack) {
  cliApp* app = beginCrash();
  // Only the terminal, not cleanup(): that joins the conversion workers, and
  // the exception may have escaped on one of them (a join of itself), or one
  // may be slow to stop.
  platform::RestoreConsole();
  platform::WriteAll(platform::kStdout, kRestoreTerminal);
  std::string text = "vok crashed: " + what + "\n" + stack + "\n";
  platform::WriteAll(platform::kStderr, text);
  crashSave(app);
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
  // Terminal first, with async-signal-safe calls only, then the report:
  // whatever happens next, the user gets a usable shell and the reason.
  cliApp* app = beginCrash();
  platform::RestoreConsole();
  platform::WriteAll(platform::kStdout, kRestoreTerminal);
  platform::WriteAll(platform::kStderr, "vok crashed: ");
  const char* name = "fatal signal";
  switch (sig) {
    case SIGSEGV: name = "segmentation fault"; break;
#ifdef SIGBUS  // not on Windows
    case SIGBUS: name = "bus error"; break;
#endif
    case SIGFPE: name = "floating point exception"; break;
    case SIGILL: name = "illegal instruction"; break;
    case SIGABRT: name = "aborted"; break;
    default: break;
  }
  platform::WriteAll(platform::kStderr, name);
  platform::WriteAll(platform::kStderr, "\n");
  platform::WriteStackTrace(platform::kStderr);
  platform::WriteAll(platform::kStderr, "\n");
  crashSave(app);
}

bool isDirectory(const std::string& path) {
  base::Result<platform::FileInfo> info = platform::Stat(path);
  return info.ok() && info->IsDir;
}

std::string envOr(const config::Env& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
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

const std::string& cliApp::home() const {
  if (!homeFolder) {
    std::string h = envOr(env, platform::kHomeVariable);
    homeFolder = h.empty() ? platform::HomeDirectory() : std::move(h);
  }
  return *homeFolder;
}

trash::Environment cliApp::trashEnvironment() const {
  return {envOr(env, "XDG_DATA_HOME"), home()};
}

std::string cliApp::displayPath(const std::string& path) const {
  return paths::DisplayPath(path, workspace, home());
}

// The session is saved shortly after input (see sessionKeeper::scheduleSave);
// auto-save waits for a pause in typing.
void cliApp::scheduleSessionSave() {
  session.scheduleSave();
  if (config->AutoSave) autoSaveTimer.Reset(std::chrono::seconds(1));
}

void cliApp::cleanup() {
  // No conversion child outlives the editor.
  if (previews.conversions) previews.conversions->cancelAll();
  syntaxColours.cancelAll();
  if (restoreTerm) restoreTerm();
  platform::WriteAll(platform::kStdout, kRestoreTerminal);
}

void cliApp::quit() {
  app::State& s = *state;
  bool anyDirty = std::any_of(s.Tabs.begin(), s.Tabs.end(), [](const BufferRef& b) {
    b->RecomputeDirty();
    return b->Dirty;
  });
  if (!anyDirty || s.Confirm == app::confirm::kQuit) {
    session.saveSession(true);
    cleanup();
    exitStatus = 0;
    return;
  }
  s.Confirm = app::confirm::kQuit;
  s.Message = "Unsaved changes — press Ctrl+Q again; this session will reopen";
  render();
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
    for (const Timer* t : {&app_.session.timer, &app_.inputTimer, &app_.autoSaveTimer}) {
      if (auto d = t->Deadline()) wake = std::min(wake, *d);
    }
    if (app_.about.rainTicker) wake = std::min(wake, app_.about.rainTicker->Next());
    if (app_.syntaxColours.hasUnstartedParses()) {
      if (!parsesAt_) parsesAt_ = now + kParseDelay;
      if (now >= *parsesAt_) {
        app_.syntaxColours.startParses();
        parsesAt_.reset();
      } else {
        wake = std::min(wake, *parsesAt_);
      }
    }
    int timeoutMs = static_cast<int>(
        std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));

    // The result pipes are waited on only while they exist; -1 skips the slot.
    const int wakes[platform::kWakeSlots] = {
        app_.updates.updateResults ? app_.updates.updateResults->Fd() : -1,
        app_.previews.conversions ? app_.previews.conversions->Fd() : -1,
        app_.promptWake ? app_.promptWake->Fd() : -1,
        app_.syntaxColours.Fd()};
    platform::Readiness ready = platform::WaitForEvents(signalFd_, wakes, timeoutMs);
    if (ready.failed) {
      endOfInput();
      return;
    }
    if (ready.signal) {
      if (serveSignals()) return;
    }
    if (ready.input) {
      serveInput();
      if (app_.exitStatus) return;
      parsesAt_.reset();
    }
    if (ready.wake[0]) {
      if (app_.updates.takeUpdateResult()) app_.render();
    }
    if (ready.wake[1]) {
      if (app_.previews.takeConversionResults()) app_.render();
    }
    if (ready.wake[2]) {
      if (app_.takePromptWork()) app_.render();
    }
    if (ready.wake[3]) {
      if (app_.syntaxColours.takeResults()) app_.render();
    }
    serveTimers(Clock::now());
  }

  // Returns true when the program is ending.
  bool serveSignals() {
    bool redraw = false;
    for (platform::Signal s : platform::DrainSignals(signalFd_)) {
      if (s == platform::Signal::kTerminate) {
        app_.session.saveSession(true);
        app_.cleanup();
        app_.exitStatus = 0;
        return true;
      }
      redraw = true;
    }
    if (redraw) {
      // A new size, a terminal re-attached or a return from a stop: what the
      // terminal shows is not known any more.
      app_.frames.Invalidate();
      app_.render();
    }
    return false;
  }

  void serveInput() {
    char buf[kReadChunk];
    long n = platform::ReadInput(buf, sizeof buf);
    if (n < 0) return;
    if (n == 0) {
      endOfInput();
      return;
    }
    std::string chunk(buf, static_cast<size_t>(n));
    stopTimer(&app_.inputTimer);
    if (hooks_.beforeInput) hooks_.beforeInput(chunk);
    app_.handleInput(chunk);
    if (app_.exitStatus) return;
    app_.scheduleSessionSave();
    app_.render();
    armFlush();
  }

  // Held bytes (a possible lone Escape) or a finished paste are delivered
  // when the input stays quiet for a moment.
  void armFlush() {
    if (app_.decoder->Pending()) {
      app_.inputTimer.Reset(app_.decoder->Pasting() ? std::chrono::milliseconds(100)
                                                     : std::chrono::milliseconds(20));
    }
  }

  void endOfInput() {
    app_.session.saveSession(true);
    app_.cleanup();
    app_.exitStatus = 0;
  }

  void serveTimers(Clock::time_point now) {
    // The ticker is read afresh: a key may have closed the screen (and
    // dropped the ticker) since the loop went to sleep.
    if (app_.about.rainTicker && app_.about.rainTicker->Take(now)) {
      if (app_.about.stepAbout()) app_.render();
    }
    if (diskTicker_.Take(now)) {
      bool files = app_.tabs.checkOpenFiles();
      bool tree = app_.explorer.checkTreeDisk();
      if (files) app_.scheduleSessionSave();
      if (files || tree) app_.render();
    }
    if (app_.autoSaveTimer.Due(now)) {
      app_.autoSaveTimer.Stop();
      if (app_.tabs.autoSaveNow()) {
        app_.scheduleSessionSave();
        app_.render();
      }
    }
    if (app_.session.timer.Due(now)) {
      app_.session.saveSession(false);
    }
    if (app_.inputTimer.Due(now)) {
      app_.inputTimer.Stop();
      app_.flushInput();
      if (app_.exitStatus) return;
      app_.scheduleSessionSave();
      app_.render();
    }
  }

  cliApp& app_;
  const RunHooks& hooks_;
  int signalFd_;
  Ticker diskTicker_;
  // When the parses asked for are let start (see kParseDelay).
  std::optional<Clock::time_point> parsesAt_;
};

int RunEditor(const std::optional<std::string>& path, const RunHooks& hooks) {
  if (!platform::IsInteractiveConsole()) {
    std::fputs("vok needs an interactive terminal. Try: vok .\n", stderr);
    return 1;
  }
  platform::SetThreadStartHook(hooks.onThreadStart);
  auto app = std::make_unique<cliApp>();
  app->env = platform::Environment();
  app->home();

  config::Loaded loaded = config::LoadConfig(app->env);
  if (!loaded.status.ok()) {
    std::fprintf(stderr, "%s\n", loaded.status.error().message().c_str());
    return 1;
  }
  *app->config = loaded.config;
  app->config->Theme = terminal::ApplyTheme(app->config->Theme);

  std::string cwd = platform::WorkingDirectory();
  std::string target = paths::ResolveLaunchPath(path.value_or(""), app->env, cwd);
  std::optional<std::string> fileToOpen;
  if (isDirectory(target)) {
    app->workspace = target;
  } else {
    fileToOpen = target;
    app->workspace = envOr(app->env, "INIT_CWD");
    if (app->workspace.empty()) app->workspace = cwd;
  }
  app->explorer.treeRoot = app->workspace;
  app->state->ThemeOriginal = app->config->Theme;
  // Made now so the loop polls one pipe for the whole run; a failure here is
  // reported by the first check, which tries again.
  if (auto queue = updateResultQueue::Create(); queue.ok())
    app->updates.updateResults = std::move(queue.value());

  app->session.restoreSession();
  if (fileToOpen) app->tabs.openFile(*fileToOpen);
  app->explorer.revealActiveFile();
  if (path && !fileToOpen) {
    app::State& s = *app->state;
    app->config->FileTree = true;
    app->explorer.treeRoot = app->workspace;
    s.TreeSelection = 0;
    s.TreeScroll = 0;
    s.TreeFocused = true;
    app->explorer.treeStale = true;
    BufferRef b = app->activeBuffer();
    if (b && !b->Filename.empty() && b->Filename.rfind(app->workspace + paths::kSeparator, 0) == 0) {
      app->explorer.revealActiveFile();
    }
  }

  platform::WriteAll(platform::kStdout, kEnterTerminalModes);
  if (base::Status raw = platform::EnableRawMode(); !raw.ok()) {
    platform::WriteAll(platform::kStdout, "\033[0 q\033[?1049l");
    std::fprintf(stderr, "vok could not enable raw mode: %s\n", raw.error().message().c_str());
    return 1;
  }
  app->restoreTerm = platform::RestoreConsole;
  app->session.sessionWriteHook = hooks.beforeSessionWrite;
  crashApp = app.get();
  std::set_terminate(onTerminate);
  platform::InstallCrashHandler(onFatalSignal);

  base::Result<int> signalFd = platform::InstallSignalPipe();
  if (!signalFd.ok()) {
    crashOut("could not install signal handlers: " + signalFd.error().message(), "");
  }
  EventLoop loop(*app, hooks, *signalFd);
  int status = loop.Run();
  crashApp = nullptr;
  return status;
}

}  // namespace vok

namespace vok {

void cliApp::handleInput(const std::string& chunk) {
  // A file dropped onto the window arrives as its path. Only a chunk with a
  // separator can be one (terminals send absolute paths or file URLs), so a
  // typed letter that happens to name a file in the workspace is still typed.
  // A prompt takes every chunk as typed text.
  if (state->Mode == app::mode::kNormal && !decoder->Pasting() &&
      std::any_of(chunk.begin(), chunk.end(), paths::IsSeparator) &&
      chunk.find("\033[200~") == std::string::npos &&
      !filedrop::ResolveDroppedFile(chunk, workspace).empty()) {
    handleDroppedInput(chunk);
    return;
  }
  for (const terminal::Key& key : decoder->Push(chunk)) {
    handleKey(key);
    if (exitStatus) return;
  }
}

void cliApp::flushInput() {
  for (const terminal::Key& key : decoder->Flush()) {
    handleKey(key);
    if (exitStatus) return;
  }
}

}  // namespace vok
