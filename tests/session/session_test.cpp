// The session file writer: the streamed form is byte for byte what the JSON
// encoder writes, texts come back byte for byte, a save reads the file back
// only when someone else replaced it, waits for another copy's save, and
// keeps an unusable file aside instead of overwriting it.
#include "session/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "base/utf8.h"
#include "platform/filelock.h"
#include "filemode.h"
#include "tempdir.h"

namespace {

using session::Json;

// Workspaces are kept by their absolute path.
const std::string kOne = testing_support::Abs("/w/one");
const std::string kTwo = testing_support::Abs("/w/two");

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string streamed(const Json& file, const std::vector<session::TextPieces>& texts = {}) {
  std::string out;
  base::Status st = session::WriteSessionText(file, texts, [&](std::string_view piece) {
    out.append(piece);
    return base::Ok();
  });
  EXPECT_TRUE(st.ok());
  return out;
}

std::string encoded(const Json& file) {
  return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

TEST(SessionText, MatchesTheEncoder) {
  Json file = Json::parse(R"({"version": 1, "workspaces": {
      "/b": {"active": 0, "tabs": []},
      "/a \"q\"": {"active": 1, "tabs": [
        {"filename": null, "row": 2.5, "foldedRows": [], "dirty": true, "view": {},
         "content": "tab\there \\ \"quoted\"\nünï €\u0001\u001f\u007f end"},
        {"filename": "/x", "foldedRows": [1, 2, 3], "scrollCol": -4}]}}})");
  EXPECT_EQ(streamed(file), encoded(file));
  // Each invalid byte becomes one U+FFFD, as the editor counts columns (the
  // encoder would give one per broken sequence), and the exact bytes follow.
  const std::string raw = "a\xff" "b\xe2\x82" "c";
  Json bad = {{"s", raw}, {"t", "ok"}};
  Json replaced = {{"s", "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c"},
                   {"sBase64", base::Base64(raw)}, {"t", "ok"}};
  EXPECT_EQ(streamed(bad), encoded(replaced));
}

TEST(SessionText, EverySpecialByteIsCaughtAtEveryOffset) {
  // Plain runs are skipped eight bytes at a time; a byte that needs escaping
  // must be found wherever it falls in such a run.
  for (const char* special : {"\"", "\\", "\x01", "\x1f", "\n", "\x7f", "\xc3\xa9", " "}) {
    for (size_t at = 0; at <= 17; ++at) {
      std::string text(17, 'x');
      text.insert(at, special);
      Json file = {{"s", text}};
      EXPECT_EQ(streamed(file), encoded(file)) << int(special[0]) << " at " << at;
    }
  }
}

TEST(SessionText, StreamedTextsTakeThePlaceOfTheirReferences) {
  const std::string text = "line \"one\"\nline\ttwo\n\xc3\xa9";
  Json file = {{"tabs", Json::array({Json{{"content", session::TextRef(0)}}})}};
  std::vector<session::TextPieces> texts = {[](const std::function<void(std::string_view)>& sink) {
    sink("line \"one\"");
    sink("\n");
    sink("line\ttwo\n\xc3\xa9");
  }};
  Json plain = {{"tabs", Json::array({Json{{"content", text}}})}};
  EXPECT_EQ(streamed(file, texts), encoded(plain));
}

class SessionSave : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-session");
    ASSERT_FALSE(tmpl.empty());
    root = tmpl;
    env = {{"HOME", root}, {"XDG_CONFIG_HOME", root + "/config"}};
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string file() const { return config::SessionPath(env); }

  std::string root;
  config::Env env;
};

TEST_F(SessionSave, KeepsOtherWorkspacesAndNoticesAnotherWriter) {
  session::SaveCache cache;
  Json mine = {{"active", 0}, {"tabs", Json::array()}};
  session::SaveOptions cached;
  cached.cache = &cache;
  ASSERT_TRUE(session::SaveWorkspaceSession(kOne, mine, {}, env, cached).ok());
  ASSERT_TRUE(session::SaveWorkspaceSession(kTwo, Json{{"active", 3}}, env).ok());
  // The file is not the one the cache knows: it is read again, so the
  // other instance's workspace survives.
  mine["active"] = 1;
  ASSERT_TRUE(session::SaveWorkspaceSession(kOne, mine, {}, env, cached).ok());
  Json j = Json::parse(readAll(file()));
  EXPECT_EQ(j["workspaces"][kTwo]["active"], 3);
  EXPECT_EQ(j["workspaces"][kOne]["active"], 1);
  EXPECT_EQ(readAll(file()), encoded(j));

  // Unchanged since our own write: carried over from memory, same result.
  mine["active"] = 2;
  ASSERT_TRUE(session::SaveWorkspaceSession(kOne, mine, {}, env, cached).ok());
  j = Json::parse(readAll(file()));
  EXPECT_EQ(j["workspaces"][kTwo]["active"], 3);
  EXPECT_EQ(j["workspaces"][kOne]["active"], 2);
  EXPECT_EQ(session::LoadWorkspaceSession(kOne, env)->at("active"), 2);
}

