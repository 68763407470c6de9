// Document conversion (child-process protocol and converter registry).
// This header is the seam the entry point uses; the converters fill it in.
#pragma once

#include <string_view>

namespace convert {

// The child side of the conversion protocol: serves one frame read from
// `in_fd`, writes markdown to `out_fd` and a one-line message to `err_fd`,
// and returns the process exit code.
int ServeStdin(std::string_view format, int in_fd, int out_fd, int err_fd);

}  // namespace convert
