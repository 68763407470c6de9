/*
 * Turns the process arguments into either a one-shot action with an exit code or a run of the
 * editor. Main tests its modes in a fixed order and returns from the one that matches, so a path
 * is looked for only when no mode applied. The converter mode must be the first argument, while
 * the other options are found anywhere in the list. Unknown words that start with "-" are skipped
 * without a message.
 */
#include "vok/cli.h"

#include <cstdio>

#include "convert/convert.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "vok/app.h"
#include "vok/version.h"

namespace vok {

const std::string& HelpText() {
  static const std::string text =
      "vok — Vokapad (VOK)\n"
      "\n"
      "Usage:\n"
      "  vok           Browse the current directory\n"
      "  vok [path]    Open a file, or browse a directory\n"
      "\n"
      "Options:\n"
      "  -h, --help       Show help\n"
      "  -v, --version    Show version and build\n"
      "  --terminal-setup Try modified-arrow mappings in macOS Terminal\n"
      "\n"
      "Inside the editor:\n"
      "  Ctrl+S save       Ctrl+O quick open     Ctrl+F find\n"
      "  Ctrl+R replace    Ctrl+G go to line     Ctrl+U reload\n"
      "  Ctrl+N new file   Ctrl+T new tab        Ctrl+W close tab\n"
      "  Ctrl+Z undo       ⌃⌥←/→ switch tab      Ctrl+E file explorer\n"
      "  Ctrl+D markdown   Ctrl+K table view     Ctrl+H hex editor\n"
      "  Ctrl+Q quit       Ctrl+P power user (hide menus)";
  return text;
}

std::optional<std::string> PathArgument(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // The emptiness test guards a[0]. With "-x notes.txt" the result is "notes.txt"; a lone "-" is
    // skipped as well.
    if (!a.empty() && a[0] == '-') continue;
    return a;
  }
  return std::nullopt;
}

// Compares whole arguments, so a combined "-hv" matches neither "-h" nor "-v".
static bool hasArg(const std::vector<std::string>& args, const char* a, const char* b = nullptr) {
  for (const std::string& s : args) {
    if (s == a || (b != nullptr && s == b)) return true;
  }
  return false;
}

static void writeAll(int fd, const std::string& s) { (void)platform::WriteAll(fd, s); }

int Main(int argc, char** argv) {
  std::vector<std::string> args = platform::Arguments(argc, argv);

  if (args.size() >= 2 && args[0] == "--convert") {
    // The converter program serves in our place: only it loads the document libraries.
    base::Result<std::string> server = convert::ServerPath();
    // A successful Exec replaces this process and does not come back. Reaching the next statement
    // therefore means that the lookup or the start failed, which is why the error is read there
    // without a test.
    base::Status failed = server.ok() ? platform::Exec(*server, {"--convert", args[1]})
                                      : base::Status(server.error());
    writeAll(platform::kStderr, "converter unavailable: " + failed.error().message() + "\n");
    return convert::kExitFailed;
  }
  if (hasArg(args, "--terminal-setup")) {
    // Only the macOS Terminal needs its key mappings set up; here it never applies.
    writeAll(platform::kStderr,
             "Terminal setup failed: Terminal setup is only needed for macOS Terminal.\n");
    return 1;
  }
  if (hasArg(args, "--help", "-h")) {
    writeAll(platform::kStdout, HelpText() + "\n");
    return 0;
  }
  if (hasArg(args, "--version", "-v")) {
    writeAll(platform::kStdout, "vok " + DisplayVersion() + "\n");
    return 0;
  }
  return RunEditor(PathArgument(args));
}

}  // namespace vok
