#include "privatefile/privatefile.h"

#include <optional>
#include <random>

#include "paths/filepath.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/privatewrite.h"

namespace privatefile {

namespace {

// mkdir -p with 0700 for every folder it creates, from the top down, so
// that an error names the very path that is in the way. A folder is all we
// need, whoever made it.
base::Status makeDirs(const std::string& dir) {
  base::Result<platform::FileInfo> info = platform::Stat(dir);
  if (info.ok() && info->IsDir) return base::Ok();
  std::string parent = paths::Dir(dir);
  if (!info.ok() && parent != dir) {
    base::Status s = makeDirs(parent);
    if (!s) return s;
  }
  // One level now (its parent exists); something that is not a folder in
  // the way gives the system's "not a directory".
  return platform::MakeDirectories(dir, 0700);
}

std::string randomPart() {
  std::random_device rd;
  return std::to_string(rd());
}

}  // namespace

base::Status EnsureDir(std::string_view path) {
  std::string dir = paths::Dir(path);
  base::Status made = makeDirs(dir);
  if (!made) return made;
  if (base::Status priv = platform::MakePrivate(dir, true); !priv) {
    return base::Errorf("chmod %s: %s", dir.c_str(), priv.error().message().c_str());
  }
  return base::Ok();
}

base::Status WriteAtomic(std::string_view path, std::string_view bytes) {
  return WriteAtomicWith(path, [bytes](const PieceWriter& write) { return write(bytes); });
}

base::Status WriteAtomicWith(std::string_view path,
                             const std::function<base::Status(const PieceWriter&)>& produce) {
  base::Status ensured = EnsureDir(path);
  if (!ensured) return ensured;

  const std::string target(path);
  const std::string dir = paths::Dir(target);
  const std::string prefix = "." + paths::Base(target) + ".";
  // The temporary file is made new, never opened when it exists; a clash
  // just draws another name. It removes itself on every way out.
  std::optional<base::Result<platform::PrivateTempFile>> made;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    made.emplace(platform::PrivateTempFile::Create(paths::Join({dir, prefix + randomPart() + ".tmp"})));
    if (made->ok() || !made->error().Is(platform::PrivateTempFile::ErrExists())) break;
  }
  if (!made->ok()) return made->error();
  platform::PrivateTempFile& tmp = made->value();

  const PieceWriter write = [&tmp](std::string_view piece) { return tmp.Write(piece); };
  if (base::Status produced = produce(write); !produced) return produced;
  if (base::Status synced = tmp.Sync(); !synced) return synced;
  if (base::Status closed = tmp.Close(); !closed) return closed;
  return tmp.ReplaceInto(target);
}

}  // namespace privatefile
