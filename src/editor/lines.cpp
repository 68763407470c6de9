/*
 * Keeps a list of text lines as a tree of shared nodes: a root points to groups, groups to chunks,
 * and chunks hold views into text blocks they keep alive. An edit builds new nodes along the path
 * to the changed lines and reuses the others, so an earlier copy of the list still sees its old
 * lines. Line counts and byte totals in the nodes let lookups skip whole subtrees. Text enters
 * through a splitter or the builder, is cut into chunks, then packed into groups and a root. A
 * stored ending of kDefault has to be resolved against the root's own ending.
 */
#include "editor/lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace editor {

// The string is const and sits behind the shared pointer, so views into it stay valid for as long
// as someone holds the block.
SharedText::SharedText(std::string text) : block_(std::make_shared<const std::string>(std::move(text))) {}
SharedText::SharedText(std::string_view text) : SharedText(std::string(text)) {}
// A null pointer becomes empty text, because building a std::string from null is undefined.
SharedText::SharedText(const char* text) : SharedText(std::string(text ? text : "")) {}

namespace lines_detail {

using Block = std::shared_ptr<const std::string>;

// Where the empty lines of a chunk without bytes point.
inline constexpr char kNoBytes[1] = "";

// A leaf with consecutive lines. Lists share it, so it is filled in once and then only read; an
// edit builds a new one instead.
struct Chunk {
  // The compact form: line k is the bytes [base + off, + len) of spans[k].
  bool compact = true;
  // Bytes of the lines' endings, each as the list the chunk was built for
  // ends it (at most 512 lines of at most two bytes).
  uint16_t endingBytes = 0;
  // Without a non-empty line this stays at kNoBytes, so base + 0 is still a valid pointer for the
  // empty views.
  const char* base = kNoBytes;
  std::vector<LineSpan> spans;
  // The general form: one view per line.
  std::vector<std::string_view> wide;
  std::vector<Block> owners;  // blocks that own the bytes of the lines
  // Each line's ending, only when some line has one of its own.
  std::unique_ptr<LineEnding[]> endings;
  // Line bytes without endings; those are counted apart in endingBytes.
  int64_t bytes = 0;

  // storeLines fills just one of the two lists and clears the other, so the flag has to decide
  // which one is counted.
  size_t count() const { return compact ? spans.size() : wide.size(); }
  LineEnding endingAt(size_t k) const { return endings ? endings[k] : LineEnding::kDefault; }
  // An empty result means that every line is kDefault; storeEndings reads an empty list the same
  // way.
  std::vector<LineEnding> endingList() const {
    return endings ? std::vector<LineEnding>(endings.get(), endings.get() + count()) : std::vector<LineEnding>();
  }
  std::string_view at(size_t k) const {
    return compact ? std::string_view(base + spans[k].off, spans[k].len) : wide[k];
  }
  // Gives edits one form to work on: they change the views, and storeLines then picks the form
  // again.
  std::vector<std::string_view> views() const {
    if (!compact) return wide;
    std::vector<std::string_view> out;
    out.reserve(spans.size());
    for (const LineSpan& sp : spans) out.emplace_back(base + sp.off, sp.len);
    return out;
  }
};
using ChunkPtr = std::shared_ptr<const Chunk>;

struct Group {
  std::vector<ChunkPtr> chunks;
  // Relative to the group: chunks of 256, 256 and 100 lines give 256, 512, 612.
  std::vector<size_t> ends;  // line count up to and including each chunk
  size_t lines = 0;
  int64_t bytes = 0;
  int64_t endingBytes = 0;
};
using GroupPtr = std::shared_ptr<const Group>;

// A root has at least one line, since makeRoot returns null for an empty list, and no group or
// chunk below it is empty. Code that takes the last line or steps an iterator relies on this.
struct Root {
  std::vector<GroupPtr> groups;
  std::vector<size_t> ends;
  size_t lines = 0;
  int64_t bytes = 0;
  int64_t endingBytes = 0;
  LineEnding ending = LineEnding::kLF;  // what the kDefault lines end with
};

}  // namespace lines_detail

// kDefault falls through to "\n", which is what the lines of a builder's list count as until
// another list takes them in.
std::string_view EndingBytes(LineEnding e) {
  switch (e) {
    case LineEnding::kCRLF: return "\r\n";
    case LineEnding::kCR: return "\r";
    default: return "\n";
  }
}

