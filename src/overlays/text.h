// Small text helpers of the prompts.
#pragma once

#include <string_view>

namespace overlays {

// `s` without the white space (Unicode's, as typed or pasted) around it.
std::string_view TrimSpace(std::string_view s);

}  // namespace overlays
