#include "terminal/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/utf8.h"
#include "textwidth/textwidth.h"

namespace {

using terminal::Clip;
using terminal::ClipMiddle;
using terminal::ClipTail;
using terminal::Fill;
using terminal::SanitizeControls;

const std::string kDot = "\xC2\xB7";
const std::string kBad = "\xEF\xBF\xBD";
const std::string kEll = "\xE2\x80\xA6";
const std::string kHan1 = "\xE6\x97\xA5";  // two cells each
const std::string kHan2 = "\xE6\x9C\xAC";

std::string S(const char* s, size_t n) { return std::string(s, n); }

TEST(SanitizeControls, MapsControlsAndBadBytes) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {S("a\0b", 3), "ab"},
      {"a\tb", "a\tb"},
      {"\x1b[31mred", kDot + "[31mred"},
      {"\r\n\x7f", kDot + kDot + kDot},
      {"\xC3\xA9 " + kHan1 + " \xC2\xA0", "\xC3\xA9 " + kHan1 + " \xC2\xA0"},
      {kDot, kDot},
      // C1 controls: U+009B acts as CSI in some terminals, U+0085 is NEL.
      {"\xC2\x9B" "31m", kDot + "31m"},
      {"\xC2\x80\xC2\x85\xC2\x9F", kDot + kDot + kDot},
      // Bytes that are not UTF-8 never reach the terminal raw.
      {"a\xFF" "b", "a" + kBad + "b"},
      {"\x9B" "2J", kBad + "2J"},
      {"\xE6\x97", kBad + kBad},
      {"\xC0\xAF", kBad + kBad},
  };
  for (const Case& tc : cases) {
    const std::string got = SanitizeControls(tc.in);
    EXPECT_EQ(got, tc.want) << tc.in;
    EXPECT_TRUE(base::IsValidUtf8(got));
    EXPECT_EQ(SanitizeControls(got), got) << "not idempotent for " << tc.in;
  }
}

struct ClipCase {
  std::string in;
  int width;
  std::string want;
};

TEST(Clip, CutsTheEndWithAnEllipsis) {
  const ClipCase cases[] = {
      {"abcdef", 4, "abc" + kEll},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 5, "abcd" + kEll},
      {"abcdef", 1, kEll},
      {"abcdef", 0, ""},
      {"abcdef", -3, ""},
      {"", 3, ""},
      {kHan1 + kHan2, 3, kHan1 + kEll},
      {kHan1 + kHan2, 2, kEll},
      {kHan1 + kHan2, 4, kHan1 + kHan2},
      {"a" + kHan1 + "b", 3, "a" + kEll},  // the wide character would cross the cut
      {"a\tb", 10, "a  b"},                // tabs expand even when the text fits
      {"a\tb", 3, "a " + kEll},            // half a tab can be kept
      {S("a\0b", 3), 5, "ab"},
      {"a\x1b[0mb", 10, "a" + kDot + "[0mb"},
      {"a\xC2\x9B" "b", 10, "a" + kDot + "b"},
      {"a\xFF" "b", 10, "a" + kBad + "b"},
      {"abc\xCC\x81" "def", 4, "abc\xCC\x81" + kEll},  // a mark rides with its base
      {"ab\xCC\x81", 2, "ab\xCC\x81"},
  };
  for (const ClipCase& tc : cases) EXPECT_EQ(Clip(tc.in, tc.width), tc.want) << tc.in << " to " << tc.width;
}

TEST(ClipTail, CutsTheStart) {
  const ClipCase cases[] = {
      {"abcdef", 4, kEll + "def"},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 1, kEll},
      {"abcdef", 0, ""},
      {"a\tb", 3, "a\tb"},  // tabs stay, one cell each
      {"xy\tb", 3, kEll + "\tb"},
      {kHan1 + kHan2, 3, kEll + kHan2},
      {kHan1 + kHan2, 2, kEll},
      {"\xFF\xFF" "abc", 4, kEll + "abc"},
      {"/tmp/\x1b]0;x", 5, kEll + "]0;x"},
      {"/tmp/\x1b]0;x", 6, kEll + kDot + "]0;x"},
  };
  for (const ClipCase& tc : cases) EXPECT_EQ(ClipTail(tc.in, tc.width), tc.want) << tc.in << " to " << tc.width;
}

