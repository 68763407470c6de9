/*
 * Checks text search, match counting, replacing and fuzzy scoring with small fixed cases and
 * against a slow reference. The reference, plain(), lower-cases and compares code point by code
 * point; random texts go through it and through FindMatches or MatchIndex, and the results must be
 * equal. Positions are rows and code-point columns, not bytes. The replace tests work on a Buffer
 * and look at its cursor and undo depth too. The random generators have fixed seeds, so a failing
 * round comes back on the next run.
 */
#include "editor/search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace editor {
namespace {

using Lines = std::vector<std::string>;

TEST(FindMatches, Basics) {
  EXPECT_EQ(FindMatches(LineList{"aaaa"}, "aa"), (std::vector<Match>{{0, 0, 2}, {0, 2, 2}}));
  EXPECT_EQ(FindMatches(LineList{"foo", "FOO x fOo"}, "Foo"),
            (std::vector<Match>{{0, 0, 3}, {1, 0, 3}, {1, 6, 3}}));
  // Columns are code points: two accented letters before the match.
  EXPECT_EQ(FindMatches(LineList{"éÉx"}, "x"), (std::vector<Match>{{0, 2, 1}}));
  EXPECT_EQ(FindMatches(LineList{"ÉCOLE école"}, "éc"), (std::vector<Match>{{0, 0, 2}, {0, 6, 2}}));
  EXPECT_TRUE(FindMatches(LineList{"abc"}, "").empty());
  // The Kelvin sign lowers to an ASCII "k".
  EXPECT_EQ(FindMatches(LineList{"\xe2\x84\xaam"}, "km"), (std::vector<Match>{{0, 0, 2}}));
  // A match never runs over a line end, also where the lines are cut at "\r".
  EXPECT_TRUE(FindMatches(SplitLines(SharedText("xa\rbx")), "a\rb").empty());
  EXPECT_EQ(FindMatches(SplitLines(SharedText("ab\nab\n\nxab")), "AB"),
            (std::vector<Match>{{0, 0, 2}, {1, 0, 2}, {3, 1, 2}}));
  // An invalid byte is one column.
  EXPECT_EQ(FindMatches(LineList{"\xff" "ab"}, "B"), (std::vector<Match>{{0, 2, 1}}));
}

// Every match, found the plain way: lower-case every code point, compare at
// every column.
std::vector<Match> plain(const LineList& lines, std::string_view query) {
  std::vector<Match> out;
  std::vector<char32_t> q;
  for (size_t i = 0; i < query.size();) {
    const base::Decoded d = base::Decode(query.substr(i));
    q.push_back(base::LowerRune(d.rune));
    i += static_cast<size_t>(d.size);
  }
  // An empty query would match at every column and move a on by zero, so the loop below would
  // never end.
  if (q.empty()) return out;
  int64_t row = 0;
  for (std::string_view line : lines) {
    std::vector<char32_t> l;
    for (size_t i = 0; i < line.size();) {
      const base::Decoded d = base::Decode(line.substr(i));
      l.push_back(base::LowerRune(d.rune));
      i += static_cast<size_t>(d.size);
    }
    for (size_t a = 0; a + q.size() <= l.size();) {
      if (std::equal(q.begin(), q.end(), l.begin() + static_cast<std::ptrdiff_t>(a))) {
        out.push_back({row, static_cast<int64_t>(a), static_cast<int64_t>(q.size())});
        // Skips the whole match, so matches never overlap: for "aa" in "aaa" a goes from 0 to 2,
        // where 2 + 2 > 3 ends the scan with one match.
        a += q.size();
      } else {
        ++a;
      }
    }
    ++row;
  }
  return out;
}

// The byte-level fast path must agree with the plain code-point scan.
TEST(FindMatches, FastPathMatchesPlainScan) {
  std::mt19937 rng(11);
  // The Kelvin sign takes three bytes but lowers to the one-byte "k", so a match can differ in
  // byte length from its query; "\xff" is never valid UTF-8.
  const std::vector<std::string> alphabet = {"a", "A", "b", "B", "ab", " ", "é", "É", "\xe2\x84\xaa", "k", "K", "\xff"};
  bool asciiOnly = false;
  const std::vector<std::string> asciiAlphabet = {"a", "A", "b", "B", "ab", " ", "k", "K"};
  auto pick = [&](size_t n) {
    const auto& from = asciiOnly ? asciiAlphabet : alphabet;
    std::string s;
    for (size_t i = 0; i < n; ++i) s += from[rng() % from.size()];
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    asciiOnly = round % 2 == 0;
    Lines lines;
    for (int i = 0; i < 6; ++i) lines.push_back(pick(rng() % 30));
    const std::string query = pick(1 + rng() % 3);
    const LineList list(lines);
    ASSERT_EQ(FindMatches(list, query), plain(list, query)) << query;
    // Lines split from one text lie back to back and are searched as runs.
    std::string joined;
    for (const std::string& l : lines) joined += l + (rng() % 4 ? "\n" : "\r");
    const LineList split = SplitLines(SharedText(joined));
    // The reference runs on split, not on lines, because the two can differ: the last ending adds
    // an empty line, and a line ended by "\r" before an empty one ended by "\n" makes a single
    // "\r\n" break.
    ASSERT_EQ(FindMatches(split, query), plain(split, query)) << query;
  }
}

// The matches of the rows on screen, the count, the numbering and the n-th
// match must be those of the whole list, on texts of many chunks.
TEST(MatchIndex, AgreesWithTheWholeListOfMatches) {
  std::mt19937 rng(3);
  const std::vector<std::string> alphabet = {"a", "b", "ab", "aa", " ", "é", "\xe2\x84\xaa", "k", "\xff"};
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 6; ++round) {
    std::string joined;
    const int count = 300 + static_cast<int>(rng() % 1200);
    for (int i = 0; i < count; ++i) joined += (rng() % 50 == 0 ? pick(rng() % 400) : pick(rng() % 12)) + "\n";
    const LineList lines = SplitLines(SharedText(joined));
    for (const char* text : {"a", "aa", "ab", "ba", "K", "é", "b b", "aba"}) {
      const Query q(text);
      const std::vector<Match> all = plain(lines, text);
      const Position origin{static_cast<int64_t>(rng() % lines.size()), static_cast<int64_t>(rng() % 6)};
      // Collects what Count reports as nearest to origin: one call when there are matches, none
      // otherwise. Nearest is the first match at or after origin, or the first of all when none
      // follows.
      std::vector<Match> nearest;
      const std::optional<MatchIndex> idx =
          MatchIndex::Count(lines, q, origin, nullptr, [&](const Match& m) { nearest.push_back(m); });
      ASSERT_TRUE(idx.has_value());
      ASSERT_EQ(idx->Total(), static_cast<int64_t>(all.size())) << text;
      if (all.empty()) {
        EXPECT_TRUE(nearest.empty());
        continue;
      }
      ASSERT_EQ(nearest.size(), 1u) << text;
      EXPECT_EQ(nearest[0], all[static_cast<size_t>(FindMatchIndex(all, origin))]) << text;
      // Samples at most fifty matches at even steps: with 1000 the step is 1 + 20 = 21, which
      // gives 48.
      for (size_t i = 0; i < all.size(); i += 1 + all.size() / 50) {
        ASSERT_EQ(idx->Nth(q, static_cast<int64_t>(i)), all[i]) << text << " #" << i;
        // NumberAt counts the matches that start before the position: i at the match's own column,
        // i + 1 one column further on, even inside the match.
        EXPECT_EQ(idx->NumberAt(q, {all[i].Row, all[i].Col}), static_cast<int64_t>(i));
        EXPECT_EQ(idx->NumberAt(q, {all[i].Row, all[i].Col + 1}), static_cast<int64_t>(i) + 1);
      }
      // The matches of a window of columns, as the drawing asks for them.
      for (int w = 0; w < 20; ++w) {
        const int64_t row = static_cast<int64_t>(rng() % lines.size());
        const int64_t from = static_cast<int64_t>(rng() % 40);
        const int64_t to = from + 1 + static_cast<int64_t>(rng() % 30);
        std::vector<Match> want;
        for (const Match& m : all) {
          // The window is half open, and a match counts when only part of it shows: one on columns
          // 3 and 4 is in for from = 4 but out for from = 5.
          if (m.Row == row && m.Col < to && m.Col + m.Length > from) want.push_back(m);
        }
        std::vector<Match> got;
        q.InWindow(lines[static_cast<size_t>(row)], row, from, to, got);
        ASSERT_EQ(got, want) << text << " row " << row << " [" << from << ", " << to << ")";
      }
    }
  }
}

