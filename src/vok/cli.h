// The command line: one-shot modes and the choice of the path argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vok {

// Eighteen lines joined by "\n", no newline after the last.
const std::string& HelpText();

// The path argument: the first argument that does not start with "-" (an
// empty argument counts). Absent when there is none.
std::optional<std::string> PathArgument(const std::vector<std::string>& args);

}  // namespace vok
