#pragma once

#include <string>

namespace vok {

const std::string& Version();
const std::string& Build();
// "0.1.1+20260915A": what the update check compares.
const std::string& FullVersion();
// "0.1.1 (build 20260915A)": what --version and the about screen show.
const std::string& DisplayVersion();

}  // namespace vok
