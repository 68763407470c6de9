// End-to-end harness: the real vok binary in a pseudo-terminal, its screen
// read through libvterm as a user would see it.
//
// Each Session gets a private temporary HOME (with XDG_CONFIG_HOME and
// XDG_DATA_HOME inside it) and a chosen working directory, so no test sees
// the developer's settings. Tests wait for conditions, never for fixed times;
// the raw byte stream is kept so a test can assert that an escape sequence was
// or was not written.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

struct Options {
  int columns = 80;
  int rows = 24;
  std::vector<std::string> args;
  // Working directory; a fresh temporary folder when empty.
  std::string cwd;
  // Added to (or replacing) the default environment.
  std::map<std::string, std::string> env;
  std::string binary = VOK_BINARY;
  // Standard input on a pseudo-terminal of its own, so that closing it ends
  // the input without hanging up the terminal the screen is read from.
  bool separateInput = false;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Cell {
  std::string text;  // UTF-8, empty for the right half of a wide character
  Rgb fg, bg;
  bool bold = false, underline = false, italic = false, reverse = false;
};

// A temporary folder removed (recursively) when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file below the folder (creating parent folders) and returns its path.
  std::string Write(const std::string& rel, std::string_view content) const;

 private:
  std::string path_;
};

class Session {
 public:
  explicit Session(Options options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Send(std::string_view bytes);
  // Reads output until none arrives for `quiet`; false when `timeout` passed first.
  bool Settle(std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds timeout = 10s);
  // Reads output until `cond` holds; false on timeout.
  bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 10s);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Waits until the program has entered its terminal modes and drawn, then
  // for the output to settle. Keys sent earlier could be lost: entering raw
  // mode discards unread input.
  bool WaitReady(std::chrono::milliseconds timeout = 20s);
  // Waits for the program to end; the exit status, or 128 + signal, or nothing on timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 10s);

  void Resize(int columns, int rows);
  void Kill(int signal);
  // Ends the program's input. With separateInput this is a plain end of
  // input; otherwise the terminal hangs up (SIGHUP) and its output is lost.
  void CloseInput();

  std::string Row(int row) const;  // 0-based, trailing spaces trimmed
  std::string ScreenText() const;  // all rows, "\n"-joined
  Cell CellAt(int row, int col) const;
  // The cursor position, 0-based (row, column).
  std::pair<int, int> Cursor() const;
  std::string Title() const { return title_; }
  const std::string& Raw() const { return raw_; }
  // Everything the program wrote after the last call of MarkRaw().
  std::string RawSinceMark() const { return raw_.substr(mark_); }
  void MarkRaw() { mark_ = raw_.size(); }

  const std::string& Home() const { return home_.path(); }
  const std::string& Cwd() const { return cwd_; }
  pid_t Pid() const { return pid_; }
  int MasterFd() const { return master_; }
  // On failure, tests print this: the screen as last seen.
  std::string Dump() const;

 private:
  // Reads what is available within `wait`; returns false when nothing came.
  bool pump(std::chrono::milliseconds wait);
  bool reap(bool block);

  Options options_;
  TempDir home_;
  std::optional<TempDir> ownCwd_;
  std::string cwd_;
  pid_t pid_ = -1;
  int master_ = -1;
  int inputMaster_ = -1;  // == master_ unless separateInput
  std::optional<int> status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string raw_;
  size_t mark_ = 0;
  std::string title_;
};

}  // namespace e2e

namespace e2e {

// A run of the binary with plain pipes (no terminal).
struct PlainRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};
// The whole content of a file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

PlainRun RunPlain(const std::vector<std::string>& args, std::string_view input = {},
                  const std::string& binary = VOK_BINARY);

}  // namespace e2e
