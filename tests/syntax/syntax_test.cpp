#include "syntax/syntax.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "syntax/grammars.h"
#include "syntax/language.h"
#include "syntax/languages.h"

namespace syntax {
namespace {

using editor::LineList;

const Language& lang(std::string_view ext) {
  const Language* l = LanguageForExtension(ext);
  EXPECT_NE(l, nullptr) << ext;
  return *l;
}

LineList linesOf(std::string_view text) { return editor::SplitLines(editor::SharedText(text)); }

// The kind at each byte of line `row` as one letter per byte: "." plain,
// k keyword, s string, c comment, n constant, f function or type, h heading,
// a code span.
std::string kinds(const Tree& tree, int64_t row) {
  const std::string_view line = tree.Lines()[static_cast<size_t>(row)];
  std::string out(line.size(), '.');
  static constexpr char kLetter[] = ".kscnfha";
  const std::vector<LineSpans> colours = tree.Colours(row, row + 1);
  for (const Span& s : colours.front()) {
    for (int64_t b = s.Begin; b < s.End; ++b) out[static_cast<size_t>(b)] = kLetter[static_cast<int>(s.Kind)];
  }
  return out;
}

// The kind of the first byte of `word` on line `row`.
char kindOf(const Tree& tree, int64_t row, std::string_view word) {
  const std::string_view line = tree.Lines()[static_cast<size_t>(row)];
  const size_t at = line.find(word);
  EXPECT_NE(at, std::string_view::npos) << word;
  return kinds(tree, row)[at];
}

std::shared_ptr<const Tree> parse(std::string_view ext, std::string_view text) {
  auto tree = Parse(lang(ext), linesOf(text));
  EXPECT_NE(tree, nullptr);
  return tree;
}

TEST(Languages, EveryGrammarLoadsAndItsQueryCompiles) {
  ASSERT_FALSE(Grammars().empty());
  for (const Grammar& g : Grammars()) {
    const Language* l = LanguageByGrammar(g.name);
    ASSERT_NE(l, nullptr) << g.name;
    EXPECT_GE(ts_language_version(l->ts()), 13u) << g.name;
    ASSERT_NE(l->query(), nullptr) << g.name << ": the highlight query does not compile";
    EXPECT_GT(ts_query_pattern_count(l->query()->query), 0u) << g.name;
  }
}

TEST(Languages, FileTypeByExtensionThenFirstLine) {
  struct Case {
    std::string_view name, firstLine, want;  // want: display name, or "" for none
  };
  const Case cases[] = {
      {"main.c", "", "C"},
      {"NOTES.MD", "", "Markdown"},
      {"archive.tar.js", "", "JavaScript"},
      {"dir.js\\readme", "", ""},
      {"src.d/readme", "#!/bin/sh", "Shell"},
      {"app.tsx", "", "TSX"},
      {"build.rs", "", "Rust"},
      {"Program.CS", "", "C#"},
      {"notes.txt", "#!/bin/bash", ""},  // an extension wins, even an unknown one
      {"script", "#!/bin/bash", "Shell"},
      {"script", "#!/usr/bin/env python3", "Python"},
      {"script", "#! /usr/bin/env -S python3.11 -u", "Python"},
      {"script", "#!/usr/bin/env VAR=1 node", "JavaScript"},
      {"script", "#!/usr/local/bin/lua5.4", "Lua"},
      {"script", "#!/usr/bin/perl", ""},
      {"script", "# not a shebang", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const Language* l = LanguageForFile(c.name, c.firstLine);
    EXPECT_EQ(l == nullptr ? std::string_view() : DisplayName(*l), c.want) << c.name << " / " << c.firstLine;
  }
}

TEST(Languages, FenceWords) {
  struct Case {
    std::string_view word, ext;
  };
  const Case cases[] = {{"Python", ".py"}, {"golang", ".go"}, {"c++", ".cpp"}, {"rs", ".rs"},
                        {"console", ".sh"}, {"TOML", ".toml"}, {"text", ""}, {"", ""}};
  for (const Case& c : cases) {
    const Language* l = LanguageForWord(c.word);
    EXPECT_EQ(l == nullptr ? std::string_view() : MainExtension(*l), c.ext) << c.word;
  }
}

TEST(Colours, CKeywordsStringsCommentsNumbers) {
  auto t = parse(".c", "int main(void) {\n  return printf(\"return %d\", 42); // done\n}");
  EXPECT_EQ(kindOf(*t, 0, "int"), 'f');  // a primitive type
  EXPECT_EQ(kindOf(*t, 0, "main"), 'f');
  EXPECT_EQ(kindOf(*t, 1, "return"), 'k');
  // A keyword inside a string is string.
  EXPECT_EQ(kinds(*t, 1).substr(t->Lines()[1].find('"'), 11), "sssssssssss");
  EXPECT_EQ(kindOf(*t, 1, "42"), 'n');
  EXPECT_EQ(kindOf(*t, 1, "// done"), 'c');
  EXPECT_EQ(kinds(*t, 2), ".");
}

// The parser reads the lines as if joined by one "\n" whatever their endings,
// so a file written on Windows colours as its LF twin does; this text, with
// CR and CRLF endings and a stray byte at its very end, once sent the
// parser past the end of the text.
TEST(Colours, LineEndingsDoNotShiftWhatTheParserReads) {
  const std::string lf = "int a; // one\nint b = 2;\n/* three */ char *c = \"x\";\nint d;";
  std::string crlf;
  for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  auto want = parse(".c", lf);
  auto got = parse(".c", crlf);
  ASSERT_EQ(got->Lines().size(), 4u);
  for (int64_t row = 0; row < 4; ++row) EXPECT_EQ(kinds(*got, row), kinds(*want, row)) << row;

  const std::string mixed =
      "#  `x`e`\n\n\n\n\ne\r\r\r\r\r\n \xff\x1a`coke`\n\n\n\nsom*ee  m*\xb0\xb0\xb0" "a&\n\nsome\x8f";
  for (std::string_view ext : {".ts", ".c", ".py", ".md"}) {
    auto t = parse(ext, mixed);
    ASSERT_NE(t, nullptr) << ext;
    for (int64_t row = 0; row < static_cast<int64_t>(t->Lines().size()); ++row) kinds(*t, row);
  }
}

TEST(Colours, PythonAndShell) {
  auto py = parse(".py", "def f(x):\n    '''doc'''\n    return None  # why");
  EXPECT_EQ(kindOf(*py, 0, "def"), 'k');
  EXPECT_EQ(kindOf(*py, 0, "f("), 'f');
  EXPECT_EQ(kindOf(*py, 1, "'''doc"), 's');
  EXPECT_EQ(kindOf(*py, 2, "None"), 'n');
  EXPECT_EQ(kindOf(*py, 2, "# why"), 'c');

  const Language* sh = LanguageForFile("run", "#!/bin/bash");
  ASSERT_NE(sh, nullptr);
  auto t = Parse(*sh, linesOf("#!/bin/bash\nif [ -f x ]; then echo \"if\"; fi # end"));
  EXPECT_EQ(kindOf(*t, 0, "#!"), 'c');
  EXPECT_EQ(kindOf(*t, 1, "if ["), 'k');
  EXPECT_EQ(kindOf(*t, 1, "\"if\""), 's');
  EXPECT_EQ(kindOf(*t, 1, "# end"), 'c');
}

TEST(Colours, LastPatternDecidesAndConditionsAreChecked) {
  // JavaScript's query makes every name a variable, then an all-capitals
  // one a constant (a #match? condition): the later pattern wins, when its
  // condition holds.
  auto t = parse(".js", "const MAX_SIZE = 1, small = MAX_SIZE;");
  EXPECT_EQ(kindOf(*t, 0, "MAX_SIZE"), 'n');
  EXPECT_EQ(kindOf(*t, 0, "small"), '.');
  EXPECT_EQ(kindOf(*t, 0, "const"), 'k');
}

TEST(Colours, MarkdownHeadingsAndCodeSpans) {
  auto t = parse(".md", "# Title `x`\n\nSome `code` here *and* more.");
  EXPECT_EQ(kinds(*t, 0), "hhhhhhhhaaa");
  EXPECT_EQ(kinds(*t, 2), ".....aaaaaa.................");
}

TEST(Colours, ARangeDeepInAWideFileMatchesTheWholeFile) {
  // Many top-level nodes, one of them spanning lines: the colours of a few
  // lines near the end, asked alone, are those of the same lines asked with
  // everything before them.
  std::string src;
  for (int i = 0; i < 400; ++i) src += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
  src += "/* a comment\n   over lines */\nchar *s = \"x\";\n";
  auto t = parse(".c", src);
  const auto all = t->Colours(0, 404);
  const auto tail = t->Colours(399, 404);
  for (size_t k = 0; k < tail.size(); ++k) EXPECT_EQ(tail[k], all[399 + k]) << "line " << 399 + k;
  EXPECT_EQ(kinds(*t, 401), "cccccccccccccccc");
  EXPECT_EQ(kindOf(*t, 399, "return"), 'k');
}

TEST(Colours, LongLinesAndTheSizeLimit) {
  const std::string longLine = "int x = \"" + std::string(kMaxLineRunes, 'a') + "\";";
  auto t = parse(".c", "int a;\n" + longLine + "\nint b;");
  EXPECT_EQ(kindOf(*t, 0, "int"), 'f');
  EXPECT_TRUE(t->Colours(1, 2).front().empty());
  EXPECT_EQ(kindOf(*t, 2, "int"), 'f');

  EXPECT_EQ(Parse(lang(".c"), LineList(std::vector<std::string>{std::string(kMaxFileBytes + 1, 'x')})),
            nullptr);
}

TEST(Edits, ChangedLinesSkipsWhatBothShare) {
  struct Case {
    std::vector<std::string> before, after;
    size_t first, oldEnd, newEnd;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"a", "x", "c"}, 1, 2, 2},
      {{"a", "b", "c"}, {"a", "c"}, 1, 2, 1},
      {{"a"}, {"a", "b"}, 1, 1, 2},
      {{"a", "b"}, {"z", "a", "b"}, 0, 0, 1},
      {{"a", "a", "a"}, {"a", "a"}, 2, 3, 2},
  };
  for (const Case& c : cases) {
    auto ch = ChangedLines(LineList(c.before), LineList(c.after));
    ASSERT_TRUE(ch.has_value());
    EXPECT_EQ(ch->first, c.first);
    EXPECT_EQ(ch->oldEnd, c.oldEnd);
    EXPECT_EQ(ch->newEnd, c.newEnd);
  }
  EXPECT_FALSE(ChangedLines(LineList({"a", "b"}), LineList({"a", "b"})).has_value());

