/*
 * Checks the search for a newer release from the curl process up to the message the user reads.
 * The lower tests put a shell script named curl first on the search path, let it answer, fail or
 * hang, and compare what the fetch returns; the script leaves files in a temporary folder as
 * evidence of how it was run. Further tests cover the wording of messages and the bounded buffer
 * without any process. The last group starts the check through the application, where a background
 * thread puts its outcome in a queue and the main thread has to take it out before the message and
 * the running flag change.
 */
#include "vok/updates.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <type_traits>

#include "vok/fixture.h"
#include "vok/version.h"
#include "tempdir.h"

namespace {

namespace sfs = std::filesystem;
using updatecheck::Relation;

#ifndef _WIN32  // the fake curl is a shell script
// A temporary folder holding a fake `curl` script written by each test.
class FakeCurl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-curl");
    ASSERT_FALSE(tmpl.empty());
    dir_ = tmpl;
    // The temporary folder comes first so that the script wins over an installed curl; the system
    // folders after it supply cat, head and sleep. FAKE_DIR tells the script where to leave its
    // files.
    ctx_.env = {{"PATH", dir_.string() + ":/usr/bin:/bin"}, {"FAKE_DIR", dir_.string()}};
    ctx_.limit = std::chrono::milliseconds(5000);
  }
  void TearDown() override { sfs::remove_all(dir_); }

  void script(const std::string& body) {
    sfs::path p = dir_ / "curl";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // before it is run; Linux can refuse to execute a file still open for writing. A second call
    // replaces the script, which lets one test go through several behaviours.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
  }
  // A file that does not exist reads as an empty string.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  sfs::path dir_;
  vok::fetchContext ctx_;
};

TEST_F(FakeCurl, RunsCurlWithTheFixedArguments) {
  // The script records one argument per line and then copies its input. cat ends only at the end
  // of input, so a curl left attached to an open input would hang here until the time limit.
  script("for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_DIR/args\"; done\n"
         "cat > \"$FAKE_DIR/stdin\"\n"
         "printf 'vok v0.2.0+20261001A\\n'");
  auto body = vok::curlFetch(ctx_, "https://example.invalid/latest.txt");
  ASSERT_TRUE(body.ok()) << body.error().message();
  EXPECT_EQ(body.value(), "vok v0.2.0+20261001A\n");
  // The 5 after --max-time is the context's limit of 5000 ms in seconds. The "--" ends the
  // options, so the URL cannot be taken for one.
  EXPECT_EQ(read("args"),
            "--fail\n--silent\n--show-error\n--proto\n=https\n--tlsv1.2\n--max-time\n5\n--max-filesize\n128\n"
            "--user-agent\nvok/0.1.1\n--\nhttps://example.invalid/latest.txt\n");
  EXPECT_EQ(read("stdin"), "");
}

TEST_F(FakeCurl, KeepsAtMost129BytesOfAnswer) {
  script("printf '%0129d' 0");
  auto body = vok::curlFetch(ctx_, "https://example.invalid/v");
  ASSERT_TRUE(body.ok());
  // An answer may have 128 bytes, and one more is kept so that the check can notice the excess;
  // cut at 128, a longer answer would look like one that just fits.
  EXPECT_EQ(body->size(), 129u);
  // Through the check, one byte too many is refused.
  auto fetch = [this](const std::string& url) { return vok::curlFetch(ctx_, url); };
  auto r = updatecheck::Check(fetch, "https://example.invalid/v", "0.1.1+20260915A");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "update response is too large");

  // A flood is drained to the end, not read whole and not left blocking.
  script("head -c 1000000 /dev/zero; exit 0");
  body = vok::curlFetch(ctx_, "https://example.invalid/v");
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(body->size(), 129u);
}

TEST_F(FakeCurl, Failures) {
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  };
  std::string longError(2000, 'e');
  // What the message is made from depends on how curl ended: the first line of stderr without
  // surrounding blanks or the carriage return, the exit status if stderr is empty, or the signal's
  // name if it was killed.
  std::vector<Case> cases = {
      {"stderr, first line only",
       "printf '  curl: (22) The requested URL returned error: 404\\r\\nsecond line\\n' >&2; exit 22",
       "curl: (22) The requested URL returned error: 404"},
      {"silent failure", "exit 7", "exit status 7"},
      {"killed", "kill -9 $$", "signal SIGKILL"},
      {"long stderr is cut at 512 bytes", "printf '" + longError + "' >&2; exit 1", std::string(512, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script(c.script);
    auto body = vok::curlFetch(ctx_, "https://example.invalid/v");
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().message(), c.message);
  }
}

