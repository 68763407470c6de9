// Nothing typed is lost and nothing from outside crashes the program: texts
// that are not UTF-8 survive every way out byte for byte, the session file
// keeps up with typing that never pauses (and a SIGKILL at any moment loses
// at most that short lag), unusable session files are kept aside, two
// copies in two folders share the session file, the crash path reports
// before it tries to save, and absurd settings are brought into range.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "e2e/harness.h"
#include "keys.h"
#include "vok/app.h"

namespace {

using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;
using nlohmann::json;

using namespace testkeys;
using namespace std::chrono_literals;

// A run in `dir` whose configuration folder is `config`, shared between runs
// (a restart) or between two copies running at once.
Options in(const TempDir& dir, const TempDir& config, int columns = 80) {
  Options o;
  o.cwd = dir.path();
  o.columns = columns;
  o.env["XDG_CONFIG_HOME"] = config.path();
  return o;
}

std::string sessionPath(const TempDir& config) { return config.path() + "/vok/session.json"; }

// The first tab of `workspace` as the session file holds it; none while
// there is no file or no such tab.
std::optional<json> savedTab(const TempDir& config, const std::string& workspace) {
  json file = json::parse(ReadFile(sessionPath(config)), nullptr, false);
  if (!file.is_object() || !file["workspaces"].contains(workspace)) return std::nullopt;
  const json& tabs = file["workspaces"][workspace]["tabs"];
  if (!tabs.is_array() || tabs.empty()) return std::nullopt;
  return tabs[0];
}

// The text of that tab, exact when the file keeps an exact form.
std::string savedText(const TempDir& config, const std::string& workspace) {
  std::optional<json> tab = savedTab(config, workspace);
  if (!tab || !(*tab)["content"].is_string()) return std::string();
  if ((*tab)["contentBase64"].is_string()) {
    return base::Base64Decode((*tab)["contentBase64"].get<std::string>()).value_or("?");
  }
  return (*tab)["content"].get<std::string>();
}

// The text of the first tab of `workspace` whose unsaved text starts with
// "kept"; empty when there is none.
std::string keptText(const TempDir& config, const std::string& workspace) {
  json file = json::parse(ReadFile(sessionPath(config)), nullptr, false);
  if (!file.is_object() || !file["workspaces"].contains(workspace)) return std::string();
  const json& tabs = file["workspaces"][workspace]["tabs"];
  if (!tabs.is_array()) return std::string();
  for (const json& t : tabs) {
    if (!t.is_object() || !t.contains("content") || !t["content"].is_string()) continue;
    const std::string text = t["content"].get<std::string>();
    if (text.rfind("kept", 0) == 0) return text;
  }
  return std::string();
}

// True when the status bar shows exactly this cursor position.
bool showsCursor(const Session& s, int64_t line, int64_t col) {
  const std::string want = "Ln " + std::to_string(line) + ", Col " + std::to_string(col);
  const std::string row = s.Row(23);
  const size_t at = row.find(want);
  return at != std::string::npos &&
         (at + want.size() == row.size() || !std::isdigit(static_cast<unsigned char>(row[at + want.size()])));
}

TEST(Survival, TextsThatAreNotUtf8SurviveEveryWayOutByteForByte) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  bytes += "lone\rcarriage return, a NUL " + std::string(1, '\0') + " and Latin-1 caf\xe9\n";
  struct Way {
    const char* name;
    std::function<void(Session&, const TempDir&, const std::string&)> leave;
    int status;
  } ways[] = {
      {"Ctrl+Q twice",
       [](Session& s, const TempDir&, const std::string&) {
         s.Send(kCtrlQ);
         ASSERT_TRUE(s.WaitForText("press Ctrl+Q again")) << s.Dump();
         s.Send(kCtrlQ);
       },
       0},
      {"SIGTERM", [](Session& s, const TempDir&, const std::string&) { s.Kill(SIGTERM); }, 0},
      {"SIGKILL",
       [&bytes](Session& s, const TempDir& config, const std::string& dir) {
         // Killed once the background save holds the edit.
         ASSERT_TRUE(s.WaitFor([&] { return savedText(config, dir) == "Z" + bytes; })) << s.Dump();
         s.Kill(SIGKILL);
       },
       128 + SIGKILL},
  };
  for (const Way& way : ways) {
    TempDir dir, config;
    const std::string file = dir.Write("bytes.bin", bytes);
    // As text, so that a key edits the bytes it stands on.
    config.Write("vok/settings.json", R"({"settingsVersion": 2, "openBinaryHex": false})");
    {
      Options o = in(dir, config);
      o.args = {file};
      Session s(o);
      ASSERT_TRUE(s.WaitReady()) << s.Dump();
      s.Send("Z");
      ASSERT_TRUE(s.WaitFor([&] { return s.Row(1).find("◉") != std::string::npos; })) << s.Dump();
      way.leave(s, config, dir.path());
      ASSERT_EQ(s.WaitExit(), way.status) << way.name;
    }
    Session again(in(dir, config));
    ASSERT_TRUE(again.WaitReady()) << again.Dump();
    ASSERT_NE(again.Row(1).find("◉"), std::string::npos) << way.name << "\n" << again.Dump();
    again.Send(kCtrlS);
    ASSERT_TRUE(again.WaitForText("Saved bytes.bin")) << way.name << "\n" << again.Dump();
    EXPECT_EQ(ReadFile(file), "Z" + bytes) << way.name;
  }
}