  // Lists made by edits share their unchanged chunks; the answer is the same.
  std::vector<std::string> many;
  for (int i = 0; i < 5000; ++i) many.push_back("line " + std::to_string(i));
  LineList a(many);
  LineList b = a;
  b.Set(2500, "changed");
  b.Insert(4000, "new");
  auto ch = ChangedLines(a, b);
  ASSERT_TRUE(ch.has_value());
  EXPECT_EQ(ch->first, 2500u);
  EXPECT_EQ(ch->oldEnd, 4000u);
  EXPECT_EQ(ch->newEnd, 4001u);
}

TEST(Edits, AnEditedTreeReparsedMatchesAFreshParse) {
  const std::string src = "int a = 1;\nint b = 2;\nint c = 3; // */\nint d = 4;";
  auto tree = parse(".c", src);
  ASSERT_EQ(kindOf(*tree, 2, "int"), 'f');

  struct Step {
    std::string text;
  };
  // Opening a block comment turns the lines below into comment; closing it
  // again brings them back; deleting and adding lines moves the rest.
  const Step steps[] = {
      {"int a = 1; /*\nint b = 2;\nint c = 3; // */\nint d = 4;"},
      {"int a = 1; /*\nint b = 2; */\nint c = 3; // */\nint d = 4;"},
      {"int c = 3;\nint d = 4;"},
      {"int c = 3;\nint d = 4;\nchar *s = \"x\";"},
      {"// only\n"},
  };
  for (const Step& s : steps) {
    const LineList next = linesOf(s.text);
    auto edited = tree->Edited(next);
    EXPECT_FALSE(edited->Parsed());
    ParseOptions options;
    options.base = edited;
    auto again = Parse(lang(".c"), next, options);
    ASSERT_NE(again, nullptr);
    auto fresh = parse(".c", s.text);
    for (int64_t row = 0; row < static_cast<int64_t>(next.size()); ++row) {
      EXPECT_EQ(kinds(*again, row), kinds(*fresh, row)) << s.text << " row " << row;
    }
    tree = again;
  }
  auto opened = parse(".c", steps[0].text);
  EXPECT_EQ(kinds(*opened, 1), "cccccccccc");
}

// What a reparse reports as changed is what a frame must query again: every
// line outside it keeps the colours the edited base gave it.
TEST(Edits, LinesOutsideWhatAParseChangedKeepTheirColours) {
  std::string src;
  for (int i = 0; i < 40; ++i) src += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
  struct Step {
    std::function<void(LineList&)> edit;
    int64_t unparsed;     // lines the edit leaves waiting for a parse
    int64_t mostChanged;  // how many lines may be reported at most
  };
  const Step steps[] = {
      {[](LineList& l) { l.Set(10, "int f10x(void) { return 10; }"); }, 1, 2},   // a letter in a name
      {[](LineList& l) { l.Set(20, "int f20(void) { return 20; } /*"); }, 1, 40},  // opens a comment
      {[](LineList& l) { l.Set(30, "*/ int f30(void) { return 30; }"); }, 1, 40},  // closes it
      {[](LineList& l) { l.Insert(5, "char *s = \"x\";"); }, 1, 2},
      {[](LineList& l) { l.Erase(12, 14); }, 0, 2},
  };
  auto tree = parse(".c", src);
  LineList lines = tree->Lines();
  EXPECT_FALSE(tree->ChangedFromBase().has_value()) << "a first parse has no base";
  for (const Step& step : steps) {
    step.edit(lines);
    auto edited = tree->Edited(lines);
    EXPECT_EQ(edited->Unparsed().End - edited->Unparsed().First, step.unparsed);
    ParseOptions options;
    options.base = edited;
    auto again = Parse(lang(".c"), lines, options);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->ChangedFromBase().has_value());
    int64_t reported = 0;
    for (int64_t row = 0; row < static_cast<int64_t>(lines.size()); ++row) {
      bool changed = false;
      for (const LineRange& r : *again->ChangedFromBase()) changed = changed || (row >= r.First && row < r.End);
      reported += changed ? 1 : 0;
      if (!changed) {
        EXPECT_EQ(kinds(*edited, row), kinds(*again, row)) << "row " << row;
      }
    }
    EXPECT_LE(reported, step.mostChanged);
    if (step.unparsed > 0) {
      EXPECT_GT(reported, 0) << "the edited line is queried again";
    }
    EXPECT_TRUE(again->Unparsed().First >= again->Unparsed().End);
    tree = again;
  }
}

