// The Windows recycle bin: one call of the shell's file operation per file
// (see platform/recyclebin.h); the freedesktop layout of trash.cpp is the
// Unix side of the same contract.
#include "trash/trash.h"

#include <cstdlib>

#include "platform/recyclebin.h"
#include "platform/widepath.h"

namespace trash {

Environment Environment::FromProcess() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("USERPROFILE");
  return {data != nullptr ? data : "", home != nullptr ? home : ""};
}

base::Status Move(const std::string& path) { return Move(path, Environment{}); }

base::Status Move(const std::string& path, const Environment& /*env*/) {
  // The shell's list ends at the first NUL: a path holding one would name a
  // different file, so it is refused before anything is touched.
  if (path.find('\0') != std::string::npos) return base::Error::New("invalid argument");
  std::u16string names = platform::ToUtf16(path);
  // The list of one name: its NUL, then the NUL that ends the list.
  names.push_back(u'\0');
  names.push_back(u'\0');
  base::Result<platform::ShellDeleteResult> r = platform::ShellDeleteToRecycleBin(names);
  if (!r.ok()) return r.error();
  if (r->code != 0) return base::Errorf("recycle bin refused the file (code %d)", r->code);
  if (r->aborted) return base::Error::New("recycle bin move was aborted");
  return base::Ok();
}

}  // namespace trash
