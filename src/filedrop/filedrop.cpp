#include "filedrop/filedrop.h"

#include "paths/filepath.h"
#include "platform/fileinfo.h"
#include "platform/platform.h"

namespace filedrop {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file URL: "file://host/path" or "file:///path", percent-decoded.
std::optional<std::string> fileUrlPath(std::string_view url) {
  std::string_view rest = url.substr(7);  // after "file://"
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view path = rest.substr(slash);
  size_t cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hexValue(path[i + 1]), lo = hexValue(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += path[i];
    }
  }
  // An encoded line break or NUL is no path either: the system would see the
  // path cut short at the NUL, a different file from the one shown.
  if (out.empty() || out.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> decodeTerminalPath(std::string_view text) {
  const char* ws = " \t\r\n\f\v";
  size_t b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return std::nullopt;
  text = text.substr(b, text.find_last_not_of(ws) - b + 1);
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  if (text.rfind("file://", 0) == 0) return fileUrlPath(text);
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  // On Windows a backslash separates folders and a dropped path arrives
  // quoted, never escaped: it is kept as it is.
  if (paths::kWindows) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ResolveDroppedFile(std::string_view text, std::string_view workspace) {
  std::optional<std::string> decoded = decodeTerminalPath(text);
  if (!decoded || decoded->empty()) return std::string();
  std::string p = paths::Clean(*decoded);
  if (!paths::IsAbs(p)) {
    const std::string base = workspace.empty() ? platform::WorkingDirectory() : std::string(workspace);
    p = paths::Join({base, p});
  }
  base::Result<platform::FileInfo> st = platform::Stat(p);
  if (!st.ok() || !st->IsRegular) return std::string();
  return p;
}

}  // namespace filedrop