TEST_F(SessionSave, TextsThatAreNotUtf8ComeBackByteForByte) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string content = every + "lone\rcr nul" + std::string(1, '\0') + "\xe2\x82";
  const std::string name = "/w/caf\xe9.txt";
  const std::string disk = "valid \xc3\xa9 text";
  Json tab = {{"filename", name}, {"content", session::TextRef(0)}, {"diskText", disk},
              {"dirty", true}};
  std::vector<session::TextPieces> texts = {[&](const std::function<void(std::string_view)>& sink) {
    // Pieces that split the bad sequences, as line lists do.
    for (size_t i = 0; i < content.size(); i += 7) sink(std::string_view(content).substr(i, 7));
  }};
  const std::string workspace = "/w/\xff";
  Json snapshot = {{"active", 0}, {"tabs", Json::array({tab})}};
  ASSERT_TRUE(session::SaveWorkspaceSession(workspace, snapshot, texts, env).ok());
  ASSERT_TRUE(session::SaveWorkspaceSession(workspace, snapshot, texts, env).ok());

  const std::string text = readAll(file());
  Json parsed = Json::parse(text);  // only UTF-8 in the file
  ASSERT_EQ(parsed["workspaces"].size(), 1u) << "the key is stable across saves";
  std::optional<Json> loaded = session::LoadWorkspaceSession(workspace, env);
  ASSERT_TRUE(loaded.has_value());
  const Json& got = (*loaded)["tabs"][0];
  EXPECT_EQ(session::ExactText(got, "content"), content);
  EXPECT_EQ(session::ExactText(got, "filename"), name);
  EXPECT_EQ(session::ExactText(got, "diskText"), disk);
  EXPECT_FALSE(got.contains("diskTextBase64")) << "valid text is stored once";
  EXPECT_EQ(base::CountRunes(got["content"].get<std::string>()), base::CountRunes(content))
      << "one U+FFFD per bad byte, as the editor counts columns";
  // The exact form sits right after its key, in the encoder's key order.
  EXPECT_LT(text.find("\"content\""), text.find("\"contentBase64\""));
  EXPECT_LT(text.find("\"contentBase64\""), text.find("\"diskText\""));
  EXPECT_LT(text.find("\"filename\""), text.find("\"filenameBase64\""));

  // A damaged exact form falls back to the readable one.
  Json hand = {{"content", "plain"}, {"contentBase64", "not base64!"}};
  EXPECT_EQ(session::ExactText(hand, "content"), "plain");
  EXPECT_EQ(session::ExactText(Json{{"content", nullptr}}, "content"), std::nullopt);
}

TEST_F(SessionSave, AnUnusableFileIsKeptAsideNotOverwritten) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string bad[] = {"not json", R"({"version": 2, "workspaces": {"/w/x": {}}})", "[]",
                             R"({"version": 1, "workspaces": []})", deep};
  for (const std::string& content : bad) {
    std::filesystem::remove_all(root + "/config");
    std::filesystem::create_directories(root + "/config/vok");
    std::ofstream(file(), std::ios::binary) << content;
    std::string keptAt;
    session::SaveOptions options;
    options.setAside = &keptAt;
    ASSERT_TRUE(session::SaveWorkspaceSession(kOne, Json{{"active", 0}}, {}, env, options).ok());
    ASSERT_FALSE(keptAt.empty()) << content.substr(0, 20);
    EXPECT_EQ(keptAt.rfind(file() + ".unreadable-", 0), 0u) << keptAt;
    EXPECT_EQ(readAll(keptAt), content);
    EXPECT_EQ(Json::parse(readAll(file()))["workspaces"][kOne]["active"], 0);
  }

  // A second one in the same second gets a name of its own; loading sets it aside too.
  std::ofstream(file(), std::ios::binary) << "first";
  std::string first, second;
  EXPECT_FALSE(session::LoadWorkspaceSession(kOne, env, &first).has_value());
  std::ofstream(file(), std::ios::binary) << "second";
  EXPECT_FALSE(session::LoadWorkspaceSession(kOne, env, &second).has_value());
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(readAll(first), "first");
  EXPECT_EQ(readAll(second), "second");

  // Missing and empty files are simply absent.
  std::string none;
  std::ofstream(file(), std::ios::binary) << "";
  EXPECT_FALSE(session::LoadWorkspaceSession(kOne, env, &none).has_value());
  EXPECT_TRUE(none.empty());
}

TEST_F(SessionSave, ASaveWaitsForAnotherCopysLock) {
  ASSERT_TRUE(session::SaveWorkspaceSession(kOne, Json{{"active", 1}}, env).ok());
  session::SaveOptions brief;
  brief.lockWait = std::chrono::milliseconds(50);
  {
    base::Result<platform::FileLock> held = platform::FileLock::Acquire(file() + ".lock");
    ASSERT_TRUE(held.ok());
    base::Status st = session::SaveWorkspaceSession(kOne, Json{{"active", 2}}, {}, env, brief);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message().find("still held"), std::string::npos) << st.error().message();
    EXPECT_EQ(session::LoadWorkspaceSession(kOne, env)->at("active"), 1);
  }
  ASSERT_TRUE(session::SaveWorkspaceSession(kOne, Json{{"active", 2}}, {}, env, brief).ok());
  EXPECT_EQ(session::LoadWorkspaceSession(kOne, env)->at("active"), 2);
  EXPECT_MODE(file() + ".lock", 0600u);
}

}  // namespace