namespace {

using namespace lines_detail;

// Chunk sizes trade the cost of one edit (a chunk is copied) against the cost
// of one snapshot-level copy (the root and one group are copied).
constexpr size_t kChunkTarget = 256;
// The gap between target and maximum keeps small edits from splitting again and again: 512 lines
// stay in one chunk, while 513 become three of 171.
constexpr size_t kChunkMax = 512;
// Replace takes in a neighbouring chunk when the run it rebuilds would have fewer lines than this.
constexpr size_t kChunkMin = 64;
constexpr size_t kGroupTarget = 64;
constexpr size_t kGroupMax = 128;
constexpr size_t kGroupMin = 16;

int64_t sumBytes(const std::vector<std::string_view>& lines) {
  int64_t total = 0;
  for (std::string_view l : lines) total += static_cast<int64_t>(l.size());
  return total;
}

// Keeps only the owners that some non-empty line points into.
std::vector<Block> liveOwners(const std::vector<std::string_view>& lines, std::vector<Block> owners) {
  // With one owner there is nothing to search: it is kept if some line has bytes and dropped if
  // all are empty.
  if (owners.size() <= 1) {
    bool any = false;
    for (std::string_view l : lines) {
      if (!l.empty()) {
        any = true;
        break;
      }
    }
    if (!any) owners.clear();
    return owners;
  }
  // Sorted by the address of their bytes, so that the owner of a line can be found by binary
  // search. std::less orders pointers into unrelated blocks, which a plain < does not promise.
  std::sort(owners.begin(), owners.end(),
            [](const Block& a, const Block& b) { return std::less<const char*>()(a->data(), b->data()); });
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  std::vector<char> used(owners.size(), 0);
  for (std::string_view l : lines) {
    if (l.empty()) continue;
    // Finds the first block that starts after the line; the one before it holds the line. With
    // blocks at 100 and 500, a line at 340 finds the second and steps back to the first.
    auto it = std::upper_bound(owners.begin(), owners.end(), l.data(), [](const char* p, const Block& b) {
      return std::less<const char*>()(p, b->data());
    });
    if (it == owners.begin()) continue;
    --it;
    used[static_cast<size_t>(it - owners.begin())] = 1;
  }
  std::vector<Block> live;
  for (size_t i = 0; i < owners.size(); ++i) {
    if (used[i]) live.push_back(std::move(owners[i]));
  }
  return live;
}

// Stores the lines in the compact form when one block owns them all and they
// lie within 4 GiB of each other (every chunk of a file as read), else as views.
void storeLines(Chunk& c, std::vector<std::string_view> lines) {
  // Has to run before storeEndings, which asks the chunk for its line count.
  c.bytes = sumBytes(lines);
  c.spans.clear();
  c.wide.clear();
  if (c.owners.size() <= 1) {
    // Every non-empty line lies in the one owner, so these are distances
    // within one block.
    const char* lo = nullptr;
    const char* hi = nullptr;
    for (std::string_view l : lines) {
      if (l.empty()) continue;
      if (lo == nullptr || l.data() < lo) lo = l.data();
      if (hi == nullptr || l.data() + l.size() > hi) hi = l.data() + l.size();
    }
    // Offsets and lengths are 32 bits wide. No line is longer than hi - lo, so this one test
    // covers both.
    if (lo == nullptr || static_cast<uint64_t>(hi - lo) <= std::numeric_limits<uint32_t>::max()) {
      c.compact = true;
      c.base = lo != nullptr ? lo : kNoBytes;
      c.spans.reserve(lines.size());
      for (std::string_view l : lines) {
        // An empty line may point anywhere or be null, so its distance from lo is not taken. For
        // "ab\ncde" the spans are {0, 2} and {3, 3}.
        c.spans.push_back(l.empty() ? LineSpan{0, 0}
                                    : LineSpan{static_cast<uint32_t>(l.data() - lo), static_cast<uint32_t>(l.size())});
      }
      return;
    }
  }
  c.compact = false;
  c.base = kNoBytes;
  c.wide = std::move(lines);
}

// A list's own ending is kDefault only for lists a LineBuilder made, whose
// lines keep every ending they were given; such a list ends lines with "\n".
LineEnding resolved(LineEnding e, LineEnding own) {
  // An ending the line has of its own wins over the list's.
  if (e != LineEnding::kDefault) return e;
  return own != LineEnding::kDefault ? own : LineEnding::kLF;
}

// Stores the lines' endings (one per line, or none when all are kDefault),
// an ending equal to the list's own as kDefault, and their byte total.
void storeEndings(Chunk& c, std::vector<LineEnding> endings, LineEnding own) {
  // Read from the lines already stored, which is why storeLines goes first.
  const size_t n = c.count();
  c.endings.reset();
  bool own_only = true;
  for (LineEnding& e : endings) {
    if (e == own) e = LineEnding::kDefault;  // (own is kDefault for a builder's list: nothing to fold)
    own_only = own_only && e == LineEnding::kDefault;
  }
  // Starts as if every line ended as the list does; the loop below then swaps in the real length
  // line by line.
  size_t total = n * EndingBytes(own).size();
  if (!own_only) {
    c.endings = std::make_unique<LineEnding[]>(n);
    for (size_t k = 0; k < n; ++k) {
      c.endings[k] = endings[k];
      // Three lines in a "\n" list, one of them ending in "\r\n", give 3 - 1 + 2 = 4.
      total = total - EndingBytes(own).size() + EndingBytes(resolved(endings[k], own)).size();
    }
  }
  c.endingBytes = static_cast<uint16_t>(total);
}

// `endings` is empty or holds one ending per line.
ChunkPtr makeChunk(std::vector<std::string_view> lines, std::vector<LineEnding> endings, std::vector<Block> owners,
                   bool collect, LineEnding own) {
  auto c = std::make_shared<Chunk>();
  // Without `collect` the owners are taken as given, which saves a scan of the lines when there is
  // only one block.
  c->owners = collect ? liveOwners(lines, std::move(owners)) : std::move(owners);
  storeLines(*c, std::move(lines));
  storeEndings(*c, std::move(endings), own);
  return c;
}

GroupPtr makeGroup(std::vector<ChunkPtr> chunks) {
  auto g = std::make_shared<Group>();
  g->ends.reserve(chunks.size());
  for (const ChunkPtr& c : chunks) {
    g->lines += c->count();
    g->bytes += c->bytes;
    g->endingBytes += c->endingBytes;
    g->ends.push_back(g->lines);
  }
  g->chunks = std::move(chunks);
  return g;
}

std::shared_ptr<const Root> makeRoot(std::vector<GroupPtr> groups, LineEnding own) {
  // The empty list is a null root, which is why the methods that accept an empty list test root_
  // first.
  if (groups.empty()) return nullptr;
  auto r = std::make_shared<Root>();
  r->ending = own;
  r->ends.reserve(groups.size());
  for (const GroupPtr& g : groups) {
    r->lines += g->lines;
    r->bytes += g->bytes;
    r->endingBytes += g->endingBytes;
    r->ends.push_back(r->lines);
  }
  r->groups = std::move(groups);
  return r;
}

// Splits n items into pieces of about `target`, one piece when n <= max.
template <class T, class Make>
void packEvenly(std::vector<T>& items, size_t target, size_t max, Make make) {
  const size_t n = items.size();
  if (n == 0) return;
  // Rounds up, so that pieces do not exceed the target by much. 130 chunks with target 64 and
  // maximum 128 make (130 + 63) / 64 = 3 pieces.
  const size_t pieces = n <= max ? 1 : (n + target - 1) / target;
  for (size_t p = 0; p < pieces; ++p) {
    // Cutting at n * p / pieces spreads the remainder: 130 items in 3 pieces are cut at 43 and 86,
    // giving 43, 43 and 44. No piece is empty, as there are never more pieces than items.
    const size_t a = n * p / pieces;
    const size_t b = n * (p + 1) / pieces;
    make(std::vector<T>(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(a)),
                        std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(b))));
  }
}

