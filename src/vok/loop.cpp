#include <unistd.h>

#include "vok/app.h"

namespace vok {

int RunEditor(const std::optional<std::string>& /*path*/) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    static const char msg[] = "vok needs an interactive terminal. Try: vok .\n";
    (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
    return 1;
  }
  return 0;
}

}  // namespace vok