TEST(MatchIndex, StopsWhenCancelledAndCountsNothingForAnEmptyQuery) {
  const LineList lines = SplitLines(SharedText(std::string(100000, 'a')));
  std::atomic<bool> cancel{true};
  // The flag is set before the count starts, so no index comes back at all; an empty query or an
  // empty list gives an index with a total of 0 instead.
  EXPECT_FALSE(MatchIndex::Count(lines, Query("a"), {0, 0}, &cancel).has_value());
  EXPECT_EQ(MatchIndex::Count(lines, Query(""), {0, 0})->Total(), 0);
  EXPECT_EQ(MatchIndex::Count(LineList{}, Query("a"), {0, 0})->Total(), 0);
}

TEST(FindMatchIndex, WrapsToTheFirst) {
  const std::vector<Match> m = {{1, 5, 1}, {3, 0, 1}};
  // From {1, 6} the first match is already behind; from {4, 0} both are, so the search starts over
  // at 0. A match starting right at the position is taken.
  EXPECT_EQ(FindMatchIndex(m, {1, 6}), 1);
  EXPECT_EQ(FindMatchIndex(m, {4, 0}), 0);
  EXPECT_EQ(FindMatchIndex(m, {1, 5}), 0);
  EXPECT_EQ(FindMatchIndex({}, {0, 0}), -1);
}