// Packs lines (with their endings, when given) into chunks as packEvenly does.
void packLines(std::vector<std::string_view>& views, std::vector<LineEnding>& endings, const std::vector<Block>& owners,
               LineEnding own, std::vector<ChunkPtr>& out) {
  const size_t n = views.size();
  if (n == 0) return;
  // 600 lines make (600 + 255) / 256 = 3 chunks of 200.
  const size_t pieces = n <= kChunkMax ? 1 : (n + kChunkTarget - 1) / kChunkTarget;
  for (size_t p = 0; p < pieces; ++p) {
    const auto a = static_cast<std::ptrdiff_t>(n * p / pieces);
    const auto b = static_cast<std::ptrdiff_t>(n * (p + 1) / pieces);
    std::vector<LineEnding> part;
    // Cut at the same bounds as the views, so that line and ending stay paired. An empty list
    // stays empty and means kDefault throughout.
    if (!endings.empty()) part.assign(endings.begin() + a, endings.begin() + b);
    // Every chunk is offered all the owners but collects its own, so it does not hold on to blocks
    // its lines do not use.
    out.push_back(makeChunk(std::vector<std::string_view>(views.begin() + a, views.begin() + b), std::move(part),
                            owners, true, own));
  }
}

// No chunks give no groups, from which makeRoot then makes the empty list.
std::vector<GroupPtr> packGroups(std::vector<ChunkPtr> chunks) {
  std::vector<GroupPtr> groups;
  packEvenly(chunks, kGroupTarget, kGroupMax, [&](std::vector<ChunkPtr> part) { groups.push_back(makeGroup(std::move(part))); });
  return groups;
}

// Streams views into full chunks as they arrive; used when building a whole
// list whose own ending is `own`.
class ChunkStream {
 public:
  ChunkStream(std::vector<Block> owners, LineEnding own) : owners_(std::move(owners)), own_(own) {
    cur_.reserve(kChunkTarget);
  }
  void Add(std::string_view v, LineEnding e = LineEnding::kDefault) {
    // The first line with a differing ending starts the list of endings. The lines already in the
    // chunk are filled in as kDefault, so that both lists keep the same length.
    if (e != LineEnding::kDefault && e != own_ && !tracking_) {
      endings_.assign(cur_.size(), LineEnding::kDefault);
      tracking_ = true;
    }
    cur_.push_back(v);
    if (tracking_) endings_.push_back(e);
    // Cuts at the target without looking ahead, so the last chunk can be small: 600 lines come out
    // as 256, 256 and 88.
    if (cur_.size() == kChunkTarget) flush();
  }
  std::vector<ChunkPtr> Finish() {
    if (!cur_.empty()) flush();
    return std::move(chunks_);
  }

 private:
  void flush() {
    // With a single owner the scan for live owners is skipped; with several, each chunk keeps just
    // the blocks it uses.
    chunks_.push_back(makeChunk(std::move(cur_), std::move(endings_), owners_, owners_.size() > 1, own_));
    cur_ = {};
    cur_.reserve(kChunkTarget);
    endings_ = {};
    // Tracking starts anew with each chunk, so one odd ending costs a list in its own chunk only.
    tracking_ = false;
  }
  std::vector<Block> owners_;
  LineEnding own_;
  std::vector<std::string_view> cur_;
  // Kept only once a line of the chunk ends otherwise than the list does.
  std::vector<LineEnding> endings_;
  bool tracking_ = false;
  std::vector<ChunkPtr> chunks_;
};

size_t upperIndex(const std::vector<size_t>& ends, size_t i) {
  return static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
}

// Group, chunk within the group, and line within the chunk.
struct Loc {
  size_t g, c, k;
};

Loc locate(const Root& r, size_t i) {
  const size_t g = upperIndex(r.ends, i);
  const size_t gStart = g == 0 ? 0 : r.ends[g - 1];
  const Group& grp = *r.groups[g];
  const size_t c = upperIndex(grp.ends, i - gStart);
  const size_t cStart = c == 0 ? 0 : grp.ends[c - 1];
  return {g, c, i - gStart - cStart};
}

}  // namespace

LineList::LineList(const std::vector<std::string>& lines) {
  LineBuilder b;
  size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size();
  // The total is summed first so that the builder's buffer is allocated once.
  b.Reserve(lines.size(), bytes);
  for (const std::string& l : lines) b.Add(l);
  *this = b.Finish();
}

LineList::LineList(std::initializer_list<std::string_view> lines) {
  LineBuilder b;
  for (std::string_view l : lines) b.Add(l);
  *this = b.Finish();
}

// Copies no bytes: the views have to point into `owner`, the only block the list keeps alive.
LineList LineList::FromViews(const SharedText& owner, const std::vector<std::string_view>& views) {
  std::vector<Block> owners;
  if (owner.block()) owners.push_back(owner.block());
  ChunkStream s(std::move(owners), LineEnding::kLF);
  for (std::string_view v : views) s.Add(v);
  return LineList(makeRoot(packGroups(s.Finish()), LineEnding::kLF));
}

size_t LineList::size() const { return root_ ? root_->lines : 0; }

int64_t LineList::ByteSize() const { return root_ ? root_->bytes : 0; }

