/*
 * Starts a child in its own process group, feeds its input and collects both outputs in a single
 * poll loop, then reaps it and turns its wait status into a result. Pipes makes the descriptors,
 * SpawnSetup wires them to 0, 1 and 2, Child tracks the process, and a Stream ties an output
 * descriptor to its limit and its place in the result. A descriptor variable holding -1 means
 * closed, so closeFd can be called again on the same variable. Separate helpers find the running
 * executable and replace the process image.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr size_t kChunk = 64 * 1024;

using Clock = std::chrono::steady_clock;

std::string errnoText(int err) { return strerror(err); }

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Moves fd above the standard descriptors, so that dup2 onto 0..2 in the child
// never meets a descriptor that already is 0..2 and keeps its close-on-exec.
bool lift(int& fd) {
  // If the editor was started with descriptor 0 closed, socketpair can hand out 0; it is then
  // copied to the lowest free number from 3 up and the old one is closed. A failed copy leaves -1
  // here, which the Pipes destructor skips.
  if (fd > 2) return true;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  fd = moved;
  return fd >= 0;
}

void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

struct Stream {
  int fd = -1;
  StreamLimit limit;
  std::string* buf = nullptr;
  bool* truncated = nullptr;
};

// Tracks one child until it is reaped. waitpid hands over the exit status once, so poll() and
// wait() both record it in reaped_ and status_, and status() has meaning only after reaped() is
// true. The destructor closes the pidfd but does not reap, so wait() has to be called before it.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
#endif
  }
  ~Child() { closeFd(pidfd_); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool reaped() const { return reaped_; }
  int status() const { return status_; }
  // Hidden after the reap: the pidfd of an ended process stays readable and would make every poll
  // return at once while an output is still open.
  int pidfd() const { return reaped_ ? -1 : pidfd_; }

  // Non-blocking reap; true once the child is gone.
  bool poll() {
    if (reaped_) return true;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = st;
    }
    return reaped_;
  }

  // The whole group, while the leader is unreaped (its id cannot be reused).
  void kill() {
    // The negative id addresses the process group, whose number is the child's pid because
    // SpawnSetup sets the group to 0.
    if (!reaped_) ::kill(-pid_, SIGKILL);
  }

  base::Status wait() {
    while (!reaped_) {
      int st = 0;
      pid_t r = ::waitpid(pid_, &st, 0);
      if (r == pid_) {
        reaped_ = true;
        status_ = st;
      } else if (r < 0 && errno != EINTR) {
        return base::Errorf("wait: %s", errnoText(errno).c_str());
      }
    }
    return base::Ok();
  }

 private:
  pid_t pid_;
  int pidfd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Appends what fits under the limit. Returns false when a kStopAndKill limit
// was exceeded.
bool keep(Stream& s, const char* data, size_t n) {
  // With a limit of 10, 8 bytes held and 5 arriving, room is 2, so 2 bytes are kept and the stream
  // is marked truncated. Output that exactly fills the limit is not truncated, since take then
  // equals n.
  size_t room = s.limit.max_bytes - std::min(s.limit.max_bytes, s.buf->size());
  size_t take = std::min(room, n);
  s.buf->append(data, take);
  if (take < n) {
    *s.truncated = true;
    return s.limit.policy != OverflowPolicy::kStopAndKill;
  }
  return true;
}

// Reads what is available now. Returns false when the stream's limit asks for
// the child to be killed.
bool drain(Stream& s) {
  char chunk[kChunk];
  // 16 reads of at most 64 KiB make 1 MiB the most one call takes; what remains keeps the
  // descriptor readable for the next poll.
  for (int i = 0; i < 16 && s.fd >= 0; ++i) {  // bounded, so the other streams get turns
    ssize_t n = ::read(s.fd, chunk, sizeof chunk);
    if (n > 0) {
      if (!keep(s, chunk, static_cast<size_t>(n))) return false;  // caller kills, then closes
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty for now but not ended, so the descriptor stays open.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    closeFd(s.fd);  // end of output, or a read error we cannot recover from
  }
  return true;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or the first error number; the rc checks skip the steps after a failure. The
  // descriptors passed in must be above 2, as lift() ensures, or one dup2 could overwrite
  // another's source. The dup2 actions are added before the close action because they run in that
  // order, and the pipe ends would otherwise be closed before they are copied.
  int configure(int in, int out, int err) {
    int rc = 0;
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, in, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, out, 1);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, err, 2);
    // The editor's files, terminal and other children's pipes stay private.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The signal mask and ignored signals survive an exec, so without these two resets the child
    // would start with the editor's settings.
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &all);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&attr_, 0);
    // The attributes set above take effect only if their flags are given here.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP;
    if (rc == 0) rc = posix_spawnattr_setflags(&attr_, flags);
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// The result points into the strings of v and ends with the null pointer that argv and envp
// require, so v must stay alive and unchanged until the spawn has returned.
std::vector<char*> cStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Pipes {
  int in_parent = -1, in_child = -1;
  int out_parent = -1, out_child = -1;
  int err_parent = -1, err_child = -1;
  ~Pipes() {
    for (int* fd : {&in_parent, &in_child, &out_parent, &out_child, &err_parent, &err_child}) {
      closeFd(*fd);
    }
  }
  base::Status open() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      return base::Errorf("stdin socket: %s", errnoText(errno).c_str());
    }
    // Stored as soon as the pair exists, so that a later error return leaves it to the destructor
    // to close.
    in_parent = sv[0];
    in_child = sv[1];
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return base::Errorf("stdout pipe: %s", errnoText(errno).c_str());
    out_parent = p[0];
    out_child = p[1];
    if (pipe2(p, O_CLOEXEC) != 0) return base::Errorf("stderr pipe: %s", errnoText(errno).c_str());
    err_parent = p[0];
    err_child = p[1];
    for (int* fd : {&in_parent, &in_child, &out_parent, &out_child, &err_parent, &err_child}) {
      if (!lift(*fd)) return base::Errorf("pipe: %s", errnoText(errno).c_str());
    }
    // The child reads its input only; make that one-directional.
    shutdown(in_child, SHUT_WR);
    return base::Ok();
  }
};

}  // namespace

std::string SignalName(int sig) {
  // Signal 9 gives "KILL" here and "SIGKILL" in the result; a number without a name gives null.
  const char* abbrev = sigabbrev_np(sig);
  if (abbrev == nullptr) return "signal " + std::to_string(sig);
  return std::string("SIG") + abbrev;
}

std::string ProcessResult::Describe() const {
  if (exited) return "exit status " + std::to_string(exit_code);
  return "signal " + SignalName(signal);
}

base::Result<ProcessResult> RunProcess(const ProcessSpec& request) {
  Pipes pipes;
  if (base::Status st = pipes.open(); !st.ok()) return st.error();

  SpawnSetup setup;
  if (int rc = setup.configure(pipes.in_child, pipes.out_child, pipes.err_child); rc != 0) {
    return base::Errorf("start %s: %s", request.path.c_str(), errnoText(rc).c_str());
  }
  std::vector<std::string> argv_store;
  argv_store.push_back(request.path);
  argv_store.insert(argv_store.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_store = request.env;
  std::vector<char*> argv = cStrings(argv_store);
  std::vector<char*> envp = cStrings(env_store);

  pid_t pid = -1;
  // glibc reports a failed exec as posix_spawn's result, so a missing or
  // non-executable program is a start error, not an exit status 127.
  int rc = posix_spawn(&pid, request.path.c_str(), setup.actions(), setup.attr(), argv.data(),
                       envp.data());
  if (rc != 0) return base::Errorf("start %s: %s", request.path.c_str(), errnoText(rc).c_str());
  // If the write ends of the output pipes stayed open here, the reads would never report the end
  // of output.
  closeFd(pipes.in_child);
  closeFd(pipes.out_child);
  closeFd(pipes.err_child);

  Child child(pid);
  ProcessResult result;
  Stream streams[2] = {
      {pipes.out_parent, request.stdout_limit, &result.out, &result.stdout_truncated},
      {pipes.err_parent, request.stderr_limit, &result.err, &result.stderr_truncated},
  };
  pipes.out_parent = pipes.err_parent = -1;  // owned by `streams` now
  int& in_fd = pipes.in_parent;
  for (Stream& s : streams) setNonBlocking(s.fd);
  setNonBlocking(in_fd);
  size_t fed = 0;
  // With nothing to send, the child sees end of input at once. This also means the sending code
  // below always has at least one byte left while in_fd is open.
  if (request.stdin_data.empty()) closeFd(in_fd);

  const bool has_deadline = request.timeout.count() > 0;
  const Clock::time_point deadline = Clock::now() + request.timeout;

  // Each round tries to reap, checks the deadline, waits in poll, then handles cancel, input and
  // output. Apart from a deadline, a cancel or an error, the loop ends only when the child is
  // reaped and both outputs are closed: output can still sit in a pipe after the exit, and a child
  // can close its outputs long before it ends.
  for (;;) {
    child.poll();
    if (child.reaped()) closeFd(in_fd);  // nobody left to read it
    if (child.reaped() && streams[0].fd < 0 && streams[1].fd < 0) break;

    int wait_ms = -1;
    if (has_deadline) {
      // Rounded up, so that 0.3 ms left becomes a wait of 1 ms; rounded down it would be 0 and
      // count as a deadline already passed.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        result.timed_out = true;
        child.kill();
        break;
      }
      // The cap keeps the value within int. A longer timeout just wakes after about 12 days and
      // computes the time left again.
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    // Without a pidfd an exit with the pipes still held open is only seen by polling.
    if (!child.reaped() && child.pidfd() < 0 && (wait_ms < 0 || wait_ms > 10)) wait_ms = 10;

    pollfd fds[5];
    int n = 0;
    int in_idx = -1, out_idx[2] = {-1, -1}, cancel_idx = -1;
    if (in_fd >= 0) {
      in_idx = n;
      fds[n++] = {in_fd, POLLOUT, 0};
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd >= 0) {
        out_idx[i] = n;
        fds[n++] = {streams[i].fd, POLLIN, 0};
      }
    }
    // Its result is not looked at: it only wakes the poll, and child.poll() at the top of the next
    // round does the reaping.
    if (child.pidfd() >= 0) fds[n++] = {child.pidfd(), POLLIN, 0};
    if (request.cancel_fd >= 0) {
      cancel_idx = n;
      fds[n++] = {request.cancel_fd, POLLIN, 0};
    }
    int ready = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      child.kill();
      (void)child.wait();
      return base::Errorf("poll: %s", errnoText(errno).c_str());
    }
    // Leaves without a last drain, as the deadline does, so the result holds only the output read
    // so far.
    if (cancel_idx >= 0 && fds[cancel_idx].revents != 0) {
      result.cancelled = true;
      child.kill();
      break;
    }
    if (in_idx >= 0 && fds[in_idx].revents != 0) {
      // An input of 100 KiB is offered as 64 KiB first and then whatever was not accepted; closing
      // after the last byte gives the child its end of input.
      size_t len = std::min(kChunk, request.stdin_data.size() - fed);
      ssize_t w = ::send(in_fd, request.stdin_data.data() + fed, len, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        fed += static_cast<size_t>(w);
        if (fed == request.stdin_data.size()) closeFd(in_fd);
      } else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        closeFd(in_fd);  // the child closed its input; the rest is not wanted
      }
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a pipe whose writers are gone may report only POLLHUP,
      // and it takes the read in drain() to close it.
      if (out_idx[i] >= 0 && fds[out_idx[i]].revents != 0 && !drain(streams[i])) {
        // Kill before closing, so the child ends by our signal, not by SIGPIPE.
        result.killed_for_output = true;
        // The loop goes on after this kill, to collect the other stream and reap the child.
        child.kill();
        closeFd(streams[i].fd);
      }
    }
  }

  for (Stream& s : streams) closeFd(s.fd);
  closeFd(in_fd);
  // By now the child is either reaped or has been sent SIGKILL, so this does not wait for it to
  // finish its work.
  if (base::Status st = child.wait(); !st.ok()) return st.error();
  int status = child.status();
  // Set independently of the flags above: a child that exits just as the deadline passes can have
  // both timed_out and exited set.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

base::Result<std::string> ExecutablePath() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return base::Errorf("executable path: %s", errnoText(errno).c_str());
    // readlink neither adds a NUL nor reports a cut result, so a full buffer counts as too small:
    // a path of exactly 256 bytes is read again with 512.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    if (buf.size() > (1u << 20)) return base::Errorf("executable path: too long");
    buf.resize(buf.size() * 2);
  }
}

base::Status Exec(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // execv does not write to its arguments, so the casts are harmless, and the pointers stay valid
  // because path and args outlive the call.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  return base::Errorf("%s: %s", path.c_str(), errnoText(errno).c_str());
}

}  // namespace platform
