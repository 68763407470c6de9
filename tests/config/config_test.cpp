/*
 * Exercises reading, checking, encoding and saving of the settings file against a real folder on
 * disk. The parser tests come first; the fixture tests then drive LoadConfig and SaveConfig
 * through an Env that points into a temporary folder, so the settings of whoever runs them stay
 * out of it. A load yields a config and a status: a missing file is created, a value of the wrong
 * type falls back by itself, and where the status is an error the tests expect the default config.
 * Many checks compare the file byte for byte.
 */
#include "config/config.h"
#include "config/json.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include "filemode.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace config {
namespace {

// Compared byte for byte with Encode(Config{}) and with the file a first load creates, so key
// order, the two-space indent and the final newline all count. A changed default in Config needs
// the same change here.
const char kDefaultFile[] = R"({
  "settingsVersion": 2,
  "theme": "terminal",
  "tabSize": 2,
  "showLineNumbers": true,
  "wordWrap": true,
  "fileTree": false,
  "openMarkdownRendered": false,
  "openCsvTable": false,
  "openBinaryHex": true,
  "openDocumentRendered": true,
  "experimentalImagePreview": false,
  "autoSave": false,
  "outlinePanel": false,
  "treeWidth": 24,
  "treeSort": "",
  "showDotfiles": false,
  "powerUser": false,
  "syntaxColouring": true,
  "ignored": [
    ".git",
    "node_modules",
    ".DS_Store",
    "dist",
    "build"
  ]
}
)";

TEST(ParseJsonTest, NestingIsBounded) {
  auto nested = [](int levels, const char* open, const char* inner, const char* close) {
    std::string t;
    for (int i = 0; i < levels; ++i) t += open;
    t += inner;
    for (int i = 0; i < levels; ++i) t += close;
    return t;
  };
  // A number adds no level but an empty container does: 64 arrays around 1 are just allowed, and
  // so are 63 objects around [].
  EXPECT_TRUE(ParseJson(nested(kMaxJsonDepth, "[", "1", "]")).ok());
  EXPECT_TRUE(ParseJson(nested(kMaxJsonDepth - 1, "{\"k\": ", "[]", "}")).ok());
  // The first two texts are one level too deep, 65 in all. The third would exhaust the stack of a
  // parser or destructor that recursed once per level.
  for (const std::string& deep : {nested(kMaxJsonDepth + 1, "[", "", "]"),
                                  nested(kMaxJsonDepth, "{\"k\": ", "{}", "}"),
                                  nested(200000, "[", "", "]")}) {
    base::Result<nlohmann::json> r = ParseJson(deep);
    ASSERT_FALSE(r.ok()) << deep.size();
    EXPECT_EQ(r.error().message(), "JSON nested deeper than 64 levels");
  }
}

TEST(ParseJsonTest, NumbersBeyondADoubleAreReadAsTheLargestOfTheirSign) {
  // The quoted 1e400 shows that the replacement looks at number tokens and not at the raw text.
  base::Result<nlohmann::json> r = ParseJson(R"({"a": 1e400, "b": [-1e999], "c": "1e400", "d": 2})");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ((*r)["a"].get<double>(), std::numeric_limits<double>::max());
  EXPECT_EQ((*r)["b"][0].get<double>(), -std::numeric_limits<double>::max());
  EXPECT_EQ((*r)["c"], "1e400") << "strings are left as they are";
  EXPECT_EQ((*r)["d"], 2);
  // Whatever else is wrong with such a text is still an error, and says so.
  base::Result<nlohmann::json> bad = ParseJson(R"({"a": 1e400, oops})");
  ASSERT_FALSE(bad.ok());
  // The overflow is forgiven, so the message must be about the stray word that follows it.
  EXPECT_EQ(bad.error().message().find("number overflow"), std::string::npos) << bad.error().message();
}

