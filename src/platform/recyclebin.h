// The Windows shell's file operation, which moves files to the recycle bin.
// Only the Windows layer implements it; the trash package calls it there.
#pragma once

#include <string>

#include "base/error.h"

namespace platform {

struct ShellDeleteResult {
  int code = 0;          // what SHFileOperationW returned; 0 is success
  bool aborted = false;  // its fAnyOperationsAborted
};

// Calls SHFileOperationW of shell32.dll (loaded by name at the first call)
// with the delete operation and the flags that send the names to the
// recycle bin without any window: FOF_ALLOWUNDO, FOF_NOCONFIRMATION,
// FOF_SILENT and FOF_NOERRORUI. `names` is the call's list: UTF-16 names,
// each ended by a NUL, and one more NUL at the end. An error means the
// shell could not be loaded at all.
base::Result<ShellDeleteResult> ShellDeleteToRecycleBin(const std::u16string& names);

}  // namespace platform
