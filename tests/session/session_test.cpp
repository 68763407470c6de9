// The session file writer: the streamed form is byte for byte what the JSON
// encoder writes, and a save reads the file back only when someone else
// replaced it.
#include "session/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using session::Json;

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
  // encoder would give one per broken sequence).
  Json bad = {{"s", std::string("a\xff" "b\xe2\x82" "c")}};
  Json replaced = {{"s", "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c"}};
  EXPECT_EQ(streamed(bad), encoded(replaced));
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
    char tmpl[] = "/tmp/vok-session-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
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
  ASSERT_TRUE(session::SaveWorkspaceSession("/w/one", mine, {}, env, &cache).ok());
  ASSERT_TRUE(session::SaveWorkspaceSession("/w/two", Json{{"active", 3}}, env).ok());
  // The file is not the one the cache knows: it is read again, so the
  // other instance's workspace survives.
  mine["active"] = 1;
  ASSERT_TRUE(session::SaveWorkspaceSession("/w/one", mine, {}, env, &cache).ok());
  Json j = Json::parse(readAll(file()));
  EXPECT_EQ(j["workspaces"]["/w/two"]["active"], 3);
  EXPECT_EQ(j["workspaces"]["/w/one"]["active"], 1);
  EXPECT_EQ(readAll(file()), encoded(j));

  // Unchanged since our own write: carried over from memory, same result.
  mine["active"] = 2;
  ASSERT_TRUE(session::SaveWorkspaceSession("/w/one", mine, {}, env, &cache).ok());
  j = Json::parse(readAll(file()));
  EXPECT_EQ(j["workspaces"]["/w/two"]["active"], 3);
  EXPECT_EQ(j["workspaces"]["/w/one"]["active"], 2);
  EXPECT_EQ(session::LoadWorkspaceSession("/w/one", env)->at("active"), 2);
}

}  // namespace
