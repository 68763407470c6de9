// The application shell: entry, the application object and the event loop.
#pragma once

#include <optional>
#include <string>

namespace vok {

// Process entry: settles the one-shot modes, else runs the editor. Returns the exit status.
int Main(int argc, char** argv);

// The interactive editor; returns the exit status.
int RunEditor(const std::optional<std::string>& path);

}  // namespace vok