TEST(Survival, TheSessionKeepsUpWithTypingThatNeverPausesAndSigkillLosesOnlyTheLag) {
  TempDir dir, config;
  std::string typed;
  size_t lastSaved = 0;
  {
    Session s(in(dir, config));
    ASSERT_TRUE(s.WaitReady()) << s.Dump();
    s.Send(kCtrlT);
    ASSERT_TRUE(s.Settle(50ms));
    // Keys one by one, each a few milliseconds after the last was drawn:
    // never the pause after which a debounced save would start.
    auto typeOne = [&](int i) {
      const char c = static_cast<char>('a' + i % 26);
      s.Send(std::string(1, c));
      typed += c;
      s.Settle(5ms, 1s);
    };
    int saves = 0;
    for (int i = 0; i < 3000 && saves < 4; ++i) {
      typeOne(i);
      const std::string saved = savedText(config, dir.path());
      ASSERT_EQ(typed.compare(0, saved.size(), saved), 0) << "saved text is what was typed";
      if (saved.size() > lastSaved) {
        ++saves;
        lastSaved = saved.size();
      }
    }
    ASSERT_GE(saves, 4) << "the session file did not follow typing that never paused\n" << s.Dump();
    // Killed at a random moment further on.
    std::mt19937 rng(std::random_device{}());
    const int more = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < more; ++i) typeOne(static_cast<int>(typed.size()));
    s.Kill(SIGKILL);
    ASSERT_EQ(s.WaitExit(), 128 + SIGKILL);
  }
  const std::string saved = savedText(config, dir.path());
  EXPECT_EQ(typed.compare(0, saved.size(), saved), 0);
  EXPECT_GE(saved.size(), lastSaved);
  Session again(in(dir, config));
  ASSERT_TRUE(again.WaitReady()) << again.Dump();
  EXPECT_TRUE(showsCursor(again, 1, static_cast<int64_t>(saved.size()) + 1)) << again.Dump();
}

