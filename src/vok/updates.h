// The application side of "Check for updates": running curl for the release
// manifest, the background check, and the status messages of the outcome.
//
// curl is run with a fixed, restrictive command line (https only, TLS 1.2 or
// newer, at most 128 bytes, 5 seconds) and its output is bounded again here:
// 129 bytes of standard output are kept (one more than a valid answer, so an
// oversized answer is recognised), 512 bytes of standard error. The time
// limit kills the child; it is a field so tests need not wait 5 seconds.
// Parsing and comparing versions is package updatecheck.
//
// The check runs on a thread of its own, because curl may take the whole 5
// seconds and the editor must keep answering keys meanwhile. The thread
// touches nothing of the application: it gets copies of what it needs and
// leaves its one outcome in an updateResultQueue, whose pipe the event loop
// polls, so the loop wakes the moment the outcome is there. The thread is
// detached rather than joined: quitting during a check must not wait for it,
// and curl's own time limit ends it soon after.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/state.h"
#include "base/error.h"
#include "updatecheck/updatecheck.h"
#include "vok/resultqueue.h"

namespace vok {

// What a fetch needs from its caller: the environment (PATH finds curl and the
// child inherits it, proxies included) and the time limit.
struct fetchContext {
  std::unordered_map<std::string, std::string> env;
  std::chrono::milliseconds limit{5000};
};

// Collects at most `limit` bytes; always reports the whole length as
// written, so whoever writes is never disturbed by the limit.
struct boundedWriter {
  std::string buffer;
  size_t limit = 0;

  size_t Write(std::string_view bytes);
};

// Stdout bytes kept from curl, and stderr bytes kept for the message.
inline constexpr size_t kCurlReadLimit = 129;
inline constexpr size_t kCurlErrorLimit = 512;

// Fetches url with the curl found on the PATH of ctx.env.
base::Result<std::string> curlFetch(const fetchContext& ctx, const std::string& url);
// Fetches url by running the curl at curlPath.
base::Result<std::string> curlFetchWith(const fetchContext& ctx, const std::string& curlPath, const std::string& url);

// The release manifest URL this build was configured with.
const std::string& releaseManifestURL();

// updatecheck::Check with curlFetch and the release manifest URL.
base::Result<updatecheck::Result> defaultUpdateCheck(const fetchContext& ctx, const std::string& current);

// The status message for the outcome of a check; err is null on success.
std::string updateCheckMessage(const std::string& current, const std::string& latest, updatecheck::Relation relation,
                               const base::Error* err);

// The shape of defaultUpdateCheck; the application's updateCheck field holds
// another one in tests.
using updateCheckFunc =
    std::function<base::Result<updatecheck::Result>(const fetchContext& ctx, const std::string& current)>;

// The outcome of one check; err is absent on success.
struct updateCheckResult {
  updatecheck::Result result;
  std::optional<base::Error> err;
};

// Hands the outcome of a background check to the event loop. Only one check
// runs at a time, so it holds at most one outcome.
using updateResultQueue = resultQueue<updateCheckResult>;

// "v0.1.1 (build 20260915A)" for "0.1.1+20260915A"; "build 20270101A" for a build alone.
std::string releaseLabel(const std::string& version);

// The shell's "Check for updates": one check at a time, its outcome shown
// in the status bar. The loop polls updateResults' pipe and calls
// takeUpdateResult when it is readable.
class updateChecker {
 public:
  explicit updateChecker(app::State& state) : state_(state) {}

  // Starts a check with `env` (curl's PATH and proxies), unless one runs.
  void checkForUpdates(const std::unordered_map<std::string, std::string>& env);
  // Shows a finished check's outcome. False when none was waiting.
  bool takeUpdateResult();

  // Replaces defaultUpdateCheck when set (tests). It runs on the check's own
  // thread, so it must not touch the application.
  updateCheckFunc updateCheck;
  // Where the check's thread leaves its outcome for the loop; made on first use.
  std::shared_ptr<updateResultQueue> updateResults;
  bool updateChecking = false;

 private:
  app::State& state_;
};

}  // namespace vok