// A builder's list has kDefault at its root, which is reported as "\n".
LineEnding LineList::Ending() const { return resolved(LineEnding::kDefault, root_ ? root_->ending : LineEnding::kLF); }

// `i` has to be a valid line; there is no check for an empty list.
LineEnding LineList::EndingOf(size_t i) const {
  const Loc l = locate(*root_, i);
  return resolved(root_->groups[l.g]->chunks[l.c]->endingAt(l.k), root_->ending);
}

int64_t LineList::TextSize() const {
  if (!root_) return 0;
  // The last line's ending is counted in the totals but is not in the text.
  // Found without a search: the dirty check asks on every frame.
  const Chunk& last = *root_->groups.back()->chunks.back();
  const LineEnding e = resolved(last.endingAt(last.count() - 1), root_->ending);
  // For "a\r\nb" in a list that ends lines with "\r\n" this is 2 + 4 - 2 = 4, the length of the
  // text.
  return root_->bytes + root_->endingBytes - static_cast<int64_t>(EndingBytes(e).size());
}

std::string LineList::Text() const {
  std::string out;
  out.reserve(static_cast<size_t>(TextSize()));
  WriteText([&](std::string_view piece) { out.append(piece); });
  return out;
}

LineList::ByteLocation LineList::Locate(int64_t offset) const {
  if (!root_) return {};
  // Each line spans its bytes plus its ending.
  size_t left = offset < 0 ? 0 : static_cast<size_t>(offset);
  size_t line = 0;
  const LineEnding own = root_->ending;
  for (const GroupPtr& g : root_->groups) {
    const size_t span = static_cast<size_t>(g->bytes + g->endingBytes);
    // An offset equal to the span is the first byte of the next group, hence >= and not >.
    if (left >= span) {
      left -= span;
      line += g->lines;
      continue;
    }
    for (const ChunkPtr& c : g->chunks) {
      const size_t cspan = static_cast<size_t>(c->bytes) + c->endingBytes;
      if (left >= cspan) {
        left -= cspan;
        line += c->count();
        continue;
      }
      for (size_t k = 0; k < c->count(); ++k) {
        const size_t lspan = c->at(k).size() + EndingBytes(resolved(c->endingAt(k), own)).size();
        // On the last line the column stops at the line's end. On other lines it can fall within
        // the ending: for "ab\r\n", offset 3 is the "\n" and gives column 3.
        if (left < lspan) return {line, std::min(left, line + 1 == root_->lines ? c->at(k).size() : left)};
        left -= lspan;
        ++line;
      }
    }
  }
  // Offsets past the end of the text land at the end of the last line.
  return {root_->lines - 1, back().size()};
}

// Walks like Locate but counts one byte for a break whatever the line's ending is, the same
// measure OffsetOf uses. For the lines "ab" and "c", offset 2 is the end of the first and offset 3
// the start of the second.
LineList::ByteLocation LineList::LocateJoined(int64_t offset) const {
  if (!root_) return {};
  // Each line spans its bytes plus one for its break.
  size_t left = offset < 0 ? 0 : static_cast<size_t>(offset);
  size_t line = 0;
  for (const GroupPtr& g : root_->groups) {
    const size_t span = static_cast<size_t>(g->bytes) + g->lines;
    if (left >= span) {
      left -= span;
      line += g->lines;
      continue;
    }
    for (const ChunkPtr& c : g->chunks) {
      const size_t cspan = static_cast<size_t>(c->bytes) + c->count();
      if (left >= cspan) {
        left -= cspan;
        line += c->count();
        continue;
      }
      for (size_t k = 0; k < c->count(); ++k) {
        const size_t lspan = c->at(k).size() + 1;
        if (left < lspan) return {line, std::min(left, line + 1 == root_->lines ? c->at(k).size() : left)};
        left -= lspan;
        ++line;
      }
    }
  }
  return {root_->lines - 1, back().size()};
}

int64_t LineList::OffsetOf(size_t line) const {
  if (!root_) return 0;
  // A line past the end gives the whole joined length, with one break fewer than there are lines:
  // "ab" and "c" give 3 + 2 - 1 = 4.
  if (line >= root_->lines) return root_->bytes + static_cast<int64_t>(root_->lines) - 1;
  int64_t offset = 0;
  size_t left = line;
  for (const GroupPtr& g : root_->groups) {
    if (left >= g->lines) {
      left -= g->lines;
      offset += g->bytes + static_cast<int64_t>(g->lines);
      continue;
    }
    for (const ChunkPtr& c : g->chunks) {
      if (left >= c->count()) {
        left -= c->count();
        offset += c->bytes + static_cast<int64_t>(c->count());
        continue;
      }
      // Only here are single lines added up, so at most one chunk is walked line by line.
      for (size_t k = 0; k < left; ++k) offset += static_cast<int64_t>(c->at(k).size()) + 1;
      return offset;
    }
  }
  return offset;
}

// `i` has to be below size(). The view points into a block owned by the chunk, so it lasts as long
// as some list or node pointer keeps that chunk.
std::string_view LineList::operator[](size_t i) const {
  const Loc l = locate(*root_, i);
  return root_->groups[l.g]->chunks[l.c]->at(l.k);
}

size_t LineList::GroupCount() const { return root_ ? root_->groups.size() : 0; }

// The node goes out as a shared pointer. Nodes are not changed once in a list, so a cache that
// holds the pointer and meets it again knows that the lines are the same.
LineList::Node LineList::GroupAt(size_t g) const {
  const GroupPtr& grp = root_->groups[g];
  return {grp, g == 0 ? 0 : root_->ends[g - 1], grp->lines};
}

size_t LineList::ChunkCount(size_t g) const { return root_->groups[g]->chunks.size(); }

