// Raw byte streams on descriptors, and the memory budget of this process:
// what the conversion child needs from the system.
//
// On Windows the descriptors are the C runtime's, read and written through
// their handles, so bytes pass unchanged (the runtime's text mode would turn
// "\n" into "\r\n" and stop at Ctrl+Z).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace platform {

// Reads at most `size` bytes: the count, 0 at the end of input. Error:
// "read: reason".
base::Result<size_t> ReadSome(int fd, char* buf, size_t size);

// Writes all of `data`; false when the reader is gone or the write fails.
bool WriteFully(int fd, std::string_view data);

// Caps the memory this process may take at `bytes`; a request past it fails
// (an allocation returns nothing), the process is not killed. POSIX: the
// data-segment limit, lowered for good. Windows: a job object of its own with
// a per-process memory limit. Best effort: where the system refuses, nothing
// changes.
void LimitProcessMemory(size_t bytes);

}  // namespace platform
