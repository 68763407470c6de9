/*
 * Runs real system programs through RunProcess and checks what it reports. A ProcessSpec gives the
 * program, input, environment, output limits, timeout and cancel descriptor. The ProcessResult
 * tells apart a normal exit, a signal, a deadline, a cancel and a kill for too much output. Most
 * tests go through run(), and those that need a script build their spec with shell(). The programs
 * are expected at fixed paths such as /bin/sh and /bin/cat.
 */
#include "platform/process.h"
#include "platform/wakepipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A failed start is recorded without ending the test, which goes on with a default result. The
// error is read only when there is one.
ProcessResult run(ProcessSpec request) {
  base::Result<ProcessResult> r = RunProcess(request);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : ProcessResult{};
}

ProcessSpec shell(const std::string& script) {
  ProcessSpec request;
  request.path = "/bin/sh";
  request.args = {"-c", script};
  return request;
}

TEST(RunProcess, FeedsLargeInputWhileDrainingOutput) {
  // cat writes back before it has read everything: a sequential feed-then-read
  // would deadlock on full pipes.
  ProcessSpec request;
  request.path = "/bin/cat";
  request.stdin_data.assign(8 << 20, 'x');
  // Marks are set every 4099 bytes, just past 4096, so they fall at a shifting place in each
  // 4096-byte block and help lost or swapped blocks to show.
  for (size_t i = 0; i < request.stdin_data.size(); i += 4099) request.stdin_data[i] = char('a' + i % 26);
  ProcessResult r = run(request);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, request.stdin_data);
  EXPECT_FALSE(r.stdout_truncated);
}

TEST(RunProcess, DiscardsOutputBeyondLimitButLetsChildFinish) {
  ProcessSpec request;
  request.path = "/bin/cat";
  request.stdin_data.assign(3 << 20, 'y');
  // The surplus must still be read and thrown away. If reading stopped at 1000 bytes, cat would
  // block on a full pipe and never exit.
  request.stdout_limit = {1000, OverflowPolicy::kDiscard};
  ProcessResult r = run(request);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(1000, 'y'));
  EXPECT_TRUE(r.stdout_truncated);
  EXPECT_FALSE(r.killed_for_output);
}

TEST(RunProcess, StopAndKillKeepsOnlyThePrefix) {
  ProcessSpec request = shell("while :; do echo 0123456789; done");
  // Each line is 11 bytes, so 129 bytes are eleven whole lines (121) and 8 bytes of the twelfth.
  // The cut is made at the byte, not at a line end.
  request.stdout_limit = {129, OverflowPolicy::kStopAndKill};
  request.timeout = 20s;  // only a safety net; the limit ends it
  ProcessResult r = run(request);
  EXPECT_TRUE(r.killed_for_output);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out.size(), 129u);
  EXPECT_EQ(r.out.substr(0, 11), "0123456789\n");
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunProcess, OutputExactlyAtStopLimitIsNotAnOverflow) {
  ProcessSpec request = shell("printf abc");
  // Filling the limit is allowed, and only a fourth byte would count as overflow.
  request.stdout_limit = {3, OverflowPolicy::kStopAndKill};
  ProcessResult r = run(request);
  EXPECT_EQ(r.out, "abc");
  EXPECT_FALSE(r.killed_for_output);
  EXPECT_TRUE(r.exited);
}

TEST(RunProcess, DeadlineKillsTheChildAndItsGroup) {
  // The background sleep keeps stdout open; only the group kill ends it.
  ProcessSpec request = shell("/bin/sleep 30 & /bin/sleep 30");
  request.timeout = 150ms;
  ProcessResult r = run(request);
  EXPECT_TRUE(r.timed_out);
  // A child ended by a signal has no exit status, so exited is false and signal says what ended
  // it.
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.Describe(), "signal SIGKILL");
}

