/*
 * Drives the find and replace prompt through the same key handling the user reaches, then checks
 * the state, the cursor and the text. ShowFind or ShowPrompt opens the prompt and fixes the origin
 * of the search; typed keys change the query and search again from there, and other keys step
 * through the matches or replace them. Small texts have their results as soon as a key returns.
 * The last tests use a text large enough for the search thread, where FindTotal is -1 until
 * AwaitCount has applied the results.
 */
#include <gtest/gtest.h>

#include "overlays/fixture.h"

namespace overlays_test {
namespace {

editor::Position cursor(const Harness& h) {
  return {h.buffer->Row, h.buffer->Col};
}

// The generic prompt call ends up in the find prompt, which uses its own title, "Find". The origin
// is the start of the selection, (1,0), although the cursor stood at (1,3); starting from the
// cursor would miss the selected word itself.
TEST(Find, OneLineSelectionSeedsTheQueryAndTheOrigin) {
  Harness h("one two\ntwo one\n");
  h.buffer->Row = 1;
  h.buffer->Col = 0;
  h.buffer->BeginSelection();
  h.buffer->Col = 3;  // "two" on line 1 selected
  h.ovl->ShowPrompt(app::mode::kFind, "Find in file");
  EXPECT_EQ(h.state.Mode, app::mode::kFind);
  EXPECT_EQ(h.state.PromptTitle, "Find");
  EXPECT_EQ(h.state.Prompt, "two");
  EXPECT_EQ(h.state.FindOrigin, (editor::Position{1, 0}));
  EXPECT_FALSE(h.buffer->HasSelection());
  ASSERT_EQ(h.state.FindTotal, 2);
  EXPECT_EQ(h.state.ResultIndex, 1) << "the search starts at the selection, not at the top";
  EXPECT_EQ(h.state.FindCurrent, (editor::Match{1, 0, 3}));
  EXPECT_EQ(cursor(h), (editor::Position{1, 0}));
}

// The query stays empty, but the origin is still the start of the selection, (0,0), and not the
// cursor at (1,1).
TEST(Find, SelectionOverSeveralLinesStartsEmpty) {
  Harness h("one\ntwo\n");
  h.buffer->BeginSelection();
  h.buffer->Row = 1;
  h.buffer->Col = 1;
  h.ovl->ShowFind(true);
  EXPECT_EQ(h.state.Prompt, "");
  EXPECT_TRUE(h.state.FindExpanded);
  EXPECT_EQ(h.state.FindField, app::FindFocus::kFind);
  EXPECT_EQ(h.state.FindOrigin, (editor::Position{0, 0}));
  EXPECT_EQ(h.state.FindTotal, 0);
}

// "a" occurs at (0,0), (1,1) and (2,0). Each change of the query searches from the origin (1,2)
// again, not from the match reached before, so removing the "q" leads back to (2,0).
TEST(Find, TypingSearchesFromTheOriginAndNoMatchReturnsThere) {
  Harness h("abc\nxab\nab\n");
  h.buffer->Row = 1;
  h.buffer->Col = 2;
  h.ovl->ShowFind(false);
  h.Type("a");
  EXPECT_EQ(h.state.ResultIndex, 2);  // (2,0): the first at or after (1,2)
  EXPECT_EQ(cursor(h), (editor::Position{2, 0}));
  h.Type("bq");
  EXPECT_EQ(h.state.FindTotal, 0);
  EXPECT_EQ(h.state.FindCurrent.Length, 0);
  EXPECT_EQ(h.state.ResultIndex, -1);
  EXPECT_EQ(cursor(h), (editor::Position{1, 2}));
  h.Press("backspace");
  EXPECT_EQ(h.state.FindTotal, 3);
  EXPECT_EQ(cursor(h), (editor::Position{2, 0}));
}

TEST(Find, NextAndPreviousWrapAround) {
  Harness h("x\nx\nx\n");
  h.ovl->ShowFind(false);
  h.Type("x");
  ASSERT_EQ(h.state.ResultIndex, 0);
  struct Step {
    const char* key;
    int64_t want;
  } steps[] = {{"up", 2},    {"down", 0}, {"enter", 1},      {"right", 2},
               {"enter", 0}, {"left", 2}, {"shift-enter", 1}};
  for (const auto& s : steps) {
    h.Press(s.key);
    EXPECT_EQ(h.state.ResultIndex, s.want) << s.key;
    // Each line holds one match, so the row equals the match's index.
    EXPECT_EQ(h.buffer->Row, s.want) << s.key;
  }
  // An index outside the list wraps as well: with three matches, -1 means the last and 3 the
  // first.
  h.ovl->FocusFindMatch(-1);
  EXPECT_EQ(h.state.ResultIndex, 2);
  h.ovl->FocusFindMatch(3);
  EXPECT_EQ(h.state.ResultIndex, 0);
}

TEST(Find, ReplaceAllCountsAndIsOneUndoStep) {
  struct Case {
    std::string text, query, with, result, message;
  } cases[] = {
      {"a a", "a", "bb", "bb bb", "Replaced 2 occurrences"},
      {"a b", "a", "c", "c b", "Replaced 1 occurrence"},
  };
  for (const auto& c : cases) {
    Harness h(c.text);
    h.ovl->ShowFind(true);
    h.Type(c.query);
    h.Press("tab");
    EXPECT_EQ(h.state.FindField, app::FindFocus::kReplace);
    // The extra "x" is typed and deleted again to prove that backspace acts on the field with the
    // focus.
    h.Type(c.with + "x");
    h.Press("backspace");  // edits the replacement, not the query
    EXPECT_EQ(h.state.FindReplace, c.with);
    EXPECT_EQ(h.state.Prompt, c.query);
    // Taken just before the replacement, so that both changes in "a a" have to add up to a single
    // step.
    const size_t depth = h.buffer->UndoDepth();
    h.Press("ctrl-enter");
    EXPECT_EQ(LinesOf(*h.buffer)[0], c.result);
    EXPECT_EQ(h.state.Message, c.message);
    EXPECT_EQ(h.buffer->UndoDepth(), depth + 1);
    EXPECT_EQ(h.state.FindTotal, 0) << "matches follow the new text";
    ASSERT_TRUE(h.buffer->Undo());
    EXPECT_EQ(LinesOf(*h.buffer)[0], c.text);
  }
}

// The focus is still on the query here, so ctrl-enter works from that field too. Without a match
// it must not leave an empty undo step behind.
TEST(Find, ReplaceAllWithNothingToReplaceSaysNothing) {
  Harness h("abc");
  h.ovl->ShowFind(true);
  h.Type("z");
  h.Press("ctrl-enter");
  EXPECT_EQ(h.state.Message, "");
  EXPECT_EQ(h.buffer->UndoDepth(), 0u);
}

// With the focus on the replacement, enter replaces the current match instead of stepping to the
// next. "foo" becomes "x", two columns shorter, so the second match moves from column 4 to 2 and
// becomes number 0 of the two that remain.
TEST(Find, ReplaceOneMovesToTheNextMatch) {
  Harness h("foo foo\nfoo\n");
  h.ovl->ShowFind(true);
  h.Type("foo");
  h.Press("ctrl-h");
  h.Type("x");
  h.Press("enter");
  EXPECT_EQ(LinesOf(*h.buffer)[0], "x foo");
  ASSERT_EQ(h.state.FindTotal, 2);
  EXPECT_EQ(h.state.ResultIndex, 0);
  EXPECT_EQ(h.state.FindCurrent, (editor::Match{0, 2, 3}));
  EXPECT_EQ(cursor(h), (editor::Position{0, 2}));
  h.Press("enter");
  h.Press("enter");
  EXPECT_EQ(LinesOf(*h.buffer), (std::vector<std::string>{"x x", "x", ""}));
  EXPECT_EQ(h.state.FindTotal, 0);
  h.Press("enter");  // nothing left: no change, no crash
  EXPECT_EQ(LinesOf(*h.buffer)[0], "x x");
}

TEST(Find, FieldKeysAndEscape) {
  Harness h("a");
  h.ovl->ShowFind(false);
  h.Press("ctrl-h");
  EXPECT_TRUE(h.state.FindExpanded);
  EXPECT_EQ(h.state.FindField, app::FindFocus::kReplace);
  h.Press("shift-tab");
  EXPECT_EQ(h.state.FindField, app::FindFocus::kFind);
  h.Press("tab");
  h.Press("ctrl-f");
  EXPECT_EQ(h.state.FindField, app::FindFocus::kFind);
  h.Type("a");
  // Put in by hand so that escape has something to clear.
  h.state.FindHits = {{app::FindAction::kClose, 3, 1, 1}};
  h.Press("escape");
  EXPECT_EQ(h.state.Mode, app::mode::kNormal);
  EXPECT_EQ(h.state.FindCurrent.Length, 0);
  EXPECT_TRUE(h.state.FindHits.empty());
}

TEST(Find, MatchesFollowEditsMadeBetweenSearches) {
  Harness h("ab ab");
  h.ovl->ShowFind(false);
  h.Type("ab");
  ASSERT_EQ(h.state.FindTotal, 2);
  h.buffer->Row = 0;
  h.buffer->Col = 5;
  h.buffer->InsertText(" ab");
  h.ovl->UpdateResults();
  EXPECT_EQ(h.state.FindTotal, 3);
  h.buffer->InsertText(" ab");
  // No UpdateResults call follows this second insertion, so the key itself has to notice the
  // change.
  h.Press("down");  // a step on a changed text searches it again first
  EXPECT_EQ(h.state.FindTotal, 4);
}

// The current match is centred in the body: 24 rows leave 21 body rows.
TEST(Find, FocusCentresTheMatch) {
  // The final newline adds an empty row, which makes 101 rows in all. The lines are far shorter
  // than the 80 columns, so with wrapping on, visual rows and text rows have the same numbers.
  std::string text;
  for (int i = 0; i < 100; ++i) text += (i == 50 || i == 98 ? "hit\n" : "line\n");
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    Harness h(text);
    h.config.WordWrap = wrap;
    // Set so that the test can see focusing a match attach the view to the cursor again.
    h.buffer->ScrollDetached = true;
    h.ovl->ShowFind(false);
    h.Type("hit");
    EXPECT_EQ(h.buffer->Row, 50);
    EXPECT_FALSE(h.buffer->ScrollDetached);
    // 21 body rows have 10 above the middle one, so row 50 is centred when the view starts at 50 -
    // 10 = 40.
    EXPECT_EQ(wrap ? h.buffer->ScrollVisual : h.buffer->ScrollRow, 40);
    h.Press("down");  // row 98: the view stops at the end of the text
    // Centring row 98 would start the view at 88, but the last full view starts at 101 - 21 = 80.
    EXPECT_EQ(wrap ? h.buffer->ScrollVisual : h.buffer->ScrollRow, 101 - 21);
  }
}

// The fold at row 0 covers the indented rows 1 and 2, and the match is on row 2.
TEST(Find, FocusOpensAFoldHidingTheMatch) {
  Harness h("top\n  inner\n  hit\nend\n");
  h.buffer->FoldedRows.insert(0);
  h.ovl->ShowFind(false);
  h.Type("hit");
  EXPECT_EQ(h.buffer->Row, 2);
  EXPECT_TRUE(h.buffer->FoldedRows.empty());
}

// A text above the inline size, with "needle" on every 1000th line from 500.
std::string bigText() {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    text += "line " + std::to_string(i) + (i % 1000 == 500 ? " needle " : " hay ") + std::string(30, 'x') + "\n";
  }
  return text;
}