TEST(Edits, ATimeLimitOrCancellationGivesNoTree) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
  const LineList lines = linesOf(big);
  ParseOptions limited;
  limited.timeoutMicros = 1;
  EXPECT_EQ(Parse(lang(".c"), lines, limited), nullptr);
  std::atomic<size_t> cancel{1};
  ParseOptions cancelled;
  cancelled.cancel = &cancel;
  EXPECT_EQ(Parse(lang(".c"), lines, cancelled), nullptr);
  // The parser of this thread is left ready for the next text.
  EXPECT_NE(Parse(lang(".c"), linesOf("int x;")), nullptr);
}

// About 110 bytes of C per function: a comment over two lines, a function.
std::string cFunctions(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    out += "/* step " + n + "\n   of the walk */\nint f" + n + "(const char *s) {\n  return s[0] == 'x' ? " + n +
           " : 0;\n}\n\n";
  }
  return out;
}

std::shared_ptr<const Tree> parseAround(const LineList& lines, LineRange view,
                                        std::shared_ptr<const Tree> base = nullptr) {
  ParseOptions options;
  options.view = view;
  options.base = std::move(base);
  auto tree = Parse(lang(".c"), lines, options);
  EXPECT_NE(tree, nullptr);
  return tree;
}

TEST(Windows, ALargeTextIsParsedAroundTheViewFromATopLevelLine) {
  const LineList lines = linesOf(cFunctions(5000));
  ASSERT_GT(lines.ByteSize(), kWholeTextBytes);
  const LineRange view{15001, 15061};  // starts inside a comment
  auto t = parseAround(lines, view);
  const LineRange w = t->Window();
  EXPECT_FALSE(t->Whole());
  EXPECT_LT(w.First, view.First);
  EXPECT_GT(w.End, view.End);
  const std::string_view first = lines[static_cast<size_t>(w.First)];
  EXPECT_EQ(first.substr(0, 2), "/*") << "the window starts with the comment, not inside it";
  EXPECT_TRUE(lines[static_cast<size_t>(w.First - 1)].empty());
  const int64_t bytes = lines.OffsetOf(static_cast<size_t>(w.End)) - lines.OffsetOf(static_cast<size_t>(w.First));
  EXPECT_GE(bytes, kWindowBytes);
  EXPECT_LT(bytes, kWindowBytes + 1024);
  EXPECT_TRUE(t->Serves(view));
  EXPECT_FALSE(t->Serves({0, 60}));
  EXPECT_FALSE(t->Serves({w.End - 70, w.End - 10})) << "too near the edge to scroll on";

  // Inside the window, the colours of the same lines parsed as a text of
  // their own; outside, none.
  std::string alone;
  for (int64_t k = w.First; k < w.End; ++k) alone += std::string(lines[static_cast<size_t>(k)]) + "\n";
  auto whole = parse(".c", alone);
  EXPECT_EQ(t->Colours(view.First, view.End), whole->Colours(view.First - w.First, view.End - w.First));
  EXPECT_EQ(kindOf(*t, view.First, "of the walk"), 'c');
  EXPECT_TRUE(t->Colours(0, 1).front().empty());
  EXPECT_TRUE(t->Colours(w.End, w.End + 1).front().empty());
}

