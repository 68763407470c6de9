/*
 * Drives the prompt overlay through a Harness. A test indexes files into the shared state, opens a
 * mode with ShowPrompt, types or presses keys, then reads Mode, Prompt, Results and ResultIndex
 * back. Files go in before anything is typed, because the results come from them. Enter on a
 * result leads to the harness's open hook, which records the attempt and reports success or
 * failure as openSucceeds says.
 */
#include <gtest/gtest.h>

#include "editor/search.h"
#include "overlays/fixture.h"

namespace overlays_test {
namespace {

// Keeps the order of the results, so comparing the returned list checks the ranking as well as the
// content.
std::vector<std::string> rels(const std::vector<app::Result>& results) {
  std::vector<std::string> out;
  for (const auto& r : results) out.push_back(r.Rel);
  return out;
}

// "a.txt" is stored as {"/ws/a.txt", "a.txt"}: the full path to open and the relative name to
// match and show.
void index(Harness& h, const std::vector<std::string>& files) {
  for (const auto& f : files) h.state.Files.push_back({"/ws/" + f, f});
}

TEST(QuickOpen, EmptyPromptListsNothing) {
  Harness h;
  index(h, {"a.txt", "b.txt"});
  h.ovl->ShowPrompt(app::mode::kOpen, "Quick open");
  EXPECT_EQ(h.state.Mode, app::mode::kOpen);
  EXPECT_EQ(h.state.PromptTitle, "Quick open");
  EXPECT_TRUE(h.state.Results.empty());
}

TEST(QuickOpen, BestEightByScoreWithTiesInIndexOrder) {
  Harness h;
  // Ten equal-scoring names, each with "m" after a separator, and two that
  // score higher because their "m" starts the path.
  std::vector<std::string> files;
  // d0/m.txt to d9/m.txt tie. With the two better names there are twelve matches, so the limit of
  // eight cuts off d6 to d9.
  for (int i = 0; i < 10; ++i) files.push_back("d" + std::to_string(i) + "/m.txt");
  files.push_back("zzz.txt");  // no "m": left out
  files.push_back("m1.c");
  files.push_back("m2.c");
  index(h, files);
  h.ovl->ShowPrompt(app::mode::kOpen, "Quick open");
  h.Type("m");
  ASSERT_EQ(h.state.Results.size(), 8u);
  EXPECT_EQ(rels(h.state.Results),
            (std::vector<std::string>{"m1.c", "m2.c", "d0/m.txt", "d1/m.txt", "d2/m.txt",
                                      "d3/m.txt", "d4/m.txt", "d5/m.txt"}));
  EXPECT_EQ(h.state.Results[0].Path, "/ws/m1.c");
  EXPECT_DOUBLE_EQ(h.state.Results[0].Score, editor::FuzzyMatch("m", "m1.c"));
  for (size_t i = 1; i < h.state.Results.size(); ++i) {
    EXPECT_GE(h.state.Results[i - 1].Score, h.state.Results[i].Score);
  }
}

TEST(QuickOpen, SelectionMovesWithinResultsAndEnterOpens) {
  Harness h;
  index(h, {"alpha.txt", "beta.txt", "gamma.txt"});
  h.ovl->ShowPrompt(app::mode::kOpen, "Quick open");
  h.Type("a");
  const auto n = static_cast<int64_t>(h.state.Results.size());
  ASSERT_EQ(n, 3);
  // Up on the first entry must stay there instead of wrapping, and five downs over three results
  // must stop at index 2.
  h.Press("up");
  EXPECT_EQ(h.state.ResultIndex, 0);
  for (int i = 0; i < 5; ++i) h.Press("down");
  EXPECT_EQ(h.state.ResultIndex, n - 1);

  h.openSucceeds = false;
  h.Press("enter");
  EXPECT_EQ(h.state.Mode, app::mode::kOpen) << "a file that does not open leaves the prompt open";
  h.openSucceeds = true;
  h.Press("enter");
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
  // The refused attempt is recorded too, so opened[1] belongs to the second Enter.
  ASSERT_EQ(h.opened.size(), 2u);
  EXPECT_EQ(h.opened[1], h.state.Results[static_cast<size_t>(n - 1)].Path);
}

TEST(QuickOpen, NarrowingClampsTheSelectionAndBackspaceWidens) {
  Harness h;
  index(h, {"ab.txt", "ac.txt", "ad.txt"});
  h.ovl->ShowPrompt(app::mode::kOpen, "Quick open");
  h.Type("a");
  h.Press("down");
  h.Press("down");
  EXPECT_EQ(h.state.ResultIndex, 2);
  // "ac" leaves one result while index 2 is selected. Without the clamp to 0, Enter would read
  // past the end of the list.
  h.Type("c");
  EXPECT_EQ(rels(h.state.Results), (std::vector<std::string>{"ac.txt"}));
  EXPECT_EQ(h.state.ResultIndex, 0);
  h.Press("backspace");
  EXPECT_EQ(h.state.Prompt, "a");
  EXPECT_EQ(h.state.Results.size(), 3u);
  h.Press("enter");  // no result selected past the end: index 0 is valid
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
}

TEST(QuickOpen, EnterWithoutResultsDoesNothing) {
  Harness h;
  index(h, {"a.txt"});
  h.ovl->ShowPrompt(app::mode::kOpen, "Quick open");
  h.Type("q");
  h.Press("enter");
  EXPECT_EQ(h.state.Mode, app::mode::kOpen);
  EXPECT_TRUE(h.opened.empty());
}

// The prompts whose Enter the application handles ("goto",
// "document-password", "document-export") only get their text edited here.
TEST(PlainPrompts, TextAndBackspaceEditTheInputEnterIsLeftAlone) {
  for (app::InputMode mode : {app::mode::kGoto, app::mode::kDocumentPassword, app::mode::kDocumentExport}) {
    SCOPED_TRACE(mode);
    Harness h;
    // A result put in beforehand shows whether ShowPrompt rebuilds the list for these modes.
    h.state.Results = {{"/x", "x", 1}};
    h.ovl->ShowPrompt(mode, "Title");
    EXPECT_EQ(h.state.Results.size(), 1u) << "other modes keep the result list as it is";
    h.Type("12é");
    // "é" takes two bytes in UTF-8, and a single backspace must remove both to leave "12".
    h.Press("backspace");
    h.Press("up");
    h.Press("tab");
    h.Press("enter");
    EXPECT_EQ(h.state.Prompt, "12");
    EXPECT_EQ(h.state.Mode, mode);
    EXPECT_EQ(h.saves, 0);
    h.Press("escape");
    EXPECT_EQ(h.state.Mode, app::mode::kNormal);
  }
}

TEST(DropLastRune, RemovesOneCodePoint) {
  // Broken UTF-8 loses one byte at a time: the cut-off sequence "\xe2\x82" gives up only its last
  // byte. An empty string stays empty.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""}, {"ab", "a"}, {"aé", "a"}, {"a😀", "a"}, {"a\xff", "a"}, {"a\xe2\x82", "a\xe2"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    overlays::DropLastRune(s);
    EXPECT_EQ(s, c.want) << c.in;
  }
}

}  // namespace
}  // namespace overlays_test