TEST(Replace, ReplaceMatch) {
  auto b = NewBuffer("", "héllo world");
  b->SelectionAnchor = Position{0, 0};
  // The line has 11 code points, so 8 + 4 = 12 runs past its end; there is no row 1, and a length
  // of 0 replaces nothing. A refused match must leave no undo step.
  EXPECT_FALSE(b->ReplaceMatch({0, 8, 4}, "x"));
  EXPECT_FALSE(b->ReplaceMatch({1, 0, 1}, "x"));
  EXPECT_FALSE(b->ReplaceMatch({0, 0, 0}, "x"));
  EXPECT_EQ(b->UndoDepth(), 0u);
  EXPECT_TRUE(b->ReplaceMatch({0, 6, 5}, "thére"));
  EXPECT_EQ(b->Lines[0], "héllo thére");
  EXPECT_EQ(b->Col, 11);
  EXPECT_FALSE(b->SelectionAnchor.has_value());
  EXPECT_TRUE(b->Dirty);
}

TEST(Replace, ReplaceAllIsOneStep) {
  auto b = NewBuffer("", "foo foo\nbar foo");
  const std::vector<Match> m = FindMatches(b->Lines, "foo");
  EXPECT_EQ(b->ReplaceAllMatches(m, "x"), 3);
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"x x", "bar x"}));
  EXPECT_EQ(b->Row, 0);
  EXPECT_EQ(b->Col, 1);
  EXPECT_TRUE(b->Undo());
  EXPECT_EQ(b->Text(), "foo foo\nbar foo");
  EXPECT_FALSE(b->Undo());
}

TEST(Replace, ReplaceAllSkipsStaleMatchesButCountsThem) {
  auto b = NewBuffer("", "abcdef\nxy");
  // (1,1,5) runs past its line and is skipped; (5,0,1) is no line and is dropped.
  const std::vector<Match> m = {{0, 1, 2}, {1, 1, 5}, {0, 4, 1}, {5, 0, 1}};
  EXPECT_EQ(b->ReplaceAllMatches(m, "ü"), 3);
  // Both matches use columns of the original line, "bc" at 1 and "e" at 4, although replacing "bc"
  // makes the line one column shorter.
  EXPECT_EQ(b->Lines.ToVector(), (Lines{"aüdüf", "xy"}));
  EXPECT_EQ(b->Col, 2);
  EXPECT_EQ(b->ReplaceAllMatches({{0, -1, 1}}, "z"), 0);
}

TEST(Replace, ReplaceAllOfAQueryEqualsReplacingItsWholeList) {
  std::mt19937 rng(9);
  const std::vector<std::string> alphabet = {"a", "b", "ab", " ", "é", "É", "\xff", "\n"};
  for (int round = 0; round < 60; ++round) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += alphabet[rng() % alphabet.size()];
    for (const char* query : {"a", "ab", "é", "aa", "zz"}) {
      // Replacing with nothing can bring a new match together: "aabb" without its "ab" leaves
      // "ab", which must stay, since the list was made before.
      for (const char* with : {"", "xé", "\xff"}) {
        auto viaList = NewBuffer("", text);
        auto direct = NewBuffer("", text);
        const int64_t want = viaList->ReplaceAllMatches(FindMatches(viaList->Lines, query), with);
        ASSERT_EQ(direct->ReplaceAll(query, with), want) << query;
        ASSERT_EQ(direct->Text(), viaList->Text()) << query;
        EXPECT_EQ(direct->Row, viaList->Row);
        EXPECT_EQ(direct->Col, viaList->Col);
        EXPECT_EQ(direct->UndoDepth(), viaList->UndoDepth());
      }
    }
  }
}

// Each code point of the name costs 0.01, so "abc" alone gives -0.03, and "x_É" costs the same
// although it has four bytes. A letter found inside a word scores 1, one behind "/" or "_" scores
// 1 + 6, and -1 says that the query's letters do not occur in order.
TEST(FuzzyMatch, Scores) {
  EXPECT_DOUBLE_EQ(FuzzyMatch("ab", "ab"), 13.98);
  EXPECT_DOUBLE_EQ(FuzzyMatch("b", "a/b"), 6.97);
  EXPECT_DOUBLE_EQ(FuzzyMatch("ba", "ab"), -1);
  EXPECT_DOUBLE_EQ(FuzzyMatch("AB", "xaB"), 1 + 4 - 0.03);
  EXPECT_DOUBLE_EQ(FuzzyMatch("", "abc"), -0.03);
  EXPECT_DOUBLE_EQ(FuzzyMatch("é", "x_É"), 1 + 6 - 0.03);
  std::string longName(200, 'a');
  longName[100] = 'x';
  EXPECT_DOUBLE_EQ(FuzzyMatch("x", longName), 1 - 2.0);
}

}  // namespace
}  // namespace editor
