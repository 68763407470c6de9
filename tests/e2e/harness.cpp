/*
 * Runs a program in a pseudo-terminal, sends it keystrokes and rebuilds its screen with libvterm.
 * The Session constructor forks the child; after that its output is read in pump, which appends
 * the bytes to raw_ and hands the same bytes to the emulator. Settle and the Wait methods are
 * loops around pump, so Row, CellAt, Cursor and Title show the state as of the latest pump, not
 * the present one. The exit status is collected once by reap and kept in status_. RunPlain stands
 * apart: it uses three pipes and no emulator.
 */
#include "e2e/harness.h"

#include "base/utf8.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <vterm.h>
}

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "vok-e2e-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so tmpl holds the real folder name
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Errors go to ec because an exception leaving a destructor would end the whole test run.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& rel, std::string_view content) const {
  // rel must be relative: joining an absolute path with / drops the temporary folder and would
  // write outside it.
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  // Binary mode keeps the bytes exactly as given, which tests of line endings and control bytes
  // depend on.
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p.string();
}

namespace {

// user is the title_ string registered in the Session constructor, so Title() returns the last
// title the emulator reported.
int onTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_TITLE && val->string != nullptr) {
    *static_cast<std::string*>(user) = val->string;
  }
  return 1;
}

// The position in this table decides the event: the fourth slot is the terminal property callback.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, onTermProp, nullptr, nullptr, nullptr, nullptr,
};

// Later assignments win, so entries from Options replace the defaults. XDG_CONFIG_HOME is computed
// from the private home, not from an overridden HOME; a test that moves HOME has to set both.
std::vector<std::string> buildEnv(const Options& o, const std::string& home) {
  std::map<std::string, std::string> env;
  // Keep what the toolchain needs (sanitizer options, PATH); nothing personal.
  for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = ::getenv(keep)) env[keep] = v;
  }
  env["HOME"] = home;
  env["XDG_CONFIG_HOME"] = home + "/.config";
  env["XDG_DATA_HOME"] = home + "/.local/share";
  env["TERM"] = "xterm-256color";
  env["LANG"] = "C.UTF-8";
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

Session::Session(Options options) : options_(std::move(options)) {
  if (options_.cwd.empty()) {
    ownCwd_.emplace();
    cwd_ = ownCwd_->path();
  } else {
    cwd_ = options_.cwd;
  }
  fs::create_directories(home_.path() + "/.config");

  vt_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the address of title_, which stays valid because a Session can be neither
  // copied nor moved.
  vterm_screen_set_callbacks(screen_, &kCallbacks, &title_);
  vterm_screen_reset(screen_, 1);

  std::vector<std::string> env = buildEnv(options_, home_.path());
  std::vector<std::string> argv = {options_.binary};
  argv.insert(argv.end(), options_.args.begin(), options_.args.end());

  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.columns);
  int inputSlave = -1;
  if (options_.separateInput) {
    if (::openpty(&inputMaster_, &inputSlave, nullptr, nullptr, &ws) != 0) {
      throw std::runtime_error("openpty failed");
    }
  }
  // forkpty makes the new terminal the child's stdin, stdout, stderr and controlling terminal.
  // With separateInput the child then replaces stdin alone, so its output still arrives on
  // master_.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (inputSlave >= 0) {
      ::dup2(inputSlave, STDIN_FILENO);
      ::close(inputSlave);
      ::close(inputMaster_);
    }
    // 127 is the shell's status for a command that could not be run; a failed chdir and a failed
    // execve both report it.
    if (::chdir(cwd_.c_str()) != 0) ::_exit(127);
    // execve wants null-terminated pointer arrays. The pointers lead into argv and env, which must
    // stay unchanged until the call.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  if (inputSlave >= 0) {
    ::close(inputSlave);
  } else {
    // Both descriptors are now the same number, so code that closes one must check for the other.
    inputMaster_ = master_;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(inputMaster_, F_SETFL, ::fcntl(inputMaster_, F_GETFL) | O_NONBLOCK);
}

Session::~Session() {
  // A set status_ means the child was already collected and its pid may belong to another process,
  // so no signal is sent.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (inputMaster_ >= 0 && inputMaster_ != master_) ::close(inputMaster_);
  if (master_ >= 0) ::close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void Session::Send(std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(inputMaster_, bytes.data() + off, bytes.size() - off);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // Both sides could otherwise wait forever: the child blocked on a full output buffer, this
      // loop on a full input buffer.
      pump(5ms);  // the program may be waiting for us to read its output
      continue;
    }
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

bool Session::pump(std::chrono::milliseconds wait) {
  // After CloseInput on a shared terminal nothing is left to read, so this only checks for the
  // exit and returns without waiting.
  if (master_ < 0) {
    reap(false);
    return false;
  }
  pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  bool got = false;
  char buf[65536];
  // The descriptor is non-blocking, so the loop takes everything available and stops at the first
  // read that yields nothing.
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      raw_.append(buf, static_cast<size_t>(n));
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: drained for now. EIO: the program closed the terminal.
    if (n < 0 && errno == EIO && !got) {
      reap(false);
      // poll returns at once on a hung-up terminal; the short sleep keeps waiting loops from
      // spinning until the exit can be collected.
      if (!status_) ::usleep(1000);
    }
    break;
  }
  return got;
}

// Each pump waits up to quiet for new bytes, so the first silent gap of that length ends the loop.
// With 150 ms and output at 0, 100 and 180 ms, it returns true at about 330 ms.
bool Session::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!pump(quiet)) return true;
  }
  return false;
}