#ifndef _WIN32
// An empty XDG_CONFIG_HOME counts as unset, and an empty HOME leaves a path relative to the
// working folder. The trailing slash in "/h/" must not be doubled.
TEST(ConfigDirTest, EnvironmentChoices) {
  EXPECT_EQ(ConfigDir({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), "/x");
  EXPECT_EQ(ConfigDir({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}), "/h/.config");
  EXPECT_EQ(ConfigDir({{"HOME", ""}}), ".config");
  EXPECT_EQ(ConfigPath({{"HOME", "/h/"}}), "/h/.config/vok/settings.json");
  EXPECT_EQ(SessionPath({{"XDG_CONFIG_HOME", "/x"}}), "/x/vok/session.json");
}
#else
TEST(ConfigDirTest, WindowsEnvironmentChoices) {
  // The home folder is USERPROFILE there; HOME means nothing to the system.
  EXPECT_EQ(ConfigDir({{"XDG_CONFIG_HOME", "D:\\cfg"}, {"USERPROFILE", "C:\\Users\\u"}}), "D:\\cfg");
  EXPECT_EQ(ConfigDir({{"HOME", "C:\\h"}, {"USERPROFILE", "C:\\Users\\u"}}), "C:\\Users\\u\\.config");
  EXPECT_EQ(ConfigPath({{"USERPROFILE", "C:\\Users\\u\\"}}), "C:\\Users\\u\\.config\\vok\\settings.json");
  EXPECT_EQ(SessionPath({{"XDG_CONFIG_HOME", "D:/cfg"}}), "D:\\cfg\\vok\\session.json");
}
#endif

// Gives each test its own root. SetUp only names the folder and the file below it and creates
// neither, so a test starts with no settings unless it writes them.
class LoadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-config");
    // With an empty root the paths below would be relative to the working folder. A fatal failure
    // in SetUp keeps the test body from running.
    ASSERT_FALSE(tmpl.empty());
    root_ = tmpl;
    // HOME names a folder that should not exist, so a load that wrongly fell back to it would not
    // find real settings.
    env_ = {{"XDG_CONFIG_HOME", (root_ / "cfg").string()}, {"HOME", "/nonexistent"}};
    dir_ = root_ / "cfg" / "vok";
    file_ = dir_ / "settings.json";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup does not fail the test.
    fs::remove_all(root_, ec);
  }

  void writeSettings(const std::string& text) {
    fs::create_directories(dir_);
    // Binary mode keeps newlines as given on Windows too, which the byte comparisons rely on. The
    // temporary stream closes at the end of the statement, so the text is on disk before a load
    // reads it.
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string readSettings() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> folderNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_, dir_, file_;
  Env env_;
};

TEST_F(LoadConfigTest, MissingFileIsCreatedWithTheDefaults) {
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok()) << got.status.error().message();
  EXPECT_EQ(got.config, Config{});
  EXPECT_EQ(readSettings(), kDefaultFile);
  EXPECT_MODE(file_, 0600u);
  EXPECT_MODE(dir_, 0700u);
  // Nothing but the settings file may remain, so any helper file used while writing has to be
  // gone.
  EXPECT_EQ(folderNames(), std::vector<std::string>{"settings.json"});
  // Loading the file just written changes nothing.
  Loaded again = LoadConfig(env_);
  ASSERT_TRUE(again.status.ok());
  EXPECT_EQ(again.config, Config{});
  EXPECT_EQ(readSettings(), kDefaultFile);
}

TEST_F(LoadConfigTest, EncodeFollowsDeclarationOrder) {
  EXPECT_EQ(Encode(Config{}), kDefaultFile);
  Config c;
  c.Ignored.clear();
  c.Theme = "tokyo-night";
  std::string text = Encode(c);
  EXPECT_NE(text.find("  \"theme\": \"tokyo-night\",\n"), std::string::npos);
  // The ignored list is the last key, so no comma follows it, and an empty one stays on a single
  // line.
  EXPECT_NE(text.find("  \"ignored\": []\n}\n"), std::string::npos);
}

