// Package syntax: the colours of source text, found by real parsers.
//
// A text is parsed by the published grammar of its language into a syntax
// tree, and the grammar's own highlight query names the parts of the tree
// (keyword, string, comment...). This package turns those names into a few
// kinds of highlight and answers, for some lines of the text, which byte
// ranges take which kind. It knows nothing of the terminal: the drawing maps
// kinds to colours.
//
// Key decision: a Tree is immutable and carries the exact lines it describes.
// An edit makes a new Tree (Edited) whose positions are moved by the edit, so
// the tree in hand always matches the text on screen even before it is parsed
// again, and a parse can run on another thread from a tree that the loop
// keeps drawing with. Trees share their nodes, so these copies cost little.
// The rejected alternative, a pattern per token kind applied line by line,
// cannot see a comment or string that spans lines, and it colours a keyword
// inside a string.
//
// A tree takes about thirty times its text in memory, so a text over
// kWholeTextBytes is parsed only in a window of about kWindowBytes around
// what is shown, starting at a line that looks like the start of a top-level
// construct (its first character, at column 0, neither blank nor a closing
// bracket). The window's positions are those of the whole text, so edits and
// queries need no translation; lines outside it are not coloured.
//
// Known limits: a text over kMaxFileBytes is not parsed, and a line over
// kMaxLineRunes code points gets no colours (other lines keep theirs). In a
// windowed text, a construct that starts above the window (a long block
// comment, a string spanning many lines) is not seen as such. Only
// markdown's inline text is parsed as an embedded language; script and style
// elements inside HTML and code blocks inside markdown source are not.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "editor/lines.h"
#include "syntax/languages.h"

struct TSTree;

namespace syntax {

// What a part of the text is, as far as colour goes. The same for every language.
enum class Highlight : uint8_t {
  kPlain,     // everything else
  kKeyword,   // keywords, and the tags of markup
  kString,    // string and character literals
  kComment,
  kConstant,  // numbers and named constants
  kFunction,  // functions and types
  kHeading,   // markdown headings
  kCodeSpan,  // markdown code
};

// Bytes [Begin, End) of one line take the highlight Kind.
struct Span {
  int64_t Begin = 0;
  int64_t End = 0;
  Highlight Kind = Highlight::kPlain;
  bool operator==(const Span&) const = default;
};

// The spans of one line, in order and not overlapping. Plain text has none.
using LineSpans = std::vector<Span>;

// The colours of some lines of a text (those on one screen), by line index.
class LineColours {
 public:
  // Lines must be added in ascending order.
  void Add(int64_t line, LineSpans spans) { lines_.emplace_back(line, std::move(spans)); }
  // The spans of a line, or null when none were found for it.
  const LineSpans* Find(int64_t line) const;
  bool empty() const { return lines_.empty(); }
  const std::vector<std::pair<int64_t, LineSpans>>& Entries() const { return lines_; }

 private:
  std::vector<std::pair<int64_t, LineSpans>> lines_;
};

// Texts longer than this are not parsed at all, not even in a window.
inline constexpr int64_t kMaxFileBytes = int64_t{8} << 20;
// Texts up to this size are parsed whole (a tree of about 8 MiB, a tenth of a
// second of one processor); larger ones in a window of about kWindowBytes.
inline constexpr int64_t kWholeTextBytes = int64_t{256} << 10;
inline constexpr int64_t kWindowBytes = int64_t{32} << 10;

// Lines [First, End) of a text.
struct LineRange {
  int64_t First = 0;
  int64_t End = 0;
  bool operator==(const LineRange&) const = default;
};
// Lines longer than this (in code points) are drawn without colours: the
// query that colours them would run over the whole line on every frame.
inline constexpr int64_t kMaxLineRunes = 5000;

struct ParseOptions;

// Lines [first, oldEnd) of one list became lines [first, newEnd) of the other;
// the lines before and after are the same in both.
struct LineChange {
  size_t first = 0;
  size_t oldEnd = 0;
  size_t newEnd = 0;
};

// A syntax tree and the lines it was made from.
class Tree {
 public:
  Tree(const Language& language, editor::LineList lines, TSTree* tree, bool parsed, LineRange window);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const Language& Lang() const { return *language_; }
  const editor::LineList& Lines() const { return lines_; }
  // True when the window was parsed as it stands in Lines(); false for an
  // Edited tree whose change touches the window and is not parsed yet.
  bool Parsed() const { return parsed_; }
  // The lines the tree describes: all of them, or a window of a large text.
  LineRange Window() const { return window_; }
  bool Whole() const { return window_.First == 0 && window_.End == static_cast<int64_t>(lines_.size()); }
  // True when the lines `view` are coloured by this tree with room to scroll
  // a few pages either way before they leave its window (always, for a
  // whole text).
  bool Serves(LineRange view) const;