TEST(Survival, AnUnusableSessionFileIsKeptAsideAndSaidOnce) {
  const std::string deep = R"({"version": 1, "workspaces": {"/elsewhere": )" +
                           std::string(200000, '[') + std::string(200000, ']') + "}}";
  const std::string cases[] = {"{ not json", R"({"version": 2, "workspaces": {}})", deep};
  for (const std::string& content : cases) {
    TempDir dir, config;
    config.Write("vok/session.json", content);
    Session s(in(dir, config, 120));
    ASSERT_TRUE(s.WaitReady()) << s.Dump();
    ASSERT_TRUE(s.WaitForText("Session file unreadable — kept as session.json.unreadable-"))
        << content.substr(0, 20) << "\n" << s.Dump();
    std::string kept;
    for (const auto& e : std::filesystem::directory_iterator(config.path() + "/vok")) {
      if (e.path().filename().string().rfind("session.json.unreadable-", 0) == 0) kept = e.path();
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFile(kept), content);
    s.Send(kCtrlT);
    s.Send("fresh");
    ASSERT_TRUE(s.WaitForText("fresh")) << s.Dump();
    EXPECT_EQ(s.ScreenText().find("Session file unreadable"), std::string::npos) << "said once";
    s.Send(kCtrlQ);
    ASSERT_TRUE(s.WaitForText("press Ctrl+Q again")) << s.Dump();
    s.Send(kCtrlQ);
    ASSERT_EQ(s.WaitExit(), 0) << content.substr(0, 20);
    EXPECT_EQ(savedText(config, dir.path()), "fresh");
  }
}

TEST(Survival, TwoCopiesInTwoFoldersKeepEachOthersText) {
  TempDir config, dirA, dirB;
  std::string typedA, typedB;
  for (int round = 0; round < 3; ++round) {
    Session a(in(dirA, config)), b(in(dirB, config));
    ASSERT_TRUE(a.WaitReady()) << a.Dump();
    ASSERT_TRUE(b.WaitReady()) << b.Dump();
    if (round == 0) {
      a.Send(kCtrlT);
      b.Send(kCtrlT);
    }
    for (int i = 0; i < 30; ++i) {
      const std::string ka(1, static_cast<char>('a' + i % 26)), kb(1, static_cast<char>('A' + i % 26));
      a.Send(ka);
      b.Send(kb);
      typedA += ka;
      typedB += kb;
      a.Settle(2ms, 1s);
      b.Settle(2ms, 1s);
    }
    ASSERT_TRUE(a.WaitFor([&] { return showsCursor(a, 1, static_cast<int64_t>(typedA.size()) + 1); }))
        << a.Dump();
    ASSERT_TRUE(b.WaitFor([&] { return showsCursor(b, 1, static_cast<int64_t>(typedB.size()) + 1); }))
        << b.Dump();
    // Both leave at the same moment, each saving its own workspace.
    a.Kill(SIGTERM);
    b.Kill(SIGTERM);
    ASSERT_EQ(a.WaitExit(), 0);
    ASSERT_EQ(b.WaitExit(), 0);
    EXPECT_EQ(savedText(config, dirA.path()), typedA) << "round " << round;
    EXPECT_EQ(savedText(config, dirB.path()), typedB) << "round " << round;
  }
}

TEST(Survival, TheCrashPathReportsEvenWhenTheSessionWriterIsStuck) {
  for (bool held : {false, true}) {
    TempDir scratch;
    const std::string marker = scratch.path() + "/held";
    Options o;
    o.binary = VOK_FAULT_BINARY;
    o.env["VOK_FAULT_HELD"] = marker;
    Session s(o);
    ASSERT_TRUE(s.WaitReady()) << s.Dump();
    if (held) {
      // The next background write stops with the writer claimed; then the
      // main thread faults.
      s.Send("HOLDWRITER");
      ASSERT_TRUE(s.WaitFor([&] { return std::filesystem::exists(marker); })) << s.Dump();
      s.Send("SEGV");
    } else {
      s.Send("FAULTWRITER");  // the next background write faults on the writer's thread
    }
    // Well within the two seconds after which a hung crash path is cut off.
    ASSERT_EQ(s.WaitExit(1500ms), 1) << "held " << held << "\n" << s.Dump();
    const std::string& raw = s.Raw();
    const size_t restore = raw.rfind(vok::kRestoreTerminal);
    const size_t crashed = raw.find("vok crashed: segmentation fault");
    ASSERT_NE(restore, std::string::npos) << held;
    ASSERT_NE(crashed, std::string::npos) << held;
    EXPECT_LT(restore, crashed) << held;
    const std::string report = raw.substr(crashed);
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 3) << "a stack follows\n" << report;
  }
}