TEST_F(LoadConfigTest, ExistingLooseFileIsSecured) {
  writeSettings(R"({"settingsVersion": 2, "tabSize": 4})");
  // Both start open to everybody, and loading alone has to narrow them, even though the content
  // needs no rewrite.
  fs::permissions(file_, fs::perms::all);
  fs::permissions(dir_, fs::perms::all);
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok());
  EXPECT_MODE(file_, 0600u);
  EXPECT_MODE(dir_, 0700u);
}

TEST_F(LoadConfigTest, SingleKeyKeepsEveryOtherDefault) {
  writeSettings(R"({"settingsVersion": 2, "tabSize": 4})");
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok());
  Config want;
  want.TabSize = 4;
  EXPECT_EQ(got.config, want);
  // A versioned file is not rewritten on load.
  EXPECT_EQ(readSettings(), R"({"settingsVersion": 2, "tabSize": 4})");
}

TEST_F(LoadConfigTest, UnversionedFileIsMigratedAndWrittenBack) {
  // Without settingsVersion the stored wordWrap is dropped in favour of the default, true, while
  // tabSize and theme are kept. The file is then written anew from the config, which is why
  // unknownKey disappears.
  writeSettings(R"({"tabSize": 8, "wordWrap": false, "theme": "catppuccin", "unknownKey": 1})");
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok());
  EXPECT_TRUE(got.config.WordWrap);
  EXPECT_EQ(got.config.SettingsVersion, 2);
  EXPECT_EQ(got.config.TabSize, 8);
  EXPECT_EQ(got.config.Theme, "catppuccin");
  EXPECT_EQ(readSettings(), Encode(got.config));
  EXPECT_EQ(readSettings().find("unknownKey"), std::string::npos);
  EXPECT_MODE(file_, 0600u);
}

TEST_F(LoadConfigTest, VersionedFileHonoursWordWrap) {
  struct Case {
    const char* text;
    bool wrap;
  };
  // Any version present is enough: version 1 also keeps its wordWrap and is not rewritten. A
  // string in place of the boolean gives the default, true.
  const Case cases[] = {
      {R"({"settingsVersion": 2, "wordWrap": false})", false},
      {R"({"settingsVersion": 1, "wordWrap": false})", false},
      {R"({"settingsVersion": 2, "wordWrap": "no"})", true},
      {R"({"settingsVersion": 2})", true},
  };
  for (const Case& c : cases) {
    writeSettings(c.text);
    Loaded got = LoadConfig(env_);
    ASSERT_TRUE(got.status.ok()) << c.text;
    EXPECT_EQ(got.config.WordWrap, c.wrap) << c.text;
    EXPECT_EQ(readSettings(), c.text);
  }
}

TEST_F(LoadConfigTest, WrongTypesFallBackKeyByKey) {
  // Only fileTree and autoSave have the right type. 0 is not taken as false, 30.5 is not rounded
  // to a width, and a single number among the ignored names rejects the whole list, not just that
  // element.
  writeSettings(R"({
    "settingsVersion": 2,
    "theme": 5, "tabSize": "wide", "showLineNumbers": 0, "fileTree": true,
    "treeWidth": 30.5, "outlinePanel": "yes", "powerUser": null, "autoSave": true,
    "ignored": ["a", 1]
  })");
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok());
  Config want;
  want.FileTree = true;
  want.AutoSave = true;
  EXPECT_EQ(got.config, want);
}