LineList::Node LineList::ChunkAt(size_t g, size_t c) const {
  const Group& grp = *root_->groups[g];
  // ends is relative to its parent, so the group's start and the chunk's start within it are
  // added.
  const size_t first = (g == 0 ? 0 : root_->ends[g - 1]) + (c == 0 ? 0 : grp.ends[c - 1]);
  return {grp.chunks[c], first, grp.chunks[c]->count()};
}

// Hands out raw pointers into the chunk and shares no ownership, so the list has to keep the chunk
// while the view is in use.
LineList::ChunkLinesView LineList::ChunkLines(size_t g, size_t c) const {
  const Chunk& ch = *root_->groups[g]->chunks[c];
  ChunkLinesView v;
  v.n_ = ch.count();
  if (ch.compact) {
    v.base_ = ch.base;
    v.spans_ = ch.spans.data();
  } else {
    v.wide_ = ch.wide.data();
  }
  return v;
}

std::string_view LineList::ChunkSpan(size_t g, size_t c) const {
  const Chunk& ch = *root_->groups[g]->chunks[c];
  // Only the owners' bytes may be read: every non-empty line lies in an
  // owner, and with one owner the bytes between two of them do too.
  if (ch.owners.size() != 1) return {};
  const char* from = nullptr;
  const char* to = nullptr;
  for (size_t k = 0; k < ch.count(); ++k) {
    const std::string_view line = ch.at(k);
    if (line.empty()) continue;
    // The lines have to lie in the block in the order of the list; otherwise no single range
    // covers them in that order, and the result is empty.
    if (to != nullptr && line.data() < to) return {};
    if (from == nullptr) from = line.data();
    to = line.data() + line.size();
  }
  if (from == nullptr) return {};
  // The range includes what lies between the lines: their breaks, and also the bytes of lines
  // since erased from between them.
  return std::string_view(from, static_cast<size_t>(to - from));
}

LineList::const_iterator LineList::begin() const {
  const_iterator it;
  // A plain pointer: an edit gives the list a new root, and an iterator taken before it does not
  // keep the old one alive.
  it.root_ = root_.get();
  return it;
}

LineList::const_iterator LineList::end() const {
  const_iterator it;
  it.root_ = root_.get();
  it.index_ = size();
  // Matches where ++ arrives after the last line, one past the last group.
  it.group_ = root_ ? root_->groups.size() : 0;
  return it;
}

std::string_view LineList::const_iterator::operator*() const {
  return root_->groups[group_]->chunks[chunk_]->at(line_);
}

LineEnding LineList::const_iterator::Ending() const {
  return resolved(root_->groups[group_]->chunks[chunk_]->endingAt(line_), root_->ending);
}

LineList::const_iterator& LineList::const_iterator::operator++() {
  ++index_;
  const Group& g = *root_->groups[group_];
  if (++line_ == g.chunks[chunk_]->count()) {
    line_ = 0;
    if (++chunk_ == g.chunks.size()) {
      chunk_ = 0;
      ++group_;
    }
  }
  return *this;
}

std::string LineList::Join(std::string_view sep) const {
  std::string out;
  if (!root_) return out;
  // The root is not null here, so there is at least one line and lines - 1 cannot wrap round.
  out.reserve(static_cast<size_t>(root_->bytes) + (root_->lines - 1) * sep.size());
  bool first = true;
  for (const GroupPtr& g : root_->groups) {
    for (const ChunkPtr& c : g->chunks) {
      for (size_t k = 0; k < c->count(); ++k) {
        const std::string_view l = c->at(k);
        // A flag is used because `out` is still empty after a first line that is empty.
        if (!first) out.append(sep);
        first = false;
        out.append(l);
      }
    }
  }
  return out;
}

std::vector<std::string> LineList::ToVector() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (std::string_view l : *this) out.emplace_back(l);
  return out;
}

void LineList::Set(size_t i, std::string line) {
  const Loc l = locate(*root_, i);
  // Passes on the ending as stored, so a line that follows the list's ending goes on following it.
  Set(i, std::move(line), root_->groups[l.g]->chunks[l.c]->endingAt(l.k));
}

// Copies the path to line `i`, which has to exist: a new chunk, then its group and the root with
// adjusted totals. The line counts stay as they are, so the copied ends remain right.
void LineList::Set(size_t i, std::string line, LineEnding ending) {
  const Loc l = locate(*root_, i);
  const Group& oldGroup = *root_->groups[l.g];
  const Chunk& oldChunk = *oldGroup.chunks[l.c];
  auto c = std::make_shared<Chunk>();
  c->owners = oldChunk.owners;
  std::vector<std::string_view> views = oldChunk.views();
  std::string_view view;
  if (!line.empty()) {
    // The new text gets a block of its own, and the chunk's other lines go on pointing into the
    // old ones. An empty line needs no block.
    Block b = std::make_shared<const std::string>(std::move(line));
    view = *b;
    c->owners.push_back(std::move(b));
  }
  // Taken before the old view is overwritten in the next step.
  const int64_t delta = static_cast<int64_t>(view.size()) - static_cast<int64_t>(views[l.k].size());
  views[l.k] = view;
  // Old versions of edited lines linger until there are more owners than lines.
  if (c->owners.size() > views.size() + 1) c->owners = liveOwners(views, std::move(c->owners));
  // A chunk that now has two owners is stored as views, since spans can reach into one block only.
  storeLines(*c, std::move(views));
  std::vector<LineEnding> endings = oldChunk.endingList();
  if (ending != oldChunk.endingAt(l.k)) {
    // Fills a missing list with kDefault; a list that is already there has this length and is left
    // alone.
    endings.resize(c->count(), LineEnding::kDefault);
    endings[l.k] = ending;
  }
  storeEndings(*c, std::move(endings), root_->ending);
  const int64_t endingDelta = static_cast<int64_t>(c->endingBytes) - oldChunk.endingBytes;
  auto g = std::make_shared<Group>(oldGroup);
  g->chunks[l.c] = std::move(c);
  g->bytes += delta;
  g->endingBytes += endingDelta;
  auto r = std::make_shared<Root>(*root_);
  r->groups[l.g] = std::move(g);
  r->bytes += delta;
  r->endingBytes += endingDelta;
  // The switch comes last, because oldGroup and oldChunk refer into the old root up to here.
  root_ = std::move(r);
}