// cond is tested before the deadline, so it runs at least once even with a zero timeout. It may
// run many times and must hold again after the output has drained, so it should have no side
// effects.
bool Session::WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cond()) {
      // A frame is written at once but may be read in pieces: let what is
      // on its way arrive, and judge the whole frame, not its first rows.
      while (pump(30ms) && std::chrono::steady_clock::now() < deadline) {
      }
      if (cond()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pump(20ms);
  }
}

bool Session::WaitReady(std::chrono::milliseconds timeout) {
  // Every frame starts by hiding the cursor, after the modes were entered.
  bool drawn = WaitFor([&] {
    // The hide-cursor sequence is searched from the alternate-screen switch onwards, so an earlier
    // one does not count as a frame.
    size_t modes = raw_.find("\033[?1049h");
    return modes != std::string::npos && raw_.find("\033[?25l", modes) != std::string::npos;
  }, timeout);
  return drawn && Settle();
}

bool Session::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  // Rows are joined by line breaks, so text that wraps across two rows is not found. Text already
  // on the screen matches at once.
  return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

bool Session::reap(bool block) {
  // waitpid can collect a child only once, so later calls answer from status_.
  if (status_) return true;
  int st = 0;
  pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r != pid_) return false;
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

std::optional<int> Session::WaitExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Reading while waiting keeps a child with much output from blocking on a full terminal buffer
    // and never exiting.
    pump(10ms);
  }
  // Output written just before the exit may still be buffered; this collects it so Raw() includes
  // the last messages.
  while (pump(0ms)) {
  }
  return status_;
}

void Session::Resize(int columns, int rows) {
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // The emulator changes size first, so the redraw triggered by the signal is interpreted at the
  // new dimensions.
  vterm_set_size(vt_, rows, columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void Session::Kill(int signal) { ::kill(pid_, signal); }

void Session::CloseInput() {
  // Raw mode ignores VEOF, so the end of input is the input terminal going away.
  if (inputMaster_ < 0) return;
  ::close(inputMaster_);
  // When the descriptor is shared, both fields become -1, which keeps pump and the destructor from
  // using the closed number.
  if (inputMaster_ == master_) master_ = -1;
  inputMaster_ = -1;
}

Cell Session::CellAt(int row, int col) const {
  VTermScreenCell c;
  Cell out;
  VTermPos pos = {row, col};
  // A position outside the screen yields a default Cell with empty text.
  if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
  // A cell can hold a base character followed by combining marks; a zero ends the list when it is
  // not full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
    base::AppendUtf8(out.text, c.chars[i]);
  }
  if (out.text.empty() && c.width > 0) out.text = " ";
  // Cells may carry palette or default colours; converting them to RGB makes comparisons between
  // cells meaningful.
  VTermColor fg = c.fg, bg = c.bg;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  out.fg = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  out.bg = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  out.bold = c.attrs.bold;
  out.underline = c.attrs.underline != 0;
  out.italic = c.attrs.italic;
  out.reverse = c.attrs.reverse;
  return out;
}

std::pair<int, int> Session::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

std::string Session::Row(int row) const {
  std::string line;
  for (int col = 0; col < options_.columns; ++col) {
    VTermScreenCell c;
    VTermPos pos = {row, col};
    if (!vterm_screen_get_cell(screen_, pos, &c)) break;
    if (c.width == 0 && c.chars[0] == 0) continue;  // right half of a wide character? keep going
    line += CellAt(row, col).text;
    // A wide character fills two columns but is one piece of text, so its second column is
    // skipped.
    if (c.width == 2) ++col;
  }
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

std::string Session::ScreenText() const {
  std::string out;
  for (int r = 0; r < options_.rows; ++r) {
    if (r > 0) out += "\n";
    out += Row(r);
  }
  return out;
}

std::string Session::Dump() const {
  std::string out = "--- screen (" + std::to_string(options_.columns) + "x" +
                    std::to_string(options_.rows) + ") ---\n";
  for (int r = 0; r < options_.rows; ++r) out += "|" + Row(r) + "\n";
  return out + "--- end ---";
}

}  // namespace e2e

namespace e2e {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

PlainRun RunPlain(const std::vector<std::string>& args, std::string_view input, const std::string& binary) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must drop its copy of in[1] in particular: while a write end is open, its stdin
    // would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::setsid();  // no controlling terminal, whatever ran the tests
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  PlainRun r;
  size_t written = 0;
  if (input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  std::vector<pollfd> fds;
  bool outOpen = true, errOpen = true;
  // The loop runs until both outputs reach end of file and the input is closed. End of file can
  // arrive because the parent has closed its own copies of the write ends.
  while (outOpen || errOpen || in[1] >= 0) {
    fds.clear();
    if (in[1] >= 0) fds.push_back({in[1], POLLOUT, 0});
    if (outOpen) fds.push_back({out[0], POLLIN, 0});
    if (errOpen) fds.push_back({err[0], POLLIN, 0});
    // Ten seconds without activity on any pipe, or a poll error, ends the exchange with whatever
    // was captured so far.
    if (::poll(fds.data(), fds.size(), 10000) <= 0) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in[1]) {
        ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // With SIGPIPE ignored, writing to a child that closed its stdin fails with an error
        // instead of killing the tests; that ends the input just as a complete write does.
        if (n <= 0 || written == input.size()) {
          ::close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      std::string& dst = p.fd == out[0] ? r.out : r.err;
      if (n > 0) {
        dst.append(buf, static_cast<size_t>(n));
      } else {
        (p.fd == out[0] ? outOpen : errOpen) = false;
      }
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace e2e
