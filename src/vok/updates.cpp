/*
 * Runs the update check from start to status line. checkForUpdates puts a check on a detached
 * thread, which by default fetches the manifest through curl and compares versions, then puts one
 * outcome in the shared queue. takeUpdateResult later picks that outcome up and turns it into a
 * message. The updateChecking flag joins the two ends: it is set once the thread has started and
 * cleared when the outcome is taken, so a second check is refused until then.
 */
#include "vok/updates.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "platform/lookpath.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "terminal/text.h"
#include "vok/version.h"

#ifndef VOK_RELEASE_MANIFEST_URL
#define VOK_RELEASE_MANIFEST_URL ""
#endif

namespace vok {

namespace {

std::string firstLine(std::string_view s) { return std::string(s.substr(0, s.find_first_of("\r\n"))); }

// Whole seconds print as seconds, anything else as milliseconds: 5000 gives "5s", 1500 gives
// "1500ms".
std::string formatLimit(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  return std::to_string(limit.count()) + "ms";
}

}  // namespace

size_t boundedWriter::Write(std::string_view bytes) {
  // With a limit of 512 and 500 bytes held, a write of 20 keeps 12 and still returns 20; once
  // full, nothing more is appended.
  if (buffer.size() < limit) {
    size_t room = limit - buffer.size();
    buffer.append(bytes.substr(0, std::min(room, bytes.size())));
  }
  return bytes.size();
}

base::Result<std::string> curlFetch(const fetchContext& ctx, const std::string& url) {
  auto path = ctx.env.find("PATH");
  base::Result<std::string> curl = platform::LookPath("curl", path == ctx.env.end() ? "" : path->second);
  if (!curl.ok()) return base::Error::New("curl is not installed — cannot check for updates");
  return curlFetchWith(ctx, curl.value(), url);
}

base::Result<std::string> curlFetchWith(const fetchContext& ctx, const std::string& curlPath, const std::string& url) {
  // The prefix must stand at position 0 in lower case, so other schemes are refused before a
  // process is started.
  if (url.rfind("https://", 0) != 0) return base::Error::New("update manifest must be an https URL");

  platform::ProcessSpec request;
  request.path = curlPath;
  // The 5 seconds here are fixed, so a longer ctx.limit does not extend the transfer, while a
  // shorter one ends it through request.timeout. The "--" keeps the url from being read as an
  // option.
  request.args = {"--fail",       "--silent", "--show-error", "--proto",        "=https",
               "--tlsv1.2",    "--max-time", "5",          "--max-filesize", "128",
               "--user-agent", "vok/" + Version(),         "--",             url};
  for (const auto& [name, value] : ctx.env) request.env.push_back(name + "=" + value);
  // Beyond the limits the output is drained and dropped, so curl runs to its end.
  request.stdout_limit = {kCurlReadLimit, platform::OverflowPolicy::kDiscard};
  request.stderr_limit = {kCurlErrorLimit, platform::OverflowPolicy::kDiscard};
  request.timeout = ctx.limit;

  base::Result<platform::ProcessResult> run = platform::RunProcess(request);
  if (!run.ok()) return run.error();
  const platform::ProcessResult& result = run.value();
  // Output counts only after a normal exit with code 0 within the time limit; a partial answer is
  // dropped.
  if (result.exited && result.exit_code == 0 && !result.timed_out) return result.out;

  boundedWriter stderrText{"", kCurlErrorLimit};
  stderrText.Write(result.err);
  std::string message(base::TrimSpace(stderrText.buffer));
  // What curl printed itself wins; the timeout or exit description is used only when stderr was
  // blank.
  if (message.empty()) {
    message = result.timed_out ? "timed out after " + formatLimit(ctx.limit) : result.Describe();
  }
  return base::Error::New(firstLine(message));
}

const std::string& releaseManifestURL() {
  // Never destroyed: a check still running on its thread when the program
  // exits may be reading it.
  static const std::string* url = new std::string(VOK_RELEASE_MANIFEST_URL);
  return *url;
}

base::Result<updatecheck::Result> defaultUpdateCheck(const fetchContext& ctx, const std::string& current) {
  // Holds ctx by reference, so the lambda must not be kept beyond this call.
  auto fetch = [&ctx](const std::string& url) { return curlFetch(ctx, url); };
  return updatecheck::Check(fetch, releaseManifestURL(), current);
}

std::string releaseLabel(const std::string& version) {
  // Splits at the first plus; any later one stays in the build part.
  size_t plus = version.find('+');
  if (plus == std::string::npos) return "build " + version;
  return "v" + version.substr(0, plus) + " (build " + version.substr(plus + 1) + ")";
}

std::string updateCheckMessage(const std::string& current, const std::string& latest, updatecheck::Relation relation,
                               const base::Error* err) {
  // An error is handled before anything else is looked at, so callers reporting one may pass empty
  // versions and any relation. Its text can come from curl's stderr, hence the control characters
  // are sanitized before display.
  if (err != nullptr) return "Update check failed: " + terminal::SanitizeControls(err->message());
  switch (relation) {
    case updatecheck::Relation::UpdateAvailable:
      return "Update available: VOK " + releaseLabel(latest) + " — run the installer again";
    case updatecheck::Relation::Ahead:
      return "VOK " + releaseLabel(current) + " is newer than published " + releaseLabel(latest);
    case updatecheck::Relation::UpToDate:
      break;
  }
  return "VOK " + releaseLabel(current) + " is up to date";
}

void updateChecker::checkForUpdates(const std::unordered_map<std::string, std::string>& env) {
  app::State& s = state_;
  if (updateChecking) {
    s.Message = "Already checking for updates…";
    return;
  }
  // The queue is made once and reused by later checks; if making it fails, the pointer stays null
  // and the next call tries again.
  if (!updateResults) {
    base::Result<std::shared_ptr<updateResultQueue>> made = updateResultQueue::Create();
    if (!made.ok()) {
      s.Message = updateCheckMessage("", "", updatecheck::Relation::UpToDate, &made.error());
      return;
    }
    updateResults = std::move(made.value());
  }

  // Everything the thread uses is its own copy; the queue is shared and
  // outlives whichever side finishes last.
  fetchContext ctx;
  ctx.env = env;
  ctx.limit = std::chrono::seconds(5);
  // An override is copied here, so replacing updateCheck later does not affect a running check.
  updateCheckFunc check = updateCheck ? updateCheck : updateCheckFunc(defaultUpdateCheck);
  std::shared_ptr<updateResultQueue> queue = updateResults;
  std::string current = FullVersion();
  try {
    platform::StartThread("update check", [ctx = std::move(ctx), check = std::move(check), queue,
                                           current = std::move(current)] {
      base::Result<updatecheck::Result> r = check(ctx, current);
      updateCheckResult outcome;
      if (r.ok()) {
        outcome.result = std::move(r.value());
      } else {
        outcome.err = r.error();
      }
      // Success and failure both end in this Put; without an outcome, updateChecking would stay
      // set and block later checks.
      queue->Put(std::move(outcome));
    }).detach();
  } catch (const std::system_error& e) {
    // No thread to spare: the check cannot start, which is a failure to report, not a crash.
    base::Error err = base::Errorf("could not start the check: %s", e.what());
    s.Message = updateCheckMessage("", "", updatecheck::Relation::UpToDate, &err);
    return;
  }
  // Reached only when the thread started, so a failed start leaves the next attempt open. A fast
  // check may have queued its outcome already, but the flag is cleared only when the loop takes
  // it.
  updateChecking = true;
  s.Message = "Checking for updates…";
}

bool updateChecker::takeUpdateResult() {
  if (!updateResults) return false;
  std::optional<updateCheckResult> outcome = updateResults->Take();
  if (!outcome) return false;
  // Cleared for failed checks too, so the user can try again.
  updateChecking = false;
  const updatecheck::Result& r = outcome->result;
  state_.Message =
      updateCheckMessage(r.Current, r.Latest, r.Relation, outcome->err ? &*outcome->err : nullptr);
  return true;
}

}  // namespace vok
