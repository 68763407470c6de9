// Running a child program with fed and collected standard streams.
//
// Purpose: the editor runs two kinds of children — the document converter
// (its own executable) and curl for the update check. Both must never be able
// to hang, flood or crash the editor, so RunProcess owns the whole life of the
// child: it feeds standard input while draining standard output and standard
// error in one poll loop (no threads), caps what it keeps of each stream,
// SIGKILLs the child at a deadline and always reaps it.
//
// Key decisions:
// - The child's environment is exactly ProcessSpec::env; nothing is inherited.
// - Standard input is a socket pair rather than a pipe, so that writing to a
//   child that stopped reading returns EPIPE (send with MSG_NOSIGNAL) instead
//   of raising SIGPIPE in the editor. Rejected: blocking SIGPIPE around the
//   writes, which needs per-thread signal juggling.
// - The child gets its own process group and the deadline kills the group, so
//   a helper the child started dies with it.
// - Output beyond a limit is either discarded while the pipe is still drained
//   (the child is neither blocked nor failed), or, with kStopAndKill, ends the
//   reading and kills the child — for callers that only want a prefix.
// - Every other descriptor of the editor is closed in the child.
//
// Limits: a grandchild that escapes the process group and keeps the output
// pipes open holds the loop until the deadline (or forever without one); the
// outcome is then reported as timed out.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/error.h"

namespace platform {

// What happens to output beyond a stream's limit.
enum class OverflowPolicy {
  kDiscard,      // keep draining, drop the excess; the child runs on
  kStopAndKill,  // stop reading and SIGKILL the child
};

struct StreamLimit {
  size_t max_bytes = SIZE_MAX;
  OverflowPolicy policy = OverflowPolicy::kDiscard;
};

struct ProcessSpec {
  std::string path;               // executable; not searched in PATH
  std::vector<std::string> args;  // arguments after argv[0] (argv[0] is `path`)
  std::vector<std::string> env;   // the child's whole environment, "NAME=value"
  std::string stdin_data;         // written to the child's standard input, then closed
  StreamLimit stdout_limit;
  StreamLimit stderr_limit;
  // Zero means no time limit. Past it the child (and its group) is SIGKILLed.
  std::chrono::milliseconds timeout{0};
  // When this descriptor turns readable (a WakePipe woken by another thread),
  // the child and its group are SIGKILLed at once; -1: never.
  int cancel_fd = -1;
};

struct ProcessResult {
  bool exited = false;        // ended through exit(); exit_code is valid
  int exit_code = -1;
  int signal = 0;             // terminating signal when !exited, else 0
  bool timed_out = false;     // the deadline passed and the child was killed
  bool killed_for_output = false;  // a kStopAndKill limit was exceeded
  bool cancelled = false;          // cancel_fd turned readable and the child was killed
  bool stdout_truncated = false;   // stdout produced more than its limit
  bool stderr_truncated = false;
  std::string out;  // at most stdout_limit.max_bytes
  std::string err;  // at most stderr_limit.max_bytes

  // "exit status 3" or "signal SIGSEGV" (the wait status in words).
  std::string Describe() const;
};

// Runs the program to completion (or to its deadline). An error means the
// child could not be started or waited for; every outcome of a started child,
// however it ended, is a ProcessResult.
base::Result<ProcessResult> RunProcess(const ProcessSpec& request);

// "SIGKILL", "SIGSEGV", ...; "signal N" for numbers without a name.
std::string SignalName(int sig);

// The absolute path of the running program (readlink of /proc/self/exe).
base::Result<std::string> ExecutablePath();

// Replaces the running program with the one at `path` (an absolute path, no
// search), given `args` after its name; the environment and the standard
// streams carry over. Returns only when that fails.
base::Status Exec(const std::string& path, const std::vector<std::string>& args);

}  // namespace platform
