// The application shell: the application object `cliApp`, the entry and the
// event loop.
//
// One object owns everything the interactive editor knows (the UI state, the
// settings, every cache and timer); the event loop in loop.cpp is its only
// driver, on the main thread. Anything that must touch the outside world in
// the tests (screen size, clock, clipboard, trash, update check) is a
// function field, so in-process tests replace it with a fake.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "vok/timer.h"

namespace vok {

// Process entry: settles the one-shot modes, else runs the editor. Returns the exit status.
int Main(int argc, char** argv);

// Test seams of the interactive program. The real binary passes none.
struct RunHooks {
  // Called with every input chunk before it is decoded (fault injection in
  // end-to-end tests of the crash handler).
  std::function<void(const std::string& chunk)> beforeInput;
};


int RunEditor(const std::optional<std::string>& path, const RunHooks& hooks = {});

struct cliApp {
  std::unordered_map<std::string, std::string> env;
  std::string workspace;
  std::string treeRoot;
  bool treeStale = true;

  Timer sessionTimer;
  Timer inputTimer;
  Timer autoSaveTimer;

  // Puts the console back into the mode it had before raw mode; absent until
  // raw mode succeeded.
  std::function<void()> restoreTerm;
  // Screen-size provider; when absent the console is asked.
  std::function<std::pair<int, int>()> screen;
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };

  // Columns and rows; 80 x 24 when the console cannot tell.
  std::pair<int, int> screenSize() const;
  // Composes one frame and writes it in one write.
  void render();
  // Restores the terminal; safe to call more than once.
  void cleanup();
  void persistSession();
  void scheduleSessionSave();

  // Set when the loop must end; the value is the exit status.
  std::optional<int> exitStatus;
};

// The terminal modes entered at start, in one write.
inline constexpr char kEnterTerminalModes[] =
    "\033[?1049h"           // alternate screen
    "\033[>1u\033[>1;2m"    // keyboard protocol: disambiguate; modify cursor keys
    "\033[?2004h"           // bracketed paste
    "\033[?1002h\033[?1006h"  // button-event mouse tracking, SGR coordinates
    "\033[5 q";             // blinking bar cursor

// Written by cleanup, in one write, to leave the terminal as we found it.
inline constexpr char kRestoreTerminal[] =
    "\033]0;\007"             // window title cleared
    "\033[>1m\033[<u"         // modify-cursor-keys reset, keyboard flags popped
    "\033[?1006l\033[?1002l"  // mouse reporting off
    "\033[?25h"               // cursor shown
    "\033[0 q"                // default cursor shape
    "\033[?2004l"             // bracketed paste off
    "\033[0m"                 // attributes reset
    "\033[?1049l";            // alternate screen off

}  // namespace vok