TEST(ClipMiddle, KeepsTheTail) {
  struct Case {
    std::string in;
    int width, tail;
    std::string want;
  };
  const Case cases[] = {
      {"abcdefghij", 7, 3, "abc" + kEll + "hij"},
      {"abcdefghij", 7, 6, "abcdef" + kEll},  // width < tail + 2 falls back to Clip
      {"abcdefghij", 7, 0, "abcdef" + kEll},
      {"abcdefghij", 10, 3, "abcdefghij"},
      {"abcdefghij", 0, 3, ""},
      {"abcdefghij", 5, 3, "a" + kEll + "hij"},
      {"ab\tcdefghij", 8, 3, "ab  " + kEll + "hij"},
      {"ab" + kHan1 + kHan2 + "xyz", 7, 3, "ab" + kEll + "xyz"},
      {"abcdef" + kHan1 + kHan2, 6, 3, "abc" + kEll + kHan2},  // the suffix holds one wide char
      {"abc\x1b" "def", 6, 2, "abc" + kEll + "ef"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(ClipMiddle(tc.in, tc.width, tc.tail), tc.want) << tc.in << " to " << tc.width << "/" << tc.tail;
  }
}

TEST(FitMessage, APathGivesWayBeforeTheReason) {
  const std::string path = "/home/me/" + std::string(200, 'L') + "/notes.txt";
  const std::string name(255, 'N');
  struct Case {
    std::string in;
    int width;
    std::string want;
  };
  const Case cases[] = {
      {"Saved notes.txt", 40, "Saved notes.txt"},
      {"Create failed: open " + path + ": Permission denied", 60,
       "Create failed: open /home/me/LL" + kEll + "notes.txt: Permission denied"},
      // Without a "/" the widest word gives way.
      {"Duplicate failed: " + name + " copy: File name too long", 50,
       "Duplicate failed: NNN" + kEll + "NNN copy: File name too long"},
      // The path before a path-less long word is still the one cut.
      {"Save failed: /a/" + name + " " + std::string(20, 'w') + " end", 60,
       "Save failed: /a/NNNNNNNN" + kEll + "NNNNNNNNNN " + std::string(20, 'w') + " end"},
      // When even the shortest path leaves no room, the end is cut.
      {"Save failed: " + path + ": Permission denied", 20, "Save failed: /ho" + kEll + "xt" + kEll},
      {"x", 0, ""},
  };
  for (const Case& tc : cases) {
    const std::string got = terminal::FitMessage(tc.in, tc.width);
    EXPECT_EQ(got, tc.want) << tc.in.substr(0, 40) << " to " << tc.width;
    EXPECT_LE(textwidth::StringWidth(got), tc.width);
  }
}

TEST(Fill, PadsToTheWidth) {
  EXPECT_EQ(Fill("ab", 5), "ab   ");
  EXPECT_EQ(Fill("abcdef", 4), "abc" + kEll);
  EXPECT_EQ(Fill(kHan1 + kHan2, 3), kHan1 + kEll);
  EXPECT_EQ(Fill(kHan1 + kHan2, 2), kEll + " ");
  EXPECT_EQ(Fill("ab", 0), "");
  EXPECT_EQ(Fill("a\tb", 6), "a  b  ");
}

// Clip builds its result lazily and takes ASCII a run at a time; it must give
// exactly what the rules give when applied step by step.
std::string clipByTheRules(const std::string& text, int width) {
  std::string s;
  for (char ch : SanitizeControls(text)) {
    if (ch == '\t') {
      s += "  ";
    } else {
      s += ch;
    }
  }
  if (width < 1) return "";
  if (textwidth::StringWidth(s) <= width) return s;
  std::string out;
  int cells = 0;
  for (size_t i = 0; i < s.size();) {
    const base::Decoded d = base::Decode(std::string_view(s).substr(i));
    const int w = textwidth::RuneWidth(d.rune);
    if (cells + w > width - 1) break;
    cells += w;
    out.append(s, i, static_cast<size_t>(d.size));
    i += static_cast<size_t>(d.size);
  }
  return out + kEll;
}

TEST(Clip, AgreesWithTheRulesOnMixedText) {
  const std::string pieces[] = {"a", "bc", "\t", std::string(1, '\0'), "\x1b", "\xC3\xA9", kHan1, "\xCC\x81",
                                "\xFF", "\xC2\x9B", "\xF0\x9F\x98\x80", "hello world"};
  std::mt19937 rng(11);
  for (int iter = 0; iter < 5000; ++iter) {
    std::string s;
    const int n = static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    const int width = static_cast<int>(rng() % 24) - 1;
    const std::string got = Clip(s, width);
    ASSERT_EQ(got, clipByTheRules(s, width)) << s << " to " << width;
    ASSERT_LE(textwidth::StringWidth(got), std::max(width, 0));
  }
}

TEST(StripANSI, RemovesOwnColourAndCursorSequences) {
  EXPECT_EQ(terminal::StripANSI("\x1b[38;2;1;2;3mred\x1b[0m plain"), "red plain");
  EXPECT_EQ(terminal::StripANSI("\x1b[2J\x1b[1;1Hx\x1b[K"), "x");
  EXPECT_EQ(terminal::StripANSI("no escapes"), "no escapes");
  // Only the sequences the program writes itself are known.
  EXPECT_EQ(terminal::StripANSI("\x1b[?25l\x1b]0;t\a"), "\x1b[?25l\x1b]0;t\a");
}

TEST(CutStyled, CutsTheTextAndKeepsTheSequencesBeforeTheCut) {
  struct Case {
    std::string text;
    int64_t width;
    std::string want;
    int64_t cells;
  };
  const std::string red = "\x1b[38;2;1;2;3m", reset = "\x1b[0m";
  const Case cases[] = {
      {red + "abc" + reset + "def", 4, red + "abc" + reset + "d", 4},
      {red + "abc" + reset, 3, red + "abc" + reset, 3},  // a sequence at the cut is kept
      {"ab", 10, "ab", 2},
      {"a" + kHan1 + "b", 2, "a", 1},  // a wide character that does not fit is left out
      {kHan1 + kHan2, 4, kHan1 + kHan2, 4},
      {red + "x", 0, red, 0},
  };
  for (const Case& c : cases) {
    int64_t cells = -1;
    EXPECT_EQ(terminal::CutStyled(c.text, c.width, &cells), c.want) << c.text << " @" << c.width;
    EXPECT_EQ(cells, c.cells) << c.text;
  }
}

TEST(SetTitle, DropsEverythingThatCouldEndTheSequence) {
  EXPECT_EQ(terminal::SetTitle("notes.md"), "\x1b]0;notes.md\a");
  EXPECT_EQ(terminal::SetTitle("a\x07" "b\x1b\\c\x7f\td\n"), "\x1b]0;ab\\cd\a");
  EXPECT_EQ(terminal::SetTitle("caf\xC3\xA9 " + kHan1), "\x1b]0;caf\xC3\xA9 " + kHan1 + "\a");
  // U+009C is a string terminator in terminals that honour C1 controls.
  EXPECT_EQ(terminal::SetTitle("a\xC2\x9C" "b\xC2\x9B" "c"), "\x1b]0;abc\a");
  EXPECT_EQ(terminal::SetTitle("a\x9C" "b"), "\x1b]0;a" + kBad + "b\a");
}

TEST(MoveTo, FormatsRowAndColumn) {
  EXPECT_EQ(terminal::MoveTo(1, 1), "\x1b[1;1H");
  EXPECT_EQ(terminal::MoveTo(24, 132), "\x1b[24;132H");
}

}  // namespace
