#include "trash/trash.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "base/utf8.h"
#include "platform/trash.h"

namespace trash {

namespace fs = platform::trashfs;

namespace {

constexpr unsigned kPrivateDir = 0700;
constexpr unsigned kPrivateFile = 0600;
constexpr size_t kNameMax = 255;  // bytes of one file name on common file systems
const std::string kInfoSuffix = ".trashinfo";
constexpr int kMaxAttempts = 10000;

base::Error refused(int code) { return base::Errorf("recycle bin refused the file (code %d)", code); }

struct Target {
  std::string dir;       // the trash folder (holding files/ and info/)
  std::string topdir;    // "" for the home trash; else Path= is relative to it
};

// Keeps a name short enough that NAME.trashinfo still fits in one file name,
// cutting on a UTF-8 boundary so the name stays readable.
std::string fitName(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  size_t cut = 0;
  while (cut < name.size()) {
    base::Decoded d = base::Decode(std::string_view(name).substr(cut));
    if (cut + static_cast<size_t>(d.size) > room) break;
    cut += static_cast<size_t>(d.size);
  }
  return name.substr(0, cut);
}

// "notes.txt", then "notes.2.txt", "notes.3.txt", ...
std::string candidateName(const std::string& base, int attempt) {
  size_t room = kNameMax - kInfoSuffix.size();
  if (attempt <= 1) return fitName(base, room);
  std::string stem = base;
  std::string ext;
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    stem = base.substr(0, dot);
    ext = base.substr(dot);
  }
  std::string tag = "." + std::to_string(attempt) + ext;
  if (tag.size() >= room) tag = "." + std::to_string(attempt);
  return fitName(stem, room - tag.size()) + tag;
}

// The nearest existing ancestor's device, for a trash folder that may not exist yet.
int deviceOfPath(std::string path, uint64_t* device) {
  while (true) {
    fs::Node node;
    int rc = fs::Stat(path, &node);
    if (rc == 0) {
      *device = node.device;
      return 0;
    }
    if (rc != ENOENT && rc != ENOTDIR) return rc;
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return rc;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

bool usableDir(const std::string& path) {
  fs::Node node;
  return fs::Lstat(path, &node) == 0 && node.isDir && !node.isSymlink;
}

int prepare(const std::string& dir) {
  if (int rc = fs::MakeDirs(dir + "/files", kPrivateDir)) return rc;
  if (int rc = fs::MakeDirs(dir + "/info", kPrivateDir)) return rc;
  // Refuse trash folders that are symlinks: another user could point them
  // anywhere and collect what we move there.
  if (!usableDir(dir) || !usableDir(dir + "/files") || !usableDir(dir + "/info")) return ENOTDIR;
  return 0;
}

// The trash of the file system mounted at topdir.
int topdirTrash(const std::string& topdir, Target* out) {
  std::string uid = std::to_string(fs::CurrentUid());
  std::string base = topdir == "/" ? "" : topdir;
  fs::Node shared;
  std::string sharedDir = base + "/.Trash";
  if (fs::Lstat(sharedDir, &shared) == 0 && shared.isDir && !shared.isSymlink && shared.sticky) {
    std::string dir = sharedDir + "/" + uid;
    if (prepare(dir) == 0) {
      *out = Target{dir, topdir};
      return 0;
    }
  }
  std::string dir = base + "/.Trash-" + uid;
  if (int rc = prepare(dir)) return rc;
  *out = Target{dir, topdir};
  return 0;
}

std::string infoText(const std::string& pathValue, std::time_t when) {
  return "[Trash Info]\nPath=" + EscapePath(pathValue) + "\nDeletionDate=" + fs::LocalTimestamp(when) + "\n";
}

}  // namespace

Environment Environment::FromProcess() {
  Environment env;
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.dataHome = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  return env;
}

std::string HomeTrashDir(const Environment& env) {
  // A relative XDG_DATA_HOME is invalid and ignored, as for every XDG variable.
  if (!env.dataHome.empty() && env.dataHome.front() == '/') return env.dataHome + "/Trash";
  if (!env.home.empty()) return env.home + "/.local/share/Trash";
  return "";
}

std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

base::Status Move(const std::string& path) { return Move(path, Environment::FromProcess()); }

base::Status Move(const std::string& path, const Environment& env) {
  if (path.find('\0') != std::string::npos) return base::Error::New("invalid argument");

  std::string item = path;
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  size_t slash = item.find_last_of('/');
  std::string name = slash == std::string::npos ? item : item.substr(slash + 1);
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : item.substr(0, slash));
  if (name.empty() || name == "." || name == ".." || item == "/") return refused(EINVAL);

  fs::Node node;
  if (int rc = fs::Lstat(item, &node)) return refused(rc);
  std::string realParent;
  if (int rc = fs::ResolveDir(parent, &realParent)) return refused(rc);
  std::string original = (realParent == "/" ? "" : realParent) + "/" + name;

  Target target;
  std::string home = HomeTrashDir(env);
  // Without a home folder we cannot tell the home device from another one,
  // and guessing could scatter trash folders over the system.
  if (home.empty()) return refused(ENOENT);
  uint64_t homeDevice = 0;
  bool homeFits = deviceOfPath(home, &homeDevice) == 0 && homeDevice == node.device;
  if (homeFits) {
    if (int rc = prepare(home)) return refused(rc);
    target = Target{home, ""};
  } else {
    std::string topdir;
    if (int rc = fs::MountTop(realParent, &topdir)) return refused(rc);
    if (int rc = topdirTrash(topdir, &target)) return refused(rc);
  }

  std::string pathValue = original;
  if (!target.topdir.empty()) {
    // Relative to the mount point, so the entry survives a different mount path.
    pathValue = target.topdir == "/" ? original.substr(1) : original.substr(target.topdir.size() + 1);
  }
  std::string info = infoText(pathValue, std::time(nullptr));

  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    std::string candidate = candidateName(name, attempt);
    std::string infoPath = target.dir + "/info/" + candidate + kInfoSuffix;
    int rc = fs::CreateExclusive(infoPath, info, kPrivateFile);
    if (rc == EEXIST) continue;
    if (rc != 0) return refused(rc);
    rc = fs::RenameNoReplace(item, target.dir + "/files/" + candidate);
    if (rc == 0) return base::Ok();
    // The item stays where it was; only our info file is taken back.
    fs::RemoveFile(infoPath);
    if (rc != EEXIST) return refused(rc);
  }
  return refused(EEXIST);
}

}  // namespace trash