TEST_F(FakeCurl, TimeLimitKillsTheChild) {
  // exec turns the shell itself into sleep, so killing the child ends everything. A sleep started
  // as the shell's own child would survive and hold the output pipe open for 30 seconds.
  script("printf 'partial'; exec sleep 30");
  ctx_.limit = std::chrono::milliseconds(150);
  auto start = std::chrono::steady_clock::now();
  auto body = vok::curlFetch(ctx_, "https://example.invalid/v");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message(), "timed out after 150ms");
  // Wide enough for a slow machine at a limit of 150 ms, yet well below the 30 seconds the script
  // would sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FakeCurl, RefusesPlainHttpWithoutRunningCurl) {
  script("touch \"$FAKE_DIR/ran\"");
  auto body = vok::curlFetch(ctx_, "http://example.invalid/v");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message(), "update manifest must be an https URL");
  // The message alone would not show that the URL was refused before a process was started; the
  // absent mark does.
  EXPECT_FALSE(sfs::exists(dir_ / "ran"));
}

TEST_F(FakeCurl, MissingCurl) {
  ctx_.env["PATH"] = dir_.string();  // holds no curl
  auto body = vok::curlFetch(ctx_, "https://example.invalid/v");
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().message(), "curl is not installed — cannot check for updates");

  auto r = vok::defaultUpdateCheck(ctx_, "0.1.1+20260915A");
  ASSERT_FALSE(r.ok());
  // With an error given, the message is built from it alone, so the versions can be empty and the
  // relation is a filler.
  EXPECT_EQ(vok::updateCheckMessage("", "", Relation::UpToDate, &r.error()),
            "Update check failed: contact update server: curl is not installed — cannot check for updates");
}

TEST_F(FakeCurl, DefaultCheckEndToEnd) {
  script("printf 'vok v0.2.0+20261001A\\n'");
  auto r = vok::defaultUpdateCheck(ctx_, "0.1.1+20260915A");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Relation, Relation::UpdateAvailable);
  EXPECT_EQ(vok::updateCheckMessage(r->Current, r->Latest, r->Relation, nullptr),
            "Update available: VOK v0.2.0 (build 20261001A) — run the installer again");
}

#endif

TEST(UpdateMessages, Texts) {
  EXPECT_EQ(vok::releaseLabel("0.1.1+20260915A"), "v0.1.1 (build 20260915A)");
  // Without a "+" the whole string is taken as the build, and no version number is shown.
  EXPECT_EQ(vok::releaseLabel("20270101A"), "build 20270101A");
  EXPECT_EQ(vok::updateCheckMessage("0.1.1+20260915A", "0.1.1+20260915A", Relation::UpToDate, nullptr),
            "VOK v0.1.1 (build 20260915A) is up to date");
  // The relation is taken as passed in and not worked out from the two versions, so the wording
  // follows Ahead whatever the build dates say.
  EXPECT_EQ(vok::updateCheckMessage("0.1.1+20260915A", "20270101A", Relation::Ahead, nullptr),
            "VOK v0.1.1 (build 20260915A) is newer than published build 20270101A");
  // The escape character becomes a visible dot, so error text cannot change the terminal's
  // colours; the "[31m" after it is then plain text.
  base::Error err = base::Error::New("contact update server: bad\x1b[31m");
  EXPECT_EQ(vok::updateCheckMessage("", "", Relation::UpToDate, &err),
            "Update check failed: contact update server: bad·[31m");
}

// A check still running when the program exits reads the version on its own
// thread, after exit may have run the static destructors: the version must
// be a constant with nothing to destroy.
static_assert(std::is_trivially_destructible_v<decltype(vok::kFullVersion)>);
static_assert(std::is_trivially_destructible_v<decltype(vok::kVersion)>);

TEST(UpdateMessages, BoundedWriter) {
  vok::boundedWriter w{"", 5};
  EXPECT_EQ(w.Write("abc"), 3u);
  // Two places are left after "abc", so only "de" is kept, yet the full length 5 is returned: the
  // writer sees no short write and carries on while the excess is dropped.
  EXPECT_EQ(w.Write("defgh"), 5u);
  EXPECT_EQ(w.Write("ijk"), 3u);
  EXPECT_EQ(w.buffer, "abcde");
}

}  // namespace