// The updates have to be sorted by line and within the list, as one forward pass meets them in
// tree order. If a line comes twice, the later text wins. Endings are kept.
void LineList::SetMany(std::vector<std::pair<size_t, std::string>> updates) {
  if (updates.empty()) return;
  auto r = std::make_shared<Root>(*root_);
  size_t u = 0;
  size_t gStart = 0;
  for (size_t g = 0; g < r->groups.size() && u < updates.size(); ++g) {
    // root_ holds the old tree until the end of the method, so this reference outlives the
    // replacement of r->groups[g] below.
    const Group& oldGroup = *r->groups[g];
    if (updates[u].first >= gStart + oldGroup.lines) {
      gStart += oldGroup.lines;
      continue;
    }
    auto grp = std::make_shared<Group>(oldGroup);
    size_t cStart = gStart;
    for (size_t c = 0; c < grp->chunks.size() && u < updates.size(); ++c) {
      const Chunk& oldChunk = *grp->chunks[c];
      const size_t cEnd = cStart + oldChunk.count();
      if (updates[u].first >= cEnd) {
        cStart = cEnd;
        continue;
      }
      // One new block holds every replaced line of this chunk.
      size_t bytes = 0;
      size_t v = u;
      for (; v < updates.size() && updates[v].first < cEnd; ++v) bytes += updates[v].second.size();
      auto block = std::make_shared<std::string>();
      block->reserve(bytes);
      // All text is appended before a view is taken, so no later growth of the string can move the
      // bytes under a view.
      for (size_t k = u; k < v; ++k) block->append(updates[k].second);
      auto ch = std::make_shared<Chunk>();
      ch->owners = oldChunk.owners;
      std::vector<std::string_view> views = oldChunk.views();
      size_t off = 0;
      for (; u < v; ++u) {
        const size_t len = updates[u].second.size();
        views[updates[u].first - cStart] = len ? std::string_view(block->data() + off, len) : std::string_view();
        off += len;
      }
      ch->owners.push_back(std::move(block));
      // Drops blocks that lost their last line, and the new block too when all the new lines are
      // empty.
      ch->owners = liveOwners(views, std::move(ch->owners));
      storeLines(*ch, std::move(views));
      // The endings are the old ones, so the ending totals copied with the group and the root
      // still hold.
      storeEndings(*ch, oldChunk.endingList(), r->ending);
      grp->bytes += ch->bytes - oldChunk.bytes;
      grp->chunks[c] = std::move(ch);
      cStart = cEnd;
    }
    r->bytes += grp->bytes - oldGroup.bytes;
    r->groups[g] = std::move(grp);
    gStart += oldGroup.lines;
  }
  root_ = std::move(r);
}

// The general edit: lines [from, to) give way to those of `with`. Chunks touched by the change are
// rebuilt from kept head, new lines and kept tail; the groups around them are repacked, and
// everything outside is shared with the old tree.
void LineList::Replace(size_t from, size_t to, const LineList& with) {
  const size_t n = size();
  // `to` is clamped first and `from` to the result, so from <= to <= n holds for everything below.
  to = std::min(to, n);
  from = std::min(from, to);
  if (!root_) {
    *this = with;
    return;
  }
  if (from == to && with.empty()) return;
  const std::shared_ptr<const Root> keepWith = with.root_;
  const Root& r = *root_;

  // The groups that hold the changed lines, widened so no tiny group is left.
  size_t ga = from == n ? r.groups.size() - 1 : upperIndex(r.ends, from);
  // `to` is exclusive, so the last removed line is to - 1. A pure insertion has none and stays in
  // the group of `from`.
  size_t gb = to > from ? upperIndex(r.ends, to - 1) : ga;
  size_t chunkCount = 0;
  for (size_t g = ga; g <= gb; ++g) chunkCount += r.groups[g]->chunks.size();
  if (chunkCount < kGroupMin) {
    if (gb + 1 < r.groups.size()) {
      ++gb;
    } else if (ga > 0) {
      --ga;
    }
  }
  std::vector<ChunkPtr> flat;
  std::vector<size_t> starts;
  // Line numbers in `starts` count from the start of the list, not of the group, so they compare
  // directly with from and to.
  size_t pos = ga == 0 ? 0 : r.ends[ga - 1];
  for (size_t g = ga; g <= gb; ++g) {
    for (const ChunkPtr& c : r.groups[g]->chunks) {
      flat.push_back(c);
      starts.push_back(pos);
      pos += c->count();
    }
  }
  auto chunkOf = [&](size_t line) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), line) - starts.begin()) - 1;
  };
  // from == pos happens when appending at the very end, where no chunk holds line `from`; the last
  // chunk is then extended.
  size_t ca = from == pos ? flat.size() - 1 : chunkOf(from);
  size_t cb = to > from ? chunkOf(to - 1) : ca;
  const size_t run = (from - starts[ca]) + with.size() + (starts[cb] + flat[cb]->count() - to);
  if (run < kChunkMin) {
    if (cb + 1 < flat.size()) {
      ++cb;
    } else if (ca > 0) {
      --ca;
    }
  }

  std::vector<std::string_view> views;
  // Kept only once some line has an ending of its own (then one per line).
  std::vector<LineEnding> endings;
  bool tracking = false;
  const LineEnding own = r.ending;
  // Endings equal to this list's are folded to kDefault on the way in. Lines added before the
  // first odd ending are filled in, so that the two lists match.
  auto add = [&](std::string_view v, LineEnding e) {
    if (e == own) e = LineEnding::kDefault;
    if (e != LineEnding::kDefault && !tracking) {
      endings.assign(views.size(), LineEnding::kDefault);
      tracking = true;
    }
    views.push_back(v);
    if (tracking) endings.push_back(e);
  };
  std::vector<Block> owners;
  auto takeOwners = [&](const Chunk& c) { owners.insert(owners.end(), c.owners.begin(), c.owners.end()); };
  for (size_t c = ca; c <= cb; ++c) {
    const Chunk& ch = *flat[c];
    // The head: lines of the touched chunks that come before `from`.
    for (size_t k = 0; k < ch.count() && starts[c] + k < from; ++k) add(ch.at(k), ch.endingAt(k));
  }
  if (keepWith) {
    // Lines that end as `with` does end as this list does.
    for (const GroupPtr& g : keepWith->groups) {
      for (const ChunkPtr& c : g->chunks) {
        for (size_t k = 0; k < c->count(); ++k) add(c->at(k), c->endingAt(k));
        takeOwners(*c);
      }
    }
  }
  for (size_t c = ca; c <= cb; ++c) {
    const Chunk& ch = *flat[c];
    takeOwners(ch);
    for (size_t k = 0; k < ch.count(); ++k) {
      // The tail: lines of the same chunks from `to` on, which have to follow the new ones.
      if (starts[c] + k >= to) add(ch.at(k), ch.endingAt(k));
    }
  }
  // Neighbouring chunks often share a block, so sorting the pointers brings duplicates together
  // for removal.
  std::sort(owners.begin(), owners.end());
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());

  std::vector<ChunkPtr> rebuilt(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(ca));
  // Adds nothing when no line is left in the run, so erasing whole chunks leaves no empty one
  // behind.
  packLines(views, endings, owners, own, rebuilt);
  rebuilt.insert(rebuilt.end(), flat.begin() + static_cast<std::ptrdiff_t>(cb) + 1, flat.end());

  std::vector<GroupPtr> groups(r.groups.begin(), r.groups.begin() + static_cast<std::ptrdiff_t>(ga));
  for (GroupPtr& g : packGroups(std::move(rebuilt))) groups.push_back(std::move(g));
  groups.insert(groups.end(), r.groups.begin() + static_cast<std::ptrdiff_t>(gb) + 1, r.groups.end());
  // Totals are summed again from the groups. With every line erased there are no groups, and the
  // root becomes null.
  root_ = makeRoot(std::move(groups), own);
}