// tabSize is held to 1 through 16. treeWidth has a further rule: zero or less means the default of
// 24, while a positive width is held to 12 through 4096, so 5 becomes 12 but -20 becomes 24. A
// number written with a fraction or exponent counts when it is whole, as 4.0 does.
TEST_F(LoadConfigTest, NumbersAreClampedToUsableRanges) {
  // stored tabSize, treeWidth -> loaded
  struct Case {
    const char* tabSize;
    const char* treeWidth;
    int64_t tab, tree;
  } cases[] = {
      {"1000000000000", "1000000000000", 16, 4096},
      {"9223372036854775807", "9223372036854775807", 16, 4096},
      {"-9223372036854775808", "-9223372036854775808", 1, 24},
      {"0", "0", 1, 24},
      {"-3", "5", 1, 12},
      {"17", "4097", 16, 4096},
      {"1", "12", 1, 12},
      {"16", "300", 16, 300},
      // Beyond 64 bits, or beyond what a double holds: read, and clamped.
      {"18446744073709551615", "1e300", 16, 4096},
      {"1e400", "-1e400", 16, 24},
      {"100000000000000000000000000000000000000000000", "1E308", 16, 4096},
      {"4.0", "-2e1", 4, 24},
  };
  for (const Case& c : cases) {
    // The numbers are pasted in as text, because several of them fit no C++ integer or double and
    // have to reach the parser exactly as written.
    writeSettings(std::string(R"({"settingsVersion": 2, "tabSize": )") + c.tabSize +
                  R"(, "treeWidth": )" + c.treeWidth + R"(, "theme": "no-such-theme"})");
    Loaded got = LoadConfig(env_);
    ASSERT_TRUE(got.status.ok()) << c.tabSize;
    EXPECT_EQ(got.config.TabSize, c.tab) << c.tabSize;
    EXPECT_EQ(got.config.TreeWidth, c.tree) << c.treeWidth;
    EXPECT_EQ(got.config.Theme, "no-such-theme") << "checked where it is applied";
  }
}

TEST_F(LoadConfigTest, TreeSortKeepsOnlyKnownOrders) {
  // The match is exact, so "Modified" is refused like the unknown "size", and both fall back to
  // the empty order.
  const std::pair<const char*, const char*> cases[] = {
      {"size", ""}, {"ext", "ext"}, {"modified", "modified"}, {"Modified", ""}, {"", ""}};
  for (auto [stored, want] : cases) {
    writeSettings(std::string(R"({"settingsVersion": 2, "treeSort": ")") + stored + "\"}");
    Loaded got = LoadConfig(env_);
    ASSERT_TRUE(got.status.ok());
    EXPECT_EQ(got.config.TreeSort, want) << stored;
  }
}

TEST_F(LoadConfigTest, IgnoredListRules) {
  // An empty list is a choice to ignore nothing and must not be mistaken for a missing one. null
  // and a bare string are wrong types and bring back the defaults. A valid list replaces the
  // defaults instead of adding to them.
  writeSettings(R"({"settingsVersion": 2, "ignored": []})");
  EXPECT_TRUE(LoadConfig(env_).config.Ignored.empty());
  writeSettings(R"({"settingsVersion": 2, "ignored": null})");
  EXPECT_EQ(LoadConfig(env_).config.Ignored, DefaultIgnored());
  writeSettings(R"({"settingsVersion": 2, "ignored": "target"})");
  EXPECT_EQ(LoadConfig(env_).config.Ignored, DefaultIgnored());
  writeSettings(R"({"settingsVersion": 2, "ignored": ["target", ".git"]})");
  EXPECT_EQ(LoadConfig(env_).config.Ignored, (std::vector<std::string>{"target", ".git"}));
}