// The check as the settings menu starts it: on its own thread, its outcome
// delivered through the queue that wakes the loop.
namespace vok::testing {
namespace {

namespace sfs = std::filesystem;
using updatecheck::Relation;

class CheckForUpdatesTest : public AppTest {
 protected:
  // Waits (bounded) until the queue's descriptor is readable, as the loop's
  // poll would, then lets the loop take the outcome.
  bool deliver() {
    if (!app->updates.updateResults) return false;
    if (platform::WaitAny({app->updates.updateResults->Fd()}, 10000) != 0) return false;
    return app->updates.takeUpdateResult();
  }
};

TEST_F(CheckForUpdatesTest, RunsInTheBackgroundAndReportsThroughTheQueue) {
  struct Seen {
    std::string current, path;
    std::chrono::milliseconds limit{0};
  };
  // Shared with the background thread, which fills it in. The test reads it only after the outcome
  // has been delivered, when the thread has finished writing to it.
  auto seen = std::make_shared<Seen>();
  app->env["PATH"] = "/somewhere";
  app->updates.updateCheck = [seen](
                                 const fetchContext& ctx,
                                 const std::string& current) -> base::Result<updatecheck::Result> {
    seen->current = current;
    seen->path = ctx.env.at("PATH");
    seen->limit = ctx.limit;
    return updatecheck::Result{"0.1.1+20260915A", "0.2.0+20261001A", Relation::UpdateAvailable};
  };
  app->updates.checkForUpdates(app->env);
  // Still true even if the thread is already done, because the flag is cleared only when the
  // outcome is taken; the checks before deliver() therefore do not depend on timing.
  EXPECT_TRUE(app->updates.updateChecking);
  EXPECT_EQ(st().Message, "Checking for updates…");
  ASSERT_TRUE(deliver());
  EXPECT_FALSE(app->updates.updateChecking);
  EXPECT_EQ(st().Message, "Update available: VOK v0.2.0 (build 20261001A) — run the installer again");
  EXPECT_EQ(seen->current, "0.1.1+20260915A");
  EXPECT_EQ(seen->path, "/somewhere");
  EXPECT_EQ(seen->limit, std::chrono::seconds(5));
  EXPECT_FALSE(app->updates.takeUpdateResult()) << "one outcome is delivered once";
}

TEST_F(CheckForUpdatesTest, ASecondRequestWhileTheFirstRunsStartsNothing) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto release = std::make_shared<std::promise<void>>();
  // The first check blocks on this until the test releases it, which keeps it running for certain
  // during the second request. A shared future can be copied into the lambda, unlike a plain one.
  std::shared_future<void> released = release->get_future().share();
  app->updates.updateCheck = [calls, released](
                                 const fetchContext&,
                                 const std::string& current) -> base::Result<updatecheck::Result> {
    ++*calls;
    released.wait();
    return updatecheck::Result{current, current, Relation::UpToDate};
  };
  app->updates.checkForUpdates(app->env);
  app->updates.checkForUpdates(app->env);
  EXPECT_EQ(st().Message, "Already checking for updates…");
  EXPECT_TRUE(app->updates.updateChecking);
  EXPECT_FALSE(app->updates.takeUpdateResult()) << "nothing is waiting while the check runs";
  release->set_value();
  ASSERT_TRUE(deliver());
  EXPECT_EQ(st().Message, "VOK v0.1.1 (build 20260915A) is up to date");
  // A count of 1 shows that the second request was dropped and not put off until the first had
  // finished.
  EXPECT_EQ(calls->load(), 1);

  // Once the first has finished, the user can ask again.
  app->updates.updateCheck = [](const fetchContext&,
                                const std::string&) -> base::Result<updatecheck::Result> {
    // A terminal would take this sequence as an order to set its window title; the escape and the
    // bell character each come out as a dot in the message.
    return base::Error::New("contact update server: \x1b]0;owned\x07");
  };
  app->updates.checkForUpdates(app->env);
  EXPECT_EQ(st().Message, "Checking for updates…");
  ASSERT_TRUE(deliver());
  EXPECT_EQ(st().Message, "Update check failed: contact update server: ·]0;owned·");
}

// The real check, as far as it goes without a network: curl is looked up on
// the search path only, never taken from the working directory.
#ifndef _WIN32  // the fake curl is a shell script
TEST_F(CheckForUpdatesTest, WithoutCurlOnTheSearchPathTheFailureIsReported) {
  // A "curl" in the working directory that would leave a mark if it ran.
  writeFile(path("curl"), "#!/bin/sh\ntouch \"" + path("ran") + "\"\n");
  ::chmod(path("curl").c_str(), 0755);
  const sfs::path old = sfs::current_path();
  sfs::current_path(root + "/work");
  // Split at the colons this gives an empty entry, "." and the home folder, which holds no curl.
  app->env["PATH"] = ":.:" + root + "/home";  // the empty and "." entries mean the working directory
  app->updates.checkForUpdates(app->env);
  const bool delivered = deliver();
  // The working directory belongs to the whole process, so it is restored before the assertion,
  // which would leave the test at once on failure and strand later tests in this folder.
  sfs::current_path(old);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(st().Message,
            "Update check failed: contact update server: curl is not installed — cannot check for updates");
  EXPECT_FALSE(sfs::exists(path("ran")));
}
#endif

}  // namespace
}  // namespace vok::testing