// Wraps the line in a list of its own so that Replace does the packing. A position past the end is
// clamped there, which appends.
void LineList::Insert(size_t at, std::string line) {
  LineBuilder b;
  b.Add(line);
  Replace(at, at, b.Finish());
}

void LineList::Erase(size_t from, size_t to) { Replace(from, to, LineList()); }

bool LineList::Equals(const LineList& other) const {
  if (root_ == other.root_) return true;
  // Cheap totals go first. Past this test both roots exist, since a null root has size 0 and
  // another root has at least one line. Ending totals are not compared, because the last line's
  // ending does not count.
  if (size() != other.size() || ByteSize() != other.ByteSize()) return false;
  struct Walk {
    const Root* r;
    size_t g = 0, c = 0, k = 0;
    const Group& grp() const { return *r->groups[g]; }
    const Chunk& chk() const { return *grp().chunks[c]; }
    void nextGroup() { ++g, c = 0, k = 0; }
    void nextChunk() {
      k = 0;
      if (++c == grp().chunks.size()) ++g, c = 0;
    }
    void nextLine() {
      if (++k == chk().count()) nextChunk();
    }
  };
  Walk a{root_.get()}, b{other.root_.get()};
  // Shared nodes hold the same endings only when they end the same kDefault.
  const LineEnding ownA = root_->ending;
  const LineEnding ownB = other.root_->ending;
  const bool sameOwn = ownA == ownB;
  const size_t last = size() - 1;
  size_t line = 0;
  while (a.g < a.r->groups.size()) {
    // Two trees can cut the same lines into different chunks. Whole nodes can be skipped only
    // where both walks stand at the start of one; elsewhere the lines are compared singly until
    // the starts meet again.
    if (a.k == 0 && b.k == 0 && sameOwn) {
      if (a.c == 0 && b.c == 0 && a.r->groups[a.g] == b.r->groups[b.g]) {
        line += a.grp().lines;
        a.nextGroup(), b.nextGroup();
        continue;
      }
      if (a.grp().chunks[a.c] == b.grp().chunks[b.c]) {
        line += a.chk().count();
        a.nextChunk(), b.nextChunk();
        continue;
      }
    }
    if (a.chk().at(a.k) != b.chk().at(b.k)) return false;
    // The last line's ending is not part of the text.
    if (line != last && resolved(a.chk().endingAt(a.k), ownA) != resolved(b.chk().endingAt(b.k), ownB)) return false;
    a.nextLine(), b.nextLine();
    ++line;
  }
  return true;
}

bool LineList::EqualsText(std::string_view text) const {
  if (!root_) return text.empty();
  // Equal lengths also keep the reads below within `text`, as pos advances by the same bytes that
  // TextSize counts.
  if (static_cast<size_t>(TextSize()) != text.size()) return false;
  size_t pos = 0;
  size_t line = 0;
  const size_t last = root_->lines - 1;
  for (const GroupPtr& g : root_->groups) {
    for (const ChunkPtr& c : g->chunks) {
      for (size_t k = 0; k < c->count(); ++k, ++line) {
        const std::string_view l = c->at(k);
        // A line that views these very bytes, as in a list split from this text's block, needs no
        // comparison.
        if (!l.empty() && l.data() != text.data() + pos && std::memcmp(l.data(), text.data() + pos, l.size()) != 0) {
          return false;
        }
        pos += l.size();
        // The last line's ending is not in the text, so nothing is left to compare.
        if (line == last) break;
        const std::string_view e = EndingBytes(resolved(c->endingAt(k), root_->ending));
        if (text.compare(pos, e.size(), e) != 0) return false;
        pos += e.size();
      }
    }
  }
  return true;
}

