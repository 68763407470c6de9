// The toolbar menus as a keyboard user reaches them: up the focus ladder to
// the settings menu, along the toolbar, and a row chosen with Enter.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;

// Twice up the ladder reaches the settings menu from the editor, the tab
// strip, the explorer or an empty window alike.
std::string toolbarMenu(int right) {
  std::string keys = "\x1b[1;7A\x1b[1;7A";
  for (int i = 0; i < right; ++i) keys += kRight;
  return keys;
}

// The first text row shows exactly this line after its line number.
bool firstLineIs(Session& s, const std::string& text) {
  return s.WaitFor([&] {
    const std::string row = s.Row(2);
    return row.size() > text.size() && row.compare(row.size() - text.size() - 1, std::string::npos,
                                                   " " + text) == 0;
  });
}

Options inFolder(const TempDir& work, std::vector<std::string> args = {}) {
  Options o;
  o.cwd = work.path();
  o.args = std::move(args);
  return o;
}

TEST(Menus, ElevenClosesAndReopensFromTheFileMenu) {
  TempDir work;
  Session s(inFolder(work));
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  for (int i = 0; i <= 10; ++i) {
    s.Send(std::string(kCtrlT) + "t" + std::to_string(i) + kCtrlW + kCtrlW);
  }
  ASSERT_TRUE(s.WaitForText("VOK is Vokapad")) << s.Dump();

  s.Send(toolbarMenu(1));
  ASSERT_TRUE(s.WaitForText("Reopen closed tab")) << s.Dump();
  s.Send(std::string(kUp) + kEnter);  // up wraps to the last row
  ASSERT_TRUE(firstLineIs(s, "t10")) << s.Dump();
  for (int i = 9; i >= 1; --i) s.Send(toolbarMenu(1) + kUp + kEnter);
  ASSERT_TRUE(firstLineIs(s, "t1")) << s.Dump();
  s.Send(toolbarMenu(1) + kUp + kEnter);
  EXPECT_TRUE(s.WaitForText("No recently closed tab")) << s.Dump();
}

TEST(Menus, DotFilesToggleFromTheViewMenu) {
  TempDir work;
  work.Write(".hidden", "");
  work.Write("shown.txt", "");
  Session s(inFolder(work, {"."}));
  ASSERT_TRUE(s.WaitForText("shown.txt")) << s.Dump();
  EXPECT_EQ(s.ScreenText().find(".hidden"), std::string::npos);

  s.Send(toolbarMenu(3));
  ASSERT_TRUE(s.WaitForText("○ Toggle Dot Files")) << s.Dump();
  s.Send(std::string(kDown) + kEnter);
  ASSERT_TRUE(s.WaitForText("Dotfiles shown")) << s.Dump();
  EXPECT_TRUE(s.WaitForText(".hidden")) << s.Dump();

  s.Send(toolbarMenu(3));
  ASSERT_TRUE(s.WaitForText("◉ Toggle Dot Files")) << s.Dump();
}

}  // namespace
