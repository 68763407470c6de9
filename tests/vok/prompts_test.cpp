// The prompts as the shell wires them: quick open over the workspace index,
// find and replace, save as, and the theme menu keys.
#include <algorithm>

#include "overlays/overlays.h"
#include "terminal/theme.h"
#include "vok/fixture.h"

namespace vok::testing {
namespace {

TEST_F(AppTest, QuickOpenListsTheBestMatchesAndOpensOne) {
  writeFile(path("src/render.cpp"), "r");
  writeFile(path("src/reader.h"), "h");
  writeFile(path("docs/readme.md"), "m");
  writeFile(path(".hidden/readme.md"), "hidden");
  for (int i = 0; i < 10; ++i) writeFile(path("many/r" + std::to_string(i) + ".txt"), "x");
  type("\x0f");  // Ctrl+O, no tab open
  ASSERT_EQ(st().Mode, app::mode::kOpen);
  EXPECT_EQ(st().PromptTitle, "Quick open · 0 files indexed so far") << "the walk runs on";
  ASSERT_TRUE(awaitPromptWork([&] { return app->fileIndexReady; }));
  EXPECT_EQ(st().PromptTitle, "Quick open");
  EXPECT_TRUE(st().Results.empty()) << "an empty prompt lists nothing";
  type("r");
  EXPECT_EQ(st().Results.size(), overlays::kMaxOpenResults);
  type("eadme");
  ASSERT_EQ(st().Results.size(), 1u) << "dot folders stay out of the index";
  EXPECT_EQ(st().Results[0].Rel, "docs/readme.md");
  type("\x7f\x7f\x7f\x7f\x7f\x1b[B");  // back to "r", second result
  type("\r");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  ASSERT_EQ(st().Tabs.size(), 1u);
  EXPECT_TRUE(app->fileIndexReady);

  type("x\x13");  // a save drops the index so that new files show up
  EXPECT_FALSE(app->fileIndexReady);
  writeFile(path("fresh-file.txt"), "");
  type("\x0f" "fresh");  // typed before the walk is done: the list fills in after
  ASSERT_TRUE(awaitPromptWork([&] { return app->fileIndexReady; }));
  ASSERT_FALSE(st().Results.empty());
  EXPECT_EQ(st().Results[0].Rel, "fresh-file.txt");
  type("\x1b");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
}

TEST_F(AppTest, ClosingQuickOpenStopsTheWalkAndLeavesNoHalfIndex) {
  for (int i = 0; i < 3000; ++i) writeFile(path("d" + std::to_string(i % 30) + "/f" + std::to_string(i)), "");
  type("\x0f");
  ASSERT_TRUE(app->overlaysNow().Indexing());
  type("\x1b");
  EXPECT_FALSE(app->overlaysNow().Indexing());
  EXPECT_TRUE(st().Files.empty());
  EXPECT_FALSE(app->fileIndexReady);
  app->takePromptWork();  // whatever the walk handed over before it stopped is dropped
  EXPECT_TRUE(st().Files.empty());
  type("\x0f");
  ASSERT_TRUE(awaitPromptWork([&] { return app->fileIndexReady; }));
  EXPECT_EQ(st().Files.size(), 3000u) << "the next quick open walks again";
}

TEST_F(AppTest, QuickOpenShowsTheListItHasAtOnceAndTheWalkCorrectsIt) {
  writeFile(path("going.txt"), "");
  writeFile(path("a/stays.txt"), "");
  type("\x0f");
  ASSERT_TRUE(awaitPromptWork([&] { return app->fileIndexReady; }));
  type("\x1b");

  // Changes nobody told vok about.
  std::filesystem::remove(path("going.txt"));
  writeFile(path("a/b/new.txt"), "");
  type("\x0f" "t");
  auto rels = [&] {
    std::vector<std::string> out;
    for (const app::Result& r : st().Results) out.push_back(r.Rel);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(rels(), (std::vector<std::string>{"a/stays.txt", "going.txt"})) << "before the walk has news";
  ASSERT_TRUE(awaitPromptWork([&] { return app->fileIndexReady; }));
  EXPECT_EQ(rels(), (std::vector<std::string>{"a/b/new.txt", "a/stays.txt"}));
  ASSERT_EQ(st().Files.size(), 2u);
  EXPECT_EQ(st().Files[0].Rel, "a/b/new.txt");
  EXPECT_EQ(st().Files[1].Rel, "a/stays.txt");

  // A walk cut short leaves the whole list, not half of one.
  type("\x1b");
  type("\x0f");
  type("\x1b");
  EXPECT_EQ(st().Files.size(), 2u);
}

TEST_F(AppTest, FindCyclesAndReplaceAllReportsTheCount) {
  writeFile(path("t.txt"), "a x a\ny a");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  type("\x06" "a");  // Ctrl+F
  ASSERT_EQ(st().Mode, app::mode::kFind);
  ASSERT_EQ(st().FindTotal, 3);
  EXPECT_EQ(st().ResultIndex, 0);
  type("\r");
  EXPECT_EQ(st().ResultIndex, 1);
  EXPECT_EQ(buf().Col, 4);
  type("\r\r");
  EXPECT_EQ(st().ResultIndex, 0) << "next after the last wraps to the first";
  type("\x1b[A");
  EXPECT_EQ(st().ResultIndex, 2);
  EXPECT_EQ(buf().Row, 1);
  type("\x1b");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(st().FindCurrent.Length, 0);

  type("\x12" "a\tbb");  // Ctrl+R, search "a", Tab to the replace field
  EXPECT_EQ(st().FindReplace, "bb");
  type("\x1b[13;5u");  // Ctrl+Enter: replace all
  EXPECT_EQ(st().Message, "Replaced 3 occurrences");
  EXPECT_EQ(buf().Text(), "bb x bb\ny bb");
}

TEST_F(AppTest, FindSeedsFromAOneLineSelection) {
  writeFile(path("t.txt"), "alpha beta\nbeta");
  ASSERT_TRUE(app->tabs.openFile(path("t.txt")));
  type("\x1b[1;2C\x1b[1;2C\x1b[1;2C\x1b[1;2C\x1b[1;2C");  // Shift+Right ×5
  type("\x06");
  EXPECT_EQ(st().Prompt, "alpha");
  type("\x1b");
  type("\x01\x06");  // select all spans lines: starts empty
  EXPECT_EQ(st().Prompt, "");
}

TEST_F(AppTest, SaveAsOntoAnExistingFileAsksOnce) {
  writeFile(path("exists.txt"), "old");
  type("\x14" "draft\x13");  // Ctrl+T, text, Ctrl+S on an untitled tab
  ASSERT_EQ(st().Mode, app::mode::kSaveAs);
  EXPECT_EQ(st().Prompt, root + "/work/");
  type("exists.txt\r");
  EXPECT_EQ(st().Message, "exists.txt exists — press Enter again to replace it");
  EXPECT_EQ(readFile(path("exists.txt")), "old");
  EXPECT_EQ(st().Mode, app::mode::kSaveAs);
  type("\r");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(readFile(path("exists.txt")), "draft");
  EXPECT_EQ(st().Message, "Saved exists.txt");
  EXPECT_EQ(buf().Filename, path("exists.txt"));
  EXPECT_FALSE(buf().Dirty);
}

TEST_F(AppTest, ThemeMenuPreviewsAndEscapeRestores) {
  const std::string before = terminal::Current().Name;
  app->overlaysNow().ShowThemeMenu();
  ASSERT_EQ(st().Mode, app::mode::kTheme);
  type("\x1b[B");
  EXPECT_NE(terminal::Current().Name, before) << "moving the selection previews the theme";
  type("\x1b");
  EXPECT_EQ(st().Mode, app::mode::kNormal);
  EXPECT_EQ(terminal::Current().Name, before);
}

}  // namespace
}  // namespace vok::testing