TEST(FindOnTheSearchThread, KeysGoOnAndTheResultsComeWhenFound) {
  Harness h(bigText(), "/ws", true);
  ASSERT_GT(h.buffer->Lines.ByteSize(), overlays::kInlineSearchBytes);
  h.buffer->Row = 2000;
  h.ovl->ShowFind(false);
  h.Type("needle");
  EXPECT_EQ(h.state.FindTotal, -1) << "the key did not wait for the count";
  // Steps taken before the count is known are kept and applied to the result: down, down and up
  // add up to one step forward.
  h.Press("down");
  h.Press("down");
  h.Press("up");
  ASSERT_TRUE(h.AwaitCount());
  EXPECT_EQ(h.state.FindTotal, 40);
  // The nearest after line 2000 is line 2500 (number 2); one step on.
  EXPECT_EQ(h.state.ResultIndex, 3);
  EXPECT_EQ(h.state.FindCurrent, (editor::Match{3500, 10, 6}));
  EXPECT_EQ(cursor(h), (editor::Position{3500, 10}));
  h.Press("up");
  EXPECT_EQ(h.state.ResultIndex, 2) << "with the count known, steps are taken at once";
}

// The queries typed on the way, such as "needle", have 40 matches. If a result of theirs were
// applied late, the total or the cursor would show it; instead the cursor is at the origin.
TEST(FindOnTheSearchThread, OnlyTheLatestSearchLands) {
  Harness h(bigText(), "/ws", true);
  h.ovl->ShowFind(false);
  h.Type("needle");
  h.Press("backspace");
  h.Press("backspace");
  h.Type("xx");  // "needxx": nowhere
  ASSERT_TRUE(h.AwaitCount());
  EXPECT_EQ(h.state.FindTotal, 0);
  EXPECT_EQ(h.state.FindCurrent.Length, 0);
  EXPECT_EQ(cursor(h), (editor::Position{0, 0}));
}

TEST(FindOnTheSearchThread, AChangedTextIsSearchedAgain) {
  Harness h(bigText(), "/ws", true);
  h.ovl->ShowFind(false);
  h.Type("needle");
  h.buffer->Row = 0;
  h.buffer->Col = 0;
  // The insertion comes after the search was requested, so a count of the old text would give 40.
  // The new word at the origin makes it 41 and becomes the current match.
  h.buffer->InsertText("needle ");  // as a reload from disk would change it
  ASSERT_TRUE(h.AwaitCount());
  EXPECT_EQ(h.state.FindTotal, 41);
  EXPECT_EQ(h.state.FindCurrent, (editor::Match{0, 0, 6}));
}

}  // namespace
}  // namespace overlays_test