void LineBuilder::Reserve(size_t lines, size_t bytes) {
  ends_.reserve(lines);
  endings_.reserve(lines);
  bytes_.reserve(bytes);
}

void LineBuilder::Add(std::string_view line, LineEnding ending) {
  bytes_.append(line);
  // Stores offsets and not views, because bytes_ may move as it grows.
  ends_.push_back(bytes_.size());
  endings_.push_back(ending);
}

LineList LineBuilder::Finish() {
  // The bytes move to their final place before views into them are made.
  const SharedText block(std::move(bytes_));
  std::vector<Block> owners;
  if (!block.empty()) owners.push_back(block.block());
  // No ending of its own: a line given "\n" keeps it when the list goes into
  // one whose lines end otherwise, and the others take that list's.
  ChunkStream s(std::move(owners), LineEnding::kDefault);
  size_t start = 0;
  for (size_t i = 0; i < ends_.size(); ++i) {
    // Line i runs from the previous end to its own: after adding "ab", "" and "c" the ends are 2,
    // 2, 3, which cut [0, 2), [2, 2) and [2, 3).
    s.Add(block.view().substr(start, ends_[i] - start), endings_[i]);
    start = ends_[i];
  }
  // A moved-from string has unspecified contents, so it is cleared along with the rest and the
  // builder can be filled again.
  bytes_.clear();
  ends_.clear();
  endings_.clear();
  return LineList(makeRoot(packGroups(s.Finish()), LineEnding::kDefault));
}

bool IsBinaryText(std::string_view text) {
  if (text.empty()) return false;
  // Looks for a zero byte in the first 8192 bytes only, so the cost does not grow with the text.
  return std::memchr(text.data(), 0, std::min<size_t>(text.size(), 8192)) != nullptr;
}

namespace {

// The ending of the first line break in text, "\n" without one.
LineEnding firstEnding(std::string_view t) {
  const size_t at = t.find_first_of("\r\n");
  if (at == std::string_view::npos || t[at] == '\n') return LineEnding::kLF;
  // A "\r" at the very end of the text has no "\n" after it and counts as kCR.
  return at + 1 < t.size() && t[at + 1] == '\n' ? LineEnding::kCRLF : LineEnding::kCR;
}

// The chunks of the lines of a non-empty text, whose list ends lines with
// `own`; with `keepEndings` off every line ends as the list does.
std::vector<ChunkPtr> splitText(const SharedText& text, LineEnding own, bool keepEndings, bool binary) {
  const std::string_view t = text.view();
  std::vector<Block> owners;
  if (text.block()) owners.push_back(text.block());
  ChunkStream s(std::move(owners), own);
  const char* p = t.data();
  const char* const end = p + t.size();
  // One scan decides for the whole text, so text without "\r" takes the shorter path. In binary
  // text a "\r" stays part of the line's bytes.
  const bool crAware = !binary && std::memchr(p, '\r', t.size()) != nullptr;
  const auto keep = [&](LineEnding e) { return keepEndings ? e : LineEnding::kDefault; };
  // Each "\n"-terminated segment is one line; in text that has "\r" the
  // segment loses a final "\r" (CRLF) and is cut again at every other "\r".
  while (true) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* segEnd = nl ? nl : end;
    if (crAware) {
      const char* e = segEnd;
      // Needs a "\n" that was found: a "\r" at the end of the text is a break by itself, followed
      // by an empty last line.
      const bool crlf = nl && e > p && e[-1] == '\r';
      if (crlf) --e;
      const char* q = p;
      while (const char* cr = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(e - q)))) {
        s.Add(std::string_view(q, static_cast<size_t>(cr - q)), keep(LineEnding::kCR));
        q = cr + 1;
      }
      // "a\rb\r\nc" gives "a" with kCR, "b" with kCRLF, and "c" with kLF although no break follows
      // it; TextSize takes that last ending off again.
      s.Add(std::string_view(q, static_cast<size_t>(e - q)), keep(crlf ? LineEnding::kCRLF : LineEnding::kLF));
    } else {
      s.Add(std::string_view(p, static_cast<size_t>(segEnd - p)), keep(LineEnding::kLF));
    }
    // Tested after the segment is added, so a final "\n" leads to one more round with an empty
    // segment: "a\n" is the two lines "a" and "".
    if (!nl) break;
    p = nl + 1;
  }
  return s.Finish();
}

}  // namespace

LineList SplitLines(const SharedText& text, LineEnding ending) {
  return SplitLines(text, ending, IsBinaryText(text.view()));
}

LineList SplitLines(const SharedText& text, LineEnding ending, bool binary) {
  // kDefault asks for detection: the first break decides, except in binary text, which uses "\n".
  if (ending == LineEnding::kDefault) ending = binary ? LineEnding::kLF : firstEnding(text.view());
  // Empty text is one empty line, not a list without lines. It is handled here because splitText
  // expects a non-empty text.
  if (text.empty()) {
    ChunkStream one({}, ending);
    one.Add(std::string_view());
    return LineList(makeRoot(packGroups(one.Finish()), ending));
  }
  return LineList(makeRoot(packGroups(splitText(text, ending, true, binary)), ending));
}

LineList SplitContents(const SharedText& text) {
  if (text.empty()) return LineList{std::string_view()};
  const bool binary = IsBinaryText(text.view());
  // The breaks still cut the text, but their kind is dropped. With kDefault on the lines, Replace
  // gives them the ending of the list they go into.
  return LineList(makeRoot(packGroups(splitText(text, LineEnding::kDefault, false, binary)), LineEnding::kDefault));
}

}  // namespace editor
