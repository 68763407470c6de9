#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Standard Base64 with padding (RFC 4648), as the terminal clipboard sequence wants.
std::string Base64(std::string_view data);

}  // namespace base
