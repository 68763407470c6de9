// Keys from the terminal reach the editor as the right events: checked
// through what the editor then saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"

namespace {

using e2e::Options;
using e2e::ReadFile;
using e2e::Session;
using e2e::TempDir;

// Saves with Ctrl+S and waits until the file holds `want`.
bool savedAs(Session& s, const std::string& path, const std::string& want) {
  s.Send("\x13");
  return s.WaitFor([&] { return ReadFile(path) == want; });
}

TEST(Input, TypingArrowsPasteAndLoneEscape) {
  TempDir work;
  std::string file = work.Write("doc.txt", "");
  Options o;
  o.cwd = work.path();
  o.args = {"doc.txt"};
  Session s(o);
  ASSERT_TRUE(s.WaitReady()) << s.Dump();

  s.Send("héllo");
  s.Send("\x1b[D\x1b[D");  // two Left arrows
  s.Send("-");
  ASSERT_TRUE(savedAs(s, file, "hél-lo")) << ReadFile(file);

  // Ctrl+Left / Ctrl+Right with the modifier forms terminals send.
  s.Send("\x1b[1;5D<\x1b[1;5C>");
  ASSERT_TRUE(savedAs(s, file, "<hél-lo>")) << ReadFile(file);

  // A bracketed paste arrives whole, line breaks included, split over writes.
  s.Send("\x1b[200~line one\r\nline");
  s.Send(" two\x1b[201~");
  // A paste ends only at its end marker followed by a pause.
  ASSERT_TRUE(s.Settle(std::chrono::milliseconds(200)));
  ASSERT_TRUE(savedAs(s, file, "<hél-lo>line one\nline two")) << ReadFile(file);

  // Shift+Left twice selects "wo"; a lone Escape (delivered after the pause)
  // clears the selection, so the next letter is inserted, not typed over it.
  s.Send("\x1b[1;2D\x1b[1;2D");
  s.Send("\x1b");
  ASSERT_TRUE(s.Settle(std::chrono::milliseconds(100)));
  s.Send("!");
  ASSERT_TRUE(savedAs(s, file, "<hél-lo>line one\nline t!wo")) << ReadFile(file);
  s.Send("\x11");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Input, APasteIntoAPromptIsTextEvenWhenItNamesAFile) {
  const struct {
    const char* keys;  // what opens the prompt
    const char* title;  // what shows while it is open
  } prompts[] = {{"\x06", "Esc close"},
                 {"\x07", "Go to line"},
                 {"\x0f", "Quick open"},
                 {"\x14\x13", "Save as"}};
  for (const auto& p : prompts) {
    TempDir work;
    work.Write("README.md", "the readme\n");
    work.Write("notes.txt", "notes\n");
    Options o;
    o.cwd = work.path();
    o.args = {"notes.txt"};
    Session s(o);
    ASSERT_TRUE(s.WaitReady()) << s.Dump();
    s.Send(p.keys);
    ASSERT_TRUE(s.WaitForText(p.title)) << p.title << "\n" << s.Dump();
    s.Send("x");
    s.Send("\x1b[200~README.md\x1b[201~");
    EXPECT_TRUE(s.WaitForText("xREADME.md")) << p.title << "\n" << s.Dump();
    ASSERT_TRUE(s.Settle(std::chrono::milliseconds(200)));
    EXPECT_EQ(s.ScreenText().find("the readme"), std::string::npos) << p.title << "\n" << s.Dump();
    EXPECT_NE(s.ScreenText().find(p.title), std::string::npos) << "the prompt stays\n" << s.Dump();
  }
}

TEST(Settings, CreatedPrivateWithDefaultsOnFirstStart) {
  Session s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  std::string dir = s.Home() + "/.config/vok";
  struct stat st;
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir + "/settings.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = ReadFile(dir + "/settings.json");
  EXPECT_EQ(text.rfind("{\n  \"settingsVersion\": 2,\n", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  s.Send("\x11");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Settings, BrokenFileStopsStartWithItsMessage) {
  TempDir home;
  home.Write(".config/vok/settings.json", "{not json");
  Options o;
  o.env["HOME"] = home.path();
  o.env["XDG_CONFIG_HOME"] = home.path() + "/.config";
  Session s(o);
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_NE(s.Raw().find("settings"), std::string::npos) << s.Raw();
  EXPECT_EQ(ReadFile(home.path() + "/.config/vok/settings.json"), "{not json");
}

}  // namespace
