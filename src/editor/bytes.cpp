// Byte-level access to a buffer's text, for the hex editor. The text is the
// lines each followed by its ending (Text()); offsets count bytes of that
// text. Every operation here finds its line through the tree's byte totals
// and touches that line and its neighbours only, so it costs the same on a
// 100 MB file as on a small one.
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
      continue;
    }
    const std::string_view ending = EndingBytes(Lines.EndingOf(at.line));
    const size_t from = at.byte - line.size();
    const size_t take = std::min(ending.size() - from, want - out.size());
    out.append(ending.substr(from, take));
    if (from + take == ending.size()) {
      ++at.line;
      at.byte = 0;
    } else {
      at.byte += take;
    }
  }
  return out;
}

unsigned char Buffer::byteAt(int64_t offset) const {
  const LineList::ByteLocation at = Lines.Locate(offset);
  const std::string_view line = Lines[at.line];
  if (at.byte < line.size()) return static_cast<unsigned char>(line[at.byte]);
  return static_cast<unsigned char>(EndingBytes(Lines.EndingOf(at.line))[at.byte - line.size()]);
}

snapshot Buffer::patchSnapshot(int64_t offset) const {
  snapshot s{LineList(), Row, Col, Dirty, SelectionAnchor, SelectionMode, bytePatch{offset, byteAt(offset)}};
  return s;
}

// Writes one byte without recording it. A byte inside a line that neither is
// nor becomes a line break changes that line alone; otherwise the lines
// around it are cut again from their bytes, so a "\n" written into a line
// splits it, a line break overwritten joins two lines, and a "\r" before a
// "\n" makes one CRLF, as when the file is read again. The bytes are never
// rebuilt from code points, so nothing else changes.
void Buffer::putByte(int64_t offset, unsigned char value) {
  const LineList::ByteLocation at = Lines.Locate(offset);
  const std::string_view line = Lines[at.line];
  if (at.byte < line.size() && value != '\n' && value != '\r' && line[at.byte] != '\r') {
    std::string changed(line);
    changed[at.byte] = static_cast<char>(value);
    Lines.Set(at.line, std::move(changed));
    return;
  }
  recutLines(offset, value);
}

void Buffer::recutLines(int64_t offset, unsigned char value) {
  const LineList::ByteLocation at = Lines.Locate(offset);
  const size_t n = Lines.size();
  const size_t first = at.line > 0 ? at.line - 1 : 0;
  size_t last = std::min(at.line + 1, n - 1);
  auto span = [&](size_t i) { return Lines[i].size() + (i + 1 < n ? EndingBytes(Lines.EndingOf(i)).size() : 0); };
  size_t pos = at.byte;  // of the byte within the bytes of lines [first, last]
  for (size_t i = first; i < at.line; ++i) pos += span(i);

  // Cut as the text would be when read: binary text only at "\n".
  std::string head = Bytes(0, 8192);
  if (offset < static_cast<int64_t>(head.size())) head[static_cast<size_t>(offset)] = static_cast<char>(value);
  const bool binary = IsBinaryText(head);

  std::string bytes;
  for (size_t i = first; i <= last; ++i) {
    bytes.append(Lines[i]);
    if (i + 1 < n) bytes.append(EndingBytes(Lines.EndingOf(i)));
  }
  bytes[pos] = static_cast<char>(value);
  // The bytes must end at a line break (or the text's end), or the last of
  // them would run on into the next line.
  auto endsInBreak = [&] { return !bytes.empty() && (bytes.back() == '\n' || (bytes.back() == '\r' && !binary)); };
  while (last + 1 < n && !endsInBreak()) {
    ++last;
    bytes.append(Lines[last]);
    if (last + 1 < n) bytes.append(EndingBytes(Lines.EndingOf(last)));
  }
  LineList cut = SplitLines(SharedText(std::move(bytes)), Lines.Ending(), binary);
  // Ending at a line break, the bytes split into one empty line too many.
  if (last + 1 < n) cut.Erase(cut.size() - 1, cut.size());
  const auto was = static_cast<int64_t>(last - first + 1);
  const auto now = static_cast<int64_t>(cut.size());
  Lines.Replace(first, last + 1, cut);
  if (now != was) rebaseFolds(static_cast<int64_t>(first), static_cast<int64_t>(last), now - was);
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
