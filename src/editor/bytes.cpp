// Byte-level access to a buffer's text, for the hex editor. The text is the
// lines joined with "\n"; offsets count bytes of that text. Every operation
// here finds its line through the tree's byte totals and touches that line
// only, so it costs the same on a 100 MB file as on a small one.
#include <algorithm>

#include "editor/buffer.h"

namespace editor {

std::string Buffer::Bytes(int64_t offset, int64_t count) const {
  std::string out;
  const int64_t length = ByteLength();
  if (offset < 0 || count <= 0 || offset >= length) return out;
  const size_t want = static_cast<size_t>(std::min(count, length - offset));
  out.reserve(want);
  LineList::ByteLocation at = Lines.Locate(offset);
  while (out.size() < want) {
    const std::string_view line = Lines[at.line];
    if (at.byte < line.size()) {
      const size_t take = std::min(line.size() - at.byte, want - out.size());
      out.append(line.substr(at.byte, take));
      at.byte += take;
    } else {
      out += '\n';
      ++at.line;
      at.byte = 0;
    }
  }
  return out;
}

unsigned char Buffer::byteAt(int64_t offset) const {
  const LineList::ByteLocation at = Lines.Locate(offset);
  const std::string_view line = Lines[at.line];
  return at.byte < line.size() ? static_cast<unsigned char>(line[at.byte]) : '\n';
}

snapshot Buffer::patchSnapshot(int64_t offset) const {
  snapshot s{LineList(), Row, Col, Dirty, SelectionAnchor, SelectionMode, bytePatch{offset, byteAt(offset)}};
  return s;
}

// Writes one byte without recording it. The line holding it is rebuilt from
// its bytes, never from its code points, so nothing else in it changes.
void Buffer::putByte(int64_t offset, unsigned char value) {
  const LineList::ByteLocation at = Lines.Locate(offset);
  const std::string_view line = Lines[at.line];
  const int64_t row = static_cast<int64_t>(at.line);
  if (at.byte < line.size()) {
    if (value != '\n') {
      std::string changed(line);
      changed[at.byte] = static_cast<char>(value);
      Lines.Set(at.line, std::move(changed));
      return;
    }
    LineBuilder b;
    b.Reserve(2, line.size() - 1);
    b.Add(line.substr(0, at.byte));
    b.Add(line.substr(at.byte + 1));
    Lines.Replace(at.line, at.line + 1, b.Finish());
    rebaseFolds(row, row, 1);
    return;
  }
  if (value == '\n') return;  // a line break written over a line break
  const std::string_view next = Lines[at.line + 1];
  LineBuilder b;
  b.Reserve(1, line.size() + 1 + next.size());
  std::string joined;
  joined.reserve(line.size() + 1 + next.size());
  joined.append(line);
  joined += static_cast<char>(value);
  joined.append(next);
  b.Add(joined);
  Lines.Replace(at.line, at.line + 2, b.Finish());
  rebaseFolds(row, row + 1, -1);
}

bool Buffer::SetByte(int64_t offset, unsigned char value) {
  if (offset < 0 || offset >= ByteLength()) return false;
  pushUndo(patchSnapshot(offset));
  putByte(offset, value);
  clampCol();
  ClearSelection();
  Dirty = true;
  return true;
}

}  // namespace editor