  // This tree moved onto `lines`, which differ from Lines() by `change` (or
  // by what ChangedLines finds): nodes after the change shift with it, the
  // changed part waits for Parse. A window keeps its lines: it moves with a
  // change above it, grows over a change that overlaps it, and ignores one
  // below it; a window that reaches the start or the end of the text keeps
  // reaching it. Lines equal to Lines() give an equal tree.
  std::shared_ptr<const Tree> Edited(const editor::LineList& lines) const;
  std::shared_ptr<const Tree> Edited(const editor::LineList& lines, const LineChange& change) const;

  // The spans of lines [first, last) (clamped to the text), one list per
  // line; lines outside the window have none.
  std::vector<LineSpans> Colours(int64_t first, int64_t last) const;

  // Lines of the window edited since its last parse, whose colours come
  // from nodes that have not seen the edit; empty when there are none.
  LineRange Unparsed() const { return unparsed_; }
  // For a tree Parse made from a base (an earlier tree moved onto the same
  // lines, in the same window): the lines whose colours may differ from the
  // base's, that is where the parse changed the tree and the base's own
  // Unparsed() lines. Absent otherwise: any line may differ.
  const std::optional<std::vector<LineRange>>& ChangedFromBase() const { return changedFromBase_; }

  TSTree* raw() const { return tree_; }

 private:
  friend std::shared_ptr<const Tree> Parse(const Language&, const editor::LineList&, const ParseOptions&);

  const Language* language_;
  editor::LineList lines_;
  TSTree* tree_;
  bool parsed_;
  LineRange window_;
  LineRange unparsed_;
  std::optional<std::vector<LineRange>> changedFromBase_;
};

struct ParseOptions {
  // An earlier tree moved onto exactly these lines (Edited): only what
  // changed is parsed again, and its window is kept while it serves `view`.
  std::shared_ptr<const Tree> base;
  // The lines shown, around which a large text's window is chosen.
  LineRange view;
  // 0: no limit.
  int64_t timeoutMicros = 0;
  // Raised (non-zero) from another thread to stop the parse.
  const std::atomic<size_t>* cancel = nullptr;
};

// Parses `lines` (whole, or the window WindowFor chooses when the base's
// window does not serve the view any more). Null when the text is over
// kMaxFileBytes, the time ran out or the parse was cancelled.
std::shared_ptr<const Tree> Parse(const Language& language, const editor::LineList& lines,
                                  const ParseOptions& options = {});

// The lines a text is parsed in to show `view`: all of them up to
// kWholeTextBytes; otherwise about kWindowBytes of lines around the view,
// begun at the nearest line above that looks like a top-level start.
LineRange WindowFor(const editor::LineList& lines, LineRange view);
// Where two versions of a text differ, found by skipping the parts of the
// line trees they share; absent when they hold the same lines.
std::optional<LineChange> ChangedLines(const editor::LineList& before, const editor::LineList& after);

}  // namespace syntax
