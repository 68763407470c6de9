// Line storage of the editor: shared immutable text and a persistent list of lines.
//
// SharedText is an immutable byte string held by reference: copying it never
// copies bytes. A file is read into one SharedText, and the lines split from it
// point into that same block, so a loaded buffer costs the file's bytes plus
// eight bytes per line (CRLF and CR files too: a line simply ends before its
// "\r").
//
// Line endings. A list records the ending of the text it was split from
// ("\n", "\r\n" or "\r": that of its first line break), and a line whose own
// ending differs (in a file of mixed endings) records its own. That record
// is a byte per line, kept only in the chunks that hold such a line: a file
// with one kind of ending, the usual case, pays nothing for it, and a chunk
// costs a pointer more. Lines themselves never hold their endings, so
// everything that counts, searches or draws sees lines as before; Text()
// joins them with their endings and is the file's bytes again.
//
// LineList is a persistent list of such views. It is a three-level tree: a root
// holds groups, a group holds chunks, a chunk holds a few hundred line views
// and references to the blocks that own their bytes. Every node is immutable
// once built and shared between copies, so copying a LineList (an undo
// snapshot) is O(1), and an edit copies only the root, one group and one chunk
// (a few kilobytes) whatever the size of the text. A chunk drops references to
// edit blocks that none of its lines use any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace editor {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text);  // NOLINT: implicit so callers can pass plain strings
  SharedText(std::string_view text);  // NOLINT
  SharedText(const char* text);  // NOLINT

  std::string_view view() const { return block_ ? std::string_view(*block_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* data() const { return view().data(); }
  size_t size() const { return block_ ? block_->size() : 0; }
  bool empty() const { return size() == 0; }
  // True when both hold the very same block (equal without comparing bytes).
  bool SameAs(const SharedText& other) const { return block_ == other.block_; }
  const std::shared_ptr<const std::string>& block() const { return block_; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.SameAs(b) || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::shared_ptr<const std::string> block_;
};

// How a line ends. kDefault: as the text it belongs to does (the list's own
// Ending()); the others are a line's own ending, kept where it differs.
enum class LineEnding : uint8_t { kDefault = 0, kLF, kCRLF, kCR };

// The bytes of an ending; kDefault, having none of its own, gives "\n".
std::string_view EndingBytes(LineEnding e);

namespace lines_detail {
struct LineSpan {
  uint32_t off;
  uint32_t len;
};
struct Chunk;
struct Group;
struct Root;
}  // namespace lines_detail

class LineList {
 public:
  class const_iterator;
  using value_type = std::string_view;
  using iterator = const_iterator;

  LineList() = default;  // no lines
  LineList(const std::vector<std::string>& lines);  // NOLINT: handy in tests and callers
  LineList(std::initializer_list<std::string_view> lines);
  // Views into `owner`'s bytes (every view must lie inside it).
  static LineList FromViews(const SharedText& owner, const std::vector<std::string_view>& views);

  size_t size() const;
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t i) const;
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  // Sum of the byte lengths of all lines (endings not counted).
  int64_t ByteSize() const;

  // The ending of the text (never kDefault): what new lines end with.
  LineEnding Ending() const;
  // The ending after line i (never kDefault); the last line's is not part
  // of the text.
  LineEnding EndingOf(size_t i) const;
  // The lines each followed by its ending, the last one by nothing: the
  // bytes of the text the lines were split from, and what a save writes.
  std::string Text() const;
  // Length of Text() without building it.
  int64_t TextSize() const;
  // Calls sink with the pieces of Text() in order, without joining them.
  template <class Sink>
  void WriteText(Sink&& sink) const;
  // Where byte `offset` of Text() lies: line `line`, byte `byte` of it, where
  // a byte at or past the line's length is one of its ending's. An offset
  // past the end gives the end of the last line. Walks the tree's byte
  // totals, so it costs a few hundred steps on any size of text.
  struct ByteLocation {
    size_t line = 0;
    size_t byte = 0;
  };
  ByteLocation Locate(int64_t offset) const;
  // The same for byte `offset` of Join("\n"), the text with every ending
  // counted as one byte (the measure of OffsetOf).
  ByteLocation LocateJoined(int64_t offset) const;
  // The inverse: where line `line` starts in Join("\n"); the length of the
  // whole text for line == size(). Walks the same totals.
  int64_t OffsetOf(size_t line) const;

  const_iterator begin() const;
  const_iterator end() const;

  // The lines joined with `sep`, whatever their endings.
  std::string Join(std::string_view sep = "\n") const;
  std::vector<std::string> ToVector() const;

  // Edits. Each builds new nodes only along the changed path. A line that
  // is set keeps its ending unless one is given.
  void Set(size_t i, std::string line);
  void Set(size_t i, std::string line, LineEnding ending);
  // Sets many lines at once, copying each touched chunk once. `updates` must
  // be sorted by index without duplicates.
  void SetMany(std::vector<std::pair<size_t, std::string>> updates);
  // Replaces lines [from, to) by the lines of `with`. Its lines that end as
  // their list does (kDefault) end as this one does; the others keep their
  // own endings.
  void Replace(size_t from, size_t to, const LineList& with);
  void Insert(size_t at, std::string line);
  void Erase(size_t from, size_t to);
  void PushBack(std::string line) { Insert(size(), std::move(line)); }

  // Same tree: equal without looking at any line.
  bool SameAs(const LineList& other) const { return root_ == other.root_; }
  // The tree as an identity: every edit makes a new tree, and a weak
  // reference to an old one never matches a later tree.
  std::shared_ptr<const void> Identity() const { return root_; }
  // Line-by-line equality of the lines and of the endings between them;
  // subtrees shared by both lists are skipped.
  bool Equals(const LineList& other) const;
  friend bool operator==(const LineList& a, const LineList& b) { return a.Equals(b); }
  // True when Text() would equal `text`; lines that are views into `text`
  // at the expected offset are not compared byte by byte.
  bool EqualsText(std::string_view text) const;

  // The tree's nodes, for caches that keep per-node results: a node with the
  // same id holds the same lines (ids keep their node alive, so they are never
  // reused while held). `first` is the node's first line.
  struct Node {
    std::shared_ptr<const void> id;
    size_t first;
    size_t lines;
  };
  size_t GroupCount() const;
  Node GroupAt(size_t g) const;
  size_t ChunkCount(size_t g) const;
  Node ChunkAt(size_t g, size_t c) const;
  // The lines of one chunk, for loops that visit every line of a chunk
  // without finding each one in the tree.
  class ChunkLinesView {
   public:
    ChunkLinesView() = default;
    size_t size() const { return n_; }
    std::string_view operator[](size_t k) const {
      return wide_ != nullptr ? wide_[k] : std::string_view(base_ + spans_[k].off, spans_[k].len);
    }

   private:
    friend class LineList;
    const char* base_ = nullptr;
    const lines_detail::LineSpan* spans_ = nullptr;
    const std::string_view* wide_ = nullptr;
    size_t n_ = 0;
  };
  ChunkLinesView ChunkLines(size_t g, size_t c) const;
  // The bytes from the chunk's first non-empty line to the end of its last,
  // when its lines lie in order in one block (as a file's lines do); empty
  // otherwise. One pass over it replaces one per line.
  std::string_view ChunkSpan(size_t g, size_t c) const;

 private:
  friend class LineBuilder;
  friend class const_iterator;
  friend LineList SplitLines(const SharedText& text, LineEnding ending, bool binary);
  friend LineList SplitContents(const SharedText& text);
  explicit LineList(std::shared_ptr<const lines_detail::Root> root) : root_(std::move(root)) {}
  std::shared_ptr<const lines_detail::Root> root_;
};

class LineList::const_iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::string_view*;
  using reference = std::string_view;

  const_iterator() = default;
  std::string_view operator*() const;
  const_iterator& operator++();
  const_iterator operator++(int) {
    const_iterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
  size_t index() const { return index_; }
  // The ending after the current line (never kDefault).
  LineEnding Ending() const;

 private:
  friend class LineList;
  const lines_detail::Root* root_ = nullptr;
  size_t group_ = 0;
  size_t chunk_ = 0;
  size_t line_ = 0;
  size_t index_ = 0;
};

template <class Sink>
void LineList::WriteText(Sink&& sink) const {
  const size_t n = size();
  for (const_iterator it = begin(); it != end(); ++it) {
    sink(*it);
    if (it.index() + 1 < n) sink(EndingBytes(it.Ending()));
  }
}

// Collects lines into one new block and builds a LineList of views into it:
// one allocation for the bytes however many lines are added.
class LineBuilder {
 public:
  void Add(std::string_view line, LineEnding ending = LineEnding::kDefault);
  void Reserve(size_t lines, size_t bytes);
  size_t size() const { return ends_.size(); }
  // The lines as a list whose kDefault lines end with "\n" and take the
  // ending of any list they are put into; the others keep theirs.
  LineList Finish();

 private:
  std::string bytes_;
  std::vector<size_t> ends_;  // end offset of each line in bytes_
  std::vector<LineEnding> endings_;  // of each line
};

// True when a zero byte occurs within the first 8192 bytes.
bool IsBinaryText(std::string_view text);

// Splits text into lines at "\r\n", "\n" and lone "\r", unless the text is
// binary, where only "\n" ends a line (and "\r" is a byte of it). Each line
// keeps its ending, so Text() gives `text` back byte for byte. The list's own
// ending is `ending`, or, with kDefault, the text's first line break ("\n"
// without one). The lines are views into `text`: this is how a file read
// from disk, or a buffer's own text coming back, becomes lines.
LineList SplitLines(const SharedText& text, LineEnding ending = LineEnding::kDefault);
// The same, told whether the text is binary rather than looking: for a piece
// of a larger text.
LineList SplitLines(const SharedText& text, LineEnding ending, bool binary);

// Splits text as SplitLines does, every line ending as the list it is put
// into (kDefault): the lines of a paste, whose breaks become the file's.
LineList SplitContents(const SharedText& text);

}  // namespace editor