// Another thread cancels while the child works: the child and its group die
// at once, long before any deadline.
TEST(RunProcess, CancelKillsTheChildAndItsGroup) {
  std::unique_ptr<WakePipe> cancel = WakePipe::Create().value();
  ProcessSpec request = shell("/bin/sleep 30 & /bin/sleep 30");
  request.timeout = 60s;
  request.cancel_fd = cancel->Fd();
  // The wake may arrive before or after the child starts. It stays in the pipe until drained, so
  // both orders cancel.
  std::thread canceller([&] { cancel->Wake(); });
  const auto start = std::chrono::steady_clock::now();
  ProcessResult r = run(request);
  canceller.join();
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  // 20 seconds is well below both the 30 second sleeps and the 60 second deadline, so only the
  // cancel can explain an end this early.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

  // Drained, the pipe cancels nothing.
  cancel->Drain();
  ProcessSpec quick = shell("echo done");
  quick.cancel_fd = cancel->Fd();
  ProcessResult ok = run(quick);
  EXPECT_FALSE(ok.cancelled);
  EXPECT_EQ(ok.out, "done\n");
}

TEST(RunProcess, ReportsExitCodesAndSignals) {
  ProcessResult code = run(shell("echo oops >&2; exit 3"));
  EXPECT_TRUE(code.exited);
  EXPECT_EQ(code.exit_code, 3);
  EXPECT_EQ(code.err, "oops\n");
  EXPECT_EQ(code.Describe(), "exit status 3");

  // $$ is the shell's own process id, so the direct child dies of the signal instead of turning it
  // into an exit code.
  ProcessResult sig = run(shell("kill -SEGV $$"));
  EXPECT_FALSE(sig.exited);
  EXPECT_EQ(sig.signal, SIGSEGV);
  EXPECT_EQ(sig.Describe(), "signal SIGSEGV");
}

TEST(RunProcess, StderrIsBoundedIndependently) {
  // 2000 lines of 9 bytes make 18000 bytes of errors, far past the 512 kept, while standard output
  // has to arrive whole.
  ProcessSpec request = shell("i=0; while [ $i -lt 2000 ]; do echo eeeeeeee >&2; i=$((i+1)); done; echo done");
  request.stderr_limit = {512, OverflowPolicy::kDiscard};
  ProcessResult r = run(request);
  EXPECT_EQ(r.err.size(), 512u);
  EXPECT_TRUE(r.stderr_truncated);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProcess, EnvironmentIsExactlyTheGivenOne) {
  ProcessSpec request;
  request.path = "/usr/bin/env";
  // With no env given, the child sees an empty environment, not a copy of the parent's.
  EXPECT_EQ(run(request).out, "");
  request.env = {"A=1", "B=two"};
  EXPECT_EQ(run(request).out, "A=1\nB=two\n");
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotHurtTheParent) {
  // Writing to a closed input must not raise SIGPIPE here.
  ProcessSpec request;
  request.path = "/bin/true";
  // 4 MiB is more than a pipe normally holds, so the parent is still writing when the child exits
  // and the reading end closes.
  request.stdin_data.assign(4 << 20, 'z');
  ProcessResult r = run(request);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProcess, ParentDescriptorsDoNotLeakIntoTheChild) {
  // Only 0, 1, 2 (and the descriptor ls itself opens) are visible.
  ProcessResult r = run(shell("ls /proc/self/fd | wc -l"));
  EXPECT_EQ(r.out, "4\n");
}

TEST(RunProcess, MissingProgramIsAStartError) {
  ProcessSpec request;
  request.path = "/nonexistent/program";
  base::Result<ProcessResult> r = RunProcess(request);
  // A program that cannot be started is an error of the call itself, not a result with some exit
  // code.
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message().find("/nonexistent/program"), std::string::npos);
}

TEST(SignalName, NamesKnownAndUnknownSignals) {
  EXPECT_EQ(SignalName(SIGKILL), "SIGKILL");
  EXPECT_EQ(SignalName(SIGABRT), "SIGABRT");
  // A number without a known name falls back to the plain number.
  EXPECT_EQ(SignalName(9999), "signal 9999");
}

TEST(ExecutablePath, IsThisTestProgram) {
  base::Result<std::string> p = ExecutablePath();
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->front(), '/');
  // Tied to the file name of the built test program, so renaming that target means changing this
  // text.
  EXPECT_NE(p->find("test_platform_process"), std::string::npos);
}

}  // namespace
}  // namespace platform
