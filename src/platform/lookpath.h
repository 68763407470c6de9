// Finding a program on the search path, as a shell would.
#pragma once

#include <string>

#include "base/error.h"

namespace platform {

// The first "dir/name" that is an executable regular file, trying the
// directories of `searchPath` (a PATH value) in order. Empty and relative
// entries are skipped, so a program is never picked up from the working
// directory by accident. A name containing "/" is checked as given.
base::Result<std::string> LookPath(const std::string& name, const std::string& searchPath);

}  // namespace platform
