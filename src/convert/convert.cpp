#include "convert/convert.h"

#include <string>
#include <unistd.h>

namespace convert {

int ServeStdin(std::string_view format, int /*in_fd*/, int /*out_fd*/, int err_fd) {
  // No converter is registered yet: every format is unknown.
  std::string line = "no converter for " + std::string(format) + "\n";
  (void)!::write(err_fd, line.data(), line.size());
  return 12;
}

}  // namespace convert