TEST_F(LoadConfigTest, UnparsableFileIsAnErrorAndLeftAlone) {
  // Nesting far beyond anything written would overflow the stack of whoever
  // walks the value later; it fails like malformed text.
  const std::string deep = "{\"ignored\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  // "[1, 2]" and "null" are valid JSON, but the top level has to be an object. The empty text
  // shows that an existing empty file is an error, unlike a missing one.
  const std::string texts[] = {"{not json", "", "[1, 2]", "null", "{\"tabSize\": 4} trailing", deep};
  for (const std::string& text : texts) {
    writeSettings(text);
    Loaded got = LoadConfig(env_);
    // The deep text is about 400,000 characters long, so only its start goes into the failure
    // output.
    ASSERT_FALSE(got.status.ok()) << text.substr(0, 40);
    const std::string& msg = got.status.error().message();
    std::string prefix = "could not read " + file_.string() + ": ";
    EXPECT_TRUE(msg.starts_with(prefix)) << msg;
    // A reason must follow the prefix, and the JSON library's own exception label must not show in
    // it.
    EXPECT_GT(msg.size(), prefix.size()) << msg;
    EXPECT_EQ(msg.find("json.exception"), std::string::npos) << msg;
    EXPECT_EQ(got.config, Config{});
    // The file must survive unchanged, so that a typing mistake does not cost the user the rest of
    // the settings.
    EXPECT_EQ(readSettings(), text);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(LoadConfigTest, SettingsPathThatIsAFolderCannotBeRead) {
  // The path exists, so it must not be treated as a missing file to be created. The failure comes
  // from the read step, which the message names.
  fs::create_directories(file_);
  Loaded got = LoadConfig(env_);
  ASSERT_FALSE(got.status.ok());
  EXPECT_TRUE(got.status.error().message().starts_with("could not read " + file_.string() + ": read "))
      << got.status.error().message();
  EXPECT_EQ(got.config, Config{});
}

TEST_F(LoadConfigTest, FolderThatCannotBeCreatedGivesTheSystemError) {
  // A regular file takes the place of the parent folder, so vok cannot be made inside it. The
  // message names that parent, cfg, and not the vok folder below it.
  std::ofstream(root_ / "cfg") << "a file where the folder belongs";
  Loaded got = LoadConfig(env_);
  ASSERT_FALSE(got.status.ok());
#ifndef _WIN32
  EXPECT_EQ(got.status.error().message(), "mkdir " + (root_ / "cfg").string() + ": Not a directory");
#else  // the system's own words
  EXPECT_TRUE(got.status.error().message().starts_with("mkdir " + (root_ / "cfg").string() + ": "));
#endif
  EXPECT_EQ(got.config, Config{});
}

#ifndef _WIN32  // a file of someone else's through a symbolic link to a system file
TEST_F(LoadConfigTest, FileThatCannotBeSecured) {
  if (geteuid() == 0) GTEST_SKIP() << "root may change the mode of any file";
  // A readable file that belongs to someone else: its mode cannot be changed.
  fs::create_directories(dir_);
  // The target is not JSON either, yet the expected message is about securing: the mode is dealt
  // with before the content is judged.
  fs::create_symlink("/etc/passwd", file_);
  Loaded got = LoadConfig(env_);
  ASSERT_FALSE(got.status.ok());
  EXPECT_TRUE(got.status.error().message().starts_with("could not secure " + file_.string() + ": "))
      << got.status.error().message();
  EXPECT_EQ(got.config, Config{});
}

#endif

// Each value set here differs from its default, so a key lost in saving or loading would show. The
// folder does not exist yet, so SaveConfig has to create it. WordWrap stays false because the
// saved text carries a version and is not migrated.
TEST_F(LoadConfigTest, SaveConfigRoundTrips) {
  Config c;
  c.Theme = "tokyo-night";
  c.TabSize = 4;
  c.WordWrap = false;
  c.ShowDotfiles = true;
  c.TreeSort = "ext";
  c.TreeWidth = 40;
  c.Ignored = {"out", "ünïcode"};
  ASSERT_TRUE(SaveConfig(env_, c).ok());
  EXPECT_MODE(file_, 0600u);
  Loaded got = LoadConfig(env_);
  ASSERT_TRUE(got.status.ok());
  EXPECT_EQ(got.config, c);
}

}  // namespace
}  // namespace config
