// Line storage of the editor: shared immutable text and a persistent list of lines.
//
// SharedText is an immutable byte string held by reference: copying it never
// copies bytes. A file is read into one SharedText, and the lines split from it
// point into that same block, so a loaded buffer costs the file's bytes plus
// eight bytes per line (CRLF and CR files too: a line simply ends before its
// "\r").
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
  // Sum of the byte lengths of all lines (separators not counted).
  int64_t ByteSize() const;
  // Where byte `offset` of Join("\n") lies: line `line`, byte `byte` of it,
  // where byte == the line's length stands for the "\n" after it. An offset
  // past the end gives the end of the last line. Walks the tree's byte totals,
  // so it costs a few hundred steps on any size of text.
  struct ByteLocation {
    size_t line = 0;
    size_t byte = 0;
  };
  ByteLocation Locate(int64_t offset) const;
  // The inverse: where line `line` starts in Join("\n"); the length of the
  // whole text for line == size(). Walks the same totals.
  int64_t OffsetOf(size_t line) const;

  const_iterator begin() const;
  const_iterator end() const;

  // The lines joined with `sep`.
  std::string Join(std::string_view sep = "\n") const;
  std::vector<std::string> ToVector() const;

  // Edits. Each builds new nodes only along the changed path.
  void Set(size_t i, std::string line);
  // Sets many lines at once, copying each touched chunk once. `updates` must
  // be sorted by index without duplicates.
  void SetMany(std::vector<std::pair<size_t, std::string>> updates);
  // Replaces lines [from, to) by the lines of `with`.
  void Replace(size_t from, size_t to, const LineList& with);
  void Insert(size_t at, std::string line);
  void Erase(size_t from, size_t to);
  void PushBack(std::string line) { Insert(size(), std::move(line)); }

  // Same tree: equal without looking at any line.
  bool SameAs(const LineList& other) const { return root_ == other.root_; }
  // The tree as an identity: every edit makes a new tree, and a weak
  // reference to an old one never matches a later tree.
  std::shared_ptr<const void> Identity() const { return root_; }
  // Line-by-line equality; subtrees shared by both lists are skipped.
  bool Equals(const LineList& other) const;
  friend bool operator==(const LineList& a, const LineList& b) { return a.Equals(b); }
  // True when Join("\n") would equal `text`; lines that are views into `text`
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
  friend LineList SplitLines(const SharedText& text, bool* rejoins);
  friend LineList SplitAtNewlines(const SharedText& text);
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

 private:
  friend class LineList;
  const lines_detail::Root* root_ = nullptr;
  size_t group_ = 0;
  size_t chunk_ = 0;
  size_t line_ = 0;
  size_t index_ = 0;
};

// Collects lines into one new block and builds a LineList of views into it:
// one allocation for the bytes however many lines are added.
class LineBuilder {
 public:
  void Add(std::string_view line);
  void Reserve(size_t lines, size_t bytes);
  size_t size() const { return ends_.size(); }
  LineList Finish();

 private:
  std::string bytes_;
  std::vector<size_t> ends_;  // end offset of each line in bytes_
};

// True when a zero byte occurs within the first 8192 bytes.
bool IsBinaryText(std::string_view text);

// Splits text into lines: "\r\n" and then lone "\r" count as line ends unless
// the text is binary, where only "\n" does. The lines are views into `text`.
// This is how a file read from disk becomes lines. `rejoins` (when given)
// tells whether Join("\n") gives `text` back.
LineList SplitLines(const SharedText& text, bool* rejoins = nullptr);

// Splits text at every "\n" and nowhere else: the exact inverse of Join("\n").
// A buffer's own text coming back (the session, a reopened tab) is split this
// way, so every byte it held returns, a "\r" set in the hex editor included.
LineList SplitAtNewlines(const SharedText& text);

}  // namespace editor