TEST(Windows, EditsMoveGrowOrLeaveTheWindow) {
  const LineList lines = linesOf(cFunctions(5000));
  const LineRange view{15000, 15060};
  auto t = parseAround(lines, view);
  const LineRange w = t->Window();
  struct Case {
    std::string_view what;
    std::function<void(LineList&)> edit;
    LineRange want;
    bool parsed;
  };
  const Case cases[] = {
      {"a line inserted above", [](LineList& l) { l.Insert(100, "int z;"); }, {w.First + 1, w.End + 1}, true},
      {"a line changed below", [&](LineList& l) { l.Set(static_cast<size_t>(w.End + 10), "x"); }, w, true},
      {"a line changed inside", [&](LineList& l) { l.Set(static_cast<size_t>(view.First + 2), "int y = 1;"); }, w,
       false},
      {"lines deleted across its start",
       [&](LineList& l) { l.Erase(static_cast<size_t>(w.First - 5), static_cast<size_t>(w.First + 5)); },
       {w.First - 5, w.End - 10}, false},
  };
  for (const Case& c : cases) {
    LineList next = lines;
    c.edit(next);
    auto edited = t->Edited(next);
    EXPECT_EQ(edited->Window(), c.want) << c.what;
    EXPECT_EQ(edited->Parsed(), c.parsed) << c.what;
  }

  // Parsed again, a window that still serves the view is kept, and its
  // colours are those of a fresh parse.
  LineList next = lines;
  next.Set(static_cast<size_t>(view.First + 2), "int y = /* open");
  auto again = parseAround(next, view, t->Edited(next));
  EXPECT_EQ(again->Window(), w);
  EXPECT_EQ(kindOf(*again, view.First + 3, "return"), 'c');
  EXPECT_EQ(again->Colours(view.First, view.End), parseAround(next, view)->Colours(view.First, view.End));
}

TEST(Windows, ATextCrossingTheThresholdChangesBetweenWholeAndWindowed) {
  const std::string small = cFunctions(1000);
  ASSERT_LT(static_cast<int64_t>(small.size()), kWholeTextBytes);
  const LineList lines = linesOf(small);
  auto t = parseAround(lines, {0, 60});
  EXPECT_TRUE(t->Whole());
  LineList grown = lines;
  grown.Replace(10, 10, linesOf(cFunctions(2000)));
  t = parseAround(grown, {0, 60}, t->Edited(grown));
  EXPECT_FALSE(t->Whole());
  EXPECT_EQ(t->Window().First, 0);
  LineList shrunk = grown;
  shrunk.Erase(10, 10 + 2000 * 6);
  t = parseAround(shrunk, {0, 60}, t->Edited(shrunk));
  EXPECT_TRUE(t->Whole());
  EXPECT_EQ(kindOf(*t, static_cast<int64_t>(shrunk.size()) - 4, "return"), 'k');
}

}  // namespace
}  // namespace syntax