TEST(Survival, AFaultOnAHelperThreadWhileKeysArriveStopsTheEditorAndSavesTheLastSnapshot) {
  const struct {
    const char* thread;
    const char* kind;
    const char* report;
  } faults[] = {
      {"conversion", "segv", "vok crashed: segmentation fault"},
      {"quick-open", "throw", "vok crashed: induced fault on the quick-open thread"},
      // Only a signal stack of the thread's own can take this one.
      {"quick-open", "overflow", "vok crashed: segmentation fault"},
  };
  for (const auto& f : faults) {
    const std::string what = std::string(f.thread) + " " + f.kind;
    TempDir dir, config;
    dir.Write("doc.docx", "not really a document");
    const std::string gate = config.path() + "/gate";
    Options o = in(dir, config);
    o.binary = VOK_FAULT_BINARY;
    o.env["VOK_FAULT_THREAD"] = f.thread;
    o.env["VOK_FAULT_KIND"] = f.kind;
    o.env["VOK_FAULT_GATE"] = gate;
    // The document's conversion starts its thread with the first frame.
    if (std::string(f.thread) == "conversion") o.args = {"doc.docx"};
    Session s(o);
    ASSERT_TRUE(s.WaitReady()) << what << "\n" << s.Dump();
    s.Send(kCtrlT);
    s.Send("kept");
    ASSERT_TRUE(s.WaitFor([&] { return keptText(config, dir.path()) == "kept"; })) << what << "\n"
                                                                                     << s.Dump();
    if (std::string(f.thread) == "quick-open") {
      s.Send(kCtrlO);
      ASSERT_TRUE(s.WaitForText("Quick open")) << what << "\n" << s.Dump();
      s.Send(kEscape);  // the walk's thread waits at the gate
    }
    s.Send(kCtrlT);  // the keys from here on go to a tab of their own
    ::close(::open(gate.c_str(), O_WRONLY | O_CREAT, 0600));
    // Whole lines: once the terminal is restored (out of raw mode), a
    // program still running would read them and draw.
    std::optional<int> status;
    for (int i = 0; i < 2000 && !status; ++i) {
      s.Send("x\r");
      status = s.WaitExit(2ms);
    }
    if (!status) status = s.WaitExit(3s);
    ASSERT_EQ(status, 1) << what << "\n" << s.Dump();

    const std::string& raw = s.Raw();
    const size_t restore = raw.rfind(vok::kRestoreTerminal);
    const size_t crashed = raw.find(f.report);
    ASSERT_NE(restore, std::string::npos) << what;
    ASSERT_NE(crashed, std::string::npos) << what << "\n" << raw.substr(restore);
    EXPECT_LT(restore, crashed) << what;
    // The main thread was stopped before the terminal was restored: nothing
    // was drawn over the shell afterwards.
    const std::string after = raw.substr(restore + std::strlen(vok::kRestoreTerminal));
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << what << "\n" << after;

    // The session holds a whole snapshot taken before the fault.
    EXPECT_EQ(keptText(config, dir.path()), "kept") << what << "\n" << ReadFile(sessionPath(config));
  }
}

TEST(Survival, AnAbsurdTabSizeIsBroughtIntoRange) {
  // Beyond what the program can use, and beyond what a double holds.
  for (const char* tabSize : {"1000000000000", "1e400"}) {
    TempDir dir, config;
    const std::string file = dir.Write("a.txt", "ab\n");
    config.Write("vok/settings.json",
                 std::string(R"({"settingsVersion": 2, "tabSize": )") + tabSize + "}");
    Options o = in(dir, config);
    o.args = {file};
    Session s(o);
    ASSERT_TRUE(s.WaitReady()) << tabSize << "\n" << s.Dump();
    s.Send("\t");
    ASSERT_TRUE(s.WaitFor([&] { return showsCursor(s, 1, 17); })) << s.Dump();
    s.Send(kCtrlS);
    ASSERT_TRUE(s.WaitForText("Saved a.txt")) << s.Dump();
    EXPECT_EQ(ReadFile(file), std::string(16, ' ') + "ab\n");
  }
}

}  // namespace
