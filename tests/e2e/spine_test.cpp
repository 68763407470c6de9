// Start-up, one-shot modes, terminal modes and every way out of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "e2e/harness.h"
#include "vok/app.h"

namespace {

using e2e::Options;
using e2e::RunPlain;
using e2e::Session;

// Compared byte for byte with the program's output, so a change to the help text has to be made
// here as well.
const std::string kHelp =
    "vok — Vokapad (VOK)\n\nUsage:\n  vok           Browse the current directory\n"
    "  vok [path]    Open a file, or browse a directory\n\nOptions:\n"
    "  -h, --help       Show help\n  -v, --version    Show version and build\n"
    "  --terminal-setup Try modified-arrow mappings in macOS Terminal\n\n"
    "Inside the editor:\n"
    "  Ctrl+S save       Ctrl+O quick open     Ctrl+F find\n"
    "  Ctrl+R replace    Ctrl+G go to line     Ctrl+U reload\n"
    "  Ctrl+N new file   Ctrl+T new tab        Ctrl+W close tab\n"
    "  Ctrl+Z undo       ⌃⌥←/→ switch tab      Ctrl+E file explorer\n"
    "  Ctrl+D markdown   Ctrl+K table view     Ctrl+H hex editor\n"
    "  Ctrl+Q quit       Ctrl+P power user (hide menus)\n";

// Output and errors are compared separately, so a message on the wrong stream fails. The rows also
// fix precedence: --help wins over a file name before it, but --terminal-setup wins over --help.
TEST(CommandLine, OneShotModes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, kHelp, ""},
      {{"-h"}, 0, kHelp, ""},
      {{"notes.txt", "--help"}, 0, kHelp, ""},
      {{"-v"}, 0, "vok 0.1.1 (build 20260915A)\n", ""},
      {{"--version"}, 0, "vok 0.1.1 (build 20260915A)\n", ""},
      {{"--help", "--terminal-setup"}, 1, "",
       "Terminal setup failed: Terminal setup is only needed for macOS Terminal.\n"},
      {{"--convert", "no-such-format"}, 12, "", "no converter for no-such-format\n"},
      // A lone --convert is an ignored option: the editor starts and needs a terminal.
      {{"--convert"}, 1, "", "vok needs an interactive terminal. Try: vok .\n"},
      {{}, 1, "", "vok needs an interactive terminal. Try: vok .\n"},
  };
  for (const Case& c : cases) {
    e2e::PlainRun r = RunPlain(c.args);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The size test comes first because the subtraction is unsigned and would wrap around for a
  // string shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Terminal, EntersModesDrawsAndLeavesOnCtrlQ) {
  Session s;
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
  EXPECT_EQ(s.Raw().rfind(vok::kEnterTerminalModes, 0), 0u) << "modes must be the first write";
  // Byte 0x11 is Ctrl+Q.
  s.Send("\x11");
  EXPECT_EQ(s.WaitExit(), 0);
  // Checked after the exit, when the program can write nothing more, so the restore sequence
  // really is its last output.
  EXPECT_TRUE(endsWith(s.Raw(), vok::kRestoreTerminal));
}

TEST(Terminal, RawModeWhileRunningAndRestoredAfter) {
  Session s;
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
  // The master side reports the attributes of the program's terminal.
  termios t;
  ASSERT_EQ(::tcgetattr(s.MasterFd(), &t), 0);
  // With ICANON off keys arrive one by one, and with ISIG off Ctrl+C arrives as a byte instead of
  // raising a signal.
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  // IXON would swallow Ctrl+S and Ctrl+Q for flow control, and ICRNL would turn the carriage
  // return of Enter into a newline.
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  s.Send("\x11");
  ASSERT_EQ(s.WaitExit(), 0);
  ASSERT_EQ(::tcgetattr(s.MasterFd(), &t), 0);
  EXPECT_NE(t.c_lflag & ECHO, 0u);
  EXPECT_NE(t.c_lflag & ICANON, 0u);
}

TEST(Terminal, SignalsAndEndOfInputSaveAndRestore) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Session s;
    ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
    s.Kill(sig);
    // Status 0 means the program caught the signal and left by itself. The default action would
    // have killed it.
    EXPECT_EQ(s.WaitExit(), 0) << sig;
    EXPECT_TRUE(endsWith(s.Raw(), vok::kRestoreTerminal)) << sig;
  }
  Options o;
  // Input gets a channel of its own, so it can end while the terminal stays open for reading the
  // restore sequence.
  o.separateInput = true;
  Session s(o);
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
  s.CloseInput();
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(endsWith(s.Raw(), vok::kRestoreTerminal));
}

TEST(Terminal, ResizeRedrawsForTheNewSize) {
  Session s;
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
  // The first drawing already contains the awaited text, so only output after this mark may count
  // as the redraw.
  s.MarkRaw();
  s.Resize(100, 30);
  ASSERT_TRUE(s.WaitFor([&] { return s.RawSinceMark().find("VOK is Vokapad") != std::string::npos; }))
      << s.Dump();
}

TEST(Crash, FaultInActionRestoresTerminalAndReports) {
  for (std::string fault : {"THROW", "SEGV"}) {
    Options o;
    o.binary = VOK_FAULT_BINARY;
    Session s(o);
    ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();
    // The fault build takes the typed word as its cue to fail: THROW raises an exception, SEGV a
    // memory fault.
    s.Send(fault);
    EXPECT_EQ(s.WaitExit(), 1) << fault;
    const std::string& raw = s.Raw();
    // Taking the last restore sequence and the first report makes the comparison strict: no
    // restore may come after the report has begun.
    size_t restore = raw.rfind(vok::kRestoreTerminal);
    size_t crashed = raw.find("vok crashed: ");
    ASSERT_NE(restore, std::string::npos) << fault;
    ASSERT_NE(crashed, std::string::npos) << fault;
    EXPECT_LT(restore, crashed) << "the report goes to the restored screen";
    std::string report = raw.substr(crashed);
    // Only the exception carries a message with fixed wording, so only its first line is compared
    // in full.
    if (fault == "THROW") {
      EXPECT_EQ(report.rfind("vok crashed: induced fault\r\n", 0), 0u) << report;
    }
    // A stack trace follows the first line.
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 3) << report;
  }
}

}  // namespace
